/*
 * Plays one clip instance: an update turns elapsed global time into play time, folds that into the
 * clip's range, fires the events passed on the way and then moves the weight along its fade. Two
 * clocks run side by side: m_Time keeps counting without wrapping, while m_WrappedTime is the
 * position inside the clip that gets sampled. The seek bits in m_Flags say whether m_EventIndex
 * can be trusted or must be searched for again, and setters that jump or turn the play direction
 * request that search. Clips reach their states through an installed hook, which refreshes or
 * detaches them when the clip changes or goes away.
 */
#include "Runtime/Animation/Legacy/AnimationState.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/Clip/AnimationEvents.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingPointerHolder.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

int32_t SignOf(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

// Falls back to 0 while there is no TimeManager.
double CurrentGlobalTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// The shell's m_Ptr, the address of its native state (0 for none).
void WriteShellAddress(ScriptingObjectPtr shell, const void* state)
{
    const intptr_t address = reinterpret_cast<intptr_t>(state);
    std::memcpy(reinterpret_cast<unsigned char*>(shell) + kPointerHolderFieldOffset, &address, sizeof(address));
}

// The negated comparison also catches inverted ranges and NaN bounds, so the divisions by length
// are not reached with them.
bool HasNoLength(float start, float end)
{
    return !(end - start > 0.0f);
}
} // namespace

float WrapClipTime(std::pair<float, float> range, int32_t mode, float time)
{
    const float start = range.first;
    const float end = range.second;
    if (time >= start && time < end)
        return time;
    if (HasNoLength(start, end))
        return start;
    // Only times outside the range get here, so a time that is not past the end lies before the
    // start.
    if (mode == kLegacyWrapOnce || mode == kLegacyWrapClampForever)
        return time >= end ? end : start;
    // Floor rounds down, so negative times wrap as well: in the range 1..3, time 6 gives u = 5,
    // less two lengths, so 2; time -0.5 gives u = -1.5, plus one length, so 1.5.
    const float u = time - start;
    const float length = end - start;
    if (mode == kLegacyWrapLoop)
        return start + (u - length * std::floor(u / length));
    if (mode == kLegacyWrapPingPong)
    {
        // Reduces time to one there-and-back cycle of two lengths, centred on the turn at the end.
        // In the range 0..2, time 3 gives folded = 3 - 0 - 2 = 1 and so clip time 2 - 1 = 1, on
        // the way back.
        const float folded = u - 2.0f * length * std::floor(u / (2.0f * length)) - length;
        return start + (length - std::fabs(folded));
    }
    return time;
}

void ComponentAnimationEventSink::FireEvent(AnimationEvent& event, AnimationState& state)
{
    FireAnimationEvent(event, m_Component, &state, nullptr, nullptr);
}

// The list node carries a pointer back to its state, which is how OnClipChanged gets from a clip's
// list to the states.
AnimationState::AnimationState() : m_ClipNode(this) {}

AnimationState::~AnimationState()
{
    Destroy();
}

// Copies the range and the presence of events out of the clip, so updates need not ask it for
// them. Without a clip the last known range stays.
void AnimationState::RefreshFromClip()
{
    if (m_Clip == nullptr)
    {
        SetFlag(kHasEvents, false);
        return;
    }
    const std::pair<float, float> range = m_Clip->GetRange();
    m_RangeStart = range.first;
    m_RangeEnd = range.second;
    SetFlag(kHasEvents, !m_Clip->GetEvents().empty());
}

