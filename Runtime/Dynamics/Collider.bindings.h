#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Collider, VeltoEngine.BoxCollider and
// VeltoEngine.CapsuleCollider. Every receiver is strict: a null reference or
// a destroyed collider raises System.NullReferenceException before any
// effect.

bool Collider_get_enabled(ScriptingObjectPtr self);
void Collider_set_enabled(ScriptingObjectPtr self, bool value);
// The managed object of the body whose actor holds the shape, or null.
ScriptingObjectRef Collider_get_attachedRigidbody(ScriptingObjectPtr self);
bool Collider_get_isTrigger(ScriptingObjectPtr self);
void Collider_get_bounds_Injected(ScriptingObjectPtr self, AABB* result);
// By instance id, 0 for null.
void Collider_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material);

void BoxCollider_set_center_Injected(ScriptingObjectPtr self, const Vector3f* value);
void BoxCollider_set_size_Injected(ScriptingObjectPtr self, const Vector3f* value);

void CapsuleCollider_get_center_Injected(ScriptingObjectPtr self, Vector3f* result);
void CapsuleCollider_set_center_Injected(ScriptingObjectPtr self, const Vector3f* value);
float CapsuleCollider_get_height(ScriptingObjectPtr self);
void CapsuleCollider_set_height(ScriptingObjectPtr self, float value);
