/*
 * Answers raycasts, 3D ray intersections and point overlaps against the colliders of one 2D
 * physics scene. The entry points bring transform changes into the shapes, then run a callback
 * object that the solver's world calls for each candidate fixture. The callback applies the shared
 * filter, gathers hits in a temporary list and sorts them, so a capped copy to the caller keeps
 * the first ones. A raycast also uses the point overlap to find colliders that contain its start.
 * A 3D ray intersection runs the raycast on the ray's XY projection, then tests each collider
 * found at that collider's own depth.
 */
#include "Modules/Physics2D/PhysicsQuery2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Solver/r2Body.h"
#include "Modules/Physics2D/Solver/r2Shapes.h"
#include "Modules/Physics2D/Solver/r2World.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kLargestFloat = 3.4028235e38f;
// Stands in for an infinite distance, and for a finite one whose end point can't be represented.
constexpr float kInfiniteRayLength = 100000.0f;
// A ray whose squared length is not above this is never cast; it can still report colliders around
// its start.
constexpr float kMinimumSqrRayLength = 1.4210855e-14f;
constexpr float kRadiansToDegrees = 57.29578f;

// Infinity of either sign becomes the replacement; finite depths pass through.
float MapInfiniteDepth(float depth, float replacement)
{
    return std::isinf(depth) ? replacement : depth;
}

// Without settings this is false, so triggers are then never reported.
bool QueriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings != nullptr && settings->GetQueriesHitTriggers();
}

bool QueriesStartInColliders()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings != nullptr && settings->GetQueriesStartInColliders();
}

// Does nothing while no manager exists. Queries call it before reading shapes, so that they can
// see transforms moved since the last step.
void AutoSync()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->AutoSyncTransforms();
}

bool Usable(const PhysicsScene2D* scene)
{
    return scene != nullptr && !scene->IsEmpty();
}

// Null when no manager runs or it has no such scene; the queries take null and report no hits.
PhysicsScene2D* SceneOf(int32_t handle)
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    return manager != nullptr ? manager->GetScene(handle) : nullptr;
}

float WorldDepth(const Collider2D& collider)
{
    return collider.GetGameObject().GetTransform().GetPosition().z;
}

// Inside the ordered range, or outside it when `outside`.
bool PassesRange(float value, float a, float b, bool outside)
{
    // Both bounds count as inside: for 2 to 5, the value 5 passes normally and fails when
    // `outside` is set.
    const float lo = std::min(a, b), hi = std::max(a, b);
    const bool inside = lo <= value && value <= hi;
    return inside != outside;
}

// The checks every query makes of a fixture before its shape: the trigger
// flag, the ignored collider, the layer and the depth. Null when it fails.
Collider2D* FilterFixture(const ContactFilter2D& filter, const r2Fixture* fixture, const Collider2D* ignored)
{
    // Triggers need both the filter's flag and the global setting; either one alone keeps them
    // out.
    if (fixture->IsSensor() && !(filter.useTriggers && QueriesHitTriggers()))
        return nullptr;
    // The fixture's user data must be its Collider2D, since the cast is unchecked; a fixture
    // without one is skipped.
    Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData());
    if (collider == nullptr || collider == ignored)
        return nullptr;
    // The mask holds one bit per layer, so layer 3 passes a mask that contains 8.
    if (filter.useLayerMask && (filter.layerMask & (1 << collider->GetGameObject().GetLayer())) == 0)
        return nullptr;
    if (filter.useDepth && !PassesRange(WorldDepth(*collider), filter.minDepth, filter.maxDepth, filter.useOutsideDepth))
        return nullptr;
    return collider;
}

float ClampAngle(float angle)
{
    return std::min(std::max(angle, 0.0f), kMaxNormalAngle2D);
}

// Visits every fixture along the whole ray; one hit per collider, the
// smallest fraction kept.
class Raycast2DQuery final : public r2RayCastCallback
{
public:
    Raycast2DQuery(PhysicsScene2D* scene, const Vector2f& start, const Vector2f& end, const ContactFilter2D& filter, Collider2D* ignored,
                   dynamic_array<RaycastHit2D>& results)
        : m_Scene(scene), m_Filter(filter), m_Ignored(ignored), m_Start(start), m_End(end), m_Results(&results)
    {
        // Works on the query's own copy, so the caller's filter stays as it was.
        m_Filter.Normalize();
    }