// Joins the clip's list so that later clip changes reach this state. With a null clip the name is
// left as it was.
void AnimationState::Init(const core::string& name, AnimationClip* clip, int32_t wrapMode, bool isClone, double globalTime)
{
    (void)isClone;
    m_Clip = clip;
    if (clip != nullptr)
    {
        RefreshFromClip();
        clip->GetAnimationStates().push_back(m_ClipNode);
        m_Name = name;
    }
    m_Weight = 0.0f;
    m_WrappedTime = 0.0f;
    m_FadeOutLength = 0.0f;
    m_EventIndex = -1;
    m_Time = 0.0;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = 1.0f;
    // kHasEvents is left out because RefreshFromClip has just set it, and kOwnsCurves because it
    // still describes the current curve table.
    m_Flags &= ~uint32_t(kFading | kEnabled | kStopWhenFaded | kAutoCleanup | kEndFadeBegun | kDelete | kSeekMask);
    SetSeekState(kSeekNeeded);
    // Needs the range read above, since both the wrapped time and the stop time are derived from
    // it.
    SetWrapMode(wrapMode);
    m_Time = 0.0;
    m_WrappedTime = WrapClipTime(GetRange(), m_WrapMode, 0.0f);
    SetSeekState(kSeekNeeded);
    m_DirtyBits = kDirtyRebind | kDirtySort;
}

// Playing backward, a Default or Once state ends at the start of its range. The other modes get an
// infinity in the direction of play, which no time reaches.
void AnimationState::RecomputeStopTime()
{
    if (m_WrapMode == kLegacyWrapDefault || m_WrapMode == kLegacyWrapOnce)
        m_StopTime = m_Speed < 0.0f ? m_RangeStart : m_RangeEnd;
    else
        m_StopTime = m_Speed >= 0.0f ? kInfinity : -kInfinity;
}

// Leaves m_Time alone and only folds it anew, without requesting an event search.
void AnimationState::SetWrapMode(int32_t mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapClipTime(GetRange(), mode, float(m_Time));
    RecomputeStopTime();
}

// A jump fires none of the events it passes over; the next update looks for its first event from
// the new position.
void AnimationState::SetTime(float time)
{
    m_Time = time;
    m_WrappedTime = WrapClipTime(GetRange(), m_WrapMode, time);
    SetSeekState(kSeekNeeded);
}

// With the range 1..3, an input of 0.5 sets time 1.5, not the middle of the range.
void AnimationState::SetNormalizedTime(float time)
{
    SetTime(time * m_RangeEnd);
}

void AnimationState::SetSpeed(float speed)
{
    if (SeekState() != kPausedAtEvent)
    {
        // The index names the next event in the old direction, so a change of sign, to or from
        // zero included, makes it stale. A mere change of pace does not.
        if (SignOf(m_Speed) != SignOf(speed))
            SetSeekState(kSeekNeeded);
    }
    else if (speed != 0.0f)
    {
        // Resuming from a pause held at an event: the index still names that event, which has
        // already fired, so it must step past it in the direction the clip will now run. A speed
        // of zero keeps the pause.
        int32_t direction = SignOf(speed);
        if (m_WrapMode == kLegacyWrapPingPong && !HasNoLength(m_RangeStart, m_RangeEnd))
        {
            // Odd PingPong passes run through the clip backward. In the range 0..2, time 3 is in
            // pass 1, so a positive speed moves toward lower clip times and the index goes down.
            const double pass = std::floor((m_Time - m_RangeStart) / double(m_RangeEnd - m_RangeStart));
            if (std::fmod(std::fabs(pass), 2.0) == 1.0)
                direction = -direction;
        }
        SetSeekState(0);
        m_EventIndex += direction <= 0 ? -1 : 1;
    }
    m_Speed = speed;
    RecomputeStopTime();
}

void AnimationState::SetLayer(int32_t layer)
{
    m_Layer = layer;
    m_DirtyBits |= kDirtySort;
}

void AnimationState::SetEnabled(bool enabled)
{
    // Restarts the clock, so the time spent disabled is not played in one step at the next update.
    // Enabling an already enabled state must not do this, or it would lose elapsed time.
    if (enabled && !IsEnabled())
        m_LastGlobalTime = CurrentGlobalTime();
    SetFlag(kEnabled, enabled);
}

