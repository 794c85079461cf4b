/*
 * Checks the two directions of a hex converter for byte signatures: decoding turns digit pairs
 * into characters, and encoding turns characters and backslash escapes back into lower-case
 * digits, while brace runs and signature syntax are copied. Tables fix the results for whole
 * texts, and loops over bytes and random texts check that the directions undo each other and that
 * ignored characters do not matter. The stream classes are then held to the results of the
 * whole-text functions, so an error shared by both shows only in the tables. The last tests cover
 * the command line and the reader that tells encoded characters from copied ones.
 */
#include "codecs/hexsig.h"
#include "text/codepage.h"
#include "text/stringkit.h"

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
    // The explicit length keeps NULs inside the text. A caller with a NUL must pass an sv literal,
    // since a plain literal would already end at its first NUL when turned into a view.
    return QString::fromUtf16(s.data(), qsizetype(s.size()));
}

} // namespace

class HexSigTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void everyByteRoundTrips();
    void randomPairsRoundTrip();
    void encoderDropsLineBreaksFirst();
    void decoderDropsSpacesFirst();
    void decodeInPieces_data();
    void decodeInPieces();
    void encodeInPieces_data();
    void encodeInPieces();
    void cliRoutes_data();
    void cliRoutes();
    void rolesOutsideAscii_data();
    void rolesOutsideAscii();
};

void HexSigTest::decode_data()
{
    // Qt Test turns the narrow literals in these rows into QString from UTF-8, so the universal
    // character names arrive as single characters.
    QTest::addColumn<QString>("hex");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("plain");

    // A brace run is not decoded, so its 5 stays a digit while 41 and 42 around it become A and B.
    QTest::newRow("brace run copied") << "41{-5}42" << true << "A{-5}B";
    QTest::newRow("spaces removed, star escaped") << "41 2A 42" << true << "A\\2AB";
    QTest::newRow("CR LF escaped") << "0D0A" << true << "\\r\\n";
    QTest::newRow("CR LF raw without escape") << "0D0A" << false << "\r\n";
    QTest::newRow("TAB escaped") << "09" << true << "\\t";
    QTest::newRow("TAB raw without escape") << "09" << false << "\t";
    QTest::newRow("NUL as backslash digits") << "00" << true << "\\00";
    // The flag decides only how CR, LF and TAB come out; other control bytes keep the backslash
    // form either way, as the next row shows too.
    QTest::newRow("NUL stays escaped without escape flag") << "00" << false << "\\00";
    QTest::newRow("control byte keeps digits") << "1F" << false << "\\1F";
    QTest::newRow("backslash escaped") << "5C" << true << "\\5C";
    // These bytes would read as signature syntax if they came out bare, so they are written as a
    // backslash and two digits.
    QTest::newRow("all signature bytes escaped")
        << "2A3F5C7B7D28297C" << true << "\\2A\\3F\\5C\\7B\\7D\\28\\29\\7C";
    QTest::newRow("escape digits upper-cased") << "2a7b" << true << "\\2A\\7B";
    QTest::newRow("lower-case digits") << "4a4b" << true << "JK";
    QTest::newRow("brace run upper-cased") << "{abc}" << true << "{ABC}";
    QTest::newRow("spaces removed inside braces") << "{ 5 }" << true << "{5}";
    // The first closing brace ends the run: {a{b} is copied in upper case, 41 becomes A, and the
    // last brace is copied alone.
    QTest::newRow("braces do not nest") << "{a{b}41}" << true << "{A{B}A}";
    QTest::newRow("empty brace run") << "{}41" << true << "{}A";
    // Pairs are taken from the left: 41 gives A and the 4 left over is copied.
    QTest::newRow("odd digit count keeps last digit") << "414" << true << "A4";
    QTest::newRow("space between digits joins them") << "4 1" << true << "A";
    QTest::newRow("line break copied whatever the flag") << "41\r\n42" << true << "A\r\nB";
    QTest::newRow("line break copied without escape") << "41\r\n42" << false << "A\r\nB";
    QTest::newRow("TAB in hex text copied") << "41\t42" << true << "A\tB";
    QTest::newRow("signature syntax copied") << "41*42?(43|44)" << true << "A*B?(C|D)";
    QTest::newRow("non-hex letters copied") << "G41Z" << true << "GAZ";
    QTest::newRow("space and DEL are characters") << "207F" << true << " \u007f";
    QTest::newRow("high bytes through the code page") << "80E4FF" << true << "\u20ac\u00e4\u00ff";
    // The code page has no character for 81, yet the byte is kept as U+0081, which lets it be
    // encoded back.
    QTest::newRow("undefined byte as C1 control") << "81" << true << "\u0081";
    // Bad input: decoded by the same rules, nothing lost.
    QTest::newRow("lone digit") << "4" << true << "4";
    QTest::newRow("open brace without close") << "41{4243" << true << "A{4243";
    // Without a closing brace the run reaches the end of the text, so 41 stays as digits, though
    // its space is still removed.
    QTest::newRow("open brace upper-cases the rest") << "{ab 41" << true << "{AB41";
    QTest::newRow("close brace alone is copied") << "}41" << true << "}A";
    QTest::newRow("lone backslash copied") << "\\41" << true << "\\A";
    // U+0101 becomes U+0100, its upper-case form; U+4E2D has no case and stays.
    QTest::newRow("characters outside the code page copied, upper-cased")
        << "\u0101\u4e2d41" << true << "\u0100\u4e2dA";
    // The \U form takes exactly eight digits, so 41 after it is text and decodes to A.
    QTest::newRow("surrogate pair copied") << "\U0001F60041" << true << "\U0001F600A";
    // A surrogate cannot be written as a universal character name, so it is built from a QChar.
    QTest::newRow("lone surrogate copied")
        << QString(QChar(0xD800)) + QStringLiteral("41") << true << QString(QChar(0xD800)) + u'A';
}

