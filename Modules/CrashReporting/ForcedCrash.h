#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// Crashing the player on purpose, to test crash reporting. The engine itself
// aborts this way after its instance-id remapper overflowed.
enum ForcedCrashType : int32_t
{
    // "Forcing a crash -- Intentionally Dereferencing NULL pointer\n" on the
    // console, then SIGSEGV.
    kForcedCrashAccessViolation = 0,
    // "Intentionally caused fatal error", logged as fatal.
    kForcedCrashFatalError = 1,
    kForcedCrashAbort = 2,
    // The run time's pure-virtual-call handler.
    kForcedCrashPureVirtualFunction = 3,
};

// Does not return for the four types above; any other value puts
// System.ArgumentException "Invalid crash type: %d" in the slot and returns.
void ForceCrash(int32_t crashType, ScriptingExceptionRef* exception);
