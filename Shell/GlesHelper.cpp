/*
 * Builds the OpenGL ES buffers behind one display, wraps them in engine surfaces and puts finished
 * frames on screen. A frame is drawn to the MSAA framebuffer if there is one, else to the target
 * framebuffer, else to the system one; PreparePresentGLES brings it to the system renderbuffer and
 * PresentSurfaceGLES shows that. System buffers come first, because they set the colour format,
 * then target buffers, then depth, then the engine surfaces, which read all the names made before.
 * The functions that make or free GL buffers switch to the display's context through
 * ContextGuardGLES. The feature flags are shared by the whole process and stay off until they are
 * set.
 */
#include "Shell/GlesHelper.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include <cstdlib>

#include "Host/iOS/Assertion.h"
#include "Host/iOS/EAGL.h"
#include "Shell/CVTextureCache.h"
#include "Shell/DisplayEngineServices.h"
#include "Shell/DisplayManager.h"
#include "Shell/RenderPluginDelegate.h"
#include "Shell/ShellState.h"

namespace
{
const char kGlesHelperFile[] = "GlesHelper";

// The optional abilities the code below asks about. The defaults are the cautious answer: before
// InitRenderingGLES runs, nothing is discarded and no MSAA buffers are made.
struct GLESDisplayFeatures
{
    bool discardFramebuffer = false;
    bool msaa = false;
    bool packedDepthStencil = false;
};
GLESDisplayFeatures s_GLESFeatures;

// The OpenGL ES 2 extension entry points, looked up once (null when the
// driver has none: the features are then off and never called).
using RenderbufferStorageMultisampleAPPLEFunction = void (*)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
using ResolveMultisampleFramebufferAPPLEFunction = void (*)();
using DiscardFramebufferEXTFunction = void (*)(GLenum, GLsizei, const GLenum*);

// The cast is unchecked, so the Function type given must match the entry point's real signature.
template <class Function> Function LookUpGLExtension(const char* name)
{
    return reinterpret_cast<Function>(eglGetProcAddress(name));
}

// The API of the display's own context decides between core ES 3 calls and ES 2 extensions.
// Without a context the API selected for the whole process stands in.
int ContextApi(const VeltoDisplaySurfaceGLES& surface)
{
    return surface.context != nullptr ? surface.context->Api() : VeltoSelectedRenderingAPI();
}

// Gives the bound renderbuffer multisampled storage. Under ES 2 without the extension nothing
// happens and the renderbuffer stays without storage, so callers test DisplayMsaaSupported first.
void RenderbufferStorageMultisample(const VeltoDisplaySurfaceGLES& surface, GLsizei samples, GLenum format, GLsizei width, GLsizei height)
{
    if (ContextApi(surface) >= 3)
    {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
        return;
    }
    // The static is filled on the first ES 2 call and kept for the process, so the lookup is not
    // repeated per buffer.
    static const auto storage = LookUpGLExtension<RenderbufferStorageMultisampleAPPLEFunction>("glRenderbufferStorageMultisampleAPPLE");
    if (storage != nullptr)
        storage(GL_RENDERBUFFER, samples, format, width, height);
}

// Tells the driver that the listed attachments of the framebuffer bound to the target are no
// longer needed, so a tiled GPU can skip writing them back to memory. Their contents are undefined
// afterwards, so this must follow the last read.
void DiscardAttachments(const VeltoDisplaySurfaceGLES& surface, GLenum target, GLsizei count, const GLenum* attachments)
{
    if (ContextApi(surface) >= 3)
    {
        glInvalidateFramebuffer(target, count, attachments);
        return;
    }
    static const auto discard = LookUpGLExtension<DiscardFramebufferEXTFunction>("glDiscardFramebufferEXT");
    if (discard != nullptr)
        discard(target, count, attachments);
}

// Describes what the engine draws into: the target size with the display's sample count.
// SystemDescription differs in using the system size and one sample, as the layer's buffer is
// never multisampled.
SurfaceDesc RenderDescription(const VeltoDisplaySurfaceGLES& surface)
{
    return SurfaceDesc{surface.targetW, surface.targetH, 1, surface.msaaSamples, 1};
}

SurfaceDesc SystemDescription(const VeltoDisplaySurfaceGLES& surface)
{
    return SurfaceDesc{surface.systemW, surface.systemH, 1, 1, 1};
}

// Takes the pointer by reference so that the display's own field becomes null. A later
// MakeEngineSurfacesGLES then passes null for re-initialisation instead of a destroyed surface.
void DestroyAndClear(RenderSurfaceBase*& surface)
{
    GetDisplayEngineServices().destroyDisplaySurface(surface);
    surface = nullptr;
}

// These adapters give the GLES functions the base-class signature that the step table holds. The
// static_cast checks nothing, so the table must be used with GLES display records and not with
// Metal ones.
void MakeSystemBuffersStep(VeltoDisplaySurfaceBase& surface)
{
    MakeSystemBuffersGLES(static_cast<VeltoDisplaySurfaceGLES&>(surface));
}
void FreeSystemBuffersStep(VeltoDisplaySurfaceBase& surface)
{
    FreeSystemBuffersGLES(static_cast<VeltoDisplaySurfaceGLES&>(surface));
}
void MakeTargetBuffersStep(VeltoDisplaySurfaceBase& surface)
{
    MakeTargetBuffersGLES(static_cast<VeltoDisplaySurfaceGLES&>(surface));
}
void FreeTargetBuffersStep(VeltoDisplaySurfaceBase& surface)
{
    FreeTargetBuffersGLES(static_cast<VeltoDisplaySurfaceGLES&>(surface));
}
void MakeDepthBufferStep(VeltoDisplaySurfaceBase& surface)
{
    MakeDepthBufferGLES(static_cast<VeltoDisplaySurfaceGLES&>(surface));
}
void FreeDepthBufferStep(VeltoDisplaySurfaceBase& surface)
{
    FreeDepthBufferGLES(static_cast<VeltoDisplaySurfaceGLES&>(surface));
}
void MakeEngineSurfacesStep(VeltoDisplaySurfaceBase& surface)
{
    MakeEngineSurfacesGLES(static_cast<VeltoDisplaySurfaceGLES&>(surface));
}
void FreeEngineSurfacesStep(VeltoDisplaySurfaceBase& surface)
{
    FreeEngineSurfacesGLES(static_cast<VeltoDisplaySurfaceGLES&>(surface));
}
void PreparePresentStep(VeltoDisplaySurfaceBase& surface)
{
    PreparePresentGLES(static_cast<VeltoDisplaySurfaceGLES&>(surface));
}
void PresentSurfaceStep(VeltoDisplaySurfaceBase& surface)
{
    PresentSurfaceGLES(static_cast<VeltoDisplaySurfaceGLES&>(surface));
}
} // namespace

