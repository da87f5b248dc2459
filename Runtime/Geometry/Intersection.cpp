/*
 * Tests boxes, spheres, rays, segments and planes against one another and moves boxes between
 * spaces. A plane's positive side is the one its normal points to, and the culling tests reject a
 * shape only when it lies wholly behind some plane. For grouped culling, PrepareOptimizedPlanes
 * runs first, and its output and returned count go to the tests that take grouped planes. Many
 * comparisons are written as !(a < b), so a NaN counts as a miss. Whether touching counts as a hit
 * differs between the tests, so they are not interchangeable.
 */
#include "Runtime/Geometry/Intersection.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Matrix3x3.h"

// Gives the same box as transforming eight corners, without visiting them: the absolute matrix
// entries add up the furthest reach along each output axis. A 45 degree turn about z takes x and y
// extents of 1 to 0.707 + 0.707 = 1.414. The matrix has to be affine.
AABB TransformAABB(const AABB& box, const Matrix4x4f& matrix)
{
    AABB result;
    result.m_Center = matrix.MultiplyPoint3(box.m_Center);
    for (int i = 0; i < 3; ++i)
    {
        result.m_Extent[i] = std::fabs(matrix.Get(i, 0)) * box.m_Extent.x + std::fabs(matrix.Get(i, 1)) * box.m_Extent.y +
                             std::fabs(matrix.Get(i, 2)) * box.m_Extent.z;
    }
    return result;
}

// box and out must be different objects, since out is reset before box is read. An empty box
// leaves out in its reset state.
void TransformMinMaxAABBCorners(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& out)
{
    out.Init();
    if (box.IsEmpty())
        return;
    for (int corner = 0; corner < 8; ++corner)
    {
        // The bits of corner choose max or min for x, y and z: corner 5 is binary 101, so max x,
        // min y, max z.
        const Vector3f point((corner & 1) != 0 ? box.m_Max.x : box.m_Min.x, (corner & 2) != 0 ? box.m_Max.y : box.m_Min.y,
                             (corner & 4) != 0 ? box.m_Max.z : box.m_Min.z);
        out.Encapsulate(matrix.MultiplyPoint3(point));
    }
}

// Only the axes on which the point lies beyond the extent add to the sum, so a point inside gives
// 0. For extents of 1 around the origin, (3, 2, 0) gives 2 * 2 + 1 * 1 = 5.
float SqrDistancePointAABB(const Vector3f& point, const AABB& box)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float outside = std::fabs(point[i] - box.m_Center[i]) - box.m_Extent[i];
        if (outside > 0.0f)
            sum += outside * outside;
    }
    return sum;
}

// The comparison is strict: a sphere that just touches the box misses, and so does one of radius 0
// even inside it.
bool IntersectSphereAABB(const Vector3f& center, float radius, const AABB& box)
{
    return SqrDistancePointAABB(center, box) < radius * radius;
}

// The answer is conservative: a box outside near a frustum edge or corner may be behind no single
// plane and still pass. With no planes the result is true.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& n = planes[i].normal;
        const float distance = n.x * box.m_Center.x + n.y * box.m_Center.y + n.z * box.m_Center.z + planes[i].d;
        // The box's half-size measured along the normal, so distance + radius belongs to the
        // corner furthest in front. Both terms scale with the normal's length, so it need not be a
        // unit vector.
        const float radius = std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z;
        if (distance + radius < 0.0f)
            return false;
    }
    return true;
}

