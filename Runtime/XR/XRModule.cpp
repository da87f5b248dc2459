#include "Runtime/XR/XRModule.h"

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Input/NativeInputBridge.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/XR/VRInputSubsystem.h"
#include "Runtime/XR/XRFrameCallbacks.h"
#include "Runtime/XR/XRInputManager.h"
#include "Runtime/XR/XRInputToISX.h"
#include "Runtime/XR/XRInputTracking.h"

namespace
{
// The process's XR devices in the new input system go to the process's bridge.
struct XRInputToProcessBridge : XRInputToISX
{
    XRInputToProcessBridge() : XRInputToISX(GetNativeInputBridge()) {}
};

// The listeners and the VR input subsystem, built by the start-up
// initialise pass after the registry (order -1) and destroyed before it.
RuntimeStatic<XRInputManager> s_InputManager(kMemVR, 16, "XR", "XRInputManager", kRuntimeStaticCreateAtInitialize, 0);
RuntimeStatic<XRInputToProcessBridge> s_InputToISX(kMemVR, 16, "XR", "XRInputToISX", kRuntimeStaticCreateAtInitialize, 0);
RuntimeStatic<XRInputTracking> s_InputTracking(kMemVR, 16, "XR", "XRInputTracking", kRuntimeStaticCreateAtInitialize, 0);
RuntimeStatic<VRInputSubsystem> s_VRInputSubsystem(kMemVR, 16, "XR", "VRInputSubsystem", kRuntimeStaticCreateAtInitialize, 0);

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
// before-render event (docs/decisions/runtime-xr.md#xr-before-render-lists).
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
