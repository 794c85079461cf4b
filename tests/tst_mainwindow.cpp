#include "app/commandline.h"
#include "app/desktopidentity.h"
#include "app/mainwindow.h"
#include "app/messagefilter.h"
#include "app/pane.h"
#include "app/paneedit.h"
#include "app/paneview.h"
#include "codecs/base64.h"
#include "core/routes.h"

#include "testutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

using namespace vorlix;
using test::visible;

namespace {

// Relative luminance and contrast ratio, as the WCAG define them; 4.5 is
// their minimum for normal text.
double luminance(const QColor &c)
{
    auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// What a painted area shows: its most common colour, and the pixel that
// stands out most from it (the text, where there is any).
struct Painted
{
    QColor background;
    QColor ink;
};

Painted paintedIn(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    QColor ink = QColor::fromRgb(background);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (contrast(QColor::fromRgb(it.key()), QColor::fromRgb(background)) >
            contrast(ink, QColor::fromRgb(background)))
            ink = QColor::fromRgb(it.key());
    }
    return {QColor::fromRgb(background), ink};
}

// Where a pane paints its text: the viewport of its editor or of its view,
// whichever it shows.
QWidget *textArea(const Pane *pane)
{
    return pane->isReadOnly() ? pane->view()->viewport() : pane->editor()->viewport();
}

// Where a control's own content is painted in a grab of the window.
QRect areaInWindow(const QWidget *w)
{
    const QWidget *surface = w;
    if (auto *pane = qobject_cast<const Pane *>(w))
        surface = textArea(pane);
    return QRect(surface->mapTo(w->window(), QPoint(0, 0)), surface->size());
}

// The width of what is painted on a pane: from the first to the last column
// that differs from its background.
int inkWidth(const Pane *pane)
{
    const QImage image = textArea(pane)->grab().toImage();
    const QColor background = paintedIn(image, image.rect()).background;
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != background) {
                first = qMin(first, x);
                last = qMax(last, x);
            }
        }
    }
    return last - first + 1;
}

QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x35, 0x35, 0x35);
    const QColor base(0x20, 0x20, 0x20);
    const QColor light(0xEE, 0xEE, 0xEE);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, light);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, light);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, light);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, light);
    return p;
}

const QString outOfMemoryMessage = QStringLiteral(
    "Vorlix: There is not enough memory to convert the text. The output pane is empty; your "
    "text is kept.");

// Holds every Base64 decode that runs away from the window's thread at its
// first buffer until opened: a conversion in flight for as long as a test
// needs. With `fail`, each held decode then runs out of memory there, which
// the decoder reports through its message. The window goes first when the
// gate goes, so no thread of its worker is left inside the hook.
class DecodeGate
{
public:
    DecodeGate(std::unique_ptr<MainWindow> &window, bool fail = false)
        : m_window(window)
        , m_fail(fail)
    {
        b64SetAllocHook([this](qsizetype) { hold(); });
    }
    ~DecodeGate()
    {
        open();
        m_window.reset();
        b64SetAllocHook({});
    }
    DecodeGate(const DecodeGate &) = delete;
    DecodeGate &operator=(const DecodeGate &) = delete;

    // Lets every held decode go on, and every later one pass.
    void open()
    {
        {
            const std::lock_guard lock(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }
    // Waits until `n` decodes have been held in all; false after ten seconds.
    bool waitHeld(int n)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_held >= n; });
    }

private:
    void hold()
    {
        if (std::this_thread::get_id() == m_windowThread)
            return; // a small text converts in the handler: nothing to hold there
        std::unique_lock lock(m_lock);
        ++m_held;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        if (m_fail)
            throw std::bad_alloc();
    }

    std::unique_ptr<MainWindow> &m_window;
    const bool m_fail;
    const std::thread::id m_windowThread = std::this_thread::get_id();
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_held = 0;
    bool m_open = false;
};

// Base64 texts long enough to convert on the worker, and what they decode to.
const QString abcBase64 = QStringLiteral("QUJD").repeated(1 << 16);
const QString abcDecoded = QStringLiteral("ABC").repeated(1 << 16);
const QString defBase64 = QStringLiteral("REVG").repeated(5 << 14);
const QString defDecoded = QStringLiteral("DEF").repeated(5 << 14);

// Where each control sits, in twips of the client area.
const QList<std::pair<QString, QRect>> placesInTwips = {
    {"ckHex", {60, 0, 1755, 315}},    {"coFormat", {1920, 0, 2655, 315}},
    {"btAdd", {4620, 0, 1155, 315}},  {"ckEscape", {5940, 0, 1695, 315}},
    {"btClear", {7740, 0, 975, 315}}, {"laCompare", {8760, 60, 975, 255}},
    {"Text1", {60, 360, 9675, 2055}}, {"Text2", {60, 2460, 9675, 2055}},
};

// The first and last columns of `area` holding ink near black, or an empty
// pair.
std::pair<int, int> darkColumns(const QImage &image, const QRect &area)
{
    int first = -1;
    int last = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (qGray(image.pixel(x, y)) < 80) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// The width a caption's ink takes when painted in black on white in `font`;
// with `flags` Qt::TextShowMnemonic, an ampersand marks the access key.
int referenceInkWidth(const QFont &font, const QString &caption, int flags)
{
    const QFontMetrics fm(font);
    const QSize size = fm.size(flags, caption) + QSize(20, 10);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter | flags, caption);
    }
    const auto [first, last] = darkColumns(image, image.rect());
    return first < 0 ? 0 : last - first + 1;
}

class ApplicationFont
{
public:
    explicit ApplicationFont(qreal pointSize)
        : m_saved(QApplication::font())
    {
        QFont font = m_saved;
        font.setPointSizeF(pointSize);
        QApplication::setFont(font);
    }
    ~ApplicationFont() { QApplication::setFont(m_saved); }
    ApplicationFont(const ApplicationFont &) = delete;
    ApplicationFont &operator=(const ApplicationFont &) = delete;

private:
    QFont m_saved;
};

enum class Surface { UpperInput, LowerOutput, UpperOutput, LowerInput, Ident, Case, Diff };

} // namespace

Q_DECLARE_METATYPE(Surface)

// The real window, shown offscreen, driven through its controls.
class MainWindowTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void startUpState();
    void controlsSitAtTheirPlaces_data();
    void controlsSitAtTheirPlaces();
    void geometryFollowsTheFont_data();
    void geometryFollowsTheFont();
    void fontChangeLaysTheWindowOutAgain();
    void largerFontPaintsCaptionsWhole_data();
    void largerFontPaintsCaptionsWhole();
    void focusOrderAndAccessKeys();
    void focusOrderHoldsAfterFlips_data();
    void focusOrderHoldsAfterFlips();
    void formatRules_data();
    void formatRules();
    void routeTableLocksDirection();
    void forcedFormatFromEncodeConvertsUpperPane();
    void freeFormatAfterForcedStaysTicked();
    void compareClearsLabel();
    void directionToggleConvertsNewInput();
    void clearEmptiesInputOnly();
    void undoTakesBackClearAndReconverts();
    void escapeRerunsEveryFormatWiring_data();
    void escapeRerunsEveryFormatWiring();
    void escapeOptionChangesTheResult_data();
    void escapeOptionChangesTheResult();
    void spacesOnlyInputIsEmpty();
    void encodeDoesNotTrim();
    void outputNeverConvertsBack_data();
    void outputNeverConvertsBack();
    void panesKeepExactText_data();
    void panesKeepExactText();
    void typingInTheMiddleOfLoneLineFeeds();
    void returnInEmptyPaneAndOnEmptyLine();
    void copyFromOutputAcrossSoftBreak();
    void desktopIdentity();
    void queuedInputConvertsOnce();
    void textReadsUnderDarkPalette_data();
    void textReadsUnderDarkPalette();
    void panesPaintFixedWidthText();
    void controlsKeepToolkitFont();
    void controlsExplainThemselves_data();
    void controlsExplainThemselves();
    void panesHaveAccessibleNames();
    void ctrlTabTypesTab();
    void standInsPaintDistinctlyInBothPanes();
    void waitCursorOnlyWhileConverting_data();
    void waitCursorOnlyWhileConverting();
    void undoInReadOnlyPaneDoesNothing_data();
    void undoInReadOnlyPaneDoesNothing();
    void pasteThatCannotBeHeldIsRefusedWhole();
    void resultThatCannotBeShownEmptiesTheOutput();
    void conversionOutOfMemoryEmptiesTheOutput();
    void smallTextConvertsInsideTheHandler_data();
    void smallTextConvertsInsideTheHandler();
    void resultOfChangedInputIsDropped_data();
    void resultOfChangedInputIsDropped();
    void typingWhileARunReadsTheInput_data();
    void typingWhileARunReadsTheInput();
    void typingIntoLargeWholeTextInput();
    void controlsDuringARun_data();
    void controlsDuringARun();
    void decodeMessageShownOnce_data();
    void decodeMessageShownOnce();
    void busyCursorWhileARunIsInFlight();
    void undoHistoryStaysFlatOverLargePastes();
    void helpAndVersionPrintAndEnd_data();
    void helpAndVersionPrintAndEnd();
    void otherArgumentsOpenTheWindow_data();
    void otherArgumentsOpenTheWindow();
    void fontScriptNotesAreDropped_data();
    void fontScriptNotesAreDropped();
    void otherMessagesPassTheFilter();

