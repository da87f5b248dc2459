/*
 * Answers raycasts, sweeps and box overlaps against one physics scene. Each query first fetches
 * the kit scene through BeginQuery, which may push pending transform changes, and gives up with an
 * empty result when there is none. A CastFilter then decides shape by shape what counts, as a
 * blocking hit for closest-hit queries and as a touch for those that gather several. Kit hits are
 * turned into RaycastHit records, except in the overlap, which reports through the caller's
 * callback.
 */
#include "Runtime/Dynamics/PhysicsQuery.h"

#include <cmath>
#include <limits>

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsQueryCollectors.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/Rigidbody.h"

namespace
{
// The pre-filter and post-filter flags are what make the kit call CastFilter; without them the
// layer, trigger and ignore rules would not be applied.
constexpr uint16_t kQueryAllActorsFiltered = physkit::kQueryStatic | physkit::kQueryDynamic | physkit::kQueryPreFilter | physkit::kQueryPostFilter;
constexpr uint16_t kQueryHitFlags = physkit::kHitPosition | physkit::kHitNormal | physkit::kHitDistance | physkit::kHitUV;

// The kit scene of the handle, with pending transform changes pushed when
// the manager asks for that; null for an unknown handle.
physkit::Scene* BeginQuery(PhysicsSceneHandle handle)
{
    PhysicsSceneData* scene = GetPhysicsSceneData(handle);
    if (scene == nullptr || scene->GetKitScene() == nullptr)
        return nullptr;
    // The push comes before the query so that it sees transforms moved since the last step. It is
    // skipped for an unknown scene, which has already returned.
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->AutoSyncTransforms();
    return scene->GetKitScene();
}

uint16_t QueryHitFlags()
{
    const PhysicsManager* manager = GetPhysicsManager();
    // Without a manager, back faces are not hit. The cast is needed because | promotes the 16-bit
    // flags to int.
    return manager != nullptr && manager->GetQueriesHitBackfaces() ? uint16_t(kQueryHitFlags | physkit::kHitMeshBothSides) : kQueryHitFlags;
}

// Rays treat +infinity as the largest float; casts keep the distance.
float RayDistance(float maxDistance)
{
    // Only positive infinity is replaced; any other value, negative or NaN included, passes
    // through unchanged.
    return maxDistance == std::numeric_limits<float>::infinity() ? std::numeric_limits<float>::max() : maxDistance;
}

physkit::QueryFilterData AllActorsFiltered(uint16_t extraFlags = 0)
{
    return physkit::QueryFilterData(physkit::FilterData(), uint16_t(kQueryAllActorsFiltered | extraFlags));
}

// The multiple raycast of RaycastAll and RaycastNonAlloc.
void RaycastTouches(physkit::Scene& kitScene, const Ray& ray, physkit::HitCallback<physkit::RaycastHit>& collector, int32_t layerMask,
                    QueryTriggerInteraction interaction, float maxDistance)
{
    // Touch hits do not end the ray, so the collector receives those behind the first one as well.
    // A blocking type here would cut the results off at the closest hit.
    CastFilter filter(physkit::kQueryHitTouch, layerMask, QueryHitsTriggers(interaction));
    kitScene.Raycast(ray.origin, ray.direction, RayDistance(maxDistance), collector, QueryHitFlags(), AllActorsFiltered(), &filter);
}

bool SweepClosest(PhysicsSceneHandle handle, const physkit::Geometry& geometry, const physkit::Pose& pose, const Vector3f& direction,
                  RaycastHit& hit, int32_t layerMask, QueryTriggerInteraction interaction, float maxDistance)
{
    physkit::Scene* kitScene = BeginQuery(handle);
    if (kitScene == nullptr)
        return false;
    CastFilter filter(physkit::kQueryHitBlock, layerMask, QueryHitsTriggers(interaction));
    physkit::HitBuffer<physkit::SweepHit> buffer;
    // The distance goes in as given, without the replacement of infinity that RayDistance makes
    // for rays.
    kitScene->Sweep(geometry, pose, direction, maxDistance, buffer, QueryHitFlags(), AllActorsFiltered(), &filter, 0.0f);
    if (!buffer.hasBlock)
        return false;
    ConvertToRaycastHit(buffer.block, hit);
    // ConvertToRaycastHit leaves uv alone, so it is set here; otherwise the caller's old value
    // would remain.
    hit.uv = Vector2f(0.0f, 0.0f);
    // A hit without a positive distance gets a zero point but keeps its normal. The negated
    // comparison also catches NaN, which <= 0 would let through.
    if (!(buffer.block.distance > 0.0f))
        hit.point = Vector3f::zero;
    return true;
}
} // namespace

