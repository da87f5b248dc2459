/*
 * Blends two cubemaps and blurs a cubemap's mip chain on the graphics device, drawing one quad per
 * face and level. Both jobs fetch cached filter materials, save the device's matrices for the
 * length of the draw, and end in DrawCubemapFace. The blur writes its levels alternately to two
 * textures, so the levels must be drawn in rising order and gathered in one texture afterwards.
 * GetCubemapRoughnessLevel then chooses which blurred level each final mip samples.
 */
#include "Runtime/Camera/ReflectionProbes/CubemapFiltering.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraCubemap.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
enum FilterMaterial
{
    kCubeBlend,
    kCubeCopy,
    kCubeBlur,
    kFilterMaterialCount,
};
constexpr const char* kFilterShaderNames[kFilterMaterialCount] = {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"};
constexpr HideFlags kFilterMaterialHideFlags = 61;
constexpr float kDepthStep = 1.0f / 65536.0f;
constexpr int kFilterPoint = 0;
constexpr int kFilterTrilinear = 2;

// Indexed by FilterMaterial, in the same order as the shader names. Null means not created yet.
Material* s_FilterMaterials[kFilterMaterialCount] = {};

struct FilterPropertyNames
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName texel{"_Texel"};
    FastPropertyName level{"_Level"};
    FastPropertyName scale{"_Scale"};
    FastPropertyName radius{"_Radius"};
    FastPropertyName texA{"_TexA"};
    FastPropertyName texB{"_TexB"};
    FastPropertyName value{"_value"};
};

const FilterPropertyNames& Names()
{
    static const FilterPropertyNames s_Names;
    return s_Names;
}

// Creates the material on first use. A missing mapper or shader is not remembered, so a later call
// tries again.
Material* GetFilterMaterial(FilterMaterial which)
{
    if (s_FilterMaterials[which] != nullptr)
        return s_FilterMaterials[which];
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kFilterShaderNames[which]) : nullptr;
    if (shader == nullptr)
        return nullptr;
    s_FilterMaterials[which] = Material::CreateMaterial(shader, kFilterMaterialHideFlags);
    return s_FilterMaterials[which];
}

// Rendering into the destination needs the inverted projection when its
// flag allows a flip and the device does not draw with OpenGL conventions.
bool InvertProjectionFor(const RenderTexture& destination)
{
    return (destination.GetFlags() & kRTFlagAllowYFlip) != 0 && !GetGraphicsCaps().usesOpenGLConventions;
}

bool HasMipChain(const RenderTexture& texture)
{
    return texture.HasMipMap() && (texture.GetFlags() & kRTFlagMipMap) != 0;
}

// The device state ConvolveCubemapMips and BlendCubemaps change, put back
// when the draw ends.
class FilterDrawScope
{
public:
    // The matrices must be saved before the full-screen projection replaces them. The destructor
    // undoes the changes in reverse order, after releasing the render target.
    explicit FilterDrawScope(GfxDevice& device, const RenderTexture& destination) : m_Device(device)
    {
        SaveDeviceMatrices(device, m_Matrices);
        LoadFullScreenOrtho(device, -1.0f, 100.0f);
        m_Invert = device.GetInvertProjectionMatrix();
        device.SetInvertProjectionMatrix(InvertProjectionFor(destination));
    }
    ~FilterDrawScope()
    {
        RenderTexture::SetActive(nullptr);
        m_Device.SetInvertProjectionMatrix(m_Invert);
        RestoreDeviceMatrices(m_Device, m_Matrices);
    }
    FilterDrawScope(const FilterDrawScope&) = delete;
    FilterDrawScope& operator=(const FilterDrawScope&) = delete;

private:
    GfxDevice& m_Device;
    DeviceMatricesState m_Matrices;
    bool m_Invert = false;
};

// One filter pass over the faces of the mask: the material's pass 0 with
// the level in the draw's properties, one face after another at falling
// depths.
void DrawFaces(GfxDevice& device, Material& material, RenderTexture& target, int mip, uint32_t faceMask, float level, float& depth)
{
    ShaderPropertySheet properties(kMemTempAlloc);
    CubemapFacePassState state;
    state.properties = &properties;
    state.channelMask = material.SetPass(0, GetDefaultPassContext());
    // This mask value means the pass could not be set; nothing is drawn and the depth stays as it
    // was.
    if (state.channelMask == 0xFFFFFFFFu)
        return;
    for (int face = 0; face < kCubeFaceCount; ++face)
    {
        if ((faceMask & (1u << face)) == 0)
            continue;
        // Set again for each face because DrawCubemapFace clears the sheet once it has applied it.
        properties.SetFloat(Names().level, 0, level);
        DrawCubemapFace(device, state, target, mip, face, depth);
        depth -= kDepthStep;
    }
}

