#pragma once

#include <cstdint>
#include <string>

namespace ios
{

// The one EGL display every EAGL context of the process lives on. Headless:
// Mesa's surfaceless platform (no X server), contexts current without a
// surface, drawing into framebuffer objects. Windowed: the X11 display of the
// SDL window, with a window surface that presents blit into. Made headless on
// first use unless the window made it first. Headless, Mesa is pinned to
// llvmpipe (LIBGL_ALWAYS_SOFTWARE=1, GALLIUM_DRIVER=llvmpipe).
class GLPlatform
{
public:
    static GLPlatform& Get();

    // Pins Mesa to its llvmpipe software driver (so results never depend on the
    // machine's GPU); called before the first display is made headless.
    static void PinSoftwareRenderer();

    bool InitializeHeadless();
    // nativeDisplay: the X11 Display*; nativeWindow: the X11 window; visualId:
    // the window's visual, which the surface's configuration must share.
    bool InitializeForWindow(void* nativeDisplay, uintptr_t nativeWindow, int visualId);
    bool IsInitialized() const { return m_Display != nullptr; }
    bool IsWindowed() const { return m_WindowSurface != nullptr; }
    const std::string& Error() const { return m_Error; }

    // EGL handles, untyped so that callers need not include EGL.
    void* Display() const { return m_Display; }
    void* Config() const { return m_Config; }
    void* WindowSurface() const { return m_WindowSurface; }
    // The window surface's size in pixels (0 when headless).
    int WindowWidth() const;
    int WindowHeight() const;

    // Ends every use of the display (contexts must be gone).
    void Shutdown();

private:
    GLPlatform() = default;
    bool ChooseConfig(int surfaceType, int visualId);

    void* m_Display = nullptr;
    void* m_Config = nullptr;
    void* m_WindowSurface = nullptr;
    std::string m_Error;
};

} // namespace ios
