#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

// A small self-contained copy program: draws a texture (or a texel rectangle
// of it) over the current framebuffer with one indexed draw of one
// viewport-covering triangle, outside the engine's material system. Used for
// grabs and by the platform layer to copy a texture onto its own target.
// A zero-filled record is the unbuilt state. GL thread only.
struct GLBlitProgram
{
    GLuint program = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    // Made only for sRGB sources copied without decoding.
    GLuint sampler = 0;
    GLint texLocation = 0;
    GLint uvOffsetAndScaleLocation = 0;
    // The device's state maps own these; the record only refers to them.
    const DeviceDepthState* depthState = nullptr;
    const DeviceStencilState* stencilState = nullptr;
    const DeviceBlendState* blendState = nullptr;
    const DeviceRasterState* rasterState = nullptr;

    // alphaMode 0 writes alpha 1, 1 keeps the source's alpha; colorMode 1
    // writes sRGB-encoded values (in the shader, or by reading the stored
    // values undecoded where the driver can switch decoding off), any other
    // value copies. The first call that builds the program fixes its variant:
    // later calls answer at once. False, with the driver's log printed and
    // nothing left behind, when a shader does not compile or the program
    // does not link.
    bool Create(GfxDevice& device, int alphaMode, int colorMode);
    // Deletes the GL objects; the record is unbuilt again.
    void Release();
    // The whole texture over the current viewport.
    void Blit(GfxDevice& device, TextureID texture);
    // The texture sampled at uv * scale + offset (xy offset, zw scale). Draws
    // nothing for a texture id without a GL texture or an unbuilt program.
    void BlitWithUV(GfxDevice& device, TextureID texture, const float uvOffsetAndScale[4]);
    // The texel rectangle (sourceX, sourceY, sourceWidth, sourceHeight) of a
    // texture of the given size into the destination rectangle of the
    // current framebuffer; the viewport and the scissor are put back.
    void BlitRect(GfxDevice& device, int textureWidth, int textureHeight, TextureID texture, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, const RectInt& destination);

    // The two shader texts of a variant for a context level (exposed for
    // tests of the exact texts).
    static core::string VertexSource(int level);
    static core::string FragmentSource(int level, int alphaMode, bool encodeSRGB);
};
