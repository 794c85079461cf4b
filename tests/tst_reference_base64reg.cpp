// Base64 and Regedit Hex held against plain references: each step written out
// as it reads, slow on purpose, then compared with the fast codecs and their
// routes on seeded random inputs built to hit the edge cases.

#include "codecs/base64.h"
#include "codecs/reghex.h"
#include "core/routes.h"
#include "reference.h"
#include "testutil.h"

#include <QTest>

#include <array>
#include <cmath>
#include <optional>

using namespace vorlix;
using vorlix::test::visible;

namespace {

// The count is passed on because several callers hold a NUL inside their literal, and a length
// worked out from the terminator would stop there. u"foo\0" with 4 gives four units, the last one
// NUL.
QString utf16(const char16_t *s, qsizetype n)
{
    return QString::fromUtf16(s, n);
}

// Gives test::replaced and the test tables a one-unit string, which also works for NUL and for
// half of a surrogate pair such as 0xDC00.
QString ch(char16_t c)
{
    return QString(QChar(c));
}

// ---- Base64, step by step ----

struct RefTables
{
    // The letters as bytes, indexed by six-bit value. refEncodeBytes reads up to index 63, so the
    // alphabet must give at least 64 bytes.
    QByteArray alphabet;
    // From a byte back to its six-bit value. A byte outside the alphabet has 0, the same as the
    // first letter, so stray characters decode as zero bits instead of stopping the decoder.
    std::array<uchar, 256> reverse{};
};

RefTables refTables;

// Sets the tables that the reference encoder and decoder share. It has to be given the same
// alphabet as b64Init, otherwise the two sides are compared under different letters.
void refInit(const QString &alphabet)
{
    refTables.alphabet = test::bytesOf(alphabet);
    // Clears what an earlier alphabet left behind, since the tables are set again many times in
    // one run and an old letter would keep its value.
    refTables.reverse.fill(0);
    // Runs upwards, so a letter that stands twice in the alphabet keeps its last index. Encoding
    // can still write it for either position.
    for (qsizetype i = 0; i < refTables.alphabet.size(); ++i)
        refTables.reverse[uchar(refTables.alphabet.at(i))] = uchar(i);
}

// Takes its argument by value because it pads it with zero bytes up to a multiple of three. Four
// bytes become six, give eight characters, and the last two of those are then overwritten with
// "=".
QByteArray refEncodeBytes(QByteArray src)
{
    const qsizetype n = src.size();
    const qsizetype r = n % 3;
    qsizetype m = n;
    if (r > 0) {
        m = (n / 3 + 1) * 3;
        while (src.size() < m)
            src.append('\0');
    }
    QByteArray dst(4 * m / 3, 'x');
    for (qsizetype k = 0; k < m / 3; ++k) {
        // The cast to uchar matters where char is signed: a byte of 0x80 or more would otherwise
        // give a negative index into the alphabet.
        const int c = uchar(src.at(3 * k));
        const int d = uchar(src.at(3 * k + 1));
        const int e = uchar(src.at(3 * k + 2));
        // Three bytes of eight bits are cut into four values of six. For "ABC" (65, 66, 67) they
        // are 65/4 = 16, 1*16+4 = 20, 2*4+1 = 9 and 67&63 = 3, which is "QUJD" in the standard
        // alphabet.
        dst[4 * k] = refTables.alphabet.at(c / 4);
        dst[4 * k + 1] = refTables.alphabet.at((c & 3) * 16 + d / 16);
        dst[4 * k + 2] = refTables.alphabet.at((d & 15) * 4 + e / 64);
        dst[4 * k + 3] = refTables.alphabet.at(e & 63);
    }
    // The characters that came from padding alone are replaced here. One real byte reaches into
    // two characters, two real bytes into three: "A" gives 16 and 1*16 = 16, so "QQ", and then
    // "==".
    if (r == 1) {
        dst[dst.size() - 2] = '=';
        dst[dst.size() - 1] = '=';
    } else if (r == 2) {
        dst[dst.size() - 1] = '=';
    }
    return dst;
}

// Needs at least one byte, because the padding check below reads the last two characters of the
// filled-up text. refDecode returns early on an empty text, and decodeBytesAgainstReference draws
// lengths from 1.
QByteArray refDecodeBytes(QByteArray src)
{
    const qsizetype n = src.size();
    const qsizetype r = n % 4;
    qsizetype m = n;
    // A text cut short is filled with "=" to whole groups of four, so "QQ" and "QQ==" decode
    // alike.
    if (r > 0) {
        m = n + 4 - r;
        while (src.size() < m)
            src.append('=');
    }
    // The number of bytes to drop from the end is at most 2, however many "=" there are. "Q" is
    // filled to "Q===", still drops two of its three bytes and leaves 16*4 = 64, "@".
    int p = 0;
    if (src.at(m - 1) == '=') {
        p = 1;
        if (src.at(m - 2) == '=')
            p = 2;
    }
    QByteArray dst(3 * m / 4, 'x');
    for (qsizetype k = 0; k < m / 4; ++k) {
        const int a = refTables.reverse[uchar(src.at(4 * k))];
        const int b = refTables.reverse[uchar(src.at(4 * k + 1))];
        const int c = refTables.reverse[uchar(src.at(4 * k + 2))];
        const int d = refTables.reverse[uchar(src.at(4 * k + 3))];
        // The mask keeps the low eight bits and drops those that already went into the byte
        // before. For "QUJD" (16, 20, 9, 3) the sums are 65, 322 and 579, which leave 65, 66 and
        // 67.
        dst[3 * k] = char((a * 4 + b / 16) & 255);
        dst[3 * k + 1] = char((b * 16 + c / 4) & 255);
        dst[3 * k + 2] = char((c * 64 + d) & 255);
    }
    // Just the end counts as padding. A "=" further in goes through the reverse table like other
    // characters and adds to the bytes, so it neither ends the text nor shortens it.
    dst.truncate(3 * m / 4 - p);
    return dst;
}

// Works on the bytes that test::bytesOf makes of the text, not on its UTF-16 units, so a surrogate
// pair counts as one byte here.
QString refEncode(const QString &text)
{
    if (text.isEmpty())
        return {};
    return test::textOfBytes(refEncodeBytes(test::bytesOf(text)));
}

// Takes the text by reference and leaves it stripped of white space, so a caller that needs its
// input afterwards must pass a copy.
QString refDecode(QString &text)
{
    // The four kinds of white space go before the conversion to bytes. In the other order, two
    // surrogate halves with a space between them would be converted as two lone halves and give
    // two bytes instead of one.
    text = test::replaced(text, QStringLiteral("\r"), QString());
    text = test::replaced(text, QStringLiteral("\n"), QString());
    text = test::replaced(text, QStringLiteral("\t"), QString());
    text = test::replaced(text, QStringLiteral(" "), QString());
    // A text of white space alone ends here, since refDecodeBytes cannot take an empty array.
    if (text.isEmpty())
        return {};
    return test::textOfBytes(refDecodeBytes(test::bytesOf(text)));
}

// Backslash and the controls other than TAB, LF and CR always escaped.
QString refDecodeEscaped(QString text, bool escapeFlag)
{
    // The parameter is this function's own copy, so the stripping done by refDecode stays inside.
    const QString decoded = refDecode(text);
    QString result;
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const QString c = decoded.mid(i, 1);
        // The choice below goes by the byte a character stands for, not by its Unicode value.
        // Bytes from 32 up, DEL and the high ones included, are copied apart from the backslash.
        const int code = test::byteOfChar(decoded.at(i).unicode());
        if (code == 9 || code == 10 || code == 13)
            result += escapeFlag ? QStringLiteral("\\") + test::hexOfFirstChar(c) : c;
        else if (code == 92)
            result += QStringLiteral("\\\\");
        else if (code >= 32)
            result += c;
        else
            result += QStringLiteral("\\") + test::hexOfFirstChar(c);
    }
    return result;
}

