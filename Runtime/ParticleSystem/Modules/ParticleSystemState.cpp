/*
 * Starts a system's playback state with identity frames and an inverted, empty bounding box, and
 * moves its cycle clock on step by step.
 */
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"

#include <limits>

#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"

ParticleSystemState::ParticleSystemState(MemLabelId memoryLabel)
    : proceduralQueue(memoryLabel), localToWorld(Matrix4x4f::identity), worldToLocal(Matrix4x4f::identity), emitterScale(1.0f, 1.0f, 1.0f),
      collisionQueryData(memoryLabel),
      boundsMin(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::infinity()),
      boundsMax(-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()),
      label(memoryLabel)
{
}

void ParticleSystemState::AdvanceCycle(float dt, const ParticleSystemReadOnlyState& settings)
{
    time += dt;
    if (!settings.looping)
    {
        if (time > settings.lengthInSec)
            time = settings.lengthInSec;
    }
    else if (time > settings.lengthInSec)
    {
        // The remainder carries over: with length 5, time 4.9 and a step of 0.2 give 0.1 and one
        // more loop. A time exactly at the length has not wrapped yet.
        time -= settings.lengthInSec;
        ++numLoops;
    }
}
