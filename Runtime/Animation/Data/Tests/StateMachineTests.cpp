#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/StateMachine.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"

using namespace gestalo;
using namespace gestalo::blobtest;

namespace
{
// A record stored under the type name with only an unrelated field: every
// field of the record it is read into is absent.
template <const char* const* Name> struct StoredNothing
{
    // The name matches no field of the records read from this one, so the reader finds nothing to
    // fill in and the defaults remain.
    uint32_t m_Unrelated = 0;
    static const char* GetTypeString() { return *Name; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { BlobValue(transfer, m_Unrelated, "m_Unrelated"); }
    VELTO_BLOB_TRANSFERS()
};
// These are named constants because the template takes the address of the pointer, and a string
// literal cannot be a template argument.
constexpr const char* kStateName = "StateConstant";
constexpr const char* kConditionName = "ConditionConstant";

// A transition stored with conditions that have no fields of their own.
struct StoredTransition
{
    // The count has no transfer call of its own; it is handed to BlobArray together with the
    // array.
    uint32_t m_ConditionCount = 0;
    OffsetPtr<OffsetPtr<StoredNothing<&kConditionName>>> m_ConditionConstantArray;
    static const char* GetTypeString() { return "TransitionConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobArray(transfer, m_ConditionConstantArray, m_ConditionCount, "m_ConditionConstantArray");
    }
    VELTO_BLOB_TRANSFERS()
};

// A state as older versions stored it: its version, the path id under its old
// name, the cycle offset, the blend trees and the leaf lists.
struct StoredState
{
    // A member rather than a fixed number, so that one record type can be stored as version 1, 2
    // or 3.
    int m_Version = 2;
    uint32_t m_ID = 0;
    float m_CycleOffset = 0.0f;
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_LeafCount = 0;
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;

    static const char* GetTypeString() { return "StateConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, m_Version);
        BlobArray(transfer, m_BlendTreeConstantArray, m_BlendTreeCount, "m_BlendTreeConstantArray");
        BlobValue(transfer, m_ID, "m_ID");
        BlobValue(transfer, m_CycleOffset, "m_CycleOffset");
        BlobArray(transfer, m_LeafInfoArray, m_LeafCount, "m_LeafInfoArray");
    }
    VELTO_BLOB_TRANSFERS()
};

// Gives the words' bytes in the machine's own byte order, so expected data can be written as
// 32-bit values.
std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), std::data(words), bytes.size());
    return bytes;
}

// The tree describes the record that was stored, not R, and the type name passed is R's. A failed
// read is reported through EXPECT, since ASSERT cannot be used in a function that returns a value,
// and the record is returned even then.
template <class R> R* ReadStored(const std::vector<uint8_t>& bytes, const TypeTree& tree, memory::RuntimeBaseAllocator& allocator)
{
    R* read = NewBlobRecord<R>(allocator);
    EXPECT_TRUE(SafeReadBlob(bytes, tree, *read, allocator, kNoTransferFlags, R::GetTypeString()));
    return read;
}

// A state of version 2 with one blend tree whose two leaves play clips 7 and 5
// and one leaf list {[3, 7, 9], 10}.
StoredState MakeOlderState(int version, memory::RuntimeBaseAllocator& allocator)
{
    StoredState state;
    state.m_Version = version;
    BlobArrayResize8(state.m_BlendTreeConstantArray, state.m_BlendTreeCount, allocator, 1);
    BlendTreeConstant* tree = NewBlobRecord<BlendTreeConstant>(allocator);
    BlobArrayResize8(tree->m_NodeArray, tree->m_NodeCount, allocator, 2);
    for (uint32_t n = 0; n < 2; ++n)
        tree->m_NodeArray[n].Set(NewBlobRecord<BlendTreeNodeConstant>(allocator));
    tree->m_NodeArray[0]->m_ClipID = 7;
    tree->m_NodeArray[1]->m_ClipID = 5;
    state.m_BlendTreeConstantArray[0].Set(tree);
    // The leaf list gives clip 7 the new id 11: it stands at index 1 of [3, 7, 9], and the offset
    // of 10 is added. Clip 5 is not listed, which tests the case without a match.
    BlobArrayResize(state.m_LeafInfoArray, state.m_LeafCount, allocator, 1);
    LeafInfoConstant& leaves = state.m_LeafInfoArray[0];
    BlobArrayResize4(leaves.m_IDArray, leaves.m_Count, allocator, 3);
    leaves.m_IDArray[0] = 3;
    leaves.m_IDArray[1] = 7;
    leaves.m_IDArray[2] = 9;
    leaves.m_IndexOffset = 10;
    return state;
}
} // namespace

