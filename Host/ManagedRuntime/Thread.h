#pragma once

#include "Host/ManagedRuntime/Ref.h"

namespace managed
{

// A thread other than the main thread attaches itself before it runs managed
// code; the main thread is attached by InitializeRuntime. Attaching twice,
// or detaching a thread that is not attached, does nothing.
void AttachThread();
void DetachThread();
bool IsThreadAttached();

// The world lock. Collections and live-object walks hold it; a thread that
// changes managed objects other threads can reach holds it meanwhile, so that
// a collection never sees half a change. Recursive.
class WorldLock
{
public:
    WorldLock();
    ~WorldLock();
    WorldLock(const WorldLock&) = delete;
    WorldLock& operator=(const WorldLock&) = delete;
};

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

} // namespace managed
