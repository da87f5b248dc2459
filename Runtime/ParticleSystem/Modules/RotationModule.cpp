/*
 * Makes particles spin, either by adding angular velocity or, in the closed form, by adding the
 * finished angle to the rotation. Both Update methods hand Spin a time source, normalized age in
 * one and remapped speed in the other; Spin picks the axes and the curve form, and SpinAxis does
 * the arithmetic on four particles at a time. UpdateProcedural takes its own path and integrates
 * the curves over the age instead. The curve blend and the turning direction come from the
 * particle's seed, so they hold from one update to the next while seed and threshold stay the
 * same.
 */
#include "Runtime/ParticleSystem/Modules/RotationModule.h"

#include <emmintrin.h>

#include "Runtime/ParticleSystem/IntegratedCurves.h"
#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedKernels.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// +1 where the direction fraction is above the threshold, else -1.
__m128 DirectionSign4(const uint32_t* seeds, __m128 threshold)
{
    const __m128 fd = ParticleRandomFirst4(seeds, kRotationDirectionRandomOffset);
    const __m128 above = _mm_cmpgt_ps(fd, threshold);
    // The comparison leaves each lane all ones or all zeros, so the masks pick +1 or -1 without a
    // branch. It is strict: with threshold 0.3, a fraction of 0.3 gives -1 and 0.31 gives +1.
    return _mm_or_ps(_mm_and_ps(above, _mm_set1_ps(1.0f)), _mm_andnot_ps(above, _mm_set1_ps(-1.0f)));
}

template <MinMaxCurveForm Form, class Time>
void SpinAxis(const MinMaxCurve& curve, ParticleSystemParticles& particles, float* angular, uint32_t offset, float threshold, size_t first, size_t end,
              Time time)
{
    const uint32_t* seeds = particles.randomSeed.data();
    const __m128 limit = _mm_set1_ps(threshold);
    // Whole groups are processed even when `end` is not a multiple of 4: end 6 also touches
    // elements 6 and 7, so the arrays must reach the next multiple of 4.
    for (size_t i = first; i < end; i += 4)
    {
        const __m128 fv = ParticleRandomFirst4(seeds + i, offset);
        const __m128 v = EvaluateMinMaxCurve4<Form>(curve, time(i), fv);
        // Added, not assigned, so both spin modules can contribute to the same channel. A second
        // pass over the same groups would count the spin twice.
        _mm_storeu_ps(angular + i, _mm_add_ps(_mm_loadu_ps(angular + i), _mm_mul_ps(DirectionSign4(seeds + i, limit), v)));
    }
}

template <class Time>
void Spin(const MinMaxCurve* curves[3], bool separateAxes, ParticleSystemParticles& particles, uint32_t offset, float threshold, size_t first,
          size_t end, Time time)
{
    if (!particles.usesAngularVelocity || first >= end)
        return;
    float* axes[3] = {particles.angularVelocity.x.data(), particles.angularVelocity.y.data(), particles.angularVelocity.z.data()};
    const bool threeD = separateAxes && particles.uses3DRotation;
    // Without three-axis rotation only index 2 runs, where both callers put `curve`; the x and y
    // curves are then ignored.
    for (int k = threeD ? 0 : 2; k < 3; ++k)
    {
        const MinMaxCurve& curve = *curves[k];
        switch (SelectMinMaxCurveForm(curve))
        {
        case kMinMaxCurveFormConstant:
            SpinAxis<kMinMaxCurveFormConstant>(curve, particles, axes[k], offset, threshold, first, end, time);
            break;
        case kMinMaxCurveFormRandomConstants:
            SpinAxis<kMinMaxCurveFormRandomConstants>(curve, particles, axes[k], offset, threshold, first, end, time);
            break;
        case kMinMaxCurveFormPolynomial:
            SpinAxis<kMinMaxCurveFormPolynomial>(curve, particles, axes[k], offset, threshold, first, end, time);
            break;
        case kMinMaxCurveFormRandomPolynomials:
            SpinAxis<kMinMaxCurveFormRandomPolynomials>(curve, particles, axes[k], offset, threshold, first, end, time);
            break;
        default:
            SpinAxis<kMinMaxCurveFormGeneral>(curve, particles, axes[k], offset, threshold, first, end, time);
            break;
        }
    }
}

// 1 / x from the estimate refined by two Newton steps.
__m128 Reciprocal4(__m128 x)
{
    // Each step squares the relative error: for x = 4 and a guess of 0.24, the steps give 0.2496
    // and then 0.24999936. x must not be 0, because the estimate is then infinite and the product
    // NaN.
    __m128 r = _mm_rcp_ps(x);
    r = _mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(x, r)));
    r = _mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(x, r)));
    return r;
}

// The integrated form of one axis' curve, built once per call: the integral
// from 0 to t, four particles at once.
struct AxisIntegral
{
    explicit AxisIntegral(const MinMaxCurve& axisCurve) : curve(axisCurve)
    {
        // Constant modes integrate to t times the value, so Evaluate handles them directly and the
        // segment data stays unbuilt.
        if (curve.minMaxState == kMinMaxCurveScalar || curve.minMaxState == kMinMaxCurveTwoScalars)
            return;
        polynomial = curve.IsPolynomialReady();
        if (polynomial)
        {
            CubicCurveSegments::FromMinMaxCurve(cubic, curve);
            CubicCurveSegments::Integrate(cubic);
        }
        else
        {
            SegmentedPolynomialCurve::BuildPairFromMinMaxCurve(segmented, curve);
            SegmentedPolynomialCurve::IntegratePair(segmented);
        }
    }

