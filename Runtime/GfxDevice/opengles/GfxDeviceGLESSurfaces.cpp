#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/TextureIDPool.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

// The device's render surfaces: backing them with GL textures or
// renderbuffers, their destruction, aliases and resolves, the active targets,
// the display surfaces the platform hands over, and the texture records.

namespace
{
RenderSurfaceGLES* AsGLES(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceGLES*>(surface);
}

// The device-default formats name the caps' default formats.
GraphicsFormat ResolveDeviceFormat(GraphicsFormat format, const GraphicsCaps& caps, bool* shadowMap)
{
    *shadowMap = format == kFormatDeviceShadowMap;
    switch (format)
    {
    case kFormatDeviceDefaultColor: return static_cast<GraphicsFormat>(caps.defaultFormats[0]);
    case kFormatDeviceDefaultHDR: return static_cast<GraphicsFormat>(caps.defaultFormats[2]);
    case kFormatDeviceDepth: return static_cast<GraphicsFormat>(caps.defaultFormats[3]);
    case kFormatDeviceShadowMap: return static_cast<GraphicsFormat>(caps.defaultFormats[4]);
    default: return format;
    }
}

// A surface with the sRGB flag takes the sRGB member of its render-texture
// format pair (the linear one when the pair has none).
GraphicsFormat RenderTextureMember(GraphicsFormat format, bool srgb)
{
    const RenderTextureFormat renderFormat = GetGraphicsFormatDesc(format).renderTextureFormat;
    if (!IsValidRenderTextureFormat(renderFormat))
        return format;
    const GraphicsFormat member = GetGraphicsFormat(renderFormat, srgb);
    return member != kFormatNone ? member : format;
}

GLenum SurfaceTarget(const RenderSurfaceGLES& surface, const GraphicsCaps& caps)
{
    const bool multisampledTexture = (surface.flags & kSurfaceMultisampledTexture) != 0 ||
                                     (surface.dimension == kTexDim2DArray && surface.samples >= 2 && !caps.hasMultiSample2DArray);
    if (multisampledTexture && surface.dimension == kTexDim2D)
        return GL_TEXTURE_2D_MULTISAMPLE;
    if (multisampledTexture && surface.dimension == kTexDim2DArray)
        return GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
    const GLenum target = GetGLTextureTarget(surface.dimension);
    return target != 0 ? target : GLenum(GL_TEXTURE_2D);
}

int FullMipCount(int width, int height, int depth)
{
    const int largest = std::max({width, height, depth, 1});
    int levels = 1;
    while ((largest >> levels) > 0)
        ++levels;
    return levels;
}

uint32_t* NewSurfaceRefCount()
{
    uint32_t* count = static_cast<uint32_t*>(VELTO_MALLOC(kMemGfxDevice, sizeof(uint32_t)));
    *count = 1;
    return count;
}
} // namespace

// The texture record a surface draws into, named and typed on first use;
// none for a surface without texture id or with a renderbuffer.
static TextureRecordGLES* GetOrCreateSurfaceTextureRecord(RenderSurfaceGLES& surface, const GraphicsCaps& caps)
{
    if (surface.textureID.m_ID == 0 || surface.renderbuffer != 0)
        return nullptr;
    TextureRecordGLES* record = GetOrCreateTextureRecord(surface.textureID);
    if (record != nullptr && record->glName == 0)
    {
        record->glName = GenTexture();
        record->target = SurfaceTarget(surface, caps);
    }
    return record;
}

bool GfxDeviceGLES::CreateColorSurfaceResources(RenderSurfaceBase* surface, GraphicsFormat format)
{
    BackSurfaceWithGL(*AsGLES(surface), format, false);
    return true;
}

bool GfxDeviceGLES::CreateDepthSurfaceResources(RenderSurfaceBase* surface, GraphicsFormat format)
{
    BackSurfaceWithGL(*AsGLES(surface), format, true);
    return true;
}

