/*
 * Advances one state machine by one evaluation: it moves the current state's time, accepts a state
 * request or searches the transition lists, then moves a running transition and the state it leads
 * to. State times are fractions of a state's duration and persist in StateMachineMemory; events,
 * flags and mixer calls go out through StateMachineOutput. The mixers hold two inputs per motion
 * set, 0 for the current state and 1 for the next, and may be null, in which case times still
 * advance. StartStateMachine gives the first state its motions, and EvaluateStateMachine does the
 * rest in a fixed order, since its later steps read the times, durations and speed modifiers
 * stored by the earlier ones. A completed transition changes the state indices at once but leaves
 * the mixers' reset to the next evaluation.
 */
#include "Runtime/Animation/Data/StateMachineEvaluation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gestalo
{
namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A parameter of another type counts as absent, so an index into the bool values is never used on
// the float values or the reverse.
const ValueConstant* FindParameter(const ValueArrayConstant& constant, uint32_t id, uint32_t type)
{
    const int32_t slot = FindValueIndex(&constant, id);
    if (slot < 0)
        return nullptr;
    const ValueConstant& parameter = constant.m_ValueArray[slot];
    return parameter.m_Type == type ? &parameter : nullptr;
}

// On failure the value is left untouched. Callers rely on this: they load the default first and
// ignore the result where the default will do.
bool FloatParameter(const ValueArrayConstant& constant, const ValueArray* values, uint32_t id, float& value)
{
    const ValueConstant* parameter = FindParameter(constant, id, kFloatValue);
    if (parameter == nullptr || values == nullptr || parameter->m_Index >= values->m_FloatCount)
        return false;
    value = values->m_FloatValues[parameter->m_Index];
    return true;
}

bool BoolParameter(const ValueArrayConstant& constant, const ValueArray* values, uint32_t id, bool& value)
{
    const ValueConstant* parameter = FindParameter(constant, id, kBoolValue);
    if (parameter == nullptr || values == nullptr || parameter->m_Index >= values->m_BoolCount)
        return false;
    value = values->m_BoolValues[parameter->m_Index];
    return true;
}

// Null for an index past the end and for an empty slot, so kNoDestination or an unset index needs
// no check of its own.
const StateConstant* StateAt(const StateMachineConstant& machine, uint32_t index)
{
    if (index >= machine.m_StateCount || machine.m_StateConstantArray[index].IsNull())
        return nullptr;
    return machine.m_StateConstantArray[index].Get();
}

// The smaller of the two counts, because the loops index the memory's weight array as well as the
// machine's layers.
uint32_t MotionSetCount(const StateMachineConstant& machine, const StateMachineMemory& memory)
{
    return std::min(machine.m_SynchronizedLayerCount, memory.m_SynchronizedLayerCount);
}

// Without timing weights motion set 0 decides the timing alone. The weights array must cover the
// motion sets asked for, as the index is not checked here.
float TimingWeight(const StateMachineInput& input, uint32_t motionSet)
{
    if (input.timingWeights == nullptr)
        return motionSet == 0 ? 1.0f : 0.0f;
    return input.timingWeights[motionSet];
}

// A motion set with nothing connected on the current side gets weight 0. A running transition
// adjusts these values later in the same evaluation.
void SetAutomaticWeights(const StateMachineConstant& machine, const StateMachineOutput& output, StateMachineMemory& memory)
{
    const uint32_t sets = MotionSetCount(machine, memory);
    for (uint32_t m = 0; m < sets; ++m)
        memory.m_SynchronizedLayerAutoWeightArray[m] = CountConnectedMotions(output, memory, m, true) != 0 ? 1.0f : 0.0f;
}

// The list examined in one pass: the any-state list, the current state's or
// the next state's.
enum class PassList
{
    kAnyState,
    kCurrent,
    kNext,
};

// With no transition running, the any-state list and the current state's list are examined. A
// running transition allows as many lists as its interruption source names, plus the any-state
// list; source 0 gives no passes, so it cannot be interrupted from the lists.
uint32_t PassCount(const TransitionConstant* running)
{
    if (running == nullptr)
        return 2;
    switch (running->m_InterruptionSource)
    {
    case 1:
    case 2: return 2;
    case 3:
    case 4: return 3;
    default: return 0;
    }
}

// Any-state transitions take precedence in pass 0. Sources 3 and 4 examine the same two state
// lists in opposite order: 3 takes the current state's first, 4 the next state's.
PassList ListOfPass(const TransitionConstant* running, uint32_t pass)
{
    if (pass == 0)
        return PassList::kAnyState;
    if (running == nullptr)
        return PassList::kCurrent;
    switch (running->m_InterruptionSource)
    {
    case 1: return PassList::kCurrent;
    case 2: return PassList::kNext;
    case 3: return pass == 1 ? PassList::kCurrent : PassList::kNext;
    default: return pass == 1 ? PassList::kNext : PassList::kCurrent;
    }
}
} // namespace

