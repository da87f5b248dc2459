#pragma once

#include <cstdint>
#include <pthread.h>

#include "Runtime/Logging/LogAssert.h"

// The calling thread's identity and the main-thread record.

using ThreadId = pthread_t;
constexpr ThreadId kInvalidThreadId = 0;

ThreadId GetCurrentThreadID();

// The main thread is the thread that loads the engine (static initialisation,
// else the first thread to ask) until SetCurrentThreadAsMainThread names
// another; runtime set-up and InitializeEngine call it. Every main-thread check
// of the engine compares against this one record.
void SetCurrentThreadAsMainThread();
ThreadId GetMainThreadID();
bool CurrentThreadIsMainThread();

// Main-thread-only operations start with this check. Off the main thread it
// logs "Function <function> may only be called from main thread!" with the
// given mode (an error by default; add kLogModeFatal to stop the process) and
// answers false.
bool CheckMainThread(const char* function, uint32_t logMode = kLogModeError);

// Names the calling function by its full signature.
#define VELTO_CHECK_MAIN_THREAD() CheckMainThread(__PRETTY_FUNCTION__)
