#include "app/pane.h"
#include "app/paneedit.h"
#include "app/paneview.h"

#include "testutil.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <malloc.h>

using namespace vorlix;
using test::visible;

namespace {

// What the pane shows for a text character that is no line break, from the
// display rules: control characters but TAB as their control pictures
// (U+2400 + code, DEL as U+2421), and the three characters the editor would
// take for breaks as visible symbols.
QChar shownAs(QChar c)
{
    const char16_t u = c.unicode();
    // For example BEL (0x07) becomes U+2407. CR and LF would map here too, but verifyDisplay takes
    // them out as line breaks before it calls this.
    if (u < 0x20 && u != u'\t')
        return QChar(char16_t(0x2400 + u));
    switch (u) {
    case 0x7F:
        return QChar(u'\u2421');
    case 0x2028:
        return QChar(u'\u2424');
    case 0x2029:
        return QChar(u'\u00b6');
    // Both characters map to the same symbol, so the display cannot tell them apart; that the
    // right one is kept shows only in the exact text.
    case 0xFDD0:
    case 0xFDD1:
        return QChar(u'\ufffd');
    default:
        return c;
    }
}

} // namespace

// A shown pane, as the window has it.
class PaneTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init and cleanup around each test function, and around each data row of it, so
    // no row sees the text, history or caret another row left.
    void init();
    void cleanup();
    // QtTest pairs a slot ending in _data with the test of the same name: it runs first and fills
    // a table, and the test then runs once per row and reads the columns by name with QFETCH.
    void keepsText_data();
    void keepsText();
    void sameTextRaisesNoChange();
    void setTextAfterSmallChanges();
    void largeRepetitiveTextReplaced_data();
    void largeRepetitiveTextReplaced();
    void standInsShown_data();
    void standInsShown();
    void standInsPaintDistinctly();
    void typingSplices_data();
    void typingSplices();
    void typingBesideTextStaysExact_data();
    void typingBesideTextStaysExact();
    void softBreakIsNoCharacter_data();
    void softBreakIsNoCharacter();
    void editsAtEveryLineBreak();
    void scrollRangeCountsEveryLine();
    void typingPastBlockLimitResplits();
    void queuedKeysTypeExactly_data();
    void queuedKeysTypeExactly();
    void copyGivesExactText_data();
    void copyGivesExactText();
    void pasteMakesLineBreaksCrLf_data();
    void pasteMakesLineBreaksCrLf();
    void pasteOverTheWholeText_data();
    void pasteOverTheWholeText();
    void pasteKeepsControlCharacters();
    void largePasteShowsTheBusyPointer_data();
    void largePasteShowsTheBusyPointer();
    void pasteWhoseDisplayCannotBeHeldIsRefused();
    void cutRemovesExactText();
    void dropInsertsExactText();
    void readOnlyIgnoresTyping();
    void undoAndRedoGiveExactTexts();
    void typingUndoesAsOneStep();
    void outputPaneHasNoHistory();

private:
    // Puts the caret (and optionally a selection) at display positions.
    void select(int from, int to);
    // Types one key of a typing row: CR is Return, BS Backspace, DEL Delete.
    void typeKey(QChar k);
    // Both helpers check with QVERIFY2 or QCOMPARE, which return from the helper alone when they
    // fail: the failure is recorded, but the calling test goes on with its next line.
    void verifyDisplay();
    void verifyPositionMap();

    // Owned by the test object and without a parent widget: made anew in init and deleted in
    // cleanup.
    PaneEdit *pane = nullptr;
};

void PaneTest::init()
{
    // The base class is set up before the pane exists and torn down after it is gone, so what it
    // does spans the pane's whole life.
    WarningsFail::init();
    pane = new PaneEdit;
    pane->resize(600, 200);
    pane->show();
    pane->setFocus();
}

void PaneTest::cleanup()
{
    delete pane;
    pane = nullptr;
    WarningsFail::cleanup();
}

// Positions count what is on screen, not text characters: a CR LF is one place, and a soft break
// takes a place of its own. Callers that hold text positions in such texts convert them with
// displayPosition first. The caret ends at `to`, the anchor stays at `from`, and equal values give
// a bare caret.
void PaneTest::select(int from, int to)
{
    QTextCursor c = pane->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    pane->setTextCursor(c);
}

// Return, Backspace and Delete need real key codes, because the pane must treat them as commands;
// other characters go in as typed text.
void PaneTest::typeKey(QChar k)
{
    if (k == u'\r')
        QTest::keyClick(pane, Qt::Key_Return);
    else if (k == u'\b')
        QTest::keyClick(pane, Qt::Key_Backspace);
    else if (k == u'\x7f')
        QTest::keyClick(pane, Qt::Key_Delete);
    else
        QTest::keyClicks(pane, QString(k));
}

// The document shows the text one for one, breaks as blocks, no block too long.
void PaneTest::verifyDisplay()
{
    // Builds what the screen should show from the exact text, then what the document does show,
    // and compares them with the soft breaks left out.
    QString shown;
    const QString &text = pane->text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            // CR LF is one break, so its LF is stepped over. In LF CR the LF comes first and pairs
            // with nothing, which gives two breaks.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            shown += u'\n';
        } else {
            shown += shownAs(c);
        }
    }
    // Short lines may share a document block, joined by line separators.
    QString document;
    // Carries the last display line over from one block to the next, so that a pair cut at a block
    // boundary is found as well as one cut inside a block. Hard breaks are not told from soft ones
    // here, so test texts must not put a high surrogate before a line break and a low one after
    // it.
    QString previous;
    for (QTextBlock b = pane->document()->begin(); b.isValid(); b = b.next()) {
        QString line = b.text();
        for (const QString &part : line.split(QChar::LineSeparator)) {
            // The limit holds for a display line, not for a block: a block of several joined short
            // lines may be longer.
            QVERIFY2(part.size() <= maxBlockLength, "a display line is too long");
            QVERIFY2(previous.isEmpty() || part.isEmpty() || !previous.back().isHighSurrogate() ||
                         !part.front().isLowSurrogate(),
                     "two display lines part a surrogate pair");
            previous = part;
        }
        // A line separator in the document can only be a joint between display lines, because one
        // in the text is shown as U+2424. The last block gets no break after it.
        document += line.replace(QChar::LineSeparator, u'\n');
        if (b.next().isValid())
            document += u'\n';
    }
    // Soft breaks are the only difference.
    QString withoutSoft;
    // `t` walks the expected text while `d` walks the document. A document break where the
    // expected text has something else, or has ended, must be a soft one and is skipped. With 2000
    // letters the document has a break at index 1024 where a letter is expected: `d` moves on, `t`
    // waits, and the letters match again.
    qsizetype t = 0;
    for (qsizetype d = 0; d < document.size(); ++d) {
        if (document[d] == u'\n' && (t >= shown.size() || shown[t] != u'\n'))
            continue;
        withoutSoft += document[d];
        ++t;
    }
    QCOMPARE(visible(withoutSoft), visible(shown));
}

