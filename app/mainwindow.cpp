#include "app/mainwindow.h"

#include "app/addfiles.h"
#include "app/pane.h"
#include "app/paneedit.h"
#include "app/paneview.h"
#include "codecs/base64.h"
#include "core/routes.h"
#include "version.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

namespace vorlix {

namespace {

// Positions and sizes are given in twips; 15 make a pixel at 96 dpi.
constexpr double twipsPerPixel = 15;

// The toolkit's default font, 9 pt at 96 dpi, in pixels: the twips fit it.
constexpr int defaultFontPixels = 12;

// Where each control sits, in twips of the client area.
constexpr QRect clientTwips(0, 0, 9795, 4575);
constexpr QRect ckHexTwips(60, 0, 1755, 315);
constexpr QRect coFormatTwips(1920, 0, 2655, 315);
constexpr QRect btAddTwips(4620, 0, 1155, 315);
constexpr QRect ckEscapeTwips(5940, 0, 1695, 315);
constexpr QRect btClearTwips(7740, 0, 975, 315);
constexpr QRect laCompareTwips(8760, 60, 975, 255);
constexpr QRect text1Twips(60, 360, 9675, 2055);
constexpr QRect text2Twips(60, 2460, 9675, 2055);

int px(int twips, double scale)
{
    return qRound(twips * scale / twipsPerPixel);
}

QRect pixelRect(const QRect &twips, double scale)
{
    return {px(twips.left(), scale), px(twips.top(), scale), px(twips.width(), scale),
            px(twips.height(), scale)};
}

// The pixels a control needs to show its caption whole in its own font;
// nothing for a control without one.
QSize captionNeed(const QWidget *control)
{
    const QFontMetrics fm = control->fontMetrics();
    if (qobject_cast<const QCheckBox *>(control) || qobject_cast<const QComboBox *>(control))
        return control->sizeHint();
    if (const auto *button = qobject_cast<const QPushButton *>(control)) {
        // Not its size hint: the style gives every button a minimum width.
        const int margins = 2 * (button->style()->pixelMetric(QStyle::PM_ButtonMargin) +
                                 button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
        return {fm.size(Qt::TextShowMnemonic, button->text()).width() + margins,
                button->sizeHint().height()};
    }
    if (qobject_cast<const QLabel *>(control)) {
        int widest = 0;
        for (const Verdict v :
             {Verdict::Ident, Verdict::Case, Verdict::Ws, Verdict::WsCase, Verdict::Diff})
            widest = qMax(widest, fm.horizontalAdvance(verdictCaption(v)));
        return {widest + 2, fm.height()};
    }
    return {};
}

const QString webAddress = QStringLiteral("https://vorlix.example.org");

// Text on the light grey output pane and on the verdict colours, whatever the
// palette's own text colour (light under a dark theme).
const QColor darkText(0, 0, 0);

// From this length on, the input events already waiting are applied before
// converting, and the conversion runs on the worker thread (dispatch); below
// it a conversion costs less than a keystroke.
constexpr qsizetype queuedTextSize = 1 << 18;

// At the default font two captions are wider than the twips give them; shrink
// such a control's font just enough that its caption shows whole.
void fitCaption(QWidget *control)
{
    QFont font = control->font();
    while (control->sizeHint().width() > control->width() && font.pointSizeF() > 6.0) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
        control->setFont(font);
    }
}

} // namespace

QString MainWindow::caption()
{
    const QString appVersion =
        QStringLiteral("%1.%2.%3").arg(versionMajor).arg(versionMinor).arg(versionPatch);
    return QStringLiteral("Vorlix v") + appVersion + QStringLiteral("  -  ") + webAddress;
}

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , m_messageBox([this](const QString &title, const QString &text) {
        QMessageBox::warning(this, title, text, QMessageBox::Ok);
    })
    , m_fileChooser([this] { return chooseFilesToSum(this, m_chooserFolder); })
{
    setObjectName(QStringLiteral("fmMain"));
    m_worker = new ConversionWorker(this);
    connect(m_worker, &ConversionWorker::finished, this, &MainWindow::conversionFinished);
    move(106, 133);
    createControls();
    layOutControls();

    // Start-up, in its order.
    b64Init(b64StandardAlphabet());
    setWindowTitle(caption());
    colInput = m_text1->palette().color(QPalette::Base);
    colInputText = m_text1->palette().color(QPalette::Text);
    colOutput = QColor(0xC0, 0xC0, 0xC0);
    fillFormats();
    curFormat = 0;
    ckHexClick();
    // Filling the list already selected item 0 (before the list was
    // connected), so selecting it again raises nothing: run its rules here.
    m_coFormat->setCurrentIndex(curFormat);
    coFormatClick();
    connect(m_coFormat, &QComboBox::currentIndexChanged, this, &MainWindow::coFormatClick);
    fitComboList(m_coFormat->count());
    // Files dropped from a file manager are added as if chosen with btAdd.
    watchFileDrops(
        this, [this] { return curFormat == fmtSumCompare; },
        [this](const QStringList &paths) { addPaths(paths); });
}

MainWindow::~MainWindow()
{
    if (m_busyShown)
        QApplication::restoreOverrideCursor();
}

void MainWindow::createControls()
{
    m_ckHex = new QCheckBox(QStringLiteral("chi&ffer -> plain text"), this);
    m_ckHex->setObjectName(QStringLiteral("ckHex"));
    m_ckHex->setChecked(true);

    m_coFormat = new QComboBox(this);
    m_coFormat->setObjectName(QStringLiteral("coFormat"));
    m_coFormat->setEditable(false);

    m_btAdd = new QPushButton(QStringLiteral("&add file..."), this);
    m_btAdd->setObjectName(QStringLiteral("btAdd"));

    m_ckEscape = new QCheckBox(QStringLiteral("escape Cr,Lf,Tab"), this);
    m_ckEscape->setObjectName(QStringLiteral("ckEscape"));
    m_ckEscape->setChecked(true);

    m_btClear = new QPushButton(QStringLiteral("&clear"), this);
    m_btClear->setObjectName(QStringLiteral("btClear"));

    m_laCompare = new QLabel(this);
    m_laCompare->setObjectName(QStringLiteral("laCompare"));
    m_laCompare->setAlignment(Qt::AlignCenter);
    m_laCompare->setAutoFillBackground(true);

    m_text1 = new Pane(this);
    m_text1->setObjectName(QStringLiteral("Text1"));

    m_text2 = new Pane(this);
    m_text2->setObjectName(QStringLiteral("Text2"));

    // Hex pairs, Base64 lines and the count report line up in a fixed font.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_text1->setFont(fixed);
    m_text2->setFont(fixed);
    for (const auto &[pane, name] : {std::pair{m_text1, QStringLiteral("Encoded text")},
                                     std::pair{m_text2, QStringLiteral("Plain text")}}) {
        pane->setAccessibleName(name);
        pane->editor()->setAccessibleName(name);
        pane->view()->setAccessibleName(name);
    }
    setToolTips();

    const QList<QWidget *> order = focusOrder();
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    m_text1->setFocus();

    connect(m_ckHex, &QCheckBox::toggled, this, &MainWindow::ckHexClick);
    connect(m_ckEscape, &QCheckBox::toggled, this, &MainWindow::ckEscapeClick);
    connect(m_btClear, &QPushButton::clicked, this, &MainWindow::btClearClick);
    connect(m_btAdd, &QPushButton::clicked, this, &MainWindow::btAddClick);
    connect(m_text1, &Pane::changed, this, &MainWindow::text1Change);
    connect(m_text2, &Pane::changed, this, &MainWindow::text2Change);
    for (Pane *pane : {m_text1, m_text2})
        connect(pane, &Pane::textRefused, this, &MainWindow::textRefused);
}

QList<std::pair<QWidget *, QRect>> MainWindow::placesInTwips() const
{
    return {{m_ckHex, ckHexTwips},       {m_coFormat, coFormatTwips}, {m_btAdd, btAddTwips},
            {m_ckEscape, ckEscapeTwips}, {m_btClear, btClearTwips},   {m_laCompare, laCompareTwips},
            {m_text1, text1Twips},       {m_text2, text2Twips}};
}

// The twips fit the toolkit's default font and any smaller one. A larger font
// scales them all, window and controls alike: by the font's size, and at
// least as far as each caption needs, so that none is cut or shrunk.
double MainWindow::geometryScale() const
{
    const int fontPixels = QFontInfo(font()).pixelSize();
    if (fontPixels <= defaultFontPixels)
        return 1.0;
    double scale = double(fontPixels) / defaultFontPixels;
    for (const auto &[control, twips] : placesInTwips()) {
        const QSize need = captionNeed(control);
        if (need.isEmpty())
            continue;
        scale = std::max({scale, (need.width() + 1) * twipsPerPixel / twips.width(),
                          need.height() * twipsPerPixel / twips.height()});
    }
    return scale;
}

void MainWindow::layOutControls()
{
    for (QCheckBox *box : {m_ckHex, m_ckEscape})
        box->setFont(QFont()); // the window's font again, before it is measured
    const double scale = geometryScale();
    setFixedSize(pixelRect(clientTwips, scale).size());
    for (const auto &[control, twips] : placesInTwips())
        control->setGeometry(pixelRect(twips, scale));
    fitCaption(m_ckHex);
    fitCaption(m_ckEscape);
}

void MainWindow::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange && m_ckHex)
        layOutControls();
}

