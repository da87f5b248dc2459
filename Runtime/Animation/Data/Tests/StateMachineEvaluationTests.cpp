/*
 * Steps a small state machine through whole evaluations and checks what each step leaves behind,
 * with mixers that only record the calls made to them. Two tests call the speed and blend-tree
 * lookups directly; the others share a fixture that builds two states, starts the machine and then
 * advances it by a quarter second per evaluation. Results are read from the memory, which carries
 * the machine from one evaluation to the next, from the output, and from the recording mixers.
 * Starting the machine already plays one step, so the expected times count that step too.
 */
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/StateMachineEvaluation.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"

using namespace gestalo;
using namespace gestalo::blobtest;

// The expected speed is 2 for the controller, times the parameter, times 3, the state's speed
// without its sign. The float parameter gives 2 * -0.5 * 3 = -3, so a negative parameter reverses
// the state while the state's own minus sign does not. Parameter id 0 and the int parameter both
// count as a factor of 1 and give 6, although the int holds 4.
TEST(StateMachineEvaluation, AStatesSpeedIsTheControllersTimesItsParameterTimesItsOwnMagnitude)
{
    CountingAllocator allocator;
    ValueArrayConstant* constant = MakeConstant(allocator, {{1, kFloatValue, 0}, {2, kIntValue, 0}});
    ValueArray* values = CreateValueArray(constant, allocator);
    values->m_FloatValues[0] = -0.5f;
    values->m_IntValues[0] = 4;
    StateMachineInput input;
    input.values = values;
    input.speed = 2.0f;
    StateMachineMemory memory;
    StateConstant state;
    state.m_Speed = -3.0f;

    struct Case
    {
        uint32_t parameter;
        bool current;
        float speed, modifier;
    } cases[] = {{1, true, -3.0f, -0.5f}, {1, false, -3.0f, -0.5f}, {0, true, 6.0f, 1.0f}, {2, false, 6.0f, 1.0f}};
    for (const Case& c : cases)
    {
        state.m_SpeedParamID = c.parameter;
        // Both modifiers start at 9, which no case produces, so a write to the wrong one of the
        // two is noticed.
        memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier = 9.0f;
        EXPECT_EQ(GetStateSpeed(*constant, state, input, memory, c.current), c.speed) << c.parameter;
        EXPECT_EQ(c.current ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier, c.modifier);
        EXPECT_EQ(c.current ? memory.m_NextStateSpeedModifier : memory.m_CurrentStateSpeedModifier, 9.0f) << "the other stays";
    }
}

// Two steps lead to a tree: the motion set picks an entry of the index list, and that entry picks
// the tree. With the list {0, -1, 5} over a single tree, set 0 finds it, set 1 has none, set 2
// points past the trees and set 3 lies past the list itself. The three misses give null.
TEST(StateMachineEvaluation, AStatesBlendTreeForAMotionSetIsFoundThroughItsIndexList)
{
    CountingAllocator allocator;
    StateConstant state;
    BlobArrayResize4(state.m_BlendTreeConstantIndexArray, state.m_BlendTreeConstantIndexCount, allocator, 3);
    state.m_BlendTreeConstantIndexArray[0] = 0;
    state.m_BlendTreeConstantIndexArray[1] = -1;
    state.m_BlendTreeConstantIndexArray[2] = 5;
    BlobArrayResize8(state.m_BlendTreeConstantArray, state.m_BlendTreeCount, allocator, 1);
    BlendTreeConstant* tree = NewBlobRecord<BlendTreeConstant>(allocator);
    state.m_BlendTreeConstantArray[0].Set(tree);
    EXPECT_EQ(GetStateBlendTree(state, 0), tree);
    EXPECT_EQ(GetStateBlendTree(state, 1), nullptr) << "no tree in this motion set";
    EXPECT_EQ(GetStateBlendTree(state, 2), nullptr) << "an index past the trees";
    EXPECT_EQ(GetStateBlendTree(state, 3), nullptr) << "a motion set past the list";
}

