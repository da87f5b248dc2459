/*
 * Tests how the director manager queues, applies and schedules work on playable graphs. Calls such
 * as PlayGraph, StopGraph and DestroyGraph take part of their effect at once and leave the rest to
 * a command queue, which FlushCommands or the start of RunPhase applies; many checks sit on both
 * sides of that boundary. Small output and playable subclasses record what the evaluation did to
 * them, and a fixture wires one of each into a graph. Counters and call lists shared through
 * statics are reset at the start of the tests that use them.
 */
#include <gtest/gtest.h>

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"

#include <vector>

namespace
{
class ManagerTestOutput : public PlayableOutput
{
public:
    // The output adds itself to the graph here, so constructing one is enough for it to appear
    // among the graph's outputs.
    explicit ManagerTestOutput(PlayableGraph& graph) : PlayableOutput(0, &graph) { graph.AddOutput(*this); }
    int32_t GetAcceptedPlayableKind() const override { return 0; }
    void Rebind() override {}
    void CollectPhaseCallbacks(dynamic_array<DirectorPhaseCallbackRequest>&) const override {}
};

// Records its last frame preparation, so a test can tell whether it was reached, with which delta
// and whether inside a job. The native member is public and mutable because one test flips it
// after the graph has been sorted as job safe.
class ManagerTestPlayable : public Playable
{
public:
    explicit ManagerTestPlayable(bool isNative = true) : native(isNative) {}
    void PrepareFrame(PlayableTraversalContext& context) override
    {
        ++frames;
        inJob = context.frameInfo->inJob != 0;
        lastDelta = context.frameInfo->deltaTime;
    }
    bool IsNative() const override { return native; }
    bool native = true;
    int frames = 0;
    bool inJob = false;
    double lastDelta = -1.0;
};

// A graph with one output whose source is one test playable.
struct GraphFixture
{
    // Keeps a reference to the manager and plain pointers to what it creates, and frees nothing
    // itself. The manager must therefore be declared before the fixture and outlive it. Game time
    // is chosen so that the graph's delta is the manager's deltaTime.
    explicit GraphFixture(DirectorManager& director, bool native = true) : manager(director)
    {
        graph = manager.CreateGraph("Test");
        graph->SetTimeModeField(kGraphTimeGameTime);
        playable = NewGraphPlayable<ManagerTestPlayable>(*graph, manager, native);
        NewGraphOutput<ManagerTestOutput>(*graph)->SetSourcePlayable(playable);
    }
    DirectorManager& manager;
    PlayableGraph* graph = nullptr;
    ManagerTestPlayable* playable = nullptr;
};

// Compares addresses only and never looks inside the graph that is searched for.
bool Contains(List<PlayableGraph>& graphs, const PlayableGraph* graph)
{
    for (PlayableGraph& each : graphs)
        if (&each == graph)
            return true;
    return false;
}

} // namespace

TEST(DirectorManagerTest, PlayThenStopInOneFrameStartsThenStopsTheGraphAndLeavesItIdle)
{
    DirectorManager manager;
    GraphFixture fixture(manager);
    manager.PlayGraph(*fixture.graph);
    // Both commands are pending when the flush comes, so the graph must pass through start and
    // stop in order: the playable ends with the stopped flag set and the started flag cleared, and
    // the graph gets no entry in the job list.
    manager.StopGraph(*fixture.graph);
    manager.FlushCommands();
    EXPECT_TRUE(Contains(manager.GetIdleGraphs(), fixture.graph));
    EXPECT_FALSE(Contains(manager.GetPlayingGraphs(), fixture.graph));
    EXPECT_TRUE(fixture.playable->HasFlag(kPlayableGraphStopped));
    EXPECT_FALSE(fixture.playable->HasFlag(kPlayableGraphStarted));
    EXPECT_TRUE(manager.GetJobSafeGraphs(kDirectorUpdate).empty());

    // The same graph must be playable again after that, this time reaching the playing list and,
    // being all native, the job list.
    manager.PlayGraph(*fixture.graph);
    manager.FlushCommands();
    EXPECT_TRUE(Contains(manager.GetPlayingGraphs(), fixture.graph));
    EXPECT_TRUE(fixture.playable->HasFlag(kPlayableGraphStarted));
    EXPECT_EQ(manager.GetJobSafeGraphs(kDirectorUpdate).size(), 1u);
}

