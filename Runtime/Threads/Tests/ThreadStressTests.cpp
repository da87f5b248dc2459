/*
 * Starts real threads to check how Thread, the main-thread record, the thread registry, Mutex and
 * the semaphores behave while they run. Thread functions receive a user data pointer, record what
 * they see from inside the new thread, and the test reads it after the join or under a lock. Most
 * cases end their loops through the quit flag, so a flag that is never raised shows up as a hang
 * and not as a failed expectation. The main-thread record and the registry are shared by the whole
 * process, so cases that change the record put the test's own thread back before they end.
 */
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadRegistry.h"
#include "Runtime/Utilities/InitCleanup.h"

namespace
{
void* ReturnUserData(void* userData)
{
    return userData;
}

// Ends only once the quit flag of the Thread passed as user data is raised, so the tests can rely
// on the thread still running until they stop it.
void* SpinUntilQuit(void* userData)
{
    Thread& self = *static_cast<Thread*>(userData);
    while (!self.IsQuitSignaled())
        std::this_thread::yield();
    return nullptr;
}

TEST(ThreadStress, RunMarksRunningAndWaitForExitJoins)
{
    Thread thread;
    thread.Run(&SpinUntilQuit, &thread);
    EXPECT_TRUE(thread.IsRunning());
    // With true the call must raise the quit flag before it joins, because SpinUntilQuit would
    // otherwise never return. The flag stays raised after the join, while the thread id goes back
    // to kInvalidThreadId.
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.IsQuitSignaled());
    EXPECT_EQ(kInvalidThreadId, thread.GetThreadID());

