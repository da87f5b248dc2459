#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class GfxDevice;
class ShaderPassContext;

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

// Clears the active target: one device clear when the viewport covers it, a
// clear limited to the viewport by the scissor rectangle (the scissor state is
// left exactly as it was), or by drawing the built-in clear shader when the
// device cannot clear that way.
// A null pass context stands for the global one.
void ClearRenderTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil, ShaderPassContext* passContext);
// Draws pass (clearFlags & 7) of the built-in clear shader over the whole
// viewport with the pass context (null: the global one; nothing without
// one), its stencil state applied; depth and stencil take what the pass
// writes.
void ClearRenderTargetByDrawing(uint32_t clearFlags, const ColorRGBAf& color, ShaderPassContext* passContext);

// The full-screen quad: four vertices (position, texture coordinate 0) in the
// device's dynamic buffer; false when no chunk could be had. Flip exchanges
// the v coordinates.
bool DrawFullScreenQuadBegin(GfxDevice& device, bool flip, const Rectf& sourceRect);
void DrawFullScreenQuadEnd(GfxDevice& device, uint32_t channelMask);
// Declares the quad's vertex format once (the start-up's initialise pass
// does, before graphics start).
void DeclareFullScreenQuadFormat();
