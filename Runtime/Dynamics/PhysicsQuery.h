#pragma once

#include <cstdint>

#include "Host/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/Public/PhysicsRaycastInterface.h"
#include "Runtime/Dynamics/Public/PhysicsSceneHandle.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider;

// The query filter of the scene queries: which shapes a query may see
// (ignored actor, triggers, bodies that detect no collisions, ignored pairs,
// layers) and, after the hit, none at distance 0 or less.
class CastFilter : public physkit::QueryFilterCallback
{
public:
    CastFilter(physkit::QueryHitType hitType, int32_t layerMask, bool hitTriggers)
        : m_HitType(hitType), m_LayerMask(layerMask), m_HitTriggers(hitTriggers)
    {
    }

    physkit::QueryHitType PreFilter(const physkit::FilterData& filterData, const physkit::Shape* shape, const physkit::Actor* actor,
                                    uint16_t& hitFlags) override;
    physkit::QueryHitType PostFilter(const physkit::FilterData& filterData, const physkit::QueryHit& hit) override;

protected:
    physkit::QueryHitType m_HitType;
    const physkit::Actor* m_IgnoredActor = nullptr;
    int32_t m_LayerMask;
    bool m_HitTriggers;
};

// What an overlap visits: a collider at a time (none for a shape without
// one).
class OverlapColliderCallback
{
public:
    virtual void OnCollider(Collider* collider) = 0;

protected:
    ~OverlapColliderCallback() = default;
};

// The scene queries; each names its physics scene first. An unknown scene
// answers false, 0 or nothing and logs nothing. With "m_AutoSyncTransforms"
// on, pending transform changes reach the kit before the query.
class PhysicsQuery
{
public:
    bool RaycastTest(PhysicsSceneHandle scene, const Ray& ray, int32_t layerMask, QueryTriggerInteraction interaction,
                     float maxDistance) const;
    // The closest hit; the record is left as it was without one.
    bool Raycast(PhysicsSceneHandle scene, const Ray& ray, RaycastHit& hit, int32_t layerMask, QueryTriggerInteraction interaction,
                 float maxDistance) const;
    // Every hit, in the kit's order.
    dynamic_array<RaycastHit> RaycastAll(PhysicsSceneHandle scene, const Ray& ray, int32_t layerMask, QueryTriggerInteraction interaction,
                                         float maxDistance) const;
    // At most `capacity` hits into `output` from its start; the count written.
    int32_t RaycastNonAlloc(PhysicsSceneHandle scene, const Ray& ray, RaycastHit* output, int32_t capacity, int32_t layerMask,
                            QueryTriggerInteraction interaction, float maxDistance) const;
    bool SphereCast(PhysicsSceneHandle scene, const Vector3f& origin, const Vector3f& direction, RaycastHit& hit, int32_t layerMask,
                    QueryTriggerInteraction interaction, float radius, float maxDistance) const;
    // The capsule whose end-sphere centres are the two points.
    bool CapsuleCast(PhysicsSceneHandle scene, const Vector3f& point1, const Vector3f& point2, const Vector3f& direction, RaycastHit& hit,
                     int32_t layerMask, QueryTriggerInteraction interaction, float radius, float maxDistance) const;
    // Every shape overlapping the box reaches the callback once.
    void OverlapBoxWithCallback(PhysicsSceneHandle scene, const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation,
                                int32_t layerMask, QueryTriggerInteraction interaction, OverlapColliderCallback& callback) const;
};

// The engine's record of a kit hit (uv left to the caller).
void ConvertToRaycastHit(const physkit::LocationHit& hit, RaycastHit& out);
// Whether a query with this interaction reports trigger shapes.
bool QueryHitsTriggers(QueryTriggerInteraction interaction);
// The rotation that turns the kit capsule's x axis onto point2 - point1.
Quaternionf CapsuleRotationBetween(const Vector3f& point1, const Vector3f& point2);