// Null when the motion set has no entry, when its index is negative or out of range, or when the
// tree slot is empty; callers treat these cases alike as a state without motion in that set.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeConstantIndexCount)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || static_cast<uint32_t>(index) >= state.m_BlendTreeCount || state.m_BlendTreeConstantArray[index].IsNull())
        return nullptr;
    return state.m_BlendTreeConstantArray[index].Get();
}

// The sign of the state's own speed is dropped, so only the input speed and the parameter can make
// the result negative. The modifier is stored as a side effect, and the clip times and transition
// checks read it from memory afterwards.
float GetStateSpeed(const ValueArrayConstant& constant, const StateConstant& state, const StateMachineInput& input,
                    StateMachineMemory& memory, bool current)
{
    float modifier = 1.0f;
    FloatParameter(constant, input.values, state.m_SpeedParamID, modifier);
    (current ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier) = modifier;
    return input.speed * modifier * std::fabs(state.m_Speed);
}

// Blends the motion sets' durations by timing weight, with later sets overriding earlier ones.
// With trees in two sets, weights 1 and 0.25 and durations 2 and 4, set 0 keeps 1 * (1 - 0.25) =
// 0.75, and the length is 2 * 0.75 + 4 * 0.25 = 2.5. Sets without a tree take no share. The result
// is 0 when there is no tree, no values or no mixers.
float EvaluateStateMotionLength(const StateConstant& state, StateMachineMixers* mixers, BlendWorkspaceSet& blend,
                                const ValueArrayConstant& constant, const StateMachineInput& input, bool current)
{
    bool mirror = state.m_Mirror;
    BoolParameter(constant, input.values, state.m_MirrorParamID, mirror);
    float cycleOffset = state.m_CycleOffset;
    FloatParameter(constant, input.values, state.m_CycleOffsetParamID, cycleOffset);
    cycleOffset = std::clamp(cycleOffset, 0.0f, 1.0f);

    const uint32_t sets = std::min(state.m_BlendTreeConstantIndexCount, blend.m_Count);
    float length = 0.0f;
    for (uint32_t i = 0; i < sets; ++i)
    {
        if (mixers != nullptr)
            mixers->ClearStateWeights(i, current);
        const BlendTreeConstant* tree = GetStateBlendTree(state, i);
        if (tree == nullptr || input.values == nullptr)
            continue;
        BlendTreeOutput& output = *blend.m_Outputs[i];
        // Cleared first, because without mixers nothing below fills it and the duration of an
        // earlier evaluation would be counted.
        output.weightedDuration = 0.0f;
        if (mixers != nullptr)
            mixers->EvaluateBlendTree(i, current, *tree, state, constant, *input.values, *blend.m_Memories[i], output, *blend.m_Workspaces[i],
                                      mirror, cycleOffset);
        // A later motion set with a tree takes its timing weight's share.
        float share = TimingWeight(input, i);
        for (uint32_t u = i + 1; u < sets; ++u)
            if (GetStateBlendTree(state, u) != nullptr)
                share *= 1.0f - TimingWeight(input, u);
        length += output.weightedDuration * share;
    }
    return length;
}

