#pragma once

#include <cstddef>

// The internal-call registration list, generated from the checked-in manifest
// (Runtime/Export/InternalCallManifest.txt) by cmake/GenerateInternalCalls.cmake.
// RegisterAllNativeCalls runs it:
// one thunk per name that has a native function, in the manifest's order
// (classes ignoring case, then binding order). A name without a function is
// not registered, so a managed call to it raises System.MissingMethodException
// with its name, as for any name that is not listed.

struct InternalCallManifestEntry
{
    const char* name;
    // Hands the name and its native function to RegisterNativeCall; null
    // while the function is not built.
    void (*registerCall)();
};

// Every name of the manifest, in order.
const InternalCallManifestEntry* GetInternalCallManifest(size_t& count);

// Registers every internal call of the manifest that has a native function
// (RegisterNativeCall, Runtime/Scripting/NativeCallRegistration.h). Engine
// initialisation hands it to the script manager
// (ScriptManagerStartServices::registerNativeCalls), which runs it once, before the runtime
// starts.
void RegisterAllNativeCalls();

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