void HexSigTest::decode()
{
    QFETCH(QString, hex);
    QFETCH(bool, escape);
    QFETCH(QString, plain);
    QCOMPARE(visible(hexDecode(hex, escape)), visible(plain));
}

void HexSigTest::encode_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("hex");

    QTest::newRow("letters, space and TAB") << "A B\tC"
                                            << "4120420943";
    QTest::newRow("line break vanishes") << "A\r\nB"
                                         << "4142";
    QTest::newRow("only a line break gives nothing") << "\r\n"
                                                     << "";
    // The plain text holds a backslash and a letter here, not the control characters, which would
    // vanish as in the rows above.
    QTest::newRow("CR LF escapes") << "\\r\\n"
                                   << "0d0a";
    QTest::newRow("TAB escape") << "\\t"
                                << "09";
    QTest::newRow("NUL escape") << "\\00"
                                << "00";
    QTest::newRow("backslash escape as digits") << "\\5C"
                                                << "5c";
    QTest::newRow("two backslashes") << "\\\\"
                                     << "5c";
    // Two hex digits after a backslash pass through in lower case: \aB gives ab and \Cd gives cd.
    QTest::newRow("escape digits of either case") << "\\aB\\Cd"
                                                  << "abcd";
    QTest::newRow("lone star copied") << "*"
                                      << "*";
    QTest::newRow("escaped star") << "\\*"
                                  << "2a";
    QTest::newRow("decoder's star escape") << "\\2A"
                                           << "2a";
    QTest::newRow("all signature escapes") << "\\{\\}\\\\\\?\\*\\(\\)\\|"
                                           << "7b7d5c3f2a28297c";
    QTest::newRow("unescaped signature syntax copied") << "}?*()|"
                                                       << "}?*()|";
    QTest::newRow("brace run lower-cased") << "{ABC}"
                                           << "{abc}";
    // The run is {a{b}, so c is encoded as 63 and the last brace is copied.
    QTest::newRow("braces do not nest") << "{a{b}c}"
                                        << "{a{b}63}";
    QTest::newRow("brace run keeps spaces") << "{1 - 2}A"
                                            << "{1 - 2}41";
    QTest::newRow("line break removed inside braces") << "{A\r\nB}"
                                                      << "{ab}";
    // With CR LF gone the text is \r, the escape for 0d.
    QTest::newRow("line break removed before escapes are read") << "\\\r\nr"
                                                                << "0d";
    // Only the lower-case letter is an escape. Here the backslash is copied and R is encoded as
    // 52.
    QTest::newRow("escapes are case-sensitive") << "\\R"
                                                << "\\52";
    QTest::newRow("backslash before another character") << "\\x"
                                                        << "\\78";
    QTest::newRow("high characters through the code page") << "\u20ac\u00e4\u00ff"
                                                           << "80e4ff";
    QTest::newRow("undefined byte as C1 control") << "\u0081"
                                                  << "81";
    // U+0130 becomes a plain i, with no combining dot after it.
    QTest::newRow("brace run lower-cased beyond ASCII") << "{\u00c4\u0130}"
                                                        << "{\u00e4i}";
    QTest::newRow("brace run lowers a surrogate pair") << "{\U00010400}"
                                                       << "{\U00010428}";
    // Bad input.
    QTest::newRow("open brace without close") << "A{BC\\*"
                                              << "41{bc\\*";
    QTest::newRow("lone backslash at the end") << "A\\"
                                               << "41\\";
    // One digit makes no hex escape, so the backslash is copied and the 4 is encoded as the
    // character it is, 34.
    QTest::newRow("truncated hex escape at the end") << "\\4"
                                                     << "\\34";
    QTest::newRow("hex escape with one digit") << "\\4g"
                                               << "\\3467";
    // What the code page lacks becomes 3f, the question mark, so this loss cannot be undone by
    // decoding.
    QTest::newRow("character outside the code page") << "\u0100A"
                                                     << "3f41";
    // Both halves together give a single 3f, not one each.
    QTest::newRow("surrogate pair is one character") << "\U0001F600A"
                                                     << "3f41";
    QTest::newRow("lone surrogate") << QString(QChar(0xDC00)) + u'A' << "3f41";
    QTest::newRow("backslash before a surrogate pair") << "\\\U0001F600"
                                                       << "\\3f";
    QTest::newRow("surrogate pair split by a line break")
        << QString(QChar(0xD83D)) + QStringLiteral("\r\n") + QChar(0xDE00) << "3f";
    // The line break goes first, which leaves \41, a complete hex escape.
    QTest::newRow("hex escape split by a line break") << "\\4\r\n1"
                                                      << "41";
}

