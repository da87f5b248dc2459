#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Exception.h"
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
struct ParameterizedThreadStartTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d)
    {
        d.Name("System.Threading", "ParameterizedThreadStart", kCorlibFileName);
    }
};
} // namespace delegate_detail

// System.Threading.ThreadStart: what a started thread runs.
using ThreadStart = DelegateOf<delegate_detail::ThreadStartTag, void()>;
// System.Threading.ParameterizedThreadStart: what a thread started with an
// argument runs.
using ParameterizedThreadStart = DelegateOf<delegate_detail::ParameterizedThreadStartTag, void(Object*)>;

// System.Threading.ThreadInterruptedException: a waiting thread was
// interrupted (Thread::Interrupt).
class ThreadInterruptedException : public SystemException
{
    MANAGED_EXCEPTION_CLASS(ThreadInterruptedException, SystemException)
protected:
    core::string GetDefaultMessage() override;
};

// An interruption of the calling managed thread (Thread::Interrupt) that it
// has not seen yet: true once, and the request is cleared. Blocking waits of
// the class library poll it and raise ThreadInterruptedException. False on a
// thread that no Thread object started.
bool TakeThreadInterrupt();
[[noreturn]] void RaiseThreadInterruptedException();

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
    explicit Thread(ParameterizedThreadStart* start);
    ~Thread() override;

    // Starts the thread; the system thread takes the name it has then (the
    // first 15 bytes of it, Runtime/Threads' rule). A second Start raises
    // System.InvalidOperationException; a thread the system cannot make,
    // System.OutOfMemoryException.
    void Start();
    // Starts a thread made with a ParameterizedThreadStart, which receives
    // the argument; on a thread made with a ThreadStart raises
    // System.InvalidOperationException.
    void Start(Object* argument);
    // Started and its delegate has not returned.
    bool GetIsAlive() const;
    // Asks the thread to stop waiting: its next (or current) Sleep or
    // interruptible read raises ThreadInterruptedException. An interruption
    // before Start is seen once the thread waits.
    void Interrupt();
    // Waits for the thread to end (a native stretch); at once when it has
    // ended. Before Start, or on the thread itself, raises
    // System.InvalidOperationException.
    void Join();
    Ref<String> GetName() const { return m_Name; }
    void SetName(String* name) { m_Name = name; }

    // Blocks the calling thread; 0 only yields, -1 waits for ever, other
    // negative times raise System.ArgumentOutOfRangeException. An
    // interruption ends the wait with ThreadInterruptedException.
    static void Sleep(int32_t millisecondsTimeout);

private:
    struct NativeState;
    static void* Run(void* launch);
    void StartWith(Object* start, Object* argument);

    Ref<ThreadStart> m_Start;
    Ref<ParameterizedThreadStart> m_ParameterizedStart;
    Ref<String> m_Name;
    NativeState* m_State = nullptr;
};
} // namespace managed
