/*
 * Checks htmlDecode and htmlEncode, which turn decimal character references into text and text
 * into references, against fixed rows, against sweeps over whole number ranges and against each
 * other. A function ending in _data fills the rows that its namesake fetches by column name, so
 * names and types of the columns must agree between the two. The piecewise tests feed the two
 * stream classes and take the whole-text functions as their reference: they show that both agree,
 * while the rows and sweeps say what is right. The route tests run the html command on raw bytes.
 */
#include "codecs/htmlentities.h"
#include "text/codepage.h"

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
    // The size is passed because fromUtf16 without one stops at the first NUL. The view has the
    // same trap: built from a bare literal it ends at the NUL, so such rows use the sv suffix.
    return QString::fromUtf16(s.data(), qsizetype(s.size()));
}

} // namespace

// Qt Test finds the private slots through the meta-object. A slot with a _data partner runs once
// per row; the three sweeps over number ranges have no partner, as one loop covers each range.
class HtmlEntitiesTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void decode_data();
    void decode();
    void decodesEveryCode();
    void decodesEveryCodePoint();
    void encodeThenDecode_data();
    void encodeThenDecode();
    void everyCharacterComesBack();
    void encode_data();
    void encode();
    void decodeInPieces_data();
    void decodeInPieces();
    void encodeInPieces_data();
    void encodeInPieces();
    void cliRoutes_data();
    void cliRoutes();
};

// The rule behind the rows: "&#", plain ASCII digits without sign or leading zero, then a
// semicolon. Numbers 32 to 255 are bytes of the code page, higher ones are code points, and what
// breaks the rule is copied unchanged.
void HtmlEntitiesTest::decode_data()
{
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("plain");

    QTest::newRow("decoded text is not read again") << "&#38;#65;"
                                                    << "&#65;";
    // With the row above, this rules out replacing one number after another over the whole text.
    // Going upward, 38 then 65 would turn the first row into A; going downward, 38 then 33 would
    // turn this one into an exclamation mark.
    QTest::newRow("decoded ampersand before a lower number") << "&#38;#33;"
                                                             << "&#33;";
    QTest::newRow("below 32 stays") << "&#10;"
                                    << "&#10;";
    QTest::newRow("256 is its code point") << "&#256;"
                                           << "\u0100";
    QTest::newRow("leading zero stays") << "&#065;"
                                        << "&#065;";
    QTest::newRow("hexadecimal reference stays") << "&#x41;"
                                                 << "&#x41;";
    QTest::newRow("named entity stays") << "&amp;"
                                        << "&amp;";
    QTest::newRow("encoded A, space, CR LF") << "&#65;&#32;&#13;&#10;"
                                             << "A &#13;&#10;";
    QTest::newRow("128 is the euro sign of the code page") << "&#128;"
                                                           << "\u20ac";
    QTest::newRow("code point of the euro sign") << "&#8364;"
                                                 << "\u20ac";
    // The space in the expected text is the decoded 32, not a separator: 31 is copied, 32 and 255
    // go through the code page, 256 is a code point.
    QTest::newRow("bounds") << "&#31;&#32;&#255;&#256;"
                            << "&#31; \u00ff\u0100";
    QTest::newRow("last before the surrogates") << "&#55295;"
                                                << "\ud7ff";
    QTest::newRow("surrogate values stay") << "&#55296;&#56320;&#57343;"
                                           << "&#55296;&#56320;&#57343;";
    // 55357 and 56832 are D83D and DE00, which side by side would form U+1F600. Each reference is
    // judged alone, so they must not be joined into that character.
    QTest::newRow("surrogate pair's halves stay") << "&#55357;&#56832;"
                                                  << "&#55357;&#56832;";
    QTest::newRow("first after the surrogates") << "&#57344;"
                                                << "\ue000";
    QTest::newRow("last of the first plane") << "&#65535;"
                                             << "\uffff";
    QTest::newRow("first astral code point is a pair") << "&#65536;"
                                                       << "\U00010000";
    QTest::newRow("astral code point") << "a&#128512;b"
                                       << "a\U0001F600b";
    QTest::newRow("highest code point") << "&#1114111;"
                                        << "\U0010FFFF";
    // 1114112 is 0x110000, one past the end of Unicode. It has seven digits like the highest code
    // point, so the value must be checked and not just the length.
    QTest::newRow("above the highest code point stays") << "&#1114112;&#9999999;"
                                                        << "&#1114112;&#9999999;";
    QTest::newRow("decoded astral text is not read again") << "&#38;#128512;"
                                                           << "&#128512;";
    QTest::newRow("four digits") << "&#1000;&#2555;"
                                 << "\u03e8\u09fb";
    QTest::newRow("undefined byte as C1 control") << "&#129;"
                                                  << "\u0081";
    QTest::newRow("references in text") << "x&#65;&#66;y;"
                                        << "xABy;";
    // Bad input.
    QTest::newRow("sign stays") << "&#+65;&#-65;"
                                << "&#+65;&#-65;";
    QTest::newRow("zero stays") << "&#0;"
                                << "&#0;";
    QTest::newRow("signed code point stays") << "&#-8364;&#+8364;"
                                             << "&#-8364;&#+8364;";
    QTest::newRow("leading zero on a code point stays") << "&#08364;&#0128512;"
                                                        << "&#08364;&#0128512;";
    QTest::newRow("eight digits stay") << "&#10000000;&#12834567;"
                                       << "&#10000000;&#12834567;";
    // The number does not fit in 32 bits, and its first five digits alone would be a valid 65535.
    // Neither a wrapped value nor a shortened read may yield a character.
    QTest::newRow("long number stays") << "&#65535000000;"
                                       << "&#65535000000;";
    QTest::newRow("seven digits at the end") << "&#1114111"
                                             << "&#1114111";
    // When a candidate fails, its text is copied and the ampersand that ended it must still be
    // able to open the next reference.
    QTest::newRow("reference after a long number") << "&#12345678&#65;"
                                                   << "&#12345678A";
    QTest::newRow("no semicolon at the end") << "&#65"
                                             << "&#65";
    QTest::newRow("hash at the end") << "a&#"
                                     << "a&#";
    QTest::newRow("ampersand at the end") << "a&"
                                          << "a&";
    QTest::newRow("no digits") << "&#;"
                               << "&#;";
    // Each ampersand starts afresh: "&#" is copied, &#65; gives A, "&#6" is copied, &#66; gives B.
    QTest::newRow("reference after a broken one") << "&#&#65;&#6&#66;"
                                                  << "&#A&#6B";
    // These are Arabic-Indic digits. QChar::isDigit accepts them, so a digit test must be limited
    // to 0 to 9.
    QTest::newRow("non-ASCII digits stay") << "&#\u0666\u0665;"
                                           << "&#\u0666\u0665;";
    QTest::newRow("characters outside the code page copied") << "\u0100\U0001F600&#65;"
                                                             << "\u0100\U0001F600A";
}

