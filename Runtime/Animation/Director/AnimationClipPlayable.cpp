/*
 * Samples one clip and writes its values, root motion, human pose and event ranges into the state
 * handed in by the evaluation. AllocateEvaluationMemory finds the clip's binding tables and builds
 * the buffers; where that fails, m_ClipConstant stays null and the passes take an unbound path.
 * ProcessMotion samples the clip, then ProcessAnimation or one of the accumulation methods reads
 * the same m_ClipOutput. m_MotionDone links the two steps: the later one runs the sampling itself
 * if it is still false and lowers it once the result is used. m_PreviousTime, stored whenever time
 * moves, opens the span used for root motion and events.
 */
#include "Runtime/Animation/Director/AnimationClipPlayable.h"

#include <cmath>

#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/ClipSampling.h"
#include "Runtime/Animation/Data/ControllerMemory.h"
#include "Runtime/Animation/Humanoid/ClipMotion.h"
#include "Runtime/Animation/Humanoid/ClipMuscleValues.h"
#include "Runtime/Animation/Humanoid/HumanPoseMirror.h"
#include "Runtime/Animation/Humanoid/HumanPoseOps.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Transform/Transform.h"

using namespace gestalo;

namespace
{
// The first entry naming the clip decides: if it has no tables the answer is null, even if the
// clip appears again later. The result points into the clip set and is valid only as long as the
// set is.
const ClipSetEntry* FindClipEntry(const ClipSetBindings* bindings, const AnimationClip* clip)
{
    if (bindings == nullptr || bindings->clipSet == nullptr)
        return nullptr;
    const ClipSet& set = *bindings->clipSet;
    for (uint32_t i = 0; i < set.m_ClipCount; ++i)
        if (set.m_Entries[i].m_Clip == clip)
            return set.m_Entries[i].m_HasTables ? &set.m_Entries[i] : nullptr;
    return nullptr;
}

// A negative slot means the rig has no such binding and is rejected before indexing; -1 in the
// table means the clip has no curve for the slot. A slot of zero or more must lie within the
// table.
bool TableHas(const int16_t* table, int32_t slot)
{
    return table != nullptr && slot >= 0 && table[slot] != -1;
}

// Short-lived values of the layout for the post-processing passes.
struct DeltaScratch
{
    explicit DeltaScratch(const ValueArrayConstant* layout)
        : start(CreateValueArray(layout, allocator)), stop(CreateValueArray(layout, allocator)), reference(CreateValueArray(layout, allocator))
    {
    }
    // Creation may fail for some arrays and not others, so each one is tested before it is given
    // back.
    ~DeltaScratch()
    {
        for (ValueArray* values : {start, stop, reference})
            if (values != nullptr)
                allocator.Deallocate(values);
    }
    // If one allocation failed, callers skip the whole correction and the sampled values stay as
    // they are.
    bool Valid() const { return start != nullptr && stop != nullptr && reference != nullptr; }

    // Must stay declared before the arrays: members are initialized in declaration order, and the
    // constructor allocates all three from it.
    memory::HeapAllocator allocator{kMemTempJobAlloc};
    ValueArray* start;
    ValueArray* stop;
    ValueArray* reference;
};

// Without transform access the scale is one, which leaves the root position unscaled.
Vector3f ObjectScale(const AnimationEvalInput& input)
{
    return input.transformAccess != nullptr ? input.transformAccess->GetLocalScale() : Vector3f(1, 1, 1);
}
} // namespace

AnimationClipPlayable::AnimationClipPlayable() = default;

AnimationClipPlayable::~AnimationClipPlayable()
{
    ReleaseEvaluationMemory();
}

// Marks the bindings dirty but does not itself touch the buffers or m_ClipConstant, which come
// from the clip that was bound at allocation. Setting the same clip again returns early and so
// causes no rebinding.
void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    if (clip == m_Clip)
        return;
    m_Clip = clip;
    MarkBindingsDirty(*this);
}

void AnimationClipPlayable::SetTime(double value)
{
    // Read before the base class takes the new time, or the span would collapse to nothing. With
    // the clock at 0.5, SetTime(0.8) leaves 0.5 here as the start of the span.
    m_PreviousTime = static_cast<float>(GetTime());
    AnimationPlayable::SetTime(value);
}

