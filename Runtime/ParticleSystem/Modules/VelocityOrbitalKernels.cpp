// The orbital family of the velocity module: one loop per combination of the
// forms of the orbital group (orbitalX, Y, Z read in orbitalX's form), the
// offset group (orbitalOffsetX's form) and `radial`, 5 x 5 x 5 = 125 loops made
// from one template, so that no loop tests a form. Each loop evaluates the
// seven values of a block of four particles and hands them to one shared
// body, ApplyOrbitalVelocity. The loops sit in one table, indexed once per
// call from the three forms. Where the processor has AVX2 and no form is the
// general one, blocks of eight run first through the same steps on eight
// lanes (ApplyOrbitalVelocity8); every operation is the four-wide one on
// twice the lanes, with no fused multiply-adds, so each particle's velocity
// is the same to the bit.

#include <emmintrin.h>
#include <immintrin.h>

#include <array>
#include <utility>

#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSinCos.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// The base of the kernel index. Forms are cast from the digits 0 to 4, so the enum values have to
// stay in that range, and one more form means raising this count.
constexpr int kFormCount = 5;

// Borrowed pointers to the caller's curves, valid for the length of one call. The arrays are in x,
// y, z order, which is also the order in which the draws are handed out.
struct OrbitalCurves
{
    const MinMaxCurve* orbital[3];
    const MinMaxCurve* offset[3];
    const MinMaxCurve* radial;
};

// Thresholds are given as bit patterns so that the four-lane and eight-lane code compare against
// exactly the same float.
__m128 Bits(uint32_t bits)
{
    return _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(bits)));
}

// 1 / sqrt(w) from the estimate refined by two Newton-Raphson steps.
__m128 ReciprocalSqrt4(__m128 w)
{
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 three = _mm_set1_ps(3.0f);
    __m128 r = _mm_rsqrt_ps(w);
    // Each step computes r * (3 - w * r * r) / 2. For w = 4, a rough guess of 0.49 becomes about
    // 0.4997 after one step. A zero w turns into NaN here (infinity times zero), so the caller has
    // to mask such lanes out.
    r = _mm_mul_ps(_mm_mul_ps(r, _mm_sub_ps(three, _mm_mul_ps(w, _mm_mul_ps(r, r)))), half);
    r = _mm_mul_ps(_mm_mul_ps(r, _mm_sub_ps(three, _mm_mul_ps(w, _mm_mul_ps(r, r)))), half);
    return r;
}

// 1 / dt from the estimate refined by two Newton-Raphson steps; 0 where dt is
// at most 1e-6 (NaN included).
__m128 ReciprocalStep4(__m128 dt)
{
    const __m128 two = _mm_set1_ps(2.0f);
    __m128 r = _mm_rcp_ps(dt);
    // Each step computes r * (2 - dt * r). For dt = 0.5, a guess of 1.9 becomes 1.995 and then
    // nearly 2.
    r = _mm_mul_ps(r, _mm_sub_ps(two, _mm_mul_ps(dt, r)));
    r = _mm_mul_ps(r, _mm_sub_ps(two, _mm_mul_ps(dt, r)));
    // The mask also clears the NaN that the refinement yields for dt = 0, so a particle with no
    // step time gains no velocity instead of a NaN that would stay in its sum.
    return _mm_and_ps(_mm_cmpgt_ps(dt, Bits(0x358637BDu)), r);
}

// The two transforms with every coefficient in all four lanes, made once per
// call.
struct OrbitalFrame
{
    __m128 in[4][3];  // column, row; column 3 is the translation
    __m128 out[3][3]; // the linear part only

    OrbitalFrame(const ParticlePositionMatrix& outTransform, const ParticlePositionMatrix& inTransform)
    {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                in[c][r] = _mm_set1_ps(inTransform.columns[c][r]);
        // The translation of `out` is left behind because only displacements go back through it,
        // and the difference of two points does not depend on where the origin lies.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                out[c][r] = _mm_set1_ps(outTransform.columns[c][r]);
    }
};

// One block's seven values.
struct OrbitalValues
{
    __m128 orbitalX, orbitalY, orbitalZ;
    __m128 offsetX, offsetY, offsetZ;
    __m128 radial;
};

// Applies the linear part only. A caller that transforms a point adds column 3 itself; one that
// transforms a displacement must not.
inline __m128 Row3(const __m128 m[][3], int row, __m128 x, __m128 y, __m128 z)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(m[0][row], x), _mm_mul_ps(m[1][row], y)), _mm_mul_ps(m[2][row], z));
}

