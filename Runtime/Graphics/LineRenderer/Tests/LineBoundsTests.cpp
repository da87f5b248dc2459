/*
 * Checks the box around a line's points for several points, one point and none.
 */
#include <gtest/gtest.h>

#include "Runtime/Graphics/LineRenderer/LineBounds.h"

namespace
{
TEST(LineBoundsTest, PointsBoxWidenedByHalfTheWidthMultiplier)
{
    const Vector3f points[] = {{0, 0, 0}, {4, -2, 1}, {2, 2, 3}};
    const AABB box = ComputeLinePointsBounds(points, 3, 2.0f);
    // The points span x 0..4, y -2..2 and z 0..3; half extents (2, 2, 1.5) each grow by 2 / 2 = 1.
    EXPECT_EQ(Vector3f(2, 0, 1.5f), box.GetCenter());
    EXPECT_EQ(Vector3f(3, 3, 2.5f), box.GetExtent());

    const AABB one = ComputeLinePointsBounds(points + 1, 1, 0.5f);
    EXPECT_EQ(Vector3f(4, -2, 1), one.GetCenter());
    EXPECT_EQ(Vector3f(0.25f, 0.25f, 0.25f), one.GetExtent());

    const AABB none = ComputeLinePointsBounds(nullptr, 0, 3.0f);
    EXPECT_EQ(Vector3f(0, 0, 0), none.GetCenter());
    EXPECT_EQ(Vector3f(0, 0, 0), none.GetExtent());
}
} // namespace
