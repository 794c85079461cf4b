// The Hex (ClamAV), URL-Hex and HTML entity codecs against plain, step-by-step
// references on seeded random texts: the functions, their routes and vorlix-cli.

#include "codecs/hexsig.h"
#include "codecs/htmlentities.h"
#include "codecs/urlhex.h"
#include "core/routes.h"
#include "reference.h"
#include "testutil.h"

#include <QRandomGenerator>
#include <QTest>

#include <array>
#include <optional>

using namespace vorlix;
using vorlix::test::visible;

namespace {

QString unit(char16_t u)
{
    return QString(QChar(u));
}

// The references: slow and literal, one step after the other. Positions are
// 0-based here; "the character at the position" is one UTF-16 code unit except
// where a character becomes a byte or a code, where a surrogate pair is one.
namespace ref {

bool isUpperHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

bool isHexDigit(QChar c)
{
    return isUpperHexDigit(c) || (c >= u'a' && c <= u'f');
}

int digitValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return c.unicode() - u'a' + 10;
}

bool startsPair(const QString &text, qsizetype pos)
{
    return pos + 1 < text.size() && QChar::isHighSurrogate(text.at(pos).unicode()) &&
           QChar::isLowSurrogate(text.at(pos + 1).unicode());
}

QString hexDecode(QString text, bool escapeFlag)
{
    text = test::upperByTable(text);
    text = test::replaced(text, QStringLiteral(" "), QString());
    QString result;
    bool inBraces = false;
    const qsizetype length = text.size();
    qsizetype pos = 0;
    while (pos < length) {
        const QChar c = text.at(pos);
        if (inBraces) {
            result += c;
            if (c == u'}')
                inBraces = false;
            pos += 1;
        } else if (pos + 1 < length && isUpperHexDigit(c) && isUpperHexDigit(text.at(pos + 1))) {
            const QString digits = text.mid(pos, 2);
            const int v = digitValue(digits.at(0)) * 16 + digitValue(digits.at(1));
            if (v == 9)
                result += escapeFlag ? QStringLiteral("\\t") : QStringLiteral("\t");
            else if (v == 13)
                result += escapeFlag ? QStringLiteral("\\r") : QStringLiteral("\r");
            else if (v == 10)
                result += escapeFlag ? QStringLiteral("\\n") : QStringLiteral("\n");
            else if (v == 42 || v == 63 || v == 92 || v == 123 || v == 125 || v == 40 || v == 41 ||
                     v == 124)
                result += QStringLiteral("\\") + digits;
            else if (v < 32)
                result += QStringLiteral("\\") + digits;
            else
                result += test::charOfByte(uchar(v));
            pos += 2;
        } else {
            result += c;
            if (c == u'{')
                inBraces = true;
            pos += 1;
        }
    }
    return result;
}

QString hexEncode(QString text)
{
    text = test::replaced(text, QStringLiteral("\r"), QString());
    text = test::replaced(text, QStringLiteral("\n"), QString());
    QString result;
    bool inBraces = false;
    const qsizetype length = text.size();
    qsizetype pos = 0;
    while (pos < length) {
        const QChar c = text.at(pos);
        if (inBraces) {
            result += c;
            if (c == u'}')
                inBraces = false;
            pos += 1;
            continue;
        }
        const QString two = text.mid(pos, 2);
        const QString three = text.mid(pos, 3);
        if (two.size() == 2 && two.at(0) == u'\\' &&
            QStringLiteral("{}\\?*()|").contains(two.at(1))) {
            result += test::hexOfFirstChar(two.mid(1));
            pos += 2;
        } else if (two == QStringLiteral("\\r")) {
            result += QStringLiteral("0D");
            pos += 2;
        } else if (two == QStringLiteral("\\n")) {
            result += QStringLiteral("0A");
            pos += 2;
        } else if (two == QStringLiteral("\\t")) {
            result += QStringLiteral("09");
            pos += 2;
        } else if (three.size() == 3 && three.at(0) == u'\\' && isHexDigit(three.at(1)) &&
                   isHexDigit(three.at(2))) {
            result += three.mid(1);
            pos += 3;
        } else if (QStringLiteral("}\\?*()|").contains(c)) {
            result += c;
            pos += 1;
        } else if (c == u'{') {
            result += c;
            inBraces = true;
            pos += 1;
        } else {
            const qsizetype size = startsPair(text, pos) ? 2 : 1;
            result += test::hexOfFirstChar(text.mid(pos, size));
            pos += size;
        }
    }
    return test::lowerByTable(result);
}

QString urlHexDecode(QString text)
{
    text = test::replaced(text, QStringLiteral("\r\n"), QString());
    QString result;
    const qsizetype length = text.size();
    qsizetype pos = 0;
    while (pos < length) {
        const QString three = text.mid(pos, 3);
        if (three.size() == 3 && (three.at(0) == u'%' || three.at(0) == u'=') &&
            isHexDigit(three.at(1)) && isHexDigit(three.at(2))) {
            result +=
                test::charOfByte(uchar(digitValue(three.at(1)) * 16 + digitValue(three.at(2))));
            pos += 3;
        } else {
            result += text.at(pos);
            pos += 1;
        }
    }
    return result;
}

QString urlHexEncode(QString text)
{
    bool percent = false;
    if (!text.isEmpty() && text.at(0) == u'%') {
        percent = true;
        text.remove(0, 1);
    }
    const std::array<std::pair<QString, QString>, 17> steps = {{
        {QStringLiteral("="), QStringLiteral("=3D")},
        {QStringLiteral("%"), QStringLiteral("=25")},
        {QStringLiteral(":"), QStringLiteral("=3A")},
        {QStringLiteral("/"), QStringLiteral("=2F")},
        {QStringLiteral("\\"), QStringLiteral("=5C")},
        {QStringLiteral("\r"), QStringLiteral("=0D")},
        {QStringLiteral("\n"), QStringLiteral("=0A")},
        {QStringLiteral("."), QStringLiteral("=2E")},
        {QStringLiteral(" "), QStringLiteral("=20")},
        {QStringLiteral("?"), QStringLiteral("=3F")},
        {unit(196), QStringLiteral("=C4")},
        {unit(228), QStringLiteral("=E4")},
        {unit(220), QStringLiteral("=DC")},
        {unit(252), QStringLiteral("=FC")},
        {unit(214), QStringLiteral("=D6")},
        {unit(246), QStringLiteral("=F6")},
        {unit(223), QStringLiteral("=DF")},
    }};
    for (const auto &[find, replacement] : steps)
        text = test::replaced(text, find, replacement);
    if (percent)
        text = test::replaced(text, QStringLiteral("="), QStringLiteral("%"));
    return text;
}

// One left-to-right scan; what it decodes is never read again. At "&#": the
// digits up to the next character that is not one, which must be ";".
QString htmlDecode(const QString &text)
{
    QString result;
    const qsizetype length = text.size();
    qsizetype pos = 0;
    while (pos < length) {
        if (text.mid(pos, 2) == QStringLiteral("&#")) {
            qsizetype end = pos + 2;
            while (end < length && text.at(end) >= u'0' && text.at(end) <= u'9')
                end += 1;
            const QString digits = text.mid(pos + 2, end - pos - 2);
            const bool wellFormed = !digits.isEmpty() && !digits.startsWith(u'0') && end < length &&
                                    text.at(end) == u';';
            // Past seven digits the number is above every code point.
            const qulonglong n = wellFormed && digits.size() <= 7 ? digits.toULongLong() : 0;
            QString decoded;
            if (n >= 32 && n <= 255)
                decoded = test::charOfByte(uchar(n));
            else if (n >= 256 && n <= 0xD7FF)
                decoded = QChar(char16_t(n));
            else if (n >= 0xE000 && n <= 0xFFFF)
                decoded = QChar(char16_t(n));
            else if (n >= 0x10000 && n <= 0x10FFFF)
                decoded = QString(QChar(char16_t(0xD800 + ((n - 0x10000) >> 10)))) +
                          QChar(char16_t(0xDC00 + ((n - 0x10000) & 0x3FF)));
            if (!decoded.isEmpty()) {
                result += decoded;
                pos = end + 1;
                continue;
            }
        }
        result += text.at(pos);
        pos += 1;
    }
    return result;
}

// Each character's code point, unsigned; a lone surrogate its code unit.
QString htmlEncode(const QString &text)
{
    QString result;
    const qsizetype length = text.size();
    qsizetype pos = 0;
    while (pos < length) {
        char32_t v = text.at(pos).unicode();
        if (startsPair(text, pos)) {
            v = QChar::surrogateToUcs4(text.at(pos), text.at(pos + 1));
            pos += 2;
        } else {
            pos += 1;
        }
        result += QStringLiteral("&#") + QString::number(quint32(v)) + u';';
    }
    return result;
}

// What the dispatch hands a converter: T is the upper pane without its
// leading and trailing spaces (code 32 only), V the whole lower pane.
QString trimmed(const QString &text)
{
    return vorlix::test::withoutEndSpaces(text);
}

} // namespace ref

