#pragma once

#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

#include <cstdint>

// Lattice gradient noise in one, two and three dimensions for four sample
// points at once, giving only what the noise module's curl needs: the partial
// derivatives along the first two coordinates, times the frequency and a
// factor per dimension count (2, sqrt 2, 1). The noise value itself is never
// formed. Every multiply and add rounds by itself (the including sources are
// compiled without contraction), so the four-wide and the scalar forms give
// the same bits. The lattice repeats every 256 units along each coordinate.

extern const int32_t kNoisePermutation[512];
extern const float kNoiseGradients1D[2];
extern const float kNoiseGradients2D[8][2];
extern const float kNoiseGradients3D[16][3];
// kNoiseGradients3D with a fourth 0 in every row, 16-byte aligned.
extern const float kNoiseGradients3DRows[16][4];
// The padded row of each permutation entry's gradient: rows[n] is
// kNoiseGradients3DRows[kNoisePermutation[n] & 15], so that a corner's row is
// one load from its hash.
struct NoiseCornerRows
{
    alignas(16) float rows[512][4];
};
extern const NoiseCornerRows kNoiseCornerRows;

// The scaled partial derivatives along c0 and c1 of four points.
struct NoiseDerivatives
{
    __m128 d0;
    __m128 d1;
};

namespace ParticleNoiseDetail
{
// One coordinate on the lattice: t = x - floor(x) and the lattice index
// floor(x) & 255 of each point.
struct LatticeCoordinate
{
    __m128 t;
    alignas(16) int32_t index[4];
};

inline LatticeCoordinate LatticeStep(__m128 c, __m128 f)
{
    const __m128 x = _mm_mul_ps(c, f);
    const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
    const __m128 x0 = _mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, x), _mm_set1_ps(1.0f)));
    LatticeCoordinate out;
    out.t = _mm_sub_ps(x, x0);
    _mm_store_si128(reinterpret_cast<__m128i*>(out.index), _mm_and_si128(_mm_cvttps_epi32(x0), _mm_set1_epi32(255)));
    return out;
}

// (t t t)(t (t 6 - 15) + 10) and its derivative (t (t 30))(t (t - 2) + 1).
inline __m128 Fade(__m128 t)
{
    const __m128 inner = _mm_add_ps(_mm_mul_ps(t, _mm_sub_ps(_mm_mul_ps(t, _mm_set1_ps(6.0f)), _mm_set1_ps(15.0f))), _mm_set1_ps(10.0f));
    return _mm_mul_ps(_mm_mul_ps(t, _mm_mul_ps(t, t)), inner);
}
inline __m128 FadeDerivative(__m128 t)
{
    const __m128 inner = _mm_add_ps(_mm_mul_ps(t, _mm_sub_ps(t, _mm_set1_ps(2.0f))), _mm_set1_ps(1.0f));
    return _mm_mul_ps(_mm_mul_ps(t, _mm_mul_ps(t, _mm_set1_ps(30.0f))), inner);
}

// p + s (q - p).
inline __m128 Lerp(__m128 p, __m128 q, __m128 s)
{
    return _mm_add_ps(p, _mm_mul_ps(s, _mm_sub_ps(q, p)));
}

inline __m128 Load(const float* v)
{
    return _mm_load_ps(v);
}
} // namespace ParticleNoiseDetail

inline NoiseDerivatives NoiseDerivatives1D(__m128 c0, __m128, __m128, __m128 f)
{
    using namespace ParticleNoiseDetail;
    const LatticeCoordinate x = LatticeStep(c0, f);
    alignas(16) float g0[4], g1[4];
    for (int k = 0; k < 4; ++k)
    {
        g0[k] = kNoiseGradients1D[kNoisePermutation[x.index[k]] & 1];
        g1[k] = kNoiseGradients1D[kNoisePermutation[x.index[k] + 1] & 1];
    }
    const __m128 a = Load(g0), b = Load(g1);
    const __m128 a0 = _mm_mul_ps(x.t, a);
    const __m128 a1 = _mm_mul_ps(_mm_sub_ps(x.t, _mm_set1_ps(1.0f)), b);
    const __m128 d =
        _mm_add_ps(_mm_mul_ps(Fade(x.t), _mm_sub_ps(b, a)), _mm_add_ps(a, _mm_mul_ps(FadeDerivative(x.t), _mm_sub_ps(a1, a0))));
    return {_mm_mul_ps(_mm_add_ps(f, f), d), _mm_setzero_ps()};
}