// The body every kernel runs once per block: turn the particle about the
// orbit's centre by the step's angles (z, then x, then y), push it along the
// line from the centre, and add the displacement, taken back to the
// simulation space and divided by the speed modifier, as velocity of the step.
inline void ApplyOrbitalVelocity(ParticleSystemParticles& particles, size_t i, const OrbitalFrame& frame, __m128 dt, __m128 reciprocalStep,
                                 const OrbitalValues& v)
{
    const bool hasSpeedModifier = particles.usesSpeedModifier;
    const __m128 modifier = hasSpeedModifier ? _mm_loadu_ps(particles.speedModifier.data() + i) : _mm_set1_ps(1.0f);
    // The modifier stretches the step, so the angles and the radial push below both grow with it.
    // With dt = 0.5 and a modifier of 2, the orbit advances by a full unit of time.
    const __m128 s = hasSpeedModifier ? _mm_mul_ps(dt, modifier) : dt;

    __m128 sx, cx, sy, cy, sz, cz;
    // Angle is speed times the scaled step. The sine comes out first, then the cosine, and the
    // matrix below depends on that order.
    SinCos4(_mm_mul_ps(s, v.orbitalX), sx, cx);
    SinCos4(_mm_mul_ps(s, v.orbitalY), sy, cy);
    SinCos4(_mm_mul_ps(s, v.orbitalZ), sz, cz);

    const __m128 px = _mm_loadu_ps(particles.position.x.data() + i);
    const __m128 py = _mm_loadu_ps(particles.position.y.data() + i);
    const __m128 pz = _mm_loadu_ps(particles.position.z.data() + i);
    // Takes the position into orbit space and makes it relative to the orbit's centre. From here
    // on the centre is the origin, so the rotation and the push need no further offset.
    const __m128 qx = _mm_sub_ps(_mm_add_ps(Row3(frame.in, 0, px, py, pz), frame.in[3][0]), v.offsetX);
    const __m128 qy = _mm_sub_ps(_mm_add_ps(Row3(frame.in, 1, px, py, pz), frame.in[3][1]), v.offsetY);
    const __m128 qz = _mm_sub_ps(_mm_add_ps(Row3(frame.in, 2, px, py, pz), frame.in[3][2]), v.offsetZ);

    // R = Ry Rx Rz.
    const __m128 sxsy = _mm_mul_ps(sx, sy);
    const __m128 sxcy = _mm_mul_ps(sx, cy);
    // The product is written out once per lane instead of multiplying three matrices. As a check,
    // with sz = 1, cz = 0 and no turn about x or y, r01 is -1, r10 is 1 and r22 is 1, so q = (1,
    // 0, 0) goes to (0, 1, 0).
    const __m128 r00 = _mm_add_ps(_mm_mul_ps(cy, cz), _mm_mul_ps(sxsy, sz));
    const __m128 r01 = _mm_sub_ps(_mm_mul_ps(sxsy, cz), _mm_mul_ps(cy, sz));
    const __m128 r02 = _mm_mul_ps(cx, sy);
    const __m128 r10 = _mm_mul_ps(cx, sz);
    const __m128 r11 = _mm_mul_ps(cx, cz);
    const __m128 r12 = _mm_sub_ps(_mm_setzero_ps(), sx);
    const __m128 r20 = _mm_sub_ps(_mm_mul_ps(sxcy, sz), _mm_mul_ps(sy, cz));
    const __m128 r21 = _mm_add_ps(_mm_mul_ps(sxcy, cz), _mm_mul_ps(sy, sz));
    const __m128 r22 = _mm_mul_ps(cx, cy);
    __m128 rx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(r00, qx), _mm_mul_ps(r01, qy)), _mm_mul_ps(r02, qz));
    __m128 ry = _mm_add_ps(_mm_add_ps(_mm_mul_ps(r10, qx), _mm_mul_ps(r11, qy)), _mm_mul_ps(r12, qz));
    __m128 rz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(r20, qx), _mm_mul_ps(r21, qy)), _mm_mul_ps(r22, qz));

    // The radial push, skipped at the centre.
    const __m128 w = _mm_add_ps(_mm_add_ps(_mm_mul_ps(rx, rx), _mm_mul_ps(ry, ry)), _mm_mul_ps(rz, rz));
    // At the centre there is no direction to push in, and the reciprocal root of zero is not a
    // number. The comparison is false for such lanes, and the mask sets their push to zero.
    const __m128 away = _mm_cmpgt_ps(w, Bits(0x0DA24260u));
    // The push is a fraction of the current distance, so multiplying it by r moves the particle by
    // s * radial along the unit direction. For r = (0, 3, 4) and s * radial = 1, w is 25 and the
    // push 0.2, giving (0, 3.6, 4.8): the distance grows from 5 to 6. A negative radial value
    // pulls inwards.
    const __m128 push = _mm_and_ps(away, _mm_mul_ps(_mm_mul_ps(s, v.radial), ReciprocalSqrt4(w)));
    rx = _mm_add_ps(rx, _mm_mul_ps(push, rx));
    ry = _mm_add_ps(ry, _mm_mul_ps(push, ry));
    rz = _mm_add_ps(rz, _mm_mul_ps(push, rz));

    // Both points are relative to the centre, so the offset cancels out and does not have to be
    // added back. The result is the straight chord from the old place to the new one, not a
    // tangent, so a particle that moves by it lands on the turned point.
    const __m128 dx = _mm_sub_ps(rx, qx);
    const __m128 dy = _mm_sub_ps(ry, qy);
    const __m128 dz = _mm_sub_ps(rz, qz);
    __m128 ox = Row3(frame.out, 0, dx, dy, dz);
    __m128 oy = Row3(frame.out, 1, dx, dy, dz);
    __m128 oz = Row3(frame.out, 2, dx, dy, dz);

    if (hasSpeedModifier)
    {
        // Clearing the sign bit gives the absolute value, so negative modifiers count as usable
        // too.
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        const __m128 usable = _mm_cmpgt_ps(_mm_and_ps(modifier, absMask), Bits(0x3089705Fu));
        // Undoes the factor already contained in s, for a velocity that is scaled by the modifier
        // when the particle moves. A displacement of 3 with dt = 0.5 and a modifier of 2 is stored
        // as 3 / 2 / 0.5 = 3, and 3 * 2 * 0.5 is 3 again. Lanes whose modifier is too close to
        // zero get no velocity, which also discards the infinities and NaNs of the division.
        ox = _mm_and_ps(usable, _mm_div_ps(ox, modifier));
        oy = _mm_and_ps(usable, _mm_div_ps(oy, modifier));
        oz = _mm_and_ps(usable, _mm_div_ps(oz, modifier));
    }

    float* ax = particles.animatedVelocity.x.data() + i;
    float* ay = particles.animatedVelocity.y.data() + i;
    float* az = particles.animatedVelocity.z.data() + i;
    // Adds to what the linear curves may have stored already. The position is only read in this
    // body, so the particle does not move here.
    _mm_storeu_ps(ax, _mm_add_ps(_mm_loadu_ps(ax), _mm_mul_ps(ox, reciprocalStep)));
    _mm_storeu_ps(ay, _mm_add_ps(_mm_loadu_ps(ay), _mm_mul_ps(oy, reciprocalStep)));
    _mm_storeu_ps(az, _mm_add_ps(_mm_loadu_ps(az), _mm_mul_ps(oz, reciprocalStep)));
}

