#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Host/iOS/URLConnection.h"
#include "Modules/VeltoAnalytics/AnalyticsClock.h"
#include "Modules/VeltoAnalytics/CloudJobWorker.h"
#include "Modules/VeltoAnalytics/DataDispatcher.h"
#include "Modules/VeltoAnalytics/EventContainer.h"
#include "Modules/VeltoAnalytics/Tests/AnalyticsTemporaryFolder.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Shell/Tests/LoopbackServerSupport.h"
#include "Shell/WWWConnection.h"
#include "Shell/WebRequestConnection.h"

// Named, so the batched test build keeps these helpers apart from other files'.
namespace dispatcher_tests
{
namespace
{
using loopback::Answer;
using loopback::LoopbackServer;
using loopback::ReceivedRequest;

constexpr uint64_t kStartupMs = 1000000;        // whole seconds, so timers fire on exact advances
constexpr uint64_t kEpochMs = 1700000000000ull; // 2023-11-14
constexpr uint64_t kDayMs = 86400000ull;

// The clock the test containers are stamped with (0: the analytics clock).
std::atomic<uint64_t> s_ContainerEpochMs{0};
uint64_t ContainerClock()
{
    const uint64_t fixed = s_ContainerEpochMs.load();
    return fixed != 0 ? fixed : AnalyticsClock::MillisecondsSinceEpoch();
}

std::string Ok()
{
    return Answer("200 OK", "Content-Length: 0\r\n", "");
}
std::string Status(int code)
{
    return Answer(std::to_string(code) + " Status", "Content-Length: 0\r\n", "");
}

std::string Hex128(const std::string& body)
{
    Hash128 hash;
    SpookyHash::Hash128(body.data(), body.size(), &hash.u64[0], &hash.u64[1]);
    return std::string(Hash128ToString(hash).c_str());
}

// What the dispatcher told its service.
struct RecordingListener : IDataDispatcherListener
{
    bool OnDispatcherStopping() override
    {
        ++stopping;
        return goOnWhenStopping;
    }
    void OnRequestSending(const core::string&, const core::string& url, uint32_t attempt) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        sendingUrls.emplace_back(url.c_str());
        attempts.push_back(attempt);
    }
    void OnRequestDone(const core::string&, const core::string&, uint32_t, uint32_t responseCode) override
    {
        if (onDone)
            onDone();
        std::lock_guard<std::mutex> lock(mutex);
        codes.push_back(responseCode);
    }
    void OnContainerQueued(const core::string& sessionHeader, const dynamic_array<core::string>& events,
                           const dynamic_array<uint32_t>& flags) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        queuedHeaders.emplace_back(sessionHeader.c_str());
        queuedEvents += events.size();
        queuedFlags += flags.size();
    }
    std::vector<uint32_t> Codes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return codes;
    }

    std::function<void()> onDone; // first, on the completion thread
    std::mutex mutex;
    std::atomic<int> stopping{0};
    bool goOnWhenStopping = false;
    std::vector<std::string> sendingUrls;
    std::vector<uint32_t> attempts;
    std::vector<uint32_t> codes;
    std::vector<std::string> queuedHeaders;
    size_t queuedEvents = 0;
    size_t queuedFlags = 0;
};

using analyticstest::TemporaryFolder;

