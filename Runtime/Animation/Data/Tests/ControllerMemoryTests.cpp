/*
 * Covers the run-time records made from a ControllerConstant: its memory, play state, workspace
 * and clip bindings. MakeController supplies the constant; a test creates a record from it,
 * compares the starting values and hands the record back to the matching destroy function with the
 * same allocator. CountingAllocator tallies allocations and deallocations, which lets the tests
 * prove that owned blocks are released and borrowed ones are not. Empty input matters as well:
 * zero counts give a valid record whose arrays are null. One test moves the memory as a flat image
 * to another address and reads it there.
 */
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/ControllerMemory.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"

using namespace gestalo;
using namespace gestalo::blobtest;

namespace
{
// Two layers (weights 0.25 and 0.75) over two state machines (default states
// 2 and 1, one and two motion sets), a float, an int and a bool parameter.
ControllerConstant* MakeController(CountingAllocator& allocator)
{
    ControllerConstant* controller = NewBlobRecord<ControllerConstant>(allocator);
    BlobArrayResize8(controller->m_LayerArray, controller->m_LayerCount, allocator, 2);
    for (uint32_t i = 0; i < 2; ++i)
    {
        controller->m_LayerArray[i].Set(NewBlobRecord<LayerConstant>(allocator));
        controller->m_LayerArray[i]->m_StateMachineIndex = i;
        // 0.25 for layer 0 and 0.25 + 0.5 = 0.75 for layer 1; both are exact in binary, so the
        // tests may compare with ==.
        controller->m_LayerArray[i]->m_DefaultWeight = 0.25f + 0.5f * static_cast<float>(i);
    }
    BlobArrayResize8(controller->m_StateMachineArray, controller->m_StateMachineCount, allocator, 2);
    for (uint32_t i = 0; i < 2; ++i)
    {
        controller->m_StateMachineArray[i].Set(NewBlobRecord<StateMachineConstant>(allocator));
        // Gives 2 and then 1. The helper adds no states, so these are bare numbers that the new
        // memory takes over as they stand. Differing values per machine reveal a mix-up of the
        // two.
        controller->m_StateMachineArray[i]->m_DefaultState = 2 - i;
        controller->m_StateMachineArray[i]->m_SynchronizedLayerCount = 1 + i;
    }
    // The third number counts within a kind, so the first float, the first int and the first bool
    // all have index 0.
    controller->m_Values.Set(MakeConstant(allocator, {{10, kFloatValue, 0}, {11, kIntValue, 0}, {12, kBoolValue, 0}}));
    controller->m_DefaultValues.Set(CreateValueArray(controller->m_Values.Get(), allocator));
    controller->m_DefaultValues->m_FloatValues[0] = 1.5f;
    controller->m_DefaultValues->m_IntValues[0] = 7;
    controller->m_DefaultValues->m_BoolValues[0] = true;
    return controller;
}
} // namespace

TEST(ControllerMemory, StartsFromTheConstantsDefaults)
{
    CountingAllocator allocator;
    ControllerConstant* controller = MakeController(allocator);
    ControllerMemory* memory = CreateControllerMemory(*controller, allocator);
    ASSERT_NE(memory, nullptr);
    ASSERT_EQ(memory->m_StateMachineCount, 2u);
    ASSERT_EQ(memory->m_LayerCount, 2u);
    EXPECT_EQ(memory->m_LayerWeights[0], 0.25f);
    EXPECT_EQ(memory->m_LayerWeights[1], 0.75f);
    EXPECT_EQ(memory->m_Values->m_FloatValues[0], 1.5f);
    EXPECT_EQ(memory->m_Values->m_IntValues[0], 7);
    EXPECT_TRUE(memory->m_Values->m_BoolValues[0]);
    EXPECT_EQ(memory->m_FirstEval, 0u);
    EXPECT_FALSE(memory->m_FromRecording);

    const StateMachineMemory& second = *memory->m_StateMachineMemory[1];
    // A state machine starts in its default state, and the length of its automatic weights follows
    // its synchronized layer count.
    EXPECT_EQ(memory->m_StateMachineMemory[0]->m_CurrentStateIndex, 2u);
    EXPECT_EQ(second.m_CurrentStateIndex, 1u);
    ASSERT_EQ(second.m_SynchronizedLayerCount, 2u);
    EXPECT_EQ(second.m_SynchronizedLayerAutoWeightArray[1], 0.0f);
    // -1 marks that no transition and no source state is set. The next state starts at 0, which is
    // also a valid index, so it says nothing by itself while m_InTransition is false.
    EXPECT_EQ(second.m_TransitionIndex, -1);
    EXPECT_EQ(second.m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(second.m_TransitionType, 1u);
    EXPECT_EQ(second.m_NextStateIndex, 0u);
    EXPECT_FALSE(second.m_InTransition || second.m_PendingRequest || second.m_SwapPending || second.m_RebuildMotions);

    // Taken just before the destroy, so that earlier deallocations don't count. The 8 blocks are 2
    // * 2 for the state machines and their weights, plus 4 single ones; the values count as one
    // block although they hold three kinds.
    const size_t before = allocator.deallocations;
    DestroyControllerMemory(memory, allocator);
    // Two state machines with their weight arrays, values, weights, slots, record.
    EXPECT_EQ(allocator.deallocations - before, 8u);
}

TEST(ControllerMemory, WithoutStateMachinesOrLayersTheArraysAreNull)
{
    CountingAllocator allocator;
    ControllerConstant empty;
    ControllerMemory* memory = CreateControllerMemory(empty, allocator);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->m_StateMachineCount, 0u);
    EXPECT_TRUE(memory->m_StateMachineMemory.IsNull());
    EXPECT_EQ(memory->m_LayerCount, 0u);
    EXPECT_TRUE(memory->m_LayerWeights.IsNull());
    // Unlike the arrays, the values are present even with no parameters, so code may read their
    // counts without testing the pointer.
    ASSERT_FALSE(memory->m_Values.IsNull());
    EXPECT_EQ(memory->m_Values->m_FloatCount, 0u);
    DestroyControllerMemory(memory, allocator);
}

