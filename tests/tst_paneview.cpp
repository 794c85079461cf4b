/*
 * Checks a read-only text view by driving it with keys, mouse and setText, then reading back its
 * text, selection, caret, scroll position, clipboard and painted pixels. Offsets are counted in
 * UTF-16 units throughout, and the expected numbers rest on display lines of at most 1024 units
 * that never split a surrogate pair. The line index, the prefix comparison and the piecewise
 * preparation are also tested without a widget, by setting a fast or reused result against a fresh
 * or plain one. The last tests put the view in its pane beside the editor and check that both hold
 * and cut the same text alike.
 */
#include "app/pane.h"
#include "app/paneedit.h"
#include "app/paneview.h"
#include "panemodel/panetext.h"
#include "text/parallel.h"

#include "testutil.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

using namespace vorlix;
using test::visible;

// The read-only view of the output pane, shown as the window has it.
class PaneViewTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest finds these slots by name. A slot ending in _data runs first and adds rows, then the
    // slot without that ending runs once for each row, fetching the columns by name and type. init
    // and cleanup are called around every single row, so the two halves of a pair must keep
    // matching names and columns.
    void init();
    void cleanup();
    void copiesExactTextWhole_data();
    void copiesExactTextWhole();
    void copiesSelections_data();
    void copiesSelections();
    void keyboardSelection_data();
    void keyboardSelection();
    void mouseSelection();
    void dragPastAnEdgeScrolls();
    void selectionKeptBeforeFirstChange_data();
    void selectionKeptBeforeFirstChange();
    void caretInsideAfterTextShrinks_data();
    void caretInsideAfterTextShrinks();
    void lineBreakPaintedSelectedWhenCrossed_data();
    void lineBreakPaintedSelectedWhenCrossed();
    void downOnBottomRowScrollsByOne();
    void ctrlEndShowsLastLineWhole();
    void lineStarts_data();
    void lineStarts();
    void indexAfterEditsIsFresh();
    void largeTextIndexedInParts_data();
    void largeTextIndexedInParts();
    void commonPrefixOfLargeTexts_data();
    void commonPrefixOfLargeTexts();
    void largeTextPreparedInPieces_data();
    void largeTextPreparedInPieces();
    void preparedTextShownAsSetText_data();
    void preparedTextShownAsSetText();
    void indexReusedAtPairEdge_data();
    void indexReusedAtPairEdge();
    void scansAtEveryAlignment();
    void longLineCutEveryBlockAfterEdit();
    void paintsStandIns_data();
    void paintsStandIns();
    void paintsWithOwnPaletteAndFont();
    void scrollsWithKeysAndWheel();
    void keepsScrollAndSelectionOnSmallChange();
    void contextMenuCopiesAndSelectsAll();
    void sameTextRaisesNoChange();
    void assistiveTechnologyReadsText();
    void paneTradesRoles();
    void editorAndViewCutAlike_data();
    void editorAndViewCutAlike();

private:
    // Made by init and deleted by cleanup, so it is valid only inside a running test, and no text,
    // selection or scroll position passes from one row to the next.
    PaneView *view = nullptr;
};

namespace {

// The part of an image that differs from its background colour.
QImage ink(const QImage &image, QColor background)
{
    // Starts as a null rectangle, which uniting ignores, so the box is exactly the bounds of the
    // differing pixels.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != background)
                box |= QRect(x, y, 1, 1);
        }
    }
    // An image without any differing pixel gives a null QImage, which callers can test with
    // isNull. Cropping drops the position, so the same glyphs compare equal wherever they were
    // painted.
    return box.isEmpty() ? QImage() : image.copy(box);
}

// A view's text area as painted, without the scroll bars.
QImage painted(PaneView *v)
{
    // The fixed format has no alpha channel, so pixels can be compared with opaque colours and
    // images from different widgets with each other.
    return v->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QString nul()
{
    // One character with the value 0, so the string has size 1 and is not empty.
    return QString(QChar(0));
}

// Whether any pixel of row y between x0 and x1 has `colour`.
bool rowHas(const QImage &image, int y, int x0, int x1, QColor colour)
{
    // The range is clipped to the image and x1 itself is left out, so callers may pass a span that
    // runs over either side. A row y outside the image is not checked for.
    for (int x = qMax(0, x0); x < qMin(image.width(), x1); ++x) {
        if (image.pixelColor(x, y) == colour)
            return true;
    }
    return false;
}

// Neither the white base nor the black text, so finding exactly this colour in a row of pixels
// means that selection background was painted there.
const QColor highlight(0x20, 0x80, 0x20);

// Selected text painted in a colour of its own, on white.
void paintSelectionDistinctly(PaneView *v)
{
    QPalette pal = v->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Highlight, highlight);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    v->setPalette(pal);
}

QString numberedLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    return text + QStringLiteral("last");
}

} // namespace

// The fixed size keeps the number of visible rows small, so texts of a hundred lines scroll, and
// lets other widgets be given the same size for comparing images. Waiting for exposure makes sure
// the window is on screen before a test paints or measures it.
void PaneViewTest::init()
{
    WarningsFail::init();
    view = new PaneView;
    view->resize(645, 137);
    view->show();
    view->setFocus();
    QVERIFY(QTest::qWaitForWindowExposed(view));
}

// Runs after failed rows too, so the view is deleted whichever check ended the test. The clipboard
// is not reset here; tests that depend on its earlier content set it themselves.
void PaneViewTest::cleanup()
{
    delete view;
    view = nullptr;
    WarningsFail::cleanup();
}

void PaneViewTest::copiesExactTextWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("lone CR") << QStringLiteral("a\rb\r");
    QTest::newRow("lone LF") << QStringLiteral("\na\nb");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb\r\n");
    // CR LF is one break, but in the opposite order the two characters are two breaks with an
    // empty line between them.
    QTest::newRow("LF CR is two breaks") << QStringLiteral("a\n\rb");
    QTest::newRow("NUL and controls") << nul() + QStringLiteral("a\u0001\u001b\u007f\t") + nul();
    QTest::newRow("no-break space") << QStringLiteral("a\u00a0\u00a0b");
    QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029c");
    QTest::newRow("astral") << QStringLiteral("\U0001F600x\U00010400");
    // Built from single QChar values because C++ does not accept surrogate code points as escapes
    // in a string literal.
    QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + u'a' + QChar(0xDC00);
    // Each of these lines is shown as three display lines, cut after 1024 and 2048 characters.
    // Those cuts belong to the display only, so a copy must not contain them.
    QTest::newRow("3000-character lines") << QString(3000, u'a') + QStringLiteral("\r\n") +
                                                 QString(3000, u'b') + u'\n' + QString(3000, u'c');
    // A line that just fills one display line needs no soft break, so the CR LF follows directly
    // after 1024 characters.
    QTest::newRow("line of exactly the block limit")
        << QString(1024, u'y') + QStringLiteral("\r\n") + QString(1024, u'z');
}

void PaneViewTest::copiesExactTextWhole()
{
    QFETCH(QString, text);
    view->setText(text);
    // Compared before the clipboard is, so a failure here points to storing the text and a failure
    // below to selecting or copying it.
    QCOMPARE(visible(view->text()), visible(text));
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(visible(QApplication::clipboard()->text()), visible(text));
}

void PaneViewTest::copiesSelections_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("copied");
    // The a's fill offsets 0 to 999 and the b's 1000 to 2999, the CR LF is at 3000 and 3001, and
    // the c's start at 3002. The first line has soft breaks at 1024 and 2048.
    const QString longLines =
        QString(1000, u'a') + QString(2000, u'b') + QStringLiteral("\r\n") + QString(3000, u'c');
    QTest::newRow("across a soft break") << longLines << 1010 << 1040 << QString(30, u'b');
    QTest::newRow("across two soft breaks and a CR LF")
        << longLines << 2990 << 3010
        << QString(10, u'b') + QStringLiteral("\r\n") + QString(8, u'c');
    // The selection's end is exclusive, so 1000 to 1024 takes 24 b's, and the soft break at its
    // end adds nothing to the copy.
    QTest::newRow("ends on a soft break") << longLines << 1000 << 1024 << QString(24, u'b');
    QTest::newRow("whole CR LF") << QStringLiteral("a\r\nb") << 1 << 3 << QStringLiteral("\r\n");
    // Offset 2 lies between the CR at 1 and the LF at 2. The start is moved back to 1, so the copy
    // never begins with half a break.
    QTest::newRow("from inside a CR LF takes the whole break")
        << QStringLiteral("a\r\nb") << 2 << 4 << QStringLiteral("\r\nb");
    QTest::newRow("lone CR and lone LF")
        << QStringLiteral("x\ry\nz") << 0 << 5 << QStringLiteral("x\ry\nz");
    QTest::newRow("NUL, NBSP, line separator")
        << QStringLiteral("1") + nul() + QStringLiteral("\u00a0\u2028") << 1 << 4
        << nul() + QStringLiteral("\u00a0\u2028");
    // The pair takes offsets 1 and 2, so one visible character is a selection two units long.
    QTest::newRow("astral pair whole")
        << QStringLiteral("a\U0001F600b") << 1 << 3 << QStringLiteral("\U0001F600");
}

