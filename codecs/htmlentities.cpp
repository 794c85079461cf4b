#include "codecs/htmlentities.h"

#include "codecs/codecstream.h"
#include "codecs/codecutil.h"
#include "text/codepage.h"
#include "text/piecestate.h"

#include <array>
#include <cstring>
#include <tuple>

namespace vorlix {

namespace {

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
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

constexpr char32_t maxCodePoint = 0x10FFFF;

// An eighth digit would make the number larger than any code point.
constexpr int maxDigits = 7;

// "&#", seven digits and ";": what a reference holds before it is decided.
constexpr qsizetype heldRoom = 10;

// Writes the code point of a reference: the code page character for 32 to
// 255, the character itself above; nullptr for a number that is neither.
char16_t *putDecoded(char16_t *dst, char32_t v)
{
    if (v >= 32 && v <= 255) {
        *dst++ = codec::ansiChars()[v];
        return dst;
    }
    if (v < 256 || v > maxCodePoint || QChar::isSurrogate(v))
        return nullptr;
    if (QChar::requiresSurrogates(v)) {
        *dst++ = QChar::highSurrogate(v);
        *dst++ = QChar::lowSurrogate(v);
    } else {
        *dst++ = char16_t(v);
    }
    return dst;
}

// Calls f(codePoint) for every character of s[0, n) after `high`, a high
// surrogate held from before (or 0): a surrogate pair is one code point, a
// lone surrogate its own code unit value. A high surrogate at the end is left
// in `high`, since the next piece may complete it.
template <typename F> void forEachCodePoint(char16_t &high, const char16_t *s, qsizetype n, F f)
{
    if (n == 0)
        return;
    qsizetype i = 0;
    if (high != 0) {
        if (QChar::isLowSurrogate(s[0])) {
            f(QChar::surrogateToUcs4(high, s[0]));
            i = 1;
        } else {
            f(char32_t(high));
        }
        high = 0;
    }
    for (; i < n; ++i) {
        const char16_t u = s[i];
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 == n) {
                high = u;
                continue;
            }
            if (QChar::isLowSurrogate(s[i + 1])) {
                f(QChar::surrogateToUcs4(u, s[i + 1]));
                ++i;
                continue;
            }
        }
        f(char32_t(u));
    }
}

using SmallReferences = std::array<Reference, 256>;

qsizetype referenceLength(const SmallReferences &small, char32_t v)
{
    return v < 256 ? small[v].size : 3 + decimalLength(v);
}

// Room for a whole table entry after the last reference.
constexpr qsizetype slack = std::tuple_size_v<decltype(Reference::chars)>;

char16_t *putAnyReference(const SmallReferences &small, char16_t *dst, char32_t v)
{
    if (v >= 256)
        return putReference(dst, v);
    const Reference &r = small[v];
    std::memcpy(dst, r.chars.data(), sizeof(r.chars));
    return dst + r.size;
}

} // namespace

// Reads on from `i` after the "&" or more of a reference, as far as this
// piece reaches or until the reference is decided: decoded, or what was read
// of it written as text (the character that decided it then stays at the
// returned position, to be read afresh).
inline qsizetype HtmlDecodeStream::reference(const char16_t *src, qsizetype i, qsizetype n,
                                             char16_t *&dst)
{
    if (m_held == Held::Amp) {
        if (i == n)
            return i;
        if (src[i] != u'#') {
            dst = flush(dst);
            return i;
        }
        m_held = Held::Hash;
        ++i;
    }
    if (m_held == Held::Hash) {
        if (i == n)
            return i;
        // No leading zero.
        if (src[i] < u'1' || src[i] > u'9') {
            dst = flush(dst);
            return i;
        }
        m_held = Held::Digits;
        m_digits = 1;
        m_value = char32_t(src[i++] - u'0');
    }
    int digits = m_digits;
    char32_t value = m_value;
    for (; i < n && isDigit(src[i]) && digits < maxDigits; ++i) {
        ++digits;
        value = value * 10 + char32_t(src[i] - u'0');
    }
    m_digits = digits;
    m_value = value;
    if (i == n)
        return i;
    if (src[i] != u';') {
        dst = flush(dst);
        return i;
    }
    if (char16_t *end = putDecoded(dst, m_value)) {
        dst = end;
        m_held = Held::Nothing;
    } else {
        dst = flush(dst);
        *dst++ = u';';
    }
    return i + 1;
}

char16_t *HtmlDecodeStream::flush(char16_t *dst)
{
    if (m_held != Held::Nothing)
        *dst++ = u'&';
    if (m_held == Held::Hash || m_held == Held::Digits)
        *dst++ = u'#';
    if (m_held == Held::Digits) {
        char16_t *const end = dst + m_digits;
        char32_t v = m_value;
        for (char16_t *d = end; d != dst; v /= 10)
            *--d = char16_t(u'0' + v % 10);
        dst = end;
    }
    m_held = Held::Nothing;
    return dst;
}

char16_t *HtmlDecodeStream::run(const char16_t *src, qsizetype n, char16_t *dst)
{
    qsizetype i = 0;
    while (i < n) {
        // Plain text, the usual case, copied while nothing is held.
        if (m_held == Held::Nothing) {
            while (i < n && src[i] != u'&')
                *dst++ = src[i++];
            if (i == n)
                break;
            m_held = Held::Amp;
            ++i;
        }
        i = reference(src, i, n, dst);
    }
    return dst;
}

void HtmlDecodeStream::feed(QStringView piece, QString &out)
{
    codec::appendWithin(out, piece.size() + heldRoom,
                        [&](char16_t *dst) { return run(piece.utf16(), piece.size(), dst); });
}

void HtmlDecodeStream::finish(QString &out)
{
    codec::appendHeld<heldRoom>(out, [&](char16_t *dst) { return flush(dst); });
}

QString htmlDecode(QString text)
{
    // In place: a reference writes at most two code units for the four or
    // more it reads.
    HtmlDecodeStream stream;
    char16_t *const p = reinterpret_cast<char16_t *>(text.data());
    text.truncate(stream.flush(stream.run(p, text.size(), p)) - p);
    text.squeeze();
    return text;
}

void HtmlEncodeStream::feed(QStringView piece, QString &out)
{
    const char16_t *src = piece.utf16();
    const qsizetype n = piece.size();
    const SmallReferences &small = smallReferences();
    qsizetype length = 0;
    char16_t high = m_high;
    forEachCodePoint(high, src, n, [&](char32_t v) { length += referenceLength(small, v); });
    codec::appendWithin(out, length + slack, [&](char16_t *dst) {
        forEachCodePoint(m_high, src, n, [&](char32_t v) { dst = putAnyReference(small, dst, v); });
        return dst;
    });
}

void HtmlEncodeStream::finish(QString &out)
{
    if (m_high == 0)
        return;
    codec::appendHeld<slack>(
        out, [&](char16_t *dst) { return putAnyReference(smallReferences(), dst, m_high); });
    m_high = 0;
}

QString htmlEncode(const QString &text)
{
    return wholeResult(HtmlEncodeStream(), text);
}

} // namespace vorlix