// A dispatcher on its own worker, sending the containers of a temporary
// archive folder to a loopback server whose answers the test chooses; the
// analytics clock runs on test time.
class DataDispatcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        AnalyticsClock::SetTestTime(kStartupMs, kEpochMs);
        s_ContainerEpochMs.store(0);
        m_OwnJobs = GetBackgroundJobQueue() == nullptr;
        if (m_OwnJobs)
            CreateJobQueues(2);
        GetVeltoWebRequestManager().Initialize();
        m_Archive = m_Folder.Path() + "/ArchivedEvents";
        std::filesystem::create_directories(m_Archive);
        m_Config.urlKind1 = m_Server.Url("/events").c_str();
        m_Config.urlOtherKinds = m_Server.Url("/other").c_str();
        m_Worker.Create();
        ASSERT_TRUE(m_Dispatcher.Initialize(m_Archive.c_str(), m_ReadBuffer, sizeof(m_ReadBuffer), &m_Worker));
        m_Dispatcher.SetListener(&m_Listener);
    }
    void TearDown() override
    {
        StopWithin(std::chrono::seconds(20));
        m_Worker.Shutdown();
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
    }

    // A container left on disk by an earlier run; returns its name.
    std::string WritePast(const std::string& header, std::initializer_list<std::string> events, const std::string& group = "")
    {
        EventContainer container(m_Archive.c_str(), nullptr);
        container.SetClock(&ContainerClock);
        container.SetSessionHeader(header.c_str());
        if (!group.empty())
            container.SetGroup(group.c_str());
        for (const std::string& event : events)
            container.AddEvent(event.c_str(), 0);
        EXPECT_TRUE(container.Save());
        return container.GetName().c_str();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(m_Archive + "/" + name); }

    void Start(const dynamic_array<core::string>& headers = dynamic_array<core::string>())
    {
        ASSERT_TRUE(m_Dispatcher.Start(&m_Config, headers));
    }

    // On the server's thread.
    std::string Serve(const ReceivedRequest& request)
    {
        std::function<std::string(const ReceivedRequest&, size_t)> answer;
        size_t index = 0;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            index = m_Received.size();
            m_Received.push_back(request);
            answer = m_Answer;
        }
        return answer(request, index);
    }
    std::vector<ReceivedRequest> Received()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Received;
    }
    void SetAnswer(std::function<std::string(const ReceivedRequest&, size_t)> answer)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Answer = std::move(answer);
    }

    static bool WaitFor(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            GetBackgroundJobQueue()->ExecuteMainThreadJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Until the dispatcher acted on `requests` answers and rests in `state`.
    bool WaitForRequests(size_t requests, DataDispatcher::RequestState state)
    {
        const bool reached =
            WaitFor([&] { return m_Dispatcher.GetAnswersHandled() >= requests && m_Dispatcher.GetRequestState() == state; });
        m_Worker.WaitForIdle();
        return reached && m_Dispatcher.GetRequestState() == state;
    }
    // The dispatcher waits `seconds`: one second less and Update sends
    // nothing, the full wait and it sends the next request.
    void ExpectWaitOf(uint32_t seconds)
    {
        const size_t before = Received().size();
        ASSERT_EQ(m_Dispatcher.GetRequestState(), DataDispatcher::kRequestWaiting);
        EXPECT_EQ(m_Dispatcher.GetRetryDelaySeconds(), seconds);
        AnalyticsClock::AdvanceTestTime(uint64_t(seconds - 1) * 1000u);
        m_Dispatcher.Update();
        m_Worker.WaitForIdle();
        EXPECT_EQ(Received().size(), before);
        EXPECT_EQ(m_Dispatcher.GetRequestState(), DataDispatcher::kRequestWaiting);
        AnalyticsClock::AdvanceTestTime(1000u);
        m_Dispatcher.Update();
        EXPECT_TRUE(WaitFor([&] { return Received().size() >= before + 1; }));
    }

    // Stop on a helper thread while this one drives the analytics clock (a
    // hanging request ends after 2 s of it); the clock time it took goes to
    // m_StopAdvancedMs. A stop that never returns ends the run.
    bool StopWithin(std::chrono::seconds bound)
    {
        m_StopAdvancedMs = 0;
        if (m_Dispatcher.GetState() == DataDispatcher::kStopped)
            return true;
        std::atomic<bool> done{false};
        std::thread stopper(
            [&]
            {
                m_Dispatcher.Stop();
                done.store(true);
            });
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!done.load() && std::chrono::steady_clock::now() < end)
        {
            AnalyticsClock::AdvanceTestTime(100);
            m_StopAdvancedMs += 100;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!done.load())
        {
            std::fprintf(stderr, "DataDispatcher::Stop did not return\n");
            std::abort();
        }
        stopper.join();
        return true;
    }
    uint64_t m_StopAdvancedMs = 0;

    std::string Statistics()
    {
        JsonTransferWriter writer;
        m_Dispatcher.WriteStatistics(writer);
        core::string text;
        writer.OutputToString(text);
        return text.c_str();
    }

    bool m_OwnJobs = false;
    std::mutex m_Lock;
    std::vector<ReceivedRequest> m_Received;
    std::function<std::string(const ReceivedRequest&, size_t)> m_Answer = [](const ReceivedRequest&, size_t) { return Ok(); };
    Seam<WebConnectionFunctions>::ScopedOverride m_Connection{GetShellWebConnectionFunctions()};
    Seam<TransportiPhoneServices>::ScopedOverride m_Callbacks{&GetShellTransportServices()};
    LoopbackServer m_Server{[this](const ReceivedRequest& request) { return Serve(request); }};
    TemporaryFolder m_Folder{"analytics-dispatch"};
    std::string m_Archive;
    alignas(16) char m_ReadBuffer[2048];
    DispatcherConfig m_Config;
    RecordingListener m_Listener;
    CloudJobWorker m_Worker;
    DataDispatcher m_Dispatcher;
};

const std::string kHeader = "{\"appid\":\"a\",\"sessionid\":7}";

TEST_F(DataDispatcherTest, WithTheInitialConfigurationEveryRequestCarriesOneEventWithItsHeaders)
{
    const std::string name = WritePast(kHeader, {"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"});
    dynamic_array<core::string> extra;
    extra.push_back(core::string("X-Extra"));
    extra.push_back(core::string("yes"));
    Start(extra);
    ASSERT_TRUE(WaitForRequests(3, DataDispatcher::kRequestIdle));

    const std::vector<ReceivedRequest> received = Received();
    ASSERT_EQ(received.size(), 3u);
    for (size_t i = 0; i < received.size(); ++i)
    {
        SCOPED_TRACE(i);
        const ReceivedRequest& request = received[i];
        const std::string event = "{\"n\":" + std::to_string(i + 1) + "}";
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/events");
        EXPECT_EQ(request.body, "{\"header\":" + kHeader + ",\"events\":" + event + "}");
        const std::pair<const char*, std::string> expected[] = {
            {"Accept", "*/*"},
            {"Content-Type", "application/json"},
            {"event_count", "1"},
            {"data_block_id", Hex128(request.body)},
            {"expired_session_dropped", "0"},
            {"data_retry_count", "1"},
            {"continuous_request", std::to_string(i + 1)},
            {"request_ts", std::to_string(kEpochMs)},
            {"X-Extra", "yes"},
        };
        for (const auto& header : expected)
        {
            const std::string* value = request.Header(header.first);
            ASSERT_NE(value, nullptr) << header.first;
            EXPECT_EQ(*value, header.second) << header.first;
        }
        EXPECT_EQ(Hex128(request.body).size(), 32u);
    }
    EXPECT_FALSE(Exists(name));
}

