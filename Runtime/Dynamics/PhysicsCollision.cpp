/*
 * Turns a native collision record into the managed collision object handed to scripts, seen from
 * one of the two sides. Depending on the manager's reuse setting, the object and its contact array
 * are either new for each conversion or taken from strong handles in the scene registry and
 * overwritten. ConvertCollision does the work; the install and remove functions publish and
 * withdraw it at two places, one taking a typed record and one an untyped pointer.
 */
#include "Runtime/Dynamics/PhysicsCollision.h"

#include <algorithm>
#include <cstring>

#include "Host/ManagedRuntime/Array.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/Public/PhysicsInterface.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
using namespace PhysicsCollisionLayout;

// The offset counts from the start of the object itself and nothing checks it, so T and the offset
// must match the managed class's field exactly.
template <class T> T& FieldAt(ScriptingObjectPtr object, size_t offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(object) + offset);
}

// A null native object gives a null reference, as for a collider that has no rigidbody.
ScriptingObjectRef WrapperOf(Object* native)
{
    return native != nullptr ? GetOrCreateScriptingWrapper(native) : ScriptingObjectRef();
}

// Contacts store instance IDs instead of wrappers, so no wrapper is created per contact.
InstanceID InstanceIDOf(const Collider* collider)
{
    return collider != nullptr ? collider->GetInstanceID() : kInstanceIDNone;
}

ScriptingArrayRef NewContactArray(ScriptingClass contactPoint, int32_t length)
{
    return NewScriptingArray(contactPoint, static_cast<uint32_t>(kContactPointSize), length);
}

// The cached object of the registry's holder, made when absent.
ScriptingObjectRef CachedCollision(ScriptingClass collisionClass)
{
    // A reference into the registry, so acquiring the handle below updates the shared holder. The
    // strong handle keeps the object alive between conversions.
    ScriptingObjectHandle& holder = GetPhysicsSceneRegistry().cachedCollision;
    ScriptingObjectRef collision = GetScriptingObjectFromHandle(holder);
    if (collision == nullptr)
    {
        collision = NewScriptingObject(collisionClass);
        holder.AcquireStrong(collision.Get());
    }
    return collision;
}

// The shared contact array: made with max(count, 64) elements when absent,
// replaced by one of exactly `count` elements when shorter.
ScriptingArrayRef SharedContacts(ScriptingClass contactPoint, int32_t count)
{
    ScriptingObjectHandle& holder = GetPhysicsSceneRegistry().cachedContacts;
    ScriptingObjectRef cached = GetScriptingObjectFromHandle(holder);
    ScriptingArrayRef array(static_cast<ScriptingArrayPtr>(cached.Get()));
    if (array == nullptr || GetScriptingArrayLength(array.Get()) < count)
    {
        // For example, a first collision with 10 contacts makes 64 elements, a later one with 70
        // replaces them with 70, and one with 5 then reuses those 70.
        array = NewContactArray(contactPoint, array == nullptr ? std::max(count, kSharedContactsMinimum) : count);
        holder.AcquireStrong(array.Get());
    }
    return array;
}

// Expects an array of at least as many elements as the record has contacts. `side` is 0 or 1 and
// picks which collider counts as "this"; for side 1 the normal is negated so that it fits the
// swapped view.
void WriteContacts(ScriptingArrayPtr array, const PhysicsCollisionRecord& record, int side)
{
    const int other = 1 - side;
    const float normalSign = side == 0 ? 1.0f : -1.0f;
    for (size_t i = 0; i < record.contacts.size(); ++i)
    {
        const PhysicsContactRecord& contact = record.contacts[i];
        // kContactPointSize is the stride here and in NewContactArray; the two must agree or
        // elements would overlap or run past the end.
        unsigned char* element = static_cast<unsigned char*>(ScriptingArrayElementAddress(array, static_cast<int32_t>(i), kContactPointSize));
        const Vector3f normal = contact.normal * normalSign;
        const InstanceID thisCollider = InstanceIDOf(contact.colliders[side]);
        const InstanceID otherCollider = InstanceIDOf(contact.colliders[other]);
        std::memcpy(element + kContactPoint, &contact.point, sizeof(Vector3f));
        std::memcpy(element + kContactNormal, &normal, sizeof(Vector3f));
        std::memcpy(element + kContactThisCollider, &thisCollider, sizeof(int32_t));
        std::memcpy(element + kContactOtherCollider, &otherCollider, sizeof(int32_t));
        std::memcpy(element + kContactSeparation, &contact.separation, sizeof(float));
    }
}

