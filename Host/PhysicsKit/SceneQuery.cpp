/*
 * Answers ray casts, sweeps and overlap tests against the actors of a scene. Each query clears the
 * caller's results, checks its input, takes the Bullet lock and builds a filter stage and a hit
 * gathering that live for that one call. Shapes already met at the start pose are found first
 * through the broad phase; rays and sweeps then let Bullet walk the clipped segment, skipping
 * those shapes so that none is hit twice. Accepted hits collect in the gathering, which hands them
 * to the caller's callback at the end, while the lock is still held.
 */
#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "Host/PhysicsKit/SceneInternal.h"

// Scene queries over Bullet's ray, sweep and broad-phase tests, with the
// caller's filters applied per shape (a compound's children one by one).
// Rays and sweeps are clipped to the scene's bounds before Bullet sees them:
// Bullet measures hits as fractions of the segment.
namespace physkit
{
namespace
{
const uint16_t kFilledHitFlags = kHitPosition | kHitNormal | kHitDistance | kHitUV;

// The filters of one query: which shapes it sees and as what kind of hit.
class QueryFilterStage
{
public:
    QueryFilterStage(const QueryFilterData& data, QueryFilterCallback* callback, uint16_t hitFlags)
        : m_Data(data), m_Callback(callback), m_HitFlags(hitFlags)
    {
    }

    // A coarse test per object, made before any shape is looked at. The object stands either for a
    // single shape or for a body with a compound, so the actor is found through whichever of the
    // two answers.
    bool SeesObject(const btCollisionObject* object) const
    {
        const ShapeImpl* shape = ShapeOfObject(object);
        const ActorCore* actor = shape != nullptr ? shape->m_Actor : BodyOfObject(object);
        if (actor == nullptr)
            return false;
        return (m_Data.flags & (actor->m_Dynamic ? kQueryDynamic : kQueryStatic)) != 0;
    }

    // Decides from the cheapest test to the dearest: the shape's own query flag, the static or
    // dynamic choice, then the caller's callback. Without a callback, or without the pre-filter
    // flag, a shape that passes counts as blocking.
    QueryHitType PreFilter(const ShapeImpl& shape)
    {
        if ((shape.m_Flags & kShapeSceneQuery) == 0 || shape.m_Actor == nullptr)
            return kQueryHitNone;
        if ((m_Data.flags & (shape.m_Actor->m_Dynamic ? kQueryDynamic : kQueryStatic)) == 0)
            return kQueryHitNone;
        if ((m_Data.flags & kQueryPreFilter) == 0 || m_Callback == nullptr)
            return kQueryHitBlock;
        // Bullet can report one shape many times, for instance once per mesh triangle, so the
        // callback's answer is kept and it is asked once per shape and query.
        auto it = m_PreFiltered.find(&shape);
        if (it != m_PreFiltered.end())
            return it->second;
        uint16_t flags = m_HitFlags;
        const QueryHitType type = m_Callback->PreFilter(m_Data.data, &shape, shape.GetActor(), flags);
        m_PreFiltered.emplace(&shape, type);
        return type;
    }

    // Runs for each hit rather than once per shape, since its answer may depend on where the hit
    // lies; nothing is cached here.
    QueryHitType PostFilter(const QueryHit& hit, QueryHitType type) const
    {
        if ((m_Data.flags & kQueryPostFilter) == 0 || m_Callback == nullptr)
            return type;
        return m_Callback->PostFilter(m_Data.data, hit);
    }

