/*
 * Enters the particle system into the engine's module registration: class, start-up and shut-down,
 * the installers for the sub-emitter, light and culling hooks, the reset for a new scene and the
 * two loop steps. One function makes all the entries, and a local installer assigns the hook
 * through which culling syncs the particle systems.
 */
#include "Runtime/ParticleSystem/Component/ParticleSystemModuleRegistration.h"

#include "Runtime/Camera/SceneCulling/SceneCulling.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemSubEmitterSystems.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemVisibleLights.h"

namespace
{
// Culling completes the particle updates before the renderers' data is refreshed.
void InstallParticleSystemCullingSync()
{
    GetSceneCullingServices().syncParticleSystems = &ParticleSystem::SyncAllSystems;
}
} // namespace

void RegisterParticleSystemComponentModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("ParticleSystem", &ParticleSystem::InitializeModule, &ParticleSystem::ShutdownModule);
    registration.AddClass(VELTO_MODULE_CLASS(ParticleSystem));
    registration.FillSeam(&InstallParticleSubEmitterSystems);
    registration.FillSeam(&InstallParticleSystemVisibleLights);
    registration.FillSeam(&InstallParticleSystemCullingSync);
    registration.AtNewSceneReset(&ParticleSystem::ResetForNewScene);
    // The update is begun in one loop phase and ended in a later one.
    registration.JoinPlayerLoopSystem("PreLateUpdate/ParticleSystemBeginUpdateAll", &ParticleSystem::BeginUpdateAll);
    registration.JoinPlayerLoopSystem("PostLateUpdate/ParticleSystemEndUpdateAll", &ParticleSystem::EndUpdateAll);
}