    // A thread object runs again after it ended; Run lowers the quit flag.
    thread.Run(&SpinUntilQuit, &thread, 256 * 1024);
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
    // Here the flag is raised by hand, so WaitForExit(false) only has to wait for the end.
    thread.SignalQuit();
    thread.WaitForExit(false);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(ThreadStress, DestructorStopsARunningThread)
{
    // Lives outside the inner block so that it can still be read after the Thread has been
    // destroyed.
    std::atomic<bool> ended{false};
    {
        // The context outlives the thread, which reads it until it stops.
        struct Context
        {
            Thread* thread;
            std::atomic<bool>* ended;
        } context{nullptr, &ended};
        // Declared after context and so destroyed before it: the destructor stops the thread while
        // the data it reads still exists.
        Thread thread;
        context.thread = &thread;
        thread.Run(
            [](void* data) -> void*
            {
                Context& c = *static_cast<Context*>(data);
                while (!c.thread->IsQuitSignaled())
                    std::this_thread::yield();
                c.ended->store(true);
                return nullptr;
            },
            &context);
    }
    // Holds only if the destructor both raised the quit flag and waited, since the store comes
    // after the loop has ended.
    EXPECT_TRUE(ended.load());
}

TEST(ThreadStress, RunningTwiceIsRefused)
{
    LogCapture log;
    Thread thread;
    thread.Run(&SpinUntilQuit, &thread);
    // The refused call must leave the first thread untouched: it neither replaces the running
    // function nor loses the handle that the join below needs.
    thread.Run(&ReturnUserData, nullptr);
    thread.WaitForExit(true);
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Thread::Run: the thread is already running", messages[0]);
}

// Filled in by Observe on the new thread and read by the test after WaitForExit. The join orders
// the two, so plain fields are enough.
struct ThreadObservation
{
    Thread* thread = nullptr;
    char systemName[32] = {};
    ThreadId idSeenInside = kInvalidThreadId;
    size_t tempAllocatorSize = 0;
    std::string tempAllocatorName;
    int niceAtStart = 0;
    std::vector<std::string> registryNames;
    std::vector<ThreadId> registryIds;
    // Starts as true, so the test that expects false also fails when Observe never ran.
    bool isMainThread = true;
};

void* Observe(void* userData)
{
    ThreadObservation& seen = *static_cast<ThreadObservation*>(userData);
    // Asks the system for the name and not the Thread object, so a shortened name is seen in its
    // shortened form.
    pthread_getname_np(pthread_self(), seen.systemName, sizeof(seen.systemName));
    seen.idSeenInside = GetCurrentThreadID();
    const StackAllocator* allocator = GetMemoryManager().GetThreadTempAllocator();
    seen.tempAllocatorSize = allocator ? allocator->GetBufferSize() : 0;
    seen.tempAllocatorName = GetMemoryManager().GetAllocatorName(kMemTempAlloc);
    errno = 0;
    // On Linux the nice value belongs to each thread, and passing the thread's own id reads the
    // value of this thread alone.
    seen.niceAtStart = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    seen.isMainThread = CurrentThreadIsMainThread();
    return nullptr;
}

TEST(ThreadStress, NameAllocatorAndPriorityAreAppliedOnTheThread)
{
    ThreadObservation seen;
    Thread thread;
    // All settings are made before Run, and Observe must already find them in force when it
    // starts.
    thread.SetName("Background Job.Worker 15");
    thread.SetTempAllocatorSize(32 * 1024);
    thread.SetTempAllocatorName(kAllocatorNameTempBackgroundJob);
    thread.SetPriority(kLowestPriority);
    thread.Run(&Observe, &seen);
    // Taken before WaitForExit, which resets the id to kInvalidThreadId.
    const ThreadId id = thread.GetThreadID();
    thread.WaitForExit();

    EXPECT_STREQ("Background Job.Worker 15", thread.GetName());
    // The system name holds 15 bytes and a terminator, so the 24 characters become the first 7, a
    // tilde and the last 7. GetName still returns the full name.
    EXPECT_STREQ("Backgro~rker 15", seen.systemName);
    // The thread function is short and may be over before the id is read, so an invalid id is
    // accepted too; a valid one must match the id seen inside.
    EXPECT_TRUE(id == kInvalidThreadId || pthread_equal(id, seen.idSeenInside));
    EXPECT_EQ(32u * 1024u, seen.tempAllocatorSize);
    EXPECT_EQ("ALLOC_TEMP_BACKGROUND_JOB", seen.tempAllocatorName);
    EXPECT_EQ(19, seen.niceAtStart);
    EXPECT_FALSE(seen.isMainThread);
}

TEST(ThreadStress, DefaultThreadGetsA64KAllocatorAndNormalPriority)
{
    ThreadObservation seen;
    Thread thread;
    thread.SetName("Short");
    thread.Run(&Observe, &seen);
    thread.WaitForExit();
    EXPECT_STREQ("Short", seen.systemName);
    EXPECT_EQ(64u * 1024u, seen.tempAllocatorSize);
    EXPECT_EQ("ALLOC_TEMP_THREAD", seen.tempAllocatorName);
    // Level 2 keeps the nice value inherited from the creating thread.
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), seen.niceAtStart);
}

// Waits for the test to change its priority, then reports its nice value.
struct PriorityProbe
{
    // The two semaphores form a handshake: go lets the probe take one reading, done says that nice
    // holds it. The test therefore never reads a value left from the previous level.
    Semaphore go;
    Semaphore done;
    std::atomic<bool> quit{false};
    std::atomic<int> nice{0};
};

