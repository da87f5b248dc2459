/*
 * Holds the frame and player values in file-local variables behind plain accessors that store
 * whatever they are given. Only ShouldPresentAfterFrame has logic: it combines a request with the
 * initial-present flag and uses that flag up.
 */
#include "Runtime/Misc/FrameState.h"

namespace
{
constinit bool s_CachedWorldPlaying = false;
constinit bool s_InitialPresentPending = true;
constinit bool s_PresentPending = true;
constinit bool s_FrameRenderingEnabled = true;
constinit int32_t s_TargetFrameRate = -1;
constinit int32_t s_PlayerPauseState = kPlayerRunning;
} // namespace

bool GetCachedWorldPlayingFlag()
{
    return s_CachedWorldPlaying;
}

void CacheWorldPlayingFlag(bool worldPlaying)
{
    s_CachedWorldPlaying = worldPlaying;
}

bool IsInitialPresentPending()
{
    return s_InitialPresentPending;
}

void SetInitialPresentPending(bool pending)
{
    s_InitialPresentPending = pending;
}

bool IsPresentPending()
{
    return s_PresentPending;
}

void SetPresentPending(bool pending)
{
    s_PresentPending = pending;
}

bool IsFrameRenderingEnabled()
{
    return s_FrameRenderingEnabled;
}

void SetFrameRenderingEnabled(bool enabled)
{
    s_FrameRenderingEnabled = enabled;
}

int32_t GetTargetFrameRate()
{
    return s_TargetFrameRate;
}

void SetTargetFrameRateValue(int32_t frameRate)
{
    s_TargetFrameRate = frameRate;
}

int32_t GetPlayerPauseState()
{
    return s_PlayerPauseState;
}

void SetPlayerPauseState(int32_t state)
{
    s_PlayerPauseState = state;
}

bool ShouldPresentAfterFrame(int32_t presentRequest)
{
    // Must be evaluated before the flag is cleared below. From the initial state, a request of 0
    // presents once and a second 0 does not; a request of 2 never presents, yet still uses up the
    // flag.
    const bool present = presentRequest == 1 || (presentRequest == 0 && s_InitialPresentPending);
    s_InitialPresentPending = false;
    return present;
}
