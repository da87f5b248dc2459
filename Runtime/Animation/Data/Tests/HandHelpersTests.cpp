/*
 * Tests the hand helpers: the finger, phalange and muscle names, the resetting of Hand and
 * HandPose, the copying of finger values between poses, and the turning of skeleton bones by a
 * pose. A Hand maps finger bones to skeleton nodes, with -1 for an unmapped one, and a HandPose
 * holds the muscle values that ApplyHandPoseToBones turns into rotations. Expected rotations are
 * worked out by hand from those values.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/BlobMath.h"
#include "Runtime/Animation/Data/HandHelpers.h"
#include "Runtime/Animation/Data/Tests/AvatarTestSupport.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"
#include "Runtime/Animation/Humanoid/JointAxes.h"

using namespace gestalo;
using namespace gestalo::blobtest;
using namespace gestalo::avatartest;

TEST(HandHelpers, NamesComposeTheBoneAndMuscleNames)
{
    // Starting with a std::string makes each + join text; adding two plain character pointers
    // would not compile.
    EXPECT_EQ(std::string("Left ") + GetFingerName(1) + " " + GetPhalangeName(0), "Left Index Proximal");
    EXPECT_STREQ(GetFingerName(4), "Little");
    EXPECT_STREQ(GetPhalangeName(2), "Distal");
    EXPECT_STREQ(GetFingerMuscleName(0), "1 Stretched");
    // Spread sits at index 1, between the first and second stretch, so index 3 is "3 Stretched"
    // and not a fourth one.
    EXPECT_STREQ(GetFingerMuscleName(1), "Spread");
    EXPECT_STREQ(GetFingerMuscleName(3), "3 Stretched");
}

TEST(HandHelpers, DefaultsAndTheFingerCopyKeepingTheGrab)
{
    Hand hand;
    // Dirties one slot first, so InitHand has to overwrite old content.
    hand.m_HandBoneIndex[4] = 7;
    InitHand(hand);
    for (int32_t index : hand.m_HandBoneIndex)
        EXPECT_EQ(index, -1);

    HandPose source;
    for (uint32_t i = 0; i < kHandMuscleCount; ++i)
        source.m_DoFArray[i] = 0.01f * static_cast<float>(i + 1);
    // Differs from the destination's 0.4, so a copy of the whole pose would be noticed.
    source.m_Grab = 0.9f;
    HandPose destination;
    destination.m_GrabX.t = float3(1, 2, 3);
    destination.m_Override = 0.1f;
    destination.m_CloseOpen = 0.2f;
    destination.m_InOut = 0.3f;
    destination.m_Grab = 0.4f;
    CopyHandPoseFingers(source, destination);
    EXPECT_EQ(std::memcmp(destination.m_DoFArray, source.m_DoFArray, sizeof(source.m_DoFArray)), 0);
    ExpectVector3Near(destination.m_GrabX.t, 1, 2, 3, 0);
    EXPECT_EQ(destination.m_Override, 0.1f);
    EXPECT_EQ(destination.m_CloseOpen, 0.2f);
    EXPECT_EQ(destination.m_InOut, 0.3f);
    EXPECT_EQ(destination.m_Grab, 0.4f);

    // The destination still holds values from the copy, so this shows a real reset: zero muscles
    // and an identity transform with w and scale 1.
    InitHandPose(destination);
    EXPECT_EQ(destination.m_Grab, 0.0f);
    EXPECT_EQ(destination.m_DoFArray[5], 0.0f);
    EXPECT_EQ(destination.m_GrabX.q.w, 1.0f);
    EXPECT_EQ(destination.m_GrabX.s.x, 1.0f);
}

TEST(HandHelpers, HandPoseTurnsTheMappedFingerBones)
{
    CountingAllocator allocator;
    Skeleton* skeleton = MakeNodeChain(allocator, {1, 2, 3, 4});
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    // An existing turn on node 2 shows later that applying the pose replaces a bone's rotation:
    // multiplied onto this one, its y would not be 0.
    pose->m_X[2].q = RotationAbout(1, 0, 0, 0.3f);
    SkeletonPose* untouched = CreateSkeletonPose(*skeleton, allocator);
    CopySkeletonPose(*pose, *untouched);

    HandPose hand;
    for (uint32_t i = 0; i < kHandMuscleCount; ++i)
        hand.m_DoFArray[i] = 0.1f * static_cast<float>(i + 1);
    Hand none;
    ApplyHandPoseToBones(none.m_HandBoneIndex, *skeleton, hand, *pose);
    EXPECT_EQ(std::memcmp(pose->m_X.Get(), untouched->m_X.Get(), sizeof(xform) * 4), 0) << "no mapped bone, no change";

    // Nodes without axes: the rotation is normalise(x, y, z, 1) of the triple.
    Hand thumb;
    // Slots 0 to 2 are the three thumb bones from proximal to distal, mapped to nodes 1 to 3.
    thumb.m_HandBoneIndex[0] = 1;
    thumb.m_HandBoneIndex[1] = 2;
    thumb.m_HandBoneIndex[2] = 3;
    ApplyHandPoseToBones(thumb.m_HandBoneIndex, *skeleton, hand, *pose);
    const auto expected = [](float y, float z) { return blobmath::Normalize(float4(0.0f, y, z, 1.0f)); };
    xform proximal, intermediate, distal;
    // The muscles are 0.1, 0.2, 0.3 and 0.4. The proximal bone takes the spread 0.2 as y and the
    // stretch 0.1 as z, so its y is 0.2 / sqrt(1.05), about 0.195; the other two bones take only a
    // stretch, 0.3 and 0.4.
    proximal.q = expected(hand.m_DoFArray[1], hand.m_DoFArray[0]);
    intermediate.q = expected(0.0f, hand.m_DoFArray[2]);
    distal.q = expected(0.0f, hand.m_DoFArray[3]);
    ExpectXformNear(pose->m_X[1], XformMul(xform(), proximal));
    EXPECT_NEAR(pose->m_X[1].q.y, proximal.q.y, 1e-6f);
    EXPECT_GT(pose->m_X[1].q.y, 0.0f) << "the thumb's proximal bone takes the spread";
    EXPECT_EQ(pose->m_X[2].q.y, 0.0f);
    EXPECT_EQ(pose->m_X[3].q.y, 0.0f);
    EXPECT_NEAR(pose->m_X[2].q.z, intermediate.q.z, 1e-6f);
    EXPECT_NEAR(pose->m_X[3].q.z, distal.q.z, 1e-6f);
    // Node 0 is mapped to no finger bone and keeps its transform.
    ExpectXformNear(pose->m_X[0], untouched->m_X[0]);
}
