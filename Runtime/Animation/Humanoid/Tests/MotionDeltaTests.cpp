/*
 * Checks how motion delta records are reset, blended by weight, interpolated and turned into
 * velocities. Moving builds a record for half a second of motion and AllGroups a mask with bit 0
 * and both foot bits set. The tests pass these through clear, weighted add and finalize, in that
 * order, or through a lerp in place, and compare the outcome with numbers worked out by hand.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Animation/Humanoid/MotionDelta.h"

using namespace gestalo;

namespace
{
constexpr float kPi = 3.14159265f;

MotionDeltaRecord Moving(float x, float turnDegrees, float speed)
{
    MotionDeltaRecord record;
    ResetMotionDelta(record);
    // Half a second, so velocities come out at twice the deltas.
    record.deltaTime = 0.5f;
    record.deltaPosition = float3(x, 0.0f, 0.0f);
    // Quaternions hold the half angle, hence 360 and not 180: a 90-degree turn gives pi / 4, with
    // sine and cosine both about 0.7071.
    const float half = turnDegrees * kPi / 360.0f;
    record.deltaRotation = float4(0.0f, std::sin(half), 0.0f, std::cos(half));
    record.gravityWeight = 1.0f;
    record.leftFootSpeed = speed;
    return record;
}

HumanPoseMask AllGroups()
{
    HumanPoseMask mask;
    mask.Set(0, true);
    mask.Set(kMotionLeftFootBit, true);
    mask.Set(kMotionRightFootBit, true);
    return mask;
}
} // namespace

TEST(MotionDelta, AResetRecordHasNoVelocity)
{
    // Starts from a moving record so that the reset has values to erase.
    MotionDeltaRecord record = Moving(1.0f, 90.0f, 2.0f);
    ResetMotionDelta(record);
    EXPECT_EQ(record.deltaTime, 0.0f);
    EXPECT_EQ(record.deltaRotation.w, 1.0f);
    // Zero motion over zero time would be NaN if simply divided, and NaN fails this comparison; a
    // zero time has to give zero velocity.
    EXPECT_EQ(GetMotionDeltaVelocity(record).x, 0.0f);
    EXPECT_EQ(GetMotionDeltaAngularVelocity(record).y, 0.0f);
    EXPECT_EQ(record.leftFootX.s.w, 1.0f);
}

TEST(MotionDelta, AccumulatedSourcesAreFinalisedWithTheMissingWeight)
{
    const HumanPoseMask mask = AllGroups();
    MotionDeltaRecord sum;
    ClearMotionDeltaForBlend(sum, true);
    const MotionDeltaRecord a = Moving(1.0f, 90.0f, 2.0f);
    const MotionDeltaRecord b = Moving(3.0f, 90.0f, 5.0f);
    // Position x adds up to 0.25 * 1 + 0.25 * 3 = 1, and the weights to the 0.5 that finalize is
    // told.
    AddMotionDeltaWeighted(sum, a, true, mask, 0.25f);
    AddMotionDeltaWeighted(sum, b, true, mask, 0.25f);
    FinalizeMotionDeltaBlend(sum, true, mask, 0.5f);
    // Positions are not divided: half the weight, half the motion.
    EXPECT_FLOAT_EQ(sum.deltaPosition.x, 1.0f);
    // Unlike the position, this does not shrink with the total weight: the plain weighted sum
    // would be 0.5.
    EXPECT_FLOAT_EQ(sum.gravityWeight, 1.0f);
    // Speeds are the larger, never averaged.
    EXPECT_EQ(sum.leftFootSpeed, 5.0f);
    // Half of a 90-degree turn and half identity: a turn between the two.
    const float4 q = sum.deltaRotation;
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
    EXPECT_GT(q.y, 0.0f);
    // The sine of 45 degrees belongs to the full 90-degree turn, so the blend has to stay below
    // it.
    EXPECT_LT(q.y, std::sin(kPi / 4.0f));
}

TEST(MotionDelta, ANegatedSourceRotationNeverCancels)
{
    MotionDeltaRecord sum;
    ClearMotionDeltaForBlend(sum, false);
    MotionDeltaRecord a = Moving(0.0f, 40.0f, 0.0f);
    MotionDeltaRecord b = a;
    // q and -q are the same rotation, but their plain weighted sum is zero, which has no direction
    // to normalise.
    b.deltaRotation = float4(-a.deltaRotation.x, -a.deltaRotation.y, -a.deltaRotation.z, -a.deltaRotation.w);
    const HumanPoseMask none;
    AddMotionDeltaWeighted(sum, a, false, none, 0.5f);
    AddMotionDeltaWeighted(sum, b, false, none, 0.5f);
    FinalizeMotionDeltaBlend(sum, false, none, 1.0f);
    EXPECT_NEAR(sum.deltaRotation.y, a.deltaRotation.y, 1e-6f);
    EXPECT_NEAR(sum.deltaRotation.w, a.deltaRotation.w, 1e-6f);

    // Nothing accumulated at all finalises to the identity.
    MotionDeltaRecord empty;
    // Finalize is told a total weight of 1 although no source was added, so the rotations have to
    // be guarded against a zero length.
    ClearMotionDeltaForBlend(empty, true);
    FinalizeMotionDeltaBlend(empty, true, AllGroups(), 1.0f);
    EXPECT_EQ(empty.deltaRotation.w, 1.0f);
    EXPECT_FALSE(std::isnan(empty.leftFootX.q.w));
}

TEST(MotionDelta, LerpCopiesFromOneAndNaN)
{
    const HumanPoseMask mask = AllGroups();
    const MotionDeltaRecord source = Moving(4.0f, 90.0f, 1.0f);
    struct Case
    {
        float t;
        float x;
    };
    // From t = 1 upwards, and for NaN, the source is copied (x = 4); t = 0 keeps the destination's
    // 2 and t = 0.5 gives the midpoint 3.
    const Case cases[] = {{1.0f, 4.0f}, {2.0f, 4.0f}, {NAN, 4.0f}, {0.0f, 2.0f}, {0.5f, 3.0f}};
    for (const Case& c : cases)
    {
        // Built anew for each case, because the lerp writes into its destination.
        MotionDeltaRecord destination = Moving(2.0f, 0.0f, 3.0f);
        LerpMotionDelta(destination, source, true, mask, c.t);
        EXPECT_FLOAT_EQ(destination.deltaPosition.x, c.x) << "t " << c.t;
        EXPECT_FALSE(std::isnan(destination.deltaRotation.w)) << "t " << c.t;
        EXPECT_EQ(destination.deltaTime, 0.5f);
        // NaN < 1 is false, so this runs for t = 0 and t = 0.5, where the larger of 3 and 1 stays.
        if (c.t < 1.0f)
        {
            EXPECT_EQ(destination.leftFootSpeed, 3.0f) << "speeds take the larger";
        }
    }
}

TEST(MotionDelta, AngularVelocityOfATurn)
{
    const MotionDeltaRecord record = Moving(1.0f, 90.0f, 0.0f);
    const float3 angular = GetMotionDeltaAngularVelocity(record);
    EXPECT_NEAR(angular.x, 0.0f, 1e-6f);
    // 90 degrees is pi / 2 radians, turned in 0.5 seconds: pi radians per second.
    EXPECT_NEAR(angular.y, kPi, 1e-5f);
    EXPECT_NEAR(angular.z, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(GetMotionDeltaVelocity(record).x, 2.0f);
    EXPECT_NEAR(FootAngularSpeed(record.deltaRotation, 0.5f), kPi, 1e-5f);
}