private:
    void selectFormat(Format format);
    void settleWorker();
    static QColor baseColor(Pane *pane);

    std::unique_ptr<MainWindow> window;
    QStringList messages;
};

void MainWindowTest::init()
{
    WarningsFail::init();
    window = std::make_unique<MainWindow>();
    messages.clear();
    window->setMessageBox([this](const QString &title, const QString &text) {
        messages << title + QStringLiteral(": ") + text;
    });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void MainWindowTest::cleanup()
{
    window.reset();
    WarningsFail::cleanup();
}

// As a user picks it: through the list, raising its change event.
void MainWindowTest::selectFormat(Format format)
{
    window->coFormat()->setCurrentIndex(int(format));
    QCOMPARE(window->currentFormat(), int(format));
}

// Every run on the worker ended, superseded ones too, and what they posted
// was handled.
void MainWindowTest::settleWorker()
{
    auto *worker = window->findChild<ConversionWorker *>();
    QVERIFY(worker);
    QTRY_VERIFY(!window->isConverting() && !worker->anyRunning());
    QCoreApplication::processEvents();
    QVERIFY(!window->isConverting());
}

// As painted: the middle of a pane is below any of the short texts set here.
QColor MainWindowTest::baseColor(Pane *pane)
{
    return pane->grab().toImage().pixelColor(pane->width() / 2, pane->height() / 2);
}

void MainWindowTest::startUpState()
{
    QCOMPARE(window->windowTitle(),
             QStringLiteral("Vorlix v0.0.11  -  https://vorlix.example.org"));
    QCOMPARE(window->objectName(), QStringLiteral("fmMain"));
    QCOMPARE(window->size(), QSize(653, 305));
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));

    const QStringList formats = {
        "Hex (ClamAV)",       "URL-Hex (=AB, %AB)", "HTML-Entities (&#123;)",
        "*sum compare",       "Text md5sum",        "Base64 / UUE",
        "Text Count",         "Text Compare",       "Text Sort+Unique Lines",
        "Text Reverse Lines", "Text Lower Case",    "Text Upper Case",
        "Text Trim Spaces",   "Text Reverse",       "Regedit Hex",
        "Lines to Tab",
    };
    QComboBox *list = window->coFormat();
    QCOMPARE(list->count(), formats.size());
    for (int i = 0; i < list->count(); ++i)
        QCOMPARE(list->itemText(i), formats[i]);
    QVERIFY(!list->isEditable());
    QVERIFY(list->maxVisibleItems() >= list->count());

    QCOMPARE(window->currentFormat(), 0);
    QCOMPARE(list->currentIndex(), 0);
    QVERIFY(window->ckHex()->isChecked());
    QVERIFY(window->ckHex()->isEnabled());
    QVERIFY(window->ckEscape()->isChecked());
    QVERIFY(!window->text1()->isReadOnly());
    QVERIFY(window->text2()->isReadOnly());
    QCOMPARE(baseColor(window->text1()), window->inputColor());
    QCOMPARE(baseColor(window->text2()), QColor(0xC0, 0xC0, 0xC0));
    QVERIFY(!window->btAdd()->isEnabled());
    QVERIFY(window->btClear()->isEnabled());
    QVERIFY(window->laCompare()->isHidden());
    QVERIFY(window->text1()->text().isEmpty());
    QVERIFY(window->text2()->text().isEmpty());
}

void MainWindowTest::controlsSitAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("pixels");
    QTest::newRow("ckHex") << "ckHex" << QRect(4, 0, 117, 21);
    QTest::newRow("coFormat") << "coFormat" << QRect(128, 0, 177, 21);
    QTest::newRow("btAdd") << "btAdd" << QRect(308, 0, 77, 21);
    QTest::newRow("ckEscape") << "ckEscape" << QRect(396, 0, 113, 21);
    QTest::newRow("btClear") << "btClear" << QRect(516, 0, 65, 21);
    QTest::newRow("laCompare") << "laCompare" << QRect(584, 4, 65, 17);
    QTest::newRow("Text1") << "Text1" << QRect(4, 24, 645, 137);
    QTest::newRow("Text2") << "Text2" << QRect(4, 164, 645, 137);
}

void MainWindowTest::controlsSitAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, pixels);
    auto *control = window->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), pixels);
    if (auto *pane = qobject_cast<Pane *>(control)) {
        QCOMPARE(pane->editor()->lineWrapMode(), QPlainTextEdit::NoWrap);
        for (QAbstractScrollArea *shown : {static_cast<QAbstractScrollArea *>(pane->editor()),
                                           static_cast<QAbstractScrollArea *>(pane->view())}) {
            QCOMPARE(shown->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(shown->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        }
    }
}

void MainWindowTest::geometryFollowsTheFont_data()
{
    QTest::addColumn<qreal>("pointSize");
    QTest::newRow("8 pt") << 8.0;
    QTest::newRow("9 pt, the default") << 9.0;
    QTest::newRow("11 pt") << 11.0;
    QTest::newRow("13 pt") << 13.0;
    QTest::newRow("16 pt") << 16.0;
}

// Up to the toolkit's default font the window stands exactly in its twips;
// a larger font scales all of them alike, at least by the font's size.
void MainWindowTest::geometryFollowsTheFont()
{
    QFETCH(qreal, pointSize);
    const ApplicationFont font(pointSize);
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const double scale = pointSize <= 9 ? 1.0 : window->width() / 653.0;
    if (pointSize <= 9)
        QCOMPARE(window->size(), QSize(653, 305));
    else
        QVERIFY2(scale >= pointSize / 9 - 0.01, qPrintable(QString::number(scale)));
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(qAbs(window->height() - 305 * scale) <= 1);
    for (const auto &[name, twips] : placesInTwips) {
        const QRect placed = window->findChild<QWidget *>(name)->geometry();
        const QRectF wanted(twips.left() * scale / 15, twips.top() * scale / 15,
                            twips.width() * scale / 15, twips.height() * scale / 15);
        const bool near = qAbs(placed.left() - wanted.left()) <= 1 &&
                          qAbs(placed.top() - wanted.top()) <= 1 &&
                          qAbs(placed.width() - wanted.width()) <= 1 &&
                          qAbs(placed.height() - wanted.height()) <= 1;
        QVERIFY2(near, qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                      .arg(name)
                                      .arg(placed.left())
                                      .arg(placed.top())
                                      .arg(placed.width())
                                      .arg(placed.height())));
    }
}

// The open window follows a change of the application font, both ways.
void MainWindowTest::fontChangeLaysTheWindowOutAgain()
{
    QCOMPARE(window->size(), QSize(653, 305));
    {
        const ApplicationFont font(13);
        QCoreApplication::processEvents();
        QVERIFY2(window->width() >= 653 * 13 / 9, qPrintable(QString::number(window->width())));
        QVERIFY(window->btClear()->geometry().right() < window->width());
    }
    QCoreApplication::processEvents();
    QCOMPARE(window->size(), QSize(653, 305));
    QCOMPARE(window->btClear()->geometry(), QRect(516, 0, 65, 21));
    QCOMPARE(window->text2()->geometry(), QRect(4, 164, 645, 137));
}

void MainWindowTest::largerFontPaintsCaptionsWhole_data()
{
    QTest::addColumn<qreal>("pointSize");
    QTest::newRow("11 pt") << 11.0;
    QTest::newRow("13 pt") << 13.0;
    QTest::newRow("16 pt") << 16.0;
}

// Each caption is painted as wide as the font paints it alone: neither cut
// by its control nor shrunk to fit, and clear of the control's edges.
void MainWindowTest::largerFontPaintsCaptionsWhole()
{
    QFETCH(qreal, pointSize);
    const ApplicationFont font(pointSize);
    window = std::make_unique<MainWindow>();
    window->setMessageBox([](const QString &, const QString &) {});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->text1()->setFocus(); // no focus frame on a captioned control

    // A caption ends clear of its control's right edge; the check boxes'
    // begin right after the indicator and its spacing.
    const auto check = [&](QWidget *control, const QString &caption, int flags, QRect area) {
        const QImage image = window->grab().toImage();
        area.translate(control->mapTo(window.get(), QPoint(0, 0)));
        const auto [first, last] = darkColumns(image, area);
        const int painted = first < 0 ? 0 : last - first + 1;
        const int alone = referenceInkWidth(QApplication::font(), caption, flags);
        const QString what = QStringLiteral("%1 \"%2\": %3 px painted, %4 px alone, in %5..%6")
                                 .arg(control->objectName(), caption)
                                 .arg(painted)
                                 .arg(alone)
                                 .arg(first - area.left())
                                 .arg(last - area.left());
        QVERIFY2(qAbs(painted - alone) <= 2, qPrintable(what));
        QVERIFY2(first >= area.left() && last < area.right(), qPrintable(what));
    };
    for (QCheckBox *box : {window->ckHex(), window->ckEscape()}) {
        const int indicator =
            box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
            box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        check(box, box->text(), Qt::TextShowMnemonic, box->rect().adjusted(indicator, 0, 0, 0));
    }
    QComboBox *list = window->coFormat();
    QStyleOptionComboBox option;
    option.initFrom(list);
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, list);
    for (const int format : {int(Format::Html), int(Format::Uniq), int(Format::Lines2Tab)}) {
        list->setCurrentIndex(format);
        check(list, list->currentText(), 0, field);
    }
    // Enabled, so painted in the text colour; the direction box is locked now.
    selectFormat(Format::SumCompare);
    window->laCompare()->setText(QStringLiteral("ws-case"));
    window->text1()->setFocus();
    for (QPushButton *button : {window->btAdd(), window->btClear()}) // inside the frame
        check(button, button->text(), Qt::TextShowMnemonic, button->rect().adjusted(2, 2, -2, -2));
    check(window->laCompare(), window->laCompare()->text(), 0, window->laCompare()->rect());
}