void AnimationState::Stop()
{
    // HasFlag asks for all the given bits, so only a state that is both enabled and marked for
    // cleanup gets kDelete. The test has to come before kEnabled is cleared.
    if (HasFlag(kAutoCleanup | kEnabled))
        m_Flags |= kDelete;
    m_Flags &= ~uint32_t(kFading | kEnabled | kStopWhenFaded);
    m_Time = 0.0;
    m_WrappedTime = WrapClipTime(GetRange(), m_WrapMode, 0.0f);
    SetSeekState(kSeekNeeded);
}

// Turns the fade length into a weight change per second: from 0.2 to 1 over 0.4 seconds is a speed
// of 2. Lengths up to 0.001 use a huge factor instead of dividing by almost nothing.
void AnimationState::BeginFade(float targetWeight, float length, bool stopWhenFaded)
{
    const float speed = length > 0.001f ? (targetWeight - m_Weight) / length : (targetWeight - m_Weight) * 100000.0f;
    // A repeated request for the same target cannot slow down a fade that is already faster.
    const bool keep = IsFading() && std::fabs(m_TargetWeight - targetWeight) <= 1e-4f && std::fabs(m_FadeSpeed) > std::fabs(speed);
    if (!keep)
        m_FadeSpeed = speed;
    // A speed near zero, as when the weight is already at its target, would leave the fade
    // hanging; the large value lets the next step that takes any time finish it.
    if (std::fabs(m_FadeSpeed) <= 1e-4f)
        m_FadeSpeed = 100000.0f;
    m_TargetWeight = targetWeight;
    m_Flags &= ~uint32_t(kFading | kStopWhenFaded | kEndFadeBegun);
    m_Flags |= kFading;
    if (stopWhenFaded)
        m_Flags |= kStopWhenFaded;
}

// Returns true only when arrival also stopped the state. Snapping arrives whatever the weight is.
bool AnimationState::StepFade(float seconds, bool snap)
{
    m_Weight += m_FadeSpeed * seconds;
    // Reaching the target exactly counts as arriving.
    const bool arrived = snap || (m_FadeSpeed > 0.0f && m_Weight >= m_TargetWeight) || (m_FadeSpeed <= 0.0f && m_Weight <= m_TargetWeight);
    if (!arrived)
        return false;
    const bool stop = HasFlag(kStopWhenFaded);
    m_Weight = m_TargetWeight;
    m_Flags &= ~uint32_t(kFading | kEndFadeBegun);
    if (!stop)
        return false;
    // Stop rewinds the wrapped time, so the position for the final sample must be saved first.
    m_StopSampleTime = m_WrappedTime;
    Stop();
    return true;
}

