/*
 * Serves a file block by block from two buffers. LockCacheBlock looks for the block in the
 * entries, loads it through ReadBlock when neither holds it, and may then queue the following
 * block into the other entry. A queued read ends in two steps: the callback stores the status and
 * signals, and WaitForPendingRead later takes that signal on the reader's side. The entry fields
 * carry no lock, so one thread at a time may use an object.
 */
#include "Runtime/File/FileCacherRead.h"

#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"

FileCacherRead::FileCacherRead(MemLabelId label, const char* path, uint64_t blockSize, bool readAhead)
    : m_Label(label), m_BlockSize(blockSize), m_Path(label), m_ReadAhead(readAhead)
{
    m_Path = ResolvePathThroughFileSystem(path);
    m_FileSize = GetFileSizeAtPath(m_Path.c_str());
    for (CacheEntry& entry : m_Entries)
    {
        entry.data = static_cast<uint8_t*>(AllocateMemory(blockSize, 16, label, kAllocateOptionNone, __FILE__, __LINE__));
        entry.command.path = core::string(label);
    }
    m_DirectCommand.path = core::string(label);
}

FileCacherRead::~FileCacherRead()
{
    for (CacheEntry& entry : m_Entries)
    {
        // A read in flight still writes into entry.data and signals the entry's semaphore, so both
        // must outlive it.
        WaitForPendingRead(entry);
        FreeMemory(entry.data, m_Label, __FILE__, __LINE__);
    }
    if (AsyncReadManager* manager = GetAsyncReadManagerPtr())
        manager->CloseFile(m_Path.c_str());
}

const void* FileCacherRead::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

bool FileCacherRead::IsInFlight(const CacheEntry& entry)
{
    return entry.command.status.load(std::memory_order_acquire) == kAsyncReadQueued;
}

void FileCacherRead::OnBackgroundReadDone(AsyncReadCommand& command, int32_t status)
{
    // The status is stored before the signal, so a woken waiter finds the final result.
    command.status.store(status, std::memory_order_release);
    static_cast<CacheEntry*>(command.userData)->readDone.Signal();
}

bool FileCacherRead::WaitForPendingRead(CacheEntry& entry)
{
    // pending can still be true when IsInFlight is already false: the callback has stored the
    // status but its signal has not been taken. Taking one signal for each background read keeps a
    // leftover one from ending a later wait too early.
    if (!entry.pending)
        return true;
    entry.readDone.WaitForSignal();
    entry.pending = false;
    return entry.command.status.load(std::memory_order_acquire) == kAsyncReadDone;
}

bool FileCacherRead::ReadBlock(CacheEntry& entry, int32_t block, bool background)
{
    const uint64_t start = m_BlockSize * static_cast<uint64_t>(block);
    // Reading ahead from the last block ends here, before the entry is touched, so the block it
    // holds stays usable.
    if (start >= m_FileSize)
        return false;
    // The command and buffer are about to be reused, so an earlier background read must be
    // finished with them.
    WaitForPendingRead(entry);
    const uint64_t left = m_FileSize - start;
    AsyncReadCommand& command = entry.command;
    command.path = m_Path;
    command.buffer = entry.data;
    // The last block may be short: with 7,168-byte blocks and a 10,000-byte file, block 1 starts
    // at 7,168 and has 2,832 bytes.
    command.size = left < m_BlockSize ? left : m_BlockSize;
    command.offset = start;
    command.priority = 1;
    command.userData = &entry;
    command.callback = background ? &OnBackgroundReadDone : nullptr;
    entry.block = block;

    AsyncReadManager* manager = GetAsyncReadManagerPtr();
    if (manager == nullptr)
    {
        command.status.store(kAsyncReadFailed, std::memory_order_release);
        entry.pending = false;
        entry.block = -1;
        return false;
    }
    if (background)
    {
        entry.pending = true;
        manager->Request(command);
        return true;
    }
    entry.pending = false;
    manager->SyncRequest(command);
    return command.status.load(std::memory_order_acquire) == kAsyncReadDone;
}

bool FileCacherRead::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    if (block < 0 || m_BlockSize * static_cast<uint64_t>(block) >= m_FileSize)
    {
        // Nothing lies there; a cursor locks such a block only when it stands
        // exactly at the end of the data, and never reads from it.
        *begin = *end = m_Entries[0].data;
        return true;
    }

    CacheEntry* entry = nullptr;
    for (CacheEntry& candidate : m_Entries)
        if (candidate.block == block)
        {
            entry = &candidate;
            break;
        }
    bool ok = true;
    if (entry == nullptr)
    {
        // With read-ahead and nothing in flight, locking block 0 loads it into entry 1 and queues
        // block 1 into entry 0. Locking block 1 then finds entry 0, waits for it, and queues block
        // 2 into entry 1.
        entry = !IsInFlight(m_Entries[1]) ? &m_Entries[1] : &m_Entries[0];
        WaitForPendingRead(*entry);
        ok = ReadBlock(*entry, block, false);
    }
    else
    {
        ok = WaitForPendingRead(*entry);
    }

    const uint64_t start = m_BlockSize * static_cast<uint64_t>(block);
    const uint64_t left = m_FileSize - start;
    const uint64_t size = left < m_BlockSize ? left : m_BlockSize;
    if (!ok)
    {
        // The buffer must not show what an earlier block left in it.
        std::memset(entry->data, 0, size);
        // Forgetting the block makes the next lock read it again instead of finding the zeros.
        entry->block = -1;
    }
    entry->locked = 1;
    *begin = entry->data;
    *end = entry->data + size;

    if (m_ReadAhead)
    {
        CacheEntry& other = entry == &m_Entries[0] ? m_Entries[1] : m_Entries[0];
        if (!IsInFlight(other) && other.block != block + 1)
            ReadBlock(other, block + 1, true);
    }
    return ok;
}

void FileCacherRead::UnlockCacheBlock(int32_t block)
{
    for (CacheEntry& entry : m_Entries)
        if (entry.block == block && entry.locked == 1)
        {
            entry.locked = 0;
            return;
        }
}

bool FileCacherRead::DirectRead(void* destination, uint64_t position, uint64_t size)
{
    if (m_FileSize - position < size)
        ErrorString("m_FileSize - position < size");
    // A command of its own leaves both entries, and a background read in one of them, undisturbed.
    AsyncReadCommand& command = m_DirectCommand;
    command.path = m_Path;
    command.buffer = destination;
    command.size = size;
    command.offset = position;
    command.callback = nullptr;
    command.userData = nullptr;
    bool ok = false;
    if (AsyncReadManager* manager = GetAsyncReadManagerPtr())
    {
        manager->SyncRequest(command);
        ok = command.status.load(std::memory_order_acquire) == kAsyncReadDone;
    }
    if (!ok)
        std::memset(destination, 0, size);
    return ok;
}
