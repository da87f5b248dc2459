/*
 * Works out the vertex formats to hand to the device. Each present channel starts from its own
 * format and is widened step by step until the caps accept it; a second pass may then force the
 * first three channels to Float for skinning. Both passes record what they altered in changedMask.
 */
#include "Runtime/Graphics/Mesh/VertexFormatAdaptation.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Bit dimension - 1 of a format's mask stands for that component count: a mask of 0xA accepts 2
// and 4 components.
bool IsDimensionSupported(const GraphicsCaps& caps, int format, int dimension)
{
    // Float passes at whatever dimension, which guarantees an end for the formats that widen to
    // it.
    if (format == kVertexFormatFloat)
        return true;
    return format >= 0 && format < kVertexFormatCount && dimension >= 1 && dimension <= 4 &&
           (caps.vertexFormatDimensions[format] >> (dimension - 1) & 1);
}

// One step towards a supported form; false when nothing can change.
bool WidenVertexFormat(const GraphicsCaps& caps, int& format, int& dimension, int widenedDimension)
{
    // Only the next count is tried. If a format supports just 4 components, 3 grows to 4, but 2
    // moves on to a wider format.
    if (dimension <= 3 && IsDimensionSupported(caps, format, dimension + 1))
    {
        ++dimension;
        return true;
    }
    switch (format)
    {
    case kVertexFormatUInt8:
        format = kVertexFormatUInt16;
        return true;
    case kVertexFormatSInt8:
        format = kVertexFormatSInt16;
        return true;
    case kVertexFormatUInt16:
        format = kVertexFormatUInt32;
        return true;
    case kVertexFormatSInt16:
        format = kVertexFormatSInt32;
        return true;
    case kVertexFormatUNorm8:
    case kVertexFormatSNorm8:
        format = kVertexFormatFloat16;
        return true;
    case kVertexFormatFloat16:
    case kVertexFormatColor:
    case kVertexFormatUNorm16:
    case kVertexFormatSNorm16:
        format = kVertexFormatFloat;
        // The count can shrink here: a dimension byte of 0x24 on an unsupported Float16 x4 gives
        // Float x2. UNorm8 and SNorm8 reach this only on a second step, through Float16.
        if (widenedDimension != 0)
            dimension = widenedDimension;
        return true;
    default:
        return false;
    }
}
} // namespace

void AdaptVertexFormatsToDevice(const GraphicsCaps& caps, const VertexData& data, VertexChannelFormats& formats, uint32_t& changedMask)
{
    changedMask = 0;
    formats = MakeVertexChannelFormats(data.GetChannels());
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        if (!data.HasChannel(i))
            continue;
        const ChannelInfo& channel = data.GetChannel(i);
        int format = channel.format;
        int dimension = GetChannelDimension(channel);
        // An integer format that cannot widen further stays as it is, so the
        // walk ends when a step changes nothing.
        while (!IsDimensionSupported(caps, format, dimension) && WidenVertexFormat(caps, format, dimension, channel.dimension >> 4))
        {
        }
        if (format != channel.format || dimension != GetChannelDimension(channel))
        {
            formats.values[i] = MakeVertexChannelFormat(format, dimension);
            changedMask |= 1u << i;
        }
    }
    if (!data.HasChannel(kVertexChannelBlendIndices) || (caps.gpuSkinningCaps & kSkinningCapsPackedChannels) != 0)
        return;
    // Overrides the result of the first pass even where the device supports it: a Float16 x4
    // Position, 0x104, becomes Float x3, 0x300.
    static constexpr int kSkinnedDimensions[3] = {3, 3, 4};
    for (int i = kVertexChannelPosition; i <= kVertexChannelTangent; ++i)
    {
        const uint16_t skinned = MakeVertexChannelFormat(kVertexFormatFloat, kSkinnedDimensions[i]);
        if (data.HasChannel(i) && formats.values[i] != skinned)
        {
            formats.values[i] = skinned;
            changedMask |= 1u << i;
        }
    }
}
