#pragma once

#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

VELTO_MODULE_INTERNAL_CALLS(VeltoImageConversion)
VELTO_MODULE_INTERNAL_CALLS(VeltoScreenCapture)
VELTO_MODULE_INTERNAL_CALLS(VeltoTextRendering)
VELTO_MODULE_INTERNAL_CALLS(VeltoIMGUI)

// The managed engine API over the platform layer: the runtime with the core
// module and every internal call, made once for the test program (an
// assembly loads once).
inline void EnsureManagedApiOverThePlatform()
{
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        RegisterAllNativeCalls();
        velto_module_calls_VeltoImageConversion::RegisterAllNativeCalls();
        velto_module_calls_VeltoScreenCapture::RegisterAllNativeCalls();
        velto_module_calls_VeltoTextRendering::RegisterAllNativeCalls();
        velto_module_calls_VeltoIMGUI::RegisterAllNativeCalls();
        return true;
    }();
    (void)ready;
}