// The entries are positional: a make and free pair for system, target, depth and engine surfaces,
// then prepare and present. Callers get a reference to one shared table, so a change made through
// it is seen by all of them.
DisplaySurfaceSteps& GetGLESDisplaySurfaceSteps()
{
    static DisplaySurfaceSteps steps{&MakeSystemBuffersStep, &FreeSystemBuffersStep, &MakeTargetBuffersStep, &FreeTargetBuffersStep,
                                     &MakeDepthBufferStep,   &FreeDepthBufferStep,   &MakeEngineSurfacesStep, &FreeEngineSurfacesStep,
                                     &PreparePresentStep,    &PresentSurfaceStep};
    return steps;
}

void InitRenderingGLES()
{
    const int api = VeltoSelectedRenderingAPI();
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
    {
        ios::AssertionHandler::Fail("InitRenderingGLES", kGlesHelperFile, 0, "api == apiOpenGLES2 || api == apiOpenGLES3");
        std::abort();
    }
    // ES 3 has discarding, multisampled renderbuffers and packed depth-stencil in its core, so no
    // extension is looked for. Under ES 2 each flag depends on its own extension.
    if (api == apiOpenGLES3)
    {
        s_GLESFeatures = GLESDisplayFeatures{true, true, true};
        return;
    }
    s_GLESFeatures.discardFramebuffer = VeltoHasGlExtension("GL_EXT_discard_framebuffer");
    s_GLESFeatures.msaa = VeltoHasGlExtension("GL_APPLE_framebuffer_multisample");
    s_GLESFeatures.packedDepthStencil = VeltoHasGlExtension("GL_OES_packed_depth_stencil");
}