// The eight-lane twins of the steps above.
[[gnu::target("avx2")]] inline __m256 Bits8(uint32_t bits)
{
    return _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(bits)));
}

// Copies the four lanes into both halves: (a, b, c, d) becomes (a, b, c, d, a, b, c, d). The cast
// alone leaves the upper half undefined; the insert fills it.
[[gnu::target("avx2")]] inline __m256 Twice(__m128 v)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(v), v, 1);
}

[[gnu::target("avx2")]] inline __m256 BitsToUnit8(__m256i bits)
{
    // Keeping 23 bits makes the integer non-negative and small enough for a float to hold exactly,
    // so the conversion does not round.
    const __m256 value = _mm256_cvtepi32_ps(_mm256_and_si256(bits, _mm256_set1_epi32(0x7FFFFF)));
    return _mm256_mul_ps(value, _mm256_set1_ps(RandomUnitScale()));
}

// ParticleRandom4 on eight seeds.
[[gnu::target("avx2")]] inline void ParticleRandom8(const uint32_t* seeds, uint32_t offset, __m256 out[3])
{
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i multiplier = _mm256_set1_epi32(static_cast<int32_t>(kRandomSeedMultiplier));
    // The seed plus the offset starts a separate stream for each family of curves, so one particle
    // seed gives different draws to the orbital speeds, the offsets and the radial speed. The sums
    // and products wrap at 32 bits, which the generator relies on.
    __m256i x = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(seeds)), _mm256_set1_epi32(static_cast<int32_t>(offset)));
    // The other three state words are chained from the first by multiply-and-add, so 32 bits of
    // seed fill all 128 bits of state.
    __m256i y = _mm256_add_epi32(_mm256_mullo_epi32(x, multiplier), one);
    __m256i z = _mm256_add_epi32(_mm256_mullo_epi32(y, multiplier), one);
    __m256i w = _mm256_add_epi32(_mm256_mullo_epi32(z, multiplier), one);
    for (int draw = 0; draw < 3; ++draw)
    {
        // One xorshift step: the oldest word is mixed into the newest and the rest move down by
        // one. The right shifts have to be logical, since an arithmetic shift would smear the sign
        // bit and change the sequence.
        const __m256i t = _mm256_xor_si256(x, _mm256_slli_epi32(x, 11));
        x = y;
        y = z;
        z = w;
        w = _mm256_xor_si256(_mm256_xor_si256(w, _mm256_srli_epi32(w, 19)), _mm256_xor_si256(t, _mm256_srli_epi32(t, 8)));
        // The state is advanced before it is read, so draw 0 is already the result of one step and
        // the seeding value of w is never handed out.
        out[draw] = BitsToUnit8(w);
    }
}

