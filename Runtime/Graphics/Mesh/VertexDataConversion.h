#pragma once

#include <cstdint>

#include "Runtime/Graphics/Mesh/VertexData.h"

// Copies vertexCount vertices of the masked channels from one layout into
// another, converting component formats and counts. An unsupported pair of
// formats is logged once per channel and call and leaves that channel's target
// bytes as they were; the other channels are still converted.
void ConvertVertexData(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams, const ChannelInfo* sourceChannels,
                       const uint8_t* sourceData, const StreamInfo* targetStreams, const ChannelInfo* targetChannels, uint8_t* targetData);
void ConvertVertexData(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, VertexData& target);

// Converts one channel of every vertex into a packed array of the format and
// dimension; false (nothing written) without the channel or a data block.
bool ExtractMeshChannel(const VertexData& data, int channel, int format, int dimension, void* out);
