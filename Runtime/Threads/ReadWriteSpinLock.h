#pragma once

#include <atomic>
#include <cstdint>

// Reader-writer spin lock on one 64-bit word: the number of readers, or
// kWriterHoldsLock while a writer holds it. For short sections: waiting spins
// with the processor's pause hint and, after 100 tries, gives the processor
// away with sched_yield at each further try. Not recursive.
class ReadWriteSpinLock
{
public:
    static constexpr uint64_t kWriterHoldsLock = 0xFFFFFFF1u;

    ReadWriteSpinLock() = default;
    ReadWriteSpinLock(const ReadWriteSpinLock&) = delete;
    ReadWriteSpinLock& operator=(const ReadWriteSpinLock&) = delete;

    // Adds a reader unless a writer holds the lock.
    void ReadLock();
    void ReadUnlock() { m_Value.fetch_sub(1, std::memory_order_release); }
    // Exchanges 0 for kWriterHoldsLock.
    void WriteLock();
    void WriteUnlock() { m_Value.store(0, std::memory_order_release); }

    uint64_t GetValue() const { return m_Value.load(std::memory_order_relaxed); }

    class AutoReadLock
    {
    public:
        explicit AutoReadLock(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoReadLock() { m_Lock.ReadUnlock(); }
        AutoReadLock(const AutoReadLock&) = delete;
        AutoReadLock& operator=(const AutoReadLock&) = delete;

    private:
        ReadWriteSpinLock& m_Lock;
    };

    class AutoWriteLock
    {
    public:
        explicit AutoWriteLock(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWriteLock() { m_Lock.WriteUnlock(); }
        AutoWriteLock(const AutoWriteLock&) = delete;
        AutoWriteLock& operator=(const AutoWriteLock&) = delete;

    private:
        ReadWriteSpinLock& m_Lock;
    };

private:
    std::atomic<uint64_t> m_Value{0};
};
