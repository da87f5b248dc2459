#pragma once

#include <emmintrin.h>
#include <immintrin.h>

#include <cstdint>

// Sine and cosine of four angles (radians) at once, from a fixed odd
// polynomial on the angle in turns. The particle kernels and the quad writers
// share it, so an orbit and a billboard turned by the same angle agree to the
// bit. cos 0 is exactly 1 and sin 0 exactly 0; over a quarter turn the error
// against the true sine stays within 2.1e-7. Every operation rounds by
// itself (no fused multiply-add).
namespace particle_sincos_detail
{
inline __m128 Constant(uint32_t bits)
{
    return _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(bits)));
}

// h (6.283185 - 41.34166 h^2 + 81.60182 h^4 - 76.56862 h^6 + 39.657032 h^8),
// in the order that keeps P(0) = 0 and P(0.25) = 1.
inline __m128 Polynomial(__m128 h)
{
    const __m128 b = _mm_mul_ps(h, h);
    const __m128 b2 = _mm_mul_ps(b, b);
    const __m128 e = _mm_mul_ps(_mm_sub_ps(Constant(0x42A33422u), _mm_mul_ps(Constant(0x42992322u), b)), b2);
    __m128 g = _mm_add_ps(_mm_sub_ps(Constant(0x40C90FDAu), _mm_mul_ps(Constant(0x42255DDCu), b)), e);
    g = _mm_add_ps(_mm_mul_ps(Constant(0x421EA0CDu), _mm_mul_ps(b2, b2)), g);
    return _mm_mul_ps(h, g);
}

// 0.25 - |u - nearest integer of u|; the nearest integer as (u + m) - m with
// m = 2^23 carrying u's sign.
inline __m128 QuarterTurnsFromPeak(__m128 u)
{
    const __m128 signMask = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u)));
    const __m128 m = _mm_or_ps(_mm_and_ps(u, signMask), _mm_set1_ps(8388608.0f));
    const __m128 n = _mm_sub_ps(_mm_add_ps(u, m), m);
    const __m128 f = _mm_sub_ps(u, n);
    return _mm_sub_ps(_mm_set1_ps(0.25f), _mm_andnot_ps(signMask, f));
}
} // namespace particle_sincos_detail

inline void SinCos4(__m128 angle, __m128& outSin, __m128& outCos)
{
    using namespace particle_sincos_detail;
    const __m128 u = _mm_mul_ps(angle, Constant(0x3E22F983u));
    outCos = Polynomial(QuarterTurnsFromPeak(u));
    outSin = Polynomial(QuarterTurnsFromPeak(_mm_sub_ps(u, _mm_set1_ps(0.25f))));
}

// The same steps on eight angles, for callers compiled for AVX at run time:
// every operation is the four-wide one on twice the lanes, so each lane's
// sine and cosine are those of SinCos4 to the bit.
namespace particle_sincos_detail
{
[[gnu::target("avx")]] inline __m256 Constant8(uint32_t bits)
{
    return _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(bits)));
}

[[gnu::target("avx")]] inline __m256 Polynomial8(__m256 h)
{
    const __m256 b = _mm256_mul_ps(h, h);
    const __m256 b2 = _mm256_mul_ps(b, b);
    const __m256 e = _mm256_mul_ps(_mm256_sub_ps(Constant8(0x42A33422u), _mm256_mul_ps(Constant8(0x42992322u), b)), b2);
    __m256 g = _mm256_add_ps(_mm256_sub_ps(Constant8(0x40C90FDAu), _mm256_mul_ps(Constant8(0x42255DDCu), b)), e);
    g = _mm256_add_ps(_mm256_mul_ps(Constant8(0x421EA0CDu), _mm256_mul_ps(b2, b2)), g);
    return _mm256_mul_ps(h, g);
}

[[gnu::target("avx")]] inline __m256 QuarterTurnsFromPeak8(__m256 u)
{
    const __m256 signMask = Constant8(0x80000000u);
    const __m256 m = _mm256_or_ps(_mm256_and_ps(u, signMask), _mm256_set1_ps(8388608.0f));
    const __m256 n = _mm256_sub_ps(_mm256_add_ps(u, m), m);
    const __m256 f = _mm256_sub_ps(u, n);
    return _mm256_sub_ps(_mm256_set1_ps(0.25f), _mm256_andnot_ps(signMask, f));
}
} // namespace particle_sincos_detail

[[gnu::target("avx")]] inline void SinCos8(__m256 angle, __m256& outSin, __m256& outCos)
{
    using namespace particle_sincos_detail;
    const __m256 u = _mm256_mul_ps(angle, Constant8(0x3E22F983u));
    outCos = Polynomial8(QuarterTurnsFromPeak8(u));
    outSin = Polynomial8(QuarterTurnsFromPeak8(_mm256_sub_ps(u, _mm256_set1_ps(0.25f))));
}

// And on sixteen, for callers compiled for AVX-512 at run time and without
// contracted multiply-adds (-ffp-contract=off; AVX-512 brings fused
// multiply-adds with it): the same operations again (the sign steps on the
// bits as integers), so each lane's sine and cosine are those of SinCos4 to
// the bit.
// GCC 12's AVX-512 intrinsics trip its uninitialised-value check on their
// own unused operands.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
namespace particle_sincos_detail
{
[[gnu::target("avx512f")]] inline __m512 Constant16(uint32_t bits)
{
    return _mm512_castsi512_ps(_mm512_set1_epi32(static_cast<int>(bits)));
}

[[gnu::target("avx512f")]] inline __m512 Polynomial16(__m512 h)
{
    const __m512 b = _mm512_mul_ps(h, h);
    const __m512 b2 = _mm512_mul_ps(b, b);
    const __m512 e = _mm512_mul_ps(_mm512_sub_ps(Constant16(0x42A33422u), _mm512_mul_ps(Constant16(0x42992322u), b)), b2);
    __m512 g = _mm512_add_ps(_mm512_sub_ps(Constant16(0x40C90FDAu), _mm512_mul_ps(Constant16(0x42255DDCu), b)), e);
    g = _mm512_add_ps(_mm512_mul_ps(Constant16(0x421EA0CDu), _mm512_mul_ps(b2, b2)), g);
    return _mm512_mul_ps(h, g);
}

[[gnu::target("avx512f")]] inline __m512 QuarterTurnsFromPeak16(__m512 u)
{
    const __m512i signMask = _mm512_set1_epi32(static_cast<int>(0x80000000u));
    const __m512i bits = _mm512_castps_si512(u);
    const __m512 m =
        _mm512_castsi512_ps(_mm512_or_si512(_mm512_and_si512(bits, signMask), _mm512_castps_si512(_mm512_set1_ps(8388608.0f))));
    const __m512 n = _mm512_sub_ps(_mm512_add_ps(u, m), m);
    const __m512 f = _mm512_sub_ps(u, n);
    return _mm512_sub_ps(_mm512_set1_ps(0.25f), _mm512_castsi512_ps(_mm512_andnot_si512(signMask, _mm512_castps_si512(f))));
}
} // namespace particle_sincos_detail

[[gnu::target("avx512f")]] inline void SinCos16(__m512 angle, __m512& outSin, __m512& outCos)
{
    using namespace particle_sincos_detail;
    const __m512 u = _mm512_mul_ps(angle, Constant16(0x3E22F983u));
    outCos = Polynomial16(QuarterTurnsFromPeak16(u));
    outSin = Polynomial16(QuarterTurnsFromPeak16(_mm512_sub_ps(u, _mm512_set1_ps(0.25f))));
}
#pragma GCC diagnostic pop