// Regroups planes so that one Vector4f holds the same component of several planes. out needs room
// for four vectors per group, and the returned padded count is what the grouped tests expect.
int PrepareOptimizedPlanes(const Plane* planes, int count, Vector4f* out)
{
    if (count <= 0)
        return 0;
    // Rounds up to whole groups: with 4 planes per group, 6 planes become 9 / 4 * 4 = 8.
    const int padded = (count + kPlanesPerGroup - 1) / kPlanesPerGroup * kPlanesPerGroup;
    for (int group = 0; group < padded / kPlanesPerGroup; ++group)
    {
        float lanes[4][kPlanesPerGroup];
        for (int lane = 0; lane < kPlanesPerGroup; ++lane)
        {
            int index = group * kPlanesPerGroup + lane;
            // Spare lanes repeat the last plane, which cannot change a result because that plane
            // is tested anyway.
            if (index >= count)
                index = count - 1;
            lanes[0][lane] = planes[index].normal.x;
            lanes[1][lane] = planes[index].normal.y;
            lanes[2][lane] = planes[index].normal.z;
            lanes[3][lane] = planes[index].d;
        }
        for (int component = 0; component < 4; ++component)
            out[group * 4 + component] = Vector4f(lanes[component]);
    }
    return padded;
}

// The same test as IntersectAABBPlanes, taken a group at a time. Pass the padded count: the
// division drops an incomplete group, so 6 with groups of 4 would test only the first 4 planes.
bool IntersectAABBOptimizedPlanes(const AABB& box, const Vector4f* groupedPlanes, int paddedCount)
{
    const float cx = box.m_Center.x, cy = box.m_Center.y, cz = box.m_Center.z;
    const float ex = box.m_Extent.x, ey = box.m_Extent.y, ez = box.m_Extent.z;
    for (int group = 0; group < paddedCount / kPlanesPerGroup; ++group)
    {
        const Vector4f& nx = groupedPlanes[group * 4 + 0];
        const Vector4f& ny = groupedPlanes[group * 4 + 1];
        const Vector4f& nz = groupedPlanes[group * 4 + 2];
        const Vector4f& nd = groupedPlanes[group * 4 + 3];
        bool behind = false;
        for (int lane = 0; lane < kPlanesPerGroup; ++lane)
        {
            const float distance = nx[lane] * cx + ny[lane] * cy + nz[lane] * cz + nd[lane];
            const float radius = std::fabs(nx[lane]) * ex + std::fabs(ny[lane]) * ey + std::fabs(nz[lane]) * ez;
            behind |= distance + radius < 0.0f;
        }
        if (behind)
            return false;
    }
    return true;
}

// Boxes that only touch do not intersect here; IntersectAABBAABBInclusive accepts them.
bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    }
    return true;
}

// Checks all axes before writing, so out is untouched on a miss. Touching boxes give a flat
// overlap. out may be a or b, because a component is read before it is overwritten.
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    for (int i = 0; i < 3; ++i)
    {
        if (a.m_Min[i] > b.m_Max[i] || a.m_Max[i] < b.m_Min[i])
            return false;
    }
    for (int i = 0; i < 3; ++i)
    {
        out.m_Min[i] = std::max(a.m_Min[i], b.m_Min[i]);
        out.m_Max[i] = std::min(a.m_Max[i], b.m_Max[i]);
    }
    return true;
}

