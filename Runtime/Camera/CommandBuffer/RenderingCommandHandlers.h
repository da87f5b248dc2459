#pragma once

#include <cstdint>

class GfxDevice;
class RenderNodeQueue;
class ShaderPassContext;
struct CommandBufferState;

// What a command's handler works on: the execution's state, the pass context
// whose keywords and global sheet the commands change, the node queue of the
// draw entries and the device.
struct RenderCommandContext
{
    CommandBufferState& state;
    ShaderPassContext& passContext;
    RenderNodeQueue& nodeQueue;
    GfxDevice& device;
};

// Runs command id (0..49) with its argument bytes, which the caller has
// checked to lie within the stream.
void RunRenderCommand(RenderCommandContext& context, int32_t id, const uint8_t* arguments);