void CopyFaces(GfxDevice& device, Material& copy, Texture& source, RenderTexture& target, int mip, uint32_t faceMask, int level,
               float& depth)
{
    copy.SetTexture(Names().mainTex, &source);
    DrawFaces(device, copy, target, mip, faceMask, static_cast<float>(level), depth);
}
} // namespace

// Each corner carries its cube direction as texture coordinate, so the interpolated value is the
// direction to sample. The caller must refill the properties before the next face.
void DrawCubemapFace(GfxDevice& device, CubemapFacePassState& state, RenderTexture& target, int mip, int face, float depth)
{
    RenderTexture::SetActive(&target, mip, face);
    if (state.properties != nullptr)
    {
        device.ApplyShaderProperties(state.properties);
        state.properties->Clear(true);
    }
    // Quad corners in drawing order with the face-corner column each one
    // stands on: (0,0) is 0, (0,1) is 3, (1,1) is 2, (1,0) is 1.
    static const float kCorners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    static const int kColumns[4] = {0, 3, 2, 1};
    device.ImmediateBegin(2, state.channelMask);
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& direction = GetCubemapFaceCornerDirection(face, kColumns[i]);
        device.ImmediateTexCoordAll(direction.x, direction.y, direction.z);
        device.ImmediateVertex(kCorners[i][0], kCorners[i][1], depth);
    }
    device.ImmediateEnd();
}

bool BlendCubemaps(Texture* cubeA, Texture* cubeB, RenderTexture& destination, float t)
{
    Material* blend = GetFilterMaterial(kCubeBlend);
    if (blend == nullptr || !HasGfxDevice())
        return false;
    blend->SetTexture(Names().texA, cubeA);
    blend->SetTexture(Names().texB, cubeB);
    blend->SetFloat(Names().value, std::clamp(t, 0.0f, 1.0f));

    GfxDevice& device = GetGfxDevice();
    FilterDrawScope scope(device, destination);
    ShaderPropertySheet properties(kMemTempAlloc);
    CubemapFacePassState state;
    state.properties = &properties;
    state.channelMask = blend->SetPass(0, GetDefaultPassContext());
    if (state.channelMask == 0xFFFFFFFFu)
        return true;
    // A destination 8 wide gets levels 0 to 3 (8, 4, 2, 1); without a mip chain the loop stops
    // after level 0.
    for (int level = 0; (destination.GetDataWidth() >> level) > 0; ++level)
    {
        for (int face = 0; face < kCubeFaceCount; ++face)
        {
            properties.SetFloat(Names().level, 0, static_cast<float>(level));
            DrawCubemapFace(device, state, destination, level, face, 1.0f);
        }
        if (!HasMipChain(destination))
            break;
    }
    return true;
}

// Turns a mip into a fractional level of the blurred chain: the blur width g is placed between two
// powers of two. For mip 3 of a 128-wide source, k is 0.5 and g about 68.6, so n is 6, low is 64
// and the level is 5 + 4.6 / 64, about 5.07. Mips smaller than two texels use level 7.
float GetCubemapRoughnessLevel(int destinationMip, int sourceWidth)
{
    const float k = static_cast<float>(destinationMip) / 6.0f;
    const float g = std::pow(k, 1.9f) * 2.0f * static_cast<float>(sourceWidth);
    if ((sourceWidth >> destinationMip) < 2)
        return 7.0f;
    // Below one texel of blur no level is finer than the top one.
    if (g < 1.0f)
        return 0.0f;
    int n = 0;
    while (n < 8 && std::ldexp(1.0f, n + 1) <= g)
        ++n;
    const float low = std::ldexp(1.0f, n);
    return static_cast<float>(n - 1) + (g - low) / (2.0f * low - low);
}

