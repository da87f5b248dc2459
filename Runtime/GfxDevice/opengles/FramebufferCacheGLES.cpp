/*
 * Keeps GL framebuffer objects keyed by their attachments, builds them on demand, and tracks the
 * render pass that draws into them. A target change has two steps: ActivateTargets records the new
 * binding and marks a pass as pending, then ApplyPendingLoadActions binds it in GL, copies its
 * store actions and clears the mark. So the active targets are the requested ones and the bound
 * targets are those GL draws to, until the next ActivateTargets ends that pass. Viewport and
 * scissor follow the same split, with a copy of the last values sent to GL. Releasing a surface
 * drops the framebuffers that use it before its GL objects go, while caches of other contexts
 * queue the IDs and handle them in ResetBackBuffer.
 */
#include "Runtime/GfxDevice/opengles/FramebufferCacheGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/opengles/GLContextTable.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
RenderSurfaceGLES* AsSurfaceGLES(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceGLES*>(surface);
}

// Null counts as a proxy, so one test covers both cases, and callers may dereference the surface
// once this returns false.
bool IsProxySurface(const RenderSurfaceBase* surface)
{
    return surface == nullptr || (surface->flags & kSurfaceGLProxy) != 0;
}

// Loops over colour slots rely on this bound because the per-slot arrays hold eight colours: a
// count of 12 becomes 8 and a negative count becomes 0.
int ClampedColorCount(const RenderTargetSetup& binding)
{
    return std::clamp(binding.colorCount, 0, 8);
}

bool FormatHasStencil(GraphicsFormat format)
{
    return (GetGraphicsFormatFlags(format) & kFormatFlagStencil) != 0;
}

bool FormatHasDepth(GraphicsFormat format)
{
    return (GetGraphicsFormatFlags(format) & kFormatFlagDepth) != 0;
}

// The first colour surface decides the size. Depth is used when there is no colour in slot 0, and
// a binding with neither gives an empty rectangle.
RectInt FullRectOf(const RenderTargetSetup& binding)
{
    const RenderSurfaceBase* surface = binding.colorCount > 0 && binding.color[0] != nullptr ? binding.color[0] : binding.depth;
    return surface != nullptr ? RectInt(0, 0, surface->width, surface->height) : RectInt(0, 0, 0, 0);
}

bool SameRect(const RectInt& a, const RectInt& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Wipes the whole record, including width and height, so a caller that wants to keep the size must
// save it first. The zero texture ID and zero renderbuffer left here are what ResetBackBuffer
// reads as "no surfaces from the platform".
void InitBackBufferRecord(RenderSurfaceGLES& record, bool color)
{
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.isColor = color;
    record.isBackBuffer = true;
    record.samples = 1;
    record.mipCount = 1;
    record.depth = 1;
    record.dimension = kTexDim2D;
    record.format = color ? kFormatRGBA8_UNorm : kFormatD24_UNorm_S8_UInt;
}
} // namespace

// Everything is zero or null except the cube face, where 0 would be a real face. AttachTexture
// clamps the -1 to face 0 if the target turns out to be a cube map.
RenderTargetSetup MakeEmptyRenderTargetSetup()
{
    RenderTargetSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    setup.cubemapFace = -1;
    return setup;
}

// Reduces a binding to the object IDs and subresource that decide which framebuffer fits it. Load
// and store actions are not part of the key, so bindings that differ in those alone share one
// framebuffer.
FramebufferKeyGLES FramebufferKeyGLES::Build(const RenderTargetSetup& binding)
{
    FramebufferKeyGLES key;
    int count = ClampedColorCount(binding);
    // A single proxy colour has nothing to attach, so the key becomes that of a depth-only
    // framebuffer with colorCount 0. A single null colour is not folded this way: it keeps
    // colorCount 1 with zero IDs.
    if (count == 1 && IsProxySurface(binding.color[0]) && binding.color[0] != nullptr)
        count = 0;
    key.colorCount = static_cast<uint32_t>(count);
    for (int i = 0; i < count; ++i)
    {
        const RenderSurfaceGLES* surface = AsSurfaceGLES(binding.color[i]);
        if (surface == nullptr)
            continue;
        key.colorTexture[i] = surface->textureID.m_ID;
        key.colorRenderbuffer[i] = surface->renderbuffer;
    }
    const RenderSurfaceGLES* depth = AsSurfaceGLES(binding.depth);
    // A proxy or missing depth leaves hasDepth unset, and the comparison and Uses then ignore the
    // depth fields.
    if (!IsProxySurface(depth))
    {
        key.hasDepth = true;
        key.depthTexture = depth->textureID.m_ID;
        key.depthRenderbuffer = depth->renderbuffer;
        key.stencilRenderbuffer = depth->stencilRenderbuffer;
    }
    key.mipLevel = binding.mipLevel;
    key.depthSlice = binding.depthSlice;
    key.cubeFace = binding.cubemapFace;
    return key;
}

