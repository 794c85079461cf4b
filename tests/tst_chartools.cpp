/*
 * Tests the text tools that count, change case, trim and reverse, by direct calls, through the
 * route table, through the window and through the vorlix-cli program. Fixed rows hold the edge
 * cases of white space, line breaks and surrogate pairs. Random texts are checked against slow but
 * simple reference versions made from Qt's splitting and UCS-4 conversion, which share no code
 * path with the tools called here. The upper text is the input when decoding and the lower one
 * when encoding, and the two directions differ in whether surrounding spaces are trimmed first.
 */
#include "app/mainwindow.h"
#include "app/pane.h"
#include "core/routes.h"
#include "text/stringkit.h"
#include "tools/chartools.h"

#include "testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace vorlix;
using vorlix::test::visible;

namespace {

// Runs one format as the window's dispatch does; an empty input gives nullopt.
std::optional<QString> run(Format format, Direction direction, const QString &upper,
                           const QString &lower, bool escape)
{
    // The format's numeric value is the index, so the route table must keep the order of the enum.
    const auto result = runRoute(routes()[size_t(format)], direction, upper, lower, escape, {});
    // An empty input and an empty result are different things: the first gives nullopt, the second
    // an empty string, as three tabs do when trimmed.
    if (!result)
        return std::nullopt;
    return result->text;
}

QString spaces(qsizetype n)
{
    return QString(n, u' ');
}

QString report(int lines, int words, int chars)
{
    // Numbers go in as plain decimal without group separators. The three lines are parted by CR
    // LF, with none after the last.
    return QStringLiteral("lines\t%1\r\nwords\t%2\r\nchars\t%3").arg(lines).arg(words).arg(chars);
}

// An astral character (U+1F600) as its surrogate pair.
const QString grin = QString::fromUcs4(U"\U0001F600");
// A capital and small letter outside the basic plane, D801 DC00 and D801 DC28, so a case mapping
// that looks at single units would miss them.
const QString deseretCapital = QString::fromUcs4(U"\U00010400");
const QString deseretSmall = QString::fromUcs4(U"\U00010428");

// Random text of whole characters: letters, whitespace and surrogate pairs.
QString randomChars(QRandomGenerator &rng, int maxChars)
{
    // Surrogate pairs are one piece and never come apart, so the text is valid UTF-16. Five of the
    // ten pieces are white space, which makes runs of it and mixed line breaks common.
    static const QStringList pieces = {
        QStringLiteral("a"),  QStringLiteral("B"),   QStringLiteral(" "),    QStringLiteral("\t"),
        QStringLiteral("\r"), QStringLiteral("\n"),  QStringLiteral("\r\n"), grin,
        deseretCapital,       QString(QChar(0x00E9))};
    // From 0 to maxChars pieces, so the text may be empty; since some pieces are two units long,
    // it may also have up to twice maxChars units.
    const int n = int(rng.bounded(maxChars + 1));
    QString s;
    for (int i = 0; i < n; ++i)
        s += pieces.at(int(rng.bounded(int(pieces.size()))));
    return s;
}

// Collapse by splitting: the words between runs of `blank`, joined by one space.
QString collapseReference(const QString &s, const QString &blankClass)
{
    // The class goes into a regular expression, so callers pass it with regex escapes. Skipping
    // empty parts is what removes blanks at both ends: " a\t b " gives "a b".
    return s.split(QRegularExpression(QStringLiteral("[%1]+").arg(blankClass)), Qt::SkipEmptyParts)
        .join(u' ');
}

// Reverse by code point through UCS-4.
QString reverseReference(QString s, bool escape)
{
    // CRs go before the reversal and come back after it, otherwise a CR LF would turn into LF CR.
    // For "a\rb\nc" the steps are "ab\nc", "c\nba" and "c\r\nba".
    if (!escape)
        s.remove(u'\r');
    // In UCS-4 a surrogate pair is one element, so reversing the list cannot swap its halves.
    QList<uint> ucs4 = s.toUcs4();
    std::reverse(ucs4.begin(), ucs4.end());
    QString out =
        QString::fromUcs4(reinterpret_cast<const char32_t *>(ucs4.constData()), ucs4.size());
    if (!escape)
        out.replace(u'\n', QStringLiteral("\r\n"));
    return out;
}

// One vorlix-cli run on UTF-8 text; the result decoded again.
QString cliText(const QStringList &args, const QString &input)
{
    // A failed run leaves a warning with the arguments, the exit code and the error output, and
    // what was written is still returned for the comparison.
    const auto r = vorlix::test::runCli(args, input.toUtf8());
    if (r.exitCode != 0)
        qWarning() << "vorlix-cli" << args << "exit" << r.exitCode << r.err;
    return QString::fromUtf8(r.out);
}

} // namespace