// flags must describe the matrix: 0 means no scale, and bit 2 selects the general path, which also
// handles uneven scale and shear. Any other value is taken as uniform scale, measured on the X
// axis alone.
bool IntersectSphereTransformedAABB(const AABB& localBox, const Matrix4x4f& matrix, uint32_t flags, const Vector3f& center,
                                    float radius)
{
    const Vector3f translation = matrix.GetPosition();
    Vector3f axes[3] = {matrix.GetAxisX(), matrix.GetAxisY(), matrix.GetAxisZ()};
    if ((flags & 2u) == 0)
    {
        // Rotation with at most a uniform scale: the sphere goes into the
        // box's space.
        const float k = flags != 0 ? 1.0f / Magnitude(axes[0]) : 1.0f;
        const Vector3f offset = center - translation;
        // The axes carry the scale once and the offset once more, hence k * k. With scale 2, an
        // offset of 6 along X gives a dot product of 12, and 12 * 0.25 = 3 in box space; a radius
        // of 4 becomes 2.
        const Vector3f local(k * k * Dot(offset, axes[0]), k * k * Dot(offset, axes[1]), k * k * Dot(offset, axes[2]));
        const float localRadius = k * radius;
        return SqrDistancePointAABB(local, localBox) < localRadius * localRadius;
    }

    const Vector3f worldCenter = matrix.MultiplyPoint3(localBox.m_Center);
    const Vector3f offset = center - worldCenter;
    // A sphere that contains the box centre hits at once, which skips the axis work below.
    if (SqrMagnitude(offset) < radius * radius)
        return true;

    float lengths[3];
    for (int i = 0; i < 3; ++i)
    {
        lengths[i] = Magnitude(axes[i]);
        // An axis scaled to nothing stays zero instead of being divided by 0.
        if (lengths[i] > 0.0f)
            axes[i] = axes[i] / lengths[i];
    }
    // The largest absolute cosine between two axes; it is 0 for a box whose edges are still at
    // right angles.
    float skew = 0.0f;
    for (int i = 0; i < 3; ++i)
        skew = std::max(skew, std::fabs(Dot(axes[i], axes[(i + 1) % 3])));

    const bool skewed = skew > 1e-4f;
    if (skewed)
    {
        // The face normals of a sheared box: the inverse-transpose of its
        // normalised axes.
        Matrix4x4f normalised;
        Matrix3x3FromAxes(axes[0], axes[1], axes[2], normalised);
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(normalised, inverse);
        inverse.Transpose();
        const Vector3f columns[3] = {inverse.GetAxisX(), inverse.GetAxisY(), inverse.GetAxisZ()};
        for (int i = 0; i < 3; ++i)
        {
            const float length = Magnitude(columns[i]);
            // A vanishing normal becomes zero, which makes its separation 0, so that direction can
            // never rule out a hit.
            axes[i] = length > 1e-5f ? columns[i] / length : Vector3f(0.0f, 0.0f, 0.0f);
        }
    }

    // Read from the matrix again because axes has been normalised, and for a sheared box replaced
    // by face normals.
    const Vector3f matrixAxes[3] = {matrix.GetAxisX(), matrix.GetAxisY(), matrix.GetAxisZ()};
    float separation[3];
    for (int i = 0; i < 3; ++i)
    {
        // The other two box axes lie in the face and add nothing along its normal, so one dot
        // product gives the half thickness. It can be negative, hence the fabs below.
        const float half = skewed ? localBox.m_Extent[i] * Dot(matrixAxes[i], axes[i]) : lengths[i] * localBox.m_Extent[i];
        separation[i] = std::max(std::fabs(Dot(offset, axes[i])) - std::fabs(half), 0.0f);
    }
    // Face normals of a sheared box are not at right angles, so their separations cannot be summed
    // as squares. The largest one never exceeds the true distance, so this may accept a near miss
    // at an edge but does not lose a hit.
    if (skewed)
        return std::max(separation[0], std::max(separation[1], separation[2])) < radius;
    return separation[0] * separation[0] + separation[1] * separation[1] + separation[2] * separation[2] < radius * radius;
}

MinMaxAABB TransformMinMaxAABBCorners(const MinMaxAABB& box, const Matrix4x4f& matrix)
{
    MinMaxAABB out;
    TransformMinMaxAABBCorners(box, matrix, out);
    return out;
}

namespace
{
// Takes the centre already transformed, because the two callers apply the position at different
// points: after the rotation going forward, before it going back.
AABB TransformAABBBy3x3(const AABB& box, const Matrix3x3f& rotation, const Vector3f& center)
{
    AABB result;
    result.m_Center = center;
    for (int i = 0; i < 3; ++i)
    {
        result.m_Extent[i] = std::fabs(rotation.Get(i, 0)) * box.m_Extent.x + std::fabs(rotation.Get(i, 1)) * box.m_Extent.y +
                             std::fabs(rotation.Get(i, 2)) * box.m_Extent.z;
    }
    return result;
}

AABB AABBFromMinMax(const MinMaxAABB& box)
{
    return AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}
} // namespace

AABB TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(rotation, m);
    return TransformAABBBy3x3(box, m, m.MultiplyVector3(box.m_Center) + position);
}

