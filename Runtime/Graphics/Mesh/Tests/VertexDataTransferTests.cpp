/*
 * Covers reading and writing VertexData records: round trips, the other byte order, damaged input
 * and two older layouts. Current records are made by writing a sample or by laying the bytes out
 * by hand, and are read back directly with ReadBinary or through a type tree with SafeReadValue.
 * The older layouts are written by small stand-alone structs, and the type tree built from the
 * same struct tells the reader which fields to expect. A damaged record must leave an empty object
 * and a single log message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/Mesh/VertexDataTransfer.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
constexpr const char* kCorruptMessage = "Corrupt vertex data: the stored data does not match its channel layout";

// Position Float x 3 and Color (high nibble 2 kept) in stream 0, TexCoord0 in
// stream 1, with patterned bytes.
void MakeSample(VertexData& data, uint32_t count)
{
    // For three vertices stream 0 takes 3 * 16 = 48 bytes, so stream 1 starts at 48 and adds 3 * 4
    // = 12. The record thus covers more than one stream and a high nibble that the component count
    // alone would lose.
    VertexChannelsInfo channels{};
    channels.channels[kVertexChannelPosition] = {0, 0, kVertexFormatFloat, 3};
    channels.channels[kVertexChannelColor] = {0, 12, kVertexFormatColor, 0x24};
    channels.channels[kVertexChannelTexCoord0] = {1, 0, kVertexFormatFloat16, 2};
    data.SetChannels(channels, count);
    data.AllocateBlock();
    for (uint64_t i = 0; i < data.GetDataSize(); ++i)
        data.GetData()[i] = static_cast<uint8_t>(i * 13 + 1);
}

// Returns void because the ASSERT macros return from the function on failure. They stop it before
// memcmp would read past a shorter block or through a null pointer.
void ExpectSameRecord(const VertexData& a, const VertexData& b)
{
    EXPECT_TRUE(VertexLayoutsEqual(a, b));
    ASSERT_EQ(a.GetDataSize(), b.GetDataSize());
    ASSERT_EQ(a.GetVertexCount(), b.GetVertexCount());
    ASSERT_NE(b.GetData(), nullptr);
    EXPECT_EQ(std::memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetDataSize())), 0);
}

// A hand-laid record: count, channel entries, then a block of blockSize bytes.
std::vector<uint8_t> LayRecord(uint32_t count, const std::vector<ChannelInfo>& channels, uint32_t blockSize, bool bigEndian = false)
{
    // The byte order affects the multi-byte integers; channel entries and block content are single
    // bytes and come out the same either way.
    ByteWriter w(bigEndian);
    w.Put<uint32_t>(count).Put<int32_t>(static_cast<int32_t>(channels.size()));
    for (const ChannelInfo& c : channels)
        w.Put(c.stream).Put(c.offset).Put(c.format).Put(c.dimension);
    // With one channel the size field lands at offset 12: 4 bytes of vertex count, 4 of channel
    // count and 4 of entry.
    w.Align().Put<uint32_t>(blockSize);
    for (uint32_t i = 0; i < blockSize; ++i)
        w.Put<uint8_t>(static_cast<uint8_t>(i));
    return w.Align().Bytes();
}

// An old record: only a channel mask, before channel tables were stored.
struct LegacyMaskRecord
{
    uint32_t vertexCount = 0;
    uint32_t mask = 0;
    std::vector<uint8_t> block;
    // Reports the same type name as the current class, so the tree built from this struct
    // describes an older VertexData.
    static const char* GetTypeString() { return "VertexData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Must run before the fields so that the record is marked as version 1. The mask precedes
        // the vertex count, the reverse of the sequence in the table record below.
        transfer.SetVersion(1);
        transfer.Transfer(mask, "m_CurrentChannels");
        transfer.Transfer(vertexCount, "m_VertexCount");
        // The size comes from the block, which is not resized here, so this function suits writing
        // and building a tree, not reading.
        uint32_t size = static_cast<uint32_t>(block.size());
        transfer.TransferTypeless(&size, "m_DataSize");
        transfer.TransferTypelessData(size, block.data());
    }
};

// An old record with a channel table in the old order (Tangent last).
struct LegacyTableRecord
{
    uint32_t vertexCount = 0;
    std::vector<ChannelInfo> channels;
    std::vector<uint8_t> block;
    static const char* GetTypeString() { return "VertexData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(vertexCount, "m_VertexCount");
        transfer.Transfer(channels, "m_Channels");
        // Pads after the channel array, as LayRecord does, so that the size field starts aligned.
        transfer.Align();
        uint32_t size = static_cast<uint32_t>(block.size());
        transfer.TransferTypeless(&size, "m_DataSize");
        transfer.TransferTypelessData(size, block.data());
    }
};
} // namespace

TEST(VertexDataTransfer, WritesAndReadsBackByteIdentical)
{
    VertexData original;
    MakeSample(original, 3);
    const std::vector<uint8_t> bytes = WriteBinary(original);

    VertexData binary;
    // The returned length must equal the record size, which catches a reader that stops early or
    // skips the final padding.
    EXPECT_EQ(ReadBinary(bytes, binary), bytes.size());
    ExpectSameRecord(original, binary);
    EXPECT_EQ(binary.GetChannel(kVertexChannelColor).dimension, 0x24);
    // Writing the loaded object again must give the same bytes, so nothing was lost or normalised
    // on the way in.
    EXPECT_EQ(WriteBinary(binary), bytes);

    TypeTree tree;
    BuildTypeTree(original, tree);
    VertexData safe;
    EXPECT_EQ(SafeReadValue(bytes, tree, safe), bytes.size());
    ExpectSameRecord(original, safe);
    EXPECT_EQ(WriteBinary(safe), bytes);
}

TEST(VertexDataTransfer, ReadsTheOtherByteOrder)
{
    const std::vector<ChannelInfo> channels = {{0, 0, kVertexFormatFloat, 3}};
    const std::vector<uint8_t> big = LayRecord(2, channels, 24, true);
    // Only the type-converting reader swaps.
    VertexData data;
    TypeTree tree;
    // An empty object is enough here, since the tree describes the fields and not their values.
    BuildTypeTree(data, tree);
    SafeReadValue(big, tree, data, kSwapEndianess);
    EXPECT_EQ(data.GetVertexCount(), 2u);
    EXPECT_EQ(data.GetChannelMask(), 1u);
    ASSERT_EQ(data.GetDataSize(), 24u);
    ASSERT_NE(data.GetData(), nullptr);
    // The header is swapped but the block keeps its stored bytes: reversing each float would leave
    // 20 at index 23.
    EXPECT_EQ(data.GetData()[23], 23);
}

TEST(VertexDataTransfer, CorruptRecordsBecomeEmpty)
{
    struct Case
    {
        const char* name;
        uint32_t count;
        std::vector<ChannelInfo> channels;
        uint32_t blockSize;
        bool corrupt;
    };
    // Each bad record breaks a separate rule. 4 vertices of 12 bytes need 48, one more than 47.
    // Five UNorm8 components would fit into 12 bytes, so just the dimension limit rejects them. A
    // Float x 3 at offset 4 ends at 16 although its stream has a stride of 12, even if the block
    // is large enough. With a stride of 0 any vertex count would seem to fit, so such layouts are
    // rejected with or without a block.
    const Case cases[] = {
        {"block smaller than the layout", 4, {{0, 0, kVertexFormatFloat, 3}}, 47, true},
        {"stream above 3", 1, {{4, 0, kVertexFormatFloat, 3}}, 12, true},
        {"format above 12", 1, {{0, 0, 13, 3}}, 12, true},
        {"dimension above 4", 1, {{0, 0, kVertexFormatUNorm8, 5}}, 12, true},
        {"channel past its stride", 1, {{0, 4, kVertexFormatFloat, 3}}, 16, true},
        {"vertices of no bytes in a block", 0x3E99C59A, {{0, 0, kVertexFormatUNorm8, 0}}, 2, true},
        {"vertices of no bytes without a block", 1000, {{0, 8, kVertexFormatFloat, 0}}, 0, true},
        {"no-byte channel beside a real one", 2, {{0, 0, kVertexFormatFloat, 3}, {0, 12, kVertexFormatFloat, 0}}, 24, false},
        {"block larger than needed", 1, {{0, 0, kVertexFormatFloat, 3}}, 20, false},
        {"layout without a block", 100, {{0, 0, kVertexFormatFloat, 3}}, 0, false},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        VertexData data;
        ReadBinary(LayRecord(c.count, c.channels, c.blockSize), data);
        if (c.corrupt)
        {
            // Comparing the whole list also proves that the message is logged once and not
            // repeated for each failed check.
            EXPECT_EQ(capture.Messages(), std::vector<std::string>{kCorruptMessage}) << c.name;
            EXPECT_EQ(data.GetChannelMask(), 0u) << c.name;
            EXPECT_EQ(data.GetVertexCount(), 0u) << c.name;
            EXPECT_EQ(data.GetData(), nullptr) << c.name;
            EXPECT_EQ(data.GetDataSize(), 0u) << c.name;
        }
        else
        {
            EXPECT_TRUE(capture.Messages().empty()) << c.name;
            EXPECT_EQ(data.GetVertexCount(), c.count) << c.name;
            // A layout without a block is valid: the vertex count is kept and the data pointer
            // stays null.
            EXPECT_EQ(data.GetData() != nullptr, c.blockSize != 0) << c.name;
        }
    }
}

TEST(VertexDataTransfer, AnOversizedStoredCountAllocatesNothing)
{
    std::vector<uint8_t> bytes = LayRecord(1, {{0, 0, kVertexFormatFloat, 3}}, 12);
    const uint32_t huge = 0x7FFFFFF0;
    // Overwrites the block size, at offset 12 behind the two counts and the single channel entry,
    // while just 12 bytes of content follow.
    std::memcpy(bytes.data() + 12, &huge, 4);
    LogCapture capture;
    VertexData data;
    ReadBinary(bytes, data);
    // The point is that the stored size must not drive an allocation; the log output is captured
    // but not compared.
    EXPECT_EQ(data.GetData(), nullptr);
}

TEST(VertexDataTransfer, LegacyMaskIsConvertedAndRemapped)
{
    LegacyMaskRecord legacy;
    legacy.vertexCount = 2;
    legacy.mask = 0b100011; // Position, Normal, Tangent
    // Position and Normal take 12 bytes each and Tangent 16, which makes 40 bytes per vertex.
    legacy.block.resize(2 * 40);
    for (size_t i = 0; i < legacy.block.size(); ++i)
        legacy.block[i] = static_cast<uint8_t>(i);
    TypeTree tree;
    BuildTypeTree(legacy, tree);
    const std::vector<uint8_t> bytes = WriteBinary(legacy);

    ChannelInfo table[6];
    ConvertLegacyChannelMask(legacy.mask, table);
    EXPECT_EQ(table[0].offset, 0);
    EXPECT_EQ(table[1].offset, 12);
    // The table is still in the old order, with Tangent at index 5 and directly behind Normal in
    // memory.
    EXPECT_EQ(table[5].offset, 24);
    EXPECT_EQ(table[5].dimension, 4);

    VertexData data;
    SafeReadValue(bytes, tree, data);
    // Tangent moves from bit 5 to bit 2, turning 0b100011 into 0b111. Its offset stays 24, so the
    // block can be taken over unchanged.
    EXPECT_EQ(data.GetChannelMask(), 0b111u);
    EXPECT_EQ(data.GetChannel(kVertexChannelTangent).offset, 24);
    EXPECT_EQ(data.GetStream(0).stride, 40u);
    ASSERT_NE(data.GetData(), nullptr);
    EXPECT_EQ(std::memcmp(data.GetData(), legacy.block.data(), legacy.block.size()), 0);
}

TEST(VertexDataTransfer, LegacyTableIsRemappedAndTangentsRepacked)
{
    // Old order: Position, Normal, Color (dimension 1), TexCoord0, an empty
    // TexCoord1, Tangent last.
    LegacyTableRecord legacy;
    legacy.vertexCount = 1;
    // The offsets add up to 52 bytes: 12 + 12 + 4 + 8 + 16. Color counts as 4 bytes although its
    // stored dimension is 1, and the empty entry has dimension 0 and must not appear in the new
    // mask.
    legacy.channels = {
        {0, 0, kVertexFormatFloat, 3}, {0, 12, kVertexFormatFloat, 3}, {0, 24, kVertexFormatColor, 1}, {0, 28, kVertexFormatFloat, 2}, {},
        {0, 36, kVertexFormatFloat, 4}};
    legacy.block.resize(52);
    const float tangent[4] = {1, 2, 3, 4};
    std::memcpy(legacy.block.data() + 36, tangent, 16);
    legacy.block[24] = 0x7F;
    TypeTree tree;
    BuildTypeTree(legacy, tree);

    VertexData data;
    SafeReadValue(WriteBinary(legacy), tree, data);
    EXPECT_EQ(data.GetChannelMask(), (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal) | (1u << kVertexChannelTangent) |
                                         (1u << kVertexChannelColor) | (1u << kVertexChannelTexCoord0));
    // The old form counted a colour as one unit; after loading it is four components over the same
    // 4 bytes.
    EXPECT_EQ(GetChannelDimension(data.GetChannel(kVertexChannelColor)), 4);
    ASSERT_NE(data.GetData(), nullptr);
    // Looking the data up by channel checks the content wherever the new layout places it, so the
    // test does not depend on the offsets chosen.
    EXPECT_EQ(std::memcmp(data.GetChannelData(kVertexChannelTangent), tangent, 16), 0);
    EXPECT_EQ(data.GetChannelData(kVertexChannelColor)[0], 0x7F);
}
