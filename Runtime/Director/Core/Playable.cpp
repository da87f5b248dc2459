/*
 * Keeps one graph node's ports, clock and play state, and carries graph visits to its managed
 * behaviour. Registering a behaviour's class yields a method id; each delivery uses it to find the
 * cached method and calls it, while a playable without a behaviour gets no managed call. A link is
 * stored on both of its nodes: the members change one side, and the free functions at the end
 * change the two together. Destroy delivers the last callbacks and lets the behaviour go, and the
 * destructor then returns the pooled records.
 */
#include "Runtime/Director/Core/Playable.h"

#include "Runtime/Director/Core/PlayableGraph.h"

#include <cmath>

#include "Runtime/Director/Core/PlayableMethodCache.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
const PlayableMethodCache& MethodsOf(uint16_t id)
{
    return GetPlayableMethodCaches().GetMethodCache(id);
}

// The delta comes apart from the frame because the callers differ: play-state and prepare calls
// pass the traversal's delta, ProcessFrame the frame's own. The clock flags are read as the last
// clock step left them, so when SetTime took the place of that step the record carries
// kPlayableFrameTimeNotStepped.
PlayableFrameData MakeFrameData(const Playable& playable, const PlayableFrameInfo& frame, double deltaTime)
{
    PlayableFrameData data;
    data.frameId = frame.frameId;
    data.deltaTime = deltaTime;
    data.weight = frame.weight;
    data.effectiveWeight = frame.effectiveWeight;
    data.effectiveParentDelay = frame.effectiveParentDelay;
    data.effectiveParentSpeed = frame.effectiveParentSpeed;
    data.effectiveSpeed = frame.effectiveSpeed;
    if (frame.evaluationKind == kPlayableEvaluateNow)
        data.flags |= kPlayableFrameEvaluateNow;
    if (!playable.HasFlag(kPlayableTimeStepped))
        data.flags |= kPlayableFrameTimeNotStepped;
    if (playable.HasFlag(kPlayableLooped))
        data.flags |= kPlayableFrameLooped;
    // Raised by a clock in hold mode that stands exactly at its duration. A stop-at-end clock
    // raises kPlayableDone instead, which is not passed on here.
    if (playable.HasFlag(kPlayableReachedDuration))
        data.flags |= kPlayableFrameHeld;
    if (frame.effectivePlayState == kPlayableDelayed)
        data.flags |= kPlayableFrameDelayed;
    if (frame.effectivePlayState == kPlayablePlaying)
        data.flags |= kPlayableFramePlaying;
    if (frame.output != nullptr)
        data.output = frame.output->GetOutputHandle();
    return data;
}

// Calls one behaviour method with the playable's handle and, as the method
// takes them, the frame record and the player data. A managed exception is
// logged by the call; evaluation goes on.
void CallBehaviour(Playable& playable, ScriptingMethod method, const PlayableFrameData* frame = nullptr, bool withPlayerData = false,
                   ScriptingObjectPtr playerData = nullptr)
{
    if (method == nullptr)
        return;
    // Held for the call, in case the callback lets the playable go.
    ScriptingObjectRef behaviour(playable.GetBehaviour());
    if (!behaviour)
        return;
    HPlayable handle = playable.GetPlayableHandle();
    // The call takes addresses, so the handle and this copy must live until Invoke returns. The
    // copy also keeps the caller's const record from being written by the callee.
    PlayableFrameData frameCopy = frame != nullptr ? *frame : PlayableFrameData{};
    ScriptingMethodCall call(behaviour.Get(), method);
    call.AddStructByAddress(&handle);
    if (frame != nullptr)
    {
        call.AddStructByAddress(&frameCopy);
        if (withPlayerData)
            call.AddObject(playerData);
    }
    call.TrimArgumentsToParameters();
    call.Invoke();
}
} // namespace

const char* const Playable::kNegativeInputCountMessage = "Playable Input Count cannot be a negative number.";
const char* const Playable::kNegativeOutputCountMessage = "Playable Output Count cannot be a negative number.";

PlayablePools& GetPlayablePools()
{
    // Built on first use, so a playable made during static initialisation still finds its pools.
    static PlayablePools s_Pools;
    return s_Pools;
}

