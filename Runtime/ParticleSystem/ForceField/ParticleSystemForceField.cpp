/*
 * Connects force-field components to the particle runtime, both as scene objects and as sources of
 * settings. While the runtime's list exists, AddToManager and RemoveFromManager keep a field's
 * entry in it, at most once. The external forces reach a field through the installed s_Components
 * view: an id is resolved to a field, then its game object, enabled flag and parameter slot are
 * asked for. The field owns one reference to its parameter block, and replacing the block always
 * gives that reference up.
 */
#include "Runtime/ParticleSystem/ForceField/ParticleSystemForceField.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleForceFields.h"

VELTO_IMPLEMENT_OBJECT_CLASS(ParticleSystemForceField, ParticleSystemForceField::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(ParticleSystemForceField)
VELTO_IMPLEMENT_OBJECT_JSON_READ(ParticleSystemForceField)

namespace
{
// What the external forces ask of the components.
class ForceFieldComponents final : public ParticleForceFieldComponents
{
public:
    ParticleSystemForceField* Resolve(InstanceID id) override
    {
        // An id may name no object or an object of another class, so the type is tested before the
        // cast; both cases give null.
        Object* object = id == kInstanceIDNone ? nullptr : InstanceIDToObjectUnchecked(id);
        return object != nullptr && object->IsDerivedFrom<ParticleSystemForceField>() ? static_cast<ParticleSystemForceField*>(object)
                                                                                       : nullptr;
    }
    GameObject* GetGameObject(ParticleSystemForceField& field) override { return field.GetGameObjectPtr(); }
    bool GetEnabled(ParticleSystemForceField& field) override { return field.GetEnabled(); }
    ForceFieldParameters** GetParametersSlot(ParticleSystemForceField& field) override { return field.GetParametersSlot(); }
};

ForceFieldComponents s_Components;

void InstallForceFieldComponents()
{
    Seam<ParticleForceFieldComponents>::Install(&s_Components);
}

void RemoveForceFieldComponents()
{
    Seam<ParticleForceFieldComponents>::Install(nullptr);
}
} // namespace

ParticleSystemForceField::ParticleSystemForceField(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Parameters(ForceFieldParameters::Create(kMemParticles))
{
}

ParticleSystemForceField::~ParticleSystemForceField()
{
    m_Parameters->Release();
}

ForceFieldParameters& ParticleSystemForceField::EditParameters()
{
    // A count of 1 means the field is the only holder and can write in place. At 2, say with one
    // update holding the block, the copy is made before the field's reference is released.
    if (m_Parameters->GetReferenceCount() != 1)
    {
        ForceFieldParameters* copy = ForceFieldParameters::Copy(*m_Parameters);
        m_Parameters->Release();
        m_Parameters = copy;
    }
    return *m_Parameters;
}

void ParticleSystemForceField::Reset()
{
    Super::Reset();
    // Defaults go into a new block instead of over the old one, so a holder of the old block sees
    // no change.
    ForceFieldParameters* fresh = ForceFieldParameters::Create(kMemParticles);
    m_Parameters->Release();
    m_Parameters = fresh;
}

void ParticleSystemForceField::AddToManager()
{
    ParticleForceFieldList* fields = ParticleForceFields::Get();
    if (fields != nullptr && std::find(fields->begin(), fields->end(), this) == fields->end())
        fields->push_back(this);
}

void ParticleSystemForceField::RemoveFromManager()
{
    ParticleForceFieldList* fields = ParticleForceFields::Get();
    if (fields == nullptr)
        return;
    // Leaving without having joined is harmless: nothing is found and nothing erased.
    auto found = std::find(fields->begin(), fields->end(), this);
    if (found != fields->end())
        fields->erase(found);
}

void RegisterForceFieldModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("ParticleSystem", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(ParticleSystemForceField));
    registration.FillSeam(&InstallForceFieldComponents);
    registration.AtShutdown(&RemoveForceFieldComponents);
}
