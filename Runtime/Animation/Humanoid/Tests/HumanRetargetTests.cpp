/*
 * Checks how a human pose, made of muscles, a root and goals, becomes a skeleton pose.
 * RetargetFigure builds a small skeleton whose default rotations are also the axes' pre-rotations,
 * so a pose with zero muscles has a known answer. HumanPoseToSkeletonPose writes the local pose
 * and uses the work pose and the global pose as further outputs, which the tests then read or
 * reuse for the next call. Other tests cover the folding of muscles whose bone is unmapped and the
 * body rotation of the standing figure.
 */
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/BlobMath.h"
#include "Runtime/Animation/Data/Tests/AvatarTestSupport.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"
#include "Runtime/Animation/Humanoid/HumanRetarget.h"
#include "Runtime/Animation/Humanoid/HumanTables.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"

using namespace gestalo;
using namespace gestalo::blobtest;
using namespace gestalo::avatartest;

namespace
{
// Looks a muscle up by its exact name so the tests need no hard-coded indices. An unknown name
// records a failure but does not stop the test; the returned 0 is still a valid index, so the
// caller does not write outside the array.
int32_t RetargetMuscle(const char* name)
{
    for (int32_t i = 0; i < static_cast<int32_t>(kHumanMuscleCount); ++i)
        if (std::string(human::GetMuscleName(i)) == name)
            return i;
    ADD_FAILURE() << "no muscle " << name;
    return 0;
}

// A standing figure: root, hips (bone 0), upper legs (1, 2) at (±0.1, 1, 0),
// spine (7), head (11), upper arms (14, 15) at (±0.2, 1.5, 0). Each bone has
// type 3 axes whose pre-rotation is its default rotation (the ends of the
// figure are turned, the hips and spine are not).
struct RetargetFigure
{
    CountingAllocator allocator;
    Human* human = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;

    RetargetFigure()
    {
        human = NewBlobRecord<Human>(allocator);
        Skeleton* skeleton = CreateSkeleton(8, 7, allocator);
        // Parents come before their children, so a single pass from front to back can build global
        // transforms. Nodes 2 to 4 hang on the hips and nodes 5 to 7 on the spine.
        const int32_t parents[8] = {-1, 0, 1, 1, 1, 4, 4, 4};
        // Human bone of each node; the root stands for none and is skipped when the map is filled.
        const int32_t bones[8] = {-1, 0, 1, 2, 7, 11, 14, 15};
        // Offsets are relative to the parent: an upper arm sits at height 1 + 0.2 + 0.3 = 1.5.
        const float3 offsets[8] = {float3(0, 0, 0),    float3(0, 1, 0),    float3(-0.1f, 0, 0),    float3(0.1f, 0, 0),
                                   float3(0, 0.2f, 0), float3(0, 0.4f, 0), float3(-0.2f, 0.3f, 0), float3(0.2f, 0.3f, 0)};
        SkeletonPose* defaults = CreateSkeletonPose(*skeleton, allocator);
        for (int32_t i = 0; i < 8; ++i)
        {
            skeleton->m_Node[i].m_ParentId = parents[i];
            defaults->m_X[i].t = offsets[i];
            // Turns nodes 2, 3, 5, 6 and 7 by 0.1 radians times their index, so each has a
            // rotation of its own and a swap of bones shows.
            if (i >= 2 && i != 4)
                defaults->m_X[i].q = RotationAbout(0, 0, 1, 0.1f * static_cast<float>(i));
            if (i >= 1)
            {
                // Node i uses axes record i - 1, which is why seven records serve eight nodes. The
                // root is assigned none.
                skeleton->m_Node[i].m_AxesId = i - 1;
                // With the pre-rotation equal to the default rotation, zero muscles reproduce the
                // default pose.
                skeleton->m_AxesArray[i - 1].m_PreQ = defaults->m_X[i].q;
                skeleton->m_AxesArray[i - 1].m_Type = 3;
                human->m_HumanBoneIndex[bones[i]] = i;
            }
        }
        human->m_Skeleton.Set(skeleton);
        human->m_SkeletonPose.Set(defaults);
        local = CreateSkeletonPose(*skeleton, allocator);
        global = CreateSkeletonPose(*skeleton, allocator);
    }
    const SkeletonPose& Defaults() const { return *human->m_SkeletonPose; }
};
} // namespace

