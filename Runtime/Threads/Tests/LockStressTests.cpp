/*
 * Stresses a blocking read-write lock, a spinning read-write lock and a simple lock with several
 * threads. Two templates hold the checks common to both read-write locks: readers can be inside
 * together, and a writer is alone. The other tests fix an order of arrival by waiting on the
 * lock's own counters, then check who gets in first. Protected data is deliberately plain, so a
 * lock that fails to exclude or to order shows up as a wrong total or as a ThreadSanitizer report.
 */
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Threads/SimpleLock.h"

namespace
{
#if defined(__SANITIZE_THREAD__)
// Fewer rounds under ThreadSanitizer, where each access costs much more.
constexpr int kRounds = 5000;
#else
constexpr int kRounds = 50000;
#endif

// Waits for a state that a correct lock reaches; a broken one fails the test
// after a generous bound instead of hanging it.
bool EventuallyTrue(const std::function<bool()>& condition)
{
    // The steady clock is used because a change of the system time can't move this deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Every reader holds the lock until all of them are inside at once.
template <typename Lock, typename ReadScope> void ExpectReadersOverlap()
{
    constexpr int kReaders = 4;
    Lock lock;
    std::atomic<int> inside{0};
    std::atomic<int> overlapped{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back(
            [&]
            {
                ReadScope scope(lock);
                // Never lowered again, so a reader that leaves early can't keep a slower one from
                // seeing the full count.
                inside.fetch_add(1);
                // With a lock that lets in one reader at a time, the first would wait here alone
                // until the deadline, and overlapped would stay below four.
                if (EventuallyTrue([&] { return inside.load() == kReaders; }))
                    overlapped.fetch_add(1);
            });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(kReaders, overlapped.load());
}

// Writers change two fields that readers and writers check to be equal; any
// overlap of a writer with anyone shows as a counted violation (and as a data
// race under ThreadSanitizer).
template <typename Lock, typename ReadScope, typename WriteScope> void ExpectWritersExclusive()
{
    Lock lock;
    // Not atomic on purpose: only the lock protects these two fields.
    uint64_t first = 0;
    uint64_t second = 0;
    std::atomic<int> writersInside{0};
    std::atomic<int> readersInside{0};
    std::atomic<int> violations{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    WriteScope scope(lock);
                    // fetch_add returns the count before this writer, so anything but 0 means a
                    // second writer is inside.
                    if (writersInside.fetch_add(1) != 0 || readersInside.load() != 0)
                        violations.fetch_add(1);
                    ++first;
                    ++second;
                    // Must happen while the lock is still held; scope releases it at the end of
                    // this block, and the next writer would otherwise find a stale count.
                    writersInside.fetch_sub(1);
                }
            });
    for (int r = 0; r < 3; ++r)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    ReadScope scope(lock);
                    // Readers announce themselves before looking for writers, and writers do the
                    // same the other way round, so of two that overlap the later one sees the
                    // other.
                    readersInside.fetch_add(1);
                    if (writersInside.load() != 0 || first != second)
                        violations.fetch_add(1);
                    readersInside.fetch_sub(1);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, violations.load());
    // Two writers with 50000 rounds each give 100000; an increment lost to an overlap would leave
    // the sum short.
    EXPECT_EQ(2u * kRounds, first);
    EXPECT_EQ(first, second);
}

TEST(ReadWriteLockStress, ReadersOverlap)
{
    ExpectReadersOverlap<ReadWriteLock, ReadLockScope>();
}

TEST(ReadWriteLockStress, WritersAreExclusive)
{
    ExpectWritersExclusive<ReadWriteLock, ReadLockScope, WriteLockScope>();
}

// Plain (non-atomic) data read under the read side and written under the write
// side: ThreadSanitizer reports a race if a reader's leaving does not happen
// before the next writer's entry.
TEST(ReadWriteLockStress, WriterSeesEveryEarlierReaderLeave)
{
    ReadWriteLock lock;
    uint64_t shared = 0;
    std::atomic<uint64_t> observed{0};
    std::vector<std::thread> threads;
    for (int r = 0; r < 3; ++r)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds / 5; ++i)
            {
                ReadLockScope scope(lock);
                // Relaxed, so this atomic adds no ordering of its own that could hide a missing
                // one in the lock.
                observed.fetch_add(shared, std::memory_order_relaxed);
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds / 5; ++i)
        {
            WriteLockScope scope(lock);
            ++shared;
        }
    });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(static_cast<uint64_t>(kRounds / 5), shared);
}

