#include "codecs/hexsig.h"

#include "codecs/codecstream.h"
#include "codecs/codecutil.h"
#include "text/codepage.h"
#include "text/piecestate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace vorlix {

using codec::hexValue;

namespace {

// The bytes that would read as signature syntax (or as an escape) in plain text.
constexpr bool isSignatureByte(int v)
{
    switch (v) {
    case '*':
    case '?':
    case '\\':
    case '{':
    case '}':
    case '(':
    case ')':
    case '|':
        return true;
    default:
        return false;
    }
}

// ASCII that the encoder writes as its digits (or drops, CR and LF) whatever
// came before, when nothing is held.
bool isPlainAscii(char16_t c)
{
    static constexpr std::array<bool, 128> plain = [] {
        std::array<bool, 128> t{};
        for (int v = 0; v < 128; ++v)
            t[size_t(v)] = !isSignatureByte(v);
        return t;
    }();
    return c < 0x80 && plain[c];
}

// The characters the encoder copies as they stand when they are not escaped.
bool isSignatureSyntax(char16_t c)
{
    return c != u'{' && isSignatureByte(c);
}

bool isAscii(const char16_t *s, qsizetype n)
{
    return std::all_of(s, s + n, [](char16_t c) { return c < 0x80; });
}

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

bool isLineBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// What opens and closes the encoder's brace run and escape, for the encoder
// and for HexEncodeRoles alike.
constexpr char16_t runOpen = u'{';
constexpr char16_t runClose = u'}';
constexpr char16_t escapeMark = u'\\';

char16_t asciiUpper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

using codec::ShownByte;
using codec::ShownTable;

// A byte's plain form: TAB, CR and LF as letter escapes with `escapeFlag`
// (else as they are), the other controls and the signature bytes as a
// backslash and the two digits, every other byte as its code page character.
// The digits are the pair as it stands in the text, which is upper case by now,
// so they are the byte's upper-case hex.
ShownTable shownTable(bool escapeFlag)
{
    const auto &chars = codec::ansiChars();
    const auto &hex = codec::upperHexPairs();
    ShownTable table{};
    for (int v = 0; v < 256; ++v) {
        ShownByte &s = table[size_t(v)];
        if (v == 9 || v == 13 || v == 10) {
            const char16_t letter = v == 9 ? u't' : v == 13 ? u'r' : u'n';
            s = escapeFlag ? ShownByte{{u'\\', letter, 0}, 2} : ShownByte{{char16_t(v), 0, 0}, 1};
        } else if (v < 32 || isSignatureByte(v)) {
            s = ShownByte{{u'\\', hex[size_t(v)][0], hex[size_t(v)][1]}, 3};
        } else {
            s = ShownByte{{chars[size_t(v)], 0, 0}, 1};
        }
    }
    return table;
}

const ShownTable &shownBytes(bool escapeFlag)
{
    static const ShownTable escaped = shownTable(true);
    static const ShownTable plain = shownTable(false);
    return escapeFlag ? escaped : plain;
}

// The longest result of n characters and a digit held from before: three
// characters for every two, one for every other.
qsizetype decodedRoom(qsizetype n)
{
    return n + n / 2 + 2;
}

bool endsInHighSurrogate(QStringView s)
{
    return !s.isEmpty() && s.back().isHighSurrogate();
}

} // namespace

HexDecodeStream::HexDecodeStream(bool escapeFlag)
    : m_escape(escapeFlag)
{}

void HexDecodeStream::feed(QStringView piece, QString &out)
{
    if (m_high == 0 && isAscii(piece.utf16(), piece.size())) {
        feedUpper(piece, out);
        return;
    }
    // The case mapping goes per code point, so a high surrogate at the end
    // waits for the unit after it.
    m_upper.truncate(0);
    if (m_high != 0)
        m_upper.append(QChar(m_high));
    m_upper.append(piece);
    m_high = 0;
    if (endsInHighSurrogate(m_upper)) {
        m_high = m_upper.back().unicode();
        m_upper.chop(1);
    }
    m_upper = upperCase(std::move(m_upper));
    feedUpper(m_upper, out);
}

