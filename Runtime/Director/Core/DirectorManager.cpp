/*
 * Keeps playable graphs in a playing and an idle list and evaluates the playing ones phase by
 * phase. Changes to a graph's state travel as commands on an atomic stack; FlushCommands applies
 * them in queued order and rebuilds the phase lists when a command altered them. RunPhase flushes
 * first, evaluates job-safe graphs as jobs and the rest on the calling thread, then rebinds
 * outputs and runs the phase's callbacks. Deltas come from two shared records, which SampleTime
 * and FixedSampleTime have to fill before the phases that read them. The phase lists hold raw
 * pointers, so a freed graph must be gone from them before a phase runs.
 */
#include "Runtime/Director/Core/DirectorManager.h"

#include <algorithm>
#include <new>

#include <cmath>
#include <cstdlib>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Director/Core/PlayableMethodCache.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Utilities/InitCleanup.h"

namespace
{
// Every field from the audio delta on: the audio-clock state and positions.
void ClearAudioClockState(DirectorPhaseTime& time)
{
    // A fresh record supplies the values, so the reset follows the struct's own initialisers. An
    // audio field added to the struct has to be copied here too, or it survives a resume and a
    // time reset.
    const DirectorPhaseTime cleared;
    time.dspDeltaTime = cleared.dspDeltaTime;
    time.dspPosition = cleared.dspPosition;
    time.dspFraction = cleared.dspFraction;
    time.drift = cleared.drift;
    time.realPosition = cleared.realPosition;
    time.realFraction = cleared.realFraction;
    time.sampleRate = cleared.sampleRate;
    time.bufferLength = cleared.bufferLength;
    time.lastDspClock = cleared.lastDspClock;
}

void EvaluateEntry(DirectorGraphEntry& entry, bool inJob)
{
    PlayableGraph& graph = *entry.graph;
    const DirectorPhaseTime& time = entry.time;
    uint64_t position = 0;
    switch (graph.GetTimeMode())
    {
    case kGraphTimeDSPClock:
        position = time.dspPosition;
        break;
    case kGraphTimeGameTime:
    case kGraphTimeUnscaledGameTime:
        position = time.realPosition;
        break;
    // A manual graph gets position 0 here and, from GetGraphDeltaTime, a delta of 0.
    default:
        break;
    }
    EvaluateGraph(graph, kPlayableEvaluateFrame, position, static_cast<int32_t>(time.sampleRate), inJob, GetGraphDeltaTime(graph, time));
}

void EvaluateEntryJob(void* userData)
{
    EvaluateEntry(*static_cast<DirectorGraphEntry*>(userData), true);
}

// Job i of a phase's one group evaluates the phase's job-safe graph i.
void EvaluateEntriesJob(void* userData, unsigned index)
{
    // Index i touches entry i alone, so the jobs of one group share no entry. The array must not
    // grow or shrink until their fence is synced.
    EvaluateEntry((*static_cast<dynamic_array<DirectorGraphEntry>*>(userData))[index], true);
}

void FreeCommand(DirectorCommand* command)
{
    command->~DirectorCommand();
    FreeMemory(command, kMemTempJobAlloc);
}

// Takes the front graph until the list is empty, unlinking it before its memory goes so the list
// does not point at a freed node. Unlike the destroy command, this runs no kPlayableGraphDestroy
// evaluation.
void DestroyGraphsOf(List<PlayableGraph>& graphs)
{
    while (!graphs.empty())
    {
        PlayableGraph& graph = graphs.front();
        graph.RemoveFromList();
        DirectorManager::DestroyAllPlayables(graph);
        graph.~PlayableGraph();
        FreeMemory(&graph, kMemDirector);
    }
}
} // namespace

double GetGraphDeltaTime(const PlayableGraph& graph, const DirectorPhaseTime& time)
{
    switch (graph.GetTimeMode())
    {
    case kGraphTimeDSPClock:
        return time.dspDeltaTime;
    case kGraphTimeGameTime:
        return time.deltaTime;
    case kGraphTimeUnscaledGameTime:
        return time.unscaledDeltaTime;
    default:
        return 0.0;
    }
}

DirectorManager::DirectorManager()
{
    GetPlayablePools().playableNodes.Prefill(kPrefilledPlayableNodes, 2);
}