TEST(ReadWriteLockStress, WaitingWriterBlocksNewReaders)
{
    ReadWriteLock lock;
    std::mutex orderMutex;
    std::vector<std::string> order;
    auto record = [&](const char* what)
    {
        std::lock_guard<std::mutex> guard(orderMutex);
        order.push_back(what);
    };

    // This read lock keeps the writer waiting until the test has both threads lined up.
    lock.ReadLock();
    std::thread writer(
        [&]
        {
            WriteLockScope scope(lock);
            record("writer");
        });
    // The writer is counted while it still waits. Only after this point is the reader started, so
    // the reader surely comes later.
    ASSERT_TRUE(EventuallyTrue([&] { return lock.GetWriterCount() == 1; }));

    std::thread lateReader(
        [&]
        {
            ReadLockScope scope(lock);
            record("late reader");
        });
    ASSERT_TRUE(EventuallyTrue([&] { return lock.GetWaitingReaderCount() == 1; }));
    // The late reader waits although only readers hold the lock.
    EXPECT_EQ(1u, lock.GetReaderCount());
    {
        // The list is shared with both threads, so even this look at it needs the mutex.
        std::lock_guard<std::mutex> guard(orderMutex);
        EXPECT_TRUE(order.empty());
    }

    // The last active reader leaves, and the lock must go to the waiting writer before the reader
    // that arrived after it.
    lock.ReadUnlock();
    writer.join();
    lateReader.join();
    EXPECT_EQ((std::vector<std::string>{"writer", "late reader"}), order);
    EXPECT_EQ(0u, lock.GetReaderCount());
    EXPECT_EQ(0u, lock.GetWaitingReaderCount());
    EXPECT_EQ(0u, lock.GetWriterCount());
}

TEST(ReadWriteLockStress, LeavingWriterLetsAllWaitingReadersIn)
{
    constexpr int kReaders = 3;
    ReadWriteLock lock;
    // Taken before any reader starts, so all three must queue up behind it.
    lock.WriteLock();
    std::atomic<int> inside{0};
    std::atomic<int> overlapped{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back(
            [&]
            {
                ReadLockScope scope(lock);
                inside.fetch_add(1);
                // Each reader stays until all three are inside, so a lock that woke them one after
                // another would run into the deadline.
                if (EventuallyTrue([&] { return inside.load() == kReaders; }))
                    overlapped.fetch_add(1);
            });
    ASSERT_TRUE(EventuallyTrue([&] { return lock.GetWaitingReaderCount() == kReaders; }));
    EXPECT_EQ(0, inside.load());
    // This single unlock has to let in all three waiting readers.
    lock.WriteUnlock();
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(kReaders, overlapped.load());
}

TEST(ReadWriteSpinLockStress, ReadersOverlap)
{
    ExpectReadersOverlap<ReadWriteSpinLock, ReadWriteSpinLock::AutoReadLock>();
}

TEST(ReadWriteSpinLockStress, WritersAreExclusive)
{
    ExpectWritersExclusive<ReadWriteSpinLock, ReadWriteSpinLock::AutoReadLock, ReadWriteSpinLock::AutoWriteLock>();
}

TEST(ReadWriteSpinLockStress, WordHoldsReaderCountOrWriterMark)
{
    ReadWriteSpinLock lock;
    lock.ReadLock();
    lock.ReadLock();
    // With readers inside, the word is simply their number.
    EXPECT_EQ(2u, lock.GetValue());

    std::atomic<bool> written{false};
    std::thread writer(
        [&]
        {
            ReadWriteSpinLock::AutoWriteLock scope(lock);
            // While a writer holds the lock the word has this fixed value instead of a count.
            EXPECT_EQ(0xFFFFFFF1u, lock.GetValue());
            written.store(true);
        });
    lock.ReadUnlock();
    // One of the two readers is still inside, so the writer can't have entered, however far its
    // thread has got.
    EXPECT_FALSE(written.load());
    lock.ReadUnlock();
    writer.join();
    EXPECT_TRUE(written.load());
    // Back to 0, with neither a reader nor a writer left.
    EXPECT_EQ(0u, lock.GetValue());
}

TEST(SimpleLockStress, IncrementsAreExclusive)
{
    SimpleLock lock;
    // A plain counter: two threads inside at once could both read the same value and lose an
    // increment, leaving the total under 4 * 50000 = 200000.
    uint64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    SimpleLock::AutoLock scope(lock);
                    ++counter;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(4u * kRounds, counter);
}
} // namespace
