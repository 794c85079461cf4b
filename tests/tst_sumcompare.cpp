/*
 * Checks the report built from a list of checksum lines, where lines are grouped by a key cut at
 * the first line's separator: keys held once go under DIFF:, shared ones under OK:. Small cases
 * spell the report out and also hold the step-by-step reference to it, and random small lists are
 * then compared with that reference. Large lists are compared with reportByKeys, a plain model of
 * the layout written here. The remaining tests cover adding a line to a list, the conversion
 * between the window's two panes and the command line.
 */
#include "app/mainwindow.h"
#include "app/pane.h"
#include "checksum/sumcompare.h"
#include "text/codepage.h"

#include "reference.h"
#include "testutil.h"

#include <QComboBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <map>

using namespace vorlix;
using test::visible;

namespace {

// Ordinal order written out: the first differing UTF-16 code unit decides,
// a proper prefix sorts first.
bool codeUnitLess(const QString &a, const QString &b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a.at(i).unicode() != b.at(i).unicode())
            return a.at(i).unicode() < b.at(i).unicode();
    }
    // Equal texts give false both ways, which std::sort and std::map rely on; the map takes two
    // keys as the same when neither is less.
    return a.size() < b.size();
}

// The report by its layout, from lines as the report shows them: the lines
// of each key (its first `length` units) gathered in a map, keys held once
// under DIFF: in descending order, the others under OK: in ascending order,
// each group as its other lines in order and then its first.
QString reportByKeys(const QStringList &lines, qsizetype length)
{
    // The comparison is a plain function, so its address has to be handed to the constructor; a
    // map created without it would hold a null pointer and call it on insertion.
    std::map<QString, QStringList, decltype(&codeUnitLess)> groups(&codeUnitLess);
    // left returns the whole line when it is shorter than length, so a short line is its own key.
    // A length of 0 gives every line the same empty key.
    for (const QString &line : lines)
        groups[line.left(length)] << line;
    QString diff;
    QString ok;
    for (auto &[key, group] : groups) {
        std::sort(group.begin(), group.end(), codeUnitLess);
        if (group.size() == 1) {
            // The map runs through its keys in ascending order, and putting each line in front
            // turns that round: 111, 222, 333 come out as 333, 222, 111.
            diff.prepend(group.first() + QStringLiteral("\r\n"));
            continue;
        }
        for (qsizetype k = 1; k < group.size(); ++k)
            ok += group.at(k) + QStringLiteral("\r\n");
        ok += group.first() + QStringLiteral("\r\n");
    }
    return QStringLiteral("DIFF:\r\n") + diff + QStringLiteral("\r\nOK:\r\n") + ok;
}

// Picks a format by its text in the list. findText gives -1 for a text that isn't there, which
// would leave the box with no selection, so the text must match the entry.
void selectFormat(MainWindow &window, const QString &listText)
{
    window.coFormat()->setCurrentIndex(window.coFormat()->findText(listText));
}

} // namespace

class SumCompareTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void report_data();
    void report();
    void inputLeftUnchanged();
    void groupScanMatchesFullScan();
    void largeListsByKeys_data();
    void largeListsByKeys();
    void sumLines_data();
    void sumLines();
    void window();
    void cli();
};

