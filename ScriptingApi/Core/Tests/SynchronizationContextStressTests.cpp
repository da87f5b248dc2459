/*
 * Puts the synchronization context under load from several threads at once. Workers mix blocking
 * sends with posts while the main thread keeps running passes, and a locked log collects what ran
 * so that count and order can be checked per worker. The binary's global test environment starts
 * the managed runtime before the tests and shuts it down after them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/Environment.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Thread.h"
#include "ScriptingApi/Core/VeltoSynchronizationContext.h"

namespace
{
using managed::Ref;
using managed::SendOrPostCallback;
using VeltoEngine::VeltoSynchronizationContext;

class StressRuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { managed::InitializeRuntime(); }
    void TearDown() override { managed::ShutdownRuntime(); }
};
::testing::Environment* const s_StressEnvironment = ::testing::AddGlobalTestEnvironment(new StressRuntimeEnvironment);

constexpr int kThreads = 4;
constexpr int kItemsPerThread = 300;

struct RunLog
{
    std::mutex lock;
    // There is one list per worker, created up front, so Add can index by thread number; the lock
    // guards the appends.
    std::vector<std::vector<int>> byThread = std::vector<std::vector<int>>(kThreads);

    void Add(int thread, int item)
    {
        std::lock_guard<std::mutex> guard(lock);
        byThread[thread].push_back(item);
    }
};

// Four threads post and send while the main thread runs passes: every item
// runs once, each thread's items in the order given, and every sender returns.
TEST(SynchronizationContextStress, PostsAndSendsFromFourThreadsDuringPasses)
{
    // The context is given the ID of the thread that creates it, which is also the one that runs
    // the passes below.
    Ref<VeltoSynchronizationContext> context = managed::New<VeltoSynchronizationContext>(managed::Environment::GetCurrentManagedThreadId());
    RunLog log;
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int thread = 0; thread < kThreads; ++thread)
    {
        workers.emplace_back(
            [&, thread]
            {
                managed::ThreadAttachScope attach;
                for (int item = 0; item < kItemsPerThread; ++item)
                {
                    RunLog* target = &log;
                    Ref<SendOrPostCallback> work =
                        SendOrPostCallback::Create([target, thread, item](managed::Object*) { target->Add(thread, item); });
                    // Each worker sends every third item, 100 of its 300, and posts the rest.
                    // Workers 0 and 3 send items 0, 3, 6 and so on, worker 1 sends 1, 4, 7.
                    if (item % 3 == thread % 3)
                        context->Send(work.Get(), nullptr);
                    else
                        context->Post(work.Get(), nullptr);
                }
                ++finished;
            });
    }
    // A sending worker is blocked until a pass runs its item. Joining the workers before this loop
    // has ended could therefore wait forever.
    while (finished.load() < kThreads || context->HasPendingWork())
    {
        context->Exec();
        std::this_thread::yield();
    }
    for (std::thread& worker : workers)
        worker.join();
    context->Exec();
    for (int thread = 0; thread < kThreads; ++thread)
    {
        ASSERT_EQ(static_cast<size_t>(kItemsPerThread), log.byThread[thread].size()) << thread;
        for (int item = 0; item < kItemsPerThread; ++item)
            EXPECT_EQ(item, log.byThread[thread][item]) << thread;
    }
}
} // namespace
