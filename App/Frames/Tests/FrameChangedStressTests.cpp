/*
 * Hammers the frame-changed event from four threads while the main thread collects garbage, then
 * raises the event once and compares tallies. Each thread adds its own handler 400 times and
 * removes it 340 times, so 60 copies per thread must remain.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FramesKit.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Host/ManagedRuntime/Thread.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

namespace
{
using Frames::FrameEditorB;
using managed::Ref;

constexpr int kHandlerThreads = 4;
constexpr int kHandlerAdds = 400;
constexpr int kHandlersKept = 60;
std::atomic<int> s_HandlerCalls[kHandlerThreads];

struct CountCall
{
    int thread;
    // Relaxed order is enough for a plain tally. The event is raised on the main thread after the
    // joins, and that same thread reads the result.
    void operator()() const { s_HandlerCalls[thread].fetch_add(1, std::memory_order_relaxed); }
};

// Handlers added and removed from several threads at once: every change
// lands, none is lost to another thread's exchange.
TEST(FrameChangedStress, AddsAndRemovesFromManyThreadsAllLand)
{
    managed::InitializeRuntime();
    managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
    managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
    managed::LoadAssembly(Frames::kFramesAssembly);
    // The event and the tallies outlive a test: a repetition starts with no
    // handler and no call.
    managed::GetStatics<Frames::FrameEditorBStatics>()->frameChanged = nullptr;
    for (std::atomic<int>& calls : s_HandlerCalls)
        calls = 0;

    std::vector<std::thread> threads;
    for (int t = 0; t < kHandlerThreads; ++t)
        threads.emplace_back(
            [t]
            {
                // A new native thread has to be attached before it creates or touches managed
                // objects, and the scope detaches it at the end.
                managed::ThreadAttachScope attach;
                // One handler object per thread, added over and over. Its index t picks the tally,
                // so a wrong count points to the thread whose change was lost.
                Ref<FrameEditorB::FrameChangedHandler> handler = FrameEditorB::FrameChangedHandler::Create(CountCall{t});
                for (int i = 0; i < kHandlerAdds; ++i)
                    FrameEditorB::add_FrameChanged(handler.Get());
                // Starting at 60 gives 400 - 60 = 340 removals, each taking away one copy.
                for (int i = kHandlersKept; i < kHandlerAdds; ++i)
                    FrameEditorB::remove_FrameChanged(handler.Get());
            });
    // The collections overlap the adds and removes, so the handlers must survive while the event
    // is being exchanged.
    for (int c = 0; c < 5; ++c)
        managed::CollectGarbage();
    {
        managed::NativeCodeScope native;
        for (std::thread& thread : threads)
            thread.join();
    }

    FrameEditorB::RaiseFrameChanged();
    // A lost add would leave fewer than 60 calls, a lost removal more.
    for (int t = 0; t < kHandlerThreads; ++t)
        EXPECT_EQ(s_HandlerCalls[t].load(), kHandlersKept) << "thread " << t;
}
} // namespace
