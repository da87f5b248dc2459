/*
 * Blends animation layers in order into one output state, replays a captured pose, and rearranges
 * a state machine mixer's inputs when a transition completes or is interrupted.
 * AllocateEvaluationMemory turns each layer's skeleton mask into a value mask. In both passes
 * Evaluate lets a child write its own layer state, and Merge blends that over what the lower
 * layers left; a lone layer takes a shorter path. The layer records must match the inputs in
 * number, which SyncLayers restores. The pose playable captures a finished evaluation on request,
 * so that a transition can start from a frozen pose.
 */
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"

#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/ControllerConstant.h"
#include "Runtime/Animation/Data/Human.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Humanoid/MotionDelta.h"
#include "Runtime/Director/Core/PlayableTraversal.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

using namespace gestalo;

namespace
{
// Bit of the human pose mask that Merge tests before it blends a human root or the second human
// pose.
constexpr uint32_t kHumanRootBit = 0;

// An override in the input wins over the constant's defaults. The result is null when neither is
// set, so Merge tests it before it blends values.
const ValueArray* BlendBase(const AnimationEvalConstant& constant, const AnimationEvalInput& input)
{
    return input.defaultValuesOverride != nullptr ? input.defaultValuesOverride : constant.defaultValues;
}

// The layout the layer masks are made for: the clip set's, else the
// evaluated one.
const ValueArrayConstant* MaskLayout(const AnimationEvalConstant& constant)
{
    if (constant.bindings != nullptr && constant.bindings->clipSet != nullptr && constant.bindings->clipSet->m_Values != nullptr)
        return constant.bindings->clipSet->m_Values;
    return constant.valueLayout;
}

// A positive weight on the entry with the same path hash keeps the value; an entry that is missing
// or weighs 0 drops it. Id 0 stands for no particular entry: one positive weight anywhere in the
// mask is enough to keep it.
bool MaskKeeps(const SkeletonMask& mask, uint32_t id)
{
    for (uint32_t k = 0; k < mask.m_Count; ++k)
        if (mask.m_Data[k].m_Weight > 0.0f && (mask.m_Data[k].m_PathHash == id || id == 0))
            return true;
    return false;
}

// The index counts within the value's own type, so each type has its own flag array. An index past
// the end of that array, or a type not listed here, changes nothing.
void SetMaskFlag(ValueArrayMask& mask, uint32_t type, uint32_t index, bool keep)
{
    auto put = [&](OffsetPtr<bool>& flags, uint32_t count) {
        if (index < count)
            flags[index] = keep;
    };
    switch (type)
    {
        case kPositionValue:
            put(mask.m_PositionValues, mask.m_PositionCount);
            break;
        case kRotationValue:
            put(mask.m_QuaternionValues, mask.m_QuaternionCount);
            break;
        case kScaleValue:
            put(mask.m_ScaleValues, mask.m_ScaleCount);
            break;
        case kFloatValue:
            put(mask.m_FloatValues, mask.m_FloatCount);
            break;
        case kIntValue:
            put(mask.m_IntValues, mask.m_IntCount);
            break;
        default:
            break;
    }
}

// An empty array counts as kept, so a mask without entries also answers true. The answer covers
// only the entries the mask has, which is why SinglePost pairs it with Spans before it skips a
// mask.
bool KeepsAll(const ValueArrayMask& mask)
{
    const auto all = [](const OffsetPtr<bool>& entries, uint32_t count) {
        for (uint32_t k = 0; k < count; ++k)
            if (!entries[k])
                return false;
        return true;
    };
    return all(mask.m_PositionValues, mask.m_PositionCount) && all(mask.m_QuaternionValues, mask.m_QuaternionCount) &&
           all(mask.m_ScaleValues, mask.m_ScaleCount) && all(mask.m_FloatValues, mask.m_FloatCount) && all(mask.m_IntValues, mask.m_IntCount);
}

// Whether the mask has an entry for every entry of the other.
bool Spans(const ValueArrayMask& mask, const ValueArrayMask& other)
{
    return mask.m_PositionCount >= other.m_PositionCount && mask.m_QuaternionCount >= other.m_QuaternionCount &&
           mask.m_ScaleCount >= other.m_ScaleCount && mask.m_FloatCount >= other.m_FloatCount && mask.m_IntCount >= other.m_IntCount;
}

bool IsHumanAvatar(const AvatarConstant* avatar)
{
    return avatar != nullptr && avatar->IsHuman();
}

// A deep copy, so the layer does not depend on the caller's mask after SetLayerMask returns. It is
// null when the record cannot be allocated, and the layer then counts as unmasked.
SkeletonMask* CopySkeletonMask(const SkeletonMask& source, memory::RuntimeBaseAllocator& allocator)
{
    SkeletonMask* mask = NewBlobRecord<SkeletonMask>(allocator);
    if (mask == nullptr)
        return nullptr;
    BlobArrayResize(mask->m_Data, mask->m_Count, allocator, source.m_Count);
    for (uint32_t k = 0; k < mask->m_Count; ++k)
        mask->m_Data[k] = source.m_Data[k];
    return mask;
}
} // namespace

