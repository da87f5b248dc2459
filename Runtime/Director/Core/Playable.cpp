#include "Runtime/Director/Core/Playable.h"

#include "Runtime/Director/Core/PlayableGraph.h"

#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

const char* const Playable::kNegativeInputCountMessage = "Playable Input Count cannot be a negative number.";
const char* const Playable::kNegativeOutputCountMessage = "Playable Output Count cannot be a negative number.";

PlayablePools& GetPlayablePools()
{
    static PlayablePools s_Pools;
    return s_Pools;
}

Playable::Playable(int32_t kind) : m_Kind(kind)
{
    m_Connections = GetPlayablePools().connections.Acquire(0);
    m_Connections->outputs.push_back(nullptr);
}

Playable::~Playable()
{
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
    m_Connections->inputs.resize_initialized(static_cast<size_t>(count), PlayableInput{0.0f, nullptr, 0});
    return true;
}

bool Playable::SetOutputCount(int count)
{
    if (count < 0)
        return false;
    m_Connections->outputs.resize_initialized(static_cast<size_t>(count), nullptr);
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
    if (index < 0 || index >= GetInputCount())
        return -1.0f;
    return m_Connections->inputs[index].weight;
}

void Playable::SetLeadTime(float value)
{
    if (value < 0.0f)
        WarningString(Format("Can't set a negative lead time (%.2f), value clamped to 0.0f.", value).c_str());
    m_LeadTime = value > 0.0f ? value : 0.0f;
}

void Playable::SetTime(double value)
{
    if (!HasFlag(kPlayableTimeSetExplicitly))
        m_PreviousTime = m_Time;
    m_Time = value;
    m_Flags |= kPlayableTimeSetExplicitly;
    if (!HasFlag(kPlayablePropagateSetTime))
        return;
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (Playable* input = m_Connections->inputs[i].playable)
            input->SetTime(value);
    }
}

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
            return std::fabs(duration) <= 1e-6 ? 0.0 : std::fmod(t, duration);
        default:
            return t;
    }
}

void Playable::AdvanceTime(double delta)
{
    m_Flags &= ~(kPlayableLooped | kPlayableReachedDuration);
    const bool setExplicitly = HasFlag(kPlayableTimeSetExplicitly);
    if (!setExplicitly)
    {
        m_PreviousTime = m_Time;
        if (m_WrapMode == kPlayableWrapStopAtEnd)
        {
            m_Time = m_Time + delta < m_Duration ? m_Time + delta : m_Duration;
            if (std::fabs(m_Time - m_Duration) <= 1e-30)
                m_Flags |= kPlayableDone;
        }
        else
        {
            const double t = WrapTime(m_WrapMode, m_Time, delta, m_Duration);
            if (m_WrapMode == kPlayableWrapLoop && t <= m_Time)
                m_Flags |= kPlayableLooped;
            if (m_WrapMode == kPlayableWrapHold && t == m_Duration)
                m_Flags |= kPlayableReachedDuration;
            m_Time = t;
        }
    }
    SetFlag(kPlayableTimeStepped, !setExplicitly);
    m_Flags &= ~kPlayableTimeSetExplicitly;
}

double ConsumeDelay(Playable& playable, double delta, double parentSpeed)
{
    const double remaining = playable.m_Delay - delta * parentSpeed;
    if (remaining > 0.0)
    {
        playable.m_Delay = remaining;
        return 0.0;
    }
    playable.m_PlayState = kPlayablePlaying;
    playable.m_Delay = 0.0;
    return -remaining / parentSpeed;
}

void Playable::MarkGraphTopologyChanged()
{
    if (m_Graph != nullptr)
        m_Graph->MarkTopologyChanged();
}

void Playable::Play()
{
    m_PlayState = kPlayablePlaying;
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
    m_Flags |= kPlayableGraphStarted;
    m_Flags &= ~(kPlayableGraphStopped | kPlayableDone);
}

void Playable::DeliverGraphStop()
{
    if (!HasFlag(kPlayableGraphStarted) || HasFlag(kPlayableGraphStopped))
        return;
    m_Flags |= kPlayableGraphStopped;
    m_Flags &= ~kPlayableGraphStarted;
}

void Playable::NotifyPlayState(const PlayableFrameInfo& frameInfo)
{
    const PlayableEvaluationKind kind = frameInfo.evaluationKind;
    if (kind == kPlayableGraphStart || kind == kPlayableEvaluateNow)
        DeliverGraphStart();
    const int32_t behaviourState =
        (kind == kPlayableGraphStop || kind == kPlayableGraphDestroy) ? kPlayablePaused : frameInfo.effectivePlayState;
    if (frameInfo.effectivePlayState != m_LastEffectiveState || behaviourState != m_LastNotifiedState)
    {
        m_LastEffectiveState = static_cast<int8_t>(frameInfo.effectivePlayState);
        m_LastNotifiedState = static_cast<int8_t>(behaviourState);
        OnPlayStateChanged(behaviourState);
    }
    if (kind == kPlayableGraphStop)
        DeliverGraphStop();
}

void Playable::Destroy()
{
    DeliverGraphStop();
    // The behaviour's callbacks and GC handle are released here once playables
    // carry behaviours; a native playable's handle stays valid until the
    // destructor returns its node.
}

HPlayable Playable::GetPlayableHandle()
{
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
        if (GetInputCount() + 1 >= m_Connections->GetCapacity())
            m_Connections = GetPlayablePools().connections.Grow(m_Connections);
        m_Connections->inputs.push_back(PlayableInput{1.0f, playable, port});
    }
    else if (inputIndex >= 0 && inputIndex < GetInputCount())
    {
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
        if (!source->SetOutputConnection(destination, sourcePort))
            return false;
        // Both sides name the port the output side took (port 0 for -1).
        if (sourcePort == -1)
            sourcePort = 0;
    }
    if (destination->SetInputConnection(source, destinationInputIndex, sourcePort))
        return true;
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
    const PlayableInput entry = playable->GetInput(inputIndex);
    playable->ClearInputConnection(inputIndex);
    if (entry.playable != nullptr && entry.port != -1)
        entry.playable->ClearOutputConnection(entry.port);
}

void DisconnectAllInputs(Playable* playable)
{
    if (playable == nullptr)
        return;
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
