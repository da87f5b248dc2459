#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/BlendTreeWeights.h"
#include "Runtime/Animation/Data/ClipValues.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Director/Core/PlayableTraversal.h"

class DirectorManager;
class PlayableGraph;
namespace gestalo
{
struct StateConstant;
struct ControllerClipBindings;
}
// The controller's clip table (ClipSetBindings.h).
using ClipSet = gestalo::ControllerClipBindings;

// Blends its weighted inputs: each pass evaluates every input whose weight is
// positive (and whose delay has run out) into a scratch state and adds the
// results by weight, filling weight missing up to 1 from the default values
// (none for an additive input). A single input of weight exactly 1 evaluates
// straight into the mixer's output; in the value pass a clip input adds its
// values straight into the sums when it can (AccumulateAnimation), and when
// every input can, all add in one pass over the slots, with the same result.
class AnimationMixerPlayable : public AnimationPlayable
{
public:
    AnimationMixerPlayable();
    ~AnimationMixerPlayable() override;
    // The managed class of its value type, so scripts can tell it apart.
    ScriptingClass GetScriptingClass() const override;

    bool SetInputConnection(Playable* playable, int inputIndex, int sourcePort) override;
    void ProcessMotion(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    void ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    void AllocateEvaluationMemory(const AnimationEvalConstant& constant) override;
    void ReleaseEvaluationMemory() override;

protected:
    enum class Pass
    {
        kMotion,
        kAnimation,
    };
    void Mix(Pass pass, const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output);

private:
    void Empty(Pass pass, const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output);
    void Begin(Pass pass, const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output);
    void Add(Pass pass, const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output,
             const AnimationEvalOutput& scratch, float weight);
    void End(Pass pass, const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output, float sum);
    bool AccumulateInOnePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output);

    gestalo::ValueArrayWeights* m_Weights = nullptr;
    gestalo::ValueArrayMask* m_MaskHolder = nullptr;
    AnimationEvalState* m_Scratch = nullptr;
    dynamic_array<float> m_ActiveWeights{kMemAnimation};
    dynamic_array<AnimationPlayable*> m_ActiveInputs{kMemAnimation};
    dynamic_array<gestalo::ClipValueSums> m_OnePassSums{kMemAnimation};
};

// One state's blend tree: clip playable inputs for its leaves (then, in the
// controller's graph, one trailing pose input), driven by the state machine.
class AnimationBlendTreePlayable : public AnimationMixerPlayable
{
public:
    bool GetFootIK() const { return m_FootIK; }
    bool GetWriteDefaultValues() const { return m_WriteDefaultValues; }
    float GetStateSpeed() const { return m_StateSpeed; }
    uint32_t GetLeafCount() const { return m_LeafCount; }
    const gestalo::StateMachineMemory* GetStateMachineMemory() const { return m_StateMachine; }
    void SetStateMachineMemory(const gestalo::StateMachineMemory* memory) { m_StateMachine = memory; }
    // How many inputs are clip inputs: all but a trailing input that is not
    // a clip playable.
    int GetClipInputCount() const;
    AnimationClipPlayable* GetClipInput(int index) const
    {
        const int count = GetInputCount();
        if (index < 0 || index >= count)
            return nullptr;
        if (!m_ClipInputsKnown || GetPlayableTopologyGeneration() != m_ClipInputsGeneration || m_ClipInputs.size() != size_t(count))
            FindClipInputs();
        return m_ClipInputs[size_t(index)];
    }

private:
    bool m_FootIK = false;
    bool m_WriteDefaultValues = false;
    float m_StateSpeed = 1.0f;
    uint32_t m_LeafCount = 0;
    const gestalo::StateMachineMemory* m_StateMachine = nullptr;
    // Each input as a clip playable (null for any other), found again only
    // when the playables' topology count has moved since (a connection, a
    // count or a playable's end), so that the per-frame passes need no cast.
    // Read and refreshed by the one evaluation of the tree at a time.
    mutable dynamic_array<AnimationClipPlayable*> m_ClipInputs{kMemAnimation};
    mutable uint32_t m_ClipInputsGeneration = 0;
    mutable bool m_ClipInputsKnown = false;
    void FindClipInputs() const;

    friend void BlendTreeAssignLeaves(AnimationBlendTreePlayable& tree, const gestalo::BlendTreeConstant* constant,
                                      const gestalo::StateConstant* state, const ClipSet* clips);
};

// Gives the tree count clip playable inputs of weight 0, made in the graph.
void CreateClipPlayablesForBlendTree(AnimationBlendTreePlayable& tree, PlayableGraph& graph, DirectorManager& manager, int count);
// Leaf i of the tree (nodes with a clip, in node order) plays clip i of the
// table on clip input i with the state's hashes and loop flag; further clip
// inputs get no clip. The tree takes the state's foot IK, write default
// values and speed. Nothing without a tree constant or a state.
void BlendTreeAssignLeaves(AnimationBlendTreePlayable& tree, const gestalo::BlendTreeConstant* constant, const gestalo::StateConstant* state,
                           const ClipSet* clips);
void BlendTreeSetClip(AnimationClipPlayable& playable, AnimationClip* clip);
// Evaluates the tree and gives each weighted leaf's clip input its weight,
// speed, mirror (flipped by mirror) and cycle offset (plus cycleOffset, plus
// 0.5 when mirrored).
void BlendTreeSetLeafWeights(AnimationBlendTreePlayable& tree, const gestalo::BlendTreeConstant& constant, const gestalo::StateConstant& state,
                             const gestalo::ValueArrayConstant& parameters, const gestalo::ValueArray& values,
                             gestalo::BlendTreeOutput& output, gestalo::BlendTreeWorkspace& workspace, const gestalo::BlendTreeClips& clips,
                             bool mirror, float cycleOffset);
// Sets the time of every weighted clip input from the normalized times t
// (now) and p (before); answers whether any clip input has a weight.
bool BlendTreeSetLeafTimes(AnimationBlendTreePlayable& tree, float duration, float speedMultiplier, bool hasTimeParameter, float t,
                           float normalizedTime, float previousNormalizedTime);