void MainWindowTest::focusOrderAndAccessKeys()
{
    const QList<QWidget *> order = {window->text1(),    window->text2(), window->ckHex(),
                                    window->coFormat(), window->btAdd(), window->ckEscape(),
                                    window->btClear()};
    window->btAdd()->setEnabled(true); // a disabled button takes no focus
    // A pane takes the focus in its editor or its view, whichever it shows.
    const auto holder = [](QWidget *w) { return w->focusProxy() ? w->focusProxy() : w; };
    order.first()->setFocus();
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        QCOMPARE(QApplication::focusWidget(), holder(order[i]));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), order.last());
    QCOMPARE(window->ckHex()->text(), QStringLiteral("chi&ffer -> plain text"));
    QCOMPARE(window->btAdd()->text(), QStringLiteral("&add file..."));
    QCOMPARE(window->btClear()->text(), QStringLiteral("&clear"));
    QCOMPARE(window->ckEscape()->text(), QStringLiteral("escape Cr,Lf,Tab"));

    // Every caption shows whole in its box.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(window->ckHex()),
                               static_cast<QAbstractButton *>(window->ckEscape())})
        QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(b->objectName()));
}

void MainWindowTest::focusOrderHoldsAfterFlips_data()
{
    QTest::addColumn<int>("flips");
    QTest::addColumn<bool>("upperEdits"); // after the flips
    QTest::newRow("as started") << 0 << true;
    QTest::newRow("one flip") << 1 << false;
    QTest::newRow("two flips") << 2 << true;
    QTest::newRow("three flips") << 3 << false;
}

// Tab and Shift+Tab walk Text1, Text2, ckHex, coFormat, btAdd, ckEscape,
// btClear and round again, whichever pane is the input; the read-only pane
// takes the focus too, so its text can be selected and copied.
void MainWindowTest::focusOrderHoldsAfterFlips()
{
    QFETCH(int, flips);
    QFETCH(bool, upperEdits);
    for (int i = 0; i < flips; ++i)
        window->ckHex()->click();
    QCOMPARE(window->ckHex()->isChecked(), upperEdits);
    window->btAdd()->setEnabled(true); // a disabled button takes no focus
    Pane *upper = window->text1();
    Pane *lower = window->text2();
    const QList<QWidget *> order = {
        upperEdits ? static_cast<QWidget *>(upper->editor()) : upper->view(),
        upperEdits ? static_cast<QWidget *>(lower->view()) : lower->editor(),
        window->ckHex(),
        window->coFormat(),
        window->btAdd(),
        window->ckEscape(),
        window->btClear(),
    };
    const auto name = [](const QWidget *w) {
        return w ? QString::fromLatin1(w->metaObject()->className()) + u' ' +
                       (w->objectName().isEmpty() ? w->parentWidget()->objectName()
                                                  : w->objectName())
                 : QStringLiteral("nothing");
    };
    order.first()->setFocus();
    QCOMPARE(name(QApplication::focusWidget()), name(order.first()));
    const qsizetype n = order.size();
    for (qsizetype i = 1; i <= n; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(name(QApplication::focusWidget()), name(order[i % n]));
    }
    for (qsizetype i = n - 1; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(name(QApplication::focusWidget()), name(order[i]));
    }
}

void MainWindowTest::formatRules_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("forced");
    QTest::addColumn<bool>("labelShown");
    QTest::addColumn<bool>("addEnabled");
    QTest::newRow("Hex") << int(Format::Hex) << false << false << false;
    QTest::newRow("URL-Hex") << int(Format::UrlHex) << false << false << false;
    QTest::newRow("HTML") << int(Format::Html) << false << false << false;
    QTest::newRow("sum compare") << int(Format::SumCompare) << true << true << true;
    QTest::newRow("md5sum") << int(Format::Md5) << true << false << false;
    QTest::newRow("Base64") << int(Format::Base64) << false << false << false;
    QTest::newRow("Count") << int(Format::Count) << true << false << false;
    QTest::newRow("Compare") << int(Format::Compare) << false << true << false;
    QTest::newRow("Sort+Unique") << int(Format::Uniq) << true << false << false;
    QTest::newRow("Reverse Lines") << int(Format::RevLines) << true << false << false;
    QTest::newRow("Lower") << int(Format::Lower) << true << false << false;
    QTest::newRow("Upper") << int(Format::Upper) << true << false << false;
    QTest::newRow("Trim Spaces") << int(Format::Trim) << true << false << false;
    QTest::newRow("Reverse") << int(Format::Reverse) << false << false << false;
    QTest::newRow("Regedit Hex") << int(Format::RegHex) << false << false << false;
    QTest::newRow("Lines to Tab") << int(Format::Lines2Tab) << true << false << false;
}

// From the encode direction, so forcing shows; the rules do not depend on
// which format came before.
void MainWindowTest::formatRules()
{
    QFETCH(int, format);
    QFETCH(bool, forced);
    QFETCH(bool, labelShown);
    QFETCH(bool, addEnabled);
    for (Format before : {Format::Hex, Format::Compare}) {
        selectFormat(before);
        window->ckHex()->setChecked(false);
        selectFormat(Format(format));
        QCOMPARE(window->ckHex()->isChecked(), forced);
        QCOMPARE(window->ckHex()->isEnabled(), !forced);
        QCOMPARE(window->laCompare()->isVisible(), labelShown);
        QCOMPARE(window->btAdd()->isEnabled(), addEnabled);
        QCOMPARE(window->text1()->isReadOnly(), !forced);
        QCOMPARE(window->text2()->isReadOnly(), forced);
        QCOMPARE(baseColor(forced ? window->text2() : window->text1()), window->outputColor());
        QCOMPARE(baseColor(forced ? window->text1() : window->text2()), window->inputColor());
        selectFormat(Format::Hex);
        window->ckHex()->setChecked(true);
    }
}

// The window takes "forced" from the route table, so a format added there
// needs nothing in the window; and a format without an encode direction has
// to lock the box, or the user could pick a direction that does nothing.
void MainWindowTest::routeTableLocksDirection()
{
    for (const Route &route : routes()) {
        const char *slug = route.slug;
        QCOMPARE(route.forced, route.encode == nullptr);
        selectFormat(Format::Hex);
        window->ckHex()->setChecked(false);
        selectFormat(route.format);
        QVERIFY2(window->ckHex()->isEnabled() == !route.forced, slug);
        QVERIFY2(window->ckHex()->isChecked() == route.forced, slug);
        if (!route.forced) {
            window->ckHex()->setChecked(true);
            window->ckHex()->setChecked(false);
            QVERIFY2(!window->ckHex()->isChecked(), slug);
        }
    }
}

void MainWindowTest::forcedFormatFromEncodeConvertsUpperPane()
{
    window->ckHex()->setChecked(false);
    window->text2()->setText(QStringLiteral("ab c")); // Hex encodes it into Text1
    const QString upper = window->text1()->text();
    QVERIFY(!upper.isEmpty());

    selectFormat(Format::Count);
    QVERIFY(window->ckHex()->isChecked());
    QVERIFY(!window->ckHex()->isEnabled());
    QCOMPARE(window->text1()->text(), upper);
    QCOMPARE(window->text2()->text(),
             QStringLiteral("lines\t1\r\nwords\t1\r\nchars\t%1").arg(upper.size()));
}

void MainWindowTest::freeFormatAfterForcedStaysTicked()
{
    window->ckHex()->setChecked(false);
    selectFormat(Format::Count);
    selectFormat(Format::Hex);
    QVERIFY(window->ckHex()->isChecked());
    QVERIFY(window->ckHex()->isEnabled());
    QVERIFY(!window->text1()->isReadOnly());
}

void MainWindowTest::compareClearsLabel()
{
    selectFormat(Format::Compare);
    QLabel *label = window->laCompare();
    QVERIFY(label->isVisible());
    QVERIFY(label->text().isEmpty());
    const QImage painted = window->grab().toImage();
    QCOMPARE(painted.pixelColor(label->geometry().topLeft() + QPoint(1, 1)),
             window->palette().color(QPalette::Window));
    QVERIFY(window->ckHex()->isEnabled());
    QVERIFY(window->ckHex()->isChecked());
}

void MainWindowTest::directionToggleConvertsNewInput()
{
    window->text1()->setText(QStringLiteral("41"));
    QCOMPARE(window->text2()->text(), QStringLiteral("A"));
    window->text2()->setText(QStringLiteral("Hi"));
    QCOMPARE(window->text1()->text(), QStringLiteral("41")); // Text2 is the output

    QTest::mouseClick(window->ckHex(), Qt::LeftButton, {}, QPoint(8, 10));
    QVERIFY(!window->ckHex()->isChecked());
    QCOMPARE(window->text1()->text(), QStringLiteral("4869"));
    QVERIFY(window->text1()->isReadOnly());
    QVERIFY(!window->text2()->isReadOnly());
    // The panes traded roles: the upper one shows its view, the lower one its editor.
    QVERIFY(window->text1()->view()->isVisible() && !window->text1()->editor()->isVisible());
    QVERIFY(window->text2()->editor()->isVisible() && !window->text2()->view()->isVisible());
    QCOMPARE(window->text2()->editor()->text(), QStringLiteral("Hi"));
    QCOMPARE(baseColor(window->text1()), window->outputColor());
    QCOMPARE(baseColor(window->text2()), window->inputColor());

    // Switching back converts the upper pane again.
    QTest::mouseClick(window->ckHex(), Qt::LeftButton, {}, QPoint(8, 10));
    QCOMPARE(window->text2()->text(), QStringLiteral("Hi"));
}

