/*
 * Checks the rules that decide whether a transition fires and what it leaves behind once it does.
 * The fixture supplies one parameter of each kind and two helpers: Check asks only whether a
 * single transition would fire, while Try goes through the list search that also fills the memory,
 * the output and the layer's request. Further tests cover selectors, which pass a transition on to
 * another destination, the consuming of triggers, and the lookups that find states and the running
 * transition.
 */
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/TransitionChecks.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"

using namespace gestalo;
using namespace gestalo::blobtest;

namespace
{
constexpr uint32_t kSpeed = 1, kCount = 2, kFlag = 3, kJump = 4, kOther = 5;

// A short form for tables and initializer lists; SetConditions turns it into the stored record.
struct Condition
{
    uint32_t mode;
    uint32_t id;
    float threshold;
};

// A float "speed" 0.5, an int "count" 3, a bool "flag" set, triggers "jump"
// (set) and "other" (set).
class TransitionChecksTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Constant = MakeConstant(m_Allocator, {{kSpeed, kFloatValue, 0},
                                                {kCount, kIntValue, 0},
                                                {kFlag, kBoolValue, 0},
                                                {kJump, kTriggerValue, 1},
                                                {kOther, kTriggerValue, 2}});
        m_Values = CreateValueArray(m_Constant, m_Allocator);
        m_Values->m_FloatValues[0] = 0.5f;
        m_Values->m_IntValues[0] = 3;
        m_Values->m_BoolValues[0] = true;
        m_Values->m_BoolValues[1] = true;
        m_Values->m_BoolValues[2] = true;
        // One mark per boolean value, at the same index. Triggers are stored among the booleans,
        // so "jump" is mark 1, "other" is mark 2, and mark 0 belongs to the plain bool "flag".
        m_Workspace.m_ConsumedTriggers = m_Triggers;
        m_Workspace.m_ConsumedTriggerCount = 3;
        m_Input.values = m_Values;
        m_Input.request = &m_Request;
    }

    void SetConditions(OffsetPtr<OffsetPtr<ConditionConstant>>& array, uint32_t& count, std::initializer_list<Condition> conditions)
    {
        BlobArrayResize8(array, count, m_Allocator, static_cast<uint32_t>(conditions.size()));
        uint32_t i = 0;
        for (const Condition& c : conditions)
        {
            ConditionConstant* condition = NewBlobRecord<ConditionConstant>(m_Allocator);
            condition->m_ConditionMode = c.mode;
            condition->m_EventID = c.id;
            condition->m_EventThreshold = c.threshold;
            array[i++].Set(condition);
        }
    }

    // Without further arguments the transition has no exit time, so its conditions alone decide.
    TransitionConstant* MakeTransition(uint32_t destination, std::initializer_list<Condition> conditions, bool hasExitTime = false,
                                       float exitTime = 0.0f)
    {
        TransitionConstant* transition = NewBlobRecord<TransitionConstant>(m_Allocator);
        transition->m_DestinationState = destination;
        transition->m_HasExitTime = hasExitTime;
        transition->m_ExitTime = exitTime;
        SetConditions(transition->m_ConditionConstantArray, transition->m_ConditionCount, conditions);
        return transition;
    }

    // Calls the check without a machine or memory, so nothing is started and no trigger mark can
    // change. The overshoot is kept in the fixture for tests that look at it after the call.
    bool Check(const TransitionConstant& transition, float previous, float time, float modifier = 1.0f)
    {
        TransitionTimeRecord record;
        record.values = m_Values;
        record.previousTime = previous;
        record.time = time;
        record.speedModifier = modifier;
        TransitionCheckResult result;
        CheckTransition(transition, record, result, *m_Constant);
        m_Overshoot = result.overshoot;
        return result.found;
    }

    // Tries one transition from state 1 (its own list).
    bool Try(TransitionConstant& transition, float previous = 0.0f, float time = 0.1f)
    {
        // The list has one entry, so a transition that fires has index 0. The last argument of the
        // call below is the state owning the list; -1 there stands for the any-state list.
        OffsetPtr<TransitionConstant> list[1];
        list[0].Set(&transition);
        TransitionTimeRecord record;
        record.values = m_Values;
        record.previousTime = previous;
        record.time = time;
        TransitionCheckResult result;
        return TryTransitions(list, 1, record, result, *m_Constant, m_Machine, m_Input, m_Output, m_Memory, m_Workspace, 1);
    }

    CountingAllocator m_Allocator;
    ValueArrayConstant* m_Constant = nullptr;
    ValueArray* m_Values = nullptr;
    uint8_t m_Triggers[3] = {};
    StateMachineWorkspace m_Workspace;
    StateMachineConstant m_Machine;
    StateMachineMemory m_Memory;
    StateMachineOutput m_Output;
    StateRequest m_Request;
    StateMachineInput m_Input;
    float m_Overshoot = 0.0f;
};
} // namespace

