#pragma once

#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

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
        RegisterEngineNativeCalls();
        return true;
    }();
    (void)ready;
}
