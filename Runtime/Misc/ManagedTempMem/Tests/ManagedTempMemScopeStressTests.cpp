/*
 * Six threads each open an outer and an inner scope 2000 times, write to a block from each
 * allocator and check that the outer block is unchanged. Failures on the threads go into one
 * atomic counter, which the main thread checks after joining them, along with the pool's counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Misc/ManagedTempMem/ManagedTempMemScope.h"

namespace
{
// Threads open nested scopes over and over and write through their
// allocators: an entry lent to two scopes at once would show as a torn
// pattern (and as a race under ThreadSanitizer).
TEST(ManagedTempMemScopeStress, ScopesOnSeveralThreadsNeverShareAnAllocator)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 2000;
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [t, &torn]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    ManagedTempMemScope outer;
                    auto* mine = static_cast<unsigned char*>(outer.GetAllocator().Allocate(64, 16, kMemTempAlloc));
                    // Each thread fills with its own value, 1 to 6, so a write by another thread
                    // shows up as a different byte.
                    std::memset(mine, t + 1, 64);
                    outer.RecordAllocation(mine);
                    {
                        ManagedTempMemScope inner;
                        if (&inner.GetAllocator() == &outer.GetAllocator() || ManagedTempMemScope::GetCurrent() != &inner)
                            torn.fetch_add(1);
                        void* scratch = inner.GetAllocator().Allocate(32, 16, kMemTempAlloc);
                        // 0xEE lies outside 1 to 6, so an inner write landing in the outer block
                        // is caught as well.
                        std::memset(scratch, 0xEE, 32);
                    }
                    for (int i = 0; i < 64; ++i)
                        if (mine[i] != t + 1)
                        {
                            torn.fetch_add(1);
                            break;
                        }
                }
                // Both scopes have closed by now, so the thread's chain must have unwound to null.
                if (ManagedTempMemScope::GetCurrent() != nullptr)
                    torn.fetch_add(1);
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(torn.load(), 0);
    // A thread has at most two scopes open at a time, so 12 entries are enough for the 24000
    // scopes opened.
    EXPECT_LE(ManagedTempMemScope::GetPoolEntryCount(), static_cast<size_t>(2 * kThreads)) << "entries are reused, not made per scope";
    // Comparable only after the joins, when no thread still holds an entry.
    EXPECT_EQ(ManagedTempMemScope::GetIdlePoolEntryCount(), ManagedTempMemScope::GetPoolEntryCount());
}
} // namespace
