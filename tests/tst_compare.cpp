/*
 * Checks how two texts are judged: the same, different only in letter case, only in whitespace, in
 * both, or otherwise different. The rule is tested at three levels: the comparing function alone,
 * the main window that shows the verdict as a caption on a coloured label, and the command line
 * run on two files. Each window test builds its own main window, drives it through controls found
 * by name and reads the label's colour from painted pixels. In the window a check box picks the
 * pane that counts as input, so it is set before the texts that are to be compared.
 */
#include "app/mainwindow.h"
#include "app/pane.h"
#include "app/paneedit.h"
#include "tools/compare.h"

#include "testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

using namespace vorlix;
using vorlix::test::visible;

// Lets a Verdict be a column of the test tables, whose cells QTest stores by metatype. The macro
// must stand outside any namespace, so the type is named in full.
Q_DECLARE_METATYPE(vorlix::Verdict)

namespace {

const QColor green(0, 255, 0);
const QColor yellow(255, 255, 0);
const QColor red(255, 0, 0);

// A capital and small letter beyond U+FFFF, each two UTF-16 units long. Case mapping that looks at
// single units sees only surrogates and leaves them unchanged, so the pair would wrongly come out
// as different letters.
const QString deseretCapital = QString::fromUcs4(U"\U00010400");
const QString deseretSmall = QString::fromUcs4(U"\U00010428");

// The label's colour as the window paints it: a corner of the label, clear of
// its centred caption, in a grab of the whole window (a grab of the label
// alone would paint its background even where the window does not).
QColor labelColor(const QLabel *label)
{
    // The picture starts at the window's top left corner, so the point inside the label has to be
    // mapped to the window before its pixel is read.
    const QImage window = label->window()->grab().toImage();
    return window.pixelColor(label->mapTo(label->window(), QPoint(1, 1)));
}

// Records the caption the label holds whenever its colour changes, to see
// that the colour is set before the caption.
class CaptionAtColourChange : public QObject
{
public:
    explicit CaptionAtColourChange(QLabel *label)
        : m_label(label)
    {
        label->installEventFilter(this);
    }
    QStringList captions;

protected:
    // setPalette() sends PaletteChange to the label, and a filter sees the event before the label
    // does, so the caption read here is the one shown at that moment. Returning false lets the
    // label handle the event as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_label && event->type() == QEvent::PaletteChange)
            captions << m_label->text();
        return false;
    }

private:
    // Not owned; the label belongs to the window under test.
    QLabel *m_label;
};

// The real window, its controls found by name, "Text Compare" selected.
struct Window
{
    Window()
    {
        w = std::make_unique<MainWindow>();
        w->setMessageBox([](const QString &, const QString &) {});
        // The label's isVisible() is true only while its window is shown too, and several tests
        // ask for it.
        w->show();
        ckHex = w->findChild<QCheckBox *>(QStringLiteral("ckHex"));
        ckEscape = w->findChild<QCheckBox *>(QStringLiteral("ckEscape"));
        coFormat = w->findChild<QComboBox *>(QStringLiteral("coFormat"));
        btClear = w->findChild<QPushButton *>(QStringLiteral("btClear"));
        laCompare = w->findChild<QLabel *>(QStringLiteral("laCompare"));
        text1 = w->findChild<Pane *>(QStringLiteral("Text1"));
        text2 = w->findChild<Pane *>(QStringLiteral("Text2"));
        QVERIFY(ckHex && ckEscape && coFormat && btClear && laCompare && text1 && text2);
        // Comes last because select() needs coFormat, which is checked just above.
        select(QStringLiteral("Text Compare"));
    }

    void select(const QString &listText)
    {
        const int index = coFormat->findText(listText);
        // findText() returns -1 for a text that is not in the list, and setCurrentIndex(-1) would
        // quietly clear the selection instead of choosing a format.
        QVERIFY(index >= 0);
        coFormat->setCurrentIndex(index);
    }

    // Fills both panes, the edited one last, so its handler compares.
    void compareFrom(bool fromLower, const QString &upper, const QString &lower)
    {
        // Checked makes the upper pane the input, unchecked the lower one. The direction comes
        // first, so that the last setText() below lands in the input pane when the other text is
        // already in place.
        ckHex->setChecked(!fromLower);
        if (fromLower) {
            text1->setText(upper);
            text2->setText(lower);
        } else {
            text2->setText(lower);
            text1->setText(upper);
        }
    }

