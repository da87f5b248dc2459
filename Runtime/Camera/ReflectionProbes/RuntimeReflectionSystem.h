#pragma once

// The engine's side of the scripted reflection system: the built-in system
// installed into the scripting layer's settings on first use, the settings
// instance fetched once (again after MarkSettingsDirty), and the tick of the
// current system, which for the built-in one is the probes manager's
// update.
//
// Threads: main thread only.
namespace RuntimeReflectionSystem
{
// False while the scripting layer gives no settings instance.
bool TickRealtimeProbes();
void MarkSettingsDirty();
// Drops the cached instance (shut-down).
void Release();
} // namespace RuntimeReflectionSystem