void AnimationClipPlayable::AdvanceTime(double delta)
{
    // After an explicit set, m_PreviousTime already holds the time from before the jump; storing
    // the current time again would lose that span for root motion and events.
    if (!HasFlag(kPlayableTimeSetExplicitly))
        m_PreviousTime = static_cast<float>(GetTime());
    AnimationPlayable::AdvanceTime(delta);
}

void AnimationClipPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::CollectAnimationClips(clips);
}

// Adds itself even when no clip is set, so receivers must expect playables without a clip.
void AnimationClipPlayable::CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables)
{
    playables.push_back(this);
    AnimationPlayable::CollectClipPlayables(playables);
}

// Zero both when no clip is bound and when start equals stop, so callers test for zero before
// dividing. A clip from 1 to 3 seconds gives 2.
float AnimationClipPlayable::ClipLength() const
{
    return m_ClipConstant != nullptr ? m_ClipConstant->m_StopTime - m_ClipConstant->m_StartTime : 0.0f;
}

void AnimationClipPlayable::AllocateEvaluationMemory(const AnimationEvalConstant& constant)
{
    // Reset ahead of the early return, so a call that keeps its memory still makes the next pass
    // sample again.
    m_MotionDone = false;
    if (m_MemoryAllocated || m_Clip == nullptr)
        return;
    const ClipMuscleConstant* clipConstant = m_Clip->GetRuntimeMuscleClip();
    // Binding needs a runtime muscle clip, its curve data and an entry with tables. If one is
    // absent, the members below stay unset and the playable runs unbound.
    const ClipSetEntry* entry = clipConstant != nullptr && clipConstant->m_Clip.Get() != nullptr ? FindClipEntry(constant.bindings, m_Clip) : nullptr;
    if (entry != nullptr)
    {
        m_ClipConstant = clipConstant;
        m_EventWeight = 0.0f;
        m_HasMotionOrRootCurves |= gestalo::HasMotionCurves(*clipConstant) || gestalo::HasRootCurves(*clipConstant);
        const ClipValueBindings& tables = entry->m_Bindings;
        // Rotation may be stored as quaternion or Euler curves; both tables are indexed by the
        // same rotation slot.
        m_HasRootTransformCurves |= TableHas(tables.positionIndex, constant.rootPositionIndex) ||
                                    TableHas(tables.quaternionIndex, constant.rootRotationIndex) ||
                                    TableHas(tables.eulerIndex, constant.rootRotationIndex);
        m_HasHumanCurves |= gestalo::HasHumanCurves(*clipConstant);
        m_ClipBinding = entry;
        const Clip& clip = *clipConstant->m_Clip.Get();
        const uint32_t total = GetClipCurveCount(*clipConstant);
        // In animated-only mode the entry's count caps the curves: with 120 curves in the clip and
        // 80 in the entry, memory is made for 80.
        const uint32_t count = constant.sampleAnimatedCurvesOnly ? std::min(total, entry->m_CurveCount) : total;
        m_ClipMemory = CreateClipMemory(clip, count, m_Allocator);
        // The second memory and output hold the sample at the previous time, so that root motion
        // can compare it with the current one.
        m_SecondClipMemory = CreateClipMemory(clip, count, m_Allocator);
        m_ClipOutput = CreateClipOutput(clip, m_Allocator);
        m_SecondClipOutput = CreateClipOutput(clip, m_Allocator);
        void* root = m_Allocator.Allocate(sizeof(GenericRootOutput), 16);
        m_RootOutput = root != nullptr ? new (root) GenericRootOutput() : nullptr;
        // One failed allocation undoes the whole binding. This keeps the rule the passes rely on:
        // a non-null m_ClipConstant means that the binding entry and all five buffers exist.
        if (m_ClipMemory == nullptr || m_SecondClipMemory == nullptr || m_ClipOutput == nullptr || m_SecondClipOutput == nullptr ||
            m_RootOutput == nullptr)
        {
            ReleaseEvaluationMemory();
        }
    }
    AnimationPlayable::AllocateEvaluationMemory(constant);
}

