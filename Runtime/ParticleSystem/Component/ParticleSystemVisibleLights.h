#pragma once

#include "Runtime/ParticleSystem/Modules/LightsModule.h"

// The lights hook's view of the systems a cull sees: the lights module of the
// particle system on each visible particle renderer's game object, in the
// cull's order.
class ParticleSystemVisibleLights final : public ParticleLightsModules
{
public:
    void VisitVisibleLightsModules(const CullResults& results, void (*visit)(const LightsModule&, void*), void* user) override;
};

// Installs the view above (the module's start-up).
void InstallParticleSystemVisibleLights();