AnimationLayerMixerPlayable::AnimationLayerMixerPlayable() = default;

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    ReleaseEvaluationMemory();
    for (LayerRecord& layer : m_Layers)
        FreeSkeletonMask(layer);
    // ReleaseEvaluationMemory destroys the states only while m_MemoryAllocated is set. This call
    // covers the other case and finds an empty list otherwise.
    DestroyLayerStates();
}

// Uses the same memory label as the allocator in SetLayerMask that made the copy. The entries go
// before the record that points to them, and the cleared pointer lets a second call return at
// once, as happens when Destroy is followed by the destructor.
void AnimationLayerMixerPlayable::FreeSkeletonMask(LayerRecord& layer)
{
    if (layer.skeletonMask == nullptr)
        return;
    memory::HeapAllocator allocator(kMemAnimation);
    if (layer.skeletonMask->m_Data.Get() != nullptr)
        allocator.Deallocate(layer.skeletonMask->m_Data.Get());
    allocator.Deallocate(layer.skeletonMask);
    layer.skeletonMask = nullptr;
}

void AnimationLayerMixerPlayable::DestroyLayerStates()
{
    for (AnimationEvalState* state : m_LayerStates)
        DestroyAnimationEvalState(state, m_Allocator);
    m_LayerStates.clear();
}

// Makes the layer records match the input count. Going from 4 inputs to 2 frees the skeleton masks
// of records 2 and 3 before the resize drops the pointers to them; growing adds default records. A
// new count marks the bindings dirty because the per-layer arrays in the evaluation memory are
// sized by it.
void AnimationLayerMixerPlayable::SyncLayers()
{
    const size_t count = size_t(GetInputCount());
    if (m_Layers.size() == count)
        return;
    for (size_t i = count; i < m_Layers.size(); ++i)
        FreeSkeletonMask(m_Layers[i]);
    m_Layers.resize_initialized(count, LayerRecord());
    MarkBindingsDirty(*this);
}

bool AnimationLayerMixerPlayable::SetInputCount(int count)
{
    const bool done = AnimationPlayable::SetInputCount(count);
    SyncLayers();
    return done;
}

void AnimationLayerMixerPlayable::SetInputWeight(int index, float weight)
{
    SyncLayers();
    AnimationPlayable::SetInputWeight(index, weight);
    SyncLayers();
    // Evaluate blends with the input's weight while CollectAnimationEvents tests the record's, so
    // a new weight has to reach both.
    if (index >= 0 && index < GetLayerCount())
        m_Layers[index].weight = weight;
}

void AnimationLayerMixerPlayable::Destroy()
{
    for (LayerRecord& layer : m_Layers)
        FreeSkeletonMask(layer);
    ReleaseEvaluationMemory();
    Playable::Destroy();
}

bool AnimationLayerMixerPlayable::SetInputConnection(Playable* playable, int inputIndex, int sourcePort)
{
    const bool connected = AnimationPlayable::SetInputConnection(playable, inputIndex, sourcePort);
    m_ConnectionsChanged = true;
    if (connected)
        SyncLayers();
    return connected;
}

void AnimationLayerMixerPlayable::SetLayerWeight(int index, float weight)
{
    SyncLayers();
    if (index >= 0 && index < GetLayerCount())
        m_Layers[index].weight = weight;
}

void AnimationLayerMixerPlayable::SetLayerAdditive(int index, bool additive)
{
    SyncLayers();
    if (index >= 0 && index < GetLayerCount())
        m_Layers[index].additive = additive;
}

// The human mask is read from the record at each evaluation, but the skeleton mask takes effect
// only through the value masks that AllocateEvaluationMemory builds, hence the dirty bindings at
// the end. The caller keeps its skeleton mask; passing null leaves the layer unmasked.
void AnimationLayerMixerPlayable::SetLayerMask(int index, const HumanPoseMask& humanMask, const SkeletonMask* skeletonMask)
{
    SyncLayers();
    if (index < 0 || index >= GetLayerCount())
        return;
    LayerRecord& layer = m_Layers[index];
    layer.humanMask = humanMask;
    FreeSkeletonMask(layer);
    if (skeletonMask != nullptr)
    {
        memory::HeapAllocator allocator(kMemAnimation);
        layer.skeletonMask = CopySkeletonMask(*skeletonMask, allocator);
    }
    MarkBindingsDirty(*this);
}

float AnimationLayerMixerPlayable::GetLayerWeight(int index) const
{
    return index >= 0 && index < GetLayerCount() ? m_Layers[index].weight : 0.0f;
}

