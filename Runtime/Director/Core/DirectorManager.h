#pragma once

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

// The time a phase hands to its graphs: game, unscaled and audio-clock deltas
// with the positions they advance. Sampled once per frame (the normal record)
// and once per fixed step (the fixed record).
struct DirectorPhaseTime
{
    float timeScale = 1.0f;
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    // From here on: the audio-clock state and positions, cleared on resume
    // and by the time reset.
    float dspDeltaTime = 0.0f;
    uint64_t dspPosition = 0;
    double dspFraction = 0.0;
    double drift = 0.0;
    uint64_t realPosition = 0;
    double realFraction = 0.0;
    uint32_t sampleRate = 0;
    uint32_t bufferLength = 0;
    uint64_t lastDspClock = 0;
};

// What one sample reads of the engine's clock (the time manager's values).
struct DirectorTimeSource
{
    float timeScale = 1.0f;
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float fixedTimestep = 0.0f;
};
// The time manager's values now; without one, a scale of 1 and no time.
DirectorTimeSource GetEngineDirectorTimeSource();

// What the director reads of the audio output, for graphs that follow the
// audio clock. Without it (no audio output) such graphs get a delta of 0.
//
// Threads: read on the main thread, once per frame.
class IDirectorAudioClock
{
public:
    virtual ~IDirectorAudioClock() = default;
    virtual uint32_t GetOutputSampleRate() = 0;
    // The output's buffer length, in samples.
    virtual uint32_t GetBufferLength() = 0;
    // Samples played out so far.
    virtual uint64_t GetOutputClock() = 0;
};
VELTO_SEAM_OPTIONAL(IDirectorAudioClock, GetDirectorAudioClock, "VeltoAudio")

enum DirectorCommandKind : int32_t
{
    kDirectorCommandPlay = 0,
    kDirectorCommandStop = 1,
    kDirectorCommandDestroy = 2,
    kDirectorCommandRecheckNative = 3,
    kDirectorCommandClearNative = 4,
    kDirectorCommandDestroyPendingPlayables = 5,
};

// A deferred graph change, queued from any thread and applied by the next
// flush on the main thread.
struct DirectorCommand : AtomicNode
{
    HPlayableGraph graph;
    DirectorCommandKind kind = kDirectorCommandPlay;
};

// One graph listed in a phase, with the time record it is evaluated with.
struct DirectorGraphEntry
{
    DirectorPhaseTime time;
    PlayableGraph* graph = nullptr;
};

// The outputs that asked for one callback in one phase.
struct DirectorPhaseCallbackEntry
{
    DirectorPhaseCallback callback = nullptr;
    dynamic_array<PlayableOutput*> outputs;
};

// Owns every graph and decides when each is evaluated: playing graphs are
// listed in their update phase, as jobs while all their playables are native.
// Graph changes are queued as commands and applied when a phase starts.
class DirectorManager
{
public:
    // Batches one flush processes; commands queued after them wait for the
    // next flush.
    static constexpr int kMaxFlushBatches = 10;
    static constexpr int kPrefilledPlayableNodes = 128;

    DirectorManager();
    // Destroys every graph still alive, then frees queued commands.
    ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    PlayableGraph* CreateGraph(const char* name = nullptr);
    // Destroys every graph, as DestroyGraph and a flush do (their behaviours
    // hear the graph's destruction), while the managed runtime still runs.
    void DestroyAllGraphs();
    // Invalidates every handle held outside at once; the graph is destroyed
    // by the next flush, after its GraphDestroy evaluation.
    void DestroyGraph(HPlayableGraph handle);
    void PlayGraph(PlayableGraph& graph);
    void StopGraph(PlayableGraph& graph);
    void SetTimeMode(PlayableGraph& graph, GraphTimeMode mode);
    // Only a stopped graph changes phase.
    void SetUpdatePhase(PlayableGraph& graph, DirectorPhase phase);
    void MarkNotNative(PlayableGraph& graph);
    void RequestNativeRecheck(PlayableGraph& graph);

    // Disconnects the playable and queues it on its graph for destruction.
    static void DestroyPlayable(PlayableGraph& graph, HPlayable handle);
    // The same, queuing the pending-destroy command when the list was empty.
    void QueueDestroyPlayable(PlayableGraph& graph, HPlayable handle);
    // The playable and every input below it, depth first.
    void DestroySubgraph(PlayableGraph& graph, HPlayable handle);
    static void DestroyPendingPlayables(PlayableGraph& graph);
    static void DestroyAllPlayables(PlayableGraph& graph);

