/*
 * Checks the managed monitor, interlocked operations and the collector's dealings with blocked
 * threads, using real std::threads. Threads that work with managed objects attach themselves to
 * the runtime for their lifetime through ThreadAttachScope. Results go back through captured
 * locals, which the main thread reads after joining, so the join provides the ordering. Since a
 * monitor can be entered again by its owner, whether it is held is probed from a second thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/ClassLibrary/ManualResetEvent.h"
#include "Host/ManagedRuntime/ClassLibrary/Monitor.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Host/ManagedRuntime/Thread.h"

namespace
{
using managed::Monitor;
using managed::New;
using managed::Object;
using managed::Ref;
using managedtest::CatchManaged;

class ThreadingTest : public managedtest::ManagedTest
{
protected:
    // The fixture is built anew for each test, so each one starts with its own lock object that
    // nobody holds.
    Ref<Object> m_Lock = New<Object>();
};

// Asks from a fresh thread because the owner's own TryEnter would succeed. A successful probe
// exits again on the same thread, so it leaves the monitor as it found it.
bool TryEnterOnOtherThread(Object* object)
{
    bool entered = false;
    std::thread other(
        [&]
        {
            managed::ThreadAttachScope attach;
            entered = Monitor::TryEnter(object);
            if (entered)
                Monitor::Exit(object);
        });
    other.join();
    return entered;
}

TEST_F(ThreadingTest, MonitorIsReentrantAndHeldUntilTheLastExit)
{
    Monitor::Enter(m_Lock.Get());
    EXPECT_TRUE(Monitor::TryEnter(m_Lock.Get()));
    bool lockTaken = false;
    // The third entry, after Enter and TryEnter, so three exits are needed. After two of them 3 -
    // 2 = 1 entry is left and other threads stay locked out.
    Monitor::Enter(m_Lock.Get(), lockTaken);
    EXPECT_TRUE(lockTaken);
    EXPECT_TRUE(Monitor::IsEntered(m_Lock.Get()));
    EXPECT_FALSE(TryEnterOnOtherThread(m_Lock.Get()));

    Monitor::Exit(m_Lock.Get());
    Monitor::Exit(m_Lock.Get());
    EXPECT_FALSE(TryEnterOnOtherThread(m_Lock.Get()));
    Monitor::Exit(m_Lock.Get());
    EXPECT_FALSE(Monitor::IsEntered(m_Lock.Get()));
    EXPECT_TRUE(TryEnterOnOtherThread(m_Lock.Get()));
    {
        // The scope enters here and exits at the closing brace, as the two probes around that
        // brace show.
        managed::MonitorScope scope(m_Lock.Get());
        EXPECT_FALSE(TryEnterOnOtherThread(m_Lock.Get()));
    }
    EXPECT_TRUE(TryEnterOnOtherThread(m_Lock.Get()));
}

TEST_F(ThreadingTest, MonitorExitWithoutHoldingRaises)
{
    const char* kUnheld = "System.Threading.SynchronizationLockException: Object synchronization method was called from an "
                          "unsynchronized block of code.";
    EXPECT_EQ(CatchManaged([&] { Monitor::Exit(m_Lock.Get()); }), kUnheld);

    Monitor::Enter(m_Lock.Get());
    std::string raisedElsewhere;
    std::thread other(
        [&]
        {
            managed::ThreadAttachScope attach;
            raisedElsewhere = CatchManaged([&] { Monitor::Exit(m_Lock.Get()); });
        });
    other.join();
    EXPECT_EQ(raisedElsewhere, kUnheld);
    // Succeeds because the refused Exit of the other thread left the monitor with its owner. The
    // next Exit fails again, the single entry being used up.
    Monitor::Exit(m_Lock.Get());
    EXPECT_EQ(CatchManaged([&] { Monitor::Exit(m_Lock.Get()); }), kUnheld);

    EXPECT_EQ(CatchManaged([] { Monitor::Enter(nullptr); }).rfind("System.ArgumentNullException", 0), 0u);
    EXPECT_EQ(CatchManaged([&] { Monitor::TryEnter(m_Lock.Get(), -2); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);
    // The flag has to be false on entry. With true the call raises before taking the lock, which
    // the last check confirms.
    bool taken = true;
    EXPECT_EQ(CatchManaged([&] { Monitor::Enter(m_Lock.Get(), taken); }).rfind("System.ArgumentException", 0), 0u);
    EXPECT_FALSE(Monitor::IsEntered(m_Lock.Get()));
}

TEST_F(ThreadingTest, MonitorSerializesThreads)
{
    int64_t counter = 0; // plain: only ever changed under the monitor
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                managed::ThreadAttachScope attach;
                for (int i = 0; i < 2000; ++i)
                {
                    managed::MonitorScope outer(m_Lock.Get());
                    // Entered a second time by the same thread on each pass. The inner scope ends
                    // first and must not free the monitor while the outer one stands.
                    managed::MonitorScope inner(m_Lock.Get());
                    ++counter;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads times 2000 passes; one lost update would leave less.
    EXPECT_EQ(counter, 8000);
}

TEST_F(ThreadingTest, CollectionsDoNotWaitForThreadsBlockedInTheRuntimesWaits)
{
    // Stays alive in this Ref until after the joins, which lets the worker use the raw pointer
    // below.
    Ref<managed::ManualResetEvent> signal = New<managed::ManualResetEvent>(false);
    managed::ManualResetEvent* event = signal.Get();
    std::atomic<int> waiting{0};
    std::mutex plain;
    // Both the plain mutex and the monitor are taken before any thread starts, so the threads are
    // bound to block on them.
    std::unique_lock<std::mutex> held(plain);
    Monitor::Enter(m_Lock.Get());
    std::vector<std::thread> threads;
    threads.emplace_back(
        [&]
        {
            managed::ThreadAttachScope attach;
            // Raised just before the wait, so a count of 3 means that each thread is attached and
            // at its wait or about to enter it.
            ++waiting;
            managed::MonitorScope scope(m_Lock.Get()); // waits for the main thread
        });
    threads.emplace_back(
        [&]
        {
            managed::ThreadAttachScope attach;
            ++waiting;
            event->WaitOne();
        });
    threads.emplace_back(
        [&]
        {
            managed::ThreadAttachScope attach;
            ++waiting;
            // A std::mutex is unknown to the runtime, so the thread marks itself as being in
            // native code for the wait. Being declared first, the scope ends after the guard has
            // released the mutex.
            managed::NativeCodeScope native;
            std::lock_guard<std::mutex> wait(plain);
        });
    while (waiting.load() < 3)
        std::this_thread::yield();

    const auto start = std::chrono::steady_clock::now();
    managed::CollectGarbage();
    // Must stay an EXPECT: leaving the test here would destroy threads that are still joinable,
    // which ends the process.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "the collection waited for a blocked thread";

    Monitor::Exit(m_Lock.Get());
    signal->Set();
    // Each blocked thread has to be released before the joins. Left to the end of the scope, this
    // lock would keep the third thread, and so the join, waiting forever.
    held.unlock();
    for (std::thread& thread : threads)
        thread.join();
}

// Increment, Decrement and Add answer the new value, Exchange and CompareExchange the old one. No
// fixture is needed, as the operations work on plain variables.
TEST(Interlocked, OperationsAnswerTheManagedValues)
{
    int32_t i = 5;
    EXPECT_EQ(managed::Interlocked::Increment(i), 6);
    EXPECT_EQ(managed::Interlocked::Decrement(i), 5);
    EXPECT_EQ(managed::Interlocked::Add(i, 10), 15);
    EXPECT_EQ(managed::Interlocked::Exchange(i, 3), 15);
    // The new value comes before the comparand: 3 is not 4, so i stays at 3. In the next call the
    // comparand matches and 9 is stored.
    EXPECT_EQ(managed::Interlocked::CompareExchange(i, 9, 4), 3);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(managed::Interlocked::CompareExchange(i, 9, 3), 3);
    EXPECT_EQ(i, 9);

    int32_t top = INT32_MAX;
    // Overflow wraps round to the smallest value instead of raising.
    EXPECT_EQ(managed::Interlocked::Increment(top), INT32_MIN);
    int64_t wide = -1;
    // The sum needs more than 32 bits, so a narrower addition would be noticed.
    EXPECT_EQ(managed::Interlocked::Add(wide, int64_t(1) << 40), (int64_t(1) << 40) - 1);
    double d = 1.5;
    EXPECT_EQ(managed::Interlocked::CompareExchange(d, 2.5, 1.5), 1.5);
    EXPECT_EQ(d, 2.5);

    int32_t shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int k = 0; k < 10000; ++k)
                    managed::Interlocked::Increment(shared);
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared, 40000);
}
} // namespace