// Has no fields, so the tests share nothing but the constants above and may run singly or in any
// order.
class CharToolsTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void normalise_data();
    void normalise();
    void collapseMatchesSplitting();
    void count_data();
    void count();
    void caseMapping_data();
    void caseMapping();
    void trim_data();
    void trim();
    void reverse_data();
    void reverse();
    void reverseMatchesCodePointOrder();
    void reversePairsAtEveryPosition();
    void reverseEncodeDirection_data();
    void reverseEncodeDirection();
    void reverseThroughWindow();
    void cli_data();
    void cli();
    void cliReverseTwiceGivesTextBack();
    void cliCountMatchesSplitting();
    void cliTrimLeavesWordsInPlace();
};

void CharToolsTest::normalise_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Runs of space, tab, CR and LF in any mix become one space, and those at the ends vanish.
    QTest::newRow("tab, line break and runs collapse, ends go") << "a\t b  \r\n  c "
                                                                << "a b c";
    QTest::newRow("whitespace only") << " \t\r\n \r"
                                     << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("no whitespace untouched") << "abc"
                                             << "abc";
    // U+00A0 is kept as a character and also does not merge with the plain space after it.
    QTest::newRow("no-break space is no whitespace") << "a\u00A0 b"
                                                     << "a\u00A0 b";
    QTest::newRow("run the chain of replacements left as two") << "x" + spaces(456719) + "y"
                                                               << "x y";
    QTest::newRow("two million spaces") << "x" + spaces(2000000) + "y"
                                        << "x y";
    // 600002 white space characters of all four kinds in a single run, which must still come down
    // to one space.
    QTest::newRow("long mixed run") << "x" + QString(300000, u'\t') + "\r\n" + spaces(300000) + "y"
                                    << "x y";
}

void CharToolsTest::normalise()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(visible(trimWS(text)), visible(expected));
    // Without the escape option, "Text Trim Spaces" is the same normaliser.
    QCOMPARE(visible(trimSpaces(text, false)), visible(expected));
}

void CharToolsTest::collapseMatchesSplitting()
{
    QRandomGenerator rng(4711);
    for (int i = 0; i < 3000; ++i) {
        // Every tenth text may have 400 pieces, the others up to 40.
        const QString s = randomChars(rng, i % 10 == 0 ? 400 : 40); // some span many groups
        QCOMPARE(visible(trimWS(s)), visible(collapseReference(s, QStringLiteral(" \\t\\r\\n"))));
        // With the escape option on, CR and LF count as ordinary characters. In "a  \r\n  b" the
        // break is a part of its own between blanks and comes out with one space on each side.
        QCOMPARE(visible(trimSpaces(s, true)),
                 visible(collapseReference(s, QStringLiteral(" \\t"))));
    }
}

void CharToolsTest::count_data()
{
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two spaces between words") << "one two  three\r\nfour" << report(2, 4, 20);
    // Lines are the number of LFs plus one. Three LFs make four lines, the last one empty, and the
    // eight characters include every CR and LF.
    QTest::newRow("trailing break starts an empty line") << "a\r\nb\r\n\r\n" << report(4, 2, 8);
    QTest::newRow("chars see the leading space") << " a b \r\n" << report(2, 2, 7);
    // The word count does not fall below 1. A tab also counts as input, while a text of spaces
    // alone would not reach the tool.
    QTest::newRow("no words still one word") << "\t" << report(1, 1, 1);
    QTest::newRow("spaces around one word") << "  x  " << report(1, 1, 5);
    // The CR neither ends a line nor parts words, so b, CR and c are one word and the counts are
    // two lines and two words.
    QTest::newRow("lone LF is a line, lone CR is not") << "a\nb\rc" << report(2, 2, 5);
    QTest::newRow("long run of spaces is one gap")
        << "x" + spaces(456719) + "y" << report(1, 2, 456721);
    QTest::newRow("astral character counts its two code units") << grin << report(1, 1, 2);
    // Each repeat is three characters, so 3703701 in all. The LF after the last word opens one
    // more line than there are words.
    QTest::newRow("large counts in plain decimal")
        << QStringLiteral("w\r\n").repeated(1234567) << report(1234568, 1234567, 3703701);
}