TEST_F(DataDispatcherTest, TheBodyFormsAreByteExact)
{
    struct Case
    {
        const char* group;
        uint32_t defaultKind;
        std::string header;
        const char* target;
        std::string body;
    };
    const std::string e1 = "{\"a\":1}", e2 = "{\"b\":2}", e3 = "{\"c\":3}";
    const Case cases[] = {
        {"", 1, kHeader, "/events", "{\"header\":" + kHeader + ",\"events\":" + e1 + "," + e2 + "," + e3 + "}"},
        {"1", 2, kHeader, "/events", "{\"header\":" + kHeader + ",\"events\":" + e1 + "," + e2 + "," + e3 + "}"},
        {"2", 1, kHeader, "/other", "{\"common\":" + kHeader + "}\n" + e1 + "\n" + e2 + "\n" + e3 + "\n"},
        {"", 0, kHeader, "/other", "{\"common\":" + kHeader + "}\n" + e1 + "\n" + e2 + "\n" + e3 + "\n"},
        // A number outside 0 to 3 falls back to the default kind.
        {"7", 1, kHeader, "/events", "{\"header\":" + kHeader + ",\"events\":" + e1 + "," + e2 + "," + e3 + "}"},
    };
    m_Config.eventsPerRequest = 10;
    Start();
    ASSERT_TRUE(WaitFor([&] { return m_Dispatcher.GetRequestState() == DataDispatcher::kRequestIdle; }));
    m_Worker.WaitForIdle();
    // Each case is handed over the way the queue does it, on the worker.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("group \"") + c.group + "\" default " + std::to_string(c.defaultKind));
        m_Config.defaultBodyKind = c.defaultKind;
        const size_t before = Received().size();
        EventContainer container(m_Archive.c_str(), nullptr);
        container.SetClock(&ContainerClock);
        container.SetSessionHeader(c.header.c_str());
        if (*c.group != '\0')
            container.SetGroup(c.group);
        for (const std::string* event : {&e1, &e2, &e3})
            container.AddEvent(event->c_str(), 0);
        ASSERT_TRUE(container.Save());
        struct Job
        {
            DataDispatcher* dispatcher;
            EventContainer* container;
        } job{&m_Dispatcher, &container};
        m_Worker.Schedule(
            [](void* data)
            {
                Job* j = static_cast<Job*>(data);
                j->dispatcher->OnContainerReady(*j->container);
            },
            &job);
        ASSERT_TRUE(WaitForRequests(before + 1, DataDispatcher::kRequestIdle));
        const std::vector<ReceivedRequest> received = Received();
        ASSERT_EQ(received.size(), before + 1);
        EXPECT_EQ(received.back().target, c.target);
        EXPECT_EQ(received.back().body, c.body);
        ASSERT_NE(received.back().Header("event_count"), nullptr);
        EXPECT_EQ(*received.back().Header("event_count"), "3");
    }
}

TEST_F(DataDispatcherTest, AGroupMarkerThreeWithAUrlSendsOneRawEventPerRequestThere)
{
    const std::string direct = m_Server.Url("/direct");
    const std::string name = WritePast(kHeader, {"{\"x\":1}", "{\"x\":2}", "{\"x\":3}"}, "3|" + direct);
    m_Config.eventsPerRequest = 10;
    m_Config.requestSizeLimitKiB = 0;
    Start();
    ASSERT_TRUE(WaitForRequests(3, DataDispatcher::kRequestIdle));
    const std::vector<ReceivedRequest> received = Received();
    ASSERT_EQ(received.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(received[i].target, "/direct");
        EXPECT_EQ(received[i].body, "{\"x\":" + std::to_string(i + 1) + "}");
    }
    EXPECT_FALSE(Exists(name));
}

TEST_F(DataDispatcherTest, RetryDelaysRepeatTheirLastEntryAndADeliveredBatchResetsTheIndex)
{
    WritePast(kHeader, {"{\"first\":1}"});
    WritePast(kHeader, {"{\"second\":1}"});
    m_Config.retryDelaysSeconds.push_back(10);
    m_Config.retryDelaysSeconds.push_back(30);
    // Four refusals of the first batch, then it goes; the second is refused once.
    SetAnswer([](const ReceivedRequest&, size_t index) { return index < 4 || index == 5 ? Status(503) : Ok(); });
    Start();
    ASSERT_TRUE(WaitForRequests(1, DataDispatcher::kRequestWaiting));
    ExpectWaitOf(10);
    ASSERT_TRUE(WaitForRequests(2, DataDispatcher::kRequestWaiting));
    ExpectWaitOf(30);
    ASSERT_TRUE(WaitForRequests(3, DataDispatcher::kRequestWaiting));
    ExpectWaitOf(30);
    ASSERT_TRUE(WaitForRequests(4, DataDispatcher::kRequestWaiting));
    ExpectWaitOf(30);
    // Delivered, then the second batch's first refusal waits the first delay again.
    ASSERT_TRUE(WaitForRequests(6, DataDispatcher::kRequestWaiting));
    ExpectWaitOf(10);
    ASSERT_TRUE(WaitForRequests(7, DataDispatcher::kRequestIdle));

    const std::vector<ReceivedRequest> received = Received();
    ASSERT_EQ(received.size(), 7u);
    const char* retryCounts[] = {"1", "2", "3", "4", "5", "1", "2"};
    for (size_t i = 0; i < received.size(); ++i)
    {
        ASSERT_NE(received[i].Header("data_retry_count"), nullptr);
        EXPECT_EQ(*received[i].Header("data_retry_count"), retryCounts[i]) << i;
    }
    EXPECT_NE(received[4].body.find("first"), std::string::npos);
    EXPECT_NE(received[6].body.find("second"), std::string::npos);
    EXPECT_EQ(std::filesystem::is_empty(m_Archive), true);
}

