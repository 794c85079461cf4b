/*
 * Checks three line tools: one sorts lines and drops repeats, one reverses their order, one folds
 * blocks of lines into TAB-separated records. Fixed rows go through the route table, so the
 * trimming of the pane counts there. Larger and random texts are compared with plain reference
 * functions that follow the rules step by step, and the last tests run vorlix-cli as a separate
 * program. A change of rule in a tool therefore has to be made in its rows and in its reference
 * function alike.
 */
#include "core/routes.h"
#include "text/stringkit.h"
#include "tools/linetools.h"

#include "testutil.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace vorlix;
using vorlix::test::visible;

namespace {

// Runs one decode route as the window's dispatch does (the upper pane whole,
// the route trims it when it takes T).
QString decode(Format format, const QString &upper)
{
    // The number of the format is the index into routes(), so that table must keep the order of
    // the enum.
    return runRoute(routes()[size_t(format)], Direction::Decode, upper, {}, true, {})->text;
}

// Two code units, D83D DE00. They sort before U+FF21 although the code point is higher, which the
// ordering tests make use of.
const QString grin = QString::fromUcs4(U"\U0001F600");

// Ordinal order written out: the first differing UTF-16 code unit decides,
// a proper prefix sorts first.
bool codeUnitLess(const QString &a, const QString &b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // unicode() gives an unsigned 16-bit value, so units from 0x8000 up sort after the lower
        // ones and not before them.
        if (a.at(i).unicode() != b.at(i).unicode())
            return a.at(i).unicode() < b.at(i).unicode();
    }
    return a.size() < b.size();
}

// uniqText by its rule: the trimmed text split at CR and LF, empty pieces
// dropped, sorted by code unit, repeats dropped, each line ended by CR LF.
QString uniqReference(const QString &text)
{
    QString work = trimSpaces32(text);
    // Kept before the breaks are rewritten, because a text with fewer than two non-empty lines is
    // returned with its own breaks: "a\r\n\r\n" stays as it is.
    const QString trimmed = work;
    // A CR LF turns into two LFs here; the empty piece between them is dropped by the split.
    work.replace(u'\r', u'\n');
    QStringList lines = work.split(u'\n', Qt::SkipEmptyParts);
    // Also true for zero lines, so a text of nothing but breaks comes back unchanged.
    if (lines.size() <= 1)
        return trimmed;
    std::sort(lines.begin(), lines.end(), codeUnitLess);
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Sorting has put equal lines side by side, so comparing with the one before is enough: b,
        // a, b becomes a, b, b and gives a, b. The test for 0 keeps the index from reaching -1.
        if (i == 0 || lines[i] != lines[i - 1])
            out += lines[i] + QStringLiteral("\r\n");
    }
    return out;
}

// lines2tab by splitting: lines at LF (a CR LF being one break), each line's
// blanks collapsed and trimmed, blocks at the blank lines.
QString lines2tabReference(const QString &text)
{
    QString work = text;
    // Only the pair is replaced. A CR without an LF after it remains an ordinary character of its
    // line.
    work.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList blocks;
    QStringList block;
    const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    for (const QString &line : work.split(u'\n')) {
        // Splitting at runs of blanks and skipping empty parts trims and collapses in one step: "
        // a \t b " gives "a b".
        const QString clean = line.split(blanks, Qt::SkipEmptyParts).join(u' ');
        // A line of mere blanks ends a block just like an empty one. At a second blank line in a
        // row the block is already empty, so no empty record arises.
        if (clean.isEmpty()) {
            if (!block.isEmpty())
                blocks << block.join(u'\t');
            block.clear();
        } else {
            block << clean;
        }
    }
    // The last block has no blank line after it to close it.
    if (!block.isEmpty())
        blocks << block.join(u'\t');
    return blocks.join(QStringLiteral("\r\n"));
}