void PaneViewTest::copiesSelections()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, copied);
    view->setText(text);
    view->select(from, to);
    // Checked apart from the clipboard below, because selectedText and copy are two ways out of
    // the view and both must give the exact characters.
    QCOMPARE(visible(view->selectedText()), visible(copied));
    view->copy();
    QCOMPARE(visible(QApplication::clipboard()->text()), visible(copied));
    // The other way round selects the same.
    view->select(to, from);
    QCOMPARE(visible(view->selectedText()), visible(copied));
}

void PaneViewTest::keyboardSelection_data()
{
    // keys: r l d u e h (arrows, End, Home) move; upper case holds Shift; ^
    // holds Ctrl for the next key; ^c is Ctrl+C.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start"); // the caret before the keys
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("selection");
    const QString words = QStringLiteral("one two  three");
    const QString lines = QStringLiteral("ab\ncd");
    // Three steps pass four units: the a, the CR LF as one step, and the b.
    QTest::newRow("right over a CR LF")
        << QStringLiteral("a\r\nb") << 0 << "RRR" << 4 << QStringLiteral("a\r\nb");
    QTest::newRow("right over a lone CR and a lone LF")
        << QStringLiteral("a\rb\nc") << 0 << "RRRR" << 4 << QStringLiteral("a\rb\n");
    QTest::newRow("right over an astral character")
        << QStringLiteral("\U0001F600x") << 0 << "R" << 2 << QStringLiteral("\U0001F600");
    // The caret starts between c and d. The first step goes to 4, the start of the line, and the
    // second jumps over both break characters to 2.
    QTest::newRow("left back over a CR LF")
        << QStringLiteral("ab\r\ncd") << 5 << "LL" << 2 << QStringLiteral("\r\nc");
    QTest::newRow("left back over an astral character")
        << QStringLiteral("x\U0001F600") << 3 << "L" << 1 << QStringLiteral("\U0001F600");
    // Down keeps the column but moves by display lines, not by whole lines, so from column 0 it
    // reaches 1024, where the second display line starts.
    QTest::newRow("down a display line of a long line")
        << QString(3000, u'q') << 0 << "D" << 1024 << QString(1024, u'q');
    // The 2000 q's make two display lines, starting at 0 and 1024. The second Down therefore
    // leaves the line and lands behind the CR LF, at 2000 + 2.
    QTest::newRow("down twice across soft breaks to a CR LF")
        << QString(2000, u'q') + QStringLiteral("\r\nxy") << 0 << "DD" << 2002
        << QString(2000, u'q') + QStringLiteral("\r\n");
    // Offset 1024 is both the end of the first display line and the start of the second. End stops
    // there and not at 3000, which selects 1024 - 10 = 1014 characters.
    QTest::newRow("end of a display line")
        << QString(3000, u'q') << 10 << "E" << 1024 << QString(1014, u'q');
    QTest::newRow("home of a display line after a soft break")
        << QString(3000, u'q') << 1030 << "H" << 1024 << QString(6, u'q');
    QTest::newRow("home of a line after a CR LF")
        << QStringLiteral("ab\r\ncde") << 6 << "H" << 4 << QStringLiteral("cd");
    // The caret is at column 2, since xyz starts at 5, and column 2 of the line above is offset 2.
    QTest::newRow("up into the line before")
        << QStringLiteral("abc\r\nxyz") << 7 << "U" << 2 << QStringLiteral("c\r\nxy");
    // Words start at 0, 4 and 9, so the three jumps go to 4, 9 and 14, the last one being the end
    // of the text. Each jump also passes the spaces after the word.
    QTest::newRow("Ctrl+Right word after word") << words << 0 << "^R^R^R" << 14 << words;
    QTest::newRow("Ctrl+Right stops after the spaces")
        << words << 0 << "^R^R" << 9 << QStringLiteral("one two  ");
    QTest::newRow("Ctrl+Left word after word")
        << words << 14 << "^L^L" << 4 << QStringLiteral("two  three");
    QTest::newRow("Ctrl+Right at a line end to the next line")
        << QStringLiteral("ab\r\ncd") << 2 << "^R" << 4 << QStringLiteral("\r\n");
    QTest::newRow("Ctrl+Shift+End") << lines << 1 << "^E" << 5 << QStringLiteral("b\ncd");
    QTest::newRow("Ctrl+Shift+Home") << lines << 4 << "^H" << 0 << QStringLiteral("ab\nc");
    // A high surrogate without its other half is an ordinary character, so the first display line
    // keeps it as its 1024th unit.
    QTest::newRow("a lone high surrogate at column 1024 does not move the cut")
        << QString(1023, u'a') + QChar(0xD83D) + QString(10, u'b') << 0 << "D" << 1024
        << QString(1023, u'a') + QChar(0xD83D);
    // The pair takes offsets 1023 and 1024. Cutting at 1024 would split it, so the first display
    // line ends one unit early and the next starts at 1023.
    QTest::newRow("a pair at column 1024 moves the cut before it")
        << QString(1023, u'a') + QStringLiteral("\U0001F600") + QString(10, u'b') << 0 << "D"
        << 1023 << QString(1023, u'a');
    // After two Shift steps the caret is at 2. The plain step goes on from there over the LF to 3;
    // it does not merely collapse the selection, which would leave the caret at 2.
    QTest::newRow("a move without Shift drops the selection")
        << lines << 0 << "RRr" << 3 << QString();
    // Selecting everything also moves the caret from 2 to the end of the text.
    QTest::newRow("Ctrl+A selects everything") << lines << 2 << "^a" << 5 << lines;
}

// The caret after the keys, and what Ctrl+C then puts on the clipboard: the
// selection, or with nothing selected the clipboard as it was.
void PaneViewTest::keyboardSelection()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(QString, keys);
    QFETCH(int, caret);
    QFETCH(QString, selection);
    view->setText(text);
    // Equal ends place the caret without selecting anything, and give the Shift moves their fixed
    // end.
    view->select(start, start);
    Qt::KeyboardModifiers ctrl;
    for (QChar k : keys) {
        // The mark only arms Ctrl and presses nothing. The modifier is cleared after the next key,
        // so "^R^R" needs the mark twice.
        if (k == u'^') {
            ctrl = Qt::ControlModifier;
            continue;
        }
        // The case of the letter carries Shift, and the letter is lowered before the key is looked
        // up. A letter missing from the chain below ends up as the C key.
        const Qt::KeyboardModifiers shift = k.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        const char16_t name = k.toLower().unicode();
        const Qt::Key key = name == u'r'   ? Qt::Key_Right
                            : name == u'l' ? Qt::Key_Left
                            : name == u'd' ? Qt::Key_Down
                            : name == u'u' ? Qt::Key_Up
                            : name == u'e' ? Qt::Key_End
                            : name == u'h' ? Qt::Key_Home
                            : name == u'a' ? Qt::Key_A
                                           : Qt::Key_C;
        QTest::keyClick(view, key, ctrl | shift);
        ctrl = Qt::NoModifier;
    }
    QCOMPARE(view->caretPosition(), caret);
    // Set after the keys, so a Ctrl+C among them cannot hide the result. The marker survives the
    // next Ctrl+C only if that put nothing on the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("as it was"));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(visible(QApplication::clipboard()->text()),
             visible(selection.isEmpty() ? QStringLiteral("as it was") : selection));
}

