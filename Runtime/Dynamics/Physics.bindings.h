#pragma once

#include <cstdint>

#include "Runtime/Dynamics/PhysicsQuery.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Physics and VeltoEngine.PhysicsScene:
// the project gravity, the default scene, ignored collider pairs and the
// scene queries, answered by the physics manager's query object. A scene
// travels as its 32-bit handle; an unknown handle answers false, 0 or an
// empty array. Without a physics manager every query answers nothing.
// VeltoEngine.Joint::set_connectedBody stays unregistered until joints exist.

struct PhysicsSceneRecord
{
    int32_t handle;
};
static_assert(sizeof(PhysicsSceneRecord) == 4, "VeltoEngine.PhysicsScene is one 32-bit handle");

void Physics_get_gravity_Injected(Vector3f* result);
void Physics_get_defaultPhysicsScene_Injected(PhysicsSceneRecord* result);
// A null or destroyed collider raises System.NullReferenceException.
void Physics_IgnoreCollision(ScriptingObjectPtr collider1, ScriptingObjectPtr collider2, bool ignore);
// A new array of the module's RaycastHit class, one element a hit; without
// that class System.ArgumentException "Cannot unmarshal. No scripting class
// type for element!".
ScriptingArrayRef Physics_Internal_RaycastAll_Injected(const PhysicsSceneRecord* scene, const Ray* ray, float maxDistance, int32_t layerMask,
                                                       QueryTriggerInteraction interaction);
bool Physics_Query_SphereCast_Injected(const PhysicsSceneRecord* scene, const Vector3f* origin, float radius, const Vector3f* direction,
                                       float maxDistance, RaycastHit* hit, int32_t layerMask, QueryTriggerInteraction interaction);
bool Physics_Query_CapsuleCast_Injected(const PhysicsSceneRecord* scene, const Vector3f* point1, const Vector3f* point2, float radius,
                                        const Vector3f* direction, float maxDistance, RaycastHit* hit, int32_t layerMask,
                                        QueryTriggerInteraction interaction);

bool PhysicsScene_Internal_RaycastTest_Injected(const PhysicsSceneRecord* scene, const Ray* ray, float maxDistance, int32_t layerMask,
                                                QueryTriggerInteraction interaction);
bool PhysicsScene_Internal_Raycast_Injected(const PhysicsSceneRecord* scene, const Ray* ray, float maxDistance, RaycastHit* hit,
                                            int32_t layerMask, QueryTriggerInteraction interaction);
// At most as many hits as the array is long, from element 0 on; a null or
// empty array answers 0 without a query.
int32_t PhysicsScene_Internal_RaycastNonAlloc_Injected(const PhysicsSceneRecord* scene, const Ray* ray, ScriptingArrayPtr results,
                                                       float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction);
