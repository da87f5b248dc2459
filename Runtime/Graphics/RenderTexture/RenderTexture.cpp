/*
 * Turns a render texture's description into device surfaces and takes them down again. The setters
 * edit m_Desc while nothing is created. CreateSurfaces then sanitizes and validates it, settles
 * samples, mips and texture ids, makes the surfaces, and only after that enters the texture in the
 * memory totals, the id map and the surface owner registry. Release moves the device off surfaces
 * that are still bound, takes the memory back out of the totals and destroys the surfaces, leaving
 * the description for another creation. Awoken textures share one live list, which ReleaseAll
 * walks.
 */
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"

#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/DynamicResolutionRegistry.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/TextureIDPool.h"
#include "Runtime/Graphics/RenderTexture/RenderSurfaceOwners.h"
#include "Runtime/Graphics/RenderTexture/RenderTextureCameraServices.h"
#include "Runtime/Graphics/Texture/TextureSheetView.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(RenderTexture, RenderTexture::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(RenderTexture)

namespace
{
// Valid colour format values run from 0 to 28.
constexpr int kRTColorFormatCount = 29;

// A power of two has a single bit set, so it shares no bit with value - 1: 256 & 255 is 0, while
// 384 & 383 leaves 256. Zero and negative sizes answer false.
bool IsPowerOfTwoSize(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

bool IsValidColorFormat(int format)
{
    return format >= 0 && format < kRTColorFormatCount;
}

bool IsValidDepthFormat(int format)
{
    return format >= kDepthFormatNone && format <= kDepthFormat24Stencil8;
}

bool IsValidDimension(int dimension)
{
    return dimension >= kTexDim2D && dimension <= kTexDimCubeArray;
}

// True when the colour format stands for depth and the device has the matching native depth
// support. The depth surface is then the one that can carry the main texture id. Without that
// support the same format takes the ordinary colour path.
bool IsNativeDepthFormat(int colorFormat, const GraphicsCaps& caps)
{
    return (colorFormat == kRTFormatShadowMap && caps.hasNativeShadowMap) || (colorFormat == kRTFormatDepth && caps.hasNativeDepthTexture);
}

// Answers null while there is no device, so that construction, Release and destruction can run
// without one. Paths that cannot work without a device call GetGfxDevice directly.
GfxDevice* CurrentGfxDevice()
{
    return HasGfxDevice() ? &GetGfxDevice() : nullptr;
}

void WarnAboutRenderTexture(const char* message, int32_t instanceID)
{
    EmitLog(message, kLogModeScriptingWarning, __FILE__, __LINE__, instanceID);
}

// The sum of m_MemorySize over the textures that hold surfaces: CreateSurfaces adds to it and
// Release subtracts.
int64_t s_RenderTextureMemoryTotal = 0;
// Textures join in AwakeAfterLoad and leave in PrepareForDestruction, whether or not they have
// surfaces in between.
List<ListNode<RenderTexture>> s_LiveRenderTextures;

// Rounds down to the usage that can be asked about, so 6 samples ask for 4x. Callers pass 2 or
// more, since a count of 1 would also answer 2x.
uint32_t MultisampleUsage(int samples)
{
    return samples >= 8 ? kUsageMSAA8x : samples >= 4 ? kUsageMSAA4x : kUsageMSAA2x;
}
} // namespace

// No surfaces are made here. The second texture id is reserved for every texture, though only some
// descriptions later give it to the depth surface.
RenderTexture::RenderTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
    m_TextureSettings.m_WrapU = 1;
    m_TextureSettings.m_WrapV = 1;
    m_TextureSettings.m_WrapW = 1;
    // Like the main id: without a device the id comes from the process's pool.
    GfxDevice* device = CurrentGfxDevice();
    m_SecondaryTexID = device != nullptr ? device->CreateTextureID() : GetTextureIDPool().Create();
}

RenderTexture::~RenderTexture()
{
    // Id 0 means that no id is held, so there is nothing to give back.
    if (m_SecondaryTexID.m_ID == 0)
        return;
    if (GfxDevice* device = CurrentGfxDevice())
        device->FreeTextureID(m_SecondaryTexID);
    else
        GetTextureIDPool().Free(m_SecondaryTexID);
}

// Release runs first, while the object is still whole, so that bound targets are dropped and the
// totals corrected. Leaving the live list keeps ReleaseAll from reaching a dying texture. The
// second id is erased from the map here because CreateSurfaces entered it separately from the main
// one; Release leaves both entries in place.
void RenderTexture::PrepareForDestruction()
{
    Release();
    if (GetRenderTextureCameraServices().targetTextureDestroyed != nullptr)
        GetRenderTextureCameraServices().targetTextureDestroyed(this);
    m_LiveNode.RemoveFromList();
    if (UsesSecondaryTextureID())
        Texture::EraseFromTextureIdMap(m_SecondaryTexID);
    Super::PrepareForDestruction();
}

// Pulls values into range instead of refusing them: a width of 0 becomes 1, and 64 samples become
// 32. Depth and shadow map formats lose the mip flag, and a cube takes its height from its width.
// It does not check formats or the dimension; that is left to ValidateDescriptor.
void RenderTexture::SanitizeDescriptor(RenderTextureDesc& desc)
{
    if (desc.width < 1)
        desc.width = 1;
    if (desc.height < 1)
        desc.height = 1;
    if (desc.volumeDepth < 1)
        desc.volumeDepth = 1;
    if (desc.antiAliasing < 1)
        desc.antiAliasing = 1;
    if (desc.antiAliasing > 32)
        desc.antiAliasing = 32;
    if (desc.colorFormat == kRTFormatDepth || desc.colorFormat == kRTFormatShadowMap)
        desc.flags &= ~kRTFlagMipMap;
    if (desc.dimension == kTexDimCube)
        desc.height = desc.width;
}

// Two format values stand for a device default and are looked up in the capabilities; the rest
// pass through unchanged. The result is kept in m_ResolvedColorFormat, apart from m_Desc, so the
// description still holds what was asked for.
int RenderTexture::ResolveColorFormat(int colorFormat)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (colorFormat == 7)
        return GetRenderTextureFormatOfGraphicsFormat(static_cast<GraphicsFormat>(caps.defaultFormats[0]));
    if (colorFormat == 9)
        return GetRenderTextureFormatOfGraphicsFormat(static_cast<GraphicsFormat>(caps.defaultFormats[2]));
    return colorFormat;
}