// One vorlix-cli run on UTF-8 text; the result decoded again.
QString cliText(const QStringList &args, const QString &input)
{
    const auto r = vorlix::test::runCli(args, input.toUtf8());
    // Only a warning, because QCOMPARE and QVERIFY contain a bare return and cannot be used in a
    // function that returns a QString.
    if (r.exitCode != 0)
        qWarning() << "vorlix-cli" << args << "exit" << r.exitCode << r.err;
    return QString::fromUtf8(r.out);
}

// Lines of a few whole characters, so repeats are common, with every kind of break.
QString randomLines(QRandomGenerator &rng, int maxLines)
{
    // CR LF is listed twice to be drawn in two of five cases. The doubled break gives blank lines.
    static const QStringList breaks = {QStringLiteral("\r\n"), QStringLiteral("\r\n"),
                                       QStringLiteral("\n"), QStringLiteral("\r"),
                                       QStringLiteral("\r\n\r\n")};
    // grin is an entry of its own, so a pair is not cut in two: a lone surrogate would not survive
    // the way through UTF-8 to the program and back.
    static const QStringList chars = {QStringLiteral("a"),      QStringLiteral("A"),
                                      QStringLiteral("b"),      QStringLiteral(" "),
                                      QStringLiteral("\t"),     QStringLiteral("\u00E9"),
                                      QStringLiteral("\uFF21"), grin};
    // bounded excludes its argument, hence the + 1. With 0 lines the text is empty, and a line of
    // 0 characters is as likely as one of 1, 2 or 3.
    const int n = int(rng.bounded(maxLines + 1));
    QString s;
    for (int i = 0; i < n; ++i) {
        const int length = int(rng.bounded(4));
        for (int k = 0; k < length; ++k)
            s += chars.at(int(rng.bounded(int(chars.size()))));
        s += breaks.at(int(rng.bounded(int(breaks.size()))));
    }
    return s;
}

} // namespace

// Slots with a _data partner run once per row. Those that draw random texts seed their generator
// with a fixed value, so a failing text turns up again on the next run.
class LineToolsTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void uniq_data();
    void uniq();
    void uniqMatchesShellSort();
    void uniqManyLines();
    void uniqShapes_data();
    void uniqShapes();
    void uniqRarePairPastSplit();
    void reverseLines_data();
    void reverseLines();
    void toTab_data();
    void toTab();
    void toTabMatchesSplitting();
    void toTabWordsAtLaneEdges();
    void cli();
    void cliUniqSortedAndUnique();
    void cliRevLinesReversesPieces();
    void cliToTabMatchesSplitting();
};

// The expected order is that of the UTF-16 values: space, then capitals, then small letters, with
// accents and wide characters after them. Two or more non-empty lines give an output in which
// every line, the last too, ends in CR LF.
void LineToolsTest::uniq_data()
{
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sorted, repeat dropped") << "b\r\na\r\nb\r\n"
                                            << "a\r\nb\r\n";
    QTest::newRow("upper case first, empty line gone") << "B\r\na\r\nA\r\nb\r\n\r\nb"
                                                       << "A\r\nB\r\na\r\nb\r\n";
    QTest::newRow("single line unchanged, no break added") << "a"
                                                           << "a";
    QTest::newRow("single non-empty line keeps its breaks") << "a\r\n\r\n"
                                                            << "a\r\n\r\n";
    // The spaces before a are inside the text, so trimming does not reach them. They belong to the
    // line and put it first, as a space is lower than any letter.
    QTest::newRow("lines not trimmed, spaces sort") << "b\r\n  a"
                                                    << "  a\r\nb\r\n";
    // Here the same spaces stand at the two ends of the pane and go before the split, so b and a
    // are compared without them.
    QTest::newRow("pane spaces trimmed before all else") << "  b\r\na  "
                                                         << "a\r\nb\r\n";
    QTest::newRow("single line trimmed") << "  a  "
                                         << "a";
    QTest::newRow("lone CR and lone LF split too") << "c\rb\na"
                                                   << "a\r\nb\r\nc\r\n";
    QTest::newRow("prefix sorts first") << "ab\r\na\r\nabc"
                                        << "a\r\nab\r\nabc\r\n";
    QTest::newRow("line of spaces kept once") << "a\r\n \r\n \r\n"
                                              << " \r\na\r\n";
    QTest::newRow("case differences are not repeats") << "a\r\nA\r\na"
                                                      << "A\r\na\r\n";
    QTest::newRow("code unit order: surrogates before U+FF21")
        << "\uFF21\r\n" + grin << grin + "\r\n\uFF21\r\n";
    // The three lines are a NUL, then a, then a with a NUL. The NUL counts as a unit with value 0
    // and does not end a line, so a and a + NUL must stay two lines, with the shorter first.
    // Filling up short lines with zeros would make them tie.
    QTest::newRow("NUL sorts after the end of a line")
        << QStringLiteral("a") + QChar(0) + QStringLiteral("\r\na\r\n") + QChar(0)
        << QString(QChar(0)) + QStringLiteral("\r\na\r\na") + QChar(0) + QStringLiteral("\r\n");
    // A comparison that looked at just the first four units would take these three for equal.
    QTest::newRow("same first four, later units decide") << "abcdz\r\nabcda\r\nabcd"
                                                         << "abcd\r\nabcda\r\nabcdz\r\n";
    QTest::newRow("only line breaks") << "\r\n\r\n"
                                      << "\r\n\r\n";
}

