/*
 * Pins down the behaviour of a single playable and of the links between playables, without running
 * a traversal. The tests cover the connection records, the clock with its wrap modes and flags,
 * the delay, and the handles. Connections are two-sided, so tests read both the consumer's input
 * and the source's output after a change. Rejected calls are judged by the state they leave and,
 * where a message is due, by the captured log. Records and handle nodes come from shared pools,
 * whose use counts must return to their old values.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>

#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
TEST(PlayableTest, ANewPlayableHasTheInitialFieldsAndOnlyTheConnectionsChangedFlag)
{
    Playable p;
    EXPECT_EQ(p.GetInputCount(), 0);
    ASSERT_EQ(p.GetOutputCount(), 1);
    EXPECT_EQ(p.GetOutput(0), nullptr);
    EXPECT_EQ(p.GetTime(), 0.0);
    EXPECT_EQ(p.GetSpeed(), 1.0);
    EXPECT_EQ(p.GetDuration(), DBL_MAX);
    EXPECT_EQ(p.GetPlayState(), kPlayablePlaying);
    EXPECT_EQ(p.GetWrapMode(), kPlayableWrapStopAtEnd);
    // Only the low 11 bits are compared, and of these just bit 7 may be set.
    EXPECT_EQ(p.GetFlags() & 0x7FFu, 0x80u);
    // With all bits set, the stamp differs from the small frame ids that count up from zero, so a
    // new node does not look already visited.
    EXPECT_EQ(p.GetLastVisitedFrame(), ~uint64_t(0));
    EXPECT_EQ(p.GetConnections().sizeClass, 0);
    EXPECT_TRUE(p.IsNative());
}

TEST(PlayableTest, TheFourthAppendedInputMovesTheRecordToClassOne)
{
    Playable destination;
    Playable sources[4];
    for (int i = 0; i < 4; ++i)
    {
        // Checked before connecting, so the last round still sees class 0 with three inputs in
        // place.
        EXPECT_EQ(destination.GetConnections().sizeClass, 0) << i;
        ASSERT_TRUE(ConnectPlayables(&sources[i], &destination, -1, -1));
    }
    EXPECT_EQ(destination.GetConnections().sizeClass, 1);
    ASSERT_EQ(destination.GetInputCount(), 4);
    // The first and last inputs are read after the move to the larger record, which must carry the
    // earlier entries along.
    EXPECT_EQ(destination.GetInput(3).playable, &sources[3]);
    EXPECT_EQ(destination.GetInput(0).playable, &sources[0]);
    EXPECT_EQ(sources[2].GetOutput(0), &destination);
}

TEST(PlayableTest, ResizedInputsAreZeroedWhileClearedOnesKeepWeightOneAndNoPort)
{
    Playable destination, a, b;
    ConnectPlayables(&a, &destination, -1, -1);
    ConnectPlayables(&b, &destination, -1, -1);
    // Growing from 2 to 3 leaves a zeroed slot: weight 0 and port 0. The disconnected slot below
    // ends with weight 1 and port -1, so only the null playable marks both as free.
    ASSERT_TRUE(destination.SetInputCount(3));
    EXPECT_EQ(destination.GetInput(2).weight, 0.0f);
    EXPECT_EQ(destination.GetInput(2).port, 0);
    EXPECT_EQ(destination.GetInput(2).playable, nullptr);

    DisconnectInput(&destination, 0);
    EXPECT_EQ(destination.GetInput(0).weight, 1.0f);
    EXPECT_EQ(destination.GetInput(0).port, -1);
    EXPECT_EQ(destination.GetInput(0).playable, nullptr);
    EXPECT_EQ(a.GetOutput(0), nullptr);
    // Disconnecting empties the slot but does not remove it, so the inputs after it keep their
    // indices.
    EXPECT_EQ(destination.GetInputCount(), 3);

    EXPECT_FALSE(destination.SetInputCount(-1));
    EXPECT_FALSE(destination.SetOutputCount(-1));
    EXPECT_EQ(destination.GetInputCount(), 3);
    EXPECT_STREQ(Playable::kNegativeInputCountMessage, "Playable Input Count cannot be a negative number.");
    EXPECT_STREQ(Playable::kNegativeOutputCountMessage, "Playable Output Count cannot be a negative number.");
}

TEST(PlayableTest, WeightsAnswerMinusOneOutsideTheInputsAndIgnoreNegativeValues)
{
    Playable destination, a;
    ConnectPlayables(&a, &destination, -1, -1);
    EXPECT_EQ(destination.GetInputWeight(-1), -1.0f);
    EXPECT_EQ(destination.GetInputWeight(1), -1.0f);
    destination.SetInputWeight(0, 0.25f);
    // The negative write is dropped rather than clamped, so 0.25 stays. As weights cannot be set
    // below zero, the answer -1 stays distinct from a weight set this way.
    destination.SetInputWeight(0, -0.5f);
    destination.SetInputWeight(1, 0.75f);
    EXPECT_EQ(destination.GetInputWeight(0), 0.25f);
}

TEST(PlayableTest, ConnectionErrorsAreLoggedAndATakenPortKeepsItsFirstConsumer)
{
    LogCapture log;
    Playable source, first, second;
    ASSERT_TRUE(ConnectPlayables(&source, &first, 0, -1));
    // The only output port already feeds the first consumer. The refusal must come before an input
    // is appended, or the second consumer would be left with a half-made connection.
    EXPECT_FALSE(ConnectPlayables(&source, &second, 0, -1));
    EXPECT_EQ(source.GetOutput(0), &first);
    EXPECT_EQ(second.GetInputCount(), 0);
    EXPECT_FALSE(source.SetOutputConnection(&second, 3));
    source.ClearOutputConnection(5);
    second.ClearInputConnection(2);
    DisconnectInput(&second, -1);

    // One message for each of the five rejected calls above, in call order; the last two calls
    // differ in entry point but share their wording.
    const std::vector<std::string> expected = {
        "Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first",
        "attempting to explicitely set an output connection to a non-existing port",
        "Attempt to disconnect invalid output (5)",
        "Attempt to disconnect invalid input (2)",
        "Attempt to disconnect invalid input (-1)",
    };
    const auto records = log.Records();
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(records[i].message, expected[i]);
        EXPECT_EQ(records[i].mode, uint32_t(kLogModeError));
    }
}

TEST(PlayableTest, ANegativeLeadTimeWarnsAndIsClampedToZero)
{
    LogCapture log;
    Playable p;
    p.SetLeadTime(0.5f);
    EXPECT_EQ(p.GetLeadTime(), 0.5f);
    // The clamp writes 0 over the earlier 0.5, so a bad value does not leave the old lead time in
    // force.
    p.SetLeadTime(-1.25f);
    EXPECT_EQ(p.GetLeadTime(), 0.0f);
    const auto records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Can't set a negative lead time (-1.25), value clamped to 0.0f.");
    EXPECT_EQ(records[0].mode, 0x200u);
}

TEST(PlayableTest, DisconnectingEverythingLeavesBothSidesFree)
{
    Playable middle, input0, input1, consumer;
    ConnectPlayables(&input0, &middle, -1, -1);
    ConnectPlayables(&input1, &middle, -1, -1);
    ConnectPlayables(&middle, &consumer, -1, -1);
    // The middle node has two inputs and one consumer; the two calls free one side each, and the
    // far ends must be cleared as well.
    DisconnectAllInputs(&middle);
    DisconnectFromOutputs(&middle);
    EXPECT_EQ(input0.GetOutput(0), nullptr);
    EXPECT_EQ(input1.GetOutput(0), nullptr);
    EXPECT_EQ(middle.GetOutput(0), nullptr);
    EXPECT_EQ(middle.GetInput(1).playable, nullptr);
    EXPECT_EQ(consumer.GetInput(0).playable, nullptr);
}

// One row of the wrap table: a start time, a single step, and the time and flags expected after
// it.
struct AdvanceCase
{
    const char* name;
    PlayableWrapMode mode;
    double duration;
    double time;
    double delta;
    double expectedTime;
    uint32_t expectedFlags; // of bits 5, 8 and 9
};

TEST(PlayableTest, AdvanceTimeWrapsByModeAndSetsTheLastStepFlags)
{
    // Loop: 1.5 + 1.0 = 2.5 wraps at 2.0 to 0.5, while a duration of 0 pins the time to 0 and
    // still counts as looped. Hold: 1.5 + 0.5 lands exactly on 2.0 and already counts as reached;
    // a longer step is cut back to 2.0. The stop mode clamps in the same way but reports a
    // different flag.
    const AdvanceCase cases[] = {
        {"loop wraps", kPlayableWrapLoop, 2.0, 1.5, 1.0, 0.5, kPlayableLooped},
        {"loop without duration", kPlayableWrapLoop, 0.0, 0.0, 1.0, 0.0, kPlayableLooped},
        {"loop inside", kPlayableWrapLoop, 2.0, 0.5, 1.0, 1.5, 0},
        {"hold reaches", kPlayableWrapHold, 2.0, 1.5, 0.5, 2.0, kPlayableReachedDuration},
        {"hold passes", kPlayableWrapHold, 2.0, 1.5, 1.0, 2.0, kPlayableReachedDuration},
        {"hold inside", kPlayableWrapHold, 2.0, 0.5, 1.0, 1.5, 0},
        {"stop at end reaches", kPlayableWrapStopAtEnd, 2.0, 1.5, 1.0, 2.0, kPlayableDone},
        {"stop at end inside", kPlayableWrapStopAtEnd, 2.0, 0.5, 1.0, 1.5, 0},
    };
    const uint32_t watched = kPlayableDone | kPlayableLooped | kPlayableReachedDuration;
    for (const AdvanceCase& c : cases)
    {
        Playable p;
        p.SetWrapMode(c.mode);
        p.SetDuration(c.duration);
        p.SetTime(c.time);
        p.AdvanceTime(0.0); // takes up the explicit time
        // Drops whatever the setup step set, so the flags read below come from the measured step
        // alone.
        p.SetFlag(watched, false);
        p.AdvanceTime(c.delta);
        EXPECT_DOUBLE_EQ(p.GetTime(), c.expectedTime) << c.name;
        EXPECT_DOUBLE_EQ(p.GetPreviousTime(), c.time) << c.name;
        EXPECT_EQ(p.GetFlags() & watched, c.expectedFlags) << c.name;
        EXPECT_TRUE(p.HasFlag(kPlayableTimeStepped)) << c.name;
    }
}

TEST(PlayableTest, TheDoneFlagStaysWhileTimeStaysAtTheEndAndStepFlagsClearEachStep)
{
    Playable p;
    p.SetDuration(1.0);
    // The step of 2.0 is clamped to the duration of 1.0. The next step starts at the end and stays
    // there, so the flag must survive it.
    p.AdvanceTime(2.0);
    EXPECT_TRUE(p.HasFlag(kPlayableDone));
    p.AdvanceTime(0.5);
    EXPECT_TRUE(p.HasFlag(kPlayableDone));
    EXPECT_EQ(p.GetTime(), 1.0);

    Playable loop;
    loop.SetWrapMode(kPlayableWrapLoop);
    loop.SetDuration(1.0);
    loop.AdvanceTime(0.5);
    // 0.5 + 0.75 = 1.25 wraps to 0.25. The following step reaches 0.5 without wrapping, which must
    // clear the looped flag again.
    loop.AdvanceTime(0.75);
    EXPECT_TRUE(loop.HasFlag(kPlayableLooped));
    loop.AdvanceTime(0.25);
    EXPECT_FALSE(loop.HasFlag(kPlayableLooped));
}

TEST(PlayableTest, AfterSetTimeTheNextAdvanceKeepsTheTimeAndClearsTheExplicitAndSteppedFlags)
{
    Playable p;
    p.AdvanceTime(0.5);
    EXPECT_TRUE(p.HasFlag(kPlayableTimeStepped));
    p.SetTime(3.0);
    EXPECT_TRUE(p.HasFlag(kPlayableTimeSetExplicitly));
    EXPECT_EQ(p.GetPreviousTime(), 0.5);
    p.SetTime(4.0); // a second set keeps the time before the first
    EXPECT_EQ(p.GetPreviousTime(), 0.5);
    p.AdvanceTime(1.0);
    // The step of 1.0 is swallowed: the time stays 4.0 instead of going to 5.0, so the frame after
    // a jump shows the requested time.
    EXPECT_EQ(p.GetTime(), 4.0);
    EXPECT_FALSE(p.HasFlag(kPlayableTimeSetExplicitly));
    EXPECT_FALSE(p.HasFlag(kPlayableTimeStepped));
}

TEST(PlayableTest, SetTimePropagatesToTheInputsOnlyWhenAsked)
{
    Playable root, child;
    ConnectPlayables(&child, &root, -1, -1);
    root.SetTime(2.0);
    EXPECT_EQ(child.GetTime(), 0.0);
    root.SetFlag(kPlayablePropagateSetTime, true);
    root.SetTime(3.0);
    EXPECT_EQ(child.GetTime(), 3.0);
}

TEST(PlayableTest, DelayIsConsumedInTheParentsScaleAndLeavesTheRemainderInLocalTime)
{
    Playable p;
    p.SetDelay(1.0);
    EXPECT_EQ(p.GetPlayState(), kPlayableDelayed);
    // 0.25 at speed 2.0 spends 0.5 of the delay of 1.0, so no time is left over. The next call
    // offers 0.5 * 2.0 = 1.0 against the remaining 0.5; the surplus 0.5 is divided by the speed
    // again and returned as 0.25.
    EXPECT_EQ(ConsumeDelay(p, 0.25, 2.0), 0.0);
    EXPECT_DOUBLE_EQ(p.GetDelay(), 0.5);
    EXPECT_DOUBLE_EQ(ConsumeDelay(p, 0.5, 2.0), 0.25);
    EXPECT_EQ(p.GetDelay(), 0.0);
    EXPECT_EQ(p.GetPlayState(), kPlayablePlaying);

    p.Pause();
    EXPECT_EQ(p.GetPlayState(), kPlayablePaused);
    p.SetDelay(1.0);
    // Play ends a pause and also throws away a delay that has not run out.
    p.Play();
    EXPECT_EQ(p.GetDelay(), 0.0);
}

TEST(PlayableTest, DestroyingAPlayableInvalidatesEveryHandleCopyAndTheReusedNodeIsTwoVersionsOn)
{
    auto p = std::make_unique<Playable>();
    HPlayable handle = p->GetPlayableHandle();
    HPlayable copy = handle;
    EXPECT_EQ(handle.Get(), p.get());
    EXPECT_EQ(p->GetPlayableHandle(), handle);
    DirectorHandleNode* node = handle.node;
    // Destroy and then the destructor both run, yet the version below is only two on, so the node
    // is released once.
    p->Destroy();
    p.reset();
    EXPECT_FALSE(handle.IsValid());
    EXPECT_FALSE(copy.IsValid());

    Playable next;
    HPlayable reused = next.GetPlayableHandle();
    // The freed node is handed out again for the next handle. Reading the stale handles stays
    // valid because the node belongs to the pool and not to the playable.
    ASSERT_EQ(reused.node, node);
    EXPECT_EQ(reused.version, handle.version + 2);
    EXPECT_EQ(reused.Get(), &next);
}

TEST(PlayableTest, RecordsAndNodesGoBackToTheirPools)
{
    PlayablePools& pools = GetPlayablePools();
    // Counts are compared with their starting values, since the pools are shared with whatever
    // else is alive in the process.
    const int records0 = pools.connections.GetInUseCount(0);
    const int records1 = pools.connections.GetInUseCount(1);
    const int nodes = pools.playableNodes.GetInUseCount();
    {
        Playable destination;
        Playable sources[4];
        for (Playable& source : sources)
        {
            ConnectPlayables(&source, &destination, -1, -1);
            source.GetPlayableHandle();
        }
        destination.GetPlayableHandle();
        // Only the destination outgrows class 0. The five nodes are one for each playable whose
        // handle was asked for: four sources and the destination.
        EXPECT_EQ(pools.connections.GetInUseCount(1), records1 + 1);
        EXPECT_EQ(pools.playableNodes.GetInUseCount(), nodes + 5);
    }
    // Locals die in reverse order, so the sources go first while still connected; both sides must
    // still give back their records.
    EXPECT_EQ(pools.connections.GetInUseCount(0), records0);
    EXPECT_EQ(pools.connections.GetInUseCount(1), records1);
    EXPECT_EQ(pools.playableNodes.GetInUseCount(), nodes);
}
} // namespace