// Accepts the ASCII digits and letters in both cases and nothing else, so digits of other scripts
// end a number or leave an escape unread.
bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Reads the text once from left to right and does not look again at what it wrote. In two
// backslashes followed by 0D, the pair becomes one backslash, the scan moves past both, and 0D
// stays plain text instead of turning into a CR.
QString refEncodeEscaped(const QString &text)
{
    QString result;
    // Positions count from 1, and the lambda turns them into indexes. The length tests in the
    // conditions below must come before the calls of at(), which do not check the end themselves.
    qsizetype pos = 1;
    const auto at = [&](qsizetype p) { return text.at(p - 1); };
    while (pos <= text.size()) {
        if (pos + 1 <= text.size() && at(pos) == u'\\' && at(pos + 1) == u'\\') {
            result += QStringLiteral("\\");
            pos += 2;
        } else if (pos + 2 <= text.size() && at(pos) == u'\\' && isHexDigit(at(pos + 1)) &&
                   isHexDigit(at(pos + 2))) {
            // Because pos counts from 1, index pos is the character after the backslash. For \41
            // at pos 1, mid(1, 2) is "41", so the value is 65.
            const int value = text.mid(pos, 2).toInt(nullptr, 16);
            // The byte is put in as a character and turned back into that byte by refEncode. This
            // has to hold for bytes without a defined character too: \81 must come out as "gQ==".
            result += test::charOfByte(uchar(value));
            pos += 3;
        } else {
            // A backslash that starts neither form stays as it is, also when the text ends before
            // its second digit: a backslash and A encode to "XEE=", two bytes.
            result += at(pos);
            pos += 1;
        }
    }
    return refEncode(result);
}

// ---- Regedit Hex, step by step ----

int pieceValue(const QString &piece)
{
    // Digits are read until the first character that is no digit, with TABs skipped. "4g" gives 4,
    // "g4" gives 0, a TAB and 4 give 4, and an empty piece gives 0.
    int v = 0;
    for (QChar c : piece) {
        if (c == u'\t')
            continue;
        if (!isHexDigit(c))
            break;
        v = v * 16 + QString(c).toInt(nullptr, 16);
    }
    return v;
}

// Cuts off the header, removes the separators, reads the rest two characters at a time into bytes,
// joins the bytes into UTF-16 units and last writes the four controls as escapes. Text that is no
// hex is not refused: it reads as zeros.
QString refRegHexDecode(QString text)
{
    // The lowered copy serves to find the header in any mix of case, while the cuts are made in
    // the text itself. The indexes therefore fit only as long as lowering keeps the length.
    const QString lowered = test::lowerByTable(text);
    const qsizetype open = lowered.indexOf(QStringLiteral("hex("));
    // Once "hex(" is found, "hex:" is no longer looked for, even when the closing "):" is missing.
    // The whole text, header included, is then read as digits.
    if (open >= 0) {
        const qsizetype close = text.indexOf(QStringLiteral("):"), open + 1);
        if (close >= 0)
            text = text.mid(close + 2);
    } else {
        const qsizetype colon = lowered.indexOf(QStringLiteral("hex:"));
        if (colon >= 0)
            text = text.mid(colon + 4);
    }
    // TAB is left out of this list on purpose of the comparison: it stays in the text, takes up
    // one place of a pair and is skipped by pieceValue.
    for (const char16_t c : {u',', u'\\', u'\r', u'\n', u' '})
        text = test::replaced(text, ch(c), QString());
    const qsizetype length = text.size();
    // Nearest whole number, a half to the even neighbour: rint's default mode.
    const auto h = qsizetype(std::rint(double(length) / 2.0));
    // The extra byte has two uses. With 5 characters the half rounds down to 2 while there are
    // three pieces, so the third needs it. With 2 characters, "41", it stays 0 and completes the
    // unit, which gives "A".
    QByteArray buffer(h + 1, '\0');
    // The last piece is a single digit when the length is odd, and its value is then that digit
    // alone: "414" gives the bytes 0x41 and 0x04.
    for (qsizetype pos = 1, j = 0; pos <= length; pos += 2, ++j)
        buffer[j] = char(pieceValue(text.mid(pos - 1, 2)));
    QString out;
    // The low byte comes first, and a byte left without a partner is dropped. From "41004" the
    // bytes are 41, 00 and 04, and one unit, "A", comes out.
    for (qsizetype k = 0; 2 * k + 1 < buffer.size(); ++k)
        out += QChar(char16_t(uchar(buffer.at(2 * k)) | (uchar(buffer.at(2 * k + 1)) << 8)));
    // Unlike the Base64 side, backslashes are not doubled here, so a NUL in the data and the three
    // characters \00 in the data look the same afterwards.
    out = test::replaced(out, ch(u'\0'), QStringLiteral("\\00"));
    out = test::replaced(out, QStringLiteral("\r"), QStringLiteral("\\r"));
    out = test::replaced(out, QStringLiteral("\n"), QStringLiteral("\\n"));
    return test::replaced(out, QStringLiteral("\t"), QStringLiteral("\\t"));
}