    // Owns the window and, through it, the controls below, which are plain pointers to its
    // children and valid only as long as it lives.
    std::unique_ptr<MainWindow> w;
    QCheckBox *ckHex = nullptr;
    QCheckBox *ckEscape = nullptr;
    QComboBox *coFormat = nullptr;
    QPushButton *btClear = nullptr;
    QLabel *laCompare = nullptr;
    Pane *text1 = nullptr;
    Pane *text2 = nullptr;
};

} // namespace

class CompareTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    // QTest pairs a test with the slot of the same name plus "_data", runs that first and then
    // calls the test once for each row. Renaming one without the other leaves QFETCH with no
    // columns to read.
    void verdict_data();
    void verdict();
    void captionsAndColours_data();
    void captionsAndColours();
    void windowVerdict_data();
    void windowVerdict();
    void windowTyping();
    void selectingCompareBlanksLabel();
    void emptyInputKeepsVerdict_data();
    void emptyInputKeepsVerdict();
    void verdictCarriedIntoSumCompare();
    void cli_data();
    void cli();
};

// The rows pin the whitespace rule: a run inside a text counts as one space and a run at either
// end as nothing. So "a\tb" and "A  B" become "a b" and "A B", which leaves only case and gives
// WsCase, while "a b" and "ab" still differ.
void CompareTest::verdict_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<Verdict>("expected");
    QTest::newRow("equal") << "abc"
                           << "abc" << Verdict::Ident;
    QTest::newRow("both empty") << ""
                                << "" << Verdict::Ident;
    QTest::newRow("letter case only") << "Abc"
                                      << "abc" << Verdict::Case;
    QTest::newRow("trailing space") << "abc"
                                    << "abc " << Verdict::Ws;
    QTest::newRow("line break against space") << "x\r\ny"
                                              << "x y" << Verdict::Ws;
    QTest::newRow("case and a trailing space") << "ABC"
                                               << "abc " << Verdict::WsCase;
    QTest::newRow("tab against two spaces, case") << "a\tb"
                                                  << "A  B" << Verdict::WsCase;
    QTest::newRow("gap collapsed, never removed") << "a b"
                                                  << "ab" << Verdict::Diff;
    QTest::newRow("tab against empty") << "\t"
                                       << "" << Verdict::Ws;
    QTest::newRow("word against empty") << "word"
                                        << "" << Verdict::Diff;
    QTest::newRow("leading space rules out IDENT and case") << " Abc"
                                                            << "abc" << Verdict::WsCase;
    QTest::newRow("a long run of spaces is one gap") << "x" + QString(456719, u' ') + "y"
                                                     << "x y" << Verdict::Ws;
    QTest::newRow("a long run with case") << "X" + QString(1000000, u'\t') + "y"
                                          << "x Y" << Verdict::WsCase;
    // QChar::isSpace() and QString::simplified() do count U+00A0 as space; a comparison built on
    // them would answer Ws here.
    QTest::newRow("no-break space is not whitespace") << "a\u00A0b"
                                                      << "a b" << Verdict::Diff;
    QTest::newRow("CR alone is whitespace") << "a\rb"
                                            << "a\nb" << Verdict::Ws;
    QTest::newRow("astral letters by case")
        << deseretCapital + "A" << deseretSmall + "a" << Verdict::Case;
    // Long texts, with an astral letter on the 65,536th and 65,537th places.
    QTest::newRow("astral letters by case, far into long texts")
        << QString(65535, u'a') + deseretCapital + "b" << QString(65535, u'A') + deseretSmall + "B"
        << Verdict::Case;
    // The leading space puts the capital one place further on than the small letter. Once it is
    // dropped, both surrogate pairs again lie on the 65,536th and 65,537th places.
    QTest::newRow("astral letters by case once normalised, far into long texts")
        << " " + QString(65535, u'A') + deseretCapital << QString(65535, u'a') + deseretSmall
        << Verdict::WsCase;
    // Full Unicode lower casing, as in QString::toLower(), gives "i" plus a combining dot, which
    // is not "i". The row holds the comparison to a mapping of one character to one.
    QTest::newRow("dotted capital I lowers to i") << "\u0130"
                                                  << "i" << Verdict::Case;
    // Full upper casing would turn the sharp s into "SS" and make both texts equal but for case.
    QTest::newRow("sharp s is not SS") << "stra\u00DFe"
                                       << "STRASSE" << Verdict::Diff;
    QTest::newRow("lines differ") << "a\r\nb"
                                  << "a\r\nc" << Verdict::Diff;
}

