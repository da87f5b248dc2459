#pragma once

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Ray.h"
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

// Sum over the axes of max(|p - c| - e, 0)^2.
float SqrDistancePointAABB(const Vector3f& point, const AABB& box);

// SqrDistancePointAABB(centre) < radius^2.
bool IntersectSphereAABB(const Vector3f& center, float radius, const AABB& box);

// |c_a - c_b| < e_a + e_b on every axis: boxes that only touch do not
// intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);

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

// Writes the planes as groups of four (count rounded up to a multiple of 4
// vectors of 4 floats per group, the last plane repeated into the padding);
// answers the padded plane count. out holds room for that many Vector4f.
int PrepareOptimizedPlanes(const Plane* planes, int count, Vector4f* out);

// The box test of IntersectAABBPlanes against planes grouped by
// PrepareOptimizedPlanes.
bool IntersectAABBOptimizedPlanes(const AABB& box, const Vector4f* groupedPlanes, int paddedCount);

// Whether the ray meets the triangle (either side) at a distance of 0 or
// more; a ray in the triangle's plane or a degenerate triangle misses.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
