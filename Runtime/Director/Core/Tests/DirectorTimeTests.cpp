/*
 * Checks how sampled time becomes the delta and audio position that playables see. SampleTime
 * fills the manager's time record from a source struct and, where a test installs one, a fake
 * audio clock; RunPhase then evaluates the played graphs, whose playables store what their frame
 * info held. Sampling must therefore come before the phase that reads it. Two tests call
 * SampleDirectorAudioClock on a bare time record instead, to check its arithmetic without a
 * manager.
 */
#include <gtest/gtest.h>

#include "Runtime/Director/Core/DirectorManager.h"

namespace
{
class TimeTestOutput : public PlayableOutput
{
public:
    explicit TimeTestOutput(PlayableGraph& graph) : PlayableOutput(0, &graph) { graph.AddOutput(*this); }
    int32_t GetAcceptedPlayableKind() const override { return 0; }
    void Rebind() override {}
    void CollectPhaseCallbacks(dynamic_array<DirectorPhaseCallbackRequest>&) const override {}
};

class DeltaPlayable : public Playable
{
public:
    void PrepareFrame(PlayableTraversalContext& context) override
    {
        delta = context.frameInfo->deltaTime;
        position = context.frameInfo->dspPosition;
    }
    // Starting at -1 tells a frame prepared with a delta of 0 from no frame at all.
    double delta = -1.0;
    uint64_t position = 0;
};

// The source is set before the graph plays, and the graph stays with the manager; the caller gets
// just the playable to read.
DeltaPlayable* PlayTimedGraph(DirectorManager& manager, GraphTimeMode mode)
{
    PlayableGraph* graph = manager.CreateGraph("Timed");
    manager.SetTimeMode(*graph, mode);
    DeltaPlayable* playable = NewGraphPlayable<DeltaPlayable>(*graph, manager);
    NewGraphOutput<TimeTestOutput>(*graph)->SetSourcePlayable(playable);
    manager.PlayGraph(*graph);
    return playable;
}

// At 1000 samples a second the usual 0.1 s frame is 100 samples, exactly one buffer, so the
// expected positions can be worked out by hand.
struct TestAudioClock : IDirectorAudioClock
{
    uint32_t GetOutputSampleRate() override { return sampleRate; }
    uint32_t GetBufferLength() override { return bufferLength; }
    uint64_t GetOutputClock() override { return clock; }
    uint32_t sampleRate = 1000;
    uint32_t bufferLength = 100;
    uint64_t clock = 0;
};

// In order: time scale, scaled delta, unscaled delta and fixed timestep.
constexpr DirectorTimeSource kFrame{1.0f, 0.1f, 0.1f, 0.02f};
} // namespace

TEST(DirectorTimeTest, WithoutAnAudioOutputAudioClockGraphsGetNoDeltaAndGameTimeGraphsTheirs)
{
    DirectorManager manager;
    DeltaPlayable* dsp = PlayTimedGraph(manager, kGraphTimeDSPClock);
    DeltaPlayable* game = PlayTimedGraph(manager, kGraphTimeGameTime);
    // A leftover position: the 0 expected below shows that sampling without an audio output clears
    // it.
    manager.GetTime().dspPosition = 7;
    manager.SampleTime(kFrame);
    manager.RunPhase(kDirectorUpdate);
    EXPECT_EQ(dsp->delta, 0.0);
    EXPECT_EQ(dsp->position, 0u);
    EXPECT_FLOAT_EQ(game->delta, 0.1f);
    EXPECT_EQ(manager.GetTime().sampleRate, 0u);
}

