/*
 * Checks the kit's vector and quaternion helpers against values worked out by hand. Results that
 * must come back unrounded, such as a zero vector, a unit axis or an unchanged argument, are
 * compared exactly; results that pass through roots or trigonometry get a tolerance. The tests
 * share no values with each other and use the fixture just for its environment.
 */
#include <cmath>

#include "App/Posing/Kit/RotationHelpers.h"
#include "App/Posing/Tests/PosingTestSupport.h"

namespace posingtest
{
namespace
{
using Posing::QuaternionUtility;
using Posing::VectorUtility;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

void ExpectVector(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Compares with ==, so -0 counts as 0 and a NaN fails.
void ExpectSameVector(Vector3 actual, Vector3 expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

using RotationHelperTest = PosingTest;

TEST_F(RotationHelperTest, NearestAxisKeepsTheEarlierAxisOnTiesAndItsSign)
{
    const struct
    {
        // Ties go to x before y and y before z: (0.5, -0.5, 0) gives +X, and (0, 1, -1) gives +Y.
        // A zero vector ties on all three and gives +X, as does -0, because -0 is not less than 0.
        Vector3 direction, axis;
    } cases[] = {
        {{0.5f, -0.5f, 0.0f}, {1, 0, 0}},  {{0, -2, 1}, {0, -1, 0}}, {{-3, 1, 2}, {-1, 0, 0}},   {{0, 1, -1}, {0, 1, 0}},
        {{0.1f, 0.2f, -0.3f}, {0, 0, -1}}, {{0, 0, 0}, {1, 0, 0}},   {{-0.0f, 0, 0}, {1, 0, 0}},
    };
    for (const auto& c : cases)
        ExpectSameVector(VectorUtility::NearestAxis(c.direction), c.axis);
}

TEST_F(RotationHelperTest, LinePlaneIntersection)
{
    // Parallel: (0,0,0), not a point at infinity.
    ExpectSameVector(VectorUtility::LinePlaneIntersection({1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 5, 0}), {0, 0, 0});
    // From y = 2 straight up to the plane y = 5, t is 3. In the next check the direction is twice
    // as long, so t halves to 1.5 while the step stays one unit long, and y ends at 3.5.
    ExpectVector(VectorUtility::LinePlaneIntersection({1, 2, 3}, {0, 1, 0}, {0, 1, 0}, {0, 5, 0}), {1, 5, 3});
    // t comes from the unnormalised direction, the step from the normalised one.
    ExpectVector(VectorUtility::LinePlaneIntersection({1, 2, 3}, {0, 2, 0}, {0, 1, 0}, {0, 5, 0}), {1, 3.5f, 3});
}

TEST_F(RotationHelperTest, AlongAndAcrossNormalSplitAVector)
{
    // The normal's length drops out: (1, 2, 3) has the part (0, 2, 0) along it, halved to (0, 1,
    // 0). The part across is (1, 0, 3), doubled to (2, 0, 6).
    ExpectVector(VectorUtility::AlongNormal({1, 2, 3}, {0, 2, 0}, 0.5f), {0, 1, 0});
    ExpectVector(VectorUtility::AcrossNormal({1, 2, 3}, {0, 2, 0}, 2.0f), {2, 0, 6});
    ExpectSameVector(VectorUtility::AlongNormal({1, 2, 3}, {0, 1, 0}, 0.0f), {0, 0, 0});
    ExpectSameVector(VectorUtility::AcrossNormal({1, 2, 3}, {0, 1, 0}, 0.0f), {0, 0, 0});
}

TEST_F(RotationHelperTest, SlerpDirectionLimited)
{
    const Vector3 from(1, 0, 0), to(0, 1, 0); // 90 degrees: threshold 0.5
    const struct
    {
        int passes;
        float weight;
        bool moved;
        Vector3 expected;
    } cases[] = {
        {0, 0.0f, false, from}, {0, -1.0f, false, from}, {0, 1.0f, true, to}, {0, 2.0f, true, to}, {0, 0.4f, false, from},
    };
    for (const auto& c : cases)
    {
        // Starts at the opposite of what is expected, so a helper that failed to write the flag
        // would be noticed in both directions.
        bool moved = !c.moved;
        ExpectSameVector(VectorUtility::SlerpDirectionLimited(c.passes, moved, from, to, c.weight), c.expected);
        EXPECT_EQ(moved, c.moved) << c.weight;
    }
    // Between: a = 1 - (0.75 - 0.5) / 0.5 = 0.5, m = 0.5 / 0.75; passes ease m.
    for (int passes : {0, 2})
    {
        // Without passes m is about 0.667, which puts the result 60 degrees from +X. Two passes
        // raise m to 0.866 and then 0.978, which brings it down to about 46 degrees.
        double m = 0.5 / 0.75;
        for (int pass = 0; pass < passes; ++pass)
            m = std::sin(m * 3.1415927 * 0.5);
        const double angle = (1.0 - 0.5 * m) * 3.14159265358979 / 2; // from `to` toward `from` by a * m
        bool moved = false;
        ExpectVector(VectorUtility::SlerpDirectionLimited(passes, moved, from, to, 0.75f),
                     {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)), 0}, 1e-4f);
        EXPECT_TRUE(moved);
    }
}

TEST_F(RotationHelperTest, WorldDeltaAndFromToDelta)
{
    const Quaternion a = Quaternion::AngleAxis(30, {0, 1, 0});
    const Quaternion nearA = Quaternion::AngleAxis(30.1f, {0, 1, 0});
    const Quaternion b = Quaternion::AngleAxis(75, {0, 1, 0});
    const Quaternion identity = Quaternion::get_identity();
    // The two differ by 0.1 degrees. The true delta has w = cos(0.05 degrees), about 0.9999996,
    // which a float can still tell from 1, so equality with the identity shows that the small
    // difference was dropped.
    const Quaternion same = QuaternionUtility::WorldDelta(a, nearA);
    EXPECT_EQ(same.x, identity.x);
    EXPECT_EQ(same.w, identity.w);
    EXPECT_NEAR(Quaternion::Angle(QuaternionUtility::WorldDelta(a, b), Quaternion::AngleAxis(45, {0, 1, 0})), 0.0f, 1e-3f);
    // b * FromToDelta(a, b) = a.
    const Quaternion c = Quaternion::AngleAxis(40, {1, 0, 0});
    // The two rotations turn about different axes, so a product taken in the wrong order would not
    // lead from c back to a.
    EXPECT_NEAR(Quaternion::Angle(c * QuaternionUtility::FromToDelta(a, c), a), 0.0f, 1e-3f);
}

TEST_F(RotationHelperTest, FromToAroundAxisSignsTheAngleByTheAxisSide)
{
    const Vector3 from(1, 0, 0), to(0, 1, 0); // 90 degrees about +Z
    EXPECT_NEAR(Quaternion::Angle(QuaternionUtility::FromToAroundAxis(from, to, {0, 0, 1}), Quaternion::AngleAxis(90, {0, 0, 1})), 0.0f,
                1e-3f);
    // About -Z the angle becomes -90, and -90 about -Z is the same rotation as +90 about +Z.
    EXPECT_NEAR(Quaternion::Angle(QuaternionUtility::FromToAroundAxis(from, to, {0, 0, -1}), Quaternion::AngleAxis(90, {0, 0, 1})), 0.0f,
                1e-3f);
    // The axis lies at right angles to +Z, the true turning axis, so neither side is favoured. The
    // angle stays +90 and is applied about the given axis.
    EXPECT_NEAR(Quaternion::Angle(QuaternionUtility::FromToAroundAxis(from, to, {0, 1, 0}), Quaternion::AngleAxis(90, {0, 1, 0})), 0.0f,
                1e-3f);
}
} // namespace
} // namespace posingtest
