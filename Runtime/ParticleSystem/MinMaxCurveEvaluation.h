#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <type_traits>

#include "Runtime/ParticleSystem/MinMaxCurve.h"

// MinMaxCurve values for groups of four particles. A kernel picks one of five
// forms per record (or per axis group) once per call and runs a loop made for
// that form, so the loop never branches on the form:
//   constant                   every particle gets `scalar`;
//   random constants           minScalar + r (scalar - minScalar);
//   polynomial                 the max curve's polynomial at t;
//   random polynomials         lo + r (hi - lo) of the two polynomials;
//   general                    the curves through AnimationCurve::Evaluate,
//                              times `scalar`; in state 2 blended by r.
// t is the normalised age (agePercent * 0.01, unclamped) and r the particle's
// random value for the use. Every multiply and add rounds by itself.
enum MinMaxCurveForm : int
{
    kMinMaxCurveFormConstant = 0,
    kMinMaxCurveFormRandomConstants = 1,
    kMinMaxCurveFormPolynomial = 2,
    kMinMaxCurveFormRandomPolynomials = 3,
    kMinMaxCurveFormGeneral = 4,
};

// State 3, state 0, state 2 with the polynomial bit, the polynomial bit, else
// general: the first that holds.
MinMaxCurveForm SelectMinMaxCurveForm(const MinMaxCurve& curve);
// The x record's state; the polynomial bit counts only when all three have it.
MinMaxCurveForm SelectAxisGroupForm(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z);

// Calls fn with the form as a compile-time constant
// (std::integral_constant<MinMaxCurveForm, F>), so that a kernel written once
// as a template is instantiated per form and chosen once per call.
template <class Function> void WithMinMaxCurveForm(MinMaxCurveForm form, Function&& fn)
{
    switch (form)
    {
    case kMinMaxCurveFormConstant:
        fn(std::integral_constant<MinMaxCurveForm, kMinMaxCurveFormConstant>());
        break;
    case kMinMaxCurveFormRandomConstants:
        fn(std::integral_constant<MinMaxCurveForm, kMinMaxCurveFormRandomConstants>());
        break;
    case kMinMaxCurveFormPolynomial:
        fn(std::integral_constant<MinMaxCurveForm, kMinMaxCurveFormPolynomial>());
        break;
    case kMinMaxCurveFormRandomPolynomials:
        fn(std::integral_constant<MinMaxCurveForm, kMinMaxCurveFormRandomPolynomials>());
        break;
    default:
        fn(std::integral_constant<MinMaxCurveForm, kMinMaxCurveFormGeneral>());
        break;
    }
}

// Whether a form reads the normalized age, and whether it reads a draw.
constexpr bool MinMaxCurveFormReadsTime(MinMaxCurveForm form)
{
    return form != kMinMaxCurveFormConstant && form != kMinMaxCurveFormRandomConstants;
}
constexpr bool MinMaxCurveFormReadsDraw(MinMaxCurveForm form)
{
    return form != kMinMaxCurveFormConstant && form != kMinMaxCurveFormPolynomial;
}

// agePercent * 0.01 (a multiplication by the float 0x3C23D70A).
inline __m128 NormalizedAge4(const float* agePercent)
{
    return _mm_mul_ps(_mm_loadu_ps(agePercent), _mm_set1_ps(0.01f));
}

// The per-particle random values of one use: the first `draws` outputs (1 to 3)
// of xorshift128 generators seeded from seed + offset, one per particle, as
// floats in [0, 1]. An axis group takes draws 1, 2 and 3 of one stream.
void ParticleRandom4(const uint32_t* seeds, uint32_t offset, int draws, __m128 out[3]);
// The first draw only (the seeding folded into one multiply and add).
__m128 ParticleRandomFirst4(const uint32_t* seeds, uint32_t offset);

// Lane i of v in all four lanes.
template <int I> inline __m128 SplatLane(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(I, I, I, I));
}

