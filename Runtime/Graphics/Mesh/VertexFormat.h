#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The vertex channel vocabulary and the component formats. Bit i of every
// channel mask is channel i.
enum VertexChannel
{
    kVertexChannelPosition = 0,
    kVertexChannelNormal = 1,
    kVertexChannelTangent = 2,
    kVertexChannelColor = 3,
    kVertexChannelTexCoord0 = 4,
    kVertexChannelTexCoord1 = 5,
    kVertexChannelTexCoord2 = 6,
    kVertexChannelTexCoord3 = 7,
    kVertexChannelTexCoord4 = 8,
    kVertexChannelTexCoord5 = 9,
    kVertexChannelTexCoord6 = 10,
    kVertexChannelTexCoord7 = 11,
    kVertexChannelBlendWeights = 12,
    kVertexChannelBlendIndices = 13,
    kVertexChannelCount = 14,
};
static_assert(kVertexChannelCount == kShaderChannelCount);

constexpr uint32_t kVertexChannelMaskAll = 0x3FFF;

enum VertexFormat
{
    kVertexFormatFloat = 0,
    kVertexFormatFloat16 = 1,
    kVertexFormatColor = 2,
    kVertexFormatUNorm8 = 3,
    kVertexFormatSNorm8 = 4,
    kVertexFormatUNorm16 = 5,
    kVertexFormatSNorm16 = 6,
    kVertexFormatUInt8 = 7,
    kVertexFormatSInt8 = 8,
    kVertexFormatUInt16 = 9,
    kVertexFormatSInt16 = 10,
    kVertexFormatUInt32 = 11,
    kVertexFormatSInt32 = 12,
    kVertexFormatCount = 13,
};

// Bytes of one component; 0 for a value outside the enumeration, so that a
// damaged table entry sizes to nothing instead of indexing past the table.
inline int GetVertexFormatComponentSize(int format)
{
    static constexpr uint8_t kSizes[kVertexFormatCount] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
    return format >= 0 && format < kVertexFormatCount ? kSizes[format] : 0;
}

// Low 4 bits of a dimension byte: the component count. High 4 bits: the count
// to use when the channel is widened to Float for the device.
inline int GetChannelDimension(const ChannelInfo& channel)
{
    return channel.dimension & 0xF;
}

inline int GetChannelSize(const ChannelInfo& channel)
{
    return (GetVertexFormatComponentSize(channel.format) * GetChannelDimension(channel)) & 0xFF;
}

inline bool IsChannelPresent(const ChannelInfo& channel)
{
    return channel.stream != 0 || channel.offset != 0 || channel.format != 0 || channel.dimension != 0;
}

struct VertexFormatAndDimension
{
    uint8_t format;
    uint8_t dimension;
};

// The default format and dimension of each channel.
extern const VertexFormatAndDimension kDefaultVertexChannelFormats[kVertexChannelCount];

// The packing order of channels: each entry is stream << 4 | channel index.
struct VertexChannelOrder
{
    uint8_t entries[kVertexChannelCount];
};

// Per channel: dimension << 8 | format.
struct VertexChannelFormats
{
    uint16_t values[kVertexChannelCount];
};

inline uint16_t MakeVertexChannelFormat(int format, int dimension)
{
    return static_cast<uint16_t>((dimension & 0xFF) << 8 | (format & 0xFF));
}

// Reads the formats of a channel table, low dimension bits only.
VertexChannelFormats MakeVertexChannelFormats(const VertexChannelsInfo& channels);
// Every channel in its default format and dimension.
VertexChannelFormats GetDefaultVertexChannelFormats();