TEST_F(DataDispatcherTest, AnEmptyRetryTableWaitsSixtySecondsEachTime)
{
    WritePast(kHeader, {"{\"e\":1}"});
    SetAnswer([](const ReceivedRequest&, size_t index) { return index < 3 ? Status(500) : Ok(); });
    Start();
    for (size_t i = 1; i <= 3; ++i)
    {
        ASSERT_TRUE(WaitForRequests(i, DataDispatcher::kRequestWaiting));
        ExpectWaitOf(60);
    }
    ASSERT_TRUE(WaitForRequests(4, DataDispatcher::kRequestIdle));
}

TEST_F(DataDispatcherTest, TwentyBackToBackRequestsArePausedSixtySecondsAndTheCountRestartsAtOne)
{
    WritePast(kHeader, {"{\"i\":1}",  "{\"i\":2}",  "{\"i\":3}",  "{\"i\":4}",  "{\"i\":5}",  "{\"i\":6}",  "{\"i\":7}",  "{\"i\":8}",
                        "{\"i\":9}",  "{\"i\":10}", "{\"i\":11}", "{\"i\":12}", "{\"i\":13}", "{\"i\":14}", "{\"i\":15}", "{\"i\":16}",
                        "{\"i\":17}", "{\"i\":18}", "{\"i\":19}", "{\"i\":20}", "{\"i\":21}", "{\"i\":22}"});
    Start();
    ASSERT_TRUE(WaitForRequests(20, DataDispatcher::kRequestWaiting));
    EXPECT_EQ(Received().size(), 20u);
    ExpectWaitOf(60);
    ASSERT_TRUE(WaitForRequests(22, DataDispatcher::kRequestIdle));
    const std::vector<ReceivedRequest> received = Received();
    ASSERT_EQ(received.size(), 22u);
    for (size_t i = 0; i < received.size(); ++i)
    {
        ASSERT_NE(received[i].Header("continuous_request"), nullptr);
        EXPECT_EQ(*received[i].Header("continuous_request"), std::to_string(i < 20 ? i + 1 : i - 19)) << i;
        EXPECT_NE(received[i].body.find("{\"i\":" + std::to_string(i + 1) + "}"), std::string::npos) << i;
    }
    const std::string statistics = Statistics();
    EXPECT_NE(statistics.find("\"continuous_limit_reached\":1"), std::string::npos) << statistics;
    EXPECT_NE(statistics.find("\"max_continuous_request\":20"), std::string::npos) << statistics;
}

TEST_F(DataDispatcherTest, A4xxDeletesTheContainersLikeA200AndA5xxKeepsThemForARetry)
{
    struct Case
    {
        int code;
        bool kept;
    };
    for (const Case c : {Case{200, false}, Case{404, false}, Case{400, false}, Case{503, true}, Case{500, true}})
    {
        SCOPED_TRACE(c.code);
        TemporaryFolder folder{"analytics-dispatch"};
        const std::string archive = folder.Path() + "/ArchivedEvents";
        std::filesystem::create_directories(archive);
        EventContainer container(archive.c_str(), nullptr);
        container.SetClock(&ContainerClock);
        container.SetSessionHeader(kHeader.c_str());
        container.AddEvent("{\"k\":1}", 0);
        ASSERT_TRUE(container.Save());
        const std::string name = container.GetName().c_str();

        SetAnswer([c](const ReceivedRequest&, size_t) { return Status(c.code); });
        RecordingListener listener;
        CloudJobWorker worker;
        worker.Create();
        {
            DataDispatcher dispatcher;
            ASSERT_TRUE(dispatcher.Initialize(archive.c_str(), m_ReadBuffer, sizeof(m_ReadBuffer), &worker));
            dispatcher.SetListener(&listener);
            ASSERT_TRUE(dispatcher.Start(&m_Config, dynamic_array<core::string>()));
            const DataDispatcher::RequestState expected = c.kept ? DataDispatcher::kRequestWaiting : DataDispatcher::kRequestIdle;
            ASSERT_TRUE(WaitFor([&] { return dispatcher.GetAnswersHandled() == 1 && dispatcher.GetRequestState() == expected; }));
            worker.WaitForIdle();
            EXPECT_EQ(listener.Codes()[0], uint32_t(c.code));
            EXPECT_EQ(std::filesystem::exists(archive + "/" + name), c.kept);
            EXPECT_EQ(dispatcher.GetRetryDelaySeconds(), c.kept ? 60u : 0u);
            EXPECT_TRUE(dispatcher.Stop());
        }
        worker.Shutdown();
        EXPECT_EQ(std::filesystem::exists(archive + "/" + name), c.kept);
    }
}

