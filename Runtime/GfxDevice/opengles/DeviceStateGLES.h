#pragma once

#include <cstdint>
#include <cstring>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Math/Rect.h"

// The OpenGL ES device's state objects: each keeps the description it was
// made from and its GL form. The device's maps own them for its whole life,
// so a pointer stays valid and two pointers are the same state exactly when
// they are equal.
struct DeviceBlendStateGLES : DeviceBlendState
{
    GLBlendState gl;
};
struct DeviceDepthStateGLES : DeviceDepthState
{
    GLenum depthFunc;
};
struct DeviceStencilStateGLES : DeviceStencilState
{
    GLDepthStencilState gl;
};
struct DeviceRasterStateGLES : DeviceRasterState
{
};

// Orders descriptions by their bytes (the descriptions have no padding).
template <class Description> struct GLStateDescriptionLess
{
    bool operator()(const Description& a, const Description& b) const { return std::memcmp(&a, &b, sizeof(Description)) < 0; }
};

// The device's record of what it has bound on each texture unit, the sampler
// objects it made for sampler keys, its state objects and the current ones,
// viewport and scissor, winding and barrier bookkeeping. GL thread only.
struct DeviceStateRecordGLES
{
    static constexpr int kTextureUnitCount = 64;
    static constexpr int kSamplerKeyCount = 512;
    static constexpr int kBarrierKindCount = 13;
    static constexpr int kShaderStageCount = 6;

    GLApi* api = nullptr;

    struct TextureUnitRecord
    {
        GLuint name = static_cast<GLuint>(-1);
        int32_t samplerKey = -1;
        GLenum target = 0;
    };
    TextureUnitRecord textureUnits[kTextureUnitCount];
    int usedTextureUnits = 0;
    int activeTextureUnit = -1;
    // Made on first use from the key: bits 0-1 filter, 2-3, 4-5 and 6-7 wrap
    // U, V and W.
    GLuint samplers[kSamplerKeyCount] = {};

    // The current state objects (null: nothing known, the next set issues
    // every GL call) and the defaults.
    const DeviceDepthStateGLES* depthState = nullptr;
    const DeviceBlendStateGLES* blendState = nullptr;
    const DeviceStencilStateGLES* stencilState = nullptr;
    int stencilReference = 0;
    const DeviceRasterStateGLES* rasterState = nullptr;
    const DeviceDepthStateGLES* defaultDepthState = nullptr;
    const DeviceBlendStateGLES* defaultBlendState = nullptr;
    const DeviceStencilStateGLES* defaultStencilState = nullptr;
    const DeviceRasterStateGLES* defaultRasterState = nullptr;

    // Every state object ever made; entries are never removed.
    std::map<GfxDepthState, DeviceDepthStateGLES, GLStateDescriptionLess<GfxDepthState>> depthStates;
    std::map<GfxStencilState, DeviceStencilStateGLES, GLStateDescriptionLess<GfxStencilState>> stencilStates;
    std::map<GfxBlendState, DeviceBlendStateGLES, GLStateDescriptionLess<GfxBlendState>> blendStates;
    std::map<GfxRasterState, DeviceRasterStateGLES, GLStateDescriptionLess<GfxRasterState>> rasterStates;

    RectInt viewport = RectInt(0, 0, 0, 0);
    RectInt scissor = RectInt(0, 0, 0, 0);
    bool scissorEnabled = false;
    bool projectionFlipped = false;
    // The active binding's sRGB suppression (0: sRGB writes may happen).
    int srgbSuppression = 0;
    bool srgbWriteApplied = false;
    bool worldMatrixChanged = true;

    uint64_t lastBarrier[kBarrierKindCount] = {};
    uint64_t barrierCounter = 1;
    uint32_t pendingBarriers = 0;
    // The kinds the next draw or dispatch needs (GL bits).
    uint32_t relevantBarriers = kDrawBarrierBits;
    static constexpr uint32_t kDrawBarrierBits = 0x3C2F;
    static constexpr uint32_t kIndirectDrawBarrierBits = 0x3C6F;

    GpuProgram* activeProgram = nullptr;
    GpuProgramParameters* activeParameters = nullptr;
    struct StageSlot
    {
        const void* bindings = nullptr;
        bool present = false;
    };
    StageSlot stages[kShaderStageCount];

    // A unit at or above maxTexUnits logs "OpenGL Error: Invalid texture
    // unit!" and changes nothing.
    void BindTextureAndSampler(GLApi& api, GLuint name, GLenum target, int unit, int samplerKey);
    // Every unit that holds the name forgets it.
    void ForgetTexture(GLApi& api, GLuint name);
    // Every unit record, the used count and the active unit back to their
    // initial values.
    void ResetBindings();

    // The state objects of the descriptions, made on first use.
    const DeviceDepthStateGLES* GetDepthState(const GfxDepthState& description);
    const DeviceStencilStateGLES* GetStencilState(const GfxStencilState& description);
    const DeviceBlendStateGLES* GetBlendState(const GfxBlendState& description);
    const DeviceRasterStateGLES* GetRasterState(const GfxRasterState& description);
    // Makes the default state objects: blending off with every channel
    // written, depth test less-equal with writes, stencil off (masks 0xFF,
    // always, keep), back faces culled without bias.
    void InitDefaults();
    // Puts GL and the layer's cache into their known state (GLApi::ResetState
    // with the context's default framebuffer and vertex array); the current
    // blend, stencil and raster states become the defaults GL now holds, and
    // the depth state is unknown.
    void ResetToDefaultStates(GLContextObject defaultFramebuffer, GLContextObject defaultVertexArray);
};

// The state record of the device that initialised last.
extern DeviceStateRecordGLES* gActiveDeviceStateGLES;
