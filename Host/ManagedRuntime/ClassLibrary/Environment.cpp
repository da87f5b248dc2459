#include "Host/ManagedRuntime/ClassLibrary/Environment.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Thread.h"

namespace managed
{
void Environment::Describe(ClassBuilder<Environment>& d)
{
    d.Name("System", "Environment", kCorlibFileName).Flags(kTypeAbstract | kTypeSealed);
    d.Property<&Environment::GetNewLine>("NewLine");
    d.Property<&Environment::GetCurrentManagedThreadId>("CurrentManagedThreadId");
}
MANAGED_CLASS_DEFINE(Environment)

Ref<String> Environment::GetNewLine()
{
    return String::Create("\n");
}

int32_t Environment::GetCurrentManagedThreadId()
{
    static std::atomic<int32_t> s_LastId{0};
    static thread_local int32_t t_Id = 0;
    if (t_Id == 0)
        t_Id = s_LastId.fetch_add(1) + 1;
    return t_Id;
}

void Thread::Describe(ClassBuilder<Thread>& d)
{
    d.Name("System.Threading", "Thread", kCorlibFileName).Flags(kTypeSealed);
    d.Method<&Thread::Sleep>("Sleep", kMethodPublic | kMethodStatic).Params({"millisecondsTimeout"});
}
MANAGED_CLASS_DEFINE(Thread)

void Thread::Sleep(int32_t millisecondsTimeout)
{
    if (millisecondsTimeout < -1)
        RaiseArgumentOutOfRangeException("millisecondsTimeout",
                                         "Number must be either non-negative and less than or equal to Int32.MaxValue or -1.");
    NativeCodeScope native;
    if (millisecondsTimeout == 0)
    {
        std::this_thread::yield();
        return;
    }
    if (millisecondsTimeout == -1)
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    std::this_thread::sleep_for(std::chrono::milliseconds(millisecondsTimeout));
}
} // namespace managed