enum CodecId {
    HexDecodeEscaped,
    HexDecodePlain,
    HexEncode,
    UrlHexDecode,
    UrlHexEncode,
    HtmlDecode,
    HtmlEncode,
    codecCount
};

QStringList commonTokens()
{
    return {QStringLiteral(" "),
            QStringLiteral("  "),
            QStringLiteral("\t"),
            QStringLiteral("\r"),
            QStringLiteral("\n"),
            QStringLiteral("\r\n"),
            unit(0),
            unit(1),
            unit(0x1f),
            unit(0x7f),
            QStringLiteral("\u20ac"),     // euro, byte 80
            QStringLiteral("\u0142"),     // not in the code page
            QStringLiteral("\u00e4"),     // byte E4
            QStringLiteral("\u00ff"),     // upper case U+0178, byte 9F
            QStringLiteral("\u00df"),     // no simple upper case
            QStringLiteral("\u0131"),     // dotless i: upper case is I
            QStringLiteral("\u017f"),     // long s: upper case is S
            QStringLiteral("\u0130"),     // lower case is i
            unit(0x81),                   // undefined byte, C1 control
            QStringLiteral("\u2028"),     // line separator, not a line break here
            QStringLiteral("\ufffd"),     // code unit above 7FFF
            QStringLiteral("\U0001F600"), // surrogate pair
            QStringLiteral("\U00010400"), // astral capital, lower case U+10428
            QStringLiteral("\U00010428"), // astral small
            unit(0xd83d),                 // lone high surrogate
            unit(0xde00)};                // lone low surrogate
}

