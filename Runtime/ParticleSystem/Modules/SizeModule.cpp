/*
 * Scales particle sizes by curves read at age or at speed, with the result going to the working
 * size `noiseSize` while `size` stays as it was. For batches, Update supplies the time source,
 * ScaleSizes chooses axes and arrays, and ScaleAxisByForm selects the loop that multiplies four
 * particles at a time. The speed module can start from the working size, which lets it multiply on
 * top of a scaling already done there. The ApplyToParticle methods apply the same kind of factor
 * to one particle's sizes in the caller's array.
 */
#include "Runtime/ParticleSystem/Modules/SizeModule.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedKernels.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// destination = source * max(curve, 0) for the groups of [first, end), t per
// group from the time source; one loop per evaluation form.
template <MinMaxCurveForm Form, class Time>
void ScaleAxis(const MinMaxCurve& curve, const float* source, float* destination, const uint32_t* seeds, uint32_t offset, size_t first, size_t end,
               Time time)
{
    const __m128 zero = _mm_setzero_ps();
    for (size_t i = first; i < end; i += 4)
    {
        const __m128 r = ParticleRandomFirst4(seeds + i, offset);
        // A curve that dips below zero gives size 0 instead of a negative size.
        const __m128 factor = _mm_max_ps(EvaluateMinMaxCurve4<Form>(curve, time(i), r), zero);
        // Source and destination may be the same array; each group is loaded before it is stored,
        // so scaling in place works.
        _mm_storeu_ps(destination + i, _mm_mul_ps(_mm_loadu_ps(source + i), factor));
    }
}

template <class Time>
void ScaleAxisByForm(const MinMaxCurve& curve, const float* source, float* destination, const uint32_t* seeds, uint32_t offset, size_t first,
                     size_t end, Time time)
{
    // The form is chosen once per axis, outside the loop, so the particle loop carries no branch
    // on the curve's mode.
    switch (SelectMinMaxCurveForm(curve))
    {
    case kMinMaxCurveFormConstant:
        ScaleAxis<kMinMaxCurveFormConstant>(curve, source, destination, seeds, offset, first, end, time);
        break;
    case kMinMaxCurveFormRandomConstants:
        ScaleAxis<kMinMaxCurveFormRandomConstants>(curve, source, destination, seeds, offset, first, end, time);
        break;
    case kMinMaxCurveFormPolynomial:
        ScaleAxis<kMinMaxCurveFormPolynomial>(curve, source, destination, seeds, offset, first, end, time);
        break;
    case kMinMaxCurveFormRandomPolynomials:
        ScaleAxis<kMinMaxCurveFormRandomPolynomials>(curve, source, destination, seeds, offset, first, end, time);
        break;
    default:
        ScaleAxis<kMinMaxCurveFormGeneral>(curve, source, destination, seeds, offset, first, end, time);
        break;
    }
}

// Every axis the storage holds, each with its curve.
template <class Time>
void ScaleSizes(const MinMaxCurve* curves[3], ParticleSystemParticles& particles, bool fromWorkingSize, uint32_t offset, size_t first, size_t end,
                Time time)
{
    if (first >= end)
        return;
    // Must come before the data() calls below, since the working-size arrays are the destination
    // of every axis.
    particles.AddNoiseSize();
    const int axes = particles.uses3DSize ? 3 : 1;
    const ParticleFloatArray* sources[3] = {&particles.size.x, &particles.size.y, &particles.size.z};
    const ParticleFloatArray* working[3] = {&particles.noiseSize.x, &particles.noiseSize.y, &particles.noiseSize.z};
    ParticleFloatArray* destinations[3] = {&particles.noiseSize.x, &particles.noiseSize.y, &particles.noiseSize.z};
    for (int k = 0; k < axes; ++k)
    {
        // Starting from `size` discards what the working size held. For size 2, an age factor of
        // 0.5 and a speed factor of 0.5, the speed pass gives 0.5 from the working size but 1 from
        // `size`.
        const float* source = (fromWorkingSize ? working[k] : sources[k])->data();
        ScaleAxisByForm(*curves[k], source, destinations[k]->data(), particles.randomSeed.data(), offset, first, end, time);
    }
}