inline NoiseDerivatives NoiseDerivatives2D(__m128 c0, __m128 c1, __m128, __m128 f)
{
    using namespace ParticleNoiseDetail;
    const LatticeCoordinate x = LatticeStep(c0, f);
    const LatticeCoordinate y = LatticeStep(c1, f);
    // Corners 00, 10, 01, 11 of each point; a corner's (x, y) pairs of two
    // points are loaded together and the four points' pairs unzipped.
    alignas(16) int32_t corners[4][4];
    for (int k = 0; k < 4; ++k)
    {
        const int32_t a = kNoisePermutation[x.index[k]] + y.index[k];
        const int32_t b = kNoisePermutation[x.index[k] + 1] + y.index[k];
        corners[0][k] = kNoisePermutation[a] & 7;
        corners[1][k] = kNoisePermutation[b] & 7;
        corners[2][k] = kNoisePermutation[a + 1] & 7;
        corners[3][k] = kNoisePermutation[b + 1] & 7;
    }
    __m128 g[2][4];
    for (int c = 0; c < 4; ++c)
    {
        const __m128 p01 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(kNoiseGradients2D[corners[c][0]])),
                                        reinterpret_cast<const __m64*>(kNoiseGradients2D[corners[c][1]]));
        const __m128 p23 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(kNoiseGradients2D[corners[c][2]])),
                                        reinterpret_cast<const __m64*>(kNoiseGradients2D[corners[c][3]]));
        g[0][c] = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
        g[1][c] = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
    }
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 tx = x.t, ty = y.t;
    const __m128 tx1 = _mm_sub_ps(tx, one), ty1 = _mm_sub_ps(ty, one);
    const __m128 gx00 = g[0][0], gx10 = g[0][1], gx01 = g[0][2], gx11 = g[0][3];
    const __m128 gy00 = g[1][0], gy10 = g[1][1], gy01 = g[1][2], gy11 = g[1][3];
    const __m128 d00 = _mm_add_ps(_mm_mul_ps(gx00, tx), _mm_mul_ps(gy00, ty));
    const __m128 d10 = _mm_add_ps(_mm_mul_ps(gx10, tx1), _mm_mul_ps(gy10, ty));
    const __m128 d01 = _mm_add_ps(_mm_mul_ps(gx01, tx), _mm_mul_ps(gy01, ty1));
    const __m128 d11 = _mm_add_ps(_mm_mul_ps(gx11, tx1), _mm_mul_ps(gy11, ty1));
    const __m128 u = Fade(tx), v = Fade(ty);
    const __m128 du = FadeDerivative(tx), dv = FadeDerivative(ty);
    const __m128 q = _mm_add_ps(d00, _mm_sub_ps(_mm_sub_ps(d11, d01), d10));
    const auto blended = [&](__m128 g00, __m128 g10, __m128 g01, __m128 g11)
    {
        const __m128 cross = _mm_add_ps(g00, _mm_sub_ps(_mm_sub_ps(g11, g01), g10));
        return _mm_add_ps(_mm_add_ps(g00, _mm_mul_ps(u, _mm_sub_ps(g10, g00))),
                          _mm_mul_ps(v, _mm_add_ps(_mm_sub_ps(g01, g00), _mm_mul_ps(u, cross))));
    };
    const __m128 dc0 = _mm_add_ps(blended(gx00, gx10, gx01, gx11), _mm_mul_ps(du, _mm_add_ps(_mm_sub_ps(d10, d00), _mm_mul_ps(v, q))));
    const __m128 dc1 = _mm_add_ps(blended(gy00, gy10, gy01, gy11), _mm_mul_ps(dv, _mm_add_ps(_mm_sub_ps(d01, d00), _mm_mul_ps(u, q))));
    const __m128 scale = _mm_mul_ps(f, _mm_set1_ps(1.4142135f));
    return {_mm_mul_ps(dc0, scale), _mm_mul_ps(dc1, scale)};
}