void AnimationLayerMixerPlayable::CollectAnimationEvents(dynamic_array<AnimationClipEventRange>& events, float weight)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        // The record's weight only decides whether the child is asked. The child receives the
        // input's weight times the weight from above: 0.5 on the input under 0.8 gives 0.4.
        if (GetInput(i).playable == nullptr || !(GetLayerWeight(i) > 0.0f))
            continue;
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->CollectAnimationEvents(events, GetInput(i).weight * weight);
    }
}

// Prepares what Evaluate needs per layer: a state, a value mask and two flags worked out from the
// masks. It does nothing while m_MemoryAllocated is set, so a changed skeleton mask is picked up
// only after ReleaseEvaluationMemory has run.
void AnimationLayerMixerPlayable::AllocateEvaluationMemory(const AnimationEvalConstant& constant)
{
    if (m_MemoryAllocated)
        return;
    SyncLayers();
    const uint32_t n = uint32_t(GetInputCount());
    if (m_LayerStates.size() != n)
    {
        DestroyLayerStates();
        for (uint32_t i = 0; i < n; ++i)
            m_LayerStates.push_back(CreateAnimationEvalState(constant.valueLayout, constant.isHuman, constant.noSecondPose, m_Allocator));
    }
    m_Accumulator = CreateValueArray(constant.valueLayout, m_Allocator);
    if (n > 0)
    {
        m_LayerValueMasks = static_cast<ValueArrayMask**>(m_Allocator.Allocate(sizeof(ValueArrayMask*) * n, alignof(ValueArrayMask*)));
        m_LayerAffectsRoot = static_cast<uint8_t*>(m_Allocator.Allocate(n, 1));
        m_LayerMaskKeepsAll = static_cast<uint8_t*>(m_Allocator.Allocate(n, 1));
        // Remembered because the input count can change before the release, which has to walk
        // exactly the masks made here.
        m_LayerMaskCount = n;
        const ValueArrayConstant* layout = MaskLayout(constant);
        const AvatarConstant* avatar = constant.avatar;
        for (uint32_t i = 0; i < n; ++i)
        {
            m_LayerValueMasks[i] = nullptr;
            m_LayerAffectsRoot[i] = 1;
            // A lone child gets these values as its kept values, so they must hold the defaults
            // before its first evaluation.
            if (m_LayerStates[i] != nullptr && m_LayerStates[i]->values != nullptr && constant.defaultValues != nullptr)
                ValueArrayCopy(*constant.defaultValues, *m_LayerStates[i]->values);
            ValueArrayMask* mask = CreateValueArrayMask(layout, m_Allocator);
            m_LayerValueMasks[i] = mask;
            const SkeletonMask* skeleton = m_Layers[i].skeletonMask;
            const bool masked = skeleton != nullptr && skeleton->m_Count > 0;
            if (mask != nullptr)
            {
                ValueArrayMaskSetAll(*mask, true);
                for (uint32_t j = 0; layout != nullptr && j < layout->m_Count; ++j)
                {
                    const ValueConstant& entry = layout->m_ValueArray[j];
                    // Floats bypass the skeleton mask; other types are looked up by id. With a
                    // mask whose one entry has hash 7 and weight 1, a position with id 7 is kept,
                    // a rotation with id 9 is dropped and a float with id 9 is kept.
                    const bool keep = !masked || entry.m_Type == kFloatValue || MaskKeeps(*skeleton, entry.m_ID);
                    SetMaskFlag(*mask, entry.m_Type, entry.m_Index, keep);
                }
            }
            if (m_LayerMaskKeepsAll != nullptr)
                m_LayerMaskKeepsAll[i] = mask != nullptr && KeepsAll(*mask) ? 1 : 0;
            // Layer 0 and unmasked layers keep the 1 set above. A masked higher layer affects the
            // root only on an avatar that is not human and whose root motion bone is in the mask
            // with a positive weight. On a human avatar, or without a valid root motion bone, the
            // flag becomes 0.
            if (i > 0 && masked)
            {
                bool affects = false;
                if (!IsHumanAvatar(avatar) && avatar != nullptr && avatar->m_RootMotionBoneIndex >= 0 && !avatar->m_AvatarSkeleton.IsNull() &&
                    uint32_t(avatar->m_RootMotionBoneIndex) < avatar->m_AvatarSkeleton->m_Count)
                {
                    const uint32_t rootPath = avatar->m_AvatarSkeleton->m_ID[avatar->m_RootMotionBoneIndex];
                    for (uint32_t k = 0; k < skeleton->m_Count; ++k)
                        if (skeleton->m_Data[k].m_PathHash == rootPath && skeleton->m_Data[k].m_Weight > 0.0f)
                            affects = true;
                }
                m_LayerAffectsRoot[i] = affects ? 1 : 0;
            }
        }
    }
    AnimationPlayable::AllocateEvaluationMemory(constant);
}

