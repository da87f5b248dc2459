/*
 * Checks how bone ids are mapped to the skeleton nodes of an animator's avatar, how the interface
 * doing it is installed and removed, how skinning reads the avatar's pose, and what the parameter
 * calls answer when an animator has no outputs. The fixture makes an animator without an avatar; a
 * test that needs one calls GiveAvatar, so the steps before that call show the behaviour without
 * it. The two module tests use no fixture and work on the installed interface inside scoped seam
 * overrides, while the mapping tests call their own instance directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Component/AnimatorOperations.h"
#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Evaluation/AnimatorSkinning.h"
#include "Runtime/Animation/GestaloAnimation.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Animation/Tests/AnimatorTestWorld.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshAnimation.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Utilities/Crc32.h"

namespace gestalo_animation_tests
{
using namespace gestalo;

// The terminating null is left out of the checksum. The skeleton ids, the bone requests and the
// parameter ids in these tests go through this one function, so they agree with each other.
uint32_t Hash(const char* text)
{
    return ComputeCrc32(text, std::strlen(text));
}

// An Animator without a transform hierarchy whose avatar "Rig" has the
// skeleton root, "Hips", "Hips/Spine" and a second node with the id of
// "Hips".
class GestaloAnimationTest : public testing::Test
{
protected:
    // The figure is made inactive and activated last, so the animator already knows that it has no
    // transform hierarchy when it becomes active.
    void SetUp() override
    {
        m_World.SetUp();
        m_Figure = &MakeTestGameObject("Figure", false);
        m_Animator = &AddTestComponent<Animator>(*m_Figure);
        m_Animator->SetHasTransformHierarchy(false);
        m_Figure->Activate();
    }
    void TearDown() override
    {
        // Lives until TearDown returns, so messages logged while the objects go away end up in
        // this capture.
        LogCapture quiet;
        // The animator goes before the avatar it refers to, and the director's queued commands are
        // flushed in between, so the avatar is deleted only once that queued work is done. The
        // world comes last because the figure lived in it.
        DestroyObjectChecked(m_Figure);
        GetDirectorManagerPtr()->FlushCommands();
        if (m_Asset != nullptr)
            Object::DeleteInstance(m_Asset);
        m_World.TearDown();
    }
    // Builds the avatar by hand and attaches it last, when it is complete. The avatar record, its
    // skeleton and its pose come from the avatar's own allocator, so TearDown deletes the avatar
    // and nothing else.
    void GiveAvatar()
    {
        m_Asset = CreateObjectFromCode<Avatar>();
        m_Asset->SetName("Rig");
        memory::ChainedAllocator& allocator = m_Asset->GetAllocator();
        AvatarConstant* avatar = NewBlobRecord<AvatarConstant>(allocator);
        Skeleton* skeleton = animatortest::MakeHipsSpineSkeleton(allocator, 1);
        // Node 3 becomes a child of the root with the id that node 1 already has, so a lookup of
        // "Hips" has two candidates.
        skeleton->m_ID[3] = Hash("Hips");
        skeleton->m_Node[3].m_ParentId = 0;
        avatar->m_AvatarSkeleton.Set(skeleton);
        SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
        // These are local offsets. The spine sits at 1.0 + 0.5 = 1.5 above the root; its own scale
        // of 2 does not stretch its own offset, but shows in its matrix.
        pose->m_X[1].t = float3(0.0f, 1.0f, 0.0f);
        pose->m_X[2].t = float3(0.0f, 0.5f, 0.0f);
        pose->m_X[2].s = float3(2.0f, 2.0f, 2.0f);
        avatar->m_DefaultPose.Set(pose);
        m_Asset->SetConstant(avatar, 0);
        m_Animator->SetAvatarReference(PPtr<Avatar>(m_Asset));
    }

    GameObject* m_Figure = nullptr;
    Animator* m_Animator = nullptr;
    Avatar* m_Asset = nullptr;
    GestaloAnimation m_Interface;
    animatortest::AnimatorTestWorld m_World;
};

TEST_F(GestaloAnimationTest, MappingFailsSilentlyWithATransformHierarchyOrWithoutAnAvatar)
{
    const uint32_t hashes[1] = {Hash("Hips")};
    // The value 7 is no node index of this skeleton, which ends at 3, so an entry that still holds
    // 7 was not written.
    uint16_t out[1] = {7};
    LogCapture log;
    EXPECT_FALSE(m_Interface.MapBonesToSkeleton(*m_Animator, hashes, 1, out)) << "no avatar";
    GiveAvatar();
    // The avatar is present by now, so the flag alone accounts for the second refusal.
    m_Animator->SetHasTransformHierarchy(true);
    EXPECT_FALSE(m_Interface.MapBonesToSkeleton(*m_Animator, hashes, 1, out)) << "bones are transforms";
    EXPECT_EQ(out[0], 7u);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(GestaloAnimationTest, BonesTakeTheFirstNodeOfTheirIdAndCountZeroWritesNothing)
{
    GiveAvatar();
    uint16_t out[3] = {7, 7, 7};
    // With a count of zero the null hash pointer is accepted and the call succeeds.
    EXPECT_TRUE(m_Interface.MapBonesToSkeleton(*m_Animator, nullptr, 0, out));
    EXPECT_EQ(out[0], 7u);
    // Results follow the order of the request, not of the skeleton: the spine gives 2, the hips
    // give 1 and id 0 gives the root, node 0.
    const uint32_t hashes[3] = {Hash("Hips/Spine"), Hash("Hips"), 0};
    EXPECT_TRUE(m_Interface.MapBonesToSkeleton(*m_Animator, hashes, 3, out));
    EXPECT_EQ(out[0], 2u);
    EXPECT_EQ(out[1], 1u) << "the lower of two nodes with one id";
    EXPECT_EQ(out[2], 0u);
}

TEST_F(GestaloAnimationTest, AnUnknownBoneStopsTheMappingWithTheAvatarsName)
{
    GiveAvatar();
    const uint32_t hashes[3] = {Hash("Hips"), Hash("Tail"), Hash("Hips/Spine")};
    // The mapping writes as it goes. "Hips" is stored as 1, "Tail" gets the 0xFFFF mark, and the
    // loop ends before "Hips/Spine", so a caller must not use the array after a false result.
    uint16_t out[3] = {7, 7, 7};
    LogCapture log;
    EXPECT_FALSE(m_Interface.MapBonesToSkeleton(*m_Animator, hashes, 3, out));
    EXPECT_EQ(out[0], 1u);
    EXPECT_EQ(out[1], 0xFFFFu);
    EXPECT_EQ(out[2], 7u) << "nothing after the failed entry";
    EXPECT_EQ(log.Count(kLogTypeError,
                        "The input bones do not match the skeleton of the Avatar(Rig).\nPlease check if the Avatar is generated in "
                        "optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer."),
              1u);
}

TEST_F(GestaloAnimationTest, TheFenceIsTheAnimatorsEvaluationFence)
{
    // Addresses are compared, so an equal copy of the fence would not pass.
    EXPECT_EQ(&m_Interface.GetAnimatorFence(*m_Animator), &m_Animator->GetEvaluationFence());
}
TEST(GestaloAnimationInterface, TheModuleInstallsItAsTheAnimationInterfaceAndAnEmptyHolderDestroysNothing)
{
    // Both seams are overridden for the length of the test, so creating and destroying the
    // interface here leaves an installed one alone.
    Seam<IAnimationInterface>::ScopedOverride keepInterface;
    Seam<GestaloAnimation>::ScopedOverride keepModule(nullptr);
    CreateAnimationInterface();
    GestaloAnimation* animation = GetGestaloAnimation();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(Seam<IAnimationInterface>::GetInstalled(), animation);
    // The interface has to start on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(animation) % 16, 0u);
    DestroyAnimationInterface();
    EXPECT_EQ(GetGestaloAnimation(), nullptr);
    EXPECT_EQ(Seam<IAnimationInterface>::GetInstalled(), nullptr);
    // The second call finds the holder empty and must leave it so.
    DestroyAnimationInterface();
    EXPECT_EQ(GetGestaloAnimation(), nullptr);
}
// The module's start-up makes the interface and its shut-down frees it.
TEST(GestaloAnimationInterface, TheModulesStartUpMakesItAndItsShutDownFreesIt)
{
    Seam<IAnimationInterface>::ScopedOverride keepInterface;
    Seam<GestaloAnimation>::ScopedOverride keepModule(nullptr);
    ModuleRegistration registration("Animation");
    // Registering only collects functions. Nothing exists until the test finds the creating
    // function in the list and calls it, and the shut-down function is found and called the same
    // way.
    RegisterAnimationModule(registration);
    const std::vector<ModuleRegistration::Function>& fills = registration.GetSeamFills();
    const auto fill = std::find(fills.begin(), fills.end(), &CreateAnimationInterface);
    ASSERT_NE(fill, fills.end());
    (*fill)();
    ASSERT_NE(GetGestaloAnimation(), nullptr);
    EXPECT_EQ(Seam<IAnimationInterface>::GetInstalled(), GetGestaloAnimation());
    const std::vector<ModuleRegistration::Function>& shutdowns = registration.GetShutdowns();
    const auto shutdown = std::find(shutdowns.begin(), shutdowns.end(), &DestroyAnimationInterface);
    ASSERT_NE(shutdown, shutdowns.end());
    (*shutdown)();
    EXPECT_EQ(GetGestaloAnimation(), nullptr);
}
TEST_F(GestaloAnimationTest, SkinnedMeshesReadTheAvatarPosePlacedAtTheAnimator)
{
    Seam<SkinnedMeshAnimation>::ScopedOverride keep;
    InstallAnimatorSkinning();
    SkinnedMeshAnimation* skinning = InstalledSkinnedMeshAnimation();
    ASSERT_NE(skinning, nullptr);
    GiveAvatar();
    m_Figure->GetTransform().SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    // The spine is asked for first, so out[0] is the spine and out[1] the hips. With the figure at
    // x = 2, the spine lands at (2, 1.5) and the hips at height 1.
    const uint16_t bones[2] = {2, 1};
    Matrix4x4f out[2];
    ASSERT_TRUE(skinning->CalculateBoneWorldMatrices(*m_Animator, bones, 2, 0, out));
    EXPECT_FLOAT_EQ(out[0].GetPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(out[0].GetPosition().y, 1.5f);
    EXPECT_FLOAT_EQ(out[0].Get(0, 0), 2.0f) << "the bone's scale stays";
    EXPECT_FLOAT_EQ(out[1].GetPosition().y, 1.0f);
    // The skeleton has nodes 0 to 3, so 4 is the first index past its end.
    const uint16_t outside[1] = {4};
    EXPECT_FALSE(skinning->CalculateBoneWorldMatrices(*m_Animator, outside, 1, 0, out)) << "a node the skeleton does not have";
    // The bones have no transforms of their own here, so the pose is placed by the figure's own
    // transform hierarchy.
    const TransformAccess source = skinning->GetPoseSource(*m_Animator);
    EXPECT_EQ(source.hierarchy, m_Figure->GetTransform().GetTransformAccess().hierarchy);
    RemoveAnimatorSkinning();
    EXPECT_EQ(InstalledSkinnedMeshAnimation(), nullptr);
}
TEST(AnimatorOperationsTest, ParameterIdsAreTheNamesCrc32AndNoNameIsZero)
{
    EXPECT_EQ(AnimatorOperations::StringToHash(nullptr), 0);
    EXPECT_EQ(AnimatorOperations::StringToHash(""), 0);
    // The parameter id is signed and holds the same 32 bits as the unsigned checksum.
    EXPECT_EQ(AnimatorOperations::StringToHash("Speed"), static_cast<int32_t>(Hash("Speed")));
}

TEST_F(GestaloAnimationTest, ParametersOfAnAnimatorWithoutOutputsReportItAndReadZero)
{
    ASSERT_TRUE(m_Animator->GetOutputs().empty());
    const int32_t id = AnimatorOperations::StringToHash("Speed");
    EXPECT_EQ(AnimatorOperations::SetBoolID(*m_Animator, id, true), 64u);
    EXPECT_EQ(AnimatorOperations::SetFloatID(*m_Animator, id, 1.0f), 64u);
    EXPECT_EQ(AnimatorOperations::SetTriggerID(*m_Animator, id), 64u);
    EXPECT_EQ(AnimatorOperations::ResetTriggerID(*m_Animator, id), 64u);
    // The getters overwrite their output even when they report 64: 5.0 becomes 0 and true becomes
    // false, so a caller is not left with an old value.
    float value = 5.0f;
    EXPECT_EQ(AnimatorOperations::GetFloatID(*m_Animator, id, value), 64u);
    EXPECT_EQ(value, 0.0f);
    bool flag = true;
    EXPECT_EQ(AnimatorOperations::GetBoolID(*m_Animator, id, flag), 64u);
    EXPECT_FALSE(flag);
    EXPECT_FALSE(AnimatorOperations::HasBoundPlayables(*m_Animator));
    EXPECT_FALSE(AnimatorOperations::IsHuman(*m_Animator)) << "no avatar";
    GiveAvatar();
    EXPECT_FALSE(AnimatorOperations::IsHuman(*m_Animator)) << "a generic avatar";
    EXPECT_FALSE(AnimatorOperations::IsInIKPass(*m_Animator));
    // The flag is set by hand to stand for a running IK pass, and cleared again before TearDown
    // destroys the animator.
    m_Animator->SetBusyFlags(0x4);
    EXPECT_TRUE(AnimatorOperations::IsInIKPass(*m_Animator));
    m_Animator->SetBusyFlags(0);
}
} // namespace gestalo_animation_tests