// Display positions lead to the right text: the exact text between the
// display positions of two text positions is the text between them.
void PaneTest::verifyPositionMap()
{
    // Takes sample positions, sorts them, and checks the text between each neighbouring two, so
    // that together the samples cover the text from start to end.
    const QString &text = pane->text();
    const qsizetype n = text.size();
    QList<qsizetype> at = {0, n};
    // About 40 evenly spread samples keep this quick on large texts; under 80 characters the step
    // is 1 and each position is taken.
    for (qsizetype p = 1; p < n; p += qMax<qsizetype>(1, n / 40))
        at << p;
    // Seven positions around the middle, where several rows of largeRepetitiveTextReplaced make
    // their change. With one 6-character line removed at 60000, the new size is 119994, and the
    // samples 59994 to 60000 still reach the place of the change.
    for (qsizetype p = qMax<qsizetype>(0, n / 2 - 3); p <= qMin(n, n / 2 + 3); ++p)
        at << p;
    // The ranges below need ascending positions. Duplicates may stay: they ask for an empty range
    // and must get an empty text.
    std::sort(at.begin(), at.end());
    // Inside a CR LF is no place of its own on screen.
    at.removeIf(
        [&](qsizetype p) { return p > 0 && p < n && text[p - 1] == u'\r' && text[p] == u'\n'; });
    for (qsizetype i = 0; i + 1 < at.size(); ++i) {
        // Text positions are turned into display positions and back into text, so an error in
        // either direction shows as a wrong piece.
        const QString between =
            pane->textBetween(pane->displayPosition(at[i]), pane->displayPosition(at[i + 1]));
        QVERIFY2(between == text.mid(at[i], at[i + 1] - at[i]),
                 qPrintable(QStringLiteral("text %1..%2").arg(at[i]).arg(at[i + 1])));
    }
}

void PaneTest::keepsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("plain") << QStringLiteral("abc");
    QTest::newRow("lone CR") << QStringLiteral("a\rb");
    QTest::newRow("lone LF") << QStringLiteral("a\nb");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb");
    QTest::newRow("LF CR is two breaks") << QStringLiteral("a\n\rb");
    QTest::newRow("breaks at both ends") << QStringLiteral("\r\n\ra\n\r");
    QTest::newRow("only breaks") << QStringLiteral("\n\n\r\r\n");
    // The length is given because fromUtf16 would otherwise stop at the first NUL, which here is
    // the first character.
    QTest::newRow("NUL and controls")
        << QString::fromUtf16(u"\u0000a\u0001\u001f\u007f\t\u0000", 7);
    QTest::newRow("no-break space") << QStringLiteral("a\u00a0b");
    QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029c");
    QTest::newRow("frame characters") << QStringLiteral("\ufdd0x\ufdd1");
    QTest::newRow("BOM and object replacement") << QStringLiteral("\ufeffa\ufffc");
    QTest::newRow("astral") << QStringLiteral("\U0001F600\U00010400");
    // Put together from single QChars, since a C++ string literal may not name a surrogate code
    // point.
    QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + u'a' + QChar(0xDC00);
    QTest::newRow("long line") << QString(5000, u'x');
    QTest::newRow("line of exactly the block limit")
        << QString(maxBlockLength, u'y') + QStringLiteral("\r\n") + QString(maxBlockLength, u'z');
    // With display lines of 1024, the NUL is the last character of the first line and the ESC the
    // first of the second. The ESC and 1022 letters then leave the last place of that line to
    // U+2029, and U+2028 starts the third.
    QTest::newRow("stand-ins at the edges of display lines")
        << QString(1023, u'a') + QString::fromUtf16(u"\u0000\u001b", 2) + QString(1022, u'b') +
               QStringLiteral("\u2029\u2028\r\n\u007f") + QString(1023, u'c') + u'\u0001';
    QTest::newRow("long lines with lone LFs")
        << QString(3000, u'a') + u'\n' + QString(2049, u'b') + u'\r' + u'c';
    // The first pair would take columns 1024 and 1025, so it must move whole to the second line.
    // There the pair and 1022 letters fill 1024 exactly, and the next pair starts a line without
    // being moved.
    QTest::newRow("astral characters at the edges of display lines")
        << QString(1023, u'a') + QStringLiteral("\U0001F600") + QString(1022, u'b') +
               QStringLiteral("\U00010400\U0001F600") + QString(3000, u'c');
    QTest::newRow("a line of astral characters")
        << QString(2100, u'x').replace(u'x', QStringLiteral("\U0001F600"));
}

void PaneTest::keepsText()
{
    QFETCH(QString, text);
    pane->setText(text);
    QCOMPARE(visible(pane->text()), visible(text));
    verifyDisplay();
    // Blocks hold joined short lines, hence twice the limit of one display line. length() counts
    // the block's own separator, which is taken off.
    for (QTextBlock b = pane->document()->begin(); b.isValid(); b = b.next())
        QVERIFY2(b.length() - 1 <= 2 * maxBlockLength, "a document block is too long");
    pane->selectAll();
    // characterCount includes the final paragraph separator that every QTextDocument has, so one
    // less is the last display position.
    QCOMPARE(visible(pane->textBetween(0, pane->document()->characterCount() - 1)), visible(text));
}

void PaneTest::sameTextRaisesNoChange()
{
    // The count runs on through the test: setting an equal text must leave it at 1, and emptying
    // the pane must raise it to 2.
    QSignalSpy spy(pane, &PaneEdit::changed);
    pane->setText(QStringLiteral("a\nb"));
    QCOMPARE(spy.count(), 1);
    pane->setText(QStringLiteral("a\nb"));
    QCOMPARE(spy.count(), 1);
    pane->setText(QString());
    QCOMPARE(spy.count(), 2);
}

