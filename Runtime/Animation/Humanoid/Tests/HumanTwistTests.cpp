/*
 * Checks how twist about the forearm's own axis is shared between the lower arm and the hand.
 * TwistArm builds a three-node chain with only hips, left lower arm and left hand mapped, and the
 * tests turn the forearm before calling HumanDistributeTwist. Two things must survive the call:
 * the hand's global rotation and the direction of the forearm. The hand's local rotation therefore
 * takes up whatever twist the forearm gives away.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/BlobMath.h"
#include "Runtime/Animation/Data/Tests/AvatarTestSupport.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"
#include "Runtime/Animation/Humanoid/HumanTwist.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"

using namespace gestalo;
using namespace gestalo::blobtest;
using namespace gestalo::avatartest;

namespace
{
constexpr float kDegree = 3.14159265f / 180.0f;

// Hips, left lower arm (type 1 axes, unfilled limits) and left hand; every
// other body bone unmapped.
struct TwistArm
{
    CountingAllocator allocator;
    Human* human = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* scratch = nullptr;

    explicit TwistArm(uint32_t type = 1)
    {
        human = NewBlobRecord<Human>(allocator);
        Skeleton* skeleton = MakeNodeChain(allocator, {1, 2, 3});
        // The chain gets a single axes record, used by the lower arm; the type given to the
        // constructor decides how its rotation is split into swing and twist.
        BlobArrayResize(skeleton->m_AxesArray, skeleton->m_AxesCount, allocator, 1);
        skeleton->m_AxesArray[0] = Axes();
        skeleton->m_AxesArray[0].m_Type = type;
        skeleton->m_Node[1].m_AxesId = 0;
        human->m_Skeleton.Set(skeleton);
        human->m_HumanBoneIndex[0] = 0;
        // Bone numbers of the left lower arm and, below, the left hand, mapped to nodes 1 and 2 of
        // the chain.
        human->m_HumanBoneIndex[16] = 1;
        human->m_HumanBoneIndex[18] = 2;
        local = CreateSkeletonPose(*skeleton, allocator);
        scratch = CreateSkeletonPose(*skeleton, allocator);
        // The hips and the hand are turned too, so a mistake in the parent's rotation or in the
        // hand's own turn cannot hide behind an identity.
        local->m_X[0].q = RotationAbout(0, 1, 0, 0.4f);
        local->m_X[2].q = RotationAbout(0, 0, 1, 0.3f);
    }
    Axes& ArmAxes() { return human->m_Skeleton->m_AxesArray[0]; }
    // Recomputed from the local pose on each call, so it has to be taken before the twist is moved
    // in order to compare afterwards.
    float4 HandGlobal() const { return SkeletonComputeGlobalRotation(*human->m_Skeleton, *local, 2); }
    // Direction of the bone's x axis in the parent's space. Twist turns about this very axis and
    // cannot move it, so a change here means that the swing was altered.
    float4 ArmAxis() const { return QuatRotate(local->m_X[1].q, float3(1, 0, 0)); }
};

// Exact for a pure rotation about x, where x and w are the sine and cosine of the half angle: 60
// degrees gives atan2(0.5, 0.866) = 30 degrees, doubled to 60.
float TwistAngle(const float4& q)
{
    return 2.0f * std::atan2(q.x, q.w);
}

} // namespace

TEST(HumanTwist, HalfTheForearmTwistMovesToTheHand)
{
    TwistArm arm;
    arm.local->m_X[1].q = RotationAbout(1, 0, 0, 60.0f * kDegree);
    const float4 handGlobal = arm.HandGlobal();

    HumanDistributeTwist(*arm.human, *arm.local, *arm.scratch);
    // A new Human keeps half of the twist in the forearm: 60 degrees become 30.
    EXPECT_NEAR(TwistAngle(arm.local->m_X[1].q), 30.0f * kDegree, 1e-4f);
    ExpectSameRotation(arm.HandGlobal(), handGlobal);
    // The hand's local rotation is now the 30 degree twist followed by its own turn.
    ExpectSameRotation(arm.local->m_X[2].q, blobmath::QuatMul(RotationAbout(1, 0, 0, 30.0f * kDegree), RotationAbout(0, 0, 1, 0.3f)),
                       1e-4f);
}

TEST(HumanTwist, FactorsAndLimitsDecideHowMuchTwistStays)
{
    struct Case
    {
        uint32_t type;
        float factor;
        float twistMaximum; // 0 leaves no room for the twist; -1 the unfilled limit
        float keptTwist;    // fraction of the 50 degree twist that stays
    };
    // The factor is the share that stays in the forearm, unless the limits allow less: factor 1
    // with a maximum of 0 keeps nothing, while factor 0.25 with enough room keeps 12.5 of the 50
    // degrees.
    const Case cases[] = {{1, 1.0f, -1.0f, 1.0f}, {2, 1.0f, -1.0f, 1.0f}, {1, 0.0f, -1.0f, 0.0f},
                          {2, 0.0f, -1.0f, 0.0f}, {1, 1.0f, 0.0f, 0.0f},  {1, 0.25f, 2.0f, 0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " factor " << c.factor << " maximum " << c.twistMaximum);
        TwistArm arm(c.type);
        arm.human->m_ForeArmTwist = c.factor;
        // The twist is the x component of the limits, in radians. 50 degrees are about 0.87, so a
        // maximum of 2 does not restrict it. With -1 the limits stay as constructed.
        if (c.twistMaximum >= 0.0f)
        {
            arm.ArmAxes().m_Limit.m_Min = float3(-2.0f, -1.0f, -1.0f);
            arm.ArmAxes().m_Limit.m_Max = float3(c.twistMaximum, 1.0f, 1.0f);
        }
        const float4 swing = RotationAbout(0, 0, 1, 0.35f);
        // The twist acts first and the swing after it, which matches the way type 1 splits a
        // rotation.
        arm.local->m_X[1].q = blobmath::QuatMul(swing, RotationAbout(1, 0, 0, 50.0f * kDegree));
        const float4 before = arm.local->m_X[1].q;
        const float4 axis = arm.ArmAxis();
        const float4 handGlobal = arm.HandGlobal();
        HumanDistributeTwist(*arm.human, *arm.local, *arm.scratch);

        ExpectVector3Near(arm.ArmAxis(), axis.x, axis.y, axis.z, 1e-4f); // the swing is unchanged
        ExpectSameRotation(arm.HandGlobal(), handGlobal, 1e-4f);
        // Type 2 uses the other order, so taking this swing off the left would not leave a pure
        // twist. For that type the checks on the axis and the hand have to do.
        if (c.type == 1)
        {
            // Type 1 splits a rotation as swing after twist.
            const float4 twist = blobmath::QuatMul(blobmath::Conjugate(swing), arm.local->m_X[1].q);
            EXPECT_NEAR(TwistAngle(twist), c.keptTwist * 50.0f * kDegree, 2e-3f);
        }
        // When all the twist stays, the forearm must come back with the rotation it had.
        if (c.keptTwist == 1.0f)
            ExpectSameRotation(arm.local->m_X[1].q, before, 1e-4f);
    }
}

TEST(HumanTwist, PairsWithAnUnmappedBoneAreSkipped)
{
    TwistArm arm;
    // The forearm has a neighbour on each side, the hand (18) and the upper arm (14). With both
    // unmapped, no pair is left to work on.
    arm.human->m_HumanBoneIndex[18] = -1;
    arm.human->m_HumanBoneIndex[14] = -1;
    arm.local->m_X[1].q = RotationAbout(1, 0, 0, 0.8f);
    const xform arm1 = arm.local->m_X[1];
    const xform hand = arm.local->m_X[2];
    HumanDistributeTwist(*arm.human, *arm.local, *arm.scratch);
    // Compares bytes, since a skipped pair must not be touched at all, not even by rounding from
    // splitting and rejoining its rotation.
    EXPECT_EQ(std::memcmp(&arm.local->m_X[1], &arm1, sizeof(xform)), 0);
    EXPECT_EQ(std::memcmp(&arm.local->m_X[2], &hand, sizeof(xform)), 0);
}