TEST(DirectorManagerTest, DestroyGraphInvalidatesOutsideHandlesAtOnceAndTheGraphIsDestroyedAtTheNextFlush)
{
    DirectorManager manager;
    GraphFixture fixture(manager);
    manager.PlayGraph(*fixture.graph);
    manager.FlushCommands();
    // Both handles are taken before the destroy, so the later checks go through them and not
    // through the fixture's pointers.
    const HPlayableGraph handle = fixture.graph->GetGraphHandle();
    const HPlayable playableHandle = fixture.playable->GetPlayableHandle();

    manager.DestroyGraph(handle);
    // The graph's handle dies with the call, while its playables and its place in the playing list
    // last until the flush.
    EXPECT_FALSE(handle.IsValid());
    EXPECT_TRUE(playableHandle.IsValid());
    EXPECT_TRUE(Contains(manager.GetPlayingGraphs(), fixture.graph));

    manager.FlushCommands();
    EXPECT_FALSE(playableHandle.IsValid());
    EXPECT_TRUE(manager.GetPlayingGraphs().empty());
    EXPECT_TRUE(manager.GetJobSafeGraphs(kDirectorUpdate).empty());
    // A second destroy through the stale handle does nothing.
    manager.DestroyGraph(handle);
    manager.FlushCommands();
}

TEST(DirectorManagerTest, AManualGraphIsMarkedPlayingButNeverEvaluated)
{
    DirectorManager manager;
    GraphFixture fixture(manager);
    manager.SetTimeMode(*fixture.graph, kGraphTimeManual);
    manager.PlayGraph(*fixture.graph);
    // The flag is set by PlayGraph itself, before any flush; the phases below then leave the graph
    // out of the playing list and its playable without a frame.
    EXPECT_TRUE(fixture.graph->HasFlag(kGraphPlaying));
    for (int phase = 0; phase < kDirectorPhaseCount; ++phase)
        manager.RunPhase(static_cast<DirectorPhase>(phase));
    EXPECT_EQ(fixture.playable->frames, 0);
    EXPECT_FALSE(Contains(manager.GetPlayingGraphs(), fixture.graph));
}

TEST(DirectorManagerTest, SetUpdatePhaseChangesOnlyAStoppedGraph)
{
    DirectorManager manager;
    GraphFixture fixture(manager);
    manager.SetUpdatePhase(*fixture.graph, kDirectorLateUpdate);
    EXPECT_EQ(fixture.graph->GetUpdatePhase(), kDirectorLateUpdate);
    manager.PlayGraph(*fixture.graph);
    // No flush has run since PlayGraph, so the request to play alone is enough to make the phase
    // change be ignored.
    manager.SetUpdatePhase(*fixture.graph, kDirectorUpdate);
    EXPECT_EQ(fixture.graph->GetUpdatePhase(), kDirectorLateUpdate);
}

TEST(DirectorManagerTest, CommandsQueuedAfterTheTenthBatchWaitForTheNextFlush)
{
    DirectorManager manager;
    PlayableGraph* graph = manager.CreateGraph();
    // Each RecheckNative run queues the next one, eleven in a row.
    static int s_Processed;
    // The counter is static because a local class cannot use the function's automatic variables,
    // and it is reset because a static keeps its value if the test is repeated in one process.
    s_Processed = 0;
    class ChainPlayable : public Playable
    {
    public:
        explicit ChainPlayable(DirectorManager& director) : manager(director) {}
        bool IsNative() const override
        {
            ++s_Processed;
            if (s_Processed < 11)
                manager.RequestNativeRecheck(*GetGraph());
            return true;
        }
        DirectorManager& manager;
    };
    graph->SetTimeModeField(kGraphTimeManual);
    // The first manager is the creating call's own argument; the second is passed on to the
    // ChainPlayable constructor.
    NewGraphPlayable<ChainPlayable>(*graph, manager, manager);
    manager.PlayGraph(*graph);
    // Drops any IsNative calls made while the playable was added and the graph played, so that
    // counting starts with the request below.
    s_Processed = 0;
    manager.RequestNativeRecheck(*graph);
    manager.FlushCommands();
    // Batch 1 raises the count to 1 and queues a recheck, and so on up to batch 10, which raises
    // it to 10 and still queues one more. That one waits for the second flush, where the count
    // becomes 11 and the chain ends, leaving the third flush nothing to do.
    EXPECT_EQ(s_Processed, 10);
    manager.FlushCommands();
    EXPECT_EQ(s_Processed, 11);
    manager.FlushCommands();
    EXPECT_EQ(s_Processed, 11);
}