TEST(ControllerMemory, ItsImageWorksUnchangedInAnotherBlock)
{
    CountingAllocator allocator;
    ControllerConstant* controller = MakeController(allocator);
    ControllerMemory* memory = CreateControllerMemory(*controller, allocator);
    ASSERT_NE(memory, nullptr);
    // From here on the memory is moved away from its defaults, so the copy can't pass by merely
    // looking freshly created.
    memory->m_FirstEval = 2;
    memory->m_LayerWeights[1] = 0.5f;
    memory->m_Values->m_FloatValues[0] = -3.0f;
    memory->m_Values->m_BoolValues[0] = false;
    StateMachineMemory& machine = *memory->m_StateMachineMemory[1];
    machine.m_SynchronizedLayerAutoWeightArray[1] = 0.4f;
    machine.m_NextStateIndex = 3;
    machine.m_TransitionIndex = 1;
    machine.m_TransitionTime = 0.6f;
    machine.m_InTransition = true;
    machine.m_RebuildMotions = true;

    dynamic_array<uint8_t> image(kMemTempAlloc);
    // Flattens the record with its nested arrays and state machines into one run of bytes, which
    // is why the image must be larger than ControllerMemory alone.
    WriteBlobImage(*memory, image, 8);
    ASSERT_GT(image.size(), sizeof(ControllerMemory));
    // Destroyed before the image is read, so the copy must not depend on the original blocks.
    DestroyControllerMemory(memory, allocator);

    // Placed at an 8-aligned address that is not 16-aligned.
    alignas(16) uint8_t block[2048];
    // Keeps the memcpy inside the block: with the offset of 8, at most 2040 bytes fit.
    ASSERT_LE(image.size() + 8, sizeof(block));
    // A plain byte copy with no pointer repair afterwards; links between the records have to hold
    // at any address with 8-byte alignment.
    std::memcpy(block + 8, image.data(), image.size());
    const ControllerMemory& copy = *reinterpret_cast<const ControllerMemory*>(block + 8);
    ASSERT_EQ(copy.m_StateMachineCount, 2u);
    EXPECT_EQ(copy.m_FirstEval, 2u);
    EXPECT_EQ(copy.m_LayerWeights[0], 0.25f);
    EXPECT_EQ(copy.m_LayerWeights[1], 0.5f);
    EXPECT_EQ(copy.m_Values->m_FloatValues[0], -3.0f);
    EXPECT_EQ(copy.m_Values->m_IntValues[0], 7);
    EXPECT_FALSE(copy.m_Values->m_BoolValues[0]);
    // State machine 0 and the int value were left alone and must still show the defaults 2 and 7.
    EXPECT_EQ(copy.m_StateMachineMemory[0]->m_CurrentStateIndex, 2u);
    const StateMachineMemory& copied = *copy.m_StateMachineMemory[1];
    // Nested records need the alignment too, not only the outermost one.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&copied) % 8, 0u);
    EXPECT_EQ(copied.m_SynchronizedLayerAutoWeightArray[1], 0.4f);
    EXPECT_EQ(copied.m_NextStateIndex, 3u);
    EXPECT_EQ(copied.m_TransitionIndex, 1);
    EXPECT_EQ(copied.m_TransitionTime, 0.6f);
    EXPECT_TRUE(copied.m_InTransition);
    EXPECT_TRUE(copied.m_RebuildMotions);
    EXPECT_FALSE(copied.m_SwapPending);
}

