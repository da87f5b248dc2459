#include "Runtime/Threads/ReadWriteLock.h"

namespace
{
constexpr int kReaderShift = 0;
constexpr int kWaitingReaderShift = 21;
constexpr int kWriterShift = 42;
constexpr uint64_t kFieldMask21 = (uint64_t(1) << 21) - 1;

constexpr uint64_t kOneReader = uint64_t(1) << kReaderShift;
constexpr uint64_t kOneWaitingReader = uint64_t(1) << kWaitingReaderShift;
constexpr uint64_t kOneWriter = uint64_t(1) << kWriterShift;

uint32_t Readers(uint64_t state)
{
    return static_cast<uint32_t>((state >> kReaderShift) & kFieldMask21);
}

uint32_t WaitingReaders(uint64_t state)
{
    return static_cast<uint32_t>((state >> kWaitingReaderShift) & kFieldMask21);
}

uint32_t Writers(uint64_t state)
{
    return static_cast<uint32_t>(state >> kWriterShift);
}
} // namespace

void ReadWriteLock::ReadLock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    uint64_t next;
    do
    {
        next = old + (Writers(old) > 0 ? kOneWaitingReader : kOneReader);
    } while (!m_State.compare_exchange_weak(old, next, std::memory_order_acquire, std::memory_order_relaxed));
    // The writer that leaves makes this reader active before it signals.
    if (Writers(old) > 0)
        m_ReaderSemaphore.WaitForSignal();
}

void ReadWriteLock::ReadUnlock()
{
    // Acquire as well: the last reader out wakes the writer through the
    // semaphore, and must carry what the earlier readers released with it.
    const uint64_t old = m_State.fetch_sub(kOneReader, std::memory_order_acq_rel);
    if (Readers(old) == 1 && Writers(old) > 0)
        m_WriterSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    const uint64_t old = m_State.fetch_add(kOneWriter, std::memory_order_acquire);
    if (Readers(old) > 0 || Writers(old) > 0)
        m_WriterSemaphore.WaitForSignal();
}

void ReadWriteLock::WriteUnlock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    uint64_t next;
    uint32_t waking;
    do
    {
        // No reader is active while a writer holds the lock: the waiting
        // readers become the active ones.
        waking = WaitingReaders(old);
        next = old - kOneWriter - waking * kOneWaitingReader + waking * kOneReader;
    } while (!m_State.compare_exchange_weak(old, next, std::memory_order_release, std::memory_order_relaxed));
    if (waking > 0)
        m_ReaderSemaphore.Signal(static_cast<int>(waking));
    else if (Writers(old) > 1)
        m_WriterSemaphore.Signal();
}

uint32_t ReadWriteLock::GetReaderCount() const
{
    return Readers(m_State.load(std::memory_order_relaxed));
}

uint32_t ReadWriteLock::GetWaitingReaderCount() const
{
    return WaitingReaders(m_State.load(std::memory_order_relaxed));
}

uint32_t ReadWriteLock::GetWriterCount() const
{
    return Writers(m_State.load(std::memory_order_relaxed));
}
