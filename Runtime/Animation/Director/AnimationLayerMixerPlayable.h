#pragma once

#include <cstdint>

#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Humanoid/HumanPoseOps.h"

namespace gestalo
{
struct SkeletonMask;
}

// One layer of a layer mixer: its skeleton mask (owned; null for none), the
// humanoid parts it may write, its weight and whether it adds.
struct LayerRecord
{
    gestalo::SkeletonMask* skeletonMask = nullptr;
    gestalo::HumanPoseMask humanMask = gestalo::FullHumanPoseMask();
    float weight = 0.0f;
    uint8_t reserved = 0;
    bool additive = false;
};

// Stacks its inputs as layers, each over the result of those before it: by
// weight, overriding or adding, limited by its masks. A single layer that
// does not add evaluates straight into the caller's output.
class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    AnimationLayerMixerPlayable();
    ~AnimationLayerMixerPlayable() override;
    // The managed class of its value type, so scripts can tell it apart.
    ScriptingClass GetScriptingClass() const override;

    bool SetInputCount(int count) override;
    void SetInputWeight(int index, float weight) override;
    void Destroy() override;
    bool SetInputConnection(Playable* playable, int inputIndex, int sourcePort) override;
    void ProcessMotion(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    void ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    void CollectAnimationEvents(dynamic_array<AnimationClipEventRange>& events, float weight) override;
    void AllocateEvaluationMemory(const AnimationEvalConstant& constant) override;
    void ReleaseEvaluationMemory() override;
    virtual void InvokeDestroy() { Destroy(); }
    // i must be a valid layer index.
    virtual LayerRecord& GetLayer(int index) { return m_Layers[index]; }
    virtual const LayerRecord& GetLayerConst(int index) const { return m_Layers[index]; }

    void SyncLayers();
    int GetLayerCount() const { return static_cast<int>(m_Layers.size()); }
    void SetLayerWeight(int index, float weight);
    void SetLayerAdditive(int index, bool additive);
    // Copies the skeleton mask (null for none).
    void SetLayerMask(int index, const gestalo::HumanPoseMask& humanMask, const gestalo::SkeletonMask* skeletonMask);
    float GetLayerWeight(int index) const;
    AnimationEvalState* GetLayerState(int index) const { return index >= 0 && size_t(index) < m_LayerStates.size() ? m_LayerStates[index] : nullptr; }
    bool LayerAffectsRoot(int index) const { return m_LayerAffectsRoot != nullptr && m_LayerAffectsRoot[index] != 0; }

private:
    enum class Pass
    {
        kMotion,
        kAnimation,
    };
    void Evaluate(Pass pass, const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output);
    void SinglePost(Pass pass, const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output);
    void Pre(Pass pass, AnimationEvalOutput& output);
    void Merge(Pass pass, const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output,
               const AnimationEvalOutput& layerOutput, int layer, float weight);
    void FreeSkeletonMask(LayerRecord& layer);
    void DestroyLayerStates();

    dynamic_array<AnimationEvalState*> m_LayerStates{kMemDynamicArray};
    gestalo::ValueArrayMask** m_LayerValueMasks = nullptr;
    uint32_t m_LayerMaskCount = 0;
    uint8_t* m_LayerAffectsRoot = nullptr;
    // Per layer, whether its value mask keeps every slot (no skeleton mask
    // leaves one out), so that the single layer's pass need not apply it.
    uint8_t* m_LayerMaskKeepsAll = nullptr;
    gestalo::ValueArray* m_Accumulator = nullptr;
    dynamic_array<LayerRecord> m_Layers{kMemDynamicArray};
};

// Holds one evaluated pose and plays it back: it captures the state of the
// evaluation that follows a capture request.
class AnimationPosePlayable : public AnimationPlayable
{
public:
    ~AnimationPosePlayable() override;
    // The managed class of its value type, so scripts can tell it apart.
    ScriptingClass GetScriptingClass() const override;
    void ProcessMotion(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    void ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    void FinishEvaluation(const AnimationEvalConstant& constant, AnimationEvalState& state) override;
    void AllocateEvaluationMemory(const AnimationEvalConstant& constant) override;
    void ReleaseEvaluationMemory() override;

    const AnimationEvalState* GetState() const { return m_State; }
    bool GetCaptureRequested() const { return m_CaptureRequested; }
    void SetCaptureRequested(bool value) { m_CaptureRequested = value; }
    void SetUseDefaultValues(bool value) { m_UseDefaultValues = value; }
    bool GetFootIK() const { return m_FootIK; }
    void SetFootIK(bool value) { m_FootIK = value; }

private:
    const gestalo::ValueArray* SourceValues(const AnimationEvalConstant& constant, const AnimationEvalInput& input) const;

    AnimationEvalState* m_State = nullptr;
    bool m_CaptureRequested = false;
    bool m_UseDefaultValues = false;
    bool m_FootIK = false;
};

// A layer's transition: input 0 the source being played out (the current
// tree, or the frozen pose while interrupted), 1 the next tree, 2 the frozen
// pose (or, interrupted, the tree that was current).
class AnimationStateMachineMixerPlayable : public AnimationMixerPlayable
{
public:
    int32_t GetMode() const { return m_Mode; }
    void SetMode(int32_t mode) { m_Mode = mode % 3; }
    Playable* GetOtherTree(int index) const;
    Playable* GetModeInput() const;
    void CompleteTransition();
    void Interrupt(bool flagValue);
    void UpdateTransition(bool interrupting, bool flagValue);
    // Input 0 (the current state's) or 1 (the next state's) as a blend tree,
    // null when a kept pose or nothing stands there (or for any other index).
    AnimationBlendTreePlayable* GetTreeInput(int index) const;

private:
    int32_t m_Mode = 0;
    uint8_t m_InterruptFlag = 0;
    // The two tree inputs, found again only when the playables' topology
    // count has moved since (a transition's swap reconnects them), so that
    // the state machine's many look-ups per frame need no cast. Read and
    // refreshed by the one evaluation of the mixer at a time.
    mutable AnimationBlendTreePlayable* m_TreeInputs[2] = {nullptr, nullptr};
    mutable Playable* m_TreeInputsSeen[2] = {nullptr, nullptr};
    mutable uint32_t m_TreeInputsGeneration = 0;
    mutable bool m_TreeInputsKnown = false;
};

// With on, the tree's trailing pose input plays at weight 1 and captures the
// evaluation that follows; without, its weight is 0.
void BlendTreeSetPoseInput(AnimationBlendTreePlayable& tree, bool on);
