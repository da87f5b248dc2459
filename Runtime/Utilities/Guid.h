#pragma once

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

// GUIDs are 16 bytes, read as four 32-bit little-endian words.

// Writes 32 lower-case hex digits (each word as 8 digits, most significant
// first) and a NUL: `out` holds 33 bytes.
void GuidToHexString(const uint8_t guid[16], char out[33]);
core::string GUIDToString(const uint8_t guid[16]);

// 16 bytes of a random (version 4) UUID from the system's random source.
void CreatePlatformUUIDBytes(uint8_t out[16]);
void NewRandomGuid(uint8_t out[16]);
