/*
 * Decides whether a transition of a state machine fires and records the result in the machine's
 * memory. TryTransitions walks a list in order, has CheckTransition test exit time and conditions,
 * consumes the triggers of the first one it accepts, and follows selector states until a plain
 * state index comes out. Conditions find their parameter by id and then read the value array of
 * its type. The index and source stored for a started transition let GetActiveTransition find its
 * constant again. Sender callbacks can stop evaluation midway, so the stop flag is asked again
 * after each point where they may have run.
 */
#include "Runtime/Animation/Data/TransitionChecks.h"

#include <cmath>

namespace gestalo
{
namespace
{
const ValueConstant* FindParameter(const ValueArrayConstant& constant, uint32_t id)
{
    const int32_t slot = FindValueIndex(&constant, id);
    return slot < 0 ? nullptr : &constant.m_ValueArray[slot];
}

// All conditions must hold. An empty list therefore passes, while a null entry fails the whole
// list.
bool ConditionsHold(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant& constant,
                    const ValueArray& values)
{
    for (uint32_t i = 0; i < count; ++i)
        if (conditions[i].IsNull() || !EvaluateCondition(*conditions[i], constant, values))
            return false;
    return true;
}

// The exit-time test of one loop: the loop's part of both times against e.
bool CrossesExitTime(float previous, float time, float exitTime, bool forward)
{
    // One end of the interval is open so that an exit time hit exactly fires once. Going forward
    // with e = 0.5, a frame from 0.4 to 0.5 fires, and the next from 0.5 to 0.6 does not.
    return forward ? (previous < exitTime && exitTime <= time) : (previous > exitTime && exitTime >= time);
}
} // namespace

bool EvaluationAborted(const StateMachineInput& input)
{
    return input.sender != nullptr && input.sender->Stopped();
}

// An unknown id, an index outside its value array, or a mode that the parameter's type does not
// support yields false, so bad data blocks a transition instead of firing it.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant& constant, const ValueArray& values)
{
    const ValueConstant* parameter = FindParameter(constant, condition.m_EventID);
    if (parameter == nullptr)
        return false;
    const uint32_t mode = condition.m_ConditionMode;
    const float threshold = condition.m_EventThreshold;
    // This index counts within the array of the parameter's own type, not within m_ValueArray, so
    // each case checks it against that type's count. Bools and triggers share m_BoolValues.
    const uint32_t index = parameter->m_Index;
    switch (parameter->m_Type)
    {
    case kIntValue:
    {
        if (index >= values.m_IntCount)
            return false;
        const float value = static_cast<float>(values.m_IntValues[index]);
        switch (mode)
        {
        case 3: return value > threshold;
        case 4: return value < threshold;
        case 6: return value == threshold;
        case 7: return value != threshold;
        default: return false;
        }
    }
    case kBoolValue:
        if (index >= values.m_BoolCount)
            return false;
        return (mode == 1 && values.m_BoolValues[index]) || (mode == 2 && !values.m_BoolValues[index]);
    case kTriggerValue:
        // Triggers accept only mode 1; unlike a bool, a trigger can't be tested for being unset.
        return index < values.m_BoolCount && mode == 1 && values.m_BoolValues[index];
    case kFloatValue:
        if (index >= values.m_FloatCount)
            return false;
        return (mode == 3 && values.m_FloatValues[index] > threshold) || (mode == 4 && values.m_FloatValues[index] < threshold);
    default:
        return false;
    }
}

bool CheckSelectorTransition(const SelectorTransitionConstant& transition, const ValueArrayConstant& constant, const ValueArray& values)
{
    return ConditionsHold(transition.m_ConditionConstantArray.Get(), transition.m_ConditionCount, constant, values);
}

void CheckTransition(const TransitionConstant& transition, const TransitionTimeRecord& time, TransitionCheckResult& result,
                     const ValueArrayConstant& constant)
{
    // Without an exit time, a transition needs at least one condition, or it would fire on every
    // check. The exit-time branch below replaces this start value, so there an empty condition
    // list is allowed.
    result.found = transition.m_ConditionCount != 0;
    result.overshoot = 0.0f;
    if (transition.m_HasExitTime)
    {
        const float e = transition.m_ExitTime;
        const bool forward = time.speedModifier >= 0.0f;
        result.found = false;
        // An exit time above 1 is compared with the whole running time, not per loop. With e =
        // 2.5, a frame from 2.4 to 2.6 fires with an overshoot of 0.1.
        if (e > 1.0f)
        {
            result.found = CrossesExitTime(time.previousTime, time.time, e, forward);
            result.overshoot = time.time - e;
        }
        else
        {
            // The loop the previous time lies in first, then the loop the
            // time lies in when a frame crossed into another one.
            const float n = std::trunc(time.previousTime);
            result.found = CrossesExitTime(time.previousTime - n, time.time - n, e, forward);
            result.overshoot = (time.time - n) - e;
            const float m = std::trunc(time.time);
            // Example with e = 0.05 and a frame from 1.9 to 2.1: n = 1 gives 0.9 to 1.1, which
            // misses e. Then m = 2 gives -0.1 to 0.1, which crosses it with an overshoot of 0.05.
            if (!result.found && m != n)
            {
                result.found = CrossesExitTime(time.previousTime - m, time.time - m, e, forward);
                result.overshoot = (time.time - m) - e;
            }
        }
    }
    // Exit time and conditions must both pass in the same check. When no values are supplied, only
    // a transition without conditions can still be found.
    if (result.found && time.values != nullptr)
        result.found = ConditionsHold(transition.m_ConditionConstantArray.Get(), transition.m_ConditionCount, constant, *time.values);
    else if (result.found && transition.m_ConditionCount != 0)
        result.found = false;
}

// Marks the triggers by their bool index in the workspace and leaves the values themselves
// untouched. Only mode 1 conditions on trigger parameters count, so a plain bool tested with the
// same mode is not consumed.
void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant& constant,
                     StateMachineWorkspace& workspace)
{
    if (workspace.m_ConsumedTriggers == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (conditions[i].IsNull() || conditions[i]->m_ConditionMode != 1)
            continue;
        const ValueConstant* parameter = FindParameter(constant, conditions[i]->m_EventID);
        if (parameter != nullptr && parameter->m_Type == kTriggerValue && parameter->m_Index < workspace.m_ConsumedTriggerCount)
            workspace.m_ConsumedTriggers[parameter->m_Index] = 1;
    }
}

