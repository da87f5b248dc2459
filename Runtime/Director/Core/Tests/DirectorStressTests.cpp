/*
 * Runs six played graphs through the director's phases for 150 rounds while pool jobs take and
 * return shared records and the main thread creates, changes and destroys one more graph a round.
 * Each root counts its prepared frames, so a lost or doubled evaluation shows as a count other
 * than 150. The pools' in-use counts are read before the manager exists and again after it and the
 * job queues are gone, so a record that was not returned shows as a difference.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr int kGraphs = 6;
constexpr int kRounds = 150;
constexpr int kPoolJobs = 4;

class StressOutput : public PlayableOutput
{
public:
    explicit StressOutput(PlayableGraph& graph) : PlayableOutput(0, &graph) { graph.AddOutput(*this); }
    int32_t GetAcceptedPlayableKind() const override { return 0; }
    void Rebind() override {}
    void CollectPhaseCallbacks(dynamic_array<DirectorPhaseCallbackRequest>&) const override {}
};

class StressPlayable : public Playable
{
public:
    // The count is a plain int, so the test reads it only after the last round and FlushCommands.
    void PrepareFrame(PlayableTraversalContext&) override { ++frames; }
    int frames = 0;
};

// Takes and returns connection records and handle nodes from the shared pools.
void ChurnPools(void*)
{
    PlayablePools& pools = GetPlayablePools();
    for (int i = 0; i < 64; ++i)
    {
        // The argument runs 0, 1, 2, 0 and so on, so the jobs do not all ask for the same record.
        // Everything taken is returned within the iteration, which leaves the in-use counts
        // unchanged however the jobs interleave.
        PlayableConnections* record = pools.connections.Acquire(i % 3);
        DirectorHandleNode* node = pools.playableNodes.Acquire();
        DirectorHandleNode* graphNode = pools.graphNodes.Acquire();
        pools.graphNodes.Release(graphNode);
        pools.playableNodes.Release(node);
        pools.connections.Release(record);
    }
}
} // namespace

TEST(DirectorStress, JobGraphsEvaluateWhileTheMainThreadChangesGraphsAndJobsChurnThePools)
{
    CreateJobQueues(4);
    LogCapture log;
    PlayablePools& pools = GetPlayablePools();
    // Later counts are compared with these and not with zero, so records already in use do not
    // matter.
    int connectionsInUse[5];
    for (int c = 0; c < 5; ++c)
        connectionsInUse[c] = pools.connections.GetInUseCount(c);
    const int playableNodesInUse = pools.playableNodes.GetInUseCount();
    const int graphNodesInUse = pools.graphNodes.GetInUseCount();
    {
        // This scope ends before the job queues go and before the counts are compared, so the
        // manager is destroyed by then.
        DirectorManager manager;
        std::vector<StressPlayable*> roots;
        std::vector<PlayableGraph*> graphs;
        for (int g = 0; g < kGraphs; ++g)
        {
            PlayableGraph* graph = manager.CreateGraph("Stress");
            graph->SetTimeModeField(kGraphTimeGameTime);
            StressPlayable* root = NewGraphPlayable<StressPlayable>(*graph, manager);
            for (int c = 0; c < 5; ++c)
                ConnectPlayables(NewGraphPlayable<StressPlayable>(*graph, manager), root, -1, -1);
            NewGraphOutput<StressOutput>(*graph)->SetSourcePlayable(root);
            manager.PlayGraph(*graph);
            roots.push_back(root);
            graphs.push_back(graph);
        }
        // No SampleTime call is made in this test, so the delta is written by hand.
        manager.GetTime().deltaTime = 0.01;

        for (int round = 0; round < kRounds; ++round)
        {
            std::vector<JobFence> churn;
            for (int j = 0; j < kPoolJobs; ++j)
                churn.push_back(GetJobQueue()->ScheduleJob(ChurnPools, nullptr));

            // A graph of the round made, changed and destroyed on the main thread.
            PlayableGraph* scratch = manager.CreateGraph();
            StressPlayable* a = NewGraphPlayable<StressPlayable>(*scratch, manager);
            StressPlayable* b = NewGraphPlayable<StressPlayable>(*scratch, manager);
            ConnectPlayables(b, a, -1, -1);
            manager.QueueDestroyPlayable(*scratch, b->GetPlayableHandle());
            manager.PlayGraph(*scratch);

            // A new frame for the listed graphs, as the frame's time sampling gives.
            for (PlayableGraph* graph : graphs)
                graph->StepFrameCounter();
            manager.RunPhase(kDirectorUpdate);
            // The graphs stay in the default update phase, so this call must add no frame: the
            // roots end at 150, not 300.
            manager.RunPhase(kDirectorLateUpdate);
            manager.DestroyGraph(scratch->GetGraphHandle());
            // Waiting here each round keeps pool jobs from running on into the final comparison.
            SyncFences(churn.data(), static_cast<int>(churn.size()));
        }
        manager.FlushCommands();
        EXPECT_EQ(manager.GetJobSafeGraphs(kDirectorUpdate).size(), static_cast<size_t>(kGraphs));
        for (StressPlayable* root : roots)
            EXPECT_EQ(root->frames, kRounds);
    }
    ShutdownJobQueues();
    DestroyJobQueues();
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(pools.connections.GetInUseCount(c), connectionsInUse[c]) << c;
    EXPECT_EQ(pools.playableNodes.GetInUseCount(), playableNodesInUse);
    EXPECT_EQ(pools.graphNodes.GetInUseCount(), graphNodesInUse);
}