bool DisplayHasDiscardFramebuffer()
{
    return s_GLESFeatures.discardFramebuffer;
}

bool DisplayMsaaSupported()
{
    return VeltoSelectedRenderingAPI() == apiMetal || s_GLESFeatures.msaa;
}

bool DisplayHasPackedDepthStencil()
{
    return s_GLESFeatures.packedDepthStencil;
}

// Replaces all three flags at once. Buffers already made are not touched, so the flags should
// change before a display's buffers are made.
void SetDisplayGLESFeatures(bool discardFramebuffer, bool msaa, bool packedDepthStencil)
{
    s_GLESFeatures = GLESDisplayFeatures{discardFramebuffer, msaa, packedDepthStencil};
}

// When there is a context to share with, the api argument is ignored: contexts in one sharegroup
// must use the same API, so it is taken from that context.
ios::Ref<ios::EAGLContext> CreateContextGLES(ios::EAGLContext* shareWith, int api)
{
    if (shareWith != nullptr)
        return ios::EAGLContext::Create(shareWith->Api(), shareWith->Sharegroup());
    return ios::EAGLContext::Create(api, nullptr);
}

void SetCurrentContextGLES(ios::EAGLContext* context)
{
    ios::EAGLContext::SetCurrent(context);
}

ios::EAGLContext* GetCurrentContextGLES()
{
    return ios::EAGLContext::Current();
}

ios::EAGLContext* GetMasterContextGLES()
{
    return GetShellState().glContext.Get();
}

ContextGuardGLES::ContextGuardGLES(ios::EAGLContext* context)
{
    Enter(context);
}

// For a null surface or a Metal record Enter is not called, m_Active stays false and the
// destructor leaves the current context alone.
ContextGuardGLES::ContextGuardGLES(const VeltoDisplaySurfaceBase* surface)
{
    if (surface != nullptr && surface->api != apiMetal)
        Enter(static_cast<const VeltoDisplaySurfaceGLES*>(surface)->context);
}

// Records both contexts before switching. The two references keep them alive until the destructor
// has compared and restored them, even if the display drops its context meanwhile.
void ContextGuardGLES::Enter(ios::EAGLContext* context)
{
    m_Active = true;
    m_Previous = ios::EAGLContext::Current();
    m_Current = context;
    // Nested guards on one context cost no switch. MakeSystemBuffersGLES, for example, calls
    // FreeSystemBuffersGLES under its own guard; the inner guard finds the context already
    // current, and its destructor does nothing either.
    if (m_Current.Get() != m_Previous.Get())
    {
        ios::EAGLContext::SetCurrent(context);
        VeltoGlContextChanged(context);
    }
}

ContextGuardGLES::~ContextGuardGLES()
{
    if (!m_Active || m_Current.Get() == m_Previous.Get())
        return;
    ios::EAGLContext::SetCurrent(m_Previous.Get());
    VeltoGlContextChanged(m_Previous.Get());
}

// Makes the renderbuffer that the layer shows and the framebuffer around it. It also sets
// colorFormat, which the MSAA storage and the engine surfaces read later, so it has to run before
// those steps.
void MakeSystemBuffersGLES(VeltoDisplaySurfaceGLES& surface)
{
    ContextGuardGLES guard(surface.context);
    // Frees any earlier set first, so the call can be repeated. With no target or MSAA framebuffer
    // this deletes the depth buffer too, and MakeDepthBufferGLES must then run again.
    FreeSystemBuffersGLES(surface);
    if (surface.layer != nullptr)
    {
        // The drawable properties must be set before RenderbufferStorageFromDrawable, which
        // allocates the storage according to them. Without retained backing the old picture is not
        // kept after a present, so each frame has to be drawn in full.
        surface.layer->SetOpaque(true);
        ios::Ref<ios::Dictionary> properties = ios::MakeRef<ios::Dictionary>();
        properties->Set(ios::kEAGLDrawablePropertyRetainedBacking, ios::Value(false));
        properties->Set(ios::kEAGLDrawablePropertyColorFormat, ios::Value(ios::kEAGLColorFormatRGBA8));
        surface.layer->SetDrawableProperties(properties);
    }
    surface.colorFormat = GL_RGBA8;
    glGenRenderbuffers(1, &surface.systemColorRB);
    glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRB);
    // The storage comes from the layer and takes its size from there; systemW and systemH are not
    // consulted here.
    if (surface.context != nullptr)
        surface.context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, surface.layer);
    glGenFramebuffers(1, &surface.systemFB);
    // Slot 0 is the draw binding and slot 1 the read binding, as the GL_DRAW_FRAMEBUFFER and
    // GL_READ_FRAMEBUFFER calls that follow such binds show. The attachment below lands on
    // whatever slot 0 holds.
    VeltoGlBindFramebuffer(0, surface.systemFB);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface.systemColorRB);
}

