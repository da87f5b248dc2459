#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.PlayerPrefs: each converts its managed
// strings and calls the platform's preference store (PlayerPrefs.h), which
// the engine itself reads too.
// "@" in keys becomes "_"; SynchronizeUserDefaults is run by the player's
// pause, resume and shut-down.

bool PlayerPrefs_TrySetInt(ScriptingStringPtr key, int32_t value);
bool PlayerPrefs_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value);
int32_t PlayerPrefs_GetInt(ScriptingStringPtr key, int32_t defaultValue);
ScriptingStringRef PlayerPrefs_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue);
bool PlayerPrefs_HasKey(ScriptingStringPtr key);
void PlayerPrefs_DeleteKey(ScriptingStringPtr key);
void PlayerPrefs_Save();
