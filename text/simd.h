#pragma once

// The vector lanes of the scanning loops, in one place. VORLIX_SIMD is 1 where
// the compiler targets SSE2 (every x86-64) and VORLIX_NO_SIMD is not defined;
// the nosimd preset defines it, so the plain branch beside each vector block
// is built and tested too. Code outside this header tests VORLIX_SIMD and
// uses these helpers, never the intrinsics themselves.

#include <QtGlobal>

#if defined(__SSE2__) && !defined(VORLIX_NO_SIMD)
#define VORLIX_SIMD 1
#include <emmintrin.h>
#else
#define VORLIX_SIMD 0
#endif

namespace vorlix::simd {

#if VORLIX_SIMD

// Eight UTF-16 code units, or sixteen bytes.
using Lanes = __m128i;

inline Lanes load(const char16_t *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

inline Lanes loadBytes(const char *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

inline void store(char16_t *p, Lanes v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
}

inline void storeBytes(char *p, Lanes v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
}

inline Lanes splat(char16_t c)
{
    return _mm_set1_epi16(qint16(c));
}

inline Lanes zero()
{
    return _mm_setzero_si128();
}

// Per unit: all ones where the condition holds, else zero.
inline Lanes equal(Lanes a, Lanes b)
{
    return _mm_cmpeq_epi16(a, b);
}

inline Lanes equal(Lanes a, char16_t c)
{
    return _mm_cmpeq_epi16(a, splat(c));
}

// Signed compares: units from 0x8000 up count as negative.
inline Lanes greaterSigned(Lanes a, Lanes b)
{
    return _mm_cmpgt_epi16(a, b);
}

inline Lanes lessSigned(Lanes a, Lanes b)
{
    return _mm_cmplt_epi16(a, b);
}

// Units below 0x80.
inline Lanes isAscii(Lanes a)
{
    return equal(_mm_and_si128(a, splat(0xFF80)), zero());
}

// Units from 0xD800 to 0xDFFF, either half of a pair.
inline Lanes isSurrogate(Lanes a)
{
    return equal(_mm_and_si128(a, splat(0xF800)), splat(0xD800));
}

// Units from `first` to `last`, unsigned.
inline Lanes inRange(Lanes a, char16_t first, char16_t last)
{
    const Lanes above =
        _mm_subs_epu16(_mm_sub_epi16(a, splat(first)), splat(char16_t(last - first)));
    return equal(above, zero());
}

inline Lanes both(Lanes a, Lanes b)
{
    return _mm_and_si128(a, b);
}

inline Lanes either(Lanes a, Lanes b)
{
    return _mm_or_si128(a, b);
}

// a and not b.
inline Lanes butNot(Lanes a, Lanes b)
{
    return _mm_andnot_si128(b, a);
}

inline Lanes add(Lanes a, Lanes b)
{
    return _mm_add_epi16(a, b);
}

// Each unit takes the value of the one before it; the first takes `first`
// (all ones when true).
inline Lanes shiftedByOne(Lanes a, bool first)
{
    return _mm_or_si128(_mm_slli_si128(a, 2), _mm_cvtsi32_si128(first ? 0xFFFF : 0));
}

// Whether the last unit of a condition holds.
inline bool lastSet(Lanes m)
{
    return (_mm_movemask_epi8(m) >> 15) & 1;
}

// A condition as two bits a unit, the first unit's lowest.
inline unsigned byteMask(Lanes m)
{
    return unsigned(_mm_movemask_epi8(m));
}

// The conditions of sixteen units (eight in each) as one bit a unit, the
// first unit's lowest.
inline unsigned unitMask(Lanes first, Lanes second)
{
    return unsigned(_mm_movemask_epi8(_mm_packs_epi16(first, second)));
}

// Sixteen units below 0x100 as one byte each.
inline Lanes narrow(Lanes first, Lanes second)
{
    return _mm_packus_epi16(first, second);
}

// The high bit of each of sixteen bytes, the first byte's lowest.
inline unsigned highBits(Lanes bytes)
{
    return unsigned(_mm_movemask_epi8(bytes));
}

// Sixteen bytes as sixteen units: the first eight, then the last eight.
inline Lanes widenLow(Lanes bytes)
{
    return _mm_unpacklo_epi8(bytes, zero());
}

inline Lanes widenHigh(Lanes bytes)
{
    return _mm_unpackhi_epi8(bytes, zero());
}

#endif

} // namespace vorlix::simd
