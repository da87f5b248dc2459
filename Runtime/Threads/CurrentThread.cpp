#include "Runtime/Threads/CurrentThread.h"

#include <atomic>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/StringFormat.h"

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
    if (main == kInvalidThreadId && s_MainThread.compare_exchange_strong(main, current))
        return true;
    return pthread_equal(main, current) != 0;
}

bool CheckMainThread(const char* function, uint32_t logMode)
{
    if (CurrentThreadIsMainThread())
        return true;
    const core::string message = Format("Function %s may only be called from main thread!", function ? function : "");
    EmitLog(message.c_str(), logMode, __FILE__, __LINE__);
    return false;
}