TEST(DirectorManagerTest, AnAllNativeGraphRunsAsAJobUntilAManagedPlayableJoinsIt)
{
    DirectorManager manager;
    GraphFixture jobGraph(manager);
    GraphFixture mainGraph(manager, false);
    // One non-native playable clears the flag as soon as it is added, before the graph is played.
    EXPECT_FALSE(mainGraph.graph->HasFlag(kGraphJobSafe));
    manager.PlayGraph(*jobGraph.graph);
    manager.PlayGraph(*mainGraph.graph);
    manager.GetTime().deltaTime = 0.25;
    // No explicit flush precedes this: running the phase applies the two pending plays first, then
    // evaluates both graphs.
    manager.RunPhase(kDirectorUpdate);
    EXPECT_EQ(manager.GetJobSafeGraphs(kDirectorUpdate).size(), 1u);
    EXPECT_EQ(manager.GetMainThreadGraphs(kDirectorUpdate).size(), 1u);
    EXPECT_EQ(jobGraph.playable->frames, 1);
    EXPECT_TRUE(jobGraph.playable->inJob);
    EXPECT_EQ(jobGraph.playable->lastDelta, 0.25);
    EXPECT_EQ(mainGraph.playable->frames, 1);
    EXPECT_FALSE(mainGraph.playable->inJob);

    // The new playable is connected to nothing, yet it still takes the whole graph out of jobs.
    // The flag falls at once, but the graph stays in the job list until the next phase applies the
    // queued change.
    NewGraphPlayable<ManagerTestPlayable>(*jobGraph.graph, manager, false);
    EXPECT_FALSE(jobGraph.graph->HasFlag(kGraphJobSafe));
    EXPECT_EQ(manager.GetJobSafeGraphs(kDirectorUpdate).size(), 1u);
    manager.RunPhase(kDirectorUpdate);
    EXPECT_TRUE(manager.GetJobSafeGraphs(kDirectorUpdate).empty());
    EXPECT_EQ(manager.GetMainThreadGraphs(kDirectorUpdate).size(), 2u);
    EXPECT_EQ(jobGraph.playable->frames, 2);
    EXPECT_FALSE(jobGraph.playable->inJob);
}

TEST(DirectorManagerTest, AJobMeetingANonNativePlayableMovesItsGraphToTheMainThreadAtTheNextFlush)
{
    DirectorManager manager;
    GraphFixture fixture(manager);
    ManagerTestPlayable* child = NewGraphPlayable<ManagerTestPlayable>(*fixture.graph, manager);
    ConnectPlayables(child, fixture.playable, -1, -1);
    manager.PlayGraph(*fixture.graph);
    manager.FlushCommands();
    // The child turns managed without the graph being told.
    child->native = false;
    manager.RunPhase(kDirectorUpdate);
    EXPECT_FALSE(fixture.graph->HasFlag(kGraphJobSafe));
    // The traversal stopped at the child without preparing it. The next phase moves the graph to
    // the main thread, where the child gets its first frame.
    EXPECT_EQ(child->frames, 0);
    manager.RunPhase(kDirectorUpdate);
    EXPECT_TRUE(manager.GetJobSafeGraphs(kDirectorUpdate).empty());
    EXPECT_EQ(manager.GetMainThreadGraphs(kDirectorUpdate).size(), 1u);
    EXPECT_EQ(child->frames, 1);
    EXPECT_FALSE(child->inJob);
}