void HexSigTest::encode()
{
    QFETCH(QString, plain);
    QFETCH(QString, hex);
    QCOMPARE(visible(hexEncode(plain)), visible(hex));
}

void HexSigTest::everyByteRoundTrips()
{
    for (int b = 0; b < 256; ++b) {
        const QString hex = byte2hex(uchar(b));
        // Escaping must be on: a raw CR or LF would be dropped by the encoder, while 0D decoded to
        // \r comes back as 0d. The encoder writes lower case, hence toLower.
        QCOMPARE(hexEncode(hexDecode(hex, true)), hex.toLower());
    }
}

void HexSigTest::randomPairsRoundTrip()
{
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator rng(0x5EED0031);
    const QString digits = QStringLiteral("0123456789abcdefABCDEF");
    for (int round = 0; round < 500; ++round) {
        const int pairs = 1 + int(rng.bounded(64));
        QString hex;
        // The digit count is even because a leftover digit does not survive the trip: 414 decodes
        // to A4, which encodes to 4134.
        for (int k = 0; k < 2 * pairs; ++k)
            hex += digits.at(int(rng.bounded(int(digits.size()))));
        // Neighbouring bytes must not join into a new escape. 5C72 decodes to \5Cr and returns as
        // 5c72; with a bare backslash the text would be \r and return as 0d.
        const QString plain = hexDecode(hex, true);
        QVERIFY2(hexEncode(plain) == hex.toLower(), visible(hex) + " via " + visible(plain));
    }
}

// The encoder reads the text as if its CR and LF were removed first: an
// escape, a brace run or a surrogate pair split by line breaks is one again.
void HexSigTest::encoderDropsLineBreaksFirst()
{
    QRandomGenerator rng(0x5EED0033);
    // The alphabet has what escapes are made of, braces, line breaks and the two halves of a
    // surrogate pair as separate units, since a break between any of these is what the test is
    // after.
    const QString alphabet = QStringLiteral("\\{}*?()|rntRaF09g \t\r\n\r\n\u00c4\u20ac\u0130") +
                             QChar(0xD83D) + QChar(0xDE00);
    for (int round = 0; round < 500; ++round) {
        const QString text = vorlix::test::randomText(rng, alphabet, 40);
        QString removed = text;
        removed.remove(u'\r').remove(u'\n');
        QVERIFY2(hexEncode(text) == hexEncode(removed), visible(text));
    }
}

