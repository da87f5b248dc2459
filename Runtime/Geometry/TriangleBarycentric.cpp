#include "Runtime/Geometry/TriangleBarycentric.h"

#include <cmath>

Vector3f TriangleBarycentric(const Vector3f triangle[3], const Vector3f& point)
{
    const Vector3f& p0 = triangle[0];
    const Vector3f& p1 = triangle[1];
    const Vector3f& p2 = triangle[2];
    const Vector3f n = Cross(p1 - p0, p2 - p0);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);

    // The two kept coordinates and the dropped normal component (negated for
    // y, so that the kept pair (x, z) keeps the triangle's winding).
    int u, v;
    float d;
    if (ax >= ay && ax >= az)
    {
        u = 1, v = 2, d = n.x;
    }
    else if (ay >= az)
    {
        u = 0, v = 2, d = -n.y;
    }
    else
    {
        u = 0, v = 1, d = n.z;
    }
    const auto cross2 = [u, v](const Vector3f& a, const Vector3f& b)
    { return a.GetPtr()[u] * b.GetPtr()[v] - a.GetPtr()[v] * b.GetPtr()[u]; };
    const float w0 = cross2(point - p1, p1 - p2) / d;
    const float w1 = cross2(point - p2, p2 - p0) / d;
    return Vector3f(w0, w1, 1.0f - w0 - w1);
}