// ParticleRandomFirst4 on eight seeds.
[[gnu::target("avx2")]] inline __m256 ParticleRandomFirst8(const uint32_t* seeds, uint32_t offset)
{
    const __m256i x = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(seeds)), _mm256_set1_epi32(static_cast<int32_t>(offset)));
    // The first draw depends on x and w alone. Three chained multiply-and-add steps amount to a
    // single one with other constants, so w comes straight from x and the two words between are
    // skipped.
    const __m256i w = _mm256_add_epi32(_mm256_mullo_epi32(x, _mm256_set1_epi32(0x6AB51B9D)), _mm256_set1_epi32(0x714ACB3F));
    const __m256i t = _mm256_xor_si256(x, _mm256_slli_epi32(x, 11));
    return BitsToUnit8(_mm256_xor_si256(_mm256_xor_si256(w, _mm256_srli_epi32(w, 19)), _mm256_xor_si256(t, _mm256_srli_epi32(t, 8))));
}

[[gnu::target("avx2")]] inline __m256 Blend8(__m256 lo, __m256 hi, __m256 r)
{
    // A draw of 0 gives lo and the result moves towards hi as r grows: lo = 2, hi = 6 and r = 0.25
    // give 3. The multiply and the add stay separate, as a fused form would round differently.
    return _mm256_add_ps(lo, _mm256_mul_ps(r, _mm256_sub_ps(hi, lo)));
}

// EvaluatePolynomial4 on eight ages.
[[gnu::target("avx2")]] inline __m256 EvaluatePolynomial8(const PolynomialCurve& curve, __m256 t)
{
    const float* a = curve.segments[0].coeff;
    const float* b = curve.segments[1].coeff;
    const __m256 split = _mm256_set1_ps(curve.split);
    // The second segment is a cubic in the distance from the split, not in the age itself: with a
    // split of 0.5, an age of 0.75 is evaluated at 0.25.
    const __m256 v = _mm256_sub_ps(t, split);
    // Horner's scheme, with the cubic coefficient first and the constant last. Both segments are
    // computed for every lane, because the lanes of one block can lie on different sides of the
    // split.
    __m256 p0 = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(a[0]), t), _mm256_set1_ps(a[1]));
    p0 = _mm256_add_ps(_mm256_mul_ps(p0, t), _mm256_set1_ps(a[2]));
    p0 = _mm256_add_ps(_mm256_mul_ps(p0, t), _mm256_set1_ps(a[3]));
    __m256 p1 = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(b[0]), v), _mm256_set1_ps(b[1]));
    p1 = _mm256_add_ps(_mm256_mul_ps(p1, v), _mm256_set1_ps(b[2]));
    p1 = _mm256_add_ps(_mm256_mul_ps(p1, v), _mm256_set1_ps(b[3]));
    // An age exactly at the split belongs to the first segment.
    const __m256 above = _mm256_cmp_ps(t, split, _CMP_GT_OQ);
    return _mm256_or_ps(_mm256_and_ps(above, p1), _mm256_andnot_ps(above, p0));
}

// EvaluateMinMaxCurve4 on eight particles, for every form but the general one.
template <MinMaxCurveForm Form> [[gnu::target("avx2")]] inline __m256 EvaluateMinMaxCurve8(const MinMaxCurve& curve, __m256 t, __m256 r)
{
    static_assert(Form != kMinMaxCurveFormGeneral, "the general form runs four at a time");
    if constexpr (Form == kMinMaxCurveFormConstant)
        return _mm256_set1_ps(curve.scalar);
    else if constexpr (Form == kMinMaxCurveFormRandomConstants)
        return _mm256_add_ps(_mm256_set1_ps(curve.minScalar), _mm256_mul_ps(r, _mm256_set1_ps(curve.scalar - curve.minScalar)));
    else if constexpr (Form == kMinMaxCurveFormPolynomial)
        return EvaluatePolynomial8(curve.GetMaxStorage()->polynomial, t);
    else
    {
        const MinMaxCurveStorage* max = curve.GetMaxStorage();
        // A group of three curves is read in one form, so a curve without a minimum of its own can
        // arrive here. Using its maximum for both ends makes the blend return that curve whatever
        // the draw is.
        const MinMaxCurveStorage* min = curve.UsesMinCurve() ? curve.GetMinStorage() : max;
        return Blend8(EvaluatePolynomial8(min->polynomial, t), EvaluatePolynomial8(max->polynomial, t), r);
    }
}

