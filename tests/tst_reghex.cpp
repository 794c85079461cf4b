/*
 * Checks regHexEncode and regHexDecode against tables of exact text, then checks the two stream
 * classes against those same functions. The tables and the line layout test fix what the
 * whole-text functions give; the "InPieces" tests take that result as the expected value, so they
 * prove only that cutting the input changes nothing. A seeded random round trip joins encoder and
 * decoder, and the cliRoutes rows exercise the codec through command line arguments and bytes. In
 * the encoder's output the first line holds one byte after the header and continuation lines hold
 * up to 25.
 */
#include "codecs/reghex.h"
#include "text/codepage.h"
#include "text/stringkit.h"

#include "reference.h"
#include "streamsplit.h"
#include "testutil.h"

#include <QTest>

#include <string_view>

using namespace vorlix;
using namespace std::literals;
using vorlix::test::visible;

namespace {

// Units as they stand, NUL and lone surrogates included.
QString units(std::u16string_view s)
{
    // The size is passed because fromUtf16 would otherwise stop at the first NUL. A plain u""
    // literal is already cut there when it becomes a string_view, so text with a NUL inside needs
    // the sv suffix.
    return QString::fromUtf16(s.data(), qsizetype(s.size()));
}

} // namespace

namespace {

// The caller counts the units by hand: n must match the literal, as a larger value reads past it
// and a smaller one shortens the text. An escape such as \00 counts as three units.
QString utf16(const char16_t *s, qsizetype n)
{
    return QString::fromUtf16(s, n);
}

const QString header = QStringLiteral("\"Value\"=hex(7):");
const QString lineBreak = QStringLiteral(",\\\r\n  ");

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first, to fill the rows
// for the slot of the same name. A new test therefore has to be declared under Q_SLOTS, and its
// table must keep the matching name.
class RegHexTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void encode_data();
    void encode();
    void decodeInPieces_data();
    void decodeInPieces();
    void encodeInPieces_data();
    void encodeInPieces();
    void lineLayout();
    void decode_data();
    void decode();
    void encodeThenDecode();
    void cliRoutes_data();
    void cliRoutes();
};

// In these literals "\\r" is a backslash and an r, the escape the encoder turns into 0D, while
// "\r" is the control character itself. Both must give the same bytes.
void RegHexTest::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");

    QTest::newRow("one character: one byte on each line")
        << "A" << header + "41" + lineBreak + "00";
    QTest::newRow("multi-string with its two NULs")
        << "abc\\00\\00" << header + "61" + lineBreak + "00,62,00,63,00,00,00,00,00";
    // 16 characters are 32 bytes, listed as 1 + 25 + 6. The middle line ends with the high byte of
    // "c", so a break may fall between two characters but here does not split one.
    QTest::newRow("three lines of the example")
        << "0123456789abcdef"
        << header + "30" + lineBreak +
               "00,31,00,32,00,33,00,34,00,35,00,36,00,37,00,38,00,39,00,61,00,62,00,63,00" +
               lineBreak + "64,00,65,00,66,00";
    QTest::newRow("control escapes") << "\\r\\n\\t" << header + "0D" + lineBreak + "00,0A,00,09,00";
    QTest::newRow("control characters as they are")
        << "\r\n\t" << header + "0D" + lineBreak + "00,0A,00,09,00";
    QTest::newRow("escapes are case-sensitive") << "\\R" << header + "5C" + lineBreak + "00,52,00";
    QTest::newRow("truncated NUL escape") << "\\0" << header + "5C" + lineBreak + "00,30,00";
    QTest::newRow("backslash at the end") << "a\\" << header + "61" + lineBreak + "00,5C,00";
    // A backslash does not escape another one: the first stands for itself as 5C,00 and the second
    // joins the r to give 0D,00.
    QTest::newRow("doubled backslash before r")
        << "\\\\r" << header + "5C" + lineBreak + "00,0D,00";
    // The NUL escape takes exactly two zeros, so the third is the digit 30,00.
    QTest::newRow("NUL escape before a digit") << "\\000" << header + "00" + lineBreak + "00,30,00";
    QTest::newRow("UTF-16LE, not the code page")
        << "\u20ac\u0142" << header + "AC" + lineBreak + "20,42,01";
    QTest::newRow("surrogate pair is two code units")
        << "\U0001F600" << header + "3D" + lineBreak + "D8,00,DE";
    QTest::newRow("lone surrogate kept") << utf16(u"\xdc00", 1) << header + "00" + lineBreak + "DC";
}