// The text must not be empty, since the first byte is written before the loop. refRoute and the
// random tests keep empty input away from it.
QString refRegHexEncode(QString text)
{
    // Plain replacements over the whole text, so a backslash in front does not protect an escape:
    // two backslashes and 00 become one backslash and a NUL, the bytes 5C,00,00,00.
    text = test::replaced(text, QStringLiteral("\\00"), ch(u'\0'));
    text = test::replaced(text, QStringLiteral("\\r"), QStringLiteral("\r"));
    text = test::replaced(text, QStringLiteral("\\n"), QStringLiteral("\n"));
    text = test::replaced(text, QStringLiteral("\\t"), QStringLiteral("\t"));
    QList<uchar> b;
    // Two bytes per UTF-16 unit, the low one first. A surrogate pair therefore takes four bytes.
    for (QChar c : text) {
        b.append(uchar(c.unicode() & 0xFF));
        b.append(uchar(c.unicode() >> 8));
    }
    const QString lineBreak = QStringLiteral(",\\\r\n  ");
    // The first byte stands alone on the header's line. The line break after it always has
    // something to follow, because one character already gives two bytes.
    QString result = QStringLiteral("\"Value\"=hex(7):") + test::hexOfByte(b.at(0)) + lineBreak;
    // Further lines hold 25 bytes, and no separator follows the last byte. Thirteen characters are
    // 26 bytes, so byte 25 is the last and gets no break; with fourteen, the break comes after
    // byte 25 and 6E,00 go on a third line.
    for (qsizetype i = 1; i < b.size(); ++i) {
        result += test::hexOfByte(b.at(i));
        if (i + 1 < b.size())
            result += i % 25 == 0 ? lineBreak : QStringLiteral(",");
    }
    return result;
}

// ---- inputs ----

// Line breaks and spaces of other kinds, which no codec here strips.
const QString otherBreaks = QStringLiteral("\u2028\u2029\u0085\u00a0\ufeff\x0b\x0c");
// Characters to draw from: lone surrogate halves are in there, so pairs and
// lone halves both come up.
const QString base64Chars =
    QStringLiteral("QUJDAZaz09+/==  \r\n\t!-_.\u20ac\u00ff\u0081\u4e2d\u0142\u2028\u00a0") +
    utf16(u"\0\xd83d\xde00", 3);
// Several backslashes raise the chance of doubled ones and of escapes. g and G stand just past the
// hex digits, so sequences that narrowly fail to be an escape come up as well.
const QString escapeChars = QStringLiteral("\\\\\\\\0019aAfFgG t\r\n\u20ac\u00ff\u0081\u4e2d") +
                            otherBreaks + utf16(u"\0\x01\x1f\xd83d\xde00", 5);
// Holds the letters and signs of the header so that whole and broken headers can form. U+0130 is
// there because full Unicode lower-casing turns it into two characters, which would shift an index
// taken from a lowered copy.
const QString regHexChars =
    QStringLiteral("hexHEX():7,,\\\\  \r\n\t\t0123456789abcdefABCDEFgG\"V=\u0130\u212a\u4e2d") +
    otherBreaks + utf16(u"\0\xd83d\xde00", 3);
// Backslash, 00, r, n and t are the parts of the four escapes, drawn together with the raw
// controls that those escapes stand for.
const QString plainChars = QStringLiteral("\\\\\\00rnt Aa\r\n\t\u20ac\u4e2d") + otherBreaks +
                           utf16(u"\0\x01\xd83d\xde00", 4);

// Bytes biased towards what the codec must keep apart.
QByteArray mixedBytes(QRandomGenerator &rng, int maxLength)
{
    // Backslashes, a NUL, hex digits, line controls, other controls, high bytes.
    static const char poolChars[] = "\\\\\\"
                                    "\0"
                                    "019AaFf=\t\r\n\x01\x0b\x1f\x7f\x80\x81\xff +/";
    // The size is taken from the array because the pool contains a NUL, at which a constructor
    // that looks for the terminator would stop. The 1 taken off is the terminator itself.
    static const QByteArray pool(poolChars, sizeof(poolChars) - 1);
    const int n = int(rng.bounded(maxLength + 1));
    QByteArray b(n, Qt::Uninitialized);
    // About one byte in three is any of the 256 values, and the others come from the pool.
    for (int i = 0; i < n; ++i)
        b[i] = rng.bounded(3) == 0 ? char(rng.bounded(256)) : pool.at(rng.bounded(pool.size()));
    return b;
}

// Base64 text of random bytes, with noise: spaces at the ends, white space
// inside, a cut-off end or a stray character now and then.
QString noisyBase64(QRandomGenerator &rng)
{
    // The text comes from Qt's own encoder, so it does not depend on the codec under test.
    QString text = QString::fromLatin1(mixedBytes(rng, 40).toBase64());
    // Takes up to three characters off the end in some of the texts, which leaves lengths that are
    // no multiple of four and reaches the filling-up in the decoders.
    const int cut = int(rng.bounded(4));
    if (cut > 0 && text.size() >= cut && rng.bounded(2) == 0)
        text.chop(cut);
    QString out;
    for (QChar c : text) {
        if (rng.bounded(8) == 0)
            out += vorlix::test::randomText(rng, base64Chars, 2);
        out += c;
    }
    return QString(int(rng.bounded(3)), u' ') + out + QString(int(rng.bounded(3)), u' ');
}