// Strict ordering for the framebuffer lookup. It compares field by field and moves on only when
// the earlier fields are equal, so two keys are equivalent exactly when no compared field differs.
bool FramebufferKeyGLES::operator<(const FramebufferKeyGLES& other) const
{
    if (colorCount != other.colorCount)
        return colorCount < other.colorCount;
    // Both counts are equal here, so one bound serves both keys, and slots past the count never
    // influence the order.
    for (uint32_t i = 0; i < colorCount; ++i)
    {
        if (colorTexture[i] != other.colorTexture[i])
            return colorTexture[i] < other.colorTexture[i];
        if (colorRenderbuffer[i] != other.colorRenderbuffer[i])
            return colorRenderbuffer[i] < other.colorRenderbuffer[i];
    }
    if (hasDepth != other.hasDepth)
        return hasDepth < other.hasDepth;
    if (hasDepth)
    {
        if (depthRenderbuffer != other.depthRenderbuffer)
            return depthRenderbuffer < other.depthRenderbuffer;
        if (depthTexture != other.depthTexture)
            return depthTexture < other.depthTexture;
        if (stencilRenderbuffer != other.stencilRenderbuffer)
            return stencilRenderbuffer < other.stencilRenderbuffer;
    }
    if (mipLevel != other.mipLevel)
        return mipLevel < other.mipLevel;
    if (depthSlice != other.depthSlice)
        return depthSlice < other.depthSlice;
    return cubeFace < other.cubeFace;
}

// Zero means "no object" in each argument and never matches. Without those checks, a search by
// texture alone would also hit keys whose renderbuffer fields are 0.
bool FramebufferKeyGLES::Uses(uint32_t texture, GLuint renderbuffer, GLuint stencil) const
{
    for (uint32_t i = 0; i < colorCount; ++i)
    {
        if (texture != 0 && colorTexture[i] == texture)
            return true;
        if (renderbuffer != 0 && colorRenderbuffer[i] == renderbuffer)
            return true;
    }
    if (!hasDepth)
        return false;
    return (texture != 0 && depthTexture == texture) || (renderbuffer != 0 && depthRenderbuffer == renderbuffer) ||
           (stencil != 0 && stencilRenderbuffer == stencil);
}

FramebufferCacheGLES::FramebufferCacheGLES(GLContextEntry& owner, GLApi& api, GfxDeviceGLES& device)
    : m_Owner(owner), m_Api(api), m_Device(device)
{
    m_BackBufferTargets = MakeEmptyRenderTargetSetup();
    m_BoundTargets = MakeEmptyRenderTargetSetup();
    m_ActiveTargets = MakeEmptyRenderTargetSetup();
    InitBackBufferRecord(m_BackBufferColor, true);
    InitBackBufferRecord(m_BackBufferDepth, false);
}

// Returns the cached framebuffer for the binding's key, or builds one, attaches the surfaces and
// stores it. A hit makes no GL calls. On a miss the previous binding is restored before returning,
// so a pass in progress keeps drawing to its own framebuffer.
GLContextObject FramebufferCacheGLES::GetOrCreateFramebuffer(const RenderTargetSetup& binding)
{
    const FramebufferKeyGLES key = FramebufferKeyGLES::Build(binding);
    auto found = m_Framebuffers.find(key);
    if (found != m_Framebuffers.end())
        return found->second;

    const GLContextObject framebuffer = m_Api.GenFramebuffer();
    // Read before the new framebuffer is bound, because the attachment calls below act on whatever
    // is bound at that moment.
    const GLContextObject previous = m_Api.GetBoundFramebuffer(0);
    m_Api.BindFramebuffer(0, framebuffer);
    const GLenum target = m_Api.Translation().framebufferTargets[0];
    for (uint32_t i = 0; i < key.colorCount; ++i)
    {
        RenderSurfaceGLES* surface = AsSurfaceGLES(binding.color[i]);
        if (IsProxySurface(surface))
            continue;
        AttachSurface(GL_COLOR_ATTACHMENT0 + i, *surface, binding, false);
    }
    RenderSurfaceGLES* depth = AsSurfaceGLES(binding.depth);
    if (key.hasDepth)
    {
        const bool stencil = FormatHasStencil(depth->format);
        const TextureRecordGLES* record = depth->textureID.m_ID != 0 ? GetTextureRecord(depth->textureID) : nullptr;
        // The texture path needs a live GL texture and no renderbuffer. A depth surface that owns
        // a renderbuffer is attached through it even if it has a texture ID too.
        if (record != nullptr && record->glName != 0 && depth->renderbuffer == 0)
        {
            AttachTexture(GL_DEPTH_ATTACHMENT, *depth, binding, false);
            if (stencil && depth->stencilRenderbuffer != 0)
                m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth->stencilRenderbuffer);
            else if (stencil)
                AttachTexture(GL_STENCIL_ATTACHMENT, *depth, binding, true);
        }
        else
        {
            m_Api.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
            // Without a separate stencil renderbuffer the depth one is attached a second time,
            // since a packed depth-stencil buffer serves both attachment points.
            if (stencil)
                m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                                depth->stencilRenderbuffer != 0 ? depth->stencilRenderbuffer : depth->renderbuffer);
        }
    }
    // Draw buffers are state of the framebuffer object, so they are set once here while it is
    // bound and need not be repeated on later binds.
    if (m_Api.glDrawBuffers != nullptr)
    {
        GLenum buffers[8];
        const int count = static_cast<int>(key.colorCount);
        // Slot i may name just its own colour attachment or GL_NONE. With colours {A, proxy, C}
        // the list is attachment 0, none, attachment 2, so shader outputs keep their slot numbers.
        for (int i = 0; i < count; ++i)
            buffers[i] = IsProxySurface(binding.color[i]) ? GLenum(GL_NONE) : GLenum(GL_COLOR_ATTACHMENT0 + i);
        // With no colour at all, a single GL_NONE turns colour output off. On ES levels below 3.0
        // this step is left out.
        if (count > 0)
            m_Api.SetDrawBuffers(count, buffers);
        else if (!IsGLESLevel(m_Api.GetCaps().gles.contextLevel) || m_Api.GetCaps().gles.contextLevel >= kGLContextLevelES30)
        {
            const GLenum none = GL_NONE;
            m_Api.SetDrawBuffers(1, &none);
        }
    }
    LabelFramebuffer(framebuffer, binding);
    m_Api.BindFramebuffer(0, previous);
    m_Framebuffers.emplace(key, framebuffer);
    return framebuffer;
}

