/*
 * Binds animator controllers built in memory to a controller playable and checks what comes out,
 * from the mixers made at binding through parameters, transitions and state requests to evaluated
 * poses. The base fixture owns the manager, one graph and the objects to delete. A derived fixture
 * adds two clips and the evaluation records, and a further one gives those clips a curve named
 * like a parameter. Tests with clips advance the state machines, refresh the evaluation memory
 * and, where values matter, run the motion pass and then the animation pass. The behaviour tests
 * replace the services through a scoped override and share file-level variables with the
 * callbacks, so both are set before the playable is made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "Runtime/Animation/Clip/ClipBuilder.h"
#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/Tests/ControllerPlayableTestSupport.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/Crc32.h"

using namespace gestalo;

namespace controller_playable_tests
{
using namespace controllertest;

// The graph owns the playables and m_Objects the controllers and clips, so a test frees neither
// itself. References from MakeController and MakePlayable hold until TearDown.
class ControllerPlayableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        m_Graph = m_Manager.CreateGraph("Controller");
    }
    void TearDown() override
    {
        LogCapture quiet;
        // The playables were bound to the controllers in m_Objects, so the graphs go before the
        // objects are deleted.
        m_Manager.DestroyAllGraphs();
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
    }

    // An empty layer list leaves the controller without a constant. One test wants exactly that,
    // and the clips fixture uses it to fill the controller itself, with clips.
    AnimatorController& MakeController(const char* name, const std::vector<LayerSetup>& layers)
    {
        AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
        controller->SetName(name);
        if (!layers.empty())
            FillController(*controller, layers);
        m_Objects.push_back(controller);
        return *controller;
    }
    AnimatorControllerPlayable& MakePlayable(RuntimeAnimatorController* controller)
    {
        AnimatorControllerPlayable* playable = NewGraphPlayable<AnimatorControllerPlayable>(*m_Graph, m_Manager, m_Manager);
        // Binding happens in this call: it builds the mixers, makes the behaviours and logs the
        // warning for an unusable controller. A LogCapture or a services override therefore has to
        // exist before MakePlayable is called.
        playable->SetAnimatorController(controller);
        return *playable;
    }
    // FillController makes one state machine whatever the number of layers, so index 0 serves them
    // all. The playable must be valid, as the controller memory is dereferenced unchecked.
    static const StateMachineMemory& Machine(const AnimatorControllerPlayable& playable)
    {
        return *playable.GetControllerMemory()->m_StateMachineMemory[0];
    }

    DirectorManager m_Manager;
    PlayableGraph* m_Graph = nullptr;
    // Deleted in the order they were added, after the graphs are gone.
    std::vector<Object*> m_Objects;
};

TEST_F(ControllerPlayableTest, BindingBuildsOneStateMachineMixerPerLayerWithLayerZeroAtFullWeight)
{
    // The weight of 0.25 tells the cases apart: a mixer that copied it would report 0.25 where the
    // checks expect 1.
    AnimatorController& controller = MakeController("Walk", {{0.25f}});
    AnimatorControllerPlayable& playable = MakePlayable(&controller);
    ASSERT_TRUE(playable.IsValid());
    AnimationLayerMixerPlayable* layers = playable.GetLayerMixer();
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(playable.GetInput(0).playable, layers);
    ASSERT_EQ(layers->GetInputCount(), 1);
    EXPECT_EQ(layers->GetInputWeight(0), 1.0f) << "whatever the layer's weight holds";
    EXPECT_EQ(layers->GetLayerWeight(0), 1.0f);
    ASSERT_EQ(playable.GetStateMachineSlotCount(), 1u);
    AnimationStateMachineMixerPlayable* mixer = playable.GetStateMachineSlot(0)->GetMixer(0);
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(layers->GetInput(0).playable, mixer);
    EXPECT_EQ(mixer->GetInputCount(), 3);
    EXPECT_EQ(mixer->GetMode(), 2);
    EXPECT_NE(dynamic_cast<AnimationPosePlayable*>(mixer->GetInput(2).playable), nullptr);

    // The mixer's address alone would not show playables added beside the old ones; the graph's
    // count does.
    const int playables = m_Graph->GetPlayableCount();
    playable.SetAnimatorController(&controller);
    EXPECT_EQ(playable.GetLayerMixer(), layers) << "binding the same controller again changes nothing";
    EXPECT_EQ(m_Graph->GetPlayableCount(), playables);
}

TEST_F(ControllerPlayableTest, APlayableWhoseLayerMixerTheGraphDestroyedFirstGoesWithoutTouchingIt)
{
    AnimatorController& controller = MakeController("Order", {{1.0f}});
    AnimatorControllerPlayable& playable = MakePlayable(&controller);
    ASSERT_NE(playable.GetLayerMixer(), nullptr);
    LogCapture quiet;
    // The mixer goes first and its pending destruction is carried out before the controller
    // playable is destroyed, so the controller playable is torn down with its child already freed.
    // There is no value to compare: a touch of the freed mixer would show as a crash or in a
    // memory checker.
    DirectorManager::DestroyPlayable(*m_Graph, playable.GetLayerMixer()->GetPlayableHandle());
    DirectorManager::DestroyPendingPlayables(*m_Graph);
    DirectorManager::DestroyPlayable(*m_Graph, playable.GetPlayableHandle());
    DirectorManager::DestroyPendingPlayables(*m_Graph);
    SUCCEED() << "no use of the freed mixer";
}

TEST_F(ControllerPlayableTest, ASynchronizedLayerWeighsItsLayerWeightByItsMotionSetsAutomaticWeight)
{
    // The second layer has weight 0.5, motion set 1 and blending 1. Motion set 1 makes
    // FillController give the one state machine two synchronized layers, which is why index 1 of
    // the automatic weights exists below.
    AnimatorController& controller = MakeController("Synced", {{1.0f}, {0.5f, 1, 1}});
    AnimatorControllerPlayable& playable = MakePlayable(&controller);
    ASSERT_TRUE(playable.IsValid());
    StateMachineMemory& memory = *playable.GetControllerMemory()->m_StateMachineMemory[0];
    // Written by hand instead of by an update, so the expected product is exact: 0.5 * 0.8 = 0.4
    // as the input weight, while the layer's own weight stays 0.5.
    memory.m_SynchronizedLayerAutoWeightArray[1] = 0.8f;
    playable.ApplyLayerWeights();
    AnimationLayerMixerPlayable& layers = *playable.GetLayerMixer();
    EXPECT_FLOAT_EQ(layers.GetInputWeight(1), 0.4f);
    EXPECT_FLOAT_EQ(layers.GetLayerWeight(1), 0.5f);
    EXPECT_TRUE(layers.GetLayerConst(1).additive);
    EXPECT_FALSE(layers.GetLayerConst(0).additive);
    // Both layers hang on the same state machine slot; the slot's mixer for motion set 1 is what
    // feeds layer 1.
    EXPECT_EQ(playable.GetStateMachineSlot(0)->GetMixer(1), layers.GetInput(1).playable);
}

TEST_F(ControllerPlayableTest, AMissingConstantWarnsWithTheControllersNameAndBuildsNoGraph)
{
    AnimatorController& controller = MakeController("Broken", {});
    // Starts before the playable is made, because the warning comes while binding.
    LogCapture log;
    AnimatorControllerPlayable& playable = MakePlayable(&controller);
    EXPECT_FALSE(playable.IsValid());
    EXPECT_EQ(playable.GetLayerMixer(), nullptr);
    EXPECT_EQ(playable.GetInputCount(), 0);
    EXPECT_EQ(log.Count(kLogTypeWarning, "The Animator Controller (Broken) you have used is not valid. Animations will not play"), 1u);
    // Starts at 1 so that the 0 below shows the getter writing its result even when it refuses.
    float value = 1.0f;
    EXPECT_EQ(playable.GetFloat(kSpeed, value), kParameterInvalidPlayable);
    EXPECT_EQ(value, 0.0f);
    EXPECT_FALSE(playable.GotoState(0, kIdle, false, 0.0f, 0.0f, 0.0f));
}

TEST_F(ControllerPlayableTest, ParametersAnswerByTypeAndCurveDrivenOnesRefuseSetters)
{
    AnimatorController& controller = MakeController("Parameters", {{1.0f}});
    AnimatorControllerPlayable& playable = MakePlayable(&controller);
    // Speed is a float holding 0.5 and Count an int, while Waving is a bool and Jump a trigger.
    // The last two accept each other's operations; a float or an int asked as another type is a
    // mismatch that leaves the stored value alone.
    float speed = 0.0f;
    EXPECT_EQ(playable.GetFloat(kSpeed, speed), kParameterDone);
    EXPECT_EQ(speed, 0.5f) << "from the defaults";
    EXPECT_EQ(playable.SetTrigger(kSpeed), kParameterTypeMismatch);
    EXPECT_EQ(playable.GetFloat(kSpeed, speed), kParameterDone);
    EXPECT_EQ(speed, 0.5f) << "unchanged";
    bool on = false;
    EXPECT_EQ(playable.SetBool(kJump, true), kParameterDone) << "a trigger takes a bool";
    EXPECT_EQ(playable.GetBool(kJump, on), kParameterDone);
    EXPECT_TRUE(on);
    EXPECT_EQ(playable.ResetTrigger(kWaving), kParameterDone) << "a bool takes the trigger operations";
    // Starts at 7 so that the 0 shows a mismatch clearing the caller's variable, as an invalid
    // playable does.
    int32_t count = 7;
    EXPECT_EQ(playable.GetInteger(kSpeed, count), kParameterTypeMismatch);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(playable.SetInteger(Hash("Nothing"), 1), kParameterNotFound);

    // An animation curve on the animator named "Speed" (path 0) drives it;
    // one on another path names "Count" and drives nothing.
    GenericBinding bindings[2];
    bindings[0].typeID = kAnimatorPersistentTypeID;
    bindings[0].attribute = kSpeed;
    bindings[1].typeID = kAnimatorPersistentTypeID;
    bindings[1].attribute = kCount;
    bindings[1].path = Hash("Child");
    ClipSetBindings set;
    set.floatBindings.count = 2;
    set.floatBindings.data = bindings;
    memory::HeapAllocator allocator(kMemAnimation);
    ValueArrayConstant* layout = NewBlobRecord<ValueArrayConstant>(allocator);
    BlobArrayResize(layout->m_ValueArray, layout->m_Count, allocator, 2);
    // Each entry is the id, the type and the slot among values of that type. Both are floats, so
    // they take float slots 0 and 1, in the order of the bindings. Count is a float here although
    // the controller's parameter is an int.
    layout->m_ValueArray[0] = {kSpeed, kFloatValue, 0};
    layout->m_ValueArray[1] = {kCount, kFloatValue, 1};
    ValueArray* defaults = CreateValueArray(layout, allocator);
    AnimationEvalConstant constant;
    constant.bindings = &set;
    constant.valueLayout = layout;
    constant.defaultValues = defaults;
    playable.AllocateEvaluationMemory(constant);
    // The map has an entry per parameter, in the controller's order, holding the index of the
    // float binding that drives it, or -1. Speed is parameter 0 and binding 0; Count is parameter
    // 1 and stays at -1 because its binding has a path.
    ASSERT_NE(playable.GetParameterCurveMap(), nullptr);
    EXPECT_EQ(playable.GetParameterCurveMap()[0], 0);
    EXPECT_EQ(playable.GetParameterCurveMap()[1], -1) << "a binding below the animator drives no parameter";
    EXPECT_EQ(playable.SetFloat(kSpeed, 2.0f), kParameterDrivenByCurve);
    // Speed is a float, so this would be a type mismatch if it were not driven: the curve is
    // looked at before the type.
    EXPECT_EQ(playable.SetBool(kSpeed, true), kParameterDrivenByCurve) << "even when the types differ";
    EXPECT_EQ(playable.GetFloat(kSpeed, speed), kParameterDone);
    EXPECT_EQ(playable.SetInteger(kCount, 3), kParameterDone);
    // The playable was given the local bindings, layout and defaults, so it lets go of its
    // evaluation memory before they are freed.
    playable.ReleaseEvaluationMemory();
    EXPECT_EQ(playable.GetParameterCurveMap(), nullptr);
    allocator.Deallocate(defaults);
    // The array is an allocation of its own, reached through the layout, so it has to be freed
    // before the layout record.
    allocator.Deallocate(layout->m_ValueArray.Get());
    allocator.Deallocate(layout);
}

// Idle's transition to Wave has a fixed duration of 0.25 seconds. Counted from the update that
// starts it, the following steps of 0.1 reach 0.1, 0.2 and 0.3, so it is still running after two
// of them and over after the third.
TEST_F(ControllerPlayableTest, SettingTheBoolMovesTheStateMachineIntoTheNextStateWithinTheTransitionsDuration)
{
    AnimatorController& controller = MakeController("Wave", {{1.0f}});
    AnimatorControllerPlayable& playable = MakePlayable(&controller);
    AnimatorStateInfoRecord info;
    ASSERT_TRUE(playable.GetAnimatorStateInfo(0, kCurrentStateSlot, info));
    EXPECT_EQ(info.fullPathHash, kIdle);
    EXPECT_EQ(info.loop, 1);
    playable.UpdateStateMachines(0.1f);
    EXPECT_FALSE(playable.IsInTransition(0));
    EXPECT_EQ(playable.SetBool(kWaving, true), kParameterDone);
    playable.UpdateStateMachines(0.1f);
    EXPECT_TRUE(playable.IsInTransition(0));
    ASSERT_TRUE(playable.GetAnimatorStateInfo(0, kNextStateSlot, info));
    EXPECT_EQ(info.fullPathHash, kWave);
    playable.UpdateStateMachines(0.1f);
    playable.UpdateStateMachines(0.1f);
    EXPECT_TRUE(playable.IsInTransition(0));
    playable.UpdateStateMachines(0.1f);
    EXPECT_FALSE(playable.IsInTransition(0)) << "a quarter second after it started";
    // Waving is still set, so Wave's transition back, which needs it clear, is not taken and Wave
    // stays the current state. The exit slot keeps the state that was left.
    ASSERT_TRUE(playable.GetAnimatorStateInfo(0, kCurrentStateSlot, info));
    EXPECT_EQ(info.fullPathHash, kWave);
    ASSERT_TRUE(playable.GetAnimatorStateInfo(0, kExitStateSlot, info));
    EXPECT_EQ(info.fullPathHash, kIdle);
    EXPECT_FALSE(playable.GetAnimatorStateInfo(0, kNextStateSlot, info)) << "no next state outside a transition";
    EXPECT_FALSE(playable.GetAnimatorStateInfo(0, 4, info));
}

TEST_F(ControllerPlayableTest, ATriggerATransitionTookIsResetAfterTheUpdate)
{
    AnimatorController& controller = MakeController("Jump", {{1.0f}});
    AnimatorControllerPlayable& playable = MakePlayable(&controller);
    // Jump alone is the condition of Idle's second transition, so Waving can stay clear. A trigger
    // left set would start the same transition again the next time the machine is in Idle.
    playable.SetTrigger(kJump);
    playable.UpdateStateMachines(0.1f);
    EXPECT_TRUE(playable.IsInTransition(0));
    bool on = true;
    playable.GetBool(kJump, on);
    EXPECT_FALSE(on);
}

TEST_F(ControllerPlayableTest, GotoStateAndCrossFadeQueueRequestsOrWarn)
{
    AnimatorController& controller = MakeController("Requests", {{1.0f}});
    AnimatorControllerPlayable& playable = MakePlayable(&controller);
    // A reference into the play state, so the checks below read whatever request was queued last.
    const StateRequest& request = playable.GetPlayState()->m_Requests[0];
    LogCapture log;

    EXPECT_TRUE(playable.GotoState(-1, 0, false, 0.5f, 0.0f, 0.0f));
    EXPECT_EQ(request.m_StateID, 0u) << "hash 0 chooses layer 0";
    EXPECT_EQ(request.m_TimeOffset, 0.5f);
    EXPECT_TRUE(Machine(playable).m_PendingRequest);

    // No update has run to take up the request, so the flag is lowered by hand; otherwise the
    // check after the cross-fade would see the one GotoState raised.
    const_cast<StateMachineMemory&>(Machine(playable)).m_PendingRequest = false;
    // kNoTime is negative infinity and stands for no start time given. Fading to the state that
    // already plays, without a time, succeeds but queues nothing.
    EXPECT_TRUE(playable.CrossFade(0, kIdle, kNoTime, 0.2f, 0.0f));
    EXPECT_FALSE(Machine(playable).m_PendingRequest) << "the current state plays on";

    playable.SetBool(kWaving, true);
    playable.UpdateStateMachines(0.05f);
    ASSERT_TRUE(playable.IsInTransition(0));
    // With a transition running, a fade to Idle is queued even though Idle is still the current
    // state. The state is found by its short name here, and the missing time is stored as an
    // offset of 0, replacing the 0.5 of the first request.
    EXPECT_TRUE(playable.CrossFade(0, Hash("Idle"), kNoTime, 0.2f, 0.0f));
    EXPECT_TRUE(Machine(playable).m_PendingRequest);
    EXPECT_EQ(request.m_StateID, Hash("Idle"));
    EXPECT_EQ(request.m_TimeOffset, 0.0f);
    EXPECT_EQ(request.m_TransitionDuration, 0.2f);
    EXPECT_EQ(log.Count(), 0u);

    // Layer -1 means that the layer is searched for by the state's hash. No layer has this one, so
    // the call fails with two warnings, in this order.
    EXPECT_FALSE(playable.GotoState(-1, Hash("Nowhere"), false, 0.0f, 0.0f, 0.0f));
    const std::vector<std::string> expected = {"Animator.GotoState: State could not be found", "Invalid Layer Index '-1'"};
    EXPECT_EQ(log.Messages(kLogTypeWarning), expected);

    // With a layer given, the unknown state is queued without a warning, so the count stays at 2.
    // The third argument is true here, which puts the offset into m_SecondsOffset; with false, the
    // first request put it into m_TimeOffset.
    EXPECT_TRUE(playable.GotoState(0, Hash("Nowhere"), true, 0.25f, 0.0f, 0.0f)) << "an explicit layer is not searched";
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_EQ(request.m_SecondsOffset, 0.25f);
    EXPECT_TRUE(request.m_FixedDuration);
    // Eight updates of 0.1 give the machine ample chance to take up the request, yet it stays
    // pending because no state matches it.
    for (int frame = 0; frame < 8; ++frame)
        playable.UpdateStateMachines(0.1f);
    EXPECT_TRUE(Machine(playable).m_PendingRequest) << "never applied";
    EXPECT_FALSE(playable.ValidateLayerIndex(1));
}

TEST_F(ControllerPlayableTest, ASynchronizedLayerTimesItsStateMachineOnlyWhenItSaysSo)
{
    struct Case
    {
        bool affectsTiming;
        float timing;
    } cases[] = {{false, 0.0f}, {true, 0.6f}};
    // The two cases differ in one flag: the layer of weight 0.6 counts for the state machine's
    // timing as 0 without it and as 0.6 with it. Layer 0 counts as 1 in both.
    for (const Case& c : cases)
    {
        AnimatorController& controller = MakeController("Timing", {{1.0f}, {0.6f, 1, 0, c.affectsTiming}});
        AnimatorControllerPlayable& playable = MakePlayable(&controller);
        playable.UpdateStateMachines(0.1f);
        const ControllerWorkspace& workspace = *playable.GetWorkspace();
        ASSERT_EQ(workspace.m_TimingWeightCount, 2u);
        EXPECT_EQ(workspace.m_TimingWeights[0], 1.0f);
        EXPECT_FLOAT_EQ(workspace.m_TimingWeights[1], c.timing) << c.affectsTiming;
        LogCapture log;
        // Wave exists, so the refusal comes from the layer being synchronized and not from a
        // failed search.
        EXPECT_FALSE(playable.GotoState(1, kWave, false, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(log.Count(kLogTypeWarning, "Calling Animator.GotoState on Synchronize layer"), 1u);
    }
}

// Describes ids below 100 as behaviours, ids from 50 as shared; clones get
// the id plus 1000.
std::set<int32_t> s_Destroyed;
// Returning false marks the id as one that cannot be resolved; name and shared are then left
// untouched.
bool DescribeBehaviour(int32_t id, core::string& name, bool& shared)
{
    if (id >= 100)
        return false;
    name = id >= 50 ? "SharedWave" : "Wave";
    shared = id >= 50;
    return true;
}
int32_t CloneBehaviour(int32_t id)
{
    return id + 1000;
}
void DestroyBehaviour(int32_t id)
{
    if (id >= 1000)
        s_Destroyed.insert(id);
}

TEST_F(ControllerPlayableTest, SharedBehavioursAreRecordedThemselvesAndOthersAsClonesThatAreDestroyed)
{
    StateMachineBehaviourServices services;
    services.describeBehaviour = &DescribeBehaviour;
    services.cloneBehaviour = &CloneBehaviour;
    services.destroyBehaviourInstance = &DestroyBehaviour;
    // In force from before the binding, which calls describe and clone, until after the explicit
    // destruction at the end of the test.
    Seam<StateMachineBehaviourServices>::ScopedOverride guard(services);
    // The set outlives a single test run, so it is emptied first.
    s_Destroyed.clear();

    AnimatorController& controller = MakeController("Behaviours", {{1.0f}});
    // One id of each kind. 7 is described and not shared, so its clone 1007 is recorded; 60 is
    // shared and 300 cannot be described, so both are recorded under their own ids. The order of
    // the list is kept.
    for (int32_t id : {7, 60, 300})
        controller.GetStateMachineBehaviourList().push_back(PPtr<MonoBehaviour>::FromInstanceID(id));
    AnimatorControllerPlayable& playable = MakePlayable(&controller);
    const std::vector<int32_t> expected = {1007, 60, 300};
    EXPECT_EQ(std::vector<int32_t>(playable.GetStateMachineBehaviours().begin(), playable.GetStateMachineBehaviours().end()), expected);
    // A second call reports success without cloning again, so the list still holds three entries.
    EXPECT_TRUE(playable.CreateStateMachineBehaviours()) << "already made: 1";
    EXPECT_EQ(playable.GetStateMachineBehaviours().size(), 3u);
    playable.DestroyStateMachineBehaviours();
    EXPECT_EQ(s_Destroyed, std::set<int32_t>({1007})) << "the clone goes, the shared one and the unresolved one stay";
    EXPECT_FALSE(playable.HasStateMachineBehaviours());
}
} // namespace controller_playable_tests

namespace controller_playable_tests
{
// The controller of two clips, bound to a playable, with the evaluation
// records of the clips' value layout.
class ControllerWithClipsTest : public ControllerPlayableTest
{
protected:
    // The order matters. The muscle curve table is there before clips are generated, the clip list
    // is filled before AwakeAfterLoad, and the bindings that follow supply the layout for the
    // defaults, state and mask. The playable comes last, so that it binds a complete controller.
    void SetUp() override
    {
        ControllerPlayableTest::SetUp();
        InitializeMuscleCurveTable();
        m_ClipA = MakeControllerClip(1.0f, m_SpeedCurve);
        m_ClipB = MakeControllerClip(-2.0f, m_SpeedCurve);
        m_Objects.push_back(m_ClipA);
        m_Objects.push_back(m_ClipB);
        m_Controller = &MakeController("Clips", {});
        FillController(*m_Controller, {{1.0f}}, true);
        // The position in this list is the clip id the blend trees use: A is 0 and B is 1.
        m_Controller->GetAnimationClipList().push_back(PPtr<AnimationClip>(m_ClipA));
        m_Controller->GetAnimationClipList().push_back(PPtr<AnimationClip>(m_ClipB));
        m_Controller->AwakeAfterLoad(kAwakeLoadedFromDisk);
        const ClipSetBindings* bindings = m_Controller->GetClipSetBindings();
        ASSERT_NE(bindings, nullptr);
        m_Constant.bindings = bindings;
        // Borrowed from the controller's bindings, so the controller has to outlive every use of
        // m_Constant.
        m_Constant.valueLayout = bindings->clipSet->m_Values;
        m_Defaults = CreateValueArray(m_Constant.valueLayout, m_Allocator);
        m_Constant.defaultValues = m_Defaults;
        m_State = CreateAnimationEvalState(m_Constant.valueLayout, false, false, m_Allocator);
        m_Mask = CreateValueArrayMask(m_Constant.valueLayout, m_Allocator);
        // All values start enabled, so a value found switched off later was switched off by a
        // pass.
        ValueArrayMaskSetAll(*m_Mask, true);
        m_Input.valueMask = m_Mask;
        m_Output.state = m_State;
        m_Playable = &MakePlayable(m_Controller);
    }
    void TearDown() override
    {
        {
            LogCapture quiet;
            // The graphs go before the evaluation records and the controller. The base TearDown
            // calls this again and finds no graphs left.
            m_Manager.DestroyAllGraphs();
        }
        DestroyAnimationEvalState(m_State, m_Allocator);
        DestroyValueArrayMask(m_Mask, m_Allocator);
        m_Allocator.Deallocate(m_Defaults);
        ControllerPlayableTest::TearDown();
    }
    // Runs no evaluation pass; tests that look at values call ProcessMotion and ProcessAnimation
    // afterwards, in that order.
    void Frame(float dt)
    {
        m_Playable->UpdateStateMachines(dt);
        RefreshEvaluationMemory(*m_Playable, m_Constant);
    }
    // Gives one entry per collected event range, in the order of collection. Both clips carry an
    // event, so a clip absent from the result was left out by the collection and not for want of
    // events.
    std::vector<AnimationClip*> CollectedClips()
    {
        dynamic_array<AnimationClipEventRange> events(kMemTempAlloc);
        m_Playable->CollectAnimationEvents(events, 1.0f);
        std::vector<AnimationClip*> clips;
        for (const AnimationClipEventRange& range : events)
            clips.push_back(range.clip);
        return clips;
    }

    // Negative means that the clips get no "Speed" curve. SetUp reads it, so a derived fixture has
    // to set it in its constructor.
    float m_SpeedCurve = -1.0f;
    memory::HeapAllocator m_Allocator{kMemAnimation};
    AnimationClip* m_ClipA = nullptr;
    AnimationClip* m_ClipB = nullptr;
    AnimatorController* m_Controller = nullptr;
    AnimatorControllerPlayable* m_Playable = nullptr;
    AnimationEvalConstant m_Constant;
    ValueArray* m_Defaults = nullptr;
    AnimationEvalState* m_State = nullptr;
    ValueArrayMask* m_Mask = nullptr;
    AnimationEvalInput m_Input;
    AnimationEvalOutput m_Output;
};

TEST_F(ControllerWithClipsTest, TheDefaultStatesClipsAreConnectedAndAWeightZeroClipsEventsAreNotCollected)
{
    const ControllerStateMixers& slot = *m_Playable->GetStateMachineSlot(0);
    // The clips are connected by the binding itself, before any update. The second argument
    // chooses the current state's tree over the next state's.
    EXPECT_EQ(slot.CountConnectedClips(0, true), 2u);
    EXPECT_EQ(m_Playable->GetControllerMemory()->m_StateMachineMemory[0]->m_SynchronizedLayerAutoWeightArray[0], 1.0f);

    // Idle blends along Speed with thresholds 0 and 1, so 0 gives clip A the full weight and 1
    // gives it to clip B. The default of 0.5 would lie between them and give weight to both.
    m_Playable->SetFloat(kSpeed, 0.0f);
    Frame(0.1f);
    const AnimationBlendTreePlayable& tree = *slot.Tree(0, true);
    EXPECT_EQ(tree.GetInputWeight(0), 1.0f);
    EXPECT_EQ(tree.GetInputWeight(1), 0.0f);
    EXPECT_EQ(CollectedClips(), std::vector<AnimationClip*>({m_ClipA})) << "clip B has weight 0 in the tree";

    m_Playable->SetFloat(kSpeed, 1.0f);
    Frame(0.1f);
    EXPECT_EQ(CollectedClips(), std::vector<AnimationClip*>({m_ClipB}));
}

TEST_F(ControllerWithClipsTest, BothPassesPlayTheStatesAndATransitionSwapsTheTreesWhenItCompletes)
{
    // At Speed 0 clip A has the full weight in Idle, so the position kept below is clip A's alone.
    m_Playable->SetFloat(kSpeed, 0.0f);
    Frame(0.1f);
    m_Playable->ProcessMotion(m_Constant, m_Input, m_Output);
    m_Playable->ProcessAnimation(m_Constant, m_Input, m_Output);
    ASSERT_GT(m_State->values->m_PositionCount, 0u);
    const float idle = m_State->values->m_PositionValues[0].x;

    const ControllerStateMixers& slot = *m_Playable->GetStateMachineSlot(0);
    AnimationBlendTreePlayable* first = slot.Tree(0, true);
    m_Playable->SetBool(kWaving, true);
    // The first frame starts the transition and the next three add 0.1 each, passing its 0.25
    // seconds at 0.3.
    for (int frame = 0; frame < 4; ++frame)
        Frame(0.1f);
    EXPECT_FALSE(m_Playable->IsInTransition(0));
    Frame(0.1f);
    // Input 0 of the mixer holds the current state's tree. The trees trade places when the
    // transition completes, so the tree object itself differs from the one remembered above.
    EXPECT_EQ(slot.Tree(0, true), slot.GetMixer(0)->GetInput(0).playable);
    EXPECT_NE(slot.Tree(0, true), first) << "the next state's tree became the current one";
    // Wave's tree is a single node playing clip B, where Idle's had two clips.
    EXPECT_EQ(slot.CountConnectedClips(0, true), 1u);
    EXPECT_EQ(slot.CountConnectedClips(0, false), 0u) << "the former tree was emptied";
    m_Playable->ProcessMotion(m_Constant, m_Input, m_Output);
    m_Playable->ProcessAnimation(m_Constant, m_Input, m_Output);
    EXPECT_NE(m_State->values->m_PositionValues[0].x, idle) << "clip B plays now";
}

TEST_F(ControllerWithClipsTest, RefreshingTheClipsGivesTheTreesTheClipsOfTheirStatesAgain)
{
    const ControllerStateMixers& slot = *m_Playable->GetStateMachineSlot(0);
    AnimationBlendTreePlayable& tree = *slot.Tree(0, true);
    // Empties the clip inputs but keeps the inputs themselves, so RefreshClips has to find the
    // clips again from the state's blend tree: clip id 0 for the first input and 1 for the second.
    for (int k = 0; k < tree.GetClipInputCount(); ++k)
        BlendTreeSetClip(*tree.GetClipInput(k), nullptr);
    EXPECT_EQ(slot.CountConnectedClips(0, true), 0u);
    m_Playable->RefreshClips();
    ASSERT_EQ(slot.CountConnectedClips(0, true), 2u);
    EXPECT_EQ(tree.GetClipInput(0)->GetClip(), m_ClipA);
    EXPECT_EQ(tree.GetClipInput(1)->GetClip(), m_ClipB);
}

// Both clips hold the animator's "Speed" at 0.75.
class ControllerWithSpeedCurveTest : public ControllerWithClipsTest
{
protected:
    // The constructor runs before SetUp, which makes the clips with this value.
    ControllerWithSpeedCurveTest() { m_SpeedCurve = 0.75f; }
};

TEST_F(ControllerWithSpeedCurveTest, AnAnimatorCurveNamedLikeAParameterDrivesItThroughTheMotionPass)
{
    // The map exists once the evaluation memory does, so no frame has to run before it is read.
    RefreshEvaluationMemory(*m_Playable, m_Constant);
    ASSERT_NE(m_Playable->GetParameterCurveMap(), nullptr);
    const int32_t binding = m_Playable->GetParameterCurveMap()[0];
    ASSERT_GE(binding, 0);
    EXPECT_EQ(m_Playable->SetFloat(kSpeed, 0.1f), kParameterDrivenByCurve);
    Frame(0.1f);
    m_Playable->ProcessMotion(m_Constant, m_Input, m_Output);
    float speed = 0.0f;
    EXPECT_EQ(m_Playable->GetFloat(kSpeed, speed), kParameterDone);
    // Idle blends both clips at the default Speed of 0.5, but each holds 0.75, so any weights
    // adding up to 1 give 0.75.
    EXPECT_FLOAT_EQ(speed, 0.75f);
    m_Playable->ProcessAnimation(m_Constant, m_Input, m_Output);
    EXPECT_FALSE(m_Mask->m_FloatValues[binding]) << "a curve-driven parameter is not written out";
}

TEST_F(ControllerWithClipsTest, PrepareFrameMarksTheFirstEvaluationAndAsksTheRootForABindingWhileMemoryIsMissing)
{
    // Makes sure that no evaluation memory exists, which is what PrepareFrame reports by asking
    // for a rebind.
    m_Playable->ReleaseEvaluationMemory();
    PlayableFrameInfo frame;
    frame.deltaTime = 0.0;
    PlayableTraversalContext context;
    context.frameInfo = &frame;
    context.playable = m_Playable;
    m_Playable->PrepareFrame(context);
    EXPECT_EQ(m_Playable->GetControllerMemory()->m_FirstEval, 0u) << "no time passed";
    EXPECT_TRUE(m_Playable->GetRootNeedsRebind());
    // The marker goes from 0 to 1 at the first frame in which time passes, and
    // AdvanceFirstEvaluation takes it on to 2. A frame of length 0 leaves it at 0.
    frame.deltaTime = 0.1;
    m_Playable->PrepareFrame(context);
    EXPECT_EQ(m_Playable->GetControllerMemory()->m_FirstEval, 1u);
    m_Playable->AdvanceFirstEvaluation();
    EXPECT_EQ(m_Playable->GetControllerMemory()->m_FirstEval, 2u);
    // Supplying the memory withdraws the request for a rebind.
    RefreshEvaluationMemory(*m_Playable, m_Constant);
    EXPECT_FALSE(m_Playable->GetRootNeedsRebind());

    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    m_Playable->CollectAnimationClips(clips);
    EXPECT_EQ(std::vector<AnimationClip*>(clips.begin(), clips.end()), std::vector<AnimationClip*>({m_ClipA, m_ClipB}));
    dynamic_array<AnimationPlayable*> controllers(kMemTempAlloc);
    m_Playable->CollectControllerPlayables(controllers);
    ASSERT_EQ(controllers.size(), 1u);
    EXPECT_EQ(controllers[0], m_Playable);
}

// The clone callback receives nothing but an id, so the controller reaches it through this
// pointer, which must be set before the playable is made.
AnimatorController* s_ResetController = nullptr;
// Describes any id as not shared, so that making the behaviours goes through CloneAndReset.
bool DescribeAny(int32_t, core::string& name, bool& shared)
{
    name = "Resetting";
    shared = false;
    return true;
}
// Empties the controller's behaviour list while the playable is still working through it, standing
// in for a behaviour that resets the animator as it wakes.
int32_t CloneAndReset(int32_t id)
{
    s_ResetController->GetStateMachineBehaviourList().clear();
    return id + 1;
}

TEST_F(ControllerPlayableTest, ABehaviourThatResetsTheAnimatorWhileItIsMadeDropsTheBehavioursAndTheMemory)
{
    StateMachineBehaviourServices services;
    services.describeBehaviour = &DescribeAny;
    services.cloneBehaviour = &CloneAndReset;
    Seam<StateMachineBehaviourServices>::ScopedOverride guard(services);
    AnimatorController& controller = MakeController("Reset", {{1.0f}});
    // With two behaviours, one is still to be made when the first clone empties the list. The
    // error is nevertheless logged once, under the name DescribeAny gave.
    controller.GetStateMachineBehaviourList().push_back(PPtr<MonoBehaviour>::FromInstanceID(3));
    controller.GetStateMachineBehaviourList().push_back(PPtr<MonoBehaviour>::FromInstanceID(4));
    s_ResetController = &controller;
    LogCapture log;
    AnimatorControllerPlayable& playable = MakePlayable(&controller);
    EXPECT_FALSE(playable.HasStateMachineBehaviours());
    EXPECT_FALSE(playable.IsValid());
    EXPECT_EQ(log.Count(kLogTypeError, "An animator Reset was caused during Resetting::Awake. This will lead to undefined behaviour"), 1u);
}
} // namespace controller_playable_tests
