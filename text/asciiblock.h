#pragma once

// Sixteen UTF-16 units at a time where they are ASCII, the common case in
// real text: the fast lane of the code page's and the codecs' loops. The
// helpers only look and store; what any other character means stays with the
// caller's one-at-a-time loop.

#include "text/simd.h"

#include <QChar>
#include <QtGlobal>

namespace vorlix::ascii {

inline constexpr qsizetype block = 16;

// How many of the `block` units at `s`, from the first, are ASCII and not
// `except` (pass a non-ASCII unit to exclude nothing more): `block` when all are.
inline qsizetype plainPrefix(const char16_t *s, char16_t except = 0x80)
{
#if VORLIX_SIMD
    using namespace simd;
    const Lanes a = load(s);
    const Lanes b = load(s + 8);
    const unsigned ok =
        unitMask(butNot(isAscii(a), equal(a, except)), butNot(isAscii(b), equal(b, except)));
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
#if VORLIX_SIMD
    using namespace simd;
    const Lanes a = load(s);
    const Lanes b = load(s + 8);
    const Lanes low = splat(0x20);
    const Lanes high = splat(0x7F);
    // Signed compares: units from 0x8000 up are negative, so below 0x21.
    const unsigned ok = unitMask(both(greaterSigned(a, low), lessSigned(a, high)),
                                 both(greaterSigned(b, low), lessSigned(b, high)));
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
#if VORLIX_SIMD
    using namespace simd;
    const Lanes a = load(s);
    const Lanes b = load(s + 8);
    const Lanes mask = splat(0xF800);
    const Lanes bad = either(either(equal(both(a, mask), 0xD800), equal(both(b, mask), 0xD800)),
                             either(equal(a, except), equal(b, except)));
    return byteMask(bad) == 0;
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
#if VORLIX_SIMD
    simd::storeBytes(d, simd::narrow(simd::load(s), simd::load(s + 8)));
#else
    char bytes[block];
    for (qsizetype i = 0; i < block; ++i)
        bytes[i] = char(s[i]);
    for (qsizetype i = 0; i < block; ++i)
        d[i] = bytes[i];
#endif
}

} // namespace vorlix::ascii
