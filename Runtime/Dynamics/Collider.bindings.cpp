/*
 * Connects managed collider properties to the native colliders. Each call resolves its receiver
 * first and then forwards to one native getter or setter, so the rules about shapes and clamping
 * stay in the collider classes. Vectors and bounds travel through pointers supplied by the caller.
 */
#include "Runtime/Dynamics/Collider.bindings.h"

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
template <class T> T& PhysicsComponentOrThrow(ScriptingObjectPtr self)
{
    return *ScriptingObjectToNativeOrThrow<T>(&self);
}
} // namespace

bool Collider_get_enabled(ScriptingObjectPtr self)
{
    return PhysicsComponentOrThrow<Collider>(self).GetEnabled();
}

void Collider_set_enabled(ScriptingObjectPtr self, bool value)
{
    PhysicsComponentOrThrow<Collider>(self).SetEnabled(value);
}

ScriptingObjectRef Collider_get_attachedRigidbody(ScriptingObjectPtr self)
{
    Rigidbody* body = PhysicsComponentOrThrow<Collider>(self).GetAttachedRigidbody();
    // Null covers two cases: the collider has no shape, or its shape sits on the collider's own
    // static actor.
    return body != nullptr ? GetOrCreateScriptingWrapper(body) : nullptr;
}

bool Collider_get_isTrigger(ScriptingObjectPtr self)
{
    return PhysicsComponentOrThrow<Collider>(self).GetIsTrigger();
}

void Collider_get_bounds_Injected(ScriptingObjectPtr self, AABB* result)
{
    *result = PhysicsComponentOrThrow<Collider>(self).GetWorldBounds();
}

void Collider_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    // Resolved before the material is looked at, so a bad receiver raises before anything else
    // happens.
    Collider& collider = PhysicsComponentOrThrow<Collider>(self);
    // A null reference and a managed object without a native one both end as kInstanceIDNone, for
    // which the collider uses the kit's first material.
    Object* native = material != nullptr ? ReadCachedPtr(material) : nullptr;
    collider.SetMaterial(native != nullptr ? native->GetInstanceID() : kInstanceIDNone);
}

void BoxCollider_set_center_Injected(ScriptingObjectPtr self, const Vector3f* value)
{
    PhysicsComponentOrThrow<BoxCollider>(self).SetCenter(*value);
}

void BoxCollider_set_size_Injected(ScriptingObjectPtr self, const Vector3f* value)
{
    PhysicsComponentOrThrow<BoxCollider>(self).SetSize(*value);
}

void CapsuleCollider_get_center_Injected(ScriptingObjectPtr self, Vector3f* result)
{
    *result = PhysicsComponentOrThrow<CapsuleCollider>(self).GetCenter();
}

void CapsuleCollider_set_center_Injected(ScriptingObjectPtr self, const Vector3f* value)
{
    PhysicsComponentOrThrow<CapsuleCollider>(self).SetCenter(*value);
}

// Returns the stored height, not the scaled and clamped one given to the kit, so a value set from
// managed code reads back unchanged.
float CapsuleCollider_get_height(ScriptingObjectPtr self)
{
    return PhysicsComponentOrThrow<CapsuleCollider>(self).GetHeight();
}

void CapsuleCollider_set_height(ScriptingObjectPtr self, float value)
{
    PhysicsComponentOrThrow<CapsuleCollider>(self).SetHeight(value);
}
