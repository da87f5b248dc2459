#pragma once

#include <cmath>
#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Director/Core/DirectorHandleNode.h"
#include "Runtime/Director/Core/PlayableConnections.h"
#include "Runtime/Director/Core/PlayableTraversal.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/LinkedList.h"

class Playable;
class PlayableGraph;

using HPlayable = DirectorHandle<Playable>;

enum PlayablePlayState : int32_t
{
    kPlayablePaused = 0,
    kPlayablePlaying = 1,
    kPlayableDelayed = 2,
};

enum PlayableWrapMode : int32_t
{
    kPlayableWrapHold = 0,
    kPlayableWrapLoop = 1,
    kPlayableWrapStopAtEnd = 2,
};

enum PlayableFlags : uint32_t
{
    kPlayableDestroyPending = 1u << 0,
    kPlayableTimeSetExplicitly = 1u << 1,
    kPlayablePropagateSetTime = 1u << 2,
    kPlayableGraphStarted = 1u << 3,
    kPlayableGraphStopped = 1u << 4,
    kPlayableDone = 1u << 5,
    kPlayableTimeStepped = 1u << 6,
    kPlayableConnectionsChanged = 1u << 7,
    kPlayableLooped = 1u << 8,
    kPlayableReachedDuration = 1u << 9,
    kPlayablePassthrough = 1u << 10,
};

// The pools every playable draws its records from: connection records and the
// handle nodes of playables, outputs and graphs.
struct PlayablePools
{
    PlayableConnectionPool connections;
    DirectorHandleNodeList playableNodes;
    DirectorHandleNodeList outputNodes;
    DirectorHandleNodeList graphNodes;
};
PlayablePools& GetPlayablePools();

// One node of a playable graph: weighted input ports, output ports naming
// their consumers, and a local clock. Connections, weights and time change on
// the main thread only; a graph evaluated as a job writes its clock fields.
class Playable : public ListElement
{
public:
    static constexpr double kMaxDuration = 1.7976931348623157e308;

    explicit Playable(int32_t kind = 0);
    // A playable with a managed behaviour: the given object or, with only a
    // class, a new instance of it, held by a strong GC handle; its class's
    // method cache is registered at once. With neither (or a class that
    // cannot be made) the playable stays native.
    Playable(ScriptingClass behaviourClass, ScriptingObjectPtr behaviour, int32_t kind = 0);
    virtual ~Playable();
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    virtual bool IsNative() const { return m_MethodId == 0; }
    // False, changing nothing, for a negative count: the managed caller raises
    // kNegativeInputCountMessage / kNegativeOutputCountMessage then.
    virtual bool SetInputCount(int count);
    virtual bool SetOutputCount(int count);
    virtual void SetInputWeight(int index, float weight);
    virtual float GetInputWeight(int index) const;
    // The behaviour's PrepareData and PrepareFrame with the context's delta;
    // nothing for a native playable.
    virtual void PrepareData(PlayableTraversalContext& context);
    virtual void PrepareFrame(PlayableTraversalContext& context);
    virtual void SetLeadTime(float value);
    virtual float GetLeadTime() const { return m_LeadTime; }
    virtual void SetTime(double value);
    virtual double GetTime() const { return m_Time; }
    virtual void* GetReferencedObject() const { return nullptr; }
    // The behaviour's ProcessFrame with the frame's own delta and its player
    // data; the first word is not read.
    virtual void ProcessFrame(int64_t, const PlayableFrameInfo& frameInfo);
    // The behaviour object's class; without one, the managed Playable class
    // of the core class record (null while the record has none).
    virtual ScriptingClass GetScriptingClass() const;
    bool IsOfScriptingClass(ScriptingClass klass) const { return klass == GetScriptingClass(); }
    virtual void OnPausedChanged(bool) {}
    virtual void OnPlayStateChanged(int) {}
    virtual void Destroy();
    // Steps the clock: the base class's AdvanceTime.
    virtual void AdvanceTime(double delta);
    void StepClock(double delta);
    virtual bool SetInputConnection(Playable* playable, int inputIndex, int sourcePort);
    virtual bool SetOutputConnection(Playable* playable, int outputIndex);
    virtual void ClearInputConnection(int inputIndex);
    virtual void ClearOutputConnection(int outputIndex);

    static const char* const kNegativeInputCountMessage;
    static const char* const kNegativeOutputCountMessage;

    // Tells the playable its state for this visit: graph start and stop
    // deliveries and, on a change, OnPlayStateChanged and the behaviour's
    // OnBehaviourPause, OnBehaviourPlay or OnBehaviourDelay.
    void NotifyPlayState(PlayableTraversalContext& context);
    // Whether a frame visit in this state would tell the playable nothing.
    bool IsPlayStateNotified(int32_t state) const { return state == m_LastEffectiveState && state == m_LastNotifiedState; }
    // OnGraphStart once until the next stop; OnGraphStop once after a start.
    void DeliverGraphStart();
    void DeliverGraphStop();
    // The method id, registering the behaviour's class when it has none yet.
    uint16_t ResolveMethodCacheId();
    bool HasBehaviour() const { return m_Behaviour.HasTarget(); }
    // Borrowed: the GC handle keeps it alive.
    ScriptingObjectPtr GetBehaviour() const { return m_Behaviour.GetStrongObject(); }