Playable::Playable(int32_t kind) : m_Kind(kind)
{
    // Starts in size class 0 with no inputs and one free output, so port 0, which a port of -1
    // stands for, is there from the beginning.
    m_Connections = GetPlayablePools().connections.Acquire(0);
    m_Connections->outputs.push_back(nullptr);
}

Playable::Playable(ScriptingClass behaviourClass, ScriptingObjectPtr behaviour, int32_t kind) : Playable(kind)
{
    ScriptingObjectRef object(behaviour);
    if (!object && behaviourClass != nullptr)
        object = NewScriptingObject(behaviourClass);
    if (!object)
        return;
    m_Behaviour.AcquireStrong(object.Get());
    // The object's own class is registered, not behaviourClass: a given instance may be of a
    // derived class, whose overrides must be the ones called.
    m_MethodId = GetPlayableMethodCaches().RegisterBehaviourClass(GetScriptingObjectClass(object.Get()));
}

Playable::~Playable()
{
    m_Behaviour.Release();
    NotePlayableTopologyChanged();
    PlayablePools& pools = GetPlayablePools();
    pools.connections.Release(m_Connections);
    m_Connections = nullptr;
    pools.playableNodes.Release(m_HandleNode);
    m_HandleNode = nullptr;
}

bool Playable::SetInputCount(int count)
{
    if (count < 0)
        return false;
    // Ports added here start at weight 0 without a source, whereas a port appended by
    // SetInputConnection starts at weight 1.
    m_Connections->inputs.resize_initialized(static_cast<size_t>(count), PlayableInput{0.0f, nullptr, 0});
    NotePlayableTopologyChanged();
    return true;
}

bool Playable::SetOutputCount(int count)
{
    if (count < 0)
        return false;
    m_Connections->outputs.resize_initialized(static_cast<size_t>(count), nullptr);
    NotePlayableTopologyChanged();
    return true;
}

void Playable::SetInputWeight(int index, float weight)
{
    if (weight < 0.0f || index < 0 || index >= GetInputCount())
        return;
    m_Connections->inputs[index].weight = weight;
}

float Playable::GetInputWeight(int index) const
{
    // -1 cannot be mistaken for a stored weight, since SetInputWeight refuses negative values.
    if (index < 0 || index >= GetInputCount())
        return -1.0f;
    return m_Connections->inputs[index].weight;
}

void Playable::SetLeadTime(float value)
{
    if (value < 0.0f)
        WarningString(Format("Can't set a negative lead time (%.2f), value clamped to 0.0f.", value).c_str());
    // Testing for greater than zero also turns a NaN into 0, though without the warning.
    m_LeadTime = value > 0.0f ? value : 0.0f;
}

void Playable::SetTime(double value)
{
    // Only the first set since the last clock step saves the previous time. From time 2,
    // SetTime(5) and then SetTime(7) leave the previous time at 2 and the time at 7. The next
    // StepClock keeps that 7, clears the flag and does not add its delta.
    if (!HasFlag(kPlayableTimeSetExplicitly))
        m_PreviousTime = m_Time;
    m_Time = value;
    m_Flags |= kPlayableTimeSetExplicitly;
    if (!HasFlag(kPlayablePropagateSetTime))
        return;
    // Each input decides by its own flag whether to pass the time on, so the walk ends at
    // playables without kPlayablePropagateSetTime, which still take the time themselves.
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (Playable* input = m_Connections->inputs[i].playable)
            input->SetTime(value);
    }
}

// With time 3.5, delta 1 and duration 4, hold gives 4, loop gives 0.5 and the default 4.5.
// StepClock clamps the stop-at-end mode itself and calls this for the other modes.
double WrapTime(PlayableWrapMode mode, double time, double delta, double duration)
{
    const double t = time + delta;
    switch (mode)
    {
        case kPlayableWrapHold:
            return t > duration ? duration : t;
        case kPlayableWrapLoop:
            if (t < duration)
                return t;
            // A duration of about zero has no remainder to take (fmod by 0 is NaN), so the clock
            // rests at 0. Landing exactly on the duration also gives 0.
            return std::fabs(duration) <= 1e-6 ? 0.0 : std::fmod(t, duration);
        default:
            return t;
    }
}

void Playable::AdvanceTime(double delta)
{
    StepClock(delta);
}

