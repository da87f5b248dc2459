/*
 * Pins down the rotation maths by comparing library results with hand-worked values, with
 * independently composed rotations and with round trips between Euler angles, quaternions and
 * matrices. The helpers at the top compare component by component, or up to quaternion sign where
 * two quaternions may stand for one rotation. Later tests lean on facts set by others: the
 * fallback axis that OrthogonalVector picks for an input also explains the results expected for
 * opposite, parallel or zero vectors in the matrix, orthonormalising and vector-turning tests.
 * Exact comparisons mark shortcut or failure paths, while tolerances mark computed results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// A tolerance of 0 demands equal values, though 0 and -0 still match. A NaN component fails, since
// its difference is not within any tolerance.
void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Sensitive to sign: q and -q fail against each other here. Use it where the sign is part of the
// expected result, as in the Slerp tests.
void ExpectQuaternionNear(const Quaternionf& expected, const Quaternionf& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

// Same rotation: q and -q are equal rotations.
void ExpectSameRotation(const Quaternionf& expected, const Quaternionf& actual, float tolerance)
{
    ExpectQuaternionNear(expected, Dot(expected, actual) < 0.0f ? -actual : actual, tolerance);
}

// Turns v by angle radians about coordinate axis 0, 1 or 2. It goes through AxisAngleToMatrix, so
// the Euler tests get a reference that doesn't depend on the Euler code.
Vector3f Turn(const Vector3f& v, int axis, float angle)
{
    Vector3f unit = Vector3f::zero;
    unit[axis] = 1.0f;
    return AxisAngleToMatrix(unit, angle).MultiplyVector3(v);
}

// The axes each order turns about, first turn first.
const int kOrderSequence[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
} // namespace

// The z angle is 0, so x turns first and then y. The product qy * qx has z = -0.5, whereas the
// reverse order would give +0.5, so the sign of z proves the order.
TEST(EulerToQuaternion, Order4OfQuarterTurnsAboutXAndY)
{
    const Quaternionf q = EulerToQuaternion(Vector3f(kHalfPI, kHalfPI, 0.0f), kOrderZXY);
    ExpectQuaternionNear(Quaternionf(0.5f, 0.5f, -0.5f, 0.5f), q, 1e-6f);
}

TEST(EulerToQuaternion, EachOrderTurnsAboutTheFixedAxesInItsSequence)
{
    const Vector3f angles(0.4f, -1.1f, 2.3f);
    const Vector3f probe(0.3f, -0.7f, 1.9f);
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        Vector3f expected = probe;
        for (int step = 0; step < 3; ++step)
        {
            const int axis = kOrderSequence[order][step];
            // The vector already turned is turned again about an unmoved coordinate axis. For
            // order 4 the sequence is 2, 0, 1: z by 2.3, then x by 0.4, then y by -1.1.
            expected = Turn(expected, axis, angles[axis]);
        }
        const Quaternionf q = EulerToQuaternion(angles, order);
        EXPECT_NEAR(1.0f, Magnitude(q), 1e-6f);
        ExpectVectorNear(expected, RotateVectorByQuat(q, probe), 1e-5f);
    }
    // Orders just outside 0 to 5 on both sides give the identity, whatever the angles are.
    EXPECT_EQ(Quaternionf::identity(), EulerToQuaternion(angles, 6));
    EXPECT_EQ(Quaternionf::identity(), EulerToQuaternion(angles, -1));
}

TEST(QuaternionToEuler, RoundTripsEveryOrderAwayFromThePoles)
{
    std::mt19937 random(21);
    // The outer angles stay inside ±pi so that they come back without a jump of 2 pi. The middle
    // one stays inside ±pi/2 (about 1.5708), because beyond that another triple describes the same
    // rotation and the comparison by component would fail.
    std::uniform_real_distribution<float> outer(-3.0f, 3.0f);
    std::uniform_real_distribution<float> middle(-1.4f, 1.4f);
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        const int middleAxis = kOrderSequence[order][1];
        for (int n = 0; n < 200; ++n)
        {
            // C++ leaves the order of these three draws open, so compilers may assign them to
            // different components. The range of each component holds either way.
            Vector3f angles(outer(random), outer(random), outer(random));
            angles[middleAxis] = middle(random);
            const Vector3f back = QuaternionToEuler(EulerToQuaternion(angles, order), order);
            ExpectVectorNear(angles, back, 2e-4f);
        }
    }
    // An unknown order yields zero angles even for a quaternion that is a real rotation.
    EXPECT_EQ(Vector3f::zero, QuaternionToEuler(Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), 9));
}

TEST(QuaternionToEuler, Order4AtThePoleSetsTheThirdAngleToZero)
{
    for (float pitch : {kHalfPI, -kHalfPI})
    {
        const Quaternionf q = EulerToQuaternion(Vector3f(pitch, 0.3f, 0.2f), kOrderZXY);
        // Confirms that the input really is at the pole. The expression equals -sin(pitch) / 2, so
        // its magnitude is 0.5 at ±90 degrees.
        ASSERT_GE(std::fabs(q.y * q.z - q.x * q.w), 0.499999f);
        const Vector3f angles = QuaternionToEulerRad(q, kOrderZXY);
        // At the pole the y and z turns share one axis, so z is fixed at exactly 0 and y takes up
        // both. For pitch +pi/2 that leaves y = 0.3 - 0.2 = 0.1, for -pi/2 y = 0.3 + 0.2 = 0.5.
        EXPECT_EQ(0.0f, angles.z);
        EXPECT_NEAR(pitch, angles.x, 1e-6f);
        // The angles differ from the ones put in, so the check compares rotations instead.
        ExpectSameRotation(q, EulerToQuaternion(angles, kOrderZXY), 1e-5f);
    }
}

TEST(Slerp, HalfwayAroundZ)
{
    const Quaternionf quarterTurn(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f));
    // An eighth turn is 45 degrees, and a quaternion holds half of it: sin 22.5 = 0.38268343 and
    // cos 22.5 = 0.92387953.
    const Quaternionf eighthTurn(0.0f, 0.0f, 0.38268343f, 0.92387953f);
    ExpectQuaternionNear(eighthTurn, Slerp(Quaternionf::identity(), quarterTurn, 0.5f), 1e-6f);
    // The same rotation written as -q takes the shorter arc as well.
    ExpectQuaternionNear(eighthTurn, Slerp(Quaternionf::identity(), -quarterTurn, 0.5f), 1e-6f);
    ExpectQuaternionNear(quarterTurn, Slerp(Quaternionf::identity(), quarterTurn, 1.0f), 1e-6f);
}

TEST(Slerp, CloseRotationsBlendLinearlyAndNormalise)
{
    // 10 degrees apart: dot cos(5 deg) = 0.9962 >= 0.95.
    const Quaternionf a = EulerToQuaternion(Vector3f(0, 0, 0), kOrderZXY);
    const Quaternionf b = EulerToQuaternion(Vector3f(0, Deg2Rad(10.0f), 0), kOrderZXY);
    const Quaternionf mid = Slerp(a, b, 0.5f);
    EXPECT_NEAR(1.0f, Magnitude(mid), 1e-6f);
    ExpectSameRotation(EulerToQuaternion(Vector3f(0, Deg2Rad(5.0f), 0), kOrderZXY), mid, 1e-6f);
    // Passing -b makes the dot product negative, yet the expected blend uses b, so the sign has to
    // be flipped first. The weight matters too: at 0.5 a normalised linear blend and a true arc
    // coincide, while at 0.25 they differ here by about 1e-5, well above the 1e-7 tolerance.
    ExpectQuaternionNear(Normalize(a + (b - a) * 0.25f), Slerp(a, -b, 0.25f), 1e-7f);
}

// Runs each degenerate input through both the quaternion and the matrix form, which must agree on
// failing. The rows cover lengths below 1e-5, parallel and opposite directions, and NaN, for which
// an ordinary less-than test on the length would be false.
TEST(LookRotationToQuaternion, FailureCasesLeaveTheIdentity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        Vector3f forward, up;
    };
    const Case cases[] = {
        {"zero forward", Vector3f(0, 0, 0), Vector3f(0, 1, 0)},     {"forward shorter than 1e-5", Vector3f(0, 0, 9e-6f), Vector3f(0, 1, 0)},
        {"forward along up", Vector3f(0, 3, 0), Vector3f(0, 1, 0)}, {"forward against up", Vector3f(0, -1, 0), Vector3f(0, 2, 0)},
        {"zero up", Vector3f(0, 0, 1), Vector3f(0, 0, 0)},          {"up too short", Vector3f(0, 0, 1), Vector3f(0, 5e-6f, 0)},
        {"NaN forward", Vector3f(nan, 0, 1), Vector3f(0, 1, 0)},    {"NaN up", Vector3f(0, 0, 1), Vector3f(nan, 1, 0)},
    };
    for (const Case& c : cases)
    {
        // Starts from a value that isn't the identity, so the check below proves that the failing
        // call writes its output. The zero matrix further down serves the same purpose.
        Quaternionf q(1, 2, 3, 4);
        EXPECT_FALSE(LookRotationToQuaternion(c.forward, c.up, &q)) << c.name;
        EXPECT_EQ(Quaternionf::identity(), q) << c.name;
        Matrix3x3f m = Matrix3x3f::zero;
        EXPECT_FALSE(MatrixFromLookRotation(c.forward, c.up, &m)) << c.name;
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(Matrix3x3f::identity.m_Data[i], m.m_Data[i]) << c.name;
    }
}

TEST(LookRotationToQuaternion, BuildsForwardAndUpAxes)
{
    Quaternionf q;
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(0, 0, 5), Vector3f(0, 1, 0), &q));
    // A forward of length 5 along z gives the identity, so the length of forward has no effect.
    EXPECT_EQ(Quaternionf::identity(), q);

    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(2, 0, 0), Vector3f(0, 1, 0), &q));
    // Turning z onto x is a quarter turn about y, hence sin 45 and cos 45 in y and w.
    ExpectQuaternionNear(Quaternionf(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)), q, 1e-6f);

    // These two are not perpendicular: their dot product is 0.2 + 2 - 1.2 = 1. Forward must
    // therefore be met exactly, while up is tilted to fit.
    const Vector3f forward(1, 2, -3), up(0.2f, 1, 0.4f);
    ASSERT_TRUE(LookRotationToQuaternion(forward, up, &q));
    ExpectVectorNear(Normalize(forward), RotateVectorByQuat(q, Vector3f::zAxis), 1e-6f);
    const Vector3f newUp = RotateVectorByQuat(q, Vector3f::yAxis);
    // The new up has to stay in the plane spanned by up and forward. Two opposite directions
    // satisfy that, and the sign check after it picks the one on the side of up.
    EXPECT_NEAR(0.0f, Dot(newUp, Cross(up, forward)), 1e-5f);
    EXPECT_GT(Dot(newUp, up), 0.0f);
}

TEST(FromToRotationMatrix, ThresholdsAtPlusMinus0999999)
{
    const Vector3f from(1, 0, 0);
    // cos(1e-3) = 0.9999995: identity, exactly.
    const Matrix3x3f nearSame = FromToRotationMatrix(from, Vector3f(std::cos(1e-3f), std::sin(1e-3f), 0));
    // A real turn by 1e-3 would leave entries near 0.001, so exact equality proves that the
    // shortcut was taken.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Matrix3x3f::identity.m_Data[i], nearSame.m_Data[i]);

    // cos(2e-3) = 0.999998: a real rotation.
    const Vector3f to(std::cos(2e-3f), std::sin(2e-3f), 0);
    ExpectVectorNear(to, FromToRotationMatrix(from, to).MultiplyVector3(from), 1e-6f);

    // cos(pi - 1e-3) = -0.9999995: a half turn about an axis perpendicular to from.
    const Matrix3x3f halfTurn = FromToRotationMatrix(from, Vector3f(-std::cos(1e-3f), std::sin(1e-3f), 0));
    // The half turn lands on -from and not on the requested target, which lies about 1e-3 away in
    // y.
    ExpectVectorNear(-from, halfTurn.MultiplyVector3(from), 1e-6f);
    // Negating every axis would also send from to -from, but with determinant -1. This rules out
    // such a mirror.
    EXPECT_NEAR(1.0f, halfTurn.GetDeterminant(), 1e-6f);
    // The y axis stays put, so it is the axis of the half turn. It is also what OrthogonalVector
    // gives for (1, 0, 0).
    ExpectVectorNear(Vector3f(0, 1, 0), halfTurn.MultiplyVector3(Vector3f(0, 1, 0)), 1e-6f);

    // cos(pi - 2e-3) = -0.999998: the general formula still lands on the target.
    const Vector3f opposite(-std::cos(2e-3f), std::sin(2e-3f), 0);
    ExpectVectorNear(opposite, FromToRotationMatrix(from, opposite).MultiplyVector3(from), 1e-5f);
}

TEST(FromToQuaternionSafe, ShortVectorsGiveIdentity)
{
    EXPECT_EQ(Quaternionf::identity(), FromToQuaternionSafe(Vector3f(0, 0, 0), Vector3f(0, 1, 0)));
    // One short vector is enough for the identity, even when the other has a usable direction.
    EXPECT_EQ(Quaternionf::identity(), FromToQuaternionSafe(Vector3f(1, 0, 0), Vector3f(0, 9e-6f, 0)));
    // Lengths 3 and 0.5 drop out, leaving the quarter turn about z that takes x to y.
    const Quaternionf q = FromToQuaternionSafe(Vector3f(3, 0, 0), Vector3f(0, 0.5f, 0));
    ExpectQuaternionNear(Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)), q, 1e-6f);
}

TEST(MatrixToQuaternion, RoundTripsThroughEveryBranch)
{
    // Identity-like (trace > 0) and half turns about x, y and z (largest diagonal element).
    const Quaternionf rotations[] = {
        Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)),
        Quaternionf(1, 0, 0, 0),
        Quaternionf(0, 1, 0, 0),
        Quaternionf(0, 0, 1, 0),
        Normalize(Quaternionf(0.9f, 0.3f, -0.2f, 0.1f)),
        Normalize(Quaternionf(0.2f, -0.9f, 0.3f, 0.1f)),
        Normalize(Quaternionf(-0.3f, 0.2f, 0.9f, 0.1f)),
    };
    // The trace equals 4w² - 1 for a unit quaternion. The first entry has w² = 0.81 / 0.95, giving
    // about 2.41. The half turns give -1 and the last three about -0.96, with x, y or z the
    // largest component in turn and mixed signs.
    for (const Quaternionf& q : rotations)
    {
        Matrix3x3f m;
        QuaternionToMatrix3x3(q, m);
        // A matrix can't tell q from -q, so the sign may change on the way back.
        ExpectSameRotation(q, MatrixToQuaternion(m), 1e-6f);
    }
}

TEST(AxisAngleToMatrix, QuarterTurnAboutZ)
{
    const Matrix3x3f m = AxisAngleToMatrix(Vector3f(0, 0, 1), kHalfPI);
    ExpectVectorNear(Vector3f(0, 1, 0), m.MultiplyVector3(Vector3f(1, 0, 0)), 1e-7f);
    Matrix3x3f fromQuaternion;
    QuaternionToMatrix3x3(Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)), fromQuaternion);
    // Compares entry by entry so that both functions must store the matrix the same way round. A
    // transposed result would swap the two sine entries and fail.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(fromQuaternion.m_Data[i], m.m_Data[i], 1e-6f);
}

TEST(OrthogonalVector, BranchesOnZAt0_70710677)
{
    ExpectVectorNear(Vector3f(0, -1, 0), OrthogonalVector(Vector3f(0, 0, 1)), 0.0f);
    ExpectVectorNear(Vector3f(0, -0.8f, 0.6f), OrthogonalVector(Vector3f(0, 0.6f, 0.8f)), 1e-7f);
    ExpectVectorNear(Vector3f(0, 1, 0), OrthogonalVector(Vector3f(1, 0, 0)), 0.0f);
    // Exactly 0.70710677 takes the (-y, x, 0) branch; the next float up takes (0, -z, y).
    ExpectVectorNear(Vector3f(0, 1, 0), OrthogonalVector(Vector3f(0.70710677f, 0, 0.70710677f)), 1e-7f);
    // The other branch would give (0, 1, 0) here, so the sign of y shows which one ran.
    ExpectVectorNear(Vector3f(0, -1, 0), OrthogonalVector(Vector3f(0.7071067f, 0, std::nextafter(0.70710677f, 1.0f))), 1e-7f);
}

TEST(OrthoNormalize, PairBecomesOrthonormal)
{
    Vector3f normal(0, 0, 2), tangent(1, 0, 5);
    // The normal is scaled to length 1 first. The tangent then loses its part along it, 5 in z,
    // which leaves (1, 0, 0).
    OrthoNormalizeVectorPair(&normal, &tangent);
    EXPECT_EQ(Vector3f(0, 0, 1), normal);
    EXPECT_EQ(Vector3f(1, 0, 0), tangent);

    // Tangent along the normal: the orthogonal vector of the normal.
    normal = Vector3f(0, 0, 3);
    tangent = Vector3f(0, 0, -1);
    OrthoNormalizeVectorPair(&normal, &tangent);
    // Removing the part along the normal leaves nothing, so the result is OrthogonalVector of (0,
    // 0, 1).
    EXPECT_EQ(Vector3f(0, -1, 0), tangent);

    // A normal shorter than 1e-5 becomes the x axis.
    normal = Vector3f(0, 5e-6f, 0);
    tangent = Vector3f(1, 1, 0);
    OrthoNormalizeVectorPair(&normal, &tangent);
    EXPECT_EQ(Vector3f(1, 0, 0), normal);
    // The tangent is made perpendicular to the replaced normal: (1, 1, 0) loses its x part.
    EXPECT_EQ(Vector3f(0, 1, 0), tangent);

    Vector3f a(0, 2, 0), b(0, 0, 0);
    OrthoNormalize(&a, &b);
    EXPECT_EQ(Vector3f(0, 1, 0), a);
    // A zero second vector is replaced as well: (-y, x, 0) of (0, 1, 0) is (-1, 0, 0).
    EXPECT_EQ(Vector3f(-1, 0, 0), b);
}

TEST(VectorMoveTowards, StopsAtTarget)
{
    EXPECT_EQ(Vector3f(3, 0, 0), VectorMoveTowards(Vector3f(0, 0, 0), Vector3f(10, 0, 0), 3.0f));
    EXPECT_EQ(Vector3f(10, 0, 0), VectorMoveTowards(Vector3f(0, 0, 0), Vector3f(10, 0, 0), 20.0f));
    // The gap is 5e-6 and the step is negative. The start is expected back, whereas a step of -1
    // along the gap would bring z to 0.
    EXPECT_EQ(Vector3f(1, 1, 1), VectorMoveTowards(Vector3f(1, 1, 1), Vector3f(1, 1, 1.000005f), -1.0f));
}

// Angle and length have separate limits. In the first case the vectors are 90 degrees apart, so
// the direction turns 45 degrees while the length grows from 1 by 0.5 to 1.5. Limits larger than
// needed stop at the target. For opposite vectors the axis is OrthogonalVector of (1, 0, 0), which
// is y, and a quarter turn about it takes x to -z.
TEST(VectorRotateTowards, TurnsByAtMostTheGivenAngle)
{
    const float h = std::sqrt(0.5f);
    ExpectVectorNear(Vector3f(1.5f * h, 1.5f * h, 0), VectorRotateTowards(Vector3f(1, 0, 0), Vector3f(0, 2, 0), kPI / 4, 0.5f), 1e-6f);
    ExpectVectorNear(Vector3f(0, 2, 0), VectorRotateTowards(Vector3f(1, 0, 0), Vector3f(0, 2, 0), kPI, 5.0f), 1e-6f);
    // Opposite directions turn about the orthogonal vector of current.
    ExpectVectorNear(Vector3f(0, 0, -1), VectorRotateTowards(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), kHalfPI, 0.0f), 1e-6f);
    // A zero vector only moves.
    ExpectVectorNear(Vector3f(0.5f, 0, 0), VectorRotateTowards(Vector3f(0, 0, 0), Vector3f(2, 0, 0), 1.0f, 0.5f), 0.0f);
}

TEST(VectorSlerp, BlendsAngleAndLength)
{
    const float h = std::sqrt(0.5f);
    ExpectVectorNear(Vector3f(1.5f * h, 1.5f * h, 0), VectorSlerp(Vector3f(1, 0, 0), Vector3f(0, 2, 0), 0.5f), 1e-6f);
    // Opposite inputs turn about y as in VectorRotateTowards, so halfway points along -z. The
    // length is the mean of 1 and 3.
    ExpectVectorNear(Vector3f(0, 0, -2), VectorSlerp(Vector3f(1, 0, 0), Vector3f(-3, 0, 0), 0.5f), 1e-6f);
    // A zero vector has no direction to turn from, so the expected value is the plain linear
    // midpoint.
    EXPECT_EQ(Vector3f(1, 0, 0), VectorSlerp(Vector3f(0, 0, 0), Vector3f(2, 0, 0), 0.5f));
}

TEST(NormalizeRobust, KeepsPrecisionOfTinyAndHugeVectors)
{
    float invLength = -1.0f;
    // Squaring these in float would underflow to 0, and the squares of the huge vector below would
    // overflow to infinity. The length is 5e-30, so its inverse is 2e29.
    ExpectVectorNear(Vector3f(0.6f, 0.8f, 0), NormalizeRobust(Vector3f(3e-30f, 4e-30f, 0), invLength), 1e-7f);
    EXPECT_FLOAT_EQ(2e29f, invLength);
    ExpectVectorNear(Vector3f(0.6f, 0, -0.8f), NormalizeRobust(Vector3f(3e30f, 0, -4e30f), invLength), 1e-7f);
    // Compared in relative terms, since an absolute tolerance would be meaningless at this size.
    EXPECT_FLOAT_EQ(2e-31f, invLength);
    EXPECT_EQ(Vector3f::zero, NormalizeRobust(Vector3f::zero, invLength));
    // The variable still held 2e-31 from the previous call, so a zero vector must write 0 to it.
    EXPECT_EQ(0.0f, invLength);
}