// The arrays are freed only while m_MemoryAllocated is set, but the pointers are reset in either
// case, so the null tests in SinglePost and Merge never see a stale array.
void AnimationLayerMixerPlayable::ReleaseEvaluationMemory()
{
    if (m_MemoryAllocated)
    {
        for (uint32_t i = 0; i < m_LayerMaskCount; ++i)
            DestroyValueArrayMask(m_LayerValueMasks[i], m_Allocator);
        if (m_LayerAffectsRoot != nullptr)
            m_Allocator.Deallocate(m_LayerAffectsRoot);
        if (m_LayerMaskKeepsAll != nullptr)
            m_Allocator.Deallocate(m_LayerMaskKeepsAll);
        if (m_LayerValueMasks != nullptr)
            m_Allocator.Deallocate(m_LayerValueMasks);
        if (m_Accumulator != nullptr)
            m_Allocator.Deallocate(m_Accumulator);
        DestroyLayerStates();
    }
    m_LayerValueMasks = nullptr;
    m_LayerAffectsRoot = nullptr;
    m_LayerMaskKeepsAll = nullptr;
    m_LayerMaskCount = 0;
    m_Accumulator = nullptr;
    AnimationPlayable::ReleaseEvaluationMemory();
}

void AnimationLayerMixerPlayable::ProcessMotion(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                                AnimationEvalOutput& output)
{
    Evaluate(Pass::kMotion, constant, input, output);
}

void AnimationLayerMixerPlayable::ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                                   AnimationEvalOutput& output)
{
    Evaluate(Pass::kAnimation, constant, input, output);
}

// Shared by both passes, which differ in the child method called and in how the result is merged.
// When the records or the layer states do not match the input count, it returns with the output
// untouched.
void AnimationLayerMixerPlayable::Evaluate(Pass pass, const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                           AnimationEvalOutput& output)
{
    auto run = [pass, &constant](AnimationPlayable& child, const AnimationEvalInput& childInput, AnimationEvalOutput& into) {
        if (pass == Pass::kMotion)
            child.ProcessMotion(constant, childInput, into);
        else
            child.ProcessAnimation(constant, childInput, into);
    };
    const int n = GetInputCount();
    if (n != GetLayerCount() || (n > 0 && m_LayerStates.size() != size_t(n)))
        return;
    // A lone layer that is not additive has nothing to blend with, so its child writes straight
    // into the caller's output and the input's weight is not applied. SinglePost then saves the
    // result in the layer state.
    if (n == 1 && !m_Layers[0].additive)
    {
        AnimationPlayable* child = FindAnimationInput(*this, 0);
        if (child == nullptr || m_LayerStates[0] == nullptr)
            return;
        AnimationEvalInput copy = input;
        copy.additive = m_Layers[0].additive;
        copy.humanPoseMask = &m_Layers[0].humanMask;
        // Holds what SinglePost saved from the previous evaluation, or at first the defaults
        // copied in at allocation.
        copy.keptValues = m_LayerStates[0]->values;
        run(*child, copy, output);
        SinglePost(pass, constant, copy, output);
        return;
    }
    // Runs before the return below, so a mixer without inputs still hands back an empty mask
    // instead of flags from earlier use.
    Pre(pass, output);
    if (n <= 0 || m_Accumulator == nullptr)
        return;
    AnimationEvalState& state = *output.state;
    // Seeds every channel once. The masked copy in the loop then moves only the channels that are
    // marked as written.
    ValueArrayCopy(*state.values, *m_Accumulator);
    for (int i = 0; i < n; ++i)
    {
        const float w = GetInput(i).weight;
        // The weight is tested before the child is looked up, so a layer at weight 0 costs no
        // evaluation. A child whose delay is still running is skipped as well.
        AnimationPlayable* child = w > 0.0f ? FindAnimationInput(*this, i) : nullptr;
        if (child == nullptr || child->GetDelay() > 0.0 || m_LayerStates[i] == nullptr)
            continue;
        AnimationEvalInput copy = input;
        copy.additive = m_Layers[i].additive;
        copy.humanPoseMask = &m_Layers[i].humanMask;
        copy.keptValues = m_Accumulator;
        // Has to come before the child runs: it brings in what the lower layers wrote, so the
        // child's kept values are the blend so far. Layer 2, for example, sees the combined result
        // of layers 0 and 1.
        ValueArrayCopyMasked(*state.values, *m_Accumulator, *state.valueMask);
        AnimationEvalOutput layerOutput;
        layerOutput.state = m_LayerStates[i];
        run(*child, copy, layerOutput);
        // Passes the altered copy and not the caller's input, because Merge needs this layer's own
        // additive flag and human mask.
        Merge(pass, constant, copy, output, layerOutput, i, w);
    }
}

