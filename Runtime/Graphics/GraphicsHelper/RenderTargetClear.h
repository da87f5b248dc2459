#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class GfxDevice;
class Shader;

// Clearing the active render target and the full-screen quad of blits.
//
// Threads: the thread that owns the device.

// Clear flags: bit 0 colour, bit 1 depth, bit 2 stencil.
enum ClearTargetFlags : uint32_t
{
    kClearTargetColor = 1,
    kClearTargetDepth = 2,
    kClearTargetStencil = 4,
};

// What a drawn clear needs of the shader system's pass layer, installed by
// it; without it a drawn clear draws nothing.
struct ClearPassServices
{
    // Applies pass `passIndex` of the shader's subshader with the pass
    // context; answers the vertex channel mask the pass reads.
    uint32_t (*applyPass)(Shader& shader, int subShaderIndex, int passIndex, void* passContext) = nullptr;
    // Sets the pass context's flag byte and answers its old value.
    uint8_t (*exchangeFlagByte)(void* passContext, uint8_t value) = nullptr;
};
ClearPassServices& GetClearPassServices();

// Clears the active target: one device clear when the viewport covers it, a
// clear limited to the viewport by the scissor rectangle (the scissor state is
// left exactly as it was), or by drawing the built-in clear shader when the
// device cannot clear that way.
void ClearRenderTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil, void* passContext);
// Draws pass (clearFlags & 7) of the built-in clear shader over the whole
// viewport; depth and stencil take what the pass writes.
void ClearRenderTargetByDrawing(uint32_t clearFlags, const ColorRGBAf& color, void* passContext);

// The full-screen quad: four vertices (position, texture coordinate 0) in the
// device's dynamic buffer; false when no chunk could be had. Flip exchanges
// the v coordinates.
bool DrawFullScreenQuadBegin(GfxDevice& device, bool flip, const Rectf& sourceRect);
void DrawFullScreenQuadEnd(GfxDevice& device, uint32_t channelMask);
// Declares the quad's vertex format once (the start-up's initialise pass
// does, before graphics start).
void DeclareFullScreenQuadFormat();