void FreeSystemBuffersGLES(VeltoDisplaySurfaceGLES& surface)
{
    ContextGuardGLES guard(surface.context);
    // Unbinds first so that no deleted name stays bound, and so that the engine's own record of
    // the framebuffer binding is reset along with GL's.
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    VeltoGlBindFramebuffer(0, 0);
    if (surface.systemColorRB != 0)
    {
        // The renderbuffer has to be bound while it is detached from the layer: storage from a
        // null drawable lets go of the layer's buffer before the name is deleted.
        glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRB);
        if (surface.context != nullptr)
            surface.context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, nullptr);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &surface.systemColorRB);
        surface.systemColorRB = 0;
    }
    // Without a target or MSAA framebuffer the depth buffer hangs on the
    // system framebuffer and goes with it.
    if (surface.targetFB == 0 && surface.msaaFB == 0 && surface.depthRB != 0)
    {
        glDeleteRenderbuffers(1, &surface.depthRB);
        surface.depthRB = 0;
    }
    if (surface.systemFB != 0)
    {
        glDeleteFramebuffers(1, &surface.systemFB);
        surface.systemFB = 0;
    }
}

// Makes the off-screen texture target, the MSAA buffers, both or neither. A 960x540 target on a
// 1920x1080 system buffer gets a texture; with equal sizes and no texture cache targetFB stays 0
// and drawing goes to the MSAA or system framebuffer.
void MakeTargetBuffersGLES(VeltoDisplaySurfaceGLES& surface)
{
    ContextGuardGLES guard(surface.context);
    FreeTargetBuffersGLES(surface);
    if (surface.targetW != surface.systemW || surface.targetH != surface.systemH || surface.useCVTextureCache)
    {
        if (surface.useCVTextureCache)
        {
            surface.cvTextureCache = NewCVTextureCache();
            if (surface.cvTextureCache != nullptr)
            {
                surface.cvTextureCacheTexture =
                    NewTargetTextureFromCVTextureCache(surface.cvTextureCache, surface.targetW, surface.targetH, &surface.cvPixelBuffer);
                surface.targetRT = GetGLTextureFromCVTextureCache(surface.cvTextureCacheTexture);
            }
        }
        // Tests the cache and not the flag, so if no cache could be made an ordinary texture takes
        // its place.
        if (surface.cvTextureCache == nullptr)
            glGenTextures(1, &surface.targetRT);

        // The texture is bound with plain GL calls, so the earlier binding is saved here and put
        // back at the end of the block for whoever relied on it.
        GLint previousTexture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
        glBindTexture(GL_TEXTURE_2D, surface.targetRT);
        // The texture has a single level, and GL's default minifying filter would want mipmaps and
        // treat it as incomplete. Clamping is what ES 2 requires for sizes that are not powers of
        // two.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A texture from the cache already has the pixel buffer as its storage, so only the
        // ordinary one is allocated here.
        if (surface.cvTextureCache == nullptr)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(surface.targetW), static_cast<GLsizei>(surface.targetH), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &surface.targetFB);
        VeltoGlBindFramebuffer(0, surface.targetFB);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface.targetRT, 0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    }
    // A sample count of 1 means no MSAA buffers, and so does missing support. The storage has the
    // target size, not the system size, because the resolve copies it one to one.
    if (DisplayMsaaSupported() && surface.msaaSamples > 1)
    {
        glGenRenderbuffers(1, &surface.msaaRB);
        glGenFramebuffers(1, &surface.msaaFB);
        VeltoGlBindFramebuffer(0, surface.msaaFB);
        glBindRenderbuffer(GL_RENDERBUFFER, surface.msaaRB);
        RenderbufferStorageMultisample(surface, surface.msaaSamples, surface.colorFormat, static_cast<GLsizei>(surface.targetW),
                                       static_cast<GLsizei>(surface.targetH));
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface.msaaRB);
    }
}

