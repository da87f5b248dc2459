/*
 * Stresses the script message queue from several threads at once. Worker threads only queue, and
 * the main thread alone delivers, so the scripts' event list is checked after the workers have
 * been joined. The atomic counter tells the delivery loop when no worker can queue any more.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Mono/ScriptComponent/ScriptMessageQueue.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentTestSupport.h"

namespace
{
class ScriptMessageQueueStressTest : public sctest::ScriptComponentTest
{
};

// Four threads queue while the main thread delivers frame after frame: every
// message arrives once, and each thread's messages in the order it queued them.
TEST_F(ScriptMessageQueueStressTest, FourThreadsArriveInTheirOwnOrderOnTheMainThread)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 400;
    ClearQueuedScriptMessages();
    GameObject* target = MakeGameObject("Helper");
    AddScript(*target, sctest::CoroutineScript::StaticClass());
    sctest::Events().clear();

    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t, &running]
            {
                // The result is not checked here; a refused message shows up as a short event
                // count below.
                for (int n = 0; n < kPerThread; ++n)
                    QueueScriptMessage("Helper", "TakeString", (std::to_string(t) + ":" + std::to_string(n)).c_str());
                running.fetch_sub(1);
            });
    while (running.load() > 0)
        DeliverQueuedScriptMessages();
    for (std::thread& thread : threads)
        thread.join();
    // A worker can queue its last message after the loop's final delivery began and before the
    // loop reads zero, so one more pass is needed.
    DeliverQueuedScriptMessages();

    const std::vector<std::string>& events = sctest::Events();
    ASSERT_EQ(events.size(), static_cast<size_t>(kThreads * kPerThread));
    // The number expected next from each thread. "Helper.TakeString 2:17" passes only when 2:0 to
    // 2:16 came before it, whatever the other threads' messages in between.
    int next[kThreads] = {};
    const std::string prefix = "Helper.TakeString ";
    for (const std::string& event : events)
    {
        ASSERT_EQ(event.compare(0, prefix.size(), prefix), 0) << event;
        const std::string text = event.substr(prefix.size());
        const int thread = std::stoi(text.substr(0, text.find(':')));
        const int number = std::stoi(text.substr(text.find(':') + 1));
        ASSERT_EQ(number, next[thread]) << "thread " << thread;
        ++next[thread];
    }
}
} // namespace