// Adapter for the untyped callback slot: the pointer must really be a PhysicsCollisionRecord,
// since the cast cannot verify it.
ScriptingObjectRef ConvertCollisionArgument(void* record)
{
    return record != nullptr ? ConvertCollision(*static_cast<const PhysicsCollisionRecord*>(record)) : ScriptingObjectRef();
}
} // namespace

ScriptingObjectRef ConvertCollision(const PhysicsCollisionRecord& record)
{
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    // Nothing can be built without both managed classes, so the caller gets a null reference.
    if (classes.collision == nullptr || classes.contactPoint == nullptr)
        return nullptr;
    // A flipped record is told from side 1, so the "other" body and collider are those at index 0;
    // otherwise they are those at index 1.
    const int side = record.flipped != 0 ? 1 : 0;
    const int other = 1 - side;
    const int32_t count = static_cast<int32_t>(record.contacts.size());
    const PhysicsManager* manager = GetPhysicsManager();
    const bool reuse = manager != nullptr && manager->GetReuseCollisionCallbacks();

    // With reuse on, every conversion returns the same object, so the next one overwrites what a
    // script kept from the last.
    ScriptingObjectRef collision = reuse ? CachedCollision(classes.collision) : NewScriptingObject(classes.collision);
    ScriptingArrayRef contacts = reuse ? SharedContacts(classes.contactPoint, count) : NewContactArray(classes.contactPoint, count);
    if (collision == nullptr || contacts == nullptr)
        return nullptr;
    ScriptingObjectPtr object = collision.Get();
    FieldAt<Vector3f>(object, kImpulse) = record.totalImpulse;
    // The sign runs opposite to the normal's: side 0 negates the velocity and keeps the normal,
    // side 1 does the reverse. The impulse above is the same for both sides.
    FieldAt<Vector3f>(object, kRelativeVelocity) = side == 0 ? -record.relativeVelocity : record.relativeVelocity;
    FieldAt<ScriptingObjectRef>(object, kOtherRigidbody) = WrapperOf(record.bodies[other]);
    FieldAt<ScriptingObjectRef>(object, kOtherCollider) = WrapperOf(record.colliders[other]);
    // A shared array can be longer than this collision needs, so the count, not the array length,
    // says how many elements are valid.
    FieldAt<int32_t>(object, kContactCount) = count;
    WriteContacts(contacts.Get(), record, side);
    // Exactly one of the two fields receives the array and the other is set to null, which tells a
    // shared array from an owned one.
    FieldAt<ScriptingArrayRef>(object, kSharedContacts) = reuse ? contacts : ScriptingArrayRef();
    FieldAt<ScriptingArrayRef>(object, kOwnContacts) = reuse ? ScriptingArrayRef() : contacts;
    return collision;
}

void InstallPhysicsScriptingModule()
{
    // Both slots lead to the same conversion, so they are set here and cleared in
    // RemovePhysicsScriptingModule together.
    GetScriptComponentModules().collisionToManaged = &ConvertCollisionArgument;
    GetPhysicsCollisionConversionServices().convert = &ConvertCollision;
}

void RemovePhysicsScriptingModule()
{
    // Clears just the function pointers; the cached object and contact array stay in the
    // registry's handles.
    GetScriptComponentModules().collisionToManaged = nullptr;
    GetPhysicsCollisionConversionServices().convert = nullptr;
}
