/*
 * Turns a MinMaxCurve into values for four particles at a time with SSE2, and makes the random
 * numbers that its random forms blend by. The record's state and polynomial bit first select a
 * form, and a loop instantiated for that form then does the work. Over a lifetime, each group
 * turns ages into t, draws r from seed plus offset if the form may read it, evaluates and stores
 * four floats. Nothing is kept between calls, so a draw depends on its seed and offset alone.
 */
#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"

#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"

MinMaxCurveForm SelectMinMaxCurveForm(const MinMaxCurve& curve)
{
    // The constant states are tested before the polynomial bit, so a bit left set cannot send a
    // record without curves to a form that reads curve storage.
    if (curve.minMaxState == kMinMaxCurveTwoScalars)
        return kMinMaxCurveFormRandomConstants;
    if (curve.minMaxState == kMinMaxCurveScalar)
        return kMinMaxCurveFormConstant;
    if (curve.minMaxState == kMinMaxCurveTwoCurves && curve.IsPolynomialReady())
        return kMinMaxCurveFormRandomPolynomials;
    if (curve.IsPolynomialReady())
        return kMinMaxCurveFormPolynomial;
    return kMinMaxCurveFormGeneral;
}

MinMaxCurveForm SelectAxisGroupForm(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    // One axis without the bit moves a whole curve group to the general form, because the
    // polynomial forms read each record's polynomial unchecked. A constant y or z beside a curve x
    // does this too: rebuilding leaves its bit clear.
    const bool ready = x.IsPolynomialReady() && y.IsPolynomialReady() && z.IsPolynomialReady();
    if (x.minMaxState == kMinMaxCurveTwoScalars)
        return kMinMaxCurveFormRandomConstants;
    if (x.minMaxState == kMinMaxCurveScalar)
        return kMinMaxCurveFormConstant;
    if (x.minMaxState == kMinMaxCurveTwoCurves && ready)
        return kMinMaxCurveFormRandomPolynomials;
    if (ready)
        return kMinMaxCurveFormPolynomial;
    return kMinMaxCurveFormGeneral;
}

namespace
{
// Shifting each 64-bit half right by 32 brings lanes 1 and 3 to where _mm_mul_epu32 reads. The
// shuffles gather the low words of the products, and the unpack interleaves them back into order
// 0, 1, 2, 3.
inline __m128i MultiplyLo32(__m128i a, __m128i b)
{
    // SSE2 has no 32-bit low multiply: the even and the odd lanes apart.
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)), _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

inline __m128 BitsToUnit(__m128i bits)
{
    // Keeping the low 23 bits makes the integer non-negative and small enough for a float to hold
    // exactly, so the conversion neither rounds nor yields a negative value.
    const __m128 value = _mm_cvtepi32_ps(_mm_and_si128(bits, _mm_set1_epi32(0x7FFFFF)));
    return _mm_mul_ps(value, _mm_set1_ps(RandomUnitScale()));
}
} // namespace

// Each lane is one particle's own generator: x is seed + offset (wrapping), and y, z and w each
// follow from the word before by multiply and add 1. Entries of out at or past `draws` are not
// written.
void ParticleRandom4(const uint32_t* seeds, uint32_t offset, int draws, __m128 out[3])
{
    const __m128i one = _mm_set1_epi32(1);
    const __m128i multiplier = _mm_set1_epi32(static_cast<int32_t>(kRandomSeedMultiplier));
    __m128i x = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(seeds)), _mm_set1_epi32(static_cast<int32_t>(offset)));
    __m128i y = _mm_add_epi32(MultiplyLo32(x, multiplier), one);
    __m128i z = _mm_add_epi32(MultiplyLo32(y, multiplier), one);
    __m128i w = _mm_add_epi32(MultiplyLo32(z, multiplier), one);
    for (int draw = 0; draw < draws && draw < 3; ++draw)
    {
        // The oldest word x and the newest word w make the next output while the others move down
        // one place, so x must be consumed before it is overwritten.
        const __m128i t = _mm_xor_si128(x, _mm_slli_epi32(x, 11));
        x = y;
        y = z;
        z = w;
        w = _mm_xor_si128(_mm_xor_si128(w, _mm_srli_epi32(w, 19)), _mm_xor_si128(t, _mm_srli_epi32(t, 8)));
        out[draw] = BitsToUnit(w);
    }
}

__m128 ParticleRandomFirst4(const uint32_t* seeds, uint32_t offset)
{
    const __m128i x = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(seeds)), _mm_set1_epi32(static_cast<int32_t>(offset)));
    // Three steps of x * m + 1 expand to m^3 * x + (m^2 + m + 1) modulo 2^32, which gives w
    // directly; the first draw needs neither y nor z. Both constants derive from
    // kRandomSeedMultiplier and must change with it, or this draw no longer equals out[0] of
    // ParticleRandom4.
    const __m128i w = _mm_add_epi32(MultiplyLo32(x, _mm_set1_epi32(0x6AB51B9D)), _mm_set1_epi32(0x714ACB3F));
    const __m128i t = _mm_xor_si128(x, _mm_slli_epi32(x, 11));
    return BitsToUnit(_mm_xor_si128(_mm_xor_si128(w, _mm_srli_epi32(w, 19)), _mm_xor_si128(t, _mm_srli_epi32(t, 8))));
}