TEST(DirectorManagerTest, PhaseTimeModesPickTheirDelta)
{
    // The three deltas differ, so a mixed-up mode shows, and they are powers of two, so exact
    // comparison is sound.
    DirectorPhaseTime time;
    time.deltaTime = 0.5;
    time.unscaledDeltaTime = 0.25;
    time.dspDeltaTime = 0.125;
    PlayableGraph graph;
    const struct
    {
        GraphTimeMode mode;
        double delta;
    } cases[] = {{kGraphTimeDSPClock, 0.125}, {kGraphTimeGameTime, 0.5}, {kGraphTimeUnscaledGameTime, 0.25}, {kGraphTimeManual, 0.0}};
    for (const auto& c : cases)
    {
        graph.SetTimeModeField(c.mode);
        EXPECT_EQ(GetGraphDeltaTime(graph, time), c.delta) << c.mode;
    }
}

TEST(DirectorManagerTest, DestroyedPlayablesAreFreedAtTheNextFlushAndSubgraphsInputsFirst)
{
    DirectorManager manager;
    GraphFixture fixture(manager);
    ManagerTestPlayable* leaf = NewGraphPlayable<ManagerTestPlayable>(*fixture.graph, manager);
    ManagerTestPlayable* other = NewGraphPlayable<ManagerTestPlayable>(*fixture.graph, manager);
    ConnectPlayables(leaf, fixture.playable, -1, -1);
    const HPlayable rootHandle = fixture.playable->GetPlayableHandle();
    const HPlayable leafHandle = leaf->GetPlayableHandle();
    EXPECT_EQ(fixture.graph->GetPlayableCount(), 3);

    // Marks the root and the leaf that feeds it, but not the unconnected playable: of three
    // playables one remains after the flush. The output that had the root as its source is left
    // with none.
    manager.DestroySubgraph(*fixture.graph, rootHandle);
    EXPECT_TRUE(fixture.playable->HasFlag(kPlayableDestroyPending));
    EXPECT_TRUE(leaf->HasFlag(kPlayableDestroyPending));
    EXPECT_TRUE(rootHandle.IsValid());
    manager.FlushCommands();
    EXPECT_FALSE(rootHandle.IsValid());
    EXPECT_FALSE(leafHandle.IsValid());
    EXPECT_EQ(fixture.graph->GetPlayableCount(), 1);
    EXPECT_EQ(fixture.graph->GetOutputs().front().GetSourcePlayable(), nullptr);

    manager.QueueDestroyPlayable(*fixture.graph, other->GetPlayableHandle());
    manager.FlushCommands();
    EXPECT_EQ(fixture.graph->GetPlayableCount(), 0);
}

TEST(DirectorManagerTest, PausingNotifiesThePlayingGraphsPlayablesAndResumingClearsTheAudioClockState)
{
    static int s_Paused;
    s_Paused = 0;
    class PauseCountingPlayable : public Playable
    {
    public:
        // Pausing adds 1 and resuming subtracts 10, so the sum tells the two apart: one pause
        // gives 1, the resume after it gives -9. A call to the idle graph's playable would have
        // made the first sum 2.
        void OnPausedChanged(bool paused) override { s_Paused += paused ? 1 : -10; }
    };
    DirectorManager manager;
    PlayableGraph* playing = manager.CreateGraph();
    PlayableGraph* idle = manager.CreateGraph();
    NewGraphPlayable<PauseCountingPlayable>(*playing, manager);
    NewGraphPlayable<PauseCountingPlayable>(*idle, manager);
    NewGraphOutput<ManagerTestOutput>(*playing);
    LogCapture log;
    manager.PlayGraph(*playing);
    manager.FlushCommands();

    manager.SetPaused(true);
    EXPECT_TRUE(manager.IsPaused());
    EXPECT_EQ(s_Paused, 1);
    manager.GetTime().dspDeltaTime = 0.5;
    manager.GetTime().dspPosition = 480;
    manager.GetTime().deltaTime = 0.25;
    // Resuming zeroes the audio clock's delta and position but keeps the game delta set above.
    manager.SetPaused(false);
    EXPECT_EQ(s_Paused, -9);
    EXPECT_EQ(manager.GetTime().dspDeltaTime, 0.0);
    EXPECT_EQ(manager.GetTime().dspPosition, 0u);
    EXPECT_EQ(manager.GetTime().deltaTime, 0.25);
}