// Copies from the output to the layer state, not the other way: the child has already written the
// output, and the saved values become its kept values in the next evaluation.
void AnimationLayerMixerPlayable::SinglePost(Pass pass, const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                             AnimationEvalOutput& output)
{
    AnimationEvalState& state = *output.state;
    AnimationEvalState& layer = *m_LayerStates[0];
    if (pass == Pass::kMotion)
    {
        if (input.motionRequested)
            CopyMotionDelta(*layer.motion, *state.motion, constant.isHuman, HumanPoseMaskOf(input));
        if (constant.hasRootBindings)
        {
            CopyTransformValues(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *state.values, *layer.values);
            CopyTransformMask(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *state.valueMask,
                              *layer.valueMask);
        }
        if (input.floatValues)
        {
            ValueArrayCopyFloats(*state.values, *layer.values);
            ValueArrayMaskCopyFloats(*state.valueMask, *layer.valueMask);
        }
        return;
    }
    // A mask that keeps every slot the state has leaves the state's mask as
    // it is.
    if (m_LayerValueMasks != nullptr && m_LayerValueMasks[0] != nullptr &&
        !(m_LayerMaskKeepsAll != nullptr && m_LayerMaskKeepsAll[0] != 0 && Spans(*m_LayerValueMasks[0], *state.valueMask)))
        ValueArrayMaskAnd(*m_LayerValueMasks[0], *state.valueMask);
    // Comes after the mask has been narrowed. Otherwise slots that the layer mask drops would be
    // saved in the layer state and come back as kept values.
    ValueArrayCopyMaskedAndMark(*state.values, *state.valueMask, *layer.values, *layer.valueMask);
    if (constant.isHuman && state.humanPose != nullptr)
    {
        // The child wrote the output pose directly, so the parts outside the layer's human mask
        // are reset here before the masked copies save the rest.
        HumanPoseResetUnmasked(*state.humanPose, HumanPoseMaskOf(input));
        if (layer.humanPose != nullptr)
            HumanPoseCopyMasked(*layer.humanPose, *state.humanPose, HumanPoseMaskOf(input));
        if (layer.secondHumanPose != nullptr && state.secondHumanPose != nullptr)
            HumanPoseCopyMasked(*layer.secondHumanPose, *state.secondHumanPose, HumanPoseMaskOf(input));
    }
}

// Starts the output of a pass as empty. The values themselves stay, since a value counts as
// written only when its mask flag is set. The motion pass resets only the motion record and the
// animation pass only the poses, so neither wipes what the other produced.
void AnimationLayerMixerPlayable::Pre(Pass pass, AnimationEvalOutput& output)
{
    AnimationEvalState& state = *output.state;
    if (pass == Pass::kMotion)
    {
        ResetAnimationEvalStateMotion(state);
        ValueArrayMaskClear(*state.valueMask);
        return;
    }
    ValueArrayMaskClear(*state.valueMask);
    ClearAnimationEvalStatePoses(state);
}

