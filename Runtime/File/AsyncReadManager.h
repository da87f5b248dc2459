#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/File/File.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// Reads byte ranges of files on the thread "AsyncReadManager", or at once on
// the caller's thread. Callers own their commands, which must stay alive until
// the read has completed.

// Status values of a command.
enum AsyncReadStatus : int32_t
{
    kAsyncReadDone = 0,
    kAsyncReadQueued = 1, // queued or being read
    kAsyncReadFailed = 2,
    kAsyncReadNew = 3, // never queued
};

struct AsyncReadRange
{
    void* buffer;
    uint64_t offset;
    uint64_t size;
};

struct AsyncReadCommand
{
    // Runs on the reading thread with no manager lock held.
    using Callback = void (*)(AsyncReadCommand& command, int32_t status);

    core::string path;
    // The single range, read when rangeCount is 0.
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    // Stored when the command completes without a callback; read by the owner
    // while the reading thread may write it.
    std::atomic<int32_t> status{kAsyncReadNew};
    // Non-zero: the read is skipped and reported failed (background reads only).
    std::atomic<int32_t> cancel{0};
    AsyncReadRange* ranges = nullptr;
    uint32_t rangeCount = 0;
    void* userData = nullptr;
    Callback callback = nullptr;
    // Non-zero: served before every normal command (background reads only).
    int32_t priority = 0;
};

// Ten open files reused by least-recent use, so that many reads of one file
// do not reopen it each time.
class OpenFileCache
{
public:
    static constexpr int kSlotCount = 10;

    explicit OpenFileCache(MemLabelId label);
    ~OpenFileCache() { CloseAll(); }
    OpenFileCache(const OpenFileCache&) = delete;
    OpenFileCache& operator=(const OpenFileCache&) = delete;

    // The open file for the path, opening it in the least recently used slot
    // when no slot holds it; null (logged "Could not open file %s for read")
    // when it cannot be opened.
    File* Open(const char* path);
    void Close(const char* path);
    void CloseAll();
    // The slot holding the path, or -1.
    int FindSlot(const char* path) const;

private:
    void CloseSlot(int slot);

    File m_Files[kSlotCount];
    core::string m_Paths[kSlotCount];
    uint32_t m_Stamps[kSlotCount] = {};
    uint32_t m_Counter = 0;
};

class AsyncReadManager
{
public:
    // Starts the reading thread.
    AsyncReadManager();
    // Completes every pending command, stops the thread and closes all files.
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    // Queues a background read; the status becomes 1.
    void Request(AsyncReadCommand& command);
    // Reads the single range now on the calling thread (all synchronous reads
    // are serialised); the range list, cancel flag and priority are ignored.
    void SyncRequest(AsyncReadCommand& command);
    // Closes any handle either cache keeps open for the path.
    void CloseFile(const char* path);

    // Test access to the caches.
    OpenFileCache& GetBackgroundFileCache() { return m_BackgroundCache; }
    OpenFileCache& GetSyncFileCache() { return m_SyncCache; }

private:
    static void* ThreadEntry(void* userData);
    void ThreadLoop();
    bool ProcessOneCommand(dynamic_array<AsyncReadCommand*>& normal, dynamic_array<AsyncReadCommand*>& priority);
    int32_t ReadCommand(AsyncReadCommand& command);
    static void Complete(AsyncReadCommand& command, int32_t status);

    dynamic_array<AsyncReadCommand*> m_Pending;
    Mutex m_QueueMutex;
    Thread m_Thread;
    bool m_Running = false;
    Semaphore m_WakeUp;
    OpenFileCache m_BackgroundCache;
    Mutex m_BackgroundCacheMutex;
    OpenFileCache m_SyncCache;
    Mutex m_SyncCacheMutex;
};

// The single instance, made at engine start-up and destroyed at shut-down.
void InitializeAsyncReadManager();
void CleanupAsyncReadManager();
// Null outside that span.
AsyncReadManager* GetAsyncReadManagerPtr();

// A byte range inside a file that streamed data refers to ("m_Resource").
struct StreamedResource
{
    core::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    static const char* GetTypeString() { return "StreamedResource"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source");
        transfer.Align();
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
    }

    bool operator==(const StreamedResource& other) const
    {
        return m_Source == other.m_Source && m_Offset == other.m_Offset && m_Size == other.m_Size;
    }
};
