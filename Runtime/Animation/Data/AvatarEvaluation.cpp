/*
 * Creates, frees, resets and copies the records that evaluating an avatar works on. A creator with
 * several parts allocates them one by one and, if one fails, hands the partial record to its own
 * destroyer and returns null, so a caller gets a complete record or nothing. That depends on
 * members not yet set being null. A record must go back to the allocator it came from.
 * AvatarEvalOutput receives its motion, values and mask later through AttachEvalValues, while
 * PlayableEvalOutput gets them at creation.
 */
#include "Runtime/Animation/Data/AvatarEvaluation.h"

namespace gestalo
{
namespace
{
// Callers pass null here too, for instance from a workspace made without a human.
void DestroyPose(SkeletonPose* pose, RuntimeBaseAllocator& allocator)
{
    DestroyRecordWithOnePointer(pose, allocator);
}

void DestroyMatrixPose(SkeletonMatrixPose* pose, RuntimeBaseAllocator& allocator)
{
    DestroyRecordWithOnePointer(pose, allocator);
}

// Looser than AvatarConstant::IsHuman, which also asks for a skeleton with a node. A human with an
// empty skeleton therefore gets human poses in the output but no poses in the workspace.
bool HasHuman(const AvatarConstant& constant)
{
    return !constant.m_Human.IsNull();
}

// A missing skeleton counts as zero nodes, so a result above zero also tells the caller that the
// skeleton can be dereferenced.
uint32_t AvatarNodeCount(const AvatarConstant& constant)
{
    return constant.m_AvatarSkeleton.IsNull() ? 0u : constant.m_AvatarSkeleton->m_Count;
}
} // namespace

AvatarEvalInput* CreateAvatarEvalInput(RuntimeBaseAllocator& allocator)
{
    return NewBlobRecord<AvatarEvalInput>(allocator);
}

void DestroyAvatarEvalInput(AvatarEvalInput* input, RuntimeBaseAllocator& allocator)
{
    DeallocateIfSet(allocator, input);
}

AvatarEvalMemory* CreateAvatarEvalMemory(RuntimeBaseAllocator& allocator)
{
    // Stops the build if a change to the members alters the alignment.
    static_assert(alignof(AvatarEvalMemory) == 16, "the avatar memory is 16-byte aligned");
    return NewBlobRecord<AvatarEvalMemory>(allocator);
}

void DestroyAvatarEvalMemory(AvatarEvalMemory* memory, RuntimeBaseAllocator& allocator)
{
    DeallocateIfSet(allocator, memory);
}

// Without a usable human the workspace is still returned, with its three poses null; null as a
// result means a failed allocation.
AvatarEvalWorkspace* CreateAvatarEvalWorkspace(const AvatarConstant& constant, RuntimeBaseAllocator& allocator)
{
    AvatarEvalWorkspace* workspace = NewBlobRecord<AvatarEvalWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    if (constant.IsHuman() && !constant.m_AvatarSkeleton.IsNull())
    {
        // The poses are sized by the human's skeleton, not by the avatar's.
        const Skeleton& skeleton = *constant.m_Human->m_Skeleton;
        workspace->m_LocalPose = CreateSkeletonPose(skeleton, allocator);
        workspace->m_GlobalPose = CreateSkeletonPose(skeleton, allocator);
        workspace->m_ScratchPose = CreateSkeletonPose(skeleton, allocator);
        // One missing pose is enough to give up; the destroyer frees those that were made.
        if (workspace->m_LocalPose == nullptr || workspace->m_GlobalPose == nullptr || workspace->m_ScratchPose == nullptr)
        {
            DestroyAvatarEvalWorkspace(workspace, allocator);
            return nullptr;
        }
    }
    return workspace;
}

void DestroyAvatarEvalWorkspace(AvatarEvalWorkspace* workspace, RuntimeBaseAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroyPose(workspace->m_LocalPose, allocator);
    DestroyPose(workspace->m_GlobalPose, allocator);
    DestroyPose(workspace->m_ScratchPose, allocator);
    allocator.Deallocate(workspace);
}

// The light flag decides which skeleton poses exist. A full output gets the local and the matrix
// pose, a light one the local pose and only with a human, and an avatar without nodes gets
// neither. The three human poses depend on the human alone.
AvatarEvalOutput* CreateAvatarEvalOutput(const AvatarConstant& constant, bool light, RuntimeBaseAllocator& allocator)
{
    AvatarEvalOutput* output = NewBlobRecord<AvatarEvalOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    bool complete = true;
    const uint32_t nodes = AvatarNodeCount(constant);
    if (nodes > 0 && (!light || HasHuman(constant)))
    {
        output->m_SkeletonPose = CreateSkeletonPose(*constant.m_AvatarSkeleton, allocator);
        complete = output->m_SkeletonPose != nullptr;
        // Skipped after a failure, so that a later success cannot overwrite the false in complete.
        if (!light && complete)
        {
            output->m_GlobalPoseBuffer = CreateSkeletonMatrixPose(*constant.m_AvatarSkeleton, allocator);
            complete = output->m_GlobalPoseBuffer != nullptr;
        }
    }
    if (complete && HasHuman(constant))
    {
        output->m_HumanPose = NewBlobRecord<HumanPose>(allocator);
        output->m_HumanPoseBase = NewBlobRecord<HumanPose>(allocator);
        output->m_HumanPoseGoal = NewBlobRecord<HumanPose>(allocator);
        complete = output->m_HumanPose != nullptr && output->m_HumanPoseBase != nullptr && output->m_HumanPoseGoal != nullptr;
    }
    if (!complete)
    {
        DestroyAvatarEvalOutput(output, allocator);
        return nullptr;
    }
    return output;
}

// Gives the output all three records or none. The old pointers are overwritten without being
// freed, so the output must hold none of these on entry; call DetachEvalValues first when
// attaching again.
bool AttachEvalValues(AvatarEvalOutput& output, const ValueArrayConstant* valueConstant, RuntimeBaseAllocator& allocator)
{
    output.m_Motion = CreateMotionOutput(allocator);
    output.m_Values = CreateValueArray(valueConstant, allocator);
    output.m_ValueMask = CreateValueArrayMask(valueConstant, allocator);
    if (output.m_Motion == nullptr || output.m_Values == nullptr || output.m_ValueMask == nullptr)
    {
        DetachEvalValues(output, allocator);
        return false;
    }
    return true;
}

void DetachEvalValues(AvatarEvalOutput& output, RuntimeBaseAllocator& allocator)
{
    DeallocateIfSet(allocator, output.m_Motion);
    DeallocateIfSet(allocator, output.m_Values);
    DestroyValueArrayMask(output.m_ValueMask, allocator);
    // Cleared so that a later detach, or the destroyer that calls it, does not free them twice,
    // and so that values can be attached again.
    output.m_Motion = nullptr;
    output.m_Values = nullptr;
    output.m_ValueMask = nullptr;
}

void DestroyAvatarEvalOutput(AvatarEvalOutput* output, RuntimeBaseAllocator& allocator)
{
    if (output == nullptr)
        return;
    // Also runs when values were never attached, as after a failed creation; the pointers are null
    // then.
    DetachEvalValues(*output, allocator);
    DestroyPose(output->m_SkeletonPose, allocator);
    DestroyMatrixPose(output->m_GlobalPoseBuffer, allocator);
    DeallocateIfSet(allocator, output->m_HumanPose);
    DeallocateIfSet(allocator, output->m_HumanPoseBase);
    DeallocateIfSet(allocator, output->m_HumanPoseGoal);
    allocator.Deallocate(output);
}

MotionOutput* CreateMotionOutput(RuntimeBaseAllocator& allocator)
{
    return NewBlobRecord<MotionOutput>(allocator);
}

void ResetMotionOutput(MotionOutput& motion)
{
    motion = MotionOutput();
}

void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool byMask, const HumanPoseMask& mask)
{
    CopyMotionDelta(destination, source, byMask, mask);
    // Copied whatever the mask says; byMask and mask reach only CopyMotionDelta.
    destination.horizontalWeight = source.horizontalWeight;
}