TEST(DirectorTimeTest, TheAudioClockStartsAtTheOutputThenFollowsTheRealDeltaCorrectedTowardTheClock)
{
    DirectorManager manager;
    TestAudioClock clock;
    // The override lasts as long as this object, so the clock is declared first and outlives it.
    Seam<IDirectorAudioClock>::ScopedOverride clockSeam(&clock);
    DirectorPhaseTime& time = manager.GetTime();

    // The first sample takes the output's clock as its position: no delta.
    clock.clock = 5000;
    manager.SampleTime(kFrame);
    EXPECT_EQ(time.sampleRate, 1000u);
    EXPECT_EQ(time.bufferLength, 100u);
    EXPECT_EQ(time.dspPosition, 5000u);
    EXPECT_EQ(time.dspDeltaTime, 0.0f);
    EXPECT_EQ(time.realPosition, 5000u) << "more than two buffers from the clock: jumps to it";

    // 100 samples a frame; a drift of half a buffer (50) is not yet corrected.
    clock.clock = 5100;
    manager.SampleTime(kFrame);
    // The expected drifts fit an average of the old drift and the clock's lead over the position
    // before the step: (0 + 100) / 2 = 50 here, then (50 + 100) / 2 = 75.
    EXPECT_DOUBLE_EQ(time.drift, 50.0);
    EXPECT_NEAR(time.dspDeltaTime, 0.1f, 1e-6);
    EXPECT_EQ(time.dspPosition, 5100u);
    EXPECT_EQ(time.realPosition, 5100u);

    // Past half a buffer (75): drift × delta × 0.5 more samples.
    clock.clock = 5200;
    manager.SampleTime(kFrame);
    // The correction is 75 × 0.1 × 0.5 = 3.75 samples, so the frame is 103.75 samples, or 0.10375
    // s. The position goes from 5100 to 5203 and the remaining 0.75 is kept as the fraction.
    EXPECT_DOUBLE_EQ(time.drift, 75.0);
    EXPECT_NEAR(time.dspDeltaTime, 0.10375f, 1e-6);
    EXPECT_EQ(time.dspPosition, 5203u);
    EXPECT_NEAR(time.dspFraction, 0.75, 1e-4);

    // A clock that did not move leaves the drift as it was.
    manager.SampleTime(kFrame);
    // The position is now 3 samples ahead of the clock; averaging that in would have given (75 -
    // 3) / 2 = 36.
    EXPECT_DOUBLE_EQ(time.drift, 75.0);
}

TEST(DirectorTimeTest, TheRealPositionJumpsToTheClockOnlyPastTwoBuffers)
{
    DirectorPhaseTime time;
    // The sampler advances by this delta, 100 samples a call; two buffers are 200.
    time.unscaledDeltaTime = 0.1f;
    TestAudioClock clock;
    clock.clock = 1000;
    // From position 0 one step reaches only 100, which is 900 off the clock, so the first call
    // jumps.
    SampleDirectorAudioClock(time, &clock);
    EXPECT_EQ(time.realPosition, 1000u);
    // 1100 against a clock of 1300: 200 off, kept.
    clock.clock = 1300;
    SampleDirectorAudioClock(time, &clock);
    EXPECT_EQ(time.realPosition, 1100u);
    // 1200 against 1401: 201 off, jumps.
    clock.clock = 1401;
    SampleDirectorAudioClock(time, &clock);
    EXPECT_EQ(time.realPosition, 1401u);
    // A jump also drops the part of a sample carried over from earlier steps.
    EXPECT_EQ(time.realFraction, 0.0);
}