    bool AnyHit() const { return (m_Data.flags & kQueryAnyHit) != 0; }
    uint16_t HitFlags() const { return m_HitFlags; }

private:
    QueryFilterData m_Data;
    QueryFilterCallback* m_Callback;
    uint16_t m_HitFlags;
    KitHashMap<const ShapeImpl*, QueryHitType> m_PreFiltered;
};

float HitDistance(const LocationHit& hit)
{
    return hit.distance;
}

// Overlaps have no distance. With 0 for all of them the first block offered stays, and a block
// drops no touches.
float HitDistance(const OverlapHit&)
{
    return 0.0f;
}

// The closest blocking hit and one touching hit per shape, handed to the
// caller's callback at the end: touches beyond the block are dropped, the
// rest go out in batches of the callback's buffer size.
template <class Hit> class HitGathering
{
public:
    void Offer(const Hit& hit, QueryHitType type)
    {
        if (type == kQueryHitBlock)
        {
            // The comparison is strict, so of two blocks at the same distance the one offered
            // first stays.
            if (!m_HasBlock || HitDistance(hit) < HitDistance(m_Block))
                m_Block = hit;
            m_HasBlock = true;
            return;
        }
        // Callers may offer a hit that the post-filter has just turned into none; it is dropped
        // here.
        if (type != kQueryHitTouch)
            return;
        // Keeps the nearest touch per shape: a mesh touched at distances 5, 3 and 4 ends up as one
        // touch at 3. The search is linear in the number of touched shapes.
        for (Hit& touch : m_Touches)
        {
            if (touch.shape == hit.shape)
            {
                if (HitDistance(hit) < HitDistance(touch))
                    touch = hit;
                return;
            }
        }
        m_Touches.push_back(hit);
    }

    bool HasBlock() const { return m_HasBlock; }

    // Call it once, as the last step: it compacts the touch list in place. The touches go out in
    // the order they were first offered, not sorted by distance.
    bool Deliver(HitCallback<Hit>& out)
    {
        out.hasBlock = m_HasBlock;
        if (m_HasBlock)
            out.block = m_Block;
        out.nbTouches = 0;
        size_t count = 0;
        // Touches can be offered before a nearer block is known, so they are weighed against the
        // final block here. One at exactly the block's distance stays.
        for (const Hit& touch : m_Touches)
        {
            if (!m_HasBlock || HitDistance(touch) <= HitDistance(m_Block))
                m_Touches[count++] = touch;
        }
        size_t sent = 0;
        // With 10 touches and a buffer of 4, the batches are 4, 4 and 2, and nbTouches ends at 2,
        // the size of the last one. Without a buffer no touch is delivered, but a block still is.
        while (sent < count && out.maxNbTouches > 0 && out.touches != nullptr)
        {
            const uint32_t batch = uint32_t(std::min<size_t>(out.maxNbTouches, count - sent));
            std::copy(m_Touches.begin() + long(sent), m_Touches.begin() + long(sent + batch), out.touches);
            out.nbTouches = batch;
            sent += batch;
            // A false answer ends the delivery; the remaining batches are dropped and the query is
            // still finalized.
            if (!out.ProcessTouches(out.touches, batch))
                break;
        }
        out.FinalizeQuery();
        return out.HasAnyHits();
    }

private:
    bool m_HasBlock = false;
    Hit m_Block;
    KitVector<Hit> m_Touches;
};

// Objects whose bounds contain a box, for the initial-overlap tests.
class BroadPhaseCollector final : public btBroadphaseAabbCallback
{
public:
    explicit BroadPhaseCollector(const QueryFilterStage& filter) : m_Filter(filter) {}
    // Compares broad-phase boxes only, so a collected object may still miss the query; the callers
    // run the exact test on its shapes. Returning true keeps the walk going.
    bool process(const btBroadphaseProxy* proxy) override
    {
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (m_Filter.SeesObject(object))
            m_Objects.push_back(object);
        return true;
    }