// Uses the texture when the surface has a live GL texture and no renderbuffer, and falls back to
// the renderbuffer otherwise.
void FramebufferCacheGLES::AttachSurface(GLenum attachment, RenderSurfaceGLES& surface, const RenderTargetSetup& binding, bool stencil)
{
    const GLenum target = m_Api.Translation().framebufferTargets[0];
    if (surface.textureID.m_ID > GfxResourceIDMap::kMaxID)
    {
        GetTextureRecord(surface.textureID);
        m_Api.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, surface.renderbuffer);
        return;
    }
    const TextureRecordGLES* record = surface.textureID.m_ID != 0 ? GetTextureRecord(surface.textureID) : nullptr;
    if (record != nullptr && record->glName != 0 && surface.renderbuffer == 0)
        AttachTexture(attachment, surface, binding, stencil);
    else
        m_Api.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, surface.renderbuffer);
}

// Picks the GL attach call from the texture's target, the sample count and the requested slice. A
// surface without a texture record is left unattached.
void FramebufferCacheGLES::AttachTexture(GLenum attachment, RenderSurfaceGLES& surface, const RenderTargetSetup& binding, bool stencil)
{
    const TextureRecordGLES* record = GetTextureRecord(surface.textureID);
    if (record == nullptr)
        return;
    const GLCapsSection& gl = m_Api.GetCaps().gles;
    const GLenum target = m_Api.Translation().framebufferTargets[0];
    int level = binding.mipLevel;
    if (level != 0 && !gl.hasRenderToMipLevels)
    {
        WarningString("Warning: Rendering to mipmap levels other than zero is not supported on this device");
        level = 0;
    }
    // Keeps the level inside the existing chain: level 5 of a texture with 4 mips becomes 3. The
    // inner max covers a mip count of 0, which would otherwise give an upper bound of -1, below
    // the lower one.
    level = std::clamp(level, 0, std::max(static_cast<int>(record->mipCount) - 1, 0));

    switch (record->target)
    {
    case GL_TEXTURE_2D:
    case GL_TEXTURE_2D_MULTISAMPLE:
        // Multisample textures have no mip chain in GL, so level 0 is passed whatever the binding
        // asked for. A plain 2D texture with a sample count above 1 goes to the next branch, where
        // the driver resolves into it implicitly.
        if (record->target == GL_TEXTURE_2D_MULTISAMPLE || (surface.flags & kSurfaceMultisampledTexture) != 0)
            m_Api.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D_MULTISAMPLE, record->glName, 0);
        else if (surface.samples > 1 && gl.hasMultisampledRenderToTexture && m_Api.glFramebufferTexture2DMultisample != nullptr)
            m_Api.glFramebufferTexture2DMultisample(target, attachment, GL_TEXTURE_2D, record->glName, level, surface.samples);
        else
            m_Api.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, record->glName, level);
        break;
    case GL_TEXTURE_CUBE_MAP:
        // A slice of -1 asks for the whole texture, attached as layered where the entry point
        // exists. Otherwise one face is chosen by offset from the positive X enum: face 3 gives
        // negative Y, and an unset face of -1 gives positive X.
        if (binding.depthSlice == -1 && m_Api.glFramebufferTexture != nullptr)
            m_Api.glFramebufferTexture(target, attachment, record->glName, level);
        else
            m_Api.glFramebufferTexture2D(target, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + std::clamp(binding.cubemapFace, 0, 5),
                                         record->glName, level);
        break;
    default:
        // Multiview needs an array texture bound as a whole (depthSlice -1) and attaches views
        // from layer 0 up to the surface's depth. If a condition fails, the whole texture is
        // attached as layered, or else a single layer, with -1 turned into layer 0.
        if (record->target == GL_TEXTURE_2D_ARRAY && (surface.flags & kSurfaceGLMultiview) != 0 && binding.depthSlice == -1 &&
            gl.hasMultiviewRendering && m_Api.glFramebufferTextureMultiviewOVR != nullptr)
        {
            const GLenum attachments[2] = {attachment, GL_DEPTH_STENCIL_ATTACHMENT};
            for (int i = 0; i < (stencil ? 2 : 1); ++i)
            {
                if (surface.samples > 1 && gl.hasMultiviewMultisample && m_Api.glFramebufferTextureMultisampleMultiviewOVR != nullptr)
                    m_Api.glFramebufferTextureMultisampleMultiviewOVR(GL_DRAW_FRAMEBUFFER, attachments[i], record->glName, level,
                                                                      surface.samples, 0, surface.depth);
                else
                    m_Api.glFramebufferTextureMultiviewOVR(GL_DRAW_FRAMEBUFFER, attachments[i], record->glName, level, 0, surface.depth);
            }
        }
        else if (binding.depthSlice == -1 && m_Api.glFramebufferTexture != nullptr)
            m_Api.glFramebufferTexture(target, attachment, record->glName, level);
        else
            m_Api.glFramebufferTextureLayer(target, attachment, record->glName, level, std::max(binding.depthSlice, 0));
        break;
    }
}