// The expected values are those a newly created record has before reading. Several are not zero,
// such as a speed of 1 and an exit time of 0.9, so a reader that cleared absent fields would fail
// here.
TEST(StateMachine, FieldsAbsentFromStoredDataKeepTheirDefaults)
{
    RegisterAnimationFieldRenames();
    CountingAllocator allocator;
    StoredNothing<&kStateName> state;
    TypeTree tree;
    BuildBlobTree(state, tree);
    const StateConstant* read = ReadStored<StateConstant>(WriteBlobBinary(state, &allocator), tree, allocator);
    EXPECT_EQ(read->m_Speed, 1.0f);
    EXPECT_TRUE(read->m_WriteDefaultValues);
    EXPECT_TRUE(read->m_IKOnFeet);
    EXPECT_FALSE(read->m_Loop);

    StoredTransition transition;
    // No record is set into this element, yet the read below expects a condition in its place,
    // filled with defaults.
    BlobArrayResize8(transition.m_ConditionConstantArray, transition.m_ConditionCount, allocator, 1);
    BuildBlobTree(transition, tree);
    const TransitionConstant* readTransition = ReadStored<TransitionConstant>(WriteBlobBinary(transition, &allocator), tree, allocator);
    EXPECT_EQ(readTransition->m_ExitTime, 0.9f);
    EXPECT_TRUE(readTransition->m_OrderedInterruption);
    EXPECT_FALSE(readTransition->m_CanTransitionToSelf);
    ASSERT_EQ(readTransition->m_ConditionCount, 1u);
    const ConditionConstant& condition = *readTransition->m_ConditionConstantArray[0];
    EXPECT_EQ(condition.m_ConditionMode, 1u);
    EXPECT_EQ(condition.m_EventID, 0u);
    EXPECT_EQ(condition.m_EventThreshold, 0.0f);
    EXPECT_EQ(condition.m_ExitTime, 0.0f);
}

// Two upgrades with different limits are told apart. Version 1 loses its cycle offset, while
// versions 2 and 3 keep 0.25. Versions 1 and 2 have their clips remapped through the leaf list, so
// 7 becomes 11, while version 3 keeps 7 because its ids are taken as they are.
TEST(StateMachine, OlderStatesLoseTheirCycleOffsetAndRemapTheirLeafClips)
{
    RegisterAnimationFieldRenames();
    struct Case
    {
        int version;
        float cycleOffset;
        uint32_t firstClip;
    } cases[] = {{1, 0.0f, 11}, {2, 0.25f, 11}, {3, 0.25f, 7}};
    for (const Case& c : cases)
    {
        CountingAllocator allocator;
        StoredState stored = MakeOlderState(c.version, allocator);
        stored.m_ID = 77;
        stored.m_CycleOffset = 0.25f;
        TypeTree tree;
        BuildBlobTree(stored, tree);
        const StateConstant* read = ReadStored<StateConstant>(WriteBlobBinary(stored, &allocator), tree, allocator);
        EXPECT_EQ(read->m_CycleOffset, c.cycleOffset) << c.version;
        EXPECT_EQ(read->m_PathID, 77u) << "stored as m_ID";
        ASSERT_EQ(read->m_BlendTreeCount, 1u);
        const BlendTreeConstant& blendTree = *read->m_BlendTreeConstantArray[0];
        EXPECT_EQ(blendTree.m_NodeArray[0]->m_ClipID, c.firstClip) << c.version;
        EXPECT_EQ(blendTree.m_NodeArray[1]->m_ClipID, 5u) << "in no leaf list";
    }
}

// A flag takes one byte, and zero bytes fill up to the next multiple of four. A single set flag is
// therefore stored as 01 00 00 00, which reads as the word 1 on a little-endian machine. Adding,
// removing or reordering a field changes these bytes and breaks data already stored.
TEST(StateMachine, TheBinaryFormsPadAfterTheirFlags)
{
    CountingAllocator allocator;
    TransitionConstant transition;
    transition.m_DestinationState = 30001;
    transition.m_ExitTime = 0.5f;
    transition.m_HasExitTime = true;
    transition.m_InterruptionSource = 3;
    EXPECT_EQ(WriteBlobBinary(transition, &allocator), Bytes({0, 30001, 0, 0, 0, 0, 0, FloatBits(0.5f), 0x00000001u, 3, 0x00000001u}))
        << "no conditions, then the destination";

    SelectorStateConstant selector;
    selector.m_FullPathID = 9;
    selector.m_IsEntry = true;
    EXPECT_EQ(WriteBlobBinary(selector, &allocator), Bytes({0, 9, 1}));

    StateConstant state;
    const std::vector<uint8_t> stateBytes = WriteBlobBinary(state, &allocator);
    // The size must be asserted first, because the next check steps back four bytes from the end.
    // Those bytes are flags, two of them set by default.
    ASSERT_EQ(stateBytes.size(), 4u * 3 + 32 + 8 + 4);
    EXPECT_EQ(std::vector<uint8_t>(stateBytes.end() - 4, stateBytes.end()), (std::vector<uint8_t>{1, 1, 0, 0}));
}

