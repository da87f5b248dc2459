/*
 * Adds a share of the emitter's velocity to the particles' animated velocity, four at a time.
 * Update first rules out the cases that need no work per step, then runs a loop compiled for the
 * share curve's form. The velocity is either the emitter's own for this step or the one stored
 * with the particle, which InitialModule::InitializeBatch writes at birth. Because the loop adds,
 * animated velocity has to be cleared earlier in the step, as InitialModule::Update does.
 */
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"

#include <emmintrin.h>

#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// animatedVelocity += V k, V the step's emitter velocity (current) or each
// particle's inherited emitter velocity (initial).
template <MinMaxCurveForm Form>
void InheritLoop(const MinMaxCurve& curve, bool current, const Vector3f& emitterVelocity, ParticleSystemParticles& particles, size_t first, size_t end)
{
    const float* age = particles.agePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    float* animated[3] = {particles.animatedVelocity.x.data(), particles.animatedVelocity.y.data(), particles.animatedVelocity.z.data()};
    const float* inherited[3] = {particles.inheritedEmitterVelocity.x.data(), particles.inheritedEmitterVelocity.y.data(),
                                 particles.inheritedEmitterVelocity.z.data()};
    const __m128 emitter[3] = {_mm_set1_ps(emitterVelocity.x), _mm_set1_ps(emitterVelocity.y), _mm_set1_ps(emitterVelocity.z)};
    for (size_t i = first; i < end; i += 4)
    {
        const __m128 t = NormalizedAge4(age + i);
        // The fraction comes from the particle's seed, so a random share keeps the same blend from
        // step to step.
        const __m128 r = ParticleRandomFirst4(seeds + i, InheritVelocityModule::kRandomOffset);
        const __m128 k = EvaluateMinMaxCurve4<Form>(curve, t, r);
        for (int a = 0; a < 3; ++a)
        {
            const __m128 v = current ? emitter[a] : _mm_loadu_ps(inherited[a] + i);
            _mm_storeu_ps(animated[a] + i, _mm_add_ps(_mm_loadu_ps(animated[a] + i), _mm_mul_ps(v, k)));
        }
    }
}
} // namespace

InheritVelocityModule::InheritVelocityModule(MemLabelId label) : ParticleSystemModule(false), m_Mode(kInheritVelocityInitial), m_Curve(label)
{
    ResetDefaults();
}

void InheritVelocityModule::ResetDefaults()
{
    enabled = false;
    m_Mode = kInheritVelocityInitial;
    m_Curve.Reset(kMinMaxCurveScalar, 0.0f);
}

void InheritVelocityModule::SetLegacyInheritVelocity(float share)
{
    // The negated test turns NaN away together with 0 and negative shares.
    if (!(share > 0.0f))
        return;
    enabled = true;
    m_Mode = kInheritVelocityInitial;
    m_Curve.Reset(kMinMaxCurveScalar, share);
    ClampScalars(m_Curve, MinMaxCurveClamp::kSigned);
}

void InheritVelocityModule::Update(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state,
                                   ParticleSystemParticles& particles, size_t first, size_t end) const
{
    if (readOnlyState.moveWithTransform != kParticleSpaceWorld || first >= end)
        return;
    const bool current = m_Mode == kInheritVelocityCurrent;
    const bool settledAtBirth = m_Curve.minMaxState == kMinMaxCurveScalar || m_Curve.minMaxState == kMinMaxCurveTwoScalars;
    // In the current mode even a constant share needs the loop, because the emitter's velocity can
    // differ at each step. In the initial mode a constant share must not be added here again,
    // since birth has already given it.
    if (!current && (settledAtBirth || !particles.usesInheritedEmitterVelocity))
        return;
    const Vector3f& v = state.emitterVelocity;
    WithMinMaxCurveForm(SelectMinMaxCurveForm(m_Curve), [&](auto form) { InheritLoop<decltype(form)::value>(m_Curve, current, v, particles, first, end); });
}
