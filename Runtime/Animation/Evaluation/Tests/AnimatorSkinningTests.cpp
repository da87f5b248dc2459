/*
 * Runs RunSkinMatrixJob on a small hand-made pose and compares the matrices with values worked out
 * by hand. The fixture builds the figure, GiveAvatar adds the pose, and Job fills a record that
 * writes into m_Out. Most tests call the job directly, while the last one reaches it through a
 * SkinnedMeshRenderer and the installed skinning entry. A test that skips GiveAvatar gets the path
 * without a pose.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Component/Animator.h"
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
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshAnimation.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/Crc32.h"

namespace animator_skinning_tests
{
using namespace gestalo;

// Hashes the text without its terminating zero. Bones are named by their path below the skeleton
// root, such as "Hips/Spine".
uint32_t NameHash(const char* text)
{
    return ComputeCrc32(text, std::strlen(text));
}

// The text the log is searched for, so it has to follow the wording of the job's error.
constexpr const char* kNoPose = "no animated pose. thread failure.";

// An Animator without a transform hierarchy whose avatar skeleton is the
// root, "Hips" at (1, 2, 0) turned 90 degrees about z with scale 3, and
// "Hips/Spine" 0.5 above it with scale 2.
class AnimatorSkinningTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_World.SetUp();
        m_Figure = &MakeTestGameObject("Figure", false);
        m_Animator = &AddTestComponent<Animator>(*m_Figure);
        m_Animator->SetHasTransformHierarchy(false);
        m_Figure->Activate();
        // Zeros tell an output the job never touched from an identity matrix, whose first element
        // is 1.
        for (Matrix4x4f& matrix : m_Out)
            matrix.SetZero();
    }
    void TearDown() override
    {
        // Keeps messages logged during the teardown out of the test's output.
        LogCapture quiet;
        // The figure goes before the mesh and the avatar that its components refer to, and the
        // world goes last because the director manager is still used here.
        DestroyObjectChecked(m_Figure);
        GetDirectorManagerPtr()->FlushCommands();
        if (m_Mesh != nullptr)
            Object::DeleteInstance(m_Mesh);
        if (m_Asset != nullptr)
            Object::DeleteInstance(m_Asset);
        m_World.TearDown();
    }
    // Builds the avatar the class comment describes and binds it. Pose index 0 is the skeleton
    // root, 1 the hips and 2 the spine; these are the numbers used as bone and root indices in the
    // tests. The fixture keeps the asset and deletes it in TearDown.
    void GiveAvatar()
    {
        m_Asset = CreateObjectFromCode<Avatar>();
        m_Asset->SetName("Rig");
        memory::ChainedAllocator& allocator = m_Asset->GetAllocator();
        AvatarConstant* avatar = NewBlobRecord<AvatarConstant>(allocator);
        Skeleton* skeleton = animatortest::MakeHipsSpineSkeleton(allocator);
        avatar->m_AvatarSkeleton.Set(skeleton);
        SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
        const float half = std::sqrt(0.5f);
        pose->m_X[1].t = float3(1.0f, 2.0f, 0.0f);
        // Sine and cosine of 45 degrees on z and w: a turn of 90 degrees about z.
        pose->m_X[1].q = float4(0.0f, 0.0f, half, half);
        pose->m_X[1].s = float3(3.0f, 3.0f, 3.0f);
        pose->m_X[2].t = float3(0.0f, 0.5f, 0.0f);
        pose->m_X[2].s = float3(2.0f, 2.0f, 2.0f);
        avatar->m_DefaultPose.Set(pose);
        m_Asset->SetConstant(avatar, 0);
        m_Animator->SetAvatarReference(PPtr<Avatar>(m_Asset));
        // Comes after the avatar is complete and set, since the pose is taken from it.
        m_Animator->BindAll();
    }
    // The record points at the caller's bone array and at m_Out, so both must outlive the run, and
    // count may not exceed the three matrices there. Mesh data, direct mode and ownership keep
    // their defaults until a test sets them.
    SkinMatrixJob Job(const uint16_t* bones, int32_t count, int32_t root)
    {
        SkinMatrixJob job;
        job.animator = m_Animator;
        job.boneIndices = bones;
        job.rootIndex = root;
        job.boneCount = count;
        job.animatorTransform = m_Figure->GetTransform().GetTransformAccess();
        job.output = m_Out;
        return job;
    }
    static void ExpectMatrix(const Matrix4x4f& actual, const Matrix4x4f& expected, const char* what)
    {
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " element " << i;
    }
    static Matrix4x4f Scale(float s)
    {
        Matrix4x4f m;
        m.SetScale(Vector3f(s, s, s));
        return m;
    }

    GameObject* m_Figure = nullptr;
    Animator* m_Animator = nullptr;
    Avatar* m_Asset = nullptr;
    Mesh* m_Mesh = nullptr;
    animatortest::AnimatorTestWorld m_World;
    // Aligned because the job stops the process on an output that is not 16-byte aligned. No test
    // asks for more than two matrices, so the third shows a write past the end.
    alignas(16) Matrix4x4f m_Out[3];
};

TEST_F(AnimatorSkinningTest, AnAnimatorWithoutAPoseGivesIdentityMatricesAndOneErrorPerRun)
{
    const uint16_t bones[2] = {1, 2};
    LogCapture log;
    SkinMatrixJob job = Job(bones, 2, 0);
    RunSkinMatrixJob(&job);
    ExpectMatrix(m_Out[0], Matrix4x4f::identity, "no avatar");
    ExpectMatrix(m_Out[1], Matrix4x4f::identity, "no avatar");
    EXPECT_EQ(m_Out[2].m_Data[0], 0.0f) << "only bone-count matrices";
    // A GameObject in place of the Animator must end on the same path as a missing pose.
    job.animator = m_Figure;
    RunSkinMatrixJob(&job);
    // Two runs of two bones give two errors, not four: the error is per run and not per bone.
    EXPECT_EQ(log.Count(kLogTypeError, kNoPose), 2u);
}

TEST_F(AnimatorSkinningTest, BoneCountZeroWritesNothingAndAnOwnedRecordStillLetsGoOfItsMeshData)
{
    GiveAvatar();
    m_Mesh = CreateObjectFromCode<Mesh>();
    // The second pass has no animator, so the early way out must drop the mesh data as well.
    for (const bool withPose : {true, false})
    {
        LogCapture log;
        // The record is on the heap because ownsRecord hands it to the run. The test therefore
        // neither frees the block nor touches job after RunSkinMatrixJob.
        void* block = AllocateMemory(sizeof(SkinMatrixJob), alignof(SkinMatrixJob), kMemTempJobAlloc, 0, __FILE__, __LINE__);
        SkinMatrixJob* job = new (block) SkinMatrixJob(Job(nullptr, 0, 0));
        if (!withPose)
            job->animator = nullptr;
        // Takes the count from 1 to 2, and the run has to bring it back to 1.
        job->meshData = m_Mesh->AcquireSharedMeshData();
        job->ownsRecord = true;
        ASSERT_EQ(m_Mesh->GetSharedMeshData().GetRefCount(), 2);
        RunSkinMatrixJob(job);
        EXPECT_EQ(m_Mesh->GetSharedMeshData().GetRefCount(), 1) << withPose;
        EXPECT_EQ(m_Out[0].m_Data[0], 0.0f) << withPose;
        // The missing pose is reported even when there are no bones to write.
        EXPECT_EQ(log.Count(kLogTypeError, kNoPose), withPose ? 0u : 1u);
    }
}

TEST_F(AnimatorSkinningTest, MatricesAreInTheRootsSpaceWithItsScaleAndTheBindPoses)
{
    GiveAvatar();
    // The root bone itself: no rotation and no offset left, the root's scale
    // stays; the spine 0.5 x 3 above it with both scales.
    const uint16_t bones[3] = {1, 2, 0};
    SkinMatrixJob job = Job(bones, 2, 1);
    RunSkinMatrixJob(&job);
    ExpectMatrix(m_Out[0], Scale(3.0f), "the root bone");
    Matrix4x4f spine;
    // Offset 0.5 x 3 = 1.5 and scale 3 x 2 = 6. The hips' quarter turn is gone because the result
    // is relative to the hips.
    spine.SetTRS(Vector3f(0.0f, 1.5f, 0.0f), Quaternionf::identity(), Vector3f(6.0f, 6.0f, 6.0f));
    ExpectMatrix(m_Out[1], spine, "the spine");

    // With the mesh's bind poses: one per bone, after the pose.
    m_Mesh = CreateObjectFromCode<Mesh>();
    Matrix4x4f binds[2];
    // The bind pose acts on the vertex first, so its offset of 1 is scaled by the root bone to 3.
    // In the reverse order it would stay 1.
    binds[0].SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
    binds[1].SetIdentity();
    m_Mesh->SetBindPoses(binds, 2);
    job.meshData = m_Mesh->AcquireSharedMeshData();
    RunSkinMatrixJob(&job);
    // This record is not an owned one, so the reference taken above is given back here.
    job.meshData->Release();
    Matrix4x4f bound;
    bound.SetTRS(Vector3f(3.0f, 0.0f, 0.0f), Quaternionf::identity(), Vector3f(3.0f, 3.0f, 3.0f));
    ExpectMatrix(m_Out[0], bound, "the root bone with its bind pose");
    ExpectMatrix(m_Out[1], spine, "the spine with the identity");

    // Root 0: the Animator's own space.
    job = Job(bones, 1, 0);
    // The record was filled afresh, so the released mesh data is no longer in it. Now the hips
    // keep their own offset and turn.
    RunSkinMatrixJob(&job);
    Matrix4x4f hips;
    hips.SetTRS(Vector3f(1.0f, 2.0f, 0.0f), Quaternionf(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)), Vector3f(3.0f, 3.0f, 3.0f));
    ExpectMatrix(m_Out[0], hips, "below the skeleton root");
}

TEST_F(AnimatorSkinningTest, DirectMatricesAreThePoseWithItsScale)
{
    GiveAvatar();
    const uint16_t bones[2] = {2, 0};
    SkinMatrixJob job = Job(bones, 2, 1);
    // The record still names the hips as root, but direct mode gives the Animator's space.
    // Relative to the hips the spine would be at (0, 1.5, 0) without a turn.
    job.direct = true;
    RunSkinMatrixJob(&job);
    const float half = std::sqrt(0.5f);
    Matrix4x4f spine;
    // 0.5 x 3 up the hips' turned y axis (world -x) from (1, 2, 0).
    spine.SetTRS(Vector3f(-0.5f, 2.0f, 0.0f), Quaternionf(0.0f, 0.0f, half, half), Vector3f(6.0f, 6.0f, 6.0f));
    ExpectMatrix(m_Out[0], spine, "the spine in the Animator's space");
    ExpectMatrix(m_Out[1], Matrix4x4f::identity, "the skeleton root");
    // The bottom row must be exactly (0, 0, 0, 1), with no tolerance.
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(m_Out[0].Get(3, column), column == 3 ? 1.0f : 0.0f);
}

TEST_F(AnimatorSkinningTest, ASkinnedMeshWithoutBonesIsSkinnedFromItsAnimatorsPose)
{
    // The overrides put the previous global entries back at the end of the scope, so installing
    // the skinning here does not reach other tests.
    Seam<SkinnedMeshAnimation>::ScopedOverride keepSkinning;
    Seam<SkinnedMeshDeformation>::ScopedOverride keepDeformation;
    Seam<IAnimationInterface>::ScopedOverride keepInterface;
    Seam<GestaloAnimation>::ScopedOverride keepModule(nullptr);
    CreateAnimationInterface();
    InstallAnimatorSkinning();
    ASSERT_NE(GetSkinnedMeshDeformation().runSkinMatrixJob, nullptr);
    GiveAvatar();

    m_Mesh = CreateObjectFromCode<Mesh>();
    // The spine comes first, the reverse of the skeleton's order, so output that followed the
    // skeleton instead of the mesh's hashes would be swapped.
    const uint32_t hashes[2] = {NameHash("Hips/Spine"), NameHash("Hips")};
    m_Mesh->SetBoneNameHashes(hashes, 2);
    m_Mesh->SetRootBoneNameHash(NameHash("Hips"));
    Matrix4x4f binds[2];
    binds[0].SetIdentity();
    binds[1].SetIdentity();
    m_Mesh->SetBindPoses(binds, 2);
    GameObject& body = MakeTestChild(*m_Figure, "Body");
    SkinnedMeshRenderer& renderer = AddTestComponent<SkinnedMeshRenderer>(body);
    renderer.SetMesh(m_Mesh);
    // An empty bone list is what sends the renderer to the Animator's pose.
    ASSERT_TRUE(renderer.GetBones().empty());

    JobFence fence;
    ASSERT_TRUE(SkinnedMeshRenderer::CalculateSkinMatrices(renderer, fence, m_Out, 2, nullptr));
    EXPECT_EQ(m_Animator->GetEvaluationFence(), fence) << "the skinning's fence is stored back into the Animator";
    // The matrices may still be in work until the fence is synced, so m_Out is not read before
    // this.
    SyncFence(fence);
    EXPECT_EQ(renderer.GetBoundAnimator(), m_Animator);
    EXPECT_EQ(renderer.GetAnimatorRootIndex(), 1);
    Matrix4x4f spine;
    spine.SetTRS(Vector3f(0.0f, 1.5f, 0.0f), Quaternionf::identity(), Vector3f(6.0f, 6.0f, 6.0f));
    ExpectMatrix(m_Out[0], spine, "the spine in the root bone's space");
    ExpectMatrix(m_Out[1], Scale(3.0f), "the root bone");
    EXPECT_EQ(m_Mesh->GetSharedMeshData().GetRefCount(), 1) << "the renderer's reference for the call is dropped";

    // The renderer lets go of the Animator before the skinning entry and the interface are
    // removed.
    renderer.UnbindAnimator();
    RemoveAnimatorSkinning();
    EXPECT_EQ(GetSkinnedMeshDeformation().runSkinMatrixJob, nullptr);
    DestroyAnimationInterface();
}
} // namespace animator_skinning_tests