bool QueryHitsTriggers(QueryTriggerInteraction interaction)
{
    if (interaction == kQueryTriggerCollide)
        return true;
    if (interaction == kQueryTriggerIgnore)
        return false;
    // Neither explicit choice was made, so the project setting decides; without a manager,
    // triggers are left out.
    const PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr && manager->GetQueriesHitTriggers();
}

void ConvertToRaycastHit(const physkit::LocationHit& hit, RaycastHit& out)
{
    // A hit without a shape, or with a shape that has no collider, gives instance ID 0. The uv
    // field is not written, so each caller fills it in.
    const Collider* collider = hit.shape != nullptr ? static_cast<const Collider*>(hit.shape->userData) : nullptr;
    out.collider = collider != nullptr ? collider->GetInstanceID() : 0;
    out.point = hit.position;
    out.normal = hit.normal;
    out.distance = hit.distance;
    // The kit's face index of a triangle-mesh hit is already the source
    // triangle (its remap table applied).
    const bool onMesh = hit.shape != nullptr && hit.shape->GetGeometryType() == physkit::kGeometryTriangleMesh;
    out.faceID = onMesh ? static_cast<int32_t>(hit.faceIndex) : -1;
}

// Turns the X axis, along which the kit's capsules lie, onto the line from point1 to point2. It
// normalises the half-way quaternion (X cross d, |d| + X dot d). For d = (0, 2, 0), m is 2 and (0,
// 0, 2, 2) becomes about (0, 0, 0.707, 0.707), a quarter turn about Z.
Quaternionf CapsuleRotationBetween(const Vector3f& point1, const Vector3f& point2)
{
    const Vector3f d = point2 - point1;
    const float m = Magnitude(d) + d.x;
    // m nears zero when d points along -X, where the cross product vanishes too and gives no axis;
    // a half turn about Z is used instead. Coinciding points also end here, where any rotation
    // will do.
    if (m < 0.0001f)
        return Quaternionf(-0.0f, 0.0f, 1.0f, 0.0f);
    Quaternionf rotation(0.0f, -d.z, d.y, m);
    const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w);
    if (length != 0.0f)
        rotation = Quaternionf(rotation.x / length, rotation.y / length, rotation.z / length, rotation.w / length);
    return rotation;
}

// Each test can only reject, so a shape counts when it passes them all, and then with the hit type
// given to the constructor.
physkit::QueryHitType CastFilter::PreFilter(const physkit::FilterData& filterData, const physkit::Shape* shape, const physkit::Actor* actor,
                                            uint16_t&)
{
    if (actor == m_IgnoredActor)
        return physkit::kQueryHitNone;
    if ((shape->GetFlags() & physkit::kShapeTrigger) != 0 && !m_HitTriggers)
        return physkit::kQueryHitNone;
    // The type is tested before the cast because userData is read as a Rigidbody only on dynamic
    // actors. A body with collision detection off is invisible to queries.
    if (actor->GetConcreteType() == physkit::kConcreteRigidDynamic && actor->userData != nullptr &&
        !static_cast<const Rigidbody*>(actor->userData)->GetDetectCollisions())
        return physkit::kQueryHitNone;
    const PhysicsManager* manager = GetPhysicsManager();
    if (manager != nullptr && manager->IsPairIgnored(shape->GetSimulationFilterData(), filterData))
        return physkit::kQueryHitNone;
    // The low five bits hold the layer, so the shift stays within 0 to 31. Layer 8 tests bit 256,
    // and a mask of -1 accepts every layer.
    const uint32_t layer = shape->GetQueryFilterData().word0 & 31u;
    if ((static_cast<uint32_t>(m_LayerMask) & (1u << layer)) == 0)
        return physkit::kQueryHitNone;
    return m_HitType;
}

physkit::QueryHitType CastFilter::PostFilter(const physkit::FilterData&, const physkit::QueryHit& hit)
{
    // Drops hits at distance 0, as when a cast starts inside or touching a shape. The cast
    // requires a hit type that carries a distance, so this filter suits rays and sweeps.
    return static_cast<const physkit::LocationHit&>(hit).distance > 0.0f ? m_HitType : physkit::kQueryHitNone;
}

bool PhysicsQuery::RaycastTest(PhysicsSceneHandle handle, const Ray& ray, int32_t layerMask, QueryTriggerInteraction interaction,
                               float maxDistance) const
{
    physkit::Scene* kitScene = BeginQuery(handle);
    if (kitScene == nullptr)
        return false;
    CastFilter filter(physkit::kQueryHitBlock, layerMask, QueryHitsTriggers(interaction));
    physkit::HitBuffer<physkit::RaycastHit> buffer;
    // Asks for any hit and no hit details, so the kit may stop at the first accepted shape, which
    // need not be the closest.
    kitScene->Raycast(ray.origin, ray.direction, RayDistance(maxDistance), buffer, 0, AllActorsFiltered(physkit::kQueryAnyHit), &filter);
    return buffer.hasBlock;
}