void MainWindowTest::clearEmptiesInputOnly()
{
    window->text1()->setText(QStringLiteral("41"));
    QTest::mouseClick(window->btClear(), Qt::LeftButton);
    QVERIFY(window->text1()->text().isEmpty());
    QCOMPARE(window->text2()->text(), QStringLiteral("A"));

    window->ckHex()->setChecked(false);
    window->text2()->setText(QStringLiteral("B"));
    QCOMPARE(window->text1()->text(), QStringLiteral("42"));
    QTest::mouseClick(window->btClear(), Qt::LeftButton);
    QVERIFY(window->text2()->text().isEmpty());
    QCOMPARE(window->text1()->text(), QStringLiteral("42"));
}

void MainWindowTest::undoTakesBackClearAndReconverts()
{
    PaneEdit *upper = window->text1()->editor();
    upper->setFocus();
    QTest::keyClicks(upper, QStringLiteral("4142"));
    QCOMPARE(window->text2()->text(), QStringLiteral("AB"));
    QTest::mouseClick(window->btClear(), Qt::LeftButton);
    QVERIFY(upper->text().isEmpty());
    upper->setFocus();
    QTest::keyClick(upper, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(upper->text(), QStringLiteral("4142"));
    QTest::keyClick(upper, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(upper->text().isEmpty());
    QCOMPARE(window->text2()->text(), QStringLiteral("AB")); // empty input converts nothing
    QTest::keyClick(upper, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(upper->text(), QStringLiteral("4142"));
    QTest::keyClicks(upper, QStringLiteral("43"));
    QCOMPARE(window->text2()->text(), QStringLiteral("ABC"));
}

void MainWindowTest::escapeRerunsEveryFormatWiring_data()
{
    QTest::addColumn<int>("format");
    for (const Route &route : routes())
        QTest::newRow(route.listText) << int(route.format);
}

// A wiring test: for every format, a click on ckEscape replaces a stale
// output by what the route table gives for the new escape state. What the
// converters give is checked by their own tests and by the literal rows of
// escapeOptionChangesTheResult.
void MainWindowTest::escapeRerunsEveryFormatWiring()
{
    QFETCH(int, format);
    const Route &route = routes()[size_t(format)];
    const QString upper =
        QStringLiteral(" 41\t42\r\n=43 %44 &#69; QUJD\r\n hex:\"x\"=hex(7):41,00 ");
    const QString stale = QStringLiteral("stale");
    selectFormat(Format(format));
    window->text1()->setText(upper);
    window->text2()->setText(stale);

    window->ckEscape()->click();
    QVERIFY(!window->ckEscape()->isChecked());
    const auto expected = runRoute(route, Direction::Decode, upper, stale, false, {});
    QVERIFY(expected);
    QCOMPARE(visible(window->text2()->text()), visible(expected->text));
    if (route.format != Format::Compare)
        QVERIFY(window->text2()->text() != stale);
}

void MainWindowTest::escapeOptionChangesTheResult_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("ticked");  // the lower pane with ckEscape ticked
    QTest::addColumn<QString>("cleared"); // and after a click clears it
    QTest::newRow("Hex (ClamAV)") << int(Format::Hex) << "410D0A0942"
                                  << "A\\r\\n\\tB"
                                  << "A\r\n\tB";
    QTest::newRow("Base64 / UUE") << int(Format::Base64) << "CQ0K"
                                  << "\\09\\0D\\0A"
                                  << "\t\r\n";
    QTest::newRow("Text Trim Spaces") << int(Format::Trim) << "a\t b  \r\n  c "
                                      << "a b \r\n c"
                                      << "a b c";
    QTest::newRow("Text Reverse") << int(Format::Reverse) << "ab\r\ncd"
                                  << "dc\n\rba"
                                  << "dc\r\nba";
    QTest::newRow("Text Reverse, last break") << int(Format::Reverse) << "a\r\n"
                                              << "\n\ra"
                                              << "\r\na";
    QTest::newRow("Text Upper Case reads no escape") << int(Format::Upper) << "a\tb\r\n"
                                                     << "A\tB\r\n"
                                                     << "A\tB\r\n";
}

// Each click converts the input again at once, for the new state.
void MainWindowTest::escapeOptionChangesTheResult()
{
    QFETCH(int, format);
    QFETCH(QString, upper);
    QFETCH(QString, ticked);
    QFETCH(QString, cleared);
    selectFormat(Format(format));
    window->text1()->setText(upper);
    QCOMPARE(visible(window->text2()->text()), visible(ticked));
    window->text2()->setText(QStringLiteral("stale"));
    window->ckEscape()->click();
    QCOMPARE(visible(window->text2()->text()), visible(cleared));
    window->text2()->setText(QStringLiteral("stale"));
    window->ckEscape()->click();
    QCOMPARE(visible(window->text2()->text()), visible(ticked));
}

void MainWindowTest::spacesOnlyInputIsEmpty()
{
    selectFormat(Format::Count);
    window->text2()->setText(QStringLiteral("kept"));
    window->text1()->setText(QStringLiteral("   "));
    QCOMPARE(window->text2()->text(), QStringLiteral("kept"));
    window->text1()->setText(QStringLiteral("\r\n"));
    QCOMPARE(window->text2()->text(), QStringLiteral("lines\t2\r\nwords\t1\r\nchars\t2"));
    // Emptying the input leaves the last result.
    window->text1()->setText(QString());
    QCOMPARE(window->text2()->text(), QStringLiteral("lines\t2\r\nwords\t1\r\nchars\t2"));
}

void MainWindowTest::encodeDoesNotTrim()
{
    window->ckHex()->setChecked(false);
    window->text2()->setText(QStringLiteral("  "));
    QCOMPARE(window->text1()->text(), QStringLiteral("2020"));
    selectFormat(Format::UrlHex);
    QCOMPARE(window->text1()->text(), QStringLiteral("=20=20"));
}

void MainWindowTest::outputNeverConvertsBack_data()
{
    QTest::addColumn<int>("format");
    for (const Route &route : routes())
        QTest::newRow(route.listText) << int(route.format);
}

void MainWindowTest::outputNeverConvertsBack()
{
    QFETCH(int, format);
    const Route &route = routes()[size_t(format)];
    const QString input = QStringLiteral("  4a 4B\r\nzz =41 QUJD\r\n");
    selectFormat(Format(format));

    QSignalSpy upperChanged(window->text1(), &Pane::changed);
    window->text1()->setText(input);
    QCOMPARE(upperChanged.count(), 1);
    QCOMPARE(visible(window->text1()->text()), visible(input));

    if (route.forced)
        return;
    window->ckHex()->setChecked(false);
    window->text2()->setText(QString());
    QSignalSpy lowerChanged(window->text2(), &Pane::changed);
    window->text2()->setText(input);
    QCOMPARE(lowerChanged.count(), 1);
    QCOMPARE(visible(window->text2()->text()), visible(input));
}

void MainWindowTest::panesKeepExactText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("lone CR, lone LF, CR LF") << QStringLiteral("a\rb\nc\r\nd");
    QTest::newRow("NUL and controls") << QString::fromUtf16(u"\u0000x\u0001\u001b\u007f", 5);
    QTest::newRow("no-break space, line separator") << QStringLiteral("a\u00a0b\u2028c");
    QTest::newRow("astral") << QStringLiteral("\U0001F600 \U00010400");
    QTest::newRow("line longer than a block") << QString(2500, u'q') + u'\n' + u'r';
}

// Whatever the user's text, the input pane gives it to the converter exactly
// and the output pane shows the converter's result exactly.
void MainWindowTest::panesKeepExactText()
{
    QFETCH(QString, text);
    selectFormat(Format::Reverse);
    window->ckEscape()->setChecked(false);
    window->ckHex()->setChecked(false);
    window->text2()->setText(text);
    QCOMPARE(visible(window->text2()->text()), visible(text));
    const QString reversed = window->text1()->text();
    QVERIFY(!reversed.isEmpty());

    window->ckHex()->setChecked(true); // reverses the upper pane back into the lower
    QCOMPARE(visible(window->text1()->text()), visible(reversed));
    const auto expected =
        runRoute(routes()[size_t(Format::Reverse)], Direction::Decode, reversed, {}, false, {});
    QVERIFY(expected);
    QCOMPARE(visible(window->text2()->text()), visible(expected->text));
}

void MainWindowTest::typingInTheMiddleOfLoneLineFeeds()
{
    PaneEdit *pane = window->text1()->editor();
    pane->setText(QStringLiteral("41\n42\n43"));
    QCOMPARE(window->text2()->text(), QStringLiteral("A\nB\nC"));
    pane->setFocus();
    QTextCursor c = pane->textCursor();
    c.setPosition(pane->displayPosition(5)); // after "42"
    pane->setTextCursor(c);
    QTest::keyClicks(pane, QStringLiteral("44"));
    QCOMPARE(visible(pane->text()), visible(QStringLiteral("41\n4244\n43")));
    QCOMPARE(visible(window->text2()->text()), visible(QStringLiteral("A\nBD\nC")));
    QTest::keyClick(pane, Qt::Key_Return);
    QCOMPARE(visible(pane->text()), visible(QStringLiteral("41\n4244\r\n\n43")));
}

// Qt reports these edits as reaching past the document's end; the pane must
// not follow it there (the fixture fails on Qt's warning).
void MainWindowTest::returnInEmptyPaneAndOnEmptyLine()
{
    PaneEdit *pane = window->text1()->editor();
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClick(pane, Qt::Key_Return);
    QCOMPARE(visible(pane->text()), visible(QStringLiteral("\r\n\r\n")));
    QTest::keyClicks(pane, QStringLiteral("x"));
    QTest::keyClick(pane, Qt::Key_Up);
    QTest::keyClick(pane, Qt::Key_Return);
    QCOMPARE(visible(pane->text()), visible(QStringLiteral("\r\n\r\n\r\nx")));
}

void MainWindowTest::copyFromOutputAcrossSoftBreak()
{
    // 1500 decoded characters: one line the output pane cuts into two blocks.
    QString hex;
    for (int i = 0; i < 1500; ++i)
        hex += QStringLiteral("%1").arg(0x41 + i % 26, 2, 16);
    window->text1()->setText(hex);
    PaneView *out = window->text2()->view();
    QCOMPARE(out->text().size(), 1500);
    QCOMPARE(out->lineCount(), 2);

    out->select(1000, 1100);
    out->copy();
    QCOMPARE(QApplication::clipboard()->text(), out->text().mid(1000, 100));
}

// Docks and task bars find the desktop entry by this name and show the
// window's icon: the drawn mark in every size, not an empty icon.
void MainWindowTest::desktopIdentity()
{
    setUpDesktopIdentity();
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.example.vorlix.Vorlix"));
    const QIcon icon = window->windowIcon();
    for (int size : {16, 32, 48, 256})
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                 qPrintable(QString::number(size)));
    const QImage image =
        icon.pixmap(QSize(48, 48)).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(48, 48));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0); // rounded corner
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    }
    // The frame, the upper pane and the grey of the output pane.
    for (QRgb colour : {qRgb(0x2b, 0x5f, 0x7a), qRgb(0xf4, 0xf7, 0xf9), qRgb(0xc0, 0xc0, 0xc0)})
        QVERIFY2(colours.contains(colour), qPrintable(QString::number(colour, 16)));
}