PlayableEvalOutput* CreatePlayableEvalOutput(const ValueArrayConstant* valueConstant, bool withHuman, uint32_t options,
                                             RuntimeBaseAllocator& allocator)
{
    PlayableEvalOutput* output = NewBlobRecord<PlayableEvalOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    output->m_Values = CreateValueArray(valueConstant, allocator);
    output->m_ValueMask = CreateValueArrayMask(valueConstant, allocator);
    output->m_Motion = CreateMotionOutput(allocator);
    bool complete = output->m_Values != nullptr && output->m_ValueMask != nullptr && output->m_Motion != nullptr;
    if (complete && withHuman)
    {
        output->m_HumanPose = NewBlobRecord<HumanPose>(allocator);
        complete = output->m_HumanPose != nullptr;
        // The base pose is made only while this option bit is clear. With the bit set
        // m_HumanPoseBase stays null, which the reset and copy functions allow for.
        if (complete && (options & kPlayableOutputSingleHumanPose) == 0)
        {
            output->m_HumanPoseBase = NewBlobRecord<HumanPose>(allocator);
            complete = output->m_HumanPoseBase != nullptr;
        }
    }
    if (!complete)
    {
        DestroyPlayableEvalOutput(output, allocator);
        return nullptr;
    }
    return output;
}

