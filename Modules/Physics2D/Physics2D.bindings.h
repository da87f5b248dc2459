#pragma once

#include <cstdint>

#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Physics2D and VeltoEngine.PhysicsScene2D:
// the default scene, the query-hits-triggers setting and the scene's ray
// queries. A scene travels as its 32-bit handle; an unknown handle or an
// empty scene answers an all-zero hit, 0 or an empty array. Hits are the
// 36-byte RaycastHit2D, copied as bytes; the array forms raise
// System.ArgumentException "Cannot unmarshal. No scripting class type for
// element!" without the managed RaycastHit2D class.

struct PhysicsScene2DRecord
{
    int32_t handle;
};
static_assert(sizeof(PhysicsScene2DRecord) == 4, "VeltoEngine.PhysicsScene2D is one 32-bit handle");

void PhysicsScene2D_Raycast_Internal_Injected(const PhysicsScene2DRecord* scene, const Vector2f* origin, const Vector2f* direction,
                                              float distance, const ContactFilter2D* filter, RaycastHit2D* result);
// Writes at most the array's length of hits straight into it.
int32_t PhysicsScene2D_RaycastNonAlloc_Internal_Injected(const PhysicsScene2DRecord* scene, const Vector2f* origin,
                                                         const Vector2f* direction, float distance, const ContactFilter2D* filter,
                                                         ScriptingArrayPtr results);
int32_t PhysicsScene2D_GetRayIntersectionNonAlloc_Internal_Injected(const PhysicsScene2DRecord* scene, const Vector3f* origin,
                                                                    const Vector3f* direction, float distance, int32_t layerMask,
                                                                    ScriptingArrayPtr results);
void Physics2D_get_defaultPhysicsScene_Injected(PhysicsScene2DRecord* result);
bool Physics2D_get_queriesHitTriggers();
// A new array of exactly the hits (empty, never null, without any).
ScriptingArrayRef Physics2D_GetRayIntersectionAll_Internal_Injected(const PhysicsScene2DRecord* scene, const Vector3f* origin,
                                                                    const Vector3f* direction, float distance, int32_t layerMask);