uint32_t ResolveDestinationState(const StateMachineConstant& machine, const ValueArrayConstant& constant, const ValueArray& values,
                                 uint32_t destination, const StateMachineInput& input, StateMachineMemory& memory,
                                 StateMachineWorkspace& workspace)
{
    // Selectors lead from one to the next; more steps than there are
    // selectors means a cycle in damaged data.
    for (uint32_t step = 0; step <= machine.m_SelectorStateCount; ++step)
    {
        // The loop bound is inclusive because the final plain state needs a step too: with two
        // selectors, steps 0 and 1 pass through them and step 2 returns the state.
        if (EvaluationAborted(input) || destination == kNoDestination)
            return 0;
        if (destination < kSelectorStateBase)
            return destination;
        const uint32_t index = destination - kSelectorStateBase;
        if (index >= machine.m_SelectorStateCount || machine.m_SelectorStateConstantArray[index].IsNull())
            return 0;
        const SelectorStateConstant& selector = *machine.m_SelectorStateConstantArray[index];
        // The bits add to the 1 that TryTransitions has set beforehand: passing an entry selector
        // gives 3, an exit selector 5, and both 7.
        memory.m_TransitionType |= selector.m_IsEntry ? 2u : 4u;
        if (input.sender != nullptr && input.sender->SendsStateMachineMessages())
        {
            if (selector.m_IsEntry)
                input.sender->StateMachineEntered(input.layerIndex, selector.m_FullPathID);
            else
                input.sender->StateMachineExited(input.layerIndex, selector.m_FullPathID);
            // The message handler just called may have stopped the sender, so nothing more may be
            // evaluated or consumed.
            if (EvaluationAborted(input))
                return 0;
        }
        const SelectorTransitionConstant* taken = nullptr;
        // The first passing transition wins, so the order in the selector's array is its priority.
        for (uint32_t t = 0; t < selector.m_TransitionCount && taken == nullptr; ++t)
        {
            const OffsetPtr<SelectorTransitionConstant>& transition = selector.m_TransitionConstantArray[t];
            if (!transition.IsNull() && CheckSelectorTransition(*transition, constant, values))
                taken = transition.Get();
        }
        if (taken == nullptr)
            return 0;
        ConsumeTriggers(taken->m_ConditionConstantArray.Get(), taken->m_ConditionCount, constant, workspace);
        destination = taken->m_Destination;
    }
    return 0;
}