void PaneViewTest::mouseSelection()
{
    // The x's end at 3000, "yz" starts at 3002 behind the CR LF and ends at 3004, and "last"
    // starts at 3006.
    const QString text = QString(3000, u'x') + QStringLiteral("\r\nyz\r\nlast");
    view->setText(text);
    QWidget *vp = view->viewport();
    // Press at the start of the first line, Shift+click at the start of "yz".
    QTest::mouseClick(vp, Qt::LeftButton, {}, view->caretRect(0).center());
    // Shift+click keeps the fixed end at 0, set by the plain click, so the selection runs up to
    // 3002 and includes the whole line break.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, view->caretRect(3002).center());
    QCOMPARE(visible(view->selectedText()), visible(QString(3000, u'x') + QStringLiteral("\r\n")));
    // Dragging from the end of "yz" back into the third display line of x.
    QTest::mousePress(vp, Qt::LeftButton, {}, view->caretRect(3004).center());
    // The press at 3004 is the fixed end and 2048 the start of the third display line, so the
    // selection holds 3000 - 2048 = 952 x's, the break and "yz". The positions are asked for at
    // each step, so they fit the scroll position of that moment.
    QTest::mouseMove(vp, view->caretRect(2048).center());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, view->caretRect(2048).center());
    QCOMPARE(visible(view->selectedText()), visible(QString(952, u'x') + QStringLiteral("\r\nyz")));
}

// Held still past the bottom edge while selecting, the view scrolls on a
// timer and the selection follows to the bottom row; past the top edge it
// scrolls back; released, it stops.
void PaneViewTest::dragPastAnEdgeScrolls()
{
    // There must be many more lines than are scrolled past here, since the searches below need the
    // line just under the last visible row to exist as a numbered one.
    view->setText(numberedLines(500));
    paintSelectionDistinctly(view);
    QWidget *vp = view->viewport();
    QScrollBar *v = view->verticalScrollBar();
    const int rows = v->pageStep();
    QTest::mousePress(vp, Qt::LeftButton, {}, view->caretRect(0).center());
    const QPoint below(vp->width() / 2, vp->height() + 40);
    QTest::mouseMove(vp, below);
    // No more mouse events are sent while this waits, so the scrolling must come from the view
    // itself while the pointer stays still.
    QTRY_VERIFY_WITH_TIMEOUT(v->value() >= 40, 10000);

    // Every row in sight is painted selected, from the first line on, and the
    // caret is on the bottom row.
    const int held = v->value();
    const QImage image = painted(view);
    const QString text = view->text();
    // The rectangle of the first character on the top row. Its top and height give the position of
    // each row below it.
    const QRect top = view->caretRect(text.indexOf(QStringLiteral("line %1\r").arg(held)));
    for (int row = 0; row < rows; ++row) {
        // The half puts y in the middle of the row: with rows 16 pixels high, row 2 is looked at
        // 40 pixels below the top of row 0.
        const int y = top.top() + int((row + 0.5) * top.height());
        // Only the left quarter is searched, because the numbered lines are short and their
        // selected text is found there.
        QVERIFY2(rowHas(image, y, 0, vp->width() / 4, highlight),
                 qPrintable(QStringLiteral("row %1 is not painted selected").arg(row)));
    }
    QCOMPARE(view->selectionStart(), 0);
    const auto lineAt = [&](int n) { return text.indexOf(QStringLiteral("line %1\r").arg(n)); };
    // The caret must be at or after the start of the bottom row and before the start of the row
    // under it, which allows any column on that row.
    QVERIFY(view->caretPosition() >= lineAt(held + rows - 1));
    QVERIFY(view->caretPosition() < lineAt(held + rows));

    const QPoint above(vp->width() / 2, -40);
    QTest::mouseMove(vp, above);
    // Needing 20 lines of movement shows that the scrolling turned round and goes on, not just
    // that it stopped.
    QTRY_VERIFY_WITH_TIMEOUT(v->value() <= held - 20, 10000);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, above);
    const int released = v->value();
    // Time for a timer left running to move the scroll bar. The value was read just after the
    // release and must still be the same.
    QTest::qWait(300);
    QCOMPARE(v->value(), released);
    // The caret is on the top row in sight; the selection runs from it to the start.
    QVERIFY(view->caretPosition() >= lineAt(released));
    QVERIFY(view->caretPosition() < lineAt(released + 1));
    // Dragging upwards moved only the caret. The end fixed by the press at offset 0 is still the
    // start of the selection.
    QCOMPARE(view->selectionStart(), 0);
}

void PaneViewTest::selectionKeptBeforeFirstChange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("selection"); // copied after the new result
    const QString text = QStringLiteral("abcdef");
    // The texts first differ at offset 3. A selection of 1 to 3 ends just before it, so none of
    // its characters changed and it stays.
    QTest::newRow("ends right at the first changed character")
        << text << 1 << 3 << QStringLiteral("abcXef") << QStringLiteral("bc");
    // One character more takes in offset 3, which changed, so the whole selection goes rather than
    // being shortened.
    QTest::newRow("reaches the first changed character")
        << text << 1 << 4 << QStringLiteral("abcXef") << QString();
    // Nothing differs within "abc", so the shared start is 3 and a selection ending exactly there
    // stays although the text now ends with it.
    QTest::newRow("the text shrinks to its end")
        << text << 0 << 3 << QStringLiteral("abc") << QStringLiteral("abc");
    QTest::newRow("the text grows after it")
        << text << 2 << 6 << QStringLiteral("abcdefgh") << QStringLiteral("cdef");
}

void PaneViewTest::selectionKeptBeforeFirstChange()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, result);
    QFETCH(QString, selection);
    view->setText(text);
    view->select(from, to);
    view->setText(result);
    // The marker tells a dropped selection from a kept one: with nothing selected, Ctrl+C leaves
    // the clipboard alone.
    QApplication::clipboard()->setText(QStringLiteral("as it was"));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             selection.isEmpty() ? QStringLiteral("as it was") : selection);
}

void PaneViewTest::caretInsideAfterTextShrinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("selection"); // Shift+Home from where the caret went
    QTest::newRow("to a shorter line")
        << QStringLiteral("abcdef\r\nmore") << 12 << QStringLiteral("abc") << QStringLiteral("abc");
    // The caret goes from 2500 to the end at 1100. That is on the second display line, which
    // starts at 1024, so Shift+Home selects 76 characters.
    QTest::newRow("to fewer display lines")
        << QString(3000, u'q') << 2500 << QString(1100, u'r') << QString(76, u'r');
    // The new text ends in a break, so the caret is on the empty last line at 4. Home has nowhere
    // to go and nothing gets selected.
    QTest::newRow("to a line break")
        << QStringLiteral("ab\r\ncdef") << 8 << QStringLiteral("ab\r\n") << QString();
    QTest::newRow("to nothing") << QStringLiteral("abc") << 3 << QString() << QString();
}

// A result shorter than where the caret stood leaves the caret in the text,
// so selecting from it stays inside.
void PaneViewTest::caretInsideAfterTextShrinks()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, result);
    QFETCH(QString, selection);
    view->setText(text);
    view->select(caret, caret);
    view->setText(result);
    QVERIFY(view->caretPosition() <= result.size());
    // End and then Right push against the end of the text, and the selection must still end at its
    // size. Shift+Home then selects back from where the caret went, so the copied text shows that
    // place as well.
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(view->selectionEnd(), result.size());
    QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
    QApplication::clipboard()->setText(QStringLiteral("as it was"));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(visible(QApplication::clipboard()->text()),
             visible(selection.isEmpty() ? QStringLiteral("as it was") : selection));
}

void PaneViewTest::lineBreakPaintedSelectedWhenCrossed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("breakSelected");
    const QString crlf = QStringLiteral("ab\r\ncd");
    // The CR is at offset 2 and the end is exclusive, so the selection stops just before the
    // break.
    QTest::newRow("ends at the line end") << crlf << 0 << 2 << false;
    QTest::newRow("crosses a CR LF") << crlf << 1 << 5 << true;
    QTest::newRow("takes the CR LF alone") << crlf << 2 << 4 << true;
    QTest::newRow("starts after the break") << crlf << 4 << 6 << false;
    QTest::newRow("crosses a lone LF") << QStringLiteral("ab\ncd") << 0 << 4 << true;
    QTest::newRow("crosses a lone CR") << QStringLiteral("ab\rcd") << 1 << 3 << true;
    QTest::newRow("nothing selected at the line end") << crlf << 2 << 2 << false;
}