void CompareTest::verdict()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(Verdict, expected);
    QCOMPARE(compText(a, b), expected);
    QCOMPARE(compText(b, a), expected); // the order of the panes does not matter
}

void CompareTest::captionsAndColours_data()
{
    QTest::addColumn<Verdict>("v");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("IDENT") << Verdict::Ident << "IDENT" << green;
    QTest::newRow("case") << Verdict::Case << "case" << yellow;
    QTest::newRow("ws") << Verdict::Ws << "ws" << yellow;
    QTest::newRow("ws-case") << Verdict::WsCase << "ws-case" << yellow;
    QTest::newRow("diff") << Verdict::Diff << "diff" << red;
}

void CompareTest::captionsAndColours()
{
    QFETCH(Verdict, v);
    QFETCH(QString, caption);
    QFETCH(QColor, colour);
    QCOMPARE(verdictCaption(v), caption);
    // fromRgb() ignores the alpha byte, so only red, green and blue are compared.
    QCOMPARE(QColor::fromRgb(verdictColor(v)), colour);
}

void CompareTest::windowVerdict_data()
{
    QTest::addColumn<bool>("fromLower");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("colour");
    struct Case
    {
        const char *name;
        QString upper;
        QString lower;
        QString caption;
        QColor colour;
    };
    const QList<Case> cases = {
        {"IDENT", QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral("IDENT"), green},
        {"case", QStringLiteral("Abc"), QStringLiteral("abc"), QStringLiteral("case"), yellow},
        {"ws", QStringLiteral("x\r\ny"), QStringLiteral("x y"), QStringLiteral("ws"), yellow},
        {"ws-case", QStringLiteral("a\tb"), QStringLiteral("A  B"), QStringLiteral("ws-case"),
         yellow},
        {"diff", QStringLiteral("a b"), QStringLiteral("ab"), QStringLiteral("diff"), red},
        {"untrimmed: leading space", QStringLiteral(" abc"), QStringLiteral("abc"),
         QStringLiteral("ws"), yellow},
        {"only a TAB against empty", QStringLiteral("\t"), QString(), QStringLiteral("ws"), yellow},
        {"word against empty", QStringLiteral("word"), QString(), QStringLiteral("diff"), red},
    };
    // Eight cases in two directions, less the two with an empty lower pane when that pane is the
    // input: 14 rows.
    for (const bool fromLower : {false, true}) {
        for (const Case &c : cases) {
            if (fromLower && c.lower.isEmpty())
                continue; // an empty lower pane is empty input in that direction
            const QString name =
                (fromLower ? QStringLiteral("lower edited: ") : QStringLiteral("upper edited: ")) +
                QLatin1String(c.name);
            QTest::newRow(qPrintable(name))
                << fromLower << c.upper << c.lower << c.caption << c.colour;
        }
    }
}

void CompareTest::windowVerdict()
{
    QFETCH(bool, fromLower);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QFETCH(QString, caption);
    QFETCH(QColor, colour);
    Window win;
    // Created once the window has settled on "Text Compare", so colour changes during set-up are
    // not recorded. Being declared after the window, it is also destroyed before the label it
    // watches.
    CaptionAtColourChange seen(win.laCompare);
    win.compareFrom(fromLower, upper, lower);
    QCOMPARE(win.laCompare->text(), caption);
    QCOMPARE(labelColor(win.laCompare), colour);
    QVERIFY(win.laCompare->isVisible());
    // The colour changed while the label still showed its blank caption.
    QVERIFY(!seen.captions.isEmpty());
    // first() needs a list that is not empty, which the check above makes sure of, as a failed
    // QVERIFY leaves the function.
    QCOMPARE(seen.captions.first(), QString());
    // Compare converts nothing: both panes keep their texts.
    QCOMPARE(visible(win.text1->text()), visible(upper));
    QCOMPARE(visible(win.text2->text()), visible(lower));

    // Toggling the direction compares again from the other pane: same verdict,
    // panes untouched.
    win.ckHex->setChecked(fromLower);
    // This also holds for the two rows with an empty lower pane: the toggle makes that pane the
    // input, and empty input leaves the label as it was.
    QCOMPARE(win.laCompare->text(), caption);
    QCOMPARE(labelColor(win.laCompare), colour);
    QCOMPARE(visible(win.text1->text()), visible(upper));
    QCOMPARE(visible(win.text2->text()), visible(lower));
}

