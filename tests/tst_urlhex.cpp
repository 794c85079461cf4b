/*
 * Checks the codec that writes a character as a mark, = or %, and two hex digits. Tables of input
 * and expected output fix the rules of the whole-text functions, and random texts go through
 * encoder and decoder in turn. The stream classes are then compared with the whole-text functions,
 * so those tests prove agreement and leave the rules themselves to the tables. A last table goes
 * through the command line.
 */
#include "codecs/urlhex.h"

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
    // The size is passed because fromUtf16 would otherwise stop at the first NUL.
    return QString::fromUtf16(s.data(), qsizetype(s.size()));
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs each test once for every row
// its _data partner adds.
class UrlHexTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void decodeInPieces_data();
    void decodeInPieces();
    void encodeInPieces_data();
    void encodeInPieces();
    void encodeThenDecodeGivesTextBack();
    void cliRoutes_data();
    void cliRoutes();
};

void UrlHexTest::decode_data()
{
    // Values streamed into a row fill the columns in this order, and QFETCH finds them by these
    // names.
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("plain");

    QTest::newRow("both marks, either case") << "=41%42=4a"
                                             << "ABJ";
    // =3D gives =, and the 41 after it stays text: output never joins the input to form a new
    // escape.
    QTest::newRow("decoded = is not read again") << "=3D41"
                                                 << "=41";
    QTest::newRow("decoded % is not read again") << "%2541"
                                                 << "%41";
    // CR LF goes before the escape is read, leaving =DEF: DE is U+00DE and the F is plain text.
    QTest::newRow("soft line break joins the lines") << "=\r\nDEF"
                                                     << "\u00deF";
    QTest::newRow("CR LF pairs vanish") << "a\r\nb\r\n"
                                        << "ab";
    QTest::newRow("lone LF survives") << "a\nb"
                                      << "a\nb";
    QTest::newRow("lone CR survives") << "a\rb"
                                      << "a\rb";
    // Only the inner pair goes. The outer CR and LF become neighbours but are not looked at again.
    QTest::newRow("CR CR LF LF leaves one pair") << "\r\r\n\n"
                                                 << "\r\n";
    QTest::newRow("escapes of CR LF are decoded") << "=0D=0A"
                                                  << "\r\n";
    QTest::newRow("high bytes through the code page") << "=80=E4%ff"
                                                      << "\u20ac\u00e4\u00ff";
    QTest::newRow("undefined byte as C1 control") << "%8D"
                                                  << "\u008d";
    // Built from a QChar, as a string literal streamed into the row would end at its NUL.
    QTest::newRow("NUL") << "=00" << QString(QChar(0));
    QTest::newRow("plain text copied") << "a+b&c#d"
                                       << "a+b&c#d";
    // Bad input.
    QTest::newRow("mark without digits") << "a=b%"
                                         << "a=b%";
    QTest::newRow("mark with one digit at the end") << "x=4"
                                                    << "x=4";
    QTest::newRow("mark with one digit, then not hex") << "=4g%4"
                                                       << "=4g%4";
    // The first = has no hex digit after it and is copied; the second starts afresh and reads 41
    // as A.
    QTest::newRow("double mark") << "==41"
                                 << "=A";
    // These are the fullwidth digits 4 and 1, which a Unicode digit test would accept.
    QTest::newRow("non-ASCII digits are not hex") << "=\uff14\uff11"
                                                  << "=\uff14\uff11";
    QTest::newRow("characters outside the code page copied") << "\u0100\U0001F600=41"
                                                             << "\u0100\U0001F600A";
    QTest::newRow("lone surrogate copied")
        << QString(QChar(0xD800)) + QStringLiteral("%41") << QString(QChar(0xD800)) + u'A';
}

void UrlHexTest::decode()
{
    QFETCH(QString, encoded);
    QFETCH(QString, plain);
    QCOMPARE(visible(urlHexDecode(encoded)), visible(plain));
}

void UrlHexTest::encode_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("encoded");

    QTest::newRow("colon and dot") << "a:b.c"
                                   << "a=3Ab=2Ec";
    // The leading % is a switch and not text: it is dropped, and every escape after it uses %.
    QTest::newRow("leading % chooses the percent form") << "%a b"
                                                        << "a%20b";
    QTest::newRow("later % in the = form") << "a%b"
                                           << "a=25b";
    QTest::newRow("later % in the percent form") << "%a%b"
                                                 << "a%25b";
    QTest::newRow("= in the percent form") << "%a=b"
                                           << "a%3Db";
    QTest::newRow("single % gives nothing") << "%"
                                            << "";
    // The text starts with =, so its % is not a switch and comes out as =25.
    QTest::newRow("every escaped character")
        << "=%:/\\\r\n. ?\u00c4\u00e4\u00dc\u00fc\u00d6\u00f6\u00df"
        << "=3D=25=3A=2F=5C=0D=0A=2E=20=3F=C4=E4=DC=FC=D6=F6=DF";
    QTest::newRow("other characters pass") << "Az09&#+\t\u20ac\u00e9\u00ff"
                                           << "Az09&#+\t\u20ac\u00e9\u00ff";
    QTest::newRow("escapes are not encoded twice") << "=="
                                                   << "=3D=3D";
    QTest::newRow("characters outside the code page pass") << "\u0100\U0001F600"
                                                           << "\u0100\U0001F600";
}

