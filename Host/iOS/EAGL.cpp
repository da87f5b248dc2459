/*
 * Provides EAGL contexts, layer-sized renderbuffers and presenting on top of EGL.
 * RenderbufferStorageFromDrawable allocates the bound renderbuffer at a layer's pixel size and
 * records sharegroup, renderbuffer and size in that layer. PresentRenderbuffer finds the layer
 * again through the bound renderbuffer, copies the picture to the window if there is one, and then
 * tells the frame sink. Storage therefore has to come before presenting, with the same
 * renderbuffer bound for both. The layer records are read and written here under g_LayerMutex,
 * while the current context is kept per thread.
 */
#include "Host/iOS/EAGL.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "Host/iOS/FrameSink.h"
#include "Host/iOS/GLPlatform.h"
#include "Host/iOS/Screen.h"
#include "Host/iOS/SystemKeyboard.h"
#include "Host/iOS/SystemLog.h"

namespace ios
{

const char* const kEAGLDrawablePropertyRetainedBacking = "kEAGLDrawablePropertyRetainedBacking";
const char* const kEAGLDrawablePropertyColorFormat = "kEAGLDrawablePropertyColorFormat";
const char* const kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";

namespace
{
// Owns a reference, taken and given back by SetCurrent, so a context stays alive while it is
// current on a thread.
thread_local EAGLContext* t_CurrentContext = nullptr;

// Guards the list of live layers and the storage fields of the layers in it; callers of LiveLayers
// hold it.
std::mutex g_LayerMutex;
std::vector<EAGLLayer*>& LiveLayers()
{
    // Never deleted, so a layer destroyed during exit can still take itself off the list.
    static std::vector<EAGLLayer*>* layers = new std::vector<EAGLLayer*>();
    return *layers;
}

// Makes a context current for a scope and puts the previous one back.
class ScopedCurrentContext
{
public:
    // The reference keeps the previous context alive, since SetCurrent gives up the thread's own.
    // m_Previous must be declared before m_Switched, which is computed from it.
    explicit ScopedCurrentContext(EAGLContext* context) : m_Previous(EAGLContext::Current()), m_Switched(m_Previous != context)
    {
        if (m_Switched)
            EAGLContext::SetCurrent(context);
    }
    ~ScopedCurrentContext()
    {
        if (m_Switched)
            EAGLContext::SetCurrent(m_Previous.Get());
    }

private:
    Ref<EAGLContext> m_Previous;
    bool m_Switched;
};

// Fills a rectangle given in points of the main screen (origin top left) in
// the window's framebuffer (origin bottom left), where the frame of
// width x height pixels lies with its bottom left at (left, bottom).
void FillWindowRect(const Rect& rect, float grey, int left, int bottom, int width, int height)
{
    const Rect screen = Screen::Main()->Bounds();
    // An empty screen would make the scales below divide by zero.
    if (screen.size.width <= 0.0 || screen.size.height <= 0.0)
        return;
    const double sx = width / screen.size.width;
    const double sy = height / screen.size.height;
    const int x = left + static_cast<int>(std::lround(rect.MinX() * sx));
    // Flips the vertical axis, so the rectangle's lower edge sets y. With a 375x667 point screen
    // shown at 750x1334 pixels, a rectangle from y 451 to 667 starts at bottom + 0 and is 432
    // pixels high.
    const int y = bottom + static_cast<int>(std::lround((screen.size.height - rect.MaxY()) * sy));
    // glClear is confined to the scissor box, which makes it a rectangle fill. The caller must
    // have the scissor test on, and has to restore the box and the clear colour.
    glScissor(x, y, static_cast<int>(std::lround(rect.size.width * sx)), static_cast<int>(std::lround(rect.size.height * sy)));
    glClearColor(grey, grey, grey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// While a text input is edited the window shows where the keyboard and the
// edit view would be: the keyboard's area dark, the edit view as a light band.
void DrawKeyboardOverlay(int left, int bottom, int width, int height)
{
    SystemKeyboard& keyboard = SystemKeyboard::Main();
    if (!keyboard.IsVisible())
        return;
    // The clear colour belongs to the context's user, so it is put back after the fills. The
    // scissor box is left changed here; BlitRenderbufferToWindow restores it.
    GLfloat clearColor[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glEnable(GL_SCISSOR_TEST);
    FillWindowRect(SystemKeyboard::ShownFrame(), 0.25f, left, bottom, width, height);
    Rect band;
    if (keyboard.EditViewFrame(&band))
        FillWindowRect(band, 0.9f, left, bottom, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
}

// Copies the renderbuffer into the window's back buffer and swaps.
void BlitRenderbufferToWindow(EAGLContext* context, GLuint renderbuffer, int width, int height)
{
    GLPlatform& platform = GLPlatform::Get();
    EGLDisplay display = platform.Display();
    EGLSurface window = platform.WindowSurface();
    // The context's viewport and scissor box are the engine's: the first
    // time the context is made current with the window, EGL sets both to the
    // window's size, and the overlay sets the scissor box; all go back after.
    GLint viewport[4] = {};
    GLint scissorBox[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    // Contexts are otherwise current without a surface, so the window is attached just for this
    // copy. Framebuffer 0 then means the window's back buffer.
    if (!eglMakeCurrent(display, window, window, context->NativeContext()))
        return;
    GLint previousRead = 0, previousDraw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // The scissor test clips both glClear and glBlitFramebuffer, so a box left on by the caller
    // would cut the picture.
    glDisable(GL_SCISSOR_TEST);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // A blit reads from a framebuffer, so the renderbuffer is attached to a temporary one. It is
    // named directly, which leaves the renderbuffer binding as it was for the frame sink.
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const int windowWidth = platform.WindowWidth();
    const int windowHeight = platform.WindowHeight();
    // A frame of another size than the window (the screen kept at its shape
    // in a window of another, or a frame drawn before a resize reached the
    // engine) is shown at its own size in the window's middle, never
    // stretched; the rest of the window is dark.
    if (windowWidth != width || windowHeight != height)
    {
        GLfloat clearColor[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    }
    const int left = (windowWidth - width) / 2;
    // Rounds the top margin down, so an odd spare pixel goes below the frame. For a window 101
    // high and a frame 50 high the top margin is 25 and bottom is 26. A frame larger than the
    // window gets negative margins and is cropped around its middle.
    const int bottom = windowHeight - (windowHeight - height) / 2 - height;
    glBlitFramebuffer(0, 0, width, height, left, bottom, left + width, bottom + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    DrawKeyboardOverlay(left, bottom, width, height);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // Swapped while the window surface is still current and after the overlay, so that the
    // keyboard areas are part of the shown frame.
    eglSwapBuffers(display, window);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    glDeleteFramebuffers(1, &framebuffer);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    // Detaches the window again but keeps the context current, as PresentRenderbuffer's scope
    // expects.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context->NativeContext());
}
} // namespace

EAGLLayer::EAGLLayer()
{
    // Listed from construction on, so that the storage and present calls can search all layers for
    // the one tied to a renderbuffer.
    std::lock_guard<std::mutex> lock(g_LayerMutex);
    LiveLayers().push_back(this);
}

EAGLLayer::~EAGLLayer()
{
    std::lock_guard<std::mutex> lock(g_LayerMutex);
    auto& layers = LiveLayers();
    layers.erase(std::remove(layers.begin(), layers.end(), this), layers.end());
}

int EAGLLayer::PixelWidth() const
{
    // Points times scale, rounded to the nearest pixel: 333.5 points at scale 3 are 1000.5, which
    // gives 1001.
    return static_cast<int>(std::lround(Bounds().size.width * ContentsScale()));
}

int EAGLLayer::PixelHeight() const
{
    return static_cast<int>(std::lround(Bounds().size.height * ContentsScale()));
}

Ref<EAGLContext> EAGLContext::Create(int api, EAGLSharegroup* sharegroup)
{
    if (api != kEAGLRenderingAPIOpenGLES2 && api != kEAGLRenderingAPIOpenGLES3)
        return nullptr;
    GLPlatform& platform = GLPlatform::Get();
    // Without a window set up beforehand, the first context brings the platform up headless.
    if (!platform.IsInitialized() && !platform.InitializeHeadless())
        return nullptr;
    eglBindAPI(EGL_OPENGL_ES_API);
    EGLContext share = EGL_NO_CONTEXT;
    // Any member would do, as EGL sharing covers the whole group. A new or emptied group has
    // nothing to share with, so the context starts with objects of its own.
    if (sharegroup != nullptr && !sharegroup->m_Members.empty())
        share = sharegroup->m_Members.front()->m_Context;
    // The API value is passed on as the major version of the requested context.
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, api, EGL_NONE};
    EGLContext native = eglCreateContext(platform.Display(), platform.Config(), share, attributes);
    if (native == EGL_NO_CONTEXT)
    {
        Log("EAGLContext: OpenGL ES %d context refused (EGL error 0x%x)", api, eglGetError());
        return nullptr;
    }
    Ref<EAGLContext> context(new EAGLContext());
    context->m_Api = api;
    context->m_Context = native;
    context->m_Sharegroup = sharegroup != nullptr ? Ref<EAGLSharegroup>(sharegroup) : MakeRef<EAGLSharegroup>();
    // The group lists its members as plain pointers, without references; the destructor takes the
    // context off the list so that Create never shares with a destroyed one.
    context->m_Sharegroup->m_Members.push_back(context.Get());
    return context;
}

EAGLContext::~EAGLContext()
{
    auto& members = m_Sharegroup->m_Members;
    members.erase(std::remove(members.begin(), members.end(), this), members.end());
    GLPlatform& platform = GLPlatform::Get();
    if (platform.IsInitialized())
        eglDestroyContext(platform.Display(), m_Context);
}

bool EAGLContext::SetCurrent(EAGLContext* context)
{
    if (context == t_CurrentContext)
        return true;
    GLPlatform& platform = GLPlatform::Get();
    // Clearing the current context before the platform is initialized needs no EGL call, as there
    // is no display yet.
    if (context != nullptr || platform.IsInitialized())
    {
        EGLContext native = context != nullptr ? context->m_Context : EGL_NO_CONTEXT;
        // On failure the thread's record and both reference counts are still untouched.
        if (!eglMakeCurrent(platform.Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, native))
            return false;
    }
    // The new context is retained before the previous one is released. That release may destroy
    // the previous context, which by then is no longer current on this thread.
    if (context != nullptr)
        context->Retain();
    EAGLContext* previous = t_CurrentContext;
    t_CurrentContext = context;
    if (previous != nullptr)
        previous->Release();
    return true;
}

EAGLContext* EAGLContext::Current()
{
    return t_CurrentContext;
}

bool EAGLContext::RenderbufferStorageFromDrawable(uint32_t target, EAGLLayer* layer)
{
    if (target != GL_RENDERBUFFER)
        return false;
    ScopedCurrentContext scope(this);
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (bound == 0)
        return false;
    std::lock_guard<std::mutex> lock(g_LayerMutex);
    // A renderbuffer holds at most one layer, and a layer one renderbuffer.
    for (EAGLLayer* other : LiveLayers())
    {
        // Old ties are cut before the size is checked, so a call that fails later leaves the layer
        // without storage and presenting returns false. Names are compared together with the
        // sharegroup, because two groups can both have a renderbuffer 1.
        if (other == layer || (other->m_StorageSharegroup == m_Sharegroup.Get() && other->m_Renderbuffer == static_cast<uint32_t>(bound)))
        {
            other->m_StorageSharegroup = nullptr;
            other->m_Renderbuffer = 0;
            other->m_StorageWidth = other->m_StorageHeight = 0;
        }
    }
    // A null layer only detaches: the renderbuffer's storage is emptied and that counts as
    // success.
    if (layer == nullptr)
    {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 0, 0);
        return true;
    }
    const int width = layer->PixelWidth();
    const int height = layer->PixelHeight();
    GLint maximum = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maximum);
    if (width <= 0 || height <= 0 || width > maximum || height > maximum)
        return false;
    // Drops errors left by earlier calls, so that the check after the allocation reports on the
    // allocation alone.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    if (glGetError() != GL_NO_ERROR)
        return false;
    layer->m_StorageSharegroup = m_Sharegroup.Get();
    layer->m_Renderbuffer = static_cast<uint32_t>(bound);
    // The size is kept as allocated. If the layer's bounds change later, presenting goes on with
    // this size until storage is requested again.
    layer->m_StorageWidth = width;
    layer->m_StorageHeight = height;
    return true;
}

bool EAGLContext::PresentRenderbuffer(uint32_t target)
{
    if (target != GL_RENDERBUFFER)
        return false;
    ScopedCurrentContext scope(this);
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    int width = 0, height = 0;
    {
        // The lock covers only the search and ends before the copy, so other threads can use their
        // layers while the buffer swap waits.
        std::lock_guard<std::mutex> lock(g_LayerMutex);
        for (EAGLLayer* layer : LiveLayers())
        {
            if (bound != 0 && layer->m_StorageSharegroup == m_Sharegroup.Get() && layer->m_Renderbuffer == static_cast<uint32_t>(bound))
            {
                width = layer->m_StorageWidth;
                height = layer->m_StorageHeight;
            }
        }
    }
    // Width stays 0 when no renderbuffer is bound or no layer is tied to it; recorded storage is
    // at least one pixel wide.
    if (width == 0)
        return false;
    if (GLPlatform::Get().IsWindowed())
        BlitRenderbufferToWindow(this, static_cast<GLuint>(bound), width, height);
    // Told with or without a window, while this context is still current and the renderbuffer
    // still bound.
    FrameSink::Main().FramePresented(static_cast<uint32_t>(bound), width, height);
    return true;
}

bool CurrentContextHasExtension(const char* name)
{
    if (EAGLContext::Current() == nullptr || name == nullptr)
        return false;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at != nullptr; at = std::strstr(at + 1, name))
        if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

} // namespace ios
