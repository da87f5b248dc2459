#pragma once

#include "Runtime/Utilities/Seam.h"

#include <cstdint>

// The graphics device as the player's start-up, frame and shut-down steps use
// it. The graphics module installs an implementation over its device; until
// then the null default answers as a device that does not exist: valid, never
// inside a frame, present answer 1, and every action does nothing.
//
// Threads: main thread only; installed at start-up, removed at shut-down.
class IPlayerGfxDevice
{
public:
    virtual ~IPlayerGfxDevice() = default;

    // Whether a graphics device exists at all.
    virtual bool Exists() { return false; }
    // Frame skip: a device in an invalid state is asked whether it can
    // restore itself, and asked again when it can.
    virtual bool IsValidState() { return true; }
    virtual bool CanRestore() { return false; }

    virtual void BeginFrame() {}
    virtual void EndFrame() {}
    virtual bool IsInsideFrame() { return false; }
    // 1 when the device presents after every frame it rendered, 0 when the
    // player decides.
    virtual int GetPresentAnswer() { return 1; }
    virtual void PresentFrame() {}
    virtual void SyncAtWaitPoint(int waitPoint) { (void)waitPoint; }
    virtual void ResetFrameStats() {}
    virtual void RestartFrameTimer() {}

    virtual bool GetSRGBWrite() { return false; }
    virtual void SetSRGBWrite(bool enable) { (void)enable; }
    virtual void SetActiveDisplay(int displayIndex) { (void)displayIndex; }
    virtual void SetStereoEye(int eye) { (void)eye; }

    // Why the device does not meet the project's graphics requirements; ""
    // when it does.
    virtual const char* GetUnsupportedGpuReason() { return ""; }

    // Waits until every queued command has executed.
    virtual void FinishCommands() {}
    // Per-scene state is dropped when a scene replaces all loaded scenes.
    virtual void NewScene() {}
    // When the device is driven through a render thread: stop the thread and
    // give the device back to the main thread.
    virtual void StopRenderThread() {}

    // The graphics layer's lazily created statics, and the reset of its
    // global object list at object clean-up.
    virtual void EnsureGraphicsStatics() {}
    virtual void ResetGlobalObjectList() {}
};

// The installed device, or the null default; never null.
VELTO_SEAM(IPlayerGfxDevice, GetPlayerGfxDevice, "")
// Whether a device other than the null default is installed.
inline bool IsPlayerGfxDeviceInstalled()
{
    return Seam<IPlayerGfxDevice>::IsInstalled();
}