// The same two refinement steps as ReciprocalSqrt4, in the same order of operations. A zero w
// again gives NaN and is masked by the caller.
[[gnu::target("avx2")]] inline __m256 ReciprocalSqrt8(__m256 w)
{
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 three = _mm256_set1_ps(3.0f);
    __m256 r = _mm256_rsqrt_ps(w);
    r = _mm256_mul_ps(_mm256_mul_ps(r, _mm256_sub_ps(three, _mm256_mul_ps(w, _mm256_mul_ps(r, r)))), half);
    r = _mm256_mul_ps(_mm256_mul_ps(r, _mm256_sub_ps(three, _mm256_mul_ps(w, _mm256_mul_ps(r, r)))), half);
    return r;
}

// The field order matters: the kernel fills this by position and all the fields have one type, so
// a swapped pair would still compile.
struct OrbitalValues8
{
    __m256 orbitalX, orbitalY, orbitalZ;
    __m256 offsetX, offsetY, offsetZ;
    __m256 radial;
};

// Has no constructor of its own; the kernel widens a finished OrbitalFrame into it, so both widths
// work from the same coefficients.
struct OrbitalFrame8
{
    __m256 in[4][3];
    __m256 out[3][3];
};

// The additions are grouped as in Row3. Floating-point sums depend on grouping, so another order
// could change the last bit.
[[gnu::target("avx2")]] inline __m256 Row3x8(const __m256 m[][3], int row, __m256 x, __m256 y, __m256 z)
{
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m[0][row], x), _mm256_mul_ps(m[1][row], y)), _mm256_mul_ps(m[2][row], z));
}