void AdvanceState(const ValueArrayConstant& constant, const StateConstant& state, const StateMachineInput& input, StateMachineOutput& output,
                  StateMachineMemory& memory, uint32_t& event, BlendWorkspaceSet& blend, bool current, bool restart)
{
    float length = EvaluateStateMotionLength(state, output.m_Mixers, blend, constant, input, current);
    // A state without motion is timed as if it lasted one second, which also keeps the divisions
    // below defined.
    if (length == 0.0f)
        length = 1.0f;
    if (!current)
        memory.m_NextStateBaseDuration = length;
    const float speed = GetStateSpeed(constant, state, input, memory, current);
    // At speed 0 the duration is infinite, so offsets given in seconds contribute nothing when
    // divided by it.
    const float duration = speed == 0.0f ? kInfinity : length / std::fabs(speed);
    const float advance = speed * input.deltaTime / length;

    float& stored = current ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
    float time = stored + advance;
    float previous = stored;
    StateRequest* request = input.request;
    if (memory.m_PendingRequest && request != nullptr && request->m_StateID == 0)
    {
        // A request for state 0 jumps within the state being advanced instead of starting a
        // transition. With time offset 0.5, a seconds offset of 1 and duration 4, the new time is
        // 0.5 + 0.25 = 0.75 when playing forwards. The previous time is set one step behind it, so
        // the jump itself is not part of the interval given to the mixers.
        time = request->m_TimeOffset + std::copysign(request->m_SecondsOffset, speed) / duration;
        previous = time - advance;
        memory.m_PendingRequest = false;
        request->m_SecondsOffset = 0.0f;
    }
    else if (restart)
    {
        // A requested state begins exactly at its offset, without this evaluation's step. The
        // seconds offset is then zeroed so that it is applied once.
        time = memory.m_NextStatePreviousTime + (request != nullptr ? request->m_SecondsOffset : 0.0f) / duration;
        previous = time - advance;
        if (request != nullptr)
            request->m_SecondsOffset = 0.0f;
    }

    const float modifier = current ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier;
    // A time parameter replaces the time the clips are sampled at, but not the state's own time,
    // which goes on advancing and is what the transitions are checked against.
    float clipTime = time;
    const bool hasTimeParameter = FloatParameter(constant, input.values, state.m_TimeParamID, clipTime);
    for (uint32_t i = 0; i < state.m_BlendTreeConstantIndexCount; ++i)
    {
        StateMachineMixers* mixers = output.m_Mixers;
        const bool weighted =
            mixers != nullptr && mixers->SetClipTimes(i, current, duration, modifier, hasTimeParameter, clipTime, time, previous);
        // A state that does not write defaults needs another source of values when no clip has
        // weight in this motion set.
        const bool fallback = !state.m_WriteDefaultValues && !weighted;
        if (mixers != nullptr)
            mixers->SetFallbackInput(i, current, fallback);
        output.m_NoMotion = fallback;
        // An event that is already set stays, so a state entered by a request is not reported as
        // merely updated.
        if (event == kNoStateEvent)
            event = input.firstEvaluation == 1 ? kStateEntered : kStateUpdated;
    }
    // Stored after the mixers have received both times; the transition checks later in the
    // evaluation read this new value.
    stored = time;
    (current ? memory.m_CurrentStateDuration : memory.m_NextStateDuration) = duration;
    // Raised and not cleared here, so during a transition one of the two states is enough to turn
    // it on.
    output.m_IKOnFeet = output.m_IKOnFeet || state.m_IKOnFeet;
}

// Sets without a tree are passed on as null rather than skipped, so the mixers hear about each
// motion set on that side.
void ConnectStateMotions(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output,
                         const StateMachineMemory& memory, bool current)
{
    (void)input;
    const StateConstant* state = StateAt(machine, current ? memory.m_CurrentStateIndex : memory.m_NextStateIndex);
    if (state == nullptr || output.m_Mixers == nullptr)
        return;
    const uint32_t sets = MotionSetCount(machine, memory);
    for (uint32_t m = 0; m < sets; ++m)
        output.m_Mixers->ConnectBlendTree(m, current, GetStateBlendTree(*state, m), *state);
}

// Both flags are cleared even without mixers. A kept pose therefore lasts until the evaluation
// after the transition completes.
void ResetMotionSetMixers(const StateMachineConstant& machine, StateMachineOutput& output, StateMachineMemory& memory)
{
    const uint32_t sets = MotionSetCount(machine, memory);
    if (output.m_Mixers != nullptr)
        for (uint32_t m = 0; m < sets; ++m)
            output.m_Mixers->Reset(m);
    memory.m_SwapPending = false;
    memory.m_KeepInterruptedPose = false;
}

// A kept interrupted pose counts as one motion of the current side, whatever clips are connected,
// so it holds its weight and is not replaced by reconnecting the current state.
uint32_t CountConnectedMotions(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSet, bool current)
{
    if (current && memory.m_KeepInterruptedPose)
        return 1;
    return output.m_Mixers != nullptr ? output.m_Mixers->CountConnectedClips(motionSet, current) : 0;
}

