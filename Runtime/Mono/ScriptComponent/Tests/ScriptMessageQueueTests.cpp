/*
 * Checks the script message queue from one thread or with strictly ordered threads: messages are
 * queued by object name, nothing runs until the delivery, and the delivery empties the queue.
 * Results are read from the scripts' event list, the captured console text and the captured log.
 */
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptComponent/ScriptMessageQueue.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentTestSupport.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptMessageQueueTestSupport.h"

using sctest::Events;
using Strings = std::vector<std::string>;

namespace
{
class ScriptMessageQueueTest : public sctest::ScriptComponentTest
{
protected:
    void SetUp() override
    {
        sctest::ScriptComponentTest::SetUp();
        // The queue outlives a single test, so it is emptied on both sides of each one; the counts
        // below rely on starting from zero.
        ClearQueuedScriptMessages();
    }
    void TearDown() override
    {
        ClearQueuedScriptMessages();
        sctest::ScriptComponentTest::TearDown();
    }
};

TEST_F(ScriptMessageQueueTest, DeliversInOrderWithTheTextOnlyAtTheDelivery)
{
    GameObject* target = MakeGameObject("Picker Helper");
    AddScript(*target, sctest::CoroutineScript::StaticClass());
    Events().clear();
    QueueScriptMessage("Picker Helper", "TakeString", "first");
    std::thread other([] { QueueScriptMessage("Picker Helper", "TakeString", nullptr); });
    // Joining before the next call fixes the queue order across the two threads. The null text
    // arrives as an empty string, hence the trailing space in the second expected event.
    other.join();
    QueueScriptMessage("Picker Helper", "NoArguments", "ignored");
    EXPECT_TRUE(Events().empty()) << "nothing runs before the delivery";
    EXPECT_EQ(GetQueuedScriptMessageCount(), 3u);
    DeliverQueuedScriptMessages();
    EXPECT_EQ(Events(), (Strings{"Picker Helper.TakeString first", "Picker Helper.TakeString ", "Picker Helper.NoArguments"}));
    EXPECT_EQ(GetQueuedScriptMessageCount(), 0u);
}

TEST_F(ScriptMessageQueueTest, PrintsTheTwoTextsForAMissingObjectOrReceiver)
{
    GameObject* target = MakeGameObject("Helper");
    AddScript(*target, sctest::CoroutineScript::StaticClass());
    // An inactive object gets the same text as one that does not exist.
    MakeGameObject("Asleep", false);
    Events().clear();
    QueueScriptMessage("Nobody", "TakeString", "x");
    QueueScriptMessage("Asleep", "TakeString", "x");
    QueueScriptMessage("Helper", "Missing", "x");
    // Installed after the queuing, so the texts captured are those of the delivery.
    ConsoleCapture console;
    DeliverQueuedScriptMessages();
    EXPECT_EQ(console.Text(), "SendMessage: object Nobody not found!\n"
                              "SendMessage: object Asleep not found!\n"
                              "SendMessage: object Helper does not have receiver for function Missing!\n");
    EXPECT_TRUE(Events().empty());
}

TEST_F(ScriptMessageQueueTest, DropsPastTheBoundWithOneErrorUntilTheNextDelivery)
{
    LogCapture log;
    for (size_t i = 0; i < kScriptMessageQueueCapacity; ++i)
        ASSERT_TRUE(QueueScriptMessage("Nobody", "M", ""));
    // Both calls are refused and leave the count at the capacity, but together they log a single
    // error.
    EXPECT_FALSE(QueueScriptMessage("Nobody", "Dropped", ""));
    EXPECT_FALSE(QueueScriptMessage("Nobody", "Dropped", ""));
    EXPECT_EQ(GetQueuedScriptMessageCount(), kScriptMessageQueueCapacity);
    EXPECT_EQ(log.Count(kLogTypeError), 1u);
    {
        // No object is called "Nobody", so each queued message prints a line during this delivery.
        ConsoleCapture quiet;
        DeliverQueuedScriptMessages();
    }
    EXPECT_TRUE(QueueScriptMessage("Nobody", "M", "")) << "room again after the delivery";
}
} // namespace