void CharToolsTest::count()
{
    QFETCH(QString, upper);
    QFETCH(QString, expected);
    // The result is dereferenced unchecked, so each row needs an input with something besides
    // spaces.
    QCOMPARE(visible(*run(Format::Count, Direction::Decode, upper, {}, true)), visible(expected));
}

void CharToolsTest::caseMapping_data()
{
    // The format travels as an int and is cast back in the test.
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("expected");
    const int lower = int(Format::Lower);
    const int upper = int(Format::Upper);
    QTest::newRow("lower keeps leading spaces") << lower << "  ABC"
                                                << "  abc";
    QTest::newRow("upper keeps spaces and breaks") << upper << " a\r\nb\t "
                                                   << " A\r\nB\t ";
    // Unicode's full lower-case mapping of U+0130 is an i followed by a combining dot; the tool
    // gives the i alone, so the character count stays the same.
    QTest::newRow("lower: dotted capital I is one i") << lower << "\u0130x"
                                                      << "ix";
    // Full upper-casing would turn the sharp s into SS. It is expected to stay, which keeps the
    // length.
    QTest::newRow("upper: sharp s stays") << upper << "stra\u00DFe"
                                          << "STRA\u00DFE";
    QTest::newRow("lower: astral letter") << lower << deseretCapital + "A" << deseretSmall + "a";
    QTest::newRow("upper: astral letter") << upper << deseretSmall << deseretCapital;
    QTest::newRow("characters without case") << upper << "1+\u20AC"
                                             << "1+\u20AC";
}

void CharToolsTest::caseMapping()
{
    QFETCH(int, format);
    QFETCH(QString, upper);
    QFETCH(QString, expected);
    QCOMPARE(visible(*run(Format(format), Direction::Decode, upper, {}, true)), visible(expected));
}

void CharToolsTest::trim_data()
{
    QTest::addColumn<QString>("upper");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("expected");
    const QString sample = QStringLiteral("a\t b  \r\n  c ");
    QTest::newRow("escape cleared: one line") << sample << false << "a b c";
    // Blanks around the break shrink to one space on each side, but the break itself stays, and
    // the space at the very end goes.
    QTest::newRow("escape ticked: lines stay, a space each side") << sample << true << "a b \r\n c";
    // Tabs alone are not an empty input, so the tool does run and its result is an empty string.
    QTest::newRow("only tabs") << "\t\t\t" << true << "";
    QTest::newRow("leading spaces reach the tool") << "   a" << true << "a";
    QTest::newRow("escape ticked: blank lines stay") << "a\r\n\r\nb" << true << "a\r\n\r\nb";
    QTest::newRow("escape ticked: long run") << "x" + spaces(456719) + "\t\ty" << true << "x y";
    QTest::newRow("escape ticked: leading break stays") << "\r\n  a" << true << "\r\n a";
}

void CharToolsTest::trim()
{
    QFETCH(QString, upper);
    QFETCH(bool, escape);
    QFETCH(QString, expected);
    QCOMPARE(visible(*run(Format::Trim, Direction::Decode, upper, {}, escape)), visible(expected));
}

void CharToolsTest::reverse_data()
{
    QTest::addColumn<QString>("upper");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("expected");
    QTest::newRow("escape cleared: lines reversed, CR LF breaks")
        << "ab\r\ncd" << false << "dc\r\nba";
    // With the option on, CR and LF are reversed like other characters, so their order flips.
    QTest::newRow("escape ticked: CR LF comes out LF CR") << "ab\r\ncd" << true << "dc\n\rba";
    QTest::newRow("surrounding spaces trimmed first") << "  abc  " << true << "cba";
    QTest::newRow("escape cleared: trailing break comes first") << "a\r\n" << false << "\r\na";
    QTest::newRow("escape ticked: trailing break comes first") << "a\r\n" << true << "\n\ra";
    // All CRs are dropped first and each LF gets a CR after the reversal, so the lone CR is lost
    // and the lone LF becomes a full break.
    QTest::newRow("escape cleared: lone CR dropped, lone LF gets CR")
        << "a\rb\nc" << false << "c\r\nba";
    QTest::newRow("single character") << "x" << true << "x";
    QTest::newRow("single line break, escape cleared") << "\r\n" << false << "\r\n";
    QTest::newRow("surrogate pair stays in order") << "a" + grin + "b" << true << "b" + grin + "a";
    QTest::newRow("two astral characters swap whole")
        << grin + deseretCapital << true << deseretCapital + grin;
    // The CR is removed before pairs are looked for. The two halves then stand side by side and
    // are treated as one character.
    QTest::newRow("pair split by a dropped CR joins")
        << QString(grin.at(0)) + "\r" + grin.at(1) << false << grin;
    // Here the CR stays between the halves, so each is a character of its own and they change
    // places.
    QTest::newRow("pair split by a kept CR stays two halves")
        << QString(grin.at(0)) + "\r" + grin.at(1) << true
        << QString(grin.at(1)) + "\r" + grin.at(0);
    QTest::newRow("lone low surrogate is one character")
        << "a" + QString(grin.at(1)) + "b" << true << "b" + QString(grin.at(1)) + "a";
    QTest::newRow("lone high surrogate is one character")
        << "a" + QString(grin.at(0)) + "b" << true << "b" + QString(grin.at(0)) + "a";
}