    // Returning -1 tells the solver to ignore this fixture, and 1 tells it to go on with the ray
    // unclipped. Returning `fraction` instead would shorten the ray and lose the hits behind this
    // one.
    float ReportFixture(r2Fixture* fixture, const r2Vec2& point, const r2Vec2& normal, float fraction) override
    {
        Collider2D* collider = FilterFixture(m_Filter, fixture, m_Ignored);
        if (collider == nullptr)
            return -1.0f;
        if (m_Filter.useNormalAngle)
        {
            float angle = std::atan2(normal.y, normal.x) * kRadiansToDegrees;
            // Wraps atan2's signed result into the filter's non-negative range: -90 has a floor of
            // -1 and becomes kMaxNormalAngle2D - 90.
            angle -= kMaxNormalAngle2D * std::floor(angle / kMaxNormalAngle2D);
            if (!PassesRange(angle, ClampAngle(m_Filter.minNormalAngle), ClampAngle(m_Filter.maxNormalAngle),
                             m_Filter.useOutsideNormalAngle))
                return -1.0f;
        }
        RaycastHit2D hit;
        hit.point = Vector2f(point.x, point.y);
        hit.centroid = hit.point;
        hit.normal = Vector2f(normal.x, normal.y);
        hit.distance = fraction > 0.0f ? Magnitude(hit.point - m_Start) : 0.0f;
        hit.fraction = fraction;
        hit.collider = collider->GetInstanceID();
        // A collider can own several fixtures, reported in no particular order. If they are hit at
        // 0.6 and then 0.4, the entry is overwritten with the 0.4 hit. An entry made by the start
        // overlap has fraction 0 and is never replaced.
        for (RaycastHit2D& existing : *m_Results)
        {
            if (existing.collider != hit.collider)
                continue;
            if (fraction < existing.fraction)
                existing = hit;
            return 1.0f;
        }
        m_Results->push_back(hit);
        return 1.0f;
    }