TEST(ControllerMemory, ThePlayStateHasSpeedOneAndAnEmptyRequestPerLayer)
{
    CountingAllocator allocator;
    ControllerConstant* controller = MakeController(allocator);
    ControllerPlayState* state = CreateControllerPlayState(*controller, allocator);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_Speed, 1.0f);
    ASSERT_EQ(state->m_LayerCount, 2u);
    // One request per layer. The last layer is looked at, so clearing just the first would not be
    // enough.
    EXPECT_EQ(state->m_Requests[1].m_StateID, 0u);
    EXPECT_FALSE(state->m_Requests[1].m_FixedDuration);
    DestroyControllerPlayState(state, allocator);

    ControllerConstant empty;
    state = CreateControllerPlayState(empty, allocator);
    ASSERT_NE(state, nullptr);
    // Without layers there is no request array at all, and the destroy function has to cope with
    // that.
    EXPECT_EQ(state->m_Requests, nullptr);
    DestroyControllerPlayState(state, allocator);
}

namespace
{
// A blend tree of a root with three leaf children (four nodes, three leaves).
BlendTreeConstant* MakeThreeLeafTree(CountingAllocator& allocator)
{
    BlendTreeConstant* tree = NewBlobRecord<BlendTreeConstant>(allocator);
    BlobArrayResize8(tree->m_NodeArray, tree->m_NodeCount, allocator, 4);
    for (uint32_t n = 0; n < 4; ++n)
    {
        tree->m_NodeArray[n].Set(NewBlobRecord<BlendTreeNodeConstant>(allocator));
        // The root plays no clip itself and gets kNone; the leaves get clips 1, 2 and 3.
        tree->m_NodeArray[n]->m_ClipID = n == 0 ? BlendTreeNodeConstant::kNone : n;
    }
    BlendTreeNodeConstant& root = *tree->m_NodeArray[0];
    BlobArrayResize4(root.m_ChildIndices, root.m_ChildCount, allocator, 3);
    for (uint32_t c = 0; c < 3; ++c)
        root.m_ChildIndices[c] = c + 1;
    return tree;
}
} // namespace

TEST(ControllerMemory, TheWorkspaceIsSizedForTheLargestTreeAndMotionSetCount)
{
    CountingAllocator allocator;
    ControllerConstant* controller = MakeController(allocator);
    // State 0 of the second state machine plays the tree in its second
    // motion set only.
    StateMachineConstant& machine = *controller->m_StateMachineArray[1];
    BlobArrayResize8(machine.m_StateConstantArray, machine.m_StateCount, allocator, 1);
    machine.m_StateConstantArray[0].Set(NewBlobRecord<StateConstant>(allocator));
    StateConstant& state = *machine.m_StateConstantArray[0];
    // Two entries, one for each motion set of this state machine, whose m_SynchronizedLayerCount
    // is 2.
    BlobArrayResize4(state.m_BlendTreeConstantIndexArray, state.m_BlendTreeConstantIndexCount, allocator, 2);
    // The first set plays nothing, so sizing by the first set alone would find no leaves and leave
    // the workspace too small.
    state.m_BlendTreeConstantIndexArray[0] = -1;
    state.m_BlendTreeConstantIndexArray[1] = 0;
    BlobArrayResize8(state.m_BlendTreeConstantArray, state.m_BlendTreeCount, allocator, 1);
    state.m_BlendTreeConstantArray[0].Set(MakeThreeLeafTree(allocator));

    // Blocks still held. The controller's own blocks are in this number and stay alive, so the
    // test compares against it at the end and not against zero.
    const size_t liveBefore = allocator.allocations - allocator.deallocations;
    ControllerWorkspace* workspace = CreateControllerWorkspace(*controller, allocator);
    ASSERT_NE(workspace, nullptr);
    ASSERT_EQ(workspace->m_StateMachineCount, 2u);
    // The larger of the motion set counts 1 and 2.
    EXPECT_EQ(workspace->m_TimingWeightCount, 2u);
    EXPECT_EQ(workspace->m_ConsumedTriggerCount, 1u) << "one boolean, no trigger";
    ASSERT_NE(workspace->m_ConsumedTriggers, nullptr);
    EXPECT_EQ(workspace->m_ConsumedTriggers[0], 0u);

    // The first state machine has no states and so no leaves, but it still gets a workspace.
    EXPECT_EQ(workspace->m_StateMachineWorkspaces[0]->m_MaxLeafCount, 0u);
    const StateMachineWorkspace& second = *workspace->m_StateMachineWorkspaces[1];
    // The tree has four nodes, three of them leaves. Outputs are sized by leaves (3) and node
    // workspaces by nodes (4), with one of each per motion set, hence a count of 2.
    EXPECT_EQ(second.m_MaxLeafCount, 3u);
    ASSERT_EQ(second.m_BlendWorkspaces->m_Count, 2u);
    EXPECT_EQ(second.m_BlendWorkspaces->m_Outputs[1]->capacity, 3u);
    EXPECT_EQ(second.m_BlendWorkspaces->m_Workspaces[0]->count, 4u);
    const StateMachineOutput& output = *workspace->m_StateMachineOutputs[1];
    EXPECT_EQ(output.m_CurrentStateEvent, 128u);
    EXPECT_EQ(output.m_NextStateEvent, 128u);
    EXPECT_EQ(output.m_InterruptedStateEvent, 128u);
    EXPECT_FALSE(output.m_IKOnFeet || output.m_NoMotion || output.m_Interrupted || output.m_TransitionCompleted);

    DestroyControllerWorkspace(workspace, allocator);
    EXPECT_EQ(allocator.allocations - allocator.deallocations, liveBefore) << "everything the workspace took is given back";
}

