/*
 * Sweeps a running minimum and maximum over the points, then pads that box by half the width
 * multiplier.
 */
#include "Runtime/Graphics/LineRenderer/LineBounds.h"

#include <algorithm>

AABB ComputeLinePointsBounds(const Vector3f* points, size_t count, float widthMultiplier)
{
    if (count == 0)
        return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    Vector3f minimum = points[0], maximum = points[0];
    for (size_t i = 1; i < count; ++i)
    {
        minimum = Vector3f(std::min(minimum.x, points[i].x), std::min(minimum.y, points[i].y), std::min(minimum.z, points[i].z));
        maximum = Vector3f(std::max(maximum.x, points[i].x), std::max(maximum.y, points[i].y), std::max(maximum.z, points[i].z));
    }
    // The padding goes on each half size: x from 0 to 4 with widthMultiplier 1 gives extent 2.5.
    const float half = widthMultiplier * 0.5f;
    const Vector3f extent = (maximum - minimum) * 0.5f;
    return AABB((minimum + maximum) * 0.5f, Vector3f(extent.x + half, extent.y + half, extent.z + half));
}
