/*
 * Exposes a key/value preference store to managed code by forwarding static calls through
 * internal-call slots, each named by a managed method signature. A write goes through a slot that
 * answers with a bool, and a false answer is turned into a PreferenceStoreException, so a refused
 * value never passes silently. Reads, key checks, deletion and saving hand their arguments on and
 * add no error handling of their own. The Describe functions register both classes and their
 * managed method names with the runtime.
 */
#include "ScriptingApi/Core/PlayerPrefs.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;

// The template signature and the parameter list in the text describe the same call, so they have
// to change together: managed::String* pairs with System.String and int32_t with System.Int32.
InternalCallSlot<bool(managed::String*, int32_t)> s_PlayerPrefsTrySetInt("VeltoEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)");
InternalCallSlot<bool(managed::String*, managed::String*)> s_PlayerPrefsTrySetString(
    "VeltoEngine.PlayerPrefs::TrySetSetString(System.String,System.String)");
InternalCallSlot<int32_t(managed::String*, int32_t)> s_PlayerPrefsGetInt("VeltoEngine.PlayerPrefs::GetInt(System.String,System.Int32)");
InternalCallSlot<Ref<managed::String>(managed::String*, managed::String*)> s_PlayerPrefsGetString(
    "VeltoEngine.PlayerPrefs::GetString(System.String,System.String)");
InternalCallSlot<bool(managed::String*)> s_PlayerPrefsHasKey("VeltoEngine.PlayerPrefs::HasKey(System.String)");
InternalCallSlot<void(managed::String*)> s_PlayerPrefsDeleteKey("VeltoEngine.PlayerPrefs::DeleteKey(System.String)");
InternalCallSlot<void()> s_PlayerPrefsSave("VeltoEngine.PlayerPrefs::Save()");

// Shared by both setters. Being noreturn, it lets them end on the failure branch with nothing to
// return.
[[noreturn]] void RaisePreferenceStoreRefused()
{
    managed::Raise(Ref<managed::Exception>(managed::CreateException<PreferenceStoreException>(PreferenceStoreException::kRefusedMessage)));
}
} // namespace

void PreferenceStoreException::Describe(managed::ClassBuilder<PreferenceStoreException>& d)
{
    d.Name("VeltoEngine", "PreferenceStoreException", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(PreferenceStoreException)

void PlayerPrefs::Describe(managed::ClassBuilder<PlayerPrefs>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "PlayerPrefs", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Method<&PlayerPrefs::SetInt>("SetInt", kStatic).Params({"key", "value"});
    d.Method<&PlayerPrefs::SetString>("SetString", kStatic).Params({"key", "value"});
    d.Method<&PlayerPrefs::GetInt>("GetInt", kStatic).Params({"key", "defaultValue"});
    // Registered under the same managed name as the line above; the parameter list tells the
    // overloads apart. The C++ names differ, so each address names one function without a cast.
    d.Method<&PlayerPrefs::GetIntOrZero>("GetInt", kStatic).Params({"key"});
    d.Method<&PlayerPrefs::GetStringOrDefault>("GetString", kStatic).Params({"key", "defaultValue"});
    d.Method<&PlayerPrefs::GetString>("GetString", kStatic).Params({"key"});
    d.Method<&PlayerPrefs::HasKey>("HasKey", kStatic).Params({"key"});
    d.Method<&PlayerPrefs::DeleteKey>("DeleteKey", kStatic).Params({"key"});
    d.Method<&PlayerPrefs::Save>("Save", kStatic);
}
MANAGED_CLASS_DEFINE(PlayerPrefs)

void PlayerPrefs::SetInt(managed::String* key, int32_t value)
{
    // Refusal comes back as false, not as an exception from the slot, so the result has to be
    // tested here.
    if (!s_PlayerPrefsTrySetInt(key, value))
        RaisePreferenceStoreRefused();
}

void PlayerPrefs::SetString(managed::String* key, managed::String* value)
{
    if (!s_PlayerPrefsTrySetString(key, value))
        RaisePreferenceStoreRefused();
}

int32_t PlayerPrefs::GetInt(managed::String* key, int32_t defaultValue)
{
    return s_PlayerPrefsGetInt(key, defaultValue);
}

Ref<managed::String> PlayerPrefs::GetStringOrDefault(managed::String* key, managed::String* defaultValue)
{
    return s_PlayerPrefsGetString(key, defaultValue);
}

Ref<managed::String> PlayerPrefs::GetString(managed::String* key)
{
    // The local Ref holds the default string for the whole call below, which receives only its raw
    // pointer.
    Ref<managed::String> empty = managed::String::Create("");
    return GetStringOrDefault(key, empty.Get());
}

bool PlayerPrefs::HasKey(managed::String* key)
{
    return s_PlayerPrefsHasKey(key);
}

void PlayerPrefs::DeleteKey(managed::String* key)
{
    s_PlayerPrefsDeleteKey(key);
}

void PlayerPrefs::Save()
{
    s_PlayerPrefsSave();
}
} // namespace VeltoEngine
