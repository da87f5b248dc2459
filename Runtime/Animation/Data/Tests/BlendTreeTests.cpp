/*
 * Checks how blend trees are stored and read back, including data from an older layout. Trees are
 * built in memory, written to bytes, and read again either directly or with the help of a type
 * tree that describes the stored layout. StoredNode plays the part of older data: it writes under
 * the current node's type name but with its own version and fields, so the type-converting reader
 * has to reconcile the two. The helpers turn arrays and bytes into vectors that can be compared at
 * once.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/BlendTree.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"

using namespace gestalo;
using namespace gestalo::blobtest;

namespace
{
// A node as older data stored it: the given version, its blend type, the
// thresholds at node level and, optionally, its own one-dimensional data.
struct StoredNode
{
    // Version and m_WithData shape the layout and are not stored as fields. Both must be set
    // before the type tree is built and the bytes are written, since the two have to describe the
    // same layout.
    int m_Version = 1;
    bool m_WithData = false;
    uint32_t m_BlendType = 0;
    uint32_t m_ThresholdCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;

    // The stored tree carries the name of the real node type, so the reader sees an older form of
    // that type and not a foreign one.
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, m_Version);
        BlobValue(transfer, m_BlendType, "m_BlendType");
        // Leaving the field out removes it from the tree as well as from the bytes, which is how
        // version 1 data without its own one-dimensional record is imitated.
        if (m_WithData)
            BlobPtr(transfer, m_Blend1dData, "m_Blend1dData");
        BlobArray(transfer, m_ChildThresholdArray, m_ThresholdCount, "m_ChildThresholdArray");
    }
    VELTO_BLOB_TRANSFERS()
};

// The resize sets count along with the storage, so the loop that follows runs over the new size.
void SetFloats(OffsetPtr<float>& data, uint32_t& count, memory::RuntimeBaseAllocator& allocator, const std::vector<float>& values)
{
    BlobArrayResize4(data, count, allocator, static_cast<uint32_t>(values.size()));
    for (uint32_t i = 0; i < count; ++i)
        data[i] = values[i];
}

std::vector<float> Floats(const OffsetPtr<float>& data, uint32_t count)
{
    // An empty array may have no storage behind it, so no pointer range is formed for a count of
    // 0.
    return count == 0 ? std::vector<float>() : std::vector<float>(data.Get(), data.Get() + count);
}

std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes)
{
    // Views the image as whole 32-bit words in the machine's byte order. Bytes left over after the
    // last full word would be dropped, and copying avoids reading a byte buffer through a wider
    // pointer.
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

} // namespace

// Pins the binary layout word by word. A binary reader has no description of the fields to go by,
// so a change in order, padding or default would make existing bytes unreadable, and this
// comparison would fail.
TEST(BlendTree, ALeafWritesEveryDataRecordEmptyThenItsClip)
{
    CountingAllocator allocator;
    BlendTreeNodeConstant* leaf = NewBlobRecord<BlendTreeNodeConstant>(allocator);
    leaf->m_ClipID = 5;
    leaf->m_Duration = 2.0f;
    leaf->m_CycleOffset = 0.25f;
    leaf->m_Mirror = true;
    // The leaf has none of its three data records at this point. The write gets an allocator,
    // creates them and stores them empty, so the layout is the same whether or not a node uses
    // them.
    const std::vector<uint8_t> bytes = WriteBlobBinary(*leaf, &allocator);
    // Type, the two parameters (none), no children, no thresholds, the five
    // two-dimensional arrays, no direct parameters and the flag with its
    // padding, then the clip, the two floats and the mirror flag padded.
    EXPECT_EQ(Words(bytes),
              (std::vector<uint32_t>{0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, FloatBits(2.0f), FloatBits(0.25f), 1}));
    // The write attached the three data records it wrote.
    EXPECT_FALSE(leaf->m_Blend1dData.IsNull() || leaf->m_Blend2dData.IsNull() || leaf->m_BlendDirectData.IsNull());
}

// Runs one tree through both readers and then through a blob copy. The tree nests deeply on
// purpose: node array, node, two-dimensional data, neighbour list, neighbour array, so each level
// of pointer has to be resolved for the innermost value to arrive.
TEST(BlendTree, TreesRoundTripThroughEveryReaderAndTheirImage)
{
    CountingAllocator allocator;
    BlendTreeConstant tree;
    BlobArrayResize8(tree.m_NodeArray, tree.m_NodeCount, allocator, 2);
    BlendTreeNodeConstant* root = NewBlobRecord<BlendTreeNodeConstant>(allocator);
    root->m_BlendType = 2;
    root->m_BlendEventID = 11;
    root->m_BlendEventYID = 12;
    BlobArrayResize4(root->m_ChildIndices, root->m_ChildCount, allocator, 1);
    root->m_ChildIndices[0] = 1;
    Blend2dDataConstant* plane = NewBlobRecord<Blend2dDataConstant>(allocator);
    BlobArrayResize(plane->m_ChildPositionArray, plane->m_ChildPositionCount, allocator, 1);
    plane->m_ChildPositionArray[0] = {0.5f, -1.5f};
    BlobArrayResize(plane->m_ChildNeighborListArray, plane->m_ChildNeighborListCount, allocator, 1);
    BlobArrayResize4(plane->m_ChildNeighborListArray[0].m_NeighborArray, plane->m_ChildNeighborListArray[0].m_Count, allocator, 2);
    // The second entry is set and not the first, so the check also depends on the element offset
    // within the innermost array.
    plane->m_ChildNeighborListArray[0].m_NeighborArray[1] = 7;
    root->m_Blend2dData.Set(plane);
    tree.m_NodeArray[0].Set(root);
    // The second node stays a plain leaf, so the image mixes a node that has data of its own with
    // one whose records are all created by the write.
    tree.m_NodeArray[1].Set(NewBlobRecord<BlendTreeNodeConstant>(allocator));
    tree.m_NodeArray[1]->m_ClipID = 3;

    const std::vector<uint8_t> bytes = WriteBlobBinary(tree, &allocator);
    TypeTree stored;
    BuildBlobTree(tree, stored);
    // The first pass reads the bytes directly, the second matches them against the stored type
    // tree. As the layout is current, both must give the same result.
    for (bool typeConverting : {false, true})
    {
        CountingAllocator readAllocator;
        BlendTreeConstant read;
        ASSERT_TRUE(typeConverting ? SafeReadBlob(bytes, stored, read, readAllocator) : ReadBlobBinary(bytes, read, readAllocator));
        ASSERT_EQ(read.m_NodeCount, 2u);
        const BlendTreeNodeConstant& node = *read.m_NodeArray[0];
        EXPECT_EQ(node.m_BlendType, 2u);
        EXPECT_EQ(node.m_BlendEventYID, 12u);
        ASSERT_EQ(node.m_ChildCount, 1u);
        EXPECT_EQ(node.m_ChildIndices[0], 1u);
        EXPECT_EQ(node.m_Blend2dData->m_ChildPositionArray[0].y, -1.5f);
        EXPECT_EQ(node.m_Blend2dData->m_ChildNeighborListArray[0].m_NeighborArray[1], 7u);
        EXPECT_EQ(read.m_NodeArray[1]->m_ClipID, 3u);
        // Writing the result again has to reproduce the input byte for byte, which also covers the
        // fields not checked one by one above.
        EXPECT_EQ(WriteBlobBinary(read, &readAllocator), bytes) << typeConverting;

        size_t size = 0;
        // The copy is a separate image of the tree, so its pointers have to lead to its own nested
        // data. Reading the innermost value and writing it out once more tests that.
        BlendTreeConstant* copy = CopyBlob(read, readAllocator, size);
        EXPECT_EQ(copy->m_NodeArray[0]->m_Blend2dData->m_ChildNeighborListArray[0].m_NeighborArray[1], 7u);
        EXPECT_EQ(WriteBlobBinary(*copy, &readAllocator), bytes);
    }
}

// In version 1 the thresholds sat on the node itself. Reading such data has to create the
// one-dimensional record and move them into it, or the node would lose its thresholds.
TEST(BlendTree, VersionOneNodesTakeTheirNodeLevelThresholds)
{
    CountingAllocator allocator;
    StoredNode older;
    SetFloats(older.m_ChildThresholdArray, older.m_ThresholdCount, allocator, {0.0f, 0.5f, 1.0f});
    TypeTree tree;
    BuildBlobTree(older, tree);
    const std::vector<uint8_t> bytes = WriteBlobBinary(older, &allocator);

    BlendTreeNodeConstant* read = NewBlobRecord<BlendTreeNodeConstant>(allocator);
    // The type tree tells the reader which fields the bytes contain. The binary reader used
    // further down has no such guide and expects the current layout.
    ASSERT_TRUE(SafeReadBlob(bytes, tree, *read, allocator));
    // The stored data has no such record, so a non-null pointer here means the conversion made
    // one.
    ASSERT_FALSE(read->m_Blend1dData.IsNull());
    EXPECT_EQ(Floats(read->m_Blend1dData->m_ChildThresholdArray, read->m_Blend1dData->m_ChildCount),
              (std::vector<float>{0.0f, 0.5f, 1.0f}));
    // What the stored data lacks keeps the new-record values.
    EXPECT_EQ(read->m_BlendEventYID, 0xFFFFFFFFu);
    // These values come from the new record and not from the bytes, so a missing field means unset
    // rather than 0.
    EXPECT_EQ(read->m_ClipID, 0xFFFFFFFFu);
    EXPECT_TRUE(read->m_Blend2dData.IsNull()) << "absent from the stored tree";
    EXPECT_TRUE(read->m_BlendDirectData.IsNull());

    // Written back and read by the binary reader, it carries every record.
    const std::vector<uint8_t> rewritten = WriteBlobBinary(*read, static_cast<memory::RuntimeBaseAllocator*>(nullptr));
    // The bytes were written with a null allocator from a node that still lacks two records. They
    // must hold those records as empty ones all the same, which is why the two-dimensional data
    // exists here with 0 positions, next to the 3 converted thresholds.
    BlendTreeNodeConstant* again = NewBlobRecord<BlendTreeNodeConstant>(allocator);
    ASSERT_TRUE(ReadBlobBinary(rewritten, *again, allocator));
    ASSERT_FALSE(again->m_Blend2dData.IsNull());
    EXPECT_EQ(again->m_Blend2dData->m_ChildPositionCount, 0u);
    EXPECT_EQ(again->m_Blend1dData->m_ChildCount, 3u);
}

// The counterpart of the test before: the conversion depends on the version and must not run at
// version 2, even when node-level thresholds are present in the data.
TEST(BlendTree, VersionTwoNodesKeepTheirStoredThresholds)
{
    CountingAllocator allocator;
    StoredNode stored;
    stored.m_Version = 2;
    stored.m_WithData = true;
    stored.m_Blend1dData.Set(NewBlobRecord<Blend1dDataConstant>(allocator));
    // The two sets differ in length and content. If the conversion ran, the single 2.0 would be
    // replaced by the three node-level values.
    SetFloats(stored.m_Blend1dData->m_ChildThresholdArray, stored.m_Blend1dData->m_ChildCount, allocator, {2.0f});
    SetFloats(stored.m_ChildThresholdArray, stored.m_ThresholdCount, allocator, {0.0f, 0.5f, 1.0f});
    TypeTree tree;
    BuildBlobTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBlobBinary(stored, &allocator);

    BlendTreeNodeConstant* read = NewBlobRecord<BlendTreeNodeConstant>(allocator);
    ASSERT_TRUE(SafeReadBlob(bytes, tree, *read, allocator));
    EXPECT_EQ(Floats(read->m_Blend1dData->m_ChildThresholdArray, read->m_Blend1dData->m_ChildCount), (std::vector<float>{2.0f}));
}

// Checks the layout description itself. Data written now is later matched by these names, types
// and versions, so a change here affects how stored trees are read.
TEST(BlendTree, TheTreeStatesTheNodeAtVersionTwoAndPositionsAsVector2f)
{
    BlendTreeNodeConstant node;
    TypeTree tree;
    BuildBlobTree(node, tree);
    // Version 2 is what marks a node as already holding its thresholds in the one-dimensional
    // record, so that reading it back leaves them alone.
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    // A pointer field shows up as a node with a child called data, and an array adds a level
    // called Array above its data element. The chain of Child calls follows those levels.
    TypeTreeIterator plane = Child(Child(tree.Root(), "m_Blend2dData"), "data");
    ASSERT_FALSE(plane.IsNull());
    EXPECT_STREQ(plane.Type(), "Blend2dDataConstant");
    EXPECT_EQ(plane.GetNode().m_Version, 1);
    TypeTreeIterator position = Child(Child(Child(plane, "m_ChildPositionArray"), "Array"), "data");
    // Checked before use, because a wrong name on the way down would leave nothing to inspect.
    ASSERT_FALSE(position.IsNull());
    EXPECT_STREQ(position.Type(), "Vector2f");
    // The order matters as well as the names, since the two floats are stored one after the other.
    EXPECT_STREQ(position.FirstChild().Name(), "x");
    EXPECT_STREQ(position.FirstChild().Next().Name(), "y");
    EXPECT_STREQ(Child(tree.Root(), "m_Mirror").Type(), "bool");
}
