/*
 * Stresses the lock-free update of the font's static event by adding and removing handlers from
 * several threads, then raises the event once and counts the calls. The runtime is started before
 * the tests and shut down after them by a global environment, and each worker attaches itself
 * before touching managed objects.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Thread.h"
#include "ScriptingApi/TextRendering/Font.h"

namespace
{
using managed::Ref;
using VeltoEngine::Font;

class FontEventStressEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { managed::InitializeRuntime(); }
    void TearDown() override { managed::ShutdownRuntime(); }
};
::testing::Environment* const s_FontEventStressEnvironment = ::testing::AddGlobalTestEnvironment(new FontEventStressEnvironment);

constexpr int kSubscriberThreads = 4;
constexpr int kHandlersPerThread = 200;

std::atomic<int> s_Calls{0};

// Four threads add handlers to the texture-rebuilt event at once and take
// every other one away again: no add or remove is lost, so one rebuild
// reaches exactly the handlers left.
TEST(FontEventStress, ConcurrentSubscribersNeverLoseOneAnother)
{
    std::vector<std::thread> workers;
    for (int thread = 0; thread < kSubscriberThreads; ++thread)
    {
        workers.emplace_back(
            []
            {
                // Declared before the handler list so that it is destroyed after it: the thread is
                // still attached while the references are released.
                managed::ThreadAttachScope attach;
                // Keeps the handlers so that the very same delegates can be passed to the remove
                // calls.
                std::vector<Ref<Font::TextureRebuiltHandler>> added;
                for (int i = 0; i < kHandlersPerThread; ++i)
                {
                    added.push_back(Font::TextureRebuiltHandler::Create([](Font*) { s_Calls.fetch_add(1); }));
                    Font::add_textureRebuilt(added.back().Get());
                }
                // Removes indices 0, 2, up to 198, so 100 of each thread's 200 handlers stay.
                for (int i = 0; i < kHandlersPerThread; i += 2)
                    Font::remove_textureRebuilt(added[i].Get());
            });
    }
    for (std::thread& worker : workers)
        worker.join();

    s_Calls = 0;
    // Null limits the call to the event, as there is no font whose own callback could run.
    Font::InvokeTextureRebuilt_Internal(nullptr);
    // 4 * 200 / 2 = 400 calls. A lost add would lower the count and a lost remove would raise it.
    EXPECT_EQ(s_Calls.load(), kSubscriberThreads * kHandlersPerThread / 2);
}
} // namespace
