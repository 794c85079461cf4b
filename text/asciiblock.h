#pragma once

// Sixteen UTF-16 units at a time where they are ASCII, the common case in
// real text: the fast lane of the code page's and the codecs' loops. The
// helpers only look and store; what any other character means stays with the
// caller's one-at-a-time loop.

#include "text/simd.h"

#include <QChar>
#include <QtGlobal>

#include <cstring>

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

// The lanes of the `block` units at `s` that are not ASCII, as bits (unit k
// at bit k): 0 for a block of plain ASCII.
inline unsigned otherLanes(const char16_t *s)
{
#if VORLIX_SIMD
    using namespace simd;
    return ~unitMask(isAscii(load(s)), isAscii(load(s + 8))) & 0xFFFFu;
#else
    unsigned others = 0;
    for (qsizetype k = 0; k < block; ++k)
        others |= unsigned(s[k] >= 0x80) << k;
    return others;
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

// Stores the `block` units at `s`, none of them a surrogate, as one byte each
// at `d`: an ASCII unit as itself, any other as bytes[unit] (`bytes` maps
// ASCII to itself too). All of `s` is read before `d` is written. The first
// two other units are looked up without a branch, as real text has a
// character outside ASCII in every few blocks but seldom three: an absent one
// is the last unit again, written twice over with its own byte (a spare
// target instead becomes a branch in the compiler's hands).
inline void packBlockThrough(const char16_t *s, char *d, const uchar *bytes)
{
    constexpr unsigned last = 1u << (block - 1);
    unsigned others = otherLanes(s);
    const int first = __builtin_ctz(others | last);
    const char firstByte = char(bytes[s[first]]);
    others &= others - 1;
    const int second = __builtin_ctz(others | last);
    const char secondByte = char(bytes[s[second]]);
    others &= others - 1;
    char rest[block]; // the looked-up bytes of any more, read before d is written
    for (unsigned more = others; more != 0; more &= more - 1) {
        const int k = __builtin_ctz(more);
        rest[k] = char(bytes[s[k]]);
    }
    packBlock(s, d);
    d[first] = firstByte;
    d[second] = secondByte;
    for (; others != 0; others &= others - 1) {
        const int k = __builtin_ctz(others);
        d[k] = rest[k];
    }
}

} // namespace vorlix::ascii