TEST(HumanRetarget, MissingSpineAndShoulderMusclesFoldOntoTheirNeighbours)
{
    Human human;
    // Maps every bone first, then removes four, so that folding happens just for the removed ones.
    // No skeleton is needed, as the folding works from the bone map and the muscles.
    for (int32_t bone = 0; bone < static_cast<int32_t>(kHumanBoneCount); ++bone)
        human.m_HumanBoneIndex[bone] = bone;
    human.m_HumanBoneIndex[8] = human.m_HumanBoneIndex[9] = human.m_HumanBoneIndex[10] = -1;
    human.m_HumanBoneIndex[12] = -1;
    HumanPose pose;
    pose.m_DoFArray[RetargetMuscle("Head Turn Left-Right")] = 0.2f;
    pose.m_DoFArray[RetargetMuscle("Neck Turn Left-Right")] = 0.3f;
    pose.m_DoFArray[RetargetMuscle("UpperChest Twist Left-Right")] = 0.4f;
    pose.m_DoFArray[RetargetMuscle("Chest Twist Left-Right")] = 0.1f;
    pose.m_DoFArray[RetargetMuscle("Spine Twist Left-Right")] = 0.0f;
    pose.m_DoFArray[RetargetMuscle("Left Shoulder Down-Up")] = 1.0f;
    pose.m_DoFArray[RetargetMuscle("Left Arm Down-Up")] = 0.25f;
    // Edits the pose in place: muscles of unmapped bones move to a mapped neighbour and are then
    // set to 0, so that they are not counted twice.
    HumanFoldMissingBoneMuscles(human, pose);
    // The head takes the neck's value in full: 0.2 + 0.3 = 0.5.
    EXPECT_NEAR(pose.m_DoFArray[RetargetMuscle("Head Turn Left-Right")], 0.5f, 1e-6f);
    // The spine does not get the plain sum of 0.5. The chest's 0.1 and the upper chest's 0.4
    // arrive as 0.3 together, so values are scaled on the way down.
    EXPECT_NEAR(pose.m_DoFArray[RetargetMuscle("Spine Twist Left-Right")], 0.3f, 1e-6f);
    // These nine are the muscles of the three removed bones between spine and head, three for
    // each.
    for (int32_t m = 3; m <= 11; ++m)
        EXPECT_EQ(pose.m_DoFArray[m], 0.0f) << human::GetMuscleName(m);
    // The shoulder's full 1.0 adds just 0.15 to the arm's 0.25.
    EXPECT_NEAR(pose.m_DoFArray[RetargetMuscle("Left Arm Down-Up")], 0.4f, 1e-6f);
    EXPECT_EQ(pose.m_DoFArray[RetargetMuscle("Left Shoulder Down-Up")], 0.0f);
}

TEST(HumanRetarget, StandingFigureHasTheIdentityBodyRotation)
{
    RetargetFigure figure;
    SkeletonPoseComputeGlobal(*figure.human->m_Skeleton, figure.Defaults(), *figure.global);
    ExpectVector3Near(figure.global->m_X[2].t, -0.1f, 1, 0);
    ExpectVector3Near(figure.global->m_X[7].t, 0.2f, 1.5f, 0);
    // The limbs' own rotations are turned about z, yet the body rotation is the identity, since
    // shoulders and hips lie level and upright above each other.
    ExpectSameRotation(HumanComputeBodyRotation(*figure.human, *figure.global), float4(0, 0, 0, 1));
}

