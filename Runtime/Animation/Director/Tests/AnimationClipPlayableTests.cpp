/*
 * Checks how a clip playable binds to a clip set, samples its clip and reports ranges of animation
 * events. The fixture makes clips and builds a clip set whose value layout shapes the defaults,
 * the mask and the evaluation state, so that one slot index means the same in each. A test makes
 * clips, binds a playable, then sets times and evaluates or collects events. Event collection
 * compares its weight with that of the call before, so the order of calls within a test decides
 * what is reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Data/ControllerMemory.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"

using namespace gestalo;

namespace clip_playable_tests
{
// Goes from (0, 0, 0) to (2, 4, 6) over the given seconds, with (1, 2, 3) at the midpoint. A
// length of zero adds no second key, so the curve has one value whatever the time.
AnimationCurveVector3 Ramp(float length)
{
    AnimationCurveVector3 curve;
    KeyframeVector3 key;
    key.value = Vector3f(0, 0, 0);
    curve.AddKey(key);
    if (length > 0.0f)
    {
        key.time = length;
        key.value = Vector3f(2, 4, 6);
        curve.AddKey(key);
    }
    return curve;
}

// One clip animating "Hips"'s position, bound through a clip set, with the
// evaluation records of the set's layout.
class ClipPlayableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        InitializeMuscleCurveTable();
    }
    void TearDown() override
    {
        // The playable goes first, while the clip set and clips it was bound to still exist. The
        // layout belongs to the clip set, so the set goes after the records built from it.
        m_Playable.reset();
        DestroyAnimationEvalState(m_State, m_Allocator);
        if (m_Defaults != nullptr)
            m_Allocator.Deallocate(m_Defaults);
        DestroyValueArrayMask(m_Mask, m_Allocator);
        DestroyClipSetBindings(m_Bindings, m_Allocator);
        for (AnimationClip* clip : m_Clips)
            Object::DeleteInstance(clip);
    }

    AnimationClip& MakeClip(float length, bool loop, bool withEvent)
    {
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        m_Clips.push_back(clip);
        clip->AddPositionCurve(Ramp(length), "Hips");
        AnimationClipSettings settings;
        settings.m_LoopTime = loop;
        settings.m_StopTime = length;
        clip->SetAnimationClipSettings(settings);
        if (withEvent)
            clip->GetEvents().emplace_back().functionName = "Step";
        clip->GenerateMuscleClip();
        return *clip;
    }

    // Binds the playable to the set of the given clips.
    AnimationClipPlayable& Bind(std::initializer_list<AnimationClip*> bound, AnimationClip* played)
    {
        // The played clip need not be among the bound ones; leaving it out gives a playable
        // without a clip constant. Call this once per test, since it sets the fixture's record
        // pointers.
        dynamic_array<Object*> list(kMemTempAlloc);
        for (AnimationClip* clip : bound)
            list.push_back(clip);
        m_Bindings = CreateClipSetBindingsForClips(list, m_Allocator);
        const ValueArrayConstant* layout = m_Bindings->clipSet->m_Values;
        m_Defaults = CreateValueArray(layout, m_Allocator);
        // Nine lies outside the ramp's range of 0 to 6, so a 9 in the output can only come from
        // these defaults.
        for (uint32_t i = 0; i < m_Defaults->m_PositionCount; ++i)
            m_Defaults->m_PositionValues[i] = float3(9, 9, 9);
        m_Mask = CreateValueArrayMask(layout, m_Allocator);
        ValueArrayMaskSetAll(*m_Mask, true);
        m_State = CreateAnimationEvalState(layout, false, false, m_Allocator);
        m_Constant.valueLayout = layout;
        m_Constant.defaultValues = m_Defaults;
        m_Constant.bindings = m_Bindings;
        m_Input.valueMask = m_Mask;
        m_Output.state = m_State;
        m_Playable = std::make_unique<AnimationClipPlayable>();
        m_Playable->SetClip(played);
        // SetClip only marks the bindings dirty; this call allocates the memory and looks the clip
        // up in the set.
        RefreshEvaluationMemory(*m_Playable, m_Constant);
        return *m_Playable;
    }

    void Evaluate()
    {
        m_Playable->ProcessMotion(m_Constant, m_Input, m_Output);
        m_Playable->ProcessAnimation(m_Constant, m_Input, m_Output);
    }

    dynamic_array<AnimationClipEventRange> Events(float weight)
    {
        // Each call leaves its weight behind for the next one to compare with: 0 then 0.5 rises,
        // 0.5 then 0.5 is steady, 0.5 then 0 falls.
        dynamic_array<AnimationClipEventRange> events(kMemTempAlloc);
        m_Playable->CollectAnimationEvents(events, weight);
        return events;
    }

    memory::HeapAllocator m_Allocator{kMemAnimation};
    std::vector<AnimationClip*> m_Clips;
    ClipSetBindings* m_Bindings = nullptr;
    ValueArray* m_Defaults = nullptr;
    ValueArrayMask* m_Mask = nullptr;
    AnimationEvalState* m_State = nullptr;
    AnimationEvalConstant m_Constant;
    AnimationEvalInput m_Input;
    AnimationEvalOutput m_Output;
    std::unique_ptr<AnimationClipPlayable> m_Playable;
};

TEST_F(ClipPlayableTest, ABoundPlayableSamplesItsClipAtItsTime)
{
    AnimationClip& clip = MakeClip(1.0f, false, false);
    AnimationClipPlayable& playable = Bind({&clip}, &clip);
    ASSERT_NE(playable.GetClipConstant(), nullptr);
    EXPECT_TRUE(playable.IsMemoryAllocated());
    EXPECT_FALSE(playable.GetBindingsDirty());
    playable.SetTime(0.5);
    Evaluate();
    ASSERT_EQ(m_State->values->m_PositionCount, 1u);
    EXPECT_NEAR(m_State->values->m_PositionValues[0].x, 1.0f, 1e-4f);
    EXPECT_NEAR(m_State->values->m_PositionValues[0].z, 3.0f, 1e-4f);
    EXPECT_TRUE(m_State->valueMask->m_PositionValues[0]);
    EXPECT_EQ(playable.GetPreviousTime(), 0.0f);
    EXPECT_NEAR(playable.GetNormalizedPosition(), 0.5f, 1e-6f);

    // A new clip marks the bindings dirty; the refresh binds it.
    AnimationClip& other = MakeClip(1.0f, false, false);
    // The clip set was built before this clip existed, so the refresh finds no entry for it.
    playable.SetClip(&other);
    EXPECT_TRUE(playable.GetBindingsDirty());
    RefreshEvaluationMemory(playable, m_Constant);
    EXPECT_EQ(playable.GetClipConstant(), nullptr) << "the set does not hold the new clip";
}

TEST_F(ClipPlayableTest, AnUnboundPlayableWritingDefaultsLeavesTheMaskEmpty)
{
    AnimationClip& bound = MakeClip(1.0f, false, false);
    AnimationClip& missing = MakeClip(1.0f, false, false);
    AnimationClipPlayable& playable = Bind({&bound}, &missing);
    EXPECT_EQ(playable.GetClipConstant(), nullptr);
    EXPECT_TRUE(playable.IsMemoryAllocated());
    // Every mask bit starts true, so the false found below must have been written by the
    // evaluation.
    ValueArrayMaskSetAll(*m_State->valueMask, true);
    Evaluate();
    EXPECT_FALSE(m_State->valueMask->m_PositionValues[0]);
    EXPECT_FALSE(m_State->motionPresent);

    // Keeping the values passed down instead: the kept values, masked.
    playable.SetWriteDefaultValues(false);
    // The defaults array doubles as the kept values here, so x = 9 together with a true mask bit
    // shows that kept values were written.
    m_Input.keptValues = m_Defaults;
    Evaluate();
    EXPECT_TRUE(m_State->valueMask->m_PositionValues[0]);
    EXPECT_EQ(m_State->values->m_PositionValues[0].x, 9.0f);
}

TEST_F(ClipPlayableTest, ARisingWeightStartsItsRangeJustBeforeThePreviousTimeAndAFallingOneEndsOnce)
{
    AnimationClip& clip = MakeClip(2.0f, false, true);
    AnimationClipPlayable& playable = Bind({&clip}, &clip);
    // The advance after a set keeps the time set.
    playable.SetTime(0.5);
    playable.AdvanceTime(0.25);
    EXPECT_TRUE(Events(0.0f).empty());

    // Time goes from 0.5 to 0.75 while the weight goes from 0 to 0.5. The start is set back by
    // 1e-6, which puts 0.5 itself inside the range.
    playable.AdvanceTime(0.25);
    dynamic_array<AnimationClipEventRange> rising = Events(0.5f);
    ASSERT_EQ(rising.size(), 1u);
    EXPECT_FLOAT_EQ(rising[0].startTime, 0.5f - 1e-6f);
    EXPECT_FLOAT_EQ(rising[0].endTime, 0.75f);
    EXPECT_EQ(rising[0].weight, 0.5f);
    EXPECT_EQ(rising[0].clip, &clip);
    EXPECT_EQ(rising[0].clipInstanceID, clip.GetInstanceID());
    EXPECT_TRUE(rising[0].loopEnd);

    playable.AdvanceTime(0.25);
    dynamic_array<AnimationClipEventRange> steady = Events(0.5f);
    ASSERT_EQ(steady.size(), 1u);
    // With the weight unchanged there is no set-back. EXPECT_FLOAT_EQ allows 4 units in the last
    // place, about 2.4e-7 here, so it does tell 0.75 from a start 1e-6 earlier.
    EXPECT_FLOAT_EQ(steady[0].startTime, 0.75f);

    playable.AdvanceTime(0.25);
    // Falling from 0.5 to 0 still gives one range, carrying weight 0; the next call goes from 0 to
    // 0 and gives none.
    dynamic_array<AnimationClipEventRange> falling = Events(0.0f);
    ASSERT_EQ(falling.size(), 1u);
    EXPECT_EQ(falling[0].weight, 0.0f);
    playable.AdvanceTime(0.25);
    EXPECT_TRUE(Events(0.0f).empty());
}

TEST_F(ClipPlayableTest, ALoopingClipPlayedAcrossItsEndReportsAnEndBeyondItsStop)
{
    AnimationClip& clip = MakeClip(1.0f, true, true);
    AnimationClipPlayable& playable = Bind({&clip}, &clip);
    playable.SetEventWeight(1.0f);
    playable.SetTime(0.9);
    // The first advance after SetTime keeps the time, so a step of 0 uses it up and the next one
    // really moves by 0.3, from 0.9 to 1.2.
    playable.AdvanceTime(0.0);
    playable.AdvanceTime(0.3);
    dynamic_array<AnimationClipEventRange> events = Events(1.0f);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(events[0].startTime, 0.9f, 1e-5f);
    EXPECT_NEAR(events[0].endTime, 1.2f, 1e-5f);
}

TEST_F(ClipPlayableTest, ALoopingClipLeftByATransitionEndsItsLastRangeWhereTheTransitionEnds)
{
    AnimationClip& clip = MakeClip(2.0f, true, true);
    AnimationClipPlayable& playable = Bind({&clip}, &clip);
    StateMachineMemory machine;
    machine.m_TransitionStartTime = 0.25f;
    machine.m_TransitionDuration = 0.25f;
    playable.SetStateMachineMemory(&machine);
    playable.SetStateInfo(AnimatorStateInfoRecord{});
    // Normalized duration: from 0.5 s, a quarter of the clip more.
    struct Case
    {
        bool fixedDuration;
        float end;
    } cases[] = {{false, 1.0f}, {true, 0.75f}};
    // The clip is 2 s long, so a normalized duration of 0.25 is 0.5 s and the end is 0.5 + 0.5 =
    // 1.0; a fixed 0.25 s ends at 0.75. Both lie before the 1.5 s the clip has reached.
    for (const Case& c : cases)
    {
        machine.m_TransitionHasFixedDuration = c.fixedDuration;
        // Set again for each case, because Events(0.0f) below drops the remembered weight to 0 and
        // the second case would have nothing to fall from.
        playable.SetEventWeight(1.0f);
        playable.SetTime(0.5);
        playable.AdvanceTime(0.0);
        playable.AdvanceTime(1.0);
        dynamic_array<AnimationClipEventRange> events = Events(0.0f);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_NEAR(events[0].endTime, c.end, 1e-5f) << c.fixedDuration;
    }
}

TEST_F(ClipPlayableTest, AStateWithATimeParameterReportsTheParameterValues)
{
    AnimationClip& clip = MakeClip(1.0f, false, true);
    AnimationClipPlayable& playable = Bind({&clip}, &clip);
    playable.SetEventWeight(1.0f);
    playable.SetTime(0.1);
    playable.AdvanceTime(0.1);
    // The clip's own time stands at 0.1, so 0.25 and 0.5 can only come from these parameters.
    playable.SetTimeParameters(0.25f, 0.5f);
    dynamic_array<AnimationClipEventRange> events = Events(1.0f);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FLOAT_EQ(events[0].startTime, 0.25f);
    EXPECT_FLOAT_EQ(events[0].endTime, 0.5f);
}

TEST_F(ClipPlayableTest, AClipOfLengthZeroHasNormalizedTimesZero)
{
    // Ramp gives a single key and the stop time is 0, so dividing a time by the length would give
    // infinity or NaN; the checks below ask for 0 or a finite number.
    AnimationClip& clip = MakeClip(0.0f, false, true);
    AnimationClipPlayable& playable = Bind({&clip}, &clip);
    ASSERT_NE(playable.GetClipConstant(), nullptr);
    playable.SetTime(3.0);
    Evaluate();
    EXPECT_EQ(playable.GetNormalizedPosition(), 0.0f);
    EXPECT_EQ(m_State->values->m_PositionValues[0].x, 0.0f);
    playable.SetEventWeight(1.0f);
    dynamic_array<AnimationClipEventRange> events = Events(1.0f);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::isfinite(events[0].startTime));
    EXPECT_TRUE(std::isfinite(events[0].endTime));
}

TEST_F(ClipPlayableTest, CollectsItsClipAndItselfAndReleasesItsMemory)
{
    AnimationClip& clip = MakeClip(1.0f, false, false);
    AnimationClipPlayable& playable = Bind({&clip}, &clip);
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    dynamic_array<AnimationClipPlayable*> playables(kMemTempAlloc);
    playable.CollectAnimationClips(clips);
    playable.CollectClipPlayables(playables);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0], &clip);
    ASSERT_EQ(playables.size(), 1u);
    EXPECT_EQ(playables[0], &playable);
    EXPECT_EQ(playable.GetReferencedObject(), &clip);
    // Releasing drops the binding along with the memory, so the clip constant is null afterwards.
    playable.ReleaseEvaluationMemory();
    EXPECT_FALSE(playable.IsMemoryAllocated());
    EXPECT_EQ(playable.GetClipConstant(), nullptr);
}
} // namespace clip_playable_tests
