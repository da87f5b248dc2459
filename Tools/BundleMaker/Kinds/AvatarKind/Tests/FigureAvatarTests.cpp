#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "App/Shared/BipedFigure.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Humanoid/AvatarConstantCheck.h"
#include "Runtime/Animation/Humanoid/HumanTables.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Utilities/Crc32.h"
#include "Tools/BundleMaker/Kinds/AvatarKind/FigureAvatar.h"

using namespace gestalo;

namespace
{
class FigureAvatarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        static const bool registered = []
        {
            RegisterObjectModelClasses();
            RegisterClass_Avatar("Animation");
            InitializeTypeRegistry();
            return true;
        }();
        (void)registered;
    }
    void TearDown() override
    {
        for (Avatar* avatar : m_Avatars)
            Object::DeleteInstance(avatar);
    }
    const AvatarConstant& Make(bool humanoid)
    {
        m_Avatars.push_back(MakeFigureAvatar(humanoid ? "Humanoid" : "Generic", "Mannequin", humanoid));
        EXPECT_NE(m_Avatars.back()->GetConstant(), nullptr);
        return *m_Avatars.back()->GetConstant();
    }
    std::vector<Avatar*> m_Avatars;
};

int32_t NodeOfBone(const AvatarConstant& constant, const char* bone)
{
    for (uint32_t i = 0; i < constant.m_AvatarSkeleton->m_Count; ++i)
        if (constant.m_SkeletonNameIDArray[i] == ComputeCrc32(bone, std::strlen(bone)))
            return static_cast<int32_t>(i);
    return -1;
}
} // namespace

TEST_F(FigureAvatarTest, EveryFigureBoneButTheHolderIsADistinctBodyBone)
{
    std::set<int32_t> humanBones;
    for (const BipedFigure::Bone& bone : BipedFigure::kBones)
    {
        const int32_t human = FigureAvatar::GetHumanBoneOfFigureBone(bone.name);
        if (std::strcmp(bone.name, "Root") == 0)
        {
            EXPECT_EQ(human, -1);
            continue;
        }
        ASSERT_GE(human, 0) << bone.name;
        ASSERT_LT(human, 25) << bone.name;
        EXPECT_TRUE(humanBones.insert(human).second) << bone.name;
    }
    // The names agree where the figure uses the body bone's own name.
    EXPECT_STREQ(human::GetHumanBoneName(FigureAvatar::GetHumanBoneOfFigureBone("LeftUpperArm")), "LeftUpperArm");
    EXPECT_STREQ(human::GetHumanBoneName(FigureAvatar::GetHumanBoneOfFigureBone("Pelvis")), "Hips");
    EXPECT_STREQ(human::GetHumanBoneName(FigureAvatar::GetHumanBoneOfFigureBone("RightForearm")), "RightLowerArm");
    EXPECT_EQ(FigureAvatar::GetHumanBoneOfFigureBone("UpperChest"), -1);
}

TEST_F(FigureAvatarTest, TheSkeletonIsTheRootAndEveryBoneDepthFirstWithPathIdentifiers)
{
    const AvatarConstant& constant = Make(false);
    const Skeleton& skeleton = *constant.m_AvatarSkeleton;
    ASSERT_EQ(skeleton.m_Count, BipedFigure::kBoneCount + 1);
    EXPECT_EQ(skeleton.m_ID[0], 0u);
    EXPECT_EQ(skeleton.m_Node[0].m_ParentId, -1);
    EXPECT_EQ(constant.m_SkeletonNameIDArray[0], ComputeCrc32("Mannequin", 9));
    const std::string pelvis = "Root/Pelvis";
    EXPECT_EQ(skeleton.m_ID[2], ComputeCrc32(pelvis.data(), pelvis.size()));
    // Depth first: the left leg's three bones follow the pelvis.
    EXPECT_EQ(NodeOfBone(constant, "LeftFoot"), 5);
    EXPECT_EQ(NodeOfBone(constant, "RightUpperLeg"), 6);
    const int32_t head = NodeOfBone(constant, "Head");
    EXPECT_EQ(skeleton.m_Node[head].m_ParentId, NodeOfBone(constant, "Neck"));
    EXPECT_FLOAT_EQ(constant.m_DefaultPose->m_X[head].t.y, 0.10f);
    EXPECT_FALSE(constant.IsHuman());
    EXPECT_EQ(CheckAvatarConstant(constant), nullptr);
}

TEST_F(FigureAvatarTest, TheHumanMapsTheFigureBonesWithAxesFromTheirJointLimits)
{
    const AvatarConstant& constant = Make(true);
    ASSERT_TRUE(constant.IsHuman());
    EXPECT_EQ(CheckAvatarConstant(constant), nullptr);
    const Human& human = *constant.m_Human;
    const Skeleton& skeleton = *human.m_Skeleton;
    EXPECT_EQ(human.m_HumanBoneIndex[0], NodeOfBone(constant, "Pelvis"));
    EXPECT_EQ(human.m_HumanBoneIndex[9], -1) << "no upper chest";
    EXPECT_EQ(human.m_HumanBoneIndex[24], -1) << "no jaw";
    EXPECT_FALSE(human.m_HasLeftHand);
    EXPECT_EQ(skeleton.m_AxesCount, BipedFigure::kBoneCount - 1);
    // Same nodes as the avatar skeleton: the human map is the identity.
    for (uint32_t i = 0; i < constant.m_HumanSkeletonIndexCount; ++i)
        EXPECT_EQ(constant.m_HumanSkeletonIndexArray[i], static_cast<int32_t>(i));

    const float radians = 3.14159265f / 180.0f;
    struct Case
    {
        const char* bone;
        float min[3];
        float max[3];
        float length;
    } cases[] = {
        {"LeftLowerLeg", {-150 * radians, 0, 0}, {0, 0, 0}, std::sqrt(0.40f * 0.40f + 0.02f * 0.02f)},
        {"Spine", {-30 * radians, -30 * radians, -30 * radians}, {30 * radians, 30 * radians, 30 * radians}, 0.25f},
        {"Head",
         {-40 * radians, -60 * radians, -40 * radians},
         {40 * radians, 60 * radians, 40 * radians},
         std::sqrt(0.03f * 0.03f + 0.07f * 0.07f + 0.08f * 0.08f)},
        {"LeftHand", {1, 1, 1}, {-1, -1, -1}, 0.03f},
    };
    for (const Case& c : cases)
    {
        const int32_t node = NodeOfBone(constant, c.bone);
        ASSERT_GE(skeleton.m_Node[node].m_AxesId, 0) << c.bone;
        const Axes& axes = skeleton.m_AxesArray[skeleton.m_Node[node].m_AxesId];
        const float min[3] = {axes.m_Limit.m_Min.x, axes.m_Limit.m_Min.y, axes.m_Limit.m_Min.z};
        const float max[3] = {axes.m_Limit.m_Max.x, axes.m_Limit.m_Max.y, axes.m_Limit.m_Max.z};
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(min[k], c.min[k], 1e-5f) << c.bone << " " << k;
            EXPECT_NEAR(max[k], c.max[k], 1e-5f) << c.bone << " " << k;
        }
        EXPECT_NEAR(axes.m_Length, c.length, 1e-5f) << c.bone;
        EXPECT_EQ(axes.m_PreQ.w, 1.0f) << "the rest rotations are the identity";
    }
    EXPECT_EQ(skeleton.m_Node[0].m_AxesId, -1) << "the root object";
}
