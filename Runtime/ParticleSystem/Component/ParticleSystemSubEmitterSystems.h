#pragma once

#include "Runtime/ParticleSystem/Modules/SubModule.h"

// The sub-emitter module's view of the systems it drives: particle system
// components found by instance id.
class ParticleSystemSubEmitterSystems final : public ParticleSubEmitterSystems
{
public:
    ParticleSystem* Resolve(InstanceID instanceID) override;
    bool IsGameObjectActiveSelf(const ParticleSystem& system) override;
    const ParticleSystemReadOnlyState& GetMainSettings(const ParticleSystem& system) override;
    const EmissionModule& GetEmission(const ParticleSystem& system) override;
};

// Installs the view above (the module's start-up).
void InstallParticleSubEmitterSystems();
