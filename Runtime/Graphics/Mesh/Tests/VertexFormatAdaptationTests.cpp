/*
 * Checks how AdaptVertexFormatsToDevice picks a format for a vertex channel from what the device
 * can take. Each test describes channels in a VertexData, sets fields of a GraphicsCaps, and
 * compares the packed format and the mask of changed channels. A packed format has the dimension
 * in its high byte and the format in its low byte, so 0x0403 is four components of format 3. Bit c
 * of the changed mask stands for channel c.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/VertexFormatAdaptation.h"

TEST(AdaptVertexFormatsToDevice, CapabilityTable)
{
    struct Case
    {
        const char* name;
        int channel;
        ChannelInfo info;
        int limitedFormat; // its dimension mask set to `mask`
        // Bit d - 1 stands for d components. With 0x8 only four are taken, so three UNorm8
        // components grow to four; with 0x1 three have no UNorm8 form left and the format itself
        // widens.
        uint8_t mask;
        uint16_t expected;
        bool changed;
    };
    // A dimension byte above 0xF carries a second count in its high nibble, which a widening to
    // Float uses: 0x21 ends as two floats, 0x0200.
    const Case cases[] = {
        {"supported as it is", kVertexChannelTexCoord0, {0, 0, kVertexFormatUNorm8, 3}, kVertexFormatUNorm8, 0xF, 0x0303, false},
        {"adds a component", kVertexChannelTexCoord0, {0, 0, kVertexFormatUNorm8, 3}, kVertexFormatUNorm8, 0x8, 0x0403, true},
        {"widens to half", kVertexChannelTexCoord0, {0, 0, kVertexFormatUNorm8, 3}, kVertexFormatUNorm8, 0x1, 0x0301, true},
        {"widens to Float", kVertexChannelNormal, {0, 0, kVertexFormatFloat16, 3}, kVertexFormatFloat16, 0x0, 0x0300, true},
        {"widens to Float with the high dimension",
         kVertexChannelNormal,
         {0, 0, kVertexFormatFloat16, 0x44},
         kVertexFormatFloat16,
         0x0,
         0x0400,
         true},
        {"Color to Float x 2 from the high nibble",
         kVertexChannelColor,
         {0, 0, kVertexFormatColor, 0x21},
         kVertexFormatColor,
         0x0,
         0x0200,
         true},
        {"UInt8 to UInt16", kVertexChannelTexCoord1, {0, 0, kVertexFormatUInt8, 2}, kVertexFormatUInt8, 0x0, 0x0209, true},
        {"Float is always taken", kVertexChannelNormal, {0, 0, kVertexFormatFloat, 3}, kVertexFormatFloat, 0x0, 0x0300, false},
    };
    for (const Case& c : cases)
    {
        // Built anew for each case, so that one case's limited mask can't reach the next.
        GraphicsCaps caps;
        caps.vertexFormatDimensions[c.limitedFormat] = c.mask;
        VertexChannelsInfo channels{};
        channels.channels[c.channel] = c.info;
        VertexData data;
        data.SetChannels(channels, 1);
        VertexChannelFormats formats{};
        // Starts with stray bits set, so a call that only added bits to the mask would fail here.
        uint32_t changed = 0xFFFF;
        AdaptVertexFormatsToDevice(caps, data, formats, changed);
        EXPECT_EQ(formats.values[c.channel], c.expected) << c.name;
        EXPECT_EQ(changed, c.changed ? 1u << c.channel : 0u) << c.name;
    }
}

TEST(AdaptVertexFormatsToDevice, UnsupportedIntegersEndTheWalkUnchanged)
{
    GraphicsCaps caps;
    // SInt32 is refused as well, yet SInt16 still moves to it and counts as changed, because the
    // walk has no wider integer to go to.
    caps.vertexFormatDimensions[kVertexFormatSInt16] = 0;
    caps.vertexFormatDimensions[kVertexFormatSInt32] = 0;
    VertexChannelsInfo channels{};
    channels.channels[kVertexChannelBlendIndices] = {0, 0, kVertexFormatSInt16, 4};
    VertexData data;
    data.SetChannels(channels, 1);
    VertexChannelFormats formats{};
    uint32_t changed = 0;
    AdaptVertexFormatsToDevice(caps, data, formats, changed);
    EXPECT_EQ(formats.values[kVertexChannelBlendIndices], MakeVertexChannelFormat(kVertexFormatSInt32, 4));
    EXPECT_EQ(changed, 1u << kVertexChannelBlendIndices);

    // UInt32 is already the last step, so it stays. The mask still holds the bit of the first
    // call, and the expected zero shows that it is written afresh.
    channels.channels[kVertexChannelBlendIndices] = {0, 0, kVertexFormatUInt32, 3};
    caps.vertexFormatDimensions[kVertexFormatUInt32] = 0;
    data.SetChannels(channels, 1);
    AdaptVertexFormatsToDevice(caps, data, formats, changed);
    EXPECT_EQ(formats.values[kVertexChannelBlendIndices], MakeVertexChannelFormat(kVertexFormatUInt32, 3));
    EXPECT_EQ(changed, 0u);
}

TEST(AdaptVertexFormatsToDevice, BoneIndicesForceFloatPositionNormalTangent)
{
    VertexChannelsInfo channels{};
    channels.channels[kVertexChannelPosition] = {0, 0, kVertexFormatFloat16, 4};
    channels.channels[kVertexChannelNormal] = {0, 8, kVertexFormatSNorm8, 4};
    channels.channels[kVertexChannelTangent] = {0, 12, kVertexFormatFloat, 4};
    channels.channels[kVertexChannelBlendIndices] = {0, 28, kVertexFormatUInt8, 4};
    VertexData data;
    data.SetChannels(channels, 1);
    for (uint8_t gpuSkinningCaps : {uint8_t{0}, uint8_t{0x51}, kSkinningCapsPackedChannels})
    {
        GraphicsCaps caps;
        caps.gpuSkinningCaps = gpuSkinningCaps;
        VertexChannelFormats formats{};
        uint32_t changed = 0;
        AdaptVertexFormatsToDevice(caps, data, formats, changed);
        const bool forced = (gpuSkinningCaps & kSkinningCapsPackedChannels) == 0;
        EXPECT_EQ(changed, forced ? 0b11u : 0u) << int(gpuSkinningCaps);
        // Forcing also cuts the dimension: four half floats become three floats. The tangent is
        // Float x 4 from the start, so its bit stays clear in both outcomes.
        EXPECT_EQ(formats.values[kVertexChannelPosition], forced ? 0x0300 : 0x0401) << int(gpuSkinningCaps);
        EXPECT_EQ(formats.values[kVertexChannelNormal], forced ? 0x0300 : 0x0404) << int(gpuSkinningCaps);
        EXPECT_EQ(formats.values[kVertexChannelTangent], 0x0400) << int(gpuSkinningCaps);
    }
}
