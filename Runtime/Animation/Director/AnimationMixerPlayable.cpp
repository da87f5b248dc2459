/*
 * Blends the results of several animation inputs by weight and drives the leaf clips of a state's
 * blend tree. Both evaluation passes go through Mix, which gathers the inputs that count, then
 * lets Begin open the sums, Add take in each input and End close them. The scratch state, the
 * per-slot weights and the held mask are shared by both passes, so a real blend needs
 * AllocateEvaluationMemory first. The blend tree functions prepare the same inputs from outside:
 * leaves get their clips, then their weights, and then their times, which are set only where there
 * is a weight.
 */
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"

#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Data/ClipValues.h"
#include "Runtime/Animation/Data/StateMachine.h"
#include "Runtime/Animation/Humanoid/HumanPoseOps.h"
#include "Runtime/Animation/Humanoid/MotionDelta.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableTraversal.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

using namespace gestalo;

namespace
{
const ValueArray* CompletionDefaults(const AnimationEvalConstant& constant, const AnimationEvalInput& input)
{
    // An additive input gets no defaults, so a lone input of weight 0.25 is not topped up with
    // 0.75 of the default values.
    if (input.additive)
        return nullptr;
    return input.defaultValuesOverride != nullptr ? input.defaultValuesOverride : constant.defaultValues;
}
} // namespace

AnimationMixerPlayable::AnimationMixerPlayable() = default;

AnimationMixerPlayable::~AnimationMixerPlayable()
{
    // The base destructor frees no evaluation memory, and this class's override can no longer be
    // reached from there, so the arrays have to go back here. After Destroy the pointers are
    // already null, so no array is handed back twice.
    ReleaseEvaluationMemory();
}

bool AnimationMixerPlayable::SetInputConnection(Playable* playable, int inputIndex, int sourcePort)
{
    const bool connected = AnimationPlayable::SetInputConnection(playable, inputIndex, sourcePort);
    if (connected)
    {
        // Room for all present inputs is made at connection time, so that the push_backs in Mix,
        // which runs on job threads, need not grow the arrays.
        m_ActiveWeights.reserve(GetInputCount());
        m_ActiveInputs.reserve(GetInputCount());
        m_OnePassSums.reserve(GetInputCount());
    }
    return connected;
}

void AnimationMixerPlayable::AllocateEvaluationMemory(const AnimationEvalConstant& constant)
{
    // A second call without a release in between keeps the arrays; creating them again would lose
    // the old ones.
    if (!m_MemoryAllocated)
    {
        m_Weights = CreateValueArrayWeights(constant.valueLayout, m_Allocator);
        m_MaskHolder = CreateValueArrayMask(constant.valueLayout, m_Allocator);
        m_Scratch = CreateAnimationEvalState(constant.valueLayout, constant.isHuman, constant.noSecondPose, m_Allocator);
    }
    // The base call sets m_MemoryAllocated, so it has to follow the test above; called first, it
    // would keep the arrays from ever being created.
    AnimationPlayable::AllocateEvaluationMemory(constant);
}

void AnimationMixerPlayable::ReleaseEvaluationMemory()
{
    DestroyValueArrayWeights(m_Weights, m_Allocator);
    DestroyValueArrayMask(m_MaskHolder, m_Allocator);
    DestroyAnimationEvalState(m_Scratch, m_Allocator);
    // Mix tests these pointers for null before it blends, so a mixer whose memory is released
    // gives the empty result instead of reading freed arrays.
    m_Weights = nullptr;
    m_MaskHolder = nullptr;
    m_Scratch = nullptr;
    AnimationPlayable::ReleaseEvaluationMemory();
}

void AnimationMixerPlayable::ProcessMotion(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output)
{
    Mix(Pass::kMotion, constant, input, output);
}

void AnimationMixerPlayable::ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                              AnimationEvalOutput& output)
{
    Mix(Pass::kAnimation, constant, input, output);
}