// ((a t + b) t + c) t + d of segment 0 for t <= split, of segment 1 at
// (t - split) above it; both are computed and picked per particle.
inline __m128 EvaluatePolynomial4(const PolynomialCurve& curve, __m128 t)
{
    const __m128 s0 = _mm_load_ps(curve.segments[0].coeff);
    const __m128 s1 = _mm_load_ps(curve.segments[1].coeff);
    const __m128 split = _mm_set1_ps(curve.split);
    const __m128 v = _mm_sub_ps(t, split);
    __m128 p0 = _mm_add_ps(_mm_mul_ps(SplatLane<0>(s0), t), SplatLane<1>(s0));
    p0 = _mm_add_ps(_mm_mul_ps(p0, t), SplatLane<2>(s0));
    p0 = _mm_add_ps(_mm_mul_ps(p0, t), SplatLane<3>(s0));
    __m128 p1 = _mm_add_ps(_mm_mul_ps(SplatLane<0>(s1), v), SplatLane<1>(s1));
    p1 = _mm_add_ps(_mm_mul_ps(p1, v), SplatLane<2>(s1));
    p1 = _mm_add_ps(_mm_mul_ps(p1, v), SplatLane<3>(s1));
    const __m128 above = _mm_cmpgt_ps(t, split);
    return _mm_or_ps(_mm_and_ps(above, p1), _mm_andnot_ps(above, p0));
}

// lo + r (hi - lo).
inline __m128 Blend4(__m128 lo, __m128 hi, __m128 r)
{
    return _mm_add_ps(lo, _mm_mul_ps(r, _mm_sub_ps(hi, lo)));
}

// The general form: each particle in turn through AnimationCurve::Evaluate
// with the given caches (null: caches of the call's own, never the curves'
// shared ones, so that threads may evaluate one record at once), times
// `scalar`; the min curve only in state 2. A record in a constant state gives
// its constant form.
__m128 EvaluateGeneral4(const MinMaxCurve& curve, __m128 t, __m128 r, AnimationCurve::Cache* maxCache = nullptr,
                        AnimationCurve::Cache* minCache = nullptr);

// The value of the record in a form. The polynomial forms need the polynomial
// bit of the record (or of its axis group) set.
template <MinMaxCurveForm Form> inline __m128 EvaluateMinMaxCurve4(const MinMaxCurve& curve, __m128 t, __m128 r)
{
    if constexpr (Form == kMinMaxCurveFormConstant)
        return _mm_set1_ps(curve.scalar);
    else if constexpr (Form == kMinMaxCurveFormRandomConstants)
        return _mm_add_ps(_mm_set1_ps(curve.minScalar), _mm_mul_ps(r, _mm_set1_ps(curve.scalar - curve.minScalar)));
    else if constexpr (Form == kMinMaxCurveFormPolynomial)
        return EvaluatePolynomial4(curve.GetMaxStorage()->polynomial, t);
    else if constexpr (Form == kMinMaxCurveFormRandomPolynomials)
    {
        // A state-1 record of a two-curve axis group blends its curve with itself.
        const MinMaxCurveStorage* max = curve.GetMaxStorage();
        const MinMaxCurveStorage* min = curve.UsesMinCurve() ? curve.GetMinStorage() : max;
        return Blend4(EvaluatePolynomial4(min->polynomial, t), EvaluatePolynomial4(max->polynomial, t), r);
    }
    else
        return EvaluateGeneral4(curve, t, r);
}

// The same with the form chosen at run time (generic kernels).
__m128 EvaluateMinMaxCurve4(MinMaxCurveForm form, const MinMaxCurve& curve, __m128 t, __m128 r);

// The record's value for particles [0, count) over their lifetime: t from
// agePercent, r the first draw of randomSeed + offset; the form is chosen
// once. out, agePercent and randomSeed hold count rounded up to 4.
void EvaluateMinMaxCurveOverLifetime(const MinMaxCurve& curve, const float* agePercent, const uint32_t* randomSeed, uint32_t offset,
                                     size_t count, float* out);
