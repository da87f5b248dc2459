/*
 * Keeps the id of the main thread in one atomic, claimed by the first thread that asks unless it
 * was set explicitly before.
 */
#include "Runtime/Logging/MainThread.h"

#include <atomic>

namespace
{
constinit std::atomic<ThreadId> s_MainThread{kInvalidThreadId};

// Static initialisation runs on the thread that loads the engine.
[[maybe_unused]] const bool s_MainThreadRecorded = CurrentThreadIsMainThread();
} // namespace

ThreadId GetCurrentThreadID()
{
    return pthread_self();
}

void SetCurrentThreadAsMainThread()
{
    s_MainThread.store(GetCurrentThreadID());
}

ThreadId GetMainThreadID()
{
    return s_MainThread.load();
}

bool CurrentThreadIsMainThread()
{
    const ThreadId current = GetCurrentThreadID();
    ThreadId main = s_MainThread.load();
    // If another thread claims the record first, the failed exchange loads its id into main, so
    // the comparison below uses the winner.
    if (main == kInvalidThreadId && s_MainThread.compare_exchange_strong(main, current))
        return true;
    return pthread_equal(main, current) != 0;
}