QStringList hexDigitTokens()
{
    QStringList t;
    for (const char c : QByteArrayLiteral("0123456789abcdefABCDEF"))
        if (c)
            t << QString(QChar(c));
    return t;
}

QStringList tokensOf(CodecId id)
{
    QStringList t = commonTokens();
    switch (id) {
    case HexDecodeEscaped:
    case HexDecodePlain:
        t << hexDigitTokens() << hexDigitTokens()
          << QStringList{"g",  "G",  "x",  "Z",  "{",  "}",  "(",  ")",  "*",  "?",  "|",
                         "\\", "2A", "5c", "0D", "0a", "09", "00", "7B", "7d", "28", "29",
                         "3f", "7C", "1f", "20", "7F", "80", "81", "ff", " 4", "1 ", "{ 5 }"};
        break;
    case HexEncode:
        t << QStringList{"\\",   "\\",  "\\",  "{",    "}",   "(",   ")",   "*",   "?",
                         "|",    "\\r", "\\n", "\\t",  "\\R", "\\T", "\\x", "\\4", "\\4a",
                         "\\Fg", "\\{", "\\}", "\\\\", "\\*", "\\(", "\\)", "\\|", "\\?",
                         "a",    "A",   "0",   "9",    "f",   "F",   "Z",   "z",   "{A}"};
        break;
    case UrlHexDecode:
        t << hexDigitTokens()
          << QStringList{"=",   "=",   "%",   "%",     "g",   "G",   "=4",    "%4",
                         "=41", "%e4", "%Ff", "=\r\n", "=3D", "%25", "=3d41", "%2541"};
        break;
    case UrlHexEncode:
        t << QStringList{"=",      "%",      "%",      "%",      ":",      "/",      "\\",
                         ".",      "?",      "a",      "Z",      "0",      "&",      "#",
                         "+",      "-",      "\u00c4", "\u00e4", "\u00dc", "\u00fc", "\u00d6",
                         "\u00f6", "\u00df", "\u00e9", "\u00c3", "=3D",    "%20"};
        break;
    case HtmlDecode:
        t << QStringList{"&#", "&#", "&",   "#",        ";",        ";",      "0",
                         "1",  "2",  "3",   "5",        "6",        "9",      "4",
                         "7",  "8",  "&#1", "&#08364;", "&#-8364;", "-",      "+",
                         "x",  "X",  "amp", "&#0",      "&#065;",   "&#x41;", "&amp;"};
        for (const int n :
             {0,     9,     10,    31,    32,     33,      35,      38,      59,       65,
              99,    100,   127,   128,   129,    159,     199,     200,     250,      255,
              256,   299,   999,   1000,  2550,   8364,    55295,   55296,   56320,    57343,
              57344, 65279, 65535, 65536, 128512, 1114111, 1114112, 9999999, 10000000, 12345678})
            t << QStringLiteral("&#%1;").arg(n) << QStringLiteral("&#%1").arg(n);
        break;
    case HtmlEncode:
        t << QStringList{"A", "z", "0", "&", "#", ";"}
          << QStringList{unit(0x7fff),
                         unit(0x8000),
                         unit(0xfffe),
                         unit(0xffff),
                         QStringLiteral("\U0010FFFF"),
                         QStringLiteral("\U0001D11E")};
        break;
    case codecCount:
        break;
    }
    return t;
}