// A selected line break shows as a selected space after its line; one the
// selection does not cross shows nothing.
void PaneViewTest::lineBreakPaintedSelectedWhenCrossed()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, breakSelected);
    paintSelectionDistinctly(view);
    view->clearFocus(); // no caret in the picture
    view->setText(text);
    view->select(from, to);
    const QImage image = painted(view);
    // Each row's text begins with "ab", so offset 2 is the end of the first line whichever kind of
    // break follows.
    const QRect lineEnd = view->caretRect(2);
    const int y = lineEnd.center().y();
    const QFontMetrics metrics(view->font());
    const int space = metrics.horizontalAdvance(u' ');
    // The search starts two pixels to the right of the line end, clear of the edge where the
    // selected b's own background stops, and reaches as far as one space is wide.
    QCOMPARE(rowHas(image, y, lineEnd.left() + 2, lineEnd.left() + space, highlight),
             breakSelected);
}

void PaneViewTest::downOnBottomRowScrollsByOne()
{
    const QString text = numberedLines(100);
    view->setText(text);
    QScrollBar *v = view->verticalScrollBar();
    const int rows = v->pageStep();
    const auto lineAt = [&](int n) {
        return int(text.indexOf(QStringLiteral("line %1\r").arg(n)));
    };
    // Puts the caret on the last row in sight while the view is still at the top, so the next Down
    // is the first that must scroll.
    view->select(lineAt(rows - 1), lineAt(rows - 1));
    QCOMPARE(v->value(), 0);
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(v->value(), 1);
    // The view moves by one row and the caret by one line, so the caret stays on the bottom row. A
    // jump by half a page would fail here.
    QCOMPARE(view->caretPosition(), lineAt(rows));
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(v->value(), 2);
    // Up stays in sight without scrolling until the top row.
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(v->value(), 2);
}

void PaneViewTest::ctrlEndShowsLastLineWhole()
{
    const QString text = numberedLines(300);
    view->setText(text);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view->caretPosition(), text.size());
    const QRect last = view->caretRect(text.size());
    // The rectangle is in viewport coordinates, so these two checks mean that the row is neither
    // cut off at the top nor at the bottom edge.
    QVERIFY(last.top() >= 0);
    QVERIFY2(last.bottom() < view->viewport()->height(),
             qPrintable(QStringLiteral("the last line ends at %1 of %2")
                            .arg(last.bottom())
                            .arg(view->viewport()->height())));
    // And it is painted there.
    view->clearFocus();
    // With a white base, no caret and nothing selected, a pixel that is not white can only be
    // text.
    paintSelectionDistinctly(view);
    const QImage image = painted(view);
    // Within this function the name means this flag and hides the helper that crops images.
    bool ink = false;
    for (int y = last.top(); y <= last.bottom() && !ink; ++y) {
        for (int x = 0; x < image.width() / 2 && !ink; ++x)
            ink = image.pixelColor(x, y) != QColor(Qt::white);
    }
    QVERIFY2(ink, "the last line is not painted");
}

void PaneViewTest::lineStarts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qsizetype>>("starts");
    QTest::newRow("empty") << QString() << QList<qsizetype>{0};
    // A line starts at 0 and behind each break. CR LF takes two units, so the starts go from 0 to
    // 3, then 5 and 7.
    QTest::newRow("each kind of break")
        << QStringLiteral("a\r\nb\rc\nd") << QList<qsizetype>{0, 3, 5, 7};
    // The last start equals the size of the text: a break at the end opens an empty line, which
    // counts.
    QTest::newRow("LF CR and a break at the end")
        << QStringLiteral("a\n\r") << QList<qsizetype>{0, 2, 3};
    QTest::newRow("3000 characters") << QString(3000, u'a') << QList<qsizetype>{0, 1024, 2048};
    // The second line starts at 1026, behind the CR LF. A start at 1024 as well would show an
    // empty line that is not in the text.
    QTest::newRow("exactly the limit, then a break")
        << QString(1024, u'a') + QStringLiteral("\r\nb") << QList<qsizetype>{0, 1026};
    QTest::newRow("one past the limit") << QString(1025, u'a') << QList<qsizetype>{0, 1024};
    // The line starts at 3, so its soft breaks are at 3 + 1024 = 1027 and 2051, not at multiples
    // of 1024 in the whole text.
    QTest::newRow("soft breaks count from the line start")
        << QStringLiteral("ab\n") + QString(2049, u'c') << QList<qsizetype>{0, 3, 1027, 2051};
    // The pair at 1023 moves to the next line, and the one after is counted from there: 1023 +
    // 1024 = 2047.
    QTest::newRow("an astral character at the limit goes to the next line whole")
        << QString(1023, u'a') + QStringLiteral("\U0001F600") + QString(1030, u'b')
        << QList<qsizetype>{0, 1023, 2047};
    QTest::newRow("an astral character just before the limit stays")
        << QString(1022, u'a') + QStringLiteral("\U0001F600") + QString(5, u'b')
        << QList<qsizetype>{0, 1024};
    // Replacing each x by a pair gives 3000 units. All pairs start at even offsets, so cuts at
    // 1024 and 2048 split none.
    QTest::newRow("a line of astral characters")
        << QString(1500, u'x').replace(u'x', QStringLiteral("\U0001F600"))
        << QList<qsizetype>{0, 1024, 2048};
}

void PaneViewTest::lineStarts()
{
    QFETCH(QString, text);
    QFETCH(QList<qsizetype>, starts);
    view->setText(text);
    QList<qsizetype> got;
    LineIndex index;
    // The second argument is how many leading characters are unchanged since the last rebuild.
    // With 0 nothing is reused and the whole text is scanned.
    index.rebuild(text, 0);
    for (qsizetype line = 0; line < index.lineCount(); ++line)
        got.append(index.lineStart(line));
    QCOMPARE(got, starts);
    // The view's own count must agree with the index made here from the same text.
    QCOMPARE(view->lineCount(), starts.size());
}

// Reusing the lines before a change gives the index a fresh scan gives.
void PaneViewTest::indexAfterEditsIsFresh()
{
    // The fixed seed repeats the same edits on each run, so a failure can be reproduced.
    QRandomGenerator rng(3);
    QString text;
    while (text.size() < 20000) {
        text += test::randomText(rng, QStringLiteral("ab\r\n\n\r"), 40);
        // Runs of up to 2499 letters add lines with soft breaks, which an edit before them has to
        // shift.
        if (rng.bounded(8) == 0)
            text += QString(int(rng.bounded(2500)), u'L');
        if (rng.bounded(4) == 0)
            text += QStringLiteral("\U0001F600");
    }
    // Carried through all the rounds and never built afresh, so a mistake in one round also shows
    // in later ones.
    LineIndex reused;
    reused.rebuild(text, 0);
    for (int round = 0; round < 300; ++round) {
        const QString before = text;
        // bounded leaves out its upper limit, so the + 1 allows an edit at the very end. It also
        // keeps the limit above 0 when the text has become empty.
        const qsizetype at = rng.bounded(int(text.size()) + 1);
        const qsizetype removed = qMin<qsizetype>(rng.bounded(6), text.size() - at);
        text.replace(at, removed, test::randomText(rng, QStringLiteral("x\r\n"), 4));
        // The place is not checked for pairs, so this may land between the halves of one and leave
        // two lone surrogates.
        if (rng.bounded(3) == 0)
            text.insert(rng.bounded(int(text.size()) + 1), QStringLiteral("\U0001F600"));
        if (rng.bounded(10) == 0)
            text.truncate(rng.bounded(int(text.size()) + 1));
        // The prefix is measured against the text of the round before, which is what the index
        // still describes. Too large a number would keep line starts that are no longer right.
        reused.rebuild(text, commonPrefix(before, text));
        LineIndex fresh;
        fresh.rebuild(text, 0);
        QCOMPARE(reused.lineCount(), fresh.lineCount());
        for (qsizetype line = 0; line < fresh.lineCount(); ++line)
            QCOMPARE(reused.lineStart(line), fresh.lineStart(line));
    }
}

