#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/ControllerMemory.h"
#include "Runtime/Animation/Data/StateMachine.h"
#include "Runtime/Animation/Data/ValueArray.h"

// Whether a transition of a state machine fires: its exit time against the
// checked state's normalized time, its conditions against the controller's
// parameter values, the refusal of transitions back to the current state, the
// resolution of selector states to a real state and the consumption of
// triggers; and the start of a fired transition in the state machine memory.
namespace gestalo
{
// Delivers state machine behaviour messages for the state machine being
// evaluated; after each delivery it may ask the evaluation to stop (the
// animator was disabled or destroyed by a behaviour).
class StateMachineMessageSender
{
public:
    virtual ~StateMachineMessageSender() = default;
    virtual bool Stopped() const = 0;
    // Whether the animator has state machine behaviours and accepts their
    // messages now.
    virtual bool SendsStateMachineMessages() const = 0;
    virtual void StateMachineEntered(int32_t layerIndex, uint32_t fullPathID) = 0;
    virtual void StateMachineExited(int32_t layerIndex, uint32_t fullPathID) = 0;
};

// What the controller playable hands to one state machine's evaluation.
struct StateMachineInput
{
    float deltaTime = 0.0f;
    // Playback speed of the controller.
    float speed = 1.0f;
    ValueArray* values = nullptr;
    // One per motion set.
    const float* timingWeights = nullptr;
    // The request record of the state machine's own layer.
    StateRequest* request = nullptr;
    uint32_t firstEvaluation = 0;
    StateMachineMessageSender* sender = nullptr;
    int32_t layerIndex = 0;
};

// The state whose transition list is examined.
struct TransitionTimeRecord
{
    const ValueArray* values = nullptr;
    float time = 0.0f;
    float previousTime = 0.0f;
    float speedModifier = 1.0f;
};

struct TransitionCheckResult
{
    bool found = false;
    // How far the state's normalized time passed the exit time.
    float overshoot = 0.0f;
};

bool EvaluationAborted(const StateMachineInput& input);

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant& constant, const ValueArray& values);
bool CheckSelectorTransition(const SelectorTransitionConstant& transition, const ValueArrayConstant& constant, const ValueArray& values);
void CheckTransition(const TransitionConstant& transition, const TransitionTimeRecord& time, TransitionCheckResult& result,
                     const ValueArrayConstant& constant);
// Marks the consumed-trigger flag of each trigger a set-mode condition reads.
void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant& constant,
                     StateMachineWorkspace& workspace);
// A real state index for a stored destination: selector states are followed
// through their first transition that holds; 0 when none holds, for no
// destination, or when the sender stops the evaluation.
uint32_t ResolveDestinationState(const StateMachineConstant& machine, const ValueArrayConstant& constant, const ValueArray& values,
                                 uint32_t destination, const StateMachineInput& input, StateMachineMemory& memory,
                                 StateMachineWorkspace& workspace);
// Checks the list in order and starts the first transition that fires; true
// when one started. source is the list's state, -1 for the any-state list.
bool TryTransitions(const OffsetPtr<TransitionConstant>* transitions, uint32_t count, const TransitionTimeRecord& time,
                    TransitionCheckResult& result, const ValueArrayConstant& constant, const StateMachineConstant& machine,
                    const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace,
                    int32_t source);

// The first state whose full path, path or name id is id; -1 for none.
int32_t FindStateByID(const StateMachineConstant& machine, uint32_t id);
// The running transition's constant, or null.
const TransitionConstant* GetActiveTransition(const StateMachineConstant& machine, const StateMachineMemory& memory);
// The pass in which the running transition's own list is examined, for its
// interruption source and where it came from (0 the any-state list, 1 the
// current state, 2 the next state); -1 for none.
int32_t InterruptionPassOfActiveTransition(int32_t interruptionSource, int32_t sourceKind);
} // namespace gestalo