// Relies on events sorted by rising time, both for the search and for ending at the first event
// beyond x. An event exactly at x still fires.
bool AnimationState::FireEventsUpTo(float x, bool forward, AnimationStateEventSink& events)
{
    if (m_Clip == nullptr)
        return false;
    {
        const dynamic_array<AnimationEvent>& list = m_Clip->GetEvents();
        const int32_t count = int32_t(list.size());
        // UpdateTime stores the new wrapped time only after firing, so the search starts from the
        // position before the step, and an event exactly there counts.
        if (SeekState() == kSeekNeeded)
        {
            int32_t found = -1;
            if (forward)
            {
                for (int32_t i = 0; i < count && found < 0; ++i)
                    if (list[i].time >= m_WrappedTime)
                        found = i;
            }
            else
            {
                for (int32_t i = count - 1; i >= 0 && found < 0; --i)
                    if (list[i].time <= m_WrappedTime)
                        found = i;
            }
            if (found >= 0)
            {
                m_EventIndex = found;
                SetSeekState(0);
            }
            else
            {
                // Nothing lies ahead: the index moves past the last event in
                // the direction of play, so that events behind a jump stay
                // behind it.
                m_EventIndex = forward ? count : -1;
                SetSeekState(kSeekNoneFound);
            }
        }
    }
    if (m_EventIndex < 0)
        return false;
    // The handlers may change the clip's events or destroy the clip: the
    // list is looked up again before each event, the event is a copy.
    while (m_Clip != nullptr && m_EventIndex >= 0 && m_EventIndex < int32_t(m_Clip->GetEvents().size()))
    {
        AnimationEvent event = m_Clip->GetEvents()[m_EventIndex];
        if (forward ? event.time > x : event.time < x)
            break;
        const float speedBefore = m_Speed;
        const float wrappedBefore = m_WrappedTime;
        const uint32_t seekBefore = SeekState();
        events.FireEvent(event, *this);
        // SetTime, Stop and a change of the speed's sign all request a search, which shows that
        // the handler interfered. If the sign is the same or the position moved, it was a jump,
        // and the handler's time stands.
        if (SeekState() == kSeekNeeded && seekBefore != kSeekNeeded)
        {
            if (SignOf(m_Speed) == SignOf(speedBefore) || m_WrappedTime != wrappedBefore)
                return true;
            // The handler only reversed or stopped the play direction: hold
            // at the event's instant of the current pass.
            const float start = m_RangeStart;
            const float length = m_RangeEnd - m_RangeStart;
            if ((m_WrapMode == kLegacyWrapLoop || m_WrapMode == kLegacyWrapPingPong) && length > 0.0f)
            {
                const double pass = std::floor((m_Time - start) / double(length));
                // With PingPong over 0..2, an event at 1.5 and m_Time 2.6, the pass is 1 and runs
                // backward: within is 2 - 1.5 = 0.5, so m_Time becomes 2.5, which folds back to
                // 1.5.
                const bool backwardPass = m_WrapMode == kLegacyWrapPingPong && std::fmod(std::fabs(pass), 2.0) == 1.0;
                const double within = backwardPass ? double(m_RangeEnd) - event.time : double(event.time) - start;
                m_Time = start + pass * length + within;
            }
            else
                m_Time = event.time;
            m_WrappedTime = event.time;
            // The index stays on this event during the pause; SetSpeed moves it on when play
            // resumes.
            if (m_Speed == 0.0f)
                SetSeekState(kPausedAtEvent);
            else
            {
                // Steps to the neighbour on the other side and cancels the search, which would
                // find this same event again because its test includes equality.
                m_EventIndex += forward ? -1 : 1;
                SetSeekState(0);
            }
            return true;
        }
        m_EventIndex += forward ? 1 : -1;
        if (m_EventIndex < 0)
            break;
    }
    return false;
}

