#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
class ParticleSystemState;

// Adjustments of one emission call: a sub-emitter birth passes the parent
// particle's inherited properties through them. Never saved.
struct EmitOverrides
{
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255); // multiplies the start colour
    Vector3f sizeScale = Vector3f(1.0f, 1.0f, 1.0f);      // multiplies the start size per axis
    Vector3f rotationOffset = Vector3f(0.0f, 0.0f, 0.0f); // radians, added before the direction sign
    Vector3f axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f);
    float lifetimeScale = 1.0f;
    // The normalized emission time at which the start curves are read;
    // infinity: the times the caller passes.
    float time = std::numeric_limits<float>::infinity();
    float trailValue = 0.0f;
};

// Particles one emission step of the closed-form evaluation produces.
struct ParticleEmissionBatch
{
    float cycleTime;    // the step's cycle time
    float baseAge;      // from the nominal birth to the end of the step
    uint32_t firstIndex; // of the first particle within the emission
    float spacing;      // between consecutive births
    uint32_t spacedCount;
    uint32_t count;
};

// The main module: the values every particle starts with, the gravity
// modifier and the limit on live particles. Always enabled when loaded
// without the flag; the component runs its steps whatever the flag says.
class InitialModule : public ParticleSystemModule
{
public:
    explicit InitialModule(MemLabelId label);

    void ResetDefaults() override;
    // Generator k from randomSeed + 367k.
    void SetSeed(uint32_t randomSeed) { random.SetSeed(randomSeed); }
    // Back to the defaults after an emission call that set them.
    void ResetEmitOverrides() { emitOverrides = EmitOverrides(); }

    // The gravity the modifier scales: zero when the modifier's scalar is 0, else the
    // physics module's gravity, or (0, -9.81, 0) with a warning written once
    // per run when there is none.
    Vector3f GetGravity() const;
    // The first per-step update over [first, end): gravity times the modifier
    // into `velocity` (taken into the simulation space unless it is world),
    // `animatedVelocity` cleared, and `angularVelocity` cleared when a spin
    // module sets it afresh each step.
    void Update(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t first, size_t end, float dt, bool spinModulesEnabled) const;

    // Start values of the particles from first up to the storage's count
    // (set by the caller), in groups of four, with the emission overrides:
    // seed, position and direction, lifetime, sizes, rotations, colour, and
    // the other channels cleared. times: the groups' normalized emission
    // times, used while the override time is infinite. The draw order is
    // part of the behaviour.
    void InitializeWithOverrides(ParticleSystemParticles& particles, const Vector3f& position, const Vector3f& direction, size_t first,
                                 const float times[4]);
    // The same over [first, end) with one normalized emission time per slot:
    // slotTimes[j] for slot first + j (count rounded up to four entries).
    void InitializeRange(ParticleSystemParticles& particles, const Vector3f& position, const Vector3f& direction, size_t first, size_t end,
                         const float* slotTimes);

    // The closed form: appends the batch's particles at the end of the
    // storage (growing it to hold whole groups), each group of four unless
    // all four are already dead at the end of the step,
    // from the emitter frame's translation and z axis (the identity outside
    // world space) with the emitter velocity as initial velocity.
    void InitializeBatch(const ParticleSystemReadOnlyState& readOnlyState, ParticleSystemParticles& particles, const Matrix4x4f& emitterFrame,
                         const Vector3f& emitterVelocity, const ParticleEmissionBatch& batch);

    static const char* GetTypeString() { return "InitialModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    MinMaxCurve gravityModifier;
    // Share of particles whose start rotation and spin run the other way.
    float randomizeRotationDirection;
    int32_t maxNumParticles;
    bool size3D;
    bool rotation3D;

    // Run time: the generators of every start value, lane k for particle k of
    // each group of four; reset only by seeding.
    Rand4 random;
    EmitOverrides emitOverrides;
    // "inheritVelocity" of version-1 data, which the component hands to the
    // inherit-velocity module after the load.
    float legacyInheritVelocity = 0.0f;

private:
    // [first, count), group g reading its four times at times + stride * g.
    void InitializeSlots(ParticleSystemParticles& particles, const Vector3f& position, const Vector3f& direction, size_t first, size_t count,
                         const float* times, size_t timeStride);
};

// The text written when gravity falls back to its default.
extern const char kParticleGravityFallbackWarning[];
// Lets the next fallback write its warning again (tests only).
void ResetParticleGravityWarningForTests();

template <class TransferFunction> void InitialModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    TransferEnabledForcedOn(transfer);
    TransferMinMaxCurve(transfer, startLifetime, "startLifetime", MinMaxCurveClamp::kLifetime);
    TransferMinMaxCurve(transfer, startSpeed, "startSpeed", MinMaxCurveClamp::kSigned);
    TransferMinMaxGradient(transfer, startColor, "startColor");
    TransferMinMaxCurve(transfer, startSize, "startSize", MinMaxCurveClamp::kSize);
    TransferMinMaxCurve(transfer, startSizeY, "startSizeY", MinMaxCurveClamp::kSize);
    TransferMinMaxCurve(transfer, startSizeZ, "startSizeZ", MinMaxCurveClamp::kSize);
    TransferMinMaxCurve(transfer, startRotationX, "startRotationX", MinMaxCurveClamp::kAngle);
    TransferMinMaxCurve(transfer, startRotationY, "startRotationY", MinMaxCurveClamp::kAngle);
    TransferMinMaxCurve(transfer, startRotation, "startRotation", MinMaxCurveClamp::kAngle);
    TransferFloat(transfer, randomizeRotationDirection, "randomizeRotationDirection", FloatClamp::kUnit);
    TransferInt(transfer, maxNumParticles, "maxNumParticles", IntClamp::kNonNegative);
    transfer.Transfer(size3D, "size3D");
    transfer.Transfer(rotation3D, "rotation3D");
    transfer.Align();

    if (transfer.IsStoredVersionAtMost(1))
        transfer.Transfer(legacyInheritVelocity, "inheritVelocity");
    // Up to version 2 the gravity modifier was a plain float.
    if (transfer.IsStoredVersionAtMost(2))
    {
        float modifier = 0.0f;
        transfer.Transfer(modifier, "gravityModifier");
        gravityModifier.Reset(kMinMaxCurveScalar, modifier);
        ClampScalars(gravityModifier, MinMaxCurveClamp::kSigned);
    }
    else
        TransferMinMaxCurve(transfer, gravityModifier, "gravityModifier", MinMaxCurveClamp::kSigned);
}