// A large text set again and again with small changes, as undo and redo of
// whole texts do: every kind of break, soft breaks and shared blocks come
// out right each time.
void PaneTest::setTextAfterSmallChanges()
{
    // A fixed seed gives the same texts and changes in each run, so a failure can be repeated.
    QRandomGenerator rng(11);
    QString text;
    while (text.size() < 100000) {
        text += test::randomText(rng, QStringLiteral("ab \r\n\n\r\u00e9"), 60);
        // About one piece in twenty is followed by a run of up to 2999 letters, long enough to
        // need soft breaks among the short shared lines.
        if (rng.bounded(20) == 0)
            text += QString(int(rng.bounded(3000)), u'L');
    }
    pane->setText(text);
    QSignalSpy spy(pane, &PaneEdit::changed);
    for (int round = 0; round < 300; ++round) {
        const qsizetype at = rng.bounded(int(text.size()));
        // Removes 0 to 7 characters, cut off at the end of the text. At most 2100 go in 300
        // rounds, so the text of over 100000 never runs empty and bounded() above always has a
        // range.
        const qsizetype removed = qMin<qsizetype>(rng.bounded(8), text.size() - at);
        text.replace(at, removed, test::randomText(rng, QStringLiteral("xy\r\n\u0000"), 6));
        if (rng.bounded(10) == 0)
            text.append(u'\r'); // may join a CR LF across the change
        pane->setText(text);
        QCOMPARE(pane->text(), text);
        if (round % 50 == 0)
            verifyDisplay();
    }
    verifyDisplay();
    // Not 300, because a round may remove nothing and insert nothing, or put back what it took;
    // the text is then equal and no change is raised.
    QVERIFY(spy.count() > 250);
    // The scroll range counts every display line.
    int lines = 0;
    // Counts one line for each block and one more for each separator inside it, which is what
    // lineCount must add up to for the scroll bar.
    for (QTextBlock b = pane->document()->begin(); b.isValid(); b = b.next())
        lines += int(b.text().count(QChar::LineSeparator)) + 1;
    QCOMPARE(pane->document()->lineCount(), lines);
}

void PaneTest::largeRepetitiveTextReplaced_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const QString crlfLines = QStringLiteral("AAAA\r\n").repeated(20000);
    const qsizetype middle = crlfLines.size() / 2; // a line start
    // In these rows the unchanged start and end overlap. Here the first 98000 characters match,
    // and so do the last 98000, which is twice the new text; a comparison of old and new must not
    // count the same characters in both.
    QTest::newRow("100,000 A to 98,000 A") << QString(100000, u'A') << QString(98000, u'A');
    QTest::newRow("98,000 A to 100,000 A") << QString(98000, u'A') << QString(100000, u'A');
    QTest::newRow("64 Ki A lose one") << QString(1 << 16, u'A') << QString((1 << 16) - 1, u'A');
    QTest::newRow("64 Ki A gain a block")
        << QString(1 << 16, u'A') << QString((1 << 16) + 1024, u'A');
    QTest::newRow("a line of many goes") << crlfLines << QString(crlfLines).remove(middle, 6);
    QTest::newRow("a line comes") << crlfLines
                                  << QString(crlfLines).insert(middle, QStringLiteral("AAAA\r\n"));
    // Takes away the CR LF before the middle, so two lines of 4 become one line of 8.
    QTest::newRow("a line end goes") << crlfLines << QString(crlfLines).remove(middle - 2, 2);
    // Removes an A, the CR LF and the next A: the lines on either side join into one of 6.
    QTest::newRow("removed across a line end")
        << crlfLines << QString(crlfLines).remove(middle - 3, 4);
    // Goes in between a CR and its LF. The old CR pairs with the new LF and the new CR with the
    // old LF, so the result is simply two more lines, though both ends of the change lie inside a
    // break.
    QTest::newRow("inserted across line ends")
        << crlfLines << QString(crlfLines).insert(middle - 1, QStringLiteral("\nAAAA\r\nAAAA\r"));
    // One break becomes two: a lone CR, then a line holding just the A, then a lone LF.
    QTest::newRow("a CR LF split by an A")
        << crlfLines << QString(crlfLines).insert(middle - 1, u'A');
    const QString crLines = QStringLiteral("AAA\r").repeated(30000);
    // The text grows by one but the number of breaks stays: the CR before the middle and the new
    // LF become one CR LF. The next row does the same from the other side.
    QTest::newRow("a lone CR joined by an LF")
        << crLines << QString(crLines).insert(crLines.size() / 2, u'\n');
    const QString lfLines = QStringLiteral("AAA\n").repeated(30000);
    QTest::newRow("an LF gets a CR before it")
        << lfLines << QString(lfLines).insert(lfLines.size() / 2 - 1, u'\r');
    QTest::newRow("a long line loses 1000") << QString(200000, u'A') << QString(199000, u'A');
    QTest::newRow("a long line loses one at a soft break")
        << QString(100 * maxBlockLength, u'A') << QString(100 * maxBlockLength - 1, u'A');
    // The CR LF goes in exactly where a soft break was, so the display keeps its break there but
    // the text now has a real one.
    QTest::newRow("a long line is broken")
        << QString(100000, u'A')
        << QString(100000, u'A').insert(50 * maxBlockLength, QStringLiteral("\r\n"));
}

// Replacing a large repetitive text (its unchanged start and end overlap)
// shows exactly the new text, with display positions that lead to it.
void PaneTest::largeRepetitiveTextReplaced()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    pane->setText(before);
    pane->setText(after);
    // Sizes are compared first and the texts with a plain QVERIFY, so a failure reports two
    // numbers rather than texts of some 100000 characters.
    QCOMPARE(pane->text().size(), after.size());
    QVERIFY(pane->text() == after);
    verifyDisplay();
    verifyPositionMap();
}

void PaneTest::standInsShown_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("shown");
    QTest::newRow("NUL") << QString(QChar(u'\u0000')) << QStringLiteral("\u2400");
    QTest::newRow("BEL") << QString(QChar(u'\u0007')) << QStringLiteral("\u2407");
    QTest::newRow("ESC") << QString(QChar(u'\u001b')) << QStringLiteral("\u241b");
    QTest::newRow("unit separator") << QString(QChar(u'\u001f')) << QStringLiteral("\u241f");
    QTest::newRow("DEL") << QString(QChar(u'\u007f')) << QStringLiteral("\u2421");
    QTest::newRow("line separator") << QStringLiteral("\u2028") << QStringLiteral("\u2424");
    QTest::newRow("paragraph separator") << QStringLiteral("\u2029") << QStringLiteral("\u00b6");
    QTest::newRow("U+FDD0") << QStringLiteral("\ufdd0") << QStringLiteral("\ufffd");
    QTest::newRow("U+FDD1") << QStringLiteral("\ufdd1") << QStringLiteral("\ufffd");
    QTest::newRow("TAB is itself") << QStringLiteral("\t") << QStringLiteral("\t");
    QTest::newRow("no-break space is itself")
        << QStringLiteral("\u00a0") << QStringLiteral("\u00a0");
}

// What the screen holds for each character that needs a stand-in.
void PaneTest::standInsShown()
{
    QFETCH(QString, character);
    QFETCH(QString, shown);
    pane->setText(QStringLiteral("a") + character + QStringLiteral("b"));
    // toRawText is needed because toPlainText would turn a no-break space into a space and
    // separators into line feeds, hiding the differences under test.
    QCOMPARE(visible(pane->document()->toRawText()),
             visible(QStringLiteral("a") + shown + QStringLiteral("b")));
    QCOMPARE(visible(pane->text()), visible(QStringLiteral("a") + character + QStringLiteral("b")));
}

