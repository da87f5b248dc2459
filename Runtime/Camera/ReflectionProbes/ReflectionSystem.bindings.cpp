/*
 * Forwards two script calls through the ReflectionSystemServices table and checks each pointer
 * first, so with an unfilled entry the update answers false and the dirty mark does nothing.
 */
#include "Runtime/Camera/ReflectionProbes/ReflectionSystem.bindings.h"

#include "Runtime/Misc/ScriptingApiServices.h"

bool BuiltinRuntimeReflectionSystem_BuiltinUpdate()
{
    const ReflectionSystemServices& services = GetReflectionSystemServices();
    return services.updateProbes != nullptr && services.updateProbes();
}

void ScriptableRuntimeReflectionSystemSettings_ScriptingDirtyReflectionSystemInstance()
{
    const ReflectionSystemServices& services = GetReflectionSystemServices();
    if (services.markSettingsDirty != nullptr)
        services.markSettingsDirty();
}
