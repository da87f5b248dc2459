/*
 * Stores integers and texts in the platform's standard user defaults. Each operation sends its key
 * through PreferenceKey to UserDefaultsKeyFromString, so setters, getters and deletion agree on
 * the entry they mean. Setters wrap the value in an ios::Value, and getters check the kind of what
 * comes back before unwrapping it. Writing to storage is a separate step, SynchronizeUserDefaults.
 */
#include "Runtime/Misc/Preferences/PlayerPrefs.h"

#include "Host/iOS/UserDefaults.h"
#include "Host/iOS/Value.h"

namespace
{
std::string PreferenceKey(const char* key)
{
    return UserDefaultsKeyFromString(core::string(key != nullptr ? key : ""));
}
} // namespace

std::string UserDefaultsKeyFromString(const core::string& key)
{
    std::string platformKey = NSStringFromString(key);
    // Replacing single bytes is sound for UTF-8 keys: the bytes of a multi-byte character are 0x80
    // or above, so none of them equals "@" (0x40).
    for (char& c : platformKey)
    {
        if (c == '@')
            c = '_';
    }
    return platformKey;
}

core::string StringFromNSString(const std::string* text)
{
    if (text == nullptr)
        return core::string();
    // Built from pointer and length, so a NUL inside the text does not cut it short.
    return core::string(text->data(), text->size());
}

std::string NSStringFromString(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

std::string NSStringFromUTF8(const char* text)
{
    return std::string(text != nullptr ? text : "");
}

namespace PlayerPrefs
{
bool SetInt(const char* key, int32_t value)
{
    // Widened to int64_t, the integer form that GetInt accepts; its narrowing gives back the same
    // int32_t, INT32_MIN included.
    ios::UserDefaults::Standard().SetObject(PreferenceKey(key), ios::Value(static_cast<int64_t>(value)));
    return true;
}

bool SetString(const char* key, const char* value)
{
    ios::UserDefaults::Standard().SetObject(PreferenceKey(key), ios::Value(NSStringFromUTF8(value)));
    return true;
}

int32_t GetInt(const char* key, int32_t defaultValue)
{
    const ios::Value value = ios::UserDefaults::Standard().ObjectForKey(PreferenceKey(key));
    if (value.GetKind() != ios::Value::Kind::kInteger)
        return defaultValue;
    return static_cast<int32_t>(value.AsInteger());
}

core::string GetString(const char* key, const char* defaultValue)
{
    const ios::Value value = ios::UserDefaults::Standard().ObjectForKey(PreferenceKey(key));
    if (!value.IsString())
        return core::string(defaultValue != nullptr ? defaultValue : "");
    return StringFromNSString(&value.AsString());
}

bool HasKey(const char* key)
{
    return !ios::UserDefaults::Standard().ObjectForKey(PreferenceKey(key)).IsNull();
}

void DeleteKey(const char* key)
{
    ios::UserDefaults::Standard().RemoveObject(PreferenceKey(key));
}
} // namespace PlayerPrefs

void SynchronizeUserDefaults()
{
    ios::UserDefaults::Standard().Synchronize();
}
