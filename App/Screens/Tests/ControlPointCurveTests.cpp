/*
 * Checks the Bezier evaluators of ControlPointCurve, first as static functions on plain points,
 * then through a component whose transform carries the results into world space. The control
 * points are such that the expected values can be worked out by hand and compared without a
 * tolerance. The instance tests swap the points array on a live curve, whose length selects the
 * degree, and the last test covers arrays too short to evaluate.
 */
#include <string>

#include "App/Screens/ControlPointCurve.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"

namespace
{
using managed::Ref;
using Screens::ControlPointCurve;
using VeltoEngine::Vector3;
using screenstest::RaisedClass;

// Exact float equality with no tolerance, so it suits inputs whose arithmetic does not round.
// Minus zero equals zero here, which matters once a turn negates a zero coordinate.
void ExpectSameVector(Vector3 expected, Vector3 actual, const std::string& what)
{
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
    EXPECT_EQ(actual.z, expected.z) << what;
}

class ControlPointCurveTest : public screenstest::ScreensTest
{
protected:
    // Leaves the new object in m_Object so that a test can turn or scale it afterwards; a second
    // call would point m_Object at the newer object.
    Ref<ControlPointCurve> MakeCurve(const Vector3f& position = Vector3f::zero)
    {
        GameObject& object = MakeGameObject("Curve", nullptr, position);
        m_Object = &object;
        return AddComponent<ControlPointCurve>(object);
    }
    // An empty list gives an array of length zero, which is distinct from the null array of a
    // curve without points.
    static Ref<managed::Array<Vector3>> Points(std::initializer_list<Vector3> values)
    {
        Ref<managed::Array<Vector3>> points = managed::Array<Vector3>::Create(static_cast<int32_t>(values.size()));
        int32_t i = 0;
        for (const Vector3& v : values)
            (*points)[i++] = v;
        return points;
    }

    GameObject* m_Object = nullptr;
};

// Points whose Bernstein weights at t = 0.5 (and 0.25) are exact in binary,
// so every value below is exact.
const Vector3 kQ[] = {{0, 0, 0}, {2, 4, 0}, {4, 0, 8}};
// At t = 0.5 the cubic weights are 1/8, 3/8, 3/8, 1/8, so y is 2 * 3/8 + 2 * 3/8 = 1.5 and z is
// 8/8 = 1.
const Vector3 kC[] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 8}};
// At t = 0.25 the second point weighs 4 * 0.25 * 0.75^3 = 0.421875, giving y = 4 * 0.421875 =
// 1.6875, and the last weighs 1/256, giving z = 16/256 = 0.0625.
const Vector3 kR[] = {{0, 0, 0}, {1, 4, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 16}};
const Vector3 kF[] = {{0, 0, 0}, {1, 0, 0}, {2, 32, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 32}};