QList<QWidget *> MainWindow::focusOrder() const
{
    return {m_text1, m_text2, m_ckHex, m_coFormat, m_btAdd, m_ckEscape, m_btClear};
}

// Trading a pane's editor and view moves the pane's focus proxy, and with it
// parts of the pane, elsewhere in Qt's focus chain; Tab and Shift+Tab walk
// the window's own order instead, whichever pane is the input.
bool MainWindow::focusNextPrevChild(bool next)
{
    const QList<QWidget *> order = focusOrder();
    const QWidget *current = focusWidget();
    const auto holds = [current](const QWidget *w) {
        return current && (w == current || w->isAncestorOf(current));
    };
    const auto at = std::find_if(order.cbegin(), order.cend(), holds);
    if (at == order.cend())
        return QWidget::focusNextPrevChild(next);
    const qsizetype n = order.size();
    for (qsizetype step = 1; step < n; ++step) {
        const qsizetype i = ((at - order.cbegin()) + (next ? step : n - step)) % n;
        QWidget *w = order[i];
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true; // nothing else takes the focus: it stays
}

void MainWindow::fillFormats()
{
    for (const Route &route : routes()) {
        m_coFormat->addItem(QString::fromLatin1(route.listText));
        const qint32 position = qint32(m_coFormat->count() - 1);
        // clang-format off
        switch (route.format) {
        case Format::Hex: fmtHex = position; break;
        case Format::UrlHex: fmtUrlHex = position; break;
        case Format::Html: fmtHtml = position; break;
        case Format::SumCompare: fmtSumCompare = position; break;
        case Format::Md5: fmtMd5 = position; break;
        case Format::Base64: fmtBase64 = position; break;
        case Format::Count: fmtCount = position; break;
        case Format::Compare: fmtCompare = position; break;
        case Format::Uniq: fmtUniq = position; break;
        case Format::RevLines: fmtRevLines = position; break;
        case Format::Lower: fmtLower = position; break;
        case Format::Upper: fmtUpper = position; break;
        case Format::Trim: fmtTrim = position; break;
        case Format::Reverse: fmtReverse = position; break;
        case Format::RegHex: fmtRegHex = position; break;
        case Format::Lines2Tab: fmtLines2Tab = position; break;
        }
        // clang-format on
    }
}

// The drop-down opens tall enough for every item, without a scroll bar.
void MainWindow::fitComboList(int count)
{
    m_coFormat->setMaxVisibleItems(count);
}

void MainWindow::setToolTips()
{
    m_ckHex->setToolTip(QStringLiteral("Ticked: you edit the upper pane, decoded below.\n"
                                       "Cleared: you edit the lower pane, encoded above."));
    m_coFormat->setToolTip(QStringLiteral("The format or tool applied to the pane you edit"));
    m_btAdd->setToolTip(QStringLiteral("Adds the MD5 checksum line of each chosen file to the end "
                                       "of the upper pane"));
    m_ckEscape->setToolTip(QStringLiteral("When ticked:\n"
                                          "Hex (ClamAV), Base64 / UUE: CR, LF, TAB decoded as "
                                          "escapes\n"
                                          "Text Trim Spaces: line breaks kept\n"
                                          "Text Reverse: CR LF comes out as LF CR"));
    m_btClear->setToolTip(
        QStringLiteral("Empties the pane you edit; the other pane keeps its text"));
    m_laCompare->setToolTip(QStringLiteral("Text Compare: IDENT, or the panes differ only in "
                                           "case, ws (whitespace) or ws-case (both); else diff"));
}

void MainWindow::setPaneColor(Pane *pane, const QColor &color, const QColor &text)
{
    QPalette p = pane->palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Text, text);
    pane->setPalette(p);
}