void AnimationClipPlayable::ReleaseEvaluationMemory()
{
    DestroyClipMemory(m_ClipMemory, m_Allocator);
    DestroyClipMemory(m_SecondClipMemory, m_Allocator);
    DestroyClipOutput(m_ClipOutput, m_Allocator);
    DestroyClipOutput(m_SecondClipOutput, m_Allocator);
    // The block is returned without running a destructor, so GenericRootOutput must not come to
    // own anything that needs one.
    if (m_RootOutput != nullptr)
        m_Allocator.Deallocate(m_RootOutput);
    // Cleared so that a second release, such as the destructor's after an explicit one, does not
    // free the same blocks again.
    m_ClipMemory = m_SecondClipMemory = nullptr;
    m_ClipOutput = m_SecondClipOutput = nullptr;
    m_RootOutput = nullptr;
    m_ClipConstant = nullptr;
    m_ClipBinding = nullptr;
    AnimationPlayable::ReleaseEvaluationMemory();
}

// Divides both times by the clip length but does not wrap them: length 2, time 3 and previous time
// 2.5 give 1.5 and 1.25. With a zero length both keep the defaults of ClipSampleInput.
ClipSampleInput AnimationClipPlayable::MakeSampleInput(const AnimationEvalInput& input) const
{
    ClipSampleInput sample;
    const float length = ClipLength();
    if (length != 0.0f)
    {
        sample.normalizedTime = static_cast<float>(GetTime()) / length;
        sample.previousNormalizedTime = m_PreviousTime / length;
    }
    sample.speed = m_Speed;
    sample.mirror = m_Mirror;
    sample.cycleOffset = m_CycleOffset;
    sample.addWholeCycles = input.writeRoot;
    sample.relativeToStart = m_RelativeToStart;
    return sample;
}

// Samples at a normalized time and returns the position within the cycle, which the loop blend
// uses later. The clip's own cycle offset and the playable's are added together. A clip must be
// bound.
float AnimationClipPlayable::Sample(float normalizedTime, ClipMemory& memory, ClipOutput& output) const
{
    const ClipMuscleConstant& c = *m_ClipConstant;
    float position = 0.0f, cycles = 0.0f;
    const float time = ComputeClipTime(c.m_LoopTime, position, cycles, GetTime() < 0.0, normalizedTime, c.m_StartTime, c.m_StopTime,
                                       c.m_CycleOffset + m_CycleOffset, m_Speed);
    SampleClip(*c.m_Clip.Get(), memory, time, output.values);
    return position;
}

// Motion is reset first in every case. When defaults are not written, the root slots are flagged
// and take the kept values, so an unbound playable holds its last root instead of dropping it.
void AnimationClipPlayable::WriteUnboundMotion(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                               AnimationEvalState& state) const
{
    ResetAnimationEvalStateMotion(state);
    if (!constant.hasRootBindings && !input.floatValues)
        return;
    ValueArrayMask& mask = *state.valueMask;
    ValueArrayMaskClear(mask);
    SetTransformMask(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, mask, !m_WriteDefaultValues);
    if (m_WriteDefaultValues || input.keptValues == nullptr)
        return;
    CopyTransformValues(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *input.keptValues, *state.values);
    if (input.floatValues && input.valueMask != nullptr)
    {
        // The input mask takes the place of the one built above and selects which kept values are
        // copied.
        ValueArrayMaskCopy(*input.valueMask, mask);
        ValueArrayCopyMasked(*input.keptValues, *state.values, mask);
    }
}

void AnimationClipPlayable::WriteRootAndFloats(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalState& state,
                                               bool loopBlend) const
{
    // Kept values win over the override, and the override over the constant defaults. Additive
    // input does not use kept values, since it is meant to yield a difference from the reference.
    const ValueArray* fallback = input.defaultValuesOverride != nullptr ? input.defaultValuesOverride : constant.defaultValues;
    if (!input.additive && !m_WriteDefaultValues && input.keptValues != nullptr)
        fallback = input.keptValues;
    const ClipValueBindings& tables = m_ClipBinding->m_Bindings;
    ValueArrayMask& mask = *state.valueMask;
    ValueArrayMaskClear(mask);
    ReadClipRootValues(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, fallback, m_ClipOutput->values,
                       tables, *state.values, mask, !m_WriteDefaultValues);
    if (input.floatValues)
        ReadClipFloatValues(fallback, m_ClipOutput->values, tables, *state.values, mask, !m_WriteDefaultValues, input.valueMask);
    if (constant.hasRootBindings && (input.additive || loopBlend))
    {
        // The deltas are read under the mask that the reads above have just filled, so those reads
        // must come first. The loop difference is scaled by m_NormalizedPosition, which
        // ProcessMotion has to set before calling this.
        xform start, stop, reference;
        ReadClipRootDeltaTransforms(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *m_ClipConstant, tables,
                                    mask, start, stop, reference);
        if (input.additive)
            SubtractTransformReference(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, reference,
                                       *state.values);
        if (loopBlend)
            AddTransformDifference(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, start, stop,
                                   *state.values, m_NormalizedPosition);
    }
}

