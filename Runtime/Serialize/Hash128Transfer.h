#pragma once

#include <cstdint>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/Hash128.h"

// A hash field: "Hash128" holding its 16 bytes in memory order as the UInt8
// fields "bytes[0]" to "bytes[15]". Binary form: the 16 bytes.
template <> struct SerializeTraits<Hash128>
{
    static const char* GetTypeString(const void* = nullptr) { return "Hash128"; }
    template <class TransferFunction> static void Transfer(Hash128& data, TransferFunction& transfer)
    {
        static const char* const kByteNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",
                                                   "bytes[6]", "bytes[7]", "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                                   "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        unsigned char* bytes = reinterpret_cast<unsigned char*>(data.u64);
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kByteNames[i]);
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinimumBinarySize = 16;
};
