/*
 * Checks how foot goals are limited, spaced and stored, and how a pose travels through the goal
 * pass to the avatar's nodes. Each test builds its own GoalAvatar, changes a few fields of its
 * records and runs the goal code on them. The first three tests call StabiliseFootGoal alone; the
 * last one chains PrepareHumanGoals, RunHumanGoalPass and WriteHumanToAvatarPose, in that order.
 * Results are written into the same records that hold the inputs, so a second run on a used avatar
 * would start from changed goals.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/AvatarEvaluation.h"
#include "Runtime/Animation/Data/HumanGoalPass.h"
#include "Runtime/Animation/Data/Tests/AvatarTestSupport.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"

using namespace gestalo;
using namespace gestalo::blobtest;
using namespace gestalo::avatartest;

namespace
{
// A human avatar of three nodes (root, hips, spine) and the records of one
// animator.
struct GoalAvatar
{
    // Declared first so that it is destroyed last, after the members that point into memory taken
    // from it.
    CountingAllocator allocator;
    AvatarConstant* constant = nullptr;
    AvatarEvalInput input;
    AvatarEvalMemory memory;
    AvatarEvalWorkspace* workspace = nullptr;
    AvatarEvalOutput* output = nullptr;
    // The output keeps a pointer to this member, so a GoalAvatar must stay where it was built; the
    // output of a copy would still point at the first object's motion.
    MotionOutput motion;

    GoalAvatar()
    {
        Skeleton* skeleton = MakeNodeChain(allocator, {1, 2, 3});
        Human* human = NewBlobRecord<Human>(allocator);
        // The human has a chain of its own, and bone entries 0 and 7 below name its nodes 1 and 2,
        // the hips and the spine.
        human->m_Skeleton.Set(MakeNodeChain(allocator, {1, 2, 3}));
        human->m_SkeletonPose.Set(CreateSkeletonPose(*human->m_Skeleton, allocator));
        human->m_HumanBoneIndex[0] = 1;
        human->m_HumanBoneIndex[7] = 2;
        // Scale 2 times spacing 0.1 is the 0.2 foot offset the spacing test expects. The speed
        // tests set the spacing to 0 so that no offset mixes with their results.
        human->m_Scale = 2.0f;
        human->m_FeetSpacing = 0.1f;
        constant = CreateAvatarConstant(skeleton, CreateSkeletonPose(*skeleton, allocator), CreateSkeletonPose(*skeleton, allocator), human,
                                        nullptr, -1, xform(), allocator);
        workspace = CreateAvatarEvalWorkspace(*constant, allocator);
        output = CreateAvatarEvalOutput(*constant, false, allocator);
        output->m_Motion = &motion;
        // With a step of one second, distances and angles per step are also speeds per second.
        input.m_DeltaTime = 1.0f;
        input.m_LimitFeetToRootSpeed = true;
        // A first evaluation only spaces the feet, so the flag must be off for the speed limits to
        // run.
        memory.m_FirstEval = false;
    }
    HumanGoal& LeftGoal() { return output->m_HumanPoseGoal->m_GoalArray[0]; }
};
} // namespace

// With a root step of 0.05 the foot stays at 0, although its goal is no farther away than the root
// moved: a slow root holds the foot completely. Steps of 0.5 and 2 leave room for the whole 0.05,
// and the foot stops at the goal without overshooting.
TEST(HumanGoalPass, FootFollowsItsGoalOnlyAsFastAsTheRoot)
{
    struct Case
    {
        float rootStep;
        float expectedX;
    };
    // The goal is 0.05 from the stored foot; no feet spacing here.
    const Case cases[] = {{0.05f, 0.0f}, {2.0f, 0.05f}, {0.5f, 0.05f}};
    for (const Case& c : cases)
    {
        GoalAvatar avatar;
        avatar.constant->m_Human->m_FeetSpacing = 0.0f;
        avatar.workspace->m_BodyX.t = float3(c.rootStep, 0, 0);
        avatar.LeftGoal().m_X.t = float3(0.05f, 0, 0);
        StabiliseFootGoal(kStabiliseLeftFoot, *avatar.constant, avatar.input, avatar.memory, *avatar.workspace, *avatar.output);
        EXPECT_NEAR(avatar.LeftGoal().m_X.t.x, c.expectedX, 1e-6f) << c.rootStep;
        // Both weights become 1 even in the case where the foot is held in place.
        EXPECT_EQ(avatar.LeftGoal().m_WeightT, 1.0f);
        EXPECT_EQ(avatar.LeftGoal().m_WeightR, 1.0f);
    }
}

// At 5 degrees a second the foot keeps its stored rotation. At 20 it makes 20 of the 30 degrees,
// and at 60 or 150 the limit is above 30, so it reaches the goal.
TEST(HumanGoalPass, FootTurnsOnlyWhenTheRootTurnsFastEnough)
{
    struct Case
    {
        float rootTurnDegrees;
        float expectedDegrees;
    };
    // The goal is turned 30 degrees from the stored foot, per step of 1 s.
    const Case cases[] = {{5.0f, 0.0f}, {20.0f, 20.0f}, {150.0f, 30.0f}, {60.0f, 30.0f}};
    const float degree = 3.14159265f / 180.0f;
    for (const Case& c : cases)
    {
        GoalAvatar avatar;
        avatar.constant->m_Human->m_FeetSpacing = 0.0f;
        avatar.workspace->m_BodyX.q = RotationAbout(0, 1, 0, c.rootTurnDegrees * degree);
        avatar.LeftGoal().m_X.q = RotationAbout(0, 1, 0, 30.0f * degree);
        StabiliseFootGoal(kStabiliseLeftFoot, *avatar.constant, avatar.input, avatar.memory, *avatar.workspace, *avatar.output);
        // For a turn by a about the y axis, q.y is sin(a/2) and q.w is cos(a/2), so twice their
        // atan2 gives a back.
        const float4 q = avatar.LeftGoal().m_X.q;
        EXPECT_NEAR(2.0f * std::atan2(q.y, q.w) / degree, c.expectedDegrees, 1e-3f) << c.rootTurnDegrees;
    }
    // Above 100 degrees per second the rate doubles: a root turning 120 degrees
    // a second allows 240, so a 100 degree turn in half a second (200 a
    // second) is made whole rather than 60 degrees of it.
    GoalAvatar fast;
    fast.constant->m_Human->m_FeetSpacing = 0.0f;
    fast.input.m_DeltaTime = 0.5f;
    fast.workspace->m_BodyX.q = RotationAbout(0, 1, 0, 60.0f * degree);
    fast.LeftGoal().m_X.q = RotationAbout(0, 1, 0, 100.0f * degree);
    StabiliseFootGoal(kStabiliseLeftFoot, *fast.constant, fast.input, fast.memory, *fast.workspace, *fast.output);
    EXPECT_NEAR(2.0f * std::atan2(fast.LeftGoal().m_X.q.y, fast.LeftGoal().m_X.q.w) / degree, 100.0f, 1e-2f);
}

TEST(HumanGoalPass, FirstEvaluationOnlySpacesTheFeet)
{
    GoalAvatar avatar;
    avatar.memory.m_FirstEval = true;
    avatar.memory.m_AvatarX.s = float3(3, 1, 0.5f);
    // A body step that must leave no trace in the goals, since the speed limit does not apply on a
    // first evaluation.
    avatar.workspace->m_BodyX.t = float3(5, 0, 0);
    HumanGoal& left = avatar.LeftGoal();
    HumanGoal& right = avatar.output->m_HumanPoseGoal->m_GoalArray[1];
    left.m_X.t = float3(1, 1, 1);
    // A quarter turn about y points the left goal's local z along x, so its offset takes the x
    // scale: 1 - 3 * 0.2 = 0.4. The right goal is not turned and moves along z: 1 + 0.5 * 0.2 =
    // 1.1.
    left.m_X.q = RotationAbout(0, 1, 0, 1.5707963f);
    right.m_X.t = float3(1, 1, 1);
    StabiliseFootGoal(kStabiliseLeftFoot, *avatar.constant, avatar.input, avatar.memory, *avatar.workspace, *avatar.output);
    StabiliseFootGoal(kStabiliseRightFoot, *avatar.constant, avatar.input, avatar.memory, *avatar.workspace, *avatar.output);
    // Offset ∓ scale 2 × spacing 0.1 along the goal's local z, then the
    // avatar's x and z scale; never vertical.
    ExpectVector3Near(left.m_X.t, 1.0f - 3.0f * 0.2f, 1, 1);
    ExpectVector3Near(right.m_X.t, 1, 1, 1.0f + 0.5f * 0.2f);
}

TEST(HumanGoalPass, PassWithoutWeightsStoresTheFeetGoalsOnly)
{
    GoalAvatar avatar;
    HumanPose& goals = *avatar.output->m_HumanPoseGoal;
    goals.m_GoalArray[0].m_X.t = float3(-1, 0, 0);
    goals.m_GoalArray[1].m_X.t = float3(1, 0, 0);
    goals.m_RootX.t = float3(0, 2, 0);
    // A rotation other than identity makes a reset of the spine node visible.
    avatar.workspace->m_LocalPose->m_X[2].q = RotationAbout(1, 0, 0, 0.2f);
    const xform spine = avatar.workspace->m_LocalPose->m_X[2];
    RunHumanGoalPass(*avatar.constant, *avatar.output, avatar.memory, *avatar.workspace, false);
    ExpectVector3Near(avatar.memory.m_LeftFootX.t, -1, 0, 0, 0);
    ExpectVector3Near(avatar.memory.m_RightFootX.t, 1, 0, 0, 0);
    // The goal pose's root reaches node 0 as 2, not multiplied by the human's scale of 2.
    ExpectVector3Near(avatar.workspace->m_LocalPose->m_X[0].t, 0, 2, 0, 0);
    ExpectXformNear(avatar.workspace->m_LocalPose->m_X[2], spine, 0);
}

TEST(HumanGoalPass, PreparedAndWrittenPoseReachesTheAvatarNodes)
{
    GoalAvatar avatar;
    avatar.memory.m_AvatarX.t = float3(0, 0, 4);
    avatar.input.m_StabiliseFeet = true;
    // The base pose's 0.7 must not survive for a stabilised foot, whose goal weight is raised to
    // 1.
    avatar.output->m_HumanPoseBase->m_GoalArray[0].m_WeightT = 0.7f;
    PrepareHumanGoals(*avatar.constant, avatar.input, *avatar.output, avatar.memory, *avatar.workspace, true);
    EXPECT_EQ(avatar.LeftGoal().m_WeightT, 1.0f) << "the stabilised feet take full weight";
    EXPECT_EQ(avatar.output->m_HumanPoseGoal->m_GoalArray[2].m_WeightT, 0.0f);
    RunHumanGoalPass(*avatar.constant, *avatar.output, avatar.memory, *avatar.workspace, true);
    WriteHumanToAvatarPose(*avatar.constant, *avatar.output, avatar.memory.m_AvatarX, *avatar.workspace);
    const SkeletonPose& pose = *avatar.output->m_SkeletonPose;
    // Looks only for NaN and infinity; the root position below is the one exact value checked.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(std::isfinite(pose.m_X[i].t.x) && std::isfinite(pose.m_X[i].q.w)) << i;
    ExpectVector3Near(pose.m_X[0].t, 0, 0, 4);
}
