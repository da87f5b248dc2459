#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

struct PhysicsCollisionRecord;

// The managed records of a collision message, written by offset: the managed
// physics module holds its classes to these layouts (its tests check them).
namespace PhysicsCollisionLayout
{
// VeltoEngine.Collision
constexpr size_t kImpulse = 16;
constexpr size_t kRelativeVelocity = 28;
constexpr size_t kOtherRigidbody = 40;
constexpr size_t kOtherCollider = 48;
constexpr size_t kContactCount = 56;
constexpr size_t kSharedContacts = 64;
constexpr size_t kOwnContacts = 72;
// VeltoEngine.ContactPoint, an array element of 36 bytes.
constexpr size_t kContactPointSize = 36;
constexpr size_t kContactPoint = 0;
constexpr size_t kContactNormal = 12;
constexpr size_t kContactThisCollider = 24;
constexpr size_t kContactOtherCollider = 28;
constexpr size_t kContactSeparation = 32;
// The least length of the shared contact array.
constexpr int32_t kSharedContactsMinimum = 64;
} // namespace PhysicsCollisionLayout

// The managed VeltoEngine.Collision for the side the record is being
// delivered to (its flipped byte): the other side's body and collider, the
// relative velocity as that side sees it, and its contacts with this and the
// other collider's instance ids and the normal pointing as that side sees it.
// With the manager's "m_ReuseCollisionCallbacks" on, one cached object and
// one shared contact array (at least 64 long) are overwritten for every
// message; otherwise each message gets new ones, the array exactly the
// contact count long. Null when the physics module's classes are missing.
ScriptingObjectRef ConvertCollision(const PhysicsCollisionRecord& record);

// Hands ConvertCollision to the script component for "Collision" message
// arguments, and takes it back.
void InstallPhysicsScriptingModule();
void RemovePhysicsScriptingModule();
