/*
 * Checks the constant tables of the human body against spot values: which bone a translation DoF
 * moves, bone masses and parents, names and goal rotations. The sub-tree masses are also
 * recomputed from the parent table, so the two ways of describing the hierarchy must agree.
 */
#include <bit>
#include <cstdint>

#include <gtest/gtest.h>

#include "Runtime/Animation/Humanoid/HumanTables.h"

using namespace gestalo;
using namespace gestalo::human;

TEST(HumanTables, TranslationDoFBonesAndOutOfRangeNumbers)
{
    struct Case
    {
        int32_t dof, bone;
    };
    // Valid numbers run from 0 to 20. Both neighbours of that range and the smallest integer must
    // give -1 instead of reading outside the table.
    for (const Case& c : {Case{-1, -1}, Case{0, 7}, Case{4, 11}, Case{5, 1}, Case{20, 19}, Case{21, -1}, Case{INT32_MIN, -1}})
        EXPECT_EQ(GetTDoFBone(c.dof), c.bone) << c.dof;
}

TEST(HumanTables, SubtreeMassesFollowTheHierarchy)
{
    // One entry per bone. The call returns the sum for the given bone and also leaves the sums of
    // the bones below it here, which is why entries 10 and 12 can be read after asking for bone 9.
    float values[25] = {};
    EXPECT_FLOAT_EQ(SumHumanBoneSubtreeMass(9, values), 26.0f);
    EXPECT_FLOAT_EQ(values[10], 5.0f) << "neck, head, eyes and jaw";
    EXPECT_FLOAT_EQ(values[12], 4.5f) << "one arm chain with its shoulder";
    EXPECT_FLOAT_EQ(SumHumanBoneSubtreeMass(0, values), 82.5f);
    EXPECT_FLOAT_EQ(values[1], 15.0f) << "upper leg, lower leg, foot, toes";
    EXPECT_FLOAT_EQ(values[24], 0.0f);
    EXPECT_FLOAT_EQ(SumHumanBoneSubtreeMass(20, values), 0.2f);

    // Every bone's sub-tree holds exactly the bones whose parent chain
    // reaches it.
    for (int32_t bone = 0; bone < 25; ++bone)
    {
        float expected = 0.0f;
        for (int32_t other = 0; other < 25; ++other)
            for (int32_t b = other; b >= 0; b = GetHumanBoneParent(b))
                if (b == bone)
                    expected += GetHumanBoneMass(other);
        EXPECT_NEAR(SumHumanBoneSubtreeMass(bone, values), expected, 1e-4f) << GetHumanBoneName(bone);
    }
}

TEST(HumanTables, NamesAndGoalRotations)
{
    EXPECT_STREQ(GetHumanBoneName(0), "Hips");
    EXPECT_STREQ(GetHumanBoneName(9), "UpperChest");
    EXPECT_STREQ(GetHumanBoneName(24), "Jaw");
    EXPECT_STREQ(GetMuscleName(0), "Spine Front-Back");
    EXPECT_STREQ(GetMuscleName(54), "Right Hand In-Out");
    EXPECT_STREQ(GetFingerName(4), "Little");
    EXPECT_STREQ(GetFingerMuscleName(1), "Spread");
    EXPECT_EQ(GetHumanBoneParent(0), -1);
    EXPECT_EQ(GetHumanBoneParent(22), 11);
    const float4 leftHand = GetGoalAxesRotation(2);
    // Compares bits, so the table must hold exactly this float and not merely a close one.
    EXPECT_EQ(std::bit_cast<uint32_t>(leftHand.x), 0x3F3504F7u);
    EXPECT_EQ(leftHand.y, 0.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(GetGoalAxesRotation(3).w), 0x3F3504F7u);
    EXPECT_EQ(GetGoalAxesRotation(1).y, -0.5f);
    EXPECT_EQ(GetGoalAxesRotation(0).w, 0.5f);
}
