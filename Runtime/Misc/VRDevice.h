#pragma once

// The virtual-reality device module's interface as the player uses it. This
// build has no such module: GetVRDeviceInterface answers null and the player
// takes its own path at every step below.
//
// Threads: main thread only.

class LoadSceneOperation;

class IVRDevice
{
public:
    virtual ~IVRDevice() = default;
    // May veto a pause change from one player pause state to another.
    virtual bool AcceptPauseChange(int fromState, int toState) = 0;
    virtual void SetPaused(bool paused) = 0;
    // True when the device starts the first scene load itself.
    virtual bool ClaimFirstSceneLoad() = 0;
    // True when the device presented the frame itself.
    virtual bool PresentFrame() = 0;
    virtual void OnPlayerQuit() = 0;
    virtual float GetDisplayRefreshRate() = 0;
};
