#include "Runtime/Geometry/Intersection.h"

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
