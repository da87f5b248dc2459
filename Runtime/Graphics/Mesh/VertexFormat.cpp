/*
 * Holds the default channel formats and packs channel formats into 16-bit values, either from a
 * mesh's channel table or from those defaults.
 */
#include "Runtime/Graphics/Mesh/VertexFormat.h"

const VertexFormatAndDimension kDefaultVertexChannelFormats[kVertexChannelCount] = {
    {kVertexFormatFloat, 3}, {kVertexFormatFloat, 3}, {kVertexFormatFloat, 4}, {kVertexFormatColor, 4},  {kVertexFormatFloat, 2},
    {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2},  {kVertexFormatFloat, 2},
    {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 4}, {kVertexFormatUInt32, 4},
};

// An absent channel, all zero, packs to 0. A dimension byte of 0x42 contributes only its count of
// 2.
VertexChannelFormats MakeVertexChannelFormats(const VertexChannelsInfo& channels)
{
    VertexChannelFormats formats{};
    for (int i = 0; i < kVertexChannelCount; ++i)
        formats.values[i] = MakeVertexChannelFormat(channels.channels[i].format, GetChannelDimension(channels.channels[i]));
    return formats;
}

// For example, Position as Float x3 packs to 0x300 and Color x4 to 0x402.
VertexChannelFormats GetDefaultVertexChannelFormats()
{
    VertexChannelFormats formats{};
    for (int i = 0; i < kVertexChannelCount; ++i)
        formats.values[i] = MakeVertexChannelFormat(kDefaultVertexChannelFormats[i].format, kDefaultVertexChannelFormats[i].dimension);
    return formats;
}
