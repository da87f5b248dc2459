/*
 * Writes structs with StreamBinaryWriter, checks the bytes or their number, and reads them back
 * with StreamBinaryReader and, for the large container struct, also with SafeReadValue. One
 * Transfer routine per struct serves both directions, so field order and alignment points cannot
 * drift apart. Text, Blob and FillsABlock end in a plain int that reads back correctly only when
 * exactly the bytes and padding before it were consumed. Corrupt counts and sizes are supplied as
 * handmade bytes.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/HashSet.h"
#include "Runtime/Utilities/StringMaps.h"

namespace
{
// The flag alone is one byte; the alignment point after it brings the stored size to 4.
struct BoolThenAlign
{
    bool m_Flag = false;
    static const char* GetTypeString() { return "BoolThenAlign"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Flag);
        transfer.Align();
    }
};

struct Text
{
    core::string m_Text;
    int32_t m_After = 0;
    static const char* GetTypeString() { return "Text"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Text);
        TRANSFER(m_After);
    }
};

// A blob whose bytes the routine owns between the two steps.
struct Blob
{
    dynamic_array<uint8_t> m_Bytes;
    int32_t m_After = 0;
    // Makes Transfer pass a null buffer, on which the reader moves past the bytes without copying
    // them.
    bool m_SkipBytes = false;
    static const char* GetTypeString() { return "Blob"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        uint32_t size = static_cast<uint32_t>(m_Bytes.size());
        // A writer stores `size` and a reader overwrites it with the stored count, so the current
        // size of m_Bytes matters only when writing.
        transfer.TransferTypeless(&size, "m_Bytes", kHideInEditor);
        // The resize has to come before data() is taken below: it makes room for the bytes and may
        // move the buffer.
        if constexpr (TransferFunction::kIsReading)
            m_Bytes.resize_initialized(size);
        transfer.TransferTypelessData(size, m_SkipBytes ? nullptr : m_Bytes.data());
        TRANSFER(m_After);
    }
};

// 63 ints and then a value that ends exactly at the 256-byte block end.
struct FillsABlock
{
    // 63 * 4 = 252 bytes, so m_Last takes 252..256 and m_Next is the first value of the second
    // block.
    int32_t m_Values[63] = {};
    float m_Last = 0;
    int32_t m_Next = 0;
    static const char* GetTypeString() { return "FillsABlock"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        for (int32_t& value : m_Values)
            transfer.Transfer(value, "v");
        TRANSFER(m_Last);
        TRANSFER(m_Next);
    }
};

// The binary streams copy contiguous arrays of basic elements in one run and go through other
// containers element by element; the fields here cover both ways, along with pairs, nested arrays
// and the two streaming descriptions.
struct Containers
{
    dynamic_array<float> m_Floats;
    std::vector<core::string> m_Names;
    std::map<core::string, int32_t> m_Map;
    std::set<int16_t> m_Set;
    HashMap32<double> m_Hash;
    StringHashMap<uint8_t> m_ByName;
    HashSet<int32_t, JenkinsHasher32> m_HashSet;
    std::pair<int32_t, core::string> m_Pair;
    dynamic_array<dynamic_array<uint8_t>> m_Nested;
    dynamic_array<bool> m_Bools;
    StreamedResource m_Resource;
    StreamingInfo m_Streaming;
    static const char* GetTypeString() { return "Containers"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Floats);
        TRANSFER(m_Names);
        TRANSFER(m_Map);
        TRANSFER(m_Set);
        TRANSFER(m_Hash);
        TRANSFER(m_ByName);
        TRANSFER(m_HashSet);
        TRANSFER(m_Pair);
        TRANSFER(m_Nested);
        TRANSFER(m_Bools);
        TRANSFER(m_Resource);
        transfer.TransferStreamingInfo("m_Streaming", m_Streaming);
    }
};

// A bare float array: each element needs 4 bytes, which sets how many a given number of remaining
// bytes can hold.
struct Floats
{
    dynamic_array<float> m_Values;
    static const char* GetTypeString() { return "Floats"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(m_Values); }
};

Containers MakeContainers()
{
    Containers c;
    c.m_Floats.push_back(1.5f);
    c.m_Floats.push_back(-2);
    c.m_Names = {core::string("a"), core::string("longer than fifteen bytes"), core::string("")};
    c.m_Map[core::string("x")] = 3;
    c.m_Map[core::string("y")] = -4;
    c.m_Set = {5, -6, 7};
    c.m_Hash.Insert(10, 0.25);
    c.m_Hash.Insert(-11, 8.0);
    c.m_ByName.Insert(core::string("k"), 200);
    c.m_HashSet.Insert(42);
    c.m_Pair = {9, core::string("nine")};
    // The first inner array stays empty and is stored as a count of 0, which must not shift the
    // three bytes of the second.
    c.m_Nested.resize_initialized(2);
    c.m_Nested[1].push_back(1);
    c.m_Nested[1].push_back(2);
    c.m_Nested[1].push_back(3);
    c.m_Bools.push_back(true);
    c.m_Bools.push_back(false);
    c.m_Resource.m_Source = "resources.resource";
    // 2^40 does not fit in 32 bits, so an offset cut to 32 bits would come back as 0 and fail the
    // comparison.
    c.m_Resource.m_Offset = 1ull << 40;
    c.m_Resource.m_Size = 77;
    c.m_Streaming.offset = 16;
    c.m_Streaming.size = 32;
    c.m_Streaming.path = "archive:/cab/data.resS";
    return c;
}

// Compares some fields whole and looks up fixed values in the others, so `a` has to come from
// MakeContainers. A failing ASSERT leaves only this helper, before an index could run past the
// end; the calling test carries on.
void ExpectSameContainers(const Containers& a, const Containers& b)
{
    ASSERT_EQ(a.m_Floats.size(), b.m_Floats.size());
    EXPECT_EQ(a.m_Floats[1], b.m_Floats[1]);
    EXPECT_EQ(a.m_Names, b.m_Names);
    EXPECT_EQ(a.m_Map, b.m_Map);
    EXPECT_EQ(a.m_Set, b.m_Set);
    ASSERT_EQ(b.m_Hash.size(), 2u);
    EXPECT_EQ(b.m_Hash.Find(-11)->value, 8.0);
    EXPECT_EQ(b.m_ByName.Find(core::string("k"))->value, 200);
    EXPECT_TRUE(b.m_HashSet.Contains(42));
    EXPECT_EQ(a.m_Pair, b.m_Pair);
    ASSERT_EQ(b.m_Nested.size(), 2u);
    EXPECT_TRUE(b.m_Nested[0].empty());
    ASSERT_EQ(b.m_Nested[1].size(), 3u);
    EXPECT_EQ(b.m_Nested[1][2], 3);
    ASSERT_EQ(b.m_Bools.size(), 2u);
    EXPECT_TRUE(b.m_Bools[0]);
    EXPECT_FALSE(b.m_Bools[1]);
    EXPECT_TRUE(a.m_Resource == b.m_Resource);
    EXPECT_EQ(b.m_Streaming.offset, 16u);
    EXPECT_EQ(b.m_Streaming.size, 32u);
    EXPECT_EQ(b.m_Streaming.path, a.m_Streaming.path);
}
} // namespace

TEST(StreamBinary, BoolWithAlignmentPointIsFourBytes)
{
    BoolThenAlign value;
    value.m_Flag = true;
    const std::vector<uint8_t> bytes = WriteBinary(value);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 0, 0, 0}));

    BoolThenAlign read;
    // The result 4 shows that the three padding bytes were consumed along with the flag.
    EXPECT_EQ(ReadBinary(bytes, read), 4u);
    EXPECT_TRUE(read.m_Flag);

    // A stored byte other than 0 or 1 still reads as a proper bool.
    BoolThenAlign odd;
    // A lone bool goes through StoreBoolByte in the reader instead of being copied raw, so the
    // byte 7 has to come out as true.
    EXPECT_EQ(ReadBinary({7, 0, 0, 0}, odd), 4u);
    EXPECT_TRUE(odd.m_Flag);
}

TEST(StreamBinary, StringIsLengthBytesAndPadding)
{
    Text value;
    value.m_Text = "hello";
    value.m_After = 0x01020304;
    const std::vector<uint8_t> bytes = WriteBinary(value);
    // Length 5, the five characters, three zero bytes to reach offset 12, then the int with its
    // low byte first.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0, 4, 3, 2, 1}));

    Text read;
    EXPECT_EQ(ReadBinary(bytes, read), bytes.size());
    EXPECT_EQ(read.m_Text, "hello");
    EXPECT_EQ(read.m_After, 0x01020304);
}

TEST(StreamBinary, EmptyBlobIsItsCountOnly)
{
    Blob value;
    value.m_After = 9;
    const std::vector<uint8_t> bytes = WriteBinary(value);
    // No padding appears, because the 4-byte count already ends on a boundary; m_After follows at
    // offset 4.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0, 9, 0, 0, 0}));
    Blob read;
    // An old byte in the target, so the test fails if a stored size of 0 leaves the array alone.
    read.m_Bytes.push_back(1);
    EXPECT_EQ(ReadBinary(bytes, read), 8u);
    EXPECT_TRUE(read.m_Bytes.empty());
    EXPECT_EQ(read.m_After, 9);
}

TEST(StreamBinary, BlobReadWithoutBufferSkipsAndAligns)
{
    Blob value;
    for (uint8_t b : {1, 2, 3, 4, 5})
        value.m_Bytes.push_back(b);
    value.m_After = -1;
    const std::vector<uint8_t> bytes = WriteBinary(value);
    // Count 4, five bytes padded to 8, and m_After 4.
    ASSERT_EQ(bytes.size(), 4u + 8u + 4u);
    Blob read;
    // m_Bytes is still resized to 5 but receives no data. That m_After reads as -1 shows the
    // position moved past both the bytes and their padding.
    read.m_SkipBytes = true;
    EXPECT_EQ(ReadBinary(bytes, read), bytes.size());
    EXPECT_EQ(read.m_After, -1);
}

TEST(StreamBinary, ValueWrittenExactlyAtABlockEnd)
{
    FillsABlock value;
    for (int i = 0; i < 63; ++i)
        value.m_Values[i] = i * 3;
    value.m_Last = 6.25f;
    value.m_Next = 77;

    // The cache is set up by hand so its block count can be checked while the writer is still
    // open.
    BlockMemoryCacheWriter cache(kMemDefault);
    StreamBinaryWriter writer;
    writer.GetCachedWriter().InitWrite(cache);
    value.Transfer(writer);
    // 252 + 4 + 4 = 260, which is 4 bytes into the second block.
    EXPECT_EQ(writer.GetCachedWriter().GetPosition(), 260u);
    EXPECT_EQ(cache.GetBlockCount(), 2u) << "the block after the one filled exactly exists at once";
    // Writing is completed before the blocks are handed to the reader.
    writer.GetCachedWriter().CompleteWriting();

    // The length is 260 rather than two whole blocks, since only 4 bytes of the second one hold
    // data.
    MemoryCacherReadBlocks blocks(cache.GetBlocks(), 260, BlockMemoryCacheWriter::kBlockSize);
    FillsABlock read;
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(blocks, 0, 260);
    read.Transfer(reader);
    EXPECT_EQ(reader.GetCachedReader().End(), 260u);
    // 62 * 3 = 186, the last int before the value that closes the block.
    EXPECT_EQ(read.m_Values[62], 186);
    EXPECT_EQ(read.m_Last, 6.25f);
    EXPECT_EQ(read.m_Next, 77);
}

TEST(StreamBinary, ContainersRoundTripThroughBothReaders)
{
    Containers value = MakeContainers();
    const std::vector<uint8_t> bytes = WriteBinary(value);
    // TransferStreamingInfo aligns after the path and is the last field, so the total is a
    // multiple of 4 whatever the sizes before it.
    EXPECT_EQ(bytes.size() % 4, 0u);
    Containers read;
    // An entry that is not in the data; the comparison of the maps fails if the read merges
    // instead of replacing.
    read.m_Map[core::string("stale")] = 1;
    EXPECT_EQ(ReadBinary(bytes, read), bytes.size());
    ExpectSameContainers(value, read);

    TypeTree tree;
    BuildTypeTree(value, tree);
    Containers safeRead;
    // Reading by the tree must use up the same bytes as the plain reader, padding included.
    EXPECT_EQ(SafeReadValue(bytes, tree, safeRead), bytes.size());
    ExpectSameContainers(value, safeRead);
}

TEST(StreamBinary, CorruptCountsAreRefusedWithoutAllocating)
{
    LogCapture log;
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* what;
    };
    // The first count is 0x7FFFFFFF. The second, 0x80000000, is read as unsigned, so it is
    // 2147483648 elements rather than a negative number. The third asks for 3 * 4 = 12 bytes where
    // 8 are left, the closest miss of the three.
    const Case cases[] = {
        {{0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}, "array count"},
        {{0x00, 0x00, 0x00, 0x80, 1, 2, 3, 4}, "negative array count"},
        {{3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, "count one element too many"},
    };
    for (const Case& c : cases)
    {
        Floats floats;
        ReadBinary(c.bytes, floats);
        EXPECT_TRUE(floats.m_Values.empty()) << c.what;
    }
    EXPECT_TRUE(log.Contains("The file 'none' is corrupted! Remove it and launch velto again!\n[Position out of bounds!]"));

    Blob blob;
    // Size 0xFFFFFFF0 with nothing behind it. TransferTypeless turns a refused size into 0, so the
    // resize in Blob::Transfer gets 0 instead of almost 4 GB.
    const std::vector<uint8_t> blobBytes = {0xF0, 0xFF, 0xFF, 0xFF};
    ReadBinary(blobBytes, blob);
    EXPECT_TRUE(blob.m_Bytes.empty()) << "a blob size beyond the data";

    Text text;
    // Length 0x40000000 with a single byte left.
    ReadBinary({0x00, 0x00, 0x00, 0x40, 'a'}, text);
    EXPECT_TRUE(text.m_Text.empty()) << "a string length beyond the data";
}

TEST(StreamBinary, StreamedResourceDescribesItsFields)
{
    StreamedResource value;
    TypeTree tree;
    BuildTypeTree(value, tree);
    const char* expected[] = {"m_Source", "Array", "size", "data", "m_Offset", "m_Size"};
    // Node 0 is the root, so the six names belong to nodes 1 to 6 and the loop looks up i + 1.
    ASSERT_EQ(tree.GetNodeCount(), 7u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_STREQ(TypeTreeIterator(&tree, i + 1).Name(), expected[i]);
    EXPECT_STREQ(TypeTreeIterator(&tree, 1).Type(), "string");
    EXPECT_EQ(tree.GetNode(1).m_MetaFlag, kAlignBytesFlag | kAnyChildUsesAlignBytesFlag);
    EXPECT_STREQ(TypeTreeIterator(&tree, 5).Type(), "UInt64");
    // The size is stored as 8 bytes, like the offset before it.
    EXPECT_EQ(tree.GetNode(6).m_ByteSize, 8);

    // Only m_Source is changed, so both results of the comparison depend on that field alone.
    StreamedResource other;
    other.m_Source = "a";
    EXPECT_FALSE(value == other);
    other.m_Source = "";
    EXPECT_TRUE(value == other);
}