// ApplyOrbitalVelocity on the eight particles from i.
[[gnu::target("avx2")]] inline void ApplyOrbitalVelocity8(ParticleSystemParticles& particles, size_t i, const OrbitalFrame8& frame, __m256 dt,
                                                          __m256 reciprocalStep, const OrbitalValues8& v)
{
    // From here on the steps mirror the four-lane body one for one. A change to either body has to
    // be made in both, or a particle's motion would depend on whether it fell into a block of
    // eight or of four.
    const bool hasSpeedModifier = particles.usesSpeedModifier;
    const __m256 modifier = hasSpeedModifier ? _mm256_loadu_ps(particles.speedModifier.data() + i) : _mm256_set1_ps(1.0f);
    const __m256 s = hasSpeedModifier ? _mm256_mul_ps(dt, modifier) : dt;

    __m256 sx, cx, sy, cy, sz, cz;
    SinCos8(_mm256_mul_ps(s, v.orbitalX), sx, cx);
    SinCos8(_mm256_mul_ps(s, v.orbitalY), sy, cy);
    SinCos8(_mm256_mul_ps(s, v.orbitalZ), sz, cz);

    const __m256 px = _mm256_loadu_ps(particles.position.x.data() + i);
    const __m256 py = _mm256_loadu_ps(particles.position.y.data() + i);
    const __m256 pz = _mm256_loadu_ps(particles.position.z.data() + i);
    const __m256 qx = _mm256_sub_ps(_mm256_add_ps(Row3x8(frame.in, 0, px, py, pz), frame.in[3][0]), v.offsetX);
    const __m256 qy = _mm256_sub_ps(_mm256_add_ps(Row3x8(frame.in, 1, px, py, pz), frame.in[3][1]), v.offsetY);
    const __m256 qz = _mm256_sub_ps(_mm256_add_ps(Row3x8(frame.in, 2, px, py, pz), frame.in[3][2]), v.offsetZ);

    const __m256 sxsy = _mm256_mul_ps(sx, sy);
    const __m256 sxcy = _mm256_mul_ps(sx, cy);
    const __m256 r00 = _mm256_add_ps(_mm256_mul_ps(cy, cz), _mm256_mul_ps(sxsy, sz));
    const __m256 r01 = _mm256_sub_ps(_mm256_mul_ps(sxsy, cz), _mm256_mul_ps(cy, sz));
    const __m256 r02 = _mm256_mul_ps(cx, sy);
    const __m256 r10 = _mm256_mul_ps(cx, sz);
    const __m256 r11 = _mm256_mul_ps(cx, cz);
    const __m256 r12 = _mm256_sub_ps(_mm256_setzero_ps(), sx);
    const __m256 r20 = _mm256_sub_ps(_mm256_mul_ps(sxcy, sz), _mm256_mul_ps(sy, cz));
    const __m256 r21 = _mm256_add_ps(_mm256_mul_ps(sxcy, cz), _mm256_mul_ps(sy, sz));
    const __m256 r22 = _mm256_mul_ps(cx, cy);
    __m256 rx = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(r00, qx), _mm256_mul_ps(r01, qy)), _mm256_mul_ps(r02, qz));
    __m256 ry = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(r10, qx), _mm256_mul_ps(r11, qy)), _mm256_mul_ps(r12, qz));
    __m256 rz = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(r20, qx), _mm256_mul_ps(r21, qy)), _mm256_mul_ps(r22, qz));

    const __m256 w = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(rx, rx), _mm256_mul_ps(ry, ry)), _mm256_mul_ps(rz, rz));
    const __m256 away = _mm256_cmp_ps(w, Bits8(0x0DA24260u), _CMP_GT_OQ);
    // The mask is applied after the product, so whatever the reciprocal root yields at the centre
    // is replaced by zero.
    const __m256 push = _mm256_and_ps(away, _mm256_mul_ps(_mm256_mul_ps(s, v.radial), ReciprocalSqrt8(w)));
    rx = _mm256_add_ps(rx, _mm256_mul_ps(push, rx));
    ry = _mm256_add_ps(ry, _mm256_mul_ps(push, ry));
    rz = _mm256_add_ps(rz, _mm256_mul_ps(push, rz));

    const __m256 dx = _mm256_sub_ps(rx, qx);
    const __m256 dy = _mm256_sub_ps(ry, qy);
    const __m256 dz = _mm256_sub_ps(rz, qz);
    __m256 ox = Row3x8(frame.out, 0, dx, dy, dz);
    __m256 oy = Row3x8(frame.out, 1, dx, dy, dz);
    __m256 oz = Row3x8(frame.out, 2, dx, dy, dz);

    if (hasSpeedModifier)
    {
        const __m256 absMask = Bits8(0x7FFFFFFFu);
        // The ordered comparison is false for NaN, like the four-lane one, so a NaN modifier also
        // yields zero.
        const __m256 usable = _mm256_cmp_ps(_mm256_and_ps(modifier, absMask), Bits8(0x3089705Fu), _CMP_GT_OQ);
        ox = _mm256_and_ps(usable, _mm256_div_ps(ox, modifier));
        oy = _mm256_and_ps(usable, _mm256_div_ps(oy, modifier));
        oz = _mm256_and_ps(usable, _mm256_div_ps(oz, modifier));
    }

    float* ax = particles.animatedVelocity.x.data() + i;
    float* ay = particles.animatedVelocity.y.data() + i;
    float* az = particles.animatedVelocity.z.data() + i;
    _mm256_storeu_ps(ax, _mm256_add_ps(_mm256_loadu_ps(ax), _mm256_mul_ps(ox, reciprocalStep)));
    _mm256_storeu_ps(ay, _mm256_add_ps(_mm256_loadu_ps(ay), _mm256_mul_ps(oy, reciprocalStep)));
    _mm256_storeu_ps(az, _mm256_add_ps(_mm256_loadu_ps(az), _mm256_mul_ps(oz, reciprocalStep)));
}