TEST(ControllerMemory, AControllerWithoutBooleansOrTriggersHasNoConsumedTriggerFlags)
{
    CountingAllocator allocator;
    ControllerConstant controller;
    // Floats and ints can't be consumed as triggers, so no flag array is made. There are no state
    // machines either, which leaves their array and the timing weights null.
    controller.m_Values.Set(MakeConstant(allocator, {{1, kFloatValue, 0}, {2, kIntValue, 0}}));
    ControllerWorkspace* workspace = CreateControllerWorkspace(controller, allocator);
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->m_ConsumedTriggers, nullptr);
    EXPECT_EQ(workspace->m_StateMachineWorkspaces, nullptr);
    EXPECT_EQ(workspace->m_TimingWeights, nullptr);
    DestroyControllerWorkspace(workspace, allocator);

    // With zero sets the arrays stay null although the other two sizes are 4.
    BlendWorkspaceSet* set = CreateBlendWorkspaceSet(0, 4, 4, allocator);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_Memories, nullptr);
    EXPECT_EQ(set->m_Outputs, nullptr);
    DestroyBlendWorkspaceSet(set, allocator);
}

TEST(ControllerMemory, ClipBindingsStartEmptyAndReleaseWhatTheyOwn)
{
    CountingAllocator allocator;
    ControllerClipBindings* bindings = AllocateControllerClipBindings(2, allocator);
    ASSERT_NE(bindings, nullptr);
    ASSERT_EQ(bindings->m_ClipCount, 2u);
    EXPECT_EQ(bindings->m_Entries[1].m_Clip, nullptr);
    EXPECT_EQ(bindings->m_Entries[1].m_CurveCount, 0u);
    EXPECT_EQ(bindings->m_Entries[1].m_Bindings.floatIndex, nullptr);
    EXPECT_EQ(bindings->m_Values, nullptr);
    // -1 means not found or not yet chosen, since 0 would be a valid index.
    EXPECT_EQ(bindings->m_GravityWeightIndex, -1);
    EXPECT_EQ(bindings->m_ClipSetMode, -1);
    EXPECT_EQ(bindings->m_HasRootMotion, 0u);

    // Two owned tables and the value constant with its entries; the lookup
    // table stays with its owner.
    alignas(8) static const uint8_t lookup[8] = {};
    // Room for two 16-bit entries. The table must come from the same allocator that the destroy
    // function gets, because that one releases it.
    bindings->m_Entries[0].m_Bindings.floatIndex = static_cast<int16_t*>(allocator.Allocate(4, 2));
    bindings->m_Entries[1].m_Bindings.intLookupFlag = static_cast<uint16_t*>(allocator.Allocate(4, 2));
    // Static storage that was never allocated here: the bindings only borrow it, and releasing it
    // would raise the count below from 6 to 7.
    bindings->m_Entries[1].m_Bindings.lookupTable = lookup;
    bindings->m_Values = MakeConstant(allocator, {{3, kFloatValue, 0}});
    const size_t before = allocator.deallocations;
    DestroyControllerClipBindings(bindings, allocator);
    EXPECT_EQ(allocator.deallocations - before, 6u) << "two tables, entries, constant and its values, record";
    // Nothing else was taken from this allocator, so the balance must return to zero.
    EXPECT_EQ(allocator.allocations - allocator.deallocations, 0u);

    bindings = AllocateControllerClipBindings(0, allocator);
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(bindings->m_Entries, nullptr);
    DestroyControllerClipBindings(bindings, allocator);
    // Destroying null is allowed and does nothing, so callers need no test of their own.
    DestroyControllerClipBindings(nullptr, allocator);
}
