#pragma once

#include <pthread.h>

// The calling thread's identity and the engine's one main-thread record. The
// record lives with the log, the lowest layer, because every log record says
// whether it was written on the main thread; Runtime/Threads/CurrentThread.h
// adds the main-thread checks on top of it.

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
