#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/String.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Transform. Every receiver is strict: a
// null reference or a destroyed transform raises System.NullReferenceException
// with an empty message before any effect. Values arrive and leave by address
// as the native records of the same layout; the functions do no math of their
// own beyond the transform's operations.

void Transform_get_position_Injected(ScriptingObjectPtr self, Vector3f* result);
void Transform_set_position_Injected(ScriptingObjectPtr self, const Vector3f* value);
void Transform_get_localPosition_Injected(ScriptingObjectPtr self, Vector3f* result);
void Transform_set_localPosition_Injected(ScriptingObjectPtr self, const Vector3f* value);
void Transform_get_rotation_Injected(ScriptingObjectPtr self, Quaternionf* result);
// Rotations are stored normalised; a squared length of 1e-30 or less stores
// the identity.
void Transform_set_rotation_Injected(ScriptingObjectPtr self, const Quaternionf* value);
void Transform_get_localRotation_Injected(ScriptingObjectPtr self, Quaternionf* result);
void Transform_set_localRotation_Injected(ScriptingObjectPtr self, const Quaternionf* value);
void Transform_get_localScale_Injected(ScriptingObjectPtr self, Vector3f* result);
void Transform_set_localScale_Injected(ScriptingObjectPtr self, const Vector3f* value);
ScriptingObjectRef Transform_GetParent(ScriptingObjectPtr self);
// A null or destroyed parent makes the transform a root. A refused re-parent
// raises nothing: the hierarchy logs its refusals.
void Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays);
void Transform_get_worldToLocalMatrix_Injected(ScriptingObjectPtr self, Matrix4x4f* result);
void Transform_get_localToWorldMatrix_Injected(ScriptingObjectPtr self, Matrix4x4f* result);
void Transform_RotateAroundInternal_Injected(ScriptingObjectPtr self, const Vector3f* axis, float radians);
void Transform_Internal_LookAt_Injected(ScriptingObjectPtr self, const Vector3f* worldPosition, const Vector3f* worldUp);
void Transform_TransformDirection_Injected(ScriptingObjectPtr self, const Vector3f* direction, Vector3f* result);
void Transform_InverseTransformDirection_Injected(ScriptingObjectPtr self, const Vector3f* direction, Vector3f* result);
void Transform_TransformPoint_Injected(ScriptingObjectPtr self, const Vector3f* point, Vector3f* result);
void Transform_InverseTransformPoint_Injected(ScriptingObjectPtr self, const Vector3f* point, Vector3f* result);
ScriptingObjectRef Transform_GetRoot(ScriptingObjectPtr self);
int32_t Transform_get_childCount(ScriptingObjectPtr self);
void Transform_SetAsFirstSibling(ScriptingObjectPtr self);
ScriptingObjectRef Transform_FindRelativeTransformWithPath(ScriptingObjectPtr transform, ScriptingStringPtr path, bool isActiveOnly);
// A null or destroyed parent raises System.ArgumentNullException for "parent".
bool Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent);
// An index outside the children raises VeltoEngine.VeltoException
// "Transform child out of bounds".
ScriptingObjectRef Transform_GetChild(ScriptingObjectPtr self, int32_t index);