// Each stand-in paints a symbol of its own, not the one box a font without
// the symbols shows for all of them.
void PaneTest::standInsPaintDistinctly()
{
    pane->clearFocus(); // no caret in the pictures
    const QList<QPair<QString, QString>> characters = {
        {QStringLiteral("empty pane"), QString()},
        {QStringLiteral("NUL"), QString(QChar(u'\u0000'))},
        {QStringLiteral("BEL"), QString(QChar(u'\u0007'))},
        {QStringLiteral("ESC"), QString(QChar(u'\u001b'))},
        {QStringLiteral("DEL"), QString(QChar(u'\u007f'))},
    };
    QList<QImage> painted;
    for (const auto &c : characters) {
        pane->setText(c.second);
        painted << pane->viewport()->grab().toImage();
    }
    // Compares each picture with the ones after it, 10 pairs for the 5 pictures, and names both
    // characters of a pair that looks the same.
    for (qsizetype i = 0; i < painted.size(); ++i) {
        for (qsizetype j = i + 1; j < painted.size(); ++j) {
            QVERIFY2(painted[i] != painted[j],
                     qPrintable(characters[i].first + QStringLiteral(" paints as ") +
                                characters[j].first));
        }
    }
}

void PaneTest::typingSplices_data()
{
    // `from` and `to` are display positions. Rows with lone LF, CR and CR LF side by side show
    // that an edit leaves the breaks it does not touch as they were.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>(
        "keys"); // typed text; "\r" presses Enter, "\b" Backspace, "\x7f" Delete
    QTest::addColumn<QString>("expected");
    const QString lf = QStringLiteral("a\nbc\nd");
    QTest::newRow("type in the middle keeps lone LFs") << lf << 3 << 3 << "X"
                                                       << "a\nbXc\nd";
    QTest::newRow("Enter gives CR LF, old break stays") << lf << 3 << 3 << "\r"
                                                        << "a\nb\r\nc\nd";
    QTest::newRow("Enter at the end of a line") << lf << 4 << 4 << "\r"
                                                << "a\nbc\r\n\nd";
    QTest::newRow("Backspace removes a lone LF") << lf << 2 << 2 << "\b"
                                                 << "abc\nd";
    // One Delete on the one break on screen takes both characters of the CR LF.
    QTest::newRow("Delete removes a CR LF") << QStringLiteral("a\r\nb") << 1 << 1 << "\x7f"
                                            << "ab";
    QTest::newRow("Delete removes a lone CR") << QStringLiteral("a\rb") << 1 << 1 << "\x7f"
                                              << "ab";
    // On screen the positions are a 0, b 1, break 2, c 3, d 4, break 5, e 6, f 7. From 1 to 7 both
    // breaks go, the second as two characters, and a and f remain around the Z.
    QTest::newRow("typing over a selection across breaks")
        << QStringLiteral("ab\ncd\r\nef") << 1 << 7 << "Z"
        << "aZf";
    QTest::newRow("typing next to a NUL keeps it") << QString::fromUtf16(u"a\u0000b", 3) << 2 << 2
                                                   << "Y" << QString::fromUtf16(u"a\u0000Yb", 4);
    QTest::newRow("Backspace deletes a NUL") << QString::fromUtf16(u"a\u0000b", 3) << 2 << 2 << "\b"
                                             << "ab";
    QTest::newRow("typing into an empty pane") << QString() << 0 << 0 << "hi\rthere"
                                               << "hi\r\nthere";
    QTest::newRow("Enter in an empty pane") << QString() << 0 << 0 << "\r\r"
                                            << "\r\n\r\n";
    // Position 2 is the empty line between the two breaks, since the first CR LF takes one place.
    // Position 2 in the next row is the empty line after the final LF.
    QTest::newRow("Enter on an empty line") << QStringLiteral("a\r\n\r\nb") << 2 << 2 << "\r"
                                            << "a\r\n\r\n\r\nb";
    QTest::newRow("Enter on an empty last line") << QStringLiteral("a\n") << 2 << 2 << "\rx"
                                                 << "a\n\r\nx";
}

void PaneTest::typingSplices()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    pane->setText(text);
    select(from, to);
    // Made after setText, so the change that sets up the row is not counted. How many signals a
    // run of keys raises is left open; there must be at least one.
    QSignalSpy spy(pane, &PaneEdit::changed);
    for (QChar k : keys)
        typeKey(k);
    QCOMPARE(visible(pane->text()), visible(expected));
    QVERIFY(spy.count() >= 1);
    verifyDisplay();
}

void PaneTest::typingBesideTextStaysExact_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys"); // as typingSplices
    QTest::addColumn<QString>("expected");
    const QString text = QStringLiteral("abcdef");
    // The first two Backspaces take back the typed XY, the next two go on into the old text and
    // take c and b. The rows below cross the edge of the typed run in other ways.
    QTest::newRow("Backspace past the typed run") << text << 3 << "XY\b\b\b\b"
                                                  << "adef";
    QTest::newRow("Delete past the typed run") << text << 3 << "X\x7f\x7f"
                                               << "abcXf";
    QTest::newRow("Backspace, then typing") << text << 3 << "\b\bZ"
                                            << "aZdef";
    QTest::newRow("Delete, then Backspace") << text << 3 << "\x7f\b"
                                            << "abef";
    QTest::newRow("everything before the caret") << text << 3 << "Q\b\b\b\bR"
                                                 << "Rdef";
    // The first Backspace takes the Y, the second the whole CR LF that Enter typed, while the old
    // lone LF stays.
    QTest::newRow("typed Enter taken back") << QStringLiteral("ab\ncd") << 2 << "X\rY\b\b"
                                            << "abX\ncd";
    QTest::newRow("a lone LF before the run") << QStringLiteral("a\nbc") << 2 << "X\b\b"
                                              << "abc";
    QTest::newRow("a CR LF after the run") << QStringLiteral("ab\r\ncd") << 2 << "X\x7f\x7fY"
                                           << "abXYd";
}

// Keys at one place gather beside the text: at every key the text with the
// gathered edit applied is what the pane holds, and the display follows.
void PaneTest::typingBesideTextStaysExact()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    pane->setText(text);
    select(caret, caret);
    QString now;
    for (QChar k : keys) {
        typeKey(k);
        QString base;
        // textParts fills `base` and returns the edit not yet put into it; a negative `at` means
        // there is none. An edit at 3 that removes 0 and types XY turns abcdef into abcXYdef.
        const PendingEdit edit = pane->textParts(base);
        now = base;
        if (edit.at >= 0)
            now.replace(edit.at, edit.removed, edit.typed);
        // The size must count the gathered edit at each key, not just once it has gone into the
        // text.
        QCOMPARE(pane->textSize(), now.size());
    }
    QCOMPARE(visible(now), visible(expected));
    QCOMPARE(visible(pane->text()), visible(expected));
    verifyDisplay();
}