// Fills m_RootOutput, which WriteHumanPose and the root write below depend on; that is why a
// humanoid gets here even when no motion is requested. Only a motion request changes the motion in
// the state.
void AnimationClipPlayable::SampleRootMotion(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalState& state,
                                             const ClipSampleInput& sampleInput)
{
    if (!input.motionRequested && !constant.isHuman && !input.writeRoot)
        return;
    const ClipValueBindings& tables = m_ClipBinding->m_Bindings;
    GenericRootInput root;
    ResetGenericRootInput(root);
    if (input.motionRequested)
    {
        ReadClipRootTransforms(constant.rootPositionIndex, constant.rootRotationIndex, *m_ClipConstant, m_SecondClipOutput->values,
                               m_ClipOutput->values, tables, root);
        SampleClipMotion(*m_ClipConstant, sampleInput, m_SecondClipOutput->values, m_ClipOutput->values, &root, *state.motion, *m_RootOutput,
                         constant.isHuman, false);
        MotionDeltaRecord& motion = *state.motion;
        // The curve counts only if its float slot was flagged in this pass, so WriteRootAndFloats
        // must already have filled the mask and the values.
        const bool gravityFromCurve = constant.gravityWeightIndex != -1 && input.floatValues &&
                                      uint32_t(constant.gravityWeightIndex) < state.valueMask->m_FloatCount &&
                                      state.valueMask->m_FloatValues[constant.gravityWeightIndex];
        const float fromLoop = m_ClipConstant->m_LoopBlendPositionY ? 1.0f : 0.0f;
        if (gravityFromCurve)
            motion.gravityWeight = state.values->m_FloatValues[constant.gravityWeightIndex];
        else if (constant.isHuman)
            motion.gravityWeight = fromLoop;
        else
        {
            // A generic rig with a root motion bone follows the clip's loop setting for Y. With no
            // avatar, a human avatar or no such bone, the weight is 1.
            const bool humanOrNoRootBone = constant.avatar == nullptr || !constant.avatar->m_Human.IsNull() ||
                                           constant.avatar->m_RootMotionBoneIndex == -1;
            motion.gravityWeight = humanOrNoRootBone ? 1.0f : fromLoop;
        }
        // An additive layer contributes no motion of its own, but the weights just computed are
        // kept.
        if (input.additive)
            ResetMotionDeltaKeepWeights(motion);
    }
    else if (constant.isHuman || input.writeRoot)
    {
        // The previous time was not sampled in this case, so the current output serves as both
        // ends and m_SecondClipOutput, which may be stale, is not read. The motion result goes to
        // a scratch record and is dropped.
        ReadClipRootTransforms(constant.rootPositionIndex, constant.rootRotationIndex, *m_ClipConstant, m_ClipOutput->values,
                               m_ClipOutput->values, tables, root);
        MotionDeltaRecord scratch;
        ResetMotionDelta(scratch);
        SampleClipMotion(*m_ClipConstant, sampleInput, m_ClipOutput->values, m_ClipOutput->values, &root, scratch, *m_RootOutput,
                         constant.isHuman, !constant.isHuman);
    }

    if (!input.writeRoot)
        return;
    const xform& written = m_RootOutput->x[0];
    if (m_RootOutput->hasPosition && constant.rootPositionIndex >= 0 &&
        uint32_t(constant.rootPositionIndex) < state.values->m_PositionCount)
    {
        // Scaling applies only when motion is requested, and a humanoid is scaled by its avatar as
        // well: x of 0.5 with object scale 2 and human scale 0.9 is written as 0.9.
        Vector3f scale = input.motionRequested ? ObjectScale(input) : Vector3f(1, 1, 1);
        if (input.motionRequested && constant.isHuman && constant.avatar != nullptr && !constant.avatar->m_Human.IsNull())
            scale = scale * constant.avatar->m_Human->m_Scale;
        float3& position = state.values->m_PositionValues[constant.rootPositionIndex];
        position.x = written.t.x * scale.x;
        position.y = written.t.y * scale.y;
        position.z = written.t.z * scale.z;
        // The flag is raised with the value because the clip's tables may have no curve for this
        // slot, in which case the earlier read did not mark it.
        state.valueMask->m_PositionValues[constant.rootPositionIndex] = true;
    }
    if (m_RootOutput->hasRotation && constant.rootRotationIndex >= 0 &&
        uint32_t(constant.rootRotationIndex) < state.values->m_QuaternionCount)
    {
        state.values->m_QuaternionValues[constant.rootRotationIndex] = written.q;
        state.valueMask->m_QuaternionValues[constant.rootRotationIndex] = true;
    }
}