// Names the framebuffer after its attachments, but only when their labels all agree. Colour and
// depth both labelled "Shadow" give a framebuffer labelled "Shadow"; labels "A" and "B" leave it
// without one.
void FramebufferCacheGLES::LabelFramebuffer(GLContextObject framebuffer, const RenderTargetSetup& binding)
{
    if (!m_Api.GetCaps().gles.hasDebugLabel)
        return;
    char shared[128] = {};
    bool first = true;
    // The first real surface supplies the label to compare with and later ones must match it.
    // Proxies have no GL object to ask, so they count as agreeing.
    auto agree = [&](const RenderSurfaceGLES* surface) {
        if (IsProxySurface(surface))
            return true;
        char label[128] = {};
        const TextureRecordGLES* record = surface->textureID.m_ID != 0 ? GetTextureRecord(surface->textureID) : nullptr;
        if (record != nullptr && record->glName != 0)
            m_Api.GetObjectLabel(7, record->glName, sizeof(label), label);
        else
            m_Api.GetObjectLabel(8, surface->renderbuffer, sizeof(label), label);
        if (first)
        {
            std::memcpy(shared, label, sizeof(shared));
            first = false;
            return true;
        }
        return std::strncmp(shared, label, sizeof(shared)) == 0;
    };
    for (int i = 0; i < ClampedColorCount(binding); ++i)
        if (!agree(AsSurfaceGLES(binding.color[i])))
            return;
    if (!agree(AsSurfaceGLES(binding.depth)))
        return;
    // If first is still set, no real surface was seen and there is nothing to copy.
    if (!first && shared[0] != '\0')
        m_Api.SetObjectLabel(9, framebuffer.name, shared);
}

// Files a framebuffer made elsewhere under the binding's key, replacing any entry already there.
// Its name is remembered as external so that this cache never deletes it. Name 0 is left off that
// list because DeleteOwnFramebuffer skips it anyway.
void FramebufferCacheGLES::RegisterFramebuffer(const RenderTargetSetup& binding, GLContextObject framebuffer)
{
    m_Framebuffers[FramebufferKeyGLES::Build(binding)] = framebuffer;
    if (framebuffer.name != 0 && !IsExternal(framebuffer))
        m_ExternalFramebuffers.push_back(framebuffer.name);
}

bool FramebufferCacheGLES::IsExternal(GLContextObject framebuffer) const
{
    return std::find(m_ExternalFramebuffers.begin(), m_ExternalFramebuffers.end(), framebuffer.name) != m_ExternalFramebuffers.end();
}

// Deletes framebuffers this cache generated. An external one is merely unbound from both binding
// slots, so GL stops using it here while the object itself lives on.
void FramebufferCacheGLES::DeleteOwnFramebuffer(GLContextObject framebuffer)
{
    if (framebuffer.name == 0)
        return;
    if (IsExternal(framebuffer))
    {
        const GLContextObject fallback{0, m_Api.GetContextHandle()};
        for (int slot = 0; slot < 2; ++slot)
            if (m_Api.GetBoundFramebuffer(slot) == framebuffer)
                m_Api.BindFramebuffer(slot, fallback);
        return;
    }
    m_Api.DeleteFramebuffer(framebuffer, GLContextObject{0, m_Api.GetContextHandle()});
}

// Wraps one surface in a binding, as colour 0 or as depth depending on its isColor flag, so the
// result shares the cache with normal target sets. A null surface takes the depth path and gives a
// binding without attachments.
GLContextObject FramebufferCacheGLES::GetFramebufferForSurface(RenderSurfaceBase* surface)
{
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    if (surface != nullptr && surface->isColor)
    {
        binding.color[0] = surface;
        binding.colorCount = 1;
    }
    else
        binding.depth = surface;
    return GetOrCreateFramebuffer(binding);
}

// Ends the running pass and records the next one as pending. GL still has the old framebuffer
// bound when this returns; BindActiveTargets makes the switch.
void FramebufferCacheGLES::ActivateTargets(const RenderTargetSetup& binding)
{
    // The pass that ran on the bound targets ends: what it need not keep is
    // invalidated (its store actions are known once it has been applied).
    if (!m_PassPending)
    {
        uint32_t storeMask = 0;
        for (int i = 0; i < ClampedColorCount(m_BoundTargets); ++i)
        {
            const RenderSurfaceBase* surface = m_BoundTargets.color[i];
            // A multiview surface that the driver resolves on its own is kept out of the mask even
            // when its store action is don't-care, because the resolved image lands in that same
            // texture.
            const bool implicitlyResolved = surface != nullptr && (surface->flags & kSurfaceGLMultiview) != 0 &&
                                            m_Api.GetCaps().hasMultiSampleAutoResolve2DArray;
            if (m_StoreActions[i] == kStoreActionDontCare && !implicitlyResolved)
                storeMask |= 1u << i;
        }
        const bool storeDepth = m_BoundTargets.depth != nullptr && m_StoreActions[8] == kStoreActionDontCare;
        if (storeMask != 0 || storeDepth)
            InvalidatePassAttachments(storeMask, storeDepth);
    }

    m_ActiveTargets = binding;
    m_PassPending = true;
    // Viewport and scissor restart at the full target on each change, so callers must set their
    // own rectangles after changing targets, not before.
    m_Viewport = FullRectOf(binding);
    m_Scissor = m_Viewport;
    m_ActiveFramebuffer = GetOrCreateFramebuffer(binding);
    // The action arrays have nine entries: 0 to 7 for the colour slots and 8 for depth.
    for (int i = 0; i < 8; ++i)
        m_LoadActions[i] = binding.colorLoadAction[i];
    m_LoadActions[8] = binding.depthLoadAction;
    // The resolve framebuffer is created the first time a multisampled first colour appears and is
    // then reused until a surface release drops it.
    if (binding.colorCount > 0 && binding.color[0] != nullptr && binding.color[0]->samples > 1 && m_ResolveFramebuffer.name == 0)
        m_ResolveFramebuffer = m_Api.GenFramebuffer();
}