void SumCompareTest::report_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("report");

    QTest::newRow("one line gives nothing") << "abc x"
                                            << "";
    // The first line alone sets the key length, and without a space or TAB there is none. The two
    // equal lines after it don't help.
    QTest::newRow("first line without space or TAB gives nothing") << "abcd\r\nab x\r\nab x"
                                                                   << "";
    QTest::newRow("distinct digests under DIFF in descending order")
        << "111 a\r\n333 c\r\n222 b"
        << "DIFF:\r\n333 c\r\n222 b\r\n111 a\r\n\r\nOK:\r\n";
    QTest::newRow("two equal lines form a group") << "abc f\r\nabc f"
                                                  << "DIFF:\r\n\r\nOK:\r\nabc f\r\nabc f\r\n";
    // Folding gives "abc File" and "abc g". F (0x46) sorts before g (0x67), so "abc File" is first
    // in its group and is therefore written last.
    QTest::newRow("digest case folded, rest of line kept")
        << "ABC File\r\nabc g"
        << "DIFF:\r\n\r\nOK:\r\nabc g\r\nabc File\r\n";
    QTest::newRow("group of three: second, third, first")
        << "aa 3\r\naa 1\r\naa 2"
        << "DIFF:\r\n\r\nOK:\r\naa 2\r\naa 3\r\naa 1\r\n";
    QTest::newRow("groups ascending, singles descending")
        << "bb 1\r\naa 1\r\ncc 9\r\nbb 2\r\naa 2\r\n00 0"
        << "DIFF:\r\ncc 9\r\n00 0\r\n\r\nOK:\r\naa 2\r\naa 1\r\nbb 2\r\nbb 1\r\n";
    // The blank line makes this a list of two lines, so a report is written; "aa x" alone would
    // give an empty one, as in the first row.
    QTest::newRow("spaces-only line left out but counted") << "aa x\r\n    "
                                                           << "DIFF:\r\naa x\r\n\r\nOK:\r\n";
    QTest::newRow("spaces-only line between two lines") << "aa x\r\n   \r\naa x"
                                                        << "DIFF:\r\n\r\nOK:\r\naa x\r\naa x\r\n";
    // The second line keeps its TAB, so its key of two units is TAB and "a", not "aa", and the
    // lines stay apart.
    QTest::newRow("lines trimmed of spaces only") << "  aa x  \r\n\taa y"
                                                  << "DIFF:\r\naa x\r\n\taa y\r\n\r\nOK:\r\n";
    QTest::newRow("empty lines and lone CR end lines") << "\r\n\r\naa x\raa x\r\n\r\n"
                                                       << "DIFF:\r\n\r\nOK:\r\naa x\r\naa x\r\n";
    QTest::newRow("TAB separator of the first line") << "abc\tx\r\nABC\ty"
                                                     << "DIFF:\r\n\r\nOK:\r\nabc\ty\r\nabc\tx\r\n";
    // The TAB stands at position 4 of the untrimmed first line, so the key is 4 units long. After
    // trimming it covers "ab", the TAB and the x, which is folded too, while y and Y behind it
    // keep their case.
    QTest::newRow("TAB position counts leading spaces, keys run into the name")
        << "  AB\tXy\r\nab\txY"
        << "DIFF:\r\n\r\nOK:\r\nab\txy\r\nab\txY\r\n";
    // Again a key of 4 units, which now takes in the differing x and y, so two equal digests end
    // up under DIFF:.
    QTest::newRow("TAB position past the digest splits a would-be group")
        << "  ab\tx\r\nab\ty"
        << "DIFF:\r\nab\ty\r\nab\tx\r\n\r\nOK:\r\n";
    // The key is 2 units long for both lines. TAB (0x09) sorts before the space (0x20), so the TAB
    // line is first in the group and goes last.
    QTest::newRow("other lines cut at the first line's length whatever their separator")
        << "aa x\r\naa\ty"
        << "DIFF:\r\n\r\nOK:\r\naa x\r\naa\ty\r\n";
    // All three lines share the key "1234". The space after it sorts before the digits, so the
    // shortest line is first in its group and is written last.
    QTest::newRow("shorter first digest compares longer ones on its length")
        << "1234 a\r\n123456 b\r\n123499 c"
        << "DIFF:\r\n\r\nOK:\r\n123456 b\r\n123499 c\r\n1234 a\r\n";
    QTest::newRow("32-digit first digest compares 40-digit ones on 32")
        << QString(32, u'e') + " a\r\n" + QString(32, u'f') + "00000000 b\r\n" + QString(32, u'f') +
               "11111111 c"
        << "DIFF:\r\n" + QString(32, u'e') + " a\r\n\r\nOK:\r\n" + QString(32, u'f') +
               "11111111 c\r\n" + QString(32, u'f') + "00000000 b\r\n";
    QTest::newRow("line shorter than the digest is its own key")
        << "abcd x\r\nab\r\nab"
        << "DIFF:\r\nabcd x\r\n\r\nOK:\r\nab\r\nab\r\n";
    // The TAB at position 0 gives a key of no units, so all lines share the empty key. Sorted they
    // are abc, abc, def, and moving the first to the end gives abc, def, abc.
    QTest::newRow("digest length zero puts every line in one group")
        << "\tabc\r\n\tdef\r\n\tabc"
        << "DIFF:\r\n\r\nOK:\r\n\tabc\r\n\tdef\r\n\tabc\r\n";
}

void SumCompareTest::report()
{
    QFETCH(QString, input);
    QFETCH(QString, report);
    const QString got = chksum(input);
    QVERIFY2(got == report, visible(got).constData());
    // Holds the reference to the same written-out report; groupScanMatchesFullScan then relies on
    // that reference for lists nobody wrote out.
    QCOMPARE(test::checksumReportByTheSteps(input), report);
}

void SumCompareTest::inputLeftUnchanged()
{
    // The upper-case digest is one the report shows folded, so folding it in the caller's text
    // would be noticed.
    const QString input = QStringLiteral("AB x\r\nab y");
    const QString copy = input;
    chksum(input);
    QCOMPARE(input, copy);
}