// Common body of both passes. Weights are used as they are, not scaled to a total of 1: inputs of
// 0.5 and 0.25 reach End with a sum of 0.75, and End deals with the missing 0.25.
void AnimationMixerPlayable::Mix(Pass pass, const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output)
{
    m_ActiveWeights.clear();
    m_ActiveInputs.clear();
    for (int i = 0; i < GetInputCount(); ++i)
    {
        const float weight = GetInput(i).weight;
        // Written as a negated comparison so that a NaN weight is skipped along with zero and
        // negative ones.
        if (!(weight > 0.0f))
            continue;
        AnimationPlayable* child = FindAnimationInput(*this, i);
        if (child == nullptr || child->GetDelay() > 0.0)
            continue;
        // The two arrays stay in step: entry j of one belongs to entry j of the other, whatever
        // the input's own index was.
        m_ActiveInputs.push_back(child);
        m_ActiveWeights.push_back(weight);
    }
    auto run = [pass, &constant, &input](AnimationPlayable& child, AnimationEvalOutput& into) {
        if (pass == Pass::kMotion)
            child.ProcessMotion(constant, input, into);
        else
            child.ProcessAnimation(constant, input, into);
    };
    if (m_ActiveInputs.empty())
    {
        Empty(pass, constant, input, output);
        return;
    }
    // Only a weight of exactly 1 may skip the sums. A single input at 0.5 takes the full path, so
    // that End can fill the other half from the defaults.
    if (m_ActiveInputs.size() == 1 && m_ActiveWeights[0] == 1.0f)
    {
        run(*m_ActiveInputs[0], output);
        return;
    }
    // The two cases above need no memory of the mixer's own; a real blend does, and without it the
    // output is emptied rather than left as the last evaluation had it.
    if (m_Scratch == nullptr || m_Weights == nullptr || m_MaskHolder == nullptr)
    {
        Empty(pass, constant, input, output);
        return;
    }
    Begin(pass, constant, input, output);
    ClearValueArrayWeights(*m_Weights);
    // Add reads this mask to learn which slots an input wrote, so bits left from an earlier
    // evaluation must not survive into this one.
    ValueArrayMaskClear(*m_Scratch->valueMask);
    float sum = 0.0f;
    // Clip inputs of a generic layout add their values straight into the
    // sums when every slot may be written.
    const bool direct = pass == Pass::kAnimation && !constant.isHuman && output.state->values != nullptr &&
                        ValueArrayMaskLetsEverySlotThrough(input.valueMask, *m_Scratch->values);
    if (direct && AccumulateInOnePass(constant, input, output))
    {
        // The one pass does not return the total weight, which End still needs.
        for (size_t j = 0; j < m_ActiveInputs.size(); ++j)
            sum += m_ActiveWeights[j];
        End(pass, constant, input, output, sum);
        return;
    }
    for (size_t j = 0; j < m_ActiveInputs.size(); ++j)
    {
        // Each input gets a new output, so the flags one child sets do not carry over to the next;
        // the state behind it is the same scratch for all.
        AnimationEvalOutput scratch;
        scratch.state = m_Scratch;
        // A direct input adds itself to the output and to m_Weights. One that refuses is evaluated
        // into the scratch and added from there, so both sorts can meet in one blend.
        if (!direct || !m_ActiveInputs[j]->AccumulateAnimation(constant, input, scratch, *output.state, *m_Weights, m_ActiveWeights[j]))
        {
            run(*m_ActiveInputs[j], scratch);
            Add(pass, constant, input, output, scratch, m_ActiveWeights[j]);
        }
        sum += m_ActiveWeights[j];
    }
    End(pass, constant, input, output, sum);
}

// Every input is asked before the first is prepared, because preparing may already run an input's
// motion pass. On false nothing has been added, and Mix goes on with its loop over the inputs.
bool AnimationMixerPlayable::AccumulateInOnePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                                 AnimationEvalOutput& output)
{
    // All or none: the inputs' own passes run in input order either way.
    // docs/decisions/runtime-animation.md#a-mixer-adds-its-clip-inputs
    for (AnimationPlayable* child : m_ActiveInputs)
        if (!child->CanAccumulateAnimationInOnePass(constant, input, *output.state))
            return false;
    // The entries hold no usable data until the inputs fill them. The base
    // PrepareAccumulationInOnePass writes nothing, so a class that answers true to
    // CanAccumulateAnimationInOnePass must override that method too.
    m_OnePassSums.resize_uninitialized(m_ActiveInputs.size());
    for (size_t j = 0; j < m_ActiveInputs.size(); ++j)
    {
        AnimationEvalOutput scratch;
        // All inputs prepare through the same scratch state, so an entry of m_OnePassSums must not
        // count on values there that the next input may overwrite.
        scratch.state = m_Scratch;
        m_ActiveInputs[j]->PrepareAccumulationInOnePass(constant, input, scratch, m_ActiveWeights[j], m_OnePassSums[j]);
    }
    AccumulateClipValuesInOnePass(m_OnePassSums.data(), uint32_t(m_OnePassSums.size()), kClipSetLookupStride, *output.state->values,
                                  *output.state->valueMask, *m_Weights);
    return true;
}