TEST_F(DataDispatcherTest, AContainerThirtyOneDaysOldIsDeletedUnsentAndCounted)
{
    s_ContainerEpochMs.store(kEpochMs - 31 * kDayMs);
    const std::string old = WritePast(kHeader, {"{\"old\":1}"});
    s_ContainerEpochMs.store(kEpochMs - 29 * kDayMs);
    const std::string recent = WritePast(kHeader, {"{\"recent\":1}"});
    s_ContainerEpochMs.store(0);
    Start();
    ASSERT_TRUE(WaitForRequests(1, DataDispatcher::kRequestIdle));
    const std::vector<ReceivedRequest> received = Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].body.find("old"), std::string::npos);
    EXPECT_NE(received[0].body.find("recent"), std::string::npos);
    ASSERT_NE(received[0].Header("expired_session_dropped"), nullptr);
    EXPECT_EQ(*received[0].Header("expired_session_dropped"), "1");
    EXPECT_FALSE(Exists(old));
    EXPECT_FALSE(Exists(recent));
    const std::string statistics = Statistics();
    EXPECT_NE(statistics.find("\"expired_containers\":1"), std::string::npos) << statistics;
    EXPECT_NE(statistics.find("\"found_past_containers\":2"), std::string::npos) << statistics;
}

TEST_F(DataDispatcherTest, TheFirstEventOfAnEmptyBatchGoesEvenWhenAloneItExceedsTheSizeLimit)
{
    const std::string big = "{\"big\":\"" + std::string(1500, 'x') + "\"}";
    WritePast(kHeader, {big, "{\"s\":1}", "{\"s\":2}"});
    m_Config.eventsPerRequest = 10;
    Start();
    ASSERT_TRUE(WaitForRequests(2, DataDispatcher::kRequestIdle));
    const std::vector<ReceivedRequest> received = Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].body, "{\"header\":" + kHeader + ",\"events\":" + big + "}");
    EXPECT_EQ(*received[0].Header("event_count"), "1");
    EXPECT_EQ(received[1].body, "{\"header\":" + kHeader + ",\"events\":{\"s\":1},{\"s\":2}}");
    EXPECT_EQ(*received[1].Header("event_count"), "2");
}

TEST_F(DataDispatcherTest, AnEventTextNotInBracesIsSkippedCountedAndNeverSent)
{
    const std::string name = WritePast(kHeader, {"{\"a\":1}", "not an event", "{\"b\":2}", "{oops"});
    m_Config.eventsPerRequest = 10;
    Start();
    ASSERT_TRUE(WaitForRequests(1, DataDispatcher::kRequestIdle));
    const std::vector<ReceivedRequest> received = Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].body, "{\"header\":" + kHeader + ",\"events\":{\"a\":1},{\"b\":2}}");
    EXPECT_EQ(*received[0].Header("event_count"), "2");
    EXPECT_FALSE(Exists(name));
    const std::string statistics = Statistics();
    EXPECT_NE(statistics.find("\"bad_events\":2"), std::string::npos) << statistics;
    EXPECT_NE(statistics.find("\"dropped_bad_events\":2"), std::string::npos) << statistics;
    EXPECT_NE(statistics.find("\"dispatched_events\":2"), std::string::npos) << statistics;
}

TEST_F(DataDispatcherTest, AContainerOfOnlyInvalidEventsIsDeletedWithoutARequest)
{
    const std::string name = WritePast(kHeader, {"x", "y"});
    Start();
    ASSERT_TRUE(WaitFor([&] { return !Exists(name); }));
    m_Worker.WaitForIdle();
    EXPECT_TRUE(Received().empty());
    EXPECT_NE(Statistics().find("\"bad_events\":2"), std::string::npos);
}

TEST_F(DataDispatcherTest, AStopDuringAHangingRequestAbortsItAfterTwoSecondsOfTheAnalyticsClock)
{
    const std::string name = WritePast(kHeader, {"{\"h\":1}"});
    std::atomic<bool> asked{false};
    SetAnswer(
        [&asked](const ReceivedRequest&, size_t)
        {
            asked.store(true);
            return std::string(loopback::kHang);
        });
    Start();
    ASSERT_TRUE(WaitFor([&] { return asked.load() && m_Dispatcher.GetRequestState() == DataDispatcher::kRequestInFlight; }));

    ASSERT_TRUE(StopWithin(std::chrono::seconds(10)));
    // The abort waited for more than 2 s of the analytics clock.
    EXPECT_GT(m_StopAdvancedMs, 2000u);
    EXPECT_EQ(m_Dispatcher.GetRequestState(), DataDispatcher::kRequestFinished);
    const std::vector<uint32_t> codes = m_Listener.Codes();
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0], 0u);
    EXPECT_TRUE(Exists(name));
    EXPECT_EQ(m_Listener.stopping.load(), 1);
}

