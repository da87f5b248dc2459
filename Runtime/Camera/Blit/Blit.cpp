/*
 * Draws a source texture into a render target as a full-screen quad, using cached hidden materials
 * or one the caller supplies. BlitTexture picks the material, BlitTextureWithMaterial borrows its
 * shared data, and BlitWithMaterialPass does the drawing. Around the draw, device matrices,
 * wireframe and stereo mode are saved, changed and put back, with a stereo scope nested inside the
 * matrix save. Materials and property names are made on first use; the material cache is emptied
 * at cleanup.
 */
#include "Runtime/Camera/Blit/Blit.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/TextureSheetView.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTextureProperty.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Utilities/InitCleanup.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Indexed by the kBlitMaterial constants and parallel to s_BlitMaterials, so the order must match
// those constants.
const char* const kBlitShaderNames[kBlitMaterialCount] = {
    "Hidden/BlitCopy",
    "Hidden/VR/BlitTexArraySlice",
    "Hidden/BlitCopyDepth",
    "Hidden/ConvertTexture",
    "Hidden/BlitToDepth",
    "Hidden/BlitToDepth_MSAA",
    "Hidden/VR/BlitTexArraySliceToDepth",
    "Hidden/VR/BlitTexArraySliceToDepth_MSAA",
};

// Hidden, never saved, never unloaded.
constexpr HideFlags kBlitMaterialHideFlags = 61;
// A render texture's usage word for a VR texture holding both eyes.
constexpr int32_t kUsageBothEyes = 2;
// Lightmap format whose data covers only part of the GPU texture.
constexpr int32_t kLightmapFormatPartialData = 6;
// Activation flags of the blit destination.
constexpr uint32_t kActivateKeepViewport = 1;
constexpr uint32_t kActivateMultisampled = 2;

// Keyword indices of the single-pass stereo modes 1, 2 and 3.
constexpr int32_t kStereoKeywords[4] = {-1, 27, 29, 30};

// Weak references, so a material destroyed behind the cache's back is made
// again instead of drawn from freed memory.
PPtr<Material> s_BlitMaterials[kBlitMaterialCount];

struct BlitPropertyNames
{
    TexturePropertyNames mainTex;
    FastPropertyName eyeScaleOffsets[4];

    // Interned into the members themselves: made before start-up, they are
    // what start-up gives the ids to.
    BlitPropertyNames()
    {
        mainTex.texture.Init("_MainTex");
        mainTex.scaleOffset.Init("_MainTex_ST");
        mainTex.texelSize.Init("_MainTex_TexelSize");
        mainTex.hdr.Init("_MainTex_HDR");
        eyeScaleOffsets[0].Init("_CameraDepthTexture_ST");
        eyeScaleOffsets[1].Init("_CameraDepthNormalsTexture_ST");
        eyeScaleOffsets[2].Init("_LastCameraDepthTexture_ST");
        eyeScaleOffsets[3].Init("_LastCameraDepthNormalsTexture_ST");
    }
};

const BlitPropertyNames& GetBlitPropertyNames()
{
    static const BlitPropertyNames names;
    return names;
}

void CleanupBlitMaterials(void*)
{
    ClearBlitMaterialCache();
}

// A depth slice means something only for array, 3D and cube array targets; for others, such as a
// plain 2D target, slice 3 becomes 0.
bool SliceReachesDestination(const RenderTexture& destination)
{
    const TextureDimension dimension = destination.GetDimension();
    return dimension == kTexDim2DArray || dimension == kTexDim3D || dimension == kTexDimCubeArray;
}

void ActivateBlitDestination(RenderTexture* destination, int depthSlice, int cubeFace, uint32_t activationFlags)
{
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase* color = device.GetBackBufferColorSurface();
    RenderSurfaceBase* depth = device.GetBackBufferDepthSurface();
    int slice = 0;
    // A null destination, or one whose surfaces cannot be created, leaves the back buffer surfaces
    // chosen above as the target.
    if (destination != nullptr && destination->Create())
    {
        color = destination->GetColorSurface();
        depth = destination->GetDepthSurface();
        slice = SliceReachesDestination(*destination) ? depthSlice : 0;
    }
    else
    {
        destination = nullptr;
    }
    RenderTexture::SetActiveMultiple(1, &color, depth, destination, 0, cubeFace, slice, activationFlags);
}
} // namespace