void GfxDeviceGLES::BackSurfaceWithGL(RenderSurfaceGLES& surface, GraphicsFormat requested, bool depth)
{
    const GraphicsCaps& caps = m_Api.GetCaps();
    bool shadowMap = false;
    GraphicsFormat format = ResolveDeviceFormat(requested, caps, &shadowMap);
    // Render textures of the shadow-map format mark their depth surface with
    // bit 3 and name its depth format: sampled with comparison all the same.
    constexpr uint32_t kShadowMapDepthSurface = 1u << 3;
    if (depth && (surface.flags & kShadowMapDepthSurface) != 0)
        shadowMap = true;
    if (!depth)
        format = RenderTextureMember(format, (surface.flags & kSurfaceSRGB) != 0);
    surface.format = format;
    surface.refCount = NewSurfaceRefCount();
    surface.renderbuffer = 0;
    surface.stencilRenderbuffer = 0;
    surface.samples = static_cast<uint8_t>(std::clamp<int>(surface.samples, 1, std::max(caps.gles.maxSamples, 1)));
    TextureRecordGLES* record = GetOrCreateSurfaceTextureRecord(surface, caps);
    if (record != nullptr)
        record->format = format;
    if ((surface.flags & kSurfaceGLProxy) != 0)
        return;

    if (record != nullptr)
    {
        const int layers = surface.dimension == kTexDim3D || surface.dimension == kTexDim2DArray ? std::max<int>(surface.depth, 1) : 1;
        const int mips = (surface.flags & kSurfaceHasMipMaps) != 0
                             ? FullMipCount(surface.width, surface.height, surface.dimension == kTexDim3D ? surface.depth : 1)
                             : 1;
        CreateTextureStorage(record->glName, record->target, format, mips, surface.samples, surface.width, surface.height, layers);
        record->width = surface.width;
        record->height = surface.height;
        record->depth = surface.dimension == kTexDimCube ? 6 : layers;
        record->mipCount = static_cast<uint32_t>(mips);
        if (surface.dimension == kTexDim2D && record->target == GL_TEXTURE_2D)
        {
            GLSamplerDesc sampler;
            sampler.wrapU = sampler.wrapV = sampler.wrapW = 1;
            sampler.comparison = depth && shadowMap && surface.samples < 2 ? 0 : 1;
            m_Api.BindTexture(record->glName, record->target);
            // The unit now holds the new texture: the device's record of the
            // unit says so, or the next draw binding the texture it held
            // before would be skipped and sample this one.
            const int unit = m_Api.GetActiveTextureUnit();
            if (unit >= 0 && unit < DeviceStateRecordGLES::kTextureUnitCount)
            {
                m_State.textureUnits[unit].name = record->glName;
                m_State.textureUnits[unit].target = record->target;
            }
            ApplySamplerState(record->target, sampler, false);
            if (sampler.comparison == 0)
            {
                m_Api.glTexParameteri(record->target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
                m_Api.glTexParameteri(record->target, GL_TEXTURE_COMPARE_FUNC, m_Api.GetCaps().usesReverseZ ? GL_GEQUAL : GL_LEQUAL);
            }
        }
    }
    else if (surface.renderbuffer == 0)
    {
        surface.renderbuffer = m_Api.CreateRenderbuffer(surface.samples, format, surface.width, surface.height);
    }
    const bool depthWithStencil = (GetGraphicsFormatFlags(format) & (kFormatFlagDepth | kFormatFlagStencil)) == (kFormatFlagDepth | kFormatFlagStencil);
    if (depth && depthWithStencil && record != nullptr && surface.stencilRenderbuffer == 0 && !caps.gles.hasPackedDepthStencil)
        surface.stencilRenderbuffer = m_Api.CreateRenderbuffer(surface.samples, kFormatS8_UInt, surface.width, surface.height);
}

void GfxDeviceGLES::ReleaseSurfaceGLObjects(RenderSurfaceGLES& surface)
{
    if (surface.refCount == nullptr)
        return;
    if (--*surface.refCount == 0)
    {
        FreeMemory(surface.refCount, kMemGfxDevice);
        if ((surface.flags & kSurfaceGLExternalTexture) == 0 && surface.textureID.m_ID != 0)
        {
            if ((surface.flags & kSurfaceGLProxy) != 0)
                FreeTextureRecord(surface.textureID);
            else
            {
                // The last of the surfaces sharing the texture owns it, also
                // when it is an alias whose record marks the name as the
                // original's.
                if (TextureRecordGLES* record = GetTextureRecord(surface.textureID))
                    record->outsideName = false;
                DeleteTexture(surface.textureID);
            }
        }
        else if ((surface.flags & kSurfaceGLExternalTexture) != 0 && surface.textureID.m_ID != 0)
            FreeTextureRecord(surface.textureID);
        if (surface.renderbuffer != 0 && (surface.flags & kSurfaceGLExternalTexture) == 0)
            m_Api.DeleteRenderbuffer(surface.renderbuffer);
        if (surface.stencilRenderbuffer != 0 && (surface.flags & kSurfaceGLExternalTexture) == 0)
            m_Api.DeleteRenderbuffer(surface.stencilRenderbuffer);
    }
    else if (surface.textureID.m_ID != 0)
    {
        FreeTextureRecord(surface.textureID);
    }
    surface.refCount = nullptr;
    surface.renderbuffer = 0;
    surface.stencilRenderbuffer = 0;
}

void GfxDeviceGLES::DestroySurfaceResources(RenderSurfaceBase* surface)
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    if (surface == nullptr)
        return;
    if (cache != nullptr)
        cache->ReleaseRenderSurface(AsGLES(surface));
    else
        ReleaseSurfaceGLObjects(*AsGLES(surface));
}