// Likewise the decoder reads the text without its spaces: a pair split by
// spaces is one pair, also inside braces.
void HexSigTest::decoderDropsSpacesFirst()
{
    QRandomGenerator rng(0x5EED0035);
    // CR, LF and TAB are in the alphabet although the decoder copies them: only the space is to be
    // ignored.
    const QString alphabet = QStringLiteral("0129aAfF{}*?gG   \t\r\n\u00e4\u0131");
    for (int round = 0; round < 500; ++round) {
        const QString text = vorlix::test::randomText(rng, alphabet, 40);
        QString removed = text;
        removed.remove(u' ');
        for (bool escape : {true, false})
            QVERIFY2(hexDecode(text, escape) == hexDecode(removed, escape), visible(text));
    }
}

void HexSigTest::cliRoutes_data()
{
    vorlix::test::addCliColumns();
    // The output is A, a backslash and the letter r, as escaping is on by default.
    QTest::newRow("decode trims the upper pane")
        << QStringList{QStringLiteral("hex")} << QByteArray("  41 0d  ") << QByteArray("A\\r");
    QTest::newRow("decode without escape")
        << QStringList{QStringLiteral("hex"), QStringLiteral("--no-escape")}
        << QByteArray("410D0A09") << QByteArray("A\r\n\t");
    // E4 and 80 become U+00E4 and U+20AC through the code page, and these are written as two and
    // three UTF-8 bytes.
    QTest::newRow("decode to UTF-8") << QStringList{QStringLiteral("hex")} << QByteArray("E480")
                                     << QByteArray("\xc3\xa4\xe2\x82\xac");
    // The leading space is not trimmed but encoded as 20; CR LF vanishes in the encoder.
    QTest::newRow("encode takes the whole lower pane")
        << QStringList{QStringLiteral("hex"), QStringLiteral("--encode")} << QByteArray(" A\r\n")
        << QByteArray("2041");
    QTest::newRow("spaces only: nothing to decode")
        << QStringList{QStringLiteral("hex")} << QByteArray("   ") << QByteArray();
}

void HexSigTest::cliRoutes()
{
    vorlix::test::verifyCliRow();
}

void HexSigTest::decodeInPieces_data()
{
    // The rows have no expected result: the test takes it from hexDecode on the whole text.
    QTest::addColumn<QString>("hex");
    QTest::newRow("pair") << units(u"41");
    QTest::newRow("spaces and a line break between the digits") << units(u"4  \r\n1 42");
    // A 4 at the end of a piece cannot be settled yet, as its partner may follow after spaces in a
    // later piece.
    QTest::newRow("spaces between the digits") << units(u"4   1");
    QTest::newRow("brace run with spaces, then a pair") << units(u"{ ab 4 }41");
    QTest::newRow("brace run open at the end") << units(u"4{abc 4");
    QTest::newRow("odd digits") << units(u"414");
    QTest::newRow("escaped bytes") << units(u"2a0d0a09005c");
    QTest::newRow("CR run") << units(u"\r\r\r41\r");
    // The literal is split because \041 would be read as one octal escape, and sv keeps the NULs
    // in the view.
    QTest::newRow("NUL") << units(u"\0"sv
                                  "41\0");
    // A \x escape takes as many hex digits as follow, so 41 needs a literal of its own. The same
    // holds for the split literals below.
    QTest::newRow("surrogate pair") << units(u"\xD83D\xDE00"
                                             "41");
    // The upper-case form belongs to the pair, not to its halves, so a cut between them must not
    // change the result.
    QTest::newRow("pair upper-cased") << units(u"\xD801\xDC28"
                                               "4a");
    QTest::newRow("halves apart are not upper-cased") << units(u"\xD801 \xDC28");
    QTest::newRow("lone high surrogate") << units(u"4\xD800"
                                                  "1");
    QTest::newRow("lone low surrogate") << units(u"\xDC00"
                                                 "4 1");
    QTest::newRow("beyond ASCII upper-cased") << units(u"\u00e4e\u01314b");
}

// A text fed in pieces, wherever it is cut, gives what it gives whole.
void HexSigTest::decodeInPieces()
{
    QFETCH(QString, hex);
    for (bool escape : {true, false}) {
        const QString whole = hexDecode(hex, escape);
        // The lambda makes new streams with the current flag. A failed split ends the test here,
        // before the second flag adds its own failures.
        if (!test::everySplitGives([escape] { return HexDecodeStream(escape); }, hex, whole))
            return;
    }
}