REGISTER_INIT_CLEANUP(nullptr, CleanupBlitMaterials, 0);

const char* GetBlitShaderName(int index)
{
    return index >= 0 && index < kBlitMaterialCount ? kBlitShaderNames[index] : nullptr;
}

Material* GetBlitMaterial(int index)
{
    if (index < 0 || index >= kBlitMaterialCount)
        return nullptr;
    if (Material* cached = s_BlitMaterials[index])
        return cached;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kBlitShaderNames[index]) : nullptr;
    // Nothing is cached on failure, so a later call can succeed once the shader can be found.
    if (shader == nullptr)
    {
        ErrorString("Unable to blit. Shader is not yet initialized!");
        return nullptr;
    }
    Material* material = Material::CreateMaterial(shader, kBlitMaterialHideFlags);
    s_BlitMaterials[index] = material;
    return material;
}

Material* GetConvertTextureMaterial()
{
    return GetBlitMaterial(kBlitMaterialConvertTexture);
}

// Only drops the references; the materials are not destroyed here, and the next request makes new
// ones.
void ClearBlitMaterialCache()
{
    for (PPtr<Material>& material : s_BlitMaterials)
        material = PPtr<Material>();
}

void BlitTexture(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice, Vector2f scale, Vector2f offset,
                 int32_t flags)
{
    // Without a source, the pixels of the active target are copied into the destination; nothing
    // is drawn with a material.
    if (source == nullptr && destination != nullptr)
    {
        Rectf rect(0.0f, 0.0f, static_cast<float>(destination->GetGPUWidth()), static_cast<float>(destination->GetGPUHeight()));
        RenderManager* renderManager = GetRenderManagerPtr();
        // The current camera's rectangle, when there is one, replaces the destination's full size
        // as the area to copy.
        if (Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr)
            rect = camera->GetPixelRect(true);
        const RectInt pixels = RoundRectToPixels(rect);
        destination->CopyFromActiveTarget(pixels.x, pixels.y, pixels.width, pixels.height);
        return;
    }
    // Also catches both being null, so source is certainly non-null from here on.
    if (source == destination)
        return;
    Material* material = GetBlitMaterial(source->IsDepthTexture() ? kBlitMaterialCopyDepth : kBlitMaterialCopy);
    if (material == nullptr)
        return;
    BlitTextureWithMaterial(context, source, destination, depthSlice, *material, -1, flags, -1, scale, offset);
}

void BlitTextureWithMaterial(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice, Material& material,
                             int pass, int32_t flags, int cubeFace, Vector2f scale, Vector2f offset)
{
    // Acquiring takes a reference that the Release at the end gives back; the blit between them
    // returns normally even for an invalid pass.
    SharedMaterialData* data = material.AcquireSharedMaterialDataBuilt();
    Shader* shader = material.GetShader();
    // A material that has _MainTex gets the source bound even when the caller did not ask for it.
    if ((flags & kBlitSetMainTexture) == 0 && material.HasProperty(GetBlitPropertyNames().mainTex.texture))
        flags |= kBlitSetMainTexture;
    BlitWithMaterialPass(context, source, destination, depthSlice, *data, material.GetName(), shader, pass, flags, cubeFace, scale, offset);
    data->Release();
}

// Activates the destination when the flags ask for it, when the active target is multisampled, or
// when random-write targets are bound; in other cases the current target stays. For a 4-sample
// active target with keep-viewport set, the activation flags are 2 | 1 = 3.
void SetBlitDestination(RenderTexture* destination, int depthSlice, int32_t flags, int cubeFace)
{
    GfxDevice& device = GetGfxDevice();
    bool set = (flags & kBlitSetRenderTarget) != 0;
    uint32_t activationFlags = 0;
    const RenderTexture* active = RenderTexture::GetActive(0);
    if (active != nullptr && active->GetAntiAliasing() > 1)
    {
        set = true;
        activationFlags = kActivateMultisampled;
    }
    if (!set && !device.HasRandomWriteTargets())
        return;
    if ((flags & kBlitKeepViewport) != 0)
        activationFlags |= kActivateKeepViewport;
    ActivateBlitDestination(destination, depthSlice, cubeFace, activationFlags);
}

