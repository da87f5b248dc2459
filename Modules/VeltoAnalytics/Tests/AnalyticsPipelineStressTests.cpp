#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Modules/VeltoAnalytics/AnalyticsClock.h"
#include "Modules/VeltoAnalytics/DispatcherService.h"
#include "Modules/VeltoAnalytics/Tests/AnalyticsTemporaryFolder.h"
#include "Modules/VeltoAnalytics/Tests/AnalyticsTestServer.h"
#include "Modules/VeltoAnalytics/Tests/ShutdownGuard.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"
#include "Host/iOS/URLConnection.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"
#include "Shell/WWWConnection.h"
#include "Shell/WebRequestConnection.h"

using analytics_tests::AnalyticsTestServer;
using analytics_tests::ShutdownGuard;
using analytics_tests::SplitEventsBody;

namespace
{
constexpr int kEventCount = 10000;

// The number an event text of this test carries ({"n":N,...}), or -1.
int EventNumber(const std::string& text)
{
    const size_t at = text.find("\"n\":");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 4);
}

// What the service tells the analytics object, recorded from whichever
// thread tells it.
class RecordingListener : public IDispatcherServiceListener
{
public:
    void OnConfigResponse(const core::string&, const core::string&, bool, int32_t) override {}
    void OnConfigLoaded(const core::string&, const core::string&, bool) override {}
    bool OnDispatcherStats() override { return false; }
    void OnRequestSending(const core::string&, const core::string&, uint32_t) override { ++m_Sending; }
    void OnRequestDone(const core::string& body, const core::string&, uint32_t, uint32_t responseCode) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Done.push_back({std::string(body.c_str(), body.size()), responseCode});
    }
    void OnContainerQueued(const core::string&, const dynamic_array<core::string>& events, dynamic_array<uint32_t>) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const core::string& event : events)
            m_HandedOver.push_back(EventNumber(std::string(event.c_str(), event.size())));
    }

    struct Done
    {
        std::string body;
        uint32_t code;
    };
    std::vector<Done> DoneRequests()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Done;
    }
    // The event numbers of every container the queue handed over.
    std::vector<int> HandedOver()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_HandedOver;
    }
    int Sending() const { return m_Sending.load(); }

private:
    std::mutex m_Mutex;
    std::vector<Done> m_Done;
    std::vector<int> m_HandedOver;
    std::atomic<int> m_Sending{0};
};

// The service's statistics as one JSON document.
rapidjson::Document Statistics(DispatcherService& service)
{
    JsonTransferWriter writer;
    service.WriteStatistics(writer);
    core::string text;
    writer.OutputToString(text);
    rapidjson::Document statistics;
    statistics.Parse(text.c_str());
    return statistics;
}

uint64_t Counter(const rapidjson::Document& statistics, const char* name)
{
    return statistics.IsObject() && statistics.HasMember(name) && statistics[name].IsUint64() ? statistics[name].GetUint64() : 0;
}

// The dispatcher service of a test: its folder below a temporary home, its
// requests over the shell's connection to loopback servers, the pipeline's
// clocks driven by hand.
class AnalyticsPipelineStressTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Home.Path().empty());
        SetApplicationHomeFolder(m_Home.Path().c_str());
        m_OwnJobs = GetBackgroundJobQueue() == nullptr;
        if (m_OwnJobs)
            CreateJobQueues(2);
        GetVeltoWebRequestManager().Initialize();
        AnalyticsClock::SetTestTime(1000, 1790000000000ull);
    }
    void TearDown() override
    {
        GetVeltoWebRequestManager().Shutdown();
        ios::URLConnection::WaitForAllTransfers();
        WebOperationQueue()->WaitUntilAllOperationsAreFinished();
        if (m_OwnJobs)
        {
            ShutdownJobQueues();
            DestroyJobQueues();
        }
        // A request's job still running at the first wait may have started
        // its transfer after it; its thread is joined here.
        ios::URLConnection::WaitForAllTransfers();
        AnalyticsClock::UseSystemTime();
        SetApplicationHomeFolder(nullptr);
    }

    // One frame of the main thread: the service's timers, the main-thread
    // jobs and a few seconds of the pipeline's clocks.
    static void Frame(DispatcherService& service)
    {
        service.Update();
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        AnalyticsClock::AdvanceTestTime(3000);
    }

    DispatcherConfig Config(const AnalyticsTestServer& server) const
    {
        DispatcherConfig config;
        config.defaultBodyKind = 1;
        config.eventsPerRequest = 30;
        config.requestSizeLimitKiB = 1;
        config.urlKind1 = server.EventsUrl().c_str();
        config.urlOtherKinds = server.EventsUrl().c_str();
        config.retryDelaysSeconds.push_back(1);
        config.retryDelaysSeconds.push_back(2);
        return config;
    }

    static std::string Header(int session) { return "{\"appid\":\"stress\",\"sessionid\":" + std::to_string(session) + "}"; }

    // Container folders left in the archive.
    static int ContainersLeft(const DispatcherService& service)
    {
        int count = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(service.GetArchiveFolder().c_str(), error))
            count += entry.is_directory() ? 1 : 0;
        return count;
    }

    analyticstest::TemporaryFolder m_Home{"analytics-stress"};
    bool m_OwnJobs = false;
    Seam<WebConnectionFunctions>::ScopedOverride m_Connection{GetShellWebConnectionFunctions()};
    Seam<TransportiPhoneServices>::ScopedOverride m_Callbacks{&GetShellTransportServices()};
};
} // namespace