// The machine fills one of each nested record, down to a condition inside a transition inside a
// state, so the readers have to follow pointers at several depths. State 0 keeps its defaults and
// state 1 carries the values that are checked.
TEST(StateMachine, StateMachinesRoundTripThroughEveryReaderAndTheirImage)
{
    CountingAllocator allocator;
    StateMachineConstant machine;
    machine.m_DefaultState = 1;
    machine.m_SynchronizedLayerCount = 2;
    BlobArrayResize8(machine.m_StateConstantArray, machine.m_StateCount, allocator, 2);
    for (uint32_t i = 0; i < 2; ++i)
        machine.m_StateConstantArray[i].Set(NewBlobRecord<StateConstant>(allocator));
    StateConstant& state = *machine.m_StateConstantArray[1];
    state.m_NameID = 1234;
    state.m_Loop = true;
    BlobArrayResize4(state.m_BlendTreeConstantIndexArray, state.m_BlendTreeConstantIndexCount, allocator, 2);
    state.m_BlendTreeConstantIndexArray[0] = -1;
    BlobArrayResize8(state.m_TransitionConstantArray, state.m_TransitionCount, allocator, 1);
    TransitionConstant* transition = NewBlobRecord<TransitionConstant>(allocator);
    BlobArrayResize8(transition->m_ConditionConstantArray, transition->m_ConditionCount, allocator, 1);
    transition->m_ConditionConstantArray[0].Set(NewBlobRecord<ConditionConstant>(allocator));
    transition->m_ConditionConstantArray[0]->m_ConditionMode = 3;
    transition->m_ConditionConstantArray[0]->m_EventThreshold = 0.5f;
    transition->m_DestinationState = 0;
    state.m_TransitionConstantArray[0].Set(transition);
    BlobArrayResize8(machine.m_SelectorStateConstantArray, machine.m_SelectorStateCount, allocator, 1);
    SelectorStateConstant* selector = NewBlobRecord<SelectorStateConstant>(allocator);
    selector->m_IsEntry = true;
    BlobArrayResize8(selector->m_TransitionConstantArray, selector->m_TransitionCount, allocator, 1);
    selector->m_TransitionConstantArray[0].Set(NewBlobRecord<SelectorTransitionConstant>(allocator));
    selector->m_TransitionConstantArray[0]->m_Destination = 1;
    machine.m_SelectorStateConstantArray[0].Set(selector);

    const std::vector<uint8_t> bytes = WriteBlobBinary(machine, &allocator);
    TypeTree tree;
    BuildBlobTree(machine, tree);
    // The path goes through the array and its element to the record the element points at. Its
    // version must be 3, the first one whose states are read without an upgrade.
    EXPECT_EQ(Child(Child(Child(Child(tree.Root(), "m_StateConstantArray"), "Array"), "data"), "data").GetNode().m_Version, 3);
    for (bool typeConverting : {false, true})
    {
        // A separate allocator holds what is read, apart from the records of the original machine.
        CountingAllocator readAllocator;
        StateMachineConstant read;
        ASSERT_TRUE(typeConverting ? SafeReadBlob(bytes, tree, read, readAllocator) : ReadBlobBinary(bytes, read, readAllocator));
        ASSERT_EQ(read.m_StateCount, 2u);
        const StateConstant& readState = *read.m_StateConstantArray[1];
        EXPECT_EQ(readState.m_NameID, 1234u);
        EXPECT_EQ(readState.m_BlendTreeConstantIndexArray[0], -1);
        EXPECT_EQ(readState.m_TransitionConstantArray[0]->m_ConditionConstantArray[0]->m_EventThreshold, 0.5f);
        EXPECT_TRUE(read.m_SelectorStateConstantArray[0]->m_IsEntry);
        EXPECT_EQ(read.m_SelectorStateConstantArray[0]->m_TransitionConstantArray[0]->m_Destination, 1u);
        // Writing the result again and comparing the bytes covers the stored fields that are not
        // checked one by one above.
        EXPECT_EQ(WriteBlobBinary(read, &readAllocator), bytes) << typeConverting;
        size_t size = 0;
        StateMachineConstant* copy = CopyBlob(read, readAllocator, size);
        EXPECT_EQ(WriteBlobBinary(*copy, &readAllocator), bytes);
    }
}
