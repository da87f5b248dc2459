/*
 * Forwards script calls to the physics manager and its query object, both looked up afresh on each
 * call because the manager may be absent. Results go back through caller-supplied pointers, a
 * return value or a managed array that hits are written into as raw bytes. The script side's
 * argument order differs from the query object's, so each entry reorders its arguments while
 * forwarding.
 */
#include "Runtime/Dynamics/Physics.bindings.h"

#include <cstring>

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// The pointer refers to a query object reached through the manager, so callers use it within one
// call and do not keep it.
const PhysicsQuery* QueryObject()
{
    PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr ? &manager->GetPhysicsQuery() : nullptr;
}
} // namespace

void Physics_get_gravity_Injected(Vector3f* result)
{
    // The result is written in either case, so the caller never reads an unset vector; without a
    // manager gravity is zero.
    const PhysicsManager* manager = GetPhysicsManager();
    *result = manager != nullptr ? manager->GetGravity() : Vector3f::zero;
}

void Physics_get_defaultPhysicsScene_Injected(PhysicsSceneRecord* result)
{
    const PhysicsManager* manager = GetPhysicsManager();
    result->handle = manager != nullptr ? manager->GetDefaultPhysicsScene() : kInvalidPhysicsSceneHandle;
}

void Physics_IgnoreCollision(ScriptingObjectPtr collider1, ScriptingObjectPtr collider2, bool ignore)
{
    // Both arguments are converted before the manager is looked up, so a bad collider raises even
    // when there is no manager.
    Collider* a = ScriptingObjectToNativeOrThrow<Collider>(&collider1);
    Collider* b = ScriptingObjectToNativeOrThrow<Collider>(&collider2);
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->IgnoreCollision(a, b, ignore);
}

ScriptingArrayRef Physics_Internal_RaycastAll_Injected(const PhysicsSceneRecord* scene, const Ray* ray, float maxDistance, int32_t layerMask,
                                                       QueryTriggerInteraction interaction)
{
    // Checked ahead of the query, so a missing class raises even if the ray would have hit
    // nothing.
    ScriptingClass hitClass = GetPhysicsScriptingClasses().raycastHit;
    if (hitClass == nullptr)
        RaiseArgumentException("Cannot unmarshal. No scripting class type for element!");
    const PhysicsQuery* query = QueryObject();
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    if (query != nullptr)
        hits = query->RaycastAll(scene->handle, *ray, layerMask, interaction, maxDistance);
    // Also reached with no hits or no manager, so the script receives an array of length 0 instead
    // of null.
    ScriptingArrayRef array = NewScriptingArray(hitClass, sizeof(RaycastHit), static_cast<int32_t>(hits.size()));
    // An empty array has no element 0 to take the address of. The copy is bytewise, so the native
    // RaycastHit must match the managed struct in size and field layout.
    if (!hits.empty())
        std::memcpy(ScriptingArrayElementAddress(array.Get(), 0, sizeof(RaycastHit)), hits.data(), hits.size() * sizeof(RaycastHit));
    return array;
}

bool Physics_Query_SphereCast_Injected(const PhysicsSceneRecord* scene, const Vector3f* origin, float radius, const Vector3f* direction,
                                       float maxDistance, RaycastHit* hit, int32_t layerMask, QueryTriggerInteraction interaction)
{
    const PhysicsQuery* query = QueryObject();
    // Without a query object the && stops here and *hit is left as the caller passed it. The
    // radius and distance move behind the mask and trigger mode.
    return query != nullptr && query->SphereCast(scene->handle, *origin, *direction, *hit, layerMask, interaction, radius, maxDistance);
}

bool Physics_Query_CapsuleCast_Injected(const PhysicsSceneRecord* scene, const Vector3f* point1, const Vector3f* point2, float radius,
                                        const Vector3f* direction, float maxDistance, RaycastHit* hit, int32_t layerMask,
                                        QueryTriggerInteraction interaction)
{
    const PhysicsQuery* query = QueryObject();
    // The two points come ahead of the direction, and all are plain vectors, so a swap here would
    // compile unnoticed.
    return query != nullptr &&
           query->CapsuleCast(scene->handle, *point1, *point2, *direction, *hit, layerMask, interaction, radius, maxDistance);
}

bool PhysicsScene_Internal_RaycastTest_Injected(const PhysicsSceneRecord* scene, const Ray* ray, float maxDistance, int32_t layerMask,
                                                QueryTriggerInteraction interaction)
{
    const PhysicsQuery* query = QueryObject();
    // Answers only whether something was hit, which is why no hit record is passed.
    return query != nullptr && query->RaycastTest(scene->handle, *ray, layerMask, interaction, maxDistance);
}

bool PhysicsScene_Internal_Raycast_Injected(const PhysicsSceneRecord* scene, const Ray* ray, float maxDistance, RaycastHit* hit,
                                            int32_t layerMask, QueryTriggerInteraction interaction)
{
    const PhysicsQuery* query = QueryObject();
    // As with the sphere cast, *hit stays untouched when there is no query object.
    return query != nullptr && query->Raycast(scene->handle, *ray, *hit, layerMask, interaction, maxDistance);
}

int32_t PhysicsScene_Internal_RaycastNonAlloc_Injected(const PhysicsSceneRecord* scene, const Ray* ray, ScriptingArrayPtr results,
                                                       float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction)
{
    // A null array counts as capacity 0, so its length is never read.
    const int32_t capacity = results != nullptr ? GetScriptingArrayLength(results) : 0;
    const PhysicsQuery* query = QueryObject();
    // Returning here also keeps the element address below from being taken on an array without
    // elements.
    if (capacity <= 0 || query == nullptr)
        return 0;
    // The query writes directly into the managed array's storage with no temporary copy, so
    // `capacity` is the only bound on the writes. Elements past the returned count keep their
    // earlier contents.
    auto* output = static_cast<RaycastHit*>(ScriptingArrayElementAddress(results, 0, sizeof(RaycastHit)));
    return query->RaycastNonAlloc(scene->handle, *ray, output, capacity, layerMask, interaction, maxDistance);
}
