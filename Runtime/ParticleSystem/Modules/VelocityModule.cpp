/*
 * Adds the module's velocity to particles for one simulation step and fills in their speed
 * modifiers. `Update` turns away linear curves of mixed modes first, then writes
 * `particles.speedModifier`, adds the linear velocity to `animatedVelocity` and hands over to
 * `UpdateOrbital`. That order matters, because the orbital kernels read the modifiers just
 * written. The form of the curves is picked once per call, so the loops here run over groups of
 * four particles without testing it. `UpdateProcedural` takes no step time and passes straight on
 * to the integrated kernels.
 */
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"

#include <emmintrin.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

const char kParticleVelocityModeMismatchMessage[] = "Particle Velocity curves must all be in the same mode";

namespace
{
// Overwrites the modifier instead of accumulating it. The last group is handled whole: with first
// 0 and end 6, elements 6 and 7 are read and written too, so the arrays need room for up to three
// elements past end.
template <MinMaxCurveForm Form> void SpeedModifierLoop(const MinMaxCurve& curve, ParticleSystemParticles& particles, size_t first, size_t end)
{
    float* out = particles.speedModifier.data();
    const float* age = particles.agePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    for (size_t i = first; i < end; i += 4)
    {
        const __m128 t = MinMaxCurveFormReadsTime(Form) ? NormalizedAge4(age + i) : _mm_setzero_ps();
        // One value per particle is needed, so the first draw of the stream is enough. A form that
        // takes no draw gets zeros.
        const __m128 r = MinMaxCurveFormReadsDraw(Form) ? ParticleRandomFirst4(seeds + i, VelocityModule::kSpeedModifierRandomOffset) : _mm_setzero_ps();
        _mm_storeu_ps(out + i, EvaluateMinMaxCurve4<Form>(curve, t, r));
    }
}

// animatedVelocity += M (x, y, z), the three curves read in x's form with
// draws 1, 2 and 3 of the linear stream.
template <MinMaxCurveForm Form>
void LinearLoop(const MinMaxCurve* curves[3], const ParticleDirectionMatrix& m, ParticleSystemParticles& particles, size_t first, size_t end)
{
    const float* age = particles.agePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    float* out[3] = {particles.animatedVelocity.x.data(), particles.animatedVelocity.y.data(), particles.animatedVelocity.z.data()};
    __m128 column[3][3];
    // The matrix is the same for the whole call, so its coefficients are spread over four lanes
    // once, before the loop.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            column[c][r] = _mm_set1_ps(m.columns[c][r]);
    for (size_t i = first; i < end; i += 4)
    {
        const __m128 t = MinMaxCurveFormReadsTime(Form) ? NormalizedAge4(age + i) : _mm_setzero_ps();
        __m128 draws[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        if constexpr (MinMaxCurveFormReadsDraw(Form))
            ParticleRandom4(seeds + i, VelocityModule::kLinearRandomOffset, 3, draws);
        __m128 v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = EvaluateMinMaxCurve4<Form>(*curves[k], t, draws[k]);
        for (int r = 0; r < 3; ++r)
        {
            // One row of M times v. With v = (0, 2, 0) the particle gains twice column 1.
            const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(column[0][r], v[0]), _mm_mul_ps(column[1][r], v[1])), _mm_mul_ps(column[2][r], v[2]));
            _mm_storeu_ps(out[r] + i, _mm_add_ps(_mm_loadu_ps(out[r] + i), d));
        }
    }
}

// In these states `scalar` is only one end of the range, so a zero there does not mean a zero
// curve: a range from -1 to 0 still moves particles.
bool IsRandomState(const MinMaxCurve& curve)
{
    return curve.minMaxState == kMinMaxCurveTwoCurves || curve.minMaxState == kMinMaxCurveTwoScalars;
}
} // namespace

VelocityModule::VelocityModule(MemLabelId label)
    : ParticleSystemModule(false), x(label), y(label), z(label), orbitalX(label), orbitalY(label), orbitalZ(label), orbitalOffsetX(label),
      orbitalOffsetY(label), orbitalOffsetZ(label), radial(label), speedModifier(label), inWorldSpace(false)
{
    ResetDefaults();
}

void VelocityModule::ResetDefaults()
{
    enabled = false;
    inWorldSpace = false;
    for (MinMaxCurve* curve : {&x, &y, &z, &orbitalX, &orbitalY, &orbitalZ, &orbitalOffsetX, &orbitalOffsetY, &orbitalOffsetZ, &radial})
        curve->Reset(kMinMaxCurveScalar, 0.0f);
    // One leaves the orbital step time as it is; with zero the orbital kernels would drop their
    // displacement.
    speedModifier.Reset(kMinMaxCurveScalar, 1.0f);
}

bool VelocityModule::UsesOrbital() const
{
    return orbitalX.scalar != 0.0f || orbitalY.scalar != 0.0f || orbitalZ.scalar != 0.0f || radial.scalar != 0.0f || IsRandomState(orbitalX);
}

bool VelocityModule::CanSimulateProcedurally() const
{
    if (!enabled)
        return true;
    return x.SupportsClosedForm() && y.SupportsClosedForm() && z.SupportsClosedForm() && orbitalX.scalar == 0.0f && orbitalY.scalar == 0.0f &&
           orbitalZ.scalar == 0.0f && radial.scalar == 0.0f;
}

void VelocityModule::Update(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                            size_t first, size_t end, const float deltaTime[4]) const
{
    // Tested before anything is written, because the three curves are later read in one common
    // form.
    if (x.minMaxState != y.minMaxState || x.minMaxState != z.minMaxState)
    {
        LogRecord record;
        record.message = kParticleVelocityModeMismatchMessage;
        record.mode = kLogModeError;
        EmitLogRecord(record);
        return;
    }
    if (first >= end)
        return;

    // Has to come before the orbital family, which scales its step time by these values.
    if (particles.usesSpeedModifier)
        WithMinMaxCurveForm(SelectMinMaxCurveForm(speedModifier),
                            [&](auto form) { SpeedModifierLoop<decltype(form)::value>(speedModifier, particles, first, end); });

    const bool simulationIsWorld = readOnlyState.moveWithTransform == kParticleSpaceWorld;
    // The modes agree by now, so x's state speaks for y and z as well.
    if (x.scalar != 0.0f || y.scalar != 0.0f || z.scalar != 0.0f || IsRandomState(x))
    {
        ParticleDirectionMatrix m;
        ModuleSpace::GetDirectionMatrix(m, simulationIsWorld, inWorldSpace, state.localToWorld, state.worldToLocal, state.emitterScale);
        const MinMaxCurve* curves[3] = {&x, &y, &z};
        WithMinMaxCurveForm(SelectAxisGroupForm(x, y, z), [&](auto form) { LinearLoop<decltype(form)::value>(curves, m, particles, first, end); });
    }

    if (UsesOrbital())
    {
        // MakeOrbitalSpaceTransforms: the orbit is about the system's local
        // axes, so only a world simulation converts.
        ParticlePositionMatrix out, in;
        // Passing false in place of `inWorldSpace` means that flag affects only the linear curves
        // here.
        ModuleSpace::GetPositionMatrixPair(out, in, simulationIsWorld, false, state.localToWorld, state.worldToLocal);
        UpdateOrbital(orbitalX, orbitalY, orbitalZ, orbitalOffsetX, orbitalOffsetY, orbitalOffsetZ, radial, particles, first, end, out, in, deltaTime);
    }
}

void VelocityModule::UpdateProcedural(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state,
                                      ParticleSystemParticles& particles) const
{
    ApplyIntegratedVelocity(readOnlyState, state, particles);
}