bool PhysicsQuery::Raycast(PhysicsSceneHandle handle, const Ray& ray, RaycastHit& hit, int32_t layerMask, QueryTriggerInteraction interaction,
                           float maxDistance) const
{
    physkit::Scene* kitScene = BeginQuery(handle);
    if (kitScene == nullptr)
        return false;
    CastFilter filter(physkit::kQueryHitBlock, layerMask, QueryHitsTriggers(interaction));
    physkit::HitBuffer<physkit::RaycastHit> buffer;
    kitScene->Raycast(ray.origin, ray.direction, RayDistance(maxDistance), buffer, QueryHitFlags(), AllActorsFiltered(), &filter);
    if (!buffer.hasBlock)
        return false;
    ConvertToRaycastHit(buffer.block, hit);
    hit.uv = Vector2f(buffer.block.u, buffer.block.v);
    return true;
}

dynamic_array<RaycastHit> PhysicsQuery::RaycastAll(PhysicsSceneHandle handle, const Ray& ray, int32_t layerMask,
                                                   QueryTriggerInteraction interaction, float maxDistance) const
{
    physkit::Scene* kitScene = BeginQuery(handle);
    if (kitScene == nullptr)
        return dynamic_array<RaycastHit>(kMemTempAlloc);
    RaycastCallback collector;
    RaycastTouches(*kitScene, ray, collector, layerMask, interaction, maxDistance);
    dynamic_array<RaycastHit> hits(collector.results.get_memory_label());
    // The hits are copied in the order they were collected; no sorting by distance is done here.
    hits.assign(collector.results.begin(), collector.results.end());
    return hits;
}

int32_t PhysicsQuery::RaycastNonAlloc(PhysicsSceneHandle handle, const Ray& ray, RaycastHit* output, int32_t capacity, int32_t layerMask,
                                      QueryTriggerInteraction interaction, float maxDistance) const
{
    // Checked before BeginQuery, so a call with no room for results does not push transform
    // changes.
    if (output == nullptr || capacity <= 0)
        return 0;
    physkit::Scene* kitScene = BeginQuery(handle);
    if (kitScene == nullptr)
        return 0;
    RaycastCallbackNonAlloc collector(output, capacity);
    RaycastTouches(*kitScene, ray, collector, layerMask, interaction, maxDistance);
    return collector.count;
}

bool PhysicsQuery::SphereCast(PhysicsSceneHandle handle, const Vector3f& origin, const Vector3f& direction, RaycastHit& hit, int32_t layerMask,
                              QueryTriggerInteraction interaction, float radius, float maxDistance) const
{
    return SweepClosest(handle, physkit::Geometry::Sphere(radius), physkit::Pose(Quaternionf::identity(), origin), direction, hit, layerMask,
                        interaction, maxDistance);
}

bool PhysicsQuery::CapsuleCast(PhysicsSceneHandle handle, const Vector3f& point1, const Vector3f& point2, const Vector3f& direction,
                               RaycastHit& hit, int32_t layerMask, QueryTriggerInteraction interaction, float radius, float maxDistance) const
{
    // The points are the centres of the end spheres, so the radius is not part of the half height.
    // Points (0, 0, 0) and (0, 2, 0) give a half height of 1 and a centre of (0, 1, 0).
    const float halfHeight = Magnitude(point2 - point1) * 0.5f;
    const physkit::Pose pose(CapsuleRotationBetween(point1, point2), (point1 + point2) * 0.5f);
    return SweepClosest(handle, physkit::Geometry::Capsule(radius, halfHeight), pose, direction, hit, layerMask, interaction, maxDistance);
}

void PhysicsQuery::OverlapBoxWithCallback(PhysicsSceneHandle handle, const Vector3f& center, const Vector3f& halfExtents,
                                          const Quaternionf& rotation, int32_t layerMask, QueryTriggerInteraction interaction,
                                          OverlapColliderCallback& callback) const
{
    physkit::Scene* kitScene = BeginQuery(handle);
    if (kitScene == nullptr)
        return;
    PostFilteredUserCollector collector(CastFilter(physkit::kQueryHitTouch, layerMask, QueryHitsTriggers(interaction)), callback);
    // The buffer only satisfies the call and is not read afterwards; results reach the caller
    // through the collector's callback.
    physkit::HitBufferN<physkit::OverlapHit, 1> buffer;
    // Unlike AllActorsFiltered, this leaves out the pre-filter flag, so the collector is consulted
    // only at the post-filter stage, once a shape is known to overlap.
    const physkit::QueryFilterData filterData(physkit::FilterData(), physkit::kQueryStatic | physkit::kQueryDynamic | physkit::kQueryPostFilter);
    kitScene->Overlap(physkit::Geometry::Box(halfExtents), physkit::Pose(rotation, center), buffer, filterData, &collector);
}