TEST_F(DataDispatcherTest, AStopAsksTheListenerOnceAndFinishesEvenWhenItWantsToGoOnWithNothingToSend)
{
    WritePast(kHeader, {"{\"s\":1}"});
    m_Listener.goOnWhenStopping = true;
    Start();
    ASSERT_TRUE(WaitForRequests(1, DataDispatcher::kRequestIdle));
    ASSERT_TRUE(StopWithin(std::chrono::seconds(10)));
    EXPECT_EQ(m_Listener.stopping.load(), 1);
    EXPECT_EQ(m_Dispatcher.GetRequestState(), DataDispatcher::kRequestFinished);
    EXPECT_FALSE(m_Dispatcher.Stop());
}

TEST_F(DataDispatcherTest, ARequestWithoutAUrlFailsAsATransportErrorAndItsContainerStays)
{
    const std::string name = WritePast(kHeader, {"{\"u\":1}"});
    m_Config.urlKind1.clear();
    Start();
    ASSERT_TRUE(WaitForRequests(1, DataDispatcher::kRequestWaiting));
    EXPECT_EQ(m_Listener.Codes()[0], 0u);
    EXPECT_TRUE(Exists(name));
    EXPECT_TRUE(Received().empty());
}

TEST_F(DataDispatcherTest, AHandedOverContainerIsSentFromTheQueuesObjectWithoutReloading)
{
    m_Config.eventsPerRequest = 1;
    Start();
    ASSERT_TRUE(WaitFor([&] { return m_Dispatcher.GetRequestState() == DataDispatcher::kRequestIdle; }));
    m_Worker.WaitForIdle();

    EventContainer container(m_Archive.c_str(), nullptr);
    container.SetClock(&ContainerClock);
    container.SetSessionHeader(kHeader.c_str());
    container.AddEvent("{\"q\":1}", 0);
    container.AddEvent("{\"q\":2}", 1);
    ASSERT_TRUE(container.Save());
    const std::string name = container.GetName().c_str();
    // Gone from disk: a reload would fail, the queue's object still holds the events.
    std::filesystem::remove_all(m_Archive + "/" + name);

    struct Job
    {
        DataDispatcher* dispatcher;
        EventContainer* container;
        bool keptAfterHandOver = false;
    } job{&m_Dispatcher, &container};
    m_Worker.Schedule(
        [](void* data)
        {
            Job* j = static_cast<Job*>(data);
            j->dispatcher->OnContainerReady(*j->container);
            j->keptAfterHandOver = j->container->IsKept();
        },
        &job);
    ASSERT_TRUE(WaitForRequests(2, DataDispatcher::kRequestIdle));
    EXPECT_TRUE(job.keptAfterHandOver);
    const std::vector<ReceivedRequest> received = Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_NE(received[0].body.find("{\"q\":1}"), std::string::npos);
    EXPECT_NE(received[1].body.find("{\"q\":2}"), std::string::npos);
    // Used up: cleared, so the queue may fill it again.
    EXPECT_FALSE(container.IsInUse());
    EXPECT_EQ(container.GetEventCount(), 0u);
    ASSERT_EQ(m_Listener.queuedHeaders.size(), 1u);
    EXPECT_EQ(m_Listener.queuedHeaders[0], kHeader);
    EXPECT_EQ(m_Listener.queuedEvents, 2u);
    EXPECT_EQ(m_Listener.queuedFlags, 2u);
    EXPECT_NE(Statistics().find("\"received_recent_containers\":1"), std::string::npos);
}

TEST_F(DataDispatcherTest, ThePastListingStopsAtTheContainerTheQueueFills)
{
    const std::string past = WritePast(kHeader, {"{\"past\":1}"});
    EventContainer live(m_Archive.c_str(), nullptr);
    live.SetClock(&ContainerClock);
    live.SetSessionHeader(kHeader.c_str());
    live.AddEvent("{\"live\":1}", 2);
    ASSERT_TRUE(live.Save());
    std::pair<DataDispatcher*, EventContainer*> job(&m_Dispatcher, &live);
    m_Worker.Schedule(
        [](void* data)
        {
            auto* pair = static_cast<std::pair<DataDispatcher*, EventContainer*>*>(data);
            pair->first->OnContainerPersisted(*pair->second);
        },
        &job);
    m_Worker.WaitForIdle();
    Start();
    ASSERT_TRUE(WaitForRequests(1, DataDispatcher::kRequestIdle));
    const std::vector<ReceivedRequest> received = Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NE(received[0].body.find("past"), std::string::npos);
    EXPECT_FALSE(Exists(past));
    EXPECT_TRUE(Exists(live.GetName().c_str()));
}

// The member names of an object's top level, in order.
std::vector<std::string> TopLevelNames(const std::string& json)
{
    std::vector<std::string> names;
    int depth = 0;
    for (size_t i = 0; i < json.size(); ++i)
    {
        const char c = json[i];
        if (c == '"')
        {
            const size_t end = json.find('"', i + 1);
            if (depth == 1 && json[end + 1] == ':')
                names.push_back(json.substr(i + 1, end - i - 1));
            i = end;
        }
        else if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
            --depth;
    }
    return names;
}