bool TryTransitions(const OffsetPtr<TransitionConstant>* transitions, uint32_t count, const TransitionTimeRecord& time,
                    TransitionCheckResult& result, const ValueArrayConstant& constant, const StateMachineConstant& machine,
                    const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace,
                    int32_t source)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (transitions[i].IsNull())
            continue;
        const TransitionConstant& transition = *transitions[i];
        CheckTransition(transition, time, result, constant);
        if (!result.found)
            continue;
        // Blocks re-entering the current state only while no transition is running. The test comes
        // before ConsumeTriggers, so a skipped entry doesn't use up its triggers.
        if (transition.m_DestinationState == memory.m_CurrentStateIndex && !transition.m_CanTransitionToSelf && !memory.m_InTransition)
            continue;
        ConsumeTriggers(transition.m_ConditionConstantArray.Get(), transition.m_ConditionCount, constant, workspace);

        // The type is assigned, not combined, to drop bits of an earlier transition. This must
        // come before the resolve call, which adds the selector bits.
        memory.m_InTransition = true;
        memory.m_TransitionType = 1;
        const ValueArray& values = time.values != nullptr ? *time.values : *input.values;
        memory.m_NextStateIndex =
            ResolveDestinationState(machine, constant, values, transition.m_DestinationState, input, memory, workspace);
        // After a stop the resolve call returns 0, which is also a valid state index, so the flag
        // has to be asked before the result is used.
        if (EvaluationAborted(input))
            return false;

        // Index and source belong together: the index is a position in the list that the source
        // selects, with null entries counted. GetActiveTransition relies on both.
        memory.m_TransitionIndex = static_cast<int32_t>(i);
        memory.m_TransitionSourceStateIndex = source;
        memory.m_TransitionDuration = transition.m_TransitionDuration;
        memory.m_TransitionOffset = transition.m_TransitionOffset;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionStartTime = transition.m_HasExitTime ? transition.m_ExitTime : time.time;

        memory.m_PendingRequest = true;
        if (input.request != nullptr)
        {
            StateRequest& request = *input.request;
            request.m_StateID = 0;
            request.m_TimeOffset = memory.m_TransitionOffset;
            // Overshoot is in normalized time, so the duration turns it into seconds: 0.1 of a 2
            // second state gives 0.2. An infinite duration is handled apart, since multiplying it
            // by a zero overshoot would give NaN.
            request.m_SecondsOffset = std::isinf(memory.m_CurrentStateDuration) ? 0.0f : result.overshoot * memory.m_CurrentStateDuration;
        }
        memory.m_TransitionHasFixedDuration = transition.m_HasFixedDuration;
        output.m_NextStateEvent = kStateEntered;
        return true;
    }
    return false;
}

// Any of the three ids may match, and the lowest state index wins, even if a later state matches
// by its full path. Returns -1 when none does.
int32_t FindStateByID(const StateMachineConstant& machine, uint32_t id)
{
    for (uint32_t i = 0; i < machine.m_StateCount; ++i)
    {
        if (machine.m_StateConstantArray[i].IsNull())
            continue;
        const StateConstant& state = *machine.m_StateConstantArray[i];
        if (state.m_FullPathID == id || state.m_PathID == id || state.m_NameID == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

const TransitionConstant* GetActiveTransition(const StateMachineConstant& machine, const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex < 0)
        return nullptr;
    const uint32_t index = static_cast<uint32_t>(memory.m_TransitionIndex);
    const OffsetPtr<TransitionConstant>* list = nullptr;
    uint32_t count = 0;
    // A negative source means the any-state list; otherwise it is the index of the state that owns
    // the transition.
    if (memory.m_TransitionSourceStateIndex < 0)
    {
        list = machine.m_AnyStateTransitionConstantArray.Get();
        count = machine.m_AnyStateTransitionCount;
    }
    else
    {
        const uint32_t state = static_cast<uint32_t>(memory.m_TransitionSourceStateIndex);
        if (state >= machine.m_StateCount || machine.m_StateConstantArray[state].IsNull())
            return nullptr;
        list = machine.m_StateConstantArray[state]->m_TransitionConstantArray.Get();
        count = machine.m_StateConstantArray[state]->m_TransitionCount;
    }
    return index < count ? list[index].Get() : nullptr;
}

// Returns the pass in which a list of the given kind may interrupt the active transition, or -1 if
// it may not. Kind 0 gets pass 0 whatever the setting. Settings 3 and 4 admit both other kinds in
// opposite order: with 4, kind 2 gets pass 1 and kind 1 gets pass 2.
int32_t InterruptionPassOfActiveTransition(int32_t interruptionSource, int32_t sourceKind)
{
    if (sourceKind == 0)
        return 0;
    switch (interruptionSource)
    {
    case 1: return sourceKind == 1 ? 1 : -1;
    case 2: return sourceKind == 2 ? 1 : -1;
    case 3: return sourceKind == 1 ? 1 : (sourceKind == 2 ? 2 : -1);
    case 4: return sourceKind == 2 ? 1 : (sourceKind == 1 ? 2 : -1);
    default: return -1;
    }
}
} // namespace gestalo
