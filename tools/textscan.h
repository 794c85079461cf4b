#pragma once

// Small counting loops shared by the tools, written so the compiler
// vectorises them.

#include "text/simd.h"

#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <cstring>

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

// Copies p[0, n) to `o`, without its CRs unless `noCr` says it has none;
// returns how many were written.
inline qsizetype copyDroppingCr(const char16_t *p, qsizetype n, char16_t *o, bool noCr)
{
    if (!noCr)
        return copyWithoutCr(p, n, o);
    std::memcpy(o, p, size_t(n) * sizeof(char16_t));
    return n;
}

// Copies p[i, n) to `o` up to the first unit that is a space or below it,
// and moves `o` past what it wrote: the index of that unit, or n. Eight
// units are looked at a time, and stored whole: `o` must have room for
// n - i + 8 units.
inline qsizetype copyWord(const char16_t *p, qsizetype i, qsizetype n, char16_t *&o)
{
#if VORLIX_SIMD
    for (; i + 8 <= n; i += 8, o += 8) {
        const simd::Lanes units = simd::load(p + i);
        simd::store(o, units);
        const unsigned ends = simd::byteMask(simd::inRange(units, 0, u' '));
        if (ends != 0) {
            const int k = std::countr_zero(ends) / 2;
            o += k;
            return i + k;
        }
    }
#endif
    while (i < n && p[i] > u' ')
        *o++ = p[i++];
    return i;
}

} // namespace vorlix::scan
