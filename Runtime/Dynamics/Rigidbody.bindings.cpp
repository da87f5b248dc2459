/*
 * Connects the scripting side's body calls to the native component. Each entry point turns the
 * managed reference into a Rigidbody through BodyOrThrow and then makes one call on it, so no
 * physics rule is kept here. Vectors and quaternions cross as pointers, for arguments and results
 * alike, while bools and integers cross by value.
 */
#include "Runtime/Dynamics/Rigidbody.bindings.h"

#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// Resolves the receiver anew for each call, so a native reference is not kept between two script
// calls.
Rigidbody& BodyOrThrow(ScriptingObjectPtr self)
{
    return *ScriptingObjectToNativeOrThrow<Rigidbody>(&self);
}
} // namespace

void Rigidbody_get_velocity_Injected(ScriptingObjectPtr self, Vector3f* result)
{
    *result = BodyOrThrow(self).GetVelocity();
}

void Rigidbody_set_velocity_Injected(ScriptingObjectPtr self, const Vector3f* value)
{
    // A script may read back less than it wrote: (1, 2, 3) with position Y frozen is stored as (1,
    // 0, 3).
    BodyOrThrow(self).SetVelocity(*value);
}

void Rigidbody_set_angularVelocity_Injected(ScriptingObjectPtr self, const Vector3f* value)
{
    BodyOrThrow(self).SetAngularVelocity(*value);
}

bool Rigidbody_get_isKinematic(ScriptingObjectPtr self)
{
    return BodyOrThrow(self).GetIsKinematic();
}

void Rigidbody_set_isKinematic(ScriptingObjectPtr self, bool value)
{
    BodyOrThrow(self).SetIsKinematic(value);
}

void Rigidbody_set_freezeRotation(ScriptingObjectPtr self, bool value)
{
    BodyOrThrow(self).SetFreezeRotation(value);
}

void Rigidbody_set_constraints(ScriptingObjectPtr self, int32_t value)
{
    BodyOrThrow(self).SetConstraints(value);
}

void Rigidbody_get_worldCenterOfMass_Injected(ScriptingObjectPtr self, Vector3f* result)
{
    *result = BodyOrThrow(self).GetWorldCenterOfMass();
}

void Rigidbody_get_position_Injected(ScriptingObjectPtr self, Vector3f* result)
{
    *result = BodyOrThrow(self).GetPosition();
}

void Rigidbody_set_position_Injected(ScriptingObjectPtr self, const Vector3f* value)
{
    BodyOrThrow(self).SetPosition(*value);
}

void Rigidbody_get_rotation_Injected(ScriptingObjectPtr self, Quaternionf* result)
{
    *result = BodyOrThrow(self).GetRotation();
}

void Rigidbody_set_rotation_Injected(ScriptingObjectPtr self, const Quaternionf* value)
{
    BodyOrThrow(self).SetRotation(*value);
}

void Rigidbody_MovePosition_Injected(ScriptingObjectPtr self, const Vector3f* position)
{
    BodyOrThrow(self).MovePosition(*position);
}

void Rigidbody_MoveRotation_Injected(ScriptingObjectPtr self, const Quaternionf* rotation)
{
    BodyOrThrow(self).MoveRotation(*rotation);
}

void Rigidbody_GetPointVelocity_Injected(ScriptingObjectPtr self, const Vector3f* worldPoint, Vector3f* result)
{
    *result = BodyOrThrow(self).GetPointVelocity(*worldPoint);
}

void Rigidbody_AddForce_Injected(ScriptingObjectPtr self, const Vector3f* force, int32_t mode)
{
    // The mode travels as a raw number; AddForce treats numbers other than 1, 2 and 5 as a plain
    // force.
    BodyOrThrow(self).AddForce(*force, mode);
}
