#pragma once

#include <cstddef>

// An internal-call manifest's entries (cmake/GenerateInternalCalls.cmake turns
// a manifest into its list at build time): each full managed name with the
// thunk that registers its native function. A name without a function is not
// registered, so a managed call to it raises System.MissingMethodException
// with its name, as for any name that is not listed.
struct InternalCallManifestEntry
{
    const char* name;
    // Hands the name and its native function to RegisterNativeCall; null
    // while the function is not built.
    void (*registerCall)();
};

// A module's own internal calls (its descriptor's INTERNAL_CALLS manifest,
// velto_module_group in cmake/Velto.cmake) are compiled into the module's
// library under the module's name; this declares the two functions for the
// player's composition and for the module's tests:
//     VELTO_MODULE_INTERNAL_CALLS(VeltoImageConversion)
//     velto_module_calls_VeltoImageConversion::RegisterAllNativeCalls();
#define VELTO_MODULE_INTERNAL_CALLS(Module)                                                                                                \
    namespace velto_module_calls_##Module                                                                                                  \
    {                                                                                                                                      \
    const InternalCallManifestEntry* GetInternalCallManifest(size_t& count);                                                               \
    void RegisterAllNativeCalls();                                                                                                         \
    }