// A large input waits for the input events already queued, then converts
// their final state once.
void MainWindowTest::queuedInputConvertsOnce()
{
    const QString big = QStringLiteral("41").repeated(600000);
    window->text1()->setText(big);
    QVERIFY(window->text2()->text().isEmpty()); // not converted inside the handler
    window->finishConversion();
    QCOMPARE(window->text2()->text(), QString(600000, u'A'));

    PaneEdit *editor = window->text1()->editor();
    editor->setFocus();
    QTextCursor c = editor->textCursor();
    c.movePosition(QTextCursor::End);
    editor->setTextCursor(c);
    QSignalSpy converted(window->text2(), &Pane::changed);
    for (QChar k : QStringLiteral("4243")) {
        QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress,
                                                          Qt::Key_4 + (k.unicode() - u'4'),
                                                          Qt::NoModifier, QString(k)));
    }
    QMetaObject::invokeMethod(
        window->coFormat(), [this] { window->coFormat()->setCurrentIndex(int(Format::Count)); },
        Qt::QueuedConnection);
    QTRY_COMPARE(window->text2()->text(), QStringLiteral("lines\t1\r\nwords\t1\r\nchars\t1200004"));
    QCoreApplication::processEvents();
    QCOMPARE(window->text1()->text(), big + QStringLiteral("4243"));
    QCOMPARE(converted.count(), 1);
}

void MainWindowTest::textReadsUnderDarkPalette_data()
{
    QTest::addColumn<Surface>("surface");
    QTest::newRow("upper pane, edited") << Surface::UpperInput;
    QTest::newRow("lower pane, output") << Surface::LowerOutput;
    QTest::newRow("upper pane, output") << Surface::UpperOutput;
    QTest::newRow("lower pane, edited") << Surface::LowerInput;
    QTest::newRow("IDENT verdict") << Surface::Ident;
    QTest::newRow("case verdict") << Surface::Case;
    QTest::newRow("diff verdict") << Surface::Diff;
}

// A dark theme gives light text; every coloured surface must still show its
// text readably, on the colour it is meant to have.
void MainWindowTest::textReadsUnderDarkPalette()
{
    QFETCH(Surface, surface);
    const QPalette savedPalette = QApplication::palette();
    const QString savedStyle = QApplication::style()->name();
    const auto restore = qScopeGuard([&] {
        QApplication::setPalette(savedPalette);
        QApplication::setStyle(savedStyle);
    });
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(darkPalette());
    MainWindow dark;
    dark.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dark));

    const QString blocks = QStringLiteral("\u2588\u2588 MWM");
    const QColor grey(0xC0, 0xC0, 0xC0);
    const QColor darkBase = darkPalette().color(QPalette::Base);
    QWidget *shown = nullptr;
    QColor expected;
    auto compare = [&](const QString &upper, const QString &lower) {
        dark.coFormat()->setCurrentIndex(int(Format::Compare));
        dark.text2()->setText(lower);
        dark.text1()->setText(upper);
        shown = dark.laCompare();
    };
    switch (surface) {
    case Surface::UpperInput:
    case Surface::LowerOutput:
        dark.coFormat()->setCurrentIndex(int(Format::Reverse));
        dark.text1()->setText(blocks);
        shown = surface == Surface::UpperInput ? dark.text1() : dark.text2();
        expected = surface == Surface::UpperInput ? darkBase : grey;
        break;
    case Surface::UpperOutput:
    case Surface::LowerInput:
        dark.coFormat()->setCurrentIndex(int(Format::Reverse));
        dark.ckHex()->setChecked(false);
        dark.text2()->setText(blocks);
        shown = surface == Surface::LowerInput ? dark.text2() : dark.text1();
        expected = surface == Surface::LowerInput ? darkBase : grey;
        break;
    case Surface::Ident:
        compare(QStringLiteral("IDENT"), QStringLiteral("IDENT"));
        expected = QColor(0, 255, 0);
        break;
    case Surface::Case:
        compare(QStringLiteral("CASE"), QStringLiteral("case"));
        expected = QColor(255, 255, 0);
        break;
    case Surface::Diff:
        compare(QStringLiteral("WWW"), QStringLiteral("MMM"));
        expected = QColor(255, 0, 0);
        break;
    }
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus(); // the caret is not text
    const Painted painted = paintedIn(dark.grab().toImage(), areaInWindow(shown));
    QCOMPARE(painted.background, expected);
    const double ratio = contrast(painted.ink, painted.background);
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("text %1 on %2: contrast %3")
                                          .arg(painted.ink.name(), painted.background.name())
                                          .arg(ratio)));
}

// Ten narrow and ten wide letters take about the same width in a fixed font,
// in the edited pane and in the output alike. What is painted counts: Qt calls
// some fonts that paint every letter alike not fixed-pitch.
void MainWindowTest::panesPaintFixedWidthText()
{
    selectFormat(Format::Reverse);
    window->text1()->setText(QString(10, u'i'));
    const int narrowUpper = inkWidth(window->text1());
    const int narrowLower = inkWidth(window->text2());
    window->text1()->setText(QString(10, u'W'));
    const int wideUpper = inkWidth(window->text1());
    const int wideLower = inkWidth(window->text2());
    QVERIFY2(narrowUpper > 0 && narrowLower > 0, "nothing painted");
    for (const auto &[narrow, wide] : {std::pair{narrowUpper, wideUpper}, {narrowLower, wideLower}})
        QVERIFY2(wide - narrow < wide / 4,
                 qPrintable(QStringLiteral("iiii… %1 px, WWWW… %2 px").arg(narrow).arg(wide)));
}

void MainWindowTest::controlsKeepToolkitFont()
{
    const QString fixedFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    const QList<QWidget *> controls = {window->ckHex(),    window->coFormat(), window->btAdd(),
                                       window->ckEscape(), window->btClear(),  window->laCompare()};
    for (QWidget *control : controls) {
        QCOMPARE(control->font().family(), QApplication::font(control).family());
        if (fixedFamily != QApplication::font(control).family())
            QVERIFY(control->font().family() != fixedFamily);
    }
}

void MainWindowTest::controlsExplainThemselves_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("tipSays"); // words the tooltip must hold
    QTest::newRow("direction box") << "ckHex" << QStringList{"upper pane", "lower pane"};
    QTest::newRow("format list") << "coFormat" << QStringList{"format"};
    QTest::newRow("add file") << "btAdd" << QStringList{"checksum", "end of the upper pane"};
    QTest::newRow("escape box") << "ckEscape"
                                << QStringList{"Hex (ClamAV)", "Base64 / UUE", "Text Trim Spaces",
                                               "Text Reverse"};
    QTest::newRow("clear") << "btClear" << QStringList{"pane you edit"};
    QTest::newRow("compare label") << "laCompare" << QStringList{"IDENT", "ws-case", "diff"};
}