// Blends one layer state over the output with weight w. Layers have to be merged in ascending
// order, because each blend builds on the output that the one before it left.
void AnimationLayerMixerPlayable::Merge(Pass pass, const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                        AnimationEvalOutput& output, const AnimationEvalOutput& layerOutput, int i, float w)
{
    AnimationEvalState& state = *output.state;
    AnimationEvalState& layer = *layerOutput.state;
    const ValueArray* base = BlendBase(constant, input);
    ValueArrayMask* layerMask = m_LayerValueMasks != nullptr ? m_LayerValueMasks[i] : nullptr;
    if (pass == Pass::kMotion)
    {
        if (constant.hasRootBindings || input.floatValues)
        {
            // Narrows the layer's own mask first, so the blends below skip the slots that the
            // skeleton mask drops.
            if (layerMask != nullptr)
                ValueArrayMaskAnd(*layerMask, *layer.valueMask);
            const bool affects = m_LayerAffectsRoot != nullptr && m_LayerAffectsRoot[i] != 0;
            // A human avatar needs both the root bit of the human mask and the layer's root flag;
            // another avatar needs only the flag. The result counts only while input.writeRoot is
            // set. Without it the root values are blended either way.
            const bool rootAllowed = constant.isHuman ? (HumanPoseMaskOf(input).Test(kHumanRootBit) && affects) : affects;
            if (constant.hasRootBindings && base != nullptr && (!input.writeRoot || rootAllowed))
                LayerBlendTransformValues(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *base, *layer.values,
                                          *layer.valueMask, input.additive, *state.values, w, *state.valueMask);
            if (input.floatValues && base != nullptr)
                ValueArrayLayerBlendFloats(*base, *layer.values, *layer.valueMask, input.additive, *state.values, *state.valueMask, w);
        }
        if (layer.motionPresent)
        {
            // An additive layer leaves the motion delta as it is, yet its motionPresent flag still
            // reaches the output below.
            if (input.motionRequested && !input.additive && LayerAffectsRoot(i))
                LerpMotionDelta(*state.motion, *layer.motion, constant.isHuman, HumanPoseMaskOf(input), w);
            state.motionPresent |= layer.motionPresent;
        }
        return;
    }
    if (layerMask != nullptr)
        ValueArrayMaskAnd(*layerMask, *layer.valueMask);
    if (base != nullptr)
        ValueArrayLayerBlend(*base, *layer.values, *layer.valueMask, input.additive, *state.values, *state.valueMask, w);
    if (constant.isHuman)
    {
        output.footIK |= layerOutput.footIK;
        output.ikPass |= layerOutput.ikPass;
        // Without poseFlag the child produced no human pose, and the pose blended from the lower
        // layers stays as it is.
        if (layer.poseFlag && state.humanPose != nullptr && layer.humanPose != nullptr)
        {
            // A local copy, so clearing the hand bits does not change the mask stored in the
            // layer. A hand that the avatar's human lacks, or both hands when there is no human at
            // all, is left out of the blend.
            HumanPoseMask mask = HumanPoseMaskOf(input);
            const Human* human = constant.avatar != nullptr && !constant.avatar->m_Human.IsNull() ? constant.avatar->m_Human.Get() : nullptr;
            if (human == nullptr || !human->m_HasLeftHand)
                mask.Set(kMaskLeftHandBit, false);
            if (human == nullptr || !human->m_HasRightHand)
                mask.Set(kMaskRightHandBit, false);
            if (input.additive)
                HumanPoseAddLayerMasked(*state.humanPose, *layer.humanPose, mask, w);
            else
                HumanPoseBlendMasked(*state.humanPose, *layer.humanPose, mask, w);
            // The second pose follows the root bit, so a layer whose human mask excludes the root
            // leaves it alone.
            if (state.secondHumanPose != nullptr && layer.secondHumanPose != nullptr && mask.Test(kHumanRootBit))
            {
                if (input.additive)
                    HumanPoseAddLayerMasked(*state.secondHumanPose, *layer.secondHumanPose, mask, w);
                else
                    HumanPoseBlendMasked(*state.secondHumanPose, *layer.secondHumanPose, mask, w);
            }
        }
        state.poseFlag |= layer.poseFlag;
    }
}

AnimationPosePlayable::~AnimationPosePlayable()
{
    ReleaseEvaluationMemory();
}

// The state is made only while no evaluation memory exists, so calling this again does not throw
// away a captured pose.
void AnimationPosePlayable::AllocateEvaluationMemory(const AnimationEvalConstant& constant)
{
    if (!m_MemoryAllocated)
        m_State = CreateAnimationEvalState(constant.valueLayout, constant.isHuman, constant.noSecondPose, m_Allocator);
    AnimationPlayable::AllocateEvaluationMemory(constant);
}

void AnimationPosePlayable::ReleaseEvaluationMemory()
{
    DestroyAnimationEvalState(m_State, m_Allocator);
    m_State = nullptr;
    AnimationPlayable::ReleaseEvaluationMemory();
}

// Callers have to test m_State first, because it is dereferenced unless default values are used.
// The result can be null, for instance when defaults are asked for and none are set.
const ValueArray* AnimationPosePlayable::SourceValues(const AnimationEvalConstant& constant, const AnimationEvalInput& input) const
{
    if (m_UseDefaultValues)
        return input.defaultValuesOverride != nullptr ? input.defaultValuesOverride : constant.defaultValues;
    return m_State->values;
}

void AnimationPosePlayable::ProcessMotion(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output)
{
    if (m_State == nullptr)
        return;
    AnimationEvalState& state = *output.state;
    const ValueArray* source = SourceValues(constant, input);
    if (input.motionRequested)
        CopyMotionDelta(*state.motion, *m_State->motion, constant.isHuman, HumanPoseMaskOf(input));
    if (constant.hasRootBindings && source != nullptr)
    {
        // The root channels are written in this pass, with their mask flags taken from the
        // captured state; ProcessAnimation leaves them out.
        CopyTransformMask(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *m_State->valueMask,
                          *state.valueMask);
        CopyTransformValues(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *source, *state.values);
    }
    if (input.floatValues && source != nullptr)
    {
        ValueArrayMaskOrFloats(*m_State->valueMask, *state.valueMask);
        ValueArrayCopyFloats(*source, *state.values);
    }
    state.motionPresent = input.motionRequested;
}