void GfxDeviceGLES::SetRenderSurfaceTextureID(RenderSurfaceBase* surface, TextureID texture)
{
    RenderSurfaceGLES* record = AsGLES(surface);
    if (record == nullptr || record->refCount == nullptr)
        return;
    ++*record->refCount;
    if (texture.m_ID == 0)
        return;
    // The alias's record copies the original's: the same GL texture under
    // both ids.
    const TextureRecordGLES* source = record->textureID != texture ? GetTextureRecord(record->textureID) : nullptr;
    if (source != nullptr)
        RegisterTextureRecordCopy(texture, *source);
    record->textureID = texture;
}

void GfxDeviceGLES::EnsureSurfaceTextureID(RenderSurfaceBase* surface, GraphicsFormat format)
{
    if (surface == nullptr || surface->resolveTarget != nullptr || surface->samples <= 1)
        return;
    surface->resolveTarget = CreateRenderColorSurface(CreateTextureID(), surface->width, surface->height, 1, surface->depth,
                                                      surface->dimension, format, surface->flags & ~kSurfaceMultisampledTexture);
}

namespace
{
constexpr int kReadAttachmentColor0 = 3;
} // namespace

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (source == nullptr || destination == nullptr)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    if (!source->isColor || !destination->isColor)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const TextureRecordGLES* record = destination->textureID.m_ID != 0 ? GetTextureRecord(destination->textureID) : nullptr;
    if (record == nullptr || record->glName == 0)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    if (cache == nullptr)
        return;
    cache->ApplyPendingLoadActions(false);
    if (source->samples <= 1 || m_Api.GetCaps().gles.hasMultisampledRenderToTexture || !m_Api.GetCaps().gles.hasFramebufferBlit)
        return;
    const GLContextObject from = cache->GetFramebufferForSurface(source);
    const GLContextObject to = cache->GetFramebufferForSurface(destination);
    // Read from colour attachment 0 (entry 3 of the read-buffer table): entry 0
    // is GL_NONE, from which a colour blit copies nothing.
    m_Api.BlitFramebufferIfSupported(from, kReadAttachmentColor0, to, source->width, source->height, 0);
    cache->BindActiveTargets(true);
}

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    if (cache == nullptr || source == nullptr || destination == nullptr)
        return;
    cache->ApplyPendingLoadActions(false);
    if (!m_Api.GetCaps().gles.hasFramebufferBlit)
        return;
    const GLContextObject from = cache->GetFramebufferForSurface(source);
    const GLContextObject to = cache->GetFramebufferForSurface(destination);
    m_Api.BlitFramebufferIfSupported(from, 0, to, source->width, source->height, 1);
    cache->BindActiveTargets(true);
}