// An export value line as pasted, with noise.
QString noisyValueLine(QRandomGenerator &rng)
{
    // The "x" at the end makes sure the reference encoder gets at least one character. The other
    // form is a list of plain bytes, whose number may be odd or zero.
    QString text =
        rng.bounded(2)
            ? refRegHexEncode(vorlix::test::randomText(rng, plainChars, 30) + QStringLiteral("x"))
            : QStringLiteral("\"V\"=hex:") + QString::fromLatin1(mixedBytes(rng, 20).toHex(','));
    QString out;
    // Besides characters put in, about one in twenty is left out. A missing digit shifts the pairs
    // after it, and a missing header letter changes where the digits start.
    for (QChar c : text) {
        if (rng.bounded(12) == 0)
            out += vorlix::test::randomText(rng, regHexChars, 2);
        if (rng.bounded(20) != 0)
            out += c;
    }
    return out;
}

// Valid UTF-8 has no lone surrogates.
QString withoutLoneSurrogates(const QString &text)
{
    // Used before input is turned into UTF-8. A lone half would be replaced in that step, and the
    // program would then be given another text than the reference.
    QString s;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The i++ steps over the low half once the pair has been copied, and the loop's own step
        // passes the high one.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            s += text.mid(i++, 2);
        else if (!text.at(i).isSurrogate())
            s += text.at(i);
    }
    return s;
}

// What the window writes for an input: nullopt for the empty-input rule.
std::optional<QString> refRoute(const QString &slug, bool encode, bool escape, const QString &input)
{
    // Encoding takes the input untrimmed, so a text of spaces is encoded, and nothing but an empty
    // one gives no result.
    if (encode) {
        if (input.isEmpty())
            return std::nullopt;
        return slug == u"base64" ? refEncodeEscaped(input) : refRegHexEncode(input);
    }
    // Spaces at the ends go before the test for emptiness, so spaces alone give no result. A
    // single TAB passes the test and decodes to an empty text, which is a result.
    const QString t = vorlix::test::withoutEndSpaces(input);
    if (t.isEmpty())
        return std::nullopt;
    return slug == u"base64" ? refDecodeEscaped(t, escape) : refRegHexDecode(t);
}

// Runs the real route under the same arguments as refRoute, so that the two can be compared
// directly. Decoding input goes in as the first text and encoding input as the second, with the
// other left empty.
std::optional<QString> productRoute(const QString &slug, bool encode, bool escape,
                                    const QString &input)
{
    const Route *route = routeBySlug(slug);
    // An unknown slug gives a text and not nullopt, since nullopt would count as agreement
    // wherever the reference has no result either.
    if (!route)
        return QStringLiteral("no such route");
    const auto result =
        runRoute(*route, encode ? Direction::Encode : Direction::Decode, encode ? QString() : input,
                 encode ? input : QString(), escape, {});
    if (!result)
        return std::nullopt;
    return result->text;
}

// Keeps "no result" apart from an empty text in the failure messages, as the comparison does.
QByteArray shown(const std::optional<QString> &s)
{
    return s ? visible(*s) : QByteArray("(nothing written)");
}

} // namespace

// Literal rows check the reference and the codec against written-out results; the random tests
// then compare the codec with the reference, first by direct calls, then through the routes and
// last through the command line. Both Base64 sides work from tables set beforehand, which
// initTestCase and cleanup keep on the standard alphabet.
class ReferenceBase64RegTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void base64Examples_data();
    void base64Examples();
    void decodeEscapedExamples_data();
    void decodeEscapedExamples();
    void encodeBytesAgainstReference();
    void decodeBytesAgainstReference();
    void decodeAgainstReference();
    void decodeEscapedAgainstReference();
    void encodeEscapedAgainstReference();
    void otherAlphabetsAgainstReference();
    void blockEdgesAgainstReference_data();
    void blockEdgesAgainstReference();

    void regHexExamples_data();
    void regHexExamples();
    void regHexDecodeAgainstReference();
    void regHexEncodeAgainstReference();
    void regHexRoundTripExamples_data();
    void regHexRoundTripExamples();

    void routesAgainstReference_data();
    void routesAgainstReference();
    void cliAgainstReference_data();
    void cliAgainstReference();
};

void ReferenceBase64RegTest::initTestCase()
{
    b64Init(b64StandardAlphabet());
    refInit(b64StandardAlphabet());
}

// Qt Test calls this after every test function and data row, also after a failed one.
// otherAlphabetsAgainstReference leaves its last alphabet in both tables and may return early, and
// the tests after it would then run on the wrong letters.
void ReferenceBase64RegTest::cleanup()
{
    b64Init(b64StandardAlphabet());
    refInit(b64StandardAlphabet());
    // The base class has a cleanup of its own, and Qt Test calls the one found in this class, so
    // it must be passed on by hand.
    WarningsFail::cleanup();
}

