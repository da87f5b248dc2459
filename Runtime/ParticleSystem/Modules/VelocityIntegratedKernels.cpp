// The closed form of the velocity module's linear part, for particles created
// at their final state: each particle moves by the integral of its velocity
// over its age and keeps the current value as velocity of the step. One of
// four kernels by the form of the x curve; the integral forms are prepared
// once per call.

#include <emmintrin.h>

#include "Runtime/ParticleSystem/IntegratedCurves.h"
#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Working data of one call, with the axes in the order x, y, z. The pointers refer to the module's
// own curves. Either cubic or segmented is filled, depending on the kernel chosen, and neither for
// constants; in the pairs, entry 0 is the max curve and entry 1 the min.
struct IntegratedAxes
{
    const MinMaxCurve* curves[3];
    CubicCurveSegments cubic[3];
    SegmentedPolynomialCurve segmented[3][2];
};

// position += M (integral L), animatedVelocity += M value, for one group.
void AddToParticles(ParticleSystemParticles& particles, size_t i, const ParticleDirectionMatrix& m, const __m128 integral[3], const __m128 value[3],
                    __m128 lifetime)
{
    float* position[3] = {particles.position.x.data(), particles.position.y.data(), particles.position.z.data()};
    float* animated[3] = {particles.animatedVelocity.x.data(), particles.animatedVelocity.y.data(), particles.animatedVelocity.z.data()};
    __m128 displacement[3];
    // The integrals run over normalized age, so the lifetime turns them into distances. A constant
    // velocity of 3 at half of a 4 second life has integral 1.5 and displacement 6, the same as 3
    // for 2 seconds.
    for (int k = 0; k < 3; ++k)
        displacement[k] = _mm_mul_ps(integral[k], lifetime);
    for (int r = 0; r < 3; ++r)
    {
        // Row r of the matrix: each output axis mixes all three curve axes, which is why the
        // displacements are completed before this loop.
        const __m128 c0 = _mm_set1_ps(m.columns[0][r]);
        const __m128 c1 = _mm_set1_ps(m.columns[1][r]);
        const __m128 c2 = _mm_set1_ps(m.columns[2][r]);
        const __m128 p = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, displacement[0]), _mm_mul_ps(c1, displacement[1])), _mm_mul_ps(c2, displacement[2]));
        const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, value[0]), _mm_mul_ps(c1, value[1])), _mm_mul_ps(c2, value[2]));
        // Both results are added to what is stored, so earlier contributions to position and
        // animated velocity survive.
        _mm_storeu_ps(position[r] + i, _mm_add_ps(_mm_loadu_ps(position[r] + i), p));
        _mm_storeu_ps(animated[r] + i, _mm_add_ps(_mm_loadu_ps(animated[r] + i), v));
    }
}

