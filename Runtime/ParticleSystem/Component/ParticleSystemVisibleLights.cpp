/*
 * Walks the particle renderers that a cull found visible and passes the lights module of the
 * system beside each one to a callback. The caller's pointer travels through untouched.
 */
#include "Runtime/ParticleSystem/Component/ParticleSystemVisibleLights.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"

void ParticleSystemVisibleLights::VisitVisibleLightsModules(const CullResults& results, void (*visit)(const LightsModule&, void*),
                                                            void* user)
{
    for (BaseRenderer* renderer : results.visibleRenderersByType[kRendererParticleSystem])
    {
        // A missing renderer, game object or system is skipped, so one incomplete entry does not
        // end the walk.
        GameObject* gameObject = renderer != nullptr ? renderer->GetRendererGameObject() : nullptr;
        ParticleSystem* system = gameObject != nullptr ? gameObject->QueryComponent<ParticleSystem>() : nullptr;
        if (system != nullptr)
            visit(system->GetModules().lights, user);
    }
}

void InstallParticleSystemVisibleLights()
{
    // Static, because the seam keeps a pointer to it.
    static ParticleSystemVisibleLights s_View;
    Seam<ParticleLightsModules>::Install(&s_View);
}
