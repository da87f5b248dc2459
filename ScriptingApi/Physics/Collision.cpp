/*
 * Describes the two collision records to the managed runtime by name, binding each listed field to
 * its C++ member, and picks the array from which a message's contact points are read.
 */
#include "ScriptingApi/Physics/Collision.h"

#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"
#include "ScriptingApi/Physics/PhysicsModule.h"

namespace VeltoEngine
{
void ContactPoint::Describe(managed::ClassBuilder<ContactPoint>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "ContactPoint", kPhysicsModuleAssembly);
    d.Field("m_Point", &ContactPoint::m_Point, kFieldAssembly);
    d.Field("m_Normal", &ContactPoint::m_Normal, kFieldAssembly);
    d.Field("m_ThisColliderInstanceID", &ContactPoint::m_ThisColliderInstanceID, kFieldAssembly);
    d.Field("m_OtherColliderInstanceID", &ContactPoint::m_OtherColliderInstanceID, kFieldAssembly);
    d.Field("m_Separation", &ContactPoint::m_Separation, kFieldAssembly);
}
MANAGED_CLASS_DEFINE(ContactPoint)

void Collision::Describe(managed::ClassBuilder<Collision>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Collision", kPhysicsModuleAssembly);
    d.Field("m_Impulse", &Collision::m_Impulse, kFieldAssembly);
    d.Field("m_RelativeVelocity", &Collision::m_RelativeVelocity, kFieldAssembly);
    d.Field("m_OtherRigidbody", &Collision::m_OtherRigidbody, kFieldAssembly);
    d.Field("m_OtherCollider", &Collision::m_OtherCollider, kFieldAssembly);
    d.Field("m_ContactCount", &Collision::m_ContactCount, kFieldAssembly);
    d.Field("m_SharedContacts", &Collision::m_SharedContacts, kFieldAssembly);
    d.Field("m_OwnContacts", &Collision::m_OwnContacts, kFieldAssembly);
}
MANAGED_CLASS_DEFINE(Collision)

ContactPoint* Collision::GetContactData() const
{
    // The shared array wins when it is set, otherwise the collision's own array is used, and with
    // neither set the result is null. Binding a const reference avoids making another Ref. The
    // returned pointer addresses element 0 and carries no length, so a reader has to stop at
    // m_ContactCount.
    const managed::Ref<ContactArray>& array = m_SharedContacts ? m_SharedContacts : m_OwnContacts;
    return array ? array->Data() : nullptr;
}
} // namespace VeltoEngine