double ConsumeDelay(Playable& playable, double delta, double parentSpeed)
{
    // The delay runs in the parent's scaled time. A delay of 3 with delta 1 at speed 2 leaves 1
    // and gives the playable no time yet.
    const double remaining = playable.m_Delay - delta * parentSpeed;
    if (remaining > 0.0)
    {
        playable.m_Delay = remaining;
        return 0.0;
    }
    playable.m_PlayState = kPlayablePlaying;
    playable.m_Delay = 0.0;
    // Dividing by the speed turns the overshoot back into unscaled delta: a delay of 1 with delta
    // 1 at speed 2 overshoots by 1 and hands on 0.5.
    return -remaining / parentSpeed;
}

void Playable::MarkGraphTopologyChanged()
{
    NotePlayableTopologyChanged();
    // A playable may stand outside any graph; then only the shared topology count moves.
    if (m_Graph != nullptr)
        m_Graph->MarkTopologyChanged();
}

void Playable::Play()
{
    m_PlayState = kPlayablePlaying;
    // GetPlayState reports delayed while any delay is left, so Play and Pause must both drop it
    // for the new state to show.
    m_Delay = 0.0;
}

void Playable::Pause()
{
    m_PlayState = kPlayablePaused;
    m_Delay = 0.0;
}

void Playable::DeliverGraphStart()
{
    if (HasFlag(kPlayableGraphStarted))
        return;
    if (PlayableMethodIdCalls(m_MethodId))
        CallBehaviour(*this, MethodsOf(m_MethodId).onGraphStart);
    m_Flags |= kPlayableGraphStarted;
    // Starting again makes a later stop deliverable and clears the done mark of the earlier run.
    m_Flags &= ~(kPlayableGraphStopped | kPlayableDone);
}

void Playable::DeliverGraphStop()
{
    // A stop without a start is ignored. That lets NotifyPlayState and Destroy both ask for it
    // while the behaviour hears it once per start.
    if (!HasFlag(kPlayableGraphStarted) || HasFlag(kPlayableGraphStopped))
        return;
    if (PlayableMethodIdCalls(m_MethodId))
        CallBehaviour(*this, MethodsOf(m_MethodId).onGraphStop);
    m_Flags |= kPlayableGraphStopped;
    m_Flags &= ~kPlayableGraphStarted;
}

void Playable::NotifyPlayState(PlayableTraversalContext& context)
{
    const PlayableFrameInfo& frameInfo = *context.frameInfo;
    const PlayableEvaluationKind kind = frameInfo.evaluationKind;
    // An immediate evaluation can reach a playable whose graph was never started, so it delivers
    // the start too. It comes before any play-state callback.
    if (kind == kPlayableGraphStart || kind == kPlayableEvaluateNow)
        DeliverGraphStart();
    // On stop or destroy the behaviour is told it is paused, even if the playable's effective
    // state is still playing.
    const int32_t behaviourState =
        (kind == kPlayableGraphStop || kind == kPlayableGraphDestroy) ? kPlayablePaused : frameInfo.effectivePlayState;
    // Two states are remembered because a stop makes them differ. After a stop while playing they
    // are playing and paused, so the next playing frame differs in the second and OnBehaviourPlay
    // is called again. Both begin at -1, which matches no state, so the first visit notifies.
    if (frameInfo.effectivePlayState != m_LastEffectiveState || behaviourState != m_LastNotifiedState)
    {
        // Stored before the callbacks, so a nested visit in the same state finds nothing left to
        // tell.
        m_LastEffectiveState = static_cast<int8_t>(frameInfo.effectivePlayState);
        m_LastNotifiedState = static_cast<int8_t>(behaviourState);
        OnPlayStateChanged(behaviourState);
        if (PlayableMethodIdCalls(m_MethodId))
        {
            const PlayableMethodCache& methods = MethodsOf(m_MethodId);
            ScriptingMethod method = behaviourState == kPlayablePaused    ? methods.onBehaviourPause
                                     : behaviourState == kPlayablePlaying ? methods.onBehaviourPlay
                                     : behaviourState == kPlayableDelayed ? methods.onBehaviourDelay
                                                                          : nullptr;
            if (method != nullptr)
            {
                const PlayableFrameData frame = MakeFrameData(*this, frameInfo, context.delta);
                CallBehaviour(*this, method, &frame);
            }
        }
    }
    // Last, so that OnBehaviourPause is heard before OnGraphStop. The destroy kind delivers no
    // stop here; Destroy does that.
    if (kind == kPlayableGraphStop)
        DeliverGraphStop();
}

