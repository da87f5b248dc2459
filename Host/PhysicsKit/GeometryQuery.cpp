/*
 * Answers overlap, ray and sweep questions about geometries, using Bullet's solvers for overlaps
 * and sweeps and plain formulas for rays against convex shapes. ConvexOverlap tests a convex shape
 * against another one directly, or against the triangles near it, and gathers the deepest contact
 * in one shared result. Sweep asks ConvexOverlap first and casts the shape along its path only if
 * the two start apart. The mesh helpers turn a Bullet triangle index and a hit point into the
 * kit's face index, barycentric coordinates and normal. The ray functions work in the geometry's
 * own frame and need a direction of unit length.
 */
#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include "Host/PhysicsKit/KitInternal.h"

namespace physkit
{
namespace
{
// Gathers contacts over several TestConvexPair calls, so a query must start with a fresh one.
// Overlapping with a depth of zero stands for touching.
struct ConvexOverlapResult
{
    bool overlapping = false;
    float depth = 0.0f;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
};

// Adds one pair to the result and keeps the deepest contact so far: depths 0.1, 0.3 and 0.2 in
// turn leave 0.3. A contact without depth is recorded only if nothing was found before, so it does
// not replace a penetration.
void TestConvexPair(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb, ConvexOverlapResult& result)
{
    btGjkEpaSolver2::sResults gjk;
    const btVector3 guess = tb.getOrigin() - ta.getOrigin();
    // A true return means that GJK arrived at a distance, and a value of zero or less then counts
    // as touching. On false there is no such distance and Penetration is asked instead.
    if (btGjkEpaSolver2::Distance(a, ta, b, tb, guess, gjk))
    {
        if (gjk.distance <= 0.0f && !result.overlapping)
        {
            result.overlapping = true;
            result.point = gjk.witnesses[1];
            result.normal = gjk.normal;
        }
        return;
    }
    if (!btGjkEpaSolver2::Penetration(a, ta, b, tb, guess, gjk))
    {
        // Touching: GJK could not tell the shapes apart.
        if (!result.overlapping)
        {
            result.overlapping = true;
            result.point = gjk.witnesses[1];
        }
        return;
    }
    const float depth = -gjk.distance;
    if (result.overlapping && depth <= result.depth)
        return;
    result.overlapping = true;
    result.depth = depth;
    result.point = gjk.witnesses[1];
    // Moving the convex shape's deepest point onto the other's surface
    // separates them.
    const btVector3 push = gjk.witnesses[1] - gjk.witnesses[0];
    // When the witness points lie within about 1e-6 of each other, their difference gives no
    // reliable direction. The solver's own normal is used then, negated because it points the
    // opposite way to the push.
    result.normal = push.length2() > 1e-12f ? push.normalized() : -gjk.normal;
}

// Feeds the triangles Bullet finds near the convex shape into one result, which is held by
// reference and must outlive the callback.
class OverlapTriangleCallback final : public btTriangleCallback
{
public:
    OverlapTriangleCallback(const btConvexShape* convex, const btTransform& convexTransform, const btTransform& meshTransform,
                            ConvexOverlapResult& result)
        : m_Convex(convex), m_ConvexTransform(convexTransform), m_MeshTransform(meshTransform), m_Result(result)
    {
    }
    void processTriangle(btVector3* triangle, int, int) override
    {
        btTriangleShape shape(triangle[0], triangle[1], triangle[2]);
        // The corners arrive in the mesh's frame and m_MeshTransform places them. Without a zero
        // margin Bullet would treat the triangle as a thickened one.
        shape.setMargin(0.0f);
        TestConvexPair(m_Convex, m_ConvexTransform, &shape, m_MeshTransform, m_Result);
    }

private:
    const btConvexShape* m_Convex;
    btTransform m_ConvexTransform;
    btTransform m_MeshTransform;
    ConvexOverlapResult& m_Result;
};

bool IsUnitDirection(const Vector3f& direction)
{
    return IsFinite(direction) && std::fabs(Magnitude(direction) - 1.0f) < 1e-3f;
}
} // namespace

bool ConvexOverlap(const btConvexShape* convex, const btTransform& convexTransform, const btCollisionShape* other,
                   const btTransform& otherTransform, float& depth, btVector3& separatingNormal, btVector3& point)
{
    // The outputs are written in either case and are zero when nothing overlaps. A shape that is
    // neither convex nor concave counts as no overlap.
    ConvexOverlapResult result;
    if (other->isConvex())
        TestConvexPair(convex, convexTransform, static_cast<const btConvexShape*>(other), otherTransform, result);
    else if (other->isConcave())
    {
        btVector3 minimum, maximum;
        // The search box is needed in the other shape's frame, where its triangles live: without
        // rotation, a convex shape at x = 5 and a mesh at x = 3 give a box around x = 2.
        convex->getAabb(otherTransform.inverse() * convexTransform, minimum, maximum);
        OverlapTriangleCallback callback(convex, convexTransform, otherTransform, result);
        static_cast<const btConcaveShape*>(other)->processAllTriangles(&callback, minimum, maximum);
    }
    depth = result.depth;
    separatingNormal = result.normal;
    point = result.point;
    return result.overlapping;
}

namespace
{
// The corners of a mesh shape's triangle (Bullet's index) in the shape's
// geometry frame, its mesh scale applied; false for an index it does not have.
bool ScaledTriangle(const ShapeImpl& shape, int triangle, btVector3& a, btVector3& b, btVector3& c)
{
    // m_Indices holds three entries per triangle in Bullet's order, while m_Remap has one per
    // triangle and so serves as the count.
    const TriangleMeshImpl* mesh = static_cast<const TriangleMeshImpl*>(shape.m_Geometry.triangleMesh);
    if (triangle < 0 || size_t(triangle) >= mesh->m_Remap.size())
        return false;
    const Vector3f& scale = shape.m_Geometry.meshScale;
    a = ToBt(Scale(mesh->m_Vertices[mesh->m_Indices[size_t(triangle) * 3]], scale));
    b = ToBt(Scale(mesh->m_Vertices[mesh->m_Indices[size_t(triangle) * 3 + 1]], scale));
    c = ToBt(Scale(mesh->m_Vertices[mesh->m_Indices[size_t(triangle) * 3 + 2]], scale));
    return true;
}
} // namespace

// Leaves faceIndex as the caller set it for other geometry types and for a bad triangle index; u
// and v are zero in those cases and for height fields.
void MeshHitDetails(const ShapeImpl& shape, int triangle, const btVector3& worldPoint, uint32_t& faceIndex, float& u, float& v)
{
    u = 0.0f;
    v = 0.0f;
    const Pose pose = shape.WorldPose();
    const Vector3f local = TransformPoint(InversePose(pose), FromBt(worldPoint));
    if (shape.m_Geometry.type == kGeometryTriangleMesh)
    {
        btVector3 a, b, c;
        if (!ScaledTriangle(shape, triangle, a, b, c))
            return;
        faceIndex = static_cast<const TriangleMeshImpl*>(shape.m_Geometry.triangleMesh)->m_Remap[size_t(triangle)];
        // Barycentric coordinates: point = (1 - u - v) a + u b + v c.
        const btVector3 e0 = b - a, e1 = c - a, p = ToBt(local) - a;
        const float d00 = e0.dot(e0), d01 = e0.dot(e1), d11 = e1.dot(e1), d20 = p.dot(e0), d21 = p.dot(e1);
        // Zero for a triangle without area, and u and v then stay zero. Corners (0, 0, 0), (1, 0,
        // 0), (0, 1, 0) and the point (0.25, 0.5, 0) give 1, with u = 0.25 and v = 0.5.
        const float denominator = d00 * d11 - d01 * d01;
        if (std::fabs(denominator) > 1e-20f)
        {
            u = (d11 * d20 - d01 * d21) / denominator;
            v = (d00 * d21 - d01 * d20) / denominator;
        }
        return;
    }
    if (shape.m_Geometry.type == kGeometryHeightField)
    {
        // Each cell is split along the diagonal from (row + 1, column) to
        // (row, column + 1), as Bullet splits it; the first triangle holds
        // the cell's (row, column) corner.
        const HeightFieldImpl* field = static_cast<const HeightFieldImpl*>(shape.m_Geometry.heightField);
        const float fr = local.x / shape.m_Geometry.rowScale, fc = local.z / shape.m_Geometry.columnScale;
        // The clamp keeps a hit on the far edge in the last cell: with 4 rows, fr = 3 gives row 2
        // and dr = 1. This relies on the field having at least two rows and two columns.
        const uint32_t row = uint32_t(std::clamp(std::floor(fr), 0.0f, float(field->m_Rows - 2)));
        const uint32_t column = uint32_t(std::clamp(std::floor(fc), 0.0f, float(field->m_Columns - 2)));
        const float dr = fr - float(row), dc = fc - float(column);
        // Two faces per cell, counted along a row's columns first. With 5 columns, row 1, column
        // 2, dr = 0.7 and dc = 0.6, the index is 2 * (1 * 4 + 2) + 1 = 13.
        faceIndex = 2 * (row * (field->m_Columns - 1) + column) + (dr + dc > 1.0f ? 1 : 0);
    }
}

bool MeshTriangleNormal(const ShapeImpl& shape, int triangle, btVector3& normal)
{
    btVector3 a, b, c;
    if (shape.m_Geometry.type != kGeometryTriangleMesh || !ScaledTriangle(shape, triangle, a, b, c))
        return false;
    btVector3 n = (b - a).cross(c - a);
    // A triangle this close to zero area has no direction to normalise; the caller's normal is
    // left alone.
    if (n.length2() <= 1e-30f)
        return false;
    // A mirroring scale reverses the winding; the face keeps its outside.
    const Vector3f& scale = shape.m_Geometry.meshScale;
    // A scale of (-1, 1, 1) has a negative product and flips the normal; two mirrored axes cancel
    // out and do not.
    if (scale.x * scale.y * scale.z < 0.0f)
        n = -n;
    // Just the rotation is applied, because the scale is already in the corners.
    normal = ToBt(RotateVectorByQuat(shape.WorldPose().q, FromBt(n.normalized())));
    return true;
}

namespace
{
// A unit d drops the leading coefficient of the quadratic. An origin inside or on the sphere, or
// moving away from it, is no hit. From (-3, 0, 0) along x at radius 1: b = -3, c = 8, discriminant
// 1, so t = 3 - 1 = 2.
bool RaySphere(const btVector3& o, const btVector3& d, const btVector3& centre, float radius, float& t)
{
    const btVector3 m = o - centre;
    const float b = m.dot(d), c = m.dot(m) - radius * radius;
    const float discriminant = b * b - c;
    if (c <= 0.0f || b > 0.0f || discriminant < 0.0f)
        return false;
    t = -b - std::sqrt(discriminant);
    return true;
}

// Clips the ray against three pairs of planes, keeping the latest entry and the earliest exit.
// With half extents of 1 and a ray from (-3, 0, 0) along x, enter is 2, exit is 4 and the normal
// is (-1, 0, 0).
bool RayBox(const btVector3& o, const btVector3& d, const Vector3f& he, float& t, btVector3& normal)
{
    float enter = -1e30f, exit = 1e30f;
    int enterAxis = -1;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (std::fabs(d[axis]) < 1e-12f)
        {
            // A ray parallel to these planes is either outside them for its whole length or not
            // limited by them, and dividing by its component would be useless.
            if (std::fabs(o[axis]) > he[axis])
                return false;
            continue;
        }
        float t0 = (-he[axis] - o[axis]) / d[axis], t1 = (he[axis] - o[axis]) / d[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        if (t0 > enter)
        {
            enter = t0;
            enterAxis = axis;
        }
        exit = std::min(exit, t1);
    }
    // A negative entry means that the origin is already inside or that the box lies behind it;
    // neither is a hit.
    if (enterAxis < 0 || enter > exit || enter < 0.0f)
        return false;
    t = enter;
    normal.setZero();
    normal[enterAxis] = d[enterAxis] > 0.0f ? -1.0f : 1.0f;
    return true;
}

bool RayCapsule(const btVector3& o, const btVector3& d, float radius, float halfHeight, float& t, btVector3& normal)
{
    bool hit = false;
    // The side: a cylinder about x, within the half height.
    const float a = d.y() * d.y() + d.z() * d.z();
    const float b = o.y() * d.y() + o.z() * d.z();
    const float c = o.y() * o.y() + o.z() * o.z() - radius * radius;
    if (a > 1e-12f && b * b - a * c >= 0.0f)
    {
        // The smaller root is where the ray enters the cylinder. Radius 1 and a ray from (0, 5, 0)
        // towards -y give a = 1, b = -5, c = 24 and side = 5 - 1 = 4.
        const float side = (-b - std::sqrt(b * b - a * c)) / a;
        const float x = o.x() + side * d.x();
        // Past the half height the cylinder is not part of the capsule, and the end spheres below
        // take over.
        if (side >= 0.0f && std::fabs(x) <= halfHeight && c > 0.0f)
        {
            t = side;
            normal = btVector3(0.0f, o.y() + side * d.y(), o.z() + side * d.z()) / radius;
            hit = true;
        }
    }
    for (float end : {-halfHeight, halfHeight})
    {
        float cap;
        const btVector3 centre(end, 0, 0);
        // The order of the test matters: t has no value to compare with until something has been
        // hit.
        if (RaySphere(o, d, centre, radius, cap) && (!hit || cap < t))
        {
            t = cap;
            normal = (o + d * cap - centre) / radius;
            hit = true;
        }
    }
    return hit;
}

// The hull under its mesh scale: each face plane n . x <= w becomes
// (n / scale) . x <= w, normalised.
bool RayHull(const ConvexMeshImpl& hull, const Vector3f& scale, const btVector3& o, const btVector3& d, float& t, btVector3& normal)
{
    float enter = -1e30f, exit = 1e30f;
    btVector3 enterNormal(0, 0, 0);
    bool entered = false;
    const btVector3 inverseScale(1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z);
    for (const btVector4& plane : hull.m_Planes)
    {
        // For the plane x <= 1 under scale 2, the scaled normal has length 0.5 and the offset
        // becomes 1 / 0.5 = 2, the face of the doubled hull.
        const btVector3 scaled = btVector3(plane.x(), plane.y(), plane.z()) * inverseScale;
        const float length = scaled.length();
        if (!(length > 0.0f))
            continue;
        const btVector3 n = scaled / length;
        const float denominator = n.dot(d), distance = plane.w() / length - n.dot(o);
        if (std::fabs(denominator) < 1e-12f)
        {
            if (distance < 0.0f)
                return false;
            continue;
        }
        const float at = distance / denominator;
        // A plane facing the ray can only let it in and the others can only let it out, so the
        // latest entry and the earliest exit bound the part inside the hull.
        if (denominator < 0.0f)
        {
            if (at > enter)
            {
                enter = at;
                enterNormal = n;
                entered = true;
            }
        }
        else
            exit = std::min(exit, at);
    }
    if (!entered || enter > exit || enter < 0.0f)
        return false;
    t = enter;
    normal = enterNormal;
    return true;
}
} // namespace

// Read distance and normal only on true: a hit beyond maxDistance has already written them when
// the function returns false.
bool RayConvexExact(const Geometry& g, const btVector3& origin, const btVector3& direction, float maxDistance, float& distance,
                    btVector3& normal)
{
    bool hit = false;
    switch (g.type)
    {
    case kGeometrySphere:
        hit = RaySphere(origin, direction, btVector3(0, 0, 0), g.radius, distance);
        if (hit)
            normal = (origin + direction * distance) / g.radius;
        break;
    case kGeometryCapsule:
        hit = RayCapsule(origin, direction, g.radius, g.halfHeight, distance, normal);
        break;
    case kGeometryBox:
        hit = RayBox(origin, direction, g.halfExtents, distance, normal);
        break;
    case kGeometryConvexMesh:
        hit = RayHull(*static_cast<const ConvexMeshImpl*>(g.convexMesh), g.meshScale, origin, direction, distance, normal);
        break;
    default:
        break;
    }
    return hit && distance <= maxDistance;
}

namespace GeometryQuery
{
// Geometry0 must be convex, while geometry1 may be any valid type. The hit is left untouched when
// the result is false.
bool Sweep(const Vector3f& unitDirection, float distance, const Geometry& geometry0, const Pose& pose0, const Geometry& geometry1,
           const Pose& pose1, SweepHit& hit, uint16_t hitFlags, float inflation)
{
    (void)inflation;
    if (!IsConvexGeometry(geometry0.type) || !CheckGeometry(geometry0, nullptr) || !CheckGeometry(geometry1, nullptr) ||
        !IsValidPose(pose0) || !IsValidPose(pose1) || !IsUnitDirection(unitDirection) || std::isnan(distance) || distance < 0.0f)
        return false;
    // Held from the creation of the Bullet shapes until both are destroyed.
    std::lock_guard<std::mutex> lock(BulletLock());
    btTransform offset0, offset1;
    // The convexity check above makes this cast valid. It also means that offset0 stays identity,
    // so from does not include it.
    btConvexShape* cast = static_cast<btConvexShape*>(CreateBulletShape(geometry0, offset0));
    btCollisionShape* target = CreateBulletShape(geometry1, offset1);
    const btTransform from = ToBt(NormalizedPose(pose0));
    const btTransform targetTransform = ToBt(NormalizedPose(pose1)) * offset1;
    bool found = false;
    float depth = 0.0f;
    btVector3 normal, point;
    if (ConvexOverlap(cast, from, target, targetTransform, depth, normal, point))
    {
        found = true;
        const bool mtd = (hitFlags & kHitMtd) != 0;
        // With kHitMtd a depth of 0.2 is returned as -0.2 along with the separating normal.
        // Without it, a starting overlap is a hit at distance zero whose normal opposes the
        // motion.
        hit.distance = mtd ? -depth : 0.0f;
        hit.normal = mtd && depth > 0.0f ? FromBt(normal) : -unitDirection;
        hit.position = mtd ? FromBt(point) : pose0.p;
    }
    else
    {
        // Bullet measures a sweep as a fraction of its segment: stop the
        // segment just past the far side of the target.
        const Bounds b0 = ExactWorldBounds(geometry0, pose0), b1 = ExactWorldBounds(geometry1, pose1);
        const float reach = Magnitude(pose1.p - pose0.p) + Magnitude(b0.maximum - b0.minimum) + Magnitude(b1.maximum - b1.minimum);
        // An infinite distance is accepted and becomes finite here. Origins 10 apart with
        // diagonals of 2 and 3 cut a sweep of 1000 to 15, so a hit fraction of 0.5 means 7.5.
        const float length = std::min(distance, reach);
        btTransform to = from;
        to.setOrigin(from.getOrigin() + ToBt(unitDirection) * length);
        // Not added to any world; it goes out of scope before the target shape it points to is
        // destroyed.
        btCollisionObject object;
        object.setCollisionShape(target);
        object.setWorldTransform(targetTransform);
        btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
        if (length > 0.0f)
            btCollisionWorld::objectQuerySingle(cast, from, to, &object, target, targetTransform, result, 0.0f);
        if (result.hasHit())
        {
            found = true;
            btVector3 n = result.m_hitNormalWorld.normalized();
            // The reported normal has to oppose the motion, whichever way Bullet's points.
            if (n.dot(ToBt(unitDirection)) > 0.0f)
                n = -n;
            hit.distance = result.m_closestHitFraction * length;
            hit.normal = FromBt(n);
            hit.position = FromBt(result.m_hitPointWorld);
        }
    }
    if (found)
    {
        hit.actor = nullptr;
        hit.shape = nullptr;
        hit.faceIndex = 0xFFFFFFFFu;
        hit.flags = hitFlags & (kHitPosition | kHitNormal | kHitDistance | kHitMtd);
    }
    DestroyBulletShape(cast);
    DestroyBulletShape(target);
    return found;
}
} // namespace GeometryQuery
} // namespace physkit
