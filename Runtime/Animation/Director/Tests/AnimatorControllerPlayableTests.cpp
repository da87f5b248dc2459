#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/ClipBuilder.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/Crc32.h"

using namespace gestalo;

namespace controller_playable_tests
{
uint32_t Hash(const char* name)
{
    return ComputeCrc32(name, std::strlen(name));
}

const uint32_t kSpeed = Hash("Speed"), kCount = Hash("Count"), kWaving = Hash("Waving"), kJump = Hash("Jump");
const uint32_t kIdle = Hash("Base.Idle"), kWave = Hash("Base.Wave");
constexpr float kNoTime = -std::numeric_limits<float>::infinity();

struct LayerSetup
{
    float defaultWeight = 1.0f;
    uint32_t motionSet = 0;
    int32_t blending = 0;
    bool affectsTiming = false;
};

// A controller over one state machine of two states, "Idle" (0) and "Wave"
// (1), with a float "Speed", an int "Count", a bool "Waving" and a trigger
// "Jump"; Idle goes to Wave while "Waving" holds or on "Jump", over a
// quarter second. Each layer of the list plays the state machine in its
// motion set.
void FillController(AnimatorController& controller, const std::vector<LayerSetup>& layers)
{
    memory::ChainedAllocator& allocator = controller.GetAllocator();
    ControllerConstant* constant = NewBlobRecord<ControllerConstant>(allocator);
    ValueArrayConstant* values = NewBlobRecord<ValueArrayConstant>(allocator);
    BlobArrayResize(values->m_ValueArray, values->m_Count, allocator, 4);
    values->m_ValueArray[0] = {kSpeed, kFloatValue, 0};
    values->m_ValueArray[1] = {kCount, kIntValue, 0};
    values->m_ValueArray[2] = {kWaving, kBoolValue, 0};
    values->m_ValueArray[3] = {kJump, kTriggerValue, 1};
    constant->m_Values.Set(values);
    constant->m_DefaultValues.Set(CreateValueArray(values, allocator));
    constant->m_DefaultValues->m_FloatValues[0] = 0.5f;

    AddTestRecords(constant->m_LayerArray, constant->m_LayerCount, uint32_t(layers.size()), allocator);
    uint32_t motionSets = 1;
    for (uint32_t i = 0; i < layers.size(); ++i)
    {
        LayerConstant& layer = *constant->m_LayerArray[i];
        layer.m_DefaultWeight = layers[i].defaultWeight;
        layer.m_StateMachineSynchronizedLayerIndex = layers[i].motionSet;
        layer.m_LayerBlendingMode = layers[i].blending;
        layer.m_SyncedLayerAffectsTiming = layers[i].affectsTiming;
        motionSets = std::max(motionSets, layers[i].motionSet + 1);
    }
    StateMachineConstant& machine = *AddTestRecords(constant->m_StateMachineArray, constant->m_StateMachineCount, 1, allocator);
    machine.m_SynchronizedLayerCount = motionSets;
    AddTestRecords(machine.m_StateConstantArray, machine.m_StateCount, 2, allocator);
    const uint32_t ids[] = {kIdle, kWave};
    for (uint32_t s = 0; s < 2; ++s)
    {
        StateConstant& state = *machine.m_StateConstantArray[s];
        state.m_FullPathID = ids[s];
        state.m_NameID = Hash(s == 0 ? "Idle" : "Wave");
        state.m_Loop = s == 0;
        BlobArrayResize4(state.m_BlendTreeConstantIndexArray, state.m_BlendTreeConstantIndexCount, allocator, motionSets);
        for (uint32_t m = 0; m < motionSets; ++m)
            state.m_BlendTreeConstantIndexArray[m] = -1;
    }
    StateConstant& idle = *machine.m_StateConstantArray[0];
    AddTestRecords(idle.m_TransitionConstantArray, idle.m_TransitionCount, 2, allocator);
    const uint32_t conditions[] = {kWaving, kJump};
    for (uint32_t t = 0; t < 2; ++t)
    {
        TransitionConstant& transition = *idle.m_TransitionConstantArray[t];
        transition.m_DestinationState = 1;
        transition.m_TransitionDuration = 0.25f;
        transition.m_HasFixedDuration = true;
        ConditionConstant& condition = *AddTestRecords(transition.m_ConditionConstantArray, transition.m_ConditionCount, 1, allocator);
        condition.m_ConditionMode = 1;
        condition.m_EventID = conditions[t];
    }
    controller.SetControllerConstant(constant, 0);
}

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
        m_Manager.DestroyAllGraphs();
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
    }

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
        playable->SetAnimatorController(controller);
        return *playable;
    }
    static const StateMachineMemory& Machine(const AnimatorControllerPlayable& playable)
    {
        return *playable.GetControllerMemory()->m_StateMachineMemory[0];
    }

    DirectorManager m_Manager;
    PlayableGraph* m_Graph = nullptr;
    std::vector<Object*> m_Objects;
};

