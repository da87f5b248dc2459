#pragma once

#include <cstdint>

#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Humanoid/ClipPreparation.h"

namespace gestalo
{
struct ClipMemory;
struct ControllerClipBindingEntry;
struct ClipMuscleConstant;
struct ClipOutput;
struct StateMachineMemory;
} // namespace gestalo
// One clip of the controller's clip table (ClipSetBindings.h).
using ClipSetEntry = gestalo::ControllerClipBindingEntry;

// The leaf of every animation tree: plays one clip at its playable time. In
// the two passes it samples the clip into the state it is given (root
// motion, values, humanoid pose); between frames it reports the part of the
// clip that was crossed so that the clip's events can fire. Unbound (no
// clip, no data, or a clip the binding context does not hold) it writes
// defaults or kept values.
class AnimationClipPlayable : public AnimationPlayable
{
public:
    AnimationClipPlayable();
    ~AnimationClipPlayable() override;
    // The managed class of its value type, so scripts can tell it apart.
    ScriptingClass GetScriptingClass() const override;

    void SetTime(double value) override;
    void AdvanceTime(double delta) override;
    void* GetReferencedObject() const override { return m_Clip; }

    void ProcessMotion(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    void ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    // For a bound clip that is neither additive nor loop-blended.
    bool AccumulateAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& scratch,
                             AnimationEvalState& sums, gestalo::ValueArrayWeights& weights, float weight) override;
    bool CanAccumulateAnimationInOnePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                         const AnimationEvalState& sums) const override;
    void PrepareAccumulationInOnePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& scratch,
                                      float weight, gestalo::ClipValueSums& sums) override;
    void CollectAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    void CollectAnimationEvents(dynamic_array<AnimationClipEventRange>& events, float weight) override;
    void CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables) override;
    void AllocateEvaluationMemory(const AnimationEvalConstant& constant) override;
    void ReleaseEvaluationMemory() override;
    void SetEventWeight(float weight) override { m_EventWeight = weight; }

    AnimationClip* GetClip() const { return m_Clip; }
    // A new clip marks the bindings dirty.
    void SetClip(AnimationClip* clip);
    const gestalo::ClipMuscleConstant* GetClipConstant() const { return m_ClipConstant; }

    float GetNormalizedPosition() const { return m_NormalizedPosition; }
    float GetPreviousTime() const { return m_PreviousTime; }
    void SetPreviousTime(float value) { m_PreviousTime = value; }
    float GetEventWeight() const { return m_EventWeight; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float value) { m_Speed = value; }
    bool GetMirror() const { return m_Mirror; }
    void SetMirror(bool value) { m_Mirror = value; }
    float GetCycleOffset() const { return m_CycleOffset; }
    void SetCycleOffset(float value) { m_CycleOffset = value; }
    bool GetWriteDefaultValues() const { return m_WriteDefaultValues; }
    void SetWriteDefaultValues(bool value) { m_WriteDefaultValues = value; }
    float GetPreviousTimeParameter() const { return m_PreviousTimeParameter; }
    float GetCurrentTimeParameter() const { return m_CurrentTimeParameter; }
    void SetTimeParameters(float previous, float current)
    {
        m_PreviousTimeParameter = previous;
        m_CurrentTimeParameter = current;
    }
    // The memory of the state machine that drives the clip: its running
    // transition ends a looping clip's event range where it ends.
    const gestalo::StateMachineMemory* GetStateMachineMemory() const { return m_StateMachine; }
    void SetStateMachineMemory(const gestalo::StateMachineMemory* memory) { m_StateMachine = memory; }
    const AnimatorStateInfoRecord& GetStateInfo() const { return m_StateInfo; }
    void SetStateInfo(const AnimatorStateInfoRecord& info) { m_StateInfo = info; }
    bool GetFootIK() const { return m_FootIK; }
    void SetFootIK(bool value) { m_FootIK = value; }
    bool HasHumanCurves() const { return m_HasHumanCurves; }
    bool HasMotionOrRootCurves() const { return m_HasMotionOrRootCurves; }
    bool HasRootTransformCurves() const { return m_HasRootTransformCurves; }

private:
    float ClipLength() const;
    gestalo::ClipSampleInput MakeSampleInput(const AnimationEvalInput& input) const;
    // Samples the clip at a normalized time; answers the normalized position.
    float Sample(float normalizedTime, gestalo::ClipMemory& memory, gestalo::ClipOutput& output) const;
    void WriteUnboundMotion(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalState& state) const;
    void WriteRootAndFloats(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalState& state,
                            bool loopBlend) const;
    void SampleRootMotion(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalState& state,
                          const gestalo::ClipSampleInput& sampleInput);
    void WriteHumanPose(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalState& state) const;

    const gestalo::ClipMuscleConstant* m_ClipConstant = nullptr;
    const ClipSetEntry* m_ClipBinding = nullptr;
    gestalo::ClipMemory* m_ClipMemory = nullptr;
    gestalo::ClipOutput* m_ClipOutput = nullptr;
    gestalo::GenericRootOutput* m_RootOutput = nullptr;
    gestalo::ClipMemory* m_SecondClipMemory = nullptr;
    gestalo::ClipOutput* m_SecondClipOutput = nullptr;
    float m_NormalizedPosition = 0.0f;
    bool m_MotionDone = false;
    float m_PreviousTime = 0.0f;
    float m_EventWeight = 0.0f;
    float m_Speed = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    bool m_WriteDefaultValues = true;
    float m_PreviousTimeParameter = -1.0f;
    float m_CurrentTimeParameter = -1.0f;
    const gestalo::StateMachineMemory* m_StateMachine = nullptr;
    AnimatorStateInfoRecord m_StateInfo;
    AnimationClip* m_Clip = nullptr;
    bool m_FootIK = true;
    bool m_RelativeToStart = false;
    bool m_HasHumanCurves = false;
    bool m_HasMotionOrRootCurves = false;
    bool m_HasRootTransformCurves = false;
    bool m_IKPassOption = false;
};