// The whole blocks of eight from first before end; returns where the
// four-wide loop goes on.
template <MinMaxCurveForm Orbital, MinMaxCurveForm Offset, MinMaxCurveForm Radial>
[[gnu::target("avx2")]] size_t OrbitalVelocityKernel8(const OrbitalCurves& curves, ParticleSystemParticles& particles, size_t first, size_t end,
                                                      const OrbitalFrame& frame4, __m128 dt4, __m128 reciprocalStep4)
{
    OrbitalFrame8 frame;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            frame.in[c][r] = Twice(frame4.in[c][r]);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            frame.out[c][r] = Twice(frame4.out[c][r]);
    // Lane k of a block of four takes deltaTime[k]; lanes k and k + 4 of a
    // block of eight likewise.
    const __m256 dt = Twice(dt4);
    // Widened from the four-lane value instead of being computed again, so both loops divide by
    // exactly the same step.
    const __m256 reciprocalStep = Twice(reciprocalStep4);
    constexpr bool kNeedsTime = MinMaxCurveFormReadsTime(Orbital) || MinMaxCurveFormReadsTime(Offset) || MinMaxCurveFormReadsTime(Radial);
    const float* age = particles.agePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    size_t i = first;
    // Only whole blocks are taken, so this loop does not touch elements past end. Adding to i
    // instead of subtracting from end matters because the sizes are unsigned: with end = 5, end -
    // 8 would wrap to a huge number.
    for (; i + 8 <= end; i += 8)
    {
        // Turns a percentage into the 0 to 1 range the curves are evaluated in: 50 becomes 0.5.
        // When no form reads time the ages are not loaded.
        const __m256 t = kNeedsTime ? _mm256_mul_ps(_mm256_loadu_ps(age + i), _mm256_set1_ps(0.01f)) : _mm256_setzero_ps();
        __m256 orbitalDraws[3] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
        __m256 offsetDraws[3] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
        __m256 radialDraw = _mm256_setzero_ps();
        // Draws are made only for forms that use them, a choice settled at compile time. Since
        // each family has its own offset, leaving one out does not shift the draws of the others.
        if constexpr (MinMaxCurveFormReadsDraw(Orbital))
            ParticleRandom8(seeds + i, VelocityModule::kOrbitalRandomOffset, orbitalDraws);
        if constexpr (MinMaxCurveFormReadsDraw(Offset))
            ParticleRandom8(seeds + i, VelocityModule::kOffsetRandomOffset, offsetDraws);
        if constexpr (MinMaxCurveFormReadsDraw(Radial))
            radialDraw = ParticleRandomFirst8(seeds + i, VelocityModule::kRadialRandomOffset);

        const OrbitalValues8 values = {EvaluateMinMaxCurve8<Orbital>(*curves.orbital[0], t, orbitalDraws[0]),
                                       EvaluateMinMaxCurve8<Orbital>(*curves.orbital[1], t, orbitalDraws[1]),
                                       EvaluateMinMaxCurve8<Orbital>(*curves.orbital[2], t, orbitalDraws[2]),
                                       EvaluateMinMaxCurve8<Offset>(*curves.offset[0], t, offsetDraws[0]),
                                       EvaluateMinMaxCurve8<Offset>(*curves.offset[1], t, offsetDraws[1]),
                                       EvaluateMinMaxCurve8<Offset>(*curves.offset[2], t, offsetDraws[2]),
                                       EvaluateMinMaxCurve8<Radial>(*curves.radial, t, radialDraw)};
        ApplyOrbitalVelocity8(particles, i, frame, dt, reciprocalStep, values);
    }
    // For first = 0 and end = 21 the blocks start at 0 and 8 and the result is 16. With fewer than
    // eight particles it is first itself.
    return i;
}

// Reports whether the running processor has AVX2. The functions marked with that target may only
// be entered after this returned true, since their instructions do not exist on older processors.
bool HasAVX2ForOrbits()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

