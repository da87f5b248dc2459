/*
 * Stores and reads preferences in the platform's user defaults. The script-facing functions
 * convert managed strings and call the PlayerPrefs namespace, where each access to an entry passes
 * its key through PlatformPreferenceKey. Reads check the stored kind and fall back to the caller's
 * default. Save asks the store to write its changes out.
 */
#include "Runtime/Export/PlayerPrefs.bindings.h"

#include <string>

#include "Host/iOS/UserDefaults.h"
#include "Host/iOS/Value.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
std::string PlatformPreferenceKey(const char* key)
{
    const core::string platformKey = PlayerPrefs::PreferenceKeyToPlatformString(key);
    return std::string(platformKey.c_str(), platformKey.size());
}
} // namespace

namespace PlayerPrefs
{
// Since "a@b" becomes "a_b", those two keys name the same entry. Reads, writes and deletes must
// share this mapping, or stored values would no longer be found.
core::string PreferenceKeyToPlatformString(const char* key)
{
    core::string result(key != nullptr ? key : "");
    for (size_t i = 0; i < result.size(); ++i)
    {
        if (result[i] == '@')
            result[i] = '_';
    }
    return result;
}

bool SetInt(const char* key, int32_t value)
{
    // Widened to 64 bits to be stored as an integer value, the only kind GetInt accepts.
    ios::UserDefaults::Standard().SetObject(PlatformPreferenceKey(key), ios::Value(static_cast<int64_t>(value)));
    return true;
}

bool SetString(const char* key, const char* value)
{
    ios::UserDefaults::Standard().SetObject(PlatformPreferenceKey(key), ios::Value(value != nullptr ? value : ""));
    return true;
}

// RegisterExportModule's quality preference slot also points here, so a change of signature or
// fallback affects start-up as well as scripts.
int32_t GetInt(const char* key, int32_t defaultValue)
{
    const ios::Value value = ios::UserDefaults::Standard().ObjectForKey(PlatformPreferenceKey(key));
    if (value.GetKind() != ios::Value::Kind::kInteger)
        return defaultValue;
    return static_cast<int32_t>(value.AsInteger());
}

core::string GetString(const char* key, const char* defaultValue)
{
    const ios::Value value = ios::UserDefaults::Standard().ObjectForKey(PlatformPreferenceKey(key));
    if (!value.IsString())
        return core::string(defaultValue != nullptr ? defaultValue : "");
    return core::string(value.AsString().c_str(), value.AsString().size());
}

// True for a value of any kind. After SetString("level", "5") this is true, yet GetInt("level", 3)
// still answers 3.
bool HasKey(const char* key)
{
    return !ios::UserDefaults::Standard().ObjectForKey(PlatformPreferenceKey(key)).IsNull();
}

void DeleteKey(const char* key)
{
    ios::UserDefaults::Standard().RemoveObject(PlatformPreferenceKey(key));
}
} // namespace PlayerPrefs

void SynchronizeUserDefaults()
{
    ios::UserDefaults::Standard().Synchronize();
}

bool PlayerPrefs_TrySetInt(ScriptingStringPtr key, int32_t value)
{
    return PlayerPrefs::SetInt(ScriptingStringToString(key).c_str(), value);
}

bool PlayerPrefs_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    // Both converted strings are temporaries that live until the call returns, so the pointers are
    // valid only within SetString.
    return PlayerPrefs::SetString(ScriptingStringToString(key).c_str(), ScriptingStringToString(value).c_str());
}

int32_t PlayerPrefs_GetInt(ScriptingStringPtr key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(ScriptingStringToString(key).c_str(), defaultValue);
}

ScriptingStringRef PlayerPrefs_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    const core::string text = PlayerPrefs::GetString(ScriptingStringToString(key).c_str(), ScriptingStringToString(defaultValue).c_str());
    // The length is passed along, so the text is not measured again.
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
