#pragma once

#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLBlitProgram.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDeviceGLES;
struct GLContextEntry;

// Bits of RenderSurfaceBase::flags the OpenGL ES device reads beside the
// shared ones.
enum RenderSurfaceGLESFlags : uint32_t
{
    // No GL object of its own (kSurfaceNoBackendObject's bit).
    kSurfaceGLProxy = 0x40u,
    kSurfaceGLAutoMips = 0x80u,
    kSurfaceGLMultiview = 0x200u,
    // The texture comes from an outside provider.
    kSurfaceGLExternalTexture = 0x400u,
};

// The OpenGL ES device's render-surface record: the shared part, then what
// the device appends (GetRenderSurfaceSize answers 64).
struct RenderSurfaceGLES : RenderSurfaceBase
{
    // Shared with the surface's aliases; the last one frees the GL objects.
    uint32_t* refCount;
    GLuint renderbuffer;
    GraphicsFormat format;
    GLuint stencilRenderbuffer;
};
static_assert(sizeof(RenderSurfaceGLES) <= 64, "the device reports 64 bytes per surface");
constexpr size_t kRenderSurfaceGLESSize = 64;

// The key of a framebuffer object: what it has attached.
struct FramebufferKeyGLES
{
    uint32_t colorCount = 0;
    uint32_t colorTexture[8] = {};
    GLuint colorRenderbuffer[8] = {};
    bool hasDepth = false;
    uint32_t depthTexture = 0;
    GLuint depthRenderbuffer = 0;
    GLuint stencilRenderbuffer = 0;
    int32_t mipLevel = 0;
    int32_t depthSlice = 0;
    int32_t cubeFace = 0;

    static FramebufferKeyGLES Build(const RenderTargetSetup& binding);
    bool operator<(const FramebufferKeyGLES& other) const;
    bool operator==(const FramebufferKeyGLES& other) const { return !(*this < other) && !(other < *this); }
    bool Uses(uint32_t texture, GLuint renderbuffer, GLuint stencilRenderbuffer) const;
};

// A binding with nothing in it (no colour, no depth, every selection -1/0).
RenderTargetSetup MakeEmptyRenderTargetSetup();

// One GL context's framebuffer objects and pass state: every binding the
// engine activates is made into a framebuffer object once per context; load
// actions are applied lazily before the first operation that touches the
// targets, store actions when the next binding is activated.
class FramebufferCacheGLES
{
public:
    FramebufferCacheGLES(GLContextEntry& owner, GLApi& api, GfxDeviceGLES& device);
    FramebufferCacheGLES(const FramebufferCacheGLES&) = delete;
    FramebufferCacheGLES& operator=(const FramebufferCacheGLES&) = delete;

    GLContextObject GetOrCreateFramebuffer(const RenderTargetSetup& binding);
    // Puts an existing framebuffer object (the shell's) under the binding's key.
    void RegisterFramebuffer(const RenderTargetSetup& binding, GLContextObject framebuffer);
    GLContextObject GetFramebufferForSurface(RenderSurfaceBase* surface);
    size_t GetFramebufferCount() const { return m_Framebuffers.size(); }

    void ActivateTargets(const RenderTargetSetup& binding);
    // False when the binding equals the active one and does not ask to be
    // applied again (nothing done).
    bool SetRenderTargets(const RenderTargetSetup& binding);
    void BindActiveTargets(bool useActive);
    void ApplyPendingLoadActions(bool skipClearHint);
    // colorMask: bit i for colour attachment i of the bound binding.
    void InvalidatePassAttachments(uint32_t colorMask, bool depth);
    void ResetPassState();
    // Rebuilds the back-buffer records and their binding, registers the
    // default framebuffer under its key and answers the two records.
    void ResetBackBuffer(RenderSurfaceGLES*& color, RenderSurfaceGLES*& depth);
    void ProcessDeferredDeletions();
    // Whose surface's GL objects go: a render texture's, or a display's (its
    // surfaces refilled in place or dropped when the shell re-makes the
    // display for a new size or orientation). Only a render texture destroyed
    // while it is the active target is reported, as the mistake of whoever
    // destroyed it; either way the active binding falls back to the back
    // buffer.
    enum class SurfaceRelease
    {
        kRenderTexture,
        kDisplaySurface,
    };
    void ReleaseRenderSurface(RenderSurfaceGLES* surface, SurfaceRelease release = SurfaceRelease::kRenderTexture);
    // Deletes every framebuffer object of the cache (context loss, teardown).
    void ReleaseAllObjects();
    // Another context's surface went away: its GL objects are forgotten here
    // when this context is current again.
    void DeferSurfaceDeletion(const RenderSurfaceGLES& surface);