void CharToolsTest::reverse()
{
    QFETCH(QString, upper);
    QFETCH(bool, escape);
    QFETCH(QString, expected);
    QCOMPARE(visible(*run(Format::Reverse, Direction::Decode, upper, {}, escape)),
             visible(expected));
}

void CharToolsTest::reverseMatchesCodePointOrder()
{
    QRandomGenerator rng(1234);
    for (int i = 0; i < 3000; ++i) {
        const QString s = randomChars(rng, 30);
        for (const bool escape : {true, false}) {
            // Calls the tool directly, so nothing is trimmed and the reference can take the text
            // as it stands.
            const QString r = reverseText(s, escape);
            QCOMPARE(visible(r), visible(reverseReference(s, escape)));
            // The input holds only whole pairs, so any invalid output means a pair was torn or
            // turned round.
            QVERIFY(r.isValidUtf16());
        }
        // Only with the option on is the reversal its own inverse. With it off, lone CRs are lost
        // and lone LFs gain a CR.
        QCOMPARE(visible(reverseText(reverseText(s, true), true)), visible(s));
    }
}

// Long runs without a surrogate are passed over in blocks: a pair (or two
// side by side) at any position of a text, block edges included, comes out
// whole and in order.
void CharToolsTest::reversePairsAtEveryPosition()
{
    const QString grin = QStringLiteral("\U0001F600");
    for (const qsizetype size : {qsizetype(70), qsizetype(200)}) {
        // Leaves room for two pairs, four units, at each position.
        for (qsizetype at = 0; at + 4 <= size; ++at) {
            for (const int pairs : {1, 2}) {
                QString s(size, u'a');
                // A pair is two units and replaces two letters, so the length stays at size and
                // the second pair directly follows the first.
                for (int k = 0; k < pairs; ++k)
                    s.replace(at + 2 * k, 2, grin);
                const QString r = reverseText(s, true);
                // Compared by hand so that the message, with the position in it, is built only for
                // a failure; the loops make 528 cases.
                if (r != reverseReference(s, true))
                    QFAIL(qPrintable(
                        QStringLiteral("%1 pair(s) at %2 of %3").arg(pairs).arg(at).arg(size)));
            }
        }
    }
}

void CharToolsTest::reverseEncodeDirection_data()
{
    QTest::addColumn<QString>("lower");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("expected");
    QTest::newRow("escape cleared") << "ab\r\ncd" << false << "dc\r\nba";
    QTest::newRow("escape ticked") << "ab\r\ncd" << true << "dc\n\rba";
    // Only the decode direction trims. Here the two trailing spaces come out in front and the
    // leading one at the end.
    QTest::newRow("spaces are not trimmed") << " ab  " << true << "  ba ";
    // The same text in the decode direction would count as empty and give no result.
    QTest::newRow("only spaces are converted") << "   " << true << "   ";
    QTest::newRow("surrogate pair stays in order") << grin + "x" << false << "x" + grin;
}

void CharToolsTest::reverseEncodeDirection()
{
    QFETCH(QString, lower);
    QFETCH(bool, escape);
    QFETCH(QString, expected);
    // The upper pane's text plays no part in this direction.
    QCOMPARE(visible(*run(Format::Reverse, Direction::Encode, QStringLiteral("zz"), lower, escape)),
             visible(expected));
    // With nothing in the lower text there is no input, even though the upper one is filled.
    QVERIFY(!run(Format::Reverse, Direction::Encode, QStringLiteral("zz"), {}, escape));
}

