#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Modules/VeltoAnalytics/CoreStats/Tests/VeltoAnalyticsTestSupport.h"
#include "Modules/VeltoAnalytics/Tests/AnalyticsTestServer.h"
#include "Modules/VeltoAnalytics/Tests/ShutdownGuard.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"

using analytics_tests::AnalyticsTestServer;
using analytics_tests::ShutdownGuard;
using analytics_tests::SplitEventsBody;
using namespace analyticstest;

namespace
{
constexpr int kCustomEvents = 3000;

// The number a custom event of this test carries, or -1.
int StressNumber(const std::string& text)
{
    const size_t at = text.find("\"stress_n\":");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 11);
}

uint64_t QueuedEvents(DispatcherService& service)
{
    JsonTransferWriter writer;
    service.WriteStatistics(writer);
    core::string text;
    writer.OutputToString(text);
    rapidjson::Document statistics;
    statistics.Parse(text.c_str());
    return statistics.IsObject() && statistics.HasMember("queued_events") && statistics["queued_events"].IsUint64()
               ? statistics["queued_events"].GetUint64()
               : 0;
}

class AnalyticsObjectStressTest : public AnalyticsObjectTest
{
protected:
    // One frame of the player: the per-frame step, the main-thread jobs and
    // two seconds of the analytics clock.
    void Frame()
    {
        m_Analytics->Update();
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        AnalyticsClock::AdvanceTestTime(2000);
    }
    bool FramesUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    int ContainersLeft()
    {
        int count = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_Analytics->GetDispatcherService().GetArchiveFolder().c_str(), error))
            count += entry.is_directory() ? 1 : 0;
        return count;
    }

    AnalyticsTestServer m_Endpoints{R"({"connect":{"enabled":true,"session":{"dispatch_retry_in_sec":[1,2]}},"analytics":{"enabled":true}})"};
};
} // namespace