// May run more than once for a texture, so it joins the live list only when it is not on it yet.
// Sanitizing comes first because the resolved format, texel size and mip count are all derived
// from the description.
void RenderTexture::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    SanitizeDescriptor(m_Desc);
    m_ResolvedColorFormat = ResolveColorFormat(m_Desc.colorFormat);
    if (!m_LiveNode.IsInList())
        s_LiveRenderTextures.push_back(m_LiveNode);
    RefreshTexelSizeAndMips((m_Desc.flags & kRTFlagMipMap) != 0);
}

void RenderTexture::RefreshTexelSizeAndMips(bool mips)
{
    // The count falls back to 1 before the early return, so an old count does not survive a change
    // to no mips or to a zero side. The return also keeps the divisions below away from zero.
    SetMipCount(1);
    if (m_Desc.width == 0 || m_Desc.height == 0)
        return;
    SetTexelSize(1.0f / static_cast<float>(m_Desc.width), 1.0f / static_cast<float>(m_Desc.height));
    if (mips)
    {
        // The larger side decides the chain: for 1920 x 1080, log2(1920) is about 10.9, which is
        // floored to 10 and gives 11 levels.
        const int largest = m_Desc.width > m_Desc.height ? m_Desc.width : m_Desc.height;
        SetMipCount(static_cast<int>(std::floor(std::log2(static_cast<double>(largest)))) + 1);
    }
}

// Answers true when the change was refused, after logging the error against this texture. Setters
// must ask before they write, because existing surfaces would no longer match the description.
bool RenderTexture::RefuseWhenCreated(const char* message) const
{
    if (!IsCreated())
        return false;
    ErrorStringObject(message, GetInstanceID());
    return true;
}

void RenderTexture::SetFlag(int32_t flag, bool value)
{
    if (value)
        m_Desc.flags |= flag;
    else
        m_Desc.flags &= ~flag;
}

// Unlike the setters that compare first, setting the same width on a created texture is refused as
// well. The size is stored as given; values below 1 are raised to 1 when the surfaces are made.
void RenderTexture::SetWidth(int width)
{
    if (RefuseWhenCreated("Setting width of already created render texture is not supported!"))
        return;
    m_Desc.width = width;
    RefreshTexelSizeAndMips((m_Desc.flags & kRTFlagMipMap) != 0);
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhenCreated("Setting height of already created render texture is not supported!"))
        return;
    m_Desc.height = height;
    RefreshTexelSizeAndMips((m_Desc.flags & kRTFlagMipMap) != 0);
}

void RenderTexture::SetColorFormat(int format)
{
    if (!IsValidColorFormat(format))
    {
        ErrorStringObject("Invalid RenderTextureFormat!", GetInstanceID());
        return;
    }
    if (RefuseWhenCreated("Setting color format of already created render texture is not supported!"))
        return;
    m_Desc.colorFormat = format;
    // The resolved format must follow the request, because ApplySettings passes it to the filter
    // mode check.
    m_ResolvedColorFormat = ResolveColorFormat(format);
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (RefuseWhenCreated("Setting mipmap mode of already created render texture is not supported!"))
        return;
    // On a device without mipmapped render targets the flag ends up cleared even when mips were
    // asked for, and no error is logged.
    SetFlag(kRTFlagMipMap, mipMap && GetGraphicsCaps().hasRenderTargetMipmaps);
    RefreshTexelSizeAndMips((m_Desc.flags & kRTFlagMipMap) != 0);
}

void RenderTexture::SetDepthFormat(int format)
{
    if (!IsValidDepthFormat(format))
    {
        ErrorStringObject("Invalid DepthBufferFormat!", GetInstanceID());
        return;
    }
    // An unchanged value returns before the created check, so setting the same depth format on a
    // created texture is silent. The setters below that compare first behave alike.
    if (format == m_Desc.depthFormat)
        return;
    if (RefuseWhenCreated("Setting depth format of already created render texture is not supported!"))
        return;
    m_Desc.depthFormat = format;
}

