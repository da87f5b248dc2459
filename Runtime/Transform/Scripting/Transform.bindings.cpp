/*
 * Passes managed calls on a transform to the native Transform: a function resolves its receiver,
 * makes one native call, and answers through the caller's result pointer, a plain value or a
 * scripting wrapper. Receivers go through one strict lookup, which runs ahead of the native
 * operation. A parent argument is read leniently through its cached native pointer instead, and
 * the function taking it decides what null means. Native transforms go back to managed code
 * through GetOrCreateScriptingWrapper.
 */
#include "Runtime/Transform/Scripting/Transform.bindings.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"

namespace
{
Transform& TransformOrThrow(ScriptingObjectPtr self)
{
    // The result is dereferenced without a check because the lookup raises rather than answering
    // null. It takes the address of the by-value parameter, so the pointer is good for the length
    // of this call and no longer.
    return *ScriptingObjectToNativeOrThrow<Transform>(&self);
}

// Keeps null away from wrapper creation, for calls where having no transform is a normal answer:
// the parent of a root, or a path that matches nothing. Managed code then gets a null reference
// and no exception.
ScriptingObjectRef TransformShellOrNull(Transform* native)
{
    return native != nullptr ? GetOrCreateScriptingWrapper(native) : nullptr;
}
} // namespace

void Transform_get_position_Injected(ScriptingObjectPtr self, Vector3f* result)
{
    *result = TransformOrThrow(self).GetPosition();
}

void Transform_set_position_Injected(ScriptingObjectPtr self, const Vector3f* value)
{
    TransformOrThrow(self).SetPosition(*value);
}

void Transform_get_localPosition_Injected(ScriptingObjectPtr self, Vector3f* result)
{
    *result = TransformOrThrow(self).GetLocalPosition();
}

void Transform_set_localPosition_Injected(ScriptingObjectPtr self, const Vector3f* value)
{
    TransformOrThrow(self).SetLocalPosition(*value);
}

void Transform_get_rotation_Injected(ScriptingObjectPtr self, Quaternionf* result)
{
    *result = TransformOrThrow(self).GetRotation();
}

void Transform_set_rotation_Injected(ScriptingObjectPtr self, const Quaternionf* value)
{
    TransformOrThrow(self).SetRotation(*value);
}

void Transform_get_localRotation_Injected(ScriptingObjectPtr self, Quaternionf* result)
{
    *result = TransformOrThrow(self).GetLocalRotation();
}

void Transform_set_localRotation_Injected(ScriptingObjectPtr self, const Quaternionf* value)
{
    TransformOrThrow(self).SetLocalRotation(*value);
}

void Transform_get_localScale_Injected(ScriptingObjectPtr self, Vector3f* result)
{
    *result = TransformOrThrow(self).GetLocalScale();
}

void Transform_set_localScale_Injected(ScriptingObjectPtr self, const Vector3f* value)
{
    TransformOrThrow(self).SetLocalScale(*value);
}

ScriptingObjectRef Transform_GetParent(ScriptingObjectPtr self)
{
    return TransformShellOrNull(TransformOrThrow(self).GetParent());
}

void Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays)
{
    // The receiver is resolved before the parent is looked at, so a bad receiver raises whatever
    // the parent argument holds.
    Transform& transform = TransformOrThrow(self);
    // GetCachedNativePointer answers null where the strict lookup would raise. The static_cast
    // checks nothing at run time, so the object passed in must really wrap a Transform or a type
    // derived from it.
    Transform* newParent = parent != nullptr ? static_cast<Transform*>(GetCachedNativePointer(parent)) : nullptr;
    transform.SetParent(newParent, worldPositionStays ? kWorldPositionStays : kLocalPositionStays);
}

void Transform_get_worldToLocalMatrix_Injected(ScriptingObjectPtr self, Matrix4x4f* result)
{
    *result = TransformOrThrow(self).GetWorldToLocalMatrix();
}

void Transform_get_localToWorldMatrix_Injected(ScriptingObjectPtr self, Matrix4x4f* result)
{
    *result = TransformOrThrow(self).GetLocalToWorldMatrix();
}

void Transform_RotateAroundInternal_Injected(ScriptingObjectPtr self, const Vector3f* axis, float radians)
{
    TransformOrThrow(self).RotateAroundInternal(*axis, radians);
}

void Transform_Internal_LookAt_Injected(ScriptingObjectPtr self, const Vector3f* worldPosition, const Vector3f* worldUp)
{
    Internal_LookAt(TransformOrThrow(self), *worldPosition, *worldUp);
}

void Transform_TransformDirection_Injected(ScriptingObjectPtr self, const Vector3f* direction, Vector3f* result)
{
    *result = TransformOrThrow(self).TransformDirection(*direction);
}

void Transform_InverseTransformDirection_Injected(ScriptingObjectPtr self, const Vector3f* direction, Vector3f* result)
{
    *result = TransformOrThrow(self).InverseTransformDirection(*direction);
}

void Transform_TransformPoint_Injected(ScriptingObjectPtr self, const Vector3f* point, Vector3f* result)
{
    *result = TransformOrThrow(self).TransformPoint(*point);
}

void Transform_InverseTransformPoint_Injected(ScriptingObjectPtr self, const Vector3f* point, Vector3f* result)
{
    *result = TransformOrThrow(self).InverseTransformPoint(*point);
}

ScriptingObjectRef Transform_GetRoot(ScriptingObjectPtr self)
{
    // GetRoot answers by reference, so unlike the parent there is no null case to guard.
    return GetOrCreateScriptingWrapper(&TransformOrThrow(self).GetRoot());
}

int32_t Transform_get_childCount(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(TransformOrThrow(self).GetChildrenCount());
}

void Transform_SetAsFirstSibling(ScriptingObjectPtr self)
{
    TransformOrThrow(self).SetSiblingIndex(0, true);
}

ScriptingObjectRef Transform_FindRelativeTransformWithPath(ScriptingObjectPtr transform, ScriptingStringPtr path, bool isActiveOnly)
{
    Transform& from = TransformOrThrow(transform);
    // The converted path is a temporary that lives until the end of this statement: the pointer
    // from c_str() is good during the search and must not be kept after it.
    Transform* found = FindRelativeTransformWithPath(from, ScriptingStringToString(path).c_str(), isActiveOnly);
    return TransformShellOrNull(found);
}

bool Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform& transform = TransformOrThrow(self);
    Transform* ancestor = parent != nullptr ? static_cast<Transform*>(GetCachedNativePointer(parent)) : nullptr;
    // The raise has to leave the function, since the return below dereferences ancestor.
    if (ancestor == nullptr)
        RaiseManagedException(CreateArgumentNullException("parent").Get());
    return Internal_IsChildOrSameTransform(transform, *ancestor);
}

ScriptingObjectRef Transform_GetChild(ScriptingObjectPtr self, int32_t index)
{
    // GetChild reports a failure by answering null and filling this record. Its message goes
    // through "%s" below, so a percent sign in it is not taken for a format.
    TransformScriptException failure;
    Transform* child = TransformOrThrow(self).GetChild(index, &failure);
    if (child == nullptr)
        RaiseManagedException(CreateEngineException("%s", failure.message).Get());
    return GetOrCreateScriptingWrapper(child);
}
