#pragma once

#include <cstdint>

// The static internal calls of VeltoEngine.QualitySettings and of the
// reflection-system classes of VeltoEngine.Experimental.Rendering.
// QualitySettings.activeColorSpace answers the loaded player settings' space
// (-1 without them); the reflection-system calls go over
// ReflectionSystemServices (Runtime/Misc/ScriptingApiServices.h).

// The loaded player settings' colour space (0 gamma, 1 linear); -1 while no
// player settings are loaded.
int32_t QualitySettings_get_activeColorSpace();
// The reflection-probe system's per-frame update; false without one.
bool BuiltinRuntimeReflectionSystem_BuiltinUpdate();
// The engine fetches the managed reflection system again on its next use.
void ScriptableRuntimeReflectionSystemSettings_ScriptingDirtyReflectionSystemInstance();
