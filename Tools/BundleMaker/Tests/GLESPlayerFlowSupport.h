#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "PlatformDependent/rUderaVazuda/DisplayGlue.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Mono/MonoManager.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/EngineAssemblies/EngineAssemblies.h"
#include "Shell/PlayerScreenshots.h"

// The player's flow on OpenGL ES 3 over Mesa's software driver, in the
// calling process (a scenario's: the engine starts once per process): the
// entry functions start the runtime, the engine and its graphics on the
// folder, a display of the frame's size is made the back buffer as the
// shell's view makes it (a colour and a packed depth-stencil renderbuffer
// under one framebuffer), the first scene loads and the frames run as the
// shell runs them. Threaded, graphics start-up makes the device through
// CreateClientOrBackendGfxDevice in threading mode 2: the device client and
// its render thread in front of the OpenGL ES device (the player itself keeps
// OpenGL ES direct). The player's read-back writes each frame's back buffer to
// the read-back file, read through Texture2D.ReadPixels on the device the
// engine sees.
namespace gles_player_flow
{
struct Run
{
    std::string folder;
    int width = 0;
    int height = 0;
    bool threaded = false;
    int frames = 3;
    // The player's read-back file (empty: none), and a file for a
    // screenshot of each frame's back buffer taken at the same point with
    // the device's ReadbackImage (empty: none; the last frame's is written,
    // rows from the top).
    std::string readBack;
    std::string screenshot;
    // Main-thread seconds of each frame: the whole frame (the engine's
    // frame, then the shell's wait for the device), and the engine's frame
    // alone.
    std::vector<double> frameSeconds;
    std::vector<double> engineFrameSeconds;
};

inline int SelectGLES3()
{
    return 3;
}
inline bool NoSplash()
{
    return false;
}
inline GfxDevice* MakeClientInModeTwo(int renderer, int flags)
{
    SetThreadingMode(2);
    return CreateClientOrBackendGfxDevice(renderer, flags);
}

// The frame's end as the player's read-back installed it, then the
// screenshot of the run's size (bottom row first, as read).
struct ScreenshotAtFrameComplete
{
    static inline void (*readBack)() = nullptr;
    static inline int width = 0;
    static inline int height = 0;
    static inline std::vector<uint8_t> pixels;
    static inline bool taken = false;

    static void Take()
    {
        if (readBack != nullptr)
            readBack();
        pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
        taken = HasGfxDevice() && GetGfxDevice().ReadbackImage(0, 0, width, height, pixels.data());
    }
};

// The display's GL objects and the engine surfaces over them.
struct Display
{
    GLuint colorRB = 0;
    GLuint depthRB = 0;
    GLuint framebuffer = 0;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
};

// Makes the display on the back end, holding it from this thread when a
// client's render thread has it, and makes its pair the back buffer through
// the device the engine sees. False when the surfaces could not be made.
inline bool MakeDisplay(Display& display, int width, int height)
{
    GfxDevice& device = GetGfxDevice();
    const bool client = device.IsClient();
    if (client)
        device.BeginThreadAccess();
    GfxDeviceGLES* gles = GetActiveGfxDeviceGLES();
    if (gles != nullptr)
    {
        GLApi& api = gles->GetApi();
        api.glGenRenderbuffers(1, &display.colorRB);
        api.glBindRenderbuffer(GL_RENDERBUFFER, display.colorRB);
        api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        api.glGenRenderbuffers(1, &display.depthRB);
        api.glBindRenderbuffer(GL_RENDERBUFFER, display.depthRB);
        api.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        api.glGenFramebuffers(1, &display.framebuffer);
        api.BindFramebuffer(0, GLContextObject{display.framebuffer, api.GetContextHandle()});
        api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, display.colorRB);
        api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, display.depthRB);
        api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, display.depthRB);
        display.color = WrapDisplayGLSurface(nullptr, true, 0, display.colorRB, GL_RGBA8, width, height, 1);
        display.depth = WrapDisplayGLSurface(nullptr, false, 0, display.depthRB, GL_DEPTH24_STENCIL8, width, height, 1);
        VeltoAttachGlSurface(display.color, display.depth, display.framebuffer);
    }
    if (client)
        device.EndThreadAccess();
    if (display.color == nullptr || display.depth == nullptr)
        return false;
    VeltoSetRenderingSurface(display.color, display.depth);
    return true;
}

