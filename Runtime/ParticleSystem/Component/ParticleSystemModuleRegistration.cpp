#include "Runtime/ParticleSystem/Component/ParticleSystemModuleRegistration.h"

#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemSubEmitterSystems.h"

void RegisterParticleSystemComponentModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("ParticleSystem", &ParticleSystem::InitializeModule, &ParticleSystem::ShutdownModule);
    registration.AddClass(&RegisterClass_ParticleSystem);
    registration.FillSeam(&InstallParticleSubEmitterSystems);
    registration.JoinPlayerLoopSystem("PreLateUpdate/ParticleSystemBeginUpdateAll", &ParticleSystem::BeginUpdateAll);
    registration.JoinPlayerLoopSystem("PostLateUpdate/ParticleSystemEndUpdateAll", &ParticleSystem::EndUpdateAll);
}