float OneFactor(const MinMaxCurve& curve, float t, float r)
{
    return std::max(curve.Evaluate(t, r), 0.0f);
}
} // namespace

SizeModule::SizeModule(MemLabelId label)
    : ParticleSystemModule(false), curve(label, kMinMaxCurveScalar, 1.0f), y(label, kMinMaxCurveScalar, 1.0f), z(label, kMinMaxCurveScalar, 1.0f)
{
    ResetDefaults();
}

void SizeModule::ResetDefaults()
{
    enabled = false;
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    y.Reset(kMinMaxCurveCurve, 1.0f);
    z.Reset(kMinMaxCurveCurve, 1.0f);
    separateAxes = false;
}

void SizeModule::Update(ParticleSystemParticles& particles, size_t first, size_t end) const
{
    // With separateAxes off, one curve serves all three axes; they also share the random fraction,
    // so the particle keeps its proportions.
    const MinMaxCurve* curves[3] = {&curve, separateAxes ? &y : &curve, separateAxes ? &z : &curve};
    const float* age = particles.agePercent.data();
    ScaleSizes(curves, particles, false, kRandomOffset, first, end, [age](size_t i) { return NormalizedAge4(age + i); });
}

void SizeModule::ApplyToParticle(float startLifetime, float remainingLifetime, uint32_t randomSeed, bool allAxes, float sizes[3]) const
{
    // Start lifetime 5 with 2 left gives t = 0.6. A zero start lifetime reads the curve at 0 and
    // avoids the division.
    const float t = startLifetime != 0.0f ? (startLifetime - remainingLifetime) / startLifetime : 0.0f;
    const float r = RandomFromSeed(randomSeed, kRandomOffset);
    const MinMaxCurve* curves[3] = {&curve, separateAxes ? &y : &curve, separateAxes ? &z : &curve};
    // Without allAxes only sizes[0] is scaled and the other two entries stay untouched.
    for (int k = 0; k < (allAxes ? 3 : 1); ++k)
        sizes[k] *= OneFactor(*curves[k], t, r);
}

SizeBySpeedModule::SizeBySpeedModule(MemLabelId label)
    : ParticleSystemModule(false), curve(label, kMinMaxCurveScalar, 1.0f), y(label, kMinMaxCurveScalar, 1.0f), z(label, kMinMaxCurveScalar, 1.0f)
{
    ResetDefaults();
}

void SizeBySpeedModule::ResetDefaults()
{
    enabled = false;
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    y.Reset(kMinMaxCurveCurve, 1.0f);
    z.Reset(kMinMaxCurveCurve, 1.0f);
    range = Vector2f(0.0f, 1.0f);
    separateAxes = false;
}

void SizeBySpeedModule::Update(ParticleSystemParticles& particles, size_t first, size_t end, bool alreadySized) const
{
    const MinMaxCurve* curves[3] = {&curve, separateAxes ? &y : &curve, separateAxes ? &z : &curve};
    const SpeedScaleOffset remap = SpeedRangeToScaleOffset(range.x, range.y);
    const ParticleSystemParticles& read = particles;
    // `alreadySized` must be true when an earlier pass has filled the working size for these
    // groups, or that pass is lost.
    ScaleSizes(curves, particles, alreadySized, kRandomOffset, first, end, [&read, remap](size_t i) { return ParticleSpeedParameter4(read, i, remap); });
}

void SizeBySpeedModule::ApplyToParticle(const Vector3f& velocity, uint32_t randomSeed, bool allAxes, float sizes[3]) const
{
    const SpeedScaleOffset remap = SpeedRangeToScaleOffset(range.x, range.y);
    // For a range of 2 to 6 the scale is 0.25 and the offset -0.5, so speed 3 reads the curve at
    // 0.25. Speeds outside the range use the nearer end.
    const float t = std::min(std::max(remap.offset + Magnitude(velocity) * remap.scale, 0.0f), 1.0f);
    // Uses the same offset constant that Update passes on, with the particle's own seed.
    const float r = RandomFromSeed(randomSeed, kRandomOffset);
    const MinMaxCurve* curves[3] = {&curve, separateAxes ? &y : &curve, separateAxes ? &z : &curve};
    for (int k = 0; k < (allAxes ? 3 : 1); ++k)
        sizes[k] *= OneFactor(*curves[k], t, r);
}
