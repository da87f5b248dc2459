#pragma once

#include <cstdint>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Rigidbody. Every receiver is strict: a
// null reference or a destroyed body raises System.NullReferenceException
// before any effect. The body's own rules apply (frozen axes, kinematic
// targets, unit rotations, force modes).

void Rigidbody_get_velocity_Injected(ScriptingObjectPtr self, Vector3f* result);
void Rigidbody_set_velocity_Injected(ScriptingObjectPtr self, const Vector3f* value);
void Rigidbody_set_angularVelocity_Injected(ScriptingObjectPtr self, const Vector3f* value);
bool Rigidbody_get_isKinematic(ScriptingObjectPtr self);
void Rigidbody_set_isKinematic(ScriptingObjectPtr self, bool value);
void Rigidbody_set_freezeRotation(ScriptingObjectPtr self, bool value);
void Rigidbody_set_constraints(ScriptingObjectPtr self, int32_t value);
void Rigidbody_get_worldCenterOfMass_Injected(ScriptingObjectPtr self, Vector3f* result);
void Rigidbody_get_position_Injected(ScriptingObjectPtr self, Vector3f* result);
void Rigidbody_set_position_Injected(ScriptingObjectPtr self, const Vector3f* value);
void Rigidbody_get_rotation_Injected(ScriptingObjectPtr self, Quaternionf* result);
void Rigidbody_set_rotation_Injected(ScriptingObjectPtr self, const Quaternionf* value);
void Rigidbody_MovePosition_Injected(ScriptingObjectPtr self, const Vector3f* position);
void Rigidbody_MoveRotation_Injected(ScriptingObjectPtr self, const Quaternionf* rotation);
void Rigidbody_GetPointVelocity_Injected(ScriptingObjectPtr self, const Vector3f* worldPoint, Vector3f* result);
void Rigidbody_AddForce_Injected(ScriptingObjectPtr self, const Vector3f* force, int32_t mode);
