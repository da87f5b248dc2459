/*
 * Skins a figure that has an Animator and a skinned mesh but no bone transforms, and compares the
 * result with values worked out here from its avatar. The avatar's default pose is multiplied down
 * the skeleton into one pose per node below the figure. Those poses serve twice: inverted as the
 * mesh's bind poses, and moved by the figure's position as the expected world matrices. The
 * animation services have to be in place before the avatar and the components are made, and they
 * are removed after the objects that use them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Evaluation/AnimatorSkinning.h"
#include "Runtime/Animation/GestaloAnimation.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshAnimation.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Tools/BundleMaker/Kinds/AvatarKind/FigureAvatar.h"

namespace
{
using namespace gestalo;

// The mannequin as an Animator without a transform hierarchy sees it: the
// figure's root object alone, its generic avatar, and a skinned mesh on the
// root whose bones are the avatar's nodes below the root, bound at rest, with
// no bone transforms.
TEST(FigureSkinningTest, ASkinnedMannequinWithoutBoneTransformsIsSkinnedFromItsAnimatorsPose)
{
    EnsureAnimationClassesForTests();
    if (GetDirectorManagerPtr() == nullptr)
        CreateDirectorManager();
    // The cache is created, and destroyed at the end, only if none exists yet, so one that was
    // there before the test is left alone.
    const bool ownsCache = GetAnimationBindingCache() == nullptr;
    if (ownsCache)
        CreateAnimationBindingCache();
    // Declared before the interface and the skinning are installed, so these scopes end after the
    // explicit removal at the bottom of the test.
    Seam<SkinnedMeshAnimation>::ScopedOverride keepSkinning;
    Seam<SkinnedMeshDeformation>::ScopedOverride keepDeformation;
    Seam<IAnimationInterface>::ScopedOverride keepInterface;
    Seam<GestaloAnimation>::ScopedOverride keepModule(nullptr);
    CreateAnimationInterface();
    InstallAnimatorSkinning();

    Avatar* avatar = MakeFigureAvatar("Generic", "Mannequin", false);
    ASSERT_NE(avatar->GetConstant(), nullptr);
    const Skeleton& skeleton = *avatar->GetConstant()->m_AvatarSkeleton;
    const SkeletonPose& rest = *avatar->GetConstant()->m_DefaultPose;
    // The skeleton must hold more than a root for the test to mean anything, and a count above
    // zero keeps the unsigned subtraction below from wrapping.
    ASSERT_GT(skeleton.m_Count, 10u);
    // Node 0, the root, is not a bone of the mesh, so bone i is node i + 1 in the rest of the
    // test.
    const uint32_t bones = skeleton.m_Count - 1;

    // Bind poses: the inverse of each bone's rest pose below the root.
    std::vector<xform> global(skeleton.m_Count);
    std::vector<uint32_t> hashes;
    std::vector<Matrix4x4f> binds;
    for (uint32_t node = 0; node < skeleton.m_Count; ++node)
    {
        const int32_t parent = skeleton.m_Node[node].m_ParentId;
        // Reads the parent's entry while the array is still being filled, so a parent must come
        // before its children. A negative parent id marks a node whose local pose is already its
        // global one.
        global[node] = parent >= 0 ? XformMul(global[static_cast<uint32_t>(parent)], rest.m_X[node]) : rest.m_X[node];
        if (node == 0)
            continue;
        Matrix4x4f pose;
        pose.SetTRS(Vector3f(global[node].t.x, global[node].t.y, global[node].t.z),
                    Quaternionf(global[node].q.x, global[node].q.y, global[node].q.z, global[node].q.w),
                    Vector3f(global[node].s.x, global[node].s.y, global[node].s.z));
        Matrix4x4f inverse;
        ASSERT_TRUE(Matrix4x4f::InvertAffine(pose, inverse));
        binds.push_back(inverse);
        // Pushed in step with the bind poses so that both arrays describe the same node at the
        // same index. The test gives the mesh no other link to the avatar's nodes.
        hashes.push_back(skeleton.m_ID[node]);
    }
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    mesh->SetName("Mannequin");
    mesh->SetBoneNameHashes(hashes.data(), bones);
    mesh->SetBindPoses(binds.data(), bones);

    GameObject& figure = MakeTestGameObject("Mannequin", false);
    Animator& animator = AddTestComponent<Animator>(figure);
    animator.SetHasTransformHierarchy(false);
    animator.SetAvatarReference(PPtr<Avatar>(avatar));
    SkinnedMeshRenderer& renderer = AddTestComponent<SkinnedMeshRenderer>(figure);
    renderer.SetMesh(mesh);
    figure.Activate();
    // Off the origin on purpose: skin matrices that still held the figure's placement would fail
    // the identity check, and the world matrices get an offset to show.
    figure.GetTransform().SetPosition(Vector3f(3.0f, 0.0f, -2.0f));
    ASSERT_TRUE(renderer.GetBones().empty());

    // At rest every skin matrix is the identity, wherever the figure stands.
    // Engine arrays are 16-byte aligned, as skin matrices must be.
    dynamic_array<Matrix4x4f> skin(bones, kMemTempAlloc);
    JobFence fence;
    ASSERT_TRUE(SkinnedMeshRenderer::CalculateSkinMatrices(renderer, fence, skin.data(), static_cast<int32_t>(bones), nullptr));
    SyncFence(fence);
    // The test never hands the Animator to the renderer, so this shows that the renderer found it
    // by itself.
    EXPECT_EQ(renderer.GetBoundAnimator(), &animator);
    EXPECT_EQ(renderer.GetAnimatorRootIndex(), 0) << "the renderer on the Animator's own object";
    for (uint32_t i = 0; i < bones; ++i)
        for (int e = 0; e < 16; ++e)
            ASSERT_NEAR(skin[i].m_Data[e], Matrix4x4f::identity.m_Data[e], 1e-4f) << "bone " << i << " element " << e;

    // The bones' world matrices are the pose placed at the Animator.
    std::vector<Matrix4x4f> world(bones);
    ASSERT_TRUE(
        GetSkinnedMeshAnimation().CalculateBoneWorldMatrices(animator, renderer.GetAnimatorBoneMap().data(), bones, 0, world.data()));
    for (uint32_t i = 0; i < bones; ++i)
    {
        // The figure is moved but not turned or scaled, so adding its position is enough: a node
        // at (0, 1, 0) is expected at (3, 1, -2).
        const xform& x = global[i + 1];
        EXPECT_NEAR(world[i].GetPosition().x, x.t.x + 3.0f, 1e-4f) << i;
        EXPECT_NEAR(world[i].GetPosition().y, x.t.y, 1e-4f) << i;
        EXPECT_NEAR(world[i].GetPosition().z, x.t.z - 2.0f, 1e-4f) << i;
    }

    LogCapture quiet;
    // Users go before what they use: the renderer lets go of the Animator, the figure is
    // destroyed, and only then are the mesh and the avatar deleted.
    renderer.UnbindAnimator();
    DestroyObjectChecked(&figure);
    GetDirectorManagerPtr()->FlushCommands();
    Object::DeleteInstance(mesh);
    Object::DeleteInstance(avatar);
    RemoveAnimatorSkinning();
    DestroyAnimationInterface();
    if (ownsCache)
        DestroyAnimationBindingCache();
}
} // namespace