// The order of steps matters: the current sample sets m_NormalizedPosition, WriteRootAndFloats
// uses it and fills the mask, and SampleRootMotion reads that mask and the floats for the gravity
// weight.
void AnimationClipPlayable::ProcessMotion(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output)
{
    AnimationEvalState& state = *output.state;
    // Plain root transform curves count as motion only when motion is requested. The flag is
    // combined with OR, so one already raised in the state survives.
    state.motionPresent |= m_HasMotionOrRootCurves || (input.motionRequested && m_HasRootTransformCurves);
    if (m_ClipConstant == nullptr)
    {
        WriteUnboundMotion(constant, input, state);
        // Set on the unbound path too, so that ProcessAnimation does not run this again.
        m_MotionDone = true;
        return;
    }
    const ClipSampleInput sampleInput = MakeSampleInput(input);
    const bool loopBlend = m_ClipConstant->m_LoopTime && m_ClipConstant->m_LoopBlend;
    if (input.motionRequested)
    {
        ClearClipOutput(*m_SecondClipOutput, m_SecondClipOutput->count);
        Sample(sampleInput.previousNormalizedTime, *m_SecondClipMemory, *m_SecondClipOutput);
    }
    // Only the current sample's position is kept; the one from the previous time is discarded.
    m_NormalizedPosition = Sample(sampleInput.normalizedTime, *m_ClipMemory, *m_ClipOutput);
    if (constant.hasRootBindings || input.floatValues)
        WriteRootAndFloats(constant, input, state, loopBlend);
    SampleRootMotion(constant, input, state, sampleInput);
    if (input.floatValues && (input.additive || loopBlend))
    {
        // Corrects floats only, so that they are ready after the motion pass. The full set of
        // values is corrected in ProcessAnimation.
        DeltaScratch scratch(constant.valueLayout);
        if (scratch.Valid())
        {
            ReadClipDeltaFloatValues(*m_ClipConstant, m_ClipBinding->m_Bindings, *state.valueMask, *scratch.start, *scratch.stop,
                                     *scratch.reference);
            if (input.additive)
                ValueArraySubtractFloats(*scratch.reference, *state.valueMask, *state.values);
            if (loopBlend)
                ValueArrayAddDifferenceFloats(*scratch.start, *scratch.stop, *state.valueMask, *state.values, m_NormalizedPosition);
        }
    }
    m_MotionDone = true;
}