void MainWindowTest::controlsExplainThemselves()
{
    QFETCH(QString, name);
    QFETCH(QStringList, tipSays);
    auto *control = window->findChild<QWidget *>(name);
    QVERIFY(control);
    for (const QString &words : tipSays)
        QVERIFY2(control->toolTip().contains(words), qPrintable(control->toolTip()));
}

// Whichever widget of a pane has the focus, a screen reader names the pane.
void MainWindowTest::panesHaveAccessibleNames()
{
    for (const auto &[pane, name] : {std::pair{window->text1(), QStringLiteral("Encoded text")},
                                     std::pair{window->text2(), QStringLiteral("Plain text")}}) {
        QCOMPARE(pane->accessibleName(), name);
        QCOMPARE(pane->editor()->accessibleName(), name);
        QCOMPARE(pane->view()->accessibleName(), name);
    }
}

// Tab moves on to the next control; Ctrl+Tab types a TAB, only where one can type.
void MainWindowTest::ctrlTabTypesTab()
{
    PaneEdit *upper = window->text1()->editor();
    upper->setFocus();
    QTest::keyClicks(upper, QStringLiteral("41"));
    QTest::keyClick(upper, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClicks(upper, QStringLiteral("42"));
    QCOMPARE(visible(upper->text()), visible(QStringLiteral("41\t42")));
    QCOMPARE(QApplication::focusWidget(), upper);
    QTest::keyClick(upper, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!upper->text().contains(u'\t'));

    PaneView *output = window->text2()->view();
    const QString shown = output->text();
    output->setFocus();
    QTest::keyClick(output, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(visible(output->text()), visible(shown));
    QTest::keyClick(output, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != output);
}

// Each control character shows a symbol of its own, in the edited pane and
// in the output, not the one box a font without the symbols shows for all.
void MainWindowTest::standInsPaintDistinctlyInBothPanes()
{
    selectFormat(Format::Reverse); // one character reversed is itself
    const QStringList names = {"empty", "NUL", "BEL", "ESC", "DEL"};
    const QStringList characters = {QString(), QString(QChar(u'\u0000')), QString(QChar(u'\u0007')),
                                    QString(QChar(u'\u001b')), QString(QChar(u'\u007f'))};
    QList<QImage> upper;
    QList<QImage> lower;
    for (const QString &c : characters) {
        window->text1()->setText(c);
        if (c.isEmpty())
            window->text2()->setText(c); // an empty input converts nothing
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus(); // no caret in the pictures
        upper << textArea(window->text1())->grab().toImage();
        lower << textArea(window->text2())->grab().toImage();
    }
    QCOMPARE(window->text2()->text(), characters.last());
    for (qsizetype i = 0; i < names.size(); ++i) {
        for (qsizetype j = i + 1; j < names.size(); ++j) {
            const QString same = names[i] + QStringLiteral(" paints as ") + names[j];
            QVERIFY2(upper[i] != upper[j], qPrintable(QStringLiteral("upper pane: ") + same));
            QVERIFY2(lower[i] != lower[j], qPrintable(QStringLiteral("lower pane: ") + same));
        }
    }
}

void MainWindowTest::waitCursorOnlyWhileConverting_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<bool>("outOfMemory");
    QTest::addColumn<QList<int>>("atWrite"); // the cursor as the result is written, -1: none
    const QString megabyte = QStringLiteral("41").repeated(1 << 19);
    QTest::newRow("a megabyte of hex")
        << int(Format::Hex) << megabyte << false << QList<int>{Qt::BusyCursor};
    QTest::newRow("a short text") << int(Format::Hex) << QStringLiteral("4142") << false
                                  << QList<int>{-1};
    QTest::newRow("Base64 out of memory: nothing written")
        << int(Format::Base64) << QStringLiteral("QUJD").repeated(1 << 18) << true << QList<int>{};
}

// The busy cursor shows over a long conversion and goes when it ends, failed
// or not; a message asks with the ordinary cursor.
void MainWindowTest::waitCursorOnlyWhileConverting()
{
    QFETCH(int, format);
    QFETCH(QString, upper);
    QFETCH(bool, outOfMemory);
    QFETCH(QList<int>, atWrite);
    selectFormat(Format(format));
    QList<int> written;
    connect(window->text2(), &Pane::changed, this, [&] {
        written << (QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape())
                                                   : -1);
    });
    QList<int> atMessage;
    window->setMessageBox([&](const QString &, const QString &) {
        atMessage << (QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape())
                                                     : -1);
    });
    const auto noHook = qScopeGuard([] { b64SetAllocHook({}); });
    if (outOfMemory)
        b64SetAllocHook([](qsizetype) { throw std::bad_alloc(); });
    window->text1()->setText(upper);
    window->finishConversion(); // a large input converts once queued events are done
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(written, atWrite);
    QCOMPARE(atMessage, outOfMemory ? QList<int>{-1} : QList<int>{});
}

void MainWindowTest::undoInReadOnlyPaneDoesNothing_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("typed");
    QTest::newRow("Text Compare leaves the lower pane empty") << int(Format::Compare) << "abc";
    QTest::newRow("spaces are no input") << int(Format::Hex) << "   ";
}

// The upper pane keeps the history of what was typed there; once it is the
// output, neither undo nor redo may replay it.
void MainWindowTest::undoInReadOnlyPaneDoesNothing()
{
    QFETCH(int, format);
    QFETCH(QString, typed);
    selectFormat(Format(format));
    Pane *upper = window->text1();
    upper->setFocus();
    QTest::keyClicks(upper->editor(), typed);
    QCOMPARE(upper->text(), typed);
    QVERIFY(window->text2()->text().isEmpty());
    QTest::mouseClick(window->ckHex(), Qt::LeftButton, {}, QPoint(8, 10));
    QVERIFY(upper->isReadOnly());
    QCOMPARE(upper->text(), typed); // the empty lower pane converted nothing
    QSignalSpy changed(upper, &Pane::changed);
    upper->setFocus();
    QWidget *shown = QApplication::focusWidget();
    QVERIFY(shown && upper->isAncestorOf(shown));
    QTest::keyClick(shown, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(shown, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(shown, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(upper->text(), typed);
    QVERIFY(window->text2()->text().isEmpty());
    QCOMPARE(changed.count(), 0);
}

// Out of memory, a paste is not half applied: both panes stay as they were
// and the window says why, once.
void MainWindowTest::pasteThatCannotBeHeldIsRefusedWhole()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("A sanitizer's shadow memory does not fit under an address-space limit");
#else
    selectFormat(Format::Hex);
    window->text1()->setText(QStringLiteral("4142"));
    QCOMPARE(window->text2()->text(), QStringLiteral("AB"));
    PaneEdit *editor = window->text1()->editor();
    editor->moveCursor(QTextCursor::End);
    // Large blocks are mapped one by one, so holding the paste needs fresh
    // address space rather than a freed block of the heap.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    QApplication::clipboard()->setText(QString(16 << 20, u'4')); // 32 MB
    // Hidden, so nothing paints under the limit: the toolkit's painter waits
    // forever for helper threads that cannot start there.
    window->hide();
    {
        const test::AddressSpaceLimit limit(qint64(16) << 20);
        QVERIFY(limit.active());
        editor->paste();
    }
    window->show();
    QCOMPARE(window->text1()->text(), QStringLiteral("4142"));
    QCOMPARE(window->text2()->text(), QStringLiteral("AB"));
    QCOMPARE(messages, QStringList{QStringLiteral(
                           "Vorlix: There is not enough memory to hold that text. Nothing was "
                           "changed.")});

    // With the memory back, a paste goes in as before.
    QApplication::clipboard()->setText(QStringLiteral("43"));
    editor->paste();
    QCOMPARE(window->text1()->text(), QStringLiteral("414243"));
    QCOMPARE(window->text2()->text(), QStringLiteral("ABC"));
    QApplication::clipboard()->clear();
#endif
}

// Out of memory after the conversion, while the output pane takes its
// result: the pane is emptied (the old result belongs to another input), the
// input is kept, and the window says why once.
void MainWindowTest::resultThatCannotBeShownEmptiesTheOutput()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("A sanitizer's shadow memory does not fit under an address-space limit");
#else
    // A million line breaks in hex: the result is 2 MB, its line index in the
    // output pane 8 MB more. Held first under a digest, which writes little;
    // the conversion is done before the limit, only showing it is under it.
    // The worker's index is dropped: the pane makes its own, as it does for a
    // result converted in the handler, and that is what runs out.
    window->ckEscape()->setChecked(false); // line breaks as they are, not as "\\n"
    selectFormat(Format::Md5);
    const QString lineBreaks = QStringLiteral("0A").repeated(1 << 20);
    window->text1()->setText(lineBreaks);
    QTRY_COMPARE(window->text2()->text().size(), 32);
    const QString digest = window->text2()->text();
    selectFormat(Format::Hex);
    QCoreApplication::processEvents(); // the conversion starts on the worker
    auto *worker = window->findChild<ConversionWorker *>();
    QVERIFY(worker);
    auto outcome = worker->wait();
    QVERIFY(outcome && outcome->end == ConversionOutcome::End::Result);
    QCOMPARE(outcome->result.text.size(), 1 << 20);
    outcome->prepared.reset();
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    window->hide();
    {
        const test::AddressSpaceLimit limit(qint64(1) << 20);
        QVERIFY(limit.active());
        Q_EMIT worker->finished(*outcome); // as the worker hands it over
    }
    window->show();
    QCOMPARE(window->text1()->text(), lineBreaks);
    QVERIFY(!digest.isEmpty());
    QCOMPARE(window->text2()->text(), QString());
    QCOMPARE(messages, QStringList{outOfMemoryMessage});
#endif
}

// Clear and a paste of a 4 MB text, twenty times: the input pane's undo
// history and the heap stop growing after the first cycles, and the last
// Clear and paste can still be taken back.
void MainWindowTest::undoHistoryStaysFlatOverLargePastes()
{
    constexpr qsizetype size = qsizetype(2) << 20; // characters
    PaneEdit *editor = window->text1()->editor();
    const auto heapInUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return qint64(m.uordblks + m.hblkhd);
    };
    QList<qsizetype> held;
    QList<qint64> heap;
    for (int i = 0; i < 20; ++i) {
        QTest::mouseClick(window->btClear(), Qt::LeftButton);
        QApplication::clipboard()->setText(QString(size, QChar(char16_t(u'0' + i % 10))));
        editor->setFocus();
        editor->paste();
        window->finishConversion();
        QCOMPARE(window->text1()->textSize(), size);
        held << editor->history().heldChars();
        heap << heapInUse();
    }
    QApplication::clipboard()->clear();
    for (qsizetype i = 3; i < held.size(); ++i)
        QCOMPARE(held[i], held[2]);
    QVERIFY2(held.last() <= 4 * size, qPrintable(QString::number(held.last())));
#if !defined(__SANITIZE_ADDRESS__) // its allocator keeps its own counts
    // Each cycle kept a text more before (4 MB, 60 MB over the cycles
    // measured); three texts' bytes cover what a result freed late may hold.
    QVERIFY2(heap.last() - heap[4] < qint64(size) * 2 * 3,
             qPrintable(QStringLiteral("%1 -> %2 bytes").arg(heap[4]).arg(heap.last())));
#endif
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window->text1()->textSize(), qsizetype(0));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window->text1()->text(), QString(size, u'8'));
}

