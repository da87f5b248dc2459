/*
 * Creates, frees, copies and clears the evaluation states that playables write their results into.
 * The parts of a state (values, mask, motion record, poses) are separate allocations from the
 * caller's allocator, so the allocator that created a state must also free it. A part can be
 * missing, such as the poses of a state that is not human, which is why the copy and clear
 * functions test the pointers before they use them. The last function picks the human pose mask
 * that applies to an input.
 */
#include "Runtime/Animation/Director/AnimationEvaluation.h"

#include <algorithm>

#include "Runtime/Animation/Data/BlobTransfer.h"
#include "Runtime/Animation/Humanoid/HumanPoseOps.h"

using namespace gestalo;

namespace
{
HumanPose* NewClearedPose(memory::RuntimeBaseAllocator& allocator)
{
    // Placement new builds the pose in this raw block, which is later given back with Deallocate
    // and no destructor call.
    void* memory = allocator.Allocate(sizeof(HumanPose), 16);
    if (memory == nullptr)
        return nullptr;
    HumanPose* pose = new (memory) HumanPose();
    HumanPoseClear(*pose);
    return pose;
}

void CopyMaskSection(const OffsetPtr<bool>& source, uint32_t sourceCount, OffsetPtr<bool>& destination, uint32_t destinationCount)
{
    // The smaller count keeps both arrays in bounds: with 5 source flags and 3 destination flags,
    // 3 are copied; with 3 and 5, the last 2 destination flags keep their old value.
    const uint32_t n = std::min(sourceCount, destinationCount);
    if (n != 0)
        std::copy_n(source.Get(), n, destination.Get());
}
} // namespace

AnimationEvalState* CreateAnimationEvalState(const ValueArrayConstant* layout, bool isHuman, bool noSecondPose,
                                             memory::RuntimeBaseAllocator& allocator)
{
    AnimationEvalState* state = NewBlobRecord<AnimationEvalState>(allocator);
    if (state == nullptr)
        return nullptr;
    state->values = CreateValueArray(layout, allocator);
    state->valueMask = CreateValueArrayMask(layout, allocator);
    state->motion = NewBlobRecord<MotionDeltaRecord>(allocator);
    if (state->motion != nullptr)
        ResetMotionDelta(*state->motion);
    // For a layout that is not human both pose pointers stay null, which later code tests to skip
    // the pose work.
    if (isHuman)
    {
        state->humanPose = NewClearedPose(allocator);
        if (!noSecondPose)
            state->secondHumanPose = NewClearedPose(allocator);
    }
    return state;
}

void DestroyAnimationEvalState(AnimationEvalState* state, memory::RuntimeBaseAllocator& allocator)
{
    if (state == nullptr)
        return;
    if (state->values != nullptr)
        allocator.Deallocate(state->values);
    DestroyValueArrayMask(state->valueMask, allocator);
    if (state->motion != nullptr)
        allocator.Deallocate(state->motion);
    if (state->humanPose != nullptr)
        allocator.Deallocate(state->humanPose);
    if (state->secondHumanPose != nullptr)
        allocator.Deallocate(state->secondHumanPose);
    // The record goes last because the pointers to its parts are read from it.
    allocator.Deallocate(state);
}

void CopyAnimationEvalState(const AnimationEvalState& source, AnimationEvalState& destination)
{
    if (source.values != nullptr && destination.values != nullptr)
        ValueArrayCopy(*source.values, *destination.values);
    if (source.valueMask != nullptr && destination.valueMask != nullptr)
    {
        const ValueArrayMask& s = *source.valueMask;
        ValueArrayMask& d = *destination.valueMask;
        CopyMaskSection(s.m_PositionValues, s.m_PositionCount, d.m_PositionValues, d.m_PositionCount);
        CopyMaskSection(s.m_QuaternionValues, s.m_QuaternionCount, d.m_QuaternionValues, d.m_QuaternionCount);
        CopyMaskSection(s.m_ScaleValues, s.m_ScaleCount, d.m_ScaleValues, d.m_ScaleCount);
        CopyMaskSection(s.m_FloatValues, s.m_FloatCount, d.m_FloatValues, d.m_FloatCount);
        CopyMaskSection(s.m_IntValues, s.m_IntCount, d.m_IntValues, d.m_IntCount);
    }
    if (source.motion != nullptr && destination.motion != nullptr)
        *destination.motion = *source.motion;
    // The flags are copied even when the record they describe is missing on one side.
    destination.motionPresent = source.motionPresent;
    if (source.humanPose != nullptr && destination.humanPose != nullptr)
        HumanPoseCopy(*destination.humanPose, *source.humanPose);
    if (source.secondHumanPose != nullptr && destination.secondHumanPose != nullptr)
        HumanPoseCopy(*destination.secondHumanPose, *source.secondHumanPose);
    destination.poseFlag = source.poseFlag;
}

// Values and mask are left alone, so a caller that starts a new pass has to clear the mask itself.
void ResetAnimationEvalStateMotion(AnimationEvalState& state)
{
    if (state.motion != nullptr)
        ResetMotionDelta(*state.motion);
    state.motionPresent = false;
}

void ClearAnimationEvalStatePoses(AnimationEvalState& state)
{
    if (state.humanPose != nullptr)
        HumanPoseClear(*state.humanPose);
    if (state.secondHumanPose != nullptr)
        HumanPoseClear(*state.secondHumanPose);
    state.poseFlag = false;
}

const HumanPoseMask& HumanPoseMaskOf(const AnimationEvalInput& input)
{
    // Built on the first call and shared by later ones, so a reference to it stays valid. A mask
    // taken from the input lives only as long as its owner.
    static const HumanPoseMask full = FullHumanPoseMask();
    return input.humanPoseMask != nullptr ? *input.humanPoseMask : full;
}