void UrlHexTest::encode()
{
    QFETCH(QString, plain);
    QFETCH(QString, encoded);
    QCOMPARE(visible(urlHexEncode(plain)), visible(encoded));
}

void UrlHexTest::encodeThenDecodeGivesTextBack()
{
    // The fixed seed draws the same texts on every run, so a failure can be repeated.
    QRandomGenerator rng(0x5EED0032);
    // The escaped characters, hex digits that could join an escape, line
    // breaks, high and unmappable characters and a surrogate pair.
    const QString alphabet = QStringLiteral(
        "=%:/\\\r\n. ?\u00c4\u00e4\u00dc\u00fc\u00d6\u00f6\u00df09AFafgz&#+\t\u20ac\u0081\u00ff"
        "\u0100\U0001F600");
    for (int round = 0; round < 500; ++round) {
        const QString plain = vorlix::test::randomText(rng, alphabet, 40);
        // The encoder uses up a leading %, so it cannot come back: %a b becomes a%20b, then a b.
        if (plain.startsWith(u'%')) {
            const QString rest = plain.sliced(1);
            QVERIFY2(urlHexDecode(urlHexEncode(plain)) == rest, visible(plain));
        } else {
            QVERIFY2(urlHexDecode(urlHexEncode(plain)) == plain, visible(plain));
        }
    }
}

void UrlHexTest::cliRoutes_data()
{
    vorlix::test::addCliColumns();
    // Byte E4 is U+00E4 in the code page and leaves as UTF-8, C3 A4.
    QTest::newRow("decode trims the upper pane")
        << QStringList{QStringLiteral("urlhex")} << QByteArray("  =41%e4  ")
        << QByteArray("A\xc3\xa4");
    QTest::newRow("escape option does not matter")
        << QStringList{QStringLiteral("urlhex"), QStringLiteral("--no-escape")} << QByteArray("=41")
        << QByteArray("A");
    // Unlike decoding, nothing is trimmed: the leading space becomes =20 and the final line break
    // =0D=0A.
    QTest::newRow("encode takes the whole lower pane")
        << QStringList{QStringLiteral("urlhex"), QStringLiteral("--encode")}
        << QByteArray(" a:b\r\n") << QByteArray("=20a=3Ab=0D=0A");
}

void UrlHexTest::cliRoutes()
{
    vorlix::test::verifyCliRow();
}

void UrlHexTest::decodeInPieces_data()
{
    QTest::addColumn<QString>("encoded");
    QTest::newRow("both marks") << units(u"=41%42=4a");
    // Both pairs vanish and leave =41, so an escape may be spread over several pieces with line
    // breaks between.
    QTest::newRow("soft line break inside an escape") << units(u"=\r\n4\r\n1");
    QTest::newRow("CR CR LF LF") << units(u"\r\r\n\n=\r");
    QTest::newRow("decoded mark not read again") << units(u"=3D41%2541");
    // Gives =A=4A: a failed escape gives up only its mark, and the next = can still start one.
    QTest::newRow("mark after a mark") << units(u"==41=4=41");
    QTest::newRow("cut-off escapes at the end") << units(u"a%=4");
    QTest::newRow("CR run") << units(u"\r\r\r=0\r");
    // The sv suffix keeps the length; a plain literal would become a view that ends at the leading
    // NUL.
    QTest::newRow("NUL and lone surrogates") << units(u"\0=00\xD800%\xDC00"sv);
    QTest::newRow("surrogate pair") << units(u"=\xD83D\xDE00");
}

// A text fed in pieces, wherever it is cut, gives what it gives whole.
void UrlHexTest::decodeInPieces()
{
    QFETCH(QString, encoded);
    // A function that makes streams is passed, not one stream, so that each split can begin
    // without state left from another.
    test::everySplitGives([] { return UrlHexDecodeStream(); }, encoded, urlHexDecode(encoded));
}

void UrlHexTest::encodeInPieces_data()
{
    QTest::addColumn<QString>("plain");
    // Gives a%20b%25: a cut before the last % puts it first in its piece, yet only the first
    // character of the whole text is a switch.
    QTest::newRow("percent form") << units(u"%a b%");
    QTest::newRow("percent alone") << units(u"%");
    QTest::newRow("mark form") << units(u"a%:/\\.?=");
    QTest::newRow("line breaks and umlauts") << units(u"\r\n\u00c4\u00df");
    QTest::newRow("NUL and surrogates") << units(u"\0\xD83D\xDE00\xDC00"sv);
}

void UrlHexTest::encodeInPieces()
{
    QFETCH(QString, plain);
    test::everySplitGives([] { return UrlHexEncodeStream(); }, plain, urlHexEncode(plain));
}

// Runs under a QCoreApplication, without a GUI. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(UrlHexTest)
#include "tst_urlhex.moc"