void CharToolsTest::reverseThroughWindow()
{
    // The format leaves the direction free; the lower pane reverses into the
    // upper one untrimmed, and the escape option re-runs it at once.
    MainWindow w;
    // The widgets are looked up by object name; the check after the lookups stops the test before
    // a missing one is used.
    auto *coFormat = w.findChild<QComboBox *>(QStringLiteral("coFormat"));
    auto *ckHex = w.findChild<QCheckBox *>(QStringLiteral("ckHex"));
    auto *ckEscape = w.findChild<QCheckBox *>(QStringLiteral("ckEscape"));
    auto *text1 = w.findChild<Pane *>(QStringLiteral("Text1"));
    auto *text2 = w.findChild<Pane *>(QStringLiteral("Text2"));
    QVERIFY(coFormat && ckHex && ckEscape && text1 && text2);
    coFormat->setCurrentIndex(coFormat->findText(QStringLiteral("Text Reverse")));
    QVERIFY(ckHex->isEnabled());
    // Unticked means the encode direction, in which the lower pane has to accept text.
    ckHex->setChecked(false);
    QVERIFY(!text2->isReadOnly());
    // Has a space at each end, a line break and a surrogate pair, so one text shows trimming,
    // break handling and pair order together.
    text2->setText(QStringLiteral(" ab\r\n") + grin + QStringLiteral(" "));
    QCOMPARE(visible(text1->text()),
             visible(QStringLiteral(" ") + grin + QStringLiteral("\n\rba ")));
    // No text is set after this: the option alone must run the conversion again on what the lower
    // pane holds.
    ckEscape->setChecked(false);
    QCOMPARE(visible(text1->text()),
             visible(QStringLiteral(" ") + grin + QStringLiteral("\r\nba ")));
    // Two spaces look the same reversed, but their arrival shows they were converted and not taken
    // for an empty input.
    text2->setText(QStringLiteral("  "));
    QCOMPARE(visible(text1->text()), visible(QStringLiteral("  ")));
    // Back in the decode direction the upper pane is trimmed first.
    ckHex->setChecked(true);
    text1->setText(QStringLiteral(" xy "));
    QCOMPARE(visible(text2->text()), visible(QStringLiteral("yx")));
}

void CharToolsTest::cli_data()
{
    vorlix::test::addCliColumns();
    QTest::newRow("count") << QStringList{"count"} << QByteArray("one two  three\r\nfour")
                           << QByteArray("lines\t2\r\nwords\t4\r\nchars\t20");
    QTest::newRow("trim --no-escape") << QStringList{"trim", "--no-escape"}
                                      << QByteArray("a\t b  \r\n  c ") << QByteArray("a b c");
    // Without an argument the escape option is on, so the break survives.
    QTest::newRow("trim keeps lines by default")
        << QStringList{"trim"} << QByteArray("a\t b  \r\n  c ") << QByteArray("a b \r\n c");
    // The four bytes F0 9F 98 80 are one character in UTF-8 and must come out in the same order,
    // in front of the LF CR.
    QTest::newRow("reverse --encode")
        << QStringList{"reverse", "--encode"} << QByteArray(" ab\r\n\xF0\x9F\x98\x80")
        << QByteArray("\xF0\x9F\x98\x80\n\rba ");
    QTest::newRow("reverse --encode --no-escape")
        << QStringList{"reverse", "--encode", "--no-escape"} << QByteArray("ab\r\ncd")
        << QByteArray("dc\r\nba");
    QTest::newRow("lower sees the leading spaces")
        << QStringList{"lower"} << QByteArray("  AB\xC3\x89\xF0\x90\x90\x80\r\n")
        << QByteArray("  ab\xC3\xA9\xF0\x90\x90\xA8\r\n");
    // The literals are split because an e or E straight after \x9F would be read as a further hex
    // digit.
    QTest::newRow("upper leaves sharp s") << QStringList{"upper"}
                                          << QByteArray(" stra\xC3\x9F"
                                                        "e ")
                                          << QByteArray(" STRA\xC3\x9F"
                                                        "E ");
    // Surrounding spaces decide whether there is an input at all. Nothing is left here, so no
    // report is written, not even one with zeros.
    QTest::newRow("count of spaces only writes nothing")
        << QStringList{"count"} << QByteArray("   ") << QByteArray();
}

