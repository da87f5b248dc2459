#pragma once

#include <cstdint>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/MainThread.h"

// The calling thread's identity and the main-thread record (kept by the log,
// see MainThread.h), with the checks of main-thread-only operations.

// Main-thread-only operations start with this check. Off the main thread it
// logs "Function <function> may only be called from main thread!" with the
// given mode (an error by default; add kLogModeFatal to stop the process) and
// answers false.
bool CheckMainThread(const char* function, uint32_t logMode = kLogModeError);

// Names the calling function by its full signature.
#define VELTO_CHECK_MAIN_THREAD() CheckMainThread(__PRETTY_FUNCTION__)
