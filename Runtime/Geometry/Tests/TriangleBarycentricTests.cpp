/*
 * Checks TriangleBarycentric on points whose weights are known beforehand, for triangles that
 * between them make it drop x, y and z in turn.
 */
#include <gtest/gtest.h>

#include "Runtime/Geometry/TriangleBarycentric.h"

namespace
{
// The weights come from a division, so they are compared within a tolerance; what names the
// triangle in a failure.
void ExpectWeights(const Vector3f& expected, const Vector3f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}

TEST(TriangleBarycentricTest, CornersAndCentroidInEveryOrientation)
{
    // Each axis comes with both windings, so the divisor is tried with either sign. The tilted
    // normal is (-9, -9, 0), a tie between x and y that goes to x.
    struct Case
    {
        const char* name;
        Vector3f corners[3];
    } cases[] = {
        {"facing +z", {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}}, {"facing -z", {{0, 0, 0}, {0, 3, 0}, {2, 0, 0}}},
        {"facing +x", {{0, 0, 0}, {0, 2, 0}, {0, 0, 3}}}, {"facing -x", {{0, 0, 0}, {0, 0, 3}, {0, 2, 0}}},
        {"facing +y", {{0, 0, 0}, {0, 0, 2}, {3, 0, 0}}}, {"facing -y", {{0, 0, 0}, {3, 0, 0}, {0, 0, 2}}},
        {"tilted", {{1, 2, 3}, {4, -1, 2}, {-2, 5, 7}}},
    };
    for (const Case& c : cases)
    {
        const Vector3f* p = c.corners;
        ExpectWeights(Vector3f(1, 0, 0), TriangleBarycentric(p, p[0]), c.name);
        ExpectWeights(Vector3f(0, 1, 0), TriangleBarycentric(p, p[1]), c.name);
        ExpectWeights(Vector3f(0, 0, 1), TriangleBarycentric(p, p[2]), c.name);
        const Vector3f centroid = (p[0] + p[1] + p[2]) / 3.0f;
        ExpectWeights(Vector3f(1.0f / 3, 1.0f / 3, 1.0f / 3), TriangleBarycentric(p, centroid), c.name);
        // The midpoint of the second edge, and a point outside past the first corner.
        ExpectWeights(Vector3f(0, 0.5f, 0.5f), TriangleBarycentric(p, (p[1] + p[2]) * 0.5f), c.name);
        // The corner factors are the weights themselves, and 2 - 0.5 - 0.5 is 1.
        ExpectWeights(Vector3f(2, -0.5f, -0.5f), TriangleBarycentric(p, p[0] * 2.0f - (p[1] + p[2]) * 0.5f), c.name);
    }
}
} // namespace