    const QueryFilterStage& m_Filter;
    KitVector<const btCollisionObject*> m_Objects;
};

// Calls `visit(shape, bulletShape, worldTransform)` for the object's shape or
// for each of its compound's children.
template <class Visit> void ForEachShapeOf(const btCollisionObject* object, Visit&& visit)
{
    if (ShapeImpl* shape = ShapeOfObject(object))
    {
        visit(*shape, shape->m_BulletShape, object->getWorldTransform());
        return;
    }
    const ActorCore* body = BodyOfObject(object);
    // Goes on only when the body's collision shape really is its compound, as the loop below reads
    // the children from there.
    if (body == nullptr || object->getCollisionShape() != body->m_Compound)
        return;
    for (int i = 0; i < body->m_Compound->getNumChildShapes(); ++i)
    {
        ShapeImpl* shape = static_cast<ShapeImpl*>(body->m_Compound->getChildShape(i)->getUserPointer());
        // A child's transform is relative to the body, so it is multiplied onto the body's world
        // transform; visitors get a world transform in both cases.
        visit(*shape, shape->m_BulletShape, object->getWorldTransform() * body->m_Compound->getChildTransform(i));
    }
}

// Clips the segment from `origin` along `direction` to the scene's bounds
// grown by `margin`; answers false when it misses them.
bool ClipToScene(const btBroadphaseInterface& broadphase, const Vector3f& origin, const Vector3f& direction, float distance, float margin,
                 float& length)
{
    btVector3 minimum, maximum;
    broadphase.getBroadphaseAabb(minimum, maximum);
    // Narrows the range of distances inside the bounds axis by axis. With x bounds of 0 to 5, a
    // ray from x = -10 along +x is inside from 9 to 16, because of the padding of 1 on each side.
    // A distance of 100 becomes 16, while a distance of 5 ends before 9 and misses.
    float enter = 0.0f, exit = distance;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float low = minimum[axis] - margin - 1.0f, high = maximum[axis] + margin + 1.0f;
        // A segment parallel to this axis would divide by nearly zero. It either lies between the
        // two planes for its whole length or misses the bounds.
        if (std::fabs(direction[axis]) < 1e-12f)
        {
            if (origin[axis] < low || origin[axis] > high)
                return false;
            continue;
        }
        float t0 = (low - origin[axis]) / direction[axis], t1 = (high - origin[axis]) / direction[axis];
        // When the direction is negative on this axis, the high plane is met first.
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
    }
    if (enter > exit)
        return false;
    // Only the far end is clipped; the length still counts from the origin, so fractions of it
    // convert straight to distances. An infinite distance becomes finite here, because a unit
    // direction has at least one axis that is not skipped above.
    length = exit;
    return true;
}

bool IsQueryDirection(const Vector3f& direction, float distance)
{
    // The direction may have any length above about 1e-6, since the callers normalize it. Infinity
    // is accepted as a distance and NaN is refused; with a distance of 0 only the tests at the
    // start pose can give a hit.
    return IsFinite(direction) && SqrMagnitude(direction) > 1e-12f && !std::isnan(distance) && distance >= 0.0f;
}

template <class Hit> void FillLocation(Hit& hit, const ShapeImpl& shape, uint16_t hitFlags)
{
    hit.actor = shape.GetActor();
    hit.shape = const_cast<ShapeImpl*>(&shape);
    // Request bits such as kHitMtd are masked out; just the bits for result fields stay in the
    // hit.
    hit.flags = hitFlags & kFilledHitFlags;
}

// What Bullet's ray and sweep results share: the shape a result names, the
// caller's filters, and the hits kept.
template <class Hit> class QueryPass
{
public:
    QueryPass(QueryFilterStage& filter, HitGathering<Hit>& gathering, const KitVector<const ShapeImpl*>& skipped)
        : m_Filter(filter), m_Gathering(gathering), m_Skipped(skipped)
    {
    }

    bool Sees(const btBroadphaseProxy* proxy) const
    {
        return m_Filter.SeesObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    // The shape a result names (a compound's child by the index Bullet puts
    // in the triangle slot) with its pre-filtered hit type; none when skipped.
    ShapeImpl* Candidate(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info, int& triangle, QueryHitType& type)
    {
        // For a single mesh shape this index is a triangle, for a compound it is the child. It is
        // -1 when Bullet gives no shape info.
        triangle = info != nullptr ? info->m_triangleIndex : -1;
        ShapeImpl* shape = ShapeOfPart(object, triangle);
        // Skipped shapes were already handled at the start pose, including those the filters
        // refused there, so the walk must not bring them up again.
        if (shape == nullptr || std::find(m_Skipped.begin(), m_Skipped.end(), shape) != m_Skipped.end())
            return nullptr;
        type = m_Filter.PreFilter(*shape);
        return type == kQueryHitNone ? nullptr : shape;
    }

    // Post-filters and keeps the hit; answers the fraction below which Bullet
    // still reports results.
    float Accept(const Hit& hit, QueryHitType type, float fraction, float closest)
    {
        type = m_Filter.PostFilter(hit, type);
        if (type == kQueryHitNone)
            return closest;
        m_Gathering.Offer(hit, type);
        if (type != kQueryHitBlock)
            return closest;
        return m_Filter.AnyHit() ? 0.0f : fraction;
    }

    uint16_t HitFlags() const { return m_Filter.HitFlags(); }

private:
    QueryFilterStage& m_Filter;
    HitGathering<Hit>& m_Gathering;
    const KitVector<const ShapeImpl*>& m_Skipped;
};

class KitRayResult final : public btCollisionWorld::RayResultCallback
{
public:
    KitRayResult(QueryPass<RaycastHit>& pass, const btVector3& from, const btVector3& to, float length)
        : m_Pass(pass), m_From(from), m_To(to), m_Length(length)
    {
        // Unless the caller asks for both sides, triangles facing away from the ray are not
        // reported.
        if ((pass.HitFlags() & kHitMeshBothSides) == 0)
            m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override { return m_Pass.Sees(proxy); }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        const btCollisionObject* object = result.m_collisionObject;
        int triangle;
        QueryHitType type;
        ShapeImpl* shape = m_Pass.Candidate(object, result.m_localShapeInfo, triangle, type);
        if (shape == nullptr)
            return m_closestHitFraction;
        RaycastHit hit;
        FillLocation(hit, *shape, m_Pass.HitFlags());
        float fraction = result.m_hitFraction;
        btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (IsConvexGeometry(shape->m_Geometry.type))
        {
            // Bullet's convex ray cast stops within a tolerance; the kit
            // geometry's own test gives the exact hit.
            const btTransform transform = shape->m_ChildIndex >= 0 ? object->getWorldTransform() * shape->m_Actor->m_Compound->getChildTransform(shape->m_ChildIndex)
                                                                   : object->getWorldTransform();
            // The exact test runs in the shape's own space. A rigid transform keeps lengths, so
            // the distance found there holds in the world as well.
            const btTransform toLocal = transform.inverse();
            const btVector3 direction = (m_To - m_From) / m_Length;
            float exact;
            btVector3 localNormal;
            // Bullet's tolerance can report a ray that just passes the shape; such a hit is
            // dropped and the search goes on with an unchanged fraction.
            if (!RayConvexExact(shape->m_Geometry, toLocal * m_From, toLocal.getBasis() * direction, m_Length, exact, localNormal))
                return m_closestHitFraction;
            fraction = exact / m_Length;
            normal = transform.getBasis() * localNormal;
        }
        const btVector3 point = m_From.lerp(m_To, fraction);
        hit.position = FromBt(point);
        hit.normal = FromBt(normal.normalized());
        hit.distance = fraction * m_Length;
        // Inside a compound the index names a child and not a triangle, so mesh details are filled
        // for single shapes alone.
        if (ShapeOfObject(object) != nullptr && !IsConvexGeometry(shape->m_Geometry.type))
        {
            MeshHitDetails(*shape, triangle, point, hit.faceIndex, hit.u, hit.v);
            // Bullet gives a scaled mesh's hit the unscaled triangle's normal.
            btVector3 face;
            // The recomputed normal is turned against the ray, so that a hit on the back of a
            // triangle also faces the origin.
            if (!(shape->m_Geometry.meshScale == Vector3f::one) && MeshTriangleNormal(*shape, triangle, face))
                hit.normal = FromBt(face.dot(m_To - m_From) > 0.0f ? -face : face);
        }
        // The exact fraction and Bullet's can differ slightly. Passing the larger one keeps Bullet
        // reporting shapes that lie between the two; the gathering then picks the nearest by exact
        // distance.
        m_closestHitFraction = m_Pass.Accept(hit, type, std::max(fraction, result.m_hitFraction), m_closestHitFraction);
        m_collisionObject = object;
        return m_closestHitFraction;
    }

private:
    QueryPass<RaycastHit>& m_Pass;
    btVector3 m_From, m_To;
    float m_Length;
};

class KitSweepResult final : public btCollisionWorld::ConvexResultCallback
{
public:
    KitSweepResult(QueryPass<SweepHit>& pass, const Vector3f& direction, float length)
        : m_Pass(pass), m_Direction(ToBt(direction)), m_Length(length)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override { return m_Pass.Sees(proxy); }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const btCollisionObject* object = result.m_hitCollisionObject;
        int triangle;
        QueryHitType type;
        ShapeImpl* shape = m_Pass.Candidate(object, result.m_localShapeInfo, triangle, type);
        if (shape == nullptr)
            return m_closestHitFraction;
        SweepHit hit;
        FillLocation(hit, *shape, m_Pass.HitFlags());
        btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        normal.normalize();
        // The reported normal must oppose the movement, whichever way Bullet's points.
        if (normal.dot(m_Direction) > 0.0f)
            normal = -normal;
        hit.position = FromBt(result.m_hitPointLocal);
        hit.normal = FromBt(normal);
        hit.distance = result.m_hitFraction * m_Length;
        if (ShapeOfObject(object) != nullptr && !IsConvexGeometry(shape->m_Geometry.type))
        {
            float u, v;
            MeshHitDetails(*shape, triangle, result.m_hitPointLocal, hit.faceIndex, u, v);
        }
        // Sweeps have no separate exact test, so Bullet's fraction is used as it is, both for the
        // distance and for the limit of the search.
        m_closestHitFraction = m_Pass.Accept(hit, type, result.m_hitFraction, m_closestHitFraction);
        return m_closestHitFraction;
    }

private:
    QueryPass<SweepHit>& m_Pass;
    btVector3 m_Direction;
    float m_Length;
};
} // namespace

