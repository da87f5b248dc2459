#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/BlobTransfer.h"
#include "Runtime/Animation/Data/HumanPose.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Data/ValueArray.h"
#include "Runtime/Animation/Data/Xform.h"
#include "Runtime/Animation/Humanoid/HumanPoseOps.h"
#include "Runtime/Animation/Humanoid/MotionDelta.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"

// The records an animator keeps beside its read-only avatar constant: the
// input it fills before each evaluation, the avatar's memory kept from frame
// to frame (a blob, so that a recorded frame copies it as one image), the
// workspace of scratch human poses and the output of one evaluation; and the
// smaller output each animation playable keeps. Every record and its parts
// come from the animator's heap allocator handed to each routine.
namespace gestalo
{
// The root and feet motion of one evaluation.
using MotionOutput = MotionDeltaRecord;

struct AvatarEvalInput
{
    float m_DeltaTime = 0.0f;
    // Carried for the animator.
    int32_t m_AnimatorIndex = -1;
    float m_AnimatorWeight = 1.0f;
    // Scales the feet-pivot correction.
    float m_PivotFactor = 1.0f;
    // The foot goal step follows the root's speed.
    bool m_LimitFeetToRootSpeed = false;
    bool m_AnimatorFlagA = false;
    bool m_AnimatorFlagB = false;
    // The foot goal step runs for both feet.
    bool m_StabiliseFeet = false;
    bool m_Reserved = false;
};

struct alignas(16) AvatarEvalMemory
{
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot{0.0f, 0.0f, 0.0f, 0.0f};
    // 0 at the left foot, 1 at the right foot.
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    // Set by the animator once the avatar skeleton pose has been produced.
    bool m_SkeletonPoseReady = false;

    // The first-evaluation flag stays set while value is 0 and clears for
    // good at the first other value.
    static void UpdateFirstEvaluation(AvatarEvalMemory& memory, int32_t value) { memory.m_FirstEval = memory.m_FirstEval && value == 0; }

    static const char* GetTypeString() { return "AvatarMemory"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, m_AvatarX, "m_AvatarX");
        BlobValue(transfer, m_LeftFootX, "m_LeftFootX");
        BlobValue(transfer, m_RightFootX, "m_RightFootX");
        BlobValue(transfer, m_Pivot, "m_Pivot");
        BlobValue(transfer, m_PivotWeight, "m_PivotWeight");
        BlobValue(transfer, m_FirstEval, "m_FirstEval");
        BlobValue(transfer, m_SkeletonPoseReady, "m_SkeletonPoseReady");
        BlobAlign(transfer);
    }
    VELTO_BLOB_TRANSFERS()
};

struct AvatarEvalWorkspace
{
    // Poses of the human skeleton; null for an avatar without one.
    SkeletonPose* m_LocalPose = nullptr;
    SkeletonPose* m_GlobalPose = nullptr;
    SkeletonPose* m_ScratchPose = nullptr;
    // The avatar root for the current frame.
    xform m_BodyX;
    // The goal pass computes the goals' hint positions.
    bool m_ComputeHints = false;
    // The goal pass and the write into the avatar pose run.
    bool m_RunGoalPass = false;
    bool m_AnimatorFlag = false;
};

struct AvatarEvalOutput
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValueMask = nullptr;
    // Local transforms of the avatar skeleton.
    SkeletonPose* m_SkeletonPose = nullptr;
    // One affine transform per avatar node.
    SkeletonMatrixPose* m_GlobalPoseBuffer = nullptr;
    MotionOutput* m_Motion = nullptr;
    // For a human avatar: the two inputs of the goal pass and its result.
    HumanPose* m_HumanPose = nullptr;
    HumanPose* m_HumanPoseBase = nullptr;
    HumanPose* m_HumanPoseGoal = nullptr;
};

struct PlayableEvalOutput
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValueMask = nullptr;
    MotionOutput* m_Motion = nullptr;
    bool m_MotionFlag = false;
    HumanPose* m_HumanPose = nullptr;
    HumanPose* m_HumanPoseBase = nullptr;
    uint32_t m_HumanPoseWord = 0;
};

// Bit 0 of CreatePlayableEvalOutput's options: no second human pose.
constexpr uint32_t kPlayableOutputSingleHumanPose = 1u;

// Creation answers null when the allocator has no room (nothing is kept).
AvatarEvalInput* CreateAvatarEvalInput(RuntimeBaseAllocator& allocator);
void DestroyAvatarEvalInput(AvatarEvalInput* input, RuntimeBaseAllocator& allocator);
// 16-byte aligned.
AvatarEvalMemory* CreateAvatarEvalMemory(RuntimeBaseAllocator& allocator);
void DestroyAvatarEvalMemory(AvatarEvalMemory* memory, RuntimeBaseAllocator& allocator);

// The three poses only for a human constant with an avatar skeleton.
AvatarEvalWorkspace* CreateAvatarEvalWorkspace(const AvatarConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyAvatarEvalWorkspace(AvatarEvalWorkspace* workspace, RuntimeBaseAllocator& allocator);

// Not light: the avatar skeleton pose and the global pose buffer when the
// avatar skeleton has nodes. Light: only the skeleton pose, and only for a
// constant with a human and avatar nodes. Any constant with a human: the
// three human poses.
AvatarEvalOutput* CreateAvatarEvalOutput(const AvatarConstant& constant, bool light, RuntimeBaseAllocator& allocator);
void DestroyAvatarEvalOutput(AvatarEvalOutput* output, RuntimeBaseAllocator& allocator);
// The motion, values and value mask of the value constant; false (with
// nothing attached) when the allocator has no room.
bool AttachEvalValues(AvatarEvalOutput& output, const ValueArrayConstant* valueConstant, RuntimeBaseAllocator& allocator);
void DetachEvalValues(AvatarEvalOutput& output, RuntimeBaseAllocator& allocator);

MotionOutput* CreateMotionOutput(RuntimeBaseAllocator& allocator);
void ResetMotionOutput(MotionOutput& motion);
// The root group (delta, word, root transform) unless byMask is set and the
// mask's root bit is clear; with a mask also each foot group whose bit is
// set; always the pivot factor.
void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool byMask, const HumanPoseMask& mask);

PlayableEvalOutput* CreatePlayableEvalOutput(const ValueArrayConstant* valueConstant, bool withHuman, uint32_t options,
                                             RuntimeBaseAllocator& allocator);
void DestroyPlayableEvalOutput(PlayableEvalOutput* output, RuntimeBaseAllocator& allocator);
void ResetPlayableMotion(PlayableEvalOutput& output);
void ResetPlayableHumanPoses(PlayableEvalOutput& output);
// Values, value mask, motion (by the masks) and, with human, the human poses.
void CopyPlayableEvalOutput(const PlayableEvalOutput& source, PlayableEvalOutput& destination, bool withHuman, bool byMask,
                            const HumanPoseMask& mask);
void CopyPlayableMotion(const PlayableEvalOutput& source, PlayableEvalOutput& destination, bool byMask, const HumanPoseMask& mask);
// The first human pose, and the second when the destination has one; by the
// mask when byMask is set, else whole.
void CopyPlayableHumanPoses(const PlayableEvalOutput& source, PlayableEvalOutput& destination, bool byMask, const HumanPoseMask& mask);
} // namespace gestalo