TEST_F(DataDispatcherTest, TheStatisticsHaveTheirNamesInOrderWithResponsesByCode)
{
    WritePast(kHeader, {"{\"s\":1}"});
    WritePast(kHeader, {"{\"s\":2}"});
    SetAnswer([](const ReceivedRequest&, size_t index) { return index == 0 ? Status(503) : Ok(); });
    Start();
    ASSERT_TRUE(WaitForRequests(1, DataDispatcher::kRequestWaiting));
    AnalyticsClock::AdvanceTestTime(60000);
    m_Dispatcher.Update();
    ASSERT_TRUE(WaitForRequests(3, DataDispatcher::kRequestIdle));

    const std::string statistics = Statistics();
    const std::vector<std::string> expected = {"found_past_containers",
                                               "received_recent_containers",
                                               "dispatched_bytes",
                                               "min_dispatched_bytes",
                                               "max_dispatched_bytes",
                                               "dispatched_events",
                                               "min_dispatched_events",
                                               "max_dispatched_events",
                                               "dispatched_containers",
                                               "dispatched_sessions",
                                               "max_retries",
                                               "sessions",
                                               "containers",
                                               "events",
                                               "bad_containers",
                                               "expired_containers",
                                               "bad_events",
                                               "dropped_bad_events",
                                               "dropped_containers",
                                               "max_continuous_request",
                                               "continuous_limit_reached",
                                               "response",
                                               "min_response_in_ms",
                                               "max_response_in_ms",
                                               "last_response"};
    EXPECT_EQ(TopLevelNames(statistics), expected) << statistics;
    const std::string body = Received()[2].body;
    const std::pair<const char*, std::string> values[] = {
        {"found_past_containers", "2"},
        {"dispatched_events", "2"},
        {"dispatched_containers", "2"},
        {"dispatched_sessions", "1"},
        {"max_retries", "2"},
        {"sessions", "1"},
        {"containers", "2"},
        {"events", "2"},
        {"dispatched_bytes", std::to_string(2 * body.size())},
        {"min_dispatched_bytes", std::to_string(body.size())},
        {"response", "{\"200\":2,\"503\":1}"},
        {"last_response", "200"},
    };
    for (const auto& value : values)
        EXPECT_NE(statistics.find(std::string("\"").append(value.first).append("\":").append(value.second)), std::string::npos)
            << value.first << " in " << statistics;
}

TEST_F(DataDispatcherTest, TheRetryBackoffResetGoesBackToTheFirstDelay)
{
    WritePast(kHeader, {"{\"r\":1}"});
    m_Config.retryDelaysSeconds.push_back(10);
    m_Config.retryDelaysSeconds.push_back(30);
    SetAnswer([](const ReceivedRequest&, size_t index) { return index < 2 ? Status(503) : Ok(); });
    Start();
    ASSERT_TRUE(WaitForRequests(1, DataDispatcher::kRequestWaiting));
    ExpectWaitOf(10);
    ASSERT_TRUE(WaitForRequests(2, DataDispatcher::kRequestWaiting));
    EXPECT_EQ(m_Dispatcher.GetRetryDelaySeconds(), 30u);
    AnalyticsClock::AdvanceTestTime(20000);
    m_Dispatcher.ResetRetryBackoff();
    ExpectWaitOf(10);
    ASSERT_TRUE(WaitForRequests(3, DataDispatcher::kRequestIdle));
}

TEST_F(DataDispatcherTest, APausedDispatcherKeepsAFailedBatchUntilStartedAgain)
{
    WritePast(kHeader, {"{\"p\":1}"});
    std::atomic<bool> release{false};
    SetAnswer(
        [&release](const ReceivedRequest&, size_t index)
        {
            if (index == 0)
            {
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!release.load() && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return Status(503);
            }
            return Ok();
        });
    Start();
    ASSERT_TRUE(WaitFor([&] { return Received().size() == 1; }));
    EXPECT_TRUE(m_Dispatcher.Pause());
    EXPECT_FALSE(m_Dispatcher.Pause());
    release.store(true);
    ASSERT_TRUE(WaitFor([&] { return m_Listener.Codes().size() == 1; }));
    m_Worker.WaitForIdle();
    // Paused: the answer waits, neither acted on nor put into back-off.
    EXPECT_EQ(m_Dispatcher.GetAnswersHandled(), 0u);
    EXPECT_EQ(m_Dispatcher.GetRequestState(), DataDispatcher::kRequestInFlight);
    EXPECT_EQ(m_Dispatcher.GetRetryDelaySeconds(), 0u);
    Start();
    ASSERT_TRUE(WaitForRequests(1, DataDispatcher::kRequestWaiting));
    EXPECT_EQ(m_Dispatcher.GetRetryDelaySeconds(), 60u);
}