void LineToolsTest::uniq()
{
    QFETCH(QString, upper);
    QFETCH(QString, expected);
    QCOMPARE(visible(decode(Format::Uniq, upper)), visible(expected));
}

void LineToolsTest::uniqMatchesShellSort()
{
    // The order must be exactly the toolkit's: ordinal, by UTF-16 code unit.
    const QString alphabet = QStringLiteral("aAbB \r\n\u00E9\uFF21") + grin + QChar(0);
    QRandomGenerator rng(99);
    for (int i = 0; i < 2000; ++i) {
        const QString s = vorlix::test::randomText(rng, alphabet, 60);
        QCOMPARE(visible(uniqText(s)), visible(uniqReference(s)));
    }
}

void LineToolsTest::uniqManyLines()
{
    // 200,000 lines, a quarter of them repeats, in a scrambled order.
    QString text;
    QStringList expected;
    // Padding to six digits makes the order of the numbers the order of the code units, so this
    // list is sorted as built. Without it, line10 would come before line9.
    for (int i = 0; i < 150000; ++i)
        expected << QStringLiteral("line%1").arg(i, 6, 10, QLatin1Char('0'));
    for (int i = 0; i < 200000; ++i) {
        // 7919 shares no factor with 150000, so the first 150000 steps meet each index once and
        // the last 50000 repeat earlier ones. The indexes run 0, 7919, 15838 and so on; step 19
        // gives 150461 and wraps to 461.
        text += expected.at(int((qint64(i) * 7919) % 150000));
        text += QStringLiteral("\r\n");
    }
    QCOMPARE(uniqText(text), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void LineToolsTest::uniqShapes_data()
{
    // Lines drawn from a pool of distinct ones (few distinct: many repeats),
    // each the prefix plus random units, joined by CR LF with now and then a
    // lone CR, a lone LF or a blank line.
    QTest::addColumn<QString>("alphabet");
    QTest::addColumn<int>("minLength");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("distinct");
    QTest::addColumn<int>("count");
    // Two letters give just 512 different starts of 9 units, so about 98 of the 50000 pool lines
    // share each one and later units must decide.
    QTest::newRow("70,000 digests, many tying on their first 9 units")
        << QStringLiteral("01") << 32 << 32 << QString() << 50000 << 70000;
    QTest::newRow("70,000 md5 digests, many repeated")
        << QStringLiteral("0123456789abcdef") << 32 << 32 << QString() << 60000 << 70000;
    QTest::newRow("100,000 short lines") << QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789")
                                         << 1 << 12 << QString() << 80000 << 100000;
    QTest::newRow("paths in common, names after")
        << QStringLiteral("0123456789") << 1 << 6 << QStringLiteral("/home/user/data/file-") << 5000
        << 20000;
    // The lines differ only after unit 2000. Two letters in 0 to 4 places make 31 different
    // endings, one of them empty, just enough for a pool of 30.
    QTest::newRow("2,000 units in common")
        << QStringLiteral("ab") << 0 << 4 << QString(2000, u'x') << 30 << 3000;
    // The result is a single line with a CR LF: 5000 equal lines are still more than one line, so
    // the break is added.
    QTest::newRow("one line 5,000 times")
        << QStringLiteral("ab") << 500 << 500 << QString() << 1 << 5000;
    // The length 4 is given because the alphabet contains a NUL, at which fromUtf16 would
    // otherwise stop and lose the a.
    QTest::newRow("lines of spaces, TABs and NULs")
        << QString::fromUtf16(u" \t\u0000a", 4) << 1 << 12 << QString() << 300 << 3000;
    QTest::newRow("300,000 short lines: batches sorted apart and merged")
        << QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789") << 1 << 8 << QString() << 100000
        << 300000;
    // 200000 lines of 60 units on average make the 12 million.
    QTest::newRow("12 M units, repeats across batches: written in parts")
        << QStringLiteral("abcdefghijklmnopqrstuvwxyz") << 50 << 70 << QString() << 150000
        << 200000;
    QTest::newRow("one line 300,000 times")
        << QStringLiteral("ab") << 1 << 1 << QString() << 1 << 300000;
    QTest::newRow("wide units: U+FFFF, surrogate halves, accents")
        << QStringLiteral("\uffff\uff21\u00e9a") + grin << 1 << 8 << QString() << 2000 << 6000;
}

void LineToolsTest::uniqShapes()
{
    QFETCH(QString, alphabet);
    QFETCH(int, minLength);
    QFETCH(int, maxLength);
    QFETCH(QString, prefix);
    QFETCH(int, distinct);
    QFETCH(int, count);
    // The seed comes from the row's own columns, so a row draws the same text whether it runs
    // alone or with the others.
    QRandomGenerator rng(quint32(distinct + maxLength));
    const QStringList pool =
        test::randomPool(rng, alphabet, minLength, maxLength, prefix, distinct);
    static const QStringList breaks = {QStringLiteral("\r\n"), QStringLiteral("\r\n"),
                                       QStringLiteral("\r\n"), QStringLiteral("\n"),
                                       QStringLiteral("\r"),   QStringLiteral("\r\n\r\n")};
    QString text;
    for (int i = 0; i < count; ++i) {
        text += pool.at(int(rng.bounded(distinct)));
        text += breaks.at(int(rng.bounded(int(breaks.size()))));
    }
    const QString got = uniqText(text);
    const QString want = uniqReference(text);
    // Compared first because it prints both numbers on a mismatch. The check of the contents says
    // just that they differ, without printing millions of units.
    QCOMPARE(got.size(), want.size());
    QVERIFY(got == want);
}

// Past 65,536 lines the sort splits them by their first unit first: two
// lines alone under a rare one, the later first, still come out in order.
void LineToolsTest::uniqRarePairPastSplit()
{
    QRandomGenerator rng(22);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    QStringList lines;
    // Each of these lines begins with a small letter, so the two inserted next are the only ones
    // that begin with a tilde.
    for (int i = 0; i < 70000; ++i)
        lines << letters.at(int(rng.bounded(26))) + test::randomText(rng, letters, 6);
    // The tilde is 0x7E, after z at 0x7A, so the pair belongs at the very end of the output. "~b"
    // goes in near the top and "~ab" far below it, so their input order is the wrong one and has
    // to be turned round.
    lines.insert(100, QStringLiteral("~b"));
    lines.insert(60000, QStringLiteral("~ab"));
    const QString text = lines.join(QStringLiteral("\r\n"));
    const QString got = uniqText(text);
    QVERIFY(got.endsWith(QStringLiteral("~ab\r\n~b\r\n")));
    QVERIFY(got == uniqReference(text));
}

// The rule behind the rows: all CRs are removed, the outer spaces trimmed, and the text split at
// LF with empty lines kept. The lines are then written last to first, each ended by CR LF. A text
// of a single unit after the first two steps is returned as it is.
void LineToolsTest::reverseLines_data()
{
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("expected");
    QTest::newRow("three lines") << "a\r\nb\r\nc"
                                 << "c\r\nb\r\na\r\n";
    // The final break leaves an empty last line, which is reversed with the rest and so becomes a
    // leading CR LF.
    QTest::newRow("empty last line comes first") << "a\r\nb\r\n"
                                                 << "\r\nb\r\na\r\n";
    QTest::newRow("single character unchanged") << "a"
                                                << "a";
    QTest::newRow("two characters get a break") << "ab"
                                                << "ab\r\n";
    QTest::newRow("two breaks are three empty lines") << "\r\n\r\n"
                                                      << "\r\n\r\n\r\n";
    // The removed CR separates nothing, so a and b join into one line.
    QTest::newRow("lone CRs removed") << "a\rb\r\nc"
                                      << "c\r\nab\r\n";
    QTest::newRow("lone LF is a break") << "a\nb"
                                        << "b\r\na\r\n";
    // Shows the order of steps: the outer CRs hide the spaces, so trimming before the removal
    // would leave " a" and "b " untouched.
    QTest::newRow("spaces exposed by removed CRs trimmed") << "\r a\r\nb \r"
                                                           << "b\r\na\r\n";
    QTest::newRow("lines keep their spaces") << "a \r\n b"
                                             << " b\r\na \r\n";
    // Without its CR the text is one unit long and is returned as a bare LF; the next row up has
    // two LFs and is treated as three empty lines.
    QTest::newRow("single break alone stays a lone LF") << "\r\n"
                                                        << "\n";
}

void LineToolsTest::reverseLines()
{
    QFETCH(QString, upper);
    QFETCH(QString, expected);
    QCOMPARE(visible(decode(Format::RevLines, upper)), visible(expected));
}

// One break joins lines with a TAB, and two or more, with or without blanks between them, separate
// records with one CR LF. Breaks at either end add nothing, and the last record has no break after
// it.
void LineToolsTest::toTab_data()
{
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("expected");
    QTest::newRow("address blocks") << "name\r\nstreet\r\n\r\nname2\r\nstreet2\r\n"
                                    << "name\tstreet\r\nname2\tstreet2";
    QTest::newRow("single line") << "x"
                                 << "x";
    QTest::newRow("leading blank lines vanish") << "\r\n\r\na\r\nb"
                                                << "a\tb";
    QTest::newRow("leading break adds no column") << "\r\na"
                                                  << "a";
    QTest::newRow("trailing break adds nothing") << "a\r\n"
                                                 << "a";
    QTest::newRow("three spaces before a break go") << "a   \r\nb"
                                                    << "a\tb";
    QTest::newRow("two spaces before a break go") << "a  \r\nb"
                                                  << "a\tb";
    QTest::newRow("three spaces after a break go") << "a\r\n   b"
                                                   << "a\tb";
    QTest::newRow("one break joins with TAB") << "a\r\nb"
                                              << "a\tb";
    QTest::newRow("2 breaks separate blocks") << "a\r\n\r\nb"
                                              << "a\r\nb";
    QTest::newRow("3 breaks separate, no empty column") << "a\r\n\r\n\r\nb"
                                                        << "a\r\nb";
    QTest::newRow("4 breaks") << "a" + QStringLiteral("\r\n").repeated(4) + "b"
                              << "a\r\nb";
    QTest::newRow("5 breaks") << "a" + QStringLiteral("\r\n").repeated(5) + "b"
                              << "a\r\nb";
    QTest::newRow("7 breaks") << "a" + QStringLiteral("\r\n").repeated(7) + "b"
                              << "a\r\nb";
    // This row and the next two vary the length and the make-up of a blank line: however long it
    // is, and with TABs in it or not, it separates two records once.
    QTest::newRow("blank line of 398 spaces") << "a\r\n" + QString(398, u' ') + "\r\nb"
                                              << "a\r\nb";
    QTest::newRow("blank line of 399 spaces and tabs")
        << "a\r\n" + QStringLiteral(" \t").repeated(200).left(399) + "\r\nb"
        << "a\r\nb";
    QTest::newRow("blank line of 100000 spaces") << "a\r\n" + QString(100000, u' ') + "\r\nb"
                                                 << "a\r\nb";
    // The pane trimming takes spaces and not TABs, so these reach the tool, which finds no word
    // and writes no record.
    QTest::newRow("only tabs") << "\t\t\t"
                               << "";
    QTest::newRow("runs inside a line become one space") << "a \t  b\r\nc"
                                                         << "a b\tc";
    // A TAB from the input becomes a space, so that a TAB in the output can only mean a new
    // column.
    QTest::newRow("tab inside a line is a space") << "a\tb"
                                                  << "a b";
    QTest::newRow("lone CR stays") << "a\rb\r\nc"
                                   << "a\rb\tc";
    QTest::newRow("lone LF is a break") << "a\nb\n\nc"
                                        << "a\tb\r\nc";
    // Only the second CR belongs to the break. The first stays as the last character of its line,
    // before the TAB.
    QTest::newRow("CR before a CR LF stays") << "a\r\r\nb"
                                             << "a\r\tb";
}

void LineToolsTest::toTab()
{
    QFETCH(QString, upper);
    QFETCH(QString, expected);
    QCOMPARE(visible(decode(Format::Lines2Tab, upper)), visible(expected));
}

void LineToolsTest::toTabMatchesSplitting()
{
    // LF is listed three times and space twice, which favours blank lines and runs of blanks over
    // words.
    const QString alphabet = QStringLiteral("ab  \t\r\n\n\n");
    QRandomGenerator rng(7);
    for (int i = 0; i < 5000; ++i) {
        const QString s = vorlix::test::randomText(rng, alphabet, 40);
        QCOMPARE(visible(lines2tab(s)), visible(lines2tabReference(s)));
    }
}

// Words are copied eight units at a time: words of every length from every
// offset, ended by each kind of unit, among them units above 0x7FFF (which a
// signed compare would take for ends).
void LineToolsTest::toTabWordsAtLaneEdges()
{
    // "!" is 0x21, the first value above the space, and the last two wide letters are 0x8000 and
    // 0xFFFF, which are negative as signed 16-bit numbers.
    const QString letters = QStringLiteral("a\u00e9\u8000\uffff!");
    // Not all of these end a word: NUL and 0x1F lie below the space but are neither blank nor
    // break, and "!" and 0x8000 are ordinary characters. The reference function decides what each
    // one does.
    const QStringList ends = {QStringLiteral(" "),     QStringLiteral("  "), QStringLiteral("\t"),
                              QStringLiteral(" \r\n"), QStringLiteral("\r"), QStringLiteral("\n"),
                              QString(QChar(0)),       QString(QChar(0x1F)), QStringLiteral("!"),
                              QString(QChar(0x8000))};
    // With the space after the lead, words start at offsets 1 to 9, which takes in each position
    // within a group of eight.
    for (int lead = 0; lead < 9; ++lead) {
        // Lengths up to 20 cover a partial group, exactly one and two groups, and a remainder
        // after two.
        for (int length = 1; length <= 20; ++length) {
            QString word;
            // Starting at a different letter for each lead moves the wide units to other places in
            // the word.
            for (int k = 0; k < length; ++k)
                word += letters.at((k + lead) % letters.size());
            // Here the end of the text ends the word; with no blank or break inside, it must come
            // back unchanged.
            QCOMPARE(visible(lines2tab(word)), visible(word));
            for (const QString &end : ends) {
                // The text after the end shows that copying resumes at the right unit, and the
                // break before q that it is still recognised.
                const QString s =
                    QString(lead, u'b') + u' ' + word + end + QStringLiteral("yz\r\nq");
                QCOMPARE(visible(lines2tab(s)), visible(lines2tabReference(s)));
            }
        }
    }
}

void LineToolsTest::cli()
{
    const auto r = vorlix::test::runCli({QStringLiteral("uniq")}, "  b\r\na\r\nb\r\nB  ");
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("B\r\na\r\nb\r\n"));
}

void LineToolsTest::cliUniqSortedAndUnique()
{
    QRandomGenerator rng(5150);
    for (int i = 0; i < vorlix::test::randomCases(300); ++i) {
        const QString s = randomLines(rng, 12);
        const QString out = cliText({QStringLiteral("uniq")}, s);
        const QString trimmed = trimSpaces32(s);
        QStringList pieces =
            trimmed.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
        if (pieces.size() <= 1) {
            // With one line or none, the program returns the trimmed text without adding a break.
            QCOMPARE(visible(out), visible(trimmed)); // nothing to sort
            continue;
        }
        QVERIFY2(out.endsWith(QStringLiteral("\r\n")), visible(out));
        QStringList lines = out.split(QStringLiteral("\r\n"));
        // The output ends in CR LF, so the split leaves an empty last item that is not a line.
        lines.removeLast();
        // Strictly less, so equal neighbours fail as well as wrong order. compare goes by code
        // unit, the order the tool uses.
        for (qsizetype k = 1; k < lines.size(); ++k)
            QVERIFY2(QString::compare(lines[k - 1], lines[k]) < 0, visible(out));
        // The order check alone would miss a lost or invented line. The expected list is made with
        // Qt's own sort and not with uniqReference, so it does not depend on that function.
        pieces.removeDuplicates();
        pieces.sort();
        QCOMPARE(lines, pieces);
    }
}

void LineToolsTest::cliRevLinesReversesPieces()
{
    QRandomGenerator rng(8086);
    for (int i = 0; i < vorlix::test::randomCases(300); ++i) {
        // The added "ab" leaves at least two units after trimming, so the exception for a text of
        // a single unit cannot occur and the closing CR LF is due in each case.
        const QString s = randomLines(rng, 8) + QStringLiteral("ab");
        const QString out = cliText({QStringLiteral("revlines")}, s);
        QString text = s;
        // The CRs go before the trimming, since they may hide spaces at the ends.
        text.remove(u'\r');
        // Empty parts are kept, as blank lines are reversed along with the others.
        QStringList expected = trimSpaces32(text).split(u'\n');
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(visible(out),
                 visible(expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    }
}

void LineToolsTest::cliToTabMatchesSplitting()
{
    QRandomGenerator rng(6502);
    for (int i = 0; i < vorlix::test::randomCases(300); ++i) {
        const QString s = randomLines(rng, 10);
        const QString out = cliText({QStringLiteral("lines2tab")}, s);
        if (trimSpaces32(s).isEmpty()) {
            QCOMPARE(out, QString());
            continue;
        }
        // The route trims the pane but the reference function does not, so it gets the trimmed
        // text.
        QCOMPARE(visible(out), visible(lines2tabReference(trimSpaces32(s))));
        // No empty record and no empty column, whatever the breaks.
        if (out.isEmpty())
            continue; // only blanks: nothing to write
        // An empty output must be skipped before this loop: splitting it gives one empty record,
        // which would fail the check although nothing is wrong.
        for (const QString &record : out.split(QStringLiteral("\r\n"))) {
            for (const QString &field : record.split(u'\t'))
                QVERIFY2(!field.isEmpty(), visible(out));
        }
    }
}

// As these tests need no window, a QCoreApplication is enough for them.
QTEST_GUILESS_MAIN(LineToolsTest)
#include "tst_linetools.moc"
