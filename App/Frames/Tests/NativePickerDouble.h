#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "App/Media/Sharing/NativeSharingBridge.h"

// The native document picker, as the sharing kit's file picker drives it:
// the kinds it was asked for. Both editors' file-picking tests install it.
struct NativePickerDouble
{
    static inline std::vector<std::string> asked;
    static void PickFiles(const char* const* types, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            asked.push_back(types[i]);
    }
    static void Ignore(const char* const*, int32_t) {}
    static int32_t No() { return 0; }
    static char* NoType(const char*) { return nullptr; }
    static constexpr Sharing::NativePickerEntries kEntries = {&PickFiles, &Ignore, &Ignore, &No, &No, &NoType};
};
