#pragma once

// The static internal calls of the reflection-system classes of
// VeltoEngine.Experimental.Rendering, over ReflectionSystemServices
// (Runtime/Misc/ScriptingApiServices.h), which this module fills at start-up.

// The reflection-probe system's per-frame update; false without one.
bool BuiltinRuntimeReflectionSystem_BuiltinUpdate();
// The engine fetches the managed reflection system again on its next use.
void ScriptableRuntimeReflectionSystemSettings_ScriptingDirtyReflectionSystemInstance();
