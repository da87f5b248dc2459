#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Threads/Semaphore.h"

// Reader-writer lock on one 64-bit word: active readers in bits 0-20, waiting
// readers in bits 21-41, writers (the one holding it and those waiting) in
// bits 42-63. Many readers share it; a writer holds it alone. A reader that
// arrives while a writer holds or waits for the lock waits on the reader
// semaphore, so a waiting writer is never starved by new readers; a writer
// waits on the writer semaphore while readers or another writer are active.
// A writer leaving hands the lock to all readers waiting by then, else to the
// next writer. Not recursive.
class ReadWriteLock
{
public:
    ReadWriteLock() = default;
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // Snapshots of the word, for diagnostics and tests.
    uint32_t GetReaderCount() const;
    uint32_t GetWaitingReaderCount() const;
    uint32_t GetWriterCount() const;

private:
    std::atomic<uint64_t> m_State{0};
    Semaphore m_ReaderSemaphore;
    Semaphore m_WriterSemaphore;
};

class ReadLockScope
{
public:
    explicit ReadLockScope(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
    ~ReadLockScope() { m_Lock.ReadUnlock(); }
    ReadLockScope(const ReadLockScope&) = delete;
    ReadLockScope& operator=(const ReadLockScope&) = delete;

private:
    ReadWriteLock& m_Lock;
};

class WriteLockScope
{
public:
    explicit WriteLockScope(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
    ~WriteLockScope() { m_Lock.WriteUnlock(); }
    WriteLockScope(const WriteLockScope&) = delete;
    WriteLockScope& operator=(const WriteLockScope&) = delete;

private:
    ReadWriteLock& m_Lock;
};
