#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/ControllerMemory.h"
#include "Runtime/Animation/Data/StateMachineMixers.h"
#include "Runtime/Animation/Data/TransitionChecks.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimatorControllerPlayable;
class DirectorManager;
class RuntimeAnimatorController;
namespace gestalo
{
struct ControllerClipBindings;
}
// The controller's clip table (ClipSetBindings.h).
using ClipSet = gestalo::ControllerClipBindings;

// What the controller playable needs of the state machine behaviours: their
// classes, their per-animator instances and the delivery of the sub-state
// machine messages. Null until the behaviour messages install it: then no
// reference resolves to a behaviour, every id is recorded unchanged and no
// message is sent.
struct StateMachineBehaviourServices
{
    // False when the id resolves to no object or its script has no managed
    // class; else the class's full name and whether it is shared between
    // animators.
    bool (*describeBehaviour)(int32_t id, core::string& className, bool& shared) = nullptr;
    // A clone of the behaviour named as it with "(Clone)" after, with hide
    // flags 61; its instance id, 0 when there is none or it is no behaviour.
    int32_t (*cloneBehaviour)(int32_t id) = nullptr;
    // Destroys at once a loaded behaviour with a managed class that is not
    // shared (nothing is loaded for it).
    void (*destroyBehaviourInstance)(int32_t id) = nullptr;
    // Delivers the sub-state machine entered (32) or left (64) message.
    void (*sendStateMachineMessage)(AnimatorControllerPlayable& playable, uint32_t fullPathID, int32_t layer, uint32_t bit) = nullptr;
};
VELTO_SEAM(StateMachineBehaviourServices, GetStateMachineBehaviourServices, "")

// Status codes of the parameter operations.
enum AnimatorParameterStatus : uint32_t
{
    kParameterDone = 1,
    kParameterTypeMismatch = 2,
    kParameterNotFound = 4,
    kParameterInvalidPlayable = 8,
    kParameterDrivenByCurve = 16,
};

// Which state a state query names.
enum AnimatorStateSlot : int32_t
{
    kCurrentStateSlot = 0,
    kNextStateSlot = 1,
    kExitStateSlot = 2,
    kInterruptedStateSlot = 3,
};

// The mixers of one state machine, one state-machine mixer per motion set,
// as the state machine's evaluation drives them: input 0 of each is the
// current state's tree, input 1 the next state's.
class ControllerStateMixers : public gestalo::StateMachineMixers
{
public:
    void ConnectBlendTree(uint32_t motionSet, bool current, const gestalo::BlendTreeConstant* tree,
                          const gestalo::StateConstant& state) override;
    void ClearStateWeights(uint32_t motionSet, bool current) override;
    void EvaluateBlendTree(uint32_t motionSet, bool current, const gestalo::BlendTreeConstant& tree, const gestalo::StateConstant& state,
                           const gestalo::ValueArrayConstant& parameters, const gestalo::ValueArray& values, gestalo::BlendTreeMemory& memory,
                           gestalo::BlendTreeOutput& output, gestalo::BlendTreeWorkspace& workspace, bool mirror, float cycleOffset) override;
    bool SetClipTimes(uint32_t motionSet, bool current, float duration, float speedModifier, bool hasTimeParameter, float clipTime, float time,
                      float previousTime) override;
    void SetFallbackInput(uint32_t motionSet, bool current, bool on) override;
    uint32_t CountConnectedClips(uint32_t motionSet, bool current) const override;
    void Reset(uint32_t motionSet) override;
    void KeepInterruptedPose(uint32_t motionSet, bool ikOnFeet, bool currentEmpty) override;
    bool KeptPoseWithoutCurrentClips(uint32_t motionSet) const override;
    void HoldActiveInput(uint32_t motionSet) override;
    void SetInputWeight(uint32_t motionSet, uint32_t input, float weight) override;

    // The state-machine mixer of a motion set, or null.
    AnimationStateMachineMixerPlayable* GetMixer(uint32_t motionSet) const { return motionSet < count ? mixers[motionSet] : nullptr; }
    // The tree at input 0 (current) or 1 (next), null while a kept pose
    // stands there.
    AnimationBlendTreePlayable* Tree(uint32_t motionSet, bool current) const;

    AnimationStateMachineMixerPlayable** mixers = nullptr;
    uint8_t* keptWithoutCurrent = nullptr;
    uint32_t count = 0;
    const ClipSet* clips = nullptr;
    gestalo::BlendTreeClips clipConstants;
    const gestalo::StateMachineMemory* memory = nullptr;
};

// The playable through which an animator runs a controller: it owns the
// controller's play state, memory and workspace, builds below itself a layer
// mixer with one state-machine mixer per layer (each over a current-state
// tree, a next-state tree and a frozen pose), advances the state machines in
// its prepare-frame step and answers the parameter, state and request
// operations. It is the sender of the state machines' sub-state machine
// messages.
class AnimatorControllerPlayable : public AnimationPlayable, public gestalo::StateMachineMessageSender
{
public:
    explicit AnimatorControllerPlayable(DirectorManager& manager);
    ~AnimatorControllerPlayable() override;
    // The managed class of its value type, so scripts can tell it apart.
    ScriptingClass GetScriptingClass() const override;

    bool IsNative() const override { return m_MultiThreaded; }
    void PrepareFrame(PlayableTraversalContext& context) override;
    void* GetReferencedObject() const override { return m_Controller; }
    void Destroy() override;
    void ProcessMotion(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    void ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    void CollectAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    void FinishEvaluation(const AnimationEvalConstant& constant, AnimationEvalState& state) override;
    void CollectAnimationEvents(dynamic_array<AnimationClipEventRange>& events, float weight) override;
    void CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables) override;
    void LinkUserList(ObjectLinkList& list) override;
    void AllocateEvaluationMemory(const AnimationEvalConstant& constant) override;
    void ReleaseEvaluationMemory() override;