void* ReportNiceOnRequest(void* userData)
{
    PriorityProbe& probe = *static_cast<PriorityProbe*>(userData);
    for (;;)
    {
        probe.go.WaitForSignal();
        // Checked after every wake-up and before the reading, so the last go signal ends the
        // thread without a done signal.
        if (probe.quit.load())
            return nullptr;
        errno = 0;
        probe.nice.store(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
        probe.done.Signal();
    }
}

TEST(ThreadStress, SetPriorityAppliesToTheRunningThread)
{
    PriorityProbe probe;
    Thread thread;
    thread.Run(&ReportNiceOnRequest, &probe);

    struct Level
    {
        ThreadPriority priority;
        int nice;
    };
    // Without privilege a thread may only lower its priority, so the order
    // goes from the top down; the raised levels are checked only when allowed.
    const Level levels[] = {{kRealtimePriority, -20}, {kHighPriority, -10},       {kAboveNormalPriority, -5},
                            {kNormalPriority, 0},     {kBelowNormalPriority, 10}, {kLowestPriority, 19}};
    const bool privileged = geteuid() == 0;
    for (const Level& level : levels)
    {
        // Called from the test's thread while the probe is blocked on go, so the new level has to
        // reach another thread that is already running.
        thread.SetPriority(level.priority);
        // The stored level is expected even where the system refuses the matching nice value.
        EXPECT_EQ(level.priority, thread.GetPriority());
        probe.go.Signal();
        probe.done.WaitForSignal();
        // Raising the nice value to 10 or 19 needs no privilege, so those two levels are checked
        // for every user and the other four only for root.
        if (privileged || level.nice >= 10)
        {
            EXPECT_EQ(level.nice, probe.nice.load()) << "level " << level.priority;
        }
    }
    // Must be stored before go is signalled; otherwise the probe could wake, see false and go
    // round for another reading, and the join would wait forever.
    probe.quit.store(true);
    probe.go.Signal();
    thread.WaitForExit();
}

TEST(ThreadStress, MainThreadCheckLogsOffTheMainThread)
{
    ASSERT_TRUE(CurrentThreadIsMainThread());
    LogCapture log;
    EXPECT_TRUE(CheckMainThread("void Main()"));

    // Starts as true, so only a call that really answered false passes.
    bool answer = true;
    std::thread other([&] { answer = CheckMainThread("void SoundHandle::Instance::UpdateLoadState()"); });
    // Joined before the next thread starts, which fixes the order of the two messages.
    other.join();
    EXPECT_FALSE(answer);

    std::thread viaMacro([] { VELTO_CHECK_MAIN_THREAD(); });
    viaMacro.join();

    const std::vector<std::string> messages = log.Messages();
    // Two messages for three checks: the one made on the main thread logs nothing.
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ("Function void SoundHandle::Instance::UpdateLoadState() may only be called from main thread!", messages[0]);
    EXPECT_NE(std::string::npos, messages[1].find("may only be called from main thread!"));
    // Position 0 means the message begins with this word. The function name that follows is left
    // unchecked, because the macro runs inside a lambda.
    EXPECT_EQ(0u, messages[1].find("Function "));
}

TEST(ThreadStress, MainThreadRecordIsSharedWithTheLog)
{
    const ThreadId main = GetMainThreadID();
    ASSERT_TRUE(pthread_equal(main, GetCurrentThreadID()));
    LogCapture log;
    std::thread other(
        []
        {
            // Moves the record to a short-lived thread, so its message must be marked as coming
            // from the main thread and the next one, from the test's thread, must not.
            SetCurrentThreadAsMainThread();
            LogString("from the new main thread");
        });
    other.join();
    EXPECT_FALSE(CurrentThreadIsMainThread());
    LogString("from the old main thread");
    // Makes the test's thread the main thread again through the log's own function. That
    // CurrentThreadIsMainThread then answers true shows that both use one record.
    SetLogMainThread();
    EXPECT_TRUE(CurrentThreadIsMainThread());
    EXPECT_TRUE(pthread_equal(main, GetMainThreadID()));

    const std::vector<LogCapture::Entry> records = log.Records();
    ASSERT_EQ(2u, records.size());
    EXPECT_TRUE(records[0].isMainThread);
    EXPECT_FALSE(records[1].isMainThread);
}

// Runtime set-up runs its initialise pass on the thread that becomes the main
// thread, whichever thread loaded the engine.
TEST(ThreadStress, RuntimeInitialisePassRecordsItsThreadAsMain)
{
    ASSERT_TRUE(CurrentThreadIsMainThread());
    ThreadId setUpThread = kInvalidThreadId;
    bool mainDuringSetUp = false;
    bool registryDuringSetUp = false;
    std::thread setUp(
        [&]
        {
            setUpThread = GetCurrentThreadID();
            RunInitializeCallbacks();
            mainDuringSetUp = CurrentThreadIsMainThread();
            // Sampled between the two passes, while the registry made by the initialise pass is
            // still expected to exist.
            registryDuringSetUp = GetThreadRegistry() != nullptr;
            RunCleanupCallbacks();
        });
    setUp.join();
    EXPECT_TRUE(mainDuringSetUp);
    EXPECT_TRUE(registryDuringSetUp);
    EXPECT_TRUE(pthread_equal(setUpThread, GetMainThreadID()));
    EXPECT_FALSE(CurrentThreadIsMainThread());
    // The set-up thread is gone but is still recorded as main, so the record is given back for the
    // tests that follow.
    SetCurrentThreadAsMainThread();
}

struct ListenerLog
{
    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<ThreadId> ids;
    std::vector<ThreadId> calledOn;
};

// Pushes to the three lists under one lock, so equal indexes describe the same call. It can run on
// any thread that is being created.
void RecordThreadCreated(void* userData, const ThreadDescription& description)
{
    ListenerLog& log = *static_cast<ListenerLog*>(userData);
    std::lock_guard<std::mutex> lock(log.mutex);
    log.names.push_back(description.name);
    log.ids.push_back(description.threadId);
    log.calledOn.push_back(GetCurrentThreadID());
}

TEST(ThreadStress, RegistryListsThreadsAndCallsListeners)
{
    // Begins without a registry, whatever ran before, so that the early thread really starts
    // first.
    DestroyThreadRegistry();
    EXPECT_EQ(nullptr, GetThreadRegistry());

    // Started before the registry exists, still listed once it does.
    struct Early
    {
        Thread thread;
        std::atomic<bool> entered{false};
    } early;
    early.thread.SetName("A thread with a long engine name");
    early.thread.Run(
        [](void* data) -> void*
        {
            Early& self = *static_cast<Early*>(data);
            self.entered.store(true);
            while (!self.thread.IsQuitSignaled())
                std::this_thread::yield();
            return nullptr;
        },
        &early);
    while (!early.entered.load())
        std::this_thread::yield();

    CreateThreadRegistry();
    ThreadRegistry* registry = GetThreadRegistry();
    ASSERT_NE(nullptr, registry);

    ListenerLog log;
    // Adding a listener reports the threads that already exist, which is why the log is filled
    // right after this call.
    ASSERT_TRUE(registry->AddThreadCreatedListener(&RecordThreadCreated, &log));
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        // A lower bound, since the process may hold other threads besides the main and the early
        // one.
        ASSERT_LE(2u, log.names.size());
        EXPECT_EQ("Main Thread", log.names[0]);
        EXPECT_TRUE(pthread_equal(GetMainThreadID(), log.ids[0]));
        const auto found = std::find(log.names.begin(), log.names.end(), "A thread with a long engine name");
        ASSERT_NE(log.names.end(), found);
        EXPECT_TRUE(pthread_equal(early.thread.GetThreadID(), log.ids[found - log.names.begin()]));
        // Emptied so that the counts below cover only threads started from here on.
        log.names.clear();
        log.ids.clear();
        log.calledOn.clear();
    }

    ThreadObservation seen;
    Thread late;
    late.SetName("Late");
    late.Run(&Observe, &seen);
    late.WaitForExit();
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        ASSERT_EQ(1u, log.names.size());
        EXPECT_EQ("Late", log.names[0]);
        EXPECT_TRUE(pthread_equal(seen.idSeenInside, log.ids[0]));
        // The listener runs on the new thread itself and not on the one that called Run.
        EXPECT_TRUE(pthread_equal(seen.idSeenInside, log.calledOn[0]));
    }

    // The function and its user data together name the listener to remove.
    registry->RemoveThreadCreatedListener(&RecordThreadCreated, &log);
    Thread after;
    after.Run(&ReturnUserData, nullptr);
    after.WaitForExit();
    early.thread.WaitForExit(true);
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        // Still the one entry from Late: the thread started after the removal was not reported.
        EXPECT_EQ(1u, log.names.size());
    }

    // Ended threads leave the list.
    std::vector<std::string> listed;
    // The lambda captures nothing, so the list reaches it through the user data pointer.
    registry->ForEachThread(
        [](void* userData, const ThreadDescription& d) { static_cast<std::vector<std::string>*>(userData)->push_back(d.name); }, &listed);
    EXPECT_EQ(std::vector<std::string>{"Main Thread"}, listed);

    DestroyThreadRegistry();
    EXPECT_EQ(nullptr, GetThreadRegistry());
}

