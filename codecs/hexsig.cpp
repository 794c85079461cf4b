#include "codecs/hexsig.h"

#include "text/codepage.h"

#include <algorithm>

namespace vorlix {

namespace {

constexpr char lowerDigits[] = "0123456789abcdef";

// The value of a hex digit of either case, or -1.
int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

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

char16_t *putLowerHex(char16_t *dst, uchar b)
{
    *dst++ = char16_t(lowerDigits[b >> 4]);
    *dst++ = char16_t(lowerDigits[b & 15]);
    return dst;
}

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// Writes the brace run `run` lower-cased. A run of ASCII is lowered in place;
// any other goes through the shared case mapping, which works per code point.
char16_t *putLowerRun(char16_t *dst, QStringView run)
{
    const char16_t *src = run.utf16();
    const qsizetype n = run.size();
    bool ascii = true;
    for (qsizetype i = 0; i < n && ascii; ++i)
        ascii = src[i] < 0x80;
    if (!ascii) {
        const QString lowered = lowerCase(run.toString());
        return std::copy_n(QStringView(lowered).utf16(), lowered.size(), dst);
    }
    for (qsizetype i = 0; i < n; ++i)
        *dst++ = asciiLower(src[i]);
    return dst;
}

} // namespace

QString hexDecode(QString text, bool escapeFlag)
{
    text = upperCase(text);
    text.remove(u' ');
    const char16_t *src = QStringView(text).utf16();
    const qsizetype n = text.size();

    // An escaped pair is the longest output: three characters for two.
    QString out(n + n / 2 + 1, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *dst = begin;
    bool inBraces = false;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = src[i];
        if (inBraces) {
            *dst++ = c;
            inBraces = c != u'}';
            ++i;
            continue;
        }
        // The text is upper case now, so only 0-9 and A-F can match here.
        const int high = hexValue(c);
        const int low = i + 1 < n ? hexValue(src[i + 1]) : -1;
        if (high < 0 || low < 0) {
            *dst++ = c;
            inBraces = c == u'{';
            ++i;
            continue;
        }
        const int v = high * 16 + low;
        if (v == 9 || v == 13 || v == 10) {
            if (escapeFlag) {
                *dst++ = u'\\';
                *dst++ = v == 9 ? u't' : v == 13 ? u'r' : u'n';
            } else {
                *dst++ = char16_t(v);
            }
        } else if (v < 32 || isSignatureByte(v)) {
            *dst++ = u'\\';
            *dst++ = c;
            *dst++ = src[i + 1];
        } else {
            *dst++ = charFromAnsi(uchar(v)).unicode();
        }
        i += 2;
    }
    out.truncate(dst - begin);
    out.squeeze();
    return out;
}

QString hexEncode(QString text)
{
    text.removeIf([](QChar c) { return c == u'\r' || c == u'\n'; });
    const char16_t *src = QStringView(text).utf16();
    const qsizetype n = text.size();

    // Two digits per character is the longest output.
    QString out(2 * n, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *dst = begin;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = src[i];
        if (c == u'{') {
            // A run up to and including the next "}", or to the end.
            qsizetype end = text.indexOf(u'}', i + 1);
            end = end < 0 ? n : end + 1;
            dst = putLowerRun(dst, QStringView(text).sliced(i, end - i));
            i = end;
            continue;
        }
        if (c == u'\\' && i + 1 < n) {
            const char16_t d = src[i + 1];
            if (isSignatureByte(d)) {
                dst = putLowerHex(dst, uchar(d));
                i += 2;
                continue;
            }
            if (d == u'r' || d == u'n' || d == u't') {
                dst = putLowerHex(dst, d == u'r' ? 13 : d == u'n' ? 10 : 9);
                i += 2;
                continue;
            }
            if (i + 2 < n && hexValue(d) >= 0 && hexValue(src[i + 2]) >= 0) {
                *dst++ = asciiLower(d);
                *dst++ = asciiLower(src[i + 2]);
                i += 3;
                continue;
            }
        }
        if (isSignatureSyntax(c)) {
            *dst++ = c;
            ++i;
            continue;
        }
        qsizetype step = 1;
        dst = putLowerHex(dst, ansiCodeAt(text, i, &step));
        i += step;
    }
    out.truncate(dst - begin);
    out.squeeze();
    return out;
}

} // namespace vorlix