DirectorManager::~DirectorManager()
{
    DestroyGraphsOf(m_Playing);
    DestroyGraphsOf(m_Idle);
    // Commands still queued are freed without being processed; the graphs they name are already
    // gone.
    while (AtomicNode* node = m_Commands.Pop())
        FreeCommand(static_cast<DirectorCommand*>(node));
}

PlayableGraph* DirectorManager::CreateGraph(const char* name)
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemDirector, sizeof(PlayableGraph), alignof(PlayableGraph));
    PlayableGraph* graph = new (memory) PlayableGraph(name);
    // A new graph starts idle, and no phase evaluates it until a play command moves it to
    // m_Playing.
    m_Idle.push_back(*graph);
    return graph;
}

void DirectorManager::DestroyAllGraphs()
{
    // DestroyGraph only queues: the lists stay as they are until the flush.
    for (List<PlayableGraph>* graphs : {&m_Playing, &m_Idle})
        for (PlayableGraph& graph : *graphs)
            DestroyGraph(graph.GetGraphHandle());
    // Commands run in queued order, so the playing graphs are destroyed before the idle ones.
    FlushCommands();
}

void DirectorManager::DestroyGraph(HPlayableGraph handle)
{
    PlayableGraph* graph = handle.Get();
    if (graph == nullptr)
        return;
    // The graph pointer is fetched before this point because the version change stops the caller's
    // handle from resolving. Play or stop commands queued earlier carry the old version too, so
    // ProcessCommand drops them.
    DirectorHandleNode* node = handle.node;
    node->target.store(nullptr, std::memory_order_release);
    node->version.fetch_add(2, std::memory_order_acq_rel);
    // The same node now names the graph under its new version, which only the
    // queued command holds.
    QueueCommand(graph->GetGraphHandle(), kDirectorCommandDestroy);
}

void DirectorManager::PlayGraph(PlayableGraph& graph)
{
    if (graph.HasFlag(kGraphPlaying))
        return;
    // The job-safe flag may be out of date by now; one non-native playable is enough to send the
    // whole graph to the main thread.
    if (graph.HasFlag(kGraphJobSafe))
    {
        for (Playable& playable : graph.GetPlayables())
        {
            if (!playable.IsNative())
            {
                graph.SetFlag(kGraphJobSafe, false);
                break;
            }
        }
    }
    // A manual graph is flagged as playing but stays out of m_Playing, so the phases do not
    // evaluate it.
    if (graph.GetTimeMode() != kGraphTimeManual)
        QueueCommand(graph, kDirectorCommandPlay);
    // The flag changes at once while the list move waits for the flush, so a second call before
    // the flush queues nothing.
    graph.SetFlag(kGraphPlaying, true);
}

void DirectorManager::StopGraph(PlayableGraph& graph)
{
    if (!graph.HasFlag(kGraphPlaying))
        return;
    QueueCommand(graph, kDirectorCommandStop);
    graph.SetFlag(kGraphPlaying, false);
}

void DirectorManager::SetTimeMode(PlayableGraph& graph, GraphTimeMode mode)
{
    // The stop command takes the graph out of m_Playing, and with it out of the phase lists, at
    // the next flush.
    if (mode == kGraphTimeManual)
        QueueCommand(graph, kDirectorCommandStop);
    graph.SetTimeModeField(mode);
}

void DirectorManager::SetUpdatePhase(PlayableGraph& graph, DirectorPhase phase)
{
    // The phase lists are built from this field. Changing it on a playing graph would leave the
    // graph listed under its old phase until some later rebuild.
    if (!graph.HasFlag(kGraphPlaying) && graph.GetUpdatePhase() != phase)
        graph.SetUpdatePhaseField(phase);
}

void DirectorManager::MarkNotNative(PlayableGraph& graph)
{
    // Tested before the flag is cleared below, since afterwards the condition could not hold. The
    // command is needed because m_JobSafe lists the graph until a rebuild; a graph that is not
    // playing needs just the flag.
    if (graph.HasFlag(kGraphPlaying) && graph.HasFlag(kGraphJobSafe))
        QueueCommand(graph, kDirectorCommandClearNative);
    graph.SetFlag(kGraphJobSafe, false);
}

void DirectorManager::RequestNativeRecheck(PlayableGraph& graph)
{
    if (graph.HasFlag(kGraphPlaying))
        QueueCommand(graph, kDirectorCommandRecheckNative);
}

