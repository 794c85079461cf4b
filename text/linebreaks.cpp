/*
 * Scans UTF-16 text forwards for a line break or backwards for one given unit, by vector lanes
 * where built, then singly for the remainder.
 */
#include "text/linebreaks.h"

#include "text/simd.h"

namespace vorlix {

qsizetype findBreak(QStringView text, qsizetype from)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
#if VORLIX_SIMD
    for (; from + 8 <= n; from += 8) {
        const unsigned hits = simd::byteMask(breakLanes(simd::load(p + from)));
        // Each unit has two mask bits: a first hit at unit 3 sets bits 6 and 7, and 6 halves to 3.
        if (hits != 0)
            return from + (__builtin_ctz(hits) >> 1);
    }
#endif
    for (; from < n; ++from) {
        if (p[from] == u'\r' || p[from] == u'\n')
            return from;
    }
    return n;
}

qsizetype findLastOf(const char16_t *p, qsizetype begin, qsizetype end, char16_t c)
{
#if VORLIX_SIMD
    for (; end - begin >= 8; end -= 8) {
        const unsigned hits = simd::byteMask(simd::equal(simd::load(p + end - 8), c));
        // The highest set bit belongs to the last match: bit 7 halves to unit 3.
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

} // namespace vorlix