TEST_F(ControllerPlayableTest, BindingBuildsOneStateMachineMixerPerLayerWithLayerZeroAtFullWeight)
{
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

    const int playables = m_Graph->GetPlayableCount();
    playable.SetAnimatorController(&controller);
    EXPECT_EQ(playable.GetLayerMixer(), layers) << "binding the same controller again changes nothing";
    EXPECT_EQ(m_Graph->GetPlayableCount(), playables);
}

TEST_F(ControllerPlayableTest, ASynchronizedLayerWeighsItsLayerWeightByItsMotionSetsAutomaticWeight)
{
    AnimatorController& controller = MakeController("Synced", {{1.0f}, {0.5f, 1, 1}});
    AnimatorControllerPlayable& playable = MakePlayable(&controller);
    ASSERT_TRUE(playable.IsValid());
    StateMachineMemory& memory = *playable.GetControllerMemory()->m_StateMachineMemory[0];
    memory.m_SynchronizedLayerAutoWeightArray[1] = 0.8f;
    playable.ApplyLayerWeights();
    AnimationLayerMixerPlayable& layers = *playable.GetLayerMixer();
    EXPECT_FLOAT_EQ(layers.GetInputWeight(1), 0.4f);
    EXPECT_FLOAT_EQ(layers.GetLayerWeight(1), 0.5f);
    EXPECT_TRUE(layers.GetLayerConst(1).additive);
    EXPECT_FALSE(layers.GetLayerConst(0).additive);
    EXPECT_EQ(playable.GetStateMachineSlot(0)->GetMixer(1), layers.GetInput(1).playable);
}

TEST_F(ControllerPlayableTest, AMissingConstantWarnsWithTheControllersNameAndBuildsNoGraph)
{
    AnimatorController& controller = MakeController("Broken", {});
    LogCapture log;
    AnimatorControllerPlayable& playable = MakePlayable(&controller);
    EXPECT_FALSE(playable.IsValid());
    EXPECT_EQ(playable.GetLayerMixer(), nullptr);
    EXPECT_EQ(playable.GetInputCount(), 0);
    EXPECT_EQ(log.Count(kLogTypeWarning, "The Animator Controller (Broken) you have used is not valid. Animations will not play"), 1u);
    float value = 1.0f;
    EXPECT_EQ(playable.GetFloat(kSpeed, value), kParameterInvalidPlayable);
    EXPECT_EQ(value, 0.0f);
    EXPECT_FALSE(playable.GotoState(0, kIdle, false, 0.0f, 0.0f, 0.0f));
}