TEST(HumanRetarget, ZeroMusclesGiveTheRestPoseAndUnmappedBonesKeepTheirDefaults)
{
    RetargetFigure figure;
    // Unmaps the head, whose node 5 is turned by 0.5 radians by default, so the loop below also
    // covers a node that no muscle drives.
    figure.human->m_HumanBoneIndex[11] = -1;
    HumanPose pose;
    HumanPose work;
    xform avatar;
    avatar.t = float3(3, 0, 0);
    HumanPoseToSkeletonPose(*figure.human, pose, nullptr, avatar, work, *figure.local, *figure.global);
    // Starts at 2 because the root and the hips are placed from the body's root and not from
    // muscles.
    for (uint32_t i = 2; i < 8; ++i)
        ExpectXformNear(figure.local->m_X[i], figure.Defaults().m_X[i], 1e-4f);
    // The avatar transform lands on the skeleton's root node, and the work pose holds the root
    // after that transform was applied.
    ExpectVector3Near(figure.local->m_X[0].t, 3, 0, 0);
    ExpectVector3Near(work.m_RootX.t, 3, 0, 0);
    // The hips sit where the centre of mass lands on the root.
    const xform frame = HumanComputeBodyFrame(*figure.human, *figure.global);
    // The hips' default (0, 1, 0) less the body frame's position: a frame at (0, 1.2, 0) would put
    // the hips at (0, -0.2, 0).
    ExpectVector3Near(figure.local->m_X[1].t, 0.0f - frame.t.x, 1.0f - frame.t.y, 0.0f - frame.t.z, 1e-4f);
}

TEST(HumanRetarget, SecondPoseGivesTheBoneRotationsAndTheFirstTheHipsAndRoot)
{
    RetargetFigure figure;
    HumanPose first;
    first.m_RootX.t = float3(0, 0.5f, 0);
    first.m_DoFArray[RetargetMuscle("Left Upper Leg Front-Back")] = 0.2f;
    HumanPose second;
    // A root far from the first pose's, so that taking it from the wrong pose would be obvious.
    second.m_RootX.t = float3(9, 9, 9);
    second.m_DoFArray[RetargetMuscle("Left Upper Leg Front-Back")] = -0.4f;
    second.m_DoFArray[RetargetMuscle("Spine Front-Back")] = 0.3f;

    HumanPose work;
    // Each pose is first solved alone to get reference results. They need local poses of their
    // own, while the work and global poses are simply overwritten by each call.
    SkeletonPose* hipsFromFirst = CreateSkeletonPose(*figure.human->m_Skeleton, figure.allocator);
    HumanPoseToSkeletonPose(*figure.human, first, nullptr, xform(), work, *hipsFromFirst, *figure.global);
    SkeletonPose* onlySecond = CreateSkeletonPose(*figure.human->m_Skeleton, figure.allocator);
    HumanPoseToSkeletonPose(*figure.human, second, nullptr, xform(), work, *onlySecond, *figure.global);

    HumanPoseToSkeletonPose(*figure.human, first, &second, xform(), work, *figure.local, *figure.global);
    ExpectXformNear(figure.local->m_X[0], hipsFromFirst->m_X[0]);
    ExpectXformNear(figure.local->m_X[1], hipsFromFirst->m_X[1]);
    // Below the hips the second pose replaces the first and is not mixed with it: the left leg
    // muscle follows -0.4, not 0.2.
    for (uint32_t i = 2; i < 8; ++i)
        ExpectSameRotation(figure.local->m_X[i].q, onlySecond->m_X[i].q);
}

TEST(HumanRetarget, FootGoalsMoveBackByTheFootLength)
{
    RetargetFigure figure;
    // Give the left foot (bone 5) a node with axes of length 0.25.
    figure.human->m_HumanBoneIndex[5] = 2;
    // Node 2 uses axes record 1. Bone 5 now shares this node with the upper leg.
    figure.human->m_Skeleton->m_AxesArray[1].m_Length = 0.25f;
    figure.human->m_Scale = 2.0f;
    HumanPose pose;
    pose.m_GoalArray[0].m_X.t = float3(1, 0, 0);
    pose.m_GoalArray[2].m_X.t = float3(0, 1, 0);
    HumanPose work;
    HumanPoseToSkeletonPose(*figure.human, pose, nullptr, xform(), work, *figure.local, *figure.global);
    // The goal is scaled first, 1 * 2 = 2, and the foot length is then taken off unscaled, giving
    // 1.75. Hand goals, such as goal 2, are only scaled.
    ExpectVector3Near(work.m_GoalArray[0].m_X.t, 2.0f - 0.25f, 0, 0);
    ExpectVector3Near(work.m_GoalArray[2].m_X.t, 0, 2.0f, 0);
}