void CharToolsTest::cli()
{
    vorlix::test::verifyCliRow();
}

void CharToolsTest::cliReverseTwiceGivesTextBack()
{
    // Through the real program, so a pair broken anywhere between stdin and
    // stdout shows as U+FFFD and the texts differ.
    QRandomGenerator rng(20261222);
    for (int i = 0; i < vorlix::test::randomCases(250); ++i) {
        // The x at the end makes sure that the input is never empty.
        const QString s = randomChars(rng, 30) + QStringLiteral("x");
        const QString once = cliText({QStringLiteral("reverse")}, s);
        // The first run trims the spaces at both ends and then reverses. Its output starts with
        // the x and ends with the first character of the text that is no space, so the second run
        // finds nothing to trim and gives back the trimmed text.
        QCOMPARE(visible(cliText({QStringLiteral("reverse")}, once)), visible(trimSpaces32(s)));

        const QStringList encode = {QStringLiteral("reverse"), QStringLiteral("--encode")};
        // Encoding does not trim, so two runs must return the text exactly, outer spaces included.
        QCOMPARE(visible(cliText(encode, cliText(encode, s))), visible(s));

        // Without escaping the CRs go and every LF comes back as CR LF.
        const QStringList plain = {QStringLiteral("reverse"), QStringLiteral("--encode"),
                                   QStringLiteral("--no-escape")};
        QString lines = s;
        // This is the form the text settles into: the first run has already written each LF as CR
        // LF, and the second drops those CRs and puts them back.
        lines.remove(u'\r').replace(u'\n', QStringLiteral("\r\n"));
        QCOMPARE(visible(cliText(plain, cliText(plain, s))), visible(lines));
    }
}

void CharToolsTest::cliCountMatchesSplitting()
{
    QRandomGenerator rng(77);
    for (int i = 0; i < vorlix::test::randomCases(300); ++i) {
        const QString s = randomChars(rng, 30);
        const QString out = cliText({QStringLiteral("count")}, s);
        // A text that is empty or all spaces never reaches the tool, so the report cannot be
        // expected for it.
        if (trimSpaces32(s).isEmpty()) {
            QCOMPARE(out, QString()); // empty input: nothing written
            continue;
        }
        QString noCr = s;
        noCr.remove(u'\r'); // a CR is no gap between words
        const qsizetype words =
            noCr.split(QRegularExpression(QStringLiteral("[ \\t\\n]+")), Qt::SkipEmptyParts).size();
        // Lines are LFs plus one, words at least one, and characters are the UTF-16 units of the
        // untouched text, outer spaces and CRs included.
        QCOMPARE(visible(out), visible(report(int(s.count(u'\n')) + 1,
                                              int(std::max<qsizetype>(words, 1)), int(s.size()))));
    }
}

void CharToolsTest::cliTrimLeavesWordsInPlace()
{
    QRandomGenerator rng(31337);
    const QRegularExpression anyWhitespace(QStringLiteral("[ \\t\\r\\n]+"));
    for (int i = 0; i < vorlix::test::randomCases(300); ++i) {
        // The closing a keeps the input from being empty.
        const QString s = randomChars(rng, 30) + QStringLiteral("a");
        const QString kept = cliText({QStringLiteral("trim")}, s);
        const QString flat = cliText({QStringLiteral("trim"), QStringLiteral("--no-escape")}, s);
        QCOMPARE(visible(flat), visible(collapseReference(s, QStringLiteral(" \\t\\r\\n"))));
        // With escaping the lines stay: the same words, only spaces changed.
        QVERIFY2(!kept.contains(u'\t') && !kept.contains(QStringLiteral("  ")) &&
                     !kept.startsWith(u' ') && !kept.endsWith(u' '),
                 visible(kept));
        // Counting CR and LF apart shows that lone ones are kept as well as full breaks.
        QCOMPARE(kept.count(u'\r'), s.count(u'\r'));
        QCOMPARE(kept.count(u'\n'), s.count(u'\n'));
        // Splitting both texts at any white space leaves only the words, which must be the same
        // and in the same order.
        QCOMPARE(kept.split(anyWhitespace, Qt::SkipEmptyParts),
                 s.split(anyWhitespace, Qt::SkipEmptyParts));
    }
}

// The window test needs the application object this macro creates; the command line tests start
// the program themselves.
QTEST_MAIN(CharToolsTest)
#include "tst_chartools.moc"