namespace ParticleNoiseDetail
{
// Lane k of a vector of integers.
template <int K> inline int32_t IntLane(__m128i v)
{
    return _mm_cvtsi128_si32(_mm_shuffle_epi32(v, _MM_SHUFFLE(K, K, K, K)));
}

// The hashes of the four corner pairs (i, j), (i, j + 1), (i + 1, j) and
// (i + 1, j + 1) at k of one point; the upper corner of a pair adds 1.
struct CornerPairs
{
    int32_t p00, p01, p10, p11;
};
template <int K> inline CornerPairs CornerPairsOf(__m128i xi, __m128i yi, __m128i zi)
{
    const int32_t i = IntLane<K>(xi), j = IntLane<K>(yi), l = IntLane<K>(zi);
    const int32_t a = kNoisePermutation[i] + j;
    const int32_t b = kNoisePermutation[i + 1] + j;
    return {kNoisePermutation[a] + l, kNoisePermutation[a + 1] + l, kNoisePermutation[b] + l, kNoisePermutation[b + 1] + l};
}

// One corner of the four points: its gradients' x and y and its contribution
// (gx tx + gy ty) + gz tz, the four gradient rows loaded whole and transposed.
struct Corner3
{
    __m128 gx, gy, d;
};
[[gnu::always_inline]] inline Corner3 CornerOf(int32_t h0, int32_t h1, int32_t h2, int32_t h3, __m128 tx, __m128 ty, __m128 tz)
{
    __m128 r0 = _mm_load_ps(kNoiseCornerRows.rows[h0]);
    __m128 r1 = _mm_load_ps(kNoiseCornerRows.rows[h1]);
    __m128 r2 = _mm_load_ps(kNoiseCornerRows.rows[h2]);
    __m128 r3 = _mm_load_ps(kNoiseCornerRows.rows[h3]);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    return {r0, r1, _mm_add_ps(_mm_add_ps(_mm_mul_ps(r0, tx), _mm_mul_ps(r1, ty)), _mm_mul_ps(r2, tz))};
}

// t and the masked lattice index of one coordinate, the index kept in a vector.
inline __m128 LatticeStepVector(__m128 c, __m128 f, __m128i& index)
{
    const __m128 x = _mm_mul_ps(c, f);
    const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
    const __m128 x0 = _mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, x), _mm_set1_ps(1.0f)));
    index = _mm_and_si128(_mm_cvttps_epi32(x0), _mm_set1_epi32(255));
    return _mm_sub_ps(x, x0);
}
} // namespace ParticleNoiseDetail

inline NoiseDerivatives NoiseDerivatives3D(__m128 c0, __m128 c1, __m128 c2, __m128 f)
{
    using namespace ParticleNoiseDetail;
    __m128i xi, yi, zi;
    const __m128 tx = LatticeStepVector(c0, f, xi);
    const __m128 ty = LatticeStepVector(c1, f, yi);
    const __m128 tz = LatticeStepVector(c2, f, zi);
    // The corner hashes stay in scalars and the rows in vectors, so that no
    // table index passes through memory.
    const CornerPairs q0 = CornerPairsOf<0>(xi, yi, zi);
    const CornerPairs q1 = CornerPairsOf<1>(xi, yi, zi);
    const CornerPairs q2 = CornerPairsOf<2>(xi, yi, zi);
    const CornerPairs q3 = CornerPairsOf<3>(xi, yi, zi);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 tx1 = _mm_sub_ps(tx, one), ty1 = _mm_sub_ps(ty, one), tz1 = _mm_sub_ps(tz, one);
    // Corner abc: lattice offsets a along c0, b along c1, c along c2.
    const Corner3 k000 = CornerOf(q0.p00, q1.p00, q2.p00, q3.p00, tx, ty, tz);
    const Corner3 k001 = CornerOf(q0.p00 + 1, q1.p00 + 1, q2.p00 + 1, q3.p00 + 1, tx, ty, tz1);
    const Corner3 k010 = CornerOf(q0.p01, q1.p01, q2.p01, q3.p01, tx, ty1, tz);
    const Corner3 k011 = CornerOf(q0.p01 + 1, q1.p01 + 1, q2.p01 + 1, q3.p01 + 1, tx, ty1, tz1);
    const Corner3 k100 = CornerOf(q0.p10, q1.p10, q2.p10, q3.p10, tx1, ty, tz);
    const Corner3 k101 = CornerOf(q0.p10 + 1, q1.p10 + 1, q2.p10 + 1, q3.p10 + 1, tx1, ty, tz1);
    const Corner3 k110 = CornerOf(q0.p11, q1.p11, q2.p11, q3.p11, tx1, ty1, tz);
    const Corner3 k111 = CornerOf(q0.p11 + 1, q1.p11 + 1, q2.p11 + 1, q3.p11 + 1, tx1, ty1, tz1);
    const __m128 u = Fade(tx), v = Fade(ty), w = Fade(tz);
    const __m128 gxBlend = Lerp(Lerp(Lerp(k000.gx, k100.gx, u), Lerp(k010.gx, k110.gx, u), v),
                                Lerp(Lerp(k001.gx, k101.gx, u), Lerp(k011.gx, k111.gx, u), v), w);
    const __m128 gyBlend = Lerp(Lerp(Lerp(k000.gy, k100.gy, u), Lerp(k010.gy, k110.gy, u), v),
                                Lerp(Lerp(k001.gy, k101.gy, u), Lerp(k011.gy, k111.gy, u), v), w);
    const __m128 alongX = Lerp(Lerp(_mm_sub_ps(k100.d, k000.d), _mm_sub_ps(k110.d, k010.d), v),
                               Lerp(_mm_sub_ps(k101.d, k001.d), _mm_sub_ps(k111.d, k011.d), v), w);
    const __m128 alongY = Lerp(Lerp(_mm_sub_ps(k010.d, k000.d), _mm_sub_ps(k110.d, k100.d), u),
                               Lerp(_mm_sub_ps(k011.d, k001.d), _mm_sub_ps(k111.d, k101.d), u), w);
    const __m128 dc0 = _mm_add_ps(gxBlend, _mm_mul_ps(FadeDerivative(tx), alongX));
    const __m128 dc1 = _mm_add_ps(gyBlend, _mm_mul_ps(FadeDerivative(ty), alongY));
    return {_mm_mul_ps(f, dc0), _mm_mul_ps(f, dc1)};
}

