/*
 * Clears the active render target and supplies the full-screen quad used by blits. A clear takes
 * one of three routes: a plain device clear, a device clear confined by the scissor rectangle, or
 * a quad drawn with the built-in clear shader. The drawn route overrides matrices, stereo
 * constants and the context's stencil setting, then puts them all back. The blit quad is split in
 * two calls: the first fills a chunk of the dynamic buffer, the second draws it with the vertex
 * format declared at start-up.
 */
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetSetupHelpers.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/InitCleanup.h"

namespace
{
// The stereo state a device starts with: both eyes.
constexpr int kBothStereoEyes = 3;
// Channel mask of the quad: position and texture coordinate 0.
constexpr uint32_t kFullScreenQuadChannels = 17;
// One pass for each combination of the three clear flags, 2 * 2 * 2 = 8.
constexpr int kClearShaderPassCount = 8;
constexpr int kQuadTopology = 2;

// Stays null until DeclareFullScreenQuadFormat runs; DrawFullScreenQuadEnd then passes a null
// declaration to the buffer.
const StaticVertexFormatHandle* s_FullScreenQuadFormat = nullptr;

struct FullScreenQuadVertex
{
    float x, y, z;
    float u, v;
};
// The size doubles as the vertex stride given to GetChunk, so padding or an extra member would
// break the match with the declared channels.
static_assert(sizeof(FullScreenQuadVertex) == 20);

void DeclareFullScreenQuadFormatAtStartup(void*)
{
    DeclareFullScreenQuadFormat();
}
} // namespace

// Declared by the start-up's initialise pass, before graphics start resolves
// the static vertex formats.
REGISTER_INIT_CLEANUP(DeclareFullScreenQuadFormatAtStartup, nullptr, 0);

void ClearRenderTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil, ShaderPassContext* passContext)
{
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool covers = IsViewportCoveringTarget(device);
    // Drawing is the fallback for three cases: a partial viewport the device cannot clear by
    // itself, single-pass stereo with fewer than both eyes enabled, and a device without a usable
    // clear.
    if ((!covers && !caps.hasPartialViewportClear) || (device.GetSinglePassStereo() != 0 && device.GetStereoEyeMask() != kBothStereoEyes) ||
        caps.noDeviceClear)
    {
        ClearRenderTargetByDrawing(clearFlags, color, passContext);
        return;
    }
    if (covers)
    {
        device.Clear(clearFlags, color, depth, stencil);
        return;
    }
    // Read before the scissor is replaced below; the old rectangle is put back only if the scissor
    // was on, otherwise the scissor is switched off again.
    const bool scissorWasOn = device.IsScissorEnabled();
    const RectInt oldScissor = device.GetScissorRect();
    device.SetScissorRect(device.GetViewport());
    device.Clear(clearFlags, color, depth, stencil);
    if (scissorWasOn)
        device.SetScissorRect(oldScissor);
    else
        device.DisableScissor();
}