// Returns true when the targets were switched. A forced binding also has its load actions applied
// at once, while others wait until ApplyPendingLoadActions is called.
bool FramebufferCacheGLES::SetRenderTargets(const RenderTargetSetup& binding)
{
    const bool forced = (binding.flags & kRenderTargetApplyAlways) != 0;
    // Compares keys, not surface pointers. A binding that differs only in its load or store
    // actions therefore counts as unchanged unless it carries the apply-always flag.
    if (!forced && FramebufferKeyGLES::Build(binding) == FramebufferKeyGLES::Build(m_ActiveTargets))
        return false;
    m_Device.CountRenderTargetChange();
    ActivateTargets(binding);
    if (forced)
        ApplyPendingLoadActions(false);
    return true;
}

// Makes the active targets, or the back buffer when useActive is false, the ones GL draws to. It
// leaves m_PassPending alone, so load actions can still be applied afterwards.
void FramebufferCacheGLES::BindActiveTargets(bool useActive)
{
    m_BoundTargets = useActive ? m_ActiveTargets : m_BackBufferTargets;
    m_BoundFramebuffer = useActive ? m_ActiveFramebuffer : m_BackBufferFramebuffer;
    m_Api.BindFramebuffer(0, m_BoundFramebuffer);
    ApplyViewportAndScissor();
}

// Skips the GL call when the wanted rectangle equals the last one sent. This holds only while all
// changes go through this class; ResetPassState discards the remembered values.
void FramebufferCacheGLES::ApplyViewportAndScissor()
{
    if (!SameRect(m_Viewport, m_GLViewport))
    {
        m_Api.glViewport(m_Viewport.x, m_Viewport.y, m_Viewport.width, m_Viewport.height);
        m_GLViewport = m_Viewport;
    }
    if (!SameRect(m_Scissor, m_GLScissor))
    {
        m_Api.glScissor(m_Scissor.x, m_Scissor.y, m_Scissor.width, m_Scissor.height);
        m_GLScissor = m_Scissor;
    }
}

void FramebufferCacheGLES::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    // During a pending pass the rectangle is just stored, since GL is still on the old
    // framebuffer; BindActiveTargets sends it with the new one.
    if (!m_PassPending && !SameRect(m_Viewport, m_GLViewport))
    {
        m_Api.glViewport(rect.x, rect.y, rect.width, rect.height);
        m_GLViewport = rect;
    }
}

void FramebufferCacheGLES::SetScissor(const RectInt& rect)
{
    m_Scissor = rect;
    if (!m_PassPending && !SameRect(m_Scissor, m_GLScissor))
    {
        m_Api.glScissor(rect.x, rect.y, rect.width, rect.height);
        m_GLScissor = rect;
    }
}

// Starts the pending pass: binds its targets, takes over its store actions, and then clears or
// invalidates attachments whose old contents are not needed. It does nothing when no pass is
// pending, so repeated calls are harmless.
void FramebufferCacheGLES::ApplyPendingLoadActions(bool skipClearHint)
{
    if (!m_PassPending)
        return;
    uint32_t dontCareColors = 0;
    for (int i = 0; i < ClampedColorCount(m_ActiveTargets); ++i)
        if (m_LoadActions[i] == kLoadActionDontCare)
            dontCareColors |= 1u << i;
    const bool dontCareDepth = m_LoadActions[8] == kLoadActionDontCare;

    BindActiveTargets(true);
    // Copied after the bind, so the array describes the bound pass. ActivateTargets reads it when
    // that pass ends, and DiscardContents may alter it before then.
    for (int i = 0; i < 8; ++i)
        m_StoreActions[i] = m_BoundTargets.colorStoreAction[i];
    m_StoreActions[8] = m_BoundTargets.depthStoreAction;

    // Mips queued by earlier passes are built before this pass's own targets are queued. In the
    // reverse order, the new targets would get mips made from contents not yet drawn.
    m_Device.GenerateQueuedMips();
    for (int i = 0; i < ClampedColorCount(m_BoundTargets); ++i)
    {
        const RenderSurfaceBase* surface = m_BoundTargets.color[i];
        if (surface != nullptr && (surface->flags & kSurfaceHasMipMaps) != 0 && (surface->flags & kSurfaceGLAutoMips) != 0)
            m_Device.QueueMipGeneration(surface->textureID);
    }

    const GraphicsCaps& caps = m_Api.GetCaps();
    const bool preferClears = caps.hasTiledGPU;
    // Load hints are issued on tiled GPUs or when invalidation is forced. Elsewhere the pass
    // begins with the old contents simply left in place.
    if (!caps.gles.forceFramebufferInvalidation && !preferClears)
    {
        m_PassPending = false;
        return;
    }
    if (preferClears)
    {
        const int colorCount = ClampedColorCount(m_BoundTargets);
        if (skipClearHint)
        {
            m_PassPending = false;
            return;
        }
        // The clear hits all colour attachments together, so it is used only when each one is
        // don't-care. With three colours the mask must be (1 << 3) - 1 = 7; a mask of 5 falls
        // through to invalidating slots 0 and 2. A depth-only pass also falls through.
        if (colorCount > 0 && dontCareColors == (1u << colorCount) - 1)
        {
            GLbitfield bits = GL_COLOR_BUFFER_BIT;
            if (dontCareDepth)
                bits |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            m_Api.Clear(bits, black, false, 0, 1.0f);
            m_PassPending = false;
            return;
        }
    }
    InvalidatePassAttachments(dontCareColors, dontCareDepth);
    m_PassPending = false;
}