void GfxDeviceGLES::DiscardSurfaceContents(RenderSurfaceBase*& surface)
{
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->DiscardContents(surface);
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int index)
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    if (cache == nullptr || index < 0 || index >= 8)
        return nullptr;
    return cache->GetActiveTargets().color[index];
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    return cache != nullptr ? cache->GetActiveTargets().depth : nullptr;
}

int GfxDeviceGLES::GetActiveRenderTargetCount()
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    return cache != nullptr ? cache->GetActiveTargets().colorCount : 0;
}

void GfxDeviceGLES::SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    if (cache == nullptr)
        return;
    cache->SetBackBufferSurfaces(color, depth);
    m_BackBufferColor = cache->GetBackBufferColor();
    m_BackBufferDepth = cache->GetBackBufferDepth();
    GfxThreadableDevice::SetBackBufferSurfaces(m_BackBufferColor, m_BackBufferDepth);
}

void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    if (cache == nullptr || !cache->SetRenderTargets(setup))
        return;
    if (IsGLESLevel(m_Level) && m_Api.GetCaps().hasSRGBReadWrite)
    {
        bool anySRGB = false;
        for (int i = 0; i < std::clamp(setup.colorCount, 0, 8); ++i)
            anySRGB = anySRGB || (setup.color[i] != nullptr && (setup.color[i]->flags & kSurfaceSRGB) != 0);
        const bool backBuffer = setup.colorCount > 0 && setup.color[0] != nullptr && setup.color[0]->isBackBuffer;
        m_State.srgbSuppression = anySRGB || backBuffer ? 0 : 1;
        ApplySRGBWrite();
    }
    if (m_SinglePassStereo != 0)
        m_StereoState.SetMode(m_SinglePassStereo);
}

// A display surface made anew, or an existing one emptied of what it held:
// one 2D level of the given size. A re-made surface keeps its resource id, so
// that whatever names the display's surface by id still finds it.
RenderSurfaceGLES* GfxDeviceGLES::ResetDisplaySurface(RenderSurfaceBase* existing, bool color, int width, int height)
{
    RenderSurfaceGLES* surface = AsGLES(existing != nullptr ? existing : AllocRenderSurface(color));
    if (existing != nullptr && surface->refCount != nullptr)
        ReleaseDisplaySurfaceObjects(*surface);
    const TextureID kept = surface->textureID;
    std::memset(static_cast<void*>(surface), 0, sizeof(RenderSurfaceGLES));
    surface->textureID = kept;
    surface->isColor = color;
    surface->width = surface->scaledWidth = static_cast<uint16_t>(width);
    surface->height = surface->scaledHeight = static_cast<uint16_t>(height);
    surface->depth = 1;
    surface->mipCount = 1;
    surface->dimension = kTexDim2D;
    return surface;
}

RenderSurfaceBase* GfxDeviceGLES::InitRenderSurfaceGLES(RenderSurfaceBase* existing, bool color, GLuint texture, GLuint renderbuffer,
                                                        GraphicsFormat format, int width, int height, int samples)
{
    RenderSurfaceGLES* surface = ResetDisplaySurface(existing, color, width, height);
    surface->samples = static_cast<uint8_t>(std::clamp(samples, 1, std::max(m_Api.GetCaps().gles.maxSamples, 1)));
    surface->format = format;
    surface->renderbuffer = renderbuffer;
    surface->refCount = NewSurfaceRefCount();
    // The platform made the GL objects and deletes them itself.
    surface->flags = kSurfaceGLExternalTexture;
    if (texture != 0)
        RegisterDisplayTexture(surface, texture);
    else if (surface->textureID.m_ID != 0)
    {
        // A renderbuffer under a resource id: the id's record carries the
        // format and size, and no GL texture.
        if (TextureRecordGLES* record = GetOrCreateTextureRecord(surface->textureID))
        {
            record->width = static_cast<uint32_t>(width);
            record->height = static_cast<uint32_t>(height);
            record->format = format;
        }
    }
    return surface;
}