void PaneTest::softBreakIsNoCharacter_data()
{
    // Positions are text positions; -p is p taken as the end of the display
    // line before the soft break there. Keys: D Delete, B Backspace, d
    // Ctrl+Delete, b Ctrl+Backspace. `typed` is the text after the keys with
    // a | typed at the caret; `column` the caret's place in its display line.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("column");
    // One character to the user but two in the text, so Delete and Backspace must take both.
    const QString pair = QStringLiteral("\U0001F600");
    const QString c2000(2000, u'c');
    const auto c = [](int n) { return QString(n, u'c'); };
    const auto a = [](int n) { return QString(n, u'a'); };
    const auto b = [](int n) { return QString(n, u'b'); };
    // 2000 less three is 1997, or 1024 before the caret and 973 after. The caret must stay at
    // column 1024 of the first line while the letters beyond the soft break move up.
    QTest::newRow("Delete at a line end, three times")
        << c2000 << -1024 << -1024 << "DDD" << c(1024) + u'|' + c(973) << 1024;
    QTest::newRow("Delete at a line end of the second soft break")
        << c(3000) << -2048 << -2048 << "DDD" << c(2048) + u'|' + c(949) << 1024;
    QTest::newRow("Delete at the end of the last full line leaves no empty line")
        << c(1025) << -1024 << -1024 << "D" << c(1024) + u'|' << 1024;
    // 1023 letters leave one column, too few for the pair, so the first line ends at 1023 and the
    // pair starts the next.
    QTest::newRow("Delete takes an astral pair moved to the next line")
        << a(1023) + pair << -1023 << -1023 << "D" << a(1023) + u'|' << 1023;
    QTest::newRow("Delete takes a pair that starts a longer line")
        << a(1023) + pair + b(5) << -1023 << -1023 << "D" << a(1023) + u'|' + b(5) << 1023;
    // A high surrogate without its partner is a character by itself and may end a full line;
    // Delete must take the b after it and leave it alone.
    QTest::newRow("Delete after a lone high surrogate at column 1024")
        << a(1023) + QChar(0xD83D) + b(5) << -1024 << -1024 << "D"
        << a(1023) + QChar(0xD83D) + u'|' + b(4) << 1024;
    QTest::newRow("Backspace at a line start")
        << c2000 << 1024 << 1024 << "B" << c(1023) + u'|' + c(976) << 1023;
    QTest::newRow("Backspace at a line start, twice")
        << c2000 << 1024 << 1024 << "BB" << c(1022) + u'|' + c(976) << 1022;
    QTest::newRow("Backspace after a pair at a line end")
        << a(1022) + pair + b(10) << 1024 << 1024 << "B" << a(1022) + u'|' + b(10) << 1022;
    // With one letter less, the pair fits into columns 1023 and 1024 and moves up to the first
    // line.
    QTest::newRow("Backspace before a pair that starts a line")
        << a(1023) + pair + b(5) << 1023 << 1023 << "B" << a(1022) + u'|' + pair + b(5) << 1022;
    QTest::newRow("Backspace leaves one line where one fits")
        << c(1025) << 1024 << 1024 << "B" << c(1023) + u'|' + c(1) << 1023;
    QTest::newRow("Ctrl+Delete at a line end takes the word beyond")
        << a(1024) + QStringLiteral("yy zz") << -1024 << -1024 << "d"
        << a(1024) + QStringLiteral("|zz") << 1024;
    QTest::newRow("Ctrl+Backspace at a line start takes the word before")
        << QStringLiteral("ab ") + b(1021) + QStringLiteral("yy") << 1024 << 1024 << "b"
        << QStringLiteral("ab |yy") << 3;
    QTest::newRow("Ctrl+Delete takes a word that runs on past the next soft break")
        << a(1024) + b(1500) + QStringLiteral(" z") << -1024 << -1024 << "d"
        << a(1024) + QStringLiteral("|z") << 1024;
    QTest::newRow("Ctrl+Delete inside a long word goes on past the soft break")
        << c2000 << 10 << 10 << "d" << c(10) + u'|' << 10;
    // The space is the 1024th character and bcd starts the second display line. The key takes the
    // rest of the a's and the space, and must not run on into bcd.
    QTest::newRow("Ctrl+Delete stops where a word starts at the soft break")
        << a(1023) + QStringLiteral(" bcd ef") << 10 << 10 << "d"
        << a(10) + QStringLiteral("|bcd ef") << 10;
    QTest::newRow("Ctrl+Backspace takes a word that began before the soft break")
        << QStringLiteral("x ") + b(3000) << 2048 << 2048 << "b" << QStringLiteral("x |") + b(954)
        << 2;
    // The selection holds no text, only the soft break. Delete must act as if nothing were
    // selected and take the next letter, leaving 1024 and 975.
    QTest::newRow("Delete with only the soft break selected")
        << c2000 << -1024 << 1024 << "D" << c(1024) + u'|' + c(975) << 1024;
    QTest::newRow("Backspace with only the soft break selected")
        << c2000 << 1024 << -1024 << "B" << c(1023) + u'|' + c(976) << 1023;
    QTest::newRow("Delete a selection across a soft break")
        << c2000 << 1000 << 1030 << "D" << c(1000) + u'|' + c(970) << 1000;
    QTest::newRow("Backspace a selection that ends at a soft break")
        << c2000 << 1000 << -1024 << "B" << c(1000) + u'|' + c(976) << 1000;
    // The same text position is both column 1024 of the first line and column 0 of the second.
    // This selection starts on the second line, so the caret stays there.
    QTest::newRow("Backspace a selection that starts at a soft break")
        << c2000 << 1024 << 1030 << "B" << c(1024) + u'|' + c(970) << 0;
}

// A soft break is not there for editing: Delete and Backspace next to one
// remove the character beyond it, and cutting the line again undoes nothing.
void PaneTest::softBreakIsNoCharacter()
{
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, typed);
    QFETCH(int, column);
    pane->setText(text);
    // displayPosition gives the place after a soft break, and one less is the place before it. In
    // a line of 2000, text position 1024 gives display position 1025, and -1024 gives 1024.
    const auto display = [this](int pos) {
        return pos < 0 ? pane->displayPosition(-pos) - 1 : pane->displayPosition(pos);
    };
    select(display(anchor), display(caret));
    for (QChar k : keys) {
        // A lower-case letter in a row means the key is pressed with Ctrl.
        const bool ctrl = k.isLower();
        const Qt::Key key = k.toUpper() == u'D' ? Qt::Key_Delete : Qt::Key_Backspace;
        QTest::keyClick(pane, key, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        QCoreApplication::processEvents(); // what the key queued: cutting a long line
    }
    // Checked before the | is typed, since that moves the caret and may make the line long enough
    // to be cut again.
    QCOMPARE(pane->textCursor().positionInBlock(), column);
    verifyDisplay();
    QTest::keyClicks(pane, QStringLiteral("|"));
    QCOMPARE(visible(pane->text()), visible(typed));
    QCoreApplication::processEvents();
    verifyDisplay();
    // The typing, then the keys, taken back.
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    // The first undo takes back the |, the second the whole run of keys at once. Two must be
    // enough, so cutting lines again may not add steps of its own.
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(visible(pane->text()), visible(text));
    verifyDisplay();
}

