#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Modules/VeltoAnalytics/AnalyticsClock.h"
#include "Modules/VeltoAnalytics/CloudJobWorker.h"
#include "Modules/VeltoAnalytics/DataDispatcher.h"
#include "Modules/VeltoAnalytics/DataProducer.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"

namespace
{
// Stands in for the dispatcher: records what the queue tells it (on the
// worker) and, when asked, keeps the containers handed over, as the
// dispatcher does with the one it sends from.
struct RecordingDispatcher : IDataProducerListener
{
    struct Ready
    {
        std::string name;
        std::string header;
        std::string group;
        std::vector<std::string> events;
    };

    void OnContainerPersisted(EventContainer& container) override { persisted.push_back(container.GetName().c_str()); }
    void OnContainerReady(EventContainer& container) override
    {
        Ready record{container.GetName().c_str(), container.GetSessionHeader().c_str(), container.GetGroup().c_str(), {}};
        for (const core::string& event : container.GetBlock().events)
            record.events.push_back(event.c_str());
        ready.push_back(record);
        if (keep)
        {
            container.SetKept(true);
            kept.push_back(&container);
        }
    }

    bool keep = false;
    std::vector<Ready> ready;
    std::vector<std::string> persisted;
    std::vector<EventContainer*> kept;
};

class DataProducerTest : public testing::Test
{
protected:
    DataProducerTest()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "analytics-queue-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_Root = pattern;
        m_Archive = m_Root + "/" + kArchivedEventsFolderName;
        std::filesystem::create_directories(m_Archive);
        AnalyticsClock::SetTestTime(5000000, 1700000000000ull);
        m_Worker.Create();
        m_Queue.SetListener(&m_Dispatcher);
    }
    ~DataProducerTest() override
    {
        // The queue's jobs end before the queue does.
        m_Worker.Shutdown();
        AnalyticsClock::UseSystemTime();
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }

    void Begin(int32_t eventsPerContainer, uint32_t flushInterval = 0, const char* header = "{\"h\":1}")
    {
        ASSERT_TRUE(m_Queue.Initialize(m_Archive.c_str(), &m_Worker));
        ASSERT_TRUE(m_Queue.Start(header, eventsPerContainer, flushInterval));
    }

    // Queues one event as the analytics object does, then lets its own
    // reference go.
    bool Queue(const char* json, uint32_t flags = 0, uint32_t kind = 0, const char* url = "", const char* name = "e")
    {
        QueuedEvent* event = new QueuedEvent();
        event->eventName = name;
        event->json = json;
        event->flags = flags;
        event->bodyKind = kind;
        event->groupUrl = url;
        const bool queued = m_Queue.QueueEvent(event);
        event->Release();
        return queued;
    }
    void Idle() { m_Worker.WaitForIdle(); }

    // What the dispatcher does once it is done with a kept container.
    static void ClearKeptJob(void* data)
    {
        RecordingDispatcher& dispatcher = *static_cast<RecordingDispatcher*>(data);
        for (EventContainer* container : dispatcher.kept)
            container->Clear();
        dispatcher.kept.clear();
    }

    const EventContainer* Current() const
    {
        const uint32_t index = m_Queue.GetCurrentContainerIndex();
        return index == DataProducer::kNoContainer ? nullptr : &m_Queue.GetContainer(index);
    }
    static std::vector<std::string> Events(const EventContainer& container)
    {
        std::vector<std::string> events;
        for (const core::string& event : container.GetBlock().events)
            events.push_back(event.c_str());
        return events;
    }
    std::string ReadFile(const std::string& name, const char* file) const
    {
        std::ifstream stream(m_Archive + "/" + name + "/" + file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }

    std::string m_Root;
    std::string m_Archive;
    RecordingDispatcher m_Dispatcher;
    DataProducer m_Queue;
    CloudJobWorker m_Worker;
};

using Strings = std::vector<std::string>;

TEST_F(DataProducerTest, TheThirdEventHandsTheContainerOverAndTheFourthOpensTheOther)
{
    m_Dispatcher.keep = true;
    Begin(3);
    for (const char* json : {"{\"e\":1}", "{\"e\":2}", "{\"e\":3}"})
        ASSERT_TRUE(Queue(json));
    Idle();
    ASSERT_EQ(m_Dispatcher.ready.size(), 1u);
    EXPECT_EQ(m_Dispatcher.ready[0].events, (Strings{"{\"e\":1}", "{\"e\":2}", "{\"e\":3}"}));
    EXPECT_EQ(m_Dispatcher.ready[0].header, "{\"h\":1}");
    EXPECT_EQ(m_Queue.GetCurrentContainerIndex(), DataProducer::kNoContainer);
    // Saved before the hand-over.
    EXPECT_EQ(ReadFile(m_Dispatcher.ready[0].name, "c"), "3");

    ASSERT_TRUE(Queue("{\"e\":4}"));
    Idle();
    EXPECT_EQ(m_Queue.GetCurrentContainerIndex(), 1u);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Events(*Current()), (Strings{"{\"e\":4}"}));
    EXPECT_EQ(m_Dispatcher.ready.size(), 1u);
    EXPECT_EQ(m_Queue.GetQueuedEventCount(), 4u);
    EXPECT_EQ(m_Queue.GetHandedOverCount(), 1u);
}