int ConvolveCubemapMips(RenderTexture& source, RenderTexture& destination, uint32_t flags, uint32_t faceMask, int firstMip, int lastMip,
                        bool fullFilter)
{
    Material* copy = GetFilterMaterial(kCubeCopy);
    Material* blur = GetFilterMaterial(kCubeBlur);
    if (copy == nullptr || blur == nullptr)
        return -1;
    if (!HasGfxDevice())
        return 0;
    source.SetFilterMode(kFilterPoint);
    destination.SetFilterMode(kFilterPoint);
    GfxDevice& device = GetGfxDevice();
    bool begunFrame = false;
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        begunFrame = true;
    }
    const bool distinct = &source != &destination;
    const int width = source.GetDataWidth();
    int result = 0;
    {
        FilterDrawScope scope(device, destination);
        float depth = 1.0f - kDepthStep;
        bool lastLevelWasOne = false;
        if (width >= 2)
        {
            float texel = 2.0f / static_cast<float>(width);
            // i is the level written and size its width. texel is one texel of level i - 1 on a
            // face spanning 2, so it doubles with each level: 0.25, 0.5, 1 for a width of 8.
            for (int size = width / 2, i = 1; size >= 1; size /= 2, texel *= 2.0f, ++i)
            {
                if (lastMip < i)
                    continue;
                if (i < firstMip)
                {
                    // An even firstMip reads its input from the destination, where a run starting
                    // there has not written level firstMip - 1, so that level is copied over
                    // first. With firstMip 2 this copies level 1; with firstMip 3 the input is
                    // level 2 of the source and no copy is needed.
                    if (distinct && i == firstMip - 1 && (i & 1) != 0 && (flags & kConvolveSkipFirstCopy) == 0)
                        CopyFaces(device, *copy, source, destination, firstMip - 1, faceMask, i, depth);
                    continue;
                }
                blur->SetFloat(Names().texel, texel);
                blur->SetFloat(Names().scale, 1.0f);
                blur->SetFloat(Names().radius, 3.0f);
                const bool odd = (i & 1) != 0;
                // Odd levels go from source to destination and even ones back, so each blur reads
                // level i - 1 from the texture that received it and, with two distinct textures,
                // never from its own target.
                blur->SetTexture(Names().mainTex, odd ? static_cast<Texture*>(&source) : &destination);
                DrawFaces(device, *blur, odd ? destination : source, i, faceMask, static_cast<float>(i - 1), depth);
                lastLevelWasOne = size == 1;
            }
        }
        if (lastLevelWasOne && fullFilter)
        {
            // Completes the chain in the destination: it already has the odd levels blurred in
            // this run, and the rest come from the source. This must finish before the loop below
            // overwrites the source's mips.
            for (int j = 0; (width >> j) > 0; ++j)
                if (j < firstMip || (j & 1) == 0)
                    CopyFaces(device, *copy, source, destination, j, faceMask, j, depth);
            // The roughness levels are fractional, so sampling has to mix neighbouring mips.
            destination.SetFilterMode(kFilterTrilinear);
            if (width / 2 > 1)
                for (int d = 1; (width >> d) > 0; ++d)
                {
                    copy->SetTexture(Names().mainTex, &destination);
                    DrawFaces(device, *copy, source, d, faceMask, GetCubemapRoughnessLevel(d, width), depth);
                }
            // Reports completion only when the mask includes face 5, so a caller working face by
            // face gets 1 with the last face.
            result = (faceMask >> 5) & 1;
        }
        else if (distinct && width >= 2)
        {
            int lastCopiedSize = 0;
            // Brings the odd levels back so the source holds the whole chain. For a width of 128
            // these are levels 1, 3, 5 and 7, with sizes 64, 16, 4 and 1.
            for (int i = 1, size = width / 2; size >= 1; i += 2, size /= 4)
            {
                if (i < firstMip || i > lastMip)
                    continue;
                CopyFaces(device, *copy, destination, source, i, faceMask, i, depth);
                lastCopiedSize = size;
            }
            result = lastCopiedSize == 1 && ((faceMask >> 5) & 1) != 0 ? 1 : 0;
        }
    }
    // Until the chain is reported complete the source stays point filtered.
    if (result != 0)
        source.SetFilterMode(kFilterTrilinear);
    // Only a frame opened here is closed here, and the scope above has already restored the device
    // state by then.
    if (begunFrame)
        device.EndFrame();
    return result;
}

void ClearCubemapFilterMaterials()
{
    // Only forgets the pointers and destroys nothing; the next use creates the materials anew.
    for (Material*& material : s_FilterMaterials)
        material = nullptr;
}
