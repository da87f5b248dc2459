/*
 * Prints a Hash128 as hex, byte by byte as it lies in memory.
 */
#include "Runtime/Utilities/Hash128.h"

#include <cstring>

void Hash128ToString(const Hash128& hash, char* out)
{
    static const char kDigits[] = "0123456789abcdef";
    uint8_t bytes[sizeof(Hash128)];
    std::memcpy(bytes, hash.u64, sizeof(bytes));
    for (size_t i = 0; i < sizeof(bytes); ++i)
    {
        // High nibble first: byte 0x3A at i = 1 gives out[2] = '3', out[3] = 'a'.
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    out[kHash128StringLength] = '\0';
}

core::string Hash128ToString(const Hash128& hash)
{
    char text[kHash128StringLength + 1];
    Hash128ToString(hash, text);
    return core::string(text, kHash128StringLength);
}