void RenderTexture::SetDimension(int dimension)
{
    if (!IsValidDimension(dimension))
    {
        ErrorStringObject(
            Format("Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are supported)", dimension).c_str(),
            GetInstanceID());
        return;
    }
    if (dimension == m_Desc.dimension)
        return;
    if (RefuseWhenCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Desc.dimension = dimension;
}

// The range is not checked here; SanitizeDescriptor raises a depth below 1 when the surfaces are
// made.
void RenderTexture::SetVolumeDepth(int depth)
{
    if (depth == m_Desc.volumeDepth)
        return;
    if (RefuseWhenCreated("Setting volume depth of already created render texture is not supported!"))
        return;
    m_Desc.volumeDepth = depth;
}

// Only the lower bound is an error. Counts above 32 are cut by SanitizeDescriptor, and
// CreateSurfaces may lower the count it uses further without changing the stored request.
void RenderTexture::SetAntiAliasing(int samples)
{
    if (samples < 1)
    {
        ErrorStringObject("Invalid antiAliasing value (must be at least 1)", GetInstanceID());
        return;
    }
    if (samples == m_Desc.antiAliasing)
        return;
    if (RefuseWhenCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_Desc.antiAliasing = samples;
}

void RenderTexture::SetGenerateMips(bool generate)
{
    if (generate == ((m_Desc.flags & kRTFlagGenerateMips) != 0))
        return;
    if (RefuseWhenCreated("Setting mipmap generation of already created render texture is not supported!"))
        return;
    SetFlag(kRTFlagGenerateMips, generate);
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (sRGB == ((m_Desc.flags & kRTFlagSRGB) != 0))
        return;
    if (RefuseWhenCreated("Setting sRGB mode of already created render texture is not supported!"))
        return;
    SetFlag(kRTFlagSRGB, sRGB);
}

void RenderTexture::SetUseDynamicScale(bool dynamicScale)
{
    if (dynamicScale == ((m_Desc.flags & kRTFlagDynamicScale) != 0))
        return;
    if (RefuseWhenCreated("Setting dynamic scaling of already created render texture is not supported!"))
        return;
    SetFlag(kRTFlagDynamicScale, dynamicScale);
}

void RenderTexture::SetBindMS(bool bindMS)
{
    // Only turning the flag on depends on the dimension; it can be turned off for any texture.
    if (bindMS && m_Desc.dimension != kTexDim2D && m_Desc.dimension != kTexDim2DArray)
    {
        ErrorStringObject("Invalid operation for this texture type", GetInstanceID());
        return;
    }
    if (bindMS == ((m_Desc.flags & kRTFlagBindMS) != 0))
        return;
    if (RefuseWhenCreated("Setting bind as Texture2DMS of already created render texture is not supported!"))
        return;
    SetFlag(kRTFlagBindMS, bindMS);
}

void RenderTexture::SetRenderTextureDescriptor(const RenderTextureDesc& desc)
{
    if (RefuseWhenCreated("Setting render texture desc of already created render texture is not supported!"))
        return;
    // The whole copy carries the fields that have no setter call below, such as volumeDepth,
    // memoryless and usageWord, and lets SetBindMS see the new dimension. SetWidth, SetHeight,
    // SetColorFormat and SetMipMap then bring the texel size, mip count and resolved format into
    // line with the copied values.
    m_Desc = desc;
    SetWidth(desc.width);
    SetHeight(desc.height);
    SetColorFormat(desc.colorFormat);
    SetDepthFormat(desc.depthFormat);
    SetMipMap((desc.flags & kRTFlagMipMap) != 0);
    SetSRGBReadWrite((desc.flags & kRTFlagSRGB) != 0);
    SetAntiAliasing(desc.antiAliasing);
    SetBindMS((desc.flags & kRTFlagBindMS) != 0);
    m_Desc.shadowSamplingMode = desc.shadowSamplingMode;
    SetDimension(desc.dimension);
    SetFlag(kRTFlagFromScriptDescriptor, (desc.flags & kRTFlagFromScriptDescriptor) != 0);
}

void RenderTexture::SetShadowSamplingMode(int mode)
{
    // Allowed on a created texture, because the mode is a sampling setting that ApplySettings can
    // send to the device without new surfaces. For formats other than the shadow map the call has
    // no effect.
    if (mode == m_Desc.shadowSamplingMode || m_Desc.colorFormat != kRTFormatShadowMap)
        return;
    m_Desc.shadowSamplingMode = mode;
    ApplySettings();
}

bool RenderTexture::IsMemoryless() const
{
    // Which memoryless bit counts depends on the kind of texture: depth textures look at the depth
    // bit, others at the colour bit.
    return (m_Desc.memoryless & (IsDepthTexture() ? kRTMemorylessDepth : kRTMemorylessColor)) != 0;
}

int RenderTexture::GetImageCount() const
{
    switch (m_Desc.dimension)
    {
        case kTexDim3D:
        case kTexDim2DArray:
        case kTexDimCubeArray:
            return m_Desc.volumeDepth;
        case kTexDimCube:
            return 6;
        default:
            return 1;
    }
}

// The flag alone is not enough: outside linear colour space it has no effect, nor does it when the
// requested format is the one that matches the device default at index 2. CreateSurfaces uses the
// answer for both the colour format and the stored colour space.
bool RenderTexture::UsesSRGB() const
{
    return (m_Desc.flags & kRTFlagSRGB) != 0 && GetActiveColorSpace() == kLinearColorSpace &&
           m_Desc.colorFormat != GetRenderTextureFormatOfGraphicsFormat(static_cast<GraphicsFormat>(GetGraphicsCaps().defaultFormats[2]));
}

bool RenderTexture::UsesDynamicScale() const
{
    return (m_Desc.flags & kRTFlagDynamicScale) != 0 && GetGraphicsCaps().hasDynamicResolution;
}

// Refuses what the device cannot make, with an error for the first reason found, and repairs a few
// cases in the description itself: a power-of-two size that is too large, memoryless colour
// together with random writes, and native depth without a depth format. The caller must therefore
// go on with the changed description. A refusal can come after a repair, so false does not mean
// that the description is untouched.
bool RenderTexture::ValidateDescriptor(RenderTextureDesc& desc, GfxDevice& device, const GraphicsCaps& caps, int32_t instanceID)
{
    // Values a stored file or a copied descriptor can carry past the setters
    // index the format tables: refused before any table is read.
    if (!IsValidColorFormat(desc.colorFormat))
    {
        ErrorStringObject("Invalid RenderTextureFormat!", instanceID);
        return false;
    }
    if (!IsValidDepthFormat(desc.depthFormat))
    {
        ErrorStringObject("Invalid DepthBufferFormat!", instanceID);
        return false;
    }
    if (!IsValidDimension(desc.dimension))
    {
        ErrorStringObject(Format("Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are supported)",
                                 desc.dimension)
                              .c_str(),
                          instanceID);
        return false;
    }
    if (desc.width < 1 || desc.height < 1)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", instanceID);
        return false;
    }
    if (desc.dimension == kTexDimCube && (!IsPowerOfTwoSize(desc.width) || !IsPowerOfTwoSize(desc.height) || desc.width != desc.height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height", instanceID);
        return false;
    }
    if (!device.IsRenderTargetSizeSupported(desc.width, desc.height))
    {
        // Only power-of-two sizes are shrunk, because halving them gives powers of two again;
        // other sizes are refused outright.
        if (!IsPowerOfTwoSize(desc.width) || !IsPowerOfTwoSize(desc.height))
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", instanceID);
            return false;
        }
        if (caps.maxRenderTextureSize <= 3)
        {
            ErrorStringObject(Format("RenderTexture.Create failed: maxRenderTextureSize(%d) is too small", caps.maxRenderTextureSize).c_str(),
                              instanceID);
            return false;
        }
        while (!device.IsRenderTargetSizeSupported(desc.width, desc.height))
        {
            // Both sides at their floor and still refused: the device takes no size.
            if (desc.width <= 4 && desc.height <= 4)
            {
                ErrorStringObject("RenderTexture.Create failed: requested size is too large.", instanceID);
                return false;
            }
            // Both sides are halved together, which keeps a cube square, and neither goes below 4.
            // On a device that takes at most 2048, 8192 x 8 becomes 4096 x 4 and then 2048 x 4,
            // where the loop ends.
            desc.width = desc.width / 2 < 4 ? 4 : desc.width / 2;
            desc.height = desc.height / 2 < 4 ? 4 : desc.height / 2;
        }
    }
    const RenderTextureFormat colorFormat = static_cast<RenderTextureFormat>(desc.colorFormat);
    const GraphicsFormat graphicsFormat = GetGraphicsFormat(colorFormat, false);
    if (!caps.IsFormatSupported(graphicsFormat, kUsageRender))
    {
        ErrorStringObject(Format("RenderTexture.Create failed: format unsupported - %s (%d).", GetGraphicsFormatString(graphicsFormat).c_str(),
                                 desc.colorFormat)
                              .c_str(),
                          instanceID);
        return false;
    }
    if ((desc.flags & kRTFlagRandomWrite) != 0 && !caps.IsFormatSupported(graphicsFormat, kUsageLoadStore))
    {
        ErrorStringObject(Format("RenderTexture.Create failed: format unsupported for random writes - %s (%d).",
                                 GetGraphicsFormatString(graphicsFormat).c_str(), desc.colorFormat)
                              .c_str(),
                          instanceID);
        return false;
    }
    // An npotRTSupport of 0 refuses such sizes here. In CreateSurfaces only a value of 2 also lets
    // them have mips.
    if ((!IsPowerOfTwoSize(desc.width) || !IsPowerOfTwoSize(desc.height)) && caps.npotRTSupport == 0)
    {
        ErrorStringObject("RenderTexture.Create failed: non-power-of-two sizes not supported.", instanceID);
        return false;
    }
    const bool depthColor = desc.colorFormat == kRTFormatDepth || desc.colorFormat == kRTFormatShadowMap;
    switch (desc.dimension)
    {
        case kTexDimCube:
            // A cube with a depth or shadow map format needs the native shadow cubemap capability
            // on top of rendering to cubemaps.
            if (!caps.hasRenderToCubemap || (depthColor && !caps.hasNativeShadowCubemap))
            {
                ErrorStringObject("RenderTexture.Create failed: cubemap not supported.", instanceID);
                return false;
            }
            break;
        case kTexDimCubeArray:
            if ((caps.shaderCaps & kShaderCapsCubeArrays) == 0)
            {
                ErrorStringObject("RenderTexture.Create failed: CubeArray textures are not supported.", instanceID);
                return false;
            }
            break;
        case kTexDim2DArray:
            if ((caps.shaderCaps & kShaderCaps2DArrays) == 0)
            {
                ErrorStringObject("RenderTexture.Create failed: 2DArray textures are not supported.", instanceID);
                return false;
            }
            break;
        case kTexDim3D:
            // Rendering to 3D textures is needed in either case; beyond that, random write access
            // makes up for missing general 3D texture support.
            if (!caps.hasRenderTo3DTexture || !(caps.has3DTextures || (desc.flags & kRTFlagRandomWrite) != 0))
            {
                ErrorStringObject("RenderTexture.Create failed: volume texture not supported.", instanceID);
                return false;
            }
            break;
        default:
            break;
    }
    if ((desc.flags & kRTFlagRandomWrite) != 0 && (desc.memoryless & kRTMemorylessColor) != 0)
    {
        WarnAboutRenderTexture("RenderTexture.Create: enableRandomWrite and RenderTextureMemoryless.Color are not compatible, excluding "
                            "RenderTextureMemoryles.Color.",
                            instanceID);
        // The conflict costs only the memoryless colour bit, and creation goes on. The change
        // stays in the description.
        desc.memoryless &= ~kRTMemorylessColor;
    }
    const bool nativeDepth = IsNativeDepthFormat(desc.colorFormat, caps);
    // A native depth format is refused for a volume even without a depth format, so the 16-bit
    // promotion below does not apply to volumes.
    if (desc.dimension == kTexDim3D && (desc.depthFormat != kDepthFormatNone || nativeDepth))
    {
        ErrorStringObject("RenderTexture.Create failed: 3D textures with depth are not supported.", instanceID);
        return false;
    }
    if (nativeDepth && desc.depthFormat == kDepthFormatNone)
    {
        WarnAboutRenderTexture("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth "
                            "buffer.",
                            instanceID);
        // With native depth the depth surface holds the texture's content, so a format of none
        // would leave nothing to render into.
        desc.depthFormat = kDepthFormat16;
    }
    if (desc.colorFormat == kRTFormatShadowMap)
        desc.shadowSamplingMode = 0;
    return true;
}

// For mips made on request: the texture needs a colour surface and the mip flag, and must not have
// automatic generation on. Each failed condition logs its own error and leaves the surfaces alone.
void RenderTexture::GenerateMips()
{
    if (m_ColorSurface == nullptr)
    {
        ErrorStringObject("RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have a color surface.",
                          GetInstanceID());
        return;
    }
    if ((m_Desc.flags & kRTFlagMipMap) == 0)
    {
        ErrorStringObject("RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to true).", GetInstanceID());
        return;
    }
    if ((m_Desc.flags & kRTFlagGenerateMips) != 0)
    {
        ErrorStringObject("RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated automatically (set "
                          "autoGenerateMips to false to disable that behavior).",
                          GetInstanceID());
        return;
    }
    GetGfxDevice().GenerateMips(m_ColorSurface);
}

// A resolved surface exists only when the colour surface is multisampled and cannot be sampled
// directly; for other textures this does nothing.
void RenderTexture::ResolveIfNeeded()
{
    if (m_ResolvedColorSurface != nullptr && m_ColorSurface != nullptr)
        GetGfxDevice().ResolveColorSurface(m_ColorSurface, m_ResolvedColorSurface);
}

// Calling this on a created texture makes nothing new and answers true. After a failure it can be
// called again, because failed creation leaves no surfaces behind.
bool RenderTexture::Create(bool skipValidation)
{
    if (!IsCreated())
        CreateSurfaces(nullptr, nullptr, skipValidation);
    return IsCreated();
}

// Creates the texture on demand with full validation, so a caller gets either a texture that has
// its surfaces or null.
RenderTexture* RenderTexture::GetCreatedOrNull(RenderTexture* texture)
{
    if (texture == nullptr)
        return nullptr;
    texture->Create(false);
    return texture->IsCreated() ? texture : nullptr;
}

// The share arguments let the new surfaces alias existing ones instead of having their own.
// skipValidation leaves out the capability checks and the repairs in ValidateDescriptor, but
// sanitizing and the range checks on the enumerations still run.
bool RenderTexture::CreateSurfaces(RenderSurfaceBase* shareColor, RenderSurfaceBase* shareDepth, bool skipValidation)
{
    if (IsCreated())
        return true;
    // Clears out any surface left without its partner, so that the assignments below do not
    // overwrite a live pointer.
    DestroySurfaces();
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    SanitizeDescriptor(m_Desc);
    if (!skipValidation && !ValidateDescriptor(m_Desc, device, caps, GetInstanceID()))
        return false;
    // Validation refuses these; a skipped validation must not index the tables with them either.
    if (!IsValidColorFormat(m_Desc.colorFormat) || !IsValidDepthFormat(m_Desc.depthFormat) || !IsValidDimension(m_Desc.dimension))
    {
        ErrorStringObject("RenderTexture.Create failed", GetInstanceID());
        return false;
    }
    m_ResolvedColorFormat = ResolveColorFormat(m_Desc.colorFormat);

    const bool nativeDepth = IsNativeDepthFormat(m_Desc.colorFormat, caps);
    const bool powerOfTwo = IsPowerOfTwoSize(m_Desc.width) && IsPowerOfTwoSize(m_Desc.height);
    // Non-power-of-two textures get mips only at the highest support level. From here on this
    // local value decides, not the flag in the description.
    bool mips = (m_Desc.flags & kRTFlagMipMap) != 0 && caps.hasRenderTargetMipmaps && (powerOfTwo || caps.npotRTSupport == 2);

    const bool sRGB = UsesSRGB();
    const GraphicsFormat colorGraphicsFormat = GetGraphicsFormat(static_cast<RenderTextureFormat>(m_ResolvedColorFormat), sRGB);
    int samples = m_Desc.antiAliasing < 1 ? 1 : m_Desc.antiAliasing > 32 ? 32 : m_Desc.antiAliasing;
    // With a depth buffer, colour and depth must agree on the sample count, so it is halved until
    // both formats support it. If 8 samples are asked for and depth stops at 4, the loop settles
    // on 4; if not even 2 fits, it is 1.
    if (m_Desc.depthFormat != kDepthFormatNone && samples > 1)
    {
        const bool dimensionAllows = caps.hasMultiSample && (m_Desc.dimension == kTexDim2D ||
                                                             (m_Desc.dimension == kTexDim2DArray && caps.hasMultiSample2DArray));
        if (!dimensionAllows)
            samples = 1;
        else
        {
            const GraphicsFormat depthGraphicsFormat = GetDepthStencilFormat(m_Desc.depthFormat);
            int fitting = 1;
            for (int count = samples; count >= 2; count /= 2)
            {
                const bool colorAnswer = caps.IsFormatSupported(colorGraphicsFormat, MultisampleUsage(count));
                const bool depthAnswer = caps.IsFormatSupported(depthGraphicsFormat, MultisampleUsage(count));
                if (colorAnswer && depthAnswer)
                {
                    fitting = count;
                    break;
                }
            }
            samples = fitting;
        }
    }
    const bool multisampled = samples > 1;
    // A multisampled texture has no mip chain, whatever the description asked for.
    if (multisampled)
        mips = false;
    // True when shaders can read the multisampled surface without a separate resolved copy, either
    // because it is bound as multisampled or because the device resolves by itself.
    const bool sampledDirectly =
        (m_Desc.flags & kRTFlagBindMS) != 0 ||
        (m_Desc.dimension == kTexDim2DArray ? caps.hasMultiSampleAutoResolve2DArray : caps.hasMultiSampleAutoResolve);

    // These decide which surface is sampled under the main texture id: the resolved one when there
    // is a separate resolve, the depth surface for native depth, otherwise the colour surface. An
    // id left at 0 means that the surface has no texture name of its own.
    TextureID colorID;
    TextureID resolvedID;
    TextureID depthID;
    m_UsesSecondaryTexID = 0;
    if (nativeDepth)
    {
        // Multisampled native depth gets the main id only when it is bound as multisampled or
        // carries the script descriptor flag; otherwise all three ids stay 0.
        if (!(multisampled && (m_Desc.flags & kRTFlagBindMS) == 0 && (m_Desc.flags & kRTFlagFromScriptDescriptor) == 0))
            depthID = m_TexID;
    }
    else
    {
        if (multisampled && !sampledDirectly)
            resolvedID = m_TexID;
        else
            colorID = m_TexID;
        // Ordinary colour textures can expose their depth as well, under the second id. A plain 2D
        // texture must be single-sampled for this; a multisampled 2D array also qualifies if it
        // can be sampled directly and has a usage word.
        const bool depthSampled =
            m_Desc.depthFormat != kDepthFormatNone && caps.hasNativeDepthTexture &&
            ((m_Desc.dimension == kTexDim2D && !multisampled) ||
             (m_Desc.dimension == kTexDim2DArray && (!multisampled || (sampledDirectly && m_Desc.usageWord != 0))));
        if (depthSampled || (m_Desc.flags & kRTFlagDepthWithSecondID) != 0)
        {
            depthID = m_SecondaryTexID;
            // The flag by itself hands the id to the depth surface but leaves this at 0; only
            // depth that passed the test above is marked as using the second id.
            m_UsesSecondaryTexID = depthSampled ? 1 : 0;
        }
    }

    const bool dynamicScale = UsesDynamicScale();
    uint32_t colorFlags = 0;
    if (mips)
        colorFlags |= 0x2;
    if (sRGB)
        colorFlags |= 0x4;
    if ((m_Desc.flags & kRTFlagRandomWrite) != 0)
        colorFlags |= 0x10;
    if ((m_Desc.flags & kRTFlagGenerateMips) != 0)
        colorFlags |= 0x80;
    if ((m_Desc.flags & kRTFlagAllowYFlip) == 0)
        colorFlags |= 0x8000;
    // A single-sampled surface follows the colour memoryless bit, a multisampled one the MSAA bit.
    // ComputeMemorySize later reads the resulting surface flag.
    if ((samples == 1 && (m_Desc.memoryless & kRTMemorylessColor) != 0) || (multisampled && (m_Desc.memoryless & kRTMemorylessMSAA) != 0))
        colorFlags |= 0x2000;
    if (dynamicScale)
        colorFlags |= 0x100;
    if (nativeDepth || (colorID.m_ID == 0 && !multisampled))
        colorFlags |= 0x40;
    if (m_Desc.usageWord != 0)
        colorFlags |= 0x200;
    if ((m_Desc.flags & kRTFlagBindMS) != 0 && multisampled)
        colorFlags |= 0x4000;

    const TextureDimension dimension = static_cast<TextureDimension>(m_Desc.dimension);
    // A shared surface is aliased only when bit 0x40 is clear in its flags; otherwise this texture
    // gets a surface of its own, as if nothing had been shared.
    if (shareColor != nullptr && (shareColor->flags & 0x40) == 0)
        m_ColorSurface = device.CreateRenderSurfaceAlias(colorID, *shareColor);
    else
        m_ColorSurface =
            device.CreateRenderColorSurface(colorID, m_Desc.width, m_Desc.height, samples, m_Desc.volumeDepth, dimension, colorGraphicsFormat, colorFlags);

    if (multisampled && !sampledDirectly && (m_Desc.flags & kRTFlagNoResolvedSurface) == 0)
        m_ResolvedColorSurface =
            device.CreateRenderColorSurface(resolvedID, m_Desc.width, m_Desc.height, 1, m_Desc.volumeDepth, dimension, colorGraphicsFormat, colorFlags);

    uint32_t depthFlags = 0;
    if ((m_Desc.flags & kRTFlagAllowYFlip) == 0)
        depthFlags |= 0x8000;
    if ((m_Desc.flags & kRTFlagBit6) != 0)
        depthFlags |= 0x20;
    if (m_Desc.colorFormat == kRTFormatShadowMap)
        depthFlags |= 0x8;
    if ((m_Desc.memoryless & kRTMemorylessDepth) != 0)
        depthFlags |= 0x2000;
    if (dynamicScale)
        depthFlags |= 0x100;
    // Even without a depth format a depth surface is made, marked by 0x1000, because creation
    // counts as failed unless both a colour and a depth surface exist.
    if (m_Desc.depthFormat == kDepthFormatNone)
    {
        depthFlags |= 0x1000;
        if (depthID.m_ID == 0)
            depthFlags |= 0x40;
    }
    if (m_Desc.usageWord != 0)
        depthFlags |= 0x200;
    // Reset on each creation, since the texture may have been multisampled the last time and not
    // now.
    m_MultisampleBoundDepth = 0;
    if (multisampled && ((m_Desc.flags & kRTFlagBindMS) != 0 || (m_Desc.flags & kRTFlagDepthWithSecondID) != 0))
    {
        depthFlags |= 0x4000;
        m_MultisampleBoundDepth = 1;
    }
    const GraphicsFormat depthFormat = GetDepthStencilFormat(m_Desc.depthFormat);
    if (shareDepth != nullptr && (shareDepth->flags & 0x40) == 0)
        m_DepthSurface = device.CreateRenderSurfaceAlias(depthID, *shareDepth);
    else
        m_DepthSurface =
            device.CreateRenderDepthSurface(depthID, m_Desc.width, m_Desc.height, samples, m_Desc.volumeDepth, dimension, depthFormat, depthFlags);

    // At this point nothing has been counted or registered, so dropping the surfaces is enough to
    // undo a half-finished creation.
    if (m_ColorSurface == nullptr || m_DepthSurface == nullptr)
    {
        ErrorStringObject("RenderTexture.Create failed", GetInstanceID());
        DestroySurfaces();
        return false;
    }
    // The size can only be computed now, because it reads flags and sample counts from the
    // surfaces. It is stored so that Release subtracts exactly what was added, even if the
    // description has changed since.
    m_MemorySize = ComputeMemorySize();
    s_RenderTextureMemoryTotal += m_MemorySize;
    device.GetFrameStats().renderTextureBytes += m_MemorySize;
    Texture::InsertIntoTextureIdMap(m_TexID, this);
    if (UsesSecondaryTextureID())
        Texture::InsertIntoTextureIdMap(m_SecondaryTexID, this);
    device.SetRenderSurfaceName(m_ColorSurface, GetName());
    device.SetRenderSurfaceName(m_DepthSurface, GetName());
    RenderSurfaceOwners::Register(m_ColorSurface, this);
    RenderSurfaceOwners::Register(m_DepthSurface, this);
    // The colour space and mip count must be set before ApplySettings, which passes them on to the
    // sampler. The mip count follows the effective mips, so a multisampled texture reports 1.
    SetStoredColorSpaceNoApply(sRGB ? 1 : 0);
    RefreshTexelSizeAndMips(mips);
    ApplySettings();
    return true;
}

// An estimate from format sizes, not a figure from the device. Invalid formats answer 0 before the
// per-pixel tables are read.
int64_t RenderTexture::ComputeMemorySize() const
{
    if (!IsValidColorFormat(m_Desc.colorFormat) || !IsValidDepthFormat(m_Desc.depthFormat))
        return 0;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Widened to 64 bits before the multiplication, so large sizes do not overflow an int.
    const int64_t pixels = static_cast<int64_t>(m_Desc.width) * m_Desc.height;
    int64_t colorBytes = 0;
    // Memoryless surfaces cost nothing only where the device really has them; elsewhere they are
    // counted like others.
    const bool colorMemoryless = m_ColorSurface != nullptr && (m_ColorSurface->flags & 0x2000) != 0 && caps.hasMemorylessRenderTargets;
    if (m_ColorSurface != nullptr && !colorMemoryless)
        colorBytes = GetRenderTextureFormatBytesPerPixel(static_cast<RenderTextureFormat>(m_Desc.colorFormat)) * pixels;
    if (m_Desc.dimension == kTexDim3D || m_Desc.dimension == kTexDim2DArray || m_Desc.dimension == kTexDimCubeArray)
        colorBytes *= m_Desc.volumeDepth;
    if (m_Desc.dimension == kTexDimCube || m_Desc.dimension == kTexDimCubeArray)
        colorBytes *= 6;
    // A full mip chain adds about a third: 1024 x 1024 at 4 bytes is 4194304, plus 1398101, giving
    // 5592405. The surface flag is read because creation may have turned mips off.
    if (m_ColorSurface != nullptr && (m_ColorSurface->flags & 0x2) != 0)
        colorBytes += colorBytes / 3;
    int64_t depthBytes = 0;
    if ((m_Desc.memoryless & kRTMemorylessDepth) == 0 || !caps.hasMemorylessRenderTargets)
        depthBytes = GetDepthBufferFormatBytesPerPixel(static_cast<DepthBufferFormat>(m_Desc.depthFormat)) * pixels;
    // The surface knows the count that was actually used, which may be lower than the
    // description's. The resolved copy is added after the multiplication, as it has a single
    // sample.
    const int64_t samples = m_ColorSurface != nullptr && m_ColorSurface->samples > 0 ? m_ColorSurface->samples : 1;
    int64_t total = (colorBytes + depthBytes) * samples;
    if (m_ResolvedColorSurface != nullptr)
        total += GetRenderTextureFormatBytesPerPixel(static_cast<RenderTextureFormat>(m_Desc.colorFormat)) * pixels;
    return total;
}

size_t RenderTexture::GetMemorySize() const
{
    return static_cast<size_t>(m_MemorySize);
}

// The quiet way down for surfaces that were not registered: neither the camera services nor the
// owner registry is told, and no totals change. Without a device the pointers are simply cleared.
void RenderTexture::DestroySurfaces()
{
    GfxDevice* device = CurrentGfxDevice();
    RenderSurfaceBase** surfaces[] = {&m_ColorSurface, &m_ResolvedColorSurface, &m_DepthSurface};
    for (RenderSurfaceBase** surface : surfaces)
    {
        if (*surface == nullptr)
            continue;
        if (device != nullptr)
            device->DestroyRenderSurface(*surface);
        *surface = nullptr;
    }
}

// The camera services and the owner registry are told while the pointer is still valid; after the
// destroy call another surface could turn up at the same address and be taken for this one. The
// reference parameter clears the caller's member.
void RenderTexture::ReleaseSurface(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    if (GetRenderTextureCameraServices().surfaceGoesAway != nullptr)
        GetRenderTextureCameraServices().surfaceGoesAway(surface);
    RenderSurfaceOwners::Unregister(surface);
    if (GfxDevice* device = CurrentGfxDevice())
        device->DestroyRenderSurface(surface);
    surface = nullptr;
}

// Can be called repeatedly and on a texture without surfaces: the memory size is then 0 and the
// surface steps are skipped, though the textureReleased service is still called.
void RenderTexture::Release()
{
    if (GetRenderTextureCameraServices().textureReleased != nullptr)
        GetRenderTextureCameraServices().textureReleased(this);
    GfxDevice* device = CurrentGfxDevice();
    if (device != nullptr && IsCreated())
    {
        bool colorActive = false;
        // Looks through eight colour slots, because the texture may be bound as one of several
        // targets without being the active render texture. The resolved and depth surfaces count
        // as well.
        for (int i = 0; i < 8; ++i)
        {
            RenderSurfaceBase* active = device->GetActiveRenderColorSurface(i);
            if (active != nullptr && (active == m_ColorSurface || active == m_ResolvedColorSurface || active == m_DepthSurface))
                colorActive = true;
        }
        // The three cases form one chain, so at most one warning is logged and one reset made. The
        // reset has to come before the surfaces are destroyed, or the device would keep rendering
        // to a target that is gone.
        if (GetActive(0) == this)
        {
            WarnAboutRenderTexture("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
            ResetActiveToBackBuffer();
        }
        else if (colorActive)
        {
            WarnAboutRenderTexture("Releasing render texture that has a target bound as an active color surface!", GetInstanceID());
            ResetActiveToBackBuffer();
        }
        else if (m_DepthSurface != nullptr && device->GetActiveRenderDepthSurface() == m_DepthSurface)
        {
            WarnAboutRenderTexture("Releasing render texture that has a target bound as an active depth surface!", GetInstanceID());
            ResetActiveToBackBuffer();
        }
    }
    s_RenderTextureMemoryTotal -= m_MemorySize;
    if (device != nullptr)
        device->GetFrameStats().renderTextureBytes -= m_MemorySize;
    // Zeroed so that a second Release does not subtract the same bytes again.
    m_MemorySize = 0;
    ReleaseSurface(m_ColorSurface);
    ReleaseSurface(m_ResolvedColorSurface);
    ReleaseSurface(m_DepthSurface);
}

void RenderTexture::ApplySettings()
{
    if (!IsCreated())
        return;
    // Works on a copy, so the overrides below reach the device without changing the texture's own
    // settings.
    GLTextureSettings settings = m_TextureSettings;
    IsFilterModeSupported(settings, static_cast<RenderTextureFormat>(m_ResolvedColorFormat));
    // Depth reads use wrap value 1 on all axes and no anisotropy. A colour texture whose depth is
    // exposed under the second id gets the same treatment for both ids.
    if (IsDepthTexture() || UsesSecondaryTextureID())
    {
        settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = 1;
        settings.m_Aniso = 0;
    }
    if ((m_Desc.flags & kRTFlagNoAniso) != 0)
        settings.m_Aniso = 0;
    GfxDevice& device = GetGfxDevice();
    const bool nonPowerOfTwo = !IsPowerOfTwoSize(m_Desc.width) || !IsPowerOfTwoSize(m_Desc.height);
    settings.Apply(device, m_TexID, GetDimension(), HasMipMap(), GetStoredColorSpace(), GetShadowSamplingMode(), nonPowerOfTwo);
    // The second id names the depth surface, which is made without the mip flag, so mips are
    // passed as false whatever the colour surface has.
    if (UsesSecondaryTextureID())
        settings.Apply(device, m_SecondaryTexID, GetDimension(), false, GetStoredColorSpace(), GetShadowSamplingMode(), nonPowerOfTwo);
}

int64_t RenderTexture::GetTotalMemorySize()
{
    return s_RenderTextureMemoryTotal;
}

// Going to the back buffer first takes the active texture out of use before its surfaces go. The
// textures stay alive and on the list, so each can be created again later.
void RenderTexture::ReleaseAll()
{
    ResetActiveToBackBuffer();
    for (ListNode<RenderTexture>& node : s_LiveRenderTextures)
        node.GetData()->Release();
}

size_t RenderTexture::GetLiveCount()
{
    return s_LiveRenderTextures.size_slow();
}

// Writes into the destination's main colour surface. Neither texture is created on demand; if
// either has no colour surface, nothing happens.
void RenderTexture::ResolveAntiAliasedSurface(RenderTexture& destination)
{
    if (destination.m_ColorSurface != nullptr && m_ColorSurface != nullptr)
        GetGfxDevice().ResolveColorSurface(m_ColorSurface, destination.m_ColorSurface);
}

// Colour covers both the multisampled surface and its resolved copy, so neither keeps contents the
// other has given up.
void RenderTexture::DiscardSurfaceContents(bool color, bool depth)
{
    if (!IsCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    if (color)
    {
        if (m_ColorSurface != nullptr)
            device.DiscardSurfaceContents(m_ColorSurface);
        if (m_ResolvedColorSurface != nullptr)
            device.DiscardSurfaceContents(m_ResolvedColorSurface);
    }
    if (depth && m_DepthSurface != nullptr)
        device.DiscardSurfaceContents(m_DepthSurface);
}

// Creates the texture if needed and answers false when nothing was copied, be it because of failed
// creation, a memoryless destination or an empty rectangle.
bool RenderTexture::CopyFromActiveTarget(int x, int y, int width, int height)
{
    if (!Create(false))
        return false;
    // When there is a separate resolved surface, the pixels go straight into it, since that is the
    // one shaders sample.
    RenderSurfaceBase* destination = m_Desc.antiAliasing > 1 && m_ResolvedColorSurface != nullptr ? m_ResolvedColorSurface : m_ColorSurface;
    if (destination == nullptr)
        return false;
    if (RefuseMemorylessGrab(destination, GetInstanceID()))
        return false;
    // A negative origin is cut off the size: x = -10 with width 100 becomes x = 0 with width 90.
    // This happens before the limit to the texture's size, so a width of 300 at x = -50 gives 250,
    // which still fits a texture 256 wide.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    if (width > m_Desc.width)
        width = m_Desc.width;
    if (height > m_Desc.height)
        height = m_Desc.height;
    // A rectangle wholly left of or below the origin has nothing to grab.
    if (width <= 0 || height <= 0)
        return false;
    GrabActiveTargetInto(destination, m_DepthSurface, RectInt(x, y, width, height));
    return true;
}

// Answers true when the grab must not go ahead, after logging the error. The destination must not
// be null.
bool RenderTexture::RefuseMemorylessGrab(const RenderSurfaceBase* destination, int32_t instanceID)
{
    if ((destination->flags & kSurfaceMemoryless) == 0)
        return false;
    ErrorStringObject("Cannot grab pixels into RenderTexture from memoryless texture. Remove memoryless flag from Texture.", instanceID);
    return true;
}

// The grab is counted as a render target switch in the frame statistics. The caller has already
// limited the rectangle.
void RenderTexture::GrabActiveTargetInto(RenderSurfaceBase* destination, RenderSurfaceBase* depth, const RectInt& rect)
{
    GfxDevice& device = GetGfxDevice();
    device.GrabIntoRenderTexture(destination, depth, rect.x, rect.y, rect.width, rect.height);
    ++device.GetFrameStats().renderTargetSwitches;
}

// Sets the texture together with unit scale and zero offset, so texture coordinates that use the
// property's scale and offset come through unchanged.
void RenderTexture::SetGlobalTexture(FastPropertyName property, ShaderPropertySheet& sheet) const
{
    static const float kUnitScale[2] = {1.0f, 1.0f};
    static const float kZeroOffset[2] = {0.0f, 0.0f};
    const TextureSheetView view(*this);
    sheet.SetTextureWithScaleAndOffset(TexturePropertyNames(property), &view, kUnitScale, kZeroOffset);
}

// Rounded up, so a partly covered last column still counts: 1001 pixels at a scale of 0.5 give
// 501. Without dynamic scaling the description's width is returned as it is.
int RenderTexture::GetScaledWidth() const
{
    if (!UsesDynamicScale())
        return m_Desc.width;
    return static_cast<int>(std::ceil(static_cast<float>(m_Desc.width) * GetDynamicResolutionRegistry().GetWidthScale()));
}

int RenderTexture::GetScaledHeight() const
{
    if (!UsesDynamicScale())
        return m_Desc.height;
    return static_cast<int>(std::ceil(static_cast<float>(m_Desc.height) * GetDynamicResolutionRegistry().GetHeightScale()));
}

// The flag only permits a flip; it is needed only on devices that do not follow OpenGL's
// conventions.
bool RenderTexture::NeedsYFlip() const
{
    return (m_Desc.flags & kRTFlagAllowYFlip) != 0 && !GetGraphicsCaps().usesOpenGLConventions;
}

// Passes the value to whichever of the three surfaces exist. Nothing is remembered in the texture,
// so surfaces created later do not receive it.
void RenderTexture::ApplySurfaceState(bool value)
{
    GfxDevice* device = CurrentGfxDevice();
    if (device == nullptr)
        return;
    if (m_ColorSurface != nullptr)
        device->UpdateColorSurfaceSetting(m_ColorSurface, value);
    if (m_ResolvedColorSurface != nullptr)
        device->UpdateColorSurfaceSetting(m_ResolvedColorSurface, value);
    if (m_DepthSurface != nullptr)
        device->UpdateDepthSurfaceSetting(m_DepthSurface, value);
}

// The mask picks the surfaces: 0x2 colour, 0x4 resolved colour, and 0x8 and 0x10 the depth surface
// with its second argument false or true. A mask of 0x1A thus updates colour once and depth twice
// and leaves the resolved surface alone. Bits for a surface that does not exist are skipped.
void RenderTexture::ApplySurfaceClearState(uint32_t mask, int filterMode, int wrapMode, bool flag, float mipBias)
{
    GfxDevice* device = CurrentGfxDevice();
    if (device == nullptr)
        return;
    if ((mask & 0x2) != 0 && m_ColorSurface != nullptr)
        device->UpdateColorSurfaceSampler(m_ColorSurface, filterMode, wrapMode, flag, mipBias);
    if ((mask & 0x4) != 0 && m_ResolvedColorSurface != nullptr)
        device->UpdateColorSurfaceSampler(m_ResolvedColorSurface, filterMode, wrapMode, flag, mipBias);
    if ((mask & 0x8) != 0 && m_DepthSurface != nullptr)
        device->UpdateDepthSurfaceSampler(m_DepthSurface, false, filterMode, wrapMode, flag, mipBias);
    if ((mask & 0x10) != 0 && m_DepthSurface != nullptr)
        device->UpdateDepthSurfaceSampler(m_DepthSurface, true, filterMode, wrapMode, flag, mipBias);
}