void AnimationPosePlayable::ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                             AnimationEvalOutput& output)
{
    if (m_State == nullptr)
        return;
    AnimationEvalState& state = *output.state;
    ValueArrayMaskOr(*m_State->valueMask, *state.valueMask);
    // Has to sit between the mask merge and the value copy. With the root flags cleared, the
    // masked copy does not write the root channels again after the motion pass.
    if (constant.hasRootBindings)
        ClearTransformMask(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *state.valueMask);
    if (const ValueArray* source = SourceValues(constant, input))
        ValueArrayCopyMasked(*source, *state.values, *state.valueMask);
    if (constant.isHuman)
    {
        if (state.humanPose != nullptr && m_State->humanPose != nullptr)
            HumanPoseCopyMasked(*state.humanPose, *m_State->humanPose, HumanPoseMaskOf(input));
        if (state.secondHumanPose != nullptr && m_State->secondHumanPose != nullptr)
            HumanPoseCopyMasked(*state.secondHumanPose, *m_State->secondHumanPose, HumanPoseMaskOf(input));
        state.poseFlag = true;
        output.footIK = m_FootIK;
    }
}

// Copies the finished evaluation into m_State once per request. Dropping the request afterwards
// keeps the pose frozen; while it stayed set, each evaluation would overwrite the pose with a
// newer one. Parts missing from the evaluated state are skipped.
void AnimationPosePlayable::FinishEvaluation(const AnimationEvalConstant& constant, AnimationEvalState& evaluated)
{
    if (m_CaptureRequested && m_State != nullptr)
    {
        if (evaluated.values != nullptr)
            ValueArrayCopy(*evaluated.values, *m_State->values);
        if (evaluated.valueMask != nullptr)
            ValueArrayMaskCopy(*evaluated.valueMask, *m_State->valueMask);
        if (evaluated.motion != nullptr)
            *m_State->motion = *evaluated.motion;
        if (constant.isHuman)
        {
            // The whole pose is captured whatever masks were in force. The input's human mask is
            // applied when the pose is played back.
            if (evaluated.humanPose != nullptr && m_State->humanPose != nullptr)
                HumanPoseCopyMasked(*m_State->humanPose, *evaluated.humanPose, FullHumanPoseMask());
            if (evaluated.secondHumanPose != nullptr && m_State->secondHumanPose != nullptr)
                HumanPoseCopyMasked(*m_State->secondHumanPose, *evaluated.secondHumanPose, FullHumanPoseMask());
        }
        // Marks the root channels as held whatever the evaluated mask says, because ProcessMotion
        // takes their flags from this mask.
        if (constant.hasRootBindings)
            SetTransformMask(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *m_State->valueMask, true);
        m_CaptureRequested = false;
    }
    AnimationPlayable::FinishEvaluation(constant, evaluated);
}

Playable* AnimationStateMachineMixerPlayable::GetOtherTree(int index) const
{
    // Inputs 0 and 1 are partners: the exclusive or turns 0 into 1 and 1 into 0. Index 2 becomes
    // 3, which answers null in a mixer with three inputs.
    const int other = index ^ 1;
    return other >= 0 && other < GetInputCount() ? GetInput(other).playable : nullptr;
}

// Caches the dynamic_cast of inputs 0 and 1. Both entries are rebuilt when the topology generation
// has moved on or the requested input is a different playable. An input that is not a blend tree
// answers null, as does an index other than 0 or 1.
AnimationBlendTreePlayable* AnimationStateMachineMixerPlayable::GetTreeInput(int index) const
{
    if (index < 0 || index > 1 || index >= GetInputCount())
        return nullptr;
    Playable* input = GetInput(index).playable;
    const uint32_t generation = GetPlayableTopologyGeneration();
    if (!m_TreeInputsKnown || generation != m_TreeInputsGeneration || input != m_TreeInputsSeen[index])
    {
        for (int k = 0; k < 2; ++k)
        {
            m_TreeInputsSeen[k] = k < GetInputCount() ? GetInput(k).playable : nullptr;
            m_TreeInputs[k] = dynamic_cast<AnimationBlendTreePlayable*>(m_TreeInputsSeen[k]);
        }
        m_TreeInputsGeneration = generation;
        m_TreeInputsKnown = true;
    }
    return m_TreeInputs[index];
}

// m_Mode doubles as an input index and names the input that Interrupt takes as the frozen pose: 2
// after an interrupted transition completes, 0 after Interrupt.
Playable* AnimationStateMachineMixerPlayable::GetModeInput() const
{
    return m_Mode >= 0 && m_Mode < GetInputCount() ? GetInput(m_Mode).playable : nullptr;
}

namespace
{
// Connects the source and then clears the connections-changed flag on both ends, so that moving
// playables among the mixer's own inputs is not taken for a new connection. A null source leaves
// the slot empty. The kind test guards the static_cast, since the source may be another sort of
// playable.
void Reconnect(Playable& mixer, Playable* source, int input, int sourcePort)
{
    if (source == nullptr)
        return;
    ConnectPlayables(source, &mixer, sourcePort, input);
    if (AnimationPlayable* animation = source->GetKind() == 0 ? static_cast<AnimationPlayable*>(source) : nullptr)
        animation->SetConnectionsChanged(false);
    static_cast<AnimationPlayable&>(mixer).SetConnectionsChanged(false);
}
} // namespace