namespace ParticleNoiseDetail
{
// Octave k after the first samples at S^k f with weight M^k; the sum is
// divided by the sum of the weights.
template <NoiseDerivatives (*Noise)(__m128, __m128, __m128, __m128)>
inline NoiseDerivatives FractalNoise(__m128 c0, __m128 c1, __m128 c2, __m128 f, int32_t octaves, __m128 octaveScale,
                                     __m128 octaveMultiplier)
{
    NoiseDerivatives sum = Noise(c0, c1, c2, f);
    __m128 amplitude = _mm_set1_ps(1.0f);
    __m128 weights = amplitude;
    __m128 frequency = f;
    for (int32_t k = 1; k < octaves; ++k)
    {
        frequency = _mm_mul_ps(octaveScale, frequency);
        amplitude = _mm_mul_ps(amplitude, octaveMultiplier);
        weights = _mm_add_ps(weights, amplitude);
        const NoiseDerivatives octave = Noise(c0, c1, c2, frequency);
        sum.d0 = _mm_add_ps(sum.d0, _mm_mul_ps(amplitude, octave.d0));
        sum.d1 = _mm_add_ps(sum.d1, _mm_mul_ps(amplitude, octave.d1));
    }
    return {_mm_div_ps(sum.d0, weights), _mm_div_ps(sum.d1, weights)};
}
} // namespace ParticleNoiseDetail

inline NoiseDerivatives FractalNoiseDerivatives1D(__m128 c0, __m128 c1, __m128 c2, __m128 f, int32_t octaves, __m128 octaveScale,
                                                  __m128 octaveMultiplier)
{
    return ParticleNoiseDetail::FractalNoise<NoiseDerivatives1D>(c0, c1, c2, f, octaves, octaveScale, octaveMultiplier);
}
inline NoiseDerivatives FractalNoiseDerivatives2D(__m128 c0, __m128 c1, __m128 c2, __m128 f, int32_t octaves, __m128 octaveScale,
                                                  __m128 octaveMultiplier)
{
    return ParticleNoiseDetail::FractalNoise<NoiseDerivatives2D>(c0, c1, c2, f, octaves, octaveScale, octaveMultiplier);
}
inline NoiseDerivatives FractalNoiseDerivatives3D(__m128 c0, __m128 c1, __m128 c2, __m128 f, int32_t octaves, __m128 octaveScale,
                                                  __m128 octaveMultiplier)
{
    return ParticleNoiseDetail::FractalNoise<NoiseDerivatives3D>(c0, c1, c2, f, octaves, octaveScale, octaveMultiplier);
}

// NoiseDerivatives3D on eight points, for callers compiled for AVX2 at run
// time: the corner hashes as the four-wide field takes them, each corner's
// eight gradient rows loaded whole and transposed within the two halves, the
// rest the four-wide steps on twice the lanes. Each lane equals
// NoiseDerivatives3D's to the bit.
struct NoiseDerivatives8
{
    __m256 d0;
    __m256 d1;
};

namespace ParticleNoiseDetail
{
[[gnu::target("avx2")]] inline __m256 LatticeStep8(__m256 c, __m256 f, __m256i& index)
{
    const __m256 x = _mm256_mul_ps(c, f);
    const __m256 truncated = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(x));
    const __m256 x0 = _mm256_sub_ps(truncated, _mm256_and_ps(_mm256_cmp_ps(truncated, x, _CMP_GT_OQ), _mm256_set1_ps(1.0f)));
    index = _mm256_and_si256(_mm256_cvttps_epi32(x0), _mm256_set1_epi32(255));
    return _mm256_sub_ps(x, x0);
}

[[gnu::target("avx2")]] inline __m256 Fade8(__m256 t)
{
    const __m256 inner = _mm256_add_ps(_mm256_mul_ps(t, _mm256_sub_ps(_mm256_mul_ps(t, _mm256_set1_ps(6.0f)), _mm256_set1_ps(15.0f))),
                                       _mm256_set1_ps(10.0f));
    return _mm256_mul_ps(_mm256_mul_ps(t, _mm256_mul_ps(t, t)), inner);
}
[[gnu::target("avx2")]] inline __m256 FadeDerivative8(__m256 t)
{
    const __m256 inner = _mm256_add_ps(_mm256_mul_ps(t, _mm256_sub_ps(t, _mm256_set1_ps(2.0f))), _mm256_set1_ps(1.0f));
    return _mm256_mul_ps(_mm256_mul_ps(t, _mm256_mul_ps(t, _mm256_set1_ps(30.0f))), inner);
}
[[gnu::target("avx2")]] inline __m256 Lerp8(__m256 p, __m256 q, __m256 s)
{
    return _mm256_add_ps(p, _mm256_mul_ps(s, _mm256_sub_ps(q, p)));
}