// The text is read as upper case without spaces, without making that text:
// spaces are skipped where they stand, and ASCII is upper-cased as it is read.
void HexDecodeStream::feedUpper(QStringView text, QString &out)
{
    const char16_t *src = text.utf16();
    const qsizetype n = text.size();
    const ShownTable &shown = shownBytes(m_escape);
    const auto nextNonSpace = [src, n](qsizetype k) {
        while (k < n && src[k] == u' ')
            ++k;
        return k;
    };
    codec::appendWithin(out, decodedRoom(n), [&](char16_t *dst) {
        qsizetype i = nextNonSpace(0);
        if (m_digit != 0) {
            // The first digit of a pair came with an earlier piece.
            if (i == n)
                return dst;
            if (const int low = hexValue(src[i]); low >= 0) {
                dst = codec::putShown(dst, shown[size_t(hexValue(m_digit)) * 16 + size_t(low)]);
                i = nextNonSpace(i + 1);
            } else {
                *dst++ = m_digit;
            }
            m_digit = 0;
        }
        for (; i < n; i = nextNonSpace(i)) {
            const char16_t c = asciiUpper(src[i]);
            if (m_inBraces) {
                *dst++ = c;
                m_inBraces = c != u'}';
                ++i;
                continue;
            }
            if (const int high = hexValue(c); high >= 0) {
                const qsizetype j = nextNonSpace(i + 1);
                if (j == n) {
                    m_digit = c; // its pair may come with the next piece
                    return dst;
                }
                if (const int low = hexValue(src[j]); low >= 0) {
                    dst = codec::putShown(dst, shown[size_t(high) * 16 + size_t(low)]);
                    i = j + 1;
                    continue;
                }
            }
            *dst++ = c;
            m_inBraces = c == u'{';
            ++i;
        }
        return dst;
    });
}

void HexDecodeStream::finish(QString &out)
{
    if (m_high != 0) {
        // A lone surrogate maps to itself.
        const char16_t high = std::exchange(m_high, 0);
        feedUpper(QStringView(&high, 1), out);
    }
    if (m_digit != 0)
        out.append(QChar(std::exchange(m_digit, 0)));
}

QString hexDecode(QString text, bool escapeFlag)
{
    if (!isAscii(QStringView(text).utf16(), text.size()))
        text = upperCase(std::move(text));
    HexDecodeStream stream(escapeFlag);
    QString out;
    stream.feedUpper(text, out);
    text = QString(); // the result is about half its length
    stream.finish(out);
    out.squeeze(); // shrinks in place
    return out;
}

char16_t *HexEncodeStream::read(char16_t c, char16_t *dst)
{
    const auto &hex = codec::lowerHexPairs();
    switch (m_held) {
    case Held::Nothing:
        break;
    case Held::Backslash:
        m_held = Held::Nothing;
        if (isSignatureByte(c))
            return codec::putHex(dst, hex, uchar(c));
        if (c == u'r' || c == u'n' || c == u't')
            return codec::putHex(dst, hex, c == u'r' ? 13 : c == u'n' ? 10 : 9);
        if (hexValue(c) >= 0) {
            m_held = Held::BackslashDigit;
            m_unit = c;
            return dst;
        }
        *dst++ = u'\\'; // copied, and `c` is read on its own
        break;
    case Held::BackslashDigit:
        m_held = Held::Nothing;
        if (hexValue(c) >= 0) {
            *dst++ = asciiLower(m_unit);
            *dst++ = asciiLower(c);
            return dst;
        }
        *dst++ = u'\\';
        dst = codec::putHex(dst, hex, uchar(m_unit));
        break;
    case Held::High:
        m_held = Held::Nothing;
        if (QChar::isLowSurrogate(c))
            return codec::putHex(dst, hex, ansiCode(QChar::surrogateToUcs4(m_unit, c)));
        dst = codec::putHex(dst, hex, ansiCode(char32_t(m_unit)));
        break;
    }
    if (c == runOpen) {
        *dst++ = c;
        m_inBraces = true;
    } else if (c == escapeMark) {
        m_held = Held::Backslash;
    } else if (isSignatureSyntax(c)) {
        *dst++ = c;
    } else if (c < 0x80) { // ASCII is itself in the code page
        dst = codec::putHex(dst, hex, uchar(c));
    } else if (QChar::isHighSurrogate(c)) {
        m_held = Held::High;
        m_unit = c;
    } else {
        dst = codec::putHex(dst, hex, ansiCode(char32_t(c)));
    }
    return dst;
}

