#pragma once

// Small counting loops shared by the tools, written so the compiler
// vectorises them.

#include <QtGlobal>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlix::scan {

// The number of positions in [from, n) where `at(i)` holds. Counted in
// blocks with 32-bit sums, which vectorise far better than one 64-bit sum.
template <typename At> qsizetype countWhere(qsizetype from, qsizetype n, At at)
{
    constexpr qsizetype block = qsizetype(1) << 20;
    qsizetype count = 0;
    for (qsizetype start = from; start < n; start += block) {
        const qsizetype end = std::min(n, start + block);
        quint32 sum = 0;
        for (qsizetype i = start; i < end; ++i)
            sum += quint32(at(i));
        count += sum;
    }
    return count;
}

// How often `c` occurs in p[0, n).
inline qsizetype countOf(const char16_t *p, qsizetype n, char16_t c)
{
    return countWhere(0, n, [p, c](qsizetype i) { return p[i] == c; });
}

// Copies p[0, n) to `o` without its CRs; returns how many were written. Every
// character is stored and only the write position moves, so the loop does
// not branch on the text.
inline qsizetype copyWithoutCr(const char16_t *p, qsizetype n, char16_t *o)
{
    qsizetype w = 0;
    for (qsizetype i = 0; i < n; ++i) {
        o[w] = p[i];
        w += qsizetype(p[i] != u'\r');
    }
    return w;
}

// The position of the last `c` in p[begin, end), or begin - 1 when there is
// none. Eight characters at a time.
inline qsizetype lastOf(const char16_t *p, qsizetype begin, qsizetype end, char16_t c)
{
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi16(qint16(c));
    for (; end - begin >= 8; end -= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + end - 8));
        const auto hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, needle)));
        if (hits != 0)
            return end - 8 + (31 - __builtin_clz(hits)) / 2;
    }
#endif
    while (end > begin) {
        if (p[--end] == c)
            return end;
    }
    return begin - 1;
}

// Copies p[0, n) to `o`, without its CRs unless `noCr` says it has none;
// returns how many were written.
inline qsizetype copyDroppingCr(const char16_t *p, qsizetype n, char16_t *o, bool noCr)
{
    if (!noCr)
        return copyWithoutCr(p, n, o);
    std::memcpy(o, p, size_t(n) * sizeof(char16_t));
    return n;
}

} // namespace vorlix::scan
