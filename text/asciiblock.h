#pragma once

// Sixteen UTF-16 units at a time where they are ASCII, the common case in
// real text: the fast lane of the code page's and the codecs' loops. The
// helpers only look and store; what any other character means stays with the
// caller's one-at-a-time loop.

#include <QChar>
#include <QtGlobal>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlix::ascii {

inline constexpr qsizetype block = 16;

// How many of the `block` units at `s`, from the first, are ASCII and not
// `except` (pass a non-ASCII unit to exclude nothing more): `block` when all are.
inline qsizetype plainPrefix(const char16_t *s, char16_t except = 0x80)
{
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 8));
    const __m128i nonAscii = _mm_set1_epi16(qint16(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    const __m128i x = _mm_set1_epi16(qint16(except));
    // Per unit: ASCII and not the exception.
    const __m128i okA =
        _mm_andnot_si128(_mm_cmpeq_epi16(a, x), _mm_cmpeq_epi16(_mm_and_si128(a, nonAscii), zero));
    const __m128i okB =
        _mm_andnot_si128(_mm_cmpeq_epi16(b, x), _mm_cmpeq_epi16(_mm_and_si128(b, nonAscii), zero));
    const auto ok = unsigned(_mm_movemask_epi8(_mm_packs_epi16(okA, okB)));
    return ok == 0xFFFF ? block : qsizetype(__builtin_ctz(~ok));
#else
    qsizetype k = 0;
    while (k < block && s[k] < 0x80 && s[k] != except)
        ++k;
    return k;
#endif
}

// How many of the `block` units at `s`, from the first, are printable ASCII
// other than the space (0x21 to 0x7E): no white space, no control.
inline qsizetype graphicPrefix(const char16_t *s)
{
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 8));
    const __m128i low = _mm_set1_epi16(0x20);
    const __m128i high = _mm_set1_epi16(0x7F);
    // Signed compares: units from 0x8000 up are negative, so below 0x21.
    const __m128i okA = _mm_and_si128(_mm_cmpgt_epi16(a, low), _mm_cmplt_epi16(a, high));
    const __m128i okB = _mm_and_si128(_mm_cmpgt_epi16(b, low), _mm_cmplt_epi16(b, high));
    const auto ok = unsigned(_mm_movemask_epi8(_mm_packs_epi16(okA, okB)));
    return ok == 0xFFFF ? block : qsizetype(__builtin_ctz(~ok));
#else
    qsizetype k = 0;
    while (k < block && s[k] > 0x20 && s[k] < 0x7F)
        ++k;
    return k;
#endif
}

// Whether none of the `block` units at `s` is a surrogate or `except`: then
// each of them is one character on its own.
inline bool isSingleUnitBlock(const char16_t *s, char16_t except)
{
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 8));
    const __m128i mask = _mm_set1_epi16(qint16(0xF800));
    const __m128i surrogate = _mm_set1_epi16(qint16(0xD800));
    const __m128i x = _mm_set1_epi16(qint16(except));
    const __m128i bad =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(a, mask), surrogate),
                                  _mm_cmpeq_epi16(_mm_and_si128(b, mask), surrogate)),
                     _mm_or_si128(_mm_cmpeq_epi16(a, x), _mm_cmpeq_epi16(b, x)));
    return _mm_movemask_epi8(bad) == 0;
#else
    for (qsizetype i = 0; i < block; ++i) {
        if (QChar::isSurrogate(s[i]) || s[i] == except)
            return false;
    }
    return true;
#endif
}

// Stores the `block` ASCII units at `s` as one byte each at `d`, which ASCII
// is in the code page. All of `s` is read before `d` is written.
inline void packBlock(const char16_t *s, char *d)
{
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_packus_epi16(a, b));
#else
    char bytes[block];
    for (qsizetype i = 0; i < block; ++i)
        bytes[i] = char(s[i]);
    for (qsizetype i = 0; i < block; ++i)
        d[i] = bytes[i];
#endif
}

} // namespace vorlix::ascii