void HtmlEntitiesTest::decode()
{
    QFETCH(QString, encoded);
    QFETCH(QString, plain);
    QCOMPARE(visible(htmlDecode(encoded)), visible(plain));
}

// The expected character comes from charFromAnsi, not from the number, because the two differ for
// codes such as 128, which gives U+20AC.
void HtmlEntitiesTest::decodesEveryCode()
{
    for (int n = 32; n < 256; ++n) {
        const QString ref = QStringLiteral("&#") + QString::number(n) + u';';
        QCOMPARE(htmlDecode(ref), QString(charFromAnsi(uchar(n))));
    }
}

// Every code point from 256 up, in one text: the character itself, or the
// reference unchanged for a surrogate value.
void HtmlEntitiesTest::decodesEveryCodePoint()
{
    QString references;
    QString expected;
    // Starts at 256 because lower numbers are read through the code page.
    for (char32_t v = 256; v <= 0x10FFFF; ++v) {
        const QString ref = QStringLiteral("&#") + QString::number(quint32(v)) + u';';
        references += ref;
        // The result of fromUcs4 is a temporary that the view points into, so toString must copy
        // it within the same expression.
        expected += (v >= 0xD800 && v <= 0xDFFF) ? ref : QStringView(QChar::fromUcs4(v)).toString();
    }
    const QString got = htmlDecode(references);
    // The texts have over two million units, so a failure reports just the position and twelve
    // units from each side.
    if (got != expected) {
        qsizetype i = 0;
        // Stops at the shorter end too: if one text is the start of the other, the position is its
        // length and its excerpt is empty.
        while (i < got.size() && i < expected.size() && got.at(i) == expected.at(i))
            ++i;
        QFAIL(QByteArray("first difference at " + QByteArray::number(i) + ": " +
                         visible(got.mid(i, 12)) + " for " + visible(expected.mid(i, 12)))
                  .constData());
    }
}