    // Colliders around the start go in first, at fraction 0, so that the cast's duplicate check
    // finds them. `forceStartInColliders` overrides a setting that would leave them out. The scene
    // must not be null.
    int32_t Run(bool forceStartInColliders)
    {
        const float sqrLength = SqrMagnitude(m_End - m_Start);
        if (forceStartInColliders || QueriesStartInColliders())
        {
            dynamic_array<Collider2D*> inside(kMemTempAlloc);
            OverlapPoint2D(m_Scene, m_Start, m_Filter, m_Ignored, inside);
            // There is no surface hit at the start, so the normal points back along the ray, or is
            // zero when the ray is too short to have a direction.
            const Vector2f normal = sqrLength > kMinimumSqrRayLength ? Normalize(m_Start - m_End) : Vector2f(0.0f, 0.0f);
            for (Collider2D* collider : inside)
            {
                RaycastHit2D hit;
                hit.centroid = m_Start;
                hit.point = m_Start;
                hit.normal = normal;
                hit.distance = 0.0f;
                hit.fraction = 0.0f;
                hit.collider = collider->GetInstanceID();
                m_Results->push_back(hit);
            }
        }
        // Without a cast the hits keep the depth order of the point overlap. After one they are
        // ordered by fraction, and hits of equal fraction have no guaranteed order.
        if (sqrLength > kMinimumSqrRayLength)
        {
            m_Scene->GetWorld()->RayCast(this, r2Vec2(m_Start.x, m_Start.y), r2Vec2(m_End.x, m_End.y));
            std::sort(m_Results->begin(), m_Results->end(),
                      [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
        }
        return static_cast<int32_t>(m_Results->size());
    }

private:
    PhysicsScene2D* m_Scene;
    ContactFilter2D m_Filter;
    Collider2D* m_Ignored;
    Vector2f m_Start;
    Vector2f m_End;
    // Owned by the caller and must outlive the query.
    dynamic_array<RaycastHit2D>* m_Results;
};

// A box query whose fixtures pass the shared filter and the shape's own
// test; each collider is listed once.
class Overlap2DQueryBase : public r2QueryCallback
{
public:
    Overlap2DQueryBase(PhysicsScene2D* scene, const ContactFilter2D& filter, Collider2D* ignored, r2Body* ignoredBody,
                       dynamic_array<Collider2D*>& results)
        : m_Scene(scene), m_Filter(filter), m_Ignored(ignored), m_IgnoredBody(ignoredBody), m_Results(&results)
    {
        m_Filter.Normalize();
    }

    // Returning true keeps the box query going. The duplicate check runs before the shape test,
    // and a failed test leaves no trace, so a collider missed by one fixture can still be listed
    // through another.
    bool ReportFixture(r2Fixture* fixture) override
    {
        if (m_IgnoredBody != nullptr && fixture->GetBody() == m_IgnoredBody)
            return true;
        Collider2D* collider = FilterFixture(m_Filter, fixture, m_Ignored);
        if (collider == nullptr || std::find(m_Results->begin(), m_Results->end(), collider) != m_Results->end())
            return true;
        if (TestFixture(fixture))
            m_Results->push_back(collider);
        return true;
    }

    // Called from Run and not from the constructor, where the derived class's override would not
    // be in effect yet.
    virtual void GetQueryAABB(r2AABB& box) const = 0;
    virtual bool TestFixture(const r2Fixture* fixture) const = 0;

    int32_t Run()
    {
        GetQueryAABB(m_Box);
        m_Scene->GetWorld()->QueryAABB(this, m_Box);
        // Lowest world z first, whatever order the solver reported the fixtures in.
        std::sort(m_Results->begin(), m_Results->end(), [](Collider2D* a, Collider2D* b) { return WorldDepth(*a) < WorldDepth(*b); });
        return static_cast<int32_t>(m_Results->size());
    }

protected:
    PhysicsScene2D* m_Scene;
    ContactFilter2D m_Filter;
    Collider2D* m_Ignored;
    // Null when no body is to be left out.
    r2Body* m_IgnoredBody;
    dynamic_array<Collider2D*>* m_Results;
    r2AABB m_Box;
};

class OverlapPointQuery2D final : public Overlap2DQueryBase
{
public:
    OverlapPointQuery2D(PhysicsScene2D* scene, const ContactFilter2D& filter, Collider2D* ignored, dynamic_array<Collider2D*>& results,
                        const Vector2f& point)
        : Overlap2DQueryBase(scene, filter, ignored, nullptr, results), m_Point(point)
    {
    }

    void GetQueryAABB(r2AABB& box) const override
    {
        // A box of zero size only picks candidates whose bounds contain the point; TestFixture
        // then checks the real shape.
        box.lowerBound = r2Vec2(m_Point.x, m_Point.y);
        box.upperBound = box.lowerBound;
    }

    bool TestFixture(const r2Fixture* fixture) const override
    {
        return fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), r2Vec2(m_Point.x, m_Point.y));
    }

private:
    Vector2f m_Point;
};

// A zero vector is returned unchanged instead of being divided by zero, which gives the callers a
// ray without length in that direction.
template <class V> V NormalizeOrKeep(const V& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : v;
}
} // namespace

// Leaves both ranges ordered and without infinite bounds. The queries run it on their own copy of
// the filter before any fixture is tested.
void ContactFilter2D::Normalize()
{
    minDepth = MapInfiniteDepth(minDepth, -kLargestFloat);
    maxDepth = MapInfiniteDepth(maxDepth, kLargestFloat);
    if (minDepth > maxDepth)
        std::swap(minDepth, maxDepth);
    // A non-finite minimum opens the range at 0, just as a non-finite maximum opens it at the
    // largest angle below, whatever the sign of the infinity.
    if (!std::isfinite(minNormalAngle) || minNormalAngle < 0.0f)
        minNormalAngle = 0.0f;
    else
        minNormalAngle = std::min(minNormalAngle, kMaxNormalAngle2D);
    if (!std::isfinite(maxNormalAngle))
        maxNormalAngle = kMaxNormalAngle2D;
    else if (maxNormalAngle < 0.0f)
        maxNormalAngle = 0.0f;
    else
        maxNormalAngle = std::min(maxNormalAngle, kMaxNormalAngle2D);
    // Reversed bounds are exchanged, so 90 to 30 means 30 to 90 and not a range that wraps through
    // zero; useOutsideNormalAngle selects the angles outside it.
    if (minNormalAngle > maxNormalAngle)
        std::swap(minNormalAngle, maxNormalAngle);
}