void MainWindow::setLabelColor(const QColor &color, const QColor &text)
{
    QPalette p = m_laCompare->palette();
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::WindowText, text);
    m_laCompare->setPalette(p);
}

void MainWindow::showVerdict(Verdict verdict)
{
    setLabelColor(QColor::fromRgb(verdictColor(verdict)), darkText);
    m_laCompare->setText(verdictCaption(verdict));
}

void MainWindow::showMessage(const QString &title, const QString &text)
{
    if (!m_messageBox)
        return;
    // A message that waits for the user does not wear the busy cursor.
    const bool busy = m_busyShown;
    if (busy)
        QApplication::restoreOverrideCursor();
    m_messageBox(title, text);
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
}

void MainWindow::coFormatClick()
{
    curFormat = qint32(m_coFormat->currentIndex());
    m_laCompare->hide();
    m_btAdd->setEnabled(false);
    if (curFormat == fmtSumCompare) {
        m_laCompare->show();
        m_btAdd->setEnabled(true);
    } else if (curFormat == fmtCompare) {
        m_laCompare->show();
        m_laCompare->setText(QString());
        setLabelColor(palette().color(QPalette::Window), palette().color(QPalette::WindowText));
    }
    // A one-way format ticks and locks the direction; the route table says
    // which formats are one-way.
    const bool forced = routes()[size_t(curFormat)].forced;
    m_ckHex->setEnabled(!forced);
    if (forced)
        m_ckHex->setChecked(true);
    ckHexClick();
}