namespace
{
constexpr uint32_t kGo = 10, kRate = 11, kIdleID = 100, kWaveID = 200;

// Records what the evaluation does to the mixers of each motion set: which
// state each state mixer holds, its weights and the motion-set input weights.
class RecordingMixers : public StateMachineMixers
{
public:
    // The arrays filled through Side hold the current state at 0 and the next state at 1, and the
    // tests read input in that same order. The counters tell a call made once from one repeated in
    // every evaluation.
    struct Mixer
    {
        const StateConstant* state[2] = {};
        uint32_t clips[2] = {};
        float clipWeight[2] = {};
        float clipTime[2] = {};
        bool fallback[2] = {};
        float input[2] = {};
        uint32_t resets = 0, kept = 0, holds = 0;
        bool keptWithoutCurrent = false;
    };

    // A null tree leaves the side as it was, so a state without motions shows 0 clips only when
    // its side was empty before.
    void ConnectBlendTree(uint32_t m, bool current, const BlendTreeConstant* tree, const StateConstant& state) override
    {
        if (tree == nullptr)
            return;
        mixers[m].state[Side(current)] = &state;
        mixers[m].clips[Side(current)] = 1;
    }
    void ClearStateWeights(uint32_t m, bool current) override { mixers[m].clipWeight[Side(current)] = 0.0f; }
    // A side with a clip gets full weight and a length of two seconds, an empty one gets zero for
    // both. The length is what turns seconds into normalized time here: a step of 0.25 seconds is
    // 0.25 / 2 = 0.125 of the clip.
    void EvaluateBlendTree(uint32_t m, bool current, const BlendTreeConstant&, const StateConstant&, const ValueArrayConstant&,
                           const ValueArray&, BlendTreeMemory&, BlendTreeOutput& output, BlendTreeWorkspace&, bool, float) override
    {
        mixers[m].clipWeight[Side(current)] = mixers[m].clips[Side(current)] != 0 ? 1.0f : 0.0f;
        output.weightedDuration = mixers[m].clips[Side(current)] != 0 ? clipLength : 0.0f;
    }
    // The answer rests on the weight that EvaluateBlendTree or ClearStateWeights left, so on a
    // fresh mixer it is false until the tree has been evaluated.
    bool SetClipTimes(uint32_t m, bool current, float, float, bool, float clipTime, float, float) override
    {
        mixers[m].clipTime[Side(current)] = clipTime;
        return mixers[m].clipWeight[Side(current)] > 0.0f;
    }
    void SetFallbackInput(uint32_t m, bool current, bool on) override { mixers[m].fallback[Side(current)] = on; }
    uint32_t CountConnectedClips(uint32_t m, bool current) const override { return mixers[m].clips[Side(current)]; }
    // Moves the next side's state and clip count to the current side and empties the next one.
    // Weights, times and input weights do not move; they keep their last values until the
    // evaluation writes them again.
    void Reset(uint32_t m) override
    {
        Mixer& mixer = mixers[m];
        ++mixer.resets;
        mixer.state[0] = mixer.state[1];
        mixer.clips[0] = mixer.clips[1];
        mixer.state[1] = nullptr;
        mixer.clips[1] = 0;
    }
    void KeepInterruptedPose(uint32_t m, bool, bool currentEmpty) override
    {
        ++mixers[m].kept;
        mixers[m].keptWithoutCurrent = currentEmpty;
    }
    bool KeptPoseWithoutCurrentClips(uint32_t m) const override { return mixers[m].keptWithoutCurrent; }
    void HoldActiveInput(uint32_t m) override { ++mixers[m].holds; }
    void SetInputWeight(uint32_t m, uint32_t input, float weight) override { mixers[m].input[input] = weight; }