template <MinMaxCurveForm Orbital, MinMaxCurveForm Offset, MinMaxCurveForm Radial>
void OrbitalVelocityKernel(const OrbitalCurves& curves, ParticleSystemParticles& particles, size_t first, size_t end,
                           const ParticlePositionMatrix& out, const ParticlePositionMatrix& in, const float deltaTime[4])
{
    // Reads four floats even when the range is empty, so deltaTime has to point at four values in
    // any case.
    const __m128 dt = _mm_loadu_ps(deltaTime);
    const __m128 reciprocalStep = ReciprocalStep4(dt);
    if (first >= end)
        return;
    const OrbitalFrame frame(out, in);
    constexpr bool kNeedsTime = MinMaxCurveFormReadsTime(Orbital) || MinMaxCurveFormReadsTime(Offset) || MinMaxCurveFormReadsTime(Radial);
    const float* age = particles.agePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    size_t i = first;
    // Being `if constexpr`, this drops the eight-lane call entirely when a form is the general
    // one; otherwise its static_assert would stop the build. That leaves 4 x 4 x 4 = 64 of the 125
    // kernels with an eight-lane part.
    if constexpr (Orbital != kMinMaxCurveFormGeneral && Offset != kMinMaxCurveFormGeneral && Radial != kMinMaxCurveFormGeneral)
    {
        // Each instantiation has its own copy of this flag, set on its first call, so the
        // processor is asked at most once per kernel.
        static const bool s_HasAVX2 = HasAVX2ForOrbits();
        if (s_HasAVX2)
            i = OrbitalVelocityKernel8<Orbital, Offset, Radial>(curves, particles, first, end, frame, dt, reciprocalStep);
    }
    // Takes what the eight-lane loop left, or the whole range when that did not run. The last
    // block may reach past end: going on from 16 with end = 21, the blocks start at 16 and 20 and
    // the second also updates elements 21 to 23, so the arrays need that room.
    for (; i < end; i += 4)
    {
        const __m128 t = kNeedsTime ? NormalizedAge4(age + i) : _mm_setzero_ps();
        __m128 orbitalDraws[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        __m128 offsetDraws[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        __m128 radialDraw = _mm_setzero_ps();
        if constexpr (MinMaxCurveFormReadsDraw(Orbital))
            ParticleRandom4(seeds + i, VelocityModule::kOrbitalRandomOffset, 3, orbitalDraws);
        if constexpr (MinMaxCurveFormReadsDraw(Offset))
            ParticleRandom4(seeds + i, VelocityModule::kOffsetRandomOffset, 3, offsetDraws);
        if constexpr (MinMaxCurveFormReadsDraw(Radial))
            radialDraw = ParticleRandomFirst4(seeds + i, VelocityModule::kRadialRandomOffset);

        // The three draws go to the axes in x, y, z order. The eight-lane kernel pairs them the
        // same way, and has to, for a particle to keep its values in either loop.
        const OrbitalValues values = {EvaluateMinMaxCurve4<Orbital>(*curves.orbital[0], t, orbitalDraws[0]),
                                      EvaluateMinMaxCurve4<Orbital>(*curves.orbital[1], t, orbitalDraws[1]),
                                      EvaluateMinMaxCurve4<Orbital>(*curves.orbital[2], t, orbitalDraws[2]),
                                      EvaluateMinMaxCurve4<Offset>(*curves.offset[0], t, offsetDraws[0]),
                                      EvaluateMinMaxCurve4<Offset>(*curves.offset[1], t, offsetDraws[1]),
                                      EvaluateMinMaxCurve4<Offset>(*curves.offset[2], t, offsetDraws[2]),
                                      EvaluateMinMaxCurve4<Radial>(*curves.radial, t, radialDraw)};
        ApplyOrbitalVelocity(particles, i, frame, dt, reciprocalStep, values);
    }
}

using OrbitalKernel = void (*)(const OrbitalCurves&, ParticleSystemParticles&, size_t, size_t, const ParticlePositionMatrix&,
                               const ParticlePositionMatrix&, const float*);

// Splits each index into three base-5 digits: orbital form, offset form, radial form. Index 38
// gives 38 / 25 = 1, 38 / 5 % 5 = 2 and 38 % 5 = 3.
template <size_t... I> constexpr auto MakeOrbitalKernelTable(std::index_sequence<I...>)
{
    return std::array<OrbitalKernel, sizeof...(I)>{
        &OrbitalVelocityKernel<static_cast<MinMaxCurveForm>(I / (kFormCount * kFormCount)), static_cast<MinMaxCurveForm>(I / kFormCount % kFormCount),
                               static_cast<MinMaxCurveForm>(I % kFormCount)>...};
}

// Built at compile time, so there is no set-up at run time and no order of initialisation to mind.
constexpr auto kOrbitalKernels = MakeOrbitalKernelTable(std::make_index_sequence<kFormCount * kFormCount * kFormCount>());
} // namespace

int VelocityModule::SelectOrbitalKernel(const MinMaxCurve& orbitalX, const MinMaxCurve& orbitalY, const MinMaxCurve& orbitalZ, const MinMaxCurve& offsetX,
                                        const MinMaxCurve& offsetY, const MinMaxCurve& offsetZ, const MinMaxCurve& radial)
{
    const int orbitalForm = SelectAxisGroupForm(orbitalX, orbitalY, orbitalZ);
    const int offsetForm = SelectAxisGroupForm(offsetX, offsetY, offsetZ);
    const int radialForm = SelectMinMaxCurveForm(radial);
    // The inverse of the split in MakeOrbitalKernelTable: forms 1, 2 and 3 give (1 * 5 + 2) * 5 +
    // 3 = 38. If the digits changed places in only one of the two, curves would be read in the
    // wrong form.
    return (orbitalForm * kFormCount + offsetForm) * kFormCount + radialForm;
}

void VelocityModule::UpdateOrbital(const MinMaxCurve& orbitalX, const MinMaxCurve& orbitalY, const MinMaxCurve& orbitalZ, const MinMaxCurve& offsetX,
                                   const MinMaxCurve& offsetY, const MinMaxCurve& offsetZ, const MinMaxCurve& radial, ParticleSystemParticles& particles,
                                   size_t first, size_t end, const ParticlePositionMatrix& out, const ParticlePositionMatrix& in, const float deltaTime[4])
{
    const OrbitalCurves curves = {{&orbitalX, &orbitalY, &orbitalZ}, {&offsetX, &offsetY, &offsetZ}, &radial};
    const int kernel = SelectOrbitalKernel(orbitalX, orbitalY, orbitalZ, offsetX, offsetY, offsetZ, radial);
    // The index is used without a range test, which relies on every form being below kFormCount:
    // the largest is then 4 * 25 + 4 * 5 + 4 = 124, the last entry.
    kOrbitalKernels[static_cast<size_t>(kernel)](curves, particles, first, end, out, in, deltaTime);
}
