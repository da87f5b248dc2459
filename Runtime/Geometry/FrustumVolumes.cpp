/*
 * Turns view matrices into points and bounds: corners come from a matrix, slices and spheres from
 * an array of eight corners, and the shadow volume cuts that same array to a box. The order set by
 * kCornerSigns ties these steps together: slicing pairs corner i with i + 4 and the shadow
 * volume's face table indexes corners directly, so changing the order means changing both. Two
 * clippers work in different spaces, one on homogeneous points before the divide by w, the other
 * on 3D points against a Plane. Results go to the caller's arrays and references, and no state is
 * kept between calls.
 */
#include "Runtime/Geometry/FrustumVolumes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/Allocator/MemoryLabels.h"

namespace
{
constexpr float kCornerSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                      {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// The largest value a uint8_t holds, so the int counter in ClipPolygonByPlane can be narrowed
// without wrapping.
constexpr int kMaxClipPoints = 255;
} // namespace

// Multiplies (sx, sy, sz, 1) by m, written out as column 3 plus the signed columns 0 to 2, then
// divides by the resulting w.
void GetFrustumCorners(const Matrix4x4f& m, Vector3f corners[8])
{
    for (int i = 0; i < 8; ++i)
    {
        const float sx = kCornerSigns[i][0], sy = kCornerSigns[i][1], sz = kCornerSigns[i][2];
        float p[4];
        for (int row = 0; row < 4; ++row)
            p[row] = m.Get(row, 3) + sx * m.Get(row, 0) + sy * m.Get(row, 1) + sz * m.Get(row, 2);
        // Dividing by a w this small would give huge or infinite coordinates, so the corner
        // becomes the origin; the caller gets no other signal.
        if (std::fabs(p[3]) <= 1e-7f)
            corners[i] = Vector3f(0.0f, 0.0f, 0.0f);
        else
            corners[i] = Vector3f(p[0] / p[3], p[1] / p[3], p[2] / p[3]);
    }
}

// corners and slice must be different arrays, because slice[i] is written before corners[i] is
// read again for the far end. With a near corner at z = 1, its partner at z = 101 and fractions
// 0.1 and 0.5, the results lie at z = 11 and z = 51.
void GetFrustumSlice(const Vector3f corners[8], Vector3f slice[8], float nearFraction, float farFraction)
{
    for (int i = 0; i < 4; ++i)
    {
        slice[i] = Lerp(corners[i], corners[i + 4], nearFraction);
        slice[i + 4] = Lerp(corners[i], corners[i + 4], farFraction);
    }
}

// Solves 2 * dot(center, p) - k = |p|^2 for the four points by Cramer's rule, where k = |center|^2
// - radius^2. The points must not lie in one plane, since detA is then 0 and there is no single
// solution.
void CalculateSphereThroughFourPoints(const Vector3f points[4], Vector3f& center, float& radius)
{
    Matrix4x4f a, dx, dy, dz, c;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& p = points[i];
        const float q = p.x * p.x + p.y * p.y + p.z * p.z;
        const float rowA[4] = {p.x, p.y, p.z, 1.0f};
        // q takes the place of the column being solved for, here x, so the quotients below need no
        // sign change.
        const float rowX[4] = {q, p.y, p.z, 1.0f};
        const float rowY[4] = {p.x, q, p.z, 1.0f};
        const float rowZ[4] = {p.x, p.y, q, 1.0f};
        const float rowC[4] = {q, p.x, p.y, p.z};
        for (int column = 0; column < 4; ++column)
        {
            a(i, column) = rowA[column];
            dx(i, column) = rowX[column];
            dy(i, column) = rowY[column];
            dz(i, column) = rowZ[column];
            c(i, column) = rowC[column];
        }
    }
    const double detA = a.Determinant();
    const double twiceA = 2.0 * detA;
    center = Vector3f(static_cast<float>(dx.Determinant() / twiceA), static_cast<float>(dy.Determinant() / twiceA),
                      static_cast<float>(dz.Determinant() / twiceA));
    // detC / detA is k, which leaves radius^2 = |center|^2 - k.
    radius = std::sqrt(SqrMagnitude(center) - static_cast<float>(c.Determinant() / detA));
}

void CalculateSliceBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius)
{
    const Vector3f& p0 = corners[0];
    const Vector3f& p1 = corners[3];
    const Vector3f& p2 = corners[5];
    const Vector3f& p3 = corners[7];

    Vector3f candidate = (p2 + p3) * 0.5f;
    // Squared distances are compared, so a root is taken only for a sphere that is accepted.
    float radius2 = SqrMagnitude(p2 - candidate);
    if (SqrMagnitude(p0 - candidate) <= radius2 && SqrMagnitude(p1 - candidate) <= radius2)
    {
        center = candidate;
        radius = std::sqrt(radius2);
        return;
    }
    candidate = (p0 + p1) * 0.5f;
    radius2 = SqrMagnitude(p0 - candidate);
    if (SqrMagnitude(p2 - candidate) <= radius2 && SqrMagnitude(p3 - candidate) <= radius2)
    {
        center = candidate;
        radius = std::sqrt(radius2);
        return;
    }
    const Vector3f four[4] = {p0, p1, p2, p3};
    CalculateSphereThroughFourPoints(four, center, radius);
}