void RegHexTest::encode()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(visible(regHexEncode(text)), visible(line));
}

// Around the 25-byte boundaries: every line but the last ends with ",\" and
// CR LF, continuation lines hold at most 25 bytes, the last line ends in a byte.
void RegHexTest::lineLayout()
{
    // The count hides the helper function of the same name inside this loop. It runs from 2 to 160
    // bytes, past several line boundaries.
    for (int units = 1; units <= 80; ++units) {
        const QString text(units, QChar(u'x'));
        const QString line = regHexEncode(text);
        QVERIFY(line.startsWith(header));
        const QStringList lines = line.sliced(header.size()).split(QStringLiteral("\r\n"));
        const int bytes = 2 * units;
        // One line for the first byte, then the rest in lines of 25, rounded up. With 26 bytes
        // that is 2 + 24 / 25 = 2 lines, the second exactly full and no empty one after it; with
        // 28 bytes it is 2 + 26 / 25 = 3.
        QCOMPARE(lines.size(), 2 + (bytes - 2) / 25);
        QCOMPARE(lines.first(), QStringLiteral("78,\\"));
        // Starts at 1 for the byte on the first line, which the loop skips.
        int listed = 1;
        for (int i = 1; i < lines.size(); ++i) {
            QString l = lines.at(i);
            QVERIFY2(l.startsWith(QStringLiteral("  ")), qPrintable(l));
            const bool last = i == lines.size() - 1;
            if (!last) {
                QVERIFY2(l.endsWith(QStringLiteral(",\\")), qPrintable(l));
                // Without dropping the ",\" here, the split below would yield the backslash as an
                // extra entry.
                l.chop(2);
            }
            const QStringList listedBytes = l.sliced(2).split(u',');
            QCOMPARE(listedBytes.size(), last ? bytes - listed : 25);
            for (const QString &b : listedBytes)
                QVERIFY2(b == QStringLiteral("78") || b == QStringLiteral("00"), qPrintable(l));
            listed += int(listedBytes.size());
        }
        QCOMPARE(listed, bytes);
    }
}

