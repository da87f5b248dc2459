#pragma once

#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/SafePoint.h"

namespace managed
{

// The thread rule. A thread touches managed objects (makes them, reads or
// writes their fields, copies, assigns or drops a Ref, calls their methods or
// Invoke) only while it is attached and outside every NativeCodeScope. The
// main thread is attached by InitializeRuntime; any other thread attaches
// with AttachThread or a ThreadAttachScope. Making and freeing GC handles is
// the one exception: any thread may do it, inside a native stretch too (it
// may touch objects for the length of the call); reading a handle's target
// answers a Ref, so it follows the rule.
//
// Why: collections and live-object walks stop the world. They wait until
// every attached thread is parked at a safe point (SafePoint.h: Ref copies
// and assignments, New, Invoke, the collections' loops) or is inside a
// NativeCodeScope, and keep them there while they look at the heap. So an
// attached thread either reaches safe points often or declares its native
// stretches: a thread that blocks (a lock, an event, a sleep, I/O, a join)
// outside a NativeCodeScope holds up every collection, which gives up after
// kStopTheWorldTimeoutMs with an error naming the thread. The runtime's own
// waits (Monitor, ManualResetEvent, Thread.Sleep, the world lock, a static
// constructor running on another thread) are native stretches already.
//
// Debug builds assert the rule at every safe point. Attaching twice, or
// detaching a thread that is not attached, does nothing.
void AttachThread();
void DetachThread();
bool IsThreadAttached();

inline constexpr int kStopTheWorldTimeoutMs = 5000;

// Attaches the calling thread for the life of the scope (and detaches it
// again only when the scope attached it).
class ThreadAttachScope
{
public:
    ThreadAttachScope();
    ~ThreadAttachScope();
    ThreadAttachScope(const ThreadAttachScope&) = delete;
    ThreadAttachScope& operator=(const ThreadAttachScope&) = delete;

private:
    bool m_Attached;
};

// A native stretch of an attached thread: inside it the thread touches no
// managed object (Refs it holds stay as they are), so a collection may run
// meanwhile; leaving it waits for a collection in progress to end. Nests.
// Does nothing on a thread that is not attached.
// The same stretch for callers that cannot hold a scope across the wait
// (a begin and an end hook): each EnterNativeCode is ended by one
// LeaveNativeCode on the same thread.
void EnterNativeCode();
void LeaveNativeCode();

class NativeCodeScope
{
public:
    NativeCodeScope();
    ~NativeCodeScope();
    NativeCodeScope(const NativeCodeScope&) = delete;
    NativeCodeScope& operator=(const NativeCodeScope&) = delete;
};

// The world lock. Collections and live-object walks hold it while they stop
// the world; a thread that holds it keeps them from starting. Waiting for it
// is a native stretch. Recursive.
class WorldLock
{
public:
    WorldLock();
    ~WorldLock();
    WorldLock(const WorldLock&) = delete;
    WorldLock& operator=(const WorldLock&) = delete;
};

} // namespace managed