// The quadratic derivative is 2(1 - t)(b - a) + 2t(c - b) with t taken as given: at t = 2 that is
// -2 * (2, 4, 0) + 4 * (2, -4, 8) = (4, -24, 32). The higher derivatives stop at the ends, so the
// cubic at t = 2 gives its value at t = 1, 3 * (1, -2, 8) = (3, -6, 24).
TEST_F(ControlPointCurveTest, EvaluatorsGiveTheEndsTheMiddleAndClampTExceptTheQuadraticDerivative)
{
    const struct
    {
        const char* what;
        float t;
        Vector3 result;
        Vector3 expected;
    } cases[] = {
        {"quadratic point", 0.5f, ControlPointCurve::QuadraticPoint(kQ[0], kQ[1], kQ[2], 0.5f), {2, 2, 2}},
        {"quadratic point", 0.0f, ControlPointCurve::QuadraticPoint(kQ[0], kQ[1], kQ[2], 0.0f), kQ[0]},
        {"quadratic point", 1.0f, ControlPointCurve::QuadraticPoint(kQ[0], kQ[1], kQ[2], 1.0f), kQ[2]},
        {"quadratic point", -1.0f, ControlPointCurve::QuadraticPoint(kQ[0], kQ[1], kQ[2], -1.0f), kQ[0]},
        {"quadratic point", 2.0f, ControlPointCurve::QuadraticPoint(kQ[0], kQ[1], kQ[2], 2.0f), kQ[2]},
        {"quadratic derivative", 0.5f, ControlPointCurve::QuadraticDerivative(kQ[0], kQ[1], kQ[2], 0.5f), {4, 0, 8}},
        {"quadratic derivative", 2.0f, ControlPointCurve::QuadraticDerivative(kQ[0], kQ[1], kQ[2], 2.0f), {4, -24, 32}},
        {"quadratic derivative", -1.0f, ControlPointCurve::QuadraticDerivative(kQ[0], kQ[1], kQ[2], -1.0f), {4, 24, -16}},
        {"cubic point", 0.5f, ControlPointCurve::CubicPoint(kC[0], kC[1], kC[2], kC[3], 0.5f), {2, 1.5f, 1}},
        {"cubic point", -3.0f, ControlPointCurve::CubicPoint(kC[0], kC[1], kC[2], kC[3], -3.0f), kC[0]},
        {"cubic point", 7.0f, ControlPointCurve::CubicPoint(kC[0], kC[1], kC[2], kC[3], 7.0f), kC[3]},
        {"cubic derivative", 0.5f, ControlPointCurve::CubicDerivative(kC[0], kC[1], kC[2], kC[3], 0.5f), {4.5f, 0, 6}},
        {"cubic derivative", -1.0f, ControlPointCurve::CubicDerivative(kC[0], kC[1], kC[2], kC[3], -1.0f), {3, 6, 0}},
        {"cubic derivative", 2.0f, ControlPointCurve::CubicDerivative(kC[0], kC[1], kC[2], kC[3], 2.0f), {3, -6, 24}},
        {"quartic point", 0.5f, ControlPointCurve::QuarticPoint(kR[0], kR[1], kR[2], kR[3], kR[4], 0.5f), {2, 1, 1}},
        {"quartic point", 0.25f, ControlPointCurve::QuarticPoint(kR[0], kR[1], kR[2], kR[3], kR[4], 0.25f), {1, 1.6875f, 0.0625f}},
        {"quartic point", -1.0f, ControlPointCurve::QuarticPoint(kR[0], kR[1], kR[2], kR[3], kR[4], -1.0f), kR[0]},
        {"quartic point", 2.0f, ControlPointCurve::QuarticPoint(kR[0], kR[1], kR[2], kR[3], kR[4], 2.0f), kR[4]},
        {"quartic derivative", 0.5f, ControlPointCurve::QuarticDerivative(kR[0], kR[1], kR[2], kR[3], kR[4], 0.5f), {4, -4, 8}},
        {"quartic derivative", 0.0f, ControlPointCurve::QuarticDerivative(kR[0], kR[1], kR[2], kR[3], kR[4], 0.0f), {4, 16, 0}},
        {"quartic derivative", 2.0f, ControlPointCurve::QuarticDerivative(kR[0], kR[1], kR[2], kR[3], kR[4], 2.0f), {4, 0, 64}},
        {"quintic point", 0.5f, ControlPointCurve::QuinticPoint(kF[0], kF[1], kF[2], kF[3], kF[4], kF[5], 0.5f), {2.5f, 10, 1}},
        {"quintic point", -1.0f, ControlPointCurve::QuinticPoint(kF[0], kF[1], kF[2], kF[3], kF[4], kF[5], -1.0f), kF[0]},
        {"quintic point", 2.0f, ControlPointCurve::QuinticPoint(kF[0], kF[1], kF[2], kF[3], kF[4], kF[5], 2.0f), kF[5]},
        {"quintic derivative", 0.5f, ControlPointCurve::QuinticDerivative(kF[0], kF[1], kF[2], kF[3], kF[4], kF[5], 0.5f), {5, -20, 10}},
        {"quintic derivative", -1.0f, ControlPointCurve::QuinticDerivative(kF[0], kF[1], kF[2], kF[3], kF[4], kF[5], -1.0f), {5, 0, 0}},
        {"quintic derivative", 2.0f, ControlPointCurve::QuinticDerivative(kF[0], kF[1], kF[2], kF[3], kF[4], kF[5], 2.0f), {5, 0, 160}},
    };
    for (const auto& c : cases)
        ExpectSameVector(c.expected, c.result, std::string(c.what) + " at " + std::to_string(c.t));
}

// The reset points run evenly from (1, 0, 0) to (6, 0, 0), so the quintic reduces to x = 1 + 5t
// with a derivative of 5. At t = 0.25 x is 2.25; t = -1 and t = 2 clamp to 1 and 6, yet the
// velocity there stays 5 and does not drop to zero.
TEST_F(ControlPointCurveTest, ResetPointsAtTheOriginRunStraightAtSpeedFiveForEveryT)
{
    Ref<ControlPointCurve> curve = MakeCurve();
    curve->Reset();
    ASSERT_EQ(curve->points->GetLength(), 6);
    for (int32_t i = 0; i < 6; ++i)
        ExpectSameVector(Vector3(static_cast<float>(i + 1), 0, 0), (*curve->points)[i], "reset point " + std::to_string(i));
    const struct
    {
        float t;
        float x;
    } samples[] = {{-1.0f, 1.0f}, {0.0f, 1.0f}, {0.25f, 2.25f}, {0.5f, 3.5f}, {1.0f, 6.0f}, {2.0f, 6.0f}};
    for (const auto& s : samples)
    {
        const std::string what = "t " + std::to_string(s.t);
        ExpectSameVector(Vector3(s.x, 0, 0), curve->GetWorldPoint(s.t), what);
        ExpectSameVector(Vector3(5, 0, 0), curve->GetWorldVelocity(s.t), what);
        ExpectSameVector(Vector3(1, 0, 0), curve->GetWorldDirection(s.t), what);
    }
}