void ClearRenderTargetByDrawing(uint32_t clearFlags, const ColorRGBAf& color, ShaderPassContext* passContext)
{
    Shader* shader = Shader::GetClearShader();
    Prismal::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return;
    const int subShaderIndex = parsed->GetActiveSubShaderIndex();
    // The pass index below runs from 0 to 7, so a shader with a different number of passes is
    // refused. These checks come before any device state changes, which lets them return without
    // cleanup.
    if (subShaderIndex < 0 || subShaderIndex >= parsed->GetSubShaderCount() ||
        parsed->GetSubShader(subShaderIndex).GetPassCount() != kClearShaderPassCount)
        return;
    ShaderPassContext* context = passContext != nullptr ? passContext : GetGlobalShaderPassContext();
    if (context == nullptr)
        return;
    // The flags are the pass number: colour with stencil is 1 | 4 = 5.
    const int passIndex = static_cast<int>(clearFlags & 7);

    GfxDevice& device = GetGfxDevice();
    DeviceMatricesState saved;
    SaveDeviceMatrices(device, saved);
    LoadFullScreenOrtho(device, -1.0f, 100.0f);
    // Sampled once so that the save here and the restore at the end stay paired.
    const bool stereo = device.GetSinglePassStereo() != 0;
    if (stereo)
    {
        device.SaveStereoMatrices();
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        // Both eyes get the same matrices, so the quad fills the viewport in each instead of
        // following the eye's own projection.
        for (int eye = 0; eye < 2; ++eye)
        {
            device.SetStereoMatrix(eye, 0, ortho);
            device.SetStereoMatrix(eye, 1, Matrix4x4f::identity);
            device.SetStereoMatrix(eye, 4, Matrix4x4f::identity);
        }
    }
    // The context may be the shared global one, so its setting is kept and put back after the
    // draw.
    const uint8_t oldApplyStencil = context->applyStencil;
    context->applyStencil = 1;
    Prismal::Pass& pass = parsed->GetSubShader(subShaderIndex).GetPass(passIndex);
    // The result is the channel mask for the quad. At -1 the draw is skipped, but the restoring
    // steps below still run.
    const int32_t channelMask = pass.ApplyPass(0, parsed->GetDefaultProperties(), *context, shader, passIndex, nullptr, nullptr, nullptr);

    // The back-end state toggle of a drawn clear is the Metal device's; the
    // devices of this build keep none.
    if (channelMask != -1)
    {
        device.ImmediateBegin(kQuadTopology, static_cast<uint32_t>(channelMask));
        device.ImmediateColor(color.r, color.g, color.b, color.a);
        // The corners span the 0..1 range of the orthographic projection, and z -100 lies at its
        // far end, 100 in front of the camera.
        device.ImmediateVertex(0.0f, 0.0f, -100.0f);
        device.ImmediateVertex(0.0f, 1.0f, -100.0f);
        device.ImmediateVertex(1.0f, 1.0f, -100.0f);
        device.ImmediateVertex(1.0f, 0.0f, -100.0f);
        device.ImmediateEnd();
    }

    context->applyStencil = oldApplyStencil;
    if (stereo)
        device.RestoreStereoMatrices();
    RestoreDeviceMatrices(device, saved);
}

void DeclareFullScreenQuadFormat()
{
    if (s_FullScreenQuadFormat == nullptr)
        s_FullScreenQuadFormat = DeclareStaticVertexFormat(kFullScreenQuadChannels);
}

// Fills the quad without drawing it, so the caller can apply a shader pass before
// DrawFullScreenQuadEnd. After false there is no chunk to draw.
bool DrawFullScreenQuadBegin(GfxDevice& device, bool flip, const Rectf& sourceRect)
{
    DynamicVBO* vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (vbo == nullptr || !vbo->GetChunk(sizeof(FullScreenQuadVertex), 4, 0, kQuadTopology, &vertices, &indices) || vertices == nullptr)
        return false;
    // a is the v coordinate of the vertices at y 0 and b that of those at y 1. A source y of 0.25
    // and height 0.5 give 0.25 and 0.75; flipping swaps them, turning the image upside down.
    float a = sourceRect.y;
    float b = sourceRect.y + sourceRect.height;
    if (flip)
    {
        const float swapped = a;
        a = b;
        b = swapped;
    }
    const float left = sourceRect.x;
    const float right = sourceRect.x + sourceRect.width;
    FullScreenQuadVertex* quad = static_cast<FullScreenQuadVertex*>(vertices);
    quad[0] = {0.0f, 0.0f, 0.1f, left, a};
    quad[1] = {0.0f, 1.0f, 0.1f, left, b};
    quad[2] = {1.0f, 1.0f, 0.1f, right, b};
    quad[3] = {1.0f, 0.0f, 0.1f, right, a};
    // Reports four vertices and no indices as written; the chunk's memory must not be touched
    // after this.
    vbo->ReleaseChunk(4, 0);
    return true;
}

// The mask should be the one the applied pass returned, since it selects the vertex declaration.
// DrawChunk is given no chunk, so this relies on the one DrawFullScreenQuadBegin filled.
void DrawFullScreenQuadEnd(GfxDevice& device, uint32_t channelMask)
{
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    MeshVertexFormat* format = s_FullScreenQuadFormat != nullptr ? s_FullScreenQuadFormat->GetFormat() : nullptr;
    VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(device, channelMask) : nullptr;
    vbo->DrawChunk(declaration);
}