// Writes at most `capacity` hits, nearest first, and returns how many were written; later elements
// of `hits` are left untouched.
int32_t Raycast2D(PhysicsScene2D* scene, const Vector2f& origin, const Vector2f& direction, const ContactFilter2D& filter,
                  Collider2D* ignored, bool forceStartInColliders, RaycastHit2D* hits, int32_t capacity, float distance)
{
    if (scene == nullptr || capacity <= 0 || scene->IsEmpty())
        return 0;
    AutoSync();
    const Vector2f unit = NormalizeOrKeep(direction);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float length = infinite ? kInfiniteRayLength : distance;
    Vector2f end = origin + unit * length;
    // Catches a finite distance so large that the ray's length is no longer a finite float.
    if (!std::isfinite(Magnitude(end - origin)))
        end = origin + unit * kInfiniteRayLength;
    dynamic_array<RaycastHit2D> results(kMemTempAlloc);
    Raycast2DQuery query(scene, origin, end, filter, ignored, results);
    const int32_t count = std::min(capacity, query.Run(forceStartInColliders));
    for (int32_t i = 0; i < count; ++i)
    {
        hits[i] = results[i];
        // For an infinite ray the fraction is turned into a distance: a hit 25 units away has
        // fraction 0.00025 of the replacement length and is reported as 25.
        if (infinite)
            hits[i].fraction *= kInfiniteRayLength;
    }
    return count;
}

RaycastHit2D Raycast2DSingle(int32_t sceneHandle, const Vector2f& origin, const Vector2f& direction, const ContactFilter2D& filter,
                             float distance)
{
    // Stays value-initialised when nothing is hit, as the count is not passed on.
    RaycastHit2D hit{};
    Raycast2D(SceneOf(sceneHandle), origin, direction, filter, nullptr, false, &hit, 1, distance);
    return hit;
}

int32_t Raycast2DNonAlloc(int32_t sceneHandle, const Vector2f& origin, const Vector2f& direction, const ContactFilter2D& filter,
                          RaycastHit2D* hits, int32_t length, float distance)
{
    return Raycast2D(SceneOf(sceneHandle), origin, direction, filter, nullptr, false, hits, length, distance);
}