// Every group up to the count rounded up to four, the padding slots included.
template <class Body> void ForEachGroup(ParticleSystemParticles& particles, bool draws, Body&& body)
{
    const size_t count = particles.GetParticleCount();
    const float* age = particles.agePercent.data();
    const float* inverseLifetime = particles.invStartLifetime.data();
    const uint32_t* seeds = particles.randomSeed.data();
    for (size_t i = 0; i < count; i += 4)
    {
        const __m128 t = NormalizedAge4(age + i);
        // Only the reciprocal is stored, so the lifetime in seconds is recovered here.
        const __m128 lifetime = _mm_div_ps(_mm_set1_ps(1.0f), _mm_loadu_ps(inverseLifetime + i));
        // Without draws the body receives zeros, so kernels can pass r on regardless of the curve
        // form.
        __m128 r[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        if (draws)
            ParticleRandom4(seeds + i, VelocityModule::kLinearRandomOffset, 3, r);
        body(i, t, r, lifetime);
    }
}

void IntegrateConstant(const IntegratedAxes& axes, ParticleSystemParticles& particles, const ParticleDirectionMatrix& m)
{
    ForEachGroup(particles, false, [&](size_t i, __m128 t, const __m128*, __m128 lifetime) {
        __m128 integral[3], value[3];
        for (int k = 0; k < 3; ++k)
        {
            value[k] = _mm_set1_ps(axes.curves[k]->scalar);
            // The integral of a constant from 0 to t is the constant times t.
            integral[k] = _mm_mul_ps(value[k], t);
        }
        AddToParticles(particles, i, m, integral, value, lifetime);
    });
}

void IntegrateTwoConstants(const IntegratedAxes& axes, ParticleSystemParticles& particles, const ParticleDirectionMatrix& m)
{
    ForEachGroup(particles, true, [&](size_t i, __m128 t, const __m128* r, __m128 lifetime) {
        __m128 integral[3], value[3];
        for (int k = 0; k < 3; ++k)
        {
            // The velocity is drawn once and used for both value and integral, so the distance
            // moved agrees with the velocity kept.
            value[k] = EvaluateMinMaxCurve4<kMinMaxCurveFormRandomConstants>(*axes.curves[k], t, r[k]);
            integral[k] = _mm_mul_ps(value[k], t);
        }
        AddToParticles(particles, i, m, integral, value, lifetime);
    });
}

// Both polynomial forms: the max and min integrals blended by r (the min is
// a copy of the max for one curve).
void IntegratePolynomial(const IntegratedAxes& axes, ParticleSystemParticles& particles, const ParticleDirectionMatrix& m)
{
    // Reading the first axis is enough, because ApplyIntegratedVelocity returns early unless all
    // three share one mode.
    const bool twoCurves = axes.curves[0]->minMaxState == kMinMaxCurveTwoCurves;
    ForEachGroup(particles, twoCurves, [&](size_t i, __m128 t, const __m128* r, __m128 lifetime) {
        // The integral evaluators work on plain float arrays; the aligned loads and stores around
        // them need the 16-byte alignment.
        alignas(16) float times[4], upper[4], lower[4];
        _mm_store_ps(times, t);
        __m128 integral[3], value[3];
        for (int k = 0; k < 3; ++k)
        {
            CubicCurveSegments::EvaluateIntegral4(axes.cubic[k].halves[0], times, upper);
            CubicCurveSegments::EvaluateIntegral4(axes.cubic[k].halves[1], times, lower);
            if (twoCurves)
            {
                // The same draw blends the integrals and selects the value below, so both describe
                // one curve between min and max.
                integral[k] = Blend4(_mm_load_ps(lower), _mm_load_ps(upper), r[k]);
                value[k] = EvaluateMinMaxCurve4<kMinMaxCurveFormRandomPolynomials>(*axes.curves[k], t, r[k]);
            }
            else
            {
                integral[k] = _mm_load_ps(upper);
                value[k] = EvaluateMinMaxCurve4<kMinMaxCurveFormPolynomial>(*axes.curves[k], t, r[k]);
            }
        }
        AddToParticles(particles, i, m, integral, value, lifetime);
    });
}

// The general counterpart of IntegratePolynomial: integrals come from the segmented curves,
// current values from the original ones.
void IntegrateCurve(const IntegratedAxes& axes, ParticleSystemParticles& particles, const ParticleDirectionMatrix& m)
{
    const bool twoCurves = axes.curves[0]->minMaxState == kMinMaxCurveTwoCurves;
    ForEachGroup(particles, twoCurves, [&](size_t i, __m128 t, const __m128* r, __m128 lifetime) {
        alignas(16) float times[4], upper[4], lower[4];
        _mm_store_ps(times, t);
        __m128 integral[3], value[3];
        for (int k = 0; k < 3; ++k)
        {
            axes.segmented[k][0].EvaluateIntegral4(times, upper);
            axes.segmented[k][1].EvaluateIntegral4(times, lower);
            // Blended even for a single curve, where r is zero.
            integral[k] = Blend4(_mm_load_ps(lower), _mm_load_ps(upper), r[k]);
            value[k] = EvaluateGeneral4(*axes.curves[k], t, r[k]);
        }
        AddToParticles(particles, i, m, integral, value, lifetime);
    });
}
} // namespace

// Chooses one kernel for all three axes and prepares its integrals before the loop. It covers the
// whole particle storage from slot 0 and adds to the positions, so a second call on the same
// particles would move them again.
void VelocityModule::ApplyIntegratedVelocity(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state,
                                             ParticleSystemParticles& particles) const
{
    // The step-by-step update refuses curves of differing modes; so does
    // the closed form, which would otherwise read curves a constant lacks.
    if (x.minMaxState != y.minMaxState || x.minMaxState != z.minMaxState)
        return;
    // Carries the curve axes from the module's space, world or local, into the one the particles
    // are simulated in.
    ParticleDirectionMatrix m;
    ModuleSpace::GetDirectionMatrix(m, readOnlyState.moveWithTransform == kParticleSpaceWorld, inWorldSpace, state.localToWorld, state.worldToLocal,
                                    state.emitterScale);
    IntegratedAxes axes = {{&x, &y, &z}, {}, {}};
    // The two scalar modes are settled first, so the code below handles only modes that have
    // curves to integrate.
    if (x.minMaxState == kMinMaxCurveTwoScalars)
        return IntegrateTwoConstants(axes, particles, m);
    if (x.minMaxState == kMinMaxCurveScalar)
        return IntegrateConstant(axes, particles, m);
    // One axis that is not polynomial-ready sends all three to the segmented path, since a kernel
    // treats its axes alike.
    if (x.IsPolynomialReady() && y.IsPolynomialReady() && z.IsPolynomialReady())
    {
        for (int k = 0; k < 3; ++k)
        {
            CubicCurveSegments::FromMinMaxCurve(axes.cubic[k], *axes.curves[k]);
            // Integrates in place, so the segments hold the integral from here on. The kernel
            // therefore takes current values from the original curves.
            CubicCurveSegments::Integrate(axes.cubic[k]);
        }
        return IntegratePolynomial(axes, particles, m);
    }
    for (int k = 0; k < 3; ++k)
    {
        // Building must come before integrating, which rewrites the same pair. Both happen once
        // per call, not per particle.
        SegmentedPolynomialCurve::BuildPairFromMinMaxCurve(axes.segmented[k], *axes.curves[k]);
        SegmentedPolynomialCurve::IntegratePair(axes.segmented[k]);
    }
    IntegrateCurve(axes, particles, m);
}