// Leaves the values themselves alone and resets what says whether they count: the mask, the motion
// and the human poses. The poses belong to the animation pass and the motion to the motion pass.
void AnimationMixerPlayable::Empty(Pass pass, const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                   AnimationEvalOutput& output)
{
    AnimationEvalState& state = *output.state;
    if (pass == Pass::kMotion)
    {
        if (constant.hasRootBindings)
            ClearTransformMask(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *state.valueMask);
        if (input.floatValues)
            ValueArrayMaskClear(*state.valueMask);
        ResetAnimationEvalStateMotion(state);
        return;
    }
    ValueArrayMaskClear(*state.valueMask);
    if (state.humanPose != nullptr)
        HumanPoseClear(*state.humanPose);
    if (state.secondHumanPose != nullptr)
        HumanPoseClear(*state.secondHumanPose);
}

// Opens the sums of one pass. The output's valueMask records which slots the sums have touched, so
// the part this pass uses has to start out clear.
void AnimationMixerPlayable::Begin(Pass pass, const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                   AnimationEvalOutput& output)
{
    AnimationEvalState& state = *output.state;
    if (pass == Pass::kMotion)
    {
        if (input.motionRequested)
            ClearMotionDeltaForBlend(*state.motion, constant.isHuman);
        if (constant.hasRootBindings)
            ClearTransformMask(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *state.valueMask);
        if (input.floatValues)
            ValueArrayMaskClearFloats(*state.valueMask);
        return;
    }
    // The mask may already hold float slots marked by the motion pass. They are set aside before
    // the clear below, and End puts them back, so the copy must come first and the two calls must
    // stay paired.
    if (input.floatValues)
        ValueArrayMaskCopy(*state.valueMask, *m_MaskHolder);
    ValueArrayMaskClear(*state.valueMask);
    if (constant.isHuman)
    {
        if (state.humanPose != nullptr)
            HumanPoseZero(*state.humanPose);
        if (state.secondHumanPose != nullptr)
            HumanPoseZero(*state.secondHumanPose);
    }
}

// Inputs may write different slots, so m_Weights keeps a weight for each slot. If one input of
// weight 0.5 writes a slot and another of 0.5 does not, that slot ends at 0.5 while the sum of the
// inputs is 1.
void AnimationMixerPlayable::Add(Pass pass, const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output,
                                 const AnimationEvalOutput& scratchOutput, float weight)
{
    AnimationEvalState& state = *output.state;
    const AnimationEvalState& scratch = *scratchOutput.state;
    if (pass == Pass::kMotion)
    {
        // One input with motion is enough, however small its weight.
        state.motionPresent |= scratch.motionPresent;
        if (input.motionRequested)
            AddMotionDeltaWeighted(*state.motion, *scratch.motion, constant.isHuman, HumanPoseMaskOf(input), weight);
        if (constant.hasRootBindings)
            AccumulateTransformValues(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *scratch.values,
                                      *scratch.valueMask, *state.values, *state.valueMask, *m_Weights, weight);
        if (input.floatValues)
            ValueArrayAccumulateFloats(*scratch.values, *scratch.valueMask, *state.values, *state.valueMask, *m_Weights, weight);
        return;
    }
    ValueArrayAccumulate(*scratch.values, *scratch.valueMask, *state.values, *state.valueMask, *m_Weights, weight);
    if (constant.isHuman)
    {
        // These flags cannot be blended: an input of weight 0.1 that asks for one turns it on for
        // the whole result.
        output.footIK |= scratchOutput.footIK;
        output.ikPass |= scratchOutput.ikPass;
        state.poseFlag |= scratch.poseFlag;
        if (state.humanPose != nullptr && scratch.humanPose != nullptr)
            HumanPoseAddWeighted(*state.humanPose, *scratch.humanPose, weight);
        if (state.secondHumanPose != nullptr && scratch.secondHumanPose != nullptr)
            HumanPoseAddWeighted(*state.secondHumanPose, *scratch.secondHumanPose, weight);
    }
}