template <int K> [[gnu::target("avx2")]] inline int32_t IntLane8(__m256i v)
{
    if constexpr (K < 4)
        return IntLane<K>(_mm256_castsi256_si128(v));
    else
        return IntLane<K - 4>(_mm256_extracti128_si256(v, 1));
}

// The corner pairs of the eight points.
struct CornerPairs8
{
    CornerPairs lane[8];
};
template <int K> [[gnu::target("avx2")]] inline CornerPairs CornerPairsOf8(__m256i xi, __m256i yi, __m256i zi)
{
    const int32_t i = IntLane8<K>(xi), j = IntLane8<K>(yi), l = IntLane8<K>(zi);
    const int32_t a = kNoisePermutation[i] + j;
    const int32_t b = kNoisePermutation[i + 1] + j;
    return {kNoisePermutation[a] + l, kNoisePermutation[a + 1] + l, kNoisePermutation[b] + l, kNoisePermutation[b + 1] + l};
}

struct Corner8
{
    __m256 gx, gy, d;
};
// One corner of the eight points from its eight hashes (lane k's is h[k] + add).
[[gnu::target("avx2")]] [[gnu::always_inline]] inline Corner8 CornerOf8(const int32_t (&h)[8], int32_t add, __m256 tx, __m256 ty, __m256 tz)
{
    const auto row = [&](int k) { return _mm_load_ps(kNoiseCornerRows.rows[h[k] + add]); };
    __m256 r0 = _mm256_insertf128_ps(_mm256_castps128_ps256(row(0)), row(4), 1);
    __m256 r1 = _mm256_insertf128_ps(_mm256_castps128_ps256(row(1)), row(5), 1);
    __m256 r2 = _mm256_insertf128_ps(_mm256_castps128_ps256(row(2)), row(6), 1);
    __m256 r3 = _mm256_insertf128_ps(_mm256_castps128_ps256(row(3)), row(7), 1);
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    const __m256 gx = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 gy = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 gz = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    return {gx, gy, _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(gx, tx), _mm256_mul_ps(gy, ty)), _mm256_mul_ps(gz, tz))};
}
} // namespace ParticleNoiseDetail

[[gnu::target("avx2")]] inline NoiseDerivatives8 NoiseDerivatives3D8(__m256 c0, __m256 c1, __m256 c2, __m256 f)
{
    using namespace ParticleNoiseDetail;
    __m256i xi, yi, zi;
    const __m256 tx = LatticeStep8(c0, f, xi);
    const __m256 ty = LatticeStep8(c1, f, yi);
    const __m256 tz = LatticeStep8(c2, f, zi);
    const CornerPairs q[8] = {CornerPairsOf8<0>(xi, yi, zi), CornerPairsOf8<1>(xi, yi, zi), CornerPairsOf8<2>(xi, yi, zi),
                              CornerPairsOf8<3>(xi, yi, zi), CornerPairsOf8<4>(xi, yi, zi), CornerPairsOf8<5>(xi, yi, zi),
                              CornerPairsOf8<6>(xi, yi, zi), CornerPairsOf8<7>(xi, yi, zi)};
    const int32_t p00[8] = {q[0].p00, q[1].p00, q[2].p00, q[3].p00, q[4].p00, q[5].p00, q[6].p00, q[7].p00};
    const int32_t p01[8] = {q[0].p01, q[1].p01, q[2].p01, q[3].p01, q[4].p01, q[5].p01, q[6].p01, q[7].p01};
    const int32_t p10[8] = {q[0].p10, q[1].p10, q[2].p10, q[3].p10, q[4].p10, q[5].p10, q[6].p10, q[7].p10};
    const int32_t p11[8] = {q[0].p11, q[1].p11, q[2].p11, q[3].p11, q[4].p11, q[5].p11, q[6].p11, q[7].p11};
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 tx1 = _mm256_sub_ps(tx, one), ty1 = _mm256_sub_ps(ty, one), tz1 = _mm256_sub_ps(tz, one);
    const Corner8 k000 = CornerOf8(p00, 0, tx, ty, tz);
    const Corner8 k001 = CornerOf8(p00, 1, tx, ty, tz1);
    const Corner8 k010 = CornerOf8(p01, 0, tx, ty1, tz);
    const Corner8 k011 = CornerOf8(p01, 1, tx, ty1, tz1);
    const Corner8 k100 = CornerOf8(p10, 0, tx1, ty, tz);
    const Corner8 k101 = CornerOf8(p10, 1, tx1, ty, tz1);
    const Corner8 k110 = CornerOf8(p11, 0, tx1, ty1, tz);
    const Corner8 k111 = CornerOf8(p11, 1, tx1, ty1, tz1);
    const __m256 u = Fade8(tx), v = Fade8(ty), w = Fade8(tz);
    const __m256 gxBlend = Lerp8(Lerp8(Lerp8(k000.gx, k100.gx, u), Lerp8(k010.gx, k110.gx, u), v),
                                 Lerp8(Lerp8(k001.gx, k101.gx, u), Lerp8(k011.gx, k111.gx, u), v), w);
    const __m256 gyBlend = Lerp8(Lerp8(Lerp8(k000.gy, k100.gy, u), Lerp8(k010.gy, k110.gy, u), v),
                                 Lerp8(Lerp8(k001.gy, k101.gy, u), Lerp8(k011.gy, k111.gy, u), v), w);
    const __m256 alongX = Lerp8(Lerp8(_mm256_sub_ps(k100.d, k000.d), _mm256_sub_ps(k110.d, k010.d), v),
                                Lerp8(_mm256_sub_ps(k101.d, k001.d), _mm256_sub_ps(k111.d, k011.d), v), w);
    const __m256 alongY = Lerp8(Lerp8(_mm256_sub_ps(k010.d, k000.d), _mm256_sub_ps(k110.d, k100.d), u),
                                Lerp8(_mm256_sub_ps(k011.d, k001.d), _mm256_sub_ps(k111.d, k101.d), u), w);
    const __m256 dc0 = _mm256_add_ps(gxBlend, _mm256_mul_ps(FadeDerivative8(tx), alongX));
    const __m256 dc1 = _mm256_add_ps(gyBlend, _mm256_mul_ps(FadeDerivative8(ty), alongY));
    return {_mm256_mul_ps(f, dc0), _mm256_mul_ps(f, dc1)};
}