    PlayablePlayState GetStoredPlayState() const { return m_PlayState; }
    PlayablePlayState GetPlayState() const { return m_Delay > 0.0 ? kPlayableDelayed : m_PlayState; }
    void Play();
    void Pause();
    HPlayable GetPlayableHandle();

    int GetInputCount() const { return static_cast<int>(m_Connections->inputs.size()); }
    int GetOutputCount() const { return static_cast<int>(m_Connections->outputs.size()); }
    const PlayableInput& GetInput(int index) const { return m_Connections->inputs[index]; }
    Playable* GetOutput(int index) const { return m_Connections->outputs[index]; }
    const PlayableConnections& GetConnections() const { return *m_Connections; }

    bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlag(uint32_t flag, bool on)
    {
        const uint32_t before = m_Flags;
        m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag);
        if (((before ^ m_Flags) & kPlayablePassthrough) != 0)
            NotePlayableTopologyChanged();
    }

    double GetPreviousTime() const { return m_PreviousTime; }
    double GetDuration() const { return m_Duration; }
    void SetDuration(double duration) { m_Duration = duration; }
    double GetSpeed() const { return m_Speed; }
    void SetSpeed(double speed) { m_Speed = speed; }
    double GetDelay() const { return m_Delay; }
    void SetDelay(double delay) { m_Delay = delay; }
    PlayableWrapMode GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(PlayableWrapMode mode) { m_WrapMode = mode; }
    int32_t GetKind() const { return m_Kind; }
    uint16_t GetMethodId() const { return m_MethodId; }
    PlayableGraph* GetGraph() const { return m_Graph; }
    uint64_t GetLastVisitedFrame() const { return m_LastVisitedFrame; }
    void SetLastVisitedFrame(uint64_t frameId) { m_LastVisitedFrame = frameId; }

private:
    PlayableConnections* m_Connections = nullptr;
    uint64_t m_LastVisitedFrame = ~uint64_t(0);
    double m_Delay = 0.0;
    double m_Time = 0.0;
    double m_PreviousTime = 0.0;
    double m_Duration = kMaxDuration;
    double m_Speed = 1.0;
    float m_LeadTime = 0.0f;
    PlayablePlayState m_PlayState = kPlayablePlaying;
    int8_t m_LastEffectiveState = -1;
    int8_t m_LastNotifiedState = -1;
    int32_t m_Kind = 0;
    DirectorHandleNode* m_HandleNode = nullptr;
    uint16_t m_MethodId = 0;
    ScriptingObjectHandle m_Behaviour;
    int32_t m_OwnerMark = 0;
    void* m_Extension = nullptr;
    PlayableGraph* m_Graph = nullptr;
    uint32_t m_Flags = kPlayableConnectionsChanged;
    PlayableWrapMode m_WrapMode = kPlayableWrapStopAtEnd;

    void MarkGraphTopologyChanged();

    friend class PlayableGraph;
    friend double ConsumeDelay(Playable& playable, double delta, double parentSpeed);
};

// Connects source's output port to destination's input: true when both sides
// took the connection (or there is no destination).
bool ConnectPlayables(Playable* source, Playable* destination, int sourcePort, int destinationInputIndex);
void DisconnectInput(Playable* playable, int inputIndex);
void DisconnectAllInputs(Playable* playable);
void DisconnectFromOutputs(Playable* playable);
// Time t + delta wrapped by the mode against the duration.
double WrapTime(PlayableWrapMode mode, double time, double delta, double duration);
// Spends the delta (in the parent's scale) on the remaining delay; answers the
// delta left over for the playable once the delay has run out, else 0.
double ConsumeDelay(Playable& playable, double delta, double parentSpeed);

inline void Playable::StepClock(double delta)
{
    // The flags in one value, stored once: no step here changes the
    // passthrough flag, so the topology count is left alone.
    uint32_t flags = m_Flags & ~(kPlayableLooped | kPlayableReachedDuration);
    if ((flags & kPlayableTimeSetExplicitly) == 0)
    {
        const double time = m_Time;
        m_PreviousTime = time;
        if (m_WrapMode == kPlayableWrapStopAtEnd)
        {
            const double next = time + delta < m_Duration ? time + delta : m_Duration;
            m_Time = next;
            if (std::fabs(next - m_Duration) <= 1e-30)
                flags |= kPlayableDone;
        }
        else
        {
            const double t = WrapTime(m_WrapMode, time, delta, m_Duration);
            if (m_WrapMode == kPlayableWrapLoop && t <= time)
                flags |= kPlayableLooped;
            if (m_WrapMode == kPlayableWrapHold && t == m_Duration)
                flags |= kPlayableReachedDuration;
            m_Time = t;
        }
        flags |= kPlayableTimeStepped;
    }
    else
        flags &= ~(kPlayableTimeStepped | kPlayableTimeSetExplicitly);
    m_Flags = flags;
}
