#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Transform/Transform.h"

// What a system does while its renderer is not visible (`cullingMode`).
enum ParticleSystemCullingMode : int32_t
{
    kParticleCullingAutomatic = 0,       // paused only when looping and the closed-form evaluation can catch up
    kParticleCullingPauseAndCatchUp = 1, // paused; simulates the missed time when visible again
    kParticleCullingPause = 2,           // paused; resumes without catching up
    kParticleCullingAlwaysSimulate = 3,  // never paused
};

// How the transform's scale reaches the particles (`scalingMode`).
enum ParticleSystemScalingMode : int32_t
{
    kParticleScalingHierarchy = 0, // the whole hierarchy's scale
    kParticleScalingLocal = 1,     // the transform's own local scale only
    kParticleScalingShape = 2,     // the scale applies to the emission shape only
};

// What happens when a system stops (`stopAction`).
enum ParticleSystemStopAction : int32_t
{
    kParticleStopActionNone = 0,
    kParticleStopActionDisable = 1,  // the game object is deactivated
    kParticleStopActionDestroy = 2,  // the game object is destroyed
    kParticleStopActionCallback = 3, // "OnParticleSystemStopped" is sent to the game object
};

// The simulation space (`moveWithTransform`).
enum ParticleSystemSimulationSpace : int32_t
{
    kParticleSpaceLocal = 0,  // moves with the own transform
    kParticleSpaceWorld = 1,
    kParticleSpaceCustom = 2, // moves with `moveWithCustomTransform`
};

// The system-wide settings saved with the component. Its fields are the
// component's own: the component transfers them inline, before its modules,
// under its own version (6), which the old-data conversions below read.
class ParticleSystemReadOnlyState : public IParticleSystemProperties
{
public:
    explicit ParticleSystemReadOnlyState(MemLabelId label);

    void ResetDefaults() override;
    // Prewarm only with looping; a prewarmed looping system has no start delay.
    void CheckConsistency();

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    MinMaxCurve startDelay;
    float lengthInSec;
    float simulationSpeed;
    uint32_t randomSeed = 0;
    bool autoRandomSeed;
    bool looping;
    bool prewarm;
    bool playOnAwake;
    bool useUnscaledTime;
    bool useRigidbodyForVelocity;
    int32_t stopAction;
    int32_t cullingMode;
    int32_t moveWithTransform;
    int32_t scalingMode;
    PPtr<Transform> moveWithCustomTransform;
    int32_t ringBufferMode;
    Vector2f ringBufferLoopRange;
};

template <class TransferFunction> void ParticleSystemReadOnlyState::Transfer(TransferFunction& transfer)
{
    TransferFloat(transfer, lengthInSec, "lengthInSec", FloatClamp::kCycleLength);
    TransferFloat(transfer, simulationSpeed, "simulationSpeed", FloatClamp::kSimulationSpeed);
    TransferInt(transfer, stopAction, "stopAction", IntClamp::kZeroToThree);
    TransferInt(transfer, cullingMode, "cullingMode", IntClamp::kZeroToThree);
    TransferInt(transfer, ringBufferMode, "ringBufferMode", IntClamp::kZeroToTwo);
    transfer.Transfer(ringBufferLoopRange, "ringBufferLoopRange");
    ringBufferLoopRange.x = ClampFloat(ringBufferLoopRange.x, FloatClamp::kUnit);
    ringBufferLoopRange.y = ClampFloat(ringBufferLoopRange.y, FloatClamp::kUnit);
    transfer.Transfer(looping, "looping");
    transfer.Transfer(prewarm, "prewarm");
    transfer.Transfer(playOnAwake, "playOnAwake");
    transfer.Transfer(useUnscaledTime, "useUnscaledTime");
    transfer.Transfer(autoRandomSeed, "autoRandomSeed");
    transfer.Transfer(useRigidbodyForVelocity, "useRigidbodyForVelocity");
    transfer.Align();

    // Version 1 stored the start delay as a float.
    if (transfer.IsStoredVersionAtMost(1))
    {
        float delay = 0.0f;
        transfer.Transfer(delay, "startDelay");
        if (transfer.DidReadLastField())
            startDelay.Reset(kMinMaxCurveScalar, delay);
        ClampScalars(startDelay, MinMaxCurveClamp::kNonNegative);
    }
    else
        TransferMinMaxCurve(transfer, startDelay, "startDelay", MinMaxCurveClamp::kNonNegative);
    transfer.Align();

    // Up to version 4 the space was a bool: true moved with the transform.
    if (transfer.IsStoredVersionAtMost(4))
    {
        bool movesWithTransform = false;
        transfer.Transfer(movesWithTransform, "moveWithTransform");
        if (transfer.DidReadLastField())
            moveWithTransform = movesWithTransform ? kParticleSpaceLocal : kParticleSpaceWorld;
    }
    else
        transfer.Transfer(moveWithTransform, "moveWithTransform");
    moveWithTransform = ClampInt(moveWithTransform, IntClamp::kZeroToTwo);
    transfer.Align();

    transfer.Transfer(moveWithCustomTransform, "moveWithCustomTransform");
    if (transfer.IsStoredVersionAtMost(1))
        scalingMode = kParticleScalingShape;
    else
        transfer.Transfer(scalingMode, "scalingMode");
    scalingMode = ClampInt(scalingMode, IntClamp::kZeroToTwo);

    // The stored seed counts only with automatic seeding off: 0 is written in
    // its place and a value read is dropped. Up to version 3 there was no
    // automatic flag and a stored 0 meant a fresh seed.
    int32_t seed = autoRandomSeed ? 0 : static_cast<int32_t>(randomSeed);
    transfer.Transfer(seed, "randomSeed");
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.IsStoredVersionAtMost(3))
        {
            if (!transfer.DidReadLastField())
                seed = 0;
            randomSeed = static_cast<uint32_t>(seed);
            autoRandomSeed = seed == 0;
        }
        else if (!autoRandomSeed && transfer.DidReadLastField())
            randomSeed = static_cast<uint32_t>(seed);
    }
}