// Cuts the playable's links and marks it, but leaves the object alive in its graph.
// DestroyPendingPlayables frees it later, so a caller walking the playable list can call this on
// the way.
void DirectorManager::DestroyPlayable(PlayableGraph& graph, HPlayable handle)
{
    Playable* playable = handle.Get();
    if (playable == nullptr)
        return;
    DisconnectAllInputs(playable);
    DisconnectFromOutputs(playable);
    playable->SetFlag(kPlayableDestroyPending, true);
    graph.GetPendingDestroy().push_back(handle);
    graph.MarkTopologyChanged();
}

void DirectorManager::QueueDestroyPlayable(PlayableGraph& graph, HPlayable handle)
{
    // One command serves the whole pending list: starting from an empty list, three calls before a
    // flush queue one command, with the first call.
    const bool wasEmpty = graph.GetPendingDestroy().empty();
    DestroyPlayable(graph, handle);
    if (wasEmpty && !graph.GetPendingDestroy().empty())
        QueueCommand(graph, kDirectorCommandDestroyPendingPlayables);
}

namespace
{
// Works from the bottom up because DestroyPlayable drops a playable's input links; queuing the
// parent first would lose the way to its inputs. For a chain A <- B <- C the pending order is C,
// B, A. The flag tests keep a playable reached by two paths from being queued twice.
void DestroyInputsFirst(PlayableGraph& graph, Playable& playable)
{
    for (int i = 0; i < playable.GetInputCount(); ++i)
    {
        Playable* input = playable.GetInput(i).playable;
        if (input != nullptr && !input->HasFlag(kPlayableDestroyPending))
            DestroyInputsFirst(graph, *input);
    }
    if (!playable.HasFlag(kPlayableDestroyPending))
        DirectorManager::DestroyPlayable(graph, playable.GetPlayableHandle());
}
} // namespace

void DirectorManager::DestroySubgraph(PlayableGraph& graph, HPlayable handle)
{
    Playable* playable = handle.Get();
    if (playable == nullptr || playable->HasFlag(kPlayableDestroyPending))
        return;
    // Read before anything is queued, so the whole subgraph costs one command at most.
    const bool wasEmpty = graph.GetPendingDestroy().empty();
    DisconnectFromOutputs(playable);
    DestroyInputsFirst(graph, *playable);
    if (wasEmpty && !graph.GetPendingDestroy().empty())
        QueueCommand(graph, kDirectorCommandDestroyPendingPlayables);
}

void DirectorManager::DestroyPendingPlayables(PlayableGraph& graph)
{
    // Runs while the pending playables still exist, so outputs let go of their sources before the
    // memory is freed.
    for (PlayableOutput& output : graph.GetOutputs())
        output.ClearDanglingSource();
    dynamic_array<HPlayable> pending;
    dynamic_array<HPlayable>& queued = graph.GetPendingDestroy();
    // Works on a copy and empties the queue first. If a Destroy call below queues another
    // playable, it lands in the emptied list and not in the array being walked.
    pending.assign(queued.data(), queued.data() + queued.size());
    queued.clear();
    for (const HPlayable& handle : pending)
    {
        Playable* playable = handle.Get();
        // A handle that no longer resolves, such as one whose playable was freed earlier in this
        // loop, is skipped.
        if (playable == nullptr)
            continue;
        // The order matters: Destroy and ForgetPlayable need a live object, so the destructor and
        // the free come last.
        playable->Destroy();
        graph.ForgetPlayable(*playable);
        playable->~Playable();
        FreeMemory(playable, kMemDirector);
    }
}

void DirectorManager::DestroyAllPlayables(PlayableGraph& graph)
{
    for (Playable& playable : graph.GetPlayables())
    {
        // Playables already pending are in the queue and must not be added a second time; the call
        // below frees both groups together.
        if (!playable.HasFlag(kPlayableDestroyPending))
            DestroyPlayable(graph, playable.GetPlayableHandle());
    }
    // Playables go before the outputs, because DestroyPendingPlayables still walks the graph's
    // outputs.
    DestroyPendingPlayables(graph);
    List<PlayableOutput>& outputs = graph.GetOutputs();
    while (!outputs.empty())
    {
        PlayableOutput& output = outputs.front();
        output.DestroyContents();
        output.RemoveFromList();
        output.~PlayableOutput();
        FreeMemory(&output, kMemDirector);
    }
}