// Undoes the position first and then the rotation. The conjugate is the inverse only for a unit
// quaternion. Going forward and back can return a larger box, since each step wraps the rotated
// box again.
AABB InverseTransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(Conjugate(rotation), m);
    return TransformAABBBy3x3(box, m, m.MultiplyVector3(box.m_Center - position));
}

// The order follows the bits of i and differs from GetFrustumCorners: corner 2 is (lo, hi, lo)
// here, so the two arrays cannot share an index table.
void GetAABBCorners(const AABB& box, Vector3f corners[8])
{
    const Vector3f lo = box.GetMin();
    const Vector3f hi = box.GetMax();
    for (int i = 0; i < 8; ++i)
        corners[i] = Vector3f((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
}

// Relies on a default-constructed MinMaxAABB being empty, as there is no Init call before the
// first corner.
AABB TransformAABBCorners(const AABB& box, const Matrix4x4f& matrix)
{
    Vector3f corners[8];
    GetAABBCorners(box, corners);
    MinMaxAABB bounds;
    for (const Vector3f& corner : corners)
        bounds.Encapsulate(matrix.MultiplyPoint3(corner));
    return AABBFromMinMax(bounds);
}

bool AABBContainsPoint(const AABB& box, const Vector3f& point)
{
    return box.IsInside(point);
}

// True when a lies within b; shared sides count as inside, so a box is inside itself.
bool AABBInsideAABB(const AABB& a, const AABB& b)
{
    const Vector3f aMin = a.GetMin(), aMax = a.GetMax(), bMin = b.GetMin(), bMax = b.GetMax();
    for (int i = 0; i < 3; ++i)
    {
        if (!(aMin[i] >= bMin[i] && aMax[i] <= bMax[i]))
            return false;
    }
    return true;
}

// The cross product's length is the parallelogram's area. Perpendicular legs of 3 and 4 give 12,
// halved to 6.
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return Magnitude(Cross(b - a, c - a)) * 0.5f;
}

bool SphereEnclosesCapsuleEnds(const Vector3f& capsuleStart, const Vector3f& capsuleEnd, float capsuleRadius, const Vector3f& center,
                               float radius)
{
    const float r2 = radius * radius;
    const float a2 = capsuleRadius * capsuleRadius;
    return r2 > a2 + SqrMagnitude(center - capsuleStart) && r2 > a2 + SqrMagnitude(center - capsuleEnd);
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    }
    return true;
}

// The same rejection as in IntersectionMinMaxAABB without building the overlap; touching boxes
// intersect.
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (a.m_Min[i] > b.m_Max[i] || a.m_Max[i] < b.m_Min[i])
            return false;
    }
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlanes(box, planes, 6);
}

// Bit i switches plane i on: mask 5 tests planes 0 and 2. The loop stops after the highest set
// bit, so planes need only reach that far, and a mask of 0 accepts every box.
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask)
{
    for (int i = 0; mask != 0; ++i, mask >>= 1)
    {
        if ((mask & 1u) != 0 && !IntersectAABBPlanes(box, planes + i, 1))
            return false;
    }
    return true;
}

// The signed distance is compared directly with the radius, so unlike the box tests this needs
// unit-length normals.
bool IntersectSphereOptimizedPlanes(const Vector3f& center, float radius, const Vector4f* groupedPlanes, int paddedCount)
{
    for (int group = 0; group < paddedCount / kPlanesPerGroup; ++group)
    {
        const Vector4f& nx = groupedPlanes[group * 4 + 0];
        const Vector4f& ny = groupedPlanes[group * 4 + 1];
        const Vector4f& nz = groupedPlanes[group * 4 + 2];
        const Vector4f& nd = groupedPlanes[group * 4 + 3];
        for (int lane = 0; lane < kPlanesPerGroup; ++lane)
        {
            if (nx[lane] * center.x + ny[lane] * center.y + nz[lane] * center.z + nd[lane] < -radius)
                return false;
        }
    }
    return true;
}