// Short lines share document blocks; a break between two blocks and a break
// inside one must behave the same.
void PaneTest::editsAtEveryLineBreak()
{
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QString(60, QChar(u'a' + i % 26)) + u'\n';
    QVERIFY(pane->document()->blockCount() < 40);
    for (int line = 1; line < 40; ++line) {
        const int breakAt = line * 61 - 1;
        pane->setText(text);
        select(line * 61, line * 61);
        QTest::keyClick(pane, Qt::Key_Backspace);
        QCOMPARE(visible(pane->text()), visible(QString(text).remove(breakAt, 1)));
        verifyDisplay();

        // The text is set afresh so that the Enter meets the same blocks as the Backspace did, not
        // those left by the edit before.
        pane->setText(text);
        // The caret is before the old LF, so the new CR LF goes in ahead of it and the LF stays a
        // break of its own.
        select(breakAt, breakAt);
        QTest::keyClick(pane, Qt::Key_Return);
        QCOMPARE(visible(pane->text()),
                 visible(QString(text).insert(breakAt, QStringLiteral("\r\n"))));
        verifyDisplay();
    }
}

void PaneTest::scrollRangeCountsEveryLine()
{
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    text += QString(3000, u'z'); // three display lines
    pane->setText(text);
    // 5000 numbered lines, and 3000 letters cut into 1024, 1024 and 952.
    QCOMPARE(pane->document()->lineCount(), 5003);
    pane->selectAll();
    QTest::keyClick(pane, Qt::Key_Delete);
    QCOMPARE(pane->document()->lineCount(), 1);
}

void PaneTest::typingPastBlockLimitResplits()
{
    pane->setText(QString(maxBlockLength, u'x') + u'\n' + u'q');
    select(maxBlockLength, maxBlockLength);
    // The line was exactly full, so these two letters take it past the limit; it is cut again from
    // the event loop, which runs on the next line.
    QTest::keyClicks(pane, QStringLiteral("AB"));
    QCoreApplication::processEvents();
    QCOMPARE(pane->text(), QString(maxBlockLength, u'x') + QStringLiteral("AB\nq"));
    verifyDisplay();
    // The caret stays after what was typed.
    QTest::keyClicks(pane, QStringLiteral("C"));
    QCOMPARE(pane->text(), QString(maxBlockLength, u'x') + QStringLiteral("ABC\nq"));
}

void PaneTest::queuedKeysTypeExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("at"); // text position of the caret
    const QString lines = QStringLiteral("ab\ncd\r\nef\rgh");
    // Position 5 is after the d and before the CR LF, so the keys go in ahead of a break whose two
    // characters must stay together.
    QTest::newRow("middle of lines with every break") << lines << 5;
    QTest::newRow("end of the text") << lines << int(lines.size());
    // Four characters before the soft break, so the typing grows a line that is already nearly
    // full and leaves 1980 letters after it.
    QTest::newRow("long line, past a block's limit") << QString(3000, u'a') << 1020;
    QTest::newRow("start of a soft-broken line") << QString(3000, u'a') << 1024;
}

// Keys queued before any is handled (a burst while the window converts) type
// exactly what one key at a time types.
void PaneTest::queuedKeysTypeExactly()
{
    QFETCH(QString, text);
    QFETCH(int, at);
    pane->setText(text);
    // Rows give a text position; in the last row the soft break puts the caret one place further
    // on screen.
    const int caret = pane->displayPosition(at);
    select(caret, caret);
    const QString keys = QStringLiteral("xy\rz");
    for (int round = 0; round < 30; ++round) {
        for (QChar k : keys) {
            const bool enter = k == u'\r';
            // postEvent takes ownership of the event, so it must be on the heap. Nothing is
            // handled until processEvents, which leaves 120 key presses waiting in a row. Letters
            // share one key code, as what is typed comes from the event's text.
            QCoreApplication::postEvent(pane, new QKeyEvent(QEvent::KeyPress,
                                                            enter ? Qt::Key_Return : Qt::Key_X,
                                                            Qt::NoModifier, QString(k)));
        }
    }
    QCoreApplication::processEvents(); // the keys
    QCoreApplication::processEvents(); // what they queued: cutting a grown block
    // Four keys give five characters, because Enter types CR LF.
    const QString typed = QStringLiteral("xy\r\nz").repeated(30);
    const QString expected = QString(text).insert(at, typed);
    QCOMPARE(pane->textSize(), expected.size());
    QCOMPARE(visible(pane->text()), visible(expected));
    verifyDisplay();
    // The keys go on where they stopped; Backspace and undo see every one.
    QTest::keyClick(pane, Qt::Key_Backspace);
    QTest::keyClicks(pane, QStringLiteral("!"));
    QCOMPARE(visible(pane->text()), visible(QString(text).insert(at, typed.chopped(1) + u'!')));
    // How many undo steps the burst makes is left open. The cap of 200 ends the loop if the text
    // never comes back, and the comparison after it then fails.
    for (int i = 0; i < 200 && pane->text() != text; ++i)
        QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(visible(pane->text()), visible(text));
    verifyDisplay();
}

void PaneTest::copyGivesExactText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("textFrom");
    QTest::addColumn<int>("textTo");
    // The soft break falls at 1024, among the b's, and the LF is at 1100. Copying 1010 to 1050
    // must give 40 letters with no break in them.
    const QString longLine = QString(1000, u'a') + QString(100, u'b') + u'\n' + u'c';
    QTest::newRow("across a soft break") << longLine << 1010 << 1050;
    QTest::newRow("across soft break and lone LF") << longLine << 1020 << 1102;
    QTest::newRow("lone CR and CR LF") << QStringLiteral("a\rb\r\nc") << 0 << 6;
    QTest::newRow("control characters") << QString::fromUtf16(u"x\u0000\u0007\u2029y", 5) << 1 << 4;
}

void PaneTest::copyGivesExactText()
{
    QFETCH(QString, text);
    QFETCH(int, textFrom);
    QFETCH(int, textTo);
    pane->setText(text);
    select(pane->displayPosition(textFrom), pane->displayPosition(textTo));
    pane->copy();
    QCOMPARE(visible(QApplication::clipboard()->text()),
             visible(text.mid(textFrom, textTo - textFrom)));
}

