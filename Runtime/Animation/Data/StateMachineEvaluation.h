#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/TransitionChecks.h"

// One frame of a state machine: the pieces of its evaluation that read a
// state's constants and the parameter values.
namespace gestalo
{
// The state's blend tree for a motion set, or null.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet);

// The state's signed speed: the controller's speed times its speed parameter
// (1 without one) times the state's own speed's magnitude. The parameter's
// value is kept as the current (flag set) or next state's speed modifier.
float GetStateSpeed(const ValueArrayConstant& constant, const StateConstant& state, const StateMachineInput& input,
                    StateMachineMemory& memory, bool current);
} // namespace gestalo
