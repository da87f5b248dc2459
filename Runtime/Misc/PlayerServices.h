#pragma once

#include "Runtime/Utilities/Seam.h"

#include <cstdint>

// Function slots through which modules and the shell take part in the
// player's frame without the player knowing them. A new module adds no slot:
// it joins player-loop systems and fills seams from its descriptor's
// registration function (Runtime/Misc/ModuleRegistration.h). Each slot is null until its
// owner installs a function; the player skips a null slot (the shell's slots
// have the stated fallbacks).
//
// Threads: main thread only; plain pointers written at start-up.

class Object;
struct Touch;

struct PlayerServices
{
    // Frame rendering, for each display the engine renders: after the
    // display's cameras, then its overlay (both get the display index).
    void (*renderDisplay)(int displayIndex) = nullptr;
    void (*drawOverlay)(int displayIndex) = nullptr;
    // Called in order when the frame's rendering starts; the player installs
    // the fourth itself.
    void (*frameStarted[4])() = {};
    void (*frameComplete)() = nullptr;
    void (*framePostPresent)() = nullptr;
    // 1 right before presenting, 0 right after.
    void (*present)(int phase) = nullptr;

    // The platform layer: the touch reset, the preference store, its
    // services (the frame's touches themselves are the input manager's).
    void (*resetTouches)() = nullptr;
    void (*synchronizeUserDefaults)() = nullptr;
    void (*stopPlatformServices)() = nullptr;
};

VELTO_SEAM(PlayerServices, GetPlayerServices, "")

// The two places in the player loop where the graphics device may wait for
// its frame work: after the scripts' update and after their late update.
// Device creation installs its wait-point handlers here.
struct PlayerLoopDeviceServices
{
    void (*afterScriptUpdate)() = nullptr;
    void (*afterScriptLateUpdate)() = nullptr;
};

VELTO_SEAM(PlayerLoopDeviceServices, GetPlayerLoopDeviceServices, "")

// What the player asks of the shell.
struct PlayerShellServices
{
    // Null: one display.
    int (*displayCount)() = nullptr;
    // The width and height of a display's platform record; false when the
    // shell has none for the index. Null: no records.
    bool (*displaySize)(int displayIndex, int32_t* width, int32_t* height) = nullptr;
    // Null: only display 0 is rendered by the engine.
    bool (*isEngineRenderedDisplay)(int displayIndex) = nullptr;
    // Told every new target frame rate.
    void (*framerateChanged)(int frameRate) = nullptr;
    // Shows the debugger-wait dialog ("Debug", the message, one "Ok") and
    // returns once it is dismissed. Null (no display): the player prints
    // the message and goes on.
    void (*showDebuggerWaitDialog)(const char* message) = nullptr;
};

VELTO_SEAM(PlayerShellServices, GetPlayerShellServices, "")

// Stores the scripts' target frame rate and tells the shell the stored value.
void SetPlayerTargetFrameRate(int32_t frameRate);

// The hook wrappers for screen capture and camera rendering: each calls its
// slot when installed.
void CallRenderDisplayHook(int displayIndex);
void CallDrawOverlayHook(int displayIndex);