// Out of memory inside the converter: the previous input's result must not
// stand beside this input. The output pane is emptied, the input kept, and
// the window says so once.
void MainWindowTest::conversionOutOfMemoryEmptiesTheOutput()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("A sanitizer's shadow memory does not fit under an address-space limit");
#else
    selectFormat(Format::Uniq);
    window->text1()->setText(QStringLiteral("b\r\na"));
    QCOMPARE(window->text2()->text(), QStringLiteral("a\r\nb\r\n"));
    // 400,000 distinct lines: sorting them takes tens of megabytes.
    QString lines;
    lines.reserve(400000 * 9);
    for (int i = 400000; i > 0; --i)
        lines += QStringLiteral("%1\r\n").arg(i, 7, 10, QChar(u'0'));
    window->text1()->setText(lines); // converts once the queued events are handled
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    window->hide();
    {
        const test::AddressSpaceLimit limit(qint64(2) << 20);
        QVERIFY(limit.active());
        window->finishConversion();
    }
    window->show();
    QCOMPARE(window->text1()->text(), lines);
    QCOMPARE(window->text2()->text(), QString());
    QCOMPARE(messages, QStringList{outOfMemoryMessage});

    // With the memory back, the next change converts as before.
    window->text1()->setText(QStringLiteral("d\r\nc"));
    QCOMPARE(window->text2()->text(), QStringLiteral("c\r\nd\r\n"));
    QCOMPARE(messages.size(), 1);
#endif
}

void MainWindowTest::smallTextConvertsInsideTheHandler_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("inHandler");
    QTest::newRow("one character") << qsizetype(1) << true;
    QTest::newRow("one below the worker's size") << qsizetype((1 << 18) - 1) << true;
    QTest::newRow("the worker's size") << qsizetype(1 << 18) << false;
}

// Below the size that goes to the worker, the result is in the output pane
// before the change handler returns, as the window has always done; from it
// on, only once the events have been handled.
void MainWindowTest::smallTextConvertsInsideTheHandler()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, inHandler);
    selectFormat(Format::Lower);
    QString shownInHandler = QStringLiteral("(nothing)");
    connect(window->text1(), &Pane::changed, this,
            [&] { shownInHandler = window->text2()->text(); });
    window->text1()->setText(QString(size, u'Q'));
    // Connected after the window, so this runs once the window's handler returned.
    QCOMPARE(shownInHandler == QString(size, u'q'), inHandler);
    QCOMPARE(window->isConverting(), !inHandler);
    QTRY_COMPARE(window->text2()->text(), QString(size, u'q'));
    QVERIFY(!window->isConverting());
}

void MainWindowTest::resultOfChangedInputIsDropped_data()
{
    QTest::addColumn<bool>("finishedFirst"); // the stale run ended before the change
    QTest::addColumn<QString>("next");       // what the input then holds
    QTest::addColumn<QString>("shown");      // the one result the output pane shows
    QTest::newRow("changed while it ran, to a large text") << false << defBase64 << defDecoded;
    QTest::newRow("changed while it ran, to a small text")
        << false << QStringLiteral("REVG") << QStringLiteral("DEF");
    QTest::newRow("changed after it ended, before its result was shown")
        << true << QStringLiteral("REVG") << QStringLiteral("DEF");
}

// The newest input wins: a run for an input that has changed since never
// writes into the output pane, whether it was still running or already done.
void MainWindowTest::resultOfChangedInputIsDropped()
{
    QFETCH(bool, finishedFirst);
    QFETCH(QString, next);
    QFETCH(QString, shown);
    selectFormat(Format::Base64);
    DecodeGate gate(window);
    QStringList written;
    connect(window->text2(), &Pane::changed, this,
            [&] { written << window->text2()->text().left(6); });
    window->text1()->setText(abcBase64);
    QCoreApplication::processEvents(); // starts it on the worker
    QVERIFY(gate.waitHeld(1));
    if (finishedFirst) {
        gate.open();
        // Long enough for the run to end and post its result, which waits
        // for the event loop; the assertions hold either way.
        QThread::msleep(300);
    }
    window->text1()->setText(next);
    gate.open();
    settleWorker();
    QCOMPARE(window->text2()->text(), shown);
    QCOMPARE(written, QStringList{shown.left(6)});
}

void MainWindowTest::typingWhileARunReadsTheInput_data()
{
    QTest::addColumn<int>("quad");     // where the keys go, in Base64 quads
    QTest::addColumn<QString>("keys"); // "\b" presses Backspace
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("at the end") << (1 << 16) << "REVG"
                                << "REVG"
                                << "DEF";
    QTest::newRow("in the middle, a key taken back") << 1000 << "REVGX\b"
                                                     << "REVG"
                                                     << "DEF";
    QTest::newRow("Backspace over the input") << 1000 << "\b\b\b\bREVG\b\b\b\bREVG"
                                              << "REVG"
                                              << "DEF";
}

// Keys taken while a run reads the input change the input pane, not what the
// run reads: after the runs, the input holds what was typed and the output is
// its conversion.
void MainWindowTest::typingWhileARunReadsTheInput()
{
    QFETCH(int, quad);
    QFETCH(QString, keys);
    QFETCH(QString, typed);
    QFETCH(QString, decoded);
    selectFormat(Format::Base64);
    DecodeGate gate(window);
    window->text1()->setText(abcBase64);
    QCoreApplication::processEvents();
    QVERIFY(gate.waitHeld(1));
    PaneEdit *editor = window->text1()->editor();
    editor->setFocus();
    QTextCursor c = editor->textCursor();
    c.setPosition(editor->displayPosition(4 * qsizetype(quad)));
    editor->setTextCursor(c);
    for (QChar k : keys) {
        if (k == u'\b')
            QTest::keyClick(editor, Qt::Key_Backspace);
        else
            QTest::keyClicks(editor, QString(k));
        QCoreApplication::processEvents(); // a run of the new input starts and is held
    }
    gate.open();
    settleWorker();
    // Backspaces take the quad before the caret; the keys put one back.
    QString input = abcBase64;
    QString output = abcDecoded;
    if (keys.startsWith(u'\b')) {
        input.replace(4 * (quad - 1), 4, typed);
        output.replace(3 * (quad - 1), 3, decoded);
    } else {
        input.insert(4 * quad, typed);
        output.insert(3 * quad, decoded);
    }
    QCOMPARE(window->text1()->text(), input);
    QCOMPARE(window->text2()->text(), output);
}

// A converter that takes its whole text gets the typed keys in it too.
void MainWindowTest::typingIntoLargeWholeTextInput()
{
    selectFormat(Format::Reverse);
    const QString big = QStringLiteral("ab").repeated(150000);
    window->text1()->setText(big);
    window->finishConversion();
    PaneEdit *editor = window->text1()->editor();
    editor->setFocus();
    QTextCursor c = editor->textCursor();
    c.setPosition(editor->displayPosition(2));
    editor->setTextCursor(c);
    QTest::keyClicks(editor, QStringLiteral("XY"));
    QCoreApplication::processEvents();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Delete);
    settleWorker();
    QString input = big;
    input.replace(2, 1, u'X');
    QString reversed = input;
    std::reverse(reversed.begin(), reversed.end());
    QCOMPARE(window->text1()->text(), input);
    QCOMPARE(window->text2()->text(), reversed);
}

