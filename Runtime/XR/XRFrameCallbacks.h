#pragma once

#include <cstdint>

#include "Runtime/Utilities/CallbackArray.h"
#include "Runtime/Utilities/Seam.h"

// The nine lists XR modules hook and the frame invokes at fixed points:
//   0, then 1   the initialization group's XR step ("XREarlyUpdate")
//   2           the early-update group's XR step ("XRUpdate")
//   3           the fixed-update group's XR step ("XRFixedUpdate")
//   8, then 4   before rendering, ahead of the managed before-render event
//               (list 8 only when it has entries, after the device's wait
//               point 3, with the device's frame value)
//   5, 6        two late steps while frame rendering is enabled
//   7           the pause change, each callback handed the value the one
//               before it returned
// Threads: main thread only.
struct XRFrameCallbacks
{
    CallbackArray<void()> earlyUpdate0;
    CallbackArray<void()> earlyUpdate1;
    CallbackArray<void()> update;
    CallbackArray<void()> fixedUpdate;
    CallbackArray<void()> beforeRender;
    CallbackArray<void()> lateUpdate5;
    CallbackArray<void()> lateUpdate6;
    ChainedCallbackArray<bool> pauseChanged;
    CallbackArray<void(uint64_t frameValue)> beforeRenderWithFrame;

    static XRFrameCallbacks& Get();

    void InvokeEarlyUpdate();
    void InvokeUpdate();
    void InvokeFixedUpdate();
    void InvokeBeforeRender();
    void InvokeLateUpdate5();
    void InvokeLateUpdate6();
    bool InvokePauseChanged(bool paused);
};

// The value list 8 receives: the graphics device's two frame-value queries,
// which this build's devices do not offer. Null: 0.
struct XRFrameValueServices
{
    uint64_t (*frameValue)() = nullptr;
};
VELTO_SEAM(XRFrameValueServices, GetXRFrameValueServices, "VeltoGfxDevice")