    // There is room for one motion set, which matches the synchronized layer count of 1 in the
    // fixture. A larger count there needs a larger array here.
    Mixer mixers[1];
    float clipLength = 2.0f;

private:
    static int Side(bool current) { return current ? 0 : 1; }
};

// Never stops the machine and asks for no messages. It has to be present because transitions are
// not examined at all without a sender.
class QuietSender : public StateMachineMessageSender
{
public:
    bool Stopped() const override { return false; }
    bool SendsStateMachineMessages() const override { return false; }
    void StateMachineEntered(int32_t, uint32_t) override {}
    void StateMachineExited(int32_t, uint32_t) override {}
};

// Two states, "Idle" (0) and "Wave" (1), each with a one-clip tree in one
// motion set; a bool "go" and a float "rate" (1); a transition from Idle to
// Wave on "go" and, from the any-state list, one to Idle on "go" as well
// (which only a running request keeps from firing).
class StateMachineFrameTest : public testing::Test
{
protected:
    // The states and transitions come first because the memory and workspace are created from the
    // machine. Input and output must be filled before StartStateMachine, which connects Idle's
    // tree and plays a first 0.25 seconds, leaving Idle at 0.125.
    void SetUp() override
    {
        m_Constant = MakeConstant(m_Allocator, {{kGo, kBoolValue, 0}, {kRate, kFloatValue, 0}});
        m_Values = CreateValueArray(m_Constant, m_Allocator);
        m_Values->m_FloatValues[0] = 1.0f;
        m_Machine.m_SynchronizedLayerCount = 1;
        BlobArrayResize8(m_Machine.m_StateConstantArray, m_Machine.m_StateCount, m_Allocator, 2);
        m_Idle = AddState(0, kIdleID, true);
        m_Wave = AddState(1, kWaveID, true);
        m_ToWave = AddTransition(m_Idle->m_TransitionConstantArray, m_Idle->m_TransitionCount, 1);
        m_ToIdle = AddTransition(m_Machine.m_AnyStateTransitionConstantArray, m_Machine.m_AnyStateTransitionCount, 0);
        // With this flag clear the transition is refused while Idle is the current state and no
        // transition runs, even when its condition holds.
        m_ToIdle->m_CanTransitionToSelf = false;

        m_Memory = CreateStateMachineMemory(m_Machine, m_Allocator);
        m_Workspace = CreateStateMachineWorkspace(m_Machine, 1, m_Allocator);
        m_Workspace->m_Values = m_Constant;
        m_Output.m_Mixers = &m_Mixers;
        m_Input.values = m_Values;
        m_Input.request = &m_Request;
        m_Input.sender = &m_Sender;
        m_Input.deltaTime = 0.25f;
        StartStateMachine(m_Machine, m_Input, m_Output, *m_Memory, *m_Workspace);
    }

    // The state gets a tree in either case, and the index list decides whether it is used: 0 picks
    // it, -1 means no motion. A test can therefore switch a state's motions later by writing that
    // one index.
    StateConstant* AddState(uint32_t index, uint32_t id, bool withTree)
    {
        StateConstant* state = NewBlobRecord<StateConstant>(m_Allocator);
        state->m_NameID = state->m_PathID = state->m_FullPathID = id;
        state->m_SpeedParamID = kRate;
        BlobArrayResize4(state->m_BlendTreeConstantIndexArray, state->m_BlendTreeConstantIndexCount, m_Allocator, 1);
        state->m_BlendTreeConstantIndexArray[0] = withTree ? 0 : -1;
        BlobArrayResize8(state->m_BlendTreeConstantArray, state->m_BlendTreeCount, m_Allocator, 1);
        state->m_BlendTreeConstantArray[0].Set(NewBlobRecord<BlendTreeConstant>(m_Allocator));
        m_Machine.m_StateConstantArray[index].Set(state);
        return state;
    }