bool AnimationState::UpdateTime(double now, AnimationStateEventSink& events)
{
    // Subtracts in double before narrowing, so small steps survive a large global time.
    const float delta = float(now - m_LastGlobalTime);
    m_LastGlobalTime = now;
    const float step = delta * m_Speed;
    // A zero step skips time and events, but the fades below still run.
    if (step != 0.0f)
    {
        const double timeBefore = m_Time;
        m_Time += step;
        const float before = m_WrappedTime;
        const float p = m_WrappedTime + step;
        const bool forward = m_Speed >= 0.0f;
        const float start = m_RangeStart;
        const float end = m_RangeEnd;
        const float length = end - start;
        const bool fire = HasFlag(kHasEvents);
        bool changed = false;
        float w = p;
        int32_t mode = m_WrapMode;
        // A range of no length holds its start under every mode; its events
        // fire once per play, as for a Once clip.
        if (HasNoLength(start, end) && (mode == kLegacyWrapLoop || mode == kLegacyWrapPingPong || mode == kLegacyWrapDefault))
            mode = kLegacyWrapOnce;
        switch (mode)
        {
        case kLegacyWrapDefault:
            if (fire)
                changed = FireEventsUpTo(p, forward, events);
            w = p;
            break;
        case kLegacyWrapOnce:
        case kLegacyWrapClampForever:
            // m_Time itself runs on past the range and is not clamped; only the sampled position
            // is held.
            w = float(std::min(std::max(m_Time, double(start)), double(end)));
            if (HasNoLength(start, end))
                w = start;
            if (fire)
                changed = FireEventsUpTo(float(m_Time), forward, events);
            break;
        case kLegacyWrapLoop:
        {
            const double u = m_Time - start;
            w = float(start + u - double(length) * std::floor(u / double(length)));
            if (p >= start && p < end)
            {
                w = p;
                if (fire)
                    changed = FireEventsUpTo(p, forward, events);
            }
            else if (fire && p >= end)
            {
                // Crossing the end splits the step in two. In the range 0..2, from 1.8 with a step
                // of 0.5, events up to 2 fire first, then the index restarts at 0 and events up to
                // 0.3 fire.
                changed = FireEventsUpTo(end, true, events);
                if (!changed)
                {
                    m_EventIndex = 0;
                    SetSeekState(0);
                    changed = FireEventsUpTo(w, true, events);
                }
            }
            else if (fire)
            {
                changed = FireEventsUpTo(start, false, events);
                if (!changed && m_Clip != nullptr)
                {
                    // An empty list gives -1, which FireEventsUpTo answers by firing nothing.
                    m_EventIndex = int32_t(m_Clip->GetEvents().size()) - 1;
                    SetSeekState(0);
                    changed = FireEventsUpTo(w, false, events);
                }
            }
            break;
        }
        case kLegacyWrapPingPong:
        {
            w = WrapClipTime(GetRange(), kLegacyWrapPingPong, float(m_Time));
            if (!fire)
                break;
            const double passBefore = std::floor((timeBefore - start) / double(length));
            const double passAfter = std::floor((m_Time - start) / double(length));
            // Even passes follow the play direction and odd ones oppose it, so the clip runs
            // forward on an even pass at positive speed or on an odd pass at negative speed.
            const auto clipForward = [forward](double pass) { return (std::fmod(std::fabs(pass), 2.0) == 0.0) == forward; };
            if (passBefore == passAfter)
                changed = FireEventsUpTo(w, clipForward(passAfter), events);
            else if (clipForward(passAfter))
            {
                changed = FireEventsUpTo(start, false, events);
                if (!changed && m_Clip != nullptr)
                {
                    const auto& list = m_Clip->GetEvents();
                    // An event right at the turning point has just fired on the way down, so the
                    // way up begins after it. The turn at the end below mirrors this.
                    m_EventIndex = !list.empty() && list[0].time == start ? 1 : 0;
                    SetSeekState(0);
                    changed = FireEventsUpTo(w, true, events);
                }
            }
            else
            {
                changed = FireEventsUpTo(end, true, events);
                if (!changed && m_Clip != nullptr)
                {
                    const auto& list = m_Clip->GetEvents();
                    const int32_t last = int32_t(list.size()) - 1;
                    m_EventIndex = last - (last >= 0 && list[last].time == end ? 1 : 0);
                    SetSeekState(0);
                    changed = FireEventsUpTo(w, false, events);
                }
            }
            break;
        }
        default:
            ErrorString("Unknown wrapMode");
            w = p;
            break;
        }
        // A handler that calls SetWrapMode can move the wrapped time without requesting a search,
        // so the position is compared too before it is overwritten.
        if (!changed && m_WrappedTime == before)
            m_WrappedTime = w;
    }

    bool stopped = false;
    if (!HasFlag(kEndFadeBegun) && (m_WrapMode == kLegacyWrapDefault || m_WrapMode == kLegacyWrapOnce) && IsEnabled())
    {
        // How far play has gone into the closing fade: with stop time 2, fade-out length 0.5 and
        // time 1.6, lead is 1.6 - 1.5 = 0.1. At exactly zero the fade has not begun.
        const double lead =
            m_Speed >= 0.0f ? m_Time - (double(m_StopTime) - m_FadeOutLength) : (double(m_StopTime) + m_FadeOutLength) - m_Time;
        if (lead > 0.0)
        {
            BeginFade(0.0f, m_FadeOutLength, true);
            // Has to follow BeginFade, which clears this flag; it keeps later updates from
            // starting the closing fade again.
            m_Flags |= kEndFadeBegun;
            stopped = StepFade(float(lead), m_FadeOutLength == 0.0f);
        }
    }
    // A stop just above has cleared kFading, so its result is not overwritten here.
    if (IsFading())
        stopped = StepFade(delta, false);
    return stopped;
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    // emplace leaves an existing entry alone, so adding a transform again keeps its first
    // recursive setting.
    m_MixingTransforms.emplace(transform.GetInstanceID(), recursive ? 1 : 0);
    m_DirtyBits |= kDirtyRebind;
}

