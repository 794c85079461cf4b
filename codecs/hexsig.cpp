#include "codecs/hexsig.h"

#include "codecs/codecutil.h"
#include "text/codepage.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vorlix {

using codec::hexValue;

namespace {

// The bytes that would read as signature syntax (or as an escape) in plain text.
bool isSignatureByte(int v)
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

// Writes the brace run `run` lower-cased, without its CR and LF. A run of
// ASCII is lowered here; any other goes through the shared case mapping, which
// works per code point (a surrogate pair split by a line break is one again).
char16_t *putLowerRun(char16_t *dst, const char16_t *run, qsizetype n)
{
    if (!isAscii(run, n)) {
        QString kept(n, Qt::Uninitialized);
        char16_t *const k = reinterpret_cast<char16_t *>(kept.data());
        kept.truncate(std::remove_copy_if(run, run + n, k, isLineBreak) - k);
        const QString lowered = lowerCase(kept);
        return std::copy_n(QStringView(lowered).utf16(), lowered.size(), dst);
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (!isLineBreak(run[i]))
            *dst++ = asciiLower(run[i]);
    }
    return dst;
}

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

// Writes the plain text of `text` to `dst`, which has room for the longest
// result (three characters for every two); returns its end. The text is read
// as upper case without spaces, without making that text: spaces are skipped
// where they stand, and ASCII is upper-cased as it is read. A text with other
// characters has been through the shared case mapping already.
char16_t *decodeHex(QStringView text, bool escapeFlag, char16_t *dst)
{
    const char16_t *src = text.utf16();
    const qsizetype n = text.size();
    const ShownTable &shown = shownBytes(escapeFlag);
    const auto nextNonSpace = [src, n](qsizetype k) {
        while (k < n && src[k] == u' ')
            ++k;
        return k;
    };
    bool inBraces = false;
    for (qsizetype i = nextNonSpace(0); i < n; i = nextNonSpace(i)) {
        const char16_t c = asciiUpper(src[i]);
        if (inBraces) {
            *dst++ = c;
            inBraces = c != u'}';
            ++i;
            continue;
        }
        if (const int high = hexValue(c); high >= 0) {
            const qsizetype j = nextNonSpace(i + 1);
            if (const int low = j < n ? hexValue(src[j]) : -1; low >= 0) {
                // Within the room, since a pair never writes more than three.
                dst = codec::putShown(dst, shown[size_t(high) * 16 + size_t(low)]);
                i = j + 1;
                continue;
            }
        }
        *dst++ = c;
        inBraces = c == u'{';
        ++i;
    }
    return dst;
}

} // namespace

QString hexDecode(QString text, bool escapeFlag)
{
    if (!isAscii(QStringView(text).utf16(), text.size()))
        text = upperCase(std::move(text));
    const qsizetype n = text.size();
    QString out(n + n / 2 + 1, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    out.truncate(decodeHex(text, escapeFlag, begin) - begin);
    out.squeeze(); // shrinks in place; hex text decodes to about half its length
    return out;
}

QString hexEncode(const QString &text)
{
    // The encoder reads the text without CR and LF. They are skipped where
    // they stand instead of being removed first: `next` moves to the next
    // character that is kept, so an escape or a surrogate pair that a line
    // break splits is read as one.
    const char16_t *src = QStringView(text).utf16();
    const qsizetype n = text.size();
    const auto next = [src, n](qsizetype k) {
        while (k < n && isLineBreak(src[k]))
            ++k;
        return k;
    };
    const auto &hex = codec::lowerHexPairs();

    // Two digits per character is the longest output; escapes, brace runs and
    // line breaks give less, so the text is cut to what was written.
    QString out(2 * n, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *dst = begin;
    qsizetype i = next(0);
    while (i < n) {
        const char16_t c = src[i];
        if (c == u'{') {
            // A run up to and including the next "}", or to the end.
            const char16_t *close = std::find(src + i + 1, src + n, u'}');
            const qsizetype end = close == src + n ? n : close - src + 1;
            dst = putLowerRun(dst, src + i, end - i);
            i = next(end);
            continue;
        }
        if (c == u'\\') {
            const qsizetype j = next(i + 1);
            const char16_t d = j < n ? src[j] : 0;
            if (j < n && isSignatureByte(d)) {
                dst = codec::putHex(dst, hex, uchar(d));
                i = next(j + 1);
                continue;
            }
            if (d == u'r' || d == u'n' || d == u't') {
                dst = codec::putHex(dst, hex, d == u'r' ? 13 : d == u'n' ? 10 : 9);
                i = next(j + 1);
                continue;
            }
            const qsizetype k = j < n ? next(j + 1) : n;
            if (k < n && hexValue(d) >= 0 && hexValue(src[k]) >= 0) {
                *dst++ = asciiLower(d);
                *dst++ = asciiLower(src[k]);
                i = next(k + 1);
                continue;
            }
        }
        if (isSignatureSyntax(c)) {
            *dst++ = c;
            i = next(i + 1);
            continue;
        }
        if (c < 0x80) { // ASCII is itself in the code page
            dst = codec::putHex(dst, hex, uchar(c));
            i = next(i + 1);
            continue;
        }
        const qsizetype j = next(i + 1);
        if (QChar::isHighSurrogate(c) && j < n && QChar::isLowSurrogate(src[j])) {
            dst = codec::putHex(dst, hex, ansiCode(QChar::surrogateToUcs4(c, src[j])));
            i = next(j + 1);
        } else {
            dst = codec::putHex(dst, hex, ansiCode(char32_t(c)));
            i = j;
        }
    }
    out.truncate(dst - begin);
    return out;
}

} // namespace vorlix
