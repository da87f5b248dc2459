#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"

// The preference store: integer and text values under text keys that
// survive restarts. Values reach storage on Save, at every pause and resume
// and at shut-down. Reads never raise: a missing key or a value of another
// kind gives the default.
namespace VeltoEngine
{
// A store that refused a value (the platform store accepts every value).
class PreferenceStoreException final : public managed::Exception
{
    MANAGED_CLASS(PreferenceStoreException, managed::Exception)

public:
    PreferenceStoreException() = default;
    explicit PreferenceStoreException(managed::String* message) : managed::Exception(message) {}

    static constexpr const char* kRefusedMessage = "The preference store refused the value.";
};

class PlayerPrefs final : public managed::Object
{
    MANAGED_CLASS(PlayerPrefs, managed::Object)

public:
    // A refused store raises PreferenceStoreException.
    static void SetInt(managed::String* key, int32_t value);
    static void SetString(managed::String* key, managed::String* value);
    static int32_t GetInt(managed::String* key, int32_t defaultValue);
    static int32_t GetIntOrZero(managed::String* key) { return GetInt(key, 0); }
    static managed::Ref<managed::String> GetStringOrDefault(managed::String* key, managed::String* defaultValue);
    static managed::Ref<managed::String> GetString(managed::String* key);
    static bool HasKey(managed::String* key);
    static void DeleteKey(managed::String* key);
    static void Save();

private:
    PlayerPrefs() = default;
};
} // namespace VeltoEngine
