/*
 * Exercises VertexData, which describes vertex channels spread over several streams and owns the
 * block that holds them. The tests set a layout through SetChannels, UpdateLayout, Resize or
 * SetSingleChannel, then check the derived offsets, strides and sizes, and the bytes where a block
 * exists. Setting a layout and having memory are separate steps: SetSingleChannel and UpdateLayout
 * leave the data pointer null here, while Resize and CopyWithChannels provide a block. Channel
 * orders, fast-layout detection and the free functions that build channel tables are checked as
 * well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"

namespace
{
// An order entry holds the channel in its low nibble and the stream in its high nibble, so the
// plain index i puts channel i into stream 0.
VertexChannelOrder AscendingOrder()
{
    VertexChannelOrder order{};
    for (int i = 0; i < kVertexChannelCount; ++i)
        order.entries[i] = static_cast<uint8_t>(i);
    return order;
}

VertexChannelFormats DefaultFormats()
{
    VertexChannelFormats formats{};
    for (int i = 0; i < kVertexChannelCount; ++i)
        formats.values[i] = MakeVertexChannelFormat(kDefaultVertexChannelFormats[i].format, kDefaultVertexChannelFormats[i].dimension);
    return formats;
}

constexpr uint32_t Bit(int channel)
{
    return 1u << channel;
}

// The casts are needed because brace initialisation rejects narrowing from int. The dimension may
// carry extra bits in its high nibble, which some tests use.
ChannelInfo Channel(int stream, int offset, int format, int dimension)
{
    return {static_cast<uint8_t>(stream), static_cast<uint8_t>(offset), static_cast<uint8_t>(format), static_cast<uint8_t>(dimension)};
}
} // namespace

TEST(VertexData, EmptyLayoutHasNoBlockAndZeroStreams)
{
    VertexData data;
    data.RecomputeStreams();
    EXPECT_EQ(data.GetDataSize(), 0u);
    EXPECT_EQ(data.GetData(), nullptr);
    for (const StreamInfo& stream : data.GetStreams().streams)
    {
        EXPECT_EQ(stream.channelMask, 0u);
        EXPECT_EQ(stream.offset, 0u);
        EXPECT_EQ(stream.stride, 0u);
    }
    // A layout without channels also counts as fast, since no present channel breaks a rule.
    EXPECT_TRUE(data.IsFastLayout());
}

TEST(VertexData, SecondStreamOffsetIsRoundedTo16)
{
    VertexChannelsInfo channels{};
    channels.channels[kVertexChannelPosition] = Channel(0, 0, kVertexFormatFloat, 3);
    channels.channels[kVertexChannelTexCoord0] = Channel(1, 0, kVertexFormatFloat, 2);
    VertexData data;
    // Three vertices of 12 bytes fill 36 bytes, so stream 1 starts at 48, the next multiple of 16.
    // It adds 3 * 8 = 24 bytes for a total of 72; the total itself is not rounded up.
    data.SetChannels(channels, 3);
    EXPECT_EQ(data.GetStream(0).stride, 12u);
    EXPECT_EQ(data.GetStream(1).stride, 8u);
    EXPECT_EQ(data.GetStream(0).offset, 0u);
    EXPECT_EQ(data.GetStream(1).offset, 48u);
    EXPECT_EQ(data.GetDataSize(), 72u);
    // The vertex size is the sum of the strides, 12 + 8, and leaves out the padding between
    // streams.
    EXPECT_EQ(data.GetVertexSize(), 20u);
    EXPECT_EQ(data.GetChannelMask(), Bit(kVertexChannelPosition) | Bit(kVertexChannelTexCoord0));
}

TEST(VertexData, UpdateLayoutPacksByOrderAndKeepsHighDimensionNibble)
{
    VertexChannelsInfo channels{};
    // The low nibble, 4, is the component count; the high nibble, 3, is extra data that has to
    // survive every layout change below.
    channels.channels[kVertexChannelColor] = Channel(0, 0, kVertexFormatColor, 0x34);
    VertexData data;
    data.SetChannels(channels, 4);
    VertexChannelOrder order{};
    // 0x10 sends Position to stream 1; the next entries pack Normal, Color, Tangent and TexCoord0
    // into stream 0 in that sequence. Tangent is absent and takes no space.
    const uint8_t entries[kVertexChannelCount] = {0x10, 0x01, 0x03, 0x02, 0x04, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    std::memcpy(order.entries, entries, sizeof(entries));
    // The first mask adds channels and the second removes them. Color is in neither and stays
    // because it was already present.
    data.UpdateLayout(4, Bit(kVertexChannelPosition) | Bit(kVertexChannelNormal) | Bit(kVertexChannelTexCoord0), 0, order,
                      DefaultFormats());
    EXPECT_EQ(data.GetChannel(kVertexChannelPosition).stream, 1);
    EXPECT_EQ(data.GetChannel(kVertexChannelPosition).offset, 0);
    EXPECT_EQ(data.GetChannel(kVertexChannelNormal).offset, 0);
    EXPECT_EQ(data.GetChannel(kVertexChannelColor).offset, 12);
    EXPECT_EQ(data.GetChannel(kVertexChannelColor).dimension, 0x34);
    // Stream 0 packs Normal at 0 to 11, Color at 12 to 15 and TexCoord0 at 16 to 23, giving a
    // stride of 24. Stream 1 then starts at 4 * 24 = 96, already a multiple of 16.
    EXPECT_EQ(data.GetChannel(kVertexChannelTexCoord0).offset, 16);
    EXPECT_EQ(data.GetStream(0).stride, 24u);
    EXPECT_EQ(data.GetStream(1).stride, 12u);
    EXPECT_EQ(data.GetStream(1).offset, 96u);
    EXPECT_EQ(data.GetData(), nullptr);

    // Here TexCoord0 is in the remove mask, and the high nibble of Color must come through this
    // path too.
    data.Resize(4, 0, Bit(kVertexChannelTexCoord0), order, DefaultFormats());
    EXPECT_EQ(data.GetChannel(kVertexChannelColor).dimension, 0x34);
    EXPECT_FALSE(data.HasChannel(kVertexChannelTexCoord0));
}

TEST(VertexData, ResizeKeepsContentAndZeroesTheTail)
{
    VertexData data;
    data.Resize(2, Bit(kVertexChannelPosition), 0, AscendingOrder(), DefaultFormats());
    ASSERT_NE(data.GetData(), nullptr);
    const float positions[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(data.GetData(), positions, sizeof(positions));
    // Empty masks keep the channels as they are, so this call changes just the vertex count, from
    // 24 to 48 bytes.
    data.Resize(4, 0, 0, AscendingOrder(), DefaultFormats());
    ASSERT_EQ(data.GetDataSize(), 48u);
    EXPECT_EQ(std::memcmp(data.GetData(), positions, sizeof(positions)), 0);
    // The loop runs 16 bytes past the data size: the block carries at least that much padding, and
    // it has to be zero as well.
    for (uint64_t i = sizeof(positions); i < data.GetDataSize() + 16; ++i)
        EXPECT_EQ(data.GetData()[i], 0) << i;

    // Resizing to no vertices gives up the block instead of keeping an empty one.
    data.Resize(0, 0, 0, AscendingOrder(), DefaultFormats());
    EXPECT_EQ(data.GetData(), nullptr);
    EXPECT_EQ(data.GetDataSize(), 0u);
}

TEST(VertexData, ResizeConvertsAcrossALayoutChange)
{
    VertexData data;
    data.Resize(2, Bit(kVertexChannelPosition), 0, AscendingOrder(), DefaultFormats());
    const float positions[6] = {1, 2, 3, -1, 0.5f, 0};
    std::memcpy(data.GetData(), positions, sizeof(positions));

    VertexChannelFormats formats = DefaultFormats();
    // Float x 3 becomes Float16 x 4, so the old vertices have to be converted and not just moved.
    formats.values[kVertexChannelPosition] = MakeVertexChannelFormat(kVertexFormatFloat16, 4);
    data.Resize(3, Bit(kVertexChannelPosition) | Bit(kVertexChannelColor), 0, AscendingOrder(), formats);
    ASSERT_NE(data.GetData(), nullptr);
    // The stride is 12 before and after: 8 bytes of halves plus 4 of Color replace 12 bytes of
    // floats. An equal stride therefore does not mean an equal layout.
    EXPECT_EQ(data.GetStream(0).stride, 12u);
    // The halves of 1, 2, 3 and of -1, 0.5, 0, each followed by 0x3C00, the W of 1 that Position
    // gets when the fourth component is missing.
    const uint16_t expected[2][4] = {{0x3C00, 0x4000, 0x4200, 0x3C00}, {0xBC00, 0x3800, 0x0000, 0x3C00}};
    for (int v = 0; v < 2; ++v)
        for (int c = 0; c < 4; ++c)
        {
            uint16_t half;
            std::memcpy(&half, data.GetData() + v * 12 + c * 2, 2);
            EXPECT_EQ(half, expected[v][c]) << v << "," << c;
        }
    // The new Color channel and the new vertex read as zero until filled.
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(data.GetData()[8 + b], 0);
    // Filling overwrites existing content: the converted positions of the first two vertices go
    // back to zero, while Color becomes opaque white, 0xFF in each byte.
    data.FillChannelDefaults(0, 3, Bit(kVertexChannelColor) | Bit(kVertexChannelPosition));
    for (int v = 0; v < 3; ++v)
        for (int b = 0; b < 4; ++b)
        {
            EXPECT_EQ(data.GetData()[v * 12 + 8 + b], 0xFF);
            EXPECT_EQ(data.GetData()[v * 12 + b], 0);
        }
}

TEST(VertexData, GetChannelOrder)
{
    VertexChannelsInfo ascending{};
    ascending.channels[kVertexChannelPosition] = Channel(0, 0, kVertexFormatFloat, 3);
    ascending.channels[kVertexChannelTexCoord0] = Channel(1, 0, kVertexFormatFloat, 2);
    VertexData data;
    data.SetChannels(ascending, 1);
    const VertexChannelOrder a = data.GetChannelOrder();
    // With offsets already ascending, the entries stay in channel order, and absent channels keep
    // their place with stream 0. TexCoord0 shows its stream in the high nibble as 0x14.
    const uint8_t expectedAscending[kVertexChannelCount] = {0x00, 1, 2, 3, 0x14, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    EXPECT_EQ(std::memcmp(a.entries, expectedAscending, kVertexChannelCount), 0);

    VertexChannelsInfo shuffled{};
    shuffled.channels[kVertexChannelPosition] = Channel(0, 16, kVertexFormatFloat, 3);
    shuffled.channels[kVertexChannelNormal] = Channel(1, 0, kVertexFormatFloat, 3);
    shuffled.channels[kVertexChannelColor] = Channel(0, 0, kVertexFormatColor, 4);
    shuffled.channels[kVertexChannelTexCoord0] = Channel(0, 4, kVertexFormatFloat, 3);
    data.SetChannels(shuffled, 1);
    // Position lies at 16, behind Color at 0 and TexCoord0 at 4, so channel order no longer
    // matches memory order.
    EXPECT_FALSE(data.HasAscendingOffsets());
    const VertexChannelOrder s = data.GetChannelOrder();
    // Present channels come first, by stream and then by offset: Color, TexCoord0 and Position
    // from stream 0, then Normal from stream 1 as 0x11. The absent channels follow in index order.
    const uint8_t expectedShuffled[kVertexChannelCount] = {0x03, 0x04, 0x00, 0x11, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    EXPECT_EQ(std::memcmp(s.entries, expectedShuffled, kVertexChannelCount), 0);
}

TEST(VertexData, CopiesByteForByteOrByConversion)
{
    VertexData source;
    source.Resize(3, Bit(kVertexChannelPosition) | Bit(kVertexChannelNormal), 0, AscendingOrder(), DefaultFormats());
    // 7 is odd, so the products modulo 256 do not repeat within these 72 bytes and a misplaced
    // copy shows up.
    for (uint64_t i = 0; i < source.GetDataSize(); ++i)
        source.GetData()[i] = static_cast<uint8_t>(i * 7);

    VertexData same;
    // The mask names channels the source lacks; they are not added, as the equal layouts confirm.
    same.CopyWithChannels(source, kVertexChannelMaskAll);
    EXPECT_TRUE(VertexLayoutsEqual(same, source));
    EXPECT_EQ(std::memcmp(same.GetData(), source.GetData(), static_cast<size_t>(source.GetDataSize())), 0);

    VertexData positionsOnly;
    positionsOnly.CopyWithChannels(source, Bit(kVertexChannelPosition));
    EXPECT_EQ(positionsOnly.GetChannelMask(), Bit(kVertexChannelPosition));
    ASSERT_EQ(positionsOnly.GetDataSize(), 36u);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(std::memcmp(positionsOnly.GetData() + v * 12, source.GetData() + v * 24, 12), 0);

    VertexData swapped;
    // The block changes hands, so the other object is left with the empty state of a newly
    // constructed one.
    swapped.Swap(positionsOnly);
    EXPECT_EQ(positionsOnly.GetData(), nullptr);
    EXPECT_EQ(swapped.GetVertexCount(), 3u);
    EXPECT_EQ(positionsOnly.GetVertexCount(), 0u);
}

TEST(VertexData, SwapEndiannessTouchesOnlyFloatAndHalfChannels)
{
    VertexChannelsInfo channels{};
    channels.channels[kVertexChannelPosition] = Channel(0, 0, kVertexFormatFloat, 1);
    channels.channels[kVertexChannelNormal] = Channel(0, 4, kVertexFormatFloat16, 2);
    // UInt16 is chosen on purpose: its two-byte components would show a swap, and they must stay
    // as they are.
    channels.channels[kVertexChannelColor] = Channel(0, 8, kVertexFormatUInt16, 2);
    VertexData data;
    data.SetChannels(channels, 1);
    // SetChannels describes the layout; the block has to be allocated before bytes can be written
    // through GetData.
    data.AllocateBlock();
    for (int i = 0; i < 12; ++i)
        data.GetData()[i] = static_cast<uint8_t>(i);
    data.SwapEndianness();
    // The float is reversed as four bytes, the halves as two pairs, and bytes 8 to 11 are
    // untouched.
    const uint8_t expected[12] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11};
    EXPECT_EQ(std::memcmp(data.GetData(), expected, 12), 0);
}

TEST(VertexData, SetSingleChannel)
{
    VertexData data;
    data.SetSingleChannel(5, kVertexChannelTexCoord0, MakeVertexChannelFormat(kVertexFormatFloat16, 2));
    EXPECT_EQ(data.GetChannelMask(), Bit(kVertexChannelTexCoord0));
    // Two halves take 4 bytes, so five vertices need 20. The size follows from the layout even
    // though no block exists.
    EXPECT_EQ(data.GetStream(0).stride, 4u);
    EXPECT_EQ(data.GetVertexSize(), 4u);
    EXPECT_EQ(data.GetDataSize(), 20u);
    EXPECT_EQ(data.GetData(), nullptr);
}

TEST(VertexData, FastLayoutTable)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, ChannelInfo>> channels;
        bool fast;
    };
    // The literals are channel indices and format values: channels 0 to 4 are Position, Normal,
    // Tangent, Color and TexCoord0, and formats 0 to 2 are Float, Float16 and Color. Color at 20
    // ends at 24 where the uv begins, which is enough even with a gap after Position. A lone
    // Float16 uv takes 2 bytes and fails the multiple of 4.
    const Case cases[] = {
        {"packed position normal tangent", {{0, Channel(0, 0, 0, 3)}, {1, Channel(0, 12, 0, 3)}, {2, Channel(0, 24, 0, 4)}}, true},
        {"position not at 0", {{0, Channel(0, 4, 0, 3)}}, false},
        {"half normal", {{0, Channel(0, 0, 0, 3)}, {1, Channel(0, 12, 1, 4)}}, false},
        {"normal in stream 1", {{0, Channel(0, 0, 0, 3)}, {1, Channel(1, 0, 0, 3)}}, false},
        {"colour and uv adjacent anywhere", {{0, Channel(0, 0, 0, 3)}, {3, Channel(0, 20, 2, 4)}, {4, Channel(0, 24, 0, 2)}}, true},
        {"gap between colour and uv", {{3, Channel(0, 0, 2, 4)}, {4, Channel(0, 8, 0, 2)}}, false},
        {"uv total not a multiple of 4", {{4, Channel(0, 0, 1, 1)}}, false},
        {"blend channels ignored", {{12, Channel(1, 0, 3, 3)}, {13, Channel(2, 0, 7, 1)}}, true},
    };
    for (const Case& c : cases)
    {
        // A new table for each case, since leftovers from the previous one would still count as
        // present channels.
        VertexChannelsInfo channels{};
        for (const auto& [index, info] : c.channels)
            channels.channels[index] = info;
        EXPECT_EQ(IsFastVertexLayout(channels), c.fast) << c.name;
    }
}

TEST(VertexData, BuildVertexChannels)
{
    VertexChannelsInfo channels{};
    channels.channels[kVertexChannelColor].dimension = 0x20;
    // The first mask is packed with default formats: Position takes 12 bytes and Color 4. Channels
    // in the second mask add no bytes but share the entry of a present channel before them: Normal
    // reads Position, and TexCoord1 reads Color at offset 12.
    const int stride = BuildVertexChannelsDefault(channels, Bit(kVertexChannelPosition) | Bit(kVertexChannelColor),
                                                  Bit(kVertexChannelNormal) | Bit(kVertexChannelTexCoord1));
    EXPECT_EQ(stride, 16);
    const ChannelInfo position = Channel(0, 0, kVertexFormatFloat, 3);
    EXPECT_EQ(std::memcmp(&channels.channels[kVertexChannelNormal], &position, 4), 0);
    EXPECT_EQ(channels.channels[kVertexChannelColor].offset, 12);
    EXPECT_EQ(channels.channels[kVertexChannelColor].dimension, 0x24);
    EXPECT_EQ(channels.channels[kVertexChannelTexCoord1].offset, 12);
    EXPECT_FALSE(IsChannelPresent(channels.channels[kVertexChannelTexCoord0]));

    VertexChannelsInfo aliasFirst{};
    EXPECT_EQ(BuildVertexChannelsDefault(aliasFirst, Bit(kVertexChannelNormal), Bit(kVertexChannelPosition)), 12);
    // No channel precedes Position, so it has nothing to share and stays absent, although Normal
    // is present after it.
    EXPECT_FALSE(IsChannelPresent(aliasFirst.channels[kVertexChannelPosition]));
    VertexChannelsInfo none{};
    EXPECT_EQ(BuildVertexChannelsDefault(none, 0, 0), 0);

    const VertexFormatAndDimension given[kVertexChannelCount] = {{kVertexFormatFloat16, 4}};
    VertexChannelsInfo mixed{};
    // Position takes its format from the given table, Float16 x 4 or 8 bytes, and Normal takes the
    // default Float x 3 or 12 bytes, so the stride is 20.
    EXPECT_EQ(BuildVertexChannelsMixed(mixed, given, Bit(kVertexChannelPosition), Bit(kVertexChannelNormal), 0), 20);
    EXPECT_EQ(mixed.channels[kVertexChannelPosition].format, kVertexFormatFloat16);
    EXPECT_EQ(mixed.channels[kVertexChannelNormal].offset, 8);
}
