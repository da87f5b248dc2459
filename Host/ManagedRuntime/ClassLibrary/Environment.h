#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/String.h"

namespace managed
{
// System.Environment: what managed code asks of the process.
class Environment final : public Object
{
    MANAGED_CLASS(Environment, Object)

public:
    // "\n".
    static Ref<String> GetNewLine();
    // The managed id of the calling thread: 1, 2, 3, ... in the order threads
    // first ask; it never changes for a thread and is never given to another.
    static int32_t GetCurrentManagedThreadId();

private:
    Environment() = default;
};

namespace delegate_detail
{
struct ThreadStartTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d)
    {
        d.Name("System.Threading", "ThreadStart", kCorlibFileName);
    }
};
} // namespace delegate_detail

// System.Threading.ThreadStart: what a started thread runs.
using ThreadStart = DelegateOf<delegate_detail::ThreadStartTag, void()>;

// System.Threading.Thread: a system thread running a ThreadStart, attached to
// the runtime while the delegate runs. An exception the delegate lets out
// ends the thread and goes to AppDomain's unhandled-exception handlers (an
// error names it when there are none). Dropping the last reference to a
// thread that was never joined leaves it running to its end.
class Thread final : public Object
{
    MANAGED_CLASS(Thread, Object)

public:
    // A null start raises System.ArgumentNullException.
    explicit Thread(ThreadStart* start);
    ~Thread() override;

    // Starts the thread; the system thread takes the name it has then (the
    // first 15 bytes of it, Runtime/Threads' rule). A second Start raises
    // System.InvalidOperationException; a thread the system cannot make,
    // System.OutOfMemoryException.
    void Start();
    // Waits for the thread to end (a native stretch); at once when it has
    // ended. Before Start, or on the thread itself, raises
    // System.InvalidOperationException.
    void Join();
    Ref<String> GetName() const { return m_Name; }
    void SetName(String* name) { m_Name = name; }

    // Blocks the calling thread; 0 only yields, -1 waits for ever, other
    // negative times raise System.ArgumentOutOfRangeException.
    static void Sleep(int32_t millisecondsTimeout);

private:
    struct NativeState;
    static void* Run(void* launch);

    Ref<ThreadStart> m_Start;
    Ref<String> m_Name;
    NativeState* m_State = nullptr;
};
} // namespace managed
