#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

// The records a collision message hands to its handler. The engine writes
// them field by field (Runtime/Dynamics/PhysicsCollision.h holds the offsets it
// writes at): one contact point is 36 bytes, and a collision carries its
// points either in an array of its own or in the array the engine shares
// between messages (exactly one of the two is set).
namespace VeltoEngine
{
struct ContactPoint
{
    MANAGED_STRUCT(ContactPoint)

    Vector3 m_Point{0.0f, 0.0f, 0.0f};
    Vector3 m_Normal{0.0f, 0.0f, 0.0f};
    int32_t m_ThisColliderInstanceID = 0;
    int32_t m_OtherColliderInstanceID = 0;
    float m_Separation = 0.0f;
};
static_assert(sizeof(ContactPoint) == 36, "contact points are written element by element as 36 bytes");

class Collision final : public managed::Object
{
    MANAGED_CLASS(Collision, managed::Object)

public:
    using ContactArray = managed::Array<ContactPoint>;

    // The points of this message: the first `m_ContactCount` elements of
    // whichever array is set.
    ContactPoint* GetContactData() const;

    Vector3 m_Impulse{0.0f, 0.0f, 0.0f};
    Vector3 m_RelativeVelocity{0.0f, 0.0f, 0.0f};
    managed::Ref<Rigidbody> m_OtherRigidbody;
    managed::Ref<Collider> m_OtherCollider;
    int32_t m_ContactCount = 0;
    managed::Ref<ContactArray> m_SharedContacts;
    managed::Ref<ContactArray> m_OwnContacts;
};
} // namespace VeltoEngine
