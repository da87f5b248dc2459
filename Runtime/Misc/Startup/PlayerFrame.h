#pragma once

#include <cstdint>

// One frame's rendering on every display the engine renders, the present
// decision, and the player's pause, focus, low-memory and quit handling.
//
// Threads: main thread only.

// Renders the frame: off-screen cameras, then per display its cameras, its
// render hook and its overlay; with endAndPresent also ends the device frame
// and presents. A device in an invalid state that cannot restore itself
// skips the frame with a log message.
void PlayerRenderFrame(bool endAndPresent);
// Ends the device frame and presents it, between the present hook's 1 and 0
// (unless the VR device presents the frame itself).
void PlayerPresentThroughHooks();
// After the frame's drawing: present with the device's present answer 1, or
// with 0 while the present is still pending; the present is no longer
// pending afterwards.
void PlayerPresentAfterDraw();
// Before the frame's update: with the device's present answer 0, present a
// frame that was rendered but not presented.
void PlayerPresentBeforeUpdate();

// The frame statistics the graphics device fills and the platform layer
// reads.
struct PlayerFrameStats
{
    uint64_t values[7];
    uint32_t count;
};
PlayerFrameStats& GetPlayerFrameStats();

// The player pause state (kPlayerRunning, kPlayerPaused,
// kPlayerPausedByApplication); notify runs the pause-changed list.
void SetPlayerPause(int32_t state, bool notify);
bool GetPlayerFocus();
void SetPlayerFocus(bool focus, bool force);
void PlayerLowMemory();

// Asks managed code whether the player may quit (a forced quit may not be
// refused) and, when it may, lets the quit run its course; true when quitting.
bool PlayerQuitRequest(bool forced);
// The whole shut-down up to the runtime tear-down; false when the quit was
// refused (the player keeps running in its earlier pause state).
bool PlayerCleanup(bool forced);