// Frees what MakeTargetBuffersGLES made and zeroes the names, so it can run on a display that has
// none. A zero targetFB or msaaFB is also how the other steps learn that this stage is absent.
void FreeTargetBuffersGLES(VeltoDisplaySurfaceGLES& surface)
{
    ContextGuardGLES guard(surface.context);
    // A texture from the cache belongs to its cache object and goes with the release below;
    // deleting its GL name here as well would free it twice.
    if (surface.targetRT != 0 && surface.cvTextureCacheTexture == nullptr)
    {
        glDeleteTextures(1, &surface.targetRT);
        // GL may hand a deleted name out again, so the engine has to drop what it remembers about
        // this one.
        VeltoGlForgetTexture(surface.targetRT);
    }
    surface.targetRT = 0;
    // Both slots are cleared, since PreparePresentGLES may have left the MSAA or target
    // framebuffer bound for reading as well as for drawing.
    VeltoGlBindFramebuffer(0, 0);
    VeltoGlBindFramebuffer(1, 0);
    ReleaseCVObject(surface.cvTextureCacheTexture);
    ReleaseCVObject(surface.cvPixelBuffer);
    ReleaseCVObject(surface.cvTextureCache);
    surface.cvTextureCacheTexture = nullptr;
    surface.cvPixelBuffer = nullptr;
    surface.cvTextureCache = nullptr;
    if (surface.targetFB != 0)
        glDeleteFramebuffers(1, &surface.targetFB);
    if (surface.msaaRB != 0)
        glDeleteRenderbuffers(1, &surface.msaaRB);
    if (surface.msaaFB != 0)
        glDeleteFramebuffers(1, &surface.msaaFB);
    surface.targetFB = 0;
    surface.msaaRB = 0;
    surface.msaaFB = 0;
}

void FreeDepthBufferGLES(VeltoDisplaySurfaceGLES& surface)
{
    ContextGuardGLES guard(surface.context);
    if (surface.depthRB != 0)
        glDeleteRenderbuffers(1, &surface.depthRB);
    surface.depthRB = 0;
}

// Must run after the target buffers, since the depth buffer takes their size and is attached to
// whichever framebuffer they left for drawing. With depth disabled the old buffer is still freed
// and depthRB stays 0.
void MakeDepthBufferGLES(VeltoDisplaySurfaceGLES& surface)
{
    ContextGuardGLES guard(surface.context);
    FreeDepthBufferGLES(surface);
    if (surface.disableDepthAndStencil)
        return;
    surface.depthFormat = DisplayHasPackedDepthStencil() ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    glGenRenderbuffers(1, &surface.depthRB);
    glBindRenderbuffer(GL_RENDERBUFFER, surface.depthRB);
    const GLsizei width = static_cast<GLsizei>(surface.targetW);
    const GLsizei height = static_cast<GLsizei>(surface.targetH);
    // Uses the same test as the colour buffer in MakeTargetBuffersGLES: all attachments of a
    // framebuffer need the same sample count, or it is incomplete.
    if (DisplayMsaaSupported() && surface.msaaSamples > 1)
        RenderbufferStorageMultisample(surface, surface.msaaSamples, surface.depthFormat, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, surface.depthFormat, width, height);
    // The same order of choice as in MakeEngineSurfacesGLES: MSAA, then target, then system. The
    // two must agree, or the engine would draw to a framebuffer without depth.
    const uint32_t framebuffer = surface.msaaFB != 0 ? surface.msaaFB : surface.targetFB != 0 ? surface.targetFB : surface.systemFB;
    VeltoGlBindFramebuffer(0, framebuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface.depthRB);
    // The packed format holds depth and stencil in one renderbuffer, so the same name is attached
    // a second time.
    if (DisplayHasPackedDepthStencil())
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface.depthRB);
}

