/*
 * Checks the parts of the thread code that need no running thread: the shortening of names for the
 * system, the defaults and stored settings of a Thread, and the return values of the atomic
 * helpers. Each case works on local objects alone, so the order of the tests does not matter.
 */
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Atomic.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Thread.h"

namespace
{
struct NameCase
{
    const char* name;
    const char* systemName;
};

// Names of up to 15 bytes pass unchanged. Longer ones keep up to 7 bytes from each end around a
// tilde, so numbered workers stay distinguishable.
TEST(SystemThreadName, ShortNamesPassLongNamesKeepBothEnds)
{
    const NameCase cases[] = {
        {"", ""},
        {"Job.Worker 0", "Job.Worker 0"},
        {"EnlightenWorker", "EnlightenWorker"},
        {"AsyncReadManager", "AsyncRe~Manager"},
        {"VeltoGfxDeviceWorker", "VeltoGf~eWorker"},
        {"Background Job.Worker 15", "Backgro~rker 15"},
        {"Background Job.Worker 3", "Backgro~orker 3"},
        // Eight two-byte characters: the cuts move to character boundaries.
        {"\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84", "\xC3\x84\xC3\x84\xC3\x84~\xC3\x84\xC3\x84\xC3\x84"},
    };
    for (const NameCase& c : cases)
    {
        char systemName[16];
        // Filled with a non-zero byte, so a missing terminator is not hidden by zeros already in
        // the buffer.
        memset(systemName, 'x', sizeof(systemName));
        MakeSystemThreadName(c.name, systemName);
        EXPECT_STREQ(c.systemName, systemName) << c.name;
        // Counts bytes and not characters: the two-byte case gives 6 + 1 + 6 = 13, since a seventh
        // byte would split a character on either side.
        EXPECT_LE(strlen(systemName), 15u);
    }
}

TEST(Thread, ConstructionDefaults)
{
    Thread thread;
    EXPECT_STREQ("", thread.GetName());
    EXPECT_EQ(kNormalPriority, thread.GetPriority());
    EXPECT_EQ(64u * 1024u, thread.GetTempAllocatorSize());
    EXPECT_STREQ("ALLOC_TEMP_THREAD", thread.GetTempAllocatorName());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
    EXPECT_EQ(kInvalidThreadId, thread.GetThreadID());
    // Not running: returns at once.
    thread.WaitForExit(false);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, PriorityIsStoredAndClamped)
{
    Thread thread;
    thread.SetPriority(kRealtimePriority);
    EXPECT_EQ(kRealtimePriority, thread.GetPriority());
    thread.SetPriority(kLowestPriority);
    EXPECT_EQ(kLowestPriority, thread.GetPriority());
    // Values outside the range go to the nearest end: 9 becomes kRealtimePriority and -3 becomes
    // kLowestPriority.
    thread.SetPriority(static_cast<ThreadPriority>(9));
    EXPECT_EQ(kRealtimePriority, thread.GetPriority());
    thread.SetPriority(static_cast<ThreadPriority>(-3));
    EXPECT_EQ(kLowestPriority, thread.GetPriority());
}

TEST(Thread, SignalQuitRaisesTheFlag)
{
    Thread thread;
    // The flag can be raised on a thread that was never run.
    thread.SignalQuit();
    EXPECT_TRUE(thread.IsQuitSignaled());
}

TEST(AtomicHelpers, AddAndExchangeAnswerTheDocumentedValues)
{
    std::atomic<int32_t> value{5};
    // Add, subtract, increment and decrement return the new value: 5 + 3 = 8, 8 - 2 = 6, then 7
    // and 6 again.
    EXPECT_EQ(8, AtomicAdd(value, 3));
    EXPECT_EQ(6, AtomicSub(value, 2));
    EXPECT_EQ(7, AtomicIncrement(value));
    EXPECT_EQ(6, AtomicDecrement(value));
    // Exchange differs and returns the old value, 6, while 42 is stored.
    EXPECT_EQ(6, AtomicExchange(value, 42));
    EXPECT_EQ(42, value.load());

    std::atomic<uint32_t> word{0xFFFFFFFFu};
    // Unsigned values wrap, so the largest one goes to 0.
    EXPECT_EQ(0u, AtomicIncrement(word));

    std::atomic<int64_t> wide{1};
    // The new value comes before the expected one. The variable holds 1 and not 2, so nothing is
    // stored; the same call with 1 succeeds.
    EXPECT_FALSE(AtomicCompareExchange(wide, 10, 2));
    EXPECT_EQ(1, wide.load());
    EXPECT_TRUE(AtomicCompareExchange(wide, 10, 1));
    EXPECT_EQ(10, wide.load());

    int target = 0;
    std::atomic<int*> pointer{nullptr};
    EXPECT_TRUE(AtomicCompareExchange(pointer, &target, nullptr));
    EXPECT_EQ(&target, AtomicExchange(pointer, nullptr));
}
} // namespace
