/*
 * Checks the managed math value types against fixed numbers: vectors, quaternions, matrices,
 * rectangles, bounds, rays, planes, colours, scalar helpers and layer masks. The assertions at the
 * top run at compile time and tie the managed layouts to the engine's records. Most tests simply
 * call a static function or operator and compare the result, exactly where the result must be
 * exact and with a tolerance where rounding is expected. A small log recorder covers the
 * operations that may report a message, and layer names go through the engine's tag manager.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/ClassLibrary/Comparers.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"
#include "ScriptingApi/Core/ValueTypes.h"

// The engine reads and writes the managed values in place as its own records.
static_assert(sizeof(VeltoEngine::Vector3) == sizeof(Vector3f) && offsetof(VeltoEngine::Vector3, z) == offsetof(Vector3f, z));
// Comparing the size together with the place of the last member catches padding and changed member
// types while compiling, before any value could be read wrongly in place.
static_assert(sizeof(VeltoEngine::Quaternion) == sizeof(Quaternionf) && offsetof(VeltoEngine::Quaternion, w) == offsetof(Quaternionf, w));
// m03 lies 12 floats in, at byte 48, because the matrix is stored column by column: three full
// columns of four floats come before the first element of the fourth.
static_assert(sizeof(VeltoEngine::Matrix4x4) == sizeof(Matrix4x4f) && offsetof(VeltoEngine::Matrix4x4, m03) == 12 * sizeof(float));
static_assert(sizeof(VeltoEngine::Rect) == sizeof(Rectf));
static_assert(sizeof(VeltoEngine::Bounds) == sizeof(AABB));
static_assert(sizeof(VeltoEngine::Color) == sizeof(ColorRGBAf) && offsetof(VeltoEngine::Color, a) == offsetof(ColorRGBAf, a));
static_assert(sizeof(VeltoEngine::Color32) == sizeof(ColorRGBA32) && offsetof(VeltoEngine::Color32, a) == offsetof(ColorRGBA32, a));

// A namespace of its own, so that its using-directive stays out of the other
// tests batched with it.
namespace mathapitest
{
using namespace VeltoEngine;
using VeltoEngine::Plane;
using VeltoEngine::Ray;

// Compares component by component, so a failure shows which one is off. The checks do not stop the
// test, and all three are reported.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Compares the stored components and not the rotation they describe: q and -q turn vectors alike
// but fail here. Passing 0 as the tolerance demands exact values.
void ExpectNear(Quaternion actual, Quaternion expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// Reads the fields directly instead of using the vector's own ==, which forgives small
// differences. Zero and minus zero still count as equal here, while NaN fails.
void ExpectExactly(Vector3 actual, Vector3 expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

std::string Text(const managed::Ref<managed::String>& text)
{
    return managed::String::ToUTF8(text.Get()).c_str();
}

// Needs no teardown, because the values are plain data; the tests that touch engine state tidy up
// after themselves.
class MathApiTest : public ::testing::Test
{
protected:
    void SetUp() override { apitest::EnsureScriptingApiTestEnvironment(); }
};

// Every log record's text and class while it lives.
class RecordedLog
{
public:
    // Registers this object's address with the log, so the recorder must stay where it is until
    // its destructor has run.
    RecordedLog() { RegisterLogCallback(&Record, this); }
    // The same function and pointer must be passed as on registration, because together they
    // identify this callback.
    ~RecordedLog() { UnregisterLogCallback(&Record, this); }
    // A copy would not be registered itself, and its destructor would remove the registration of
    // the original.
    RecordedLog(const RecordedLog&) = delete;
    RecordedLog& operator=(const RecordedLog&) = delete;

    std::vector<std::pair<std::string, ::LogType>> records;

private:
    // Static because the log calls a plain function; the recorder comes back through userData.
    static void Record(void* userData, const LogRecord& record, ::LogType type, bool)
    {
        // The message is copied into a string right away, so the record does not have to outlive
        // this call.
        static_cast<RecordedLog*>(userData)->records.emplace_back(record.message, type);
    }
};

// ---- Vectors ----

TEST_F(MathApiTest, VectorEqualityIsWithinTheThresholdWhileEqualsIsExactWithNaNEqualToNaN)
{
    // The two lengths lie on either side of the limit: 0.000009 still counts as zero, 0.00001 no
    // longer does.
    EXPECT_TRUE(Vector3::op_Equality(Vector3(0.000009f, 0, 0), Vector3::get_zero()));
    EXPECT_FALSE(Vector3::op_Equality(Vector3(0.00001f, 0, 0), Vector3::get_zero()));
    EXPECT_TRUE(Vector3::op_Inequality(Vector3(0.00001f, 0, 0), Vector3::get_zero()));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Here Equals and the operator part ways. Equals must find a NaN vector equal to itself or it
    // could never be found again in a collection, while the operator follows ordinary float
    // comparison, where NaN differs from everything.
    EXPECT_TRUE(Vector3(nan, 1, 2).Equals(Vector3(nan, 1, 2)));
    EXPECT_FALSE(Vector3::op_Equality(Vector3(nan, 1, 2), Vector3(nan, 1, 2)));
    EXPECT_FALSE(Vector3(0.000009f, 0, 0).Equals(Vector3::get_zero()));
    EXPECT_TRUE(Vector2::op_Equality(Vector2(0.000009f, 0), Vector2(0, 0)));
    EXPECT_TRUE(Vector4::op_Equality(Vector4(0, 0, 0, 0.000009f), Vector4::get_zero()));

    // Boxed: another value type or null is never equal; the box answers
    // with the value's own Equals and hash.
    managed::Ref<managed::Object> boxed = managed::Box(Vector3(1, 2, 3));
    EXPECT_TRUE(Vector3(1, 2, 3).Equals(boxed.Get()));
    EXPECT_TRUE(boxed->Equals(managed::Box(Vector3(1, 2, 3)).Get()));
    // The first three components match, so only the type of the boxed value makes these unequal.
    EXPECT_FALSE(Vector3(1, 2, 3).Equals(managed::Box(Vector4(1, 2, 3, 0)).Get()));
    EXPECT_FALSE(Vector3(1, 2, 3).Equals(nullptr));
    EXPECT_EQ(boxed->GetHashCode(), Vector3(1, 2, 3).GetHashCode());
    // Zero and minus zero compare equal but differ in their sign bit, so the hash must not depend
    // on that bit for zeros. Equal values with different hashes would break hashed collections.
    EXPECT_EQ(Vector3(0.0f, -0.0f, 0).GetHashCode(), Vector3(-0.0f, 0.0f, 0).GetHashCode());
}

TEST_F(MathApiTest, TheEqualityOperatorsKeepTheThresholdAndTheCollectionsKeepExactEquals)
{
    // The operators are the managed ones: within the threshold, NaN unequal.
    const Vector3 near(0.000009f, 0, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(near == Vector3::get_zero());
    EXPECT_FALSE(near != Vector3::get_zero());
    EXPECT_FALSE(Vector3(nan, 1, 2) == Vector3(nan, 1, 2));
    EXPECT_TRUE(Vector2(0.000009f, 0) == Vector2(0, 0));
    // The x components differ by 0.0001, ten times the limit used for vectors, yet the quaternions
    // count as equal: quaternion equality has a looser measure than the vector one.
    EXPECT_TRUE(Quaternion(0, 0, 0, 1) == Quaternion(0.0001f, 0, 0, 1));
    EXPECT_TRUE(Color(1, 0, 0, 1) == Color(1, 0, 0, 1.000001f));

    // A collection's default comparer still asks Equals, exact and NaN equal
    // to NaN, for every value type whose operator is its op_Equality.
    using managed::Collections::Generic::DefaultEqualityComparer;
    // Collections need an equality that carries over from pair to pair. The threshold does not: 0
    // and 0.000009 are equal, so are 0.000009 and 0.000018, but 0 and 0.000018 are not.
    EXPECT_FALSE(DefaultEqualityComparer<Vector3>::Equals(near, Vector3::get_zero()));
    EXPECT_TRUE(DefaultEqualityComparer<Vector3>::Equals(Vector3(nan, 1, 2), Vector3(nan, 1, 2)));
    EXPECT_FALSE(DefaultEqualityComparer<Vector2>::Equals(Vector2(0.000009f, 0), Vector2(0, 0)));
    EXPECT_FALSE(DefaultEqualityComparer<Vector4>::Equals(Vector4(0, 0, 0, 0.000009f), Vector4::get_zero()));
    EXPECT_FALSE(DefaultEqualityComparer<Quaternion>::Equals(Quaternion(0, 0, 0, 1), Quaternion(0.0001f, 0, 0, 1)));
    EXPECT_FALSE(DefaultEqualityComparer<Color>::Equals(Color(1, 0, 0, 1), Color(1, 0, 0, 1.000001f)));
}

TEST_F(MathApiTest, HashCodesCombineTheFloatBitsWithTheirShifts)
{
    // These are the bit patterns of 1.0f and -2.0f. The hash works on the bits of the floats, not
    // on their numeric values.
    const int32_t one = 0x3F800000;
    const int32_t minusTwo = static_cast<int32_t>(0xC0000000u);
    // Worked through: 0x3F800000 shifted left by 2 is 0xFE000000 in 32 bits, and combining both
    // gives 0xC1800000.
    EXPECT_EQ(Vector2(1, 1).GetHashCode(), one ^ (one << 2));
    // The negative component shows that the right shift keeps the sign: 0xC0000000 moves to
    // 0xF0000000, where an unsigned shift would give 0x30000000.
    EXPECT_EQ(Vector3(1, 1, -2).GetHashCode(), one ^ (one << 2) ^ (minusTwo >> 2));
    EXPECT_EQ(Vector4(1, 1, 1, -2).GetHashCode(), one ^ (one << 2) ^ (one >> 2) ^ (minusTwo >> 1));
    // Quaternion and colour use the same shifts as a four-component vector, so equal components
    // hash alike across the three types.
    EXPECT_EQ(Quaternion(1, 1, 1, -2).GetHashCode(), Vector4(1, 1, 1, -2).GetHashCode());
    EXPECT_EQ(Color(1, 1, 1, -2).GetHashCode(), Vector4(1, 1, 1, -2).GetHashCode());
}

TEST_F(MathApiTest, NormalizeAngleAndTheInterpolationsFollowTheirThresholds)
{
    // Very short vectors normalise to zero instead of being blown up from rounding noise: 0.000005
    // is below the limit, 0.00002 above it.
    ExpectExactly(Vector3::Normalize(Vector3(0.000005f, 0, 0)), Vector3(0, 0, 0));
    ExpectExactly(Vector3::Normalize(Vector3(0.00002f, 0, 0)), Vector3(1, 0, 0));
    // A zero vector has no direction, so the angle is defined as 0 and not left as the NaN that
    // dividing by its length would give.
    EXPECT_EQ(Vector3::Angle(Vector3::get_zero(), Vector3(1, 2, 3)), 0.0f);
    EXPECT_NEAR(Vector3::Angle(Vector3(1, 0, 0), Vector3(-1, 0, 0)), 180.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Angle(Vector3(1, 0, 0), Vector3(0, 5, 0)), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::Angle(Vector2(1, 0), Vector2(1, 1)), 45.0f, 1e-4f);

    const Vector3 a(1, 2, 3);
    const Vector3 b(-4, 8, 0.5f);
    // An out-of-range t is clamped and must land on the end point exactly, without the rounding of
    // an interpolation.
    ExpectExactly(Vector3::Lerp(a, b, 1.5f), b);
    ExpectExactly(Vector3::Lerp(a, b, -1.0f), a);
    // The distance between the points is about 8.2, well under the step of 100, so the target
    // itself is returned.
    ExpectExactly(Vector3::MoveTowards(a, b, 100.0f), b);
    // Start and target coincide, which makes the distance 0; it must not be used as a divisor.
    ExpectExactly(Vector3::MoveTowards(b, b, 0.0f), b);
    ExpectNear(Vector3::MoveTowards(Vector3(0, 0, 0), Vector3(10, 0, 0), 3.0f), Vector3(3, 0, 0));

    // Through the engine: t clamped to [0, 1].
    ExpectNear(Vector3::Slerp(Vector3(1, 0, 0), Vector3(0, 2, 0), 2.0f), Vector3(0, 2, 0));
    ExpectNear(Vector3::Slerp(Vector3(1, 0, 0), Vector3(0, 1, 0), 0.5f), Vector3(std::sqrt(0.5f), std::sqrt(0.5f), 0));
    // The turn allowed is a quarter circle in radians, just enough to get from x to y. The last
    // argument permits no change in length, and none is needed.
    ExpectNear(Vector3::RotateTowards(Vector3(1, 0, 0), Vector3(0, 1, 0), 3.1415927f / 2.0f, 0.0f), Vector3(0, 1, 0));
    Vector3 normal(0, 3, 0);
    Vector3 tangent(1, 1, 0);
    // Both arguments are changed in place. The normal is brought to unit length first, then the
    // tangent loses its part along it: (1, 1, 0) minus (0, 1, 0) leaves (1, 0, 0).
    Vector3::OrthoNormalize(normal, tangent);
    ExpectNear(normal, Vector3(0, 1, 0));
    ExpectNear(tangent, Vector3(1, 0, 0));
}

TEST_F(MathApiTest, SmoothDampStopsExactlyOnATargetItWouldPassWithAZeroVelocity)
{
    // A velocity of 100 over a full second would carry the value far past the target at 1, so the
    // result stops there and the velocity is cleared. Otherwise the next call would push it
    // beyond.
    Vector3 velocity(100, 0, 0);
    ExpectExactly(Vector3::SmoothDamp(Vector3(0, 0, 0), Vector3(1, 0, 0), velocity, 0.1f, 1000.0f, 1.0f), Vector3(1, 0, 0));
    ExpectExactly(velocity, Vector3(0, 0, 0));

    // Short of the target it moves towards it and keeps a velocity.
    Vector3 slow(0, 0, 0);
    // The last three arguments are smooth time, maximum speed and elapsed time. The velocity is
    // passed by reference and carries the motion on to the next call.
    const Vector3 step = Vector3::SmoothDamp(Vector3(0, 0, 0), Vector3(1, 0, 0), slow, 1.0f, 1000.0f, 0.1f);
    EXPECT_GT(step.x, 0.0f);
    EXPECT_LT(step.x, 1.0f);
    EXPECT_GT(slow.x, 0.0f);
    // The speed limit caps the change per unit of smooth time.
    Vector3 capped(0, 0, 0);
    // With a limit of 2 and a smooth time of 1, the change considered is at most 2 units, however
    // far away the target at 100 is.
    EXPECT_LT(Vector3::SmoothDamp(Vector3(0, 0, 0), Vector3(100, 0, 0), capped, 1.0f, 2.0f, 0.1f).x, 2.0f);

    float scalarVelocity = 100.0f;
    EXPECT_EQ(Mathf::SmoothDamp(0.0f, 1.0f, scalarVelocity, 0.1f, 1000.0f, 1.0f), 1.0f);
    EXPECT_EQ(scalarVelocity, 0.0f);
    scalarVelocity = 0.0f;
    const float scalarStep = Mathf::SmoothDamp(0.0f, 1.0f, scalarVelocity, 1.0f, 1000.0f, 0.1f);
    // The scalar version, given the same numbers, has to follow the x component of the vector
    // version in both position and velocity.
    EXPECT_NEAR(scalarStep, step.x, 1e-6f);
    EXPECT_NEAR(scalarVelocity, slow.x, 1e-5f);
}

TEST_F(MathApiTest, IndexersRaiseOutsideTheDimensionAndLeaveTheVectorUnchanged)
{
    Vector2 v2(1, 2);
    EXPECT_EQ(v2.get_Item(1), 2.0f);
    // Only the class at the start of the text is looked for, which leaves the wording of the
    // message open.
    EXPECT_NE(apitest::CallAndCatch([&] { v2.get_Item(2); }).find("System.IndexOutOfRangeException: "), std::string::npos);
    EXPECT_NE(apitest::CallAndCatch([&] { v2.set_Item(-1, 5.0f); }).find("System.IndexOutOfRangeException: "), std::string::npos);
    // The refused write at index -1 must not have touched either component.
    EXPECT_TRUE(v2.Equals(Vector2(1, 2)));
    Vector3 v3(1, 2, 3);
    v3.set_Item(2, 7.0f);
    EXPECT_EQ(v3.z, 7.0f);
    EXPECT_NE(apitest::CallAndCatch([&] { v3.get_Item(3); }).find("System.IndexOutOfRangeException"), std::string::npos);
    Vector4 v4(1, 2, 3, 4);
    EXPECT_EQ(v4.get_Item(3), 4.0f);
    EXPECT_NE(apitest::CallAndCatch([&] { v4.set_Item(4, 0.0f); }).find("System.IndexOutOfRangeException"), std::string::npos);
    // Matrix columns follow the same rule; valid indices run from 0 to 3.
    EXPECT_NE(apitest::CallAndCatch([] { Matrix4x4::get_identity().GetColumn(4); }).find("System.IndexOutOfRangeException"), std::string::npos);
}

TEST_F(MathApiTest, OperatorsAndConversionsWorkPerComponent)
{
    const Vector4 scaled = Vector4::op_Multiply(Vector4(1, 2, 3, 4), 2.0f);
    EXPECT_TRUE(scaled.Equals(Vector4(2, 4, 6, 8)));
    EXPECT_TRUE(Vector4::op_Division(Vector4(2, 4, 6, 8), 2.0f).Equals(Vector4(1, 2, 3, 4)));
    // Widening fills the new components with 0, and narrowing from three to two drops z.
    EXPECT_TRUE(Vector4::op_ImplicitFromVector2(Vector2(1, 2)).Equals(Vector4(1, 2, 0, 0)));
    EXPECT_TRUE(Vector2::op_ImplicitFromVector3(Vector3(1, 2, 3)).Equals(Vector2(1, 2)));
    EXPECT_TRUE(Vector2::op_ImplicitToVector3(Vector2(1, 2)).Equals(Vector3(1, 2, 0)));
    EXPECT_TRUE(Vector2::op_DivisionVectors(Vector2(6, 8), Vector2(2, 4)).Equals(Vector2(3, 2)));
    ExpectExactly(Vector3::Cross(Vector3(1, 0, 0), Vector3(0, 1, 0)), Vector3(0, 0, 1));
    // The length of (0, 3, 4) is 5, so clamping to 1 divides by 5 and gives (0, 0.6, 0.8). With a
    // limit of 10 the vector below is returned unchanged.
    ExpectExactly(Vector3::ClampMagnitude(Vector3(0, 3, 4), 1.0f), Vector3(0, 0.6f, 0.8f));
    ExpectExactly(Vector3::ClampMagnitude(Vector3(0, 3, 4), 10.0f), Vector3(0, 3, 4));
    // Projecting onto a zero vector yields zero, as dividing by its squared length would otherwise
    // produce NaN.
    ExpectExactly(Vector3::Project(Vector3(2, 3, 0), Vector3(0, 0, 0)), Vector3(0, 0, 0));
    ExpectExactly(Vector3::Project(Vector3(2, 3, 0), Vector3(2, 0, 0)), Vector3(2, 0, 0));
    EXPECT_EQ(Vector3(3, 0, 0).get_magnitude(), 3.0f);
    ExpectExactly(Vector3(1, 2).get_normalized(), Vector3(1, 2, 0).get_normalized());
    ExpectExactly(Vector3::get_back(), Vector3(0, 0, -1));
    EXPECT_TRUE(std::isinf(managed::GetStatics<Vector3Statics>()->negativeInfinityVector.x));
}

// ---- Quaternions and matrices ----

TEST_F(MathApiTest, AngleAxisEulerAndRotationOfVectors)
{
    // An axis without direction gives the identity, and the tolerance of 0 requires exactly that.
    ExpectNear(Quaternion::AngleAxis(90.0f, Vector3(0, 0, 0)), Quaternion(0, 0, 0, 1), 0.0f);
    // The axis is normalised first. Half of 180 degrees has sine 1 and cosine 0, hence (0, 1, 0,
    // 0).
    ExpectNear(Quaternion::AngleAxis(180.0f, Vector3(0, 2, 0)), Quaternion(0, 1, 0, 0));
    ExpectNear(Quaternion::op_MultiplyVector3(Quaternion::Euler(0, 90, 0), Vector3(0, 0, 1)), Vector3(1, 0, 0));
    // Negative angles come back in the positive range, -10 as 350. The next line shows the
    // exception: a tiny negative angle stays as it is and does not jump to nearly 360.
    EXPECT_NEAR(Quaternion::Euler(-10, 0, 0).get_eulerAngles().x, 350.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Euler(-0.001f, 0, 0).get_eulerAngles().x, -0.001f, 1e-5f);
    ExpectNear(Quaternion::Euler(30, 40, 50).get_eulerAngles(), Vector3(30, 40, 50), 1e-3f);

    // Order: about z first, then x, then y.
    const Quaternion q = Quaternion::Euler(Vector3(90, 90, 0));
    // Traced: turning (0, 1, 0) by 90 about x gives (0, 0, 1), and then 90 about y gives (1, 0,
    // 0). In the opposite order the result would be (0, 0, 1), so the check fixes the order.
    ExpectNear(Quaternion::op_MultiplyVector3(q, Vector3(0, 1, 0)), Vector3(1, 0, 0));

    float angle = 0.0f;
    Vector3 axis;
    Quaternion::AngleAxis(60.0f, Vector3(0, 0, 3)).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 60.0f, 1e-3f);
    ExpectNear(axis, Vector3(0, 0, 1));
    // An all-zero quaternion describes no rotation. Both outputs must still be written, replacing
    // the 60 degrees and the z axis left from the call before.
    Quaternion(0, 0, 0, 0).ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    ExpectExactly(axis, Vector3(1, 0, 0));
    ExpectExactly(Quaternion(0, 0, 0, 0).get_eulerAngles(), Vector3(0, 0, 0));
}

TEST_F(MathApiTest, QuaternionEqualityInverseAndInterpolation)
{
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    // Negating all four components describes the same rotation with a different value, so the
    // checks below separate comparing values from comparing rotations.
    const Quaternion minusQ(-q.x, -q.y, -q.z, -q.w);
    EXPECT_TRUE(Quaternion::op_Equality(q, q));
    EXPECT_FALSE(Quaternion::op_Equality(q, minusQ));
    EXPECT_EQ(Quaternion::Angle(q, minusQ), 0.0f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::get_identity(), Quaternion::Euler(0, 90, 0)), 90.0f, 1e-3f);
    // The interpolation takes the shorter way by flipping the sign of one end. A plain average of
    // q and -q would be all zeros.
    ExpectNear(Quaternion::Lerp(q, minusQ, 0.5f), q);

    const Quaternion nonUnit(1, 2, 3, 4);
    const Quaternion inverse = Quaternion::Inverse(nonUnit);
    // The inverse only negates x, y and z. It does not divide by the squared length, which is 30
    // here, so it is a true inverse for unit quaternions alone.
    EXPECT_TRUE(inverse.Equals(Quaternion(-1, -2, -3, 4)));
    // Negating 0 gives minus zero, and that sign has to show in the result.
    EXPECT_TRUE(std::signbit(Quaternion::Inverse(Quaternion(0, 0, 0, 1)).x));

    const Quaternion from = Quaternion::get_identity();
    const Quaternion to = Quaternion::Euler(0, 90, 0);
    // The rotations are 90 degrees apart, so a step of 120 stops at the target and does not
    // overshoot.
    const Quaternion reached = Quaternion::RotateTowards(from, to, 120.0f);
    EXPECT_TRUE(Quaternion::op_Equality(reached, to));
    ExpectNear(reached, to, 1e-7f);
    ExpectNear(Quaternion::RotateTowards(from, to, 45.0f), Quaternion::Euler(0, 45, 0));
    ExpectNear(Quaternion::Slerp(from, to, 2.0f), to);
    // Without clamping, t = 2 continues past the 90 degree end to 180, while the clamped call
    // above stays at 90.
    ExpectNear(Quaternion::SlerpUnclamped(from, to, 2.0f), Quaternion::Euler(0, 180, 0));
    ExpectNear(Quaternion::FromToRotation(Vector3(1, 0, 0), Vector3(0, 1, 0)), Quaternion::AngleAxis(90, Vector3(0, 0, 1)));
    // A zero vector has no direction to turn from, so the answer is exactly the identity.
    ExpectNear(Quaternion::FromToRotation(Vector3(0, 0, 0), Vector3(0, 1, 0)), Quaternion(0, 0, 0, 1), 0.0f);
}

TEST_F(MathApiTest, LookRotationFallsBackToTheFromToRotationAndLogsAZeroForwardOnce)
{
    ExpectNear(Quaternion::op_MultiplyVector3(Quaternion::LookRotationUp(Vector3(1, 0, 0)), Vector3(0, 0, 1)), Vector3(1, 0, 0));
    {
        RecordedLog log;
        // Looking straight along the up vector leaves no way to choose a sideways axis. The result
        // is then the shortest turn from z to the viewing direction, and nothing is logged.
        const Quaternion parallel = Quaternion::LookRotation(Vector3(0, 5, 0), Vector3(0, 1, 0));
        ExpectNear(parallel, Quaternion::FromToRotation(Vector3(0, 0, 1), Vector3(0, 1, 0)));
        EXPECT_TRUE(log.records.empty());
    }
    // A new recorder starts empty, since the earlier one unregistered at the end of its block. The
    // count of one therefore belongs to this call alone.
    RecordedLog log;
    ExpectNear(Quaternion::LookRotationUp(Vector3(0, 0, 0)), Quaternion(0, 0, 0, 1), 0.0f);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].first, "Look rotation viewing vector is zero");
    EXPECT_EQ(log.records[0].second, kLogTypeLog);
}

TEST_F(MathApiTest, MatricesInvertTransposeAndTransformPoints)
{
    RecordedLog log;
    // A matrix that cannot be inverted answers the zero matrix, quietly.
    EXPECT_TRUE(Matrix4x4::get_zero().get_inverse().Equals(Matrix4x4::get_zero()));
    EXPECT_TRUE(log.records.empty());

    // Scale 2, then translate by (1, 2, 3); the projective row doubles w.
    Matrix4x4 affine(Vector4(2, 0, 0, 0), Vector4(0, 2, 0, 0), Vector4(0, 0, 2, 0), Vector4(1, 2, 3, 1));
    // The constructor takes columns, so the last argument is the translation. Each component is 2
    // * 1 plus its offset: 3, 4 and 5.
    ExpectExactly(affine.MultiplyPoint3x4(Vector3(1, 1, 1)), Vector3(3, 4, 5));
    ExpectExactly(affine.MultiplyPoint(Vector3(1, 1, 1)), Vector3(3, 4, 5));
    // Directions ignore the translation, so only the scale of 2 remains.
    ExpectExactly(affine.MultiplyVector(Vector3(1, 1, 1)), Vector3(2, 2, 2));
    Matrix4x4 projective = affine;
    // The bottom row now gives w = 2, so the full transform divides (3, 4, 5) by 2 and answers
    // (1.5, 2, 2.5). The 3x4 version leaves that row out and still answers (3, 4, 5).
    projective.m33 = 2.0f;
    ExpectExactly(projective.MultiplyPoint(Vector3(1, 1, 1)), Vector3(1.5f, 2, 2.5f));
    ExpectExactly(projective.MultiplyPoint3x4(Vector3(1, 1, 1)), Vector3(3, 4, 5));

    // Multiplying by the inverse may leave rounding errors, so the columns are compared by the
    // threshold operator and not by Equals.
    const Matrix4x4 product = Matrix4x4::op_Multiply(affine, affine.get_inverse());
    for (int column = 0; column < 4; ++column)
        EXPECT_TRUE(Vector4::op_Equality(product.GetColumn(column), Matrix4x4::get_identity().GetColumn(column))) << column;
    const Matrix4x4 transposed = affine.get_transpose();
    // The 1 was the x translation in m03 and moves to m30, while m03 takes over the 0 from the
    // bottom row.
    EXPECT_EQ(transposed.m30, 1.0f);
    EXPECT_EQ(transposed.m03, 0.0f);
    EXPECT_TRUE(Vector4(1, 2, 3, 1).Equals(affine.GetColumn(3)));
    EXPECT_NE(affine.GetHashCode(), 0);
}

// ---- Rectangles, bounds, rays, planes, colours ----

TEST_F(MathApiTest, RectanglesContainTheirMinEdgesAndOverlapOnlyWhenTheyShareArea)
{
    // The lower edges belong to the rectangle and the upper ones do not, so two rectangles side by
    // side never both contain a point on their common edge.
    const Rect square(0, 0, 10, 10);
    EXPECT_FALSE(square.Contains(Vector2(10, 5)));
    EXPECT_TRUE(square.Contains(Vector2(0, 0)));
    EXPECT_TRUE(square.Contains(Vector3(5, 5, 100)));
    // A negative width spans the same area from 0 to 10 but is taken literally, so no point can be
    // at least 10 and below 0 at once.
    EXPECT_FALSE(Rect(10, 0, -10, 10).Contains(Vector2(5, 5)));
    EXPECT_FALSE(Rect(0, 0, 1, 1).Overlaps(Rect(1, 0, 1, 1)));
    EXPECT_TRUE(Rect(0, 0, 1, 1).Overlaps(Rect(0.5f, 0.5f, 1, 1)));
    // This rectangle reaches from 2 back to 0.5 and would share area with the unit square. That is
    // found only when the extra argument allows inverted rectangles.
    EXPECT_FALSE(Rect(0, 0, 1, 1).Overlaps(Rect(2, 0, -1.5f, 1)));
    EXPECT_TRUE(Rect(0, 0, 1, 1).Overlaps(Rect(2, 0, -1.5f, 1), true));

    Rect moved = square;
    // Moving one edge keeps the opposite one in place: x goes from 0 to 2 and the width shrinks
    // from 10 to 8, so the right edge stays at 10.
    moved.set_xMin(2);
    EXPECT_TRUE(Rect::op_Equality(moved, Rect(2, 0, 8, 10)));
    moved.set_yMax(4);
    EXPECT_TRUE(Rect::op_Equality(moved, Rect(2, 0, 8, 4)));
    EXPECT_TRUE(Rect::op_Equality(Rect::MinMaxRect(1, 2, 4, 6), Rect(1, 2, 3, 4)));
    // Reorders the corners so that the sizes are positive; x = 10 with width -10 becomes x = 0
    // with width 10.
    EXPECT_TRUE(Rect::op_Equality(Rect::OrderMinMax(Rect(10, 0, -10, 10)), Rect(0, 0, 10, 10)));
    EXPECT_EQ(Rect(1, 2, 3, 4).get_center().x, 2.5f);
}

TEST_F(MathApiTest, BoundsRaysAndPlanes)
{
    // The second argument is the full size, so the box reaches 0.5 from its centre. A point on the
    // face is inside, one just past it is not.
    const Bounds unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
    EXPECT_TRUE(unit.Contains(Vector3(0.5f, 0, 0)));
    EXPECT_FALSE(unit.Contains(Vector3(0.5001f, 0, 0)));
    Bounds grown(Vector3(0, 0, 0), Vector3(0, 0, 0));
    // Growing from a point at the origin to (2, 0, 0) moves the centre to 1 and the half-size to
    // 1; the stored values are recomputed from the new corners.
    grown.Encapsulate(Vector3(2, 0, 0));
    ExpectExactly(grown.get_center(), Vector3(1, 0, 0));
    ExpectExactly(grown.get_extents(), Vector3(1, 0, 0));
    ExpectExactly(grown.get_size(), Vector3(2, 0, 0));
    // A size differing by 0.00001 means a half-size differing by 0.000005, which the operator
    // forgives and Equals on the next line does not.
    EXPECT_TRUE(Bounds::op_Equality(grown, Bounds(Vector3(1, 0, 0), Vector3(2, 0.00001f, 0))));
    EXPECT_FALSE(grown.Equals(Bounds(Vector3(1, 0, 0), Vector3(2, 0.00001f, 0))));

    // The direction is normalised on construction, so GetPoint(2) lies 2 units along it and not
    // 10.
    const Ray ray(Vector3(0, 0, 0), Vector3(0, 0, 5));
    ExpectExactly(ray.get_direction(), Vector3(0, 0, 1));
    ExpectExactly(ray.GetPoint(2), Vector3(0, 0, 2));
    // A direction too short to normalise becomes zero, following the same limit as Vector3.
    ExpectExactly(Ray(Vector3(0, 0, 0), Vector3(0, 0, 0.000001f)).get_direction(), Vector3(0, 0, 0));

    // Built from a normal and a point; the normal is brought to length 1, so the distance found
    // below is in plain units.
    const Plane ground(Vector3(0, 3, 0), Vector3(0, 0, 0));
    float enter = -1.0f;
    EXPECT_TRUE(ground.Raycast(Ray(Vector3(0, 5, 0), Vector3(0, -1, 0)), enter));
    EXPECT_EQ(enter, 5.0f);
    // A parallel ray never meets the plane, and the output is set to 0 so that the 5 from the
    // previous call does not linger.
    EXPECT_FALSE(ground.Raycast(Ray(Vector3(0, 5, 0), Vector3(1, 0, 0)), enter));
    EXPECT_EQ(enter, 0.0f);
    // The plane lies behind this ray. The call answers false but still gives the signed distance,
    // -5.
    EXPECT_FALSE(ground.Raycast(Ray(Vector3(0, 5, 0), Vector3(0, 1, 0)), enter));
    EXPECT_EQ(enter, -5.0f);
}

TEST_F(MathApiTest, ColoursConvertToBytesByClampingAndTruncation)
{
    // Values are clamped to the range from 0 to 1 first and then cut off, not rounded: 0.5 * 255
    // is 127.5 and becomes 127.
    const Color32 bytes = Color32::op_ImplicitFromColor(Color(1.2f, -0.3f, 0.5f, 1.0f));
    EXPECT_EQ(bytes.r, 255);
    EXPECT_EQ(bytes.g, 0);
    EXPECT_EQ(bytes.b, 127);
    EXPECT_EQ(bytes.a, 255);
    // NaN is no number to clamp, so the expected byte is fixed here as 0.
    EXPECT_EQ(Color32::op_ImplicitFromColor(Color(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0)).r, 0);
    const Color back = Color32::op_ImplicitToColor(Color32(255, 0, 51, 255));
    // The way back divides by 255, so 51 becomes 0.2.
    EXPECT_TRUE(back.Equals(Color(1, 0, 0.2f, 1)));
    EXPECT_TRUE(Color::Lerp(Color::get_black(), Color::get_clear(), 2.0f).Equals(Color::get_clear()));
    EXPECT_TRUE(Color::op_Multiply(Color(1, 1, 1, 1), 0.5f).Equals(Color(0.5f, 0.5f, 0.5f, 0.5f)));
    EXPECT_TRUE(Color::op_Equality(Color(1, 0, 0, 1), Color(1.000001f, 0, 0, 1)));
    // Leaving out alpha gives an opaque colour.
    EXPECT_TRUE(Color(1, 0, 0).Equals(Color::get_red()));
}

// ---- Scalar math ----

TEST_F(MathApiTest, ScalarHelpersRoundToEvenAndGuardTheirEdges)
{
    EXPECT_EQ(Mathf::Epsilon(), 1.17549435e-38f);
    struct RoundCase
    {
        float value;
        int32_t expected;
    };
    // Halves go to the even neighbour: 1.5 and 2.5 both give 2, and 3.5 gives 4.
    for (const RoundCase& c : {RoundCase{-0.5f, 0}, RoundCase{1.5f, 2}, RoundCase{2.5f, 2}, RoundCase{3.5f, 4}, RoundCase{-2.5f, -2}})
        EXPECT_EQ(Mathf::RoundToInt(c.value), c.expected) << c.value;
    EXPECT_EQ(Mathf::Round(2.5f), 2.0f);
    // NaN has no integer counterpart; the result is pinned to the smallest int.
    EXPECT_EQ(Mathf::CeilToInt(std::numeric_limits<float>::quiet_NaN()), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Mathf::FloorToInt(-1.5f), -2);
    // Wraps into the range from 0 up to the length, also from below: -1 lies one third under 0, so
    // a full length of 3 is added and gives 2.
    EXPECT_EQ(Mathf::Repeat(-1, 3), 2.0f);
    EXPECT_EQ(Mathf::Repeat(7, 3), 1.0f);
    // Both ends are the same, so there is no span to divide by and the answer is 0.
    EXPECT_EQ(Mathf::InverseLerp(2, 2, 5), 0.0f);
    EXPECT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
    EXPECT_TRUE(Mathf::Approximately(0, 1e-38f));
    // Near 1 the tolerance lies between the two differences tried: 0.000002 is too much, 0.0000005
    // is accepted.
    EXPECT_FALSE(Mathf::Approximately(1, 1.000002f));
    EXPECT_TRUE(Mathf::Approximately(1, 1.0000005f));
    // Zero counts as positive. NaN fails the comparison with zero and so falls to the negative
    // side.
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(std::numeric_limits<float>::quiet_NaN()), -1.0f);
    // The smallest int has no positive counterpart in 32 bits, so it is returned unchanged.
    EXPECT_EQ(Mathf::AbsInt(std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, -10, 3), -3.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, 2, 3), 2.0f);
    EXPECT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5.0f);
    EXPECT_EQ(Mathf::SmoothStep(0, 10, 2.0f), 10.0f);
    EXPECT_EQ(Mathf::Lerp(0, 10, 1.5f), 10.0f);
    // NaN differs from itself, so this holds when Max hands the NaN in its second argument
    // through; a result of 1 would make both sides equal.
    EXPECT_EQ(Mathf::Max(1.0f, std::numeric_limits<float>::quiet_NaN()) != Mathf::Max(1.0f, std::numeric_limits<float>::quiet_NaN()), true);
    EXPECT_EQ(RangeInt(3, 4).get_end(), 7);
}

TEST_F(MathApiTest, LayerMasksHoldTheirIntegerAndNamesResolveThroughTheTagManager)
{
    EXPECT_EQ(LayerMask::op_ImplicitToInt(LayerMask::op_ImplicitFromInt(0x24)), 0x24);
    TagManager* tags = GetTagManager();
    // The tag manager is global. One is created only if the environment has none, and only that
    // one is deleted at the end.
    const bool made = tags == nullptr;
    if (made)
        tags = CreateObjectFromCode<TagManager>();
    tags->SetLayerName(9, "Limbs");
    EXPECT_EQ(LayerMask::NameToLayer(managed::String::Create("Limbs").Get()), 9);
    // Names are matched with regard to case, and a name that is not found answers -1.
    EXPECT_EQ(LayerMask::NameToLayer(managed::String::Create("limbs").Get()), -1);
    EXPECT_EQ(LayerMask::NameToLayer(managed::String::Create("").Get()), -1);
    EXPECT_EQ(LayerMask::NameToLayer(nullptr), -1);
    // An existing manager outlives this test, so "Limbs" must not stay attached to layer 9.
    tags->SetLayerName(9, "");
    if (made)
        ::Object::DeleteInstance(tags);
}

// ---- Texts ----

TEST_F(MathApiTest, TextsUseTheInvariantNumberFormatOfEachType)
{
    EXPECT_EQ(Text(Vector2(1, -2.5f).ToString()), "(1.00, -2.50)");
    // Two decimals by default, with rounding: 3.456 prints as 3.46. A format passed in replaces
    // the default, as "F1" does on the next line.
    EXPECT_EQ(Text(Vector3(1, 2, 3.456f).ToString()), "(1.00, 2.00, 3.46)");
    EXPECT_EQ(Text(Vector3(1, 2, 3.456f).ToString(managed::String::Create("F1").Get())), "(1.0, 2.0, 3.5)");
    EXPECT_EQ(Text(Vector4(1, 2, 3, 4).ToString()), "(1.00, 2.00, 3.00, 4.00)");
    EXPECT_EQ(Text(Quaternion(0, 0, 0, 1).ToString()), "(0.00000, 0.00000, 0.00000, 1.00000)");
    EXPECT_EQ(Text(Rect(1, 2, 3, 4).ToString()), "(x:1.00, y:2.00, width:3.00, height:4.00)");
    // The text shows half the size given to the constructor, so a size of 2 prints as 1.00.
    EXPECT_EQ(Text(Bounds(Vector3(0, 0, 0), Vector3(2, 2, 2)).ToString()), "Center: (0.00, 0.00, 0.00), Extents: (1.00, 1.00, 1.00)");
    EXPECT_EQ(Text(Ray(Vector3(0, 0, 0), Vector3(0, 0, 2)).ToString()), "Origin: (0.00, 0.00, 0.00), Dir: (0.00, 0.00, 1.00)");
    // The distance is minus the dot product of the normal and the point: the point at height 2
    // gives -2.0.
    EXPECT_EQ(Text(Plane(Vector3(0, 1, 0), Vector3(0, 2, 0)).ToString()), "(normal:(0.0, 1.0, 0.0), distance:-2.0)");
    EXPECT_EQ(Text(Color(1, 0.5f, 0, 1).ToString()), "RGBA(1.000, 0.500, 0.000, 1.000)");
    EXPECT_EQ(Text(Color32(255, 0, 7, 255).ToString()), "RGBA(255, 0, 7, 255)");
    // Printed row by row, with tabs between the columns and a line break after each row, the last
    // one included.
    EXPECT_EQ(Text(Matrix4x4::get_identity().ToString()),
              "1.00000\t0.00000\t0.00000\t0.00000\n0.00000\t1.00000\t0.00000\t0.00000\n"
              "0.00000\t0.00000\t1.00000\t0.00000\n0.00000\t0.00000\t0.00000\t1.00000\n");
    // The box passes the call on to the value it holds, so the text is that of the vector and not
    // a type name.
    EXPECT_EQ(Text(managed::Box(Vector3(1, 2, 3))->ToString()), "(1.00, 2.00, 3.00)");
}
} // namespace mathapitest
