/*
 * Lets the sub-emitter module reach particle system components through an interface it owns,
 * without knowing the component class. An instance ID is resolved first, and the resulting system
 * is then passed to the other queries.
 */
#include "Runtime/ParticleSystem/Component/ParticleSystemSubEmitterSystems.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"

ParticleSystem* ParticleSystemSubEmitterSystems::Resolve(InstanceID instanceID)
{
    // Both an empty ID and an ID of some other object type end as null, so callers need one check.
    Object* object = instanceID == kInstanceIDNone ? nullptr : InstanceIDToObjectUnchecked(instanceID);
    return object != nullptr && object->IsDerivedFrom<ParticleSystem>() ? static_cast<ParticleSystem*>(object) : nullptr;
}

bool ParticleSystemSubEmitterSystems::IsGameObjectActiveSelf(const ParticleSystem& system)
{
    const GameObject* gameObject = system.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsSelfActive();
}

const ParticleSystemReadOnlyState& ParticleSystemSubEmitterSystems::GetMainSettings(const ParticleSystem& system)
{
    return system.GetReadOnlyState();
}

const EmissionModule& ParticleSystemSubEmitterSystems::GetEmission(const ParticleSystem& system)
{
    return system.GetModules().emission;
}

void InstallParticleSubEmitterSystems()
{
    // Static, because the seam keeps a pointer to it.
    static ParticleSystemSubEmitterSystems systems;
    Seam<ParticleSubEmitterSystems>::Install(&systems);
}