void PaneTest::pasteMakesLineBreaksCrLf_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("expected"); // pasted between "<" and ">"
    QTest::newRow("each break kind becomes CR LF") << "p\nq\rr\r\ns"
                                                   << "<p\r\nq\r\nr\r\ns>";
    QTest::newRow("LF CR is two breaks") << "a\n\rb"
                                         << "<a\r\n\r\nb>";
    QTest::newRow("long pasted line") << QString(3000, u'w') << "<" + QString(3000, u'w') + ">";
    QTest::newRow("CR LF only") << "a\r\nb\r\n"
                                << "<a\r\nb\r\n>";
    // This clip and the next start with a proper CR LF and have a lone break later, so finding one
    // right break does not mean the clip needs no change. In the last row the lone CR has no
    // character after it.
    QTest::newRow("CR LF, then a lone LF") << "a\r\nb\nc"
                                           << "<a\r\nb\r\nc>";
    QTest::newRow("CR LF, then a lone CR last") << "a\r\nb\r"
                                                << "<a\r\nb\r\n>";
}

void PaneTest::pasteOverTheWholeText_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("after");
    QTest::newRow("into an empty pane") << QString() << "p\nq\r\nr"
                                        << "p\r\nq\r\nr";
    QTest::newRow("over all of it") << "a\rb\nc"
                                    << "x\r\ny"
                                    << "x\r\ny";
    // The clip repeats the whole old text and adds one letter, so the old and new text share
    // everything but the end.
    const QString lines = QStringLiteral("line\r\n").repeated(400);
    QTest::newRow("many lines over many lines") << lines << lines + u'z' << lines + u'z';
}

// A paste that replaces the whole text (or fills an empty pane) is the text,
// shown as setText shows it, and taken back and made again whole.
void PaneTest::pasteOverTheWholeText()
{
    QFETCH(QString, before);
    QFETCH(QString, clip);
    QFETCH(QString, after);
    pane->setText(before);
    pane->selectAll();
    QApplication::clipboard()->setText(clip);
    pane->paste();
    QCOMPARE(visible(pane->text()), visible(after));
    verifyDisplay();
    // One undo must bring back the whole old text and one redo the whole paste, so replacing
    // everything is a single step.
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(visible(pane->text()), visible(before));
    verifyDisplay();
    QTest::keyClick(pane, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(visible(pane->text()), visible(after));
    verifyDisplay();
}

void PaneTest::pasteMakesLineBreaksCrLf()
{
    QFETCH(QString, clip);
    QFETCH(QString, expected);
    pane->setText(QStringLiteral("<>"));
    select(1, 1);
    QApplication::clipboard()->setText(clip);
    pane->paste();
    QCOMPARE(visible(pane->text()), visible(expected));
    verifyDisplay();
    // chopped(1) drops the closing > and the ! goes in before it, which holds only if the caret
    // stands right after the paste, with added CRs counted.
    QTest::keyClicks(pane, QStringLiteral("!")); // caret after the pasted text
    QCOMPARE(visible(pane->text()), visible(expected.chopped(1) + QStringLiteral("!>")));
}

void PaneTest::pasteKeepsControlCharacters()
{
    pane->setText(QStringLiteral("a\nb"));
    select(1, 2); // the lone LF
    // U+2029 must go in as a character. It counts as no line break, so it is not turned into CR
    // LF, although Qt's own documents use it for paragraph ends.
    QApplication::clipboard()->setText(QString::fromUtf16(u"\u0000\u2029\u0001", 3));
    pane->paste();
    QCOMPARE(visible(pane->text()), visible(QString::fromUtf16(u"a\u0000\u2029\u0001b", 5)));
    verifyDisplay();
}

void PaneTest::largePasteShowsTheBusyPointer_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<int>("whileGoingIn"); // the pointer as the text changes; -1: none
    QTest::newRow("8 M characters") << qsizetype(1 << 23) << int(Qt::BusyCursor);
    QTest::newRow("a short text") << qsizetype(1000) << -1;
}

// Taking in a large paste stands the window still: the pointer says so until
// the text is in, and is the ordinary one after.
void PaneTest::largePasteShowsTheBusyPointer()
{
    QFETCH(qsizetype, size);
    QFETCH(int, whileGoingIn);
    pane->setText(QStringLiteral("<>"));
    select(1, 1);
    QApplication::clipboard()->setText(QString(size, u'p'));
    QList<int> shown;
    // The pointer is read inside the signal, so the pane must raise `changed` while its override
    // cursor is still set. The lambda holds `shown` by reference, so the pane may not change after
    // this method returns; cleanup deletes it next.
    connect(pane, &PaneEdit::changed, this, [&] {
        const QCursor *pointer = QApplication::overrideCursor();
        shown << (pointer ? int(pointer->shape()) : -1);
    });
    pane->paste();
    // Comparing the whole list also checks that the paste raises exactly one change.
    QCOMPARE(shown, QList<int>{whileGoingIn});
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(pane->text().size(), size + 2);
}