bool hasLoneSurrogate(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (ref::startsPair(s, i))
            ++i;
        else if (s.at(i).isSurrogate())
            return true;
    }
    return false;
}

// Tokens the CLI can carry: its input is UTF-8, which holds no lone surrogate.
QStringList utf8TokensOf(CodecId id)
{
    QStringList t = tokensOf(id);
    t.removeIf(hasLoneSurrogate);
    return t;
}

QString randomTokens(QRandomGenerator &rng, const QStringList &tokens, int maxTokens)
{
    const int n = int(rng.bounded(maxTokens + 1));
    QString s;
    for (int i = 0; i < n; ++i)
        s += tokens.at(int(rng.bounded(int(tokens.size()))));
    return s;
}

struct Codec
{
    const char *slug;
    Direction direction;
    bool escape;
    QString (*product)(const QString &);
    QString (*reference)(const QString &);
};

const std::array<Codec, codecCount> &codecs()
{
    static const std::array<Codec, codecCount> table = {{
        {"hex", Direction::Decode, true, [](const QString &s) { return hexDecode(s, true); },
         [](const QString &s) { return ref::hexDecode(s, true); }},
        {"hex", Direction::Decode, false, [](const QString &s) { return hexDecode(s, false); },
         [](const QString &s) { return ref::hexDecode(s, false); }},
        {"hex", Direction::Encode, true, [](const QString &s) { return hexEncode(s); },
         [](const QString &s) { return ref::hexEncode(s); }},
        {"urlhex", Direction::Decode, true, [](const QString &s) { return urlHexDecode(s); },
         [](const QString &s) { return ref::urlHexDecode(s); }},
        {"urlhex", Direction::Encode, true, [](const QString &s) { return urlHexEncode(s); },
         [](const QString &s) { return ref::urlHexEncode(s); }},
        {"html", Direction::Decode, true, [](const QString &s) { return htmlDecode(s); },
         [](const QString &s) { return ref::htmlDecode(s); }},
        {"html", Direction::Encode, true, [](const QString &s) { return htmlEncode(s); },
         [](const QString &s) { return ref::htmlEncode(s); }},
    }};
    return table;
}

// The route as the dispatch runs it: the empty-input rule on T (decode) or V
// (encode), then the converter on that input.
std::optional<QString> referenceRoute(const Codec &codec, const QString &upper,
                                      const QString &lower)
{
    const QString input = codec.direction == Direction::Decode ? ref::trimmed(upper) : lower;
    if (input.isEmpty())
        return std::nullopt;
    return codec.reference(input);
}

QByteArray mismatch(const QString &input, const QString &got, const QString &want)
{
    return "input " + visible(input) + "\n   got  " + visible(got) + "\n   want " + visible(want);
}

void addCodecRows()
{
    QTest::addColumn<int>("codec");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("hexDecode escaped") << int(HexDecodeEscaped) << 0x3101u;
    QTest::newRow("hexDecode plain") << int(HexDecodePlain) << 0x3102u;
    QTest::newRow("hexEncode") << int(HexEncode) << 0x3103u;
    QTest::newRow("urlHexDecode") << int(UrlHexDecode) << 0x3201u;
    QTest::newRow("urlHexEncode") << int(UrlHexEncode) << 0x3202u;
    QTest::newRow("htmlDecode") << int(HtmlDecode) << 0x3203u;
    QTest::newRow("htmlEncode") << int(HtmlEncode) << 0x3204u;
}

} // namespace

class ReferenceHexUrlTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void examples_data();
    void examples();
    void functionsMatchReference_data();
    void functionsMatchReference();
    void routesMatchReference_data();
    void routesMatchReference();
    void cliMatchesReference_data();
    void cliMatchesReference();
    void routeExamples_data();
    void routeExamples();
    void cliExamples_data();
    void cliExamples();
};