// FractalNoiseDerivatives3D on eight points.
[[gnu::target("avx2")]] inline NoiseDerivatives8 FractalNoiseDerivatives3D8(__m256 c0, __m256 c1, __m256 c2, __m256 f, int32_t octaves,
                                                                           __m256 octaveScale, __m256 octaveMultiplier)
{
    NoiseDerivatives8 sum = NoiseDerivatives3D8(c0, c1, c2, f);
    __m256 amplitude = _mm256_set1_ps(1.0f);
    __m256 weights = amplitude;
    __m256 frequency = f;
    for (int32_t k = 1; k < octaves; ++k)
    {
        frequency = _mm256_mul_ps(octaveScale, frequency);
        amplitude = _mm256_mul_ps(amplitude, octaveMultiplier);
        weights = _mm256_add_ps(weights, amplitude);
        const NoiseDerivatives8 octave = NoiseDerivatives3D8(c0, c1, c2, frequency);
        sum.d0 = _mm256_add_ps(sum.d0, _mm256_mul_ps(amplitude, octave.d0));
        sum.d1 = _mm256_add_ps(sum.d1, _mm256_mul_ps(amplitude, octave.d1));
    }
    return {_mm256_div_ps(sum.d0, weights), _mm256_div_ps(sum.d1, weights)};
}

// NoiseDerivatives3D on sixteen points, for callers compiled for AVX-512 with
// byte permutes (F, BW and VBMI, checked at run time). The lattice hash never
// leaves the registers: the 256 permutation bytes sit in four vectors and
// every step of the hash is a byte look-up of up to 64 indices at once, the
// sums wrapping at 256 as the stored-twice table does; a corner's gradient is
// three 16-entry look-ups of its hash's low four bits. The rest are the
// four-wide steps on sixteen lanes, so each lane equals NoiseDerivatives3D's
// to the bit.
struct NoiseDerivatives16
{
    __m512 d0;
    __m512 d1;
};

// The permutation's first 256 entries as bytes, and the gradients' three
// columns, each 64-byte aligned for whole-vector loads.
struct NoisePermutationBytes
{
    alignas(64) uint8_t bytes[256];
};
extern const NoisePermutationBytes kNoisePermutationBytes;
struct NoiseGradientColumns
{
    alignas(64) float columns[3][16];
};
extern const NoiseGradientColumns kNoiseGradientColumns;