namespace {

// A text large enough to be indexed and compared on several threads, with a
// character after every part edge there can be (for two, three or four parts).
constexpr qsizetype largeText = 2 * partLength + 12345;

std::vector<qsizetype> partEdges(qsizetype size)
{
    std::vector<qsizetype> edges;
    for (int parts = 2; parts <= 4; ++parts) {
        // Multiplies before dividing, so each edge is rounded down only once. The result has six
        // entries, with the middle in it twice, as 1/2 and 2/4; writing the same characters there
        // again changes nothing.
        for (int part = 1; part < parts; ++part)
            edges.push_back(size * part / parts);
    }
    return edges;
}

// `unit` repeated to `size`, with `atEdge` written from `offset` characters
// after every part edge.
QString textWithEdges(const QString &unit, const QString &atEdge, int offset)
{
    QString text;
    text.reserve(largeText + unit.size());
    while (text.size() < largeText)
        text.append(unit);
    // Cuts to exactly largeText, so the edges worked out from the size are the same for each unit.
    // The cut may fall inside the last unit.
    text.truncate(largeText);
    // Overwrites as many characters as it writes, so the size and the other edges stay put. An
    // empty atEdge leaves the text as it is.
    for (qsizetype edge : partEdges(text.size()))
        text.replace(edge + offset, atEdge.size(), atEdge);
    return text;
}

} // namespace

void PaneViewTest::largeTextIndexedInParts_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("atEdge");
    QTest::addColumn<int>("offset");
    const QString shortLines = QStringLiteral("ab cd\r\nef\rg\n");
    const QString longLines = QString(3000, u'x') + QStringLiteral("\r\n");
    QTest::newRow("short lines") << shortLines << QString() << 0;
    // Offset -1 puts the CR just before the edge and the LF just after it. Parts scanned
    // separately would each see a break there, but it must count as one.
    QTest::newRow("short lines, CR LF across each edge")
        << shortLines << QStringLiteral("\r\n") << -1;
    QTest::newRow("long lines, CR LF across each edge")
        << longLines << QStringLiteral("\r\n") << -1;
    QTest::newRow("long lines, a lone CR at each edge") << longLines << QStringLiteral("\r") << 0;
    QTest::newRow("long lines, a lone LF just after each edge")
        << longLines << QStringLiteral("\n") << 1;
    // Both characters lie before the edge, so the part ends in a CR. Only the next character, on
    // the other side, tells whether that CR is a break of its own.
    QTest::newRow("long lines, breaks just before each edge")
        << longLines << QStringLiteral("\n\r") << -2;
    // No break resets the count, so where a part's first soft cut falls depends on everything
    // before it.
    QTest::newRow("one line without a break") << QStringLiteral("y") << QString() << 0;
    QTest::newRow("lines longer than a part")
        << QString(5000000, u'z') + QStringLiteral("\n") << QString() << 0;
    // A unit is three long, with its pair at places 1 and 2. A cut at 2048 would split the pair at
    // 2047 and 2048, so it moves to 2047, and later cuts are counted from there. One moved cut
    // thus shifts all that follow.
    QTest::newRow("astral characters, soft cuts between their halves")
        << QStringLiteral("a\U0001F600") << QString() << 0;
    QTest::newRow("empty lines") << QStringLiteral("\n") << QString() << 0;
}

// A text indexed at once, on several threads, is indexed as when it is
// written a piece at a time on one thread.
void PaneViewTest::largeTextIndexedInParts()
{
    QFETCH(QString, unit);
    QFETCH(QString, atEdge);
    QFETCH(int, offset);
    const QString text = textWithEdges(unit, atEdge, offset);
    LineIndex whole;
    whole.rebuild(text, 0);
    LineIndex pieces;
    constexpr qsizetype piece = qsizetype(1) << 20;
    // Each call passes a longer prefix of the text and says that all but its newest piece is
    // unchanged. The first call reuses nothing, and the condition lets the last, shorter piece
    // through: a text of 2.5 pieces takes three calls.
    for (qsizetype end = piece; end - piece < text.size(); end += piece)
        pieces.rebuild(QStringView(text).first(qMin(end, text.size())), end - piece);
    QCOMPARE(whole.lineCount(), pieces.lineCount());
    for (qsizetype line = 0; line < whole.lineCount(); ++line) {
        // Compared directly so that the message is built only for a mismatch and can name the
        // line. In the row of empty lines there is one line for each character.
        if (whole.lineStart(line) != pieces.lineStart(line))
            QFAIL(qPrintable(QStringLiteral("line %1 starts at %2, not %3")
                                 .arg(line)
                                 .arg(whole.lineStart(line))
                                 .arg(pieces.lineStart(line))));
    }
    QCOMPARE(whole.longestLine(), pieces.longestLine());
}

void PaneViewTest::commonPrefixOfLargeTexts_data()
{
    QTest::addColumn<QList<qsizetype>>("changedAt");
    QTest::addColumn<qsizetype>("cutTo"); // -1: not cut
    QTest::newRow("the same") << QList<qsizetype>{} << qsizetype(-1);
    QTest::newRow("at the start") << QList<qsizetype>{0} << qsizetype(-1);
    // Two differences far apart: the one at 70000 must win even if a later part of the comparison
    // finds its own first.
    QTest::newRow("near the start, and later")
        << QList<qsizetype>{70000, largeText - 5} << qsizetype(-1);
    QTest::newRow("at the last character") << QList<qsizetype>{largeText - 1} << qsizetype(-1);
    // With no changed character, the shared start is the whole of the shorter text, largeText -
    // 10.
    QTest::newRow("cut short") << QList<qsizetype>{} << largeText - 10;
    QList<qsizetype> edges;
    for (qsizetype edge : partEdges(largeText))
        edges.append(edge);
    // Sorted so that back() below is the highest edge.
    std::sort(edges.begin(), edges.end());
    QTest::newRow("at each part edge") << edges << qsizetype(-1);
    QTest::newRow("after the last part edge")
        << QList<qsizetype>{edges.back() + 1} << qsizetype(-1);
    QTest::newRow("just before the last part edge")
        << QList<qsizetype>{edges.back() - 1} << qsizetype(-1);
}

// The shared start of two large texts, compared in parts, is the first
// difference a plain walk finds.
void PaneViewTest::commonPrefixOfLargeTexts()
{
    QFETCH(QList<qsizetype>, changedAt);
    QFETCH(qsizetype, cutTo);
    const QString before = textWithEdges(QStringLiteral("some text\r\n"), QString(), 0);
    QString after = before;
    // The repeated text has no '#', so each place written here really differs.
    for (qsizetype at : changedAt)
        after[at] = u'#';
    if (cutTo >= 0)
        after.truncate(cutTo);
    // The plain walk is limited to the shorter size, because std::mismatch with three iterators
    // takes no end for the second text and would read past it.
    const qsizetype expected =
        std::mismatch(before.begin(), before.begin() + qMin(before.size(), after.size()),
                      after.begin())
            .first -
        before.begin();
    QCOMPARE(commonPrefix(before, after), expected);
    // Comparing the other way round must give the same, including where the longer text comes
    // first.
    QCOMPARE(commonPrefix(after, before), expected);
}

void PaneViewTest::largeTextPreparedInPieces_data()
{
    QTest::addColumn<QString>("unit");        // repeated to make the text
    QTest::addColumn<qsizetype>("changedAt"); // in the text before; -1: none
    QTest::addColumn<qsizetype>("cutTo");     // the text before cut; -1: not cut
    QTest::addColumn<qsizetype>("bound");
    const qsizetype past = TextPreparer::piecesUpTo + 5000;              // before largeText
    const QString lines = QStringLiteral("ab\r\n") + QString(300, u'c'); // short: split at the end
    const QString oneLine = QStringLiteral("a\U0001F600");
    // Both units are run through the same six cases, once with line breaks to start from and once
    // with a single line that has none.
    for (const QString &unit : {lines, oneLine}) {
        const char *kind = unit == lines ? "lines" : "one line";
        QTest::addRow("%s, same length, changed past the pieces", kind)
            << unit << past << qsizetype(-1) << qsizetype(0);
        QTest::addRow("%s, same length, changed among the pieces", kind)
            << unit << qsizetype(5000) << qsizetype(-1) << qsizetype(0);
        QTest::addRow("%s, the same text", kind)
            << unit << qsizetype(-1) << qsizetype(-1) << qsizetype(0);
        // The text before is 7 characters shorter, so the sizes differ and the shared start is
        // counted only up to the bound.
        QTest::addRow("%s, longer now, bound past the pieces", kind)
            << unit << qsizetype(-1) << largeText - 7 << past;
        // The change comes 10 characters before the bound, so the result is the place of the
        // change, not the bound.
        QTest::addRow("%s, longer now, changed before a bound past the pieces", kind)
            << unit << past - 10 << largeText - 7 << past;
        QTest::addRow("%s, longer now, bound among the pieces", kind)
            << unit << qsizetype(-1) << largeText - 7 << qsizetype(1000);
    }
}