// Fills `results` in the order the ray meets the colliders, treating each collider as a flat shape
// at its transform's z. Earlier contents are dropped even when the query ends early.
int32_t GetRayIntersection2D(PhysicsScene2D* scene, const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                             Collider2D* ignored, dynamic_array<RaycastHit2D>& results, float distance)
{
    results.clear_dealloc();
    if (!Usable(scene))
        return 0;
    const Vector3f unit = NormalizeOrKeep(direction);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float length = infinite ? kInfiniteRayLength : distance;
    const float endZ = origin.z + unit.z * length;
    // A ray that stays at one depth crosses no collider's plane, so it has no hits.
    if (std::fabs(origin.z - endZ) <= 0.000001f)
        return 0;
    // With an infinite distance the reported fraction equals the distance along the ray.
    const float inverseDistance = infinite ? 1.0f : 1.0f / distance;

    ContactFilter2D filter;
    filter.useTriggers = QueriesHitTriggers();
    filter.useLayerMask = true;
    filter.layerMask = layerMask;
    // Only colliders within the ray's z span can be crossed. A ray going down from 10 to -10 sets
    // the bounds reversed, and Normalize exchanges them.
    filter.useDepth = true;
    filter.minDepth = origin.z;
    filter.maxDepth = endZ;
    filter.minNormalAngle = 0.0f;
    filter.maxNormalAngle = kMaxNormalAngle2D;
    filter.Normalize();

    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    const Vector2f start(origin.x, origin.y);
    const Vector2f planar(unit.x, unit.y);
    Raycast2DQuery query(scene, start, start + planar * length, filter, ignored, hits);
    // The start overlap is forced because a ray along z projects to a single point: nothing is
    // cast then, and the overlap is the sole source of candidates.
    if (query.Run(true) == 0)
        return 0;

    // Keeps the resolved collider and its depth beside the hit, so that sorting doesn't look them
    // up for each comparison.
    struct Candidate
    {
        RaycastHit2D hit;
        Collider2D* collider;
        float z;
    };
    dynamic_array<Candidate> candidates(kMemTempAlloc);
    candidates.reserve(hits.size());
    for (const RaycastHit2D& hit : hits)
    {
        Object* object = PPtrBase::Resolve(hit.collider);
        // An id that no longer resolves to a collider leaves null here, and the loop over the
        // candidates skips it.
        Collider2D* collider = object != nullptr && object->IsDerivedFrom<Collider2D>() ? static_cast<Collider2D*>(object) : nullptr;
        candidates.push_back({hit, collider, collider != nullptr ? WorldDepth(*collider) : 0.0f});
    }
    // Sorts by depth in the ray's direction, which is the order in which it crosses the planes.
    const bool ascending = endZ > origin.z;
    std::sort(candidates.begin(), candidates.end(),
              [ascending](const Candidate& a, const Candidate& b) { return ascending ? a.z < b.z : a.z > b.z; });

    const float side = origin.z < endZ ? 1.0f : -1.0f;
    const Ray ray(origin, unit);
    for (Candidate& candidate : candidates)
    {
        if (candidate.collider == nullptr)
            continue;
        // The plane z = candidate.z, facing along the ray. With side -1 and depth 5, d is 5, and a
        // point at z 5 gives -5 + 5 = 0.
        Plane plane;
        plane.normal = Vector3f(0.0f, 0.0f, side);
        plane.d = -side * candidate.z;
        float t = 0.0f;
        if (!IntersectRayPlane(ray, plane, t))
            continue;
        // `unit` has length 1, so t is a distance. From (0, 0, -10) along (0.6, 0, 0.8), a
        // collider at depth 0 is met at t 12.5, at the point (7.5, 0); with a distance of 50 the
        // fraction is 0.25.
        const Vector2f p = start + planar * t;
        // The projected ray may cross the collider's outline somewhere other than where the 3D ray
        // passes its depth, so the crossing point itself must lie inside.
        if (!candidate.collider->OverlapPoint(p))
            continue;
        candidate.hit.point = p;
        candidate.hit.distance = t;
        candidate.hit.fraction = t * inverseDistance;
        results.push_back(candidate.hit);
    }
    return static_cast<int32_t>(results.size());
}

// `hits` needs room for `capacity` elements. The full list is built first and then cut, which
// keeps the hits met earliest.
int32_t GetRayIntersectionCapped(PhysicsScene2D* scene, const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                                 Collider2D* ignored, RaycastHit2D* hits, int32_t capacity, float distance)
{
    if (capacity <= 0)
        return 0;
    AutoSync();
    if (!Usable(scene))
        return 0;
    dynamic_array<RaycastHit2D> results(kMemTempAlloc);
    const int32_t count = std::clamp(GetRayIntersection2D(scene, origin, direction, layerMask, ignored, results, distance), 0, capacity);
    std::copy(results.begin(), results.begin() + count, hits);
    return count;
}

int32_t GetRayIntersectionNonAlloc(int32_t sceneHandle, const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                                   RaycastHit2D* hits, int32_t length, float distance)
{
    return GetRayIntersectionCapped(SceneOf(sceneHandle), origin, direction, layerMask, nullptr, hits, length, distance);
}

// Has no cap; an unknown or empty scene gives an empty array.
dynamic_array<RaycastHit2D> GetRayIntersectionAll(int32_t sceneHandle, const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                                                  float distance)
{
    dynamic_array<RaycastHit2D> results(kMemTempAlloc);
    AutoSync();
    GetRayIntersection2D(SceneOf(sceneHandle), origin, direction, layerMask, nullptr, results, distance);
    return results;
}

// Adds to `colliders` without clearing it. Colliders already listed are not repeated, the whole
// list is sorted by depth, and the returned count includes them; an unusable scene returns 0 and
// leaves the list alone.
int32_t OverlapPoint2D(PhysicsScene2D* scene, const Vector2f& point, const ContactFilter2D& filter, Collider2D* ignored,
                       dynamic_array<Collider2D*>& colliders)
{
    AutoSync();
    if (!Usable(scene))
        return 0;
    OverlapPointQuery2D query(scene, filter, ignored, colliders, point);
    return query.Run();
}
