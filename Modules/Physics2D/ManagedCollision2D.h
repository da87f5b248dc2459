#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Scripting/ScriptingTypes.h"

struct CollisionRecord2D;

// The managed records of a 2D collision message, written by offset: the
// managed 2D physics module holds its classes to these layouts (its tests
// check them).
namespace Collision2DLayout
{
// VeltoEngine.Collision2D, after the object header.
constexpr size_t kOtherCollider = 16;
constexpr size_t kCollider = 20;
constexpr size_t kOtherRigidbody = 24;
constexpr size_t kRigidbody = 28;
constexpr size_t kRelativeVelocity = 32;
constexpr size_t kEnabled = 40;
constexpr size_t kContactCount = 44;
constexpr size_t kReusedContacts = 48;
constexpr size_t kFreshContacts = 56;
// VeltoEngine.ContactPoint2D, an array element of 56 bytes (the native
// ContactPoint2D's layout).
constexpr size_t kContactPointSize = 56;
} // namespace Collision2DLayout

// The managed Collision2D a collision message hands to its scripts, seen
// from the record's current collider. With reuse on, one collision object
// and one contact array (at least 128 long, replaced by one of exactly the
// count when shorter) are held by strong handles and overwritten for every
// message; elements past the count keep their old contents. With reuse off
// every message gets a new object and an array of exactly the count. Null
// when the managed 2D physics classes are missing.
//
// Threads: main thread.
class ManagedCollision2D
{
public:
    static constexpr int32_t kMinimumReusedContacts = 128;

    ManagedCollision2D() = default;
    ~ManagedCollision2D() { Release(); }
    ManagedCollision2D(const ManagedCollision2D&) = delete;
    ManagedCollision2D& operator=(const ManagedCollision2D&) = delete;

    ScriptingObjectRef Create(const CollisionRecord2D& record, bool reuse);
    // Lets go of the held object and array (before the domain unloads).
    void Release();

private:
    ScriptingObjectHandle m_Collision;
    ScriptingObjectHandle m_Contacts;
};