#define VELTO_NOISE_AVX512 gnu::target("avx512f,avx512bw,avx512vbmi")
// GCC 12's AVX-512 intrinsics start their unused pass-through operands from
// themselves, which its uninitialised-value check reports at every inlined
// use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace ParticleNoiseDetail
{
// The permutation in four vectors of 64 entries.
struct PermutationVectors
{
    __m512i quarter[4];
};
[[VELTO_NOISE_AVX512]] inline PermutationVectors LoadPermutation()
{
    const uint8_t* p = kNoisePermutationBytes.bytes;
    return {{_mm512_load_si512(p), _mm512_load_si512(p + 64), _mm512_load_si512(p + 128), _mm512_load_si512(p + 192)}};
}

// The permutation entry of each of 64 byte indices.
[[VELTO_NOISE_AVX512]] inline __m512i Permute(const PermutationVectors& p, __m512i index)
{
    const __m512i low = _mm512_permutex2var_epi8(p.quarter[0], index, p.quarter[1]);
    const __m512i high = _mm512_permutex2var_epi8(p.quarter[2], index, p.quarter[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

[[VELTO_NOISE_AVX512]] inline __m512 LatticeStep16(__m512 c, __m512 f, __m128i& index)
{
    const __m512 x = _mm512_mul_ps(c, f);
    const __m512 truncated = _mm512_cvtepi32_ps(_mm512_cvttps_epi32(x));
    const __m512 x0 = _mm512_mask_sub_ps(truncated, _mm512_cmp_ps_mask(truncated, x, _CMP_GT_OQ), truncated, _mm512_set1_ps(1.0f));
    // The low byte of floor(x) is its lattice index.
    index = _mm512_cvtepi32_epi8(_mm512_cvttps_epi32(x0));
    return _mm512_sub_ps(x, x0);
}

[[VELTO_NOISE_AVX512]] inline __m512 Fade16(__m512 t)
{
    const __m512 inner = _mm512_add_ps(_mm512_mul_ps(t, _mm512_sub_ps(_mm512_mul_ps(t, _mm512_set1_ps(6.0f)), _mm512_set1_ps(15.0f))),
                                       _mm512_set1_ps(10.0f));
    return _mm512_mul_ps(_mm512_mul_ps(t, _mm512_mul_ps(t, t)), inner);
}
[[VELTO_NOISE_AVX512]] inline __m512 FadeDerivative16(__m512 t)
{
    const __m512 inner = _mm512_add_ps(_mm512_mul_ps(t, _mm512_sub_ps(t, _mm512_set1_ps(2.0f))), _mm512_set1_ps(1.0f));
    return _mm512_mul_ps(_mm512_mul_ps(t, _mm512_mul_ps(t, _mm512_set1_ps(30.0f))), inner);
}
[[VELTO_NOISE_AVX512]] inline __m512 Lerp16(__m512 p, __m512 q, __m512 s)
{
    return _mm512_add_ps(p, _mm512_mul_ps(s, _mm512_sub_ps(q, p)));
}

struct Corner16
{
    __m512 gx, gy, d;
};
// The corner whose sixteen hashes are the bytes of quarter Q of h.
template <int Q>
[[VELTO_NOISE_AVX512]] [[gnu::always_inline]] inline Corner16 CornerOf16(__m512i h, const __m512 (&columns)[3], __m512 tx, __m512 ty,
                                                                          __m512 tz)
{
    const __m512i g = _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(h, Q));
    const __m512 gx = _mm512_permutexvar_ps(g, columns[0]);
    const __m512 gy = _mm512_permutexvar_ps(g, columns[1]);
    const __m512 gz = _mm512_permutexvar_ps(g, columns[2]);
    return {gx, gy, _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(gx, tx), _mm512_mul_ps(gy, ty)), _mm512_mul_ps(gz, tz))};
}
} // namespace ParticleNoiseDetail