// Random lists with few distinct digests, so groups, case variants, short
// lines and blank lines all occur.
void SumCompareTest::groupScanMatchesFullScan()
{
    QRandomGenerator rng(5303);
    // "ab" and "AB" fold to one digest, while "a" and "b" are shorter than the rest and can be cut
    // differently, depending on which line comes first.
    const QStringList digests = {QStringLiteral("ab"), QStringLiteral("AB"), QStringLiteral("ac"),
                                 QStringLiteral("b"),  QStringLiteral("ba"), QStringLiteral("a")};
    // An empty separator can leave the first line without space or TAB, so lists that give an
    // empty report occur as well.
    const QStringList separators = {QStringLiteral(" "), QStringLiteral("\t"), QString()};
    const QStringList breaks = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r"),
                                QStringLiteral("\r\n   \r\n")};
    for (int round = 0; round < 500; ++round) {
        QString input;
        // Gives 2 to 13 lines; the last of the breaks can add blank ones to that.
        const int lines = 2 + int(rng.bounded(12));
        for (int i = 0; i < lines; ++i) {
            if (rng.bounded(5) == 0)
                input += QStringLiteral(" ");
            input += digests[int(rng.bounded(int(digests.size())))];
            input += separators[int(rng.bounded(int(separators.size())))];
            input += test::randomText(rng, QStringLiteral("xyXY "), 2);
            input += breaks[int(rng.bounded(int(breaks.size())))];
        }
        const QString expected = test::checksumReportByTheSteps(input);
        QVERIFY2(chksum(input) == expected, visible(input).constData());
    }
}

void SumCompareTest::largeListsByKeys_data()
{
    // Lists past 65,536 lines. Digests come from a pool (fewer digests than
    // lines: twins and larger groups), some lines write theirs in upper case,
    // names are drawn from `names` choices after a common prefix (few
    // choices: equal lines). The first line's digest sets the key length.
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("digestLength");
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<int>("distinct");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("upperEvery");
    QTest::addColumn<QString>("namePrefix");
    QTest::addColumn<int>("names");
    const QString hex = QStringLiteral("0123456789abcdef");
    const QString path = QStringLiteral(" md5:/home/user/data/file-");
    QTest::newRow("70,000 md5 lines, many twins")
        << hex << 32 << 32 << 60000 << 70000 << 0 << path << 1000000;
    QTest::newRow("upper-case digests join their twins")
        << hex << 32 << 32 << 50000 << 70000 << 3 << path << 1000000;
    // Four hex digits allow 65,536 keys for 70,000 lines, so single lines and small groups lie
    // mixed throughout the list.
    QTest::newRow("keys of 4: groups all over 70,000 lines")
        << hex << 32 << 4 << 70000 << 70000 << 0 << path << 1000000;
    QTest::newRow("digests tying on their first 9 units")
        << QStringLiteral("01") << 32 << 32 << 40000 << 70000 << 0 << path << 1000000;
    QTest::newRow("300,000 lines: batches sorted apart and merged")
        << hex << 32 << 32 << 200000 << 300000 << 3 << path << 1000;
    // With one name to choose from, lines with the same digest are equal throughout. Each of the
    // 2,000 digests comes up about 150 times.
    QTest::newRow("2,000 lines repeated over 300,000: batches merged early")
        << hex << 32 << 32 << 2000 << 300000 << 3 << path << 1;
    // One hex digit leaves 16 keys, so each group holds many thousands of lines, far more than a
    // batch boundary could keep together by chance.
    QTest::newRow("one key of 1 over 300,000 lines")
        << hex << 32 << 1 << 1000 << 300000 << 0 << path << 100;
    // Past 8 M units the report is written in parts side by side.
    QTest::newRow("keys of 2 over 10 M units: groups cut by no part")
        << hex << 32 << 2 << 100000 << 150000 << 0 << path << 1000000;
    QTest::newRow("18 M units in four parts: twins, singles, equal lines")
        << hex << 32 << 32 << 100000 << 150000 << 3 << path + QString(60, u'p') << 50;
    QTest::newRow("equal lines with long names in common")
        << hex << 32 << 32 << 20000 << 70000 << 5 << QStringLiteral(" md5:") + QString(300, u'n')
        << 3;
}