// Refused input returns false with cleared results and without a call to the hit callback.
bool SceneImpl::Raycast(const Vector3f& origin, const Vector3f& unitDirection, float distance, RaycastCallback& hits, uint16_t hitFlags,
                        const QueryFilterData& filterData, QueryFilterCallback* filterCall) const
{
    hits.hasBlock = false;
    hits.nbTouches = 0;
    if (!IsFinite(origin) || !IsQueryDirection(unitDirection, distance) || m_Actors.empty())
        return false;
    const Vector3f direction = unitDirection / Magnitude(unitDirection);
    // Held until the results are delivered. The filter and hit callbacks run under it, so they
    // must not start work that takes the same mutex.
    std::lock_guard<std::mutex> lock(BulletLock());
    QueryFilterStage filter(filterData, filterCall, hitFlags);
    HitGathering<RaycastHit> gathering;
    KitVector<const ShapeImpl*> inside;
    // A ray that starts inside a convex shape hits it at distance 0.
    BroadPhaseCollector candidates(filter);
    // The box is the origin itself, which leaves the objects whose bounds contain that point.
    m_Broadphase->aabbTest(ToBt(origin), ToBt(origin), candidates);
    for (const btCollisionObject* object : candidates.m_Objects)
    {
        ForEachShapeOf(object, [&](const ShapeImpl& shape, const btCollisionShape* bulletShape, const btTransform& transform) {
            // A mesh has no inside to start in, so it is left to the ray test.
            if (!bulletShape->isConvex())
                return;
            btGjkEpaSolver2::sResults result;
            // The distance is negative inside the shape. An origin exactly on the surface gives 0
            // and is left to the ray test.
            if (btGjkEpaSolver2::SignedDistance(ToBt(origin), 0.0f, static_cast<const btConvexShape*>(bulletShape), transform, result) >= 0.0f)
                return;
            // Recorded before the filters run, so that a shape they refuse is skipped by the ray
            // test too.
            inside.push_back(&shape);
            QueryHitType type = filter.PreFilter(shape);
            if (type == kQueryHitNone)
                return;
            RaycastHit hit;
            FillLocation(hit, shape, hitFlags);
            hit.position = origin;
            hit.normal = -direction;
            hit.distance = 0.0f;
            type = filter.PostFilter(hit, type);
            gathering.Offer(hit, type);
        });
    }
    float length = 0.0f;
    // The ray test is needless once any-hit has its block. A length of 0 must not reach it,
    // because the ray result divides by the length.
    if (!(filter.AnyHit() && gathering.HasBlock()) && ClipToScene(*m_Broadphase, origin, direction, distance, 0.0f, length) && length > 0.0f)
    {
        const btVector3 from = ToBt(origin), to = ToBt(origin + direction * length);
        QueryPass<RaycastHit> pass(filter, gathering, inside);
        KitRayResult result(pass, from, to, length);
        m_World->rayTest(from, to, result);
    }
    return gathering.Deliver(hits);
}