void CompareTest::windowTyping()
{
    // Every keystroke in the editable pane compares again.
    Window win;
    win.ckHex->setChecked(false);
    win.text1->setText(QStringLiteral("Abc"));
    win.text2->setFocus();
    QTest::keyClicks(win.text2->editor(), QStringLiteral("ab"));
    QCOMPARE(win.laCompare->text(), QStringLiteral("diff"));
    QTest::keyClicks(win.text2->editor(), QStringLiteral("c"));
    QCOMPARE(win.laCompare->text(), QStringLiteral("case"));
    QCOMPARE(labelColor(win.laCompare), yellow);
    // Return adds a line break at the end, so "Abc" now meets "abc\r\n": the case of the A and the
    // trailing whitespace both differ.
    QTest::keyClick(win.text2->editor(), Qt::Key_Return);
    QCOMPARE(win.laCompare->text(), QStringLiteral("ws-case"));
    QCOMPARE(visible(win.text1->text()), visible(QStringLiteral("Abc")));
    QCOMPARE(visible(win.text2->text()), visible(QStringLiteral("abc\r\n")));
}

void CompareTest::selectingCompareBlanksLabel()
{
    Window win;
    // Gives the label a caption and a colour first, so that finding it blank later proves it was
    // reset.
    win.compareFrom(false, QStringLiteral("a"), QStringLiteral("b"));
    QCOMPARE(win.laCompare->text(), QStringLiteral("diff"));

    // Away and back with nothing to compare: the label goes, then comes back
    // blank in the window's own colour.
    win.select(QStringLiteral("Hex (ClamAV)"));
    QVERIFY(!win.laCompare->isVisible());
    // Spaces alone count as empty input, so coming back to "Text Compare" finds nothing to
    // compare.
    win.text1->setText(QStringLiteral("   "));
    win.select(QStringLiteral("Text Compare"));
    QVERIFY(win.laCompare->isVisible());
    QCOMPARE(win.laCompare->text(), QString());
    QCOMPARE(labelColor(win.laCompare), win.w->palette().color(QPalette::Window));
    QVERIFY(win.ckHex->isEnabled());
    QVERIFY(win.ckHex->isChecked());

    // The direction stays free and as it was; with text in the editable pane
    // the verdict comes at once.
    win.text2->setText(QStringLiteral("x"));
    // The lower pane becomes the input, and its "x" is compared with the three spaces above.
    win.ckHex->setChecked(false);
    QCOMPARE(win.laCompare->text(), QStringLiteral("diff"));
    win.select(QStringLiteral("Text Reverse")); // free too: writes "x" into the upper pane
    win.select(QStringLiteral("Text Compare"));
    QVERIFY(win.ckHex->isEnabled());
    QVERIFY(!win.ckHex->isChecked());
    // Reversed, "x" is still "x", so both panes now hold the same text.
    QCOMPARE(win.laCompare->text(), QStringLiteral("IDENT"));
    QCOMPARE(labelColor(win.laCompare), green);
}

void CompareTest::emptyInputKeepsVerdict_data()
{
    QTest::addColumn<bool>("fromLower");
    QTest::addColumn<QString>("emptied");
    QTest::newRow("upper pane emptied") << false << "";
    // Unlike the lone TAB in windowVerdict_data, which is compared and gives "ws", spaces alone
    // set off no comparison.
    QTest::newRow("upper pane left with spaces only") << false << "   ";
    QTest::newRow("lower pane emptied") << true << "";
}