void HexSigTest::encodeInPieces_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("letter escapes") << units(u"\\r\\n\\t\\R");
    QTest::newRow("escape split by line breaks") << units(u"\\\r\n4\r\n1");
    QTest::newRow("signature escapes") << units(u"\\{\\}\\\\\\*");
    // The first escape is broken by a wrong character, the second by the end of the text, where
    // the stream has no next piece to wait for.
    QTest::newRow("hex escape cut short") << units(u"\\4g\\4");
    QTest::newRow("lone backslash at the end") << units(u"a\\");
    QTest::newRow("brace run with line breaks") << units(u"{A\r\nB}C{D");
    QTest::newRow("brace run beyond ASCII") << units(u"{\u00c4\u0130}\u00c4");
    // Both the braces and the line break matter: the halves must meet again before the run is put
    // into lower case.
    QTest::newRow("pair in braces split by CR LF") << units(u"{\xD801\r\n\xDC00}");
    // A high surrogate may wait for its other half, so this one must not be lost when the text
    // ends.
    QTest::newRow("high surrogate ends a brace run") << units(u"{a\xD801");
    QTest::newRow("surrogate pair") << units(u"a\xD83D\xDE00");
    QTest::newRow("pair split by CR LF") << units(u"\xD83D\r\n\xDE00");
    QTest::newRow("lone surrogates") << units(u"\xDC00\xD800"
                                              "a");
    QTest::newRow("backslash before a pair") << units(u"\\\xD83D\xDE00");
    // The whole text encodes to nothing, so no cut may give any output.
    QTest::newRow("CR run") << units(u"\r\r\r\n");
    QTest::newRow("NUL") << units(u"\0\\00"sv);
    QTest::newRow("signature syntax") << units(u"}?*()|");
}

void HexSigTest::encodeInPieces()
{
    QFETCH(QString, plain);
    test::everySplitGives([] { return HexEncodeStream(); }, plain, hexEncode(plain));
}

// "e" for each character outside ASCII that goes through the code page, "c"
// for one copied, as the encoder reads the text.
void HexSigTest::rolesOutsideAscii_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("roles");
    QTest::newRow("a run") << QStringLiteral("é{é}é") << QStringLiteral("ece");
    // The second opening brace does not deepen the run, so the first closing one ends it and the
    // last character is encoded.
    QTest::newRow("braces do not nest") << QStringLiteral("{{é}é") << QStringLiteral("ce");
    QTest::newRow("a line break does not close a run")
        << QStringLiteral("{é\n}é") << QStringLiteral("ce");
    // An escaped brace opens no run, so the character after it is encoded.
    QTest::newRow("an escaped brace") << QStringLiteral("\\{é}") << QStringLiteral("e");
    // The second backslash belongs to the first, so the brace after them is bare and opens a run.
    QTest::newRow("an escaped backslash, then a run")
        << QStringLiteral("\\\\{é}é") << QStringLiteral("ce");
    QTest::newRow("an escape across a line break")
        << QStringLiteral("\\\r\n{é") << QStringLiteral("e");
    // \4 is no complete escape, and the brace after it still opens a run.
    QTest::newRow("a backslash digit, then a run")
        << QStringLiteral("\\4{é}") << QStringLiteral("c");
    // The backslash makes no escape with this character, which is encoded; the brace then opens a
    // run with no end.
    QTest::newRow("an escaped character outside ASCII")
        << QStringLiteral("\\é{é") << QStringLiteral("ec");
    QTest::newRow("a pair, in a run and out") << QStringLiteral("😀{😀}") << QStringLiteral("ec");
}

void HexSigTest::rolesOutsideAscii()
{
    QFETCH(QString, text);
    QFETCH(QString, roles);
    // The reader carries its state from one character to the next, so each row needs a new one.
    HexEncodeRoles reader;
    QString seen;
    // UCS-4 makes a surrogate pair one character, so an emoji adds one letter to the result.
    for (const char32_t c : text.toUcs4()) {
        // ASCII has to be fed in too, because braces and backslashes decide the role of what
        // follows; only its answers are left out.
        const bool encodes = reader.encodes(c);
        if (c >= 0x80)
            seen += encodes ? u'e' : u'c';
    }
    QCOMPARE(seen, roles);
}

QTEST_GUILESS_MAIN(HexSigTest)
#include "tst_hexsig.moc"