TEST(DirectorManagerTest, TheManagerPrefillsPlayableHandleNodesOfVersionTwo)
{
    // The pools outlive a single manager, so the test measures growth from this count and not from
    // zero.
    const int before = GetPlayablePools().playableNodes.GetAllocatedCount();
    DirectorManager manager;
    EXPECT_EQ(GetPlayablePools().playableNodes.GetAllocatedCount(), before + DirectorManager::kPrefilledPlayableNodes);
    // With no free node from earlier tests the first handle comes from the
    // prefilled ones; released nodes come back with a greater even version.
    Playable playable;
    const HPlayable handle = playable.GetPlayableHandle();
    EXPECT_EQ(handle.version % 2, 0u);
    EXPECT_GE(handle.version, 2u);
}

namespace
{
// One callback invocation: which is 0 for the begin callback and 1 for the end callback, and
// outputs is the number of outputs handed over.
struct PhaseCall
{
    int which;
    int32_t phase;
    size_t outputs;
};
// Shared at file level because the callbacks are plain functions with no object to write to.
std::vector<PhaseCall> s_PhaseCalls;
void BeginPhase(const dynamic_array<PlayableOutput*>& outputs, int32_t phase)
{
    s_PhaseCalls.push_back({0, phase, outputs.size()});
}
void EndPhase(const dynamic_array<PlayableOutput*>& outputs, int32_t phase)
{
    s_PhaseCalls.push_back({1, phase, outputs.size()});
}

// Asks for the begin callback in one phase and the end callback in the next.
class PhaseOutput : public ManagerTestOutput
{
public:
    PhaseOutput(PlayableGraph& graph, int32_t first) : ManagerTestOutput(graph), firstPhase(first) {}
    void CollectPhaseCallbacks(dynamic_array<DirectorPhaseCallbackRequest>& list) const override
    {
        list.push_back({BeginPhase, firstPhase});
        // Relies on the end phase directly following the begin phase in the enumeration, as the
        // fixed update and animation pairs used below do.
        list.push_back({EndPhase, firstPhase + 1});
    }
    int32_t firstPhase;
};
} // namespace

TEST(DirectorManagerTest, PhaseCallbacksGatherTheOutputsOfEveryPlayingGraphOncePerCallback)
{
    s_PhaseCalls.clear();
    DirectorManager manager;
    LogCapture log;
    PlayableGraph* first = manager.CreateGraph();
    PlayableGraph* second = manager.CreateGraph();
    PlayableGraph* idle = manager.CreateGraph();
    NewGraphOutput<PhaseOutput>(*first, kDirectorUpdateAnimationBegin);
    NewGraphOutput<PhaseOutput>(*second, kDirectorUpdateAnimationBegin);
    NewGraphOutput<PhaseOutput>(*second, kDirectorFixedUpdate);
    // This graph is never played, so its output must not raise the animation count to 3.
    NewGraphOutput<PhaseOutput>(*idle, kDirectorUpdateAnimationBegin);
    manager.PlayGraph(*first);
    manager.PlayGraph(*second);
    for (int phase = 0; phase < kDirectorPhaseCount; ++phase)
        manager.RunPhase(static_cast<DirectorPhase>(phase));

    ASSERT_EQ(s_PhaseCalls.size(), 4u);
    // Animation begin is asked for by one output in each playing graph, giving one call with 2
    // outputs; fixed update is asked for once, giving 1. Each has its end call in the following
    // phase, four calls in all.
    const PhaseCall expected[] = {{0, kDirectorFixedUpdate, 1},
                                  {1, kDirectorFixedUpdatePostPhysics, 1},
                                  {0, kDirectorUpdateAnimationBegin, 2},
                                  {1, kDirectorUpdateAnimationEnd, 2}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(s_PhaseCalls[i].which, expected[i].which) << i;
        EXPECT_EQ(s_PhaseCalls[i].phase, expected[i].phase) << i;
        EXPECT_EQ(s_PhaseCalls[i].outputs, expected[i].outputs) << i;
    }
    // Two outputs asked for the same function in this phase, and they share one entry.
    EXPECT_EQ(manager.GetPhaseCallbacks(kDirectorUpdateAnimationBegin).size(), 1u);
}
