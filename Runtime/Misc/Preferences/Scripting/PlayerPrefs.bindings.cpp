/*
 * Carries managed preference calls to the native store: string arguments become engine strings
 * passed on by pointer, and a text result goes back as a new managed string.
 */
#include "Runtime/Misc/Preferences/Scripting/PlayerPrefs.bindings.h"

#include "Runtime/Misc/Preferences/PlayerPrefs.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

bool PlayerPrefs_TrySetInt(ScriptingStringPtr key, int32_t value)
{
    // The converted key is a temporary that lives until the end of this full expression, so its
    // c_str() stays valid for the whole call.
    return PlayerPrefs::SetInt(ScriptingStringToString(key).c_str(), value);
}

bool PlayerPrefs_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    return PlayerPrefs::SetString(ScriptingStringToString(key).c_str(), ScriptingStringToString(value).c_str());
}

int32_t PlayerPrefs_GetInt(ScriptingStringPtr key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(ScriptingStringToString(key).c_str(), defaultValue);
}

ScriptingStringRef PlayerPrefs_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    const core::string text = PlayerPrefs::GetString(ScriptingStringToString(key).c_str(), ScriptingStringToString(defaultValue).c_str());
    // The size is passed explicitly, so the length need not be found by looking for a NUL.
    return NewScriptingStringFromUTF8Length(text.c_str(), text.size());
}

bool PlayerPrefs_HasKey(ScriptingStringPtr key)
{
    return PlayerPrefs::HasKey(ScriptingStringToString(key).c_str());
}

void PlayerPrefs_DeleteKey(ScriptingStringPtr key)
{
    PlayerPrefs::DeleteKey(ScriptingStringToString(key).c_str());
}

void PlayerPrefs_Save()
{
    SynchronizeUserDefaults();
}