enum class DuringRun { Clear, Flip, Format };
Q_DECLARE_METATYPE(DuringRun)

void MainWindowTest::controlsDuringARun_data()
{
    QTest::addColumn<DuringRun>("action");
    QTest::newRow("clear") << DuringRun::Clear;
    QTest::newRow("direction flip") << DuringRun::Flip;
    QTest::newRow("format change") << DuringRun::Format;
}

// Clear, a flip or another format while a run is in flight leaves the panes
// as if the run had not started (or had ended first): never the Base64
// result in a pane that no longer shows Base64's decode.
void MainWindowTest::controlsDuringARun()
{
    QFETCH(DuringRun, action);
    selectFormat(Format::Base64);
    window->text1()->setText(QStringLiteral("QUJD"));
    QCOMPARE(window->text2()->text(), QStringLiteral("ABC"));
    DecodeGate gate(window);
    window->text1()->setText(abcBase64);
    QCoreApplication::processEvents();
    QVERIFY(gate.waitHeld(1));
    switch (action) {
    case DuringRun::Clear:
        QTest::mouseClick(window->btClear(), Qt::LeftButton);
        break;
    case DuringRun::Flip:
        QTest::mouseClick(window->ckHex(), Qt::LeftButton, {}, QPoint(8, 10));
        break;
    case DuringRun::Format:
        selectFormat(Format::Lower);
        break;
    }
    gate.open();
    settleWorker();
    switch (action) {
    case DuringRun::Clear: // the result from before the run, or the run's own
        QVERIFY(window->text1()->text().isEmpty());
        QVERIFY2(window->text2()->text() == QStringLiteral("ABC") ||
                     window->text2()->text() == abcDecoded,
                 qPrintable(window->text2()->text().left(12)));
        break;
    case DuringRun::Flip: // the lower pane is the input now, and encodes
        QVERIFY(!window->ckHex()->isChecked());
        if (window->text2()->text() == QStringLiteral("ABC"))
            QCOMPARE(window->text1()->text(), QStringLiteral("QUJD"));
        else
            QCOMPARE(window->text1()->text(), abcBase64);
        break;
    case DuringRun::Format:
        QCOMPARE(window->text1()->text(), abcBase64);
        QCOMPARE(window->text2()->text(), QStringLiteral("qujd").repeated(1 << 16));
        break;
    }
}

void MainWindowTest::decodeMessageShownOnce_data()
{
    QTest::addColumn<bool>("superseded"); // another failing input followed at once
    QTest::newRow("one failing input") << false;
    QTest::newRow("a failing input after another") << true;
}

// The decoder's message belongs to the input that made it: it shows once for
// the newest input, never for one the user has already changed.
void MainWindowTest::decodeMessageShownOnce()
{
    QFETCH(bool, superseded);
    selectFormat(Format::Base64);
    DecodeGate gate(window, true);
    window->text1()->setText(abcBase64);
    QCoreApplication::processEvents();
    QVERIFY(gate.waitHeld(1));
    if (superseded) {
        window->text1()->setText(defBase64);
        QCoreApplication::processEvents();
        QVERIFY(gate.waitHeld(2));
    }
    gate.open();
    settleWorker();
    QCOMPARE(messages, QStringList{QStringLiteral("Vorlix: Out of memory.")});
    QCOMPARE(window->text1()->text(), superseded ? defBase64 : abcBase64);
}

// While a run is in flight the pointer is the arrow with a wait sign over
// both panes, and the panes stay live: typing and undo go in at once, and the
// output ends as the conversion of what the input then holds.
void MainWindowTest::busyCursorWhileARunIsInFlight()
{
    selectFormat(Format::Base64);
    DecodeGate gate(window);
    window->text1()->setText(abcBase64);
    QCoreApplication::processEvents();
    QVERIFY(gate.waitHeld(1));
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    for (Pane *pane : {window->text1(), window->text2()}) {
        const QPoint middle = pane->mapToGlobal(pane->rect().center());
        QWidget *under = QApplication::widgetAt(middle);
        QVERIFY(under && pane->isAncestorOf(under));
    }

    PaneEdit *editor = window->text1()->editor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("REVG"));
    QCOMPARE(window->text1()->text().size(), abcBase64.size() + 4);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window->text1()->text(), abcBase64);
    QTest::keyClicks(editor, QStringLiteral("REVG"));
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

    gate.open();
    settleWorker();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(window->text2()->text(), abcDecoded + QStringLiteral("DEF"));
}

void MainWindowTest::helpAndVersionPrintAndEnd_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("printed"); // the whole output, or its first line
    QTest::newRow("--version") << QStringList{"--version"} << "vorlix 0.0.11\n";
    QTest::newRow("--help") << QStringList{"--help"} << "Usage: vorlix [TOOLKIT OPTION]...\n";
    QTest::newRow("after a toolkit option")
        << QStringList{"-platform", "xcb", "--version"} << "vorlix 0.0.11\n";
    QTest::newRow("first one decides")
        << QStringList{"--help", "--version"} << "Usage: vorlix [TOOLKIT OPTION]...\n";
}

// Answered without a display: with none to be had, starting the toolkit
// would abort the program.
void MainWindowTest::helpAndVersionPrintAndEnd()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, printed);
    const QString app = qEnvironmentVariable("VORLIX_APP");
    QVERIFY2(!app.isEmpty(), "VORLIX_APP is not set");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(app, arguments);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (printed.startsWith(u"Usage")) {
        QCOMPARE(out.left(printed.size()), printed);
        QVERIFY(out.contains(u"--version"));
        QVERIFY(out.endsWith(u'\n'));
    } else {
        QCOMPARE(out, printed);
    }
    // The version is the caption's.
    QVERIFY(window->windowTitle().startsWith(u"Vorlix v0.0.11 "));
}

void MainWindowTest::otherArgumentsOpenTheWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("request");
    using R = StartRequest;
    QTest::newRow("none") << QStringList{} << int(R::OpenWindow);
    QTest::newRow("toolkit option") << QStringList{"-platform", "xcb"} << int(R::OpenWindow);
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << int(R::OpenWindow);
    QTest::newRow("a file name") << QStringList{"notes.txt"} << int(R::OpenWindow);
    QTest::newRow("short -h") << QStringList{"-h"} << int(R::OpenWindow);
    QTest::newRow("--help=x") << QStringList{"--help=x"} << int(R::OpenWindow);
    QTest::newRow("--help") << QStringList{"--help"} << int(R::Help);
    QTest::newRow("--version later") << QStringList{"a", "--version"} << int(R::Version);
}

void MainWindowTest::otherArgumentsOpenTheWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, request);
    std::vector<QByteArray> bytes = {QByteArrayLiteral("vorlix")};
    for (const QString &a : arguments)
        bytes.push_back(a.toUtf8());
    std::vector<const char *> argv;
    for (const QByteArray &b : bytes)
        argv.push_back(b.constData());
    argv.push_back(nullptr);
    QCOMPARE(int(startRequest(int(bytes.size()), argv.data())), request);
}

void MainWindowTest::fontScriptNotesAreDropped_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("dropped");
    const QString note =
        QStringLiteral("  OpenType support missing for \"DejaVu Sans\", script 32");
    QTest::newRow("the note") << int(QtWarningMsg) << QByteArray("default") << note << true;
    QTest::newRow("unnamed font") << int(QtWarningMsg) << QByteArray("default")
                                  << QStringLiteral(
                                         "  OpenType support missing for \"\", script 11")
                                  << true;
    QTest::newRow("as information") << int(QtInfoMsg) << QByteArray("default") << note << false;
    QTest::newRow("as critical") << int(QtCriticalMsg) << QByteArray("default") << note << false;
    QTest::newRow("other category")
        << int(QtWarningMsg) << QByteArray("qt.qpa.fonts") << note << false;
    QTest::newRow("other warning")
        << int(QtWarningMsg) << QByteArray("default")
        << QStringLiteral("QPainter::begin: Paint device returned engine == 0") << false;
    QTest::newRow("quoting the note")
        << int(QtWarningMsg) << QByteArray("default")
        << QStringLiteral("Could not load: OpenType support missing for \"X\", script 1") << false;
}

void MainWindowTest::fontScriptNotesAreDropped()
{
    QFETCH(int, type);
    QFETCH(QByteArray, category);
    QFETCH(QString, message);
    QFETCH(bool, dropped);
    QCOMPARE(isFontScriptNote(QtMsgType(type), category.constData(), message), dropped);
}

namespace {
QStringList passedOn;
void recordPassedOn(QtMsgType, const QMessageLogContext &, const QString &message)
{
    passedOn << message;
}
} // namespace

// Installed, the filter drops the note and hands everything else to the
// handler that was in place.
void MainWindowTest::otherMessagesPassTheFilter()
{
    passedOn.clear();
    const QtMessageHandler before = qInstallMessageHandler(&recordPassedOn);
    dropFontScriptNotes();
    dropFontScriptNotes(); // a second time changes nothing
    qWarning("  OpenType support missing for \"DejaVu Sans Mono\", script 32");
    qWarning("a warning of our own");
    qInfo("  OpenType support missing for \"DejaVu Sans Mono\", script 32");
    qInstallMessageHandler(before);
    QCOMPARE(passedOn,
             QStringList({QStringLiteral("a warning of our own"),
                          QStringLiteral("  OpenType support missing for \"DejaVu Sans Mono\", "
                                         "script 32")}));
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