void AnimationClipPlayable::WriteHumanPose(const AnimationEvalConstant&, const AnimationEvalInput& input, AnimationEvalState& state) const
{
    // The second pose is a copy of the first, so without the first neither is written.
    if (state.humanPose == nullptr)
        return;
    HumanPose& pose = *state.humanPose;
    const ClipSampleInput sampleInput = MakeSampleInput(input);
    SampleClipHumanPose(*m_ClipConstant, sampleInput, m_ClipOutput->values, *m_RootOutput, pose);
    if (input.additive)
    {
        HumanPose reference;
        // A clip with its own reference pose uses it; otherwise the start values of its delta
        // array stand in.
        if (m_ClipConstant->m_ValueArrayReferencePoseCount != 0)
            GetHumanPoseFromValues(*m_ClipConstant, m_ClipConstant->m_ValueArrayReferencePose.Get(), reference);
        else
            GetHumanPoseFromDeltaStart(*m_ClipConstant, m_ClipConstant->m_ValueArrayDelta.Get(), reference);
        if (m_ClipConstant->m_Mirror)
            HumanPoseMirror(reference);
        // The reference is mirrored first, then composed with the sampled root, and only then
        // subtracted. Changing this order would change the difference.
        reference.m_RootX = XformMul(reference.m_RootX, m_RootOutput->x[0]);
        HumanPoseSub(pose, pose, reference);
        // Goal transforms are put back to the identity, so the difference just computed for them
        // is dropped.
        for (HumanGoal& goal : pose.m_GoalArray)
            goal.m_X = xform();
    }
    // Copied last, so the second pose includes the additive subtraction.
    if (state.secondHumanPose != nullptr)
        HumanPoseCopy(*state.secondHumanPose, pose);
}

void AnimationClipPlayable::ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output)
{
    if (!m_MotionDone)
        ProcessMotion(constant, input, output);
    AnimationEvalState& state = *output.state;
    ValueArrayMask& mask = *state.valueMask;
    if (m_ClipConstant == nullptr)
    {
        if (m_WriteDefaultValues)
            ValueArrayMaskClear(mask);
        else
        {
            // Starts from every slot, takes out the root and narrows to the input mask. The root
            // is excluded so that this copy leaves alone what WriteUnboundMotion put there.
            ValueArrayMaskSetAll(mask, true);
            ClearTransformMask(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, mask);
            if (input.valueMask != nullptr)
                ValueArrayMaskAnd(*input.valueMask, mask);
            if (input.keptValues != nullptr)
                ValueArrayCopyMasked(*input.keptValues, *state.values, mask);
        }
    }
    else
    {
        const ValueArray* fallback = constant.defaultValues;
        if (!m_WriteDefaultValues && !input.additive && input.keptValues != nullptr)
            fallback = input.keptValues;
        // Reads the raw samples in m_ClipOutput again, so the corrections below work on fresh
        // values and not on top of those made in the motion pass.
        ReadClipValues(fallback, m_ClipOutput->values, m_ClipBinding->m_Bindings, kClipSetLookupStride, *state.values, mask,
                       !m_WriteDefaultValues, input.valueMask);
        const bool loopBlend = m_ClipConstant->m_LoopTime && m_ClipConstant->m_LoopBlend;
        if (input.additive || loopBlend)
        {
            DeltaScratch scratch(constant.valueLayout);
            if (scratch.Valid())
            {
                ReadClipDeltaValues(*m_ClipConstant, m_ClipBinding->m_Bindings, mask, *scratch.start, *scratch.stop, *scratch.reference);
                if (input.additive)
                    ValueArraySubtract(*scratch.reference, mask, *state.values);
                if (loopBlend)
                    ValueArrayAddDifference(*scratch.start, *scratch.stop, mask, *state.values, m_NormalizedPosition);
            }
        }
    }

    if (constant.isHuman)
    {
        // Combined with OR, so a request already present in the output is not withdrawn by this
        // playable.
        output.footIK |= m_FootIK;
        output.ikPass |= m_IKPassOption;
        state.poseFlag |= m_HasHumanCurves;
        if (m_ClipConstant == nullptr)
        {
            ResetAnimationEvalStateMotion(state);
            if (state.humanPose != nullptr)
                HumanPoseClear(*state.humanPose);
            if (state.secondHumanPose != nullptr)
                HumanPoseClear(*state.secondHumanPose);
        }
        else
            WriteHumanPose(constant, input, state);
    }
    // The sample is used up; the next evaluation has to sample at its own time.
    m_MotionDone = false;
}