// Switches the device to the stereo mode the destination needs and remembers the former one for
// the destructor. Matrices are set last because their form depends on the mode chosen.
BlitStereoScope::BlitStereoScope(GfxDevice& device, ShaderPassContext& context, const RenderTexture* destination)
    : m_Device(device), m_Context(context), m_PreviousMode(device.GetSinglePassStereo())
{
    if (destination != nullptr && destination->GetUsageWord() == kUsageBothEyes)
    {
        m_Device.GetStereoState().SaveConstants();
        m_PreviousEye = m_Device.GetStereoState().GetActiveEye();
        // A both-eyes target with two depth slices uses mode 2; one with a single slice uses mode
        // 1.
        m_Mode = destination->GetVolumeDepth() > 1 ? 2 : 1;
        m_Device.SetSinglePassStereo(m_Mode);
        // The range test keeps the index inside the four-entry table and skips entry 0, which
        // holds no keyword.
        if (m_PreviousMode > 0 && m_PreviousMode < 4)
            m_Context.keywords.Disable(kStereoKeywords[m_PreviousMode]);
        m_Context.keywords.Enable(kStereoKeywords[m_Mode]);
    }
    else if (m_PreviousMode != 0)
    {
        m_Device.SetSinglePassStereo(0);
    }
    SetBlitMatrices(m_Device, m_Mode);
}

BlitStereoScope::~BlitStereoScope()
{
    // Undoes only what the constructor did: constants and keywords were touched only if a stereo
    // mode was entered.
    if (m_Mode != 0)
    {
        m_Device.GetStereoState().RestoreConstants();
        m_Context.keywords.Disable(kStereoKeywords[m_Mode]);
        if (m_PreviousMode > 0 && m_PreviousMode < 4)
            m_Context.keywords.Enable(kStereoKeywords[m_PreviousMode]);
    }
    // If mode 2 was active and the destination was a plain texture, the constructor set 0 and this
    // sets 2 again.
    if (m_Mode != m_PreviousMode)
        m_Device.SetSinglePassStereo(m_PreviousMode);
}

void SetBlitMatrices(GfxDevice& device, int stereoMode)
{
    Matrix4x4f ortho;
    // The projection maps 0 to 1 in x and y onto the whole target, so the quad can use unit
    // coordinates.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    if (stereoMode == 0)
    {
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(Matrix4x4f::identity);
        return;
    }
    device.SetWorldMatrix(Matrix4x4f::identity);
    for (int eye = 0; eye < 2; ++eye)
    {
        device.SetStereoMatrix(eye, 0, ortho);
        device.SetStereoMatrix(eye, 1, Matrix4x4f::identity);
    }
}

void SetBlitEyeProperties(const BlitStereoScope&, int, ShaderPropertySheet& blitSheet, bool setMainTex, Vector2f scale, Vector2f offset,
                          int32_t eyeUsage)
{
    // No eye textures are rendered into without a VR device, so every eye
    // sees the whole texture.
    const Vector4f eyeScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
    const BlitPropertyNames& names = GetBlitPropertyNames();
    if (setMainTex)
    {
        Vector2f s = scale;
        Vector2f o = offset;
        // The eye transform is applied on top of the caller's values: with (1, 1, 0, 0), scale 2
        // stays 2 * 1 = 2 and offset 0.5 stays 0.5 * 1 + 0 = 0.5.
        if (eyeUsage != 0)
        {
            s = Vector2f(s.x * eyeScaleOffset.x, s.y * eyeScaleOffset.y);
            o = Vector2f(o.x * eyeScaleOffset.x + eyeScaleOffset.z, o.y * eyeScaleOffset.y + eyeScaleOffset.w);
        }
        const float scaleValues[2] = {s.x, s.y};
        const float offsetValues[2] = {o.x, o.y};
        blitSheet.SetTextureScaleAndOffset(names.mainTex, scaleValues, offsetValues);
    }
    for (const FastPropertyName& name : names.eyeScaleOffsets)
        blitSheet.SetVector(name, eyeScaleOffset, 0);
}