// Encoding then decoding gives back every character but controls below 32, the
// C1 controls that the code page puts elsewhere, and lone surrogates.
void HtmlEntitiesTest::encodeThenDecode_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("back");

    const auto unit = [](char16_t u) { return QString(QChar(u)); };
    QTest::newRow("ASCII and Latin-1") << "A z~\u00a0\u00e4\u00ff"
                                       << "A z~\u00a0\u00e4\u00ff";
    QTest::newRow("euro sign and beyond") << "\u20ac\u0100\ufffd\uffff"
                                          << "\u20ac\u0100\ufffd\uffff";
    QTest::newRow("astral characters") << "\U00010000\U0001F600\U0010FFFF"
                                       << "\U00010000\U0001F600\U0010FFFF";
    // The code page assigns nothing to these five bytes and they decode to the control of the same
    // number: 0x81 becomes &#129; and then U+0081 again.
    QTest::newRow("C1 controls the code page keeps")
        << unit(0x81) + unit(0x8d) + unit(0x8f) + unit(0x90) + unit(0x9d)
        << unit(0x81) + unit(0x8d) + unit(0x8f) + unit(0x90) + unit(0x9d);
    // What does not come back.
    QTest::newRow("controls below 32 stay references") << "a\tb\r\n"
                                                       << "a&#9;b&#13;&#10;";
    // The encoder writes the code point, &#128;, while the decoder reads 128 as a byte of the code
    // page, where it is the euro sign.
    QTest::newRow("C1 control 80 comes back as the euro sign") << unit(0x80) << "\u20ac";
    QTest::newRow("C1 control 9F comes back as Y diaeresis") << unit(0x9f) << "\u0178";
    QTest::newRow("lone surrogates stay references")
        << unit(0xd83d) + u'a' + unit(0xde00) << "&#55357;a&#56832;";
}

void HtmlEntitiesTest::encodeThenDecode()
{
    QFETCH(QString, plain);
    QFETCH(QString, back);
    QCOMPARE(visible(htmlDecode(htmlEncode(plain))), visible(back));
}

// Every character that should come back, in one text.
void HtmlEntitiesTest::everyCharacterComesBack()
{
    QString text;
    for (char32_t v = 32; v <= 0x10FFFF; ++v) {
        // Of the 32 C1 controls, 27 decode to another character; the five excluded here map to
        // themselves.
        const bool movedByCodePage =
            v >= 0x80 && v <= 0x9f && v != 0x81 && v != 0x8d && v != 0x8f && v != 0x90 && v != 0x9d;
        if (!movedByCodePage && !(v >= 0xD800 && v <= 0xDFFF))
            text += QStringView(QChar::fromUcs4(v)).toString();
    }
    // A bare comparison, so that a failure does not print a text of two million units.
    QVERIFY(htmlDecode(htmlEncode(text)) == text);
}

// Every character becomes a reference, plain letters included, and the number is the code point:
// the euro sign gives 8364, not its code page byte 128.
void HtmlEntitiesTest::encode_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("encoded");

    QTest::newRow("letter, space, CR LF") << "A \r\n"
                                          << "&#65;&#32;&#13;&#10;";
    // QChar(0) is appended because a plain literal would end at the NUL on its way into a QString.
    QTest::newRow("TAB and NUL") << QStringLiteral("\t") + QChar(0) << "&#9;&#0;";
    QTest::newRow("euro sign as its code point") << "\u20ac"
                                                 << "&#8364;";
    // Held in a signed 16-bit type, 0x8000 would come out as -32768 and 0xFFFF as -1.
    QTest::newRow("code point above 32767 unsigned") << "\u8000\ufffd\uffff"
                                                     << "&#32768;&#65533;&#65535;";
    // D83D DE00 is 0x10000 + 0x3D * 0x400 + 0x200 = 128512.
    QTest::newRow("surrogate pair is one reference") << "\U0001F600"
                                                     << "&#128512;";
    QTest::newRow("highest code point") << "\U0010FFFF"
                                        << "&#1114111;";
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + u'a' << "&#55357;&#97;";
    QTest::newRow("lone low surrogate") << QString(QChar(0xDE00)) << "&#56832;";
    QTest::newRow("low before high is two lone surrogates")
        << QString(QChar(0xDE00)) + QChar(0xD83D) << "&#56832;&#55357;";
}

