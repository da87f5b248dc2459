#pragma once

#include <cstdint>

#include "Runtime/Math/Vector2.h"

class GfxDevice;
class Material;
class RenderTexture;
class Shader;
class ShaderPassContext;
class SharedMaterialData;
class Texture;

// Blits: a texture copied into a render target by drawing a full-screen quad
// with a material. Used by the scripting API's Graphics.Blit, texture
// conversion and the passes that draw with their own material into the
// active target.
//
// Threads: main thread only (device state, the pass context and the material
// cache are not locked).

// Blit flags.
enum BlitFlags : int32_t
{
    // Make the destination the active render target (otherwise the caller
    // has set the target).
    kBlitSetRenderTarget = 1,
    // Bind the source as "_MainTex" on the blit's own sheet.
    kBlitSetMainTexture = 2,
    // Keep the current viewport when the destination is made active.
    kBlitKeepViewport = 4,
};

// The material cache's slots, by the shader each is made from.
enum BlitMaterialIndex
{
    kBlitMaterialCopy = 0,           // "Hidden/BlitCopy"
    kBlitMaterialTexArraySlice,      // "Hidden/VR/BlitTexArraySlice"
    kBlitMaterialCopyDepth,          // "Hidden/BlitCopyDepth"
    kBlitMaterialConvertTexture,     // "Hidden/ConvertTexture"
    kBlitMaterialToDepth,            // "Hidden/BlitToDepth"
    kBlitMaterialToDepthMSAA,        // "Hidden/BlitToDepth_MSAA"
    kBlitMaterialTexArraySliceToDepth,     // "Hidden/VR/BlitTexArraySliceToDepth"
    kBlitMaterialTexArraySliceToDepthMSAA, // "Hidden/VR/BlitTexArraySliceToDepth_MSAA"
    kBlitMaterialCount,
};

// The shader name of a cache slot; null outside 0..7.
const char* GetBlitShaderName(int index);
// The cached material of the slot, made on first use from the shader of that
// name (hidden, never saved, never unloaded). A missing shader logs "Unable
// to blit. Shader is not yet initialized!" and gives null without caching, so
// the next call tries again. Null outside 0..7.
Material* GetBlitMaterial(int index);
Material* GetConvertTextureMaterial();
// Forgets every slot (engine clean-up does).
void ClearBlitMaterialCache();

// A plain copy. A null source copies the active target (the current camera's
// pixel rectangle, else the destination's size) into the destination; a null
// destination is the back buffer; the same texture as source and destination
// draws nothing. A depth texture source is copied with "Hidden/BlitCopyDepth".
// depthSlice: the slice of an array destination, -1 for all.
void BlitTexture(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice, Vector2f scale, Vector2f offset,
                 int32_t flags);
// With a material: pass -1 draws every pass; cubeFace -1 is none. The
// source goes in as "_MainTex" when the material has that property.
void BlitTextureWithMaterial(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice, Material& material,
                             int pass, int32_t flags, int cubeFace, Vector2f scale, Vector2f offset);
// The drawing core. A pass outside the shader's active subshader logs
// "Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d
// passes)" and draws nothing. Matrices, wireframe, the context's keywords
// and the device's stereo mode are as they were afterwards.
void BlitWithMaterialPass(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice,
                          const SharedMaterialData& materialData, const char* materialName, Shader* shader, int pass, int32_t flags,
                          int cubeFace, Vector2f scale, Vector2f offset);

// Makes the destination the active target when flag kBlitSetRenderTarget
// asks, a multisampled render texture is active, or random-write targets are
// bound; otherwise leaves the target alone. The depth slice reaches only 2D
// array, 3D and cube array destinations.
void SetBlitDestination(RenderTexture* destination, int depthSlice, int32_t flags, int cubeFace);

// One blit's stereo set-up: a destination holding both eyes (usage word 2)
// switches the device to double-wide (one slice) or instancing (two slices)
// with the mode's keyword in the context; any other destination turns the
// device's stereo mode off for the blit. Closing puts everything back.
class BlitStereoScope
{
public:
    BlitStereoScope(GfxDevice& device, ShaderPassContext& context, const RenderTexture* destination);
    ~BlitStereoScope();
    BlitStereoScope(const BlitStereoScope&) = delete;
    BlitStereoScope& operator=(const BlitStereoScope&) = delete;

    // 0 none, 1 double-wide, 2 instancing.
    int GetMode() const { return m_Mode; }
    GfxDevice& GetDevice() const { return m_Device; }

private:
    GfxDevice& m_Device;
    ShaderPassContext& m_Context;
    int m_Mode = 0;
    int m_PreviousMode = 0;
    int m_PreviousEye = 0;
};

// Orthographic [0, 1] x [0, 1], depth -1 to 100, with an identity view (per
// eye and an identity world in a stereo mode).
void SetBlitMatrices(GfxDevice& device, int stereoMode);

class ShaderPropertySheet;
// One eye's texture placement on the blit's sheet: "_MainTex" scale and
// offset when setMainTex, and the eye scale-offset on the four camera depth
// texture "_ST" vectors. Without an eye texture the eye scale-offset is
// (1, 1, 0, 0).
void SetBlitEyeProperties(const BlitStereoScope& scope, int eye, ShaderPropertySheet& blitSheet, bool setMainTex, Vector2f scale,
                          Vector2f offset, int32_t eyeUsage);
