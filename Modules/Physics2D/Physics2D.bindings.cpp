/*
 * Connects managed 2D query calls to the native scene queries and copies hits back as raw bytes.
 * Each scene query passes on the scene's handle and unpacks its pointer arguments. The single
 * raycast writes one hit through a pointer, the NonAlloc forms let the query fill the caller's
 * array in place, and the All form copies a native list into a new managed array. The three array
 * forms check for the managed hit class before they query.
 */
#include "Modules/Physics2D/Physics2D.bindings.h"

#include <cstring>

#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
// The managed hit class, or the exception the array paths raise.
ScriptingClass RaycastHit2DClassOrRaise()
{
    ScriptingClass hitClass = GetPhysics2DScriptingClasses().raycastHit2D;
    if (hitClass == nullptr)
        RaiseArgumentException("Cannot unmarshal. No scripting class type for element!");
    return hitClass;
}

// The caller's array as hit storage: its elements and length (0 for null).
RaycastHit2D* HitStorage(ScriptingArrayPtr results, int32_t& length)
{
    // A null array gets length 0, and both null and empty arrays yield a null pointer, since there
    // is no element 0 whose address could be taken. Callers test the length, not the pointer.
    length = results != nullptr ? GetScriptingArrayLength(results) : 0;
    return length > 0 ? static_cast<RaycastHit2D*>(ScriptingArrayElementAddress(results, 0, sizeof(RaycastHit2D))) : nullptr;
}
} // namespace

void PhysicsScene2D_Raycast_Internal_Injected(const PhysicsScene2DRecord* scene, const Vector2f* origin, const Vector2f* direction,
                                              float distance, const ContactFilter2D* filter, RaycastHit2D* result)
{
    const RaycastHit2D hit = Raycast2DSingle(scene->handle, *origin, *direction, *filter, distance);
    std::memcpy(result, &hit, sizeof(RaycastHit2D));
}

int32_t PhysicsScene2D_RaycastNonAlloc_Internal_Injected(const PhysicsScene2DRecord* scene, const Vector2f* origin,
                                                         const Vector2f* direction, float distance, const ContactFilter2D* filter,
                                                         ScriptingArrayPtr results)
{
    // Called only for its exception: the returned class is not needed because the array already
    // exists. It runs even when the array is null or empty.
    RaycastHit2DClassOrRaise();
    int32_t length = 0;
    RaycastHit2D* hits = HitStorage(results, length);
    // The array length caps the number of hits, and a length of 0 skips the query altogether.
    return length > 0 ? Raycast2DNonAlloc(scene->handle, *origin, *direction, *filter, hits, length, distance) : 0;
}

int32_t PhysicsScene2D_GetRayIntersectionNonAlloc_Internal_Injected(const PhysicsScene2DRecord* scene, const Vector3f* origin,
                                                                    const Vector3f* direction, float distance, int32_t layerMask,
                                                                    ScriptingArrayPtr results)
{
    RaycastHit2DClassOrRaise();
    int32_t length = 0;
    RaycastHit2D* hits = HitStorage(results, length);
    return length > 0 ? GetRayIntersectionNonAlloc(scene->handle, *origin, *direction, layerMask, hits, length, distance) : 0;
}

void Physics2D_get_defaultPhysicsScene_Injected(PhysicsScene2DRecord* result)
{
    const PhysicsManager2D* manager = GetPhysicsManager2D();
    // Without a manager the handle becomes -1, so the managed side still receives a defined value.
    result->handle = manager != nullptr ? manager->GetDefaultScene() : -1;
}

bool Physics2D_get_queriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings != nullptr && settings->GetQueriesHitTriggers();
}

ScriptingArrayRef Physics2D_GetRayIntersectionAll_Internal_Injected(const PhysicsScene2DRecord* scene, const Vector3f* origin,
                                                                    const Vector3f* direction, float distance, int32_t layerMask)
{
    ScriptingClass hitClass = RaycastHit2DClassOrRaise();
    const dynamic_array<RaycastHit2D> hits = GetRayIntersectionAll(scene->handle, *origin, *direction, layerMask, distance);
    ScriptingArrayRef array = NewScriptingArray(hitClass, sizeof(RaycastHit2D), static_cast<int32_t>(hits.size()));
    // An empty array has no first element to address, so the copy is skipped and the empty array
    // is returned.
    if (!hits.empty())
        std::memcpy(ScriptingArrayElementAddress(array.Get(), 0, sizeof(RaycastHit2D)), hits.data(), hits.size() * sizeof(RaycastHit2D));
    return array;
}
