#include <gtest/gtest.h>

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
        advanced.push_back(delta);
        Playable::AdvanceTime(delta);
    }

    std::vector<double> advanced;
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
    return visitor.allNative;
}

TEST(PlayableTraversalTest, APlayableReachedTwiceInOneFrameIsVisitedOnce)
{
    std::vector<std::string> log;
    RecordingPlayable shared(log, "shared"), leaf(log, "leaf");
    ConnectPlayables(&leaf, &shared, -1, -1);
    shared.SetOutputCount(2);
    RecordingPlayable first(log, "first"), second(log, "second");
    ConnectPlayables(&shared, &first, 0, -1);
    ConnectPlayables(&shared, &second, 1, -1);

    Evaluate(first, 1, 0.1);
    Evaluate(second, 1, 0.1);
    EXPECT_EQ(shared.advanced.size(), 1u);
    EXPECT_EQ(leaf.advanced.size(), 1u);
    EXPECT_EQ(second.advanced.size(), 1u);

    // A passthrough node met again is still descended into, without a visit.
    shared.SetFlag(kPlayablePassthrough, true);
    RecordingPlayable freshLeaf(log, "fresh");
    ConnectPlayables(&freshLeaf, &shared, -1, -1); // input 1
    Evaluate(first, 2, 0.1);
    shared.SetLastVisitedFrame(3);
    Evaluate(second, 3, 0.1, 1);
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

    Evaluate(parent, 1, 0.25);
    EXPECT_DOUBLE_EQ(child.GetDelay(), 0.5);
    EXPECT_TRUE(child.advanced.empty());
    EXPECT_EQ(child.lastDelta, -1.0); // no PrepareFrame

    child.SetDelay(1.0);
    Evaluate(parent, 2, 0.75);
    EXPECT_EQ(child.GetDelay(), 0.0);
    EXPECT_EQ(child.GetPlayState(), kPlayablePlaying);
    ASSERT_EQ(child.advanced.size(), 1u);
    EXPECT_DOUBLE_EQ(child.advanced[0], 0.25 * 2.0);
    EXPECT_DOUBLE_EQ(child.lastDelta, 0.25);
    EXPECT_DOUBLE_EQ(parent.advanced[1], 0.75 * 2.0);
}

TEST(PlayableTraversalTest, APausedNodeIsNotifiedAndItsChildrenAreTraversedAsPaused)
{
    std::vector<std::string> log;
    RecordingPlayable root(log, "root"), child(log, "child");
    ConnectPlayables(&child, &root, -1, -1);
    root.Pause();
    Evaluate(root, 1, 0.1);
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
    EXPECT_EQ(context.topologyChanged, 1);
    EXPECT_FALSE(root.HasFlag(kPlayableConnectionsChanged));
    EXPECT_FALSE(child.HasFlag(kPlayableConnectionsChanged));

    frame = PlayableFrameInfo{};
    frame.frameId = 2;
    context.topologyChanged = 0;
    TraversePlayables(visitor, context);
    EXPECT_EQ(context.topologyChanged, 0);
    EXPECT_EQ(Evaluate(root, 3, 0.1, 0, 1), 1);
}

TEST(PlayableTraversalTest, GraphStartAndStopEvaluationsDeliverOnceAndSetTheStartFlags)
{
    std::vector<std::string> log;
    RecordingPlayable root(log, "root");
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
    EXPECT_TRUE(root.advanced.empty());

    frame.frameId = 2;
    frame.evaluationKind = kPlayableGraphStop;
    TraversePlayables(visitor, context);
    EXPECT_TRUE(root.HasFlag(kPlayableGraphStopped));
    EXPECT_FALSE(root.HasFlag(kPlayableGraphStarted));
    EXPECT_EQ(log, (std::vector<std::string>{"root.State1", "root.State0"}));
}
} // namespace