    // Sizes the list to exactly one entry, so it is meant for a list that is still empty. The
    // fixed duration of 0.5 seconds takes two advancing evaluations of 0.25 seconds.
    TransitionConstant* AddTransition(OffsetPtr<OffsetPtr<TransitionConstant>>& list, uint32_t& count, uint32_t destination)
    {
        BlobArrayResize8(list, count, m_Allocator, 1);
        TransitionConstant* transition = NewBlobRecord<TransitionConstant>(m_Allocator);
        transition->m_DestinationState = destination;
        transition->m_TransitionDuration = 0.5f;
        transition->m_HasFixedDuration = true;
        transition->m_InterruptionSource = 0;
        BlobArrayResize8(transition->m_ConditionConstantArray, transition->m_ConditionCount, m_Allocator, 1);
        ConditionConstant* condition = NewBlobRecord<ConditionConstant>(m_Allocator);
        // Mode 1 holds while the parameter is set. Several tests change it to 2, which holds while
        // the parameter is clear.
        condition->m_ConditionMode = 1;
        condition->m_EventID = kGo;
        transition->m_ConditionConstantArray[0].Set(condition);
        list[0].Set(transition);
        return transition;
    }

    void Evaluate() { EvaluateStateMachine(m_Machine, m_Input, m_Output, *m_Memory, *m_Workspace); }
    void SetGo(bool on) { m_Values->m_BoolValues[0] = on; }
    // Overwrites the request in place, because the input keeps pointing at this object, and raises
    // the flag in the memory that makes the next evaluation look at it. The duration is in
    // seconds.
    void Request(uint32_t id, float duration)
    {
        m_Request = StateRequest();
        m_Request.m_StateID = id;
        m_Request.m_TransitionDuration = duration;
        m_Request.m_FixedDuration = true;
        m_Memory->m_PendingRequest = true;
    }
    const RecordingMixers::Mixer& Mixer() const { return m_Mixers.mixers[0]; }
    float AutoWeight() const { return m_Memory->m_SynchronizedLayerAutoWeightArray[0]; }

    CountingAllocator m_Allocator;
    ValueArrayConstant* m_Constant = nullptr;
    ValueArray* m_Values = nullptr;
    StateMachineConstant m_Machine;
    StateConstant* m_Idle = nullptr;
    StateConstant* m_Wave = nullptr;
    TransitionConstant* m_ToWave = nullptr;
    TransitionConstant* m_ToIdle = nullptr;
    StateMachineMemory* m_Memory = nullptr;
    StateMachineWorkspace* m_Workspace = nullptr;
    StateMachineOutput m_Output;
    RecordingMixers m_Mixers;
    QuietSender m_Sender;
    StateRequest m_Request;
    StateMachineInput m_Input;
};
} // namespace

// A step adds 0.25 / 2 = 0.125 to the state's time and 0.25 / 0.5 = 0.5 to the transition's. The
// transition thus starts in one evaluation, is half done after the next and completes in the one
// after that.
TEST_F(StateMachineFrameTest, AStartedMachinePlaysItsDefaultStateAndATransitionBlendsTheMixersUntilItCompletes)
{
    EXPECT_EQ(Mixer().state[0], m_Idle);
    EXPECT_EQ(AutoWeight(), 1.0f);
    Evaluate();
    EXPECT_NEAR(m_Memory->m_CurrentStatePreviousTime, 0.25f, 1e-6f) << "a quarter second of the two-second clip, twice";
    EXPECT_EQ(m_Memory->m_CurrentStateDuration, 2.0f);
    EXPECT_EQ(Mixer().input[0], 1.0f);
    EXPECT_EQ(Mixer().input[1], 0.0f);

    SetGo(true);
    m_ToIdle->m_ConditionConstantArray[0]->m_ConditionMode = 2; // not while "go" holds
    Evaluate();
    ASSERT_TRUE(m_Memory->m_InTransition);
    EXPECT_EQ(m_Memory->m_NextStateIndex, 1u);
    EXPECT_EQ(m_Output.m_NextStateEvent, kStateEntered);
    EXPECT_EQ(Mixer().state[1], m_Wave) << "the next state's motions are connected";
    EXPECT_EQ(m_Memory->m_TransitionTime, 0.0f) << "no advance in the evaluation that started it";

    const float expected[] = {0.5f, 1.0f};
    for (float t : expected)
    {
        Evaluate();
        if (t < 1.0f)
        {
            EXPECT_NEAR(Mixer().input[0], 1.0f - t, 1e-6f);
            EXPECT_NEAR(Mixer().input[1], t, 1e-6f);
            EXPECT_EQ(AutoWeight(), 1.0f) << "both states have clips";
        }
    }
    EXPECT_TRUE(m_Output.m_TransitionCompleted);
    // The indices change as soon as the transition completes, but the mixer still has Wave on its
    // next side. The pending swap moves it over in the following evaluation, through a single
    // Reset.
    EXPECT_EQ(m_Memory->m_CurrentStateIndex, 1u);
    EXPECT_EQ(m_Memory->m_ExitStateIndex, 0u);
    EXPECT_EQ(m_Output.m_CurrentStateEvent, kStateLeft);
    EXPECT_TRUE(m_Memory->m_SwapPending);
    Evaluate();
    EXPECT_EQ(Mixer().resets, 1u);
    EXPECT_EQ(Mixer().state[0], m_Wave);
    EXPECT_FALSE(m_Memory->m_SwapPending);
}

