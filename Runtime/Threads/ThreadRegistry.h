#pragma once

#include <cstdint>

#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/CallbackArray.h"

class Thread;

// What a thread-created listener learns of a thread. The texts are valid for
// the duration of the call.
struct ThreadDescription
{
    ThreadId threadId;
    const char* name;
};

typedef void (*ThreadCreatedCallback)(void* userData, const ThreadDescription& thread);

// The engine's list of its threads: the main thread ("Main Thread") and every
// engine Thread while it runs. It exists from the initialise pass of runtime
// set-up (or CreateThreadRegistry) to the clean-up pass; GetThreadRegistry is
// null outside that span. Engine threads are tracked all the time, so a
// registry created late still lists the threads started before it.
class ThreadRegistry
{
public:
    // The listener is called at once for every listed thread (on the calling
    // thread), then for each thread that starts, on that thread before its
    // entry function. Duplicates are not skipped; false when the list of
    // listeners is full (128, logged).
    bool AddThreadCreatedListener(ThreadCreatedCallback callback, void* userData);
    // Removes the first entry with this callback and user data.
    void RemoveThreadCreatedListener(ThreadCreatedCallback callback, void* userData);

    // Calls visit for every listed thread, the main thread first, under the
    // registry's lock (visit must not start or stop threads).
    void ForEachThread(void (*visit)(void* userData, const ThreadDescription& thread), void* userData) const;

    // Used by Thread while it starts and ends.
    static void ThreadStarted(Thread& thread);
    static void ThreadEnded(Thread& thread);

private:
    CallbackArray<void(const ThreadDescription&)> m_Listeners;
};

ThreadRegistry* GetThreadRegistry();
// Runtime set-up and tear-down call these through their initialise and
// clean-up passes; each is idempotent.
void CreateThreadRegistry();
void DestroyThreadRegistry();