// Adds the weighted samples straight into the sums without building a full set of values first.
// False tells the caller that this route does not apply. Humanoid, additive and loop-blended clips
// are refused because they need further steps after sampling, which only ProcessAnimation
// performs.
bool AnimationClipPlayable::AccumulateAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                                AnimationEvalOutput& scratch, AnimationEvalState& sums, ValueArrayWeights& weights,
                                                float weight)
{
    if (m_ClipConstant == nullptr || constant.isHuman || input.additive || (m_ClipConstant->m_LoopTime && m_ClipConstant->m_LoopBlend))
        return false;
    const ValueArray* fallback = !m_WriteDefaultValues && input.keptValues != nullptr ? input.keptValues : constant.defaultValues;
    if (fallback == nullptr)
        return false;
    if (!m_MotionDone)
        ProcessMotion(constant, input, scratch);
    // On failure m_MotionDone stays true, so a following ProcessAnimation reuses the motion pass
    // instead of repeating it.
    if (!AccumulateClipValues(*fallback, m_ClipOutput->values, m_ClipBinding->m_Bindings, kClipSetLookupStride, !m_WriteDefaultValues,
                              *sums.values, *sums.valueMask, weights, weight))
        return false;
    m_MotionDone = false;
    return true;
}

// Only tests and samples nothing. PrepareAccumulationInOnePass repeats none of these checks and
// uses m_ClipConstant, m_ClipOutput and m_ClipBinding directly, so it may be called only after
// this returned true.
bool AnimationClipPlayable::CanAccumulateAnimationInOnePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                                            const AnimationEvalState& sums) const
{
    if (m_ClipConstant == nullptr || constant.isHuman || input.additive || (m_ClipConstant->m_LoopTime && m_ClipConstant->m_LoopBlend))
        return false;
    const ValueArray* fallback = !m_WriteDefaultValues && input.keptValues != nullptr ? input.keptValues : constant.defaultValues;
    // The one pass holds each slot's sum until every input has added to it,
    // and runs the motion passes first: none of what they read may be the
    // sums.
    const ValueArray* destination = sums.values;
    if (fallback == nullptr || destination == nullptr || fallback == destination || input.keptValues == destination ||
        input.defaultValuesOverride == destination || constant.defaultValues == destination)
        return false;
    return ClipValueDefaultsCover(*fallback, *destination);
}

void AnimationClipPlayable::PrepareAccumulationInOnePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                                         AnimationEvalOutput& scratch, float weight, ClipValueSums& sums)
{
    if (!m_MotionDone)
    {
        // Where the motion pass writes nothing but the sampled values (no
        // root, floats or motion asked for, no humanoid), only its sampling.
        if (!input.motionRequested && !input.writeRoot && !input.floatValues && !constant.hasRootBindings)
        {
            // Taking the short route must still report motion as ProcessMotion does. The term for
            // root transform curves falls away because motion is not requested here.
            scratch.state->motionPresent |= m_HasMotionOrRootCurves;
            const float length = ClipLength();
            m_NormalizedPosition = Sample(length != 0.0f ? static_cast<float>(GetTime()) / length : 0.0f, *m_ClipMemory, *m_ClipOutput);
        }
        else
            ProcessMotion(constant, input, scratch);
    }
    m_MotionDone = false;
    // Only borrows pointers to the defaults, this playable's output and its tables. They must be
    // consumed before the clip is sampled again or its memory released.
    sums.defaults = !m_WriteDefaultValues && input.keptValues != nullptr ? input.keptValues : constant.defaultValues;
    sums.clipValues = m_ClipOutput->values;
    sums.bindings = &m_ClipBinding->m_Bindings;
    sums.weight = weight;
    sums.defaultFlag = !m_WriteDefaultValues;
}