uint16_t Playable::ResolveMethodCacheId()
{
    if (m_MethodId == kPlayableNoMethodId && HasBehaviour())
        if (ScriptingObjectPtr behaviour = GetBehaviour())
            m_MethodId = GetPlayableMethodCaches().RegisterBehaviourClass(GetScriptingObjectClass(behaviour));
    return m_MethodId;
}

void Playable::PrepareData(PlayableTraversalContext& context)
{
    // Of the frame callbacks, this one registers a behaviour class that has no id yet.
    // PrepareFrame and ProcessFrame take the id as they find it.
    if (!PlayableMethodIdCalls(ResolveMethodCacheId()))
        return;
    if (ScriptingMethod method = MethodsOf(m_MethodId).prepareData)
    {
        const PlayableFrameData frame = MakeFrameData(*this, *context.frameInfo, context.delta);
        CallBehaviour(*this, method, &frame);
    }
}

void Playable::PrepareFrame(PlayableTraversalContext& context)
{
    if (!PlayableMethodIdCalls(m_MethodId))
        return;
    if (ScriptingMethod method = MethodsOf(m_MethodId).prepareFrame)
    {
        const PlayableFrameData frame = MakeFrameData(*this, *context.frameInfo, context.delta);
        CallBehaviour(*this, method, &frame);
    }
}

void Playable::ProcessFrame(int64_t, const PlayableFrameInfo& frameInfo)
{
    if (!PlayableMethodIdCalls(m_MethodId))
        return;
    if (ScriptingMethod method = MethodsOf(m_MethodId).processFrame)
    {
        const PlayableFrameData frame = MakeFrameData(*this, frameInfo, frameInfo.deltaTime);
        CallBehaviour(*this, method, &frame, true, reinterpret_cast<ScriptingObjectPtr>(frameInfo.playerData));
    }
}

ScriptingClass Playable::GetScriptingClass() const
{
    if (ScriptingObjectPtr behaviour = GetBehaviour())
        return GetScriptingObjectClass(behaviour);
    return GetCoreScriptingClasses().playable;
}

void Playable::Destroy()
{
    // A started playable hears OnGraphStop before OnPlayableDestroy.
    DeliverGraphStop();
    if (PlayableMethodIdCalls(m_MethodId))
        CallBehaviour(*this, MethodsOf(m_MethodId).onPlayableDestroy);
    // Once the behaviour is gone the method id is cleared as well, so a second Destroy delivers
    // nothing and ends here.
    if (!HasBehaviour())
        return;
    // Every handle held outside stops matching now; the node stays this
    // playable's until the destructor returns it.
    m_Behaviour.Release();
    m_MethodId = kPlayableNoMethodId;
    if (m_HandleNode != nullptr)
    {
        m_HandleNode->target.store(nullptr, std::memory_order_release);
        m_HandleNode->version.fetch_add(2, std::memory_order_acq_rel);
    }
}

HPlayable Playable::GetPlayableHandle()
{
    // The node is taken at the first request, so a playable that nobody asks for a handle uses
    // none.
    if (m_HandleNode == nullptr)
        m_HandleNode = GetPlayablePools().playableNodes.Acquire();
    m_HandleNode->target.store(this, std::memory_order_release);
    return HPlayable{m_HandleNode, m_HandleNode->version.load(std::memory_order_acquire)};
}

bool Playable::SetInputConnection(Playable* playable, int inputIndex, int sourcePort)
{
    const int port = sourcePort == -1 ? 0 : sourcePort;
    if (inputIndex == -1)
    {
        // Grows one entry before the record is full: at a capacity of 4, the fourth input already
        // moves to a larger record. Growing may replace the record, so references from GetInput
        // must not be kept across this call.
        if (GetInputCount() + 1 >= m_Connections->GetCapacity())
            m_Connections = GetPlayablePools().connections.Grow(m_Connections);
        m_Connections->inputs.push_back(PlayableInput{1.0f, playable, port});
    }
    else if (inputIndex >= 0 && inputIndex < GetInputCount())
    {
        // Reconnecting an existing port leaves its weight as it was.
        m_Connections->inputs[inputIndex].playable = playable;
        m_Connections->inputs[inputIndex].port = port;
    }
    else
    {
        return false;
    }
    m_Flags |= kPlayableConnectionsChanged;
    MarkGraphTopologyChanged();
    return true;
}