// The expected texts follow from pairing characters by position once the commas are gone. The
// pairs are bytes, two bytes make a UTF-16LE unit, and a byte left over at the end of the buffer
// is dropped.
void RegHexTest::decode_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("text");

    QTest::newRow("encoder's output") << header + "41" + lineBreak + "00,42,00"
                                      << "AB";
    QTest::newRow("other name and type") << "\"Path\"=hex(2):41,00"
                                         << "A";
    QTest::newRow("type 0") << "\"x\"=hex(0):41,00"
                            << "A";
    QTest::newRow("hex: form") << "\"x\"=hex:48,00,69,00"
                               << "Hi";
    QTest::newRow("header in any case") << "\"x\"=HEX(7):48,00,69,00"
                                        << "Hi";
    QTest::newRow("hex: in any case") << "Hex:48,00"
                                      << "H";
    QTest::newRow("bare byte list") << "41,00,42,00"
                                    << "AB";
    QTest::newRow("odd number of bytes gets a zero high byte") << "41,00,42"
                                                               << "AB";
    QTest::newRow("digits of either case") << "hex:4a,00,4B,00"
                                           << "JK";
    // The result holds escapes as visible text, a backslash and its letters or zeros, not the
    // control characters.
    QTest::newRow("controls always as escapes") << "hex:00,00,0d,00,0a,00,09,00"
                                                << "\\00\\r\\n\\t";
    QTest::newRow("other controls as they are") << "hex:01,00,1f,00"
                                                << "\u0001\u001f";
    QTest::newRow("UTF-16LE code units") << "hex:ac,20,42,01"
                                         << "\u20ac\u0142";
    QTest::newRow("surrogate pair") << "hex:3d,d8,00,de"
                                    << "\U0001F600";
    QTest::newRow("lone surrogate") << "hex:00,d8" << utf16(u"\xd800", 1);
    QTest::newRow("continuation lines joined") << header + "48,\\\r\n  00,69,\\\r\n  00"
                                               << "Hi";
    // The list starts after the first "):". The second one is a pair without hex digits, so it
    // reads as 0 and, with the padding byte, adds a NUL unit.
    QTest::newRow("a later \"):\" is data") << "hex(7):41,00):"
                                            << "A\\00";
    QTest::newRow("hex( wins over an earlier hex:") << "hex:hex(1):41,00"
                                                    << "A";
    // The rounding of the buffer size: h + 1 bytes, h = L / 2 half to even.
    QTest::newRow("L = 1 gives nothing") << "hex:4"
                                         << "";
    // h = 1.5 rounds to 2, so there are 3 bytes: 41, 04 and a zero. The first two form U+0441 and
    // the third is dropped.
    QTest::newRow("L = 3 keeps the lone digit as a high byte") << "hex:414"
                                                               << "\u0441";
    // h = 2.5 rounds down to 2, which leaves room for 41, 00 and the lone 04. That last byte has
    // no partner and is lost.
    QTest::newRow("L = 5 drops the unpaired byte") << "hex:41004"
                                                   << "A";
    // h = 3.5 rounds up to 4, giving the 5 bytes 41, 00, 42, 00, 00, of which the first four make
    // "AB".
    QTest::newRow("L = 7 pads with a zero byte") << "hex:4100420"
                                                 << "AB";
    // Pieces: TAB skipped inside a piece but counted, other non-hex ends it.
    QTest::newRow("TAB inside a piece") << "hex:4\t,1"
                                        << "\u0104";
    // The two TABs form a pair of their own that reads as 0, so the bytes are 41, 00, 42, 00.
    QTest::newRow("TABs shift the pairing") << "hex:41\t\t4200"
                                            << "AB";
    QTest::newRow("piece starting with non-hex is 0") << "hex:G1,00,41,00"
                                                      << "\\00A";
    QTest::newRow("non-hex second character keeps the first") << "hex:1G,00"
                                                              << "\u0001";
    // Bad input.
    QTest::newRow("no bytes after the header") << header << "";
    QTest::newRow("empty value lines") << header + "\\\r\n  \r\n  "
                                       << "";
    // With no "):" the header is read as digits too. The pairs from "V to x( give four zeros, "7:"
    // gives 07, then 41 and 00 follow, which puts U+4107 in the third unit.
    QTest::newRow("hex( without ): reads the whole text")
        << "\"V\"=hex(7:41,00" << utf16(u"\\00\\00\u4107\\00", 10);
    QTest::newRow("hex( without ): ignores a later hex:")
        << "hex(hex:41,00" << utf16(u"\\00\\00A", 7);
    // The foreign character still takes a place and shifts the pairing: it pairs with the 4 and
    // reads as 0, then "10" gives 10, and the unit is U+1000.
    QTest::newRow("characters outside the code page read as 0")
        << "hex:\u01424100" << utf16(u"\u1000", 1);
    // The emoji is two UTF-16 units, hence a full pair worth one zero byte, and 41 becomes a high
    // byte.
    QTest::newRow("surrogate pair in the digits read as 0")
        << "hex:\U0001F60041,00" << utf16(u"\u4100\\00", 4);
}

void RegHexTest::decode()
{
    QFETCH(QString, line);
    QFETCH(QString, text);
    QCOMPARE(visible(regHexDecode(line)), visible(text));
}