void ReferenceHexUrlTest::examples_data()
{
    QTest::addColumn<int>("codec");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *name, CodecId id, const QString &input,
                        const QString &expected) {
        QTest::newRow(name) << int(id) << input << expected;
    };

    row("hex: brace run copied", HexDecodeEscaped, "41{-5}42", "A{-5}B");
    row("hex: spaces between pairs", HexDecodeEscaped, "41 2A 42", "A\\2AB");
    row("hex: space inside a pair", HexDecodeEscaped, "4 1", "A");
    row("hex: CR LF escaped", HexDecodeEscaped, "0D0A", "\\r\\n");
    row("hex: CR LF raw", HexDecodePlain, "0D0A", "\r\n");
    row("hex: TAB escaped", HexDecodeEscaped, "09", "\\t");
    row("hex: TAB raw", HexDecodePlain, "09", "\t");
    row("hex: NUL", HexDecodePlain, "00", "\\00");
    row("hex: backslash", HexDecodeEscaped, "5C", "\\5C");
    row("hex: lower-case pair gives upper-case escape", HexDecodeEscaped, "2a", "\\2A");
    row("hex: every signature byte", HexDecodeEscaped, "2A3F5C7B7D28297C",
        "\\2A\\3F\\5C\\7B\\7D\\28\\29\\7C");
    row("hex: control 1F", HexDecodeEscaped, "1f", "\\1F");
    row("hex: 7F is a character", HexDecodeEscaped, "7F", unit(0x7f));
    row("hex: high bytes through the code page", HexDecodeEscaped, "80819fff",
        QStringLiteral("\u20ac\u0081\u0178\u00ff"));
    row("hex: brace run upper-cased", HexDecodeEscaped, "{abc}", "{ABC}");
    row("hex: spaces inside braces removed", HexDecodeEscaped, "{ 5 }", "{5}");
    row("hex: open brace copies the rest", HexDecodeEscaped, "{41 42", "{4142");
    row("hex: odd digit count", HexDecodeEscaped, "414", "A4");
    row("hex: line break copied, escaped", HexDecodeEscaped, "41\r\n42", "A\r\nB");
    row("hex: line break copied, raw", HexDecodePlain, "41\n\r42", "A\n\rB");
    row("hex: line break splits a pair", HexDecodeEscaped, "4\r\n1", "4\r\n1");
    row("hex: other letters copied", HexDecodeEscaped, "4G*?", "4G*?");
    row("hex: astral brace run upper-cased", HexDecodeEscaped, QStringLiteral("{\U00010428}"),
        QStringLiteral("{\U00010400}"));
    row("hex: pair split by a space is upper-cased as two halves", HexDecodeEscaped,
        unit(0xd801) + QStringLiteral(" ") + unit(0xdc28), unit(0xd801) + unit(0xdc28));
    row("hex: dotless i upper-cases out of the digits", HexDecodeEscaped, QStringLiteral("4\u0131"),
        "4I");

    row("hex encode: CR LF vanishes", HexEncode, "\r\n", "");
    row("hex encode: escapes of CR LF", HexEncode, "\\r\\n", "0d0a");
    row("hex encode: NUL escape", HexEncode, "\\00", "00");
    row("hex encode: backslash escape", HexEncode, "\\5C", "5c");
    row("hex encode: two backslashes", HexEncode, "\\\\", "5c");
    row("hex encode: lone star", HexEncode, "*", "*");
    row("hex encode: escaped star", HexEncode, "\\*", "2a");
    row("hex encode: star as hex escape", HexEncode, "\\2A", "2a");
    row("hex encode: brace run lower-cased", HexEncode, "{ABC}", "{abc}");
    row("hex encode: braces do not nest", HexEncode, "{a{b}c}", "{a{b}63}");
    row("hex encode: open brace copies the rest", HexEncode, "{AB\r\nC", "{abc");
    row("hex encode: escapes are case-sensitive", HexEncode, "\\R", "\\52");
    row("hex encode: backslash at the end", HexEncode, "a\\", "61\\");
    row("hex encode: one digit after a backslash", HexEncode, "\\4", "\\34");
    row("hex encode: escape split by a line break", HexEncode, "\\\r\nr", "0d");
    row("hex encode: space and TAB", HexEncode, " \t", "2009");
    row("hex encode: outside the code page", HexEncode, QStringLiteral("\u20ac\u0142"), "803f");
    row("hex encode: surrogate pair is one character", HexEncode, QStringLiteral("\U0001F600"),
        "3f");
    row("hex encode: lone surrogate", HexEncode, unit(0xd83d), "3f");
    row("hex encode: surrogate pair split by a line break", HexEncode,
        unit(0xd83d) + QStringLiteral("\r\n") + unit(0xde00), "3f");
    row("hex encode: brace run with a pair split by a line break", HexEncode,
        QStringLiteral("{") + unit(0xd801) + QStringLiteral("\n") + unit(0xdc00) +
            QStringLiteral("}"),
        QStringLiteral("{\U00010428}"));
    row("hex encode: hex escape split by line breaks", HexEncode, "\\\r\n4\nA", "4a");
    row("hex encode: escaped open brace starts no run", HexEncode, "\\{41}", "7b3431}");

    row("urlhex: both marks, either case", UrlHexDecode, "=41%42=4a", "ABJ");
    row("urlhex: mark at the end", UrlHexDecode, "a=", "a=");
    row("urlhex: mark and one digit at the end", UrlHexDecode, "a%4", "a%4");
    row("urlhex: mark and a non-digit", UrlHexDecode, "=4g", "=4g");
    row("urlhex: decoded = not read again", UrlHexDecode, "=3D41", "=41");
    row("urlhex: decoded % not read again", UrlHexDecode, "%2541", "%41");
    row("urlhex: soft line break", UrlHexDecode, "=\r\nDEF", QStringLiteral("\u00deF"));
    row("urlhex: lone LF survives", UrlHexDecode, "a\nb", "a\nb");
    row("urlhex: CR LF pair vanishes", UrlHexDecode, "a\r\nb", "ab");
    row("urlhex: euro byte", UrlHexDecode, "=80", QStringLiteral("\u20ac"));

    row("urlhex encode: colon and dot", UrlHexEncode, "a:b.c", "a=3Ab=2Ec");
    row("urlhex encode: percent form", UrlHexEncode, "%a b", "a%20b");
    row("urlhex encode: later percent, percent form", UrlHexEncode, "%a%b", "a%25b");
    row("urlhex encode: later percent, = form", UrlHexEncode, "a%b", "a=25b");
    row("urlhex encode: a single percent", UrlHexEncode, "%", "");
    row("urlhex encode: equals sign", UrlHexEncode, "=", "=3D");
    row("urlhex encode: equals sign, percent form", UrlHexEncode, "%=", "%3D");
    row("urlhex encode: umlauts", UrlHexEncode,
        QStringLiteral("\u00c4\u00e4\u00dc\u00fc\u00d6\u00f6\u00df"), "=C4=E4=DC=FC=D6=F6=DF");
    row("urlhex encode: other characters pass", UrlHexEncode, QStringLiteral("&#+\t\u20ac\u00e9"),
        QStringLiteral("&#+\t\u20ac\u00e9"));
    row("urlhex encode: line break", UrlHexEncode, "\r\n", "=0D=0A");
    row("urlhex encode: slash, backslash, question mark", UrlHexEncode, "/\\?", "=2F=5C=3F");

    row("html: decoded text not read again", HtmlDecode, "&#38;#65;", "&#65;");
    row("html: decoded text not read again, lower number", HtmlDecode, "&#38;#33;", "&#33;");
    row("html: below 32", HtmlDecode, "&#10;", "&#10;");
    row("html: 256 is its code point", HtmlDecode, "&#256;", unit(0x100));
    row("html: leading zero", HtmlDecode, "&#065;", "&#065;");
    row("html: hexadecimal", HtmlDecode, "&#x41;", "&#x41;");
    row("html: named", HtmlDecode, "&amp;", "&amp;");
    row("html: sign", HtmlDecode, "&#-65;&#+65;", "&#-65;&#+65;");
    row("html: no semicolon", HtmlDecode, "&#65", "&#65");
    row("html: four digits", HtmlDecode, "&#1000;&#2550;", unit(0x3e8) + unit(0x9f6));
    row("html: surrogate values", HtmlDecode, "&#55295;&#55296;&#57343;&#57344;",
        unit(0xd7ff) + QStringLiteral("&#55296;&#57343;") + unit(0xe000));
    row("html: astral", HtmlDecode, "&#65535;&#65536;&#1114111;&#1114112;",
        unit(0xffff) + QStringLiteral("\U00010000\U0010FFFF&#1114112;"));
    row("html: signed and zero-led code points", HtmlDecode, "&#-8364;&#+8364;&#08364;",
        "&#-8364;&#+8364;&#08364;");
    row("html: eight digits", HtmlDecode, "&#10000000;&#00000065;", "&#10000000;&#00000065;");
    row("html: decoded astral text not read again", HtmlDecode, "&#38;#128512;", "&#128512;");
    row("html: ampersand before a reference", HtmlDecode, "&&#65;", "&A");
    row("html: broken reference before one", HtmlDecode, "&#&#65;", "&#A");
    row("html: encoded line", HtmlDecode, "&#65;&#32;&#13;&#10;", "A &#13;&#10;");
    row("html: euro's code point", HtmlDecode, "&#8364;", QStringLiteral("\u20ac"));
    row("html: code 128 is the euro", HtmlDecode, "&#128;", QStringLiteral("\u20ac"));
    row("html: bounds", HtmlDecode, "&#31;&#32;&#255;", QStringLiteral("&#31; \u00ff"));
    row("html: undefined byte", HtmlDecode, "&#129;", unit(0x81));

    row("html encode: letter, space, line break", HtmlEncode, "A \r\n", "&#65;&#32;&#13;&#10;");
    row("html encode: NUL", HtmlEncode, unit(0), "&#0;");
    row("html encode: euro", HtmlEncode, QStringLiteral("\u20ac"), "&#8364;");
    row("html encode: replacement character", HtmlEncode, QStringLiteral("\ufffd"), "&#65533;");
    row("html encode: 8000", HtmlEncode, unit(0x8000), "&#32768;");
    row("html encode: FFFF", HtmlEncode, unit(0xffff), "&#65535;");
    row("html encode: surrogate pair", HtmlEncode, QStringLiteral("\U0001F600"), "&#128512;");
    row("html encode: last code point", HtmlEncode, QStringLiteral("\U0010FFFF"), "&#1114111;");
    row("html encode: lone high surrogate", HtmlEncode, unit(0xd83d), "&#55357;");
    row("html encode: lone low surrogate", HtmlEncode, unit(0xde00), "&#56832;");
    row("html encode: low then high", HtmlEncode, unit(0xde00) + unit(0xd83d), "&#56832;&#55357;");
}