// The motions must be connected before the state is advanced, as advancing evaluates the trees and
// sets clip times on the mixers. The weights come last because they count what is connected.
void StartStateMachine(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output,
                       StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    const StateConstant* state = StateAt(machine, memory.m_CurrentStateIndex);
    if (machine.m_StateCount == 0 || state == nullptr || workspace.m_Values == nullptr || workspace.m_BlendWorkspaces == nullptr)
        return;
    ConnectStateMotions(machine, input, output, memory, true);
    AdvanceState(*workspace.m_Values, *state, input, output, memory, output.m_CurrentStateEvent, *workspace.m_BlendWorkspaces, true, false);
    SetAutomaticWeights(machine, output, memory);
}

void EvaluateStateMachine(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    output.m_Interrupted = false;
    const uint32_t sets = MotionSetCount(machine, memory);
    const StateConstant* current = StateAt(machine, memory.m_CurrentStateIndex);
    // With no state to play, the motion sets are faded out through their automatic weights and the
    // state memory is left as it is.
    if (machine.m_StateCount == 0 || current == nullptr || workspace.m_Values == nullptr || workspace.m_BlendWorkspaces == nullptr)
    {
        for (uint32_t m = 0; m < sets; ++m)
            memory.m_SynchronizedLayerAutoWeightArray[m] = 0.0f;
        return;
    }
    const ValueArrayConstant& constant = *workspace.m_Values;
    BlendWorkspaceSet& blend = *workspace.m_BlendWorkspaces;
    StateMachineMixers* mixers = output.m_Mixers;
    const float step = input.deltaTime * input.speed;

    output.m_TransitionCompleted = false;
    output.m_CurrentStateEvent = output.m_NextStateEvent = output.m_InterruptedStateEvent = kNoStateEvent;
    if (memory.m_SwapPending)
        ResetMotionSetMixers(machine, output, memory);
    // The current state's motions are connected again when motion set 0 has none or a rebuild is
    // asked for. A kept pose prevents both, since the state's clips would otherwise take its
    // place.
    if (CountConnectedMotions(output, memory, 0, true) == 0 || (memory.m_RebuildMotions && !memory.m_KeepInterruptedPose))
        ConnectStateMotions(machine, input, output, memory, true);
    if (mixers != nullptr)
        for (uint32_t m = 0; m < sets; ++m)
        {
            // Full weight on the current state is the starting point; a running transition
            // overwrites it further down.
            mixers->SetInputWeight(m, 0, 1.0f);
            mixers->SetInputWeight(m, 1, 0.0f);
        }

    // Read before AdvanceState overwrites it: the current state's transition checks need the
    // interval from this time to the new one.
    const float timeBefore = memory.m_CurrentStatePreviousTime;
    if (memory.m_KeepInterruptedPose)
    {
        // The kept pose is frozen, so the state's time stands still. Only its speed modifier and
        // duration are refreshed.
        const float speed = GetStateSpeed(constant, *current, input, memory, true);
        memory.m_CurrentStateDuration = speed == 0.0f ? kInfinity : memory.m_NextStateBaseDuration / std::fabs(speed);
        output.m_CurrentStateEvent = kStateUpdated;
    }
    else
        AdvanceState(constant, *current, input, output, memory, output.m_CurrentStateEvent, blend, true, false);

    const bool wasInTransition = memory.m_InTransition;
    if (wasInTransition)
    {
        // Saved before a request or a new transition can replace the next state. The copy is made
        // during every transition, so it describes an interruption only when m_Interrupted is set.
        memory.m_InterruptedStateIndex = memory.m_NextStateIndex;
        memory.m_InterruptedStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_InterruptedStateDuration = memory.m_NextStateDuration;
        memory.m_InterruptedStateSpeedModifier = memory.m_NextStateSpeedModifier;
    }
    SetAutomaticWeights(machine, output, memory);

    // A state request.
    bool requestStarted = false;
    StateRequest* request = input.request;
    if (memory.m_PendingRequest && request != nullptr)
    {
        const int32_t state = FindStateByID(machine, request->m_StateID);
        // A request for an unknown state stays pending and is looked up again at the next
        // evaluation.
        if (state >= 0)
        {
            requestStarted = true;
            memory.m_PendingRequest = false;
            memory.m_InTransition = true;
            // Keeps the transition lists from being examined until this transition completes;
            // another request can still replace it.
            memory.m_RequestedTransition = true;
            memory.m_NextStateIndex = static_cast<uint32_t>(state);
            // A requested transition belongs to no list, so it has neither an index nor a source
            // state.
            memory.m_TransitionIndex = -1;
            memory.m_TransitionSourceStateIndex = -1;
            memory.m_TransitionDuration = request->m_TransitionDuration;
            memory.m_TransitionOffset = request->m_TimeOffset;
            // AdvanceState starts from this value when it is called with restart for the requested
            // state.
            memory.m_NextStatePreviousTime = request->m_TimeOffset;
            memory.m_TransitionTime = request->m_TransitionTime;
            memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
            memory.m_TransitionHasFixedDuration = request->m_FixedDuration;
            output.m_Interrupted = wasInTransition;
            output.m_NextStateEvent = kStateEntered;
        }
    }
    // Without a sender the evaluation ends here: the transition lists are not examined and a
    // running transition does not move.
    if (input.sender == nullptr)
        return;

    // The transition lists.
    const TransitionConstant* running = GetActiveTransition(machine, memory);
    bool checkStarted = false;
    TransitionCheckResult result;
    if (!requestStarted && !memory.m_RequestedTransition)
    {
        const uint32_t passes = PassCount(running);
        int32_t ownPass = -1;
        // 0 stands for the any-state list, 1 for the current state's, and 2 for another state's
        // list, the starting value.
        int32_t sourceKind = 2;
        if (running != nullptr && running->m_OrderedInterruption && wasInTransition)
        {
            if (memory.m_TransitionSourceStateIndex < 0)
                sourceKind = 0;
            else if (static_cast<uint32_t>(memory.m_TransitionSourceStateIndex) == memory.m_CurrentStateIndex)
                sourceKind = 1;
            ownPass = InterruptionPassOfActiveTransition(running->m_InterruptionSource, sourceKind);
        }
        for (uint32_t pass = 0; pass < passes && !checkStarted; ++pass)
        {
            // With ordered interruption, lists that rank below the running transition's own cannot
            // interrupt it.
            if (ownPass >= 0 && static_cast<int32_t>(pass) > ownPass)
                break;
            const PassList list = ListOfPass(running, pass);
            const OffsetPtr<TransitionConstant>* transitions = nullptr;
            uint32_t count = 0;
            int32_t source = -1;
            TransitionTimeRecord time;
            time.values = input.values;
            if (list == PassList::kAnyState)
            {
                transitions = machine.m_AnyStateTransitionConstantArray.Get();
                count = machine.m_AnyStateTransitionCount;
            }
            else
            {
                const uint32_t index = list == PassList::kNext ? memory.m_NextStateIndex : memory.m_CurrentStateIndex;
                const StateConstant* state = StateAt(machine, index);
                if (state == nullptr)
                    continue;
                transitions = state->m_TransitionConstantArray.Get();
                count = state->m_TransitionCount;
                source = static_cast<int32_t>(index);
            }
            if (list == PassList::kNext)
            {
                // The next state has not been advanced yet in this evaluation, so its interval is
                // rebuilt backwards from the stored time.
                time.time = memory.m_NextStatePreviousTime;
                time.previousTime = time.time - step / memory.m_NextStateDuration;
                time.speedModifier = memory.m_NextStateSpeedModifier;
            }
            else
            {
                time.time = memory.m_CurrentStatePreviousTime;
                time.previousTime = timeBefore;
                time.speedModifier = memory.m_CurrentStateSpeedModifier;
                if (list == PassList::kAnyState)
                    source = -1;
            }
            // Within its own list a transition yields only to those before it: at index 2, entries
            // 0 and 1 are tried. Kind 2 is not cut short, because the index then refers to the
            // list of a state that is no longer the current one.
            if (ownPass >= 0 && static_cast<int32_t>(pass) == ownPass && sourceKind != 2 && memory.m_TransitionIndex >= 0)
                count = std::min(count, static_cast<uint32_t>(memory.m_TransitionIndex));
            checkStarted = TryTransitions(transitions, count, time, result, constant, machine, input, output, memory, workspace, source);
            // After an abort nothing more is written to the memory or the output.
            if (EvaluationAborted(input))
                return;
            output.m_Interrupted = wasInTransition && checkStarted;
        }
    }

    if (output.m_Interrupted)
    {
        output.m_InterruptedStateEvent = kStateLeft;
        if (mixers != nullptr)
        {
            // A pose that is already kept is not captured again when a second interruption
            // follows. The clip count passed here is the real one only while the flag is still
            // false, which is why the flag is set after these loops.
            if (!memory.m_KeepInterruptedPose)
                for (uint32_t m = 0; m < sets; ++m)
                    mixers->KeepInterruptedPose(m, output.m_IKOnFeet, CountConnectedMotions(output, memory, m, true) == 0);
            for (uint32_t m = 0; m < sets; ++m)
                mixers->HoldActiveInput(m);
        }
        memory.m_KeepInterruptedPose = true;
    }
    // Everything below needs a next state and a transition time.
    if (!memory.m_InTransition)
        return;

    // The running transition.
    if (requestStarted || checkStarted || memory.m_RebuildMotions)
        ConnectStateMotions(machine, input, output, memory, false);
    // A fixed duration is in seconds, any other is a fraction of the current state's duration. For
    // a duration of 0.25 and a step of 0.05, a fixed transition moves by 0.05 / 0.25 = 0.2;
    // otherwise, in a state lasting 2, it moves by 0.025 / 0.25 = 0.1.
    const bool fixed = memory.m_TransitionHasFixedDuration || (running != nullptr && running->m_HasFixedDuration);
    float unit = fixed ? 1.0f : memory.m_CurrentStateDuration;
    if (unit == 0.0f)
        unit = 1.0f;
    // A transition found in this evaluation moves by its overshoot instead of the whole step.
    const float advance = checkStarted ? 0.0f : step / unit;
    // The overshoot is a fraction of the current state and becomes seconds for a fixed duration:
    // 0.05 of a state lasting 2 is 0.1. An infinite duration is replaced by 1, as 0 times infinity
    // would make the transition time NaN.
    const float overshootUnit = fixed ? (std::isinf(memory.m_CurrentStateDuration) ? 1.0f : memory.m_CurrentStateDuration) : 1.0f;
    const float overshoot = checkStarted ? result.overshoot : 0.0f;
    if (memory.m_TransitionDuration == 0.0f)
        memory.m_TransitionTime += 1.0f;
    else
        memory.m_TransitionTime += (advance + overshoot * overshootUnit) / memory.m_TransitionDuration;

    const StateConstant* next = StateAt(machine, memory.m_NextStateIndex);
    if (next != nullptr)
        AdvanceState(constant, *next, input, output, memory, output.m_NextStateEvent, blend, false, requestStarted);

    // The transition time can pass 1 on a large step, while the weights must stay within 0 and 1.
    const float t = std::clamp(memory.m_TransitionTime, 0.0f, 1.0f);
    for (uint32_t m = 0; m < sets; ++m)
    {
        const bool currentClips = memory.m_KeepInterruptedPose ? !(mixers != nullptr && mixers->KeptPoseWithoutCurrentClips(m))
                                                               : CountConnectedMotions(output, memory, m, true) != 0;
        const bool nextClips = CountConnectedMotions(output, memory, m, false) != 0;
        float& automatic = memory.m_SynchronizedLayerAutoWeightArray[m];
        // With motion on both sides the two inputs cross-fade. With motion on one side only, that
        // input keeps full weight and the motion set as a whole fades instead: at t = 0.3 with
        // clips only in the next state, the automatic weight is 0.3 and the inputs are 0 and 1.
        float weights[2] = {1.0f - t, t};
        if (!currentClips && nextClips)
        {
            automatic = t;
            weights[0] = 0.0f;
            weights[1] = 1.0f;
        }
        else if (currentClips && !nextClips)
        {
            automatic = 1.0f - t;
            weights[0] = 1.0f;
            weights[1] = 0.0f;
        }
        else if (!currentClips && !nextClips)
            automatic = 0.0f;
        if (mixers != nullptr)
        {
            mixers->SetInputWeight(m, 0, weights[0]);
            mixers->SetInputWeight(m, 1, weights[1]);
        }
    }

    if (memory.m_TransitionTime >= 1.0f)
    {
        output.m_TransitionCompleted = true;
        // The state being left is copied out before the next state's values replace the current
        // ones.
        memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
        memory.m_ExitStatePreviousTime = memory.m_CurrentStatePreviousTime;
        memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
        memory.m_ExitStateSpeedModifier = memory.m_CurrentStateSpeedModifier;
        output.m_CurrentStateEvent = kStateLeft;
        memory.m_InTransition = false;
        memory.m_RequestedTransition = false;
        // Any time beyond the end of the transition is dropped; the next state has already been
        // advanced by its own step.
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionOffset = 0.0f;
        memory.m_TransitionIndex = -1;
        memory.m_TransitionSourceStateIndex = -1;
        memory.m_CurrentStateIndex = memory.m_NextStateIndex;
        memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_CurrentStateDuration = memory.m_NextStateDuration;
        memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
        // The mixers still hold the new state on input 1, with the weights just set for this
        // evaluation's pose, so their reset waits until the next one starts.
        memory.m_SwapPending = true;
    }
}
} // namespace gestalo
