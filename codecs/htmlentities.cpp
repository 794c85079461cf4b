#include "codecs/htmlentities.h"

#include "text/codepage.h"

#include <array>
#include <cstring>
#include <tuple>

namespace vorlix {

namespace {

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Calls f(codePoint) for every character of `text`: a surrogate pair is one
// code point, a lone surrogate its own code unit value.
template <typename F> void forEachCodePoint(const QString &text, F f)
{
    const char16_t *src = QStringView(text).utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = src[i];
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(src[i + 1])) {
            f(QChar::surrogateToUcs4(u, src[i + 1]));
            ++i;
        } else {
            f(char32_t(u));
        }
    }
}

qsizetype decimalLength(char32_t v)
{
    return v < 10        ? 1
           : v < 100     ? 2
           : v < 1000    ? 3
           : v < 10000   ? 4
           : v < 100000  ? 5
           : v < 1000000 ? 6
                         : 7;
}

// Writes "&#", v in decimal and ";".
char16_t *putReference(char16_t *dst, char32_t v)
{
    *dst++ = u'&';
    *dst++ = u'#';
    char16_t *const end = dst + decimalLength(v);
    char16_t *d = end;
    do {
        *--d = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    *end = u';';
    return end + 1;
}

// The references of the code points below 256, the usual case, written out
// once: eight characters of room each, the size says how many count.
struct Reference
{
    std::array<char16_t, 8> chars;
    qsizetype size;
};

const std::array<Reference, 256> &smallReferences()
{
    static const std::array<Reference, 256> table = [] {
        std::array<Reference, 256> t{};
        for (char32_t v = 0; v < 256; ++v)
            t[v].size = putReference(t[v].chars.data(), v) - t[v].chars.data();
        return t;
    }();
    return table;
}

// The position of the ";" that ends the digits of a reference starting at
// `from` (just after "&#"), or -1: one to seven decimal digits, the first not
// zero. An eighth digit would make the number larger than any code point.
qsizetype referenceEnd(const char16_t *p, qsizetype from, qsizetype n)
{
    if (from >= n || p[from] == u'0')
        return -1;
    qsizetype j = from;
    while (j < n && j < from + 7 && isDigit(p[j]))
        ++j;
    if (j == from || j >= n || p[j] != u';')
        return -1;
    return j;
}

char32_t referenceValue(const char16_t *p, qsizetype from, qsizetype end)
{
    char32_t v = 0;
    for (qsizetype j = from; j < end; ++j)
        v = v * 10 + char32_t(p[j] - u'0');
    return v;
}

constexpr char32_t maxCodePoint = 0x10FFFF;

} // namespace

QString htmlDecode(QString text)
{
    // Decoded in place: a reference writes at most two code units for the five
    // or more it reads.
    char16_t *const p = reinterpret_cast<char16_t *>(text.data());
    const qsizetype n = text.size();
    qsizetype w = 0;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = p[i];
        if (c == u'&' && i + 1 < n && p[i + 1] == u'#') {
            const qsizetype end = referenceEnd(p, i + 2, n);
            const char32_t v = end < 0 ? 0 : referenceValue(p, i + 2, end);
            if (v >= 32 && v <= 255) {
                p[w++] = charFromAnsi(uchar(v)).unicode();
                i = end + 1;
                continue;
            }
            if (v >= 256 && v <= maxCodePoint && !QChar::isSurrogate(v)) {
                if (QChar::requiresSurrogates(v)) {
                    p[w++] = QChar::highSurrogate(v);
                    p[w++] = QChar::lowSurrogate(v);
                } else {
                    p[w++] = char16_t(v);
                }
                i = end + 1;
                continue;
            }
        }
        p[w++] = c;
        ++i;
    }
    text.truncate(w);
    text.squeeze();
    return text;
}

QString htmlEncode(const QString &text)
{
    const auto &small = smallReferences();
    qsizetype length = 0;
    forEachCodePoint(text,
                     [&](char32_t v) { length += v < 256 ? small[v].size : 3 + decimalLength(v); });

    // Room for a whole table entry after the last reference.
    constexpr qsizetype slack = std::tuple_size_v<decltype(Reference::chars)>;
    QString out(length + slack, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    forEachCodePoint(text, [&](char32_t v) {
        if (v < 256) {
            std::memcpy(dst, small[v].chars.data(), sizeof(small[v].chars));
            dst += small[v].size;
        } else {
            dst = putReference(dst, v);
        }
    });
    out.truncate(length);
    return out;
}

} // namespace vorlix
