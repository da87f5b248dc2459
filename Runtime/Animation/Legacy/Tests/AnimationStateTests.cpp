/*
 * Checks a single AnimationState without a component: how it wraps time, fires events, fades,
 * stops, limits itself to transforms and follows changes to its clip. Most tests build a clip,
 * initialise a state on the stack at clock 0 and call UpdateTime with absolute clock values.
 * Events reach a recording sink whose optional handler can alter the state in the middle of an
 * update. The last test stands outside the fixture and installs the clip-changed hook, so that a
 * clip's own changes and destruction reach the state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Records the events fired and runs a handler for each.
class RecordingSink final : public AnimationStateEventSink
{
public:
    // The time is recorded before the handler runs, so an event whose handler seeks or pauses
    // still counts as fired.
    void FireEvent(AnimationEvent& event, AnimationState& state) override
    {
        fired.push_back(event.time);
        if (handler)
            handler(event, state);
    }
    std::vector<float> fired;
    // Left empty, events are just recorded. A test that sets it can change the state while
    // UpdateTime is still running.
    std::function<void(AnimationEvent&, AnimationState&)> handler;
};

class AnimationStateTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureAnimationClassesForTests(); }
    // States are locals of the test bodies, so they are already gone when the clips are destroyed
    // here.
    void TearDown() override
    {
        for (AnimationClip* clip : m_Clips)
            DestroyObjectImmediate(clip);
    }

    // A legacy clip over [start, end] with events at the times given.
    AnimationClip& Clip(float start, float end, std::initializer_list<float> events = {})
    {
        auto* clip = CreateObjectFromCode<AnimationClip>();
        clip->SetLegacy(true);
        AnimationCurve curve;
        for (float time : {start, end})
        {
            Keyframe key;
            key.time = time;
            key.value = time;
            curve.AddKey(key);
        }
        clip->AddFloatCurve(curve, "", TypeOf<Transform>(), "m_Value", 0);
        for (float time : events)
            clip->GetEvents().emplace_back().time = time;
        // Comes after the curve and the events because both count towards the clip's range: an
        // event later than the last key moves the end out.
        clip->ClipWasModified(false);
        m_Clips.push_back(clip);
        return *clip;
    }

    // A playing state at full weight from global time 0.
    static void Play(AnimationState& state, AnimationClip& clip, int32_t mode)
    {
        // The clock starts at 0, so the first UpdateTime(now) moves the state by now seconds at
        // speed 1.
        state.Init("Take", &clip, mode, false, 0.0);
        state.SetEnabled(true);
        state.SetWeight(1.0f);
    }

    std::vector<AnimationClip*> m_Clips;
    RecordingSink m_Sink;
};

TEST_F(AnimationStateTest, EveryWrapModeSamplesItsTime)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        int32_t mode;
        float start, end, time, sample;
    };
    // Loop takes off whole lengths: 5.5 - 2 * 2 = 1.5, -0.5 + 2 = 1.5, and the end itself, 2.0,
    // becomes 0. Ping-pong runs back after the end, so 3.0 gives 2 - 1 = 1 and 5.0 is going up
    // again at 1. Once and ClampForever hold to the range, while Default returns the time as it is
    // unless the range has no length.
    const Case cases[] = {
        {kLegacyWrapLoop, 0, 2, 2.0f, 0.0f},
        {kLegacyWrapLoop, 0, 2, 5.5f, 1.5f},
        {kLegacyWrapLoop, 0, 2, -0.5f, 1.5f},
        {kLegacyWrapPingPong, 0, 2, 3.0f, 1.0f},
        {kLegacyWrapPingPong, 0, 2, 4.0f, 0.0f},
        {kLegacyWrapPingPong, 0, 2, 5.0f, 1.0f},
        {kLegacyWrapOnce, 0.5f, 2, 0.2f, 0.5f},
        {kLegacyWrapOnce, 0.5f, 2, 3.0f, 2.0f},
        {kLegacyWrapClampForever, 0.5f, 2, 0.2f, 0.5f},
        {kLegacyWrapClampForever, 0.5f, 2, 3, 2},
        {kLegacyWrapDefault, 0.5f, 2, 3.0f, 3.0f},
        // A range of no length samples its start under every mode.
        {kLegacyWrapLoop, 1, 1, 5.0f, 1.0f},
        {kLegacyWrapPingPong, 1, 1, -3.0f, 1.0f},
        {kLegacyWrapDefault, 1, 1, 7.0f, 1.0f},
        {kLegacyWrapLoop, 1, 1, inf, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " [" << c.start << ", " << c.end << "] at " << c.time);
        // The expected samples are all exact in binary floating point, so plain equality is
        // enough.
        EXPECT_EQ(WrapClipTime({c.start, c.end}, c.mode, c.time), c.sample);
    }
    // Through a state's own time.
    AnimationState state;
    state.Init("Loop", &Clip(0, 2), kLegacyWrapLoop, false, 0.0);
    // The state is neither enabled nor updated, so setting the time is enough to refresh the
    // wrapped time.
    state.SetTime(5.5f);
    EXPECT_EQ(state.GetWrappedTime(), 1.5f);
}

// A once clip stops at the edge it is moving towards: its end, 2, going forward and its start,
// 0.5, going backward. A loop never arrives, so its stop time is infinite with the sign of the
// speed.
TEST_F(AnimationStateTest, StopTimesFollowTheModeAndTheSpeedsSign)
{
    AnimationClip& clip = Clip(0.5f, 2);
    AnimationState state;
    state.Init("Take", &clip, kLegacyWrapOnce, false, 0.0);
    EXPECT_EQ(state.GetStopTime(), 2.0f);
    state.SetSpeed(-1.0f);
    EXPECT_EQ(state.GetStopTime(), 0.5f);
    // The speed is still -1 here, which is why the infinity is negative.
    state.SetWrapMode(kLegacyWrapLoop);
    EXPECT_EQ(state.GetStopTime(), -std::numeric_limits<float>::infinity());
    state.SetSpeed(1.0f);
    EXPECT_EQ(state.GetStopTime(), std::numeric_limits<float>::infinity());
}

TEST_F(AnimationStateTest, AOnceClipStopsInTheUpdateThatPassesItsEnd)
{
    AnimationState state;
    Play(state, Clip(0, 1), kLegacyWrapOnce);
    EXPECT_FALSE(state.UpdateTime(0.6, m_Sink));
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.6f);
    EXPECT_TRUE(state.IsEnabled());
    // The return value reports the stop. The state is switched off with weight 0 and its time goes
    // back to 0, so the end it reached, 1.0, can be read from GetStopSampleTime alone.
    EXPECT_TRUE(state.UpdateTime(1.1, m_Sink));
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_EQ(state.GetWeight(), 0.0f);
    EXPECT_EQ(state.GetTime(), 0.0);
    EXPECT_EQ(state.GetStopSampleTime(), 1.0f);
}

TEST_F(AnimationStateTest, ALoopFiresToTheEndThenFromTheStart)
{
    AnimationState state;
    Play(state, Clip(0, 1, {0.1f, 0.5f, 0.95f}), kLegacyWrapLoop);
    state.SetTime(0.9f);
    state.UpdateTime(0.3, m_Sink);
    EXPECT_EQ(m_Sink.fired, (std::vector<float>{0.95f, 0.1f}));
    EXPECT_NEAR(state.GetWrappedTime(), 0.2f, 1e-5f);
}

// From 1.5 the update moves 1.0 to 2.5, which folds back to 1.5. The event at 2.0 lies on both the
// way up and the way down but must fire once, and the next update, going down to 1.0, must not
// repeat it.
TEST_F(AnimationStateTest, APingPongEventAtTheEndFiresOnceAtTheTurn)
{
    AnimationState state;
    Play(state, Clip(0, 2, {2.0f}), kLegacyWrapPingPong);
    state.SetTime(1.5f);
    state.UpdateTime(1.0, m_Sink);
    EXPECT_EQ(m_Sink.fired, (std::vector<float>{2.0f}));
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 1.5f);
    state.UpdateTime(1.5, m_Sink);
    EXPECT_EQ(m_Sink.fired.size(), 1u);
}

TEST_F(AnimationStateTest, AShortFadeArrivesWithinOneTinyStep)
{
    AnimationState state;
    state.Init("Take", &Clip(0, 1), kLegacyWrapLoop, false, 0.0);
    state.BeginFade(1.0f, 0.0005f, false);
    EXPECT_TRUE(state.IsFading());
    // At an even rate a full fade over 0.0005 seconds would move the weight by just 0.02 in this
    // step of 0.00001 seconds. Very short fades therefore need a speed high enough to finish in
    // one such step.
    state.StepFade(1.0f / 100000.0f, false);
    EXPECT_FALSE(state.IsFading());
    EXPECT_EQ(state.GetWeight(), 1.0f);
    // A fade to the same target with a slower speed keeps the faster one.
    state.BeginFade(0.0f, 0.0f, false);
    // No step is taken between the two fades, so both start from the same weight and differ in
    // their length.
    const float fast = state.GetFadeSpeed();
    state.BeginFade(0.0f, 10.0f, true);
    EXPECT_EQ(state.GetFadeSpeed(), fast);
}

// The update would run to 1.0 and pass all three events. Once the handler seeks to 1.5 at the
// first one, the events at 0.2's side of the old path are dropped and the rest of the step is not
// added to the new time.
TEST_F(AnimationStateTest, AHandlerSettingTheTimeStopsTheUpdatesEvents)
{
    AnimationState state;
    Play(state, Clip(0, 2, {0.2f, 0.4f, 0.6f}), kLegacyWrapLoop);
    m_Sink.handler = [](AnimationEvent& event, AnimationState& fired)
    {
        if (event.time == 0.2f)
            fired.SetTime(1.5f);
    };
    state.UpdateTime(1.0, m_Sink);
    EXPECT_EQ(m_Sink.fired, (std::vector<float>{0.2f}));
    EXPECT_EQ(state.GetWrappedTime(), 1.5f) << "the handler's time is kept";
}

// The update aims for 0.5, but the state must rest at 0.4, the time of the event that paused it,
// so that nothing after that event is sampled.
TEST_F(AnimationStateTest, ASpeedOfZeroFromAHandlerPausesAtTheEvent)
{
    AnimationState state;
    Play(state, Clip(0, 2, {0.2f, 0.4f, 0.6f}), kLegacyWrapLoop);
    m_Sink.handler = [](AnimationEvent& event, AnimationState& fired)
    {
        if (event.time == 0.4f)
            fired.SetSpeed(0.0f);
    };
    state.UpdateTime(0.5, m_Sink);
    EXPECT_EQ(m_Sink.fired, (std::vector<float>{0.2f, 0.4f}));
    EXPECT_EQ(state.GetWrappedTime(), 0.4f);
    EXPECT_EQ(state.GetFlags() & AnimationState::kSeekMask, uint32_t(AnimationState::kPausedAtEvent));
    // Time spent paused moves the clock but not the state, so it is not caught up later.
    state.UpdateTime(1.0, m_Sink);
    EXPECT_EQ(state.GetWrappedTime(), 0.4f);

    m_Sink.handler = nullptr;
    // Setting a speed again steps the index past the event that caused the pause. Otherwise the
    // event at 0.4 would fire a second time on resuming.
    state.SetSpeed(1.0f);
    EXPECT_EQ(state.GetEventIndex(), 2) << "one event on";
    // The clock moves from 1.0 to 1.3, which takes the state from 0.4 to 0.7 and past the event at
    // 0.6.
    state.UpdateTime(1.3, m_Sink);
    EXPECT_EQ(m_Sink.fired, (std::vector<float>{0.2f, 0.4f, 0.6f}));
}

// Seeking from 0.05 to 0.9 skips the events at 0.1 and 0.5 without firing them. The following
// update goes on to 0.95, and an index of 2, equal to the number of events, means that none is
// left ahead.
TEST_F(AnimationStateTest, AJumpPastTheLastEventLeavesTheEventsBehindIt)
{
    AnimationState state;
    Play(state, Clip(0, 1, {0.1f, 0.5f}), kLegacyWrapOnce);
    state.UpdateTime(0.05, m_Sink);
    state.SetTime(0.9f);
    state.UpdateTime(0.1, m_Sink);
    EXPECT_TRUE(m_Sink.fired.empty());
    EXPECT_EQ(state.GetEventIndex(), 2);
}

TEST_F(AnimationStateTest, AnUnknownWrapModeIsReportedEveryUpdateAndRunsUnwrapped)
{
    AnimationState state;
    Play(state, Clip(0, 1), 3);
    // Starts after the state is set up, so the two messages come from the two updates.
    LogCapture capture;
    state.UpdateTime(0.5, m_Sink);
    state.UpdateTime(1.5, m_Sink);
    EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"Unknown wrapMode", "Unknown wrapMode"}));
    // The clip ends at 1, so 1.5 shows that the time is neither wrapped nor held.
    EXPECT_EQ(state.GetWrappedTime(), 1.5f);
}

// With start and end both at 1 there is no length to divide by, and a plain remainder would give
// NaN. The sample must stay at 1 however far the clock runs, and the event there must not fire
// again on each update.
TEST_F(AnimationStateTest, AZeroLengthLoopSamplesItsStartAndFiresItsEventOnce)
{
    for (int32_t mode : {kLegacyWrapLoop, kLegacyWrapPingPong})
    {
        SCOPED_TRACE(mode);
        // Both modes share the fixture's sink, so the first pass must not leave its event in the
        // second pass's list.
        m_Sink.fired.clear();
        AnimationState state;
        Play(state, Clip(1, 1, {1.0f}), mode);
        EXPECT_EQ(state.GetWrappedTime(), 1.0f);
        for (double now : {0.5, 1.0, 2.5, 4.0})
        {
            state.UpdateTime(now, m_Sink);
            EXPECT_EQ(state.GetWrappedTime(), 1.0f);
            EXPECT_FALSE(std::isnan(state.GetWrappedTime()));
        }
        EXPECT_EQ(m_Sink.fired, (std::vector<float>{1.0f}));
        EXPECT_TRUE(state.IsEnabled()) << "a looping state does not end";
    }
}

TEST_F(AnimationStateTest, MixingTransformsLimitTheStateToTheirBranches)
{
    GameObject* root = CreateGameObject("Root", "Transform", nullptr);
    GameObject* arm = CreateGameObject("Arm", "Transform", nullptr);
    GameObject* hand = CreateGameObject("Hand", "Transform", nullptr);
    arm->GetTransform().SetParent(&root->GetTransform());
    hand->GetTransform().SetParent(&arm->GetTransform());
    AnimationState state;
    state.Init("Take", &Clip(0, 1), kLegacyWrapLoop, false, 0.0);
    // Clears the bits set so far, so that the rebind bit checked below can come from
    // AddMixingTransform alone.
    state.SetDirtyBits(0);
    EXPECT_TRUE(state.ShouldAnimateTransform(hand->GetTransform()));
    // With no entries every transform is animated. The first entry turns the list into a filter,
    // and without the recursive flag it lets through Arm but not its child Hand.
    state.AddMixingTransform(arm->GetTransform(), false);
    EXPECT_EQ(state.GetDirtyBits(), int32_t(AnimationState::kDirtyRebind));
    EXPECT_TRUE(state.ShouldAnimateTransform(arm->GetTransform()));
    EXPECT_FALSE(state.ShouldAnimateTransform(hand->GetTransform()));
    state.AddMixingTransform(arm->GetTransform(), true);
    EXPECT_FALSE(state.ShouldAnimateTransform(hand->GetTransform())) << "an entry keeps its flag";
    AnimationState recursive;
    recursive.Init("Take", &Clip(0, 1), kLegacyWrapLoop, false, 0.0);
    // A recursive entry reaches down the hierarchy to Hand but not up to the parent Root.
    recursive.AddMixingTransform(arm->GetTransform(), true);
    EXPECT_TRUE(recursive.ShouldAnimateTransform(hand->GetTransform()));
    EXPECT_FALSE(recursive.ShouldAnimateTransform(root->GetTransform()));
    DestroyObjectImmediate(root);
}

TEST_F(AnimationStateTest, ClipChangesRefreshTheRangeAndADestroyedClipLetsGo)
{
    AnimationClip& clip = Clip(0, 1);
    AnimationState state;
    state.Init("Take", &clip, kLegacyWrapLoop, false, 0.0);
    state.SetDirtyBits(0);
    clip.GetEvents().emplace_back().time = 3.0f;
    clip.ClipWasModified(false);
    // Called by hand because this test installs no hook. The new event at 3 widens the range from
    // [0, 1] to [0, 3] and sets both the event flag and the rebind bit.
    AnimationState::OnClipChanged(&clip, clip.GetAnimationStates());
    EXPECT_EQ(state.GetRange(), std::make_pair(0.0f, 3.0f));
    EXPECT_TRUE(state.HasFlag(AnimationState::kHasEvents));
    EXPECT_EQ(state.GetDirtyBits(), int32_t(AnimationState::kDirtyRebind));

    // A null clip tells the states that theirs is gone: each drops its pointer and the clip's list
    // is emptied. The clip object itself still exists here and is destroyed in TearDown.
    AnimationState::OnClipChanged(nullptr, clip.GetAnimationStates());
    EXPECT_EQ(state.GetClip(), nullptr);
    EXPECT_FALSE(state.HasFlag(AnimationState::kHasEvents));
    EXPECT_TRUE(clip.GetAnimationStates().empty());
    state.SetEnabled(true);
    state.UpdateTime(0.5, m_Sink);
    EXPECT_EQ(state.GetWrappedTime(), 0.5f) << "the time keeps playing";
}
} // namespace

namespace
{
TEST(AnimationStateClipHookTest, ADestroyedClipLeavesItsStatesThroughTheHook)
{
    EnsureAnimationClassesForTests();
    AnimationClipLegacyServices services;
    services.clipChanged = &AnimationState::OnClipChanged;
    // The override lasts for the scope. It is in place before the clip changes, and since the
    // state is declared later, the state is destroyed before the override ends.
    Seam<AnimationClipLegacyServices>::ScopedOverride legacy(services);
    auto* clip = CreateObjectFromCode<AnimationClip>();
    clip->SetLegacy(true);
    clip->GetEvents().emplace_back().time = 2.0f;
    clip->ClipWasModified(false);
    AnimationState state;
    state.Init("Take", clip, kLegacyWrapLoop, false, 0.0);
    // The clip has no curve, so its single event gives both ends of the range. The second event,
    // at 4, then moves the end without a new Init.
    EXPECT_EQ(state.GetRange(), std::make_pair(2.0f, 2.0f));
    clip->GetEvents().emplace_back().time = 4.0f;
    clip->ClipWasModified(false);
    EXPECT_EQ(state.GetRange().second, 4.0f) << "the clip's change reached the state";
    // The clip is destroyed while the state still points to it, so the hook has to clear that
    // pointer before the state is used again.
    DestroyObjectImmediate(clip);
    EXPECT_EQ(state.GetClip(), nullptr);
}
} // namespace
