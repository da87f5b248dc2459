/*
 * Checks the vectorised noise field against scalar formulas and against known properties of the
 * field. Points from kPoints are laid out with one array per axis, run through the functions for
 * 4, 8 or 16 lanes, and compared lane by lane with noise_reference, bit for bit. The wide helpers
 * may run only after the test has asked the processor for the instructions they need. Other tests
 * pin the lookup tables, the handling of negative coordinates, the period and the weighting of
 * octaves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/ParticleSystem/Modules/ParticleNoiseField.h"
#include "Runtime/ParticleSystem/Tests/ParticleNoiseReference.h"
#include "Runtime/ParticleSystem/Tests/ParticleTestSupport.h"

namespace
{
// Copies the bytes of the float into an integer, so that comparisons tell 0 from -0, which == on
// floats does not.
uint32_t Bits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof(b));
    return b;
}

// Points on both sides of 0, on lattice points, far out and near cell borders.
const float kPoints[][3] = {
    {0.0f, 0.0f, 0.0f},        {-0.5f, 0.25f, 3.75f},      {12.3f, -7.7f, 0.001f},      {255.9f, 256.0f, -256.1f},
    {-1000.25f, 33.3f, 9.99f}, {1.0f, 2.0f, 3.0f},         {0.49999f, -0.50001f, 7.0f}, {58.41397f, 67.36069f, -3.5f},
    {1e-7f, -1e-7f, 100.5f},   {4000.0f, -4000.5f, 0.75f}, {-0.9999f, 0.9999f, -2.25f}, {31.0f, 17.125f, 5.5f},
};

using Noise4 = NoiseDerivatives (*)(__m128, __m128, __m128, __m128);
using Noise1 = noise_reference::Derivatives (*)(float, float, float, float);

// Runs the points through the wide function in groups of four and each lane through the scalar
// one. The twelve points make three full groups; points beyond a multiple of four would be left
// out.
void ExpectBitsEqual(Noise4 wide, Noise1 scalar, float f, const char* what)
{
    for (size_t p = 0; p + 4 <= std::size(kPoints); p += 4)
    {
        // Indexed by axis and then by lane, so each row loads as one vector. The alignment is
        // required by _mm_load_ps.
        alignas(16) float c[3][4];
        for (int k = 0; k < 4; ++k)
            for (int a = 0; a < 3; ++a)
                c[a][k] = kPoints[p + size_t(k)][a];
        const NoiseDerivatives d = wide(_mm_load_ps(c[0]), _mm_load_ps(c[1]), _mm_load_ps(c[2]), _mm_set1_ps(f));
        for (int k = 0; k < 4; ++k)
        {
            const noise_reference::Derivatives e = scalar(c[0][k], c[1][k], c[2][k], f);
            EXPECT_EQ(Bits(Lane(d.d0, k)), Bits(e.d0)) << what << " point " << p + size_t(k) << " f " << f;
            EXPECT_EQ(Bits(Lane(d.d1, k)), Bits(e.d1)) << what << " point " << p + size_t(k) << " f " << f;
        }
    }
}
// The three-dimensional field eight points at a time (AVX2), summed over
// octaves as FractalNoiseDerivatives3D8 sums them, into plain floats.
[[gnu::target("avx2")]] void Field3DEight(const float (&c)[3][8], float f, int32_t octaves, float (&d0)[8], float (&d1)[8])
{
    // The unaligned loads let callers pass plain float arrays. The caller must have checked for
    // AVX2 before coming here.
    const __m256 c0 = _mm256_loadu_ps(c[0]), c1 = _mm256_loadu_ps(c[1]), c2 = _mm256_loadu_ps(c[2]), fv = _mm256_set1_ps(f);
    // Zero octaves stands for the plain function without the octave sum. The scale 2.5 and
    // multiplier 0.75 must match the ones the test gives to the scalar side.
    const NoiseDerivatives8 d = octaves == 0 ? NoiseDerivatives3D8(c0, c1, c2, fv)
                                             : FractalNoiseDerivatives3D8(c0, c1, c2, fv, octaves, _mm256_set1_ps(2.5f), _mm256_set1_ps(0.75f));
    _mm256_storeu_ps(d0, d.d0);
    _mm256_storeu_ps(d1, d.d1);
}

// The same sixteen points at a time (AVX-512 byte permutes).
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] void Field3DSixteen(const float (&c)[3][16], float f, int32_t octaves, float (&d0)[16],
                                                                    float (&d1)[16])
{
    // As with eight lanes, zero octaves selects the plain function, and the octave constants must
    // match those of the scalar side.
    const __m512 c0 = _mm512_loadu_ps(c[0]), c1 = _mm512_loadu_ps(c[1]), c2 = _mm512_loadu_ps(c[2]), fv = _mm512_set1_ps(f);
    const NoiseDerivatives16 d = octaves == 0
                                     ? NoiseDerivatives3D16(c0, c1, c2, fv)
                                     : FractalNoiseDerivatives3D16(c0, c1, c2, fv, octaves, _mm512_set1_ps(2.5f), _mm512_set1_ps(0.75f));
    _mm512_storeu_ps(d0, d.d0);
    _mm512_storeu_ps(d1, d.d1);
}
} // namespace

TEST(ParticleNoiseFieldTest, SixteenLanesOfTheThreeDimensionalFieldEqualTheScalarFormulasBitForBit)
{
    using namespace noise_reference;
    // The processor check must come before the first call of Field3DSixteen, which would otherwise
    // stop on an illegal instruction. GTEST_SKIP returns from the test.
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw") || !__builtin_cpu_supports("avx512vbmi"))
        GTEST_SKIP() << "the processor has no AVX-512 byte permutes";
    // Every point in every lane, and the points moved by whole and half
    // lattice periods so that the hash's sums wrap in each step.
    for (const float f : {0.5f, 1.0f, 1.7f, 0.000001f, 13.0f})
        for (int32_t octaves : {0, 1, 2, 4})
            for (const float shift : {0.0f, 128.0f, 255.0f, -383.5f})
                for (size_t p = 0; p < std::size(kPoints); ++p)
                {
                    // Lane k takes point (p + k) % 12, so as p runs over the twelve points each of
                    // them passes through each lane. Each axis is shifted by a different multiple:
                    // at frequency 1 a shift of 128 moves the axes by 128, 256 and 384 cells.
                    float c[3][16], d0[16], d1[16];
                    for (size_t k = 0; k < 16; ++k)
                        for (int a = 0; a < 3; ++a)
                            c[a][k] = kPoints[(p + k) % std::size(kPoints)][a] + float(a + 1) * shift;
                    Field3DSixteen(c, f, octaves, d0, d1);
                    for (size_t k = 0; k < 16; ++k)
                    {
                        // The scalar side gets the already shifted floats, so rounding in the
                        // shift is the same for both.
                        const Derivatives e = octaves == 0 ? Noise3D(c[0][k], c[1][k], c[2][k], f)
                                                           : Fractal<Noise3D>(c[0][k], c[1][k], c[2][k], f, octaves, 2.5f, 0.75f);
                        ASSERT_EQ(Bits(d0[k]), Bits(e.d0)) << "lane " << k << " point " << (p + k) % std::size(kPoints) << " shift "
                                                           << shift << " f " << f << " octaves " << octaves;
                        ASSERT_EQ(Bits(d1[k]), Bits(e.d1)) << "lane " << k << " point " << (p + k) % std::size(kPoints) << " shift "
                                                           << shift << " f " << f << " octaves " << octaves;
                    }
                }
}

// The same comparison for the AVX2 path, without the shifts. It is skipped before any wide call
// when the processor lacks the instructions.
TEST(ParticleNoiseFieldTest, EightLanesOfTheThreeDimensionalFieldEqualTheScalarFormulasBitForBit)
{
    using namespace noise_reference;
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "the processor has no AVX2";
    for (const float f : {0.5f, 1.0f, 1.7f, 0.000001f, 13.0f})
        // 0: one octave through NoiseDerivatives3D8 itself.
        for (int32_t octaves : {0, 1, 2, 4})
            for (size_t p = 0; p + 8 <= std::size(kPoints); p += 4)
            {
                // The windows start at 0 and 4, so points 4 to 7 are tested in the upper and in
                // the lower half of the vector.
                float c[3][8], d0[8], d1[8];
                for (int k = 0; k < 8; ++k)
                    for (int a = 0; a < 3; ++a)
                        c[a][k] = kPoints[p + size_t(k)][a];
                Field3DEight(c, f, octaves, d0, d1);
                for (int k = 0; k < 8; ++k)
                {
                    const Derivatives e = octaves == 0 ? Noise3D(c[0][k], c[1][k], c[2][k], f)
                                                       : Fractal<Noise3D>(c[0][k], c[1][k], c[2][k], f, octaves, 2.5f, 0.75f);
                    EXPECT_EQ(Bits(d0[k]), Bits(e.d0)) << "point " << p + size_t(k) << " f " << f << " octaves " << octaves;
                    EXPECT_EQ(Bits(d1[k]), Bits(e.d1)) << "point " << p + size_t(k) << " f " << f << " octaves " << octaves;
                }
            }
}

// The sums stand in for a full copy of the table. A plain sum of 32640 = 255 * 256 / 2 fits the
// numbers 0 to 255 once each, but it would not notice two entries changing places; the sum
// weighted by the index does.
TEST(ParticleNoiseFieldTest, TablesHoldThePublishedPermutationAndTheGradientsInOrder)
{
    const int32_t first[6] = {151, 160, 137, 91, 90, 15};
    int64_t sum = 0, weighted = 0;
    for (int i = 0; i < 256; ++i)
    {
        if (i < 6)
        {
            EXPECT_EQ(kNoisePermutation[i], first[i]);
        }
        // The second half repeats the first, so an index made of an entry plus a wrapped
        // coordinate, at most 255 + 255 = 510, needs no further wrap.
        EXPECT_EQ(kNoisePermutation[i + 256], kNoisePermutation[i]);
        sum += kNoisePermutation[i];
        weighted += int64_t(i) * kNoisePermutation[i];
    }
    EXPECT_EQ(sum, 32640);
    EXPECT_EQ(weighted, 4373588);
    EXPECT_EQ(kNoisePermutation[255], 180);

    EXPECT_EQ(kNoiseGradients1D[0], 1.0f);
    EXPECT_EQ(kNoiseGradients1D[1], -1.0f);
    EXPECT_EQ(Bits(kNoiseGradients2D[4][0]), 0x3F3504F3u);
    // The first four directions lie on the axes, and the other four are diagonals, scaled by
    // 0.70710677 to the same length of 1.
    const float expected2D[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(kNoiseGradients2D[i][k], i < 4 ? expected2D[i][k] : expected2D[i][k] * 0.70710677f) << i;
    // The signed sums must cancel on each axis. The absolute sums are 10, 12 and 10, so exchanging
    // y with another column would show.
    float sums[3] = {0, 0, 0}, magnitudes[3] = {0, 0, 0};
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k)
        {
            sums[k] += kNoiseGradients3D[i][k];
            EXPECT_EQ(kNoiseGradients3DRows[i][k], kNoiseGradients3D[i][k]) << i;
            magnitudes[k] += std::fabs(kNoiseGradients3D[i][k]);
        }
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(sums[k], 0.0f) << k;
    // The fourth column is padding that lets a row load as one vector of four, and it must be zero
    // to add nothing there.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(kNoiseGradients3DRows[i][3], 0.0f) << i;
    EXPECT_EQ(magnitudes[0], 10.0f);
    EXPECT_EQ(magnitudes[1], 12.0f);
    EXPECT_EQ(magnitudes[2], 10.0f);
    EXPECT_EQ(kNoiseGradients3D[12][0], 1.0f);
    EXPECT_EQ(kNoiseGradients3D[15][1], -1.0f);
}

// The derived tables must agree with the ones they come from. A corner row already holds the
// gradient for permutation entry n, with the entry masked to 0 to 15, which saves one lookup per
// corner. The columns table holds the same gradients turned round, axis first.
TEST(ParticleNoiseFieldTest, EachCornerRowIsTheGradientRowOfItsPermutationEntry)
{
    for (int n = 0; n < 512; ++n)
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(Bits(kNoiseCornerRows.rows[n][k]), Bits(kNoiseGradients3DRows[kNoisePermutation[n] & 15][k])) << n << " " << k;
    // Aligned loads of four floats need 16 bytes; the two tables checked at the end are aligned to
    // 64, the width of an AVX-512 register.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(kNoiseCornerRows.rows) % 16, 0u);
    for (int n = 0; n < 256; ++n)
        ASSERT_EQ(int32_t(kNoisePermutationBytes.bytes[n]), kNoisePermutation[n]) << n;
    for (int n = 0; n < 16; ++n)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(Bits(kNoiseGradientColumns.columns[k][n]), Bits(kNoiseGradients3D[n][k])) << n << " " << k;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(kNoisePermutationBytes.bytes) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(kNoiseGradientColumns.columns) % 64, 0u);
}

// Covers the four-lane functions in one, two and three dimensions, first plain and then summed
// over octaves. Each call has its scalar partner at the same scale and multiplier.
TEST(ParticleNoiseFieldTest, EveryVariantEqualsTheScalarFormulasBitForBit)
{
    using namespace noise_reference;
    for (const float f : {0.5f, 1.0f, 1.7f, 0.000001f, 13.0f})
    {
        ExpectBitsEqual(NoiseDerivatives1D, Noise1D, f, "1D");
        ExpectBitsEqual(NoiseDerivatives2D, Noise2D, f, "2D");
        ExpectBitsEqual(NoiseDerivatives3D, Noise3D, f, "3D");
        for (int32_t octaves : {1, 2, 4})
        {
            const __m128 s = _mm_set1_ps(2.5f), m = _mm_set1_ps(0.75f);
            for (size_t p = 0; p + 4 <= std::size(kPoints); p += 4)
            {
                alignas(16) float c[3][4];
                for (int k = 0; k < 4; ++k)
                    for (int a = 0; a < 3; ++a)
                        c[a][k] = kPoints[p + size_t(k)][a];
                const __m128 c0 = _mm_load_ps(c[0]), c1 = _mm_load_ps(c[1]), c2 = _mm_load_ps(c[2]), fv = _mm_set1_ps(f);
                // Entry d holds the result for d + 1 dimensions, in the same order as the scalar
                // array below.
                const NoiseDerivatives wide[3] = {FractalNoiseDerivatives1D(c0, c1, c2, fv, octaves, s, m),
                                                  FractalNoiseDerivatives2D(c0, c1, c2, fv, octaves, s, m),
                                                  FractalNoiseDerivatives3D(c0, c1, c2, fv, octaves, s, m)};
                for (int k = 0; k < 4; ++k)
                {
                    const Derivatives scalar[3] = {Fractal<Noise1D>(c[0][k], c[1][k], c[2][k], f, octaves, 2.5f, 0.75f),
                                                   Fractal<Noise2D>(c[0][k], c[1][k], c[2][k], f, octaves, 2.5f, 0.75f),
                                                   Fractal<Noise3D>(c[0][k], c[1][k], c[2][k], f, octaves, 2.5f, 0.75f)};
                    for (int d = 0; d < 3; ++d)
                    {
                        EXPECT_EQ(Bits(Lane(wide[d].d0, k)), Bits(scalar[d].d0)) << d + 1 << "D octaves " << octaves;
                        EXPECT_EQ(Bits(Lane(wide[d].d1, k)), Bits(scalar[d].d1)) << d + 1 << "D octaves " << octaves;
                    }
                }
            }
        }
    }
}

// The cell must come from rounding down, not towards zero: -0.5 lies in cell -1 at t = 0.5, and
// the index -1 wraps to 255. Cutting off the fraction would give cell 0 and a negative t.
TEST(ParticleNoiseFieldTest, NegativeCoordinatesFloorBelowAndWrapTheIndex)
{
    // _mm_set_ps takes the highest lane first, so lane 0 holds -0.5 and lane 3 holds -256.5.
    const ParticleNoiseDetail::LatticeCoordinate x =
        ParticleNoiseDetail::LatticeStep(_mm_set_ps(-256.5f, 255.5f, 1.0f, -0.5f), _mm_set1_ps(1.0f));
    EXPECT_EQ(Lane(x.t, 0), 0.5f);
    EXPECT_EQ(x.index[0], 255);
    EXPECT_EQ(Lane(x.t, 1), 0.0f);
    EXPECT_EQ(x.index[1], 1);
    EXPECT_EQ(x.index[2], 255);
    EXPECT_EQ(Lane(x.t, 3), 0.5f);
    // -256.5 rounds down to -257, and -257 & 255 is 255.
    EXPECT_EQ(x.index[3], (-257) & 255);
}

// At t = 0 only the gradient of the cell's own corner is left, so the expected value can be read
// from the tables. In one dimension the first permutation entry is 151, whose low bit is 1, and
// that selects the gradient -1.
TEST(ParticleNoiseFieldTest, OnALatticePointTheResultIsTheCornerGradientScaled)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 f = _mm_set1_ps(0.5f);
    const NoiseDerivatives d1 = NoiseDerivatives1D(zero, zero, zero, f);
    EXPECT_EQ(Lane(d1.d0, 0), kNoiseGradients1D[kNoisePermutation[0] & 1] * 1.0f);
    const NoiseDerivatives d2 = NoiseDerivatives2D(zero, zero, zero, f);
    // In two dimensions the entry for the first coordinate is itself looked up again, as both
    // coordinates are 0, and the low three bits choose one of the eight directions.
    const float* g = kNoiseGradients2D[kNoisePermutation[kNoisePermutation[0]] & 7];
    EXPECT_EQ(Lane(d2.d0, 0), g[0] * (0.5f * 1.4142135f));
    EXPECT_EQ(Lane(d2.d1, 0), g[1] * (0.5f * 1.4142135f));
}

// At frequency 0.5 the period is 256 / 0.5 = 512 units. The second axis moves the other way, so
// the wrap is tested in both directions.
TEST(ParticleNoiseFieldTest, TheFieldRepeatsEvery256OverTheFrequencyAndOneDimensionHasNoSecondDerivative)
{
    const float f = 0.5f;
    const float shift = 256.0f / f;
    alignas(16) const float c0[4] = {0.3f, 1.75f, -2.5f, 10.125f};
    alignas(16) const float c1[4] = {0.6f, -3.25f, 4.5f, 7.875f};
    alignas(16) const float c2[4] = {-0.9f, 2.5f, 8.25f, -1.5f};
    alignas(16) float s0[4], s1[4], s2[4];
    for (int k = 0; k < 4; ++k)
    {
        s0[k] = c0[k] + shift;
        s1[k] = c1[k] - shift;
        s2[k] = c2[k] + shift;
    }
    const __m128 fv = _mm_set1_ps(f);
    using Noise4Fn = NoiseDerivatives (*)(__m128, __m128, __m128, __m128);
    for (Noise4Fn noise : {Noise4Fn(NoiseDerivatives1D), Noise4Fn(NoiseDerivatives2D), Noise4Fn(NoiseDerivatives3D)})
    {
        const NoiseDerivatives a = noise(_mm_load_ps(c0), _mm_load_ps(c1), _mm_load_ps(c2), fv);
        const NoiseDerivatives b = noise(_mm_load_ps(s0), _mm_load_ps(s1), _mm_load_ps(s2), fv);
        for (int k = 0; k < 4; ++k)
        {
            // Not exact, because a coordinate near 512 keeps fewer bits of its fraction: floats
            // there are about 0.00006 apart.
            EXPECT_NEAR(Lane(a.d0, k), Lane(b.d0, k), 1e-3f);
            EXPECT_NEAR(Lane(a.d1, k), Lane(b.d1, k), 1e-3f);
        }
    }
    const NoiseDerivatives one = NoiseDerivatives1D(_mm_load_ps(c0), _mm_load_ps(c1), _mm_load_ps(c2), fv);
    // Demands a positive zero in all bits, so -0 would fail.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(Bits(Lane(one.d1, k)), 0u);
}

// With scale 2 and multiplier 0.5 the second octave runs at frequency 1 with weight 0.5. The sum
// is divided by the total weight, 1 + 0.5, so adding octaves does not raise the overall strength.
TEST(ParticleNoiseFieldTest, TwoOctavesWeighTheDoubledFrequencyByHalf)
{
    alignas(16) const float c0[4] = {0.3f, 1.75f, -2.5f, 10.125f};
    alignas(16) const float c1[4] = {0.6f, -3.25f, 4.5f, 7.875f};
    alignas(16) const float c2[4] = {-0.9f, 2.5f, 8.25f, -1.5f};
    const __m128 a = _mm_load_ps(c0), b = _mm_load_ps(c1), c = _mm_load_ps(c2);
    const __m128 f = _mm_set1_ps(0.5f);
    const NoiseDerivatives sum = FractalNoiseDerivatives3D(a, b, c, f, 2, _mm_set1_ps(2.0f), _mm_set1_ps(0.5f));
    const NoiseDerivatives low = NoiseDerivatives3D(a, b, c, f);
    const NoiseDerivatives high = NoiseDerivatives3D(a, b, c, _mm_set1_ps(1.0f));
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(Lane(sum.d0, k), (Lane(low.d0, k) + 0.5f * Lane(high.d0, k)) / 1.5f);
        EXPECT_FLOAT_EQ(Lane(sum.d1, k), (Lane(low.d1, k) + 0.5f * Lane(high.d1, k)) / 1.5f);
    }
    // With multiplier 0 the later octaves weigh nothing and the total weight stays 1, so four
    // octaves must give exactly the first one.
    const NoiseDerivatives first = FractalNoiseDerivatives3D(a, b, c, f, 4, _mm_set1_ps(2.0f), _mm_set1_ps(0.0f));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(Lane(first.d0, k), Lane(low.d0, k));
}