TEST(MutexStress, RecursiveLockAndTryLock)
{
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    // The owner may lock again, and a successful TryLock counts like a Lock, so the mutex is now
    // held three times.
    EXPECT_TRUE(mutex.TryLock());

    bool takenElsewhere = true;
    // Tried from another thread, because the owner would succeed.
    std::thread other([&] { takenElsewhere = mutex.TryLock(); });
    other.join();
    EXPECT_FALSE(takenElsewhere);

    mutex.Unlock();
    mutex.Unlock();
    // Two of three unlocks are done, and one remaining hold must still keep others out.
    std::thread stillHeld([&] { takenElsewhere = mutex.TryLock(); });
    stillHeld.join();
    EXPECT_FALSE(takenElsewhere);

    mutex.Unlock();
    std::thread released(
        [&]
        {
            takenElsewhere = mutex.TryLock();
            // Unlocked by the thread that took it, since a recursive lock belongs to its owner.
            if (takenElsewhere)
                mutex.Unlock();
        });
    released.join();
    EXPECT_TRUE(takenElsewhere);
}

TEST(MutexStress, AutoUnlockMakesIncrementsExclusive)
{
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer slows each access a good deal, so fewer rounds keep the run short.
    const int kIterations = 20000;
#else
    const int kIterations = 200000;
#endif
    Mutex mutex;
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kIterations; ++i)
                {
                    Mutex::AutoUnlock lock(mutex);
                    // A second guard in the same scope checks that nested guards release one level
                    // each; a level left over would block the other threads for good.
                    Mutex::AutoUnlock again(mutex);
                    // Deliberately not atomic: without exclusion, increments would be lost and the
                    // sum would fall short of 4 * 200000 = 800000.
                    ++counter;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(4 * kIterations, counter);
}