// Writes the brace run from `i` up to and including its "}" (or to the end of
// the piece) lower-cased, without its CR and LF. A run of ASCII is lowered
// here; any other goes through the shared case mapping, which works per code
// point (a surrogate pair split by a line break or a cut is one again).
char16_t *HexEncodeStream::braceRun(const char16_t *src, qsizetype n, qsizetype &i, char16_t *dst)
{
    const char16_t *close = std::find(src + i, src + n, runClose);
    const qsizetype end = close == src + n ? n : close - src + 1;
    const char16_t *run = src + i;
    const qsizetype size = end - i;
    i = end;
    m_inBraces = close == src + n;
    if (m_braceHigh == 0 && isAscii(run, size)) {
        for (qsizetype k = 0; k < size; ++k) {
            if (!isLineBreak(run[k]))
                *dst++ = asciiLower(run[k]);
        }
        return dst;
    }
    m_lower.truncate(0);
    if (m_braceHigh != 0)
        m_lower.append(QChar(m_braceHigh));
    m_braceHigh = 0;
    for (qsizetype k = 0; k < size; ++k) {
        if (!isLineBreak(run[k]))
            m_lower.append(QChar(run[k]));
    }
    if (m_inBraces && endsInHighSurrogate(m_lower)) {
        m_braceHigh = m_lower.back().unicode();
        m_lower.chop(1);
    }
    m_lower = lowerCase(std::move(m_lower));
    return std::copy_n(QStringView(m_lower).utf16(), m_lower.size(), dst);
}

char16_t *HexEncodeStream::run(const char16_t *src, qsizetype n, char16_t *dst)
{
    const auto &hex = codec::lowerHexPairs();
    const auto &bytes = codec::bmpAnsiBytes();
    qsizetype i = 0;
    while (i < n) {
        if (m_inBraces) {
            dst = braceRun(src, n, i, dst);
            continue;
        }
        if (m_held == Held::Nothing) {
            // While nothing is held, every character but "{", a backslash
            // and a surrogate is decided on its own: the usual case.
            for (; i < n; ++i) {
                const char16_t c = src[i];
                if (isPlainAscii(c)) {
                    if (!isLineBreak(c))
                        dst = codec::putHex(dst, hex, uchar(c));
                } else if (c < 0x80) {
                    if (c == runOpen || c == escapeMark)
                        break;
                    *dst++ = c; // signature syntax, copied
                } else if (QChar::isSurrogate(c)) {
                    break;
                } else {
                    dst = codec::putHex(dst, hex, bytes[c]);
                }
            }
            if (i == n)
                break;
        }
        const char16_t c = src[i++];
        // The text is read without CR and LF: an escape or a surrogate pair
        // that line breaks split is one.
        if (!isLineBreak(c))
            dst = read(c, dst);
    }
    return dst;
}

char16_t *HexEncodeStream::flush(char16_t *dst)
{
    const auto &hex = codec::lowerHexPairs();
    switch (std::exchange(m_held, Held::Nothing)) {
    case Held::Nothing:
        break;
    case Held::Backslash:
        *dst++ = u'\\';
        break;
    case Held::BackslashDigit:
        *dst++ = u'\\';
        dst = codec::putHex(dst, hex, uchar(m_unit));
        break;
    case Held::High:
        dst = codec::putHex(dst, hex, ansiCode(char32_t(m_unit)));
        break;
    }
    if (m_braceHigh != 0)
        *dst++ = std::exchange(m_braceHigh, 0); // a lone surrogate lowers to itself
    return dst;
}

// Two digits a character at most (the case mapping keeps lengths), and what
// is held: a backslash and a digit, or a surrogate.
constexpr qsizetype encodeHeldRoom = 4;

void HexEncodeStream::feed(QStringView piece, QString &out)
{
    codec::appendWithin(out, 2 * piece.size() + encodeHeldRoom,
                        [&](char16_t *dst) { return run(piece.utf16(), piece.size(), dst); });
}

void HexEncodeStream::finish(QString &out)
{
    codec::appendHeld<encodeHeldRoom>(out, [&](char16_t *dst) { return flush(dst); });
}

bool HexEncodeRoles::encodes(char32_t c)
{
    if (c < 0x80 && isLineBreak(char16_t(c)))
        return false;
    if (m_inRun) {
        m_inRun = c != runClose;
        return false;
    }
    if (m_inEscape) {
        // The escaped character is read as the escape's, or on its own, but
        // opens nothing.
        m_inEscape = false;
        return !isSignatureByte(int(c));
    }
    if (c == runOpen || c == escapeMark) {
        (c == runOpen ? m_inRun : m_inEscape) = true;
        return false;
    }
    return c >= 0x80 || !isSignatureByte(int(c));
}

QString hexEncode(const QString &text)
{
    return wholeResult(HexEncodeStream(), text);
}

} // namespace vorlix
