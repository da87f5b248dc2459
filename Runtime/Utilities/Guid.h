#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

// GUIDs are 16 bytes, read as four 32-bit little-endian words.

// A GUID as files store it: "GUID" holding four "unsigned int" fields
// "data[0]" to "data[3]", 16 bytes in that order. All zero by default.
struct GUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    static constexpr size_t kSerializedMinimumSize = 16;
    static constexpr bool kSerializedMightContainPPtr = false;
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
    friend bool operator==(const GUID&, const GUID&) = default;
};

// Writes 32 lower-case hex digits (each word as 8 digits, most significant
// first) and a NUL: `out` holds 33 bytes.
void GuidToHexString(const uint8_t guid[16], char out[33]);
core::string GUIDToString(const uint8_t guid[16]);

// 16 bytes of a random (version 4) UUID from the system's random source.
void CreatePlatformUUIDBytes(uint8_t out[16]);
void NewRandomGuid(uint8_t out[16]);
