#pragma once

#include <cstdint>

#include "Runtime/Graphics/Mesh/VertexData.h"

struct GraphicsCaps;

constexpr uint8_t kSkinningCapsPackedChannels = 0x4;

// The formats the device can take for each present channel: a component
// added, or the format widened, until the device supports it; with bone
// indices and no skinning of packed channels, Position, Normal and Tangent as
// Float. changedMask gets the channels whose format differs from the data's.
void AdaptVertexFormatsToDevice(const GraphicsCaps& caps, const VertexData& data, VertexChannelFormats& formats, uint32_t& changedMask);