// Start and completion fall into one evaluation, so no running transition is ever seen from
// outside. On completion the current state takes over the next state's time and duration, which is
// why the pairs must be equal.
TEST_F(StateMachineFrameTest, ATransitionOfDurationZeroCompletesInTheEvaluationThatStartsIt)
{
    m_ToWave->m_TransitionDuration = 0.0f;
    m_ToIdle->m_ConditionConstantArray[0]->m_ConditionMode = 2;
    // "go" is still clear, so the any-state condition holds in mode 2, yet the transition is
    // refused because it leads to the current state.
    Evaluate();
    SetGo(true);
    Evaluate();
    EXPECT_TRUE(m_Output.m_TransitionCompleted);
    EXPECT_FALSE(m_Memory->m_InTransition);
    EXPECT_EQ(m_Memory->m_CurrentStateIndex, 1u);
    EXPECT_EQ(m_Memory->m_CurrentStatePreviousTime, m_Memory->m_NextStatePreviousTime) << "the current state took the next one's fields";
    EXPECT_EQ(m_Memory->m_CurrentStateDuration, m_Memory->m_NextStateDuration);
    EXPECT_EQ(m_Memory->m_TransitionIndex, -1);
}

// Rate 0 makes the state's speed 0 and its duration infinite. Its time then stays at 0.125, which
// it reached when the machine was started at rate 1.
TEST_F(StateMachineFrameTest, AStateAtSpeedZeroLastsForeverAndItsOvershootCountsNoSeconds)
{
    m_Values->m_FloatValues[0] = 0.0f;
    m_ToIdle->m_ConditionConstantArray[0]->m_ConditionMode = 2;
    Evaluate();
    EXPECT_TRUE(std::isinf(m_Memory->m_CurrentStateDuration));
    EXPECT_EQ(m_Memory->m_CurrentStatePreviousTime, 0.125f) << "where the start left it";

    SetGo(true);
    Evaluate();
    ASSERT_TRUE(m_Memory->m_InTransition);
    // The overshoot is turned into seconds with the state's duration, and 0 times infinity would
    // be NaN, so an infinite duration has to count as no time.
    EXPECT_EQ(m_Request.m_SecondsOffset, 0.0f);
    EXPECT_EQ(m_Memory->m_NextStatePreviousTime, 0.0f) << "the next state starts at its offset";

    // A transition measured in the state's own duration never advances from
    // a state that does not move; one of fixed seconds does.
    m_ToWave->m_HasFixedDuration = false;
    // The memory holds the running transition's own copy of this flag, so changing the constant
    // alone would not reach it.
    m_Memory->m_TransitionHasFixedDuration = false;
    Evaluate();
    EXPECT_EQ(m_Memory->m_TransitionTime, 0.0f);
    // The constant still says false here. The advance of 0.25 / 0.5 = 0.5 shows that the copy in
    // the memory decides.
    m_Memory->m_TransitionHasFixedDuration = true;
    Evaluate();
    EXPECT_NEAR(m_Memory->m_TransitionTime, 0.5f, 1e-6f);
}