TEST(SemaphoreStress, EachSignalReleasesOneWait)
{
    Semaphore semaphore;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back(
            [&]
            {
                semaphore.WaitForSignal();
                released.fetch_add(1);
            });
    // Signal(2) and Signal() give three permits for three waiters. A lost permit would leave one
    // waiter blocked and its join hanging.
    semaphore.Signal(2);
    semaphore.Signal();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(3, released.load());

    // Signals sent before the wait are counted.
    semaphore.Signal();
    semaphore.WaitForSignal();
}

TEST(SemaphoreStress, ReleasedSemaphoreNoLongerBlocks)
{
    PlatformSemaphore semaphore;
    EXPECT_FALSE(semaphore.IsCreated());
    semaphore.Create();
    EXPECT_TRUE(semaphore.IsCreated());
    semaphore.Signal();
    semaphore.Reset();
    EXPECT_TRUE(semaphore.IsCreated());
    std::thread signaller([&] { semaphore.Signal(); });
    // Works in either order, because a signal sent before the wait is kept for it.
    semaphore.WaitForSignal();
    signaller.join();
    semaphore.Release();
    EXPECT_FALSE(semaphore.IsCreated());
    // No signal is pending here, so the call returns only because a released semaphore does not
    // block.
    semaphore.WaitForSignal();
    semaphore.Signal();
}
} // namespace