bool Playable::SetOutputConnection(Playable* playable, int outputIndex)
{
    const int port = outputIndex == -1 ? 0 : outputIndex;
    if (port < 0 || port >= GetOutputCount())
    {
        ErrorString("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    // An output names one consumer, so an occupied port is refused rather than overwritten; the
    // old consumer would otherwise still list this playable as its input.
    if (m_Connections->outputs[port] != nullptr)
    {
        ErrorString(Format("Cannot connect output %d, it is already connected, the tree topology will be invalid. Disconnect it first", port).c_str());
        return false;
    }
    m_Connections->outputs[port] = playable;
    m_Flags |= kPlayableConnectionsChanged;
    MarkGraphTopologyChanged();
    return true;
}

void Playable::ClearInputConnection(int inputIndex)
{
    if (inputIndex < 0 || inputIndex >= GetInputCount())
    {
        ErrorString(Format("Attempt to disconnect invalid input (%d)", inputIndex).c_str());
        return;
    }
    // The port stays, with weight 1 and source port -1, which tells DisconnectInput that no output
    // needs clearing. The source's side is not touched here.
    m_Connections->inputs[inputIndex] = PlayableInput{1.0f, nullptr, -1};
    m_Flags |= kPlayableConnectionsChanged;
    MarkGraphTopologyChanged();
}

void Playable::ClearOutputConnection(int outputIndex)
{
    if (outputIndex < 0 || outputIndex >= GetOutputCount())
    {
        ErrorString(Format("Attempt to disconnect invalid output (%d)", outputIndex).c_str());
        return;
    }
    m_Connections->outputs[outputIndex] = nullptr;
    m_Flags |= kPlayableConnectionsChanged;
    MarkGraphTopologyChanged();
}

bool ConnectPlayables(Playable* source, Playable* destination, int sourcePort, int destinationInputIndex)
{
    if (destination == nullptr)
        return true;
    if (source != nullptr)
    {
        // The output side goes first because it can refuse an occupied port before the destination
        // has changed.
        if (!source->SetOutputConnection(destination, sourcePort))
            return false;
        // Both sides name the port the output side took (port 0 for -1).
        if (sourcePort == -1)
            sourcePort = 0;
    }
    if (destination->SetInputConnection(source, destinationInputIndex, sourcePort))
        return true;
    // Undoes the output side when the input index is refused. With input index 5 on a destination
    // of two inputs, the source's port is set, then cleared again, and the answer is false.
    if (source != nullptr)
        source->ClearOutputConnection(sourcePort);
    return false;
}

void DisconnectInput(Playable* playable, int inputIndex)
{
    if (playable == nullptr)
        return;
    if (inputIndex < 0 || inputIndex >= playable->GetInputCount())
    {
        ErrorString(Format("Attempt to disconnect invalid input (%d)", inputIndex).c_str());
        return;
    }
    // Copied, not referenced: the next call overwrites the entry, and its source and port are
    // still needed to clear the other side.
    const PlayableInput entry = playable->GetInput(inputIndex);
    playable->ClearInputConnection(inputIndex);
    if (entry.playable != nullptr && entry.port != -1)
        entry.playable->ClearOutputConnection(entry.port);
}

void DisconnectAllInputs(Playable* playable)
{
    if (playable == nullptr)
        return;
    // Links are cleared but the ports remain, so the input count does not shrink during the loop.
    for (int i = 0; i < playable->GetInputCount(); ++i)
    {
        if (playable->GetInput(i).playable != nullptr)
            DisconnectInput(playable, i);
    }
}

void DisconnectFromOutputs(Playable* playable)
{
    if (playable == nullptr)
        return;
    for (int port = 0; port < playable->GetOutputCount(); ++port)
    {
        Playable* consumer = playable->GetOutput(port);
        if (consumer == nullptr)
            continue;
        // An output stores its consumer but not the consumer's input index, so the index has to be
        // searched for.
        for (int i = 0; i < consumer->GetInputCount(); ++i)
        {
            if (consumer->GetInput(i).playable == playable)
            {
                DisconnectInput(consumer, i);
                break;
            }
        }
    }
}
