/*
 * Holds a surface's friction and bounce values and mirrors them into a kit material. Loading
 * creates the kit material once the kit is up and then writes the values; a material that is the
 * project default also writes them into the kit's first material. Reset and the setters change
 * only this object's fields, so new values reach the kit at the next awake or explicit apply.
 */
#include "Runtime/Dynamics/PhysicMaterial.h"

#include <algorithm>

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldRenamingTable.h"

namespace
{
// One step below the largest finite float.
constexpr float kMaxKitFriction = 3.4028232e38f;

// Takes -1 to 0, keeps 0.6, and takes infinity to kMaxKitFriction, so the kit gets a finite
// number.
float ClampFriction(float value)
{
    return std::min(std::max(value, 0.0f), kMaxKitFriction);
}

// Takes 1.5 to 1 and -0.2 to 0.
float ClampBounciness(float value)
{
    return std::min(std::max(value, 0.0f), 1.0f);
}
} // namespace

PhysicMaterial::PhysicMaterial(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

PhysicMaterial::~PhysicMaterial()
{
    // Does nothing if PrepareForDestruction has already run, since that leaves the pointer null.
    ReleaseKitMaterial();
}

void PhysicMaterial::InitializeClass()
{
    // Maps the field name "bouncyness" to the "bounciness" that Transfer uses.
    RegisterFieldRenaming("PhysicMaterial", "bouncyness", "bounciness");
}

template <class TransferFunction> void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction");
    transfer.Transfer(m_StaticFriction, "staticFriction");
    transfer.Transfer(m_Bounciness, "bounciness");
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
}
VELTO_IMPLEMENT_OBJECT_TRANSFER(PhysicMaterial)

void PhysicMaterial::ApplyToKitMaterial(physkit::Material* material) const
{
    if (material == nullptr)
        material = m_KitMaterial;
    if (material == nullptr)
        return;
    material->SetDynamicFriction(ClampFriction(m_DynamicFriction));
    material->SetStaticFriction(ClampFriction(m_StaticFriction));
    material->SetRestitution(ClampBounciness(m_Bounciness));
    // The stored integers are cast straight to the kit's enumerators, so the two numberings must
    // stay equal.
    material->SetFrictionCombineMode(static_cast<physkit::CombineMode>(m_FrictionCombine));
    material->SetRestitutionCombineMode(static_cast<physkit::CombineMode>(m_BounceCombine));
}

void PhysicMaterial::ApplyToKitDefault() const
{
    physkit::Physics* physics = GetKitPhysics();
    physkit::Material* first = nullptr;
    // The count must be checked: with no kit material `first` stays null, and ApplyToKitMaterial
    // would then fall back to this object's own material.
    if (physics != nullptr && physics->GetMaterials(&first, 1) != 0)
        ApplyToKitMaterial(first);
}

void PhysicMaterial::ReleaseKitMaterial()
{
    if (m_KitMaterial != nullptr)
        m_KitMaterial->Release();
    // Nulling makes a second release harmless and lets a later awake create a new kit material.
    m_KitMaterial = nullptr;
}

void PhysicMaterial::PrepareForDestruction()
{
    ReleaseKitMaterial();
    NamedObject::PrepareForDestruction();
}

void PhysicMaterial::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    physkit::Physics* physics = GetKitPhysics();
    // A repeated awake keeps the existing kit material and only rewrites its values below.
    if (m_KitMaterial == nullptr && physics != nullptr)
    {
        // The kit takes static friction before dynamic, the reverse of the order in Transfer.
        m_KitMaterial = physics->CreateMaterial(ClampFriction(m_StaticFriction), ClampFriction(m_DynamicFriction), ClampBounciness(m_Bounciness));
        if (m_KitMaterial == nullptr)
            ErrorStringObject("Could not create Material. Maybe you have too many materials in your scene. Only 65535 are allowed.",
                              GetInstanceID());
    }
    // Needed even right after creation, because the combine modes are not creation arguments.
    // After a failed creation it does nothing.
    ApplyToKitMaterial();
    const PhysicsManager* manager = GetPhysicsManager();
    if (manager != nullptr && manager->GetDefaultMaterial() == this)
        ApplyToKitDefault();
}

void PhysicMaterial::Reset()
{
    NamedObject::Reset();
    const PhysicsManager* manager = GetPhysicsManager();
    const PhysicMaterial* source = manager != nullptr ? manager->GetDefaultMaterial() : nullptr;
    // The default material cannot copy from itself, so it takes the constants below, as does any
    // material when there is no default.
    if (source != nullptr && source != this)
    {
        const core::string name = core::string(source->GetName()) + " (Instance)";
        SetName(name.c_str());
        // Only the values are copied; m_KitMaterial is left alone, so two materials never share
        // and release the same kit object.
        m_FrictionCombine = source->m_FrictionCombine;
        m_BounceCombine = source->m_BounceCombine;
        m_DynamicFriction = source->m_DynamicFriction;
        m_StaticFriction = source->m_StaticFriction;
        m_Bounciness = source->m_Bounciness;
        return;
    }
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
    m_DynamicFriction = 0.6f;
    m_StaticFriction = 0.6f;
    m_Bounciness = 0.0f;
}