// The worked examples, held against both the product and the reference:
// "decode" rows go through b64Decode, "encode" rows through b64EncodeEscaped.
void ReferenceBase64RegTest::base64Examples_data()
{
    QTest::addColumn<bool>("encode");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("encode A") << true << "A"
                              << "QQ==";
    QTest::newRow("encode AB") << true << "AB"
                               << "QUI=";
    QTest::newRow("encode ABC") << true << "ABC"
                                << "QUJD";
    // Two backslashes in the text are one byte, 0x5C: 92/4 = 23 is "X" and the rest is zero bits.
    QTest::newRow("encode two backslashes") << true << "\\\\"
                                            << "XA==";
    QTest::newRow("encode \\0D\\0A") << true << "\\0D\\0A"
                                     << "DQo=";
    QTest::newRow("encode \\41") << true << "\\41"
                                 << "QQ==";
    QTest::newRow("encode backslash t") << true << "\\t"
                                        << "XHQ=";
    QTest::newRow("encode three backslashes") << true << "\\\\\\"
                                              << "XFw=";
    QTest::newRow("encode backslash, one digit at the end") << true << "\\A"
                                                            << "XEE=";
    QTest::newRow("encode \\Ff escape") << true << "\\Ff"
                                        << "/w==";
    QTest::newRow("encode escape of an undefined byte") << true << "\\81"
                                                        << "gQ==";
    // The pair becomes a single "?", so the bytes are 5C and 3F, and the backslash before it
    // starts no escape.
    QTest::newRow("encode surrogate pair after a backslash")
        << true << QStringLiteral("\\\U0001F600") << "XD8=";
    QTest::newRow("decode QUJD") << false << "QUJD"
                                 << "ABC";
    QTest::newRow("decode QQ") << false << "QQ"
                               << "A";
    QTest::newRow("decode QQ==") << false << "QQ=="
                                 << "A";
    QTest::newRow("decode QUI") << false << "QUI"
                                << "AB";
    QTest::newRow("decode QUJDREU") << false << "QUJDREU"
                                    << "ABCDE";
    // One character holds six bits, too few for a byte, and the missing bits count as zero.
    QTest::newRow("decode Q") << false << "Q"
                              << "@";
    QTest::newRow("decode Q Q = = over two lines") << false << "Q Q\r\n= ="
                                                   << "A";
    // The fifth character is outside the alphabet and starts a new group. Filled up to "!===",
    // that group loses two bytes and keeps one, which is 0.
    QTest::newRow("decode Zm9v!") << false << "Zm9v!" << utf16(u"foo\0", 4);
    // Filled up to "QQ=A====". The inner "=" ends nothing: six bytes are made, two are dropped for
    // the end, and A with three zeros remain.
    QTest::newRow("decode = then padding") << false << "QQ=A=" << utf16(u"A\0\0\0", 4);
    // R is 17 and the rest of its group is padding, so the fourth byte is 17*4 = 68, or 0x44.
    QTest::newRow("decode five characters") << false << "QUJDR" << utf16(u"ABC\x44", 4);
    // White space between the halves of a pair goes first, so the halves
    // meet again as one character: one "?", one 0 like any non-alphabet byte.
    QTest::newRow("decode pair split by a space")
        << false << QStringLiteral("QQ") + utf16(u"\xd83d \xde00", 3) << utf16(u"A\0", 2);
    // After stripping, the last group is one stray byte and QQ, with values 0, 16, 16 and a
    // filled-up 0. That makes 16/16 = 1 and (256 + 4) & 255 = 4, and one byte is dropped.
    QTest::newRow("decode pair split by CR LF TAB")
        << false << QStringLiteral("QUJD") + utf16(u"\xd83d\r\n\t\xde00", 5) + QStringLiteral("QQ")
        << utf16(u"ABC\x01\x04", 5);
}

void ReferenceBase64RegTest::base64Examples()
{
    QFETCH(bool, encode);
    QFETCH(QString, input);
    QFETCH(QString, output);
    if (encode) {
        QCOMPARE(refEncodeEscaped(input), output);
        QCOMPARE(b64EncodeEscaped(input), output);
    } else {
        // refDecode strips the text it is given, so it works on a copy and b64Decode still sees
        // the white space.
        QString copy = input;
        QCOMPARE(visible(refDecode(copy)), visible(output));
        QCOMPARE(visible(b64Decode(input, {})), visible(output));
    }
}

void ReferenceBase64RegTest::decodeEscapedExamples_data()
{
    QTest::addColumn<QString>("base64");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("plain");
    // The three bytes are 9, 13 and 10, the controls that the escape option decides about.
    QTest::newRow("TAB CR LF escaped") << "CQ0K" << true << "\\09\\0D\\0A";
    QTest::newRow("TAB CR LF as they are") << "CQ0K" << false << "\t\r\n";
    // With the option off, the backslash is still doubled, and the other controls in the next two
    // rows are still escaped.
    QTest::newRow("backslash, escape off") << "XA==" << false << "\\\\";
    QTest::newRow("NUL, escape off") << "AA==" << false << "\\00";
    QTest::newRow("controls 0B 0C 0E, escape off") << "CwwO" << false << "\\0B\\0C\\0E";
    QTest::newRow("control 1F, escape on") << "Hw==" << true << "\\1F";
    QTest::newRow("space and DEL as they are") << "IH8=" << true << "\x20\x7f";
    // The bytes are a backslash, 0 and D. Without the doubling the result would read \0D and be
    // encoded again as a single CR.
    QTest::newRow("backslash and digits") << "XDBE" << true << "\\\\0D";
    QTest::newRow("decoded pair split by a space")
        << QStringLiteral("QQ") + utf16(u"\xd83d \xde00", 3) << true << "A\\00";
}

void ReferenceBase64RegTest::decodeEscapedExamples()
{
    QFETCH(QString, base64);
    QFETCH(bool, escape);
    QFETCH(QString, plain);
    QCOMPARE(visible(refDecodeEscaped(base64, escape)), visible(plain));
    QCOMPARE(visible(b64DecodeEscaped(base64, escape, {})), visible(plain));
}

void ReferenceBase64RegTest::encodeBytesAgainstReference()
{
    QRandomGenerator rng(0xB64E);
    for (int i = 0; i < 3000; ++i) {
        // The first ten inputs are one byte repeated 1 to 10 times, which covers each remainder of
        // a division by three before the random ones begin.
        const QByteArray src = i < 10 ? QByteArray(i + 1, char(i * 37)) : mixedBytes(rng, 50);
        if (src.isEmpty())
            continue;
        // The target holds old bytes beforehand, so a call that appended to them or left some in
        // place would differ from the reference.
        QByteArray dst("junk");
        b64EncodeBytes(src, dst);
        QVERIFY2(dst == refEncodeBytes(src), src.toHex());
    }
}

