/*
 * Builds the managed object that scripts receive for one 2D collision and fills its fields by byte
 * offset. Create first has PhysicsManager2D work out the contact points, then obtains an object
 * and a contact array, either through the two held handles or newly made, and only then writes
 * into them. Native and managed layouts must therefore agree byte for byte. Release empties the
 * handles, after which the next reusing Create starts again with new objects.
 */
#include "Modules/Physics2D/ManagedCollision2D.h"

#include <algorithm>
#include <cstring>

#include "Host/ManagedRuntime/Array.h"

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
using namespace Collision2DLayout;
static_assert(sizeof(ContactPoint2D) == kContactPointSize, "contact points are copied element by element");

// The offset counts from the start of the object, header included, so T has to match the managed
// field at that place.
template <class T> T& FieldAt(ScriptingObjectPtr object, size_t offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(object) + offset);
}

ScriptingArrayRef NewContactArray(ScriptingClass contactPoint, int32_t length)
{
    return NewScriptingArray(contactPoint, static_cast<uint32_t>(kContactPointSize), length);
}
} // namespace

ScriptingObjectRef ManagedCollision2D::Create(const CollisionRecord2D& record, bool reuse)
{
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    if (classes.collision2D == nullptr || classes.contactPoint2D == nullptr)
        return nullptr;

    dynamic_array<ContactPoint2D> points(kMemTempAlloc);
    Vector2f relativeVelocity;
    PhysicsManager2D::FillContactPoints(record, points, relativeVelocity);
    const int32_t count = static_cast<int32_t>(points.size());

    ScriptingObjectRef collision;
    ScriptingArrayRef contacts;
    if (reuse)
    {
        collision = GetScriptingObjectFromHandle(m_Collision);
        if (collision == nullptr)
        {
            collision = NewScriptingObject(classes.collision2D);
            if (collision != nullptr)
                m_Collision.AcquireStrong(collision.Get());
        }
        ScriptingObjectRef held = GetScriptingObjectFromHandle(m_Contacts);
        contacts = ScriptingArrayRef(static_cast<ScriptingArrayPtr>(held.Get()));
        // With no array held yet, 3 points give one of 128 elements; a later message with 200
        // points replaces it by one of exactly 200, which a message with 150 then reuses.
        if (contacts == nullptr || GetScriptingArrayLength(contacts.Get()) < count)
        {
            const bool existed = contacts != nullptr;
            m_Contacts.Release();
            contacts = NewContactArray(classes.contactPoint2D, existed ? count : std::max(count, kMinimumReusedContacts));
            if (contacts != nullptr)
                m_Contacts.AcquireStrong(contacts.Get());
        }
    }
    else
    {
        collision = NewScriptingObject(classes.collision2D);
        contacts = NewContactArray(classes.contactPoint2D, count);
    }
    // When an allocation fails its handle stays empty, so the next reusing call tries again.
    if (collision == nullptr || contacts == nullptr)
        return nullptr;

    for (int32_t i = 0; i < count; ++i)
        std::memcpy(ScriptingArrayElementAddress(contacts.Get(), i, kContactPointSize), &points[i], kContactPointSize);

    // The ids as FillContactPoints found them; a record without points
    // still names its colliders and bodies.
    ContactPoint2D ids{};
    if (count > 0)
        ids = points[0];
    else
    {
        // Seen from the second collider, its own id goes to collider and the first one's to
        // otherCollider. A current collider that is not the second is treated as the first.
        const bool ownIsSecond = record.currentCollider == record.secondCollider;
        auto idOf = [](const Collider2D* collider) { return collider != nullptr ? collider->GetInstanceID() : kInstanceIDNone; };
        auto bodyOf = [](const Rigidbody2D* body) { return body != nullptr ? body->GetInstanceID() : kInstanceIDNone; };
        ids.otherCollider = idOf(ownIsSecond ? record.firstCollider : record.secondCollider);
        ids.collider = idOf(ownIsSecond ? record.secondCollider : record.firstCollider);
        ids.otherRigidbody = bodyOf(ownIsSecond ? record.firstRigidbody : record.secondRigidbody);
        ids.rigidbody = bodyOf(ownIsSecond ? record.secondRigidbody : record.firstRigidbody);
    }
    // The raw pointer is taken after the last allocation of this call, while collision still holds
    // the object.
    ScriptingObjectPtr object = collision.Get();
    FieldAt<InstanceID>(object, kOtherCollider) = ids.otherCollider;
    FieldAt<InstanceID>(object, kCollider) = ids.collider;
    FieldAt<InstanceID>(object, kOtherRigidbody) = ids.otherRigidbody;
    FieldAt<InstanceID>(object, kRigidbody) = ids.rigidbody;
    FieldAt<Vector2f>(object, kRelativeVelocity) = relativeVelocity;
    FieldAt<int32_t>(object, kEnabled) = record.enabled;
    // A reused array can be longer than the count, so readers must stop at this number.
    FieldAt<int32_t>(object, kContactCount) = count;
    // Both fields are written each time, so one holds the array and the other is null.
    FieldAt<ScriptingArrayRef>(object, kReusedContacts) = reuse ? contacts : ScriptingArrayRef();
    FieldAt<ScriptingArrayRef>(object, kFreshContacts) = reuse ? ScriptingArrayRef() : contacts;
    return collision;
}

void ManagedCollision2D::Release()
{
    m_Collision.Release();
    m_Contacts.Release();
}
