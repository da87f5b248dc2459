#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/BlendTreeWeights.h"
#include "Runtime/Animation/Data/StateMachine.h"
#include "Runtime/Animation/Data/ValueArray.h"

namespace gestalo
{
// What a state machine's evaluation does to the playables that blend its
// states. Each motion set has a motion-set mixer whose input 0 is the current
// state's mixer and input 1 the next state's; a state mixer's inputs are the
// clips of the state's blend tree for that motion set, then a fallback input
// that keeps the previous values. The controller playable answers it over its
// own graph; the evaluation names a state mixer by motion set and current
// flag (set: the current state's, clear: the next state's).
class StateMachineMixers
{
public:
    virtual ~StateMachineMixers() = default;
    // One clip input per leaf of the tree that has a clip, in leaf order,
    // carrying the state's ids and loop flag; nothing for a null tree.
    virtual void ConnectBlendTree(uint32_t motionSet, bool current, const BlendTreeConstant* tree, const StateConstant& state) = 0;
    // Every input weight of the state mixer 0.
    virtual void ClearStateWeights(uint32_t motionSet, bool current) = 0;
    // The tree's leaf weights for the parameter values onto the clip inputs,
    // with mirror and cycle offset; the output gets the weighted duration.
    virtual void EvaluateBlendTree(uint32_t motionSet, bool current, const BlendTreeConstant& tree, const StateConstant& state,
                                   const ValueArrayConstant& parameters, const ValueArray& values, BlendTreeMemory& memory,
                                   BlendTreeOutput& output, BlendTreeWorkspace& workspace, bool mirror, float cycleOffset) = 0;
    // Sets the time of every weighted clip input; true when one has a
    // positive weight.
    virtual bool SetClipTimes(uint32_t motionSet, bool current, float duration, float speedModifier, bool hasTimeParameter,
                              float clipTime, float time, float previousTime) = 0;
    virtual void SetFallbackInput(uint32_t motionSet, bool current, bool on) = 0;
    // Clip inputs that have a clip.
    virtual uint32_t CountConnectedClips(uint32_t motionSet, bool current) const = 0;
    // After a completed transition: the next state's mixer becomes input 0,
    // the former current state's mixer input 1, emptied of its clips.
    virtual void Reset(uint32_t motionSet) = 0;
    // Keeps the pose the interrupted transition reached in the blend while a
    // new transition starts from it; both flags are recorded.
    virtual void KeepInterruptedPose(uint32_t motionSet, bool ikOnFeet, bool currentEmpty) = 0;
    // The current-state flag recorded by the last KeepInterruptedPose.
    virtual bool KeptPoseWithoutCurrentClips(uint32_t motionSet) const = 0;
    // Marks the motion-set mixer's active input as holding its pose.
    virtual void HoldActiveInput(uint32_t motionSet) = 0;
    virtual void SetInputWeight(uint32_t motionSet, uint32_t input, float weight) = 0;
};
} // namespace gestalo
