/*
 * Drives frame traversals over small trees and checks which nodes are visited, in what order and
 * with what time step. The helper nodes append their calls to a shared string log, so comparing
 * logs compares the order of visits. Each walk is set up by a visitor, a context and a frame
 * record, and the frame id decides whether a node was already visited. The last test keeps two
 * equal trees and walks one recursively and one through a flattened walk, then requires the same
 * logs, results and node states after each change.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableTraversal.h"

namespace
{
// A playable that writes each call it gets into a shared step log.
class RecordingPlayable : public Playable
{
public:
    // The log is held by reference and must outlive the node.
    RecordingPlayable(std::vector<std::string>& log, const char* name) : m_Log(log), m_Name(name) {}

    void PrepareFrame(PlayableTraversalContext& context) override
    {
        m_Log.push_back(m_Name + ".PrepareFrame");
        lastDelta = context.delta;
    }
    void PrepareData(PlayableTraversalContext&) override { m_Log.push_back(m_Name + ".PrepareData"); }
    void OnPlayStateChanged(int state) override { m_Log.push_back(m_Name + ".State" + std::to_string(state)); }
    void AdvanceTime(double delta) override
    {
        // Records the step as the walk hands it over, before the base class applies wrapping and
        // duration to the clock.
        advanced.push_back(delta);
        Playable::AdvanceTime(delta);
    }

    std::vector<double> advanced;
    // Stays -1 until PrepareFrame is called, which shows a node that was never prepared.
    double lastDelta = -1.0;

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

// Runs one traversal from `root` as an output with port `port` would.
uint8_t Evaluate(Playable& root, uint64_t frameId, double delta, int port = 0, int32_t inJob = 0)
{
    PlayableFrameInfo frame;
    frame.frameId = frameId;
    frame.deltaTime = delta;
    frame.inJob = inJob;
    PlayableVisitor visitor;
    visitor.visit = &VisitPlayableForFrame;
    PlayableTraversalContext context;
    context.frameInfo = &frame;
    context.playable = &root;
    context.port = port;
    context.delta = delta;
    TraversePlayables(visitor, context);
    // Tells whether the walk met native nodes only; the visitor is new for each call, so no
    // earlier answer leaks in.
    return visitor.allNative;
}

TEST(PlayableTraversalTest, APlayableReachedTwiceInOneFrameIsVisitedOnce)
{
    std::vector<std::string> log;
    RecordingPlayable shared(log, "shared"), leaf(log, "leaf");
    ConnectPlayables(&leaf, &shared, -1, -1);
    // An output port holds one consumer, so a node with two parents needs two ports before it is
    // connected.
    shared.SetOutputCount(2);
    RecordingPlayable first(log, "first"), second(log, "second");
    ConnectPlayables(&shared, &first, 0, -1);
    ConnectPlayables(&shared, &second, 1, -1);

    Evaluate(first, 1, 0.1);
    // Frame 1 again: the second root is visited, but the shared node already carries this frame's
    // stamp, so neither it nor its leaf steps twice.
    Evaluate(second, 1, 0.1);
    EXPECT_EQ(shared.advanced.size(), 1u);
    EXPECT_EQ(leaf.advanced.size(), 1u);
    EXPECT_EQ(second.advanced.size(), 1u);

    // A passthrough node met again is still descended into, without a visit.
    shared.SetFlag(kPlayablePassthrough, true);
    RecordingPlayable freshLeaf(log, "fresh");
    ConnectPlayables(&freshLeaf, &shared, -1, -1); // input 1
    Evaluate(first, 2, 0.1);
    // Stamps the node as if another output had visited it in frame 3. The walk with port 1 then
    // skips its visit but still goes down to input 1.
    shared.SetLastVisitedFrame(3);
    Evaluate(second, 3, 0.1, 1);
    // The two steps come from frames 1 and 2; frame 3 adds none.
    EXPECT_EQ(shared.advanced.size(), 2u);
    EXPECT_EQ(freshLeaf.advanced.size(), 1u);
}

TEST(PlayableTraversalTest, APassthroughSourceDescendsIntoTheInputOfItsPortOrInputZero)
{
    std::vector<std::string> log;
    RecordingPlayable source(log, "source");
    source.SetFlag(kPlayablePassthrough, true);
    RecordingPlayable inputs[3] = {{log, "in0"}, {log, "in1"}, {log, "in2"}};
    for (RecordingPlayable& input : inputs)
        ConnectPlayables(&input, &source, -1, -1);

    Evaluate(source, 1, 0.1, 2);
    EXPECT_TRUE(inputs[0].advanced.empty());
    EXPECT_TRUE(inputs[1].advanced.empty());
    EXPECT_EQ(inputs[2].advanced.size(), 1u);

    // With two inputs left, port 2 is out of range and the walk falls back to input 0.
    source.SetInputCount(2);
    Evaluate(source, 2, 0.1, 2);
    EXPECT_EQ(inputs[0].advanced.size(), 1u);
    EXPECT_TRUE(inputs[1].advanced.empty());
}

TEST(PlayableTraversalTest, ADelayedChildSpendsItsDelayInTheParentsSpeedAndStartsWithTheLeftover)
{
    std::vector<std::string> log;
    RecordingPlayable parent(log, "parent"), child(log, "child");
    parent.SetSpeed(2.0);
    child.SetDelay(1.0);
    ConnectPlayables(&child, &parent, -1, -1);

    // The parent's speed scales the time offered to the delay: 0.25 * 2.0 = 0.5, leaving 0.5 of
    // the 1.0.
    Evaluate(parent, 1, 0.25);
    EXPECT_DOUBLE_EQ(child.GetDelay(), 0.5);
    EXPECT_TRUE(child.advanced.empty());
    EXPECT_EQ(child.lastDelta, -1.0); // no PrepareFrame

    child.SetDelay(1.0);
    // 0.75 * 2.0 = 1.5 covers the delay of 1.0 with 0.5 to spare, which is 0.25 in unscaled time.
    // PrepareFrame gets that 0.25, while the child's clock steps by it times the parent's speed,
    // 0.5.
    Evaluate(parent, 2, 0.75);
    EXPECT_EQ(child.GetDelay(), 0.0);
    EXPECT_EQ(child.GetPlayState(), kPlayablePlaying);
    ASSERT_EQ(child.advanced.size(), 1u);
    EXPECT_DOUBLE_EQ(child.advanced[0], 0.25 * 2.0);
    EXPECT_DOUBLE_EQ(child.lastDelta, 0.25);
    // Index 1 is the second frame, as the parent also stepped in the first while its child waited.
    EXPECT_DOUBLE_EQ(parent.advanced[1], 0.75 * 2.0);
}

TEST(PlayableTraversalTest, APausedNodeIsNotifiedAndItsChildrenAreTraversedAsPaused)
{
    std::vector<std::string> log;
    RecordingPlayable root(log, "root"), child(log, "child");
    ConnectPlayables(&child, &root, -1, -1);
    root.Pause();
    Evaluate(root, 1, 0.1);
    // The child was not paused itself; it is told the state it takes on from its parent, and
    // neither node is prepared or advanced.
    EXPECT_EQ(log, (std::vector<std::string>{"root.State0", "child.State0"}));
    EXPECT_TRUE(root.advanced.empty());
    EXPECT_TRUE(child.advanced.empty());

    // Unchanged states notify nothing the next frame.
    log.clear();
    Evaluate(root, 2, 0.1);
    EXPECT_TRUE(log.empty());
}

TEST(PlayableTraversalTest, AChildUnderADelayedParentIsReportedDelayed)
{
    std::vector<std::string> log;
    RecordingPlayable root(log, "root"), parent(log, "parent"), child(log, "child");
    // The lead time of 10 covers the remaining delay of 5, so the waiting parent gets PrepareData
    // in place of PrepareFrame.
    parent.SetDelay(5.0);
    parent.SetLeadTime(10.0f);
    ConnectPlayables(&parent, &root, -1, -1);
    ConnectPlayables(&child, &parent, -1, -1);
    Evaluate(root, 1, 0.1);
    // The child's lead time (0) covers its own delay (0), so it prepares data too.
    EXPECT_EQ(log, (std::vector<std::string>{"root.State1", "root.PrepareFrame", "parent.State2", "parent.PrepareData",
                                             "child.State2", "child.PrepareData"}));
    EXPECT_TRUE(child.advanced.empty());
}

TEST(PlayableTraversalTest, ChangedConnectionsAreReportedOnceAndAJobStopsAtANonNativeNode)
{
    std::vector<std::string> log;
    RecordingPlayable root(log, "root"), child(log, "child");
    ConnectPlayables(&child, &root, -1, -1);
    PlayableFrameInfo frame;
    frame.frameId = 1;
    PlayableVisitor visitor;
    visitor.visit = &VisitPlayableForFrame;
    PlayableTraversalContext context;
    context.frameInfo = &frame;
    context.playable = &root;
    TraversePlayables(visitor, context);
    // The walk reports the change through the context and clears the flag on both nodes, so the
    // next walk finds nothing new.
    EXPECT_EQ(context.topologyChanged, 1);
    EXPECT_FALSE(root.HasFlag(kPlayableConnectionsChanged));
    EXPECT_FALSE(child.HasFlag(kPlayableConnectionsChanged));

    frame = PlayableFrameInfo{};
    frame.frameId = 2;
    // The context is reused, so its old answer is reset here; otherwise the final check would read
    // the first walk's result.
    context.topologyChanged = 0;
    TraversePlayables(visitor, context);
    EXPECT_EQ(context.topologyChanged, 0);
    EXPECT_EQ(Evaluate(root, 3, 0.1, 0, 1), 1);
}

TEST(PlayableTraversalTest, GraphStartAndStopEvaluationsDeliverOnceAndSetTheStartFlags)
{
    std::vector<std::string> log;
    RecordingPlayable root(log, "root");
    // Set beforehand so that there is a flag for the graph start to clear.
    root.SetFlag(kPlayableDone, true);
    PlayableFrameInfo frame;
    frame.frameId = 1;
    frame.evaluationKind = kPlayableGraphStart;
    PlayableVisitor visitor;
    visitor.visit = &VisitPlayableForFrame;
    PlayableTraversalContext context;
    context.frameInfo = &frame;
    context.playable = &root;
    TraversePlayables(visitor, context);
    EXPECT_TRUE(root.HasFlag(kPlayableGraphStarted));
    EXPECT_FALSE(root.HasFlag(kPlayableDone));
    // A graph start delivers the state change but does not move the clock.
    EXPECT_TRUE(root.advanced.empty());

    // A new id is needed, since a node already stamped with the frame's id is not visited again.
    frame.frameId = 2;
    frame.evaluationKind = kPlayableGraphStop;
    TraversePlayables(visitor, context);
    EXPECT_TRUE(root.HasFlag(kPlayableGraphStopped));
    EXPECT_FALSE(root.HasFlag(kPlayableGraphStarted));
    EXPECT_EQ(log, (std::vector<std::string>{"root.State1", "root.State0"}));
}
// A node that logs what its visits are given, for comparing two walks.
class TracingPlayable : public Playable
{
public:
    TracingPlayable(std::vector<std::string>& log, std::string name, bool native = true) : m_Log(log), m_Name(std::move(name)), m_Native(native) {}

    // Lets a test build a node that counts as non-native, which the plain Playable does not.
    bool IsNative() const override { return m_Native; }
    void PrepareFrame(PlayableTraversalContext& context) override
    {
        const PlayableFrameInfo& frame = *context.frameInfo;
        char line[160];
        // Nine significant digits tell two different floats apart, so small differences in weight
        // or speed between the walks show up in the text.
        std::snprintf(line, sizeof line, "%s d=%.9g w=%.9g ew=%.9g s=%.9g pd=%.9g ps=%d port=%d", m_Name.c_str(), context.delta, frame.weight,
                      frame.effectiveWeight, frame.effectiveSpeed, frame.effectiveParentDelay, frame.parentPlayState, context.port);
        m_Log.push_back(line);
        // Runs in the middle of the walk, after the node's own line is logged, so a test can
        // change the tree while it is being visited.
        if (onPrepare)
            onPrepare();
    }
    void OnPlayStateChanged(int state) override { m_Log.push_back(m_Name + ".State" + std::to_string(state)); }

    std::function<void()> onPrepare;

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
    bool m_Native;
};

// One tree of plain and tracing nodes: a root over two mixers sharing a
// tracing node and a plain one, a delayed leaf and a passthrough node over two
// leaves; plain leaves of speed 1 under a plain mixer of speed 2 and under a
// tracing mixer of speed 3, whose clocks step by their parents' steps.
struct TraversalTree
{
    explicit TraversalTree(std::vector<std::string>& log) : log(log)
    {
        root = Plain();
        mixA = Plain();
        mixB = Tracing("mixB");
        pass = Plain();
        leaf1 = Tracing("leaf1");
        leaf2 = Plain();
        shared = Tracing("shared");
        leaf3 = Plain();
        leaf4 = Tracing("leaf4");
        leaf5 = Tracing("leaf5");
        sharedPlain = Plain();
        // Root's inputs follow this order: 0 is mixA, 1 is mixB and 2 is pass. The weights and the
        // later steps refer to these indices.
        ConnectPlayables(mixA, root, -1, -1);
        ConnectPlayables(mixB, root, -1, -1);
        ConnectPlayables(pass, root, -1, -1);
        root->SetInputWeight(0, 0.5f);
        root->SetInputWeight(1, 0.25f);
        mixA->SetSpeed(2.0);
        ConnectPlayables(leaf1, mixA, -1, -1);
        ConnectPlayables(leaf2, mixA, -1, -1);
        // Both ports must exist before they are named: port 0 goes to mixA and port 1 to mixB.
        shared->SetOutputCount(2);
        ConnectPlayables(shared, mixA, 0, -1);
        ConnectPlayables(shared, mixB, 1, -1);
        ConnectPlayables(leaf3, mixB, -1, -1);
        sharedPlain->SetOutputCount(2);
        ConnectPlayables(sharedPlain, mixB, 0, -1);
        ConnectPlayables(sharedPlain, mixA, 1, -1);
        ConnectPlayables(Tracing("underShared"), sharedPlain, -1, -1);
        mixA->SetInputWeight(0, 0.75f);
        mixB->SetInputWeight(1, 0.125f);
        // In the first frame 0.1 at mixA's speed of 2.0 gives 0.2, which uses up the 0.15 and
        // leaves 0.05 for the leaf's first step.
        leaf2->SetDelay(0.15);
        leaf3->SetSpeed(0.5);
        mixB->SetSpeed(3.0);
        leaf6 = Plain();
        ConnectPlayables(leaf6, mixB, -1, -1);
        pass->SetFlag(kPlayablePassthrough, true);
        ConnectPlayables(leaf4, pass, -1, -1);
        ConnectPlayables(leaf5, pass, -1, -1);
    }

    Playable* Plain()
    {
        // The vector may move its pointers when it grows, but the nodes stay put, so the raw
        // pointers kept by the tree remain valid. Creation order also gives matching nodes in two
        // trees the same index.
        nodes.push_back(std::make_unique<Playable>());
        return nodes.back().get();
    }
    TracingPlayable* Tracing(const char* name, bool native = true)
    {
        auto node = std::make_unique<TracingPlayable>(log, name, native);
        TracingPlayable* raw = node.get();
        nodes.push_back(std::move(node));
        return raw;
    }

    std::vector<std::string>& log;
    std::vector<std::unique_ptr<Playable>> nodes;
    Playable *root, *mixA, *pass, *leaf2, *leaf3, *sharedPlain, *leaf6;
    TracingPlayable *mixB, *leaf1, *shared, *leaf4, *leaf5;
};

struct WalkResult
{
    uint8_t allNative;
    uint8_t topologyChanged;
};

// A null flat walk selects the recursive one. The rest of the setup is the same for both, so a
// difference can come only from the way of walking.
WalkResult Walk(Playable& root, uint64_t frameId, double delta, int32_t inJob, PlayableFlatWalk* flat)
{
    PlayableFrameInfo frame;
    frame.frameId = frameId;
    frame.deltaTime = delta;
    frame.inJob = inJob;
    PlayableVisitor visitor;
    visitor.visit = &VisitPlayableForFrame;
    PlayableTraversalContext context;
    context.frameInfo = &frame;
    context.playable = &root;
    context.delta = delta;
    if (flat != nullptr)
        flat->Traverse(visitor, context);
    else
        TraversePlayables(visitor, context);
    return WalkResult{visitor.allNative, context.topologyChanged};
}

std::string NodeState(const Playable& node)
{
    char line[160];
    // Seventeen digits print a double exactly enough to tell any two apart, so equal text means
    // equal clocks. The frame stamp also exposes a node that only one walk visited.
    std::snprintf(line, sizeof line, "t=%.17g pt=%.17g delay=%.17g flags=%x frame=%llx state=%d", node.GetTime(), node.GetPreviousTime(),
                  node.GetDelay(), node.GetFlags(), static_cast<unsigned long long>(node.GetLastVisitedFrame()), node.GetPlayState());
    return line;
}

TEST(PlayableTraversalTest, TheFlattenedWalkGivesTheRecursiveWalksOutputsWhileTheTreeChangesBetweenAndDuringFrames)
{
    std::vector<std::string> flatLog, liveLog;
    // A walk changes clocks, flags and stamps, so one tree cannot serve both walks; two built
    // alike are changed alike instead.
    TraversalTree flatTree(flatLog), liveTree(liveLog);
    // Kept over all steps, because the test is about when it may reuse its flattened form and when
    // it must build it again.
    PlayableFlatWalk walk;

    // The same change made to both trees before a frame, and whether it
    // changes the topology.
    struct Step
    {
        const char* what;
        std::function<void(TraversalTree&)> change;
        bool rebuilds;
        int32_t inJob;
    };
    const Step steps[] = {
        {"first frame", [](TraversalTree&) {}, true, 0},
        {"unchanged", [](TraversalTree&) {}, false, 0},
        {"a node added",
         [](TraversalTree& tree) { ConnectPlayables(tree.Tracing("added"), tree.mixA, -1, -1); }, true, 0},
        {"an input reconnected",
         [](TraversalTree& tree) {
             // Input 1 of mixB held leaf3; the new node takes the same slot, so the input count
             // stays the same while the topology differs.
             DisconnectInput(tree.mixB, 1);
             ConnectPlayables(tree.Tracing("reconnected"), tree.mixB, -1, 1);
         },
         true, 0},
        {"a weight set to 0", [](TraversalTree& tree) { tree.root->SetInputWeight(0, 0.0f); }, false, 0},
        {"a mixer paused and a speed changed",
         [](TraversalTree& tree) {
             tree.mixB->Pause();
             tree.mixA->SetSpeed(-1.5);
         },
         false, 0},
        {"the root's speed changed", [](TraversalTree& tree) { tree.root->SetSpeed(0.5); }, false, 0},
        {"a node connected to its parent by a visit",
         [](TraversalTree& tree) {
             tree.mixB->Play();
             // The tree grows during this frame, after the flattened form was settled, so no build
             // is expected here. The next step changes nothing itself and yet expects one.
             tree.leaf1->onPrepare = [&tree]() {
                 ConnectPlayables(tree.Tracing("grown"), tree.mixA, -1, -1);
                 // Makes the hook run once. It comes last because the assignment destroys the
                 // running closure along with its captured reference.
                 tree.leaf1->onPrepare = nullptr;
             };
         },
         false, 0},
        {"after the visit's change", [](TraversalTree&) {}, true, 0},
        {"the passthrough flag cleared",
         [](TraversalTree& tree) { tree.pass->SetFlag(kPlayablePassthrough, false); }, true, 0},
        {"a non-native node in a job",
         [](TraversalTree& tree) { ConnectPlayables(tree.Tracing("script", false), tree.mixA, -1, -1); }, true, 1},
    };

    // Running total of expected builds, compared after each step, so a needless build fails just
    // as a missed one does.
    int builds = 0;
    uint64_t frameId = 10;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change(flatTree);
        step.change(liveTree);
        flatLog.clear();
        liveLog.clear();
        // Both walks use the same new id; stamps are kept on the nodes, so the two trees do not
        // disturb each other.
        ++frameId;
        const WalkResult flat = Walk(*flatTree.root, frameId, 0.1, step.inJob, &walk);
        const WalkResult live = Walk(*liveTree.root, frameId, 0.1, step.inJob, nullptr);
        // Equal logs alone would not show that the flattened path was the one taken.
        EXPECT_TRUE(walk.LastRanFlat());
        builds += step.rebuilds ? 1 : 0;
        EXPECT_EQ(walk.GetBuildCount(), builds);
        EXPECT_EQ(flatLog, liveLog);
        // Two empty logs would also compare equal, so the frame must have logged something.
        EXPECT_FALSE(flatLog.empty());
        EXPECT_EQ(flat.allNative, live.allNative);
        EXPECT_EQ(flat.topologyChanged, live.topologyChanged);
        // Stops here on a mismatch, since the loop below uses one index for both vectors; nodes
        // added by the steps or by a visit are compared too.
        ASSERT_EQ(flatTree.nodes.size(), liveTree.nodes.size());
        for (size_t i = 0; i < flatTree.nodes.size(); ++i)
            EXPECT_EQ(NodeState(*flatTree.nodes[i]), NodeState(*liveTree.nodes[i])) << "node " << i;
    }
}
} // namespace
