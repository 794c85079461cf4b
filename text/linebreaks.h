#pragma once

// Finding line breaks: the one scanner for CR and LF that the panes, the line
// splitting of the string toolkit and the line tools share.

#include "text/simd.h"

#include <QStringView>

namespace vorlix {

// The position of the first CR or LF in `text` at or after `from`, or the
// text's size when there is none. Eight characters at a time.
qsizetype findBreak(QStringView text, qsizetype from);

// The position of the last `c` in p[begin, end), or begin - 1 when there is
// none. Eight characters at a time, from the end.
qsizetype findLastOf(const char16_t *p, qsizetype begin, qsizetype end, char16_t c);

#if VORLIX_SIMD
// Per unit: all ones where it is a CR or an LF.
inline simd::Lanes breakLanes(simd::Lanes v)
{
    return simd::either(simd::equal(v, u'\r'), simd::equal(v, u'\n'));
}
#endif

// Calls found(at) for each CR and each LF of `text` from `from` on, in
// order, while it returns true. Returns whether it went to the text's end.
// Sixteen characters at a time: a text of short lines is scanned at memory
// speed, not a line at a time.
template <typename Found> bool forEachBreak(QStringView text, qsizetype from, Found found)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
#if VORLIX_SIMD
    for (; from + 16 <= n; from += 16) {
        unsigned hits =
            simd::unitMask(breakLanes(simd::load(p + from)), breakLanes(simd::load(p + from + 8)));
        for (; hits != 0; hits &= hits - 1) {
            if (!found(from + __builtin_ctz(hits)))
                return false;
        }
    }
#endif
    for (; from < n; ++from) {
        if ((p[from] == u'\r' || p[from] == u'\n') && !found(from))
            return false;
    }
    return true;
}

} // namespace vorlix