// Tells the driver that the chosen attachments of the bound targets may lose their contents. It
// acts on the framebuffer currently bound in GL, so it must run before another one is bound.
void FramebufferCacheGLES::InvalidatePassAttachments(uint32_t colorMask, bool depth)
{
    const GLCapsSection& gl = m_Api.GetCaps().gles;
    // Done even if the invalidate call turns out to be unavailable, so no later step relies on a
    // remembered stencil clear.
    m_Api.ForgetClearedStencil();
    if (!gl.hasFramebufferInvalidate || m_Api.glInvalidateFramebuffer == nullptr)
        return;
    // GL names the buffers of framebuffer 0 differently from attachments of a framebuffer object:
    // GL_COLOR in place of GL_COLOR_ATTACHMENT0, for example.
    const bool defaultFramebuffer = m_BoundFramebuffer.name == 0;
    // Eight colours plus depth and stencil fill at most ten entries.
    GLenum attachments[11];
    int count = 0;
    for (int i = 0; i < ClampedColorCount(m_BoundTargets); ++i)
        if ((colorMask & (1u << i)) != 0)
            attachments[count++] = defaultFramebuffer ? GLenum(GL_COLOR) : GLenum(GL_COLOR_ATTACHMENT0 + i);
    if (depth)
    {
        const RenderSurfaceGLES* surface = AsSurfaceGLES(m_BoundTargets.depth);
        const bool hasDepth = defaultFramebuffer || (!IsProxySurface(surface) && FormatHasDepth(surface->format));
        // When the device wants depth and stencil handled as one, they go out in a separate call
        // with the combined attachment, and the colours follow in the call at the end.
        if (hasDepth && gl.invalidateDepthStencilTogether && !defaultFramebuffer)
        {
            const GLenum depthStencil = GL_DEPTH_STENCIL_ATTACHMENT;
            m_Api.glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depthStencil);
        }
        else if (hasDepth)
        {
            attachments[count++] = defaultFramebuffer ? GLenum(GL_DEPTH) : GLenum(GL_DEPTH_ATTACHMENT);
            attachments[count++] = defaultFramebuffer ? GLenum(GL_STENCIL) : GLenum(GL_STENCIL_ATTACHMENT);
        }
    }
    if (count > 0)
        m_Api.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments);
}

// Brings the tracked state back in line after GL state may have changed behind this class. The
// load actions are set to load, so applying the pending pass does not throw away what the targets
// already hold.
void FramebufferCacheGLES::ResetPassState()
{
    m_PassPending = true;
    for (int i = 0; i < ClampedColorCount(m_ActiveTargets); ++i)
        m_LoadActions[i] = kLoadActionLoad;
    if (m_ActiveTargets.depth != nullptr)
        m_LoadActions[8] = kLoadActionLoad;
    m_BoundFramebuffer = m_Api.GetBoundFramebuffer(0);
    // No surface-sized rectangle has a width of -1, so the next comparison fails and both
    // rectangles are sent to GL again.
    m_GLViewport = RectInt(-1, -1, -1, -1);
    m_GLScissor = RectInt(-1, -1, -1, -1);
}

// Rebuilds the back buffer binding, makes it active and bound, and hands out pointers to the two
// records. Those records belong to this cache, so the pointers are valid only as long as it lives.
void FramebufferCacheGLES::ResetBackBuffer(RenderSurfaceGLES*& color, RenderSurfaceGLES*& depth)
{
    // Records the platform gave (SetBackBufferSurfaces) stay; without them
    // the back buffer is the context's framebuffer 0.
    if (m_BackBufferColor.renderbuffer == 0 && m_BackBufferColor.textureID.m_ID == 0)
    {
        // Re-initialising the records wipes the size, so it is carried across; FullRectOf needs it
        // for the viewport.
        const uint16_t width = m_BackBufferColor.width;
        const uint16_t height = m_BackBufferColor.height;
        InitBackBufferRecord(m_BackBufferColor, true);
        InitBackBufferRecord(m_BackBufferDepth, false);
        m_BackBufferColor.width = m_BackBufferDepth.width = width;
        m_BackBufferColor.height = m_BackBufferDepth.height = height;
    }
    m_BackBufferTargets = MakeEmptyRenderTargetSetup();
    m_BackBufferTargets.color[0] = &m_BackBufferColor;
    m_BackBufferTargets.colorCount = 1;
    m_BackBufferTargets.depth = &m_BackBufferDepth;
    const bool platformFramebuffer = m_BackBufferColor.renderbuffer != 0 || m_BackBufferColor.textureID.m_ID != 0;
    if (platformFramebuffer)
        m_BackBufferFramebuffer = GetOrCreateFramebuffer(m_BackBufferTargets);
    else
    {
        // Framebuffer 0 is registered under the back buffer's key, so a lookup for these targets
        // finds it and does not build a framebuffer object with empty attachments.
        m_BackBufferFramebuffer = GLContextObject{0, m_Owner.nativeHandle};
        RegisterFramebuffer(m_BackBufferTargets, m_BackBufferFramebuffer);
    }
    color = &m_BackBufferColor;
    depth = &m_BackBufferDepth;
    // Must come before ActivateTargets: it marks a pass as pending, which stops ActivateTargets
    // from invalidating attachments on the strength of outdated store actions.
    ResetPassState();
    ActivateTargets(m_BackBufferTargets);
    BindActiveTargets(true);
    // Comes last, when the back buffer is already bound, so framebuffers of surfaces released
    // through other contexts can go without taking away the current target.
    ProcessDeferredDeletions();
}