// Three steps of 0.125 make 0.375: the start, one plain evaluation and the one with the request.
// The flag and the id both stay, so a later evaluation finds the request again.
TEST_F(StateMachineFrameTest, ARequestForAnUnknownStateStaysPendingAndChangesNothing)
{
    Evaluate();
    Request(12345, 0.5f);
    Evaluate();
    EXPECT_TRUE(m_Memory->m_PendingRequest);
    EXPECT_FALSE(m_Memory->m_InTransition);
    EXPECT_EQ(m_Memory->m_CurrentStateIndex, 0u);
    EXPECT_NEAR(m_Memory->m_CurrentStatePreviousTime, 0.375f, 1e-6f) << "the state plays on as without the request";
    EXPECT_EQ(m_Output.m_NextStateEvent, kNoStateEvent);
    EXPECT_EQ(m_Request.m_StateID, 12345u);
    EXPECT_EQ(Mixer().input[0], 1.0f);
    EXPECT_EQ(Mixer().input[1], 0.0f);
}

// The requested second is used up by four evaluations of 0.25 seconds, counting the one that takes
// up the request. The transition index stays at -1 throughout, because a requested transition
// belongs to no list.
TEST_F(StateMachineFrameTest, NoAutomaticTransitionIsExaminedWhileARequestedOneRuns)
{
    Request(kWaveID, 1.0f);
    Evaluate();
    ASSERT_TRUE(m_Memory->m_RequestedTransition);
    EXPECT_FALSE(m_Memory->m_PendingRequest);
    EXPECT_EQ(m_Memory->m_NextStateIndex, 1u);
    EXPECT_EQ(m_Memory->m_TransitionIndex, -1);
    EXPECT_EQ(m_Output.m_NextStateEvent, kStateEntered);

    SetGo(true); // the any-state transition to Idle would fire now
    Evaluate();
    EXPECT_TRUE(m_Memory->m_RequestedTransition);
    EXPECT_EQ(m_Memory->m_NextStateIndex, 1u);
    EXPECT_EQ(m_Memory->m_TransitionIndex, -1);
    EXPECT_FALSE(m_Output.m_Interrupted);
    Evaluate();
    Evaluate();
    EXPECT_EQ(m_Memory->m_CurrentStateIndex, 1u) << "the request completed";
    EXPECT_FALSE(m_Memory->m_RequestedTransition);
    Evaluate();
    EXPECT_TRUE(m_Memory->m_InTransition) << "after it, the automatic transitions are examined again";
    EXPECT_EQ(m_Memory->m_NextStateIndex, 0u);
}

// The transition stands at 0.5 in each case. When one state has no clips, the other's input gets
// full weight and the fade moves into the automatic weight, 0.5 either way. With clips on both
// sides that weight is 1 and the inputs do the blending; with none it is 0 and the inputs keep the
// plain blend.
TEST_F(StateMachineFrameTest, TheAutomaticWeightFollowsWhichOfTheTwoStatesHasClips)
{
    struct Case
    {
        bool currentClips, nextClips;
        float automatic, input0, input1;
    } cases[] = {
        {true, true, 1.0f, 0.5f, 0.5f},
        {false, true, 0.5f, 0.0f, 1.0f},
        {true, false, 0.5f, 1.0f, 0.0f},
        {false, false, 0.0f, 0.5f, 0.5f},
    };
    m_ToIdle->m_ConditionConstantArray[0]->m_ConditionMode = 2;
    for (const Case& c : cases)
    {
        m_Idle->m_BlendTreeConstantIndexArray[0] = c.currentClips ? 0 : -1;
        m_Wave->m_BlendTreeConstantIndexArray[0] = c.nextClips ? 0 : -1;
        m_Mixers.mixers[0] = RecordingMixers::Mixer();
        // The case before ended halfway through a transition. These fields put the machine back at
        // rest in Idle, so that "go" can start a new one.
        m_Memory->m_CurrentStateIndex = 0;
        m_Memory->m_InTransition = false;
        m_Memory->m_TransitionIndex = -1;
        m_Memory->m_TransitionTime = 0.0f;
        SetGo(true);
        Evaluate();
        ASSERT_TRUE(m_Memory->m_InTransition);
        SetGo(false);
        Evaluate();
        EXPECT_EQ(AutoWeight(), c.automatic) << c.currentClips << c.nextClips;
        EXPECT_EQ(Mixer().input[0], c.input0) << c.currentClips << c.nextClips;
        EXPECT_EQ(Mixer().input[1], c.input1) << c.currentClips << c.nextClips;
    }
}