// Starts the player's flow on the run's folder and runs its frames; false
// with the reason when graphics could not start. The engine is not shut
// down and the services it replaced stay replaced: the scenario's process
// ends after it.
inline bool RunFrames(Run& run, std::string& error)
{
    if (!OpenMesaGLContext())
    {
        error = "no EGL display";
        return false;
    }
    static Seam<ShellServices>::ScopedOverride* shell = new Seam<ShellServices>::ScopedOverride();
    (*shell)->selectedRenderingAPI = &SelectGLES3;
    static Seam<PlatformServices>::ScopedOverride* platform = new Seam<PlatformServices>::ScopedOverride();
    (*platform)->splashScreenShows = &NoSplash;
    static Seam<GfxDeviceSetupServices>::ScopedOverride* setup = new Seam<GfxDeviceSetupServices>::ScopedOverride();
    (*setup)->createMainThreadDevice = run.threaded ? &MakeClientInModeTwo : nullptr;
    static Seam<PlayerServices>::ScopedOverride* player = new Seam<PlayerServices>::ScopedOverride();
    if (!run.readBack.empty())
        WriteReadBackEveryFrame(run.readBack);
    if (!run.screenshot.empty())
    {
        ScreenshotAtFrameComplete::readBack = (*player)->frameComplete;
        ScreenshotAtFrameComplete::width = run.width;
        ScreenshotAtFrameComplete::height = run.height;
        (*player)->frameComplete = &ScreenshotAtFrameComplete::Take;
    }

    // The engine's managed assemblies, and the screen the UI toolkit scales
    // its canvases to, as the player sets them.
    const std::span<const managed::AssemblyRegistration> assemblies = VeltoEngine::GetEngineAssemblies();
    SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
    VeltoEngine::InstallEngineScreenQueries();

    VeltoSetDataFolder(run.folder.c_str());
    const char* argv[] = {"velto-gles-flow", run.threaded ? "-force-gfx-mt" : "-force-gfx-direct", nullptr};
    VeltoMarkStartTime();
    VeltoStartRuntime(2, argv);
    VeltoStartWithoutGraphics(run.folder.c_str());
    VeltoReportViewResize(run.width, run.height, 1);
    VeltoReportRenderingSize(run.width, run.height);
    VeltoStartGraphics();
    if (!HasGfxDevice())
    {
        error = "no graphics device";
        return false;
    }
    if (GetGfxDevice().IsClient() != run.threaded)
    {
        error = run.threaded ? "the device is not the client" : "the device is a client";
        return false;
    }
    if (run.threaded)
    {
        GfxDeviceClient& client = static_cast<GfxDeviceClient&>(GetGfxDevice());
        if (!client.IsThreaded() || client.GetWorker() == nullptr || !client.GetWorker()->HasThread() ||
            client.GetRealGfxDevice() != GetActiveGfxDeviceGLES())
        {
            error = "the client has no render thread in front of the OpenGL ES device";
            return false;
        }
    }
    static Display display;
    if (!MakeDisplay(display, run.width, run.height))
    {
        error = "the display's surfaces were not made";
        return false;
    }
    VeltoLoadFirstScene();
    using Clock = std::chrono::steady_clock;
    for (int frame = 0; frame < run.frames; ++frame)
    {
        const Clock::time_point start = Clock::now();
        RunPlayerFrame(false);
        const Clock::time_point engine = Clock::now();
        VeltoFinishRendering();
        const Clock::time_point end = Clock::now();
        run.engineFrameSeconds.push_back(std::chrono::duration<double>(engine - start).count());
        run.frameSeconds.push_back(std::chrono::duration<double>(end - start).count());
    }
    // The frames were recorded for the render thread, not performed here.
    if (run.threaded && !static_cast<GfxDeviceClient&>(GetGfxDevice()).IsRecordingCommands())
    {
        error = "the client did not record the frames";
        return false;
    }
    if (!run.screenshot.empty())
    {
        if (!ScreenshotAtFrameComplete::taken)
        {
            error = "no screenshot was taken";
            return false;
        }
        const std::vector<uint8_t> topFirst = ReferenceImages::FlipRows(ScreenshotAtFrameComplete::pixels, run.width, run.height);
        if (!ReferenceImages::WritePng(run.screenshot, topFirst, run.width, run.height))
        {
            error = "cannot write " + run.screenshot;
            return false;
        }
    }
    return true;
}
} // namespace gles_player_flow