RenderSurfaceBase* GfxDeviceGLES::InitProxyRenderSurface(RenderSurfaceBase* existing, bool color, int width, int height)
{
    RenderSurfaceGLES* surface = ResetDisplaySurface(existing, color, width, height);
    surface->samples = 1;
    surface->isBackBuffer = true;
    surface->flags = kSurfaceGLProxy;
    surface->refCount = NewSurfaceRefCount();
    return surface;
}

void GfxDeviceGLES::RegisterDisplayTexture(RenderSurfaceBase* surface, GLuint texture)
{
    if (surface != nullptr && surface->textureID.m_ID == 0)
        surface->textureID = CreateTextureID();
    const TextureID id = surface != nullptr ? surface->textureID : CreateTextureID();
    TextureRecordGLES* record = GetOrCreateTextureRecord(id);
    if (record == nullptr)
        return;
    record->glName = texture;
    record->outsideName = true;
    record->target = GL_TEXTURE_2D;
    record->width = surface != nullptr ? surface->width : 1;
    record->height = surface != nullptr ? surface->height : 1;
    record->format = surface != nullptr ? AsGLES(surface)->format : kFormatRGBA8_UNorm;
    if (surface != nullptr)
        surface->flags |= kSurfaceGLExternalTexture;
}

// A display re-made (a new size, an orientation) refills its surfaces in place
// or drops those it no longer needs, one of which the engine may be drawing
// into: that destroys no render texture of the engine's.
void GfxDeviceGLES::ReleaseDisplaySurfaceObjects(RenderSurfaceGLES& surface)
{
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->ReleaseRenderSurface(&surface, FramebufferCacheGLES::SurfaceRelease::kDisplaySurface);
    else
        ReleaseSurfaceGLObjects(surface);
}

void GfxDeviceGLES::DestroyDisplaySurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    const TextureID id = surface->textureID;
    ReleaseDisplaySurfaceObjects(*AsGLES(surface));
    FreeTextureID(id);
    DeallocRenderSurface(surface);
}

RenderSurfaceBase* GLESCreateRenderSurface(GfxDeviceGLES& device, bool color)
{
    return device.AllocRenderSurface(color);
}

RenderSurfaceBase* GLESWrapRenderbuffer(GfxDeviceGLES& device, RenderSurfaceBase* surface, GLuint texture, GLuint renderbuffer, int width,
                                        int height, GraphicsFormat format, int samples)
{
    if (surface == nullptr)
        return nullptr;
    if (surface->textureID.m_ID == 0)
        surface->textureID = device.CreateTextureID();
    return device.InitRenderSurfaceGLES(surface, surface->isColor, texture, renderbuffer, format, width, height, samples);
}

void GfxDeviceGLES::AttachDisplaySurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth, GLuint framebuffer)
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    if (cache == nullptr || color == nullptr)
        return;
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = color;
    binding.colorCount = 1;
    binding.depth = depth;
    cache->RegisterFramebuffer(binding, GLContextObject{framebuffer, m_Api.GetContextHandle()});
}