// A text prepared as it is written, the first pieces at once and the rest at
// the end, is indexed and compared as a text prepared whole.
void PaneViewTest::largeTextPreparedInPieces()
{
    QFETCH(QString, unit);
    QFETCH(qsizetype, changedAt);
    QFETCH(qsizetype, cutTo);
    QFETCH(qsizetype, bound);
    const QString text = textWithEdges(unit, QString(), 0);
    QString before = text;
    if (changedAt >= 0)
        before[changedAt] = u'#';
    if (cutTo >= 0)
        before.truncate(cutTo);
    TextPreparer preparer(before, bound);
    constexpr qsizetype piece = qsizetype(1) << 16;
    // Each call passes everything written so far, not just the new piece. The loop stops before
    // the full size, so the remainder is left to finish.
    for (qsizetype n = piece; n < text.size(); n += piece)
        preparer.written(QStringView(text).first(n));
    const PreparedText prepared = preparer.finish(text);
    LineIndex whole;
    whole.rebuild(text, 0);
    QCOMPARE(prepared.index.lineCount(), whole.lineCount());
    // Looks at every 997th line to keep the check short; the line count and the longest line are
    // compared in full.
    for (qsizetype line = 0; line < whole.lineCount(); line += 997)
        QCOMPARE(prepared.index.lineStart(line), whole.lineStart(line));
    QCOMPARE(prepared.index.longestLine(), whole.longestLine());
    const qsizetype shared = commonPrefix(before, text);
    // With equal sizes the exact shared start is wanted, whatever the bound. Otherwise it is
    // capped: for a bound of 1000 and texts alike up to largeText - 7, the result is 1000.
    QCOMPARE(prepared.sharedPrefix, before.size() == text.size() ? shared : qMin(shared, bound));
}

void PaneViewTest::preparedTextShownAsSetText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("stale"); // prepared against a text the view no longer holds
    QTest::addColumn<QString>("selection");
    // The selection's end when it was prepared, which its shared start is
    // counted up to (-1: all of it); and the size of the pieces it was
    // written in (0: at once).
    QTest::addColumn<int>("bound");
    QTest::addColumn<int>("piece");
    // The texts first differ at offset 7, where f becomes X. A selection of 1 to 7 ends before it
    // and stays; 1 to 9 takes it in and goes.
    const QString text = QStringLiteral("abc\r\ndef\nghi");
    const QString changed = QStringLiteral("abc\r\ndeX\nghi\r");
    QTest::newRow("change after the selection")
        << text << 1 << 7 << changed << false << QStringLiteral("bc\r\nde") << -1 << 0;
    // The text prepared against shares only the five characters "abc\r\n" with the result. Relying
    // on that count would drop a selection ending at 7, though the text in the view is unchanged
    // up to there.
    QTest::newRow("stale, change after the selection")
        << text << 1 << 7 << changed << true << QStringLiteral("bc\r\nde") << -1 << 0;
    QTest::newRow("change inside the selection")
        << text << 1 << 9 << changed << false << QString() << -1 << 0;
    QTest::newRow("the same text")
        << text << 0 << 2 << text << false << QStringLiteral("ab") << -1 << 0;
    QTest::newRow("stale, the same text")
        << text << 0 << 2 << text << true << QStringLiteral("ab") << -1 << 0;
    const QString line = QString(2000, u'q') + QStringLiteral("\U0001F600") + QString(1500, u'r');
    QTest::newRow("a long line grows") << line << 10 << 30 << line + QStringLiteral("\r\nend")
                                       << false << QString(20, u'q') << -1 << 0;
    QTest::newRow("to nothing") << line << 0 << 5 << QString() << false << QString() << -1 << 0;
    // Selected only after it was prepared, with the caret at the start.
    QTest::newRow("selected later, change after the selection")
        << text << 1 << 7 << changed << false << QStringLiteral("bc\r\nde") << 0 << 4;
    QTest::newRow("selected later, change inside the selection")
        << text << 1 << 9 << changed << false << QString() << 0 << 3;
    QTest::newRow("selected later, stale")
        << text << 1 << 7 << changed << true << QStringLiteral("bc\r\nde") << 0 << 3;
    QTest::newRow("selected later, the same text")
        << text << 0 << 2 << text << false << QStringLiteral("ab") << 0 << 5;
    // The result has 3507 characters, so pieces of 700 give five calls, up to 3500, and finish
    // gets the last seven.
    QTest::newRow("selected later, a long line grows in pieces")
        << line << 10 << 30 << line + QStringLiteral("\r\nend") << false << QString(20, u'q') << 0
        << 700;
    QTest::newRow("selected up to the bound, a long line grows in pieces")
        << line << 10 << 30 << line + QStringLiteral("\r\nend") << false << QString(20, u'q') << 30
        << 1000;
}

// A text shown with an index made elsewhere is shown, selected and copied as
// setText shows it, whether or not the view still holds what it was made against.
void PaneViewTest::preparedTextShownAsSetText()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, result);
    QFETCH(bool, stale);
    QFETCH(QString, selection);
    QFETCH(int, bound);
    QFETCH(int, piece);
    // The reference view takes the plain setText route. It has the same size as the tested one, so
    // their images can be compared pixel by pixel.
    PaneView plain;
    plain.resize(view->size());
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    for (PaneView *v : {view, &plain}) {
        v->setText(text);
        v->select(from, to);
    }
    const QString before = stale ? QStringLiteral("abc\r\nzzz") : view->text();
    PreparedText prepared;
    if (bound < 0) {
        prepared = prepareText(result, before);
    } else {
        TextPreparer preparer(before, bound);
        // The test for piece > 0 also ends the loop when the text is written at once; without it,
        // n would stay at 0 for ever.
        for (qsizetype n = piece; piece > 0 && n < result.size(); n += piece)
            preparer.written(QStringView(result).first(n));
        prepared = preparer.finish(result);
    }
    // The spies are attached after the starting text is set, so they count only the change under
    // test, and none where the text is the same.
    QSignalSpy spy(view, &PaneView::changed);
    QSignalSpy plainSpy(&plain, &PaneView::changed);
    // setText with a prepared index hands back the text the view held until then, which is `text`
    // even in the stale rows.
    QCOMPARE(view->setText(result, prepared), text);
    plain.setText(result);
    QCOMPARE(view->text(), result);
    QCOMPARE(spy.count(), plainSpy.count());
    QCOMPARE(view->lineCount(), plain.lineCount());
    for (qsizetype l = 0; l < plain.lineCount(); ++l)
        QCOMPARE(view->displayLine(l), plain.displayLine(l));
    QCOMPARE(view->selectedText(), selection);
    QCOMPARE(view->caretPosition(), plain.caretPosition());
    QCOMPARE(painted(view), painted(&plain));
}

// The scans read several characters at a time: a break or a difference at any
// place, from any starting point, is found where it is.
void PaneViewTest::scansAtEveryAlignment()
{
    // Lengths from 0 to 40 with every start and every place make the scan begin, end and hit a
    // break at each position within a wide read.
    for (int n = 0; n <= 40; ++n) {
        const QString plain(n, u'a');
        // Without a break the size is returned, also when the scan starts at the end itself.
        for (int from = 0; from <= n; ++from)
            QCOMPARE(findBreak(plain, from), qsizetype(n));
        for (int at = 0; at < n; ++at) {
            for (QChar brk : {QChar(u'\r'), QChar(u'\n')}) {
                QString text = plain;
                text[at] = brk;
                for (int from = 0; from <= at; ++from)
                    QCOMPARE(findBreak(text, from), qsizetype(at));
                // Starting just behind the only break must not find it again.
                if (at + 1 <= n)
                    QCOMPARE(findBreak(text, at + 1), qsizetype(n));
            }
        }
    }
    // Long enough to be compared in several blocks, with 17 characters left over. The places below
    // are on both sides of 4096 and 8192, and at both ends.
    const QString big(3 * 4096 + 17, u'q');
    for (qsizetype at : {qsizetype(0), qsizetype(1), qsizetype(4095), qsizetype(4096),
                         qsizetype(8191), qsizetype(8192), big.size() - 1}) {
        QString other = big;
        other[at] = u'r';
        QCOMPARE(commonPrefix(big, other), at);
        QCOMPARE(commonPrefix(other, big), at);
    }
    // A prefix of the other text differs nowhere, so the answer is its length, 5000.
    QCOMPARE(commonPrefix(big, big.left(5000)), qsizetype(5000));
    QCOMPARE(commonPrefix(big, QString(big.constData(), big.size())), big.size()); // a copy
}