// Makes the target of the transition, input 1, the current input 0. Normally inputs 0 and 1 swap
// and the old tree is emptied: [A, B, pose] becomes [B, A, pose]. After an interruption the pose
// is at input 0 and all three rotate: [pose, B, A] becomes [B, A, pose] with mode 2. Fewer than
// three inputs do nothing.
void AnimationStateMachineMixerPlayable::CompleteTransition()
{
    if (GetInputCount() < 3)
        return;
    Playable* in0 = GetInput(0).playable;
    Playable* in1 = GetInput(1).playable;
    Playable* in2 = GetInput(2).playable;
    if (m_Mode == 1 || m_Mode == 2)
    {
        // Both slots are emptied before either is filled, so the playables have to be read into
        // in0 and in1 beforehand.
        DisconnectInput(this, 0);
        DisconnectInput(this, 1);
        Reconnect(*this, in1, 0, 0);
        Reconnect(*this, in0, 1, 0);
        if (AnimationBlendTreePlayable* tree = dynamic_cast<AnimationBlendTreePlayable*>(in0))
        {
            // Stops before the last input, which is where BlendTreeSetPoseInput expects the tree's
            // pose playable. With 5 inputs, 0 to 3 lose their weight and their clips.
            for (int k = 0; k + 1 < tree->GetInputCount(); ++k)
            {
                tree->SetInputWeight(k, 0.0f);
                if (AnimationClipPlayable* clip = tree->GetClipInput(k))
                    BlendTreeSetClip(*clip, nullptr);
            }
        }
    }
    else
    {
        DisconnectInput(this, 0);
        DisconnectInput(this, 1);
        DisconnectInput(this, 2);
        Reconnect(*this, in1, 0, 0);
        Reconnect(*this, in2, 1, 0);
        Reconnect(*this, in0, 2, 0);
        m_Mode = 2;
        // The pose is parked at input 2 again, so its foot IK is switched off until Interrupt sets
        // it anew.
        if (AnimationPosePlayable* pose = dynamic_cast<AnimationPosePlayable*>(GetInput(2).playable))
            pose->SetFootIK(false);
    }
    SetInputWeight(1, 0.0f);
    SetInputWeight(2, 0.0f);
}

// Makes the frozen pose the source of the transition. From [A, B, pose] with mode 2 the inputs
// become [pose, B, A] with mode 0, and B stays connected throughout. Mode 0 means this has already
// happened, so a second call does nothing.
void AnimationStateMachineMixerPlayable::Interrupt(bool flagValue)
{
    if (GetInputCount() < 3 || m_Mode <= 0)
        return;
    // Taken before the disconnects and before m_Mode changes, because GetModeInput reads both.
    Playable* frozen = GetModeInput();
    Playable* in0 = GetInput(0).playable;
    m_InterruptFlag = 0;
    if (AnimationPosePlayable* pose = dynamic_cast<AnimationPosePlayable*>(frozen))
        pose->SetFootIK(flagValue);
    DisconnectInput(this, 0);
    DisconnectInput(this, m_Mode);
    Reconnect(*this, frozen, 0, -1);
    Reconnect(*this, in0, 2, -1);
    SetInputWeight(2, 0.0f);
    m_Mode = 0;
}

// Acts only when the arrangement disagrees with the request: mode 0 means the pose is at input 0,
// as an interrupted transition needs it. Repeating the same request therefore changes nothing.
void AnimationStateMachineMixerPlayable::UpdateTransition(bool interrupting, bool flagValue)
{
    if (!interrupting && m_Mode == 0)
        CompleteTransition();
    else if (interrupting && m_Mode != 0)
        Interrupt(flagValue);
}

// Looks for the pose playable at the tree's last input; an empty tree, or one that ends in
// something else, is left as it is. Switching on also requests a capture, which FinishEvaluation
// carries out. Switching off only removes the weight and leaves the captured pose in place.
void BlendTreeSetPoseInput(AnimationBlendTreePlayable& tree, bool on)
{
    const int last = tree.GetInputCount() - 1;
    AnimationPosePlayable* pose = last >= 0 ? dynamic_cast<AnimationPosePlayable*>(tree.GetInput(last).playable) : nullptr;
    if (pose == nullptr)
        return;
    tree.SetInputWeight(last, on ? 1.0f : 0.0f);
    if (on)
        pose->SetCaptureRequested(true);
}

ScriptingClass AnimationLayerMixerPlayable::GetScriptingClass() const
{
    return GetAnimationScriptingClasses().animationLayerMixerPlayable;
}

ScriptingClass AnimationPosePlayable::GetScriptingClass() const
{
    return GetAnimationScriptingClasses().animationPosePlayable;
}