void DestroyPlayableEvalOutput(PlayableEvalOutput* output, RuntimeBaseAllocator& allocator)
{
    if (output == nullptr)
        return;
    DeallocateIfSet(allocator, output->m_Values);
    DestroyValueArrayMask(output->m_ValueMask, allocator);
    DeallocateIfSet(allocator, output->m_Motion);
    DeallocateIfSet(allocator, output->m_HumanPose);
    DeallocateIfSet(allocator, output->m_HumanPoseBase);
    allocator.Deallocate(output);
}

void ResetPlayableMotion(PlayableEvalOutput& output)
{
    if (output.m_Motion != nullptr)
        ResetMotionOutput(*output.m_Motion);
    // Cleared even when there is no motion record.
    output.m_MotionFlag = false;
}

// Sets the poses that exist back to their defaults and leaves absent ones null; nothing is
// allocated or freed.
void ResetPlayableHumanPoses(PlayableEvalOutput& output)
{
    if (output.m_HumanPose != nullptr)
        *output.m_HumanPose = HumanPose();
    if (output.m_HumanPoseBase != nullptr)
        *output.m_HumanPoseBase = HumanPose();
    output.m_HumanPoseWord = 0;
}

// Takes the source first, while CopyMotionOutput takes the destination first. The destination's
// m_MotionFlag is left as it was.
void CopyPlayableMotion(const PlayableEvalOutput& source, PlayableEvalOutput& destination, bool byMask, const HumanPoseMask& mask)
{
    if (source.m_Motion != nullptr && destination.m_Motion != nullptr)
        CopyMotionOutput(*destination.m_Motion, *source.m_Motion, byMask, mask);
}

// Copies pose by pose and skips a pair if either side lacks it. From a source with a single human
// pose, the destination's base pose thus keeps its old content. m_HumanPoseWord is not copied.
void CopyPlayableHumanPoses(const PlayableEvalOutput& source, PlayableEvalOutput& destination, bool byMask, const HumanPoseMask& mask)
{
    const auto copy = [&](HumanPose* to, const HumanPose* from)
    {
        if (to == nullptr || from == nullptr)
            return;
        if (byMask)
            HumanPoseCopyMasked(*to, *from, mask);
        else
            HumanPoseCopy(*to, *from);
    };
    copy(destination.m_HumanPose, source.m_HumanPose);
    copy(destination.m_HumanPoseBase, source.m_HumanPoseBase);
}

// The mask narrows only the motion and the human poses; the values and their own mask are copied
// in full. Without withHuman the destination's human poses stay untouched.
void CopyPlayableEvalOutput(const PlayableEvalOutput& source, PlayableEvalOutput& destination, bool withHuman, bool byMask,
                            const HumanPoseMask& mask)
{
    if (source.m_Values != nullptr && destination.m_Values != nullptr)
        ValueArrayCopy(*source.m_Values, *destination.m_Values);
    if (source.m_ValueMask != nullptr && destination.m_ValueMask != nullptr)
        ValueArrayMaskCopy(*source.m_ValueMask, *destination.m_ValueMask);
    CopyPlayableMotion(source, destination, byMask, mask);
    if (withHuman)
        CopyPlayableHumanPoses(source, destination, byMask, mask);
}
} // namespace gestalo