TEST_F(DataProducerTest, AKindThreeEventEndsUpAloneInItsContainer)
{
    struct Case
    {
        const char* label;
        std::vector<uint32_t> kinds;
        std::vector<Strings> handedOver; // after a final FlushNow
        Strings groups;
    };
    const Case cases[] = {
        {"between two plain events", {0, 3, 0}, {{"{\"e\":0}"}, {"{\"e\":1}"}, {"{\"e\":2}"}}, {"", "3|http://127.0.0.1/one", ""}},
        {"two in a row", {3, 3}, {{"{\"e\":0}"}, {"{\"e\":1}"}}, {"3|http://127.0.0.1/one", "3|http://127.0.0.1/one"}},
        {"after kind 2 events", {2, 2, 3}, {{"{\"e\":0}", "{\"e\":1}"}, {"{\"e\":2}"}}, {"2", "3|http://127.0.0.1/one"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        DataProducer queue;
        RecordingDispatcher dispatcher;
        queue.SetListener(&dispatcher);
        ASSERT_TRUE(queue.Initialize(m_Archive.c_str(), &m_Worker));
        ASSERT_TRUE(queue.Start("{\"h\":1}", 100, 0));
        for (size_t i = 0; i < c.kinds.size(); ++i)
        {
            QueuedEvent* event = new QueuedEvent();
            event->json = ("{\"e\":" + std::to_string(i) + "}").c_str();
            event->bodyKind = c.kinds[i];
            event->groupUrl = "http://127.0.0.1/one";
            ASSERT_TRUE(queue.QueueEvent(event));
            event->Release();
        }
        queue.FlushNow();
        Idle();
        ASSERT_EQ(dispatcher.ready.size(), c.handedOver.size());
        for (size_t i = 0; i < c.handedOver.size(); ++i)
        {
            EXPECT_EQ(dispatcher.ready[i].events, c.handedOver[i]) << i;
            EXPECT_EQ(dispatcher.ready[i].group, c.groups[i]) << i;
        }
        queue.Shutdown();
        Idle();
    }
}

TEST_F(DataProducerTest, ASaveFlagOnTheFirstEventSavesAndTellsTheDispatcherAtOnce)
{
    Begin(10);
    ASSERT_TRUE(Queue("{\"e\":1}", kEventFlagSaveAfter));
    Idle();
    ASSERT_EQ(m_Dispatcher.persisted.size(), 1u);
    const std::string name = m_Dispatcher.persisted[0];
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(name, Current()->GetName().c_str());
    EXPECT_EQ(ReadFile(name, "e"), "(s)|{\"h\":1}\n(2){\"e\":1}\n");
    EXPECT_FALSE(Current()->IsDirty());
    EXPECT_TRUE(m_Dispatcher.ready.empty());

    // A later save of the same container is not news to the dispatcher.
    ASSERT_TRUE(Queue("{\"e\":2}", kEventFlagSaveAfter));
    Idle();
    EXPECT_EQ(m_Dispatcher.persisted.size(), 1u);
    EXPECT_EQ(ReadFile(name, "c"), "2");
}

TEST_F(DataProducerTest, ANewSessionHeaderStartsAFreshContainerCarryingIt)
{
    Begin(10);
    ASSERT_TRUE(Queue("{\"e\":1}"));
    // The header is taken when a container opens: the first event's
    // container is open before the change.
    Idle();
    m_Queue.SetSessionHeader("{\"h\":2}");
    ASSERT_TRUE(Queue("{\"e\":2}"));
    Idle();
    ASSERT_EQ(m_Dispatcher.ready.size(), 1u);
    EXPECT_EQ(m_Dispatcher.ready[0].header, "{\"h\":1}");
    EXPECT_EQ(m_Dispatcher.ready[0].events, (Strings{"{\"e\":1}"}));
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(std::string(Current()->GetSessionHeader().c_str()), "{\"h\":2}");
    EXPECT_EQ(Events(*Current()), (Strings{"{\"e\":2}"}));

    // A header change with nothing queued after it hands nothing over.
    m_Queue.SetSessionHeader("{\"h\":3}");
    m_Queue.SetSessionHeader("{\"h\":4}");
    ASSERT_TRUE(Queue("{\"e\":3}"));
    Idle();
    ASSERT_EQ(m_Dispatcher.ready.size(), 2u);
    EXPECT_EQ(m_Dispatcher.ready[1].header, "{\"h\":2}");
    EXPECT_EQ(std::string(Current()->GetSessionHeader().c_str()), "{\"h\":4}");
}

TEST_F(DataProducerTest, TheFlushTimerFiresOnlyWhileRunningButFlushNowAlwaysFlushes)
{
    Begin(100, 10);
    ASSERT_TRUE(Queue("{\"e\":1}"));
    Idle();
    EXPECT_EQ(m_Queue.GetFlushTimer(), 10u);
    AnalyticsClock::AdvanceTestTime(9999);
    m_Queue.Update();
    Idle();
    EXPECT_TRUE(m_Dispatcher.ready.empty());
    AnalyticsClock::AdvanceTestTime(1);
    m_Queue.Update();
    Idle();
    ASSERT_EQ(m_Dispatcher.ready.size(), 1u);
    EXPECT_EQ(m_Queue.GetFlushTimer(), 0u);

    // Paused: events are still taken, the timer never flushes them.
    ASSERT_TRUE(Queue("{\"e\":2}"));
    Idle();
    ASSERT_TRUE(m_Queue.Pause());
    ASSERT_TRUE(Queue("{\"e\":3}"));
    for (int i = 0; i < 5; ++i)
    {
        AnalyticsClock::AdvanceTestTime(3600 * 1000);
        m_Queue.Update();
    }
    Idle();
    EXPECT_EQ(m_Dispatcher.ready.size(), 1u);
    m_Queue.FlushNow();
    Idle();
    ASSERT_EQ(m_Dispatcher.ready.size(), 2u);
    EXPECT_EQ(m_Dispatcher.ready[1].events, (Strings{"{\"e\":2}", "{\"e\":3}"}));
}

TEST_F(DataProducerTest, WhileTheDispatcherHoldsBothContainersEventsAreDropped)
{
    m_Dispatcher.keep = true;
    Begin(1);
    for (const char* json : {"{\"e\":1}", "{\"e\":2}", "{\"e\":3}"})
        ASSERT_TRUE(Queue(json, 0, 0, "", "dropped?"));
    Idle();
    ASSERT_EQ(m_Dispatcher.ready.size(), 2u);
    EXPECT_EQ(m_Queue.GetQueuedEventCount(), 2u);
    EXPECT_EQ(m_Queue.GetCurrentContainerIndex(), DataProducer::kNoContainer);

    // Once the dispatcher lets them go, the next event finds a container.
    m_Worker.Schedule(&ClearKeptJob, &m_Dispatcher);
    m_Dispatcher.keep = false;
    ASSERT_TRUE(Queue("{\"e\":4}"));
    Idle();
    ASSERT_EQ(m_Dispatcher.ready.size(), 3u);
    EXPECT_EQ(m_Dispatcher.ready[2].events, (Strings{"{\"e\":4}"}));
    EXPECT_EQ(m_Queue.GetQueuedEventCount(), 3u);
}

TEST_F(DataProducerTest, TheStatesDecideWhatIsAcceptedAndEachChangeFlushesAsItShould)
{
    QueuedEvent held;
    EXPECT_FALSE(m_Queue.QueueEvent(&held)); // not initialised
    EXPECT_FALSE(m_Queue.Start("", 1, 0));
    EXPECT_FALSE(m_Queue.Shutdown());
    ASSERT_TRUE(m_Queue.Initialize(m_Archive.c_str(), &m_Worker));
    EXPECT_FALSE(m_Queue.Initialize(m_Archive.c_str(), &m_Worker));
    EXPECT_EQ(m_Queue.GetState(), DataProducer::kStopped);
    EXPECT_FALSE(m_Queue.Pause());
    EXPECT_FALSE(m_Queue.Stop());
    // Stopped: only events that ask for it are taken.
    EXPECT_FALSE(Queue("{\"e\":0}"));
    ASSERT_TRUE(m_Queue.Start("{\"h\":1}", 10, 0));
    EXPECT_TRUE(m_Queue.Start("{\"h\":9}", 1, 0)); // running: unchanged
    ASSERT_TRUE(Queue("{\"e\":1}"));
    Idle();
    EXPECT_TRUE(m_Dispatcher.ready.empty());
    EXPECT_EQ(std::string(Current()->GetSessionHeader().c_str()), "{\"h\":1}");

    EXPECT_TRUE(m_Queue.Pause());
    EXPECT_FALSE(m_Queue.Pause());
    EXPECT_TRUE(m_Queue.Stop());
    EXPECT_EQ(m_Queue.GetState(), DataProducer::kStopped);
    Idle();
    ASSERT_EQ(m_Dispatcher.ready.size(), 1u); // the stop flushed
    EXPECT_FALSE(Queue("{\"e\":2}"));
    EXPECT_TRUE(Queue("{\"e\":3}", kEventFlagAcceptStopped));

    // The worker's reference is gone once the event was processed.
    held.json = "{\"e\":4}";
    held.flags = kEventFlagAcceptStopped;
    ASSERT_TRUE(m_Queue.QueueEvent(&held));
    Idle();
    EXPECT_EQ(held.refCount.load(), 1);
    EXPECT_EQ(held.owner, &m_Queue);
    EXPECT_EQ(m_Dispatcher.ready.size(), 1u);

    EXPECT_TRUE(m_Queue.Shutdown());
    EXPECT_EQ(m_Queue.GetState(), DataProducer::kShutDown);
    // Shut down, even an event that asks for it is refused: nothing would
    // hand it on after the shut-down's flush.
    EXPECT_FALSE(Queue("{\"e\":5}", kEventFlagAcceptStopped));
    Idle();
    ASSERT_EQ(m_Dispatcher.ready.size(), 2u); // the shut-down flushed
    EXPECT_EQ(m_Dispatcher.ready[1].events, (Strings{"{\"e\":3}", "{\"e\":4}"}));
    EXPECT_EQ(m_Queue.GetCurrentContainerIndex(), DataProducer::kNoContainer);
}

TEST_F(DataProducerTest, AStartAfterAPauseBeginsANewContainerWithTheNewHeaderAndLimit)
{
    Begin(10);
    ASSERT_TRUE(Queue("{\"e\":1}"));
    Idle();
    ASSERT_TRUE(m_Queue.Pause());
    ASSERT_TRUE(m_Queue.Start("{\"h\":2}", 2, 0));
    ASSERT_TRUE(Queue("{\"e\":2}"));
    Idle();
    ASSERT_EQ(m_Dispatcher.ready.size(), 1u);
    EXPECT_EQ(m_Dispatcher.ready[0].header, "{\"h\":1}");
    EXPECT_EQ(m_Dispatcher.ready[0].events, (Strings{"{\"e\":1}"}));
    ASSERT_TRUE(Queue("{\"e\":3}"));
    Idle();
    ASSERT_EQ(m_Dispatcher.ready.size(), 2u); // the new limit of 2
    EXPECT_EQ(m_Dispatcher.ready[1].header, "{\"h\":2}");
    EXPECT_EQ(m_Dispatcher.ready[1].events, (Strings{"{\"e\":2}", "{\"e\":3}"}));
}

TEST_F(DataProducerTest, ALimitOfZeroHandsOverAfterEveryEventAndADispatchFlagAfterItsEvent)
{
    Begin(0);
    ASSERT_TRUE(Queue("{\"e\":1}"));
    ASSERT_TRUE(Queue("{\"e\":2}"));
    Idle();
    EXPECT_EQ(m_Dispatcher.ready.size(), 2u);

    DataProducer queue;
    RecordingDispatcher dispatcher;
    queue.SetListener(&dispatcher);
    ASSERT_TRUE(queue.Initialize(m_Archive.c_str(), &m_Worker));
    ASSERT_TRUE(queue.Start("{\"h\":1}", -1, 0)); // negative: no limit by count
    for (uint32_t flags : {0u, 0u, static_cast<uint32_t>(kEventFlagDispatchAfter), 0u})
    {
        QueuedEvent* event = new QueuedEvent();
        event->json = "{}";
        event->flags = flags;
        ASSERT_TRUE(queue.QueueEvent(event));
        event->Release();
    }
    Idle();
    ASSERT_EQ(dispatcher.ready.size(), 1u);
    EXPECT_EQ(dispatcher.ready[0].events.size(), 3u);
    queue.Shutdown();
    Idle();
    EXPECT_EQ(dispatcher.ready.size(), 2u);
}

TEST_F(DataProducerTest, TheStatisticsCountEventsByNameAndTheContainersHandedOver)
{
    Begin(2);
    ASSERT_TRUE(Queue("{}", 0, 0, "", "velto.b"));
    ASSERT_TRUE(Queue("{}", 0, 0, "", "velto.a"));
    ASSERT_TRUE(Queue("{}", 0, 0, "", "velto.b"));
    Idle();
    JsonTransferWriter writer;
    m_Queue.WriteStatistics(writer);
    core::string text;
    writer.OutputToString(text);
    EXPECT_EQ(std::string(text.c_str()),
              "{\"archived_recent_containers\":1,\"queued_events\":3,\"queued_event_names\":{\"velto.a\":1,\"velto.b\":2}}");
}
} // namespace
