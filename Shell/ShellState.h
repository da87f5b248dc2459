#pragma once

#include <functional>
#include <vector>

#include "Host/iOS/EAGL.h"
#include "Host/iOS/Object.h"
#include "Host/Metal/Metal.h"
#include "Runtime/Utilities/Seam.h"

class VeltoAppController;

// The shell-wide state shared by the app controller's parts (process-wide,
// false or null at start).
struct ShellState
{
    VeltoAppController* appController = nullptr;
    // The engine runs with graphics and the game view is shown.
    bool appReady = false;
    bool startScheduled = false;
    bool pausedAtResign = false;
    // Inactive or quitting: display-link ticks and presents do nothing.
    bool didResignActive = false;
    // The frame being rendered is not presented.
    bool skipPresent = false;
    // The main display's surfaces are set up.
    bool renderingInited = false;
    int statusBarOrientationMask = 0;

    // Rendering: the selected API (0 until chosen, or when nothing could be
    // made), whether it was chosen, the GL context or the Metal device made
    // while choosing, and the touch pump after each frame.
    int selectedApi = 0;
    bool apiSelected = false;
    ios::Ref<ios::EAGLContext> glContext;
    mtl::Ref<mtl::Device> metalDevice;
    bool touchPump = false;
    // The candidates tried instead of the build settings' list when set (the
    // player's --api); an empty list selects nothing.
    bool hasApiCandidates = false;
    std::vector<int> apiCandidates;
};
ShellState& GetShellState();

// The shell's display code (DisplayManager.h) behind the app controller:
// set up rendering for the selected API once graphics exist, present every
// display, release every display's engine surfaces at shut-down.
void InitDisplayRendering(int api);
void PresentDisplays();
void ReleaseDisplays();

// The steps the app controller calls; tests replace them to watch the calls.
struct ShellSurfaceSteps
{
    void (*initRendering)(int api) = &InitDisplayRendering;
    void (*presentDisplays)() = &PresentDisplays;
    void (*releaseDisplays)() = &ReleaseDisplays;
};
// Not a seam: every step is set (the display steps by default).
ShellSurfaceSteps& GetShellSurfaceSteps();

// The on-screen keyboard's part in an interface rotation: told before the
// interface turns and after it has turned. Null: nothing.
struct ShellKeyboardServices
{
    void (*startReorientation)() = nullptr;
    void (*finishReorientation)() = nullptr;
};
VELTO_SEAM(ShellKeyboardServices, GetShellKeyboardServices, "")
void ShellKeyboardStartReorientation();
void ShellKeyboardFinishReorientation();

// Called after each engine frame the shell ran (the player counts frames
// with it). Null: nothing.
using ShellFrameObserver = std::function<void()>;
void SetShellFrameObserver(ShellFrameObserver observer);
void NotifyShellFrameRan();

// Forgets the shell-wide state (tests).
void ResetShellState();