void ReferenceBase64RegTest::decodeBytesAgainstReference()
{
    QRandomGenerator rng(0xB64D);
    // The length is given because the pool has a NUL in its middle.
    const QByteArray pool("QUJDAZaz09+/====!-_.\0\x80\xff", 24);
    for (int i = 0; i < 3000; ++i) {
        // At least one byte, which refDecodeBytes requires.
        const int n = 1 + int(rng.bounded(30));
        QByteArray src(n, Qt::Uninitialized);
        for (int k = 0; k < n; ++k)
            src[k] =
                rng.bounded(4) == 0 ? char(rng.bounded(256)) : pool.at(rng.bounded(pool.size()));
        QByteArray dst("junk");
        b64DecodeBytes(src, dst, {});
        QVERIFY2(dst == refDecodeBytes(src), src.toHex());
    }
}

void ReferenceBase64RegTest::decodeAgainstReference()
{
    QRandomGenerator rng(0xDEC0);
    for (int i = 0; i < 3000; ++i) {
        // Odd rounds are close to real Base64 and reach the ordinary paths; even rounds are loose
        // characters and reach the stray ones.
        const QString text =
            i % 2 ? noisyBase64(rng) : vorlix::test::randomText(rng, base64Chars, 30);
        // The reference strips this copy, while the text stays whole for b64Decode and for the
        // message.
        QString copy = text;
        const QString expected = refDecode(copy);
        QVERIFY2(b64Decode(text, {}) == expected, visible(text) + " gave " +
                                                      visible(b64Decode(text, {})) + ", not " +
                                                      visible(expected));
    }
}

void ReferenceBase64RegTest::decodeEscapedAgainstReference()
{
    QRandomGenerator rng(0xDEC1);
    for (int i = 0; i < 3000; ++i) {
        const QString text =
            i % 2 ? noisyBase64(rng) : vorlix::test::randomText(rng, base64Chars, 30);
        for (bool escape : {true, false}) {
            const QString expected = refDecodeEscaped(text, escape);
            const QString got = b64DecodeEscaped(text, escape, {});
            QVERIFY2(got == expected, visible(text) + (escape ? " (escape)" : " (no escape)") +
                                          " gave " + visible(got) + ", not " + visible(expected));
        }
    }
}

void ReferenceBase64RegTest::encodeEscapedAgainstReference()
{
    QRandomGenerator rng(0xE5C0);
    for (int i = 0; i < 3000; ++i) {
        const QString text = vorlix::test::randomText(rng, escapeChars, 30);
        const QString expected = refEncodeEscaped(text);
        const QString got = b64EncodeEscaped(text);
        QVERIFY2(got == expected,
                 visible(text) + " gave " + visible(got) + ", not " + visible(expected));
    }
}

// Alphabets in another order, with code page characters beyond ASCII and
// repeated letters: the tables follow whatever b64Init is given.
void ReferenceBase64RegTest::otherAlphabetsAgainstReference()
{
    QRandomGenerator rng(0xA1FA);
    // Draws may repeat letters and leave others out. "=" can become a letter with a value of its
    // own, yet is still counted as padding at the end; space and TAB can be written by the encoder
    // but are stripped before decoding looks them up.
    const QString pool = b64StandardAlphabet() + QStringLiteral("-_=!\u20ac\u00ff\u0081 \t");
    for (int round = 0; round < 40; ++round) {
        QString alphabet;
        for (int i = 0; i < 64; ++i)
            alphabet += pool.at(int(rng.bounded(int(pool.size()))));
        // Both tables must change together before anything is compared, and cleanup puts the
        // standard letters back afterwards.
        b64Init(alphabet);
        refInit(alphabet);
        for (int i = 0; i < 50; ++i) {
            const QString plain = vorlix::test::randomText(rng, escapeChars, 20);
            QCOMPARE(visible(b64EncodeEscaped(plain)), visible(refEncodeEscaped(plain)));
            // The alphabet's own letters are mixed in, since texts from the fixed characters alone
            // would hardly touch the others.
            const QString base64 = vorlix::test::randomText(rng, alphabet + base64Chars, 20);
            const bool escape = rng.bounded(2) == 0;
            QCOMPARE(visible(b64DecodeEscaped(base64, escape, {})),
                     visible(refDecodeEscaped(base64, escape)));
        }
    }
}

// Decoding drops white space and escaping copies plain ASCII sixteen units at
// a time: texts of 15 to 17 and 31 to 33 units with one other character at
// each edge of those blocks.
void ReferenceBase64RegTest::blockEdgesAgainstReference_data()
{
    QTest::addColumn<QString>("text");
    const QList<QPair<const char *, QString>> others = {
        {"space", QStringLiteral(" ")},     {"CR LF", QStringLiteral("\r\n")},
        {"TAB", QStringLiteral("\t")},      {"backslash", QStringLiteral("\\")},
        {"escape", QStringLiteral("\\7F")}, {"e acute", QStringLiteral("\u00e9")},
        {"euro", QStringLiteral("\u20ac")}, {"emoji pair", QStringLiteral("\U0001F600")},
        {"lone low surrogate", ch(0xDC00)}, {"NUL", ch(0)},
    };
    // Thirty-two letters are enough for the longest text of 33 units, because at least one unit is
    // the other character.
    const QString letters = QStringLiteral("QUJDREVGR0hJSktMTU5PUFFSU1RVVldY");
    for (const auto &[name, other] : others) {
        for (const int size : {15, 16, 17, 31, 32, 33}) {
            for (const int at : {0, 7, 8, 14, 15, 16, size - 1}) {
                // Leaves out places where a longer insert would run past the end: CR LF at 14
                // needs 16 units and does not fit in 15. The rows that remain have exactly the
                // given size.
                if (at + other.size() > size)
                    continue;
                QTest::newRow(qPrintable(QStringLiteral("%1 at %2 of %3")
                                             .arg(QLatin1StringView(name))
                                             .arg(at)
                                             .arg(size)))
                    << letters.left(at) + other + letters.mid(at, size - at - other.size());
            }
        }
    }
}