void ReferenceHexUrlTest::examples()
{
    QFETCH(int, codec);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const Codec &c = codecs()[size_t(codec)];
    QCOMPARE(visible(c.reference(input)), visible(expected));
    QCOMPARE(visible(c.product(input)), visible(expected));
}

void ReferenceHexUrlTest::functionsMatchReference_data()
{
    addCodecRows();
}

void ReferenceHexUrlTest::functionsMatchReference()
{
    QFETCH(int, codec);
    QFETCH(quint32, seed);
    const Codec &c = codecs()[size_t(codec)];
    const QStringList tokens = tokensOf(CodecId(codec));
    QRandomGenerator rng(seed);
    for (int i = 0; i < 4000; ++i) {
        const QString input = randomTokens(rng, tokens, i < 3000 ? 12 : 60);
        const QString got = c.product(input);
        const QString want = c.reference(input);
        if (got != want)
            QFAIL(mismatch(input, got, want).constData());
    }
}

void ReferenceHexUrlTest::routesMatchReference_data()
{
    addCodecRows();
}

void ReferenceHexUrlTest::routesMatchReference()
{
    QFETCH(int, codec);
    QFETCH(quint32, seed);
    const Codec &c = codecs()[size_t(codec)];
    const Route *route = routeBySlug(QString::fromLatin1(c.slug));
    QVERIFY(route);
    const QStringList tokens = tokensOf(CodecId(codec));
    QRandomGenerator rng(seed ^ 0x5a5a);
    const QString spaces = QStringLiteral("   ");
    for (int i = 0; i < 2000; ++i) {
        // Spaces at the ends, often, and sometimes a text of spaces only.
        const QString body = randomTokens(rng, tokens, 16);
        const QString text = spaces.left(rng.bounded(4)) + body + spaces.left(rng.bounded(4));
        const QString other = randomTokens(rng, tokens, 4);
        const QString upper = c.direction == Direction::Decode ? text : other;
        const QString lower = c.direction == Direction::Decode ? other : text;
        const auto got = runRoute(*route, c.direction, upper, lower, c.escape, {});
        const auto want = referenceRoute(c, upper, lower);
        QVERIFY2(got.has_value() == want.has_value(), visible(text).constData());
        if (got && got->text != *want)
            QFAIL(mismatch(text, got->text, *want).constData());
    }
}

