#pragma once

#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SharedString.h"

// A constant string is stored exactly as a string ("string" holding "Array"
// of "data" chars, aligned after; binary: 32-bit length, the bytes, padding to
// 4). Reading assigns the text as shared text under the "String" label; a
// null holder is written as the empty string.
template <> struct SerializeTraits<SharedString>
{
    static const char* GetTypeString(const void* = nullptr) { return "string"; }
    template <class TransferFunction> static void Transfer(SharedString& data, TransferFunction& transfer)
    {
        core::string text(data.c_str() != nullptr ? data.c_str() : "");
        transfer.TransferSTLStyleArray(text, kHideInEditor);
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
            data.Assign(text.c_str(), kMemString);
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinimumBinarySize = 4;
};
