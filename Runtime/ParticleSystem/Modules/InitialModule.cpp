#include "Runtime/ParticleSystem/Modules/InitialModule.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Dynamics/Public/PhysicsInterface.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

InitialModule::InitialModule(MemLabelId label)
    : ParticleSystemModule(true), startLifetime(label), startSpeed(label), startColor(label), startSize(label), startSizeY(label),
      startSizeZ(label), startRotationX(label), startRotationY(label), startRotation(label), gravityModifier(label)
{
    ResetDefaults();
}

void InitialModule::ResetDefaults()
{
    enabled = true;
    startLifetime.Reset(kMinMaxCurveScalar, 5.0f);
    startSpeed.Reset(kMinMaxCurveScalar, 5.0f);
    startColor.Reset(kMinMaxGradientColor);
    startSize.Reset(kMinMaxCurveScalar, 1.0f);
    startSizeY.Reset(kMinMaxCurveScalar, 1.0f);
    startSizeZ.Reset(kMinMaxCurveScalar, 1.0f);
    startRotationX.Reset(kMinMaxCurveScalar, 0.0f);
    startRotationY.Reset(kMinMaxCurveScalar, 0.0f);
    startRotation.Reset(kMinMaxCurveScalar, 0.0f);
    gravityModifier.Reset(kMinMaxCurveScalar, 0.0f);
    randomizeRotationDirection = 0.0f;
    maxNumParticles = 1000;
    size3D = false;
    rotation3D = false;
    emitOverrides = EmitOverrides();
    legacyInheritVelocity = 0.0f;
}

namespace
{
// Random offset of the per-particle gravity modifier.
constexpr uint32_t kGravityModifierRandomOffset = 0xE2B7C3C3u;

// Whether the fallback warning was written in this run; set by whichever
// update thread first needs it.
std::atomic<bool> s_GravityWarningWritten{false};

template <MinMaxCurveForm Form>
void AddRandomGravity(const MinMaxCurve& modifier, ParticleSystemParticles& particles, size_t first, size_t end, float t, const Vector3f& v)
{
    const __m128 time = _mm_set1_ps(t);
    for (size_t i = first; i < end; i += 4)
    {
        const __m128 r = ParticleRandomFirst4(particles.randomSeed.data() + i, kGravityModifierRandomOffset);
        alignas(16) float m[4];
        _mm_store_ps(m, EvaluateMinMaxCurve4<Form>(modifier, time, r));
        const size_t lanes = std::min<size_t>(4, end - i);
        for (size_t k = 0; k < lanes; ++k)
        {
            particles.velocity.x[i + k] += v.x * m[k];
            particles.velocity.y[i + k] += v.y * m[k];
            particles.velocity.z[i + k] += v.z * m[k];
        }
    }
}
} // namespace

const char kParticleGravityFallbackWarning[] =
    "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  of 9.81m/sec/sec for "
    "gravity. Disable stripping in Player Settings to fix this.";

void ResetParticleGravityWarningForTests()
{
    s_GravityWarningWritten.store(false, std::memory_order_relaxed);
}

Vector3f InitialModule::GetGravity() const
{
    if (gravityModifier.scalar == 0.0f)
        return Vector3f::zero;
    if (IPhysics* physics = GetPhysicsInterface())
        return physics->GetGravity();
    if (!s_GravityWarningWritten.exchange(true, std::memory_order_relaxed))
    {
        LogRecord record;
        record.message = kParticleGravityFallbackWarning;
        record.mode = kLogModeScriptingWarning;
        EmitLogRecord(record);
    }
    return Vector3f(0.0f, -9.81f, 0.0f);
}

void InitialModule::Update(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                           size_t first, size_t end, float dt, bool spinModulesEnabled) const
{
    if (first >= end)
        return;
    const Vector3f gravity = GetGravity();
    const float t = state.time / readOnlyState.lengthInSec;
    const bool world = readOnlyState.moveWithTransform == kParticleSpaceWorld;
    const uint16_t mode = gravityModifier.minMaxState;
    if (mode == kMinMaxCurveTwoCurves || mode == kMinMaxCurveTwoScalars)
    {
        Vector3f v = gravity * dt;
        if (!world)
            v = state.worldToSimulationRotation.MultiplyVector3(v);
        switch (SelectMinMaxCurveForm(gravityModifier))
        {
        case kMinMaxCurveFormRandomConstants:
            AddRandomGravity<kMinMaxCurveFormRandomConstants>(gravityModifier, particles, first, end, t, v);
            break;
        case kMinMaxCurveFormRandomPolynomials:
            AddRandomGravity<kMinMaxCurveFormRandomPolynomials>(gravityModifier, particles, first, end, t, v);
            break;
        default:
            AddRandomGravity<kMinMaxCurveFormGeneral>(gravityModifier, particles, first, end, t, v);
            break;
        }
    }
    else if (gravity.x * gravity.x + gravity.y * gravity.y + gravity.z * gravity.z > 1e-8f)
    {
        const float m = gravityModifier.Evaluate(t, 0.0f);
        Vector3f v = gravity * (dt * m);
        if (!world)
            v = state.worldToSimulationRotation.MultiplyVector3(v);
        for (size_t i = first; i < end; ++i)
        {
            particles.velocity.x[i] += v.x;
            particles.velocity.y[i] += v.y;
            particles.velocity.z[i] += v.z;
        }
    }

    for (size_t i = first; i < end; ++i)
    {
        particles.animatedVelocity.x[i] = 0.0f;
        particles.animatedVelocity.y[i] = 0.0f;
        particles.animatedVelocity.z[i] = 0.0f;
    }
    if (particles.usesAngularVelocity && spinModulesEnabled)
        for (size_t i = first; i < end; ++i)
        {
            particles.angularVelocity.z[i] = 0.0f;
            if (particles.uses3DRotation)
            {
                particles.angularVelocity.x[i] = 0.0f;
                particles.angularVelocity.y[i] = 0.0f;
            }
        }
}
