/*
 * Drives graphs directly, without a manager. Playables are adopted, outputs link themselves to the
 * graph in their constructor, and EvaluateGraph walks from each output's source playable down its
 * inputs. The tests read the effects from frame counters, graph flags and the captured log, so a
 * LogCapture has to exist before the evaluation it observes.
 */
#include <gtest/gtest.h>

#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class GraphTestOutput : public PlayableOutput
{
public:
    explicit GraphTestOutput(PlayableGraph& graph) : PlayableOutput(0, &graph) { graph.AddOutput(*this); }
    int32_t GetAcceptedPlayableKind() const override { return 0; }
    void Rebind() override {}
    void CollectPhaseCallbacks(dynamic_array<DirectorPhaseCallbackRequest>&) const override {}
};

// A playable that evaluates its own graph again from PrepareFrame.
class GraphTestPlayable : public Playable
{
public:
    void PrepareFrame(PlayableTraversalContext& context) override
    {
        ++frames;
        lastFrameId = context.frameInfo->frameId;
        if (reenter)
            EvaluateGraph(*GetGraph(), kPlayableEvaluateFrame, 0, 0, false, 0.0);
    }
    // Overridden so that a test can make a playable count as non-native without attaching a
    // managed behaviour.
    bool IsNative() const override { return native; }
    int frames = 0;
    uint64_t lastFrameId = 0;
    bool reenter = false;
    bool native = true;
};

TEST(PlayableGraphTest, ANewGraphHasItsInitialFieldsAndAdoptingMarksItsTopology)
{
    PlayableGraph graph("Walker.Animator");
    EXPECT_EQ(graph.GetName(), "Walker.Animator");
    EXPECT_EQ(graph.GetFrameCounter(), 0xDEADBEEFu);
    EXPECT_EQ(graph.GetUpdatePhase(), kDirectorUpdate);
    EXPECT_EQ(graph.GetTimeMode(), kGraphTimeDSPClock);
    EXPECT_TRUE(graph.HasFlag(kGraphJobSafe));
    EXPECT_TRUE(graph.HasFlag(kGraphTopologyChanged));
    EXPECT_FALSE(graph.HasFlag(kGraphPlaying));
    EXPECT_EQ(PlayableGraph().GetName(), "");

    Playable a, b;
    graph.AdoptPlayable(a);
    graph.AdoptPlayable(b);
    EXPECT_EQ(graph.GetPlayableCount(), 2);
    EXPECT_EQ(a.GetGraph(), &graph);
    // A new graph already has this flag set, so it is cleared first; otherwise the check after
    // connecting would prove nothing.
    graph.SetFlag(kGraphTopologyChanged, false);
    ConnectPlayables(&a, &b, -1, -1);
    EXPECT_TRUE(graph.HasFlag(kGraphTopologyChanged));

    HPlayableGraph handle = graph.GetGraphHandle();
    EXPECT_EQ(handle.Get(), &graph);
    {
        // The inner scope destroys the graph while the handle lives on, and the handle must notice
        // this.
        PlayableGraph gone;
        handle = gone.GetGraphHandle();
    }
    EXPECT_FALSE(handle.IsValid());
}

TEST(PlayableGraphTest, EvaluatingFromACallbackLogsTheRecursionErrorAndTheOuterEvaluationCompletes)
{
    LogCapture log;
    PlayableGraph graph;
    GraphTestPlayable first, second;
    first.reenter = true;
    graph.AdoptPlayable(first);
    graph.AdoptPlayable(second);
    // Two outputs are needed: the first source re-enters the evaluation, and the second shows that
    // the outer walk still goes on to the next output.
    GraphTestOutput outputA(graph), outputB(graph);
    outputA.SetSourcePlayable(&first);
    outputB.SetSourcePlayable(&second);

    EvaluateGraph(graph, kPlayableEvaluateFrame, 0, 0, false, 0.5);
    EXPECT_EQ(first.frames, 1);
    EXPECT_EQ(second.frames, 1);
    EXPECT_EQ(second.lastFrameId, 0xDEADBEEFu);
    // The refused inner call passed a delta of 0.0; the outer call's 0.5 is what remains.
    EXPECT_EQ(graph.GetLastDeltaTime(), 0.5);
    const auto records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "A PlayableGraph is being directly or indirectly evaluated recursively.");
    EXPECT_EQ(records[0].mode, uint32_t(kLogModeError));

    // The guard is down again afterwards.
    first.reenter = false;
    // Stepping the counter makes the next evaluation a new frame, so the playable prepares again.
    graph.StepFrameCounter();
    EvaluateGraph(graph, kPlayableEvaluateFrame, 0, 0, false, 0.5);
    EXPECT_EQ(first.frames, 2);
    // The count is still the one from before: the second evaluation logged nothing.
    EXPECT_EQ(log.Records().size(), 1u);
}

TEST(PlayableGraphTest, AGraphWithoutOutputsWarns)
{
    LogCapture log;
    PlayableGraph graph;
    EvaluateGraph(graph, kPlayableEvaluateFrame, 0, 0, false, 0.1);
    const auto records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "PlayableGraph being evaluated with no outputs. Playables will not be updated");
    EXPECT_EQ(records[0].mode, 0x200u);
}

TEST(PlayableGraphTest, AJobEvaluationStopsBelowANonNativePlayableAndClearsJobSafety)
{
    PlayableGraph graph;
    GraphTestPlayable root, managedChild, below;
    managedChild.native = false;
    graph.AdoptPlayable(root);
    graph.AdoptPlayable(managedChild);
    graph.AdoptPlayable(below);
    ConnectPlayables(&managedChild, &root, -1, -1);
    ConnectPlayables(&below, &managedChild, -1, -1);
    GraphTestOutput output(graph);
    output.SetSourcePlayable(&root);

    // The fifth argument marks this as a job's evaluation. The walk stops at managedChild, so
    // below is not reached either, although it is native itself.
    EvaluateGraph(graph, kPlayableEvaluateFrame, 0, 0, true, 0.1);
    EXPECT_EQ(root.frames, 1);
    EXPECT_EQ(managedChild.frames, 0);
    EXPECT_EQ(below.frames, 0);
    // Meeting a non-native playable clears the flag that a new graph starts with, so the graph no
    // longer counts as fit for a job.
    EXPECT_FALSE(graph.HasFlag(kGraphJobSafe));

    graph.StepFrameCounter();
    // Evaluated as on the main thread, the same graph now reaches both playables that were left
    // out.
    EvaluateGraph(graph, kPlayableEvaluateFrame, 0, 0, false, 0.1);
    EXPECT_EQ(managedChild.frames, 1);
    EXPECT_EQ(below.frames, 1);
}
} // namespace

namespace
{
// A graph that goes while playables are still linked into it leaves them in
// no graph: what they do afterwards (a connection marks the graph's
// topology) reaches no released graph.
TEST(PlayableGraphTest, AGraphDestroyedBeforeItsPlayablesLeavesThemInNoGraph)
{
    Playable a, b;
    // The graph is on the heap so that it can be deleted while both playables are alive and still
    // linked into it.
    PlayableGraph* graph = new PlayableGraph("Gone");
    graph->AdoptPlayable(a);
    graph->AdoptPlayable(b);
    ASSERT_EQ(a.GetGraph(), graph);
    delete graph;
    EXPECT_EQ(a.GetGraph(), nullptr);
    EXPECT_EQ(b.GetGraph(), nullptr);
    EXPECT_FALSE(a.IsInList());
    EXPECT_TRUE(ConnectPlayables(&a, &b, -1, -1));
}
} // namespace