// Copies the platform's surfaces into the cache's own records, so the binding never points at the
// caller's objects. A null colour keeps the present record, whereas a null depth replaces it with
// a proxy.
void FramebufferCacheGLES::SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    // Decided before the records and the binding are overwritten, since afterwards the comparison
    // would no longer describe the old back buffer.
    const bool activeWasBackBuffer = FramebufferKeyGLES::Build(m_ActiveTargets) == FramebufferKeyGLES::Build(m_BackBufferTargets);
    if (color != nullptr && color != &m_BackBufferColor)
        std::memcpy(static_cast<void*>(&m_BackBufferColor), color, sizeof(RenderSurfaceGLES));
    if (depth != nullptr && depth != &m_BackBufferDepth)
        std::memcpy(static_cast<void*>(&m_BackBufferDepth), depth, sizeof(RenderSurfaceGLES));
    else if (depth == nullptr)
    {
        InitBackBufferRecord(m_BackBufferDepth, false);
        // The proxy flag makes the key leave hasDepth unset, so the framebuffer is built without
        // depth.
        m_BackBufferDepth.flags |= kSurfaceGLProxy;
    }
    m_BackBufferColor.isBackBuffer = true;
    m_BackBufferDepth.isBackBuffer = true;
    m_BackBufferTargets = MakeEmptyRenderTargetSetup();
    m_BackBufferTargets.color[0] = &m_BackBufferColor;
    m_BackBufferTargets.colorCount = 1;
    m_BackBufferTargets.depth = &m_BackBufferDepth;
    m_BackBufferFramebuffer = GetOrCreateFramebuffer(m_BackBufferTargets);
    // Activating again picks up the new framebuffer and resets viewport and scissor to the new
    // size.
    if (activeWasBackBuffer)
        ActivateTargets(m_BackBufferTargets);
}

// Removes the cached framebuffers that use any of the given objects; an argument of 0 matches
// nothing. Entries for framebuffer 0 always stay.
void FramebufferCacheGLES::DeleteFramebuffersWhere(uint32_t texture, GLuint renderbuffer, GLuint stencilRenderbuffer)
{
    const GLContextObject previous = m_Api.GetBoundFramebuffer(0);
    bool previousDeleted = false;
    const GLenum target = m_Api.Translation().framebufferTargets[0];
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
    {
        if (!it->first.Uses(texture, renderbuffer, stencilRenderbuffer) || it->second.name == 0)
        {
            ++it;
            continue;
        }
        GLContextObject framebuffer = it->second;
        // Attachments are cleared before deletion so that the framebuffer lets go of the objects.
        // External framebuffers are not modified, though their cache entry is still erased.
        if (!IsExternal(framebuffer))
        {
            m_Api.BindFramebuffer(0, framebuffer);
            for (uint32_t i = 0; i < it->first.colorCount; ++i)
                m_Api.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
            if (it->first.hasDepth)
            {
                m_Api.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
                m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            }
        }
        if (framebuffer == previous)
            previousDeleted = true;
        // The resolve framebuffer may be the same object as a cached one; forgetting it here
        // prevents a second delete of the same name.
        if (framebuffer == m_ResolveFramebuffer)
            m_ResolveFramebuffer = kGLContextObjectInitial;
        DeleteOwnFramebuffer(framebuffer);
        it = m_Framebuffers.erase(it);
    }
    // Binding the earlier framebuffer again is valid only if it survived the loop. Otherwise the
    // binding chosen during deletion stays, and ReleaseRenderSurface reads it back.
    if (!previousDeleted)
        m_Api.BindFramebuffer(0, previous);
}

// Moves off targets that are about to disappear. If only the bound set is hit, the active set is
// bound early; if the active set is hit, the back buffer takes its place.
void FramebufferCacheGLES::RebindAfterChange(bool boundAffected, bool activeAffected)
{
    if (boundAffected && !activeAffected)
        BindActiveTargets(true);
    else if (boundAffected && activeAffected)
    {
        // The back buffer is bound first so that m_BoundTargets no longer points at the released
        // surface when ActivateTargets goes through it.
        BindActiveTargets(false);
        ActivateTargets(m_BackBufferTargets);
    }
    else if (activeAffected)
        ActivateTargets(m_BackBufferTargets);
}