void ReferenceHexUrlTest::cliMatchesReference_data()
{
    addCodecRows();
}

void ReferenceHexUrlTest::cliMatchesReference()
{
    QFETCH(int, codec);
    QFETCH(quint32, seed);
    const Codec &c = codecs()[size_t(codec)];
    QStringList args{QLatin1StringView(c.slug)};
    if (c.direction == Direction::Encode)
        args << QStringLiteral("--encode");
    if (!c.escape)
        args << QStringLiteral("--no-escape");
    const QStringList tokens = utf8TokensOf(CodecId(codec));
    QRandomGenerator rng(seed ^ 0xc11);
    for (int i = 0; i < 40; ++i) {
        const QString text = (i % 8 == 0 ? QStringLiteral(" ") : QString()) +
                             randomTokens(rng, tokens, 30) +
                             (i % 5 == 0 ? QStringLiteral("  ") : QString());
        const auto want = referenceRoute(c, text, text);
        const auto run = vorlix::test::runCli(args, text.toUtf8());
        QVERIFY2(vorlix::test::wroteWholeResult(run), run.err.constData());
        const QByteArray expected = want ? want->toUtf8() : QByteArray();
        if (run.out != expected)
            QFAIL(mismatch(text, QString::fromUtf8(run.out), want.value_or(QString())).constData());
    }
}

