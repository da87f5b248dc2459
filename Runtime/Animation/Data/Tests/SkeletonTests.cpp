/*
 * Checks that skeletons, their axes and skeleton poses survive being stored, read and copied,
 * including data that is empty, older or inconsistent. MakeSkeleton builds a filled skeleton, used
 * both as the source of a round trip and as an occupied target that a read has to replace.
 * LooseSkeleton writes the same fields with separate node and identifier counts, which Skeleton
 * itself cannot express because it has one count for both. Most reads run twice over the same
 * bytes, once as a plain binary read and once through the type tree.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

using namespace gestalo;
using namespace gestalo::blobtest;

namespace
{
// Builds a chain in which node i has parent i - 1, so node 0 gets -1 and is the root. The first
// nodes each get the axes of their own index and the rest get -1. With 4 nodes and 2 axes the axes
// ids are 0, 1, -1, -1. The arrays come from the caller's allocator.
Skeleton MakeSkeleton(CountingAllocator& allocator, uint32_t nodes, uint32_t axes)
{
    Skeleton skeleton;
    BlobArrayResize(skeleton.m_Node, skeleton.m_Count, allocator, nodes);
    // The identifiers have no count in the skeleton; they share m_Count, so they must be sized
    // with the same number of nodes. The resize still needs a count to update, hence this local.
    uint32_t ids = 0;
    BlobArrayResize(skeleton.m_ID, ids, allocator, nodes);
    BlobArrayResize(skeleton.m_AxesArray, skeleton.m_AxesCount, allocator, axes);
    for (uint32_t i = 0; i < nodes; ++i)
    {
        skeleton.m_Node[i].m_ParentId = static_cast<int32_t>(i) - 1;
        skeleton.m_Node[i].m_AxesId = i < axes ? static_cast<int32_t>(i) : -1;
        skeleton.m_ID[i] = 1000u + i;
    }
    for (uint32_t i = 0; i < axes; ++i)
    {
        // These axes values all differ from the defaults, so a field that was lost or reset during
        // a read can be told from one that was kept.
        skeleton.m_AxesArray[i].m_PreQ = float4(0.5f, 0.5f, 0.5f, 0.5f);
        skeleton.m_AxesArray[i].m_Length = 2.0f + static_cast<float>(i);
        skeleton.m_AxesArray[i].m_Type = 7;
        skeleton.m_AxesArray[i].m_Limit.m_Max = float3(0.25f, 0.5f, 0.75f);
    }
    return skeleton;
}

void ExpectSameSkeleton(const Skeleton& a, const Skeleton& b)
{
    // The loops index both skeletons by the first one's counts, so a mismatch has to end the
    // helper here. An ASSERT leaves only this function, not the calling test.
    ASSERT_EQ(a.m_Count, b.m_Count);
    ASSERT_EQ(a.m_AxesCount, b.m_AxesCount);
    for (uint32_t i = 0; i < a.m_Count; ++i)
    {
        EXPECT_EQ(a.m_Node[i].m_ParentId, b.m_Node[i].m_ParentId) << i;
        EXPECT_EQ(a.m_Node[i].m_AxesId, b.m_Node[i].m_AxesId) << i;
        EXPECT_EQ(a.m_ID[i], b.m_ID[i]) << i;
    }
    for (uint32_t i = 0; i < a.m_AxesCount; ++i)
    {
        EXPECT_EQ(a.m_AxesArray[i].m_PreQ.w, b.m_AxesArray[i].m_PreQ.w) << i;
        EXPECT_EQ(a.m_AxesArray[i].m_Length, b.m_AxesArray[i].m_Length) << i;
        EXPECT_EQ(a.m_AxesArray[i].m_Type, b.m_AxesArray[i].m_Type) << i;
        EXPECT_EQ(a.m_AxesArray[i].m_Limit.m_Max.z, b.m_AxesArray[i].m_Limit.m_Max.z) << i;
    }
}

// The default limit has its minimum at 1 and its maximum at -1, the reverse of a usable range.
// m_PreQ is left to the caller, whose data sets it.
void ExpectDefaultAxes(const Axes& axes)
{
    EXPECT_EQ(axes.m_PostQ.w, 1.0f);
    EXPECT_EQ(axes.m_PostQ.x, 0.0f);
    EXPECT_EQ(axes.m_Sgn.x, 1.0f);
    EXPECT_EQ(axes.m_Sgn.z, 1.0f);
    EXPECT_EQ(axes.m_Limit.m_Min.y, 1.0f);
    EXPECT_EQ(axes.m_Limit.m_Max.y, -1.0f);
    EXPECT_EQ(axes.m_Length, 1.0f);
    EXPECT_EQ(axes.m_Type, 3u);
}

// An older axes layout: only the two rotations.
struct RotationsOnlyAxes
{
    float4 m_PreQ{0.0f, 0.0f, 0.0f, 1.0f};
    float4 m_PostQ{0.0f, 0.0f, 0.0f, 1.0f};

    static const char* GetTypeString() { return "Axes"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, m_PreQ, "m_PreQ");
        BlobValue(transfer, m_PostQ, "m_PostQ");
    }
};

// A skeleton as damaged data stores it: node and identifier arrays of their
// own lengths.
template <class AxesRecord> struct LooseSkeleton
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<Node> m_Node;
    uint32_t m_IdCount = 0;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<AxesRecord> m_AxesArray;

    static const char* GetTypeString() { return "Skeleton"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobArray(transfer, m_Node, m_NodeCount, "m_Node");
        BlobArray(transfer, m_ID, m_IdCount, "m_ID");
        BlobArray(transfer, m_AxesArray, m_AxesCount, "m_AxesArray");
    }
    VELTO_BLOB_TRANSFERS()
};
} // namespace

TEST(Skeleton, StoredFormNamesItsFieldsAndRecords)
{
    CountingAllocator allocator;
    Skeleton skeleton = MakeSkeleton(allocator, 1, 1);
    TypeTree tree;
    BuildBlobTree(skeleton, tree);
    TypeTreeIterator root = tree.Root();
    for (const char* name : {"m_Node", "m_ID", "m_AxesArray"})
        EXPECT_STREQ(Child(root, name).Type(), "vector") << name;
    // An array's node holds its element type in a child called data.
    TypeTreeIterator axes = Child(Child(root, "m_AxesArray").FirstChild(), "data");
    EXPECT_STREQ(axes.Type(), "Axes");
    EXPECT_STREQ(Child(axes, "m_Limit").Type(), "Limit");
    EXPECT_STREQ(Child(axes, "m_Type").Type(), "unsigned int");
    EXPECT_STREQ(Child(Child(root, "m_Node").FirstChild(), "data").Type(), "Node");

    SkeletonPose pose;
    // Fills the same tree again, so the iterators taken above belong to the skeleton's description
    // and are not used past this point.
    BuildBlobTree(pose, tree);
    TypeTreeIterator x = Child(Child(tree.Root(), "m_X").FirstChild(), "data");
    EXPECT_STREQ(x.Type(), "xform");
    EXPECT_STREQ(Child(x, "t").Type(), "float3");
    EXPECT_STREQ(Child(x, "q").Type(), "float4");
}

TEST(Skeleton, EmptySkeletonWritesThreeZeroSizesAndReadsBackEmpty)
{
    CountingAllocator allocator;
    Skeleton empty;
    const std::vector<uint8_t> bytes = WriteBlobBinary(empty, &allocator);
    // The three arrays each write a 4-byte count of 0 and nothing else.
    EXPECT_EQ(bytes, std::vector<uint8_t>(12, 0));

    TypeTree tree;
    BuildBlobTree(empty, tree);
    for (bool safeRead : {false, true})
    {
        // Reading into an occupied skeleton shows that a stored count of 0 drops the old arrays
        // and sets their pointers to null.
        Skeleton read = MakeSkeleton(allocator, 2, 1);
        ASSERT_TRUE(safeRead ? SafeReadBlob(bytes, tree, read, allocator) : ReadBlobBinary(bytes, read, allocator)) << safeRead;
        EXPECT_EQ(read.m_Count, 0u) << safeRead;
        EXPECT_EQ(read.m_AxesCount, 0u) << safeRead;
        EXPECT_TRUE(read.m_Node.IsNull() && read.m_ID.IsNull() && read.m_AxesArray.IsNull()) << safeRead;
    }
}

TEST(Skeleton, BinaryTypeConvertingAndImageCopiesKeepEveryField)
{
    CountingAllocator allocator;
    Skeleton written = MakeSkeleton(allocator, 4, 2);
    const std::vector<uint8_t> bytes = WriteBlobBinary(written, &allocator);
    // Nodes take 8 bytes, identifiers 4 and axes 76: two rotations (32), the sign (12), a limit of
    // two vectors (24), the length and the type. With the three counts this makes 212 bytes.
    EXPECT_EQ(bytes.size(), 4u + 4 * 8 + 4 + 4 * 4 + 4 + 2 * 76);

    TypeTree tree;
    BuildBlobTree(written, tree);
    for (bool safeRead : {false, true})
    {
        Skeleton read;
        ASSERT_TRUE(safeRead ? SafeReadBlob(bytes, tree, read, allocator) : ReadBlobBinary(bytes, read, allocator)) << safeRead;
        ExpectSameSkeleton(written, read);
    }

    size_t size = 0;
    Skeleton* copy = CopyBlob(written, allocator, size);
    ASSERT_NE(copy, nullptr);
    // The image holds the record and then its arrays. Nodes (32 bytes) and identifiers (16) follow
    // without a gap, and 8 bytes bring the axes to their alignment.
    EXPECT_EQ(size, sizeof(Skeleton) + 4 * sizeof(Node) + 4 * 4 + 8 + 2 * sizeof(Axes))
        << "one count for nodes and identifiers, padding only before the axes";
    ExpectSameSkeleton(written, *copy);
    // The copied pointers must lead into the copy's own block, not back to the arrays of the
    // source.
    EXPECT_GT(reinterpret_cast<uintptr_t>(copy->m_ID.Get()), reinterpret_cast<uintptr_t>(copy));
    EXPECT_LT(reinterpret_cast<uintptr_t>(copy->m_AxesArray.Get()), reinterpret_cast<uintptr_t>(copy) + size);
}

// A resized array differs from a fixed-size list: its old elements are not kept. The target's axes
// had type 7 and length 2, yet after the read the fields missing from the data hold the defaults,
// type 3 and length 1.
TEST(Skeleton, ShorterStoredAxesReplaceTheOldOnesWithDefaultsForMissingFields)
{
    CountingAllocator allocator;
    LooseSkeleton<RotationsOnlyAxes> stored;
    BlobArrayResize(stored.m_AxesArray, stored.m_AxesCount, allocator, 1);
    stored.m_AxesArray[0].m_PreQ = float4(0.0f, 1.0f, 0.0f, 0.0f);
    TypeTree tree;
    BuildBlobTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBlobBinary(stored, &allocator);

    Skeleton read = MakeSkeleton(allocator, 3, 3);
    // The stored node and identifier arrays are both empty, so their lengths agree and only the
    // axes matter here.
    ASSERT_TRUE(SafeReadBlob(bytes, tree, read, allocator));
    ASSERT_EQ(read.m_AxesCount, 1u);
    EXPECT_EQ(read.m_AxesArray[0].m_PreQ.y, 1.0f);
    EXPECT_EQ(read.m_AxesArray[0].m_PreQ.w, 0.0f);
    ExpectDefaultAxes(read.m_AxesArray[0]);
}

// Nodes and identifiers are parallel arrays under one count, so surplus entries on either side
// have no partner and are cut. Lengths 3 and 2 give 2, 2 and 5 give 2, and 0 and 4 give 0. The
// read still succeeds, but logs an error.
TEST(Skeleton, NodeAndIdentifierArraysOfDifferentLengthsAreTruncatedToTheShorter)
{
    struct Case
    {
        uint32_t nodes, ids;
    };
    for (const Case& c : {Case{3, 2}, Case{2, 5}, Case{0, 4}})
    {
        CountingAllocator allocator;
        LooseSkeleton<Axes> stored;
        BlobArrayResize(stored.m_Node, stored.m_NodeCount, allocator, c.nodes);
        BlobArrayResize(stored.m_ID, stored.m_IdCount, allocator, c.ids);
        for (uint32_t i = 0; i < c.ids; ++i)
            stored.m_ID[i] = 50u + i;
        TypeTree tree;
        BuildBlobTree(stored, tree);
        const std::vector<uint8_t> bytes = WriteBlobBinary(stored, &allocator);
        const uint32_t expected = c.nodes < c.ids ? c.nodes : c.ids;
        for (bool safeRead : {false, true})
        {
            // Created anew for each read, so the expected count of one error applies to that read
            // alone.
            LogCapture log;
            Skeleton read;
            ASSERT_TRUE(safeRead ? SafeReadBlob(bytes, tree, read, allocator) : ReadBlobBinary(bytes, read, allocator));
            EXPECT_EQ(read.m_Count, expected) << c.nodes << " " << c.ids << " " << safeRead;
            EXPECT_EQ(log.Count(kLogTypeError), 1u) << c.nodes << " " << c.ids << " " << safeRead;
            for (uint32_t i = 0; i < read.m_Count; ++i)
            {
                EXPECT_EQ(read.m_ID[i], 50u + i);
                // The stored nodes were never filled in, so their parent is the default -1.
                EXPECT_EQ(read.m_Node[i].m_ParentId, -1);
            }
        }
    }
}

TEST(SkeletonPose, ReadsReplaceTheTransformsAndRoundTrip)
{
    CountingAllocator allocator;
    SkeletonPose written;
    BlobArrayResize(written.m_X, written.m_Count, allocator, 2);
    written.m_X[1].t = float3(1.0f, 2.0f, 3.0f);
    written.m_X[1].q = float4(0.0f, 0.0f, 1.0f, 0.0f);
    written.m_X[1].s = float3(4.0f, 5.0f, 6.0f);
    const std::vector<uint8_t> bytes = WriteBlobBinary(written, &allocator);
    // A transform is stored as 10 floats, 40 bytes, without the fourth component that float3 has
    // in memory.
    EXPECT_EQ(bytes.size(), 4u + 2 * 40);
    TypeTree tree;
    BuildBlobTree(written, tree);
    for (bool safeRead : {false, true})
    {
        SkeletonPose read;
        // The target starts with five transforms and must end with the two stored ones.
        BlobArrayResize(read.m_X, read.m_Count, allocator, 5);
        ASSERT_TRUE(safeRead ? SafeReadBlob(bytes, tree, read, allocator) : ReadBlobBinary(bytes, read, allocator));
        ASSERT_EQ(read.m_Count, 2u);
        EXPECT_EQ(read.m_X[1].t.z, 3.0f);
        EXPECT_EQ(read.m_X[1].q.z, 1.0f);
        EXPECT_EQ(read.m_X[1].s.y, 5.0f);
        // Transform 0 was not set before writing, so it carries the identity rotation that new
        // array elements get.
        EXPECT_EQ(read.m_X[0].q.w, 1.0f);
    }
}