    void Evaluate(const float t[4], const float fv[4], float out[4]) const
    {
        if (curve.minMaxState == kMinMaxCurveScalar)
        {
            for (int e = 0; e < 4; ++e)
                out[e] = t[e] * curve.scalar;
            return;
        }
        if (curve.minMaxState == kMinMaxCurveTwoScalars)
        {
            // The blend is fixed per particle, so it acts as a constant: limits 1 and 3 with
            // fraction 0.5 give 2, and at t = 0.5 the integral is 1.
            for (int e = 0; e < 4; ++e)
                out[e] = t[e] * (curve.minScalar + fv[e] * (curve.scalar - curve.minScalar));
            return;
        }
        float upper[4], lower[4];
        if (polynomial)
        {
            CubicCurveSegments::EvaluateIntegral4(cubic.halves[0], t, upper);
            CubicCurveSegments::EvaluateIntegral4(cubic.halves[1], t, lower);
        }
        else
        {
            segmented[0].EvaluateIntegral4(t, upper);
            segmented[1].EvaluateIntegral4(t, lower);
        }
        // Blending the two integrals equals integrating the blended curve, because the fraction
        // does not change over the particle's life.
        for (int e = 0; e < 4; ++e)
            out[e] = lower[e] + fv[e] * (upper[e] - lower[e]);
    }

    // Held by reference, so the curve must outlive this object and keep its mode while it is in
    // use.
    const MinMaxCurve& curve;
    bool polynomial = false;
    CubicCurveSegments cubic;
    SegmentedPolynomialCurve segmented[2];
};
} // namespace

RotationModule::RotationModule(MemLabelId label)
    : ParticleSystemModule(false), x(label, kMinMaxCurveScalar, 1.0f), y(label, kMinMaxCurveScalar, 1.0f), curve(label, kMinMaxCurveScalar, 1.0f)
{
    ResetDefaults();
}

void RotationModule::ResetDefaults()
{
    enabled = false;
    x.Reset(kMinMaxCurveScalar, 0.0f);
    y.Reset(kMinMaxCurveScalar, 0.0f);
    // Pi / 4 radians per second, an eighth of a turn each second about z.
    curve.Reset(kMinMaxCurveScalar, 0.7853982f);
    separateAxes = false;
}

void RotationModule::Update(ParticleSystemParticles& particles, float threshold, size_t first, size_t end) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &curve};
    const float* age = particles.agePercent.data();
    Spin(curves, separateAxes, particles, kRandomOffset, threshold, first, end, [age](size_t i) { return NormalizedAge4(age + i); });
}

void RotationModule::UpdateProcedural(ParticleSystemParticles& particles, float threshold) const
{
    const size_t count = particles.GetParticleCount();
    float* rotation[3] = {particles.rotation.x.data(), particles.rotation.y.data(), particles.rotation.z.data()};
    const bool threeD = separateAxes && particles.uses3DRotation;
    const __m128 limit = _mm_set1_ps(threshold);
    const uint32_t* seeds = particles.randomSeed.data();
    // Built once before the loop, since integrating the curves does not depend on the particle.
    // All three are built even when only z is evaluated.
    const AxisIntegral integrals[3] = {AxisIntegral(x), AxisIntegral(y), AxisIntegral(curve)};
    for (size_t i = 0; i < count; i += 4)
    {
        alignas(16) float t[4], fv[4], lifetimeSign[4];
        _mm_store_ps(t, NormalizedAge4(particles.agePercent.data() + i));
        _mm_store_ps(fv, ParticleRandomFirst4(seeds + i, kRandomOffset));
        const __m128 lifetime = Reciprocal4(_mm_loadu_ps(particles.invStartLifetime.data() + i));
        // The integral runs over normalized age, so the lifetime turns it back into seconds: at
        // 0.8 radians per second, half way through a 4 second life, 0.5 * 0.8 * 4 gives 1.6
        // radians.
        _mm_store_ps(lifetimeSign, _mm_mul_ps(lifetime, DirectionSign4(seeds + i, limit)));
        for (int k = threeD ? 0 : 2; k < 3; ++k)
        {
            float integral[4];
            integrals[k].Evaluate(t, fv, integral);
            // The angle covers the whole time since birth, so `rotation` must hold the starting
            // rotation here, not the result of an earlier evaluation.
            for (int e = 0; e < 4; ++e)
                rotation[k][i + e] += lifetimeSign[e] * integral[e];
        }
    }
}

RotationBySpeedModule::RotationBySpeedModule(MemLabelId label)
    : ParticleSystemModule(false), x(label, kMinMaxCurveScalar, 1.0f), y(label, kMinMaxCurveScalar, 1.0f), curve(label, kMinMaxCurveScalar, 1.0f)
{
    ResetDefaults();
}

void RotationBySpeedModule::ResetDefaults()
{
    enabled = false;
    x.Reset(kMinMaxCurveScalar, 0.0f);
    y.Reset(kMinMaxCurveScalar, 0.0f);
    curve.Reset(kMinMaxCurveScalar, 0.7853982f);
    range = Vector2f(0.0f, 1.0f);
    separateAxes = false;
}

void RotationBySpeedModule::Update(ParticleSystemParticles& particles, float threshold, size_t first, size_t end) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &curve};
    // Computed once and copied into the time source, as the range is the same for the whole call.
    const SpeedScaleOffset remap = SpeedRangeToScaleOffset(range.x, range.y);
    const ParticleSystemParticles& read = particles;
    Spin(curves, separateAxes, particles, kRandomOffset, threshold, first, end, [&read, remap](size_t i) { return ParticleSpeedParameter4(read, i, remap); });
}
