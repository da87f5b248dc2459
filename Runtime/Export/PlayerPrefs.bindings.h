#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

// The internal calls of VeltoEngine.PlayerPrefs over the platform's standard
// user defaults (the home folder's "Library/Preferences"): the engine keeps
// no copy, every read asks the store. Every key has each "@" replaced by "_";
// a null string is the empty text. Main thread.

// The platform's preference operations the internal calls and the engine
// share. Integers are stored as integer numbers, texts as texts; an integer
// read of any other kind of value (a floating or boolean number, a text)
// answers the default, as a text read of anything but a text does.
namespace PlayerPrefs
{
core::string PreferenceKeyToPlatformString(const char* key);
bool SetInt(const char* key, int32_t value);
bool SetString(const char* key, const char* value);
int32_t GetInt(const char* key, int32_t defaultValue);
core::string GetString(const char* key, const char* defaultValue);
bool HasKey(const char* key);
void DeleteKey(const char* key);
} // namespace PlayerPrefs

// Writes pending changes to storage now (the player calls it at every pause
// and resume and at shut-down).
void SynchronizeUserDefaults();

bool PlayerPrefs_TrySetInt(ScriptingStringPtr key, int32_t value);
bool PlayerPrefs_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value);
int32_t PlayerPrefs_GetInt(ScriptingStringPtr key, int32_t defaultValue);
ScriptingStringRef PlayerPrefs_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue);
bool PlayerPrefs_HasKey(ScriptingStringPtr key);
void PlayerPrefs_DeleteKey(ScriptingStringPtr key);
void PlayerPrefs_Save();
