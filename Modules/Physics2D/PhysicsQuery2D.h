#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider2D;
class PhysicsScene2D;

// The upper bound of hit-normal angles in degrees and the period by which
// they are wrapped (a float just below 360).
constexpr float kMaxNormalAngle2D = 359.9999f;

// The managed ContactFilter2D's layout, read by value from the caller.
struct ContactFilter2D
{
    bool useTriggers = false;
    bool useLayerMask = false;
    bool useDepth = false;
    bool useOutsideDepth = false;
    bool useNormalAngle = false;
    bool useOutsideNormalAngle = false;
    int32_t layerMask = 0;
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
    float minNormalAngle = 0.0f;
    float maxNormalAngle = 0.0f;

    // Infinite depths become the largest finite floats and are ordered;
    // non-finite or negative angles become the full range's ends, clamped
    // to kMaxNormalAngle2D and ordered.
    void Normalize();
};
static_assert(sizeof(ContactFilter2D) == 28, "ContactFilter2D is 28 bytes");
static_assert(offsetof(ContactFilter2D, useOutsideNormalAngle) == 5, "ContactFilter2D flags come first");
static_assert(offsetof(ContactFilter2D, layerMask) == 8, "ContactFilter2D layer mask at 8");
static_assert(offsetof(ContactFilter2D, minDepth) == 12, "ContactFilter2D depths at 12");
static_assert(offsetof(ContactFilter2D, minNormalAngle) == 20, "ContactFilter2D angles at 20");

// The managed RaycastHit2D's layout, copied as bytes; all zero for no hit.
struct RaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    InstanceID collider;
};
static_assert(sizeof(RaycastHit2D) == 36, "RaycastHit2D is 36 bytes");
static_assert(offsetof(RaycastHit2D, point) == 8 && offsetof(RaycastHit2D, normal) == 16, "RaycastHit2D vectors at 0, 8, 16");
static_assert(offsetof(RaycastHit2D, distance) == 24 && offsetof(RaycastHit2D, fraction) == 28, "RaycastHit2D distance at 24");
static_assert(offsetof(RaycastHit2D, collider) == 32, "RaycastHit2D collider id at 32");

// The ray and point queries of one 2D physics scene. Every query pushes
// pending transform changes first (when the settings ask for it) and
// answers 0 for a null or empty scene.
//
// Threads: main thread, never during the scene's step.

// The first `capacity` hits of the ray in fraction order: with start-in-
// colliders (the settings' or forced) the colliders holding the origin come
// first with fraction 0. A ray of distance +infinity reports each fraction
// as the distance travelled.
int32_t Raycast2D(PhysicsScene2D* scene, const Vector2f& origin, const Vector2f& direction, const ContactFilter2D& filter,
                  Collider2D* ignored, bool forceStartInColliders, RaycastHit2D* hits, int32_t capacity, float distance);
// The first hit of the scene of the handle, all zero when none.
RaycastHit2D Raycast2DSingle(int32_t sceneHandle, const Vector2f& origin, const Vector2f& direction, const ContactFilter2D& filter,
                             float distance);
int32_t Raycast2DNonAlloc(int32_t sceneHandle, const Vector2f& origin, const Vector2f& direction, const ContactFilter2D& filter,
                          RaycastHit2D* hits, int32_t length, float distance);

// The colliders the 3D ray pierces, nearest plane first along the ray;
// `results` is emptied first. A ray parallel to the XY plane meets none.
int32_t GetRayIntersection2D(PhysicsScene2D* scene, const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                             Collider2D* ignored, dynamic_array<RaycastHit2D>& results, float distance);
// The first `capacity` of those into `hits`.
int32_t GetRayIntersectionCapped(PhysicsScene2D* scene, const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                                 Collider2D* ignored, RaycastHit2D* hits, int32_t capacity, float distance);
int32_t GetRayIntersectionNonAlloc(int32_t sceneHandle, const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                                   RaycastHit2D* hits, int32_t length, float distance);
dynamic_array<RaycastHit2D> GetRayIntersectionAll(int32_t sceneHandle, const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                                                  float distance);

// The colliders whose shapes hold the point, by the world z of their
// transforms, ascending.
int32_t OverlapPoint2D(PhysicsScene2D* scene, const Vector2f& point, const ContactFilter2D& filter, Collider2D* ignored,
                       dynamic_array<Collider2D*>& colliders);