void BlitWithMaterialPass(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice,
                          const SharedMaterialData& materialData, const char* materialName, Shader* shader, int pass, int32_t flags,
                          int cubeFace, Vector2f scale, Vector2f offset)
{
    Prismal::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    // A missing shader or sub-shader gives zero passes. Pass -1 then draws nothing and any other
    // number is refused, so a null `parsed` is never dereferenced below.
    const int subShaderIndex = parsed != nullptr && parsed->GetSubShaderCount() > 0 ? parsed->GetActiveSubShaderIndex() : -1;
    const int passCount = subShaderIndex >= 0 ? parsed->GetSubShader(subShaderIndex).GetPassCount() : 0;
    int firstPass = 0;
    int endPass = passCount;
    // -1 means all passes; pass 2 of 3 becomes the half-open range 2 to 3. The early return for a
    // bad number comes before any device state is changed.
    if (pass != -1)
    {
        if (pass < 0 || pass >= passCount)
        {
            ErrorString(Format("Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass, materialName, passCount).c_str());
            return;
        }
        firstPass = pass;
        endPass = pass + 1;
    }

    GfxDevice& device = GetGfxDevice();
    DeviceMatricesState savedMatrices;
    // Saved before the stereo scope, whose constructor overwrites the matrices; the inner block
    // ends that scope before they are restored.
    SaveDeviceMatrices(device, savedMatrices);
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    {
        BlitStereoScope stereo(device, context, destination);
        SetBlitDestination(destination, depthSlice, flags, cubeFace);

        // A negative texel height marks a source stored upside down, so the quad is flipped to
        // match.
        const bool flip = source != nullptr && source->GetTexelSize().y < 0.0f;
        Rectf sourceRect(0.0f, 0.0f, 1.0f, 1.0f);
        // Limits the quad to the part holding data: 96 data columns in a 128-wide texture give
        // 0.75. The size tests prevent division by zero.
        if (source != nullptr && source->GetLightmapFormat() == kLightmapFormatPartialData && source->GetGPUWidth() > 0 &&
            source->GetGPUHeight() > 0)
            sourceRect = Rectf(0.0f, 0.0f, static_cast<float>(source->GetDataWidth()) / static_cast<float>(source->GetGPUWidth()),
                               static_cast<float>(source->GetDataHeight()) / static_cast<float>(source->GetGPUHeight()));

        ShaderPropertySheet sheet(kMemTempAlloc);
        sheet.ReserveProperties(8);
        sheet.ReserveData(160);
        const bool setMainTex = (flags & kBlitSetMainTexture) != 0 && source != nullptr;
        if (setMainTex)
        {
            const TextureSheetView view(*source);
            sheet.SetTexture(GetBlitPropertyNames().mainTex, &view);
        }

        PassContextKeywordScope keywords(context, materialData.keywords);
        const int32_t eyeUsage = source != nullptr ? source->GetUsageWord() : 0;
        if (DrawFullScreenQuadBegin(device, flip, sourceRect))
        {
            const int stereoMode = device.GetSinglePassStereo();
            // Modes 2 and 3 cover both eyes with one draw; mode 1 needs a draw per eye and mode 0
            // a single one.
            const int eyeCount = stereoMode == 2 || stereoMode == 3 ? 1 : (stereo.GetMode() != 0 ? 2 : 1);
            for (int eye = 0; eye < eyeCount; ++eye)
            {
                SetBlitEyeProperties(stereo, eye, sheet, setMainTex, scale, offset, eyeUsage);
                for (int index = firstPass; index < endPass; ++index)
                {
                    Prismal::Pass& shaderPass = parsed->GetSubShader(subShaderIndex).GetPass(index);
                    const int32_t channelMask = materialData.ApplyPass(context, shader, shaderPass, index, nullptr, nullptr, nullptr);
                    // -1 means there is nothing to draw for this pass; it is tested before the
                    // cast, which would turn it into a mask with all bits set.
                    if (channelMask == -1)
                        continue;
                    // Comes after ApplyPass so that the blit's own values are applied on top of
                    // the material's for this draw.
                    device.ApplyShaderProperties(&sheet);
                    DrawFullScreenQuadEnd(device, static_cast<uint32_t>(channelMask));
                }
            }
        }
    }
    device.SetWireframe(wireframe);
    RestoreDeviceMatrices(device, savedMatrices);
}
