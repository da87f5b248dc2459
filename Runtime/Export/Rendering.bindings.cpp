/*
 * Answers static managed calls from the loaded player settings or the reflection-system service
 * table, whose functions are tested for null before use.
 */
#include "Runtime/Export/Rendering.bindings.h"

#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Misc/ScriptingApiServices.h"

int32_t QualitySettings_get_activeColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->GetActiveColorSpace() : -1;
}

bool BuiltinRuntimeReflectionSystem_BuiltinUpdate()
{
    const ReflectionSystemServices& services = GetReflectionSystemServices();
    // The short circuit makes a missing update function read as false.
    return services.updateProbes != nullptr && services.updateProbes();
}

void ScriptableRuntimeReflectionSystemSettings_ScriptingDirtyReflectionSystemInstance()
{
    const ReflectionSystemServices& services = GetReflectionSystemServices();
    if (services.markSettingsDirty != nullptr)
        services.markSettingsDirty();
}