__m128 EvaluateGeneral4(const MinMaxCurve& curve, __m128 t, __m128 r, AnimationCurve::Cache* maxCache, AnimationCurve::Cache* minCache)
{
    alignas(16) float times[4];
    alignas(16) float hi[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    _mm_store_ps(times, t);
    // A constant record of an axis group whose x record has curves keeps its
    // own constant form: it has no curve storage to read.
    if (curve.minMaxState == kMinMaxCurveScalar)
        return EvaluateMinMaxCurve4<kMinMaxCurveFormConstant>(curve, t, r);
    if (curve.minMaxState == kMinMaxCurveTwoScalars)
        return EvaluateMinMaxCurve4<kMinMaxCurveFormRandomConstants>(curve, t, r);
    // Without caches from the caller, caches of this call's own: the curves'
    // own are one for every thread, and jobs evaluate one record at once.
    AnimationCurve::Cache ownMaxCache;
    AnimationCurve::Cache ownMinCache;
    if (maxCache == nullptr)
        maxCache = &ownMaxCache;
    if (minCache == nullptr)
        minCache = &ownMinCache;
    // Missing storage leaves the zeros set above, so the curve counts as 0.
    const MinMaxCurveStorage* max = curve.GetMaxStorage();
    if (max != nullptr)
        for (int i = 0; i < 4; ++i)
            hi[i] = max->curve.Evaluate(times[i], maxCache) * curve.scalar;
    if (curve.minMaxState != kMinMaxCurveTwoCurves)
        return _mm_load_ps(hi);
    alignas(16) float lo[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const MinMaxCurveStorage* min = curve.GetMinStorage();
    // The min curve is also scaled by `scalar`; minScalar plays no part here. With scalar 2, curve
    // values 0.25 and 0.75 and r = 0.5, lo is 0.5, hi is 1.5 and the result is 1.
    if (min != nullptr)
        for (int i = 0; i < 4; ++i)
            lo[i] = min->curve.Evaluate(times[i], minCache) * curve.scalar;
    return Blend4(_mm_load_ps(lo), _mm_load_ps(hi), r);
}

__m128 EvaluateMinMaxCurve4(MinMaxCurveForm form, const MinMaxCurve& curve, __m128 t, __m128 r)
{
    switch (form)
    {
    case kMinMaxCurveFormConstant:
        return EvaluateMinMaxCurve4<kMinMaxCurveFormConstant>(curve, t, r);
    case kMinMaxCurveFormRandomConstants:
        return EvaluateMinMaxCurve4<kMinMaxCurveFormRandomConstants>(curve, t, r);
    case kMinMaxCurveFormPolynomial:
        return EvaluateMinMaxCurve4<kMinMaxCurveFormPolynomial>(curve, t, r);
    case kMinMaxCurveFormRandomPolynomials:
        return EvaluateMinMaxCurve4<kMinMaxCurveFormRandomPolynomials>(curve, t, r);
    default:
        return EvaluateMinMaxCurve4<kMinMaxCurveFormGeneral>(curve, t, r);
    }
}

namespace
{
template <MinMaxCurveForm Form>
void EvaluateOverLifetime(const MinMaxCurve& curve, const float* agePercent, const uint32_t* randomSeed, uint32_t offset, size_t count,
                          float* out)
{
    // Whole groups only: a count of 5 runs twice and touches elements 0 to 7 of the arrays, hence
    // their rounded-up size. A count of 0 touches nothing.
    for (size_t i = 0; i < count; i += 4)
    {
        const __m128 t = NormalizedAge4(agePercent + i);
        __m128 r = _mm_setzero_ps();
        // The general form always draws, since only the record's state, checked later, tells
        // whether r is used.
        if constexpr (Form != kMinMaxCurveFormConstant && Form != kMinMaxCurveFormPolynomial)
            r = ParticleRandomFirst4(randomSeed + i, offset);
        _mm_storeu_ps(out + i, EvaluateMinMaxCurve4<Form>(curve, t, r));
    }
}
} // namespace

void EvaluateMinMaxCurveOverLifetime(const MinMaxCurve& curve, const float* agePercent, const uint32_t* randomSeed, uint32_t offset,
                                     size_t count, float* out)
{
    switch (SelectMinMaxCurveForm(curve))
    {
    case kMinMaxCurveFormConstant:
        return EvaluateOverLifetime<kMinMaxCurveFormConstant>(curve, agePercent, randomSeed, offset, count, out);
    case kMinMaxCurveFormRandomConstants:
        return EvaluateOverLifetime<kMinMaxCurveFormRandomConstants>(curve, agePercent, randomSeed, offset, count, out);
    case kMinMaxCurveFormPolynomial:
        return EvaluateOverLifetime<kMinMaxCurveFormPolynomial>(curve, agePercent, randomSeed, offset, count, out);
    case kMinMaxCurveFormRandomPolynomials:
        return EvaluateOverLifetime<kMinMaxCurveFormRandomPolynomials>(curve, agePercent, randomSeed, offset, count, out);
    default:
        return EvaluateOverLifetime<kMinMaxCurveFormGeneral>(curve, agePercent, randomSeed, offset, count, out);
    }
}