// Wraps the GL names in up to five engine surfaces. With MSAA and a target, the render pair wraps
// the MSAA buffers, the system pair the layer's renderbuffer and the resolved surface the target
// texture; with neither, the render pair wraps the system buffers directly.
void MakeEngineSurfacesGLES(VeltoDisplaySurfaceGLES& surface)
{
    const DisplayEngineServices& services = GetDisplayEngineServices();
    const SurfaceDesc render = RenderDescription(surface);
    const SurfaceDesc system = SystemDescription(surface);

    uint32_t framebuffer = surface.systemFB;
    uint32_t colorTexture = 0;
    uint32_t colorRenderbuffer = surface.systemColorRB;
    if (surface.msaaFB != 0)
    {
        framebuffer = surface.msaaFB;
        colorRenderbuffer = surface.msaaRB;
    }
    else if (surface.targetFB != 0)
    {
        // The target's colour lives in a texture, so the renderbuffer name is cleared; the wrapped
        // surface gets one or the other.
        framebuffer = surface.targetFB;
        colorTexture = surface.targetRT;
        colorRenderbuffer = 0;
    }
    surface.renderColorBuffer = services.wrapGLSurface(surface.renderColorBuffer, true, colorTexture, colorRenderbuffer, surface.colorFormat, render);
    // With depth disabled there is no renderbuffer to wrap, and a dummy surface fills the depth
    // half of the pair.
    surface.renderDepthBuffer = surface.depthRB != 0
                                    ? services.wrapGLSurface(surface.renderDepthBuffer, false, 0, surface.depthRB, surface.depthFormat, render)
                                    : services.makeDummyDepthSurface(surface.renderDepthBuffer, render);
    VeltoAttachGlSurface(surface.renderColorBuffer, surface.renderDepthBuffer, framebuffer);
    NoteDisplaySurfaceFramebuffer(surface.renderColorBuffer, surface.renderDepthBuffer, framebuffer);

    // The system and resolve surfaces are passed in for re-initialisation
    // like the render pair, so that re-making a display never leaves the
    // previous ones behind.
    if (surface.msaaFB != 0 || surface.targetFB != 0)
    {
        surface.systemColorBuffer =
            services.wrapGLSurface(surface.systemColorBuffer, true, 0, surface.systemColorRB, surface.colorFormat, system);
        surface.systemDepthBuffer = services.makeDummyDepthSurface(surface.systemDepthBuffer, system);
        VeltoAttachGlSurface(surface.systemColorBuffer, surface.systemDepthBuffer, surface.systemFB);
        NoteDisplaySurfaceFramebuffer(surface.systemColorBuffer, surface.systemDepthBuffer, surface.systemFB);
    }
    else
    {
        // Here the render pair already stands for the system framebuffer, so a separate system
        // pair left from an earlier set-up is removed.
        DestroyAndClear(surface.systemColorBuffer);
        DestroyAndClear(surface.systemDepthBuffer);
    }
    if (surface.msaaFB != 0 && surface.targetFB != 0)
    {
        // The resolve needs a surface of its own only when it ends in the target texture. Without
        // a target it goes straight to the system framebuffer and no blit follows.
        surface.resolvedColorBuffer =
            services.wrapGLSurface(surface.resolvedColorBuffer, true, surface.targetRT, 0, surface.colorFormat, render);
        NoteDisplaySurfaceFramebuffer(surface.resolvedColorBuffer, nullptr, surface.targetFB);
    }
    else
        DestroyAndClear(surface.resolvedColorBuffer);
}

// Destroys the engine's wrappers; no GL buffer is deleted by this function itself.
void FreeEngineSurfacesGLES(VeltoDisplaySurfaceGLES& surface)
{
    DestroyAndClear(surface.renderColorBuffer);
    DestroyAndClear(surface.systemColorBuffer);
    DestroyAndClear(surface.renderDepthBuffer);
    DestroyAndClear(surface.systemDepthBuffer);
    DestroyAndClear(surface.resolvedColorBuffer);
}