bool SceneImpl::Sweep(const Geometry& geometry, const Pose& pose, const Vector3f& unitDirection, float distance, SweepCallback& hits,
                      uint16_t hitFlags, const QueryFilterData& filterData, QueryFilterCallback* filterCall, float inflation) const
{
    (void)inflation;
    hits.hasBlock = false;
    hits.nbTouches = 0;
    // Only convex geometry can be swept; the cast to btConvexShape further down relies on this
    // test.
    if (!IsConvexGeometry(geometry.type) || !CheckGeometry(geometry, nullptr) || !IsValidPose(pose) ||
        !IsQueryDirection(unitDirection, distance) || m_Actors.empty())
        return false;
    const Vector3f direction = unitDirection / Magnitude(unitDirection);
    const Pose start = NormalizedPose(pose);
    std::lock_guard<std::mutex> lock(BulletLock());
    QueryFilterStage filter(filterData, filterCall, hitFlags);
    HitGathering<SweepHit> gathering;
    KitVector<const ShapeImpl*> overlapping;
    btTransform offset;
    // Made for this query alone and freed before the results are delivered. All the early returns
    // come before it.
    btConvexShape* cast = static_cast<btConvexShape*>(CreateBulletShape(geometry, offset));
    const btTransform from = ToBt(start);
    const Bounds startBounds = ExactWorldBounds(geometry, start);
    BroadPhaseCollector candidates(filter);
    m_Broadphase->aabbTest(ToBt(startBounds.minimum), ToBt(startBounds.maximum), candidates);
    for (const btCollisionObject* object : candidates.m_Objects)
    {
        ForEachShapeOf(object, [&](const ShapeImpl& shape, const btCollisionShape* bulletShape, const btTransform& transform) {
            float depth;
            btVector3 normal, point;
            // The overlap test comes before the filters here, as the sweep must skip each shape
            // overlapping at the start, whatever the filters say.
            if (!ConvexOverlap(cast, from, bulletShape, transform, depth, normal, point))
                return;
            overlapping.push_back(&shape);
            QueryHitType type = filter.PreFilter(shape);
            if (type == kQueryHitNone)
                return;
            SweepHit hit;
            FillLocation(hit, shape, hitFlags);
            const bool mtd = (hitFlags & kHitMtd) != 0;
            // With kHitMtd the distance is the negated depth: overlaps of 0.1 and 0.3 give -0.1
            // and -0.3, so the deepest block counts as the closest. Without it each start overlap
            // lies at 0.
            hit.distance = mtd ? -depth : 0.0f;
            hit.normal = mtd && depth > 0.0f ? FromBt(normal) : -direction;
            hit.position = mtd ? FromBt(point) : start.p;
            type = filter.PostFilter(hit, type);
            gathering.Offer(hit, type);
        });
    }
    // The sweep follows the start position, so the scene's bounds grow by half the diagonal of the
    // shape's box. A box of 2 by 4 by 4 has half extents 1, 2, 2 and gives a margin of 3.
    const Vector3f reach = (startBounds.maximum - startBounds.minimum) * 0.5f;
    float length = 0.0f;
    if (!(filter.AnyHit() && gathering.HasBlock()) &&
        ClipToScene(*m_Broadphase, start.p, direction, distance, Magnitude(reach), length) && length > 0.0f)
    {
        // Only the origin moves; the rotation stays that of the start pose throughout the sweep.
        btTransform to = from;
        to.setOrigin(from.getOrigin() + ToBt(direction) * length);
        QueryPass<SweepHit> pass(filter, gathering, overlapping);
        KitSweepResult result(pass, direction, length);
        m_World->convexSweepTest(cast, from, to, result, 0.0f);
    }
    DestroyBulletShape(cast);
    return gathering.Deliver(hits);
}