void PaneViewTest::indexReusedAtPairEdge_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const QString head(1023, u'a');
    // The texts first differ at 1024, yet the first cut moves from 1023 to 1024, because the lone
    // half no longer has to stay with a partner. Reuse must therefore go back to before the line
    // start at 1023.
    QTest::newRow("pair at the limit loses its second half")
        << head + QStringLiteral("\U0001F600bbb") << head + QChar(0xD83D) + QStringLiteral("xbbb");
    // The reverse: the new second half makes a pair across the limit, so the cut goes back from
    // 1024 to 1023, which is before the first changed character.
    QTest::newRow("a second half completes a pair at the limit")
        << head + QChar(0xD83D) + QStringLiteral("xbbb") << head + QStringLiteral("\U0001F600bbb");
}

// A change just after a pair at the limit moves the soft break before it.
void PaneViewTest::indexReusedAtPairEdge()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    view->setText(before);
    view->setText(after);
    LineIndex fresh;
    fresh.rebuild(after, 0);
    QCOMPARE(view->lineCount(), fresh.lineCount());
    // The texts have no hard break, so the first display line is as long as the second line's
    // start, and the second holds all the rest.
    QCOMPARE(view->displayLine(0).size(), fresh.lineStart(1));
    QCOMPARE(view->displayLine(1).size(), after.size() - fresh.lineStart(1));
}

// One character typed into a 1 MB line leaves no short line in between.
void PaneViewTest::longLineCutEveryBlockAfterEdit()
{
    QString text(1 << 20, u'6');
    view->setText(text);
    text.insert(5000, u'1');
    view->setText(text);
    const qsizetype lines = view->lineCount();
    // Rounds up: 1048576 characters fill 1024 lines, and the inserted one makes a line of its own,
    // 1025 in all.
    QCOMPARE(lines, (text.size() + 1023) / 1024);
    // The last line is left out, since it holds only the remainder.
    for (qsizetype line = 0; line + 1 < lines; ++line)
        QCOMPARE(view->displayLine(line).size(), 1024);
    QCOMPARE(view->displayLine(4), QString(904, u'6') + u'1' + QString(119, u'6'));
}

void PaneViewTest::paintsStandIns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // what a label shows for it
    QTest::newRow("NUL") << nul() << QStringLiteral("\u2400");
    // The picture for these low control characters is at U+2400 plus the code, so 1 gives U+2401
    // and 0x1b gives U+241b. DEL does not follow that sum and has U+2421.
    QTest::newRow("SOH") << QStringLiteral("\u0001") << QStringLiteral("\u2401");
    QTest::newRow("ESC") << QStringLiteral("\u001b") << QStringLiteral("\u241b");
    QTest::newRow("DEL") << QStringLiteral("\u007f") << QStringLiteral("\u2421");
    QTest::newRow("line separator") << QStringLiteral("\u2028") << QStringLiteral("\u2424");
    QTest::newRow("paragraph separator") << QStringLiteral("\u2029") << QStringLiteral("\u00b6");
    QTest::newRow("noncharacter") << QStringLiteral("\ufdd0") << QStringLiteral("\ufffd");
    QTest::newRow("letters between")
        << QStringLiteral("a") + nul() + QStringLiteral("b") << QStringLiteral("a\u2400b");
    QTest::newRow("plain letters") << QStringLiteral("Ab") << QStringLiteral("Ab");
}

// What the view paints equals what a label paints for the literal stand-in
// in the same font and colours.
void PaneViewTest::paintsStandIns()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    view->setPalette(pal);
    view->clearFocus(); // no caret in the picture
    view->setText(text);
    // Cropped to the ink, because the view and the label place the text at different distances
    // from their edges.
    const QImage got = ink(painted(view), Qt::white);
    QVERIFY(!got.isNull());

    QLabel label(shown);
    label.setFont(view->font());
    QPalette labelPal = label.palette();
    labelPal.setColor(QPalette::Window, Qt::white);
    labelPal.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(labelPal);
    label.setAutoFillBackground(true);
    label.resize(300, 40);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QImage expected =
        ink(label.grab().toImage().convertToFormat(QImage::Format_RGB32), Qt::white);
    // The sizes come first, so a wrong glyph width shows as plain numbers before the pixels are
    // compared.
    QCOMPARE(got.size(), expected.size());
    QCOMPARE(got, expected);

    // And a NUL never looks like an ESC.
    view->setText(nul());
    const QImage nulInk = ink(painted(view), Qt::white);
    view->setText(QStringLiteral("\u001b"));
    QVERIFY(nulInk != ink(painted(view), Qt::white));
}

void PaneViewTest::paintsWithOwnPaletteAndFont()
{
    QPalette pal = view->palette();
    pal.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    pal.setColor(QPalette::Text, QColor(0, 0, 0xFF));
    view->setPalette(pal);
    view->clearFocus();
    view->setText(QStringLiteral("WWWW"));
    QImage image = painted(view);
    // The corner is far from the short text at the top left, so it must have the palette's base
    // colour.
    QCOMPARE(image.pixelColor(image.width() - 5, image.height() - 5), QColor(0xC0, 0xC0, 0xC0));
    const QImage small = ink(image, QColor(0xC0, 0xC0, 0xC0));
    QVERIFY(!small.isNull());
    // One pixel of the pure colour is enough, since smoothed glyph edges are blends of text and
    // background.
    bool blue = false;
    for (int y = 0; y < small.height() && !blue; ++y) {
        for (int x = 0; x < small.width() && !blue; ++x)
            blue = small.pixelColor(x, y) == QColor(0, 0, 0xFF);
    }
    QVERIFY2(blue, "the text is not painted in the palette's Text colour");

    QFont big = view->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    view->setFont(big);
    const QImage large = ink(painted(view), QColor(0xC0, 0xC0, 0xC0));
    // Asks for more than one and a half times the size and not exactly double, as glyph sizes are
    // rounded to pixels.
    QVERIFY(large.height() > small.height() * 3 / 2);
    QVERIFY(large.width() > small.width() * 3 / 2);
}

void PaneViewTest::scrollsWithKeysAndWheel()
{
    QString text;
    for (int i = 0; i < 500; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    text += QString(3000, u'w');
    view->setText(text);
    // 500 numbered lines, and 3000 w's that take three display lines.
    QCOMPARE(view->lineCount(), 503);
    QScrollBar *v = view->verticalScrollBar();
    QScrollBar *h = view->horizontalScrollBar();
    QCOMPARE(v->value(), 0);
    QVERIFY(v->maximum() > 490);
    QVERIFY(h->maximum() > 0); // the 1024-character lines are wider than the view

    QTest::keyClick(view, Qt::Key_PageDown);
    // Read after the key, then used for both checks: a page moves the top line and the caret by
    // the same number of rows.
    const int rows = v->pageStep();
    QVERIFY(rows > 2);
    QCOMPARE(v->value(), rows);
    QCOMPARE(view->caretPosition(), text.indexOf(QStringLiteral("line %1\r").arg(rows)));
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->caretPosition(), text.indexOf(QStringLiteral("line %1\r").arg(rows + 1)));
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(v->value(), v->maximum());
    QCOMPARE(view->caretPosition(), text.size());
    QVERIFY(h->value() > 0); // the caret is shown at the end of the long line
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(v->value(), 0);
    QCOMPARE(h->value(), 0);

    // An angle of -120 is one notch of a common mouse wheel, turned down. It is sent to the
    // viewport and must scroll by the number of lines set in the application.
    QWheelEvent wheel(QPointF(50, 50), view->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    QCOMPARE(v->value(), QApplication::wheelScrollLines());
    QCOMPARE(view->firstVisibleLine(), QApplication::wheelScrollLines());
}

void PaneViewTest::keepsScrollAndSelectionOnSmallChange()
{
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("%1\r\n").arg(i, 6, 10, QChar(u'0'));
    view->setText(text);
    view->select(10, 20); // on the first lines
    // Moves the scroll bar only, so the selection is out of sight when the text changes and the
    // view must not jump to it.
    view->verticalScrollBar()->setValue(2500);
    QString changed = text;
    changed[4000] = u'#';
    QSignalSpy spy(view, &PaneView::changed);
    view->setText(changed);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(view->firstVisibleLine(), 2500);
    QCOMPARE(view->selectedText(), text.mid(10, 10));
    // A change inside the selection drops it.
    changed[15] = u'#';
    view->setText(changed);
    QCOMPARE(view->selectedText(), QString());
    QCOMPARE(view->firstVisibleLine(), 2500);
}

void PaneViewTest::contextMenuCopiesAndSelectsAll()
{
    const QString text = QStringLiteral("one\rtwo\r\n") + nul();
    view->setText(text);
    // Opens a fresh menu, lists its entries, marking disabled ones, and triggers the one with the
    // given object name. Each entry is noted before it is triggered, so the list shows the state
    // on opening. The caller owns the menu, hence the unique_ptr.
    const auto use = [&](const QString &name) {
        std::unique_ptr<QMenu> menu(view->createContextMenu());
        QStringList seen;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                continue;
            seen << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
            if (a->objectName() == name)
                a->trigger();
        }
        return seen;
    };
    // Nothing is selected yet, so Copy is off in this list; in the next it is on, because this
    // call selected everything.
    QCOMPARE(use(QStringLiteral("select-all")),
             (QStringList{"&Copy\tCtrl+C (off)", "Select All\tCtrl+A"}));
    QCOMPARE(visible(view->selectedText()), visible(text));
    // Emptied first, so the text found afterwards can only come from the menu entry.
    QApplication::clipboard()->clear();
    QCOMPARE(use(QStringLiteral("edit-copy")),
             (QStringList{"&Copy\tCtrl+C", "Select All\tCtrl+A"}));
    QCOMPARE(visible(QApplication::clipboard()->text()), visible(text));
}