void ReferenceBase64RegTest::blockEdgesAgainstReference()
{
    QFETCH(QString, text);
    // A shared text is read where it stands, the only copy converted in place.
    const auto own = [&text] { return QString(text.constData(), text.size()); };
    // The calls with own() get a fresh temporary each time, so the text itself stays unchanged for
    // the reference on the other side.
    QCOMPARE(visible(b64EncodeEscaped(text)), visible(refEncodeEscaped(text)));
    QCOMPARE(visible(b64EncodeEscaped(own())), visible(refEncodeEscaped(text)));
    for (const bool escape : {true, false}) {
        QCOMPARE(visible(b64DecodeEscaped(text, escape, {})),
                 visible(refDecodeEscaped(text, escape)));
        QCOMPARE(visible(b64DecodeEscaped(own(), escape, {})),
                 visible(refDecodeEscaped(text, escape)));
    }
}

void ReferenceBase64RegTest::regHexExamples_data()
{
    const QString header = QStringLiteral("\"Value\"=hex(7):");
    const QString br = QStringLiteral(",\\\r\n  ");
    QTest::addColumn<bool>("encode");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("encode A") << true << "A" << header + "41" + br + "00";
    QTest::newRow("encode the 16-character example")
        << true << "0123456789abcdef"
        << header + "30" + br +
               "00,31,00,32,00,33,00,34,00,35,00,36,00,37,00,38,00,39,00,61,00,62,00,63,00" + br +
               "64,00,65,00,66,00";
    // Each \00 becomes one NUL of two bytes. Five characters make ten bytes: one on the first line
    // and nine on the second.
    QTest::newRow("encode abc\\00\\00")
        << true << "abc\\00\\00" << header + "61" + br + "00,62,00,63,00,00,00,00,00";
    QTest::newRow("encode 13 characters: 25 bytes after the first")
        << true << "abcdefghijklm"
        << header + "61" + br +
               "00,62,00,63,00,64,00,65,00,66,00,67,00,68,00,69,00,6A,00,6B,00,6C,00,6D,00";
    QTest::newRow("encode 14 characters: one byte on the third line")
        << true << "abcdefghijklmn"
        << header + "61" + br +
               "00,62,00,63,00,64,00,65,00,66,00,67,00,68,00,69,00,6A,00,6B,00,6C,00,6D,00" + br +
               "6E,00";
    QTest::newRow("encode \\\\00: the escape after a backslash")
        << true << "\\\\00" << header + "5C" + br + "00,00,00";
    QTest::newRow("decode 41,00,42") << false << "41,00,42"
                                     << "AB";
    QTest::newRow("decode hex: Hi") << false << "\"x\"=hex:48,00,69,00"
                                    << "Hi";
    QTest::newRow("decode hex(2):") << false << "\"Path\"=hex(2):48,00"
                                    << "H";
    QTest::newRow("decode HeX(0): header in mixed case") << false << "\"a\"=HeX(0):48,00"
                                                         << "H";
    // Nothing is left after the header, so the buffer is the single extra byte, which makes no
    // unit.
    QTest::newRow("decode header only") << false << header << "";
    QTest::newRow("decode controls as escapes") << false << "hex:00,00,0D,00,0A,00,09,00"
                                                << "\\00\\r\\n\\t";
    // After the comma is removed the pieces are "he", "x(", "41" and "00". The first two start
    // with no digit and count as 0, which makes a NUL before the A.
    QTest::newRow("decode hex( without ): reads the header as digits") << false << "hex(41,00"
                                                                       << "\\00A";
    // The pieces are "41" and "4", so the unit is 0x41 with 0x04 as its high byte.
    QTest::newRow("decode L = 3") << false << "hex:414" << QString(QChar(0x0441));
    QTest::newRow("decode L = 5") << false << "hex:41004"
                                  << "A";
    // Half of seven rounds to 4. The last digit gives byte four, 0, which completes the B.
    QTest::newRow("decode L = 7") << false << "hex:4100420"
                                  << "AB";
    // The pieces are TAB and 4, then "10", then "0", so the bytes are 04, 10 and 00 and the last
    // has no partner.
    QTest::newRow("decode TAB shifts the pairs")
        << false << "hex:\t41,00" << QString(QChar(0x1004));
    QTest::newRow("decode dotted I before hex( is no header letter")
        << false << "\u0130hex(7):41,00"
        << "A";
}

void ReferenceBase64RegTest::regHexExamples()
{
    QFETCH(bool, encode);
    QFETCH(QString, input);
    QFETCH(QString, output);
    if (encode) {
        QCOMPARE(visible(refRegHexEncode(input)), visible(output));
        QCOMPARE(visible(regHexEncode(input)), visible(output));
    } else {
        QCOMPARE(visible(refRegHexDecode(input)), visible(output));
        QCOMPARE(visible(regHexDecode(input)), visible(output));
    }
}

void ReferenceBase64RegTest::regHexDecodeAgainstReference()
{
    QRandomGenerator rng(0x4E6D);
    for (int i = 0; i < 3000; ++i) {
        const QString text =
            i % 2 ? noisyValueLine(rng) : vorlix::test::randomText(rng, regHexChars, 40);
        const QString expected = refRegHexDecode(text);
        const QString got = regHexDecode(text);
        QVERIFY2(got == expected,
                 visible(text) + " gave " + visible(got) + ", not " + visible(expected));
    }
}

void ReferenceBase64RegTest::regHexEncodeAgainstReference()
{
    QRandomGenerator rng(0x4E6E);
    for (int i = 0; i < 3000; ++i) {
        // Two rounds in three end in a backslash, an escape that the text breaks off. The first
        // hundred may be longer, to give more output lines.
        const QString text = vorlix::test::randomText(rng, plainChars, i < 100 ? 80 : 30) +
                             (i % 3 == 0 ? QString() : QStringLiteral("\\"));
        // The reference encoder reads a first byte, so an empty text is passed over here; the
        // route tests cover what empty input gives.
        if (text.isEmpty())
            continue;
        const QString expected = refRegHexEncode(text);
        const QString got = regHexEncode(text);
        QVERIFY2(got == expected,
                 visible(text) + " gave " + visible(got) + ", not " + visible(expected));
    }
}