TEST_F(DataDispatcherTest, NoStepActsOnAnAnswerBeforeTheListenerHeardOfIt)
{
    WritePast(kHeader, {"{\"l\":1}", "{\"l\":2}"});
    std::atomic<int> phase{0};
    size_t sentMeanwhile = 0;
    m_Listener.onDone = [&]
    {
        if (phase.load() != 0)
            return;
        phase.store(1);
        // The test thread triggers steps now; none may take the answer yet.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (phase.load() != 2 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    Start();
    ASSERT_TRUE(WaitFor([&] { return phase.load() == 1; }));
    EXPECT_TRUE(m_Dispatcher.Pause());
    EXPECT_TRUE(m_Dispatcher.Start(&m_Config, dynamic_array<core::string>()));
    m_Worker.WaitForIdle();
    sentMeanwhile = m_Listener.sendingUrls.size();
    EXPECT_EQ(m_Dispatcher.GetRequestState(), DataDispatcher::kRequestInFlight);
    phase.store(2);
    ASSERT_TRUE(WaitForRequests(2, DataDispatcher::kRequestIdle));
    EXPECT_EQ(sentMeanwhile, 1u);
    EXPECT_EQ(Received().size(), 2u);
}

TEST_F(DataDispatcherTest, AUsedUpSingleEventContainerDoesNotHoldBackTheNextOne)
{
    // Sent earlier up to its end: nothing of it is left to take.
    EventContainer done(m_Archive.c_str(), nullptr);
    done.SetClock(&ContainerClock);
    done.SetSessionHeader(kHeader.c_str());
    done.SetGroup(("3|" + m_Server.Url("/direct")).c_str());
    done.AddEvent("{\"sent\":1}", 0);
    done.SetDispatchedPosition(1);
    ASSERT_TRUE(done.Save());
    const std::string doneName = done.GetName().c_str();
    const std::string next = WritePast(kHeader, {"{\"next\":1}"});
    Start();
    ASSERT_TRUE(WaitForRequests(1, DataDispatcher::kRequestIdle));
    const std::vector<ReceivedRequest> received = Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, "/events");
    EXPECT_NE(received[0].body.find("next"), std::string::npos);
    EXPECT_FALSE(Exists(doneName));
    EXPECT_FALSE(Exists(next));
}

TEST_F(DataDispatcherTest, EventsGoOutWithTheHeaderOfTheirOwnSession)
{
    const std::string other = "{\"appid\":\"a\",\"sessionid\":6}";
    // The older session's container holds nothing sendable.
    WritePast(other, {"broken"});
    WritePast(kHeader, {"{\"mine\":1}"});
    m_Config.eventsPerRequest = 10;
    Start();
    ASSERT_TRUE(WaitForRequests(1, DataDispatcher::kRequestIdle));
    const std::vector<ReceivedRequest> received = Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].body, "{\"header\":" + kHeader + ",\"events\":{\"mine\":1}}");
}

TEST_F(DataDispatcherTest, AResentRequestIsNotTakenForFailedByThePreviousAttemptsAnswer)
{
    WritePast(kHeader, {"{\"once\":1}"});
    std::atomic<bool> release{false};
    SetAnswer(
        [&release](const ReceivedRequest&, size_t index)
        {
            if (index == 0)
                return Status(503);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!release.load() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return Ok();
        });
    Start();
    ASSERT_TRUE(WaitForRequests(1, DataDispatcher::kRequestWaiting));
    AnalyticsClock::AdvanceTestTime(60000);
    m_Dispatcher.Update();
    ASSERT_TRUE(WaitFor([&] { return Received().size() == 2; }));
    // Steps while the second attempt is out find no answer yet.
    EXPECT_TRUE(m_Dispatcher.Pause());
    EXPECT_TRUE(m_Dispatcher.Start(&m_Config, dynamic_array<core::string>()));
    m_Worker.WaitForIdle();
    EXPECT_EQ(m_Dispatcher.GetRequestState(), DataDispatcher::kRequestInFlight);
    EXPECT_EQ(m_Dispatcher.GetRetryDelaySeconds(), 0u);
    release.store(true);
    ASSERT_TRUE(WaitForRequests(2, DataDispatcher::kRequestIdle));
    // Delivered once; nothing is sent a third time.
    AnalyticsClock::AdvanceTestTime(600000);
    m_Dispatcher.Update();
    m_Worker.WaitForIdle();
    EXPECT_EQ(Received().size(), 2u);
}

TEST(DataDispatcherStateTest, OperationsFollowTheStateTable)
{
    DataDispatcher dispatcher;
    DispatcherConfig config;
    EXPECT_FALSE(dispatcher.Start(&config, dynamic_array<core::string>()));
    EXPECT_FALSE(dispatcher.Pause());
    EXPECT_FALSE(dispatcher.Stop());
    char buffer[16];
    CloudJobWorker worker;
    worker.Create();
    ASSERT_TRUE(dispatcher.Initialize("/nonexistent-analytics", buffer, sizeof(buffer), &worker));
    EXPECT_EQ(dispatcher.GetState(), DataDispatcher::kPaused);
    EXPECT_FALSE(dispatcher.Initialize("/nonexistent-analytics", buffer, sizeof(buffer), &worker));
    EXPECT_FALSE(dispatcher.Pause());
    // Stopped before it started: the step finds nothing and finishes.
    EXPECT_TRUE(dispatcher.Stop());
    EXPECT_EQ(dispatcher.GetRequestState(), DataDispatcher::kRequestFinished);
    EXPECT_TRUE(dispatcher.Initialize("/nonexistent-analytics", buffer, sizeof(buffer), &worker));
    EXPECT_EQ(dispatcher.GetRequestState(), DataDispatcher::kRequestIdle);
    worker.WaitForIdle();
    EXPECT_TRUE(dispatcher.Stop());
    worker.Shutdown();
}
} // namespace
} // namespace dispatcher_tests