bool SceneImpl::Overlap(const Geometry& geometry, const Pose& pose, OverlapCallback& hits, const QueryFilterData& filterData,
                        QueryFilterCallback* filterCall) const
{
    hits.hasBlock = false;
    hits.nbTouches = 0;
    if (!IsConvexGeometry(geometry.type) || !CheckGeometry(geometry, nullptr) || !IsValidPose(pose) || m_Actors.empty())
        return false;
    const Pose at = NormalizedPose(pose);
    std::lock_guard<std::mutex> lock(BulletLock());
    QueryFilterStage filter(filterData, filterCall, 0);
    HitGathering<OverlapHit> gathering;
    btTransform offset;
    btConvexShape* probe = static_cast<btConvexShape*>(CreateBulletShape(geometry, offset));
    const btTransform transform = ToBt(at);
    const Bounds bounds = ExactWorldBounds(geometry, at);
    BroadPhaseCollector candidates(filter);
    m_Broadphase->aabbTest(ToBt(bounds.minimum), ToBt(bounds.maximum), candidates);
    bool stopped = false;
    for (const btCollisionObject* object : candidates.m_Objects)
    {
        ForEachShapeOf(object, [&](const ShapeImpl& shape, const btCollisionShape* bulletShape, const btTransform& shapeTransform) {
            // The visit over a compound's children cannot be cut short, so after an any-hit block
            // the remaining calls return at once.
            if (stopped)
                return;
            float depth;
            btVector3 normal, point;
            // Unlike in the sweep, no list of overlapping shapes is needed, so the filter runs
            // first and spares refused shapes the exact test.
            QueryHitType type = filter.PreFilter(shape);
            if (type == kQueryHitNone || !ConvexOverlap(probe, transform, bulletShape, shapeTransform, depth, normal, point))
                return;
            OverlapHit hit;
            hit.actor = shape.GetActor();
            hit.shape = const_cast<ShapeImpl*>(&shape);
            type = filter.PostFilter(hit, type);
            gathering.Offer(hit, type);
            stopped = type == kQueryHitBlock && filter.AnyHit();
        });
    }
    DestroyBulletShape(probe);
    return gathering.Deliver(hits);
}
} // namespace physkit