TEST_F(ControlPointCurveTest, WorldValuesCarryTheTransformsTurnScaleAndPositionAndVelocityDropsThePosition)
{
    // Turned half round the up axis and doubled: local (x, y, z) is world
    // (10 - 2x, 2y, -2z).
    Ref<ControlPointCurve> curve = MakeCurve(Vector3f(10, 0, 0));
    // This quaternion negates x and z; with the scale of 2 the quintic's local middle (2.5, 10, 1)
    // becomes (10 - 5, 20, -2) = (5, 20, -2). Its velocity (5, -20, 10) is turned and scaled
    // without adding the 10, giving (-10, -40, -20).
    m_Object->GetTransform().SetLocalRotation(Quaternionf(0, 1, 0, 0));
    m_Object->GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    const struct
    {
        const char* what;
        Ref<managed::Array<Vector3>> points;
        Vector3 start, middle, end, middleVelocity;
    } cases[] = {
        {"six points, quintic", Points({kF[0], kF[1], kF[2], kF[3], kF[4], kF[5]}), {10, 0, 0}, {5, 20, -2}, {0, 0, -64}, {-10, -40, -20}},
        {"five points, quartic", Points({kR[0], kR[1], kR[2], kR[3], kR[4]}), {10, 0, 0}, {6, 2, -2}, {2, 0, -32}, {-8, -8, -16}},
        {"seven points, quartic of the first five", Points({kR[0], kR[1], kR[2], kR[3], kR[4], {9, 9, 9}, {7, 7, 7}}), {10, 0, 0}, {6, 2, -2},
         {2, 0, -32}, {-8, -8, -16}},
    };
    for (const auto& c : cases)
    {
        // One component takes each array in turn, so the degree has to follow the current length.
        // Seven points are evaluated like five, the last two having no effect.
        curve->points = c.points;
        ExpectSameVector(c.start, curve->GetWorldPoint(0.0f), std::string(c.what) + " start");
        ExpectSameVector(c.middle, curve->GetWorldPoint(0.5f), std::string(c.what) + " middle");
        ExpectSameVector(c.end, curve->GetWorldPoint(1.0f), std::string(c.what) + " end");
        ExpectSameVector(c.middleVelocity, curve->GetWorldVelocity(0.5f), std::string(c.what) + " velocity");
    }
}

TEST_F(ControlPointCurveTest, DirectionIsTheUnitVelocityAndZeroWhereTheCurveStandsStill)
{
    Ref<ControlPointCurve> curve = MakeCurve();
    // The first two points coincide, so the velocity at t = 0, 4 * (second - first), is zero, and
    // the direction must then be zero too rather than a division by zero. At t = 0.5 the velocity
    // is (0, 9, 12) of length 15, which normalizes to (0, 0.6, 0.8).
    curve->points = Points({{0, 0, 0}, {0, 0, 0}, {0, 3, 4}, {0, 6, 8}, {0, 6, 8}});
    ExpectSameVector(Vector3(0, 0, 0), curve->GetWorldVelocity(0.0f), "still at the start");
    ExpectSameVector(Vector3(0, 0, 0), curve->GetWorldDirection(0.0f), "no direction at the start");
    ExpectSameVector(Vector3(0, 0.6f, 0.8f), curve->GetWorldDirection(0.5f), "middle");
    curve->points = Points({{2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}});
    ExpectSameVector(Vector3(0, 0, 0), curve->GetWorldDirection(0.5f), "a curve of one point");
}

// Five points are the minimum: four would make a cubic, but the instance operations raise an index
// error for them. A null array raises a different class from an empty one, and the three
// operations must agree for each array.
TEST_F(ControlPointCurveTest, MissingOrTooFewPointsStopTheInstanceOperations)
{
    Ref<ControlPointCurve> curve = MakeCurve();
    const struct
    {
        const char* what;
        Ref<managed::Array<Vector3>> points;
        const char* raised;
    } cases[] = {
        {"no points", nullptr, "System.NullReferenceException"},
        {"no element", Points({}), "System.IndexOutOfRangeException"},
        {"four points", Points({kC[0], kC[1], kC[2], kC[3]}), "System.IndexOutOfRangeException"},
    };
    for (const auto& c : cases)
    {
        curve->points = c.points;
        EXPECT_EQ(RaisedClass([&] { curve->GetWorldPoint(0.5f); }), c.raised) << c.what;
        EXPECT_EQ(RaisedClass([&] { curve->GetWorldVelocity(0.5f); }), c.raised) << c.what;
        EXPECT_EQ(RaisedClass([&] { curve->GetWorldDirection(0.5f); }), c.raised) << c.what;
    }
}
} // namespace