void DirectorManager::QueueCommand(HPlayableGraph graph, DirectorCommandKind kind)
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(DirectorCommand), alignof(DirectorCommand));
    DirectorCommand* command = new (memory) DirectorCommand;
    // The command stores a handle, not a pointer, so a graph destroyed before the flush is
    // detected and not dereferenced.
    command->graph = graph;
    command->kind = kind;
    // Once pushed, the command belongs to the stack; whoever pops it has to release it with
    // FreeCommand.
    m_Commands.Push(command);
}

bool DirectorManager::ProcessCommand(DirectorCommand& command)
{
    PlayableGraph* graph = command.graph.Get();
    if (graph == nullptr)
        return false;
    // Stepped for every command, so an evaluation made below does not share its count with the
    // graph's previous one.
    graph->StepFrameCounter();
    switch (command.kind)
    {
    case kDirectorCommandPlay:
        graph->RemoveFromList();
        EvaluateGraph(*graph, kPlayableGraphStart, 0, 0, false, 0.0);
        // Stepped again so the first phase evaluation gets a different count from the start
        // evaluation just made.
        graph->StepFrameCounter();
        // Appending fixes the evaluation order: RebuildPhaseLists walks m_Playing from the front,
        // so within a list graphs run in the order they were started.
        m_Playing.push_back(*graph);
        return true;
    case kDirectorCommandStop:
        graph->RemoveFromList();
        EvaluateGraph(*graph, kPlayableGraphStop, 0, 0, false, 0.0);
        m_Idle.push_back(*graph);
        return true;
    case kDirectorCommandDestroy:
        graph->RemoveFromList();
        EvaluateGraph(*graph, kPlayableGraphDestroy, 0, 0, false, 0.0);
        DestroyAllPlayables(*graph);
        graph->~PlayableGraph();
        FreeMemory(graph, kMemDirector);
        return true;
    case kDirectorCommandRecheckNative:
    {
        const bool wasJobSafe = graph->HasFlag(kGraphJobSafe);
        // Assumes the graph is native and takes it back at the first playable that is not. The
        // phase lists change only if the flag flipped, say from false to true after the last
        // non-native playable was removed.
        graph->SetFlag(kGraphJobSafe, true);
        for (Playable& playable : graph->GetPlayables())
        {
            if (!playable.IsNative())
            {
                graph->SetFlag(kGraphJobSafe, false);
                break;
            }
        }
        return wasJobSafe != graph->HasFlag(kGraphJobSafe);
    }
    case kDirectorCommandClearNative:
        graph->SetFlag(kGraphJobSafe, false);
        return true;
    case kDirectorCommandDestroyPendingPlayables:
        DestroyPendingPlayables(*graph);
        // Phase lists refer to graphs and outputs, not to playables, so no rebuild is needed.
        return false;
    }
    return false;
}

void DirectorManager::FlushCommands()
{
    // A flush called from within command processing returns at once; what it wanted applied is
    // picked up by the outer loop's next batch.
    if (m_Flushing != 0)
        return;
    m_Flushing = 1;
    bool changed = false;
    dynamic_array<DirectorCommand*> batch;
    // The cap ends the loop even when processing a command keeps queuing new ones.
    for (int batches = 0; batches < kMaxFlushBatches; ++batches)
    {
        // Commands queued by this batch's processing stay on the stack for the
        // next batch, or for the next flush after the last one.
        batch.clear_dealloc();
        for (AtomicNode* node = m_Commands.PopAll(); node != nullptr;)
        {
            // PopAll detaches the whole chain, so it can be walked without racing against pushes
            // from other threads.
            AtomicNode* next = node->Next();
            batch.push_back(static_cast<DirectorCommand*>(node));
            node = next;
        }
        if (batch.empty())
            break;
        // The stack hands the newest first: walk back to restore queued order.
        for (size_t i = batch.size(); i-- > 0;)
        {
            // Commands pushed as A, B, C sit in the batch as C, B, A, so i runs 2, 1, 0 and A is
            // applied first.
            DirectorCommand* command = batch[i];
            // With |= the call is made for every command; a short-circuiting || would skip
            // commands once changed is true.
            changed |= ProcessCommand(*command);
            FreeCommand(command);
        }
    }
    // One rebuild covers all batches. It comes before the flushing mark is dropped, so a flush
    // requested while outputs are collecting callbacks cannot start a second rebuild.
    if (changed)
        RebuildPhaseLists();
    m_Flushing = 0;
}