void ReferenceHexUrlTest::routeExamples_data()
{
    QTest::addColumn<int>("codec");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("converted");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *name, CodecId id, const QString &input, bool converted,
                        const QString &expected) {
        QTest::newRow(name) << int(id) << input << converted << expected;
    };
    row("hex: spaces only are no input", HexDecodeEscaped, "   ", false, "");
    row("hex: a line break alone is converted", HexDecodeEscaped, " \r\n ", true, "\r\n");
    row("hex: TAB at the ends stays", HexDecodePlain, "\t41 ", true, "\tA");
    row("hex: spaces trimmed, then the escape option", HexDecodePlain, "  09  ", true, "\t");
    row("hex encode: spaces are encoded", HexEncode, "   ", true, "202020");
    row("hex encode: a line break alone gives nothing", HexEncode, "\r\n", true, "");
    row("urlhex: spaces only are no input", UrlHexDecode, "  ", false, "");
    row("urlhex: inner spaces stay", UrlHexDecode, " =41 =42 ", true, "A B");
    row("urlhex encode: spaces are encoded", UrlHexEncode, "  ", true, "=20=20");
    row("urlhex encode: a single percent gives the empty text", UrlHexEncode, "%", true, "");
    row("html: spaces only are no input", HtmlDecode, "    ", false, "");
    row("html: trimmed reference", HtmlDecode, " &#65; ", true, "A");
    row("html encode: a space", HtmlEncode, " ", true, "&#32;");
}

void ReferenceHexUrlTest::routeExamples()
{
    QFETCH(int, codec);
    QFETCH(QString, input);
    QFETCH(bool, converted);
    QFETCH(QString, expected);
    const Codec &c = codecs()[size_t(codec)];
    const Route *route = routeBySlug(QString::fromLatin1(c.slug));
    QVERIFY(route);
    const bool decode = c.direction == Direction::Decode;
    const QString other = QStringLiteral("other pane");
    const auto got =
        runRoute(*route, c.direction, decode ? input : other, decode ? other : input, c.escape, {});
    QCOMPARE(got.has_value(), converted);
    if (got)
        QCOMPARE(visible(got->text), visible(expected));
    const auto want = referenceRoute(c, decode ? input : other, decode ? other : input);
    QCOMPARE(want.has_value(), converted);
    if (want)
        QCOMPARE(visible(*want), visible(expected));
}

void ReferenceHexUrlTest::cliExamples_data()
{
    vorlix::test::addCliColumns();
    const QStringList hex{QStringLiteral("hex")};
    const QStringList html{QStringLiteral("html")};
    const QStringList encode{QStringLiteral("--encode")};
    QTest::newRow("hex, escape option on")
        << hex << QByteArray(" 0D0A09 ") << QByteArray("\\r\\n\\t");
    QTest::newRow("hex, escape option off") << (hex + QStringList{QStringLiteral("--no-escape")})
                                            << QByteArray(" 0D0A09 ") << QByteArray("\r\n\t");
    QTest::newRow("hex, spaces only") << hex << QByteArray("   ") << QByteArray();
    QTest::newRow("hex encode, euro")
        << (hex + encode) << QByteArray("\xe2\x82\xac") << QByteArray("80");
    QTest::newRow("html decode, euro byte")
        << html << QByteArray("&#128;&#38;#65;") << QByteArray("\xe2\x82\xac&#65;");
    QTest::newRow("html encode, byte order mark kept")
        << (html + encode) << QByteArray("\xef\xbb\xbf\xf0\x9f\x98\x80")
        << QByteArray("&#65279;&#128512;");
    QTest::newRow("urlhex encode, percent form")
        << QStringList{QStringLiteral("urlhex"), QStringLiteral("--encode")}
        << QByteArray("%a b\r\n") << QByteArray("a%20b%0D%0A");
}

void ReferenceHexUrlTest::cliExamples()
{
    vorlix::test::verifyCliRow();
}

QTEST_GUILESS_MAIN(ReferenceHexUrlTest)
#include "tst_reference_hexurl.moc"