void AnimationClipPlayable::CollectAnimationEvents(dynamic_array<AnimationClipEventRange>& events, float weight)
{
    if (m_Clip != nullptr && m_ClipConstant != nullptr && !m_Clip->GetEvents().empty())
    {
        // Compares with the weight of the previous call. Going from 0.4 to 0 counts as stopped and
        // still yields one last range at weight 0; staying at 0 yields none.
        const bool started = weight > 0.0f && m_EventWeight == 0.0f;
        const bool stopped = weight == 0.0f && m_EventWeight > 0.0f;
        m_EventWeight = weight;
        if (weight > 0.0f || started || stopped)
        {
            const ClipMuscleConstant& c = *m_ClipConstant;
            AnimationClipEventRange range;
            range.clip = m_Clip;
            range.stateInfo = m_StateInfo;
            range.clipInstanceID = m_Clip->GetInstanceID();
            range.weight = weight;
            const float speed = m_Speed * (m_StateMachine != nullptr ? m_StateInfo.speedMultiplier : 1.0f);
            range.effectiveSpeed = speed;
            range.loopEnd = true;
            const float length = ClipLength();
            // A zero-length clip divides by 1 instead of by zero.
            const float divisor = length != 0.0f ? length : 1.0f;
            float start, end;
            // A negative previous parameter means the playable's own clock drives the clip.
            // Otherwise the parameters do, and they are already normalized.
            if (m_PreviousTimeParameter < 0.0f)
            {
                start = m_PreviousTime / divisor;
                end = static_cast<float>(GetTime()) / divisor;
            }
            else
            {
                start = m_PreviousTimeParameter;
                end = m_CurrentTimeParameter;
            }
            const float cycle = c.m_CycleOffset + m_CycleOffset;
            const bool negative = GetTime() < 0.0;
            float position = 0.0f, startCycles = 0.0f, endCycles = 0.0f;
            start = ComputeClipTime(c.m_LoopTime, position, startCycles, negative, start, c.m_StartTime, c.m_StopTime, cycle, m_Speed);
            end = ComputeClipTime(c.m_LoopTime, position, endCycles, negative, end, c.m_StartTime, c.m_StopTime, cycle, m_Speed);
            // Undoes the wrap so that the range runs on in the direction of play. With length 2, a
            // start of 1.8 in cycle 0 and an end of 0.2 in cycle 1 become 1.8 to 2.2.
            if (endCycles > startCycles && speed > 0.0f)
                end += length * (endCycles - startCycles);
            else if (endCycles < startCycles && speed < 0.0f)
                end -= length * (startCycles - endCycles);
            // Moves the start slightly against the direction of play, so that an event exactly at
            // the first time lies inside the range and not on its edge.
            if (started)
                start -= std::copysign(1e-6f, speed);
            // A looping state that has faded out must not fire events beyond the end of its
            // transition, so the range is cut there.
            if (stopped && c.m_LoopTime && m_StateMachine != nullptr)
            {
                float cycles = 0.0f;
                const float transitionStart = m_StateMachine->m_TransitionStartTime;
                const float t = ComputeClipTime(c.m_LoopTime, position, cycles, std::signbit(transitionStart), transitionStart, c.m_StartTime,
                                                c.m_StopTime, cycle, m_Speed);
                // A transition starting exactly on a loop boundary wraps to 0 but belongs to the
                // end of the cycle, so one length is added. With length 2, t of 0 after one cycle
                // and a relative duration of 0.25, the limit is 0 + 2 + 0.5 = 2.5.
                const float k = (cycles != 0.0f && t == 0.0f) ? 1.0f : 0.0f;
                const float duration = m_StateMachine->m_TransitionDuration;
                // A fixed duration is in seconds; otherwise it is a fraction of the clip length.
                const float d = m_StateMachine->m_TransitionHasFixedDuration ? duration : duration * length;
                float limit = t + length * k + d;
                // Snaps away rounding error, since the test for whole cycles below needs an exact
                // value.
                if (std::fabs(limit - c.m_StopTime) < 1e-6f)
                    limit = c.m_StopTime;
                if (end >= limit)
                {
                    end = limit;
                    float whole = 0.0f;
                    // Tests whether the limit falls on a whole number of lengths: 4 over 2 leaves
                    // no remainder and clears loopEnd, while 2.5 over 2 leaves 0.25 and keeps it.
                    if (length != 0.0f && std::modf(limit / length, &whole) == 0.0f)
                        range.loopEnd = false;
                    // Cutting the end may put it before the start; the start then moves to it and
                    // the range is empty instead of reversed.
                    start = std::min(start, end);
                }
            }
            range.startTime = start;
            range.endTime = end;
            events.push_back(range);
        }
    }
    // The base class is called with the weight even when this clip added no range.
    AnimationPlayable::CollectAnimationEvents(events, weight);
}

ScriptingClass AnimationClipPlayable::GetScriptingClass() const
{
    return GetAnimationScriptingClasses().animationClipPlayable;
}