// Missing weight is judged in two ways: value slots by their own entry in m_Weights, motion and
// human poses by the one sum over all active inputs.
void AnimationMixerPlayable::End(Pass pass, const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output,
                                 float sum)
{
    AnimationEvalState& state = *output.state;
    const ValueArray* defaults = CompletionDefaults(constant, input);
    if (pass == Pass::kMotion)
    {
        if (constant.hasRootBindings)
            CompleteTransformValues(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, defaults,
                                    *state.valueMask, *m_Weights, *state.values);
        if (input.floatValues)
            ValueArrayCompleteFloats(defaults, *state.valueMask, *m_Weights, *state.values);
        if (input.motionRequested)
            FinalizeMotionDeltaBlend(*state.motion, constant.isHuman, HumanPoseMaskOf(input), sum);
        return;
    }
    ValueArrayComplete(defaults, *state.valueMask, *m_Weights, *state.values);
    // The held float bits return only after completion, which therefore sees just the slots this
    // pass has touched.
    if (input.floatValues)
        ValueArrayMaskOrFloats(*m_MaskHolder, *state.valueMask);
    if (constant.isHuman)
    {
        if (state.humanPose != nullptr)
            HumanPoseFinishWeightedSum(*state.humanPose, sum);
        if (state.secondHumanPose != nullptr)
            HumanPoseFinishWeightedSum(*state.secondHumanPose, sum);
    }
}

// Only the last input is tested: three clips and a trailing pose input give 3. An input further
// forward that is no clip still counts, so callers must check GetClipInput for null.
int AnimationBlendTreePlayable::GetClipInputCount() const
{
    int count = GetInputCount();
    if (count > 0 && GetClipInput(count - 1) == nullptr)
        --count;
    return count;
}

void AnimationBlendTreePlayable::FindClipInputs() const
{
    const int count = GetInputCount();
    m_ClipInputs.resize_uninitialized(size_t(count));
    // The cast gives null for an empty input as well as for another type. Unlike
    // FindAnimationInput, it looks only at the directly connected playable.
    for (int k = 0; k < count; ++k)
        m_ClipInputs[size_t(k)] = dynamic_cast<AnimationClipPlayable*>(GetInput(k).playable);
    m_ClipInputsGeneration = GetPlayableTopologyGeneration();
    m_ClipInputsKnown = true;
}

void CreateClipPlayablesForBlendTree(AnimationBlendTreePlayable& tree, PlayableGraph& graph, DirectorManager& manager, int count)
{
    tree.SetInputCount(count);
    for (int k = 0; k < count; ++k)
    {
        AnimationClipPlayable* clip = NewGraphPlayable<AnimationClipPlayable>(graph, manager);
        ConnectPlayables(clip, &tree, 0, k);
        // Mix skips inputs of weight 0, so a new leaf adds nothing until BlendTreeSetLeafWeights
        // gives it a weight.
        tree.SetInputWeight(k, 0.0f);
    }
}

void BlendTreeSetClip(AnimationClipPlayable& playable, AnimationClip* clip)
{
    playable.SetClip(clip);
}

void BlendTreeAssignLeaves(AnimationBlendTreePlayable& tree, const BlendTreeConstant* constant, const StateConstant* state, const ClipSet* clips)
{
    if (constant == nullptr || state == nullptr)
        return;
    const int clipInputs = tree.GetClipInputCount();
    int leaf = 0;
    for (uint32_t i = 0; i < constant->m_NodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *constant->m_NodeArray[i];
        // Inner nodes and nodes without a clip use up no input. With an inner node, then clip IDs
        // 4, kNone and 7, input 0 plays table entry 4 and input 1 plays entry 7.
        if (node.m_ChildCount != 0 || node.m_ClipID == BlendTreeNodeConstant::kNone)
            continue;
        if (AnimationClipPlayable* input = tree.GetClipInput(leaf))
        {
            // An ID past the end of the table, or no table, gives a null clip. The leaf keeps its
            // input, and BlendTreeSetLeafTimes passes over it.
            AnimationClip* clip = clips != nullptr && node.m_ClipID < clips->m_ClipCount ? clips->m_Entries[node.m_ClipID].m_Clip : nullptr;
            BlendTreeSetClip(*input, clip);
            // The record is read, changed and written back, so that the times and speeds
            // BlendTreeSetLeafTimes puts there are kept.
            AnimatorStateInfoRecord info = input->GetStateInfo();
            info.nameHash = state->m_NameID;
            info.pathHash = state->m_PathID;
            info.fullPathHash = state->m_FullPathID;
            info.tagHash = state->m_TagID;
            info.loop = state->m_Loop ? 1 : 0;
            input->SetStateInfo(info);
        }
        // Counted even when the tree has no input for it, so that ordinals depend on the nodes
        // alone.
        ++leaf;
    }
    tree.m_LeafCount = uint32_t(leaf);
    // Inputs left from a larger assignment lose their clips: with five clip inputs and three
    // leaves, inputs 3 and 4 are emptied.
    for (int k = leaf; k < clipInputs; ++k)
        if (AnimationClipPlayable* input = tree.GetClipInput(k))
            BlendTreeSetClip(*input, nullptr);
    tree.m_FootIK = state->m_IKOnFeet;
    tree.m_WriteDefaultValues = state->m_WriteDefaultValues;
    tree.m_StateSpeed = state->m_Speed;
}