void CompareTest::emptyInputKeepsVerdict()
{
    QFETCH(bool, fromLower);
    QFETCH(QString, emptied);
    Window win;
    win.compareFrom(fromLower, QStringLiteral("Abc"), QStringLiteral("abc"));
    QCOMPARE(win.laCompare->text(), QStringLiteral("case"));
    Pane *edited = fromLower ? win.text2 : win.text1;
    Pane *other = fromLower ? win.text1 : win.text2;
    const QString otherText = other->text();
    edited->setText(emptied);
    QCOMPARE(win.laCompare->text(), QStringLiteral("case"));
    QCOMPARE(labelColor(win.laCompare), yellow);
    QCOMPARE(other->text(), otherText);

    // The clear button empties the edited pane with the same effect.
    edited->setText(QStringLiteral("abd"));
    // "abd" differs from "Abc" and "abc" alike, so the caption moves on from "case" in both
    // directions. After the click, "diff" can then only be the verdict that was kept.
    QCOMPARE(win.laCompare->text(), QStringLiteral("diff"));
    QTest::mouseClick(win.btClear, Qt::LeftButton);
    QCOMPARE(edited->text(), QString());
    QCOMPARE(win.laCompare->text(), QStringLiteral("diff"));
    QCOMPARE(labelColor(win.laCompare), red);
    QCOMPARE(other->text(), otherText);
}

void CompareTest::verdictCarriedIntoSumCompare()
{
    Window win;
    win.compareFrom(false, QStringLiteral("x\r\ny"), QStringLiteral("x y"));
    QCOMPARE(win.laCompare->text(), QStringLiteral("ws"));
    win.select(QStringLiteral("*sum compare"));
    QVERIFY(win.laCompare->isVisible());
    QCOMPARE(win.laCompare->text(), QStringLiteral("ws"));
    QCOMPARE(labelColor(win.laCompare), yellow);
    // Editing there compares nothing: the label stays as it was.
    win.text1->setText(QStringLiteral("abc"));
    // In "Text Compare" the panes, now "abc" and "x y", would give "diff", so an unchanged "ws"
    // shows that no comparison ran.
    QCOMPARE(win.laCompare->text(), QStringLiteral("ws"));

    win.select(QStringLiteral("Text Count"));
    QVERIFY(!win.laCompare->isVisible());
}

void CompareTest::cli_data()
{
    QTest::addColumn<QByteArray>("upper");
    QTest::addColumn<QByteArray>("lower");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("exitCode"); // as cmp: 0 only when the same
    QTest::newRow("IDENT") << QByteArray("abc") << QByteArray("abc") << QByteArray("IDENT\n") << 0;
    // The bytes are U+10400 and U+10428 in UTF-8, so the row also covers the decoding of the
    // files.
    QTest::newRow("case, astral") << QByteArray("\xF0\x90\x90\x80")
                                  << QByteArray("\xF0\x90\x90\xA8") << QByteArray("case\n") << 1;
    QTest::newRow("ws, bytes as they stand")
        << QByteArray("x\r\ny") << QByteArray("x y") << QByteArray("ws\n") << 1;
    // The TAB counts as one space and the trailing space as nothing, which leaves "A B" against "a
    // b".
    QTest::newRow("ws-case") << QByteArray("A\tB ") << QByteArray("a b") << QByteArray("ws-case\n")
                             << 1;
    QTest::newRow("diff") << QByteArray("a b") << QByteArray("ab") << QByteArray("diff\n") << 1;
}

void CompareTest::cli()
{
    QFETCH(QByteArray, upper);
    QFETCH(QByteArray, lower);
    QFETCH(QByteArray, expected);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString upperPath = dir.filePath(QStringLiteral("upper.txt"));
    const QString lowerPath = dir.filePath(QStringLiteral("lower.txt"));
    for (const auto &[path, bytes] : {std::pair{upperPath, upper}, std::pair{lowerPath, lower}}) {
        // The file object ends with each turn of the loop, which flushes and closes it before the
        // command reads the path.
        QFile f(path);
        // Opened without QIODevice::Text, so line ends are written exactly as the row gives them
        // on every platform.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const auto r = vorlix::test::runCli({QStringLiteral("compare"), upperPath, lowerPath});
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.out, expected);
}

// The window tests need a QApplication, which QTEST_MAIN creates before any test runs;
// QTEST_APPLESS_MAIN would not.
QTEST_MAIN(CompareTest)
#include "tst_compare.moc"
