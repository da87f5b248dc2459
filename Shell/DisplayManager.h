#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "Host/iOS/Geometry.h"
#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/Object.h"
#include "Shell/DisplaySurface.h"

namespace ios
{
class Screen;
class View;
class Window;
} // namespace ios

// One screen the shell renders to: its window, its view and the display
// surface record (made when the display first needs rendering).
class DisplayConnection : public ios::Object
{
public:
    // Keeps the screen; the layer size is the screen's current mode until a
    // window and view are given.
    explicit DisplayConnection(ios::Screen* screen);
    ~DisplayConnection() override;

    // The main screen's window and view come from the app controller.
    void CreateWithWindow(ios::Window* window, ios::View* view);
    // A window on the screen and a view filling it: a rendering view when
    // useForRendering, else a plain view; shown at once when asked.
    void CreateView(bool useForRendering, bool showRightAway = true);
    void ShouldShowWindow(bool show);

    // Makes the record of the selected API when there is none.
    void InitRendering();
    // Brings the record to the parameters, re-making only what changed.
    void RecreateSurface(const RenderingSurfaceParams& params);
    // Prepares and presents the frame, then applies a requested rendering
    // resolution.
    void Present();
    // Pixels; applied at the end of the next Present.
    void RequestRenderingResolution(const ios::Size& size);

    ios::Screen* GetScreen() const { return m_Screen.Get(); }
    ios::Window* GetWindow() const { return m_Window.Get(); }
    ios::View* GetView() const { return m_View.Get(); }
    // The layer size in pixels.
    const ios::Size& ScreenSize() const { return m_ScreenSize; }
    const ios::Size& RequestedRenderingSize() const { return m_RequestedRenderingSize; }
    bool NeedsRecreateSurface() const { return m_NeedRecreateSurface; }
    VeltoDisplaySurfaceBase* Surface() const { return m_Surface; }
    // The record typed; using the wrong one stops the process.
    VeltoDisplaySurfaceGLES* SurfaceGLES() const;
    VeltoDisplaySurfaceMTL* SurfaceMTL() const;

private:
    void InitRenderingMetalRecord();
    // The parameters a re-make after a resolution request uses: the record's
    // own, with the requested size and the Metal-only options off.
    RenderingSurfaceParams ParamsForRequestedResolution() const;

    bool m_NeedRecreateSurface = false;
    ios::Size m_RequestedRenderingSize{-1.0, -1.0};
    ios::Ref<ios::Screen> m_Screen;
    ios::Ref<ios::Window> m_Window;
    ios::Ref<ios::View> m_View;
    ios::Size m_ScreenSize;
    VeltoDisplaySurfaceBase* m_Surface = nullptr;
};

// Every connected screen's connection, the main screen's first. One per
// process.
class DisplayManager : public ios::Object
{
public:
    // Made once at launch; a second call reports the misuse and keeps the
    // existing manager.
    static void Initialize();
    // Made on first use.
    static DisplayManager& Instance();
    // Tears the manager down (tests and shut-down).
    static void Destroy();
    static bool Exists();

    void RegisterScreen(ios::Screen* screen);
    // The connection of a screen, or null. A key that is not a screen is
    // reported as misuse and then looked up anyway.
    DisplayConnection* operator[](const ios::Object* key) const;
    DisplayConnection* Display(const ios::Screen* screen) const;
    // The connection whose screen is at the address, compared as an address
    // only (a handle scripts hold may outlive its screen); null when none is.
    DisplayConnection* ConnectionForHandle(const void* handle) const;
    bool DisplayAvailable(const ios::Screen* screen) const { return Display(screen) != nullptr; }
    DisplayConnection* MainDisplay() const { return m_MainDisplay; }
    size_t DisplayCount() const { return m_Connections.size(); }

    // The engine's display list: the main screen first, then the others in
    // registration order, at most 8.
    void UpdateDisplayListCacheInVelto();
    // Over the connections that have a record.
    void EnumerateDisplays(const std::function<void(DisplayConnection&)>& block) const;
    void EnumerateNonMainDisplays(const std::function<void(DisplayConnection&)>& block) const;
    void StartFrameRendering();
    void EndFrameRendering();
    void Present();

    void ScreenDidConnect(const ios::Notification& notification);
    void ScreenDidDisconnect(const ios::Notification& notification);

    DisplayManager();
    ~DisplayManager() override;

private:
    std::vector<std::pair<ios::Ref<ios::Screen>, ios::Ref<DisplayConnection>>> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
};

// Plain functions for the engine and the other shell parts.
int GetDisplayCount();
void VeltoDisplayManager_DisplaySystemResolution(ios::Screen* screen, int* width, int* height);
void VeltoDisplayManager_DisplayRenderingResolution(ios::Screen* screen, int* width, int* height);
// Scripts' display sizes by native handle (ShellDisplayQueries): only a
// screen the manager still connects is asked, its surface made when it has
// none; any other handle gets no answer. Installed with the shell's
// callbacks.
void InstallScriptDisplayQueries();
// A view and a set-up record for the connection, made when missing.
void EnsureDisplaySurface(DisplayConnection& connection);
ios::EAGLContext* MainDisplayContextGLES();
int MaxDisplayFrameRate();
// Every display's frame start and end (only Metal records do anything);
// nothing before the manager exists.
void StartDisplaysFrameRendering();
void EndDisplaysFrameRendering();
// A display other than the main one prepares its present under Metal: its
// drawable on a command buffer of its drawable queue, committed at the end
// of the frame.
void PreparePresentNonMainDisplay(DisplayConnection& connection);
void ReleaseDisplaysEngineSurfaces();
// The screen's native scale (1 when NaN or 0), or its fixed DPI scale when
// the engine sets one.
float ScreenScaleFactor(ios::Screen* screen);

// The per-API steps the re-make, present and tear-down call by role (a
// table of the API's own functions, every entry set). Tests wrap them to
// count what is re-made.
struct DisplaySurfaceSteps
{
    void (*makeSystemBuffers)(VeltoDisplaySurfaceBase& surface);
    void (*freeSystemBuffers)(VeltoDisplaySurfaceBase& surface);
    void (*makeTargetBuffers)(VeltoDisplaySurfaceBase& surface);
    void (*freeTargetBuffers)(VeltoDisplaySurfaceBase& surface);
    void (*makeDepthBuffer)(VeltoDisplaySurfaceBase& surface);
    void (*freeDepthBuffer)(VeltoDisplaySurfaceBase& surface);
    void (*makeEngineSurfaces)(VeltoDisplaySurfaceBase& surface);
    void (*freeEngineSurfaces)(VeltoDisplaySurfaceBase& surface);
    void (*preparePresent)(VeltoDisplaySurfaceBase& surface);
    void (*presentSurface)(VeltoDisplaySurfaceBase& surface);
};
// Not a seam: every step is set (the OpenGL ES steps by default).
DisplaySurfaceSteps& GetGLESDisplaySurfaceSteps();