void PaneViewTest::sameTextRaisesNoChange()
{
    QSignalSpy spy(view, &PaneView::changed);
    view->setText(QStringLiteral("a\nb"));
    view->setText(QStringLiteral("a\nb"));
    // The second call passes an equal text, so only the first one counts.
    QCOMPARE(spy.count(), 1);
    view->setText(QString());
    QCOMPARE(spy.count(), 2);
}

void PaneViewTest::assistiveTechnologyReadsText()
{
    const QString text = QStringLiteral("ab\r\n") + nul() + QString(2000, u'z');
    view->setText(text);
    view->select(1, 5);
    // Qt keeps this object in its own cache, so it is not deleted here.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(view);
    QVERIFY(a);
    QVERIFY(a->state().readOnly);
    QVERIFY(a->state().multiLine);
    QAccessibleTextInterface *t = a->textInterface();
    QVERIFY(t);
    QCOMPARE(t->characterCount(), int(text.size()));
    QCOMPARE(visible(t->text(0, t->characterCount())), visible(text));
    // The NUL is given as the real character and not as the picture painted for it, so offsets
    // agree with the text.
    QCOMPARE(visible(t->text(1, 5)), visible(QStringLiteral("b\r\n") + nul()));
    QCOMPARE(t->selectionCount(), 1);
    int start = -1;
    int end = -1;
    t->selection(0, &start, &end);
    QCOMPARE(start, 1);
    QCOMPARE(end, 5);
    // The caret is at the end given last to select, not at the selection's start.
    QCOMPARE(t->cursorPosition(), 5);
    t->setSelection(0, 4, 1500);
    QCOMPARE(visible(view->selectedText()), visible(text.mid(4, 1496)));
    // A point on a character gives back its offset.
    const QRect r = t->characterRect(3 + 1); // the NUL
    QCOMPARE(t->offsetAtPoint(r.topLeft() + QPoint(0, r.height() / 2)), 4);
}

// The output pane shows the view, the input pane the editor; trading hands
// the exact text over without a change and without an edit history.
void PaneViewTest::paneTradesRoles()
{
    Pane pane;
    pane.resize(645, 137);
    pane.show();
    const QString text = QStringLiteral("a\rb\n") + nul() + QString(2000, u'z');
    pane.setText(text);
    // Attached after the first setText, so the count starts at 0 and shows whether trading roles
    // raises a change.
    QSignalSpy spy(&pane, &Pane::changed);
    pane.setReadOnly(true);
    QVERIFY(pane.view()->isVisible());
    QVERIFY(!pane.editor()->isVisible());
    QCOMPARE(visible(pane.text()), visible(text));
    QCOMPARE(visible(pane.view()->text()), visible(text));
    // The text lives in only one of the two widgets at a time; the one that gives it up is
    // emptied.
    QVERIFY(pane.editor()->text().isEmpty());
    pane.setText(QStringLiteral("result"));
    // The single change is from setText, so the switch to read-only before it raised none.
    QCOMPARE(spy.count(), 1);

    pane.setReadOnly(false);
    QCOMPARE(spy.count(), 1);
    QVERIFY(pane.editor()->isVisible());
    QVERIFY(!pane.view()->isVisible());
    QCOMPARE(pane.editor()->text(), QStringLiteral("result"));
    QVERIFY(pane.view()->text().isEmpty());
    // If handing over the text were recorded as an edit, this undo would take "result" away again.
    QTest::keyClick(pane.editor(), Qt::Key_Z, Qt::ControlModifier); // nothing to undo
    QCOMPARE(pane.text(), QStringLiteral("result"));
}

void PaneViewTest::editorAndViewCutAlike_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("lengths"); // of the display lines
    const QString pair = QStringLiteral("\U0001F600");
    QTest::newRow("3000 characters") << QString(3000, u'a') << QList<int>{1024, 1024, 952};
    QTest::newRow("exactly the limit, then each kind of break")
        << QString(1024, u'a') + QStringLiteral("\r\nb\rc\nd") << QList<int>{1024, 1, 1, 1};
    QTest::newRow("one past the limit") << QString(1025, u'a') << QList<int>{1024, 1};
    // The first line stops at 1023, the second holds the pair and 1022 b's, and the remaining 8
    // b's make the third.
    QTest::newRow("a pair across the limit moves whole")
        << QString(1023, u'a') + pair + QString(1030, u'b') << QList<int>{1023, 1024, 8};
    QTest::newRow("a pair that ends at the limit stays")
        << QString(1022, u'a') + pair + u'b' << QList<int>{1024, 1};
    QTest::newRow("a lone high surrogate at the limit is cut like any character")
        << QString(1023, u'a') + QChar(0xD83D) + QString(10, u'b') << QList<int>{1024, 10};
    // The NUL and the TAB are units 1023 and 1024 and count as one each, whatever their painted
    // width. The two separators after them are ordinary characters here, so they share one line of
    // length 2.
    QTest::newRow("stand-ins and a TAB at the limit")
        << QString(1022, u'a') + QString(QChar(0)) + u'\t' + QStringLiteral("\u2029\u2028")
        << QList<int>{1024, 2};
    QTest::newRow("short lines, then a long one after a lone CR")
        << QStringLiteral("ab\r\ncd\r") + QString(2049, u'c') << QList<int>{2, 2, 1024, 1024, 1};
    // Each break at the end opens another line, so two empty lines follow the x.
    QTest::newRow("breaks at the end") << QStringLiteral("x\n\r") << QList<int>{1, 0, 0};
}

// The editor and the view show the same display lines for the same text:
// a pane looks the same after its role changes.
void PaneViewTest::editorAndViewCutAlike()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, lengths);
    Pane pane;
    pane.resize(645, 137);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.setText(text);
    QList<int> editorLines;
    // In the editor's document a hard break starts a new block, and a soft cut is a line separator
    // within a block, so both have to be split on. A separator from the text itself must not
    // appear as one here, or the expected lengths would not fit.
    for (QTextBlock b = pane.editor()->document()->begin(); b.isValid(); b = b.next()) {
        for (const QString &part : b.text().split(QChar::LineSeparator))
            editorLines << int(part.size());
    }
    QCOMPARE(editorLines, lengths);
    // Trades the same pane over to the view, so both lists come from one text at one size.
    pane.setReadOnly(true);
    QList<int> viewLines;
    for (qsizetype line = 0; line < pane.view()->lineCount(); ++line)
        viewLines << int(pane.view()->displayLine(line).size());
    QCOMPARE(viewLines, lengths);
}

// Supplies a main with a QApplication, which widgets and the clipboard need. The moc file is
// included at the end because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(PaneViewTest)
#include "tst_paneview.moc"
