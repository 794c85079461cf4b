#pragma once

// Sixteen UTF-16 units at a time where all of them are ASCII, the common case
// in real text: the fast lane of the code page's and the codecs' loops. Each
// helper only looks and stores; what a block of other characters means stays
// with the caller's one-at-a-time loop.

#include <QtGlobal>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlix::ascii {

inline constexpr qsizetype block = 16;

// Whether the `block` units at `s` are all ASCII and none of them is
// `except` (pass a non-ASCII unit to exclude nothing); only then are they
// stored at `d` as one byte each, which ASCII is in the code page.
inline bool packBlock(const char16_t *s, char *d, char16_t except = 0x80)
{
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 8));
    const __m128i nonAscii = _mm_set1_epi16(qint16(0xFF80));
    const __m128i x = _mm_set1_epi16(qint16(except));
    const __m128i high = _mm_and_si128(_mm_or_si128(a, b), nonAscii);
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(a, x), _mm_cmpeq_epi16(b, x));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF ||
        _mm_movemask_epi8(hit) != 0)
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_packus_epi16(a, b));
    return true;
#else
    for (qsizetype i = 0; i < block; ++i) {
        if (s[i] >= 0x80 || s[i] == except)
            return false;
    }
    for (qsizetype i = 0; i < block; ++i)
        d[i] = char(s[i]);
    return true;
#endif
}

// Whether the `block` units at `s` are all ASCII.
inline bool isAsciiBlock(const char16_t *s)
{
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 8));
    const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(qint16(0xFF80)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
#else
    unsigned any = 0;
    for (qsizetype i = 0; i < block; ++i)
        any |= s[i];
    return any < 0x80;
#endif
}

} // namespace vorlix::ascii