void DirectorManager::RebuildPhaseLists()
{
    for (int phase = 0; phase < kDirectorPhaseCount; ++phase)
    {
        m_JobSafe[phase].clear();
        m_MainThread[phase].clear();
        m_PhaseCallbacks[phase].clear();
    }
    dynamic_array<DirectorPhaseCallbackRequest> requests;
    for (PlayableGraph& graph : m_Playing)
    {
        DirectorGraphEntry entry;
        entry.graph = &graph;
        const int phase = graph.GetUpdatePhase();
        // A graph with a phase out of range is left out altogether, its outputs' callbacks
        // included.
        if (phase < 0 || phase >= kDirectorPhaseCount)
            continue;
        if (graph.HasFlag(kGraphJobSafe))
            m_JobSafe[phase].push_back(entry);
        else
            m_MainThread[phase].push_back(entry);
        for (PlayableOutput& output : graph.GetOutputs())
        {
            // The array is shared by all outputs, so the previous output's requests have to go
            // first.
            requests.clear();
            output.CollectPhaseCallbacks(requests);
            for (const DirectorPhaseCallbackRequest& request : requests)
            {
                if (request.callback == nullptr || request.phase < 0 || request.phase >= kDirectorPhaseCount)
                    continue;
                // The callback's phase comes from the request and may differ from the phase its
                // graph is evaluated in.
                std::vector<DirectorPhaseCallbackEntry>& callbacks = m_PhaseCallbacks[request.phase];
                auto found = std::find_if(callbacks.begin(), callbacks.end(),
                                          [&](const DirectorPhaseCallbackEntry& each) { return each.callback == request.callback; });
                if (found == callbacks.end())
                {
                    callbacks.emplace_back();
                    callbacks.back().callback = request.callback;
                    // emplace_back may move the storage and invalidate found, so it is taken again
                    // from the end.
                    found = callbacks.end() - 1;
                }
                found->outputs.push_back(&output);
            }
        }
    }
}

void DirectorManager::RunPhase(DirectorPhase phase)
{
    // Comes before the phase lists are read, since the flush may rebuild them. It also runs when
    // the phase is out of range.
    FlushCommands();
    if (phase < 0 || phase >= kDirectorPhaseCount)
        return;
    // Phases 0 and 1 are the fixed-step phases and use the fixed record.
    const DirectorPhaseTime& time = phase <= kDirectorFixedUpdatePostPhysics ? m_FixedTime : m_Time;

    dynamic_array<DirectorGraphEntry>& jobSafe = m_JobSafe[phase];
    if (!jobSafe.empty())
    {
        for (DirectorGraphEntry& entry : jobSafe)
            entry.time = time;
        // One job per graph, all in one group behind one fence.
        if (GetJobQueue() != nullptr)
        {
            JobFence fence;
            ScheduleJobForEach(fence, EvaluateEntriesJob, &jobSafe, static_cast<int>(jobSafe.size()), nullptr, kJobFlagNoQueueDependency);
            // Waits for every job before going on: the loops below read flags the jobs may clear,
            // and jobSafe was passed by address.
            SyncFence(fence);
        }
        else
        {
            for (DirectorGraphEntry& entry : jobSafe)
                EvaluateEntryJob(&entry);
        }
        // A job that met a non-native playable cleared the graph's job-safe
        // flag and stopped there; the graph moves to the main thread at the
        // next flush.
        for (DirectorGraphEntry& entry : jobSafe)
            if (!entry.graph->HasFlag(kGraphJobSafe))
                QueueCommand(*entry.graph, kDirectorCommandClearNative);
    }

    dynamic_array<DirectorGraphEntry>& mainThread = m_MainThread[phase];
    for (DirectorGraphEntry& entry : mainThread)
    {
        entry.time = time;
        EvaluateEntry(entry, false);
    }

    // Outputs are rebound after all evaluations of the phase, and before the callbacks receive
    // them.
    for (dynamic_array<DirectorGraphEntry>* entries : {&jobSafe, &mainThread})
        for (DirectorGraphEntry& entry : *entries)
            for (PlayableOutput& output : entry.graph->GetOutputs())
                output.RebindIfNeeded();

    // Each callback runs once per phase with all the outputs that asked for it, not once per
    // output.
    for (const DirectorPhaseCallbackEntry& entry : m_PhaseCallbacks[phase])
        entry.callback(entry.outputs, phase);
}