[[VELTO_NOISE_AVX512]] inline NoiseDerivatives16 NoiseDerivatives3D16(__m512 c0, __m512 c1, __m512 c2, __m512 f)
{
    using namespace ParticleNoiseDetail;
    __m128i xi, yi, zi;
    const __m512 tx = LatticeStep16(c0, f, xi);
    const __m512 ty = LatticeStep16(c1, f, yi);
    const __m512 tz = LatticeStep16(c2, f, zi);
    const PermutationVectors p = LoadPermutation();
    // 0 in quarters 0 and 2, 1 in quarters 1 and 3: the upper neighbour.
    const __m512i up = _mm512_set_epi64(0x0101010101010101, 0x0101010101010101, 0, 0, 0x0101010101010101, 0x0101010101010101, 0, 0);
    // [P(i) | P(i + 1) | ...] + j gives [a | b | a | b]; then [a | a + 1 | b |
    // b + 1] looked up and + l gives the corner pairs [p00 | p01 | p10 | p11],
    // each pair's upper corner one more.
    const __m512i ab = _mm512_add_epi8(Permute(p, _mm512_add_epi8(_mm512_broadcast_i32x4(xi), up)), _mm512_broadcast_i32x4(yi));
    const __m512i pairs =
        _mm512_add_epi8(Permute(p, _mm512_add_epi8(_mm512_shuffle_i32x4(ab, ab, _MM_SHUFFLE(1, 1, 0, 0)), up)), _mm512_broadcast_i32x4(zi));
    // Corners 000, 001, 010, 011 and 100, 101, 110, 111 (offsets along c0,
    // c1, c2).
    const __m512i h0 = Permute(p, _mm512_add_epi8(_mm512_shuffle_i32x4(pairs, pairs, _MM_SHUFFLE(1, 1, 0, 0)), up));
    const __m512i h1 = Permute(p, _mm512_add_epi8(_mm512_shuffle_i32x4(pairs, pairs, _MM_SHUFFLE(3, 3, 2, 2)), up));
    const __m512 columns[3] = {_mm512_load_ps(kNoiseGradientColumns.columns[0]), _mm512_load_ps(kNoiseGradientColumns.columns[1]),
                               _mm512_load_ps(kNoiseGradientColumns.columns[2])};
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 tx1 = _mm512_sub_ps(tx, one), ty1 = _mm512_sub_ps(ty, one), tz1 = _mm512_sub_ps(tz, one);
    const Corner16 k000 = CornerOf16<0>(h0, columns, tx, ty, tz);
    const Corner16 k001 = CornerOf16<1>(h0, columns, tx, ty, tz1);
    const Corner16 k010 = CornerOf16<2>(h0, columns, tx, ty1, tz);
    const Corner16 k011 = CornerOf16<3>(h0, columns, tx, ty1, tz1);
    const Corner16 k100 = CornerOf16<0>(h1, columns, tx1, ty, tz);
    const Corner16 k101 = CornerOf16<1>(h1, columns, tx1, ty, tz1);
    const Corner16 k110 = CornerOf16<2>(h1, columns, tx1, ty1, tz);
    const Corner16 k111 = CornerOf16<3>(h1, columns, tx1, ty1, tz1);
    const __m512 u = Fade16(tx), v = Fade16(ty), w = Fade16(tz);
    const __m512 gxBlend = Lerp16(Lerp16(Lerp16(k000.gx, k100.gx, u), Lerp16(k010.gx, k110.gx, u), v),
                                  Lerp16(Lerp16(k001.gx, k101.gx, u), Lerp16(k011.gx, k111.gx, u), v), w);
    const __m512 gyBlend = Lerp16(Lerp16(Lerp16(k000.gy, k100.gy, u), Lerp16(k010.gy, k110.gy, u), v),
                                  Lerp16(Lerp16(k001.gy, k101.gy, u), Lerp16(k011.gy, k111.gy, u), v), w);
    const __m512 alongX = Lerp16(Lerp16(_mm512_sub_ps(k100.d, k000.d), _mm512_sub_ps(k110.d, k010.d), v),
                                 Lerp16(_mm512_sub_ps(k101.d, k001.d), _mm512_sub_ps(k111.d, k011.d), v), w);
    const __m512 alongY = Lerp16(Lerp16(_mm512_sub_ps(k010.d, k000.d), _mm512_sub_ps(k110.d, k100.d), u),
                                 Lerp16(_mm512_sub_ps(k011.d, k001.d), _mm512_sub_ps(k111.d, k101.d), u), w);
    const __m512 dc0 = _mm512_add_ps(gxBlend, _mm512_mul_ps(FadeDerivative16(tx), alongX));
    const __m512 dc1 = _mm512_add_ps(gyBlend, _mm512_mul_ps(FadeDerivative16(ty), alongY));
    return {_mm512_mul_ps(f, dc0), _mm512_mul_ps(f, dc1)};
}

// FractalNoiseDerivatives3D on sixteen points.
[[VELTO_NOISE_AVX512]] inline NoiseDerivatives16 FractalNoiseDerivatives3D16(__m512 c0, __m512 c1, __m512 c2, __m512 f, int32_t octaves,
                                                                             __m512 octaveScale, __m512 octaveMultiplier)
{
    NoiseDerivatives16 sum = NoiseDerivatives3D16(c0, c1, c2, f);
    __m512 amplitude = _mm512_set1_ps(1.0f);
    __m512 weights = amplitude;
    __m512 frequency = f;
    for (int32_t k = 1; k < octaves; ++k)
    {
        frequency = _mm512_mul_ps(octaveScale, frequency);
        amplitude = _mm512_mul_ps(amplitude, octaveMultiplier);
        weights = _mm512_add_ps(weights, amplitude);
        const NoiseDerivatives16 octave = NoiseDerivatives3D16(c0, c1, c2, frequency);
        sum.d0 = _mm512_add_ps(sum.d0, _mm512_mul_ps(amplitude, octave.d0));
        sum.d1 = _mm512_add_ps(sum.d1, _mm512_mul_ps(amplitude, octave.d1));
    }
    return {_mm512_div_ps(sum.d0, weights), _mm512_div_ps(sum.d1, weights)};
}

#pragma GCC diagnostic pop
#undef VELTO_NOISE_AVX512
