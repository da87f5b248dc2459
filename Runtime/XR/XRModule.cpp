#include "Runtime/XR/XRModule.h"

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/XR/XRFrameCallbacks.h"

namespace
{
void XREarlyUpdateSystem()
{
    XRFrameCallbacks::Get().InvokeEarlyUpdate();
}

void XRUpdateSystem()
{
    XRFrameCallbacks::Get().InvokeUpdate();
}

void XRFixedUpdateSystem()
{
    XRFrameCallbacks::Get().InvokeFixedUpdate();
}

void XRBeforeRender()
{
    XRFrameCallbacks::Get().InvokeBeforeRender();
}

void XRPauseChanged(bool paused)
{
    XRFrameCallbacks::Get().InvokePauseChanged(paused);
}

// The before-render lists run in the frame-started step ahead of the managed
// before-render event (docs/decisions.md#xr-before-render-lists).
void FillBeforeRender()
{
    GetPlayerServices().frameStarted[2] = &XRBeforeRender;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.pauseChanged.IsRegistered(&XRPauseChanged))
        callbacks.pauseChanged.Register(&XRPauseChanged);
}
} // namespace

void RegisterXRModule(ModuleRegistration& registration)
{
    registration.JoinPlayerLoopSystem("Initialization/XREarlyUpdate", &XREarlyUpdateSystem);
    registration.JoinPlayerLoopSystem("EarlyUpdate/XRUpdate", &XRUpdateSystem);
    registration.JoinPlayerLoopSystem("FixedUpdate/XRFixedUpdate", &XRFixedUpdateSystem);
    registration.FillSeam(&FillBeforeRender);
}