// Considers only planes that the ray runs against, from front to back. From (0, 5, 0) heading (0,
// -1, 0), a plane with normal (0, 1, 0) and d = 0 gives t = -5 / -1 = 5. Without a hit it returns
// -1 and hitIndex is -1; on a tie the earlier plane stays.
float FindNearestPlaneHit(const Ray& ray, const Plane* planes, int count, int& hitIndex)
{
    float nearest = -1.0f;
    hitIndex = -1;
    for (int i = 0; i < count; ++i)
    {
        const float facing = Dot(ray.direction, planes[i].normal);
        if (!(facing < 0.0f) || std::fabs(facing) <= 1e-6f)
            continue;
        const float t = (-Dot(planes[i].normal, ray.origin) - planes[i].d) / facing;
        if (t > 0.0f && (hitIndex < 0 || t < nearest))
        {
            nearest = t;
            hitIndex = i;
        }
    }
    return nearest;
}

// Accepts planes facing either way. t is also written when the plane lies behind the origin, so
// read it only if the result is true; a parallel ray leaves it unchanged.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t)
{
    const float facing = Dot(ray.direction, plane.normal);
    if (!(std::fabs(facing) > 1e-6f))
        return false;
    t = (-Dot(plane.normal, ray.origin) - plane.d) / facing;
    return t > 0.0f;
}

// m is the change in signed distance from a to b. Going from 3 to -1 gives m = -4 and t = -3 / -4
// = 0.75. Both end points count, and point is written only on success.
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point)
{
    const Vector3f ab = b - a;
    const float m = Dot(ab, plane.normal);
    if (!(std::fabs(m) > 1e-6f))
        return false;
    const float t = (-Dot(a, plane.normal) - plane.d) / m;
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    point = a + ab * t;
    return true;
}

// Among the planes the point is behind, picks the negative distance nearest 0 and returns it as a
// positive depth: -5, -2 and 3 give 2. A result of 0 means it is behind none.
float ClosestPlaneBehind(const Vector3f& point, const Plane* planes, int count)
{
    bool found = false;
    float largest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float distance = planes[i].GetDistanceToPoint(point);
        if (distance < 0.0f && (!found || distance > largest))
        {
            largest = distance;
            found = true;
        }
    }
    return found ? -largest : 0.0f;
}

// The Moller-Trumbore test: u and v are the hit's weights along e1 and e2, and leaving early saves
// the later products. Taking the absolute value of det accepts both sides of the triangle. t is
// written only on a hit, and 0 is allowed.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t)
{
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f p = Cross(ray.direction, e2);
    const float det = Dot(e1, p);
    if (!(std::fabs(det) >= 1e-6f))
        return false;
    const Vector3f offset = ray.origin - a;
    const float u = Dot(offset, p) / det;
    if (!(u >= 0.0f && u <= 1.0f))
        return false;
    const Vector3f q = Cross(offset, e1);
    const float v = Dot(ray.direction, q) / det;
    if (!(v >= 0.0f && u + v <= 1.0f))
        return false;
    const float hit = Dot(e2, q) / det;
    if (!(hit >= 0.0f))
        return false;
    t = hit;
    return true;
}

// s is the position along a-b, while c and d serve only to fix a line. For (0, 0)-(2, 0) and the
// line through (1, -1) and (1, 1), the denominator is 4 and s = 2 / 4 = 0.5, giving (1, 0).
bool IntersectLineSegments2D(const Vector2f& a, const Vector2f& b, const Vector2f& c, const Vector2f& d, Vector2f& point)
{
    const float denominator = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
    if (!(std::fabs(denominator) > 1e-6f))
        return false;
    const float s = ((c.x - a.x) * (d.y - c.y) - (d.x - c.x) * (c.y - a.y)) / denominator;
    // The small tolerance keeps hits at the ends of a-b despite rounding; s is not clamped, so the
    // point may lie slightly beyond an end.
    if (!(s >= -1e-5f && s <= 1.00001f))
        return false;
    point = Vector2f(a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s);
    return true;
}