    // The sender face.
    bool Stopped() const override { return !IsValid(); }
    bool SendsStateMachineMessages() const override;
    void StateMachineEntered(int32_t layerIndex, uint32_t fullPathID) override;
    void StateMachineExited(int32_t layerIndex, uint32_t fullPathID) override;

    // Binding (once per controller) and its steps.
    void SetAnimatorController(RuntimeAnimatorController* controller);
    void RebuildController();
    void CreateControllerMemory();
    void CreateStateMachineGraph();
    void DestroyStateMachineGraph();
    void FreeControllerMemory();
    void ApplyLayerWeights();
    void RefreshClips();
    void AdvanceFirstEvaluation();
    // 1 when not valid or when behaviours exist already, else whether one
    // behaviour id was recorded.
    bool CreateStateMachineBehaviours();
    void DestroyStateMachineBehaviours();
    bool HasStateMachineBehaviours() const { return !m_BehaviourIDs.empty(); }
    const dynamic_array<int32_t>& GetStateMachineBehaviours() const { return m_BehaviourIDs; }

    // The controller memory exists.
    bool IsValid() const { return m_Memory != nullptr; }
    RuntimeAnimatorController* GetAnimatorController() const { return m_Controller; }
    const gestalo::ControllerConstant* GetControllerConstant() const { return m_Constant; }
    gestalo::ControllerMemory* GetControllerMemory() const { return m_Memory; }
    gestalo::ControllerPlayState* GetPlayState() const { return m_PlayState; }
    gestalo::ControllerWorkspace* GetWorkspace() const { return m_Workspace; }
    AnimationLayerMixerPlayable* GetLayerMixer() const { return m_LayerMixer; }
    uint32_t GetStateMachineSlotCount() const { return m_SlotCount; }
    const ControllerStateMixers* GetStateMachineSlot(uint32_t index) const { return index < m_SlotCount ? &m_Slots[index] : nullptr; }
    // The binding that drives parameter i, -1 for none (null before memory
    // is allocated).
    const int32_t* GetParameterCurveMap() const { return m_ParameterCurves; }

    // Parameters by name hash; the answer is a status code.
    uint32_t GetFloat(uint32_t id, float& value) const;
    uint32_t SetFloat(uint32_t id, float value);
    uint32_t GetInteger(uint32_t id, int32_t& value) const;
    uint32_t SetInteger(uint32_t id, int32_t value);
    uint32_t GetBool(uint32_t id, bool& value) const;
    uint32_t SetBool(uint32_t id, bool value);
    uint32_t ResetTrigger(uint32_t id);
    uint32_t SetTrigger(uint32_t id);

    // Layers and states.
    bool ValidateLayerIndex(int32_t layer) const;
    uint32_t GetLayerCount() const;
    // No validity or range check: callers validate first.
    bool IsInTransition(int32_t layer) const;
    bool GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfoRecord& info) const;
    // time is -infinity when the caller gave none.
    bool GotoState(int32_t layer, uint32_t stateHash, bool fixedTime, float time, float transitionDuration, float transitionTime);
    bool CrossFade(int32_t layer, uint32_t stateHash, float normalizedTime, float transitionDuration, float transitionTime);

    void UpdateStateMachines(float deltaTime);

private:
    struct ParameterSlot
    {
        int32_t parameter = -1;
        uint32_t status = kParameterNotFound;
    };
    ParameterSlot FindParameter(uint32_t id, bool setter) const;
    const gestalo::LayerConstant* Layer(int32_t index) const;
    bool ValidateGotoState(int32_t& layer, uint32_t stateHash) const;
    void FillStateMachineInput(uint32_t machine, float deltaTime, float speed, gestalo::StateMachineInput& input);
    void CopyCurveParametersToBound();
    void CopyDefaultsAtCurveBindings(const AnimationEvalConstant& constant, AnimationEvalOutput& output) const;
    void CopyCurveParametersBack(const AnimationEvalConstant& constant, const AnimationEvalOutput& output);

    DirectorManager& m_Manager;
    RuntimeAnimatorController* m_Controller = nullptr;
    const gestalo::ControllerConstant* m_Constant = nullptr;
    gestalo::ControllerPlayState* m_PlayState = nullptr;
    gestalo::ControllerMemory* m_Memory = nullptr;
    gestalo::ControllerWorkspace* m_Workspace = nullptr;
    dynamic_array<int32_t> m_BehaviourIDs{kMemDynamicArray};
    int32_t* m_ParameterCurves = nullptr;
    uint32_t m_ParameterCount = 0;
    gestalo::ValueArray* m_BoundValues = nullptr;
    const gestalo::ValueArrayConstant* m_BoundLayout = nullptr;
    AnimationLayerMixerPlayable* m_LayerMixer = nullptr;
    // The layer mixer's handle: the graph may have destroyed it first.
    HPlayable m_LayerMixerHandle;
    ControllerStateMixers* m_Slots = nullptr;
    uint32_t m_SlotCount = 0;
    const gestalo::ClipMuscleConstant** m_ClipConstants = nullptr;
    bool m_MultiThreaded = true;
};

constexpr const char* kControllerNotValidMessage = "The Animator Controller (%s) you have used is not valid. Animations will not play";
constexpr const char* kAnimatorResetDuringAwakeMessage = "An animator Reset was caused during %s::Awake. This will lead to undefined behaviour";