bool GLESBlitTexture(GfxDeviceGLES& device, TextureID texture, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    FramebufferCacheGLES* cache = device.GetCurrentFramebufferCache();
    if (cache == nullptr || color == nullptr || !color->isColor || (depth != nullptr && depth->isColor))
        return false;
    const TextureRecordGLES* record = GetTextureRecord(texture);
    if (record == nullptr || record->glName == 0)
        return false;
    // The readback's variant: whichever builds the program first fixes it,
    // and both copy colour with the source's alpha.
    GLBlitProgram& blit = cache->GetBlitProgram();
    if (!blit.Create(device, 1, 0))
        return false;
    cache->ApplyPendingLoadActions(false);
    RenderTargetSetup destination = MakeEmptyRenderTargetSetup();
    destination.color[0] = color;
    destination.colorCount = 1;
    destination.depth = depth;
    device.SetRenderTargets(destination);
    // The program draws with GL directly: the pair's framebuffer is bound
    // now rather than at the device's next draw.
    device.GetApi().BindFramebuffer(0, cache->GetOrCreateFramebuffer(destination));
    device.SetViewport(RectInt(0, 0, color->width, color->height));
    cache->ApplyPendingLoadActions(false);
    blit.Blit(device, texture);
    return true;
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, void* nativeTexture, TextureDimension dimension)
{
    TextureRecordGLES* record = GetOrCreateTextureRecord(texture);
    if (record == nullptr)
        return;
    const GLuint name = static_cast<GLuint>(reinterpret_cast<uintptr_t>(nativeTexture));
    // A texture the engine made for the id (an upload before the
    // registration) has no other owner: it is deleted rather than lost. A
    // name registered earlier belongs to whoever registered it. The image
    // view is always the record's own and views the texture replaced.
    if (record->glName != name)
    {
        if (record->glName != 0 && !record->outsideName)
        {
            m_State.ForgetTexture(m_Api, record->glName);
            ::DeleteTexture(record->glName);
        }
        DeleteImageView(*record);
    }
    // The id's own texture registered under it again stays its own;
    // registering no texture leaves the id free for one of the engine's.
    if (record->glName != name)
        record->outsideName = name != 0;
    record->glName = name;
    const GLenum target = GetGLTextureTarget(dimension);
    record->target = target != 0 ? target : GLenum(GL_TEXTURE_2D);
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    TextureRecordGLES* record = GetTextureRecord(texture);
    if (record == nullptr)
        return;
    m_State.ForgetTexture(m_Api, record->glName);
    m_Api.UnbindTextureEverywhere(record->glName);
    // What the record made goes with it: its image view, and its own
    // texture when no outside texture was registered over it (registering
    // no texture and uploading leaves the id such a texture). A registered
    // texture stays its owner's.
    if (record->glName != 0 && !record->outsideName)
        ::DeleteTexture(record->glName);
    DeleteImageView(*record);
    FreeTextureRecord(texture);
}

void GfxDeviceGLES::DeleteImageView(TextureRecordGLES& record)
{
    if (record.secondName == 0)
        return;
    m_State.ForgetTexture(m_Api, record.secondName);
    m_Api.UnbindTextureEverywhere(record.secondName);
    ::DeleteTexture(record.secondName);
    record.secondName = 0;
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    ForgetSparseTexture(texture);
    TextureRecordGLES* record = GetTextureRecord(texture);
    if (record == nullptr)
        return;
    m_State.ForgetTexture(m_Api, record->glName);
    // A name from outside the record (registered, the display's, an
    // alias's) stays its owner's, as unregistering leaves it: only what the
    // record made is deleted.
    GLuint name = record->outsideName ? 0 : record->glName;
    GLuint second = record->secondName;
    if (record->outsideName)
        m_Api.UnbindTextureEverywhere(record->glName);
    FreeTextureRecord(texture);
    if (name != 0)
        ::DeleteTexture(name);
    if (second != 0)
        ::DeleteTexture(second);
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureRecordGLES* record = GetTextureRecord(texture);
    return record != nullptr ? reinterpret_cast<void*>(static_cast<uintptr_t>(record->glName)) : nullptr;
}

void FreeDeviceSurfaceWithoutDevice(RenderSurfaceGLES* surface)
{
    if (surface == nullptr)
        return;
    if (surface->refCount != nullptr && --*surface->refCount == 0)
        FreeMemory(surface->refCount, kMemGfxDevice);
    if (surface->textureID.m_ID != 0)
    {
        FreeTextureRecord(surface->textureID);
        GetTextureIDPool().Free(surface->textureID);
    }
    FreeMemory(surface, kMemGfxDevice);
}
