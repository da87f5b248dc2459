/*
 * Serves file reads through two separate caches of open files, one for the background thread and
 * one for synchronous callers, each with its own mutex. Request puts a command in the pending list
 * and signals the thread, which sorts it into a normal or priority queue, reads it and completes
 * it. SyncRequest skips the queues and reads on the caller's thread. Both paths end in Complete,
 * which reports through the command's callback or its status.
 */
#include "Runtime/File/AsyncReadManager.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
AsyncReadManager* g_AsyncReadManager = nullptr;
constexpr size_t kAsyncReadQueueReserve = 16;
} // namespace

OpenFileCache::OpenFileCache(MemLabelId label)
{
    for (core::string& path : m_Paths)
        path = core::string(label);
}

int OpenFileCache::FindSlot(const char* path) const
{
    // Stamp 0 marks an empty slot, whose leftover path must not match.
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (m_Stamps[slot] != 0 && m_Paths[slot] == path)
            return slot;
    return -1;
}

File* OpenFileCache::Open(const char* path)
{
    const uint32_t stamp = ++m_Counter;
    const int found = FindSlot(path);
    if (found >= 0)
    {
        m_Stamps[found] = stamp;
        return &m_Files[found];
    }
    // The lowest stamp loses its slot, and empty slots, stamped 0, go first. With stamps 5, 0, 3
    // in the first three slots and higher ones after them, the second slot is taken.
    int victim = 0;
    for (int slot = 1; slot < kSlotCount; ++slot)
        if (m_Stamps[slot] < m_Stamps[victim])
            victim = slot;
    if (m_Files[victim].IsOpen())
        m_Files[victim].Close();
    if (m_Files[victim].Open(path, kFileModeRead))
    {
        m_Stamps[victim] = stamp;
        m_Paths[victim].assign(path);
        return &m_Files[victim];
    }
    ErrorString(Format("Could not open file %s for read", path).c_str());
    // The previous file is already closed, so the slot must stop claiming its path; otherwise
    // FindSlot would lead to a closed file.
    m_Stamps[victim] = 0;
    m_Paths[victim].ReleaseStorage();
    return nullptr;
}

void OpenFileCache::CloseSlot(int slot)
{
    if (m_Files[slot].IsOpen())
        m_Files[slot].Close();
    m_Paths[slot].ReleaseStorage();
    m_Stamps[slot] = 0;
}

void OpenFileCache::Close(const char* path)
{
    const int slot = FindSlot(path);
    if (slot >= 0)
        CloseSlot(slot);
}

void OpenFileCache::CloseAll()
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        CloseSlot(slot);
}

AsyncReadManager::AsyncReadManager() : m_Pending(kMemFile), m_BackgroundCache(kMemFile), m_SyncCache(kMemFile)
{
    m_Pending.reserve(kAsyncReadQueueReserve);
    m_Thread.SetName("AsyncReadManager");
    // The thread may enter ThreadLoop at once, so the members it uses are ready before this call.
    m_Thread.Run(&ThreadEntry, this);
    m_Running = true;
}

AsyncReadManager::~AsyncReadManager()
{
    if (m_Running)
    {
        // Quit is set before the wake-up. The other way round, the thread could wake, find no quit
        // and sleep again, and WaitForExit would never return.
        m_Thread.SignalQuit();
        m_WakeUp.Signal();
        m_Thread.WaitForExit();
        m_Running = false;
    }
    {
        Mutex::AutoUnlock lock(m_SyncCacheMutex);
        m_SyncCache.CloseAll();
    }
    Mutex::AutoUnlock lock(m_BackgroundCacheMutex);
    m_BackgroundCache.CloseAll();
}

void AsyncReadManager::Request(AsyncReadCommand& command)
{
    {
        Mutex::AutoUnlock lock(m_QueueMutex);
        // Stored before the thread can pick the command up, so that it cannot overwrite the final
        // status.
        command.status.store(kAsyncReadQueued, std::memory_order_release);
        m_Pending.push_back(&command);
    }
    m_WakeUp.Signal();
}

void AsyncReadManager::Complete(AsyncReadCommand& command, int32_t status)
{
    // With a callback the status is left alone, and the callback decides what becomes of the
    // command. Either way the owner may free the command from here on, so nothing may touch it
    // afterwards. The release store lets an owner that loads the status with acquire see the
    // filled buffer.
    if (command.callback != nullptr)
        command.callback(command, status);
    else
        command.status.store(status, std::memory_order_release);
}

void AsyncReadManager::SyncRequest(AsyncReadCommand& command)
{
    Mutex::AutoUnlock lock(m_SyncCacheMutex);
    // A file that cannot be opened and a short read both end as failed.
    int32_t status = kAsyncReadFailed;
    if (File* file = m_SyncCache.Open(command.path.c_str()))
        status = file->Read(command.offset, command.buffer, command.size) == command.size ? kAsyncReadDone : kAsyncReadFailed;
    Complete(command, status);
}