    // Back-buffer surfaces given by the platform: the records are copied in.
    void SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth);

    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    void DiscardContents(RenderSurfaceBase* surface);

    const RenderTargetSetup& GetActiveTargets() const { return m_ActiveTargets; }
    const RenderTargetSetup& GetBoundTargets() const { return m_BoundTargets; }
    const RenderTargetSetup& GetBackBufferTargets() const { return m_BackBufferTargets; }
    GLContextObject GetBoundFramebuffer() const { return m_BoundFramebuffer; }
    GLContextObject GetBackBufferFramebuffer() const { return m_BackBufferFramebuffer; }
    RenderSurfaceGLES* GetBackBufferColor() { return &m_BackBufferColor; }
    RenderSurfaceGLES* GetBackBufferDepth() { return &m_BackBufferDepth; }
    bool IsPassPending() const { return m_PassPending; }
    size_t GetDeferredDeletionCount() const { return m_DeferredTextureIds.size() + m_DeferredRenderbuffers.size(); }
    // The context's copy program for grabs (colour and alpha copied as they
    // are), built on first use and released with the context's objects.
    GLBlitProgram& GetBlitProgram() { return m_BlitProgram; }

private:
    void AttachTexture(GLenum attachment, RenderSurfaceGLES& surface, const RenderTargetSetup& binding, bool stencil);
    void AttachSurface(GLenum attachment, RenderSurfaceGLES& surface, const RenderTargetSetup& binding, bool stencil);
    void DeleteFramebuffersWhere(uint32_t texture, GLuint renderbuffer, GLuint stencilRenderbuffer);
    void RebindAfterChange(bool boundAffected, bool activeAffected);
    void LabelFramebuffer(GLContextObject framebuffer, const RenderTargetSetup& binding);
    void ApplyViewportAndScissor();

    std::map<FramebufferKeyGLES, GLContextObject> m_Framebuffers;
    RenderTargetSetup m_BackBufferTargets;
    RenderTargetSetup m_BoundTargets;
    GLContextObject m_BoundFramebuffer = kGLContextObjectInitial;
    RectInt m_GLViewport = RectInt(-1, -1, -1, -1);
    RectInt m_GLScissor = RectInt(-1, -1, -1, -1);
    RenderTargetSetup m_ActiveTargets;
    GLContextObject m_ActiveFramebuffer = kGLContextObjectInitial;
    RectInt m_Viewport = RectInt(0, 0, 0, 0);
    RectInt m_Scissor = RectInt(0, 0, 0, 0);
    int32_t m_LoadActions[9] = {};
    int32_t m_StoreActions[9] = {};
    bool m_PassPending = false;
    GLContextEntry& m_Owner;
    GLApi& m_Api;
    GfxDeviceGLES& m_Device;
    GLContextObject m_BackBufferFramebuffer = kGLContextObjectInitial;
    RenderSurfaceGLES m_BackBufferColor;
    RenderSurfaceGLES m_BackBufferDepth;
    dynamic_array<uint32_t> m_DeferredTextureIds{kMemDynamicArray};
    dynamic_array<GLuint> m_DeferredRenderbuffers{kMemDynamicArray};
    GLContextObject m_ResolveFramebuffer = kGLContextObjectInitial;
    GLBlitProgram m_BlitProgram;
    // Framebuffers the platform made (RegisterFramebuffer): forgotten, never
    // deleted, by the cache.
    dynamic_array<GLuint> m_ExternalFramebuffers{kMemDynamicArray};
    bool IsExternal(GLContextObject framebuffer) const;
    void DeleteOwnFramebuffer(GLContextObject framebuffer);
};