// The steps depend on their order: resolve first, so that the capture and the delegate find the
// finished picture, then the blit, and the discards last, when nothing reads those attachments any
// more.
void PreparePresentGLES(VeltoDisplaySurfaceGLES& surface)
{
    const DisplayEngineServices& services = GetDisplayEngineServices();
    {
        ContextGuardGLES guard(surface.context);
        if (DisplayMsaaSupported() && surface.msaaSamples > 1)
        {
            // The resolve reads from slot 1 and writes to slot 0, so both are bound first. Its
            // destination is the target if there is one, otherwise the system framebuffer, which
            // then has the same size.
            VeltoGlBindFramebuffer(1, surface.msaaFB);
            VeltoGlBindFramebuffer(0, surface.targetFB != 0 ? surface.targetFB : surface.systemFB);
            static const GLenum kDepthStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
            // The resolve copies colour only, so the multisampled depth and stencil can be dropped
            // before it.
            if (ContextApi(surface) >= 3 || DisplayHasDiscardFramebuffer())
                DiscardAttachments(surface, GL_READ_FRAMEBUFFER, 2, kDepthStencil);
            const GLint width = static_cast<GLint>(surface.targetW);
            const GLint height = static_cast<GLint>(surface.targetH);
            static const auto resolve = LookUpGLExtension<ResolveMultisampleFramebufferAPPLEFunction>("glResolveMultisampleFramebufferAPPLE");
            // ES 3 requires equal source and destination rectangles when the source is
            // multisampled, so scaling is left to the later blit. The ES 2 extension call takes no
            // rectangles and works from the bound framebuffers.
            if (ContextApi(surface) >= 3)
                glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            else if (resolve != nullptr)
                resolve();
        }
        if (surface.screenCaptureEnabled && services.screenCaptureWantsFrame())
        {
            VeltoGlBindFramebuffer(1, surface.targetFB != 0 ? surface.targetFB : surface.systemFB);
            services.screenCaptureGrabFrame();
        }
        if (RenderPluginDelegate* delegate = ShellRenderDelegate(); delegate != nullptr && delegate->Answers(RenderPluginDelegate::kOnFrameResolved))
            delegate->OnFrameResolved();
    }
    if (surface.targetRT != 0)
    {
        // The guard of the block above has ended by now, so this one switches from the context the
        // caller had to the main display's.
        ContextGuardGLES mainGuard(MainDisplayContextGLES());
        // A target texture implies a system pair once MakeEngineSurfacesGLES has run. Stops the
        // process if a frame is presented before that.
        if (surface.systemColorBuffer == nullptr || surface.systemDepthBuffer == nullptr)
        {
            ios::AssertionHandler::Fail("PreparePresentGLES", kGlesHelperFile, 0,
                                        "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
            std::abort();
        }
        // With MSAA the finished picture is in the resolved surface; without it the engine drew
        // into the target directly, which is the render colour buffer.
        services.blitToSystemBuffer(surface.resolvedColorBuffer != nullptr ? surface.resolvedColorBuffer : surface.renderColorBuffer,
                                    surface.systemColorBuffer, surface.systemDepthBuffer);
    }
    if (DisplayHasDiscardFramebuffer())
    {
        ContextGuardGLES guard(surface.context);
        static const GLenum kAll[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        if (surface.msaaFB != 0)
            DiscardAttachments(surface, GL_READ_FRAMEBUFFER, 3, kAll);
        if (surface.targetFB != 0)
        {
            // The target's picture has been copied to the system buffer, so its colour can go as
            // well.
            VeltoGlBindFramebuffer(0, surface.targetFB);
            DiscardAttachments(surface, GL_FRAMEBUFFER, 3, kAll);
        }
        // The pointer starts at the second entry, so depth and stencil are dropped but colour is
        // kept: it is the picture that PresentSurfaceGLES is about to show.
        VeltoGlBindFramebuffer(0, surface.systemFB);
        DiscardAttachments(surface, GL_FRAMEBUFFER, 2, kAll + 1);
    }
}

void PresentSurfaceGLES(VeltoDisplaySurfaceGLES& surface)
{
    if (surface.context == nullptr || surface.systemColorRB == 0)
        return;
    ContextGuardGLES guard(surface.context);
    // EAGL presents the renderbuffer bound at the time, so the system one is bound right before
    // the call. A display without a context or system buffers returned earlier and shows nothing.
    glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRB);
    surface.context->PresentRenderbuffer(GL_RENDERBUFFER);
}