TEST_F(ControllerPlayableTest, ParametersAnswerByTypeAndCurveDrivenOnesRefuseSetters)
{
    AnimatorController& controller = MakeController("Parameters", {{1.0f}});
    AnimatorControllerPlayable& playable = MakePlayable(&controller);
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
    layout->m_ValueArray[0] = {kSpeed, kFloatValue, 0};
    layout->m_ValueArray[1] = {kCount, kFloatValue, 1};
    ValueArray* defaults = CreateValueArray(layout, allocator);
    AnimationEvalConstant constant;
    constant.bindings = &set;
    constant.valueLayout = layout;
    constant.defaultValues = defaults;
    playable.AllocateEvaluationMemory(constant);
    ASSERT_NE(playable.GetParameterCurveMap(), nullptr);
    EXPECT_EQ(playable.GetParameterCurveMap()[0], 0);
    EXPECT_EQ(playable.GetParameterCurveMap()[1], -1) << "a binding below the animator drives no parameter";
    EXPECT_EQ(playable.SetFloat(kSpeed, 2.0f), kParameterDrivenByCurve);
    EXPECT_EQ(playable.SetBool(kSpeed, true), kParameterDrivenByCurve) << "even when the types differ";
    EXPECT_EQ(playable.GetFloat(kSpeed, speed), kParameterDone);
    EXPECT_EQ(playable.SetInteger(kCount, 3), kParameterDone);
    playable.ReleaseEvaluationMemory();
    EXPECT_EQ(playable.GetParameterCurveMap(), nullptr);
    allocator.Deallocate(defaults);
    allocator.Deallocate(layout->m_ValueArray.Get());
    allocator.Deallocate(layout);
}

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
    const StateRequest& request = playable.GetPlayState()->m_Requests[0];
    LogCapture log;

    EXPECT_TRUE(playable.GotoState(-1, 0, false, 0.5f, 0.0f, 0.0f));
    EXPECT_EQ(request.m_StateID, 0u) << "hash 0 chooses layer 0";
    EXPECT_EQ(request.m_TimeOffset, 0.5f);
    EXPECT_TRUE(Machine(playable).m_PendingRequest);

    const_cast<StateMachineMemory&>(Machine(playable)).m_PendingRequest = false;
    EXPECT_TRUE(playable.CrossFade(0, kIdle, kNoTime, 0.2f, 0.0f));
    EXPECT_FALSE(Machine(playable).m_PendingRequest) << "the current state plays on";

    playable.SetBool(kWaving, true);
    playable.UpdateStateMachines(0.05f);
    ASSERT_TRUE(playable.IsInTransition(0));
    EXPECT_TRUE(playable.CrossFade(0, Hash("Idle"), kNoTime, 0.2f, 0.0f));
    EXPECT_TRUE(Machine(playable).m_PendingRequest);
    EXPECT_EQ(request.m_StateID, Hash("Idle"));
    EXPECT_EQ(request.m_TimeOffset, 0.0f);
    EXPECT_EQ(request.m_TransitionDuration, 0.2f);
    EXPECT_EQ(log.Count(), 0u);

    EXPECT_FALSE(playable.GotoState(-1, Hash("Nowhere"), false, 0.0f, 0.0f, 0.0f));
    const std::vector<std::string> expected = {"Animator.GotoState: State could not be found", "Invalid Layer Index '-1'"};
    EXPECT_EQ(log.Messages(kLogTypeWarning), expected);

    EXPECT_TRUE(playable.GotoState(0, Hash("Nowhere"), true, 0.25f, 0.0f, 0.0f)) << "an explicit layer is not searched";
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_EQ(request.m_SecondsOffset, 0.25f);
    EXPECT_TRUE(request.m_FixedDuration);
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
        EXPECT_FALSE(playable.GotoState(1, kWave, false, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(log.Count(kLogTypeWarning, "Calling Animator.GotoState on Synchronize layer"), 1u);
    }
}

// Describes ids below 100 as behaviours, ids from 50 as shared; clones get
// the id plus 1000.
std::set<int32_t> s_Destroyed;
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
    Seam<StateMachineBehaviourServices>::ScopedOverride guard(services);
    s_Destroyed.clear();

    AnimatorController& controller = MakeController("Behaviours", {{1.0f}});
    for (int32_t id : {7, 60, 300})
        controller.GetStateMachineBehaviourList().push_back(PPtr<MonoBehaviour>::FromInstanceID(id));
    AnimatorControllerPlayable& playable = MakePlayable(&controller);
    const std::vector<int32_t> expected = {1007, 60, 300};
    EXPECT_EQ(std::vector<int32_t>(playable.GetStateMachineBehaviours().begin(), playable.GetStateMachineBehaviours().end()), expected);
    EXPECT_TRUE(playable.CreateStateMachineBehaviours()) << "already made: 1";
    EXPECT_EQ(playable.GetStateMachineBehaviours().size(), 3u);
    playable.DestroyStateMachineBehaviours();
    EXPECT_EQ(s_Destroyed, std::set<int32_t>({1007})) << "the clone goes, the shared one and the unresolved one stay";
    EXPECT_FALSE(playable.HasStateMachineBehaviours());
}
} // namespace controller_playable_tests
