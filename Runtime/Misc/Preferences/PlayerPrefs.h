#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Utilities/CoreString.h"

// The engine's preference store over the platform's standard user defaults
// (Host/iOS UserDefaults): integers and texts under text keys. The store keeps
// nothing of its own; every call asks the user defaults afresh. Every "@" of a
// key becomes "_" on every operation, so "a@b" and "a_b" are one entry. A null
// key or text is the empty text. Main thread (the user defaults themselves
// take any thread).
namespace PlayerPrefs
{
// Both setters always succeed.
bool SetInt(const char* key, int32_t value);
bool SetString(const char* key, const char* value);
// Integer numbers only (a real or a boolean number, a text or a container
// answers the default); an integer wider than 32 bits gives its low 32 bits.
int32_t GetInt(const char* key, int32_t defaultValue);
// Texts only; anything else answers a copy of the default.
core::string GetString(const char* key, const char* defaultValue);
// True for a value of any kind.
bool HasKey(const char* key);
// A missing key is ignored.
void DeleteKey(const char* key);
} // namespace PlayerPrefs

// Writes the user defaults to storage when something changed (managed Save,
// the shell's pause and resume, the player's shut-down).
void SynchronizeUserDefaults();

// The platform key of an engine key: every "@" replaced by "_".
std::string UserDefaultsKeyFromString(const core::string& key);

// Engine strings and the platform's strings. A null platform string gives the
// empty engine string; a null text the empty platform string.
core::string StringFromNSString(const std::string* text);
std::string NSStringFromString(const core::string& text);
std::string NSStringFromUTF8(const char* text);
