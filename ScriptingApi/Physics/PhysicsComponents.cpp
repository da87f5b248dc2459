/*
 * Forwards the collider, joint and body members of the scripting API to native code, and describes
 * these classes and two enums to the managed runtime. A call enters through a member registered in
 * Describe, passes the shell as the first argument to the matching internal-call slot, and returns
 * what the slot gives back or writes into a local. Numbers, flags and enums cross by value, while
 * vectors, quaternions and bounds cross by pointer. No result is cached, so every getter call goes
 * through its slot again.
 */
#include "ScriptingApi/Physics/PhysicsComponents.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "ScriptingApi/Physics/PhysicsModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using ShellPtr = managed::Object*;

// A slot pairs a C++ signature with the managed signature string that names the call. The two are
// written separately, so a parameter change has to be made in both: bool corresponds to
// System.Boolean and float to System.Single.
InternalCallSlot<bool(ShellPtr)> s_ColliderGetEnabled("VeltoEngine.Collider::get_enabled()");
InternalCallSlot<void(ShellPtr, bool)> s_ColliderSetEnabled("VeltoEngine.Collider::set_enabled(System.Boolean)");
InternalCallSlot<Ref<managed::Object>(ShellPtr)> s_ColliderGetAttachedRigidbody("VeltoEngine.Collider::get_attachedRigidbody()");
InternalCallSlot<bool(ShellPtr)> s_ColliderGetIsTrigger("VeltoEngine.Collider::get_isTrigger()");
// In the _Injected calls a struct travels by address, so the & after the managed type pairs with a
// pointer in the C++ signature. A getter's struct result becomes an out pointer, which leaves the
// slot itself returning void.
InternalCallSlot<void(ShellPtr, Bounds*)> s_ColliderGetBounds("VeltoEngine.Collider::get_bounds_Injected(VeltoEngine.Bounds&)");
// Both objects cross as plain shell pointers; the material's class appears in the string alone.
InternalCallSlot<void(ShellPtr, ShellPtr)> s_ColliderSetMaterial("VeltoEngine.Collider::set_material(VeltoEngine.PhysicMaterial)");
InternalCallSlot<void(ShellPtr, Vector3*)> s_BoxColliderSetCenter("VeltoEngine.BoxCollider::set_center_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(ShellPtr, Vector3*)> s_BoxColliderSetSize("VeltoEngine.BoxCollider::set_size_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(ShellPtr, Vector3*)>
    s_CapsuleColliderGetCenter("VeltoEngine.CapsuleCollider::get_center_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(ShellPtr, Vector3*)>
    s_CapsuleColliderSetCenter("VeltoEngine.CapsuleCollider::set_center_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<float(ShellPtr)> s_CapsuleColliderGetHeight("VeltoEngine.CapsuleCollider::get_height()");
InternalCallSlot<void(ShellPtr, float)> s_CapsuleColliderSetHeight("VeltoEngine.CapsuleCollider::set_height(System.Single)");
InternalCallSlot<void(ShellPtr, ShellPtr)> s_JointSetConnectedBody("VeltoEngine.Joint::set_connectedBody(VeltoEngine.Rigidbody)");
InternalCallSlot<void(ShellPtr, Vector3*)> s_RigidbodyGetVelocity("VeltoEngine.Rigidbody::get_velocity_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(ShellPtr, Vector3*)> s_RigidbodySetVelocity("VeltoEngine.Rigidbody::set_velocity_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(ShellPtr, Vector3*)>
    s_RigidbodySetAngularVelocity("VeltoEngine.Rigidbody::set_angularVelocity_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<bool(ShellPtr)> s_RigidbodyGetIsKinematic("VeltoEngine.Rigidbody::get_isKinematic()");
InternalCallSlot<void(ShellPtr, bool)> s_RigidbodySetIsKinematic("VeltoEngine.Rigidbody::set_isKinematic(System.Boolean)");
InternalCallSlot<void(ShellPtr, bool)> s_RigidbodySetFreezeRotation("VeltoEngine.Rigidbody::set_freezeRotation(System.Boolean)");
InternalCallSlot<void(ShellPtr, RigidbodyConstraints)>
    s_RigidbodySetConstraints("VeltoEngine.Rigidbody::set_constraints(VeltoEngine.RigidbodyConstraints)");
InternalCallSlot<void(ShellPtr, Vector3*)>
    s_RigidbodyGetWorldCenterOfMass("VeltoEngine.Rigidbody::get_worldCenterOfMass_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(ShellPtr, Vector3*)> s_RigidbodyGetPosition("VeltoEngine.Rigidbody::get_position_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(ShellPtr, Vector3*)> s_RigidbodySetPosition("VeltoEngine.Rigidbody::set_position_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(ShellPtr, Quaternion*)>
    s_RigidbodyGetRotation("VeltoEngine.Rigidbody::get_rotation_Injected(VeltoEngine.Quaternion&)");
InternalCallSlot<void(ShellPtr, Quaternion*)>
    s_RigidbodySetRotation("VeltoEngine.Rigidbody::set_rotation_Injected(VeltoEngine.Quaternion&)");
InternalCallSlot<void(ShellPtr, Vector3*)> s_RigidbodyMovePosition("VeltoEngine.Rigidbody::MovePosition_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(ShellPtr, Quaternion*)>
    s_RigidbodyMoveRotation("VeltoEngine.Rigidbody::MoveRotation_Injected(VeltoEngine.Quaternion&)");
// The first pointer carries the world point in and the second takes the velocity out. Both have
// the same C++ type, so swapping them would still compile.
InternalCallSlot<void(ShellPtr, Vector3*, Vector3*)>
    s_RigidbodyGetPointVelocity("VeltoEngine.Rigidbody::GetPointVelocity_Injected(VeltoEngine.Vector3&,VeltoEngine.Vector3&)");
InternalCallSlot<void(ShellPtr, Vector3*, ForceMode)>
    s_RigidbodyAddForce("VeltoEngine.Rigidbody::AddForce_Injected(VeltoEngine.Vector3&,VeltoEngine.ForceMode)");
} // namespace

void PhysicMaterial::Describe(managed::ClassBuilder<PhysicMaterial>& d)
{
    // The sealed flag mirrors the final on the C++ class.
    d.Name("VeltoEngine", "PhysicMaterial", kPhysicsModuleAssembly).Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(PhysicMaterial)

void Collider::Describe(managed::ClassBuilder<Collider>& d)
{
    // The strings are the names given to the runtime, so renaming a C++ member alone leaves its
    // managed name unchanged. Params lists the arguments in order, without the shell the method is
    // called on.
    d.Name("VeltoEngine", "Collider", kPhysicsModuleAssembly);
    d.Method<&Collider::get_enabled>("get_enabled");
    d.Method<&Collider::set_enabled>("set_enabled").Params({"value"});
    d.Method<&Collider::get_attachedRigidbody>("get_attachedRigidbody");
    d.Method<&Collider::get_isTrigger>("get_isTrigger");
    d.Method<&Collider::get_bounds>("get_bounds");
    d.Method<&Collider::set_material>("set_material").Params({"value"});
}
MANAGED_CLASS_DEFINE(Collider)

bool Collider::get_enabled()
{
    return s_ColliderGetEnabled(this);
}

void Collider::set_enabled(bool value)
{
    s_ColliderSetEnabled(this, value);
}

Ref<Rigidbody> Collider::get_attachedRigidbody()
{
    // The slot is typed to return a plain object, so As narrows it to Rigidbody. The temporary Ref
    // lives until the end of this full expression and therefore still holds the object while As
    // works on the raw pointer.
    return managed::As<Rigidbody>(s_ColliderGetAttachedRigidbody(this).Get());
}

bool Collider::get_isTrigger()
{
    return s_ColliderGetIsTrigger(this);
}

Bounds Collider::get_bounds()
{
    // Value-initialised so that the local has defined contents before its address goes to the
    // native side.
    Bounds bounds{};
    s_ColliderGetBounds(this, &bounds);
    return bounds;
}

void Collider::set_material(Object* value)
{
    // The parameter is a general Object, so this method does not check that it is given a
    // PhysicMaterial.
    s_ColliderSetMaterial(this, value);
}

void BoxCollider::Describe(managed::ClassBuilder<BoxCollider>& d)
{
    d.Name("VeltoEngine", "BoxCollider", kPhysicsModuleAssembly);
    d.Method<&BoxCollider::set_center>("set_center").Params({"value"});
    d.Method<&BoxCollider::set_size>("set_size").Params({"value"});
}
MANAGED_CLASS_DEFINE(BoxCollider)

void BoxCollider::set_center(Vector3 value)
{
    // The address is that of the by-value parameter, so the caller's vector is out of the call's
    // reach and the pointer is good only until this method returns.
    s_BoxColliderSetCenter(this, &value);
}

void BoxCollider::set_size(Vector3 value)
{
    s_BoxColliderSetSize(this, &value);
}

void CapsuleCollider::Describe(managed::ClassBuilder<CapsuleCollider>& d)
{
    d.Name("VeltoEngine", "CapsuleCollider", kPhysicsModuleAssembly);
    d.Method<&CapsuleCollider::get_center>("get_center");
    d.Method<&CapsuleCollider::set_center>("set_center").Params({"value"});
    d.Method<&CapsuleCollider::get_height>("get_height");
    d.Method<&CapsuleCollider::set_height>("set_height").Params({"value"});
}
MANAGED_CLASS_DEFINE(CapsuleCollider)

Vector3 CapsuleCollider::get_center()
{
    // The out value starts at zero, and the slot overwrites it before it is returned.
    Vector3 center(0.0f, 0.0f, 0.0f);
    s_CapsuleColliderGetCenter(this, &center);
    return center;
}

void CapsuleCollider::set_center(Vector3 value)
{
    s_CapsuleColliderSetCenter(this, &value);
}

float CapsuleCollider::get_height()
{
    return s_CapsuleColliderGetHeight(this);
}

void CapsuleCollider::set_height(float value)
{
    s_CapsuleColliderSetHeight(this, value);
}

void Joint::Describe(managed::ClassBuilder<Joint>& d)
{
    d.Name("VeltoEngine", "Joint", kPhysicsModuleAssembly);
    d.Method<&Joint::set_connectedBody>("set_connectedBody").Params({"value"});
}
MANAGED_CLASS_DEFINE(Joint)

void Joint::set_connectedBody(Rigidbody* value)
{
    // The slot takes the body as a base object pointer, so the Rigidbody converts implicitly here.
    s_JointSetConnectedBody(this, value);
}

void Rigidbody::Describe(managed::ClassBuilder<Rigidbody>& d)
{
    d.Name("VeltoEngine", "Rigidbody", kPhysicsModuleAssembly);
    d.Method<&Rigidbody::get_velocity>("get_velocity");
    d.Method<&Rigidbody::set_velocity>("set_velocity").Params({"value"});
    d.Method<&Rigidbody::set_angularVelocity>("set_angularVelocity").Params({"value"});
    d.Method<&Rigidbody::get_isKinematic>("get_isKinematic");
    d.Method<&Rigidbody::set_isKinematic>("set_isKinematic").Params({"value"});
    d.Method<&Rigidbody::set_freezeRotation>("set_freezeRotation").Params({"value"});
    d.Method<&Rigidbody::set_constraints>("set_constraints").Params({"value"});
    d.Method<&Rigidbody::get_worldCenterOfMass>("get_worldCenterOfMass");
    d.Method<&Rigidbody::get_position>("get_position");
    d.Method<&Rigidbody::set_position>("set_position").Params({"value"});
    d.Method<&Rigidbody::get_rotation>("get_rotation");
    d.Method<&Rigidbody::set_rotation>("set_rotation").Params({"value"});
    d.Method<&Rigidbody::MovePosition>("MovePosition").Params({"position"});
    d.Method<&Rigidbody::MoveRotation>("MoveRotation").Params({"rot"});
    d.Method<&Rigidbody::GetPointVelocity>("GetPointVelocity").Params({"worldPoint"});
    // Two managed overloads share the name AddForce and are told apart by their parameters. In C++
    // the shorter one is called AddForceDefault, because the address of an overloaded name would
    // be ambiguous as a template argument. It ends in the same slot, with ForceMode::Force.
    d.Method<&Rigidbody::AddForce>("AddForce").Params({"force", "mode"});
    d.Method<&Rigidbody::AddForceDefault>("AddForce").Params({"force"});
}
MANAGED_CLASS_DEFINE(Rigidbody)

Vector3 Rigidbody::get_velocity()
{
    Vector3 value(0.0f, 0.0f, 0.0f);
    s_RigidbodyGetVelocity(this, &value);
    return value;
}

void Rigidbody::set_velocity(Vector3 value)
{
    s_RigidbodySetVelocity(this, &value);
}

void Rigidbody::set_angularVelocity(Vector3 value)
{
    s_RigidbodySetAngularVelocity(this, &value);
}

bool Rigidbody::get_isKinematic()
{
    return s_RigidbodyGetIsKinematic(this);
}

void Rigidbody::set_isKinematic(bool value)
{
    s_RigidbodySetIsKinematic(this, value);
}

void Rigidbody::set_freezeRotation(bool value)
{
    s_RigidbodySetFreezeRotation(this, value);
}

void Rigidbody::set_constraints(RigidbodyConstraints value)
{
    // The value is passed on without masking or checking. Locks add up as bits: Y position and X
    // rotation together are 4 + 16 = 20, and FreezeAll is 14 + 112 = 126.
    s_RigidbodySetConstraints(this, value);
}

Vector3 Rigidbody::get_worldCenterOfMass()
{
    // As in the other vector getters, the slot fills a local that is then returned by value, so
    // changing the result does not move anything on the body.
    Vector3 value(0.0f, 0.0f, 0.0f);
    s_RigidbodyGetWorldCenterOfMass(this, &value);
    return value;
}

Vector3 Rigidbody::get_position()
{
    Vector3 value(0.0f, 0.0f, 0.0f);
    s_RigidbodyGetPosition(this, &value);
    return value;
}

void Rigidbody::set_position(Vector3 value)
{
    s_RigidbodySetPosition(this, &value);
}

Quaternion Rigidbody::get_rotation()
{
    // Only a starting value for the out parameter; the rotation returned is whatever the slot
    // writes over it.
    Quaternion value{};
    s_RigidbodyGetRotation(this, &value);
    return value;
}

void Rigidbody::set_rotation(Quaternion value)
{
    s_RigidbodySetRotation(this, &value);
}

void Rigidbody::MovePosition(Vector3 position)
{
    // Goes through its own slot rather than the one behind set_position, so the two are separate
    // requests to the native body and one cannot stand in for the other. MoveRotation and
    // set_rotation are split in the same way.
    s_RigidbodyMovePosition(this, &position);
}

void Rigidbody::MoveRotation(Quaternion rotation)
{
    s_RigidbodyMoveRotation(this, &rotation);
}

Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint)
{
    Vector3 value(0.0f, 0.0f, 0.0f);
    // The point goes in first and the velocity comes out second, matching the order in the slot's
    // signature string.
    s_RigidbodyGetPointVelocity(this, &worldPoint, &value);
    return value;
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode)
{
    // The mode is handed over as its enum value, for example 1 for Impulse or 5 for Acceleration.
    // The values are not contiguous, so they must not be treated as indexes.
    s_RigidbodyAddForce(this, &force, mode);
}
} // namespace VeltoEngine

// Enums have no class body to hold a Describe, so it is a member of their managed::ClassOf
// specialisation. That member has to be defined in a namespace enclosing managed, hence the global
// scope and the fully qualified names.
void managed::ClassOf<VeltoEngine::ForceMode>::Describe(ClassBuilder<VeltoEngine::ForceMode>& d)
{
    d.Name("VeltoEngine", "ForceMode", VeltoEngine::kPhysicsModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::ForceMode)

void managed::ClassOf<VeltoEngine::RigidbodyConstraints>::Describe(ClassBuilder<VeltoEngine::RigidbodyConstraints>& d)
{
    // Only the name and assembly are given here; the lock values stay in the enum's own
    // declaration.
    d.Name("VeltoEngine", "RigidbodyConstraints", VeltoEngine::kPhysicsModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::RigidbodyConstraints)