// The text side of encode then decode: the escapes are read, then the four
// controls are written as escapes; literal rows pin the reference that the
// random round trips elsewhere are held against.
void ReferenceBase64RegTest::regHexRoundTripExamples_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("back");
    QTest::newRow("plain text") << "plain"
                                << "plain";
    QTest::newRow("controls become escapes") << utf16(u"\r\n\t\0", 4) << "\\r\\n\\t\\00";
    QTest::newRow("escapes stay escapes") << "\\r\\n\\t\\00"
                                          << "\\r\\n\\t\\00";
    QTest::newRow("upper-case letters are no escapes") << "\\R\\N\\T"
                                                       << "\\R\\N\\T";
    // The TAB comes back as a backslash and t behind the original backslash, which was not
    // doubled.
    QTest::newRow("backslash before a TAB") << "\\\t"
                                            << "\\\\t";
    QTest::newRow("double backslash before n") << "\\\\n"
                                               << "\\\\n";
    QTest::newRow("backslash before \\00") << "\\\\00"
                                           << "\\\\00";
    // The CR read from \r stands between \0 and 0, so the parts do not join into \00.
    QTest::newRow("\\0 then \\r0") << "\\0\\r0"
                                   << "\\0\\r0";
    QTest::newRow("lone CR and lone LF") << "a\rb\nc"
                                         << "a\\rb\\nc";
}

void ReferenceBase64RegTest::regHexRoundTripExamples()
{
    QFETCH(QString, text);
    QFETCH(QString, back);
    QCOMPARE(visible(vorlix::test::regHexTextAfterRoundTrip(text)), visible(back));
    QCOMPARE(visible(regHexDecode(regHexEncode(text))), visible(back));
}

void ReferenceBase64RegTest::routesAgainstReference_data()
{
    QTest::addColumn<QString>("slug");
    QTest::addColumn<bool>("encode");
    QTest::addColumn<bool>("escape");
    for (const char *slug : {"base64", "reghex"}) {
        for (bool encode : {false, true}) {
            for (bool escape : {true, false}) {
                // Each slug gets all four combinations. refRoute ignores the escape option for
                // reghex, so those rows also check that the route gives the same with and without
                // it.
                QTest::newRow(qPrintable(QStringLiteral("%1 %2%3").arg(
                    QLatin1StringView(slug), encode ? u"encode" : u"decode",
                    escape ? u"" : u", no escape")))
                    << QString::fromLatin1(slug) << encode << escape;
            }
        }
    }
}

// The window's routes: T for decoding (trimmed of spaces only), V for
// encoding, the empty-input rule, the escape option.
void ReferenceBase64RegTest::routesAgainstReference()
{
    QFETCH(QString, slug);
    QFETCH(bool, encode);
    QFETCH(bool, escape);
    // The two options flip different bits, so the four rows of a slug start from different seeds
    // and draw different inputs.
    QRandomGenerator rng(qHash(slug) ^ (encode ? 2 : 0) ^ (escape ? 1 : 0));
    const bool base64 = slug == u"base64";
    for (int i = 0; i < 1500; ++i) {
        QString input;
        if (encode)
            input = vorlix::test::randomText(rng, base64 ? escapeChars : plainChars, 20);
        else if (i % 2)
            input = base64 ? noisyBase64(rng) : noisyValueLine(rng);
        else
            input = vorlix::test::randomText(rng, base64 ? base64Chars : regHexChars, 20);
        // Spaces at the ends separate the directions: decoding has to drop them, encoding has to
        // keep them.
        if (i % 10 == 0)
            input = QString(int(rng.bounded(3)), u' ') + input + QString(int(rng.bounded(3)), u' ');
        // These are optionals, so an empty text on one side and no result on the other count as a
        // difference.
        const auto expected = refRoute(slug, encode, escape, input);
        const auto got = productRoute(slug, encode, escape, input);
        QVERIFY2(got == expected,
                 visible(input) + " gave " + shown(got) + ", not " + shown(expected));
    }
}

void ReferenceBase64RegTest::cliAgainstReference_data()
{
    routesAgainstReference_data();
}

// The same through vorlix-cli, on valid UTF-8 input.
void ReferenceBase64RegTest::cliAgainstReference()
{
    QFETCH(QString, slug);
    QFETCH(bool, encode);
    QFETCH(bool, escape);
    QRandomGenerator rng(qHash(slug) ^ (encode ? 0x20 : 0) ^ (escape ? 0x10 : 0));
    const bool base64 = slug == u"base64";
    QStringList args{slug};
    if (encode)
        args << QStringLiteral("--encode");
    if (!escape)
        args << QStringLiteral("--no-escape");
    for (int i = 0; i < 50; ++i) {
        QString input;
        if (encode)
            input = vorlix::test::randomCharacters(rng, base64 ? escapeChars : plainChars, 20);
        else if (i % 2)
            input = withoutLoneSurrogates(base64 ? noisyBase64(rng) : noisyValueLine(rng));
        else
            input = vorlix::test::randomCharacters(rng, base64 ? base64Chars : regHexChars, 20);
        if (i % 10 == 0)
            input = QStringLiteral("  ") + input + QStringLiteral(" ");
        const auto expected = refRoute(slug, encode, escape, input);
        const auto run = vorlix::test::runCli(args, input.toUtf8());
        // Checked before the output, so that a run that went wrong reports its error text and not
        // just a difference.
        QVERIFY2(vorlix::test::wroteWholeResult(run), run.err.constData());
        // Where the reference has no result, the program must write nothing at all.
        QVERIFY2(run.out == (expected ? vorlix::test::asCliWrites(*expected) : QByteArray()),
                 visible(input) + " gave " + visible(QString::fromUtf8(run.out)) + ", not " +
                     shown(expected));
    }
}

QTEST_GUILESS_MAIN(ReferenceBase64RegTest)
#include "tst_reference_base64reg.moc"