void DirectorManager::SetPaused(bool paused)
{
    m_Paused = paused ? 1 : 0;
    for (PlayableGraph& graph : m_Playing)
        for (Playable& playable : graph.GetPlayables())
            playable.OnPausedChanged(paused);
    // After a pause the output clock may be far from the stored positions. Clearing them makes the
    // next sample start at the clock instead of steering across the gap.
    if (!paused)
    {
        ClearAudioClockState(m_Time);
        ClearAudioClockState(m_FixedTime);
    }
}

void DirectorManager::StepFrameCounters(int firstPhase, int lastPhase)
{
    for (int phase = firstPhase; phase <= lastPhase; ++phase)
    {
        for (DirectorGraphEntry& entry : m_JobSafe[phase])
            entry.graph->StepFrameCounter();
        for (DirectorGraphEntry& entry : m_MainThread[phase])
            entry.graph->StepFrameCounter();
    }
}

void DirectorManager::SampleTime(const DirectorTimeSource& source)
{
    GetPlayablePools().connections.Refill();
    m_Time.timeScale = source.timeScale;
    m_Time.deltaTime = source.deltaTime;
    m_Time.unscaledDeltaTime = source.unscaledDeltaTime;
    // Needs the unscaled delta set just above, because it turns that delta into samples.
    SampleDirectorAudioClock(m_Time, GetDirectorAudioClock());
    // The audio delta above is already taken from the real delta; only the
    // game and unscaled deltas of this one frame are dropped.
    if (m_ZeroNextDeltas != 0)
    {
        m_Time.deltaTime = 0.0f;
        m_Time.unscaledDeltaTime = 0.0f;
        // The request covers one sample, so the next frame gets its real deltas again.
        m_ZeroNextDeltas = 0;
    }
    StepFrameCounters(kDirectorUpdate, kDirectorRenderImage);
}

void DirectorManager::FixedSampleTime(const DirectorTimeSource& source)
{
    m_FixedTime.timeScale = source.timeScale;
    // A fixed step advances by the fixed timestep, not by the frame's delta.
    m_FixedTime.deltaTime = source.fixedTimestep;
    m_FixedTime.unscaledDeltaTime = source.unscaledDeltaTime;
    StepFrameCounters(kDirectorFixedUpdate, kDirectorFixedUpdatePostPhysics);
}

void DirectorManager::ZeroNextDeltas()
{
    m_ZeroNextDeltas = 1;
    ClearAudioClockState(m_Time);
    ClearAudioClockState(m_FixedTime);
}

namespace
{
// Adds `samples` to a position kept as whole samples and a fraction.
void AdvanceSamplePosition(uint64_t& position, double& fraction, double samples)
{
    // With a fraction of 0.7, adding 800.6 samples moves the position by 800 and makes the
    // fraction 1.3, which carries to 801 and 0.3. Samples must not be negative, since a negative
    // whole part does not fit the unsigned position.
    const double whole = std::floor(samples);
    position += static_cast<uint64_t>(whole);
    fraction += samples - whole;
    if (fraction > 1.0)
    {
        position += 1;
        fraction -= 1.0;
    }
}
} // namespace

