/*
 * Implements a manual-reset event on a standard mutex, condition variable and flag. Set, Reset and
 * WaitOne reach that native state through GetState, which turns them away once the object is
 * disposed. The flag is read and written under the state's lock, and a waiter sleeps on the
 * condition variable until it sees the flag set.
 */
#include "Host/ManagedRuntime/ClassLibrary/ManualResetEvent.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/Allocator/Memory.h"

namespace managed
{
struct ManualResetEvent::NativeState
{
    std::mutex lock;
    // Always waited on with a check of `set`, so a spurious wake-up does not end a wait.
    std::condition_variable signaled;
    bool set = false;
};

void ManualResetEvent::Describe(ClassBuilder<ManualResetEvent>& d)
{
    d.Name("System.Threading", "ManualResetEvent", kCorlibFileName).Flags(kTypeSealed).Implements<IDisposable>();
    d.NativeField("m_State", &ManualResetEvent::m_State, kFieldPrivate);
    d.Field("m_Disposed", &ManualResetEvent::m_Disposed, kFieldPrivate);
    d.Method<&ManualResetEvent::Set>("Set");
    d.Method<&ManualResetEvent::Reset>("Reset");
    // WaitOne is overloaded, so the signature is spelled out here and below to pick which one is
    // registered.
    d.Method<bool(), &ManualResetEvent::WaitOne>("WaitOne", kMethodPublic | kMethodVirtual);
    d.Method<bool(int32_t), &ManualResetEvent::WaitOne>("WaitOne", kMethodPublic | kMethodVirtual)
        .Params({"millisecondsTimeout"});
    d.Method<&ManualResetEvent::Dispose>("Dispose", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(ManualResetEvent)

ManualResetEvent::ManualResetEvent(bool initialState)
{
    m_State = new (VELTO_MALLOC(kMemMono, sizeof(NativeState))) NativeState;
    m_State->set = initialState;
}

ManualResetEvent::~ManualResetEvent()
{
    // The state was built by placement new in memory from VELTO_MALLOC, so it is destroyed by hand
    // before that memory is freed.
    m_State->~NativeState();
    VELTO_FREE(kMemMono, m_State);
}

ManualResetEvent::NativeState& ManualResetEvent::GetState()
{
    // The native state stays until the object goes, so a thread still
    // waiting when another disposes the event is never left with freed memory.
    if (m_Disposed)
        RaiseObjectDisposedException("ManualResetEvent");
    return *m_State;
}

bool ManualResetEvent::Set()
{
    NativeState& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.set = true;
    // Wakes all waiters, since the flag stays set and lets every one of them through until Reset.
    state.signaled.notify_all();
    return true;
}

bool ManualResetEvent::Reset()
{
    NativeState& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.set = false;
    return true;
}

bool ManualResetEvent::WaitOne(int32_t millisecondsTimeout)
{
    if (millisecondsTimeout < -1)
        RaiseArgumentOutOfRangeException("millisecondsTimeout",
                                         "Number must be either non-negative and less than or equal to Int32.MaxValue or -1.");
    NativeState& state = GetState();
    // Holds a reference for the whole wait, as the destructor frees the state this thread sleeps
    // on. Locals go in reverse order: the lock is released first, then the native scope ends, and
    // the reference is dropped last.
    const Ref<ManualResetEvent> keepAlive(this);
    NativeCodeScope native;
    std::unique_lock<std::mutex> guard(state.lock);
    const auto isSet = [&state] { return state.set; };
    if (millisecondsTimeout == -1)
    {
        // Returns at once when the flag is already set; otherwise the lock is given up while
        // sleeping, so Set can take it.
        state.signaled.wait(guard, isSet);
        return true;
    }
    // With a timeout of 0 this only reports the present state of the flag.
    return state.signaled.wait_for(guard, std::chrono::milliseconds(millisecondsTimeout), isSet);
}

void ManualResetEvent::Dispose()
{
    m_Disposed = true;
}
} // namespace managed