// Encode then decode gives the text back with NUL, CR, LF and TAB as escapes.
void RegHexTest::encodeThenDecode()
{
    // The fixed seed repeats the same 500 texts on each run, so a failure can be reproduced.
    QRandomGenerator rng(0x5EED0034);
    const QString alphabet = QStringLiteral("\\\\\\0rntRN aZ,:()\r\n\t\u20ac\u00ff\u0142") +
                             utf16(u"\0\xd83d\xde00\xdc00", 4);
    for (int round = 0; round < 500; ++round) {
        QString text = vorlix::test::randomText(rng, alphabet, 60);
        // Keeps empty text away from the encoder; this test says nothing about that case.
        if (text.isEmpty())
            text = QStringLiteral("x");
        const QString back = regHexDecode(regHexEncode(text));
        // The text itself is not the expected value: a raw TAB is encoded as 09,00 and comes back
        // as the two characters \t.
        QVERIFY2(back == vorlix::test::regHexTextAfterRoundTrip(text),
                 visible(text) + " gave " + visible(back));
    }
}

void RegHexTest::cliRoutes_data()
{
    vorlix::test::addCliColumns();
    QTest::newRow("decode trims the upper pane")
        << QStringList{QStringLiteral("reghex")} << QByteArray("  hex:48,00,69,00  ")
        << QByteArray("Hi");
    QTest::newRow("escapes whatever the option")
        << QStringList{QStringLiteral("reghex"), QStringLiteral("--no-escape")}
        << QByteArray("hex:00,00,0d,00") << QByteArray("\\00\\r");
    // The single space must come out as 20,00, which shows that encoding does not trim its input
    // the way decoding does.
    QTest::newRow("encode takes the whole lower pane")
        << QStringList{QStringLiteral("reghex"), QStringLiteral("--encode")} << QByteArray(" ")
        << QByteArray("\"Value\"=hex(7):20,\\\r\n  00");
}

void RegHexTest::cliRoutes()
{
    vorlix::test::verifyCliRow();
}

void RegHexTest::decodeInPieces_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("export line") << units(u"\"Value\"=hex(7):41,\\\r\n  00,62,00");
    QTest::newRow("hex: line") << units(u"x=hex:48,00,69,00");
    QTest::newRow("header of either case") << units(u"HeX(2):41,00");
    QTest::newRow("hex( without ):") << units(u"hex(41,00");
    // The later hex( wins, so the result is "C" and not "A". A stream that gave out text on seeing
    // "hex:" would fail here.
    QTest::newRow("hex( after hex:") << units(u"hex:41,00,hex(7):43,00");
    // The closing hex( has no "):" after it, so the text is read whole, even the part before
    // "hex:".
    QTest::newRow("hex( after hex:, no ):") << units(u"hex:41,0,hex(");
    QTest::newRow("second hex: ignored") << units(u"hex:41,hex:42");
    QTest::newRow("bare list, odd bytes") << units(u"41,00,42");
    QTest::newRow("odd digits") << units(u"41,0,4");
    QTest::newRow("TAB inside a piece") << units(u"4\t1,00,0");
    QTest::newRow("controls as escapes") << units(u"00,00,0d,00,0a,00,09,00");
    QTest::newRow("almost a header") << units(u"he x:hex):(hex");
    QTest::newRow("CR run, NUL, lone surrogate") << units(u"\r\r\r41\0\xD800"sv);
}

// A line fed in pieces, wherever it is cut, gives what it gives whole.
void RegHexTest::decodeInPieces()
{
    QFETCH(QString, line);
    // The lambda builds a new stream at each call, so no state need carry over from one split to
    // another.
    test::everySplitGives([] { return RegHexDecodeStream(); }, line, regHexDecode(line));
}

void RegHexTest::encodeInPieces_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("one character") << units(u"A");
    QTest::newRow("escapes") << units(u"\\00\\r\\n\\t");
    QTest::newRow("escapes cut short") << units(u"\\0x\\q\\0\\");
    // 23 characters are 46 bytes, listed as 1 + 25 + 20, so cuts fall on both sides of the break
    // after "c".
    QTest::newRow("line of 25 bytes") << units(u"0123456789abcdefghijklm");
    QTest::newRow("NUL, CR run, surrogates") << units(u"\0\r\r\xD83D\xDE00\xDC00"sv);
}

void RegHexTest::encodeInPieces()
{
    QFETCH(QString, plain);
    test::everySplitGives([] { return RegHexEncodeStream(); }, plain, regHexEncode(plain));
}

// Supplies main() without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(RegHexTest)
#include "tst_reghex.moc"