// Custom events as scripts send them, from the main thread, while "CloudJob"
// flushes and posts them to a slow server answering 200, 404 and 503 at
// random; meanwhile the session pauses and resumes, a new session waits for
// its configuration (the events wait among the held ones), and the service
// shuts down. A second object on the same folder sends what was left. Each
// custom event is acknowledged at most once, and every event that entered a
// container was acknowledged.
TEST_F(AnalyticsObjectStressTest, CustomEventsFromTheMainThreadAreEachAcknowledgedOnceOrCountedAsDropped)
{
    m_Connect->SetConfigUrl(m_Endpoints.ConfigUrl().c_str());
    m_Connect->SetEventUrl(m_Endpoints.EventsUrl().c_str());
    m_Endpoints.SetEventAnswers({true, 11, 1});

    uint64_t session = 1;
    uint64_t queued = 0;
    int refused = 0;
    std::vector<RecordingAnalytics::DoneRequest> answers;
    {
        RecordingAnalytics& analytics = MakeAnalytics();
        Start(session);
        ASSERT_TRUE(FramesUntil([&] { return analytics.GetState() == kAnalyticsStateRunning; }));
        for (int n = 0; n < kCustomEvents; ++n)
        {
            JsonTransferWriter parameters;
            parameters.Transfer(int32_t(n), "stress_n");
            if (analytics.SendCustomEventDefault("stress", parameters.GetRoot()) != 1)
                ++refused;
            if (n % 10 == 0)
                Frame();
            // Now and then the main thread lets the posts catch up a little,
            // so that submission and dispatch overlap all along.
            if (n % 100 == 50 && analytics.GetState() == kAnalyticsStateRunning)
            {
                const size_t before = m_Endpoints.EventPosts().size();
                FramesUntil([&] { return m_Endpoints.EventPosts().size() >= before + 2; });
            }
            switch (n % 1000)
            {
                case 200:
                case 600:
                    Pause(session);
                    break;
                case 300: // the same session again: it runs at once
                    Start(session, kAnalyticsSessionResumed);
                    EXPECT_EQ(analytics.GetState(), kAnalyticsStateRunning);
                    break;
                case 700: // a new session waits for its configuration
                    Start(++session, kAnalyticsSessionResumed);
                    EXPECT_EQ(analytics.GetState(), kAnalyticsStateWaitingForConfig);
                    break;
                case 800:
                    ASSERT_TRUE(FramesUntil([&] { return analytics.GetState() == kAnalyticsStateRunning; }));
                    break;
                default:
                    break;
            }
        }
        ASSERT_TRUE(FramesUntil([&] { return analytics.GetState() == kAnalyticsStateRunning; }));
        {
            // No request hangs here: the clock stays, so that the stop waits
            // for every answer and never aborts one the server is writing.
            ShutdownGuard guard("the analytics object's Shutdown", 60, 0);
            EXPECT_TRUE(analytics.Shutdown());
        }
        EXPECT_EQ(analytics.GetState(), kAnalyticsStateStopped);
        EXPECT_GE(analytics.Count("appResume"), 3u);
        queued += QueuedEvents(analytics.GetDispatcherService());
        for (const RecordingAnalytics::DoneRequest& done : analytics.DoneRequests())
            answers.push_back(done);
    }

    // A server that takes everything; the next object sends what is left.
    m_Endpoints.SetEventAnswers({});
    {
        RecordingAnalytics& analytics = MakeAnalytics();
        Start(++session);
        ASSERT_TRUE(FramesUntil([&] { return analytics.GetState() == kAnalyticsStateRunning; }));
        EXPECT_TRUE(FramesUntil([&] { return ContainersLeft() == 0; }));
        {
            // The stop's own events ("appStop", "dispatcherStats") still go
            // out: the clock stays, so the stop waits for their answers.
            ShutdownGuard guard("the analytics object's Shutdown", 60, 0);
            EXPECT_TRUE(analytics.Shutdown());
        }
        EXPECT_EQ(ContainersLeft(), 0);
        queued += QueuedEvents(analytics.GetDispatcherService());
        for (const RecordingAnalytics::DoneRequest& done : analytics.DoneRequests())
            answers.push_back(done);
    }

    // Acknowledged as the dispatcher saw the answers: an answer the server
    // wrote while the stop aborted the request is not one, and its events
    // are sent again from disk.
    std::vector<int> acknowledged(kCustomEvents, 0);
    uint64_t acknowledgedEvents = 0;
    int answered503 = 0;
    for (const analytics_tests::EventPost& post : m_Endpoints.EventPosts())
        answered503 += post.status == 503 ? 1 : 0;
    for (const RecordingAnalytics::DoneRequest& done : answers)
    {
        if (done.code != 200 && done.code != 404)
            continue;
        for (const std::string& text : SplitEventsBody(done.body).events)
        {
            ++acknowledgedEvents;
            const int n = StressNumber(text);
            if (n < 0)
                continue;
            ASSERT_LT(n, kCustomEvents) << text;
            ++acknowledged[static_cast<size_t>(n)];
        }
    }
    EXPECT_GT(answered503, 0);
    int delivered = 0;
    for (int n = 0; n < kCustomEvents; ++n)
    {
        EXPECT_LE(acknowledged[static_cast<size_t>(n)], 1) << "custom event " << n << " was acknowledged twice";
        delivered += acknowledged[static_cast<size_t>(n)] == 1 ? 1 : 0;
    }
    // Everything the two queues took was acknowledged, once; the custom
    // events missing never entered a container.
    EXPECT_EQ(acknowledgedEvents, queued);
    RecordProperty("refused", refused);
    RecordProperty("posts", static_cast<int>(m_Endpoints.EventPosts().size()));
    RecordProperty("retried", answered503);
    RecordProperty("acknowledged_events", static_cast<int>(acknowledgedEvents));
    RecordProperty("dropped", kCustomEvents - delivered);
    EXPECT_GT(delivered, kCustomEvents / 2);
}