void MainWindow::ckHexClick()
{
    const bool decode = m_ckHex->isChecked();
    setPaneColor(m_text1, decode ? colInput : colOutput, decode ? colInputText : darkText);
    setPaneColor(m_text2, decode ? colOutput : colInput, decode ? darkText : colInputText);
    // The output pane shows its view before the conversion writes into it.
    m_text1->setReadOnly(!decode);
    m_text2->setReadOnly(decode);
    if (decode)
        text1Change();
    else
        text2Change();
}

void MainWindow::ckEscapeClick()
{
    ckHexClick();
}

void MainWindow::btClearClick()
{
    if (m_ckHex->isChecked())
        m_text1->setText(QString());
    else
        m_text2->setText(QString());
}

void MainWindow::btAddClick()
{
    if (m_fileChooser)
        addPaths(selectionPaths(m_fileChooser()));
}

void MainWindow::addPaths(const QStringList &paths)
{
    const QString last =
        addFiles(this, m_text1, paths, m_progressDelay,
                 [this](const QString &title, const QString &text) { showMessage(title, text); });
    if (!last.isEmpty())
        m_chooserFolder = QFileInfo(last).absolutePath();
}

// The decode path (upper pane to lower) or the encode path (lower to upper):
// only the handler of the current input pane converts. Whatever conversion
// was waiting or running is for a state that is gone: its result is dropped.
void MainWindow::dispatch(Direction direction)
{
    const bool decode = direction == Direction::Decode;
    if (m_ckHex->isChecked() != decode) {
        // The output pane changed, and not by a result: a compare running
        // against its old text converts again.
        if (!m_writingOutput && isConverting())
            dispatch(decode ? Direction::Encode : Direction::Decode);
        return;
    }
    m_worker->cancel();
    // A large input is converted on the worker once the events already
    // queued are handled: keys typed and formats picked meanwhile then cost
    // one conversion of the final state, not one each.
    if ((decode ? m_text1 : m_text2)->textSize() >= queuedTextSize) {
        if (!m_conversionQueued) {
            m_conversionQueued = true;
            QMetaObject::invokeMethod(this, &MainWindow::startQueuedConversion,
                                      Qt::QueuedConnection);
        }
        updateBusyCursor();
        return;
    }
    m_conversionQueued = false; // converting the current state now covers it
    updateBusyCursor();
    ConversionOutcome outcome = runConversion(jobFor(direction));
    showOutcome(outcome);
}

ConversionJob MainWindow::jobFor(Direction direction) const
{
    ConversionJob job;
    job.route = &routes()[size_t(curFormat)];
    job.direction = direction;
    job.upper = m_text1->text();
    job.lower = m_text2->text();
    job.escape = m_ckEscape->isChecked();
    return job;
}