// Without mixing transforms everything is animated. A recursive entry matches when walking up from
// the target meets it, the target itself included; the others match only their own transform.
bool AnimationState::ShouldAnimateTransform(const Transform& target) const
{
    if (m_MixingTransforms.empty())
        return true;
    for (const auto& [id, recursive] : m_MixingTransforms)
    {
        if (recursive == 0)
        {
            if (id == target.GetInstanceID())
                return true;
            continue;
        }
        for (const Transform* walk = &target; walk != nullptr; walk = walk->GetParent())
            if (walk->GetInstanceID() == id)
                return true;
    }
    return false;
}

void AnimationState::SetCurveTable(const void** curves, bool owned)
{
    // An owned table must come from new[]. Passing the current pointer again frees nothing and
    // only changes who owns it.
    if (HasFlag(kOwnsCurves) && m_Curves != curves)
        delete[] m_Curves;
    m_Curves = curves;
    SetFlag(kOwnsCurves, owned);
}

void AnimationState::Destroy()
{
    m_Clip = nullptr;
    m_MixingTransforms.clear();
    m_Name = core::string();
    m_ParentName = core::string();
    SetCurveTable(nullptr, false);
    m_ClipNode.RemoveFromList();
    // A shell that outlives the state raises "GetRef" from then on.
    ScriptingObjectRef shell = GetScriptingObjectFromHandle(m_ManagedShell);
    if (shell.Get() != nullptr)
        WriteShellAddress(shell.Get(), nullptr);
    m_ManagedShell.Release();
}

ScriptingObjectRef AnimationState::GetScriptingObject()
{
    ScriptingObjectRef shell = GetScriptingObjectFromHandle(m_ManagedShell);
    if (shell.Get() != nullptr)
        return shell;
    m_ManagedShell.Release();
    ScriptingClass klass = GetAnimationScriptingClasses().animationState;
    if (klass == nullptr)
        return nullptr;
    shell = NewScriptingObject(klass);
    if (shell.Get() == nullptr)
        return nullptr;
    WriteShellAddress(shell.Get(), this);
    m_ManagedShell.AcquireStrong(shell.Get());
    return shell;
}

void AnimationState::OnClipChanged(AnimationClip* clip, AnimationClip::AnimationStateList& states)
{
    if (clip != nullptr)
    {
        for (ListNode<AnimationState>& node : states)
        {
            AnimationState& state = *node.GetData();
            state.RefreshFromClip();
            state.m_DirtyBits |= kDirtyRebind;
        }
        return;
    }
    // Taking the first node each time works because removing it shrinks the list, which also ends
    // the loop.
    while (!states.empty())
    {
        ListNode<AnimationState>& node = *states.begin();
        AnimationState& state = *node.GetData();
        state.m_Clip = nullptr;
        state.SetFlag(kHasEvents, false);
        state.m_DirtyBits |= kDirtyRebind;
        node.RemoveFromList();
    }
}

void InstallLegacyAnimationClipHook()
{
    GetAnimationClipLegacyServices().clipChanged = &AnimationState::OnClipChanged;
}

void RemoveLegacyAnimationClipHook()
{
    GetAnimationClipLegacyServices().clipChanged = nullptr;
}