    // Any thread.
    void QueueCommand(PlayableGraph& graph, DirectorCommandKind kind) { QueueCommand(graph.GetGraphHandle(), kind); }
    void QueueCommand(HPlayableGraph graph, DirectorCommandKind kind);
    void FlushCommands();
    void RebuildPhaseLists();
    void RunPhase(DirectorPhase phase);

    void SetPaused(bool paused);
    bool IsPaused() const { return m_Paused != 0; }

    // The "EarlyUpdate/DirectorSampleTime" entry: refills the connection
    // pool, samples the normal record (with the audio clock) and steps the
    // frame counters of the graphs listed in phases 2 to 6.
    void SampleTime(const DirectorTimeSource& source);
    // The "FixedUpdate/DirectorFixedSampleTime" entry: the fixed record, and
    // the frame counters of the graphs listed in phases 0 and 1.
    void FixedSampleTime(const DirectorTimeSource& source);
    // The next sample leaves its game and unscaled deltas at 0; the
    // audio-clock state of both records starts again.
    void ZeroNextDeltas();
    bool WillZeroNextDeltas() const { return m_ZeroNextDeltas != 0; }

    DirectorPhaseTime& GetTime() { return m_Time; }
    DirectorPhaseTime& GetFixedTime() { return m_FixedTime; }
    const dynamic_array<DirectorGraphEntry>& GetJobSafeGraphs(DirectorPhase phase) const { return m_JobSafe[phase]; }
    const dynamic_array<DirectorGraphEntry>& GetMainThreadGraphs(DirectorPhase phase) const { return m_MainThread[phase]; }
    const std::vector<DirectorPhaseCallbackEntry>& GetPhaseCallbacks(DirectorPhase phase) const { return m_PhaseCallbacks[phase]; }
    List<PlayableGraph>& GetPlayingGraphs() { return m_Playing; }
    List<PlayableGraph>& GetIdleGraphs() { return m_Idle; }

private:
    // True when the command changed what the phase lists hold.
    bool ProcessCommand(DirectorCommand& command);
    void StepFrameCounters(int firstPhase, int lastPhase);

    DirectorPhaseTime m_Time;
    DirectorPhaseTime m_FixedTime;
    dynamic_array<DirectorGraphEntry> m_JobSafe[kDirectorPhaseCount];
    dynamic_array<DirectorGraphEntry> m_MainThread[kDirectorPhaseCount];
    std::vector<DirectorPhaseCallbackEntry> m_PhaseCallbacks[kDirectorPhaseCount];
    List<PlayableGraph> m_Playing;
    List<PlayableGraph> m_Idle;
    uint8_t m_Paused = 0;
    uint8_t m_Flushing = 0;
    AtomicStack m_Commands;
    uint8_t m_ZeroNextDeltas = 0;
};

// The manager every graph belongs to: made by the runtime's initialise pass
// and destroyed by its clean-up; null outside them.
DirectorManager* GetDirectorManagerPtr();
// Makes and destroys it (what the initialise and clean-up pass run). Making
// it adds its hook, once, to the engine-wide lists it listens to.
void CreateDirectorManager();
void DestroyDirectorManager();

// The hooks on the engine-wide lists: the first flushes the commands and
// forgets the method caches (before and after all objects are unloaded, and
// on a director flush), the second resets the time records (a director time
// reset).
void DirectorFlushCommandsHook();
void DirectorTimeResetHook();

// The audio clock of one sample: advances the record's real and audio
// positions by the unscaled delta and sets its audio delta, steered toward
// the output's clock. Zeroes the audio-clock state without an output.
void SampleDirectorAudioClock(DirectorPhaseTime& time, IDirectorAudioClock* clock);

// A playable or output owned by its graph: allocated under "Director", freed
// by the graph's destroy operations.
template <class T, class... Args> T* NewGraphPlayable(PlayableGraph& graph, DirectorManager& manager, Args&&... args)
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemDirector, sizeof(T), 16);
    T* playable = new (memory) T(std::forward<Args>(args)...);
    graph.AdoptPlayable(*playable);
    if (!playable->IsNative())
        manager.MarkNotNative(graph);
    return playable;
}

// Outputs link themselves into their graph when constructed.
template <class T, class... Args> T* NewGraphOutput(Args&&... args)
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemDirector, sizeof(T), 16);
    return new (memory) T(std::forward<Args>(args)...);
}

// Evaluation arguments a graph's time mode picks from a phase time record.
double GetGraphDeltaTime(const PlayableGraph& graph, const DirectorPhaseTime& time);