// The input goes as it stands and the typing not yet in it beside it: keys
// taken while the job reads it then copy none of it.
ConversionJob MainWindow::workerJobFor(Direction direction) const
{
    const bool decode = direction == Direction::Decode;
    ConversionJob job;
    job.route = &routes()[size_t(curFormat)];
    job.direction = direction;
    job.escape = m_ckEscape->isChecked();
    job.edit = (decode ? m_text1 : m_text2)->textParts(decode ? job.upper : job.lower);
    (decode ? job.lower : job.upper) = (decode ? m_text2 : m_text1)->text();
    return job;
}

void MainWindow::startQueuedConversion()
{
    if (!m_conversionQueued)
        return;
    m_conversionQueued = false;
    const bool decode = m_ckHex->isChecked();
    ConversionJob job = workerJobFor(decode ? Direction::Decode : Direction::Encode);
    // The output pane's index is built beside the conversion, as the result
    // is written, not when shown.
    const Pane *output = decode ? m_text2 : m_text1;
    auto preparer = std::make_shared<TextPreparer>(output->text(), output->view()->selectionEnd());
    job.written = [preparer](QStringView soFar) { preparer->written(soFar); };
    job.prepare = [preparer](const RouteResult &r) { return std::any(preparer->finish(r.text)); };
    m_worker->start(std::move(job));
    updateBusyCursor();
}

bool MainWindow::isConverting() const
{
    return m_conversionQueued || m_worker->busy();
}

void MainWindow::finishConversion()
{
    startQueuedConversion();
    if (auto outcome = m_worker->wait()) {
        conversionFinished(*outcome);
        m_worker->discard(std::move(*outcome));
    }
    updateBusyCursor();
}

// Only the newest job's outcome arrives here: it belongs to what the panes,
// the format and the options are now.
void MainWindow::conversionFinished(ConversionOutcome &outcome)
{
    showOutcome(outcome);
}

// Writes a conversion's result into the output pane, then says what the
// converter said. Out of memory, the output pane is emptied: a result of an
// earlier input must not stand beside this one. Said once: by the converter,
// or else by the window.
void MainWindow::showOutcome(ConversionOutcome &outcome)
{
    Pane *output = m_ckHex->isChecked() ? m_text2 : m_text1;
    bool outOfMemory = false;
    try {
        switch (outcome.end) {
        case ConversionOutcome::End::Result:
            if (outcome.result.verdict)
                showVerdict(*outcome.result.verdict);
            outOfMemory = !setOutput(output, outcome.result.text,
                                     std::any_cast<PreparedText>(&outcome.prepared));
            break;
        case ConversionOutcome::End::OutOfMemory:
            setOutput(output, QString());
            outOfMemory = true;
            break;
        case ConversionOutcome::End::NoResult: // empty input: the output pane keeps its text
        case ConversionOutcome::End::Failed:   // silently, the output pane as it was
            break;
        }
    } catch (...) {
        outOfMemory = false;
    }
    updateBusyCursor(); // the result is in: a message asks with the ordinary cursor
    for (const auto &[title, text] : outcome.messages)
        showMessage(title, text);
    if (outOfMemory && outcome.messages.isEmpty()) {
        showMessage(QStringLiteral("Vorlix"),
                    QStringLiteral("There is not enough memory to convert the text. The output "
                                   "pane is empty; your text is kept."));
    }
}

void MainWindow::updateBusyCursor()
{
    const bool busy = isConverting();
    if (busy == m_busyShown)
        return;
    m_busyShown = busy;
    // Over both panes and every control, the arrow with a wait sign: the
    // window still takes input meanwhile.
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

// False when the pane cannot hold the result: it is left empty instead.
bool MainWindow::setOutput(Pane *pane, const QString &text, PreparedText *prepared)
{
    m_writingOutput = true;
    const auto done = qScopeGuard([this] { m_writingOutput = false; });
    try {
        if (prepared)
            m_worker->discard(pane->setText(text, *prepared));
        else
            pane->setText(text);
        return true;
    } catch (const std::bad_alloc &) {
        pane->setText(QString()); // whatever was half done goes
        return false;
    }
}

void MainWindow::textRefused()
{
    showMessage(
        QStringLiteral("Vorlix"),
        QStringLiteral("There is not enough memory to hold that text. Nothing was changed."));
}

void MainWindow::text1Change()
{
    dispatch(Direction::Decode);
}

void MainWindow::text2Change()
{
    dispatch(Direction::Encode);
}

} // namespace vorlix