void BlendTreeSetLeafWeights(AnimationBlendTreePlayable& tree, const BlendTreeConstant& constant, const StateConstant& state,
                             const ValueArrayConstant& parameters, const ValueArray& values, BlendTreeOutput& output,
                             BlendTreeWorkspace& workspace, const BlendTreeClips& clips, bool mirror, float cycleOffset)
{
    EvaluateBlendTree(constant, parameters, values, output, workspace, clips);
    // A leaf the evaluation leaves out has weight 0 now, not its last one.
    const int clipInputs = tree.GetClipInputCount();
    for (int k = 0; k < clipInputs; ++k)
        tree.SetInputWeight(k, 0.0f);
    for (uint32_t i = 0; i < output.capacity && i < tree.GetLeafCount(); ++i)
    {
        const BlendTreeLeafRecord& leaf = output.leaves[i];
        // A clipIndex of -1 ends the list; later records are not read.
        if (leaf.clipIndex == -1)
            break;
        // The input is found by the record's ordinal and not by i, so records may come in any
        // order.
        AnimationClipPlayable* input = tree.GetClipInput(leaf.leafOrdinal);
        if (input == nullptr)
            continue;
        tree.SetInputWeight(leaf.leafOrdinal, leaf.weight);
        input->SetSpeed(state.m_Speed * leaf.timeScale);
        // Two mirrors cancel out: a mirrored leaf in a mirrored state plays unmirrored.
        input->SetMirror(leaf.mirror != mirror);
        // The half cycle follows the mirror argument, not the leaf's own flag. Offsets of 0.1 and
        // 0.2 give 0.8 when mirrored; the sum is not wrapped here.
        input->SetCycleOffset(leaf.cycleOffset + cycleOffset + (mirror ? 0.5f : 0.0f));
    }
}

bool BlendTreeSetLeafTimes(AnimationBlendTreePlayable& tree, float duration, float speedMultiplier, bool hasTimeParameter, float t,
                           float normalizedTime, float previousNormalizedTime)
{
    bool anyWeight = false;
    const int clipInputs = tree.GetClipInputCount();
    for (int k = 0; k < clipInputs; ++k)
    {
        const float weight = tree.GetInputWeight(k);
        // Noted before the skip below, so a weighted input without a clip still makes the answer
        // true.
        anyWeight |= weight > 0.0f;
        AnimationClipPlayable* input = tree.GetClipInput(k);
        if (weight == 0.0f || input == nullptr || input->GetClip() == nullptr)
            continue;
        input->SetFootIK(tree.GetFootIK());
        if (hasTimeParameter)
        {
            if (input->GetPreviousTimeParameter() != t)
                input->SetTimeParameters(input->GetCurrentTimeParameter(), t);
        }
        else
            input->SetTimeParameters(-1.0f, input->GetCurrentTimeParameter());
        const gestalo::ClipMuscleConstant* clip = input->GetClip()->GetRuntimeMuscleClip();
        const float length = clip != nullptr ? clip->m_StopTime - clip->m_StartTime : 0.0f;
        // Scaling by each clip's own length keeps the leaves in phase: at t 0.25 a clip of 2
        // seconds stands at 0.5 and one of 1 second at 0.25. Without muscle data the length and
        // both times are 0.
        input->SetTime(double(length * t));
        input->SetPreviousTime(length * previousNormalizedTime);
        input->SetStateMachineMemory(tree.GetStateMachineMemory());
        input->SetWriteDefaultValues(tree.GetWriteDefaultValues());
        AnimatorStateInfoRecord info = input->GetStateInfo();
        // These fields only report the state; the clip's own time comes from t above, not from
        // normalizedTime or duration.
        info.normalizedTime = normalizedTime;
        info.length = duration;
        info.speed = tree.GetStateSpeed();
        info.speedMultiplier = speedMultiplier;
        input->SetStateInfo(info);
    }
    return anyWeight;
}

ScriptingClass AnimationMixerPlayable::GetScriptingClass() const
{
    return GetAnimationScriptingClasses().animationMixerPlayable;
}
