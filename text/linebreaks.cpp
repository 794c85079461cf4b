#include "text/linebreaks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlix {

qsizetype findBreak(QStringView text, qsizetype from)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i lf = _mm_set1_epi16('\n');
    for (; from + 8 <= n; from += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + from));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)));
        if (hits != 0)
            return from + (__builtin_ctz(unsigned(hits)) >> 1);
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

} // namespace vorlix
