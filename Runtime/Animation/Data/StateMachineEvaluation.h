#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/StateMachineMixers.h"
#include "Runtime/Animation/Data/TransitionChecks.h"

// One frame of a state machine: the current state's time advances, the
// transitions that may fire are checked and started, a state request is
// started, the running transition advances, and the motion-set mixers are
// weighted between the current and the next state. The mixers are reached
// through the output's StateMachineMixers; the parameter layout through the
// workspace.
namespace gestalo
{
// The whole step of one evaluation.
void EvaluateStateMachine(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace);
// The first evaluation after the mixers were built: the current state's
// motions connected and advanced, the automatic weights set.
void StartStateMachine(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output,
                       StateMachineMemory& memory, StateMachineWorkspace& workspace);
// Advances the current (flag set) or next state by the input's delta time;
// event is the output's event code of that state. restart starts the next
// state at the request's seconds offset.
void AdvanceState(const ValueArrayConstant& constant, const StateConstant& state, const StateMachineInput& input, StateMachineOutput& output,
                  StateMachineMemory& memory, uint32_t& event, BlendWorkspaceSet& blend, bool current, bool restart);
// The state's motion length in seconds over its motion sets, weighted by the
// timing weights; the state mixers' weights are set on the way.
float EvaluateStateMotionLength(const StateConstant& state, StateMachineMixers* mixers, BlendWorkspaceSet& blend,
                                const ValueArrayConstant& constant, const StateMachineInput& input, bool current);
// The state's blend tree for a motion set, or null.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet);

// The state's signed speed: the controller's speed times its speed parameter
// (1 without one) times the state's own speed's magnitude. The parameter's
// value is kept as the current (flag set) or next state's speed modifier.
float GetStateSpeed(const ValueArrayConstant& constant, const StateConstant& state, const StateMachineInput& input,
                    StateMachineMemory& memory, bool current);
// Connects the current (flag set) or next state's blend-tree clips to the
// state mixers of every motion set.
void ConnectStateMotions(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output,
                         const StateMachineMemory& memory, bool current);
// Resets every motion-set mixer after a completed transition; clears the
// swap and the kept interrupted pose.
void ResetMotionSetMixers(const StateMachineConstant& machine, StateMachineOutput& output, StateMachineMemory& memory);
// Connected clip inputs of a state mixer; the current state's counts 1 while
// an interrupted pose is kept.
uint32_t CountConnectedMotions(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSet, bool current);
} // namespace gestalo