TEST(DirectorTimeTest, ResumingAndTheTimeResetRestartTheAudioPositionsFromTheClock)
{
    DirectorManager manager;
    TestAudioClock clock;
    Seam<IDirectorAudioClock>::ScopedOverride clockSeam(&clock);
    clock.clock = 5000;
    manager.SampleTime(kFrame);
    clock.clock = 5100;
    manager.SampleTime(kFrame);
    ASSERT_EQ(manager.GetTime().dspPosition, 5100u);

    // A pause and resume puts the position and drift back to 0, so the next sample starts at the
    // clock again, with no delta for the time in between.
    manager.SetPaused(true);
    manager.SetPaused(false);
    EXPECT_EQ(manager.GetTime().dspPosition, 0u);
    EXPECT_EQ(manager.GetTime().drift, 0.0);
    clock.clock = 9000;
    manager.SampleTime(kFrame);
    EXPECT_EQ(manager.GetTime().dspPosition, 9000u);
    EXPECT_EQ(manager.GetTime().dspDeltaTime, 0.0f);

    // The time reset: one frame without game or unscaled delta.
    DeltaPlayable* game = PlayTimedGraph(manager, kGraphTimeGameTime);
    DeltaPlayable* unscaled = PlayTimedGraph(manager, kGraphTimeUnscaledGameTime);
    manager.ZeroNextDeltas();
    EXPECT_EQ(manager.GetTime().dspPosition, 0u);
    // The zeroing waits for this sample and affects only it; the next one delivers 0.1 again.
    manager.SampleTime(kFrame);
    manager.RunPhase(kDirectorUpdate);
    EXPECT_EQ(game->delta, 0.0);
    EXPECT_EQ(unscaled->delta, 0.0);
    EXPECT_EQ(manager.GetTime().dspPosition, 9000u) << "the audio clock ran before the zeroing";
    manager.SampleTime(kFrame);
    manager.RunPhase(kDirectorUpdate);
    EXPECT_FLOAT_EQ(game->delta, 0.1f);
    EXPECT_FLOAT_EQ(unscaled->delta, 0.1f);
}

TEST(DirectorTimeTest, UnscaledGraphsSeeTheUnscaledDeltaWhileTimeIsScaledAndFixedPhasesTheTimestep)
{
    DirectorManager manager;
    DeltaPlayable* game = PlayTimedGraph(manager, kGraphTimeGameTime);
    DeltaPlayable* unscaled = PlayTimedGraph(manager, kGraphTimeUnscaledGameTime);
    // Half speed makes the scaled delta differ from the unscaled one, so a graph given the wrong
    // one is noticed.
    const DirectorTimeSource slowMotion{0.5f, 0.05f, 0.1f, 0.02f};
    manager.SampleTime(slowMotion);
    manager.RunPhase(kDirectorUpdate);
    EXPECT_FLOAT_EQ(game->delta, 0.05f);
    EXPECT_FLOAT_EQ(unscaled->delta, 0.1f);
    EXPECT_FLOAT_EQ(manager.GetTime().timeScale, 0.5f);

    PlayableGraph* fixedGraph = manager.CreateGraph("Fixed");
    manager.SetTimeMode(*fixedGraph, kGraphTimeGameTime);
    // The phase is chosen before the graph is played, so it is evaluated by the fixed update run
    // below.
    manager.SetUpdatePhase(*fixedGraph, kDirectorFixedUpdate);
    DeltaPlayable* fixed = NewGraphPlayable<DeltaPlayable>(*fixedGraph, manager);
    NewGraphOutput<TimeTestOutput>(*fixedGraph)->SetSourcePlayable(fixed);
    manager.PlayGraph(*fixedGraph);
    manager.FixedSampleTime(slowMotion);
    manager.RunPhase(kDirectorFixedUpdate);
    EXPECT_FLOAT_EQ(fixed->delta, 0.02f);
    // The fixed record still carries the source's unscaled delta; only the delta handed to the
    // game-time graph becomes the 0.02 timestep.
    EXPECT_FLOAT_EQ(manager.GetFixedTime().unscaledDeltaTime, 0.1f);
}

TEST(DirectorTimeTest, AnOutputThatReportsNoSampleRateGivesNoAudioDelta)
{
    DirectorPhaseTime time;
    time.unscaledDeltaTime = 0.1f;
    TestAudioClock clock;
    clock.sampleRate = 0;
    clock.clock = 1000;
    SampleDirectorAudioClock(time, &clock);
    clock.clock = 1300;
    // The second sample is the one that matters, since a first sample gives no delta at any rate.
    // The clock has moved by 300, so the drift is still updated.
    SampleDirectorAudioClock(time, &clock);
    EXPECT_EQ(time.dspDeltaTime, 0.0f) << "no rate: no delta rather than a division by zero";
    EXPECT_GT(time.drift, 0.0);
}
