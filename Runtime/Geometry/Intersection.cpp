#include "Runtime/Geometry/Intersection.h"

#include <algorithm>
#include <cmath>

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

void TransformMinMaxAABBCorners(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& out)
{
    out.Init();
    if (box.IsEmpty())
        return;
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3f point((corner & 1) != 0 ? box.m_Max.x : box.m_Min.x, (corner & 2) != 0 ? box.m_Max.y : box.m_Min.y,
                             (corner & 4) != 0 ? box.m_Max.z : box.m_Min.z);
        out.Encapsulate(matrix.MultiplyPoint3(point));
    }
}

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

bool IntersectSphereAABB(const Vector3f& center, float radius, const AABB& box)
{
    return SqrDistancePointAABB(center, box) < radius * radius;
}

bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& n = planes[i].normal;
        const float distance = n.x * box.m_Center.x + n.y * box.m_Center.y + n.z * box.m_Center.z + planes[i].d;
        const float radius = std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z;
        if (distance + radius < 0.0f)
            return false;
    }
    return true;
}

int PrepareOptimizedPlanes(const Plane* planes, int count, Vector4f* out)
{
    if (count <= 0)
        return 0;
    const int padded = (count + kPlanesPerGroup - 1) / kPlanesPerGroup * kPlanesPerGroup;
    for (int group = 0; group < padded / kPlanesPerGroup; ++group)
    {
        float lanes[4][kPlanesPerGroup];
        for (int lane = 0; lane < kPlanesPerGroup; ++lane)
        {
            int index = group * kPlanesPerGroup + lane;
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

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    }
    return true;
}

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
        const Vector3f local(k * k * Dot(offset, axes[0]), k * k * Dot(offset, axes[1]), k * k * Dot(offset, axes[2]));
        const float localRadius = k * radius;
        return SqrDistancePointAABB(local, localBox) < localRadius * localRadius;
    }

    const Vector3f worldCenter = matrix.MultiplyPoint3(localBox.m_Center);
    const Vector3f offset = center - worldCenter;
    if (SqrMagnitude(offset) < radius * radius)
        return true;

    float lengths[3];
    for (int i = 0; i < 3; ++i)
    {
        lengths[i] = Magnitude(axes[i]);
        if (lengths[i] > 0.0f)
            axes[i] = axes[i] / lengths[i];
    }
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
            axes[i] = length > 1e-5f ? columns[i] / length : Vector3f(0.0f, 0.0f, 0.0f);
        }
    }

    const Vector3f matrixAxes[3] = {matrix.GetAxisX(), matrix.GetAxisY(), matrix.GetAxisZ()};
    float separation[3];
    for (int i = 0; i < 3; ++i)
    {
        const float half = skewed ? localBox.m_Extent[i] * Dot(matrixAxes[i], axes[i]) : lengths[i] * localBox.m_Extent[i];
        separation[i] = std::max(std::fabs(Dot(offset, axes[i])) - std::fabs(half), 0.0f);
    }
    if (skewed)
        return std::max(separation[0], std::max(separation[1], separation[2])) < radius;
    return separation[0] * separation[0] + separation[1] * separation[1] + separation[2] * separation[2] < radius * radius;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f edge1 = b - a;
    const Vector3f edge2 = c - a;
    const Vector3f p = Cross(ray.direction, edge2);
    const float determinant = Dot(edge1, p);
    if (std::fabs(determinant) < 1e-12f)
        return false;
    const float inverse = 1.0f / determinant;
    const Vector3f t = ray.origin - a;
    const float u = Dot(t, p) * inverse;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(t, edge1);
    const float v = Dot(ray.direction, q) * inverse;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    return Dot(edge2, q) * inverse >= 0.0f;
}
