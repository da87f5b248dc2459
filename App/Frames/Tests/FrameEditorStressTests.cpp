/*
 * Four threads each add 400 handlers to one static event and remove all but their first 25, while
 * the main thread runs ten collections. The survivors are then counted, invoked and removed. Each
 * call adds one to a shared counter, so the list's length and the number of calls can be checked
 * against the same total.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FramesKit.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Thread.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

// Subscriptions to the frame-changed event from several threads at once,
// while collections stop the world: none may be lost or left behind.

namespace
{
using Frames::FrameEditorA;
using managed::Ref;

std::atomic<int> s_Calls{0};

void EnsureRuntime()
{
    // A function-local static runs its initialiser once per process, so repeated calls don't start
    // the runtime again. The runtime comes up before any assembly is loaded.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(Frames::kFramesAssembly);
        return true;
    }();
    (void)ready;
}

// A handler of its own per thread and round: entries with different
// captures never compare equal.
Ref<FrameEditorA::FrameChangedHandler> HandlerFor(int thread, int round)
{
    // Rounds stay below 100000, so no two pairs share a key: thread 3, round 24 gives 300024. No
    // key is negative, so each call adds 1.
    const int key = thread * 100000 + round;
    return FrameEditorA::FrameChangedHandler::Create([key] { s_Calls.fetch_add(key >= 0 ? 1 : 0); });
}

TEST(FrameEditorStress, ConcurrentSubscriptionsAreNeitherLostNorLeftBehind)
{
    EnsureRuntime();
    constexpr int kThreads = 4;
    constexpr int kRounds = 400;
    constexpr int kKept = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t]
            {
                // The worker is attached for the whole loop, before it creates its first managed
                // object.
                managed::ThreadAttachScope attach;
                for (int round = 0; round < kRounds; ++round)
                {
                    Ref<FrameEditorA::FrameChangedHandler> handler = HandlerFor(t, round);
                    FrameEditorA::add_FrameChanged(handler.Get());
                    // Every thread keeps its first kKept handlers.
                    if (round >= kKept)
                        FrameEditorA::remove_FrameChanged(handler.Get());
                }
            });
    for (int c = 0; c < 10; ++c)
        managed::CollectGarbage();
    {
        // This thread blocks in join without running managed code. Marked as native, it doesn't
        // hold up a collection that a worker starts, which could otherwise leave both waiting.
        managed::NativeCodeScope native;
        for (std::thread& thread : threads)
            thread.join();
    }
    // 4 threads times 25 kept handlers leaves 100 entries.
    Ref<FrameEditorA::FrameChangedHandler> all = FrameEditorA::GetFrameChanged();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->GetInvocationCount(), kThreads * kKept);
    s_Calls = 0;
    all->Invoke();
    EXPECT_EQ(s_Calls.load(), kThreads * kKept);

    // The handlers are built anew from the same keys. Removal finds the old entries because equal
    // captures compare equal.
    for (int t = 0; t < kThreads; ++t)
        for (int round = 0; round < kKept; ++round)
            FrameEditorA::remove_FrameChanged(HandlerFor(t, round).Get());
    // Removing the last entry leaves the event null, not an empty list.
    EXPECT_FALSE(FrameEditorA::GetFrameChanged());
}
} // namespace
