/*
 * Exercises the legacy Animation component through its calls for playing, cross-fading and
 * queuing, and checks which states end up enabled, at what weight, and what is logged. The fixture
 * puts one Animation on a GameObject and feeds it clips; states are looked up by clip name. Time
 * is driven by hand: Step takes an absolute clock value, advances the enabled states and then lets
 * the queue react. Clips belong to the fixture and outlive the component, which goes with its
 * GameObject.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// UpdateTime takes a sink by reference, so one is needed even here, where the clips carry no
// events.
class NoEvents final : public AnimationStateEventSink
{
public:
    void FireEvent(AnimationEvent&, AnimationState&) override {}
};

class AnimationPlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        m_Object = CreateGameObject("Figure", "Transform", nullptr);
        m_Animation = CreateObjectFromCode<Animation>();
        m_Object->AddComponentInternal(m_Animation);
    }
    // The object goes first, taking the component and its states with it, so no state of the
    // component is left when the clips are destroyed.
    void TearDown() override
    {
        DestroyObjectImmediate(m_Object);
        for (AnimationClip* clip : m_Clips)
            DestroyObjectImmediate(clip);
    }

    // Keys at 0 and at length give the clip the range [0, length]. The clip is recorded in m_Clips
    // whether or not the component makes a state for it, so a non-legacy clip is cleaned up too.
    AnimationClip& Clip(const char* name, float length, int32_t wrapMode, bool legacy = true)
    {
        auto* clip = CreateObjectFromCode<AnimationClip>();
        clip->SetName(name);
        clip->SetLegacy(legacy);
        clip->SetWrapMode(wrapMode);
        AnimationCurve curve;
        for (float time : {0.0f, length})
        {
            Keyframe key;
            key.time = time;
            curve.AddKey(key);
        }
        clip->AddFloatCurve(curve, "", TypeOf<Transform>(), "m_Value", 0);
        clip->ClipWasModified(false);
        m_Animation->AddClipToList(clip);
        m_Clips.push_back(clip);
        return *clip;
    }

    // Three states: A and B in layer 0, C in layer 1, all playing at weight 1.
    void ThreeStates()
    {
        Clip("A", 1, kLegacyWrapLoop);
        Clip("B", 1, kLegacyWrapLoop);
        Clip("C", 1, kLegacyWrapLoop);
        State("C").SetLayer(1);
        // The flags and weights are set directly because Play would stop the other states, and the
        // tests need all three running at once.
        for (const char* name : {"A", "B", "C"})
        {
            State(name).SetEnabled(true);
            State(name).SetWeight(1.0f);
        }
    }

    // The name must belong to an existing state, because the expectation does not end the call and
    // the result is dereferenced. Tests for missing names call GetState themselves.
    AnimationState& State(const char* name)
    {
        AnimationState* state = m_Animation->GetState(core::string(name));
        EXPECT_NE(state, nullptr) << name;
        return *state;
    }

    // Every state's time, then the queue, as the component's update does.
    void Step(double now)
    {
        // Times move before the queue is looked at, so a state that reaches its end in this step
        // can release a queued play in the same step.
        for (AnimationState* state : m_Animation->GetStates())
            if (state->IsEnabled())
                state->UpdateTime(now, m_NoEvents);
        m_Animation->UpdateQueue();
    }

    GameObject* m_Object = nullptr;
    Animation* m_Animation = nullptr;
    // Holds every clip to destroy in TearDown, including those that were never put in the
    // component's list.
    std::vector<AnimationClip*> m_Clips;
    NoEvents m_NoEvents;
};

// A and B share layer 0, so playing A switches B off and zeroes its weight but leaves C in layer 1
// alone. With kStopAll the layer no longer matters and C stops as well.
TEST_F(AnimationPlayTest, PlayStopsTheOtherStatesOfItsLayerOrOfAllLayers)
{
    ThreeStates();
    EXPECT_TRUE(m_Animation->Play(core::string("A"), Animation::kStopSameLayer));
    EXPECT_TRUE(State("A").IsEnabled());
    EXPECT_EQ(State("A").GetWeight(), 1.0f);
    EXPECT_FALSE(State("B").IsEnabled());
    EXPECT_EQ(State("B").GetWeight(), 0.0f);
    EXPECT_TRUE(State("C").IsEnabled());
    EXPECT_EQ(State("C").GetWeight(), 1.0f);

    m_Animation->Play(core::string("B"), Animation::kStopAll);
    EXPECT_TRUE(State("B").IsEnabled());
    EXPECT_FALSE(State("A").IsEnabled());
    EXPECT_FALSE(State("C").IsEnabled());
}

TEST_F(AnimationPlayTest, CrossFadesOfAThousandthOfASecondPlayAtOnceAndLongerOnesFade)
{
    ThreeStates();
    m_Animation->CrossFade(core::string("A"), 0.001f, Animation::kStopSameLayer);
    EXPECT_FALSE(State("B").IsEnabled());
    EXPECT_FALSE(State("A").IsFading());

    // The immediate cross-fade left B off, so B is switched on again and A is set to weight 0,
    // which gives the next fade a full 0 to 1 ramp.
    State("B").SetEnabled(true);
    State("B").SetWeight(1.0f);
    State("A").SetWeight(0.0f);
    m_Animation->CrossFade(core::string("A"), 0.25f, Animation::kStopSameLayer);
    EXPECT_TRUE(State("A").IsFading());
    // Half of the 0.25 second fade has passed, so A is at 0.125 / 0.25 = 0.5. B stays enabled
    // until the fade ends, and is stopped in the step that brings A to 1.
    Step(0.125);
    EXPECT_NEAR(State("A").GetWeight(), 0.5f, 1e-5f);
    EXPECT_TRUE(State("B").IsEnabled());
    Step(0.25);
    EXPECT_EQ(State("A").GetWeight(), 1.0f);
    EXPECT_FALSE(State("A").IsFading());
    EXPECT_FALSE(State("B").IsEnabled());
    EXPECT_EQ(State("B").GetWeight(), 0.0f);
}

// A second Play of the same state keeps its time at 0.4 instead of going back to 0.
TEST_F(AnimationPlayTest, PlayingAPlayingStateDoesNotRewindIt)
{
    ThreeStates();
    m_Animation->Play(core::string("A"), Animation::kStopSameLayer);
    Step(0.4);
    m_Animation->Play(core::string("A"), Animation::kStopSameLayer);
    EXPECT_NEAR(State("A").GetTime(), 0.4, 1e-6);
}

TEST_F(AnimationPlayTest, AQueuedPlayWaitsForTheNonLoopingStatesOfItsLayer)
{
    Clip("Loop", 1, kLegacyWrapLoop);
    Clip("Once", 2, kLegacyWrapOnce);
    Clip("Next", 1, kLegacyWrapLoop);
    m_Animation->Play(core::string("Loop"), Animation::kStopSameLayer);
    m_Animation->Play(core::string("Next"), Animation::kQueued);
    ASSERT_EQ(m_Animation->GetQueue().size(), 1u);
    // The steps run far past the loop's length of 1, yet the queued entry must stay, since a
    // looping state has no end to wait for.
    for (double now : {1.0, 5.0, 50.0})
        Step(now);
    EXPECT_EQ(m_Animation->GetQueue().size(), 1u) << "a looping state never releases the queue";

    m_Animation->StopAll();
    EXPECT_TRUE(m_Animation->GetQueue().empty());
    m_Animation->DestroyDeletedStates();
    m_Animation->Play(core::string("Once"), Animation::kStopSameLayer);
    AnimationState& once = State("Once");
    // Once is 2 long, so this leaves 0.5 seconds before the queued state may start.
    once.SetTime(1.5f);
    // Brought to the clock's time without moving on.
    once.SetSpeed(0.0f);
    // At speed 0 the update takes the clock to 50 but leaves the time at 1.5. The next step to
    // 50.25 then adds 0.25 and not the whole gap since the state's earlier clock value.
    once.UpdateTime(50.0, m_NoEvents);
    once.SetSpeed(1.0f);
    m_Animation->Play(core::string("Next"), Animation::kQueued);
    AnimationState* clone = m_Animation->GetQueue().front().state;
    EXPECT_EQ(clone->GetName(), core::string("Next - Queued Clone"));
    EXPECT_EQ(clone->GetParentName(), core::string("Next"));
    EXPECT_EQ(&State("Next"), m_Animation->GetStateAtIndex(2)) << "GetState finds the source, never the clone";
    // The time is now 1.75 with 0.25 left, so the clone still waits. The step to 50.5 brings it to
    // 2.0 and the clone starts in that same step.
    Step(50.25);
    EXPECT_FALSE(clone->IsEnabled());
    Step(50.5);
    EXPECT_TRUE(m_Animation->GetQueue().empty()) << "the remaining time reached 0";
    EXPECT_TRUE(clone->IsEnabled());
    EXPECT_EQ(clone->GetWeight(), 1.0f);

    // Stopping the started clone turns it into a delete request.
    m_Animation->Play(core::string("Loop"), Animation::kStopSameLayer);
    EXPECT_TRUE(clone->HasFlag(AnimationState::kDelete));
    // The clone is the one state to be removed here. A delete request still pending from the first
    // half would make the count drop by more than one, and the clone pointer must not be used
    // after the next call.
    const int32_t count = m_Animation->GetStateCount();
    m_Animation->DestroyDeletedStates();
    EXPECT_EQ(m_Animation->GetStateCount(), count - 1);
}

TEST_F(AnimationPlayTest, UnknownNamesForeignStatesAndIndicesAreReported)
{
    Clip("Walk", 1, kLegacyWrapLoop);
    LogCapture capture;
    // The queued form returns true even for an unknown name, so the failure shows in the log and
    // not in the result.
    EXPECT_TRUE(m_Animation->Play(core::string("Run"), Animation::kQueued));
    m_Animation->CrossFade(core::string("Run"), 0.3f, Animation::kStopSameLayer);
    AnimationState foreign;
    // Clip also adds "Other" to the component's list, so the refusal below rests on the state
    // object itself and not on its name or clip.
    foreign.Init("Other", &Clip("Other", 1, kLegacyWrapLoop), kLegacyWrapLoop, false, 0.0);
    m_Animation->CrossFadeState(foreign, Animation::kStopSameLayer, true, 0.0f);
    EXPECT_EQ(m_Animation->QueueCrossFadeState(foreign, false, 0, 0.0f), nullptr);
    const std::string unknown = "The animation state Run could not be played because it couldn't be found!\nPlease attach an animation "
                                "clip with the name 'Run' or call this function only for existing animations.";
    const std::string notAttached = "The animation state Other could not be played because it is not attached to the animation "
                                    "component!\nYou have to provide an animation state that is attached to the same animation "
                                    "component.";
    EXPECT_EQ(capture.Messages(), (std::vector<std::string>{unknown, unknown, notAttached, notAttached}));
    EXPECT_FALSE(foreign.IsEnabled());
    EXPECT_EQ(m_Animation->GetState(core::string("Run")), nullptr);
    // An index equal to the count is the first one out of range. Both it and -1 give null without
    // a message.
    EXPECT_EQ(m_Animation->GetStateAtIndex(m_Animation->GetStateCount()), nullptr);
    EXPECT_EQ(m_Animation->GetStateAtIndex(-1), nullptr);
    EXPECT_EQ(capture.Count(), 4u) << "a look-up logs nothing";
}

TEST_F(AnimationPlayTest, TheDefaultClipMustBeInTheListAndOnlyLegacyClipsGetStates)
{
    AnimationClip& walk = Clip("Walk", 1, kLegacyWrapLoop);
    Clip("Mecanim", 1, kLegacyWrapLoop, false);
    // Made without the Clip helper so that it stays out of the component's list, but still
    // recorded for TearDown.
    auto* outside = CreateObjectFromCode<AnimationClip>();
    m_Clips.push_back(outside);
    LogCapture capture;
    // The clips were added before the capture began, yet the message about Mecanim is captured, so
    // the states are built on request and not when a clip is added. Mecanim gets none, which
    // leaves a count of 1.
    EXPECT_EQ(m_Animation->GetStateCount(), 1);
    EXPECT_EQ(capture.Messages(),
              (std::vector<std::string>{"The AnimationClip 'Mecanim' used by the Animation component 'Figure' must be marked as Legacy."}));
    EXPECT_FALSE(m_Animation->PlayDefaultAnimation(0)) << "no default clip: no message";
    m_Animation->SetClip(outside);
    EXPECT_FALSE(m_Animation->PlayDefaultAnimation(0));
    EXPECT_EQ(capture.Messages().back(), "Default clip could not be found in attached animations list.");
    m_Animation->SetClip(&walk);
    EXPECT_TRUE(m_Animation->PlayDefaultAnimation(0));
    EXPECT_TRUE(State("Walk").IsEnabled());
}
} // namespace
