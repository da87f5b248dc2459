#pragma once

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

// Facts about the platform that reports and scripts put into their payloads.

// "rUderaVazuda".
core::string GetPlatformName();
// 0.
int32_t GetOperatingSystemFamily();

// System language indices run from 0 to 41 (the table in SystemInfo.cpp);
// the platform reports this one for every other language.
constexpr int32_t kSystemLanguageUnknown = 42;

// The two-letter (or script-qualified) code of a system language index;
// empty for an index outside 0..41.
core::string SystemLanguageToCode(int32_t language);