// An exit time up to 1 is tested in the loop of the previous time: from 1.7 to 2.1 becomes 0.7 to
// 1.1 and passes 0.75, while 1.8 to 2.1 starts beyond it. An exit time of 1.5 is compared with the
// whole time, so 2.2 to 2.6 does not fire again. A negative modifier looks for a downward
// crossing, which is why 0.5 to 0.8 fails at -1.
TEST_F(TransitionChecksTest, ExitTimesFireOncePerLoopOrOnceAboveOneAndFollowTheSpeedsSign)
{
    TransitionConstant* loop = MakeTransition(0, {}, true, 0.75f);
    TransitionConstant* once = MakeTransition(0, {}, true, 1.5f);
    struct Case
    {
        const TransitionConstant* transition;
        float previous, time, modifier;
        bool found;
    } cases[] = {
        {loop, 0.5f, 0.8f, 1.0f, true},   {loop, 0.8f, 1.2f, 1.0f, false}, {loop, 1.5f, 1.8f, 1.0f, true},
        {loop, 1.7f, 2.1f, 1.0f, true},   {loop, 1.8f, 2.1f, 1.0f, false}, {loop, 2.1f, 2.5f, 1.0f, false},
        {loop, 2.6f, 2.8f, 1.0f, true},   {once, 0.6f, 0.8f, 1.0f, false}, {once, 1.2f, 1.6f, 1.0f, true},
        {once, 2.2f, 2.6f, 1.0f, false},  {loop, 0.9f, 0.7f, -1.0f, true}, {loop, 0.7f, 0.5f, -1.0f, false},
        {once, 1.7f, 1.4f, -1.0f, true},  {loop, 0.5f, 0.8f, -1.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Check(*c.transition, c.previous, c.time, c.modifier), c.found) << c.previous << " to " << c.time << " at " << c.modifier;

    EXPECT_TRUE(Check(*loop, 1.7f, 2.1f));
    EXPECT_NEAR(m_Overshoot, 0.35f, 1e-5f) << "measured in the previous time's loop";
    // Here the whole time counts, so the overshoot is simply 1.6 - 1.5.
    EXPECT_TRUE(Check(*once, 1.2f, 1.6f));
    EXPECT_NEAR(m_Overshoot, 0.1f, 1e-5f);
}

// Modes 1 and 2 ask whether a bool or trigger is set or clear, 3 and 4 compare greater and less, 6
// and 7 equal and unequal. A mode that does not suit the parameter's kind is false, even for equal
// values, as with mode 6 on the float 0.5. Ints are compared without cutting the threshold, so 3
// differs from 3.5. An unknown id is false as well.
TEST_F(TransitionChecksTest, ConditionsCompareByTheParametersKind)
{
    struct Case
    {
        Condition condition;
        bool holds;
    } cases[] = {
        {{3, kSpeed, 0.25f}, true}, {{4, kSpeed, 0.25f}, false}, {{6, kSpeed, 0.5f}, false}, {{1, kSpeed, 0.0f}, false},
        {{6, kCount, 3.0f}, true},  {{6, kCount, 3.5f}, false},  {{7, kCount, 3.5f}, true},  {{3, kCount, 2.5f}, true},
        {{4, kCount, 3.0f}, false}, {{1, kCount, 0.0f}, false},  {{1, kFlag, 0.0f}, true},   {{2, kFlag, 0.0f}, false},
        {{3, kFlag, 0.0f}, false},  {{1, kJump, 0.0f}, true},    {{2, kJump, 0.0f}, false},  {{5, kSpeed, 0.0f}, false},
        {{1, 99, 0.0f}, false},
    };
    for (const Case& c : cases)
    {
        ConditionConstant condition;
        condition.m_ConditionMode = c.condition.mode;
        condition.m_EventID = c.condition.id;
        condition.m_EventThreshold = c.condition.threshold;
        EXPECT_EQ(EvaluateCondition(condition, *m_Constant, *m_Values), c.holds) << "mode " << c.condition.mode << " on " << c.condition.id;
    }

    // Without exit time: conditions alone decide, and none never fires.
    EXPECT_TRUE(Check(*MakeTransition(0, {{1, kFlag, 0.0f}, {3, kSpeed, 0.0f}}), 0.0f, 0.1f));
    // Conditions must hold together: the flag is set, but 0.5 is not less than 0.
    EXPECT_FALSE(Check(*MakeTransition(0, {{1, kFlag, 0.0f}, {4, kSpeed, 0.0f}}), 0.0f, 0.1f));
    EXPECT_FALSE(Check(*MakeTransition(0, {}), 0.0f, 0.1f));
    // With exit time the conditions must hold as well.
    EXPECT_FALSE(Check(*MakeTransition(0, {{2, kFlag, 0.0f}}, true, 0.05f), 0.0f, 0.1f));
}

// The transition's condition holds throughout, so only the flag and the running transition change
// the outcome. While another transition runs, going back to the current state is a real change and
// is allowed without the flag.
TEST_F(TransitionChecksTest, ATransitionBackToTheCurrentStateNeedsItsFlagOrARunningTransition)
{
    m_Memory.m_CurrentStateIndex = 1;
    TransitionConstant* self = MakeTransition(1, {{1, kFlag, 0.0f}});
    EXPECT_FALSE(Try(*self));
    EXPECT_FALSE(m_Memory.m_InTransition);

    m_Memory.m_InTransition = true;
    EXPECT_TRUE(Try(*self)) << "another transition runs";

    // The successful try has filled the memory with a running transition, which would allow the
    // next one by itself; a fresh memory rules that out.
    m_Memory = StateMachineMemory();
    m_Memory.m_CurrentStateIndex = 1;
    self->m_CanTransitionToSelf = true;
    EXPECT_TRUE(Try(*self));
}

// The step from 0.7 to 0.85 passes the exit time 0.75 by 0.1, which is 0.2 seconds in a state
// lasting 2. The start time recorded is the exit time, not the 0.85 reached. The destination goes
// into the memory as an index, while the request keeps id 0 and carries only the offsets.
TEST_F(TransitionChecksTest, AStartedTransitionFillsTheMemoryAndTheLayersRequest)
{
    TransitionConstant* transition = MakeTransition(2, {}, true, 0.75f);
    transition->m_TransitionDuration = 0.25f;
    transition->m_TransitionOffset = 0.1f;
    transition->m_HasFixedDuration = true;
    m_Memory.m_CurrentStateDuration = 2.0f;
    ASSERT_TRUE(Try(*transition, 0.7f, 0.85f));
    EXPECT_TRUE(m_Memory.m_InTransition);
    EXPECT_EQ(m_Memory.m_NextStateIndex, 2u);
    EXPECT_EQ(m_Memory.m_TransitionIndex, 0);
    EXPECT_EQ(m_Memory.m_TransitionSourceStateIndex, 1);
    EXPECT_EQ(m_Memory.m_TransitionType, 1u);
    EXPECT_EQ(m_Memory.m_TransitionDuration, 0.25f);
    EXPECT_EQ(m_Memory.m_TransitionStartTime, 0.75f);
    EXPECT_TRUE(m_Memory.m_TransitionHasFixedDuration);
    EXPECT_TRUE(m_Memory.m_PendingRequest);
    EXPECT_EQ(m_Request.m_StateID, 0u);
    EXPECT_EQ(m_Request.m_TimeOffset, 0.1f);
    EXPECT_NEAR(m_Request.m_SecondsOffset, 0.2f, 1e-5f) << "0.1 past the exit time at two seconds per unit";
    EXPECT_EQ(m_Output.m_NextStateEvent, static_cast<uint32_t>(kStateEntered));

    // From a state at speed 0 the overshoot counts as no time.
    m_Memory = StateMachineMemory();
    // An infinite duration would turn the overshoot of 0.1 into an infinite offset, so it has to
    // be replaced by 0.
    m_Memory.m_CurrentStateDuration = std::numeric_limits<float>::infinity();
    ASSERT_TRUE(Try(*transition, 0.7f, 0.85f));
    EXPECT_EQ(m_Request.m_SecondsOffset, 0.0f);
}

TEST_F(TransitionChecksTest, SelectorsResolveThroughTheirFirstHoldingTransitionElseToStateZero)
{
    // Selector 0 (an entry) leads to selector 1 (an exit) when "flag" is set;
    // selector 1 leads to state 3 on "jump", else nowhere.
    BlobArrayResize8(m_Machine.m_SelectorStateConstantArray, m_Machine.m_SelectorStateCount, m_Allocator, 2);
    for (uint32_t s = 0; s < 2; ++s)
    {
        SelectorStateConstant* selector = NewBlobRecord<SelectorStateConstant>(m_Allocator);
        selector->m_IsEntry = s == 0;
        selector->m_FullPathID = 70 + s;
        BlobArrayResize8(selector->m_TransitionConstantArray, selector->m_TransitionCount, m_Allocator, 1);
        SelectorTransitionConstant* transition = NewBlobRecord<SelectorTransitionConstant>(m_Allocator);
        // Destinations counted from kSelectorStateBase name selectors, so base + 1 is selector 1,
        // while the plain 3 is a state index and ends the search.
        transition->m_Destination = s == 0 ? kSelectorStateBase + 1 : 3;
        SetConditions(transition->m_ConditionConstantArray, transition->m_ConditionCount,
                      {s == 0 ? Condition{1, kFlag, 0.0f} : Condition{1, kJump, 0.0f}});
        selector->m_TransitionConstantArray[0].Set(transition);
        m_Machine.m_SelectorStateConstantArray[s].Set(selector);
    }
    // Keeps the last id of each kind, which shows that the entry reports itself as entered and the
    // exit as exited.
    struct Sender : StateMachineMessageSender
    {
        bool Stopped() const override { return false; }
        bool SendsStateMachineMessages() const override { return true; }
        void StateMachineEntered(int32_t, uint32_t id) override { entered = id; }
        void StateMachineExited(int32_t, uint32_t id) override { exited = id; }
        uint32_t entered = 0, exited = 0;
    } sender;
    m_Input.sender = &sender;

    m_Memory.m_TransitionType = 1;
    // The way goes from selector 0 over "flag" to selector 1 and over "jump" to state 3. Passing
    // an entry and an exit takes the transition type from 1 to 7.
    EXPECT_EQ(ResolveDestinationState(m_Machine, *m_Constant, *m_Values, kSelectorStateBase, m_Input, m_Memory, m_Workspace), 3u);
    EXPECT_EQ(m_Memory.m_TransitionType, 7u);
    EXPECT_EQ(sender.entered, 70u);
    EXPECT_EQ(sender.exited, 71u);
    EXPECT_EQ(m_Triggers[1], 1u) << "the selector's trigger is consumed";

    m_Values->m_BoolValues[1] = false;
    EXPECT_EQ(ResolveDestinationState(m_Machine, *m_Constant, *m_Values, kSelectorStateBase, m_Input, m_Memory, m_Workspace), 0u)
        << "no transition of the exit holds";
    EXPECT_EQ(ResolveDestinationState(m_Machine, *m_Constant, *m_Values, kNoDestination, m_Input, m_Memory, m_Workspace), 0u);
    // A plain state index comes back unchanged, and this machine has no states, so it is not
    // checked against their number.
    EXPECT_EQ(ResolveDestinationState(m_Machine, *m_Constant, *m_Values, 2, m_Input, m_Memory, m_Workspace), 2u);

    // A selector that leads back to itself ends at state 0.
    m_Machine.m_SelectorStateConstantArray[1]->m_TransitionConstantArray[0]->m_Destination = kSelectorStateBase + 1;
    // With "jump" set again the selector's condition holds on each visit, so following it without
    // a limit would never end.
    m_Values->m_BoolValues[1] = true;
    EXPECT_EQ(ResolveDestinationState(m_Machine, *m_Constant, *m_Values, kSelectorStateBase + 1, m_Input, m_Memory, m_Workspace), 0u);
}

// The first transition fails at its second condition, after its trigger condition has already
// held. Triggers may therefore be marked only once the whole transition is accepted, or "other"
// would be lost to a transition that never ran.
TEST_F(TransitionChecksTest, OnlyTheTriggersOfATakenTransitionAreConsumed)
{
    TransitionConstant* refused = MakeTransition(2, {{1, kOther, 0.0f}, {2, kFlag, 0.0f}});
    TransitionConstant* taken = MakeTransition(2, {{1, kJump, 0.0f}, {1, kFlag, 0.0f}});
    OffsetPtr<TransitionConstant> list[2];
    list[0].Set(refused);
    list[1].Set(taken);
    TransitionTimeRecord record;
    // Neither transition has an exit time, so the record needs the values but no times.
    record.values = m_Values;
    TransitionCheckResult result;
    ASSERT_TRUE(TryTransitions(list, 2, record, result, *m_Constant, m_Machine, m_Input, m_Output, m_Memory, m_Workspace, -1));
    EXPECT_EQ(m_Memory.m_TransitionIndex, 1);
    EXPECT_EQ(m_Memory.m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(m_Triggers[0], 0u) << "a boolean is never consumed";
    EXPECT_EQ(m_Triggers[1], 1u);
    EXPECT_EQ(m_Triggers[2], 0u) << "the refused transition's trigger stays";
}

// A state is found by its name, path or full path id, and -1 means that none matched. The running
// transition is found from two fields of the memory, its index and the state whose list it came
// from.
TEST_F(TransitionChecksTest, LookupsFindStatesTheRunningTransitionAndItsPass)
{
    BlobArrayResize8(m_Machine.m_StateConstantArray, m_Machine.m_StateCount, m_Allocator, 2);
    for (uint32_t s = 0; s < 2; ++s)
    {
        StateConstant* state = NewBlobRecord<StateConstant>(m_Allocator);
        state->m_NameID = 10 + s;
        state->m_PathID = 20 + s;
        state->m_FullPathID = 30 + s;
        m_Machine.m_StateConstantArray[s].Set(state);
    }
    EXPECT_EQ(FindStateByID(m_Machine, 11), 1);
    EXPECT_EQ(FindStateByID(m_Machine, 20), 0);
    EXPECT_EQ(FindStateByID(m_Machine, 31), 1);
    EXPECT_EQ(FindStateByID(m_Machine, 99), -1);

    TransitionConstant* any = MakeTransition(0, {});
    BlobArrayResize8(m_Machine.m_AnyStateTransitionConstantArray, m_Machine.m_AnyStateTransitionCount, m_Allocator, 1);
    m_Machine.m_AnyStateTransitionConstantArray[0].Set(any);
    StateConstant& second = *m_Machine.m_StateConstantArray[1];
    TransitionConstant* own = MakeTransition(0, {});
    BlobArrayResize8(second.m_TransitionConstantArray, second.m_TransitionCount, m_Allocator, 1);
    second.m_TransitionConstantArray[0].Set(own);
    // A fresh memory has no transition index, hence null. With index 0 the source decides: -1
    // gives the any-state list, 1 the list of state 1.
    EXPECT_EQ(GetActiveTransition(m_Machine, m_Memory), nullptr);
    m_Memory.m_TransitionIndex = 0;
    EXPECT_EQ(GetActiveTransition(m_Machine, m_Memory), any);
    m_Memory.m_TransitionSourceStateIndex = 1;
    EXPECT_EQ(GetActiveTransition(m_Machine, m_Memory), own);
    m_Memory.m_TransitionIndex = 1;
    EXPECT_EQ(GetActiveTransition(m_Machine, m_Memory), nullptr) << "an index past the list";

    // Rows are the interruption source, columns the kind of list, and -1 means the list has no
    // pass. Kind 0 comes first in each row. Sources 1 and 2 add one further list, while 3 and 4
    // add both in opposite order: {0, 1, 2} against {0, 2, 1}.
    const int32_t passes[5][3] = {{0, -1, -1}, {0, 1, -1}, {0, -1, 1}, {0, 1, 2}, {0, 2, 1}};
    for (int32_t source = 0; source < 5; ++source)
        for (int32_t kind = 0; kind < 3; ++kind)
            EXPECT_EQ(InterruptionPassOfActiveTransition(source, kind), passes[source][kind]) << source << ", " << kind;
    // A source beyond the known five gives no pass.
    EXPECT_EQ(InterruptionPassOfActiveTransition(5, 1), -1);
}
