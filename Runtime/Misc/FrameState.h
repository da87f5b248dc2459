#pragma once

#include <cstdint>

// The process-wide values that describe the current frame and the player. The
// player loop, the platform layer, rendering, audio, physics and animation
// code read one shared copy.
//
// Threads: main thread only; plain values without locks or checks.

// A copy of the world-playing state that the player loop takes at the start
// of each run, read during the frame (initially false).
bool GetCachedWorldPlayingFlag();
// The player loop's snapshot step.
void CacheWorldPlayingFlag(bool worldPlaying);

// Cleared by the present-if-needed step after the device's first frame call
// (initially true).
bool IsInitialPresentPending();
void SetInitialPresentPending(bool pending);

// Set after the player renders a frame, cleared when it is presented
// (initially true).
bool IsPresentPending();
void SetPresentPending(bool pending);

// The inverse of the platform frame entry's skip-rendering argument
// (initially true).
bool IsFrameRenderingEnabled();
void SetFrameRenderingEnabled(bool enabled);

// The scripts' target frame rate; -1 until set.
int32_t GetTargetFrameRate();
void SetTargetFrameRateValue(int32_t frameRate);

// 0 running, 1 paused, 2 paused by the application's pause entry; the pause
// function applies its rules before it stores the value.
enum PlayerPauseState : int32_t
{
    kPlayerRunning = 0,
    kPlayerPaused = 1,
    kPlayerPausedByApplication = 2,
};
int32_t GetPlayerPauseState();
void SetPlayerPauseState(int32_t state);

// The present-if-needed step's decision after the device's frame call answered
// `presentRequest`: present when it is 1, or when it is 0 and the initial
// present is still pending. The initial present is no longer pending
// afterwards.
bool ShouldPresentAfterFrame(int32_t presentRequest);
