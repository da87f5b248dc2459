#pragma once

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

// A point p is in front of the plane when dot(normal, p) + d >= 0.
struct Plane
{
    Vector3f normal;
    float d;

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + d; }
};

// Planes four at a time: for every group the four normals' x, then y, then z,
// then the four d.
constexpr int kPlanesPerGroup = 4;

// centre' = M (centre, 1); extents'_i = sum over j of |M_ij| extents_j.
AABB TransformAABB(const AABB& box, const Matrix4x4f& matrix);

// The box enclosing the eight corners of a min/max box after the matrix
// (an empty box stays empty).
void TransformMinMaxAABBCorners(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& out);
MinMaxAABB TransformMinMaxAABBCorners(const MinMaxAABB& box, const Matrix4x4f& matrix);

// TransformAABB with the rotation's matrix and the position as translation.
AABB TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
// Back again: centre' = R^-1 (centre - position), extents by |R^-1|.
AABB InverseTransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
// The box enclosing the eight corners after the full matrix.
AABB TransformAABBCorners(const AABB& box, const Matrix4x4f& matrix);

// (-,-,-), (+,-,-), (-,+,-), (+,+,-), (-,-,+), (+,-,+), (-,+,+), (+,+,+):
// bit 0 of the index is x, bit 1 y, bit 2 z.
void GetAABBCorners(const AABB& box, Vector3f corners[8]);

// c - e <= p <= c + e on every axis.
bool AABBContainsPoint(const AABB& box, const Vector3f& point);
// a's min >= b's min and a's max <= b's max on every axis.
bool AABBInsideAABB(const AABB& a, const AABB& b);

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// Whether the sphere holds both end caps of the capsule (strictly).
bool SphereEnclosesCapsuleEnds(const Vector3f& capsuleStart, const Vector3f& capsuleEnd, float capsuleRadius, const Vector3f& center,
                               float radius);

// Sum over the axes of max(|p - c| - e, 0)^2.
float SqrDistancePointAABB(const Vector3f& point, const AABB& box);

// SqrDistancePointAABB(centre) < radius^2.
bool IntersectSphereAABB(const Vector3f& center, float radius, const AABB& box);

// |c_a - c_b| < e_a + e_b on every axis: boxes that only touch do not
// intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
// The same with <=: touching boxes intersect.
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
// False when a.min > b.max or a.max < b.min on any axis.
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);

// When the boxes intersect (touching counts), out = (max of the mins, min of
// the maxes) and true; otherwise false and out untouched.
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);

// Whether the sphere reaches the local box under the matrix. Flags are the
// matrix's transform type: 0 rotation only, bit 0 uniform scale, bit 1 any
// other matrix (measured against the box's face normals).
bool IntersectSphereTransformedAABB(const AABB& localBox, const Matrix4x4f& matrix, uint32_t flags, const Vector3f& center,
                                    float radius);

// False as soon as the box lies wholly behind a plane
// (dot(n, c) + d + dot(|n|, e) < 0); true otherwise, also for no planes.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count);
// IntersectAABBPlanes against the six frustum planes.
bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]);
// The same test for the planes whose bit is set (bit i, plane i); mask 0 is
// true.
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask);

// Writes the planes as groups of four (count rounded up to a multiple of 4
// vectors of 4 floats per group, the last plane repeated into the padding);
// answers the padded plane count. out holds room for that many Vector4f.
int PrepareOptimizedPlanes(const Plane* planes, int count, Vector4f* out);

// The box test of IntersectAABBPlanes against planes grouped by
// PrepareOptimizedPlanes.
bool IntersectAABBOptimizedPlanes(const AABB& box, const Vector4f* groupedPlanes, int paddedCount);

// False when dot(n, c) + d < -radius for any grouped plane.
bool IntersectSphereOptimizedPlanes(const Vector3f& center, float radius, const Vector4f* groupedPlanes, int paddedCount);

// The nearest hit t > 0 of the ray with a plane facing it (dot(dir, n) < 0
// and |dot(dir, n)| > 1e-6), the first plane on ties; -1 and index -1 when
// none.
float FindNearestPlaneHit(const Ray& ray, const Plane* planes, int count, int& hitIndex);
// The ray meets the plane from either side at t > 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t);
// The segment a-b crosses the plane at t in [0, 1]; point = a + (b - a) t.
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point);
// The penetration depth of the point behind the planes: minus the largest
// negative distance among them, 0 when none is negative.
float ClosestPlaneBehind(const Vector3f& point, const Plane* planes, int count);

// The ray meets the triangle at t >= 0 (both faces; |det| < 1e-6 misses).
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t);

// Where the line c-d crosses the segment a-b (its parameter in
// [-1e-5, 1.00001]). Only the parameter on a-b is tested: the crossing may
// lie outside c-d. Parallel lines (|denominator| <= 1e-6) do not cross.
bool IntersectLineSegments2D(const Vector2f& a, const Vector2f& b, const Vector2f& c, const Vector2f& d, Vector2f& point);