// Order matters: other contexts are told while the IDs are still known, then the framebuffers here
// are deleted, then the targets are switched, and the surface's own GL objects go last.
void FramebufferCacheGLES::ReleaseRenderSurface(RenderSurfaceGLES* surface, SurfaceRelease release)
{
    if (surface == nullptr)
        return;
    // Dropped whether or not it refers to this surface, as no key records its attachments.
    // ActivateTargets creates a new one when a multisampled target needs it.
    DeleteOwnFramebuffer(m_ResolveFramebuffer);
    m_ResolveFramebuffer = kGLContextObjectInitial;
    // Framebuffer objects are not shared between GL contexts, so each cache has to delete its own;
    // the others get the IDs now and act on them later.
    if (GLContextTable* table = m_Device.GetContextTable())
        table->ForEachEntry([&](GLContextEntry& entry) {
            if (&entry.framebuffers != this)
                entry.framebuffers.DeferSurfaceDeletion(*surface);
        });

    const uint32_t texture = surface->textureID.m_ID;
    auto uses = [&](const RenderTargetSetup& binding) {
        for (int i = 0; i < ClampedColorCount(binding); ++i)
            if (binding.color[i] == surface)
                return true;
        return binding.depth == surface;
    };
    // Both answers are taken before the deletion and rebind, which change the state they describe.
    // They compare surface pointers, while the deletion below goes by object ID.
    const bool boundAffected = uses(m_BoundTargets);
    const bool activeAffected = uses(m_ActiveTargets);
    DeleteFramebuffersWhere(texture, surface->renderbuffer, surface->stencilRenderbuffer);
    m_BoundFramebuffer = m_Api.GetBoundFramebuffer(0);
    if (activeAffected && release == SurfaceRelease::kRenderTexture)
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
    RebindAfterChange(boundAffected, activeAffected);
    m_Device.ReleaseSurfaceGLObjects(*surface);
}

// Called on the cache of another context, so it makes no GL calls. It copies the IDs and keeps no
// pointer, because the surface may be gone by the time they are processed.
void FramebufferCacheGLES::DeferSurfaceDeletion(const RenderSurfaceGLES& surface)
{
    if (surface.textureID.m_ID != 0)
        m_DeferredTextureIds.push_back(surface.textureID.m_ID);
    if (surface.renderbuffer != 0)
        m_DeferredRenderbuffers.push_back(surface.renderbuffer);
    if (surface.stencilRenderbuffer != 0)
        m_DeferredRenderbuffers.push_back(surface.stencilRenderbuffer);
    const RenderSurfaceBase* base = &surface;
    for (RenderTargetSetup* binding : {&m_ActiveTargets, &m_BoundTargets})
    {
        bool uses = binding->depth == base;
        for (int i = 0; i < ClampedColorCount(*binding); ++i)
            uses = uses || binding->color[i] == base;
        // Replaces the stored binding so that no pointer to the released surface remains in it.
        if (uses)
            *binding = m_BackBufferTargets;
    }
}

// Deletes what DeferSurfaceDeletion queued. The framebuffers belong to this cache's context, so
// that context must be current.
void FramebufferCacheGLES::ProcessDeferredDeletions()
{
    if (m_DeferredTextureIds.empty() && m_DeferredRenderbuffers.empty())
        return;
    for (uint32_t texture : m_DeferredTextureIds)
        DeleteFramebuffersWhere(texture, 0, 0);
    // The queue mixes depth, colour and stencil renderbuffers without marking which is which, so
    // each name is checked in both roles.
    for (GLuint renderbuffer : m_DeferredRenderbuffers)
        DeleteFramebuffersWhere(0, renderbuffer, renderbuffer);
    m_DeferredTextureIds.clear();
    m_DeferredRenderbuffers.clear();
}

// Deletes the framebuffers this cache owns and points the remaining handles at framebuffer 0, so
// none of them refers to a deleted object.
void FramebufferCacheGLES::ReleaseAllObjects()
{
    for (auto& entry : m_Framebuffers)
        DeleteOwnFramebuffer(entry.second);
    m_Framebuffers.clear();
    // Cleared only after the loop, because DeleteOwnFramebuffer needs the list to tell which
    // framebuffers it must not delete.
    m_ExternalFramebuffers.clear();
    DeleteOwnFramebuffer(m_ResolveFramebuffer);
    m_ResolveFramebuffer = kGLContextObjectInitial;
    m_BlitProgram.Release();
    m_BackBufferFramebuffer = GLContextObject{0, m_Owner.nativeHandle};
    m_ActiveFramebuffer = m_BackBufferFramebuffer;
    m_BoundFramebuffer = m_BackBufferFramebuffer;
}

// Marks the surface's contents as not needed without any GL call. For a running pass the store
// action changes, so the invalidation happens when the next ActivateTargets ends that pass.
void FramebufferCacheGLES::DiscardContents(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // While a pass is pending, the store actions are still to be overwritten by
    // ApplyPendingLoadActions, so a change made now would be lost.
    if (!m_PassPending)
    {
        for (int i = 0; i < ClampedColorCount(m_BoundTargets); ++i)
            if (m_BoundTargets.color[i] == surface)
                m_StoreActions[i] = kStoreActionDontCare;
        if (m_ActiveTargets.depth == surface)
            m_StoreActions[8] = kStoreActionDontCare;
    }
    surface->loadAction = kLoadActionDontCare;
}