// "go" is set and would start the transition to Wave, but the missing sender prevents it. Time
// still advances as usual, to 2 * 0.125 = 0.25.
TEST_F(StateMachineFrameTest, WithoutAMessageSenderNoTransitionIsExamined)
{
    m_Input.sender = nullptr;
    SetGo(true);
    m_ToIdle->m_ConditionConstantArray[0]->m_ConditionMode = 2;
    Evaluate();
    EXPECT_FALSE(m_Memory->m_InTransition);
    EXPECT_NEAR(m_Memory->m_CurrentStatePreviousTime, 0.25f, 1e-6f);
}

// The machine starts toward Wave, and in the next evaluation Wave's own transition back to Idle
// replaces the running one. The new transition takes two more evaluations, during which the kept
// pose stands in for the current state, and a last one performs the swap.
TEST_F(StateMachineFrameTest, AnInterruptingTransitionKeepsThePoseReachedAndTheReplacedNextStateBecomesTheInterruptedOne)
{
    m_ToIdle->m_ConditionConstantArray[0]->m_EventID = kRate; // a set-mode condition on a float never holds
    m_ToWave->m_InterruptionSource = 2;                       // the next state's list may interrupt it
    TransitionConstant* back = AddTransition(m_Wave->m_TransitionConstantArray, m_Wave->m_TransitionCount, 0);
    back->m_ConditionConstantArray[0]->m_ConditionMode = 2; // while "go" is clear
    SetGo(true);
    Evaluate();
    ASSERT_TRUE(m_Memory->m_InTransition);
    EXPECT_FALSE(m_Output.m_Interrupted);

    SetGo(false);
    Evaluate();
    EXPECT_TRUE(m_Output.m_Interrupted);
    EXPECT_EQ(m_Output.m_InterruptedStateEvent, kStateLeft);
    EXPECT_TRUE(m_Memory->m_KeepInterruptedPose);
    // Wave was the next state when it was replaced, so it becomes the interrupted state. It is
    // also the source below, since the new transition comes from its list.
    EXPECT_EQ(m_Memory->m_InterruptedStateIndex, 1u);
    EXPECT_EQ(m_Memory->m_NextStateIndex, 0u) << "back to the state the first transition left";
    EXPECT_EQ(m_Memory->m_TransitionSourceStateIndex, 1);
    EXPECT_EQ(Mixer().kept, 1u);
    EXPECT_FALSE(Mixer().keptWithoutCurrent);
    EXPECT_EQ(Mixer().holds, 1u);
    const float kept = m_Memory->m_CurrentStatePreviousTime;

    Evaluate();
    EXPECT_EQ(m_Memory->m_CurrentStatePreviousTime, kept) << "the kept pose's state does not advance";
    EXPECT_EQ(Mixer().kept, 1u) << "kept once";
    Evaluate();
    EXPECT_TRUE(m_Output.m_TransitionCompleted);
    EXPECT_EQ(m_Memory->m_CurrentStateIndex, 0u);
    Evaluate();
    EXPECT_FALSE(m_Memory->m_KeepInterruptedPose) << "the swap ends the kept pose";
    EXPECT_EQ(Mixer().resets, 1u);
}