namespace
{
// One homogeneous clip step: keeps points with distance >= 0 and inserts the
// crossing where an edge changes side.
template <class Distance> void ClipHomogeneous(const dynamic_array<Vector4f>& in, dynamic_array<Vector4f>& out, Distance distance)
{
    // in and out must be different arrays, as out is emptied before in is read. An empty input
    // never reaches the modulo below.
    out.clear();
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Vector4f& p0 = in[i];
        const Vector4f& p1 = in[(i + 1) % n];
        const float d0 = distance(p0);
        const float d1 = distance(p1);
        if (d0 >= 0.0f)
            out.push_back(p0);
        if ((d0 >= 0.0f) != (d1 >= 0.0f))
        {
            // The two distances lie on different sides here, so d0 - d1 cannot be 0. With d0 = 3
            // and d1 = -1, t = 0.75, three quarters of the way to p1.
            const float t = d0 / (d0 - d1);
            out.push_back(Vector4f(p0.x + (p1.x - p0.x) * t, p0.y + (p1.y - p0.y) * t, p0.z + (p1.z - p0.z) * t, p0.w + (p1.w - p0.w) * t));
        }
    }
}
} // namespace

// Clipping comes before the divide because a point with negative w would change sign and land on
// the opposite side of the screen: x = 1 with w = -1 gives -1.
void CalculateClippedPolygonsScreenBounds(const Vector3f* points, const uint8_t* counts, int polygonCount, const Matrix4x4f& matrix,
                                          MinMaxAABB& bounds)
{
    bounds.Init();
    dynamic_array<Vector4f> clip(kMemTempAlloc);
    dynamic_array<Vector4f> inFront(kMemTempAlloc);
    dynamic_array<Vector4f> visible(kMemTempAlloc);
    const Vector3f* polygon = points;
    for (int p = 0; p < polygonCount; ++p)
    {
        clip.clear();
        for (int i = 0; i < counts[p]; ++i)
            clip.push_back(matrix.MultiplyVector4(Vector4f(polygon[i].x, polygon[i].y, polygon[i].z, 1.0f)));
        // points is one packed run, so the cursor moves on by this polygon's count even if
        // clipping removes all of it.
        polygon += counts[p];
        ClipHomogeneous(clip, inFront, [](const Vector4f& v) { return v.w; });
        ClipHomogeneous(inFront, visible, [](const Vector4f& v) { return v.z + v.w; });
        for (const Vector4f& v : visible)
            bounds.Encapsulate(Vector3f(v.x / v.w, v.y / v.w, v.z / v.w));
    }
    for (int i = 0; i < 3; ++i)
    {
        // One axis wholly outside [-1, 1] is enough to put the box off screen. This must come
        // before the clamp, which would otherwise turn a range of 2 to 3 into an inverted 2 to 1.
        if (bounds.m_Min[i] > 1.0f || bounds.m_Max[i] < -1.0f)
        {
            bounds.Init();
            return;
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        bounds.m_Min[i] = std::max(bounds.m_Min[i], -1.0f);
        bounds.m_Max[i] = std::min(bounds.m_Max[i], 1.0f);
    }
}

// Walks the edges and emits each edge's end point rather than its start, so the output may begin
// at a different vertex. For a triangle A, B, C with only B dropped it gives AB, BC, C, A, and AB
// and BC also go to the cap. capCount is never reset here, so the caller sets it to 0 before the
// first face of a plane.
bool ClipPolygonByPlane(uint8_t count, const Vector3f* points, const Plane& plane, uint8_t& outCount, Vector3f* out, uint8_t& capCount,
                        Vector3f* capPoints)
{
    outCount = 0;
    if (count < 3)
        return false;
    int emitted = 0;
    auto emit = [&](const Vector3f& p)
    {
        if (emitted < kMaxClipPoints)
            out[emitted++] = p;
    };
    auto cross = [&](const Vector3f& a, const Vector3f& b)
    {
        Vector3f point;
        // An edge almost parallel to the plane yields no crossing, so fewer points than expected
        // can come out.
        if (!IntersectSegmentPlane(a, b, plane, point))
            return;
        emit(point);
        if (capCount < kMaxClipPoints)
            capPoints[capCount++] = point;
    };
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& current = points[i];
        const Vector3f& next = points[(i + 1) % count];
        const bool keepCurrent = plane.GetDistanceToPoint(current) >= 0.0f;
        const bool keepNext = plane.GetDistanceToPoint(next) >= 0.0f;
        if (keepCurrent && keepNext)
            emit(next);
        else if (keepCurrent)
            cross(current, next);
        else if (keepNext)
        {
            cross(current, next);
            emit(next);
        }
    }
    outCount = static_cast<uint8_t>(emitted);
    return emitted > 0;
}

