/*
 * Runs the callback lists that XR modules fill, one method per point in the frame, all on the
 * single instance behind Get.
 */
#include "Runtime/XR/XRFrameCallbacks.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<XRFrameCallbacks> s_FrameCallbacks(kMemVR, 16, "XR", "XRFrameCallbacks", kRuntimeStaticCreateAtInitialize, -100);
} // namespace

XRFrameCallbacks& XRFrameCallbacks::Get()
{
    return *s_FrameCallbacks.Get();
}

void XRFrameCallbacks::InvokeEarlyUpdate()
{
    earlyUpdate0.Invoke();
    earlyUpdate1.Invoke();
}

void XRFrameCallbacks::InvokeUpdate()
{
    update.Invoke();
}

void XRFrameCallbacks::InvokeFixedUpdate()
{
    fixedUpdate.Invoke();
}

void XRFrameCallbacks::InvokeBeforeRender()
{
    // An empty list skips both the wait and the frame-value lookup, so frames without such
    // callbacks don't pay for the sync.
    if (beforeRenderWithFrame.GetCount() != 0)
    {
        // The wait comes before the query, so callbacks get the frame value as it stands after the
        // wait point.
        GfxDevice::SyncAtWaitPoint(3);
        const XRFrameValueServices& services = GetXRFrameValueServices();
        beforeRenderWithFrame.Invoke(services.frameValue != nullptr ? services.frameValue() : 0);
    }
    beforeRender.Invoke();
}

void XRFrameCallbacks::InvokeLateUpdate5()
{
    if (IsFrameRenderingEnabled())
        lateUpdate5.Invoke();
}

void XRFrameCallbacks::InvokeLateUpdate6()
{
    if (IsFrameRenderingEnabled())
        lateUpdate6.Invoke();
}

bool XRFrameCallbacks::InvokePauseChanged(bool paused)
{
    return pauseChanged.Invoke(paused);
}