void SampleDirectorAudioClock(DirectorPhaseTime& time, IDirectorAudioClock* audio)
{
    if (audio == nullptr)
    {
        ClearAudioClockState(time);
        return;
    }
    // Rate and buffer length are read once and kept until the state is cleared; zero marks them as
    // not yet read.
    if (time.sampleRate == 0)
        time.sampleRate = audio->GetOutputSampleRate();
    if (time.bufferLength == 0)
        time.bufferLength = audio->GetBufferLength();
    const uint64_t clock = audio->GetOutputClock();
    if (time.lastDspClock == 0)
        time.lastDspClock = clock;

    const double unscaled = time.unscaledDeltaTime;
    double samples = static_cast<double>(time.sampleRate) * unscaled;
    AdvanceSamplePosition(time.realPosition, time.realFraction, samples);
    // Subtracts the smaller from the larger, as the unsigned difference would otherwise wrap.
    const uint64_t realDistance = time.realPosition > clock ? time.realPosition - clock : clock - time.realPosition;
    // With a buffer of 1024 samples the real position may stray 2048 from the output clock before
    // it is set to it.
    if (realDistance > 2ull * time.bufferLength)
    {
        time.realPosition = clock;
        time.realFraction = 0.0;
    }

    uint64_t base = time.dspPosition;
    // Zero means not started: the position jumps to the clock and samples becomes 0, so the first
    // sample yields an audio delta of 0.
    if (time.dspPosition == 0)
    {
        time.dspPosition = clock;
        time.dspFraction = 0.0;
        time.drift = 0.0;
        samples = 0.0;
        base = clock;
    }
    // Drift is updated only when the clock has moved, and half of the old value is kept to smooth
    // it. The casts give a signed distance: clock 10000 and base 10600 make -600, so a drift of
    // 200 becomes 100 - 300 = -200.
    if (clock != time.lastDspClock)
        time.drift = time.drift * 0.5 + static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(clock - base))) * 0.5;

    // Drift within half a buffer is left alone. With a buffer of 1024, a drift of 600 and a delta
    // of 0.02 s, the correction is 600 * 0.02 * 0.5 = 6 samples; at 48000 Hz the advance is 960 +
    // 6 = 966, an audio delta of 0.020125 s.
    const double correction = std::fabs(time.drift) > static_cast<double>(time.bufferLength / 2) ? time.drift * unscaled * 0.5 : 0.0;
    // A large negative correction can hold the audio position still but not move it backwards.
    const double advance = std::max(samples + correction, 0.0);
    AdvanceSamplePosition(time.dspPosition, time.dspFraction, advance);
    time.dspDeltaTime = time.sampleRate != 0 ? static_cast<float>(advance / time.sampleRate) : 0.0f;
    time.lastDspClock = clock;
}

DirectorTimeSource GetEngineDirectorTimeSource()
{
    DirectorTimeSource source;
    if (TimeManager* timeManager = GetTimeManager())
    {
        source.timeScale = timeManager->GetTimeScale();
        source.deltaTime = timeManager->GetDeltaTime();
        source.unscaledDeltaTime = timeManager->GetUnscaledDeltaTime();
        source.fixedTimestep = timeManager->GetFixedTimestep();
    }
    return source;
}

namespace
{
DirectorManager* s_DirectorManager = nullptr;

void CreateDirectorManagerCallback(void*)
{
    CreateDirectorManager();
}

void DestroyDirectorManagerCallback(void*)
{
    DestroyDirectorManager();
}
} // namespace

REGISTER_INIT_CLEANUP(CreateDirectorManagerCallback, DestroyDirectorManagerCallback, 0);

DirectorManager* GetDirectorManagerPtr()
{
    return s_DirectorManager;
}

void CreateDirectorManager()
{
    // A second call keeps the existing manager and its graphs.
    if (s_DirectorManager != nullptr)
        return;
    void* memory = VELTO_MALLOC_ALIGNED(kMemDirector, sizeof(DirectorManager), 16);
    s_DirectorManager = new (memory) DirectorManager();
    // Once each: a manager made again after a clean-up finds its hooks
    // there (they do nothing while no manager exists).
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    for (CallbackArray<void()>* list : {&callbacks.beforeUnloadAllObjects, &callbacks.afterUnloadAllObjects, &callbacks.directorCommandsFlush})
    {
        if (!list->IsRegistered(&DirectorFlushCommandsHook))
            list->Register(&DirectorFlushCommandsHook);
    }
    if (!callbacks.directorTimeReset.IsRegistered(&DirectorTimeResetHook))
        callbacks.directorTimeReset.Register(&DirectorTimeResetHook);
}

void DestroyDirectorManager()
{
    if (s_DirectorManager == nullptr)
        return;
    DirectorManager* manager = s_DirectorManager;
    // Cleared before the destructor runs, so code that asks for the manager during teardown gets
    // null and not a half-destroyed object.
    s_DirectorManager = nullptr;
    manager->~DirectorManager();
    FreeMemory(manager, kMemDirector);
}

void DirectorFlushCommandsHook()
{
    if (DirectorManager* manager = GetDirectorManagerPtr())
    {
        // The flush can evaluate graphs, so the caches are forgotten afterwards; entries made
        // during the flush go with them.
        manager->FlushCommands();
        GetPlayableMethodCaches().ForgetMethodCaches();
    }
}

void DirectorTimeResetHook()
{
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->ZeroNextDeltas();
}
