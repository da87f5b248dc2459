/*
 * Sets up one EGL display, a configuration and, for a window, its surface, and keeps them as
 * untyped handles. Both ways of setting up store the display before they choose a configuration,
 * because that choice reads it. A setup that fails part way takes the display down again and
 * leaves a message, so a display that is held means the setup succeeded. Shutdown clears the
 * handles, after which either setup can run again.
 */
#include "Host/iOS/GLPlatform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdlib>
#include <vector>

#include "Host/iOS/SystemLog.h"

namespace ios
{

GLPlatform& GLPlatform::Get()
{
    // Never deleted, so code that runs during static destruction at exit can still reach it.
    static GLPlatform* platform = new GLPlatform();
    return *platform;
}

void GLPlatform::PinSoftwareRenderer()
{
    // The last argument overwrites values the user's environment may hold. Mesa reads both when it
    // loads a driver, so setting them after eglInitialize would come too late.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
}

bool GLPlatform::ChooseConfig(int surfaceType, int visualId)
{
    const EGLint attributes[] = {EGL_SURFACE_TYPE,   surfaceType, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT | EGL_OPENGL_ES3_BIT,
                                 EGL_RED_SIZE,       8,           EGL_GREEN_SIZE,      8,
                                 EGL_BLUE_SIZE,      8,           EGL_DEPTH_SIZE,      0,
                                 EGL_NONE};
    // The first call only counts the matches; the second fills a vector of that size.
    EGLint count = 0;
    if (!eglChooseConfig(m_Display, attributes, nullptr, 0, &count) || count <= 0)
        return false;
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    eglChooseConfig(m_Display, attributes, configs.data(), count, &count);
    for (EGLConfig config : configs)
    {
        EGLint visual = 0;
        eglGetConfigAttrib(m_Display, config, EGL_NATIVE_VISUAL_ID, &visual);
        // EGL's attribute list does not filter by native visual, so each match is compared here. 0
        // takes the first match.
        if (visualId == 0 || visual == visualId)
        {
            m_Config = config;
            return true;
        }
    }
    return false;
}

bool GLPlatform::InitializeHeadless()
{
    // A display made for a window serves headless callers too.
    if (IsInitialized())
        return true;
    PinSoftwareRenderer();
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = getPlatformDisplay != nullptr ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        m_Error = "no surfaceless EGL display (Mesa's libegl-mesa0 is needed)";
        Log("GLPlatform: %s", m_Error.c_str());
        return false;
    }
    m_Display = display;
    // A surface type of 0 asks for no surface bits, so the second try also accepts configurations
    // without pbuffers.
    if (!ChooseConfig(EGL_PBUFFER_BIT, 0) && !ChooseConfig(0, 0))
    {
        m_Error = "no EGL configuration for OpenGL ES";
        Log("GLPlatform: %s", m_Error.c_str());
        eglTerminate(display);
        m_Display = nullptr;
        return false;
    }
    return true;
}

bool GLPlatform::InitializeForWindow(void* nativeDisplay, uintptr_t nativeWindow, int visualId)
{
    if (IsInitialized())
    {
        m_Error = "the EGL display was made before the window";
        return false;
    }
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, nativeDisplay, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        m_Error = "no EGL display for the window";
        return false;
    }
    m_Display = display;
    if (!ChooseConfig(EGL_WINDOW_BIT, visualId))
    {
        m_Error = "no EGL configuration matches the window's visual";
        Shutdown();
        return false;
    }
    // The platform call takes a pointer to the X11 window id, not the id itself, hence the local
    // variable.
    EGLNativeWindowType window = nativeWindow;
    m_WindowSurface = eglCreatePlatformWindowSurface(display, m_Config, &window, nullptr);
    if (m_WindowSurface == EGL_NO_SURFACE)
    {
        m_WindowSurface = nullptr;
        m_Error = "the window surface could not be made";
        Shutdown();
        return false;
    }
    return true;
}

int GLPlatform::WindowWidth() const
{
    EGLint width = 0;
    if (m_WindowSurface != nullptr)
        eglQuerySurface(m_Display, m_WindowSurface, EGL_WIDTH, &width);
    return width;
}

int GLPlatform::WindowHeight() const
{
    EGLint height = 0;
    if (m_WindowSurface != nullptr)
        eglQuerySurface(m_Display, m_WindowSurface, EGL_HEIGHT, &height);
    return height;
}

void GLPlatform::Shutdown()
{
    if (m_Display == nullptr)
        return;
    // A current context or surface is only marked for deletion by EGL, so both are released before
    // the surface and display go.
    eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_WindowSurface != nullptr)
        eglDestroySurface(m_Display, m_WindowSurface);
    eglTerminate(m_Display);
    eglReleaseThread();
    m_WindowSurface = nullptr;
    m_Display = nullptr;
    m_Config = nullptr;
}

} // namespace ios