// Builds the list twice side by side: input as it is given to chksum, and shown with the digests
// as the report writes them. reportByKeys then works out the expected report from shown.
void SumCompareTest::largeListsByKeys()
{
    QFETCH(QString, digits);
    QFETCH(int, digestLength);
    QFETCH(int, keyLength);
    QFETCH(int, distinct);
    QFETCH(int, lines);
    QFETCH(int, upperEvery);
    QFETCH(QString, namePrefix);
    QFETCH(int, names);
    QRandomGenerator rng(quint32(distinct + keyLength));
    QStringList digests;
    for (int i = 0; i < distinct; ++i) {
        QString digest;
        for (int k = 0; k < digestLength; ++k)
            digest += digits.at(int(rng.bounded(int(digits.size()))));
        digests << digest;
    }

    // The first line sets the key length; it is a line of the list too.
    const QString first = QString(keyLength, u'0') + QStringLiteral(" md5:first");
    QString input = first;
    QStringList shown = {first};
    // Starts at 1 because the first line already counts towards lines.
    for (int i = 1; i < lines; ++i) {
        const QString digest = digests.at(int(rng.bounded(distinct)));
        const QString name = namePrefix + QString::number(rng.bounded(names));
        const bool upper = upperEvery > 0 && i % upperEvery == 0;
        input += QStringLiteral("\r\n") + (upper ? digest.toUpper() : digest) + name;
        // Expects the whole digest folded. Folding reaches only as far as the key, so rows with
        // upper-case digests need a keyLength equal to digestLength, as all of them have.
        shown << digest + name;
    }
    const QString got = chksum(input);
    const QString want = reportByKeys(shown, keyLength);
    QCOMPARE(got.size(), want.size());
    QVERIFY(got == want);
}

void SumCompareTest::sumLines_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result");
    const QString digest = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
    const QString line = digest + QStringLiteral(" md5:/tmp/a b");
    // An empty list gets the CR LF as well, so the result starts with an empty line, which the
    // report leaves out.
    QTest::newRow("line layout") << QString() << "/tmp/a b"
                                 << "\r\nd41d8cd98f00b204e9800998ecf8427e md5:/tmp/a b";
    QTest::newRow("appended after CR LF") << "x"
                                          << "/tmp/a b"
                                          << "x\r\n" + line;
    // The two spaces at the start go, but the one behind "x" stays in front of the CR LF: the list
    // is not trimmed at its end.
    QTest::newRow("spaces at the start go") << "  x "
                                            << "/tmp/a b"
                                            << "x \r\n" + line;
    QTest::newRow("TAB at the start stays") << "\tx"
                                            << "/tmp/a b"
                                            << "\tx\r\n" + line;
    // Spaces at the end belong to the file's name, so removing them would make the line name
    // another file.
    QTest::newRow("a name's spaces at its end stay") << "x"
                                                     << "/tmp/b  "
                                                     << "x\r\n" + digest + " md5:/tmp/b  ";
}

void SumCompareTest::sumLines()
{
    QFETCH(QString, list);
    QFETCH(QString, path);
    QFETCH(QString, result);
    // Two steps: sumLine joins digest and path with " md5:" between them, and appendSumLine puts
    // that line behind the list.
    const QString line = sumLine(QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"), path);
    QCOMPARE(appendSumLine(list, line), result);
}

void SumCompareTest::window()
{
    MainWindow window;
    window.show();
    // The format is chosen before any text is set, so the setText calls below are converted with
    // it and the result can be read from the lower pane at once.
    selectFormat(window, QStringLiteral("*sum compare"));
    QVERIFY(window.btAdd()->isEnabled());
    Pane *upper = window.text1();
    Pane *lower = window.text2();

    upper->setText(QStringLiteral("aa x\r\nAA y"));
    QCOMPARE(lower->text(), QStringLiteral("DIFF:\r\n\r\nOK:\r\naa y\r\naa x\r\n"));
    // Spaces only: nothing to convert, the report stays.
    upper->setText(QStringLiteral("   "));
    QCOMPARE(lower->text(), QStringLiteral("DIFF:\r\n\r\nOK:\r\naa y\r\naa x\r\n"));
    // One line: an empty report is written too.
    upper->setText(QStringLiteral("  aa x"));
    // Unlike the spaces above, a single line does count as input: its empty report replaces the
    // old one in the lower pane.
    QCOMPARE(lower->text(), QString());
}

void SumCompareTest::cli()
{
    // The input mixes LF and CR LF and ends in a break; the report uses CR LF throughout, and the
    // last break adds no line.
    const auto run = test::runCli({QStringLiteral("sumcompare")}, "bb x\nAA y\r\naa z\n");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("DIFF:\r\nbb x\r\n\r\nOK:\r\naa z\r\naa y\r\n"));

    // A list too short for a report is no error: the exit code is 0 and nothing is written.
    const auto single = test::runCli({QStringLiteral("sumcompare")}, "aa x\n");
    QCOMPARE(single.exitCode, 0);
    QVERIFY(single.out.isEmpty());
}

// Creates the application object before the tests run, which the widgets in window() need.
QTEST_MAIN(SumCompareTest)
#include "tst_sumcompare.moc"