void HtmlEntitiesTest::encode()
{
    QFETCH(QString, plain);
    QFETCH(QString, encoded);
    QCOMPARE(visible(htmlEncode(plain)), visible(encoded));
}

void HtmlEntitiesTest::cliRoutes_data()
{
    vorlix::test::addCliColumns();
    QTest::newRow("decode trims the upper pane")
        << QStringList{QStringLiteral("html")} << QByteArray("  &#65;&#228;  ")
        << QByteArray("A\xc3\xa4");
    QTest::newRow("escape option does not matter")
        << QStringList{QStringLiteral("html"), QStringLiteral("--no-escape")}
        << QByteArray("&#38;#65;") << QByteArray("&#65;");
    // The leading space must survive as &#32;, unlike in decoding, where the outer spaces go. The
    // four bytes after it are U+1F600 in UTF-8.
    QTest::newRow("encode takes the whole lower pane")
        << QStringList{QStringLiteral("html"), QStringLiteral("--encode")}
        << QByteArray(" \xf0\x9f\x98\x80") << QByteArray("&#32;&#128512;");
}

void HtmlEntitiesTest::cliRoutes()
{
    vorlix::test::verifyCliRow();
}

void HtmlEntitiesTest::decodeInPieces_data()
{
    QTest::addColumn<QString>("encoded");
    QTest::newRow("code page reference") << units(u"&#65;&#128;");
    QTest::newRow("ampersand before a reference") << units(u"&&#65;");
    QTest::newRow("decoded text not read again") << units(u"&#38;#65;");
    QTest::newRow("leading zero") << units(u"&#065;");
    QTest::newRow("seven digits") << units(u"&#1234567;");
    QTest::newRow("eight digits") << units(u"&#12345678;");
    QTest::newRow("astral reference") << units(u"&#128512;");
    QTest::newRow("surrogate and out of range") << units(u"&#55357;&#1114112;");
    // None of these is completed, so a stream has to give back at the end whatever it was still
    // holding.
    QTest::newRow("cut-off references at the end") << units(u"&#6&#&");
    QTest::newRow("not decimal") << units(u"&#x41;&#;&amp;");
    QTest::newRow("below 32") << units(u"&#10;&#31;");
    // Without sv this text would be empty, as its first unit is NUL.
    QTest::newRow("NUL, CR run, lone surrogate") << units(u"\0\r\r&#32;\xD800"sv);
}

// A text fed in pieces, wherever it is cut, gives what it gives whole.
void HtmlEntitiesTest::decodeInPieces()
{
    QFETCH(QString, encoded);
    // A factory is passed instead of a stream, so that a fresh one can be made for each way of
    // cutting.
    test::everySplitGives([] { return HtmlDecodeStream(); }, encoded, htmlDecode(encoded));
}

void HtmlEntitiesTest::encodeInPieces_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("letters and a line break") << units(u"A \r\n");
    // Cut between the two surrogates, the text must still give one reference. The literal is
    // broken before b because a hex escape takes in all hex digits that follow.
    QTest::newRow("surrogate pair") << units(u"a\xD83D\xDE00"
                                             "b");
    // A high surrogate has to wait for a possible low one, and come out as &#55357; when the text
    // ends first.
    QTest::newRow("high surrogate at the end") << units(u"a\xD83D");
    QTest::newRow("lone surrogates") << units(u"\xD83D"
                                              "a\xDE00\xD83D\xD83D");
    QTest::newRow("NUL and beyond the code page") << units(u"\0\u20ac\uffff"sv);
}

void HtmlEntitiesTest::encodeInPieces()
{
    QFETCH(QString, plain);
    test::everySplitGives([] { return HtmlEncodeStream(); }, plain, htmlEncode(plain));
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(HtmlEntitiesTest)
#include "tst_htmlentities.moc"
