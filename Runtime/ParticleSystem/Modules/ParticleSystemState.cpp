#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"

#include <cstring>

#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"

ParticleSystemState::ParticleSystemState(MemLabelId memoryLabel) : label(memoryLabel)
{
    std::memset(&localToWorld, 0, sizeof(localToWorld));
    std::memset(&worldToLocal, 0, sizeof(worldToLocal));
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
        time -= settings.lengthInSec;
        ++numLoops;
    }
}