void AsyncReadManager::CloseFile(const char* path)
{
    {
        // Taking the cache's mutex waits for a read in progress, so its file is not closed midway.
        // The two mutexes are held one after the other, never together.
        Mutex::AutoUnlock lock(m_BackgroundCacheMutex);
        m_BackgroundCache.Close(path);
    }
    Mutex::AutoUnlock lock(m_SyncCacheMutex);
    m_SyncCache.Close(path);
}

void* AsyncReadManager::ThreadEntry(void* userData)
{
    static_cast<AsyncReadManager*>(userData)->ThreadLoop();
    return nullptr;
}

void AsyncReadManager::ThreadLoop()
{
    // These queues belong to the thread alone and need no lock. They live outside the loop because
    // commands gathered in one pass may be served in a later one.
    dynamic_array<AsyncReadCommand*> normal(kMemFile);
    dynamic_array<AsyncReadCommand*> priority(kMemFile);
    normal.reserve(kAsyncReadQueueReserve);
    priority.reserve(kAsyncReadQueueReserve);
    while (!m_Thread.IsQuitSignaled())
    {
        m_WakeUp.WaitForSignal();
        // One wake-up drains everything, so a later signal may find no work; the first call then
        // returns false and the thread sleeps again.
        while (ProcessOneCommand(normal, priority))
        {
        }
    }
}

int32_t AsyncReadManager::ReadCommand(AsyncReadCommand& command)
{
    // Held across all reads, because the file pointer refers to a cache slot that CloseFile could
    // close.
    Mutex::AutoUnlock lock(m_BackgroundCacheMutex);
    File* file = m_BackgroundCache.Open(command.path.c_str());
    if (file == nullptr)
        return kAsyncReadFailed;
    if (command.rangeCount == 0)
        return file->Read(command.offset, command.buffer, command.size) == command.size ? kAsyncReadDone : kAsyncReadFailed;
    for (uint32_t i = 0; i < command.rangeCount; ++i)
    {
        const AsyncReadRange& range = command.ranges[i];
        // One short range fails the whole command, though earlier ranges have already filled their
        // buffers.
        if (file->Read(range.offset, range.buffer, range.size) != range.size)
            return kAsyncReadFailed;
    }
    return kAsyncReadDone;
}

bool AsyncReadManager::ProcessOneCommand(dynamic_array<AsyncReadCommand*>& normal, dynamic_array<AsyncReadCommand*>& priority)
{
    dynamic_array<AsyncReadCommand*> gathered(kMemTempAlloc);
    {
        // The lock covers only the copy, so callers can queue more while a read runs.
        Mutex::AutoUnlock lock(m_QueueMutex);
        gathered.assign(m_Pending.begin(), m_Pending.end());
        m_Pending.clear();
    }
    for (AsyncReadCommand* command : gathered)
        (command->priority != 0 ? priority : normal).push_back(command);

    // New commands are gathered before each read, so priority takes effect between reads. If A and
    // B are queued as normal and priority P arrives while A is read, the order is A, P, B.
    dynamic_array<AsyncReadCommand*>& queue = !priority.empty() ? priority : normal;
    if (queue.empty())
        return false;
    AsyncReadCommand& command = *queue.front();
    // The cancel flag is looked at once, just before the read; setting it later does not stop the
    // read.
    const int32_t status = command.cancel.load(std::memory_order_acquire) != 0 ? kAsyncReadFailed : ReadCommand(command);
    // Removed before completion, since the command may be gone once its owner has been told. The
    // reference names the command itself, not the queue entry, so it survives the erase.
    queue.erase(queue.begin());
    Complete(command, status);
    return true;
}

void InitializeAsyncReadManager()
{
    if (g_AsyncReadManager != nullptr)
        return;
    void* memory = AllocateMemory(sizeof(AsyncReadManager), 8, kMemFile, kAllocateOptionNone, __FILE__, __LINE__);
    g_AsyncReadManager = new (memory) AsyncReadManager();
}

void CleanupAsyncReadManager()
{
    AsyncReadManager* manager = g_AsyncReadManager;
    if (manager == nullptr)
        return;
    // The manager was built in place in kMemFile memory, so destroying it and freeing it are
    // separate steps, the latter with the same label.
    manager->~AsyncReadManager();
    FreeMemory(manager, kMemFile, __FILE__, __LINE__);
    g_AsyncReadManager = nullptr;
}

AsyncReadManager* GetAsyncReadManagerPtr()
{
    return g_AsyncReadManager;
}
