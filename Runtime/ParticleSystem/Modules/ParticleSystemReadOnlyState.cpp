/*
 * Gives the system-wide particle settings their defaults, at construction and on reset, and
 * separately reconciles looping, prewarm and start delay.
 */
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"

ParticleSystemReadOnlyState::ParticleSystemReadOnlyState(MemLabelId label) : startDelay(label)
{
    // The initializer list passes only the memory label to startDelay; the defaults come from
    // here.
    ResetDefaults();
}

void ParticleSystemReadOnlyState::ResetDefaults()
{
    startDelay.Reset(kMinMaxCurveScalar, 0.0f);
    lengthInSec = 5.0f;
    simulationSpeed = 1.0f;
    randomSeed = 0;
    autoRandomSeed = true;
    looping = true;
    prewarm = false;
    playOnAwake = true;
    useUnscaledTime = false;
    useRigidbodyForVelocity = true;
    stopAction = kParticleStopActionNone;
    cullingMode = kParticleCullingAutomatic;
    moveWithTransform = kParticleSpaceLocal;
    scalingMode = kParticleScalingLocal;
    ringBufferMode = 0;
    ringBufferLoopRange = Vector2f(0.0f, 1.0f);
}

void ParticleSystemReadOnlyState::CheckConsistency()
{
    // With looping off, prewarm is dropped and the delay kept; with both on, a delay of 2 becomes
    // constant 0.
    if (!looping)
        prewarm = false;
    if (looping && prewarm)
        startDelay.Reset(kMinMaxCurveScalar, 0.0f);
}