namespace
{
constexpr int kMaxFaces = 16;
constexpr int kMaxFacePoints = 128;

struct Face
{
    uint8_t count;
    Vector3f points[kMaxFacePoints];
};

// The ray from p along -light through the box by slabs (z, y, x): false when
// the slabs do not overlap.
bool RayThroughBox(const Vector3f& p, const Vector3f& light, const MinMaxAABB& box, float& entry, float& exit)
{
    // The range starts wide open and shrinks with each slab. For a box from 0 to 10, p = 4 and a
    // light component of -1, this axis gives -4 to 6; a negative entry means the ray starts past
    // that side.
    entry = -1e30f;
    exit = 1e30f;
    const int axes[3] = {2, 1, 0};
    for (int axis : axes)
    {
        const float direction = -light[axis];
        // A ray parallel to the slab never crosses its sides, so it either starts between them or
        // misses the box; this also avoids dividing by almost 0.
        if (std::fabs(light[axis]) <= 1e-10f)
        {
            if (p[axis] < box.m_Min[axis] || p[axis] > box.m_Max[axis])
                return false;
            continue;
        }
        float t0 = (box.m_Min[axis] - p[axis]) / direction;
        float t1 = (box.m_Max[axis] - p[axis]) / direction;
        if (t0 > t1)
            std::swap(t0, t1);
        entry = std::max(entry, t0);
        exit = std::min(exit, t1);
        if (entry > exit)
            return false;
    }
    return true;
}
} // namespace

// Clips the six frustum faces by one box plane after another, then adds for the surviving vertices
// a second point moved towards the light. New points are appended; what the caller already had in
// points stays.
void CalculateShadowCasterVolume(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& sceneBounds,
                                 dynamic_array<Vector3f>& points)
{
    static const int kFaceCorners[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    dynamic_array<Face> faces(kMemTempAlloc);
    dynamic_array<Face> clipped(kMemTempAlloc);
    faces.resize_uninitialized(6);
    for (int f = 0; f < 6; ++f)
    {
        faces[f].count = 4;
        for (int i = 0; i < 4; ++i)
            faces[f].points[i] = corners[kFaceCorners[f][i]];
    }

    const Vector3f& lo = sceneBounds.m_Min;
    const Vector3f& hi = sceneBounds.m_Max;
    // The normals point into the box, so the kept side of a plane is the inside: the first one
    // keeps y - lo.y >= 0.
    const Plane planes[6] = {
        {Vector3f(0, 1, 0), -lo.y}, {Vector3f(0, -1, 0), hi.y}, {Vector3f(1, 0, 0), -lo.x},
        {Vector3f(-1, 0, 0), hi.x}, {Vector3f(0, 0, 1), -lo.z}, {Vector3f(0, 0, -1), hi.z},
    };
    for (int p = 0; p < 6; ++p)
    {
        // Collects the crossings of all faces with this plane. They form the face that closes the
        // cut, which later planes must clip as well.
        Face cap;
        cap.count = 0;
        clipped.clear();
        for (const Face& face : faces)
        {
            Face result;
            uint8_t capCount = cap.count;
            // Room: a face never holds more than half the points, so the
            // cap's crossings and the doubled output stay within the arrays.
            if (face.count > kMaxFacePoints / 2 || capCount + face.count > kMaxFacePoints)
                continue;
            if (ClipPolygonByPlane(face.count, face.points, planes[p], result.count, result.points, capCount, cap.points))
                clipped.push_back(result);
            cap.count = capCount;
        }
        // The last plane needs no cap: nothing clips it afterwards and its points are already in
        // the cut faces. Six faces and five caps make at most 11, below kMaxFaces.
        if (p < 5 && cap.count > 0 && clipped.size() < kMaxFaces)
            clipped.push_back(cap);
        std::swap(faces, clipped);
    }
    if (faces.empty())
        return;

    for (const Face& face : faces)
    {
        for (int i = 0; i < face.count; ++i)
        {
            const Vector3f& point = face.points[i];
            points.push_back(point);
            float entry, exit;
            if (!RayThroughBox(point, lightDirection, sceneBounds, entry, exit))
                continue;
            // exit is counted in lengths of lightDirection, so the vector need not be normalised
            // for the point to land on the box side.
            if (exit >= 0.0f)
                points.push_back(point - lightDirection * exit);
            else if (entry >= 0.0f)
                points.push_back(point - lightDirection * entry);
        }
    }
}

// One half-size h serves both X and Y, so the base is square when those axes have equal length.
// Distance 10 and factor 2 give h = 5; factor must not be 0.
void GetViewPyramidPoints(const Matrix4x4f& cameraToWorld, float distance, float factor, Vector3f points[5])
{
    const Vector3f x = cameraToWorld.GetAxisX();
    const Vector3f y = cameraToWorld.GetAxisY();
    const Vector3f z = cameraToWorld.GetAxisZ();
    const Vector3f t = cameraToWorld.GetPosition();
    const float h = distance / factor;
    const Vector3f middle = t + z * distance;
    points[0] = t;
    points[1] = middle + (-x * h - y * h);
    points[2] = middle + (x * h - y * h);
    points[3] = middle + (x * h + y * h);
    points[4] = middle + (-x * h + y * h);
}