// A paste whose exact text can be held but not its display is refused whole:
// the pane keeps its text, shows it as before and says so once.
void PaneTest::pasteWhoseDisplayCannotBeHeldIsRefused()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("A sanitizer's shadow memory does not fit under an address-space limit");
#else
    const QString before = QStringLiteral("41\n42");
    pane->setText(before);
    select(5, 5);
    pane->clearFocus(); // no caret in the pictures
    // Taken before the limit is set, to compare with the pane after the refusal.
    const QImage shown = pane->viewport()->grab().toImage();
    constexpr qsizetype size = 4 << 20; // characters: 8 MB
    const QString clip(size, u'4');
    QApplication::clipboard()->setText(clip);
    QSignalSpy refused(pane, &PaneEdit::textRefused);
    QSignalSpy changed(pane, &PaneEdit::changed);
    // Large blocks are mapped one by one, so each needs fresh address space.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    pane->hide(); // the toolkit's painter waits forever for threads that cannot start
    bool exactFits = false;
    {
        // 7 times 4 Mi is 28 MiB, against 8 MiB for the pasted text. The limit ends with this
        // scope, so the checks and their messages run with memory available again.
        const test::AddressSpaceLimit limit(7 * size); // bytes: 3.5 times the paste
        QVERIFY(limit.active());
        try {
            // What the exact text takes: the pasted text with its breaks made
            // CR LF, and the pane's text grown by it.
            QString exact(clip.size() + clip.size() / 8, Qt::Uninitialized);
            QString grown;
            grown.reserve(before.size() + clip.size());
            // Reached when both strings fit: 9 MiB for the paste with room for added CRs and 8 MiB
            // for the grown text. They are freed before the paste runs. Without this probe, a
            // refusal could come from the exact text not fitting, which is a different case.
            exactFits = true;
        } catch (const std::bad_alloc &) {
        }
        if (exactFits)
            pane->paste();
    }
    pane->show();
    QVERIFY2(exactFits, "the limit leaves no room for the exact text");
    // Refused once and never changed: the pane may not take the text in and then put the old one
    // back with signals for both.
    QCOMPARE(refused.count(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(pane->textSize(), before.size());
    QCOMPARE(visible(pane->text()), visible(before));
    verifyDisplay();
    QCOMPARE(pane->viewport()->grab().toImage(), shown);

    // With the memory back the same paste goes in, and its display with it.
    pane->paste();
    // The same clip now succeeds, so the refusal came from the memory limit, and it left the pane
    // able to take a paste.
    QCOMPARE(pane->textSize(), before.size() + size);
    QVERIFY(pane->text() == before + clip);
    verifyDisplay();
    // Drops the 8 MB text, so the clipboard does not hold it through the tests that follow.
    QApplication::clipboard()->clear();
#endif
}

void PaneTest::dropInsertsExactText()
{
    pane->setText(QStringLiteral("41\n42"));
    QSignalSpy spy(pane, &PaneEdit::changed);
    QMimeData data;
    data.setText(QStringLiteral("X\nY"));
    select(1, 1);
    // The caret's rectangle gives a point in the viewport that lies at display position 1, which
    // is where the drop must insert.
    const QPoint at = pane->cursorRect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent to the viewport in the order of a real drag, because a drop is taken after an accepted
    // enter and move. The events only point at `data`, so it must outlive them.
    QCoreApplication::sendEvent(pane->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane->viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane->viewport(), &drop);
    // The dropped LF becomes CR LF as in a paste, the pane's own lone LF stays, and the whole drop
    // is one change.
    QCOMPARE(visible(pane->text()), visible(QStringLiteral("4X\r\nY1\n42")));
    QCOMPARE(spy.count(), 1);
    verifyDisplay();
}

void PaneTest::cutRemovesExactText()
{
    pane->setText(QString(1030, u'k') + QStringLiteral("\r\nend"));
    // 1020 lies before the soft break and needs no conversion; 1032 lies past both the soft break
    // and the CR LF. The cut takes 10 letters and the CR LF, and no trace of the soft break.
    select(1020, pane->displayPosition(1032));
    pane->cut();
    QCOMPARE(QApplication::clipboard()->text(), QString(10, u'k') + QStringLiteral("\r\n"));
    QCOMPARE(pane->text(), QString(1020, u'k') + QStringLiteral("end"));
}

// The output pane takes no typing and no paste.
void PaneTest::readOnlyIgnoresTyping()
{
    Pane output;
    output.resize(600, 200);
    output.show();
    output.setText(QStringLiteral("keep"));
    // Set after the text. The caret then goes into the middle, where typing, a paste or Delete
    // would each change the text if it got through.
    output.setReadOnly(true);
    output.view()->select(2, 2);
    QTest::keyClicks(output.view(), QStringLiteral("zz"));
    QApplication::clipboard()->setText(QStringLiteral("paste"));
    QTest::keyClick(output.view(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(output.view(), Qt::Key_Delete);
    QCOMPARE(output.text(), QStringLiteral("keep"));
    QCOMPARE(output.view()->displayLine(0), QStringLiteral("keep"));
}

// Every kind of edit taken back and made again, back to the exact texts,
// lone LFs and a lone CR included.
void PaneTest::undoAndRedoGiveExactTexts()
{
    const QString original = QStringLiteral("a\nbc\rd");
    pane->setText(original);
    QStringList states = {original};
    // Runs one edit, lets queued display work finish and records the text, so that states[i] is
    // the text after i steps.
    auto step = [&](auto action) {
        action();
        QCoreApplication::processEvents();
        states << pane->text();
    };
    step([&] {
        select(1, 1);
        QTest::keyClicks(pane, QStringLiteral("XY"));
    });
    step([&] { QTest::keyClick(pane, Qt::Key_Return); });
    step([&] {
        QApplication::clipboard()->setText(QStringLiteral("p\nq"));
        pane->paste();
    });
    step([&] {
        // The text on screen is now aXY, p, q, bc, d on lines of their own. Positions 0 to 9 reach
        // past the b, so c, the lone CR and d remain.
        select(0, 9);
        QTest::keyClick(pane, Qt::Key_Delete);
    });
    step([&] { pane->setText(QStringLiteral("whole\r\nnew")); });
    QCOMPARE(states.size(), 6);

    QSignalSpy spy(pane, &PaneEdit::changed);
    // Starts at the state before the last and goes down to the original: five undos for five
    // steps, each raising one change.
    for (qsizetype i = states.size() - 2; i >= 0; --i) {
        QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(visible(pane->text()), visible(states[i]));
        verifyDisplay();
    }
    QCOMPARE(spy.count(), 5);
    // Setting the text from code was a step too; before it, nothing is left.
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pane->text(), QString());
    // With nothing left to take back, a further undo must do nothing, and must not disturb the
    // redo steps still waiting.
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pane->text(), QString());
    // This redo brings back the original text, so that the loop can start at states[1].
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    for (qsizetype i = 1; i < states.size(); ++i) {
        QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(visible(pane->text()), visible(states[i]));
    }
}

void PaneTest::typingUndoesAsOneStep()
{
    pane->setText(QStringLiteral("x"));
    select(1, 1);
    QTest::keyClicks(pane, QStringLiteral("hello"));
    QTest::keyClick(pane, Qt::Key_Backspace);
    QTest::keyClick(pane, Qt::Key_Backspace);
    QCOMPARE(pane->text(), QStringLiteral("xhel"));
    // The two Backspaces come back together, and the next undo takes the five typed letters:
    // typing and deleting are separate steps, each a whole run.
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pane->text(), QStringLiteral("xhello"));
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pane->text(), QStringLiteral("x"));
    // New typing after an undo starts a step of its own and drops the redo.
    QTest::keyClicks(pane, QStringLiteral("ab"));
    // Had the redo survived the new typing, this key would bring back the hello.
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(pane->text(), QStringLiteral("xab"));
}

// What a conversion writes into the output pane is no edit to take back,
// nor what the pane held before it became the output.
void PaneTest::outputPaneHasNoHistory()
{
    Pane output;
    output.resize(600, 200);
    output.show();
    output.setText(QStringLiteral("typed"));
    // Becoming read-only drops the history: the undo in the editable pane further down would
    // otherwise bring back the typed text.
    output.setReadOnly(true);
    output.setText(QStringLiteral("converted"));
    QTest::keyClick(output.view(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(output.text(), QStringLiteral("converted"));
    output.setReadOnly(false);
    // The pane is editable again, so this undo would work if there were a step to take back; the
    // check above, while read-only, could not show that.
    QTest::keyClick(output.editor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(output.text(), QStringLiteral("converted"));
}

// Makes the main function with a QApplication, which widgets and the clipboard need. The moc
// include after it is there because the Q_OBJECT class is defined in a source file rather than a
// header.
QTEST_MAIN(PaneTest)
#include "tst_pane.moc"