// The main thread submits 10,000 events while "CloudJob" fills containers,
// flushes them and posts them to a server that answers slowly and at random
// with 200, 404 and 503; meanwhile the main thread pauses and resumes the
// queue and the dispatcher, stops the queue for a while, changes the
// session, and finally shuts the service down while a request hangs. A
// second service on the same folder then sends what the first left on disk.
// Every event that entered a container is acknowledged (200 or 404) exactly
// once; the rest were refused or dropped by the queue and are counted.
TEST_F(AnalyticsPipelineStressTest, EventsFromTheMainThreadAreEachAcknowledgedOnceOrCountedAsDropped)
{
    RecordingListener listener;
    AnalyticsTestServer server;
    server.SetEventAnswers({true, 7, 2});
    DispatcherConfig config = Config(server);

    int refused = 0;
    int lastResume = 0;
    rapidjson::Document firstStatistics;
    rapidjson::Document drainStatistics;
    std::vector<std::string> hungBodies;
    {
        DispatcherService service;
        service.SetType(kDispatcherServiceAnalytics);
        service.SetListener(&listener);
        ASSERT_TRUE(service.Initialize("stress", 0));
        int session = 1;
        bool paused = false;
        ASSERT_TRUE(service.StartEventQueue(Header(session).c_str(), 25, 1));
        ASSERT_TRUE(service.StartDispatching(config, dynamic_array<core::string>()));

        for (int n = 0; n < kEventCount; ++n)
        {
            QueuedEvent* event = new QueuedEvent();
            event->eventName = n % 50 == 0 ? "framed" : "stress";
            event->json = ("{\"n\":" + std::to_string(n) + ",\"p\":\"" + std::string(static_cast<size_t>(n % 7) * 3, 'x') + "\"}").c_str();
            // Now and then: framed apart (its own containers), saved at
            // once, handed over at once, accepted while the queue is stopped.
            event->bodyKind = n % 50 == 0 ? 2 : 0;
            event->flags = (n % 97 == 0 ? 2u : 0u) | (n % 131 == 0 ? 1u : 0u) | (n % 11 == 0 ? 4u : 0u);
            if (!service.QueueEvent(event))
                ++refused;
            event->Release();

            if (n % 20 == 0)
                Frame(service);
            // Now and then the main thread lets the dispatcher catch up a
            // little (while it is not paused), so that submission, flushes
            // and posts overlap all along.
            if (n % 200 == 100 && !paused)
            {
                const int before = listener.Sending();
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (listener.Sending() < before + 6 && std::chrono::steady_clock::now() < end)
                {
                    Frame(service);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            switch (n % 2000)
            {
                case 500: // pause: the queue still takes events, nothing is timed
                    EXPECT_TRUE(service.PauseEventQueue());
                    EXPECT_TRUE(service.PauseDispatching());
                    paused = true;
                    break;
                case 800: // resume with a new session
                    ASSERT_TRUE(service.StartEventQueue(Header(++session).c_str(), 25, 1));
                    ASSERT_TRUE(service.StartDispatching(config, dynamic_array<core::string>()));
                    lastResume = n;
                    paused = false;
                    break;
                case 1200: // stop the queue: only events that ask are taken
                    EXPECT_TRUE(service.StopEventQueue());
                    break;
                case 1400:
                    ASSERT_TRUE(service.StartEventQueue(Header(session).c_str(), 25, 1));
                    break;
                case 1700: // the session header changes while it runs
                    service.GetEventQueue().SetSessionHeader(Header(++session).c_str());
                    break;
                default:
                    break;
            }
        }
        EXPECT_GT(lastResume, 0);

        // The last batch hangs: the shut-down gives up on it after its
        // bound and returns.
        server.HangNextEventRequest();
        for (int n = kEventCount; n < kEventCount + 3; ++n)
        {
            QueuedEvent* event = new QueuedEvent();
            event->eventName = "stress";
            event->json = ("{\"n\":" + std::to_string(n) + "}").c_str();
            event->flags = n == kEventCount + 2 ? 1u : 0u;
            EXPECT_TRUE(service.QueueEvent(event));
            event->Release();
        }
        EXPECT_TRUE(service.FlushEvents());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!server.HasHungRequest() && std::chrono::steady_clock::now() < end)
        {
            Frame(service);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(server.HasHungRequest());
        EXPECT_TRUE(service.StopEventQueue());
        EXPECT_TRUE(service.PauseDispatching());
        const uint64_t stopStart = AnalyticsClock::MillisecondsSinceStartup();
        {
            ShutdownGuard guard("DispatcherService::Shutdown");
            EXPECT_TRUE(service.Shutdown());
        }
        // It gave up on the hanging request only once its bound had passed
        // on the service's clock.
        EXPECT_GE(AnalyticsClock::MillisecondsSinceStartup() - stopStart, 2000u);
        EXPECT_FALSE(service.IsStarted());
        firstStatistics = Statistics(service);
        for (const analytics_tests::EventPost& post : server.EventPosts())
            if (post.status == 0)
                hungBodies.push_back(post.request.body);
    }

    // The statuses the first server answered: every kind was met.
    std::map<int, int> answered;
    for (const analytics_tests::EventPost& post : server.EventPosts())
        ++answered[post.status];
    EXPECT_GT(answered[200], 0);
    EXPECT_GT(answered[404], 0);
    EXPECT_GT(answered[503], 0);

    // What the first service left on disk goes to a server that takes all.
    AnalyticsTestServer drain;
    config = Config(drain);
    {
        DispatcherService service;
        service.SetType(kDispatcherServiceAnalytics);
        service.SetListener(&listener);
        ASSERT_TRUE(service.Initialize("stress", 0));
        ASSERT_TRUE(service.StartEventQueue(Header(1000).c_str(), 25, 1));
        ASSERT_TRUE(service.StartDispatching(config, dynamic_array<core::string>()));
        // A bound, not a pace: on a loaded machine under the sanitizers the
        // drain has been seen to need more than a minute.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        while (ContainersLeft(service) > 0 && std::chrono::steady_clock::now() < end)
        {
            Frame(service);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(ContainersLeft(service), 0);
        {
            ShutdownGuard guard("DispatcherService::Shutdown");
            EXPECT_TRUE(service.Shutdown());
        }
        drainStatistics = Statistics(service);
    }

    // Every event handed over in a container, once.
    const std::vector<int> handedOver = listener.HandedOver();
    std::vector<int> inContainers(kEventCount + 3, 0);
    for (int n : handedOver)
    {
        ASSERT_GE(n, 0);
        ASSERT_LT(n, kEventCount + 3);
        ++inContainers[static_cast<size_t>(n)];
    }
    int containedOnce = 0;
    for (int n = 0; n < kEventCount + 3; ++n)
    {
        EXPECT_LE(inContainers[static_cast<size_t>(n)], 1) << "event " << n << " was put in a container twice";
        containedOnce += inContainers[static_cast<size_t>(n)] == 1 ? 1 : 0;
    }
    // The last three events were all taken.
    for (int n = kEventCount; n < kEventCount + 3; ++n)
        EXPECT_EQ(inContainers[static_cast<size_t>(n)], 1) << n;

    // Acknowledged as the client saw the answers: exactly the events of the
    // containers, each once.
    std::vector<int> acknowledged(kEventCount + 3, 0);
    uint64_t acknowledgedTotal = 0;
    for (const RecordingListener::Done& done : listener.DoneRequests())
    {
        if (done.code != 200 && done.code != 404)
            continue;
        for (const std::string& text : SplitEventsBody(done.body).events)
        {
            ++acknowledgedTotal;
            const int n = EventNumber(text);
            ASSERT_GE(n, 0) << text;
            ASSERT_LT(n, kEventCount + 3) << text;
            ++acknowledged[static_cast<size_t>(n)];
        }
    }
    for (int n = 0; n < kEventCount + 3; ++n)
        EXPECT_EQ(acknowledged[static_cast<size_t>(n)], inContainers[static_cast<size_t>(n)]) << "event " << n;

    // The statistics agree: what the first queue took, what both
    // dispatchers had acknowledged.
    EXPECT_EQ(Counter(firstStatistics, "queued_events"), static_cast<uint64_t>(containedOnce));
    EXPECT_EQ(Counter(drainStatistics, "queued_events"), 0u);
    EXPECT_EQ(Counter(firstStatistics, "dispatched_events") + Counter(drainStatistics, "dispatched_events"), acknowledgedTotal);
    EXPECT_GT(Counter(drainStatistics, "found_past_containers"), 0u);

    // The hung request was aborted unanswered, and its events went out again.
    ASSERT_EQ(hungBodies.size(), 1u);
    EXPECT_FALSE(SplitEventsBody(hungBodies[0]).events.empty());
    bool abortedSeen = false;
    for (const RecordingListener::Done& done : listener.DoneRequests())
        abortedSeen = abortedSeen || (done.body == hungBodies[0] && done.code != 200 && done.code != 404);
    EXPECT_TRUE(abortedSeen);

    // What was not put in a container was refused at the door or dropped by
    // a queue whose two containers were both with the dispatcher.
    const int dropped = kEventCount + 3 - containedOnce;
    EXPECT_GE(dropped, refused);
    RecordProperty("refused", refused);
    RecordProperty("posts", static_cast<int>(server.EventPosts().size()));
    RecordProperty("retried", answered[503]);
    RecordProperty("drain_posts", static_cast<int>(drain.EventPosts().size()));
    RecordProperty("past_containers", static_cast<int>(Counter(drainStatistics, "found_past_containers")));
    RecordProperty("dropped", dropped - refused);
    EXPECT_LT(dropped, kEventCount / 2);
}
