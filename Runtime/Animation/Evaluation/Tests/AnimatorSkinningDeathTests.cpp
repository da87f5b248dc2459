/*
 * Checks that RunSkinMatrixJob stops the process when its output is not 16-byte aligned. The whole
 * scene is built inside the function that dies, so it exists in the death test's child process and
 * needs no teardown. The log is routed to standard error just before the job runs, since the
 * parent matches the message there.
 */
#include <csignal>
#include <cstdarg>
#include <cstdio>

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Evaluation/AnimatorSkinning.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshAnimation.h"
#include "Runtime/Logging/LogHooks.h"

namespace
{
using namespace gestalo;

// Death tests see the child's standard error only.
bool StderrHook(void*, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return true;
}

// An Animator with a two-node avatar pose, skinned into an output that is
// not 16-byte aligned.
void SkinIntoAMisalignedOutput()
{
    EnsureAnimationClassesForTests();
    CreateDirectorManager();
    CreateAnimationBindingCache();
    GameObject& figure = MakeTestGameObject("Figure", false);
    Animator& animator = AddTestComponent<Animator>(figure);
    animator.SetHasTransformHierarchy(false);
    Avatar* asset = CreateObjectFromCode<Avatar>();
    memory::ChainedAllocator& allocator = asset->GetAllocator();
    AvatarConstant* avatar = NewBlobRecord<AvatarConstant>(allocator);
    Skeleton* skeleton = NewBlobRecord<Skeleton>(allocator);
    BlobArrayResize(skeleton->m_Node, skeleton->m_Count, allocator, 2);
    uint32_t ids = 0;
    // The count goes to a local because m_Count was already set by the node array.
    BlobArrayResize4(skeleton->m_ID, ids, allocator, 2);
    skeleton->m_Node[1].m_ParentId = 0;
    avatar->m_AvatarSkeleton.Set(skeleton);
    avatar->m_DefaultPose.Set(CreateSkeletonPose(*skeleton, allocator));
    asset->SetConstant(avatar, 0);
    animator.SetAvatarReference(PPtr<Avatar>(asset));
    figure.Activate();
    animator.BindAll();

    // The 16 spare bytes keep both matrices inside the buffer once the output is shifted by 4.
    alignas(16) unsigned char storage[sizeof(Matrix4x4f) * 2 + 16];
    const uint16_t bones[1] = {1};
    SkinMatrixJob job;
    job.animator = &animator;
    job.boneIndices = bones;
    job.boneCount = 1;
    // Four bytes past a 16-byte boundary: still aligned for a float, but not for the job.
    job.output = reinterpret_cast<Matrix4x4f*>(storage + 4);
    SetConsoleHook(StderrHook, nullptr);
    SetStackTraceLogType(kLogTypeError, kStackTraceLogNone);
    RunSkinMatrixJob(&job);
}

TEST(AnimatorSkinningDeathTest, AMisalignedOutputStopsTheProcessWithTheAlignmentError)
{
    // Needs both the signal and the message: a normal return, an ordinary exit or another signal
    // fails the test too.
    EXPECT_EXIT(SkinIntoAMisalignedOutput(), ::testing::KilledBySignal(SIGTRAP), "Skin matrices must be 16-byte aligned");
}
} // namespace
