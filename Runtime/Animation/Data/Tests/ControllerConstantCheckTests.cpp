/*
 * Checks that CheckControllerConstant accepts sound controller data and refuses damaged data with
 * a fitting reason. SoundController builds one small valid constant from its own allocator; the
 * first test hands it and an empty controller to the check and expects nullptr. The second test
 * walks a table of cases: a fresh SoundController takes one damage, and the returned text must
 * contain the phrase of that case. Since the undamaged constant passes, a refusal can be put down
 * to that one change.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/ControllerConstantCheck.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"

using namespace gestalo;
using namespace gestalo::blobtest;

namespace
{
// Sizes the table to n slots, puts a new record in each and returns the first, so a caller adding
// a single record can fill it in the same statement. n must be at least 1, because slot 0 is read
// at the end.
template <class R> R* AddRecord(OffsetPtr<OffsetPtr<R>>& table, uint32_t& count, uint32_t n, memory::RuntimeBaseAllocator& allocator)
{
    BlobArrayResize8(table, count, allocator, n);
    for (uint32_t i = 0; i < n; ++i)
        table[i].Set(NewBlobRecord<R>(allocator));
    return table[0].Get();
}

// A sound controller of two clips: one float parameter, one layer on one
// state machine of two states; state 0 goes to state 1 when the parameter is
// above 0.5, state 1 plays a one-dimensional blend of both clips, any state
// goes to the entry selector, which leads to state 0; a polar blend tree
// rides along on state 0 (no synchronized layer plays it).
struct SoundController
{
    CountingAllocator allocator;
    ControllerConstant constant;

    SoundController()
    {
        // The parameter has ID 5 and is the first float, index 0. The condition and the blend tree
        // roots below refer to it by that ID, not by its position.
        constant.m_Values.Set(MakeConstant(allocator, {{5, kFloatValue, 0}}));
        // Derived from the parameter list so that the counts per kind agree; setting m_FloatCount
        // to 0 afterwards is one of the refused damages.
        constant.m_DefaultValues.Set(CreateValueArray(constant.m_Values.Get(), allocator));
        AddRecord(constant.m_LayerArray, constant.m_LayerCount, 1, allocator);
        StateMachineConstant& machine = *AddRecord(constant.m_StateMachineArray, constant.m_StateMachineCount, 1, allocator);
        // This count sets two limits: a state needs at least this many blend tree indices, here 1,
        // and the synchronized index of a layer must stay below it.
        machine.m_SynchronizedLayerCount = 1;
        AddRecord(machine.m_StateConstantArray, machine.m_StateCount, 2, allocator);
        for (uint32_t s = 0; s < 2; ++s)
        {
            StateConstant& state = *machine.m_StateConstantArray[s];
            BlobArrayResize4(state.m_BlendTreeConstantIndexArray, state.m_BlendTreeConstantIndexCount, allocator, 1);
            // The entry picks a tree from the state's own array, and -1 means that no tree is
            // played. State 0 gets -1, state 1 gets its tree 0.
            state.m_BlendTreeConstantIndexArray[0] = s == 0 ? -1 : 0;
        }
        StateConstant& first = *machine.m_StateConstantArray[0];
        TransitionConstant& toSecond = *AddRecord(first.m_TransitionConstantArray, first.m_TransitionCount, 1, allocator);
        toSecond.m_DestinationState = 1;
        ConditionConstant& above = *AddRecord(toSecond.m_ConditionConstantArray, toSecond.m_ConditionCount, 1, allocator);
        above.m_ConditionMode = 3;
        above.m_EventID = 5;
        above.m_EventThreshold = 0.5f;
        // Though the index -1 leaves this tree unplayed, its data is still checked: two of the
        // damages below hit it and expect a refusal.
        AddBlendTree(first, 2);

        AddBlendTree(*machine.m_StateConstantArray[1], 0);
        // Destinations from kSelectorStateBase upwards name selectors, so base + 0 is the selector
        // added next and base + 1 would already be outside.
        AddRecord(machine.m_AnyStateTransitionConstantArray, machine.m_AnyStateTransitionCount, 1, allocator)->m_DestinationState =
            kSelectorStateBase;
        SelectorStateConstant& selector = *AddRecord(machine.m_SelectorStateConstantArray, machine.m_SelectorStateCount, 1, allocator);
        selector.m_IsEntry = true;
        AddRecord(selector.m_TransitionConstantArray, selector.m_TransitionCount, 1, allocator)->m_Destination = 0;
    }

    // A root blending two leaves (clips 0 and 1) by the given type.
    void AddBlendTree(StateConstant& state, uint32_t blendType)
    {
        BlendTreeConstant& tree = *AddRecord(state.m_BlendTreeConstantArray, state.m_BlendTreeCount, 1, allocator);
        // Node 0 is the root and its children are nodes 1 and 2. A child index must be greater
        // than that of its parent: child 0 on node 0 is refused, as is child 3 of three nodes.
        BlendTreeNodeConstant& root = *AddRecord(tree.m_NodeArray, tree.m_NodeCount, 3, allocator);
        root.m_BlendType = blendType;
        root.m_BlendEventID = 5;
        BlobArrayResize4(root.m_ChildIndices, root.m_ChildCount, allocator, 2);
        root.m_ChildIndices[0] = 1;
        root.m_ChildIndices[1] = 2;
        // Both clip IDs must lie below the clip count handed to the check, which is 2 in these
        // tests.
        tree.m_NodeArray[1]->m_ClipID = 0;
        tree.m_NodeArray[2]->m_ClipID = 1;
        if (blendType == 0)
        {
            root.m_Blend1dData.Set(NewBlobRecord<Blend1dDataConstant>(allocator));
            BlobArrayResize4(root.m_Blend1dData->m_ChildThresholdArray, root.m_Blend1dData->m_ChildCount, allocator, 2);
            root.m_Blend1dData->m_ChildThresholdArray[1] = 1.0f;
            return;
        }
        Blend2dDataConstant& plane = *NewBlobRecord<Blend2dDataConstant>(allocator);
        BlobArrayResize(plane.m_ChildPositionArray, plane.m_ChildPositionCount, allocator, 2);
        BlobArrayResize4(plane.m_ChildMagnitudeArray, plane.m_ChildMagnitudeCount, allocator, 2);
        // Pair data holds an entry for each ordered pair of children, so two children need 2 * 2 =
        // 4, whereas positions, magnitudes and neighbour lists need 2.
        BlobArrayResize(plane.m_ChildPairVectorArray, plane.m_ChildPairVectorCount, allocator, 4);
        BlobArrayResize4(plane.m_ChildPairAvgMagInvArray, plane.m_ChildPairAvgMagInvCount, allocator, 4);
        BlobArrayResize(plane.m_ChildNeighborListArray, plane.m_ChildNeighborListCount, allocator, 2);
        for (uint32_t i = 0; i < 2; ++i)
        {
            MotionNeighborList& list = plane.m_ChildNeighborListArray[i];
            BlobArrayResize4(list.m_NeighborArray, list.m_Count, allocator, 1);
            // Each child has the other as its neighbour: 1 - 0 = 1 and 1 - 1 = 0.
            list.m_NeighborArray[0] = 1 - i;
        }
        root.m_Blend2dData.Set(&plane);
    }

    StateMachineConstant& Machine() { return *constant.m_StateMachineArray[0]; }
    // Reaches into tree 0 of the state, so Node(0, n) belongs to the polar tree and Node(1, n) to
    // the one-dimensional one.
    BlendTreeNodeConstant& Node(uint32_t state, uint32_t node)
    {
        return *Machine().m_StateConstantArray[state]->m_BlendTreeConstantArray[0]->m_NodeArray[node];
    }
};
} // namespace

TEST(ControllerConstantCheck, SoundConstantsPass)
{
    SoundController controller;
    EXPECT_EQ(CheckControllerConstant(controller.constant, 2), nullptr);

    CountingAllocator allocator;
    ControllerConstant empty;
    // An empty controller still carries a parameter list and default values; a list without its
    // defaults is refused in the test below.
    empty.m_Values.Set(NewBlobRecord<ValueArrayConstant>(allocator));
    empty.m_DefaultValues.Set(NewBlobRecord<ValueArray>(allocator));
    EXPECT_EQ(CheckControllerConstant(empty, 0), nullptr) << "no layers, no state machines";
}

TEST(ControllerConstantCheck, DamagedConstantsAreRefusedWithTheirReason)
{
    struct Case
    {
        const char* what;
        std::function<void(SoundController&)> damage;
        // A fragment of the expected message, so the rest of the wording may change without
        // touching the table.
        const char* reason;
    };
    // Many damages sit exactly one past the end, such as state 2 of states 0 and 1, which catches
    // a check that compares with the wrong bound. The cases for arrays that are too short lower
    // only the stored count and leave the elements in place: 2 pair vectors for two children fall
    // short of 4.
    const std::vector<Case> cases = {
        {"destination beyond the states",
         [](SoundController& c) { c.Machine().m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_DestinationState = 2; },
         "destination is outside"},
        {"selector destination beyond the selectors",
         [](SoundController& c) { c.Machine().m_AnyStateTransitionConstantArray[0]->m_DestinationState = kSelectorStateBase + 1; },
         "destination is outside"},
        {"selector transition beyond the states",
         [](SoundController& c) { c.Machine().m_SelectorStateConstantArray[0]->m_TransitionConstantArray[0]->m_Destination = 7; },
         "selector transition whose destination"},
        {"blend child beyond the nodes", [](SoundController& c) { c.Node(1, 0).m_ChildIndices[1] = 3; }, "blend child"},
        {"blend child before its node", [](SoundController& c) { c.Node(1, 0).m_ChildIndices[0] = 0; }, "blend child"},
        {"state machine beyond the array", [](SoundController& c) { c.constant.m_LayerArray[0]->m_StateMachineIndex = 1; },
         "state machine is outside"},
        {"synchronized layer beyond the count",
         [](SoundController& c) { c.constant.m_LayerArray[0]->m_StateMachineSynchronizedLayerIndex = 1; }, "synchronized layer index"},
        {"thresholds shorter than the children", [](SoundController& c) { c.Node(1, 0).m_Blend1dData->m_ChildCount = 1; },
         "an entry per child"},
        {"pair vectors shorter than the pairs", [](SoundController& c) { c.Node(0, 0).m_Blend2dData->m_ChildPairVectorCount = 2; },
         "an entry per child"},
        {"neighbour beyond the children",
         [](SoundController& c) { c.Node(0, 0).m_Blend2dData->m_ChildNeighborListArray[1].m_NeighborArray[0] = 2; }, "neighbour"},
        {"default state beyond the states", [](SoundController& c) { c.Machine().m_DefaultState = 2; }, "default state"},
        {"blend tree index beyond the trees",
         [](SoundController& c) { c.Machine().m_StateConstantArray[1]->m_BlendTreeConstantIndexArray[0] = 1; }, "blend tree index"},
        {"fewer blend tree indices than layers",
         [](SoundController& c) { c.Machine().m_StateConstantArray[1]->m_BlendTreeConstantIndexCount = 0; }, "fewer blend tree indices"},
        {"leaf clip beyond the clips", [](SoundController& c) { c.Node(1, 2).m_ClipID = 2; }, "clip is outside"},
        {"parameter index beyond its kind", [](SoundController& c) { c.constant.m_Values->m_ValueArray[0].m_Index = 1; },
         "parameter whose index"},
        {"defaults laid out otherwise", [](SoundController& c) { c.constant.m_DefaultValues->m_FloatCount = 0; }, "default values"},
        {"no default values", [](SoundController& c) { c.constant.m_DefaultValues.Set(nullptr); }, "without their default values"},
        {"a missing state", [](SoundController& c) { c.Machine().m_StateConstantArray[1].Set(nullptr); }, "missing state"},
    };
    for (const Case& c : cases)
    {
        // Built anew for each case, so that damages don't add up and hide one another.
        SoundController controller;
        c.damage(controller);
        const char* error = CheckControllerConstant(controller.constant, 2);
        // Has to stop here on nullptr, since building a std::string from a null pointer is
        // undefined. It leaves the whole test, so later cases don't run after such a failure.
        ASSERT_NE(error, nullptr) << c.what;
        EXPECT_NE(std::string(error).find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}
