#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Modules/VeltoAnalytics/CoreStats/PersistentValues.h"
#include "Modules/VeltoAnalytics/CoreStats/Tests/VeltoAnalyticsTestSupport.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Misc/EngineVersion.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"
#include "Runtime/Utilities/Sanitizers.h"

#if VELTO_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

using namespace analyticstest;

namespace
{
std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::trunc);
    file << text;
}

std::vector<uint32_t> Gaps(uint32_t from, const std::vector<uint32_t>& times)
{
    std::vector<uint32_t> gaps;
    for (uint32_t time : times)
    {
        gaps.push_back(time - from);
        from = time;
    }
    return gaps;
}

class VeltoAnalyticsLifecycleTest : public AnalyticsObjectTest
{
protected:
    RecordingAnalytics& StartRunning(uint64_t sessionId)
    {
        RecordingAnalytics& analytics = MakeAnalytics();
        Start(sessionId);
        EXPECT_TRUE(PumpUntilState(kAnalyticsStateRunning));
        return analytics;
    }
};
} // namespace

TEST_F(VeltoAnalyticsLifecycleTest, AFirstStartRequestsTheConfigurationAndRunsWithAppStart)
{
    RecordingAnalytics& analytics = MakeAnalytics();
    Start(11);
    EXPECT_EQ(kAnalyticsStateWaitingForConfig, analytics.GetState());
    ASSERT_TRUE(PumpUntilState(kAnalyticsStateRunning));
    EXPECT_EQ(1u, ConfigRequests());
    EXPECT_EQ(1u, analytics.Count("appStart"));
    EXPECT_EQ(1u, analytics.Count("appInstall"));
    EXPECT_EQ(1u, analytics.Count("deviceInfo"));
    EXPECT_EQ("project-7", std::string(analytics.GetAppId().c_str()));
    EXPECT_EQ(m_Server.Url("/events"), std::string(analytics.GetDispatchConfig().urlKind1.c_str()));
    EXPECT_NE(std::string::npos, std::string(analytics.GetPersistentValues()->configETag.c_str()).find("config-1"));

    // The request's body is the common section and a line feed.
    for (const loopback::ReceivedRequest& request : m_Server.Requests())
    {
        if (request.target != "/config")
            continue;
        EXPECT_EQ("POST", request.method);
        EXPECT_EQ(0u, request.body.find("{\"common\":{\"appid\":\"project-7\""));
        EXPECT_EQ('\n', request.body.back());
    }
}

TEST_F(VeltoAnalyticsLifecycleTest, ASecondStartWithTheSameSessionIdFindsRunningAndIsRefused)
{
    RecordingAnalytics& analytics = StartRunning(11);
    const size_t sent = analytics.sent.size();
    Start(11);
    Settle();
    EXPECT_EQ(kAnalyticsStateRunning, analytics.GetState());
    EXPECT_EQ(sent, analytics.sent.size());
    EXPECT_EQ(1u, ConfigRequests());
}

TEST_F(VeltoAnalyticsLifecycleTest, AResumeOfTheSameSessionRunsAgainWithAppResumeAndANewSessionWaitsForANewConfiguration)
{
    RecordingAnalytics& analytics = StartRunning(11);
    Pause(11);
    EXPECT_EQ(kAnalyticsStatePaused, analytics.GetState());
    EXPECT_EQ(1u, analytics.Count("appPause"));

    Start(11, kAnalyticsSessionResumed);
    EXPECT_EQ(kAnalyticsStateRunning, analytics.GetState());
    EXPECT_EQ(1u, analytics.Count("appResume"));
    EXPECT_EQ(1u, analytics.Count("appStart"));
    EXPECT_EQ(1u, ConfigRequests());

    Pause(11);
    Start(12, kAnalyticsSessionResumed);
    EXPECT_EQ(kAnalyticsStateWaitingForConfig, analytics.GetState());
    ASSERT_TRUE(PumpUntilState(kAnalyticsStateRunning));
    EXPECT_EQ(2u, ConfigRequests());
    EXPECT_EQ(2u, analytics.Count("appStart"));
    EXPECT_EQ(1u, analytics.Count("appResume"));
}

TEST_F(VeltoAnalyticsLifecycleTest, AConfigurationThatDisablesEventsWhileWaitingReleasesTheHeldEventsAndPauses)
{
    SetConfigAnswer("{\"connect\":{\"enabled\":false}}", "off-1");
    RecordingAnalytics& analytics = MakeAnalytics();
    Start(11);
    ASSERT_EQ(kAnalyticsStateWaitingForConfig, analytics.GetState());
    VeltoEngine::Analytics::BaseAnalyticsEvent held("heldWhileWaiting", 0);
    EXPECT_EQ(1, analytics.SendEvent(held, kAnalyticsQueueNormal));
    EXPECT_EQ(1u, analytics.GetHeldEventCount());

    ASSERT_TRUE(PumpUntilState(kAnalyticsStatePaused));
    EXPECT_EQ(0u, analytics.GetHeldEventCount());
    EXPECT_FALSE(analytics.AreEventsEnabled());
    EXPECT_EQ(0u, analytics.Count("appStart"));

    // Nothing is queued while the configuration keeps events off, not even
    // past the send check.
    VeltoEngine::Analytics::BaseAnalyticsEvent later("later", 0);
    EXPECT_EQ(0, analytics.SendEvent(later, kAnalyticsQueueImmediate));
    EXPECT_EQ(0, analytics.QueueEvent(later, "", 1, kAnalyticsQueueImmediate, false));
    EXPECT_EQ(0u, analytics.GetHeldEventCount());
    for (const SentEvent& event : analytics.sent)
    {
        if (event.state == kAnalyticsStatePaused)
        {
            EXPECT_EQ(0, event.result) << event.name;
        }
    }
}

TEST_F(VeltoAnalyticsLifecycleTest, AppRunningFollowsTheDefaultIntervalListFromTheFirstUpdateInRunning)
{
    RecordingAnalytics& analytics = StartRunning(11);
    const uint32_t first = AnalyticsClock::SecondsSinceStartup();
    AnalyticsCoreStatsUpdate();
    for (int second = 0; second < 5000; ++second)
    {
        AnalyticsClock::AdvanceTestTime(1000);
        AnalyticsCoreStatsUpdate();
    }
    EXPECT_EQ((std::vector<uint32_t>{60, 120, 120, 300, 600, 900, 900, 900, 900}), Gaps(first, analytics.TimesOf("appRunning")));
}

TEST_F(VeltoAnalyticsLifecycleTest, AppRunningComesEveryHourWithAnEmptyIntervalList)
{
    SetConfigAnswer("{\"connect\":{\"app_running_timeout_in_sec\":[]}}", "empty-1");
    RecordingAnalytics& analytics = MakeAnalytics();
    analytics.ClearRunningIntervals();
    Start(11);
    ASSERT_TRUE(PumpUntilState(kAnalyticsStateRunning));
    ASSERT_TRUE(analytics.GetConfig().appRunningTimeoutInSec.empty());
    const uint32_t first = AnalyticsClock::SecondsSinceStartup();
    AnalyticsCoreStatsUpdate();
    for (int step = 0; step < 3 * 360 + 10; ++step)
    {
        AnalyticsClock::AdvanceTestTime(10000);
        AnalyticsCoreStatsUpdate();
    }
    EXPECT_EQ((std::vector<uint32_t>{3600, 3600, 3600}), Gaps(first, analytics.TimesOf("appRunning")));
}

TEST_F(VeltoAnalyticsLifecycleTest, AChangedCloudProjectIdOnResumeStopsWithAppStopAndInitialisesAgain)
{
    RecordingAnalytics& analytics = StartRunning(11);
    SetCloudProjectId("project-8");
    Start(11, kAnalyticsSessionResumed);
    EXPECT_EQ(1u, analytics.Count("appStop"));
    EXPECT_EQ(kAnalyticsStateWaitingForConfig, analytics.GetState());
    EXPECT_EQ("project-8", std::string(analytics.GetAppId().c_str()));
    ASSERT_TRUE(PumpUntilState(kAnalyticsStateRunning));
    EXPECT_EQ(2u, ConfigRequests());
}

TEST_F(VeltoAnalyticsLifecycleTest, TheDeviceInformationIsSentOnlyWhenItsHashChanged)
{
    core::string valuesPath;
    {
        RecordingAnalytics& analytics = StartRunning(11);
        EXPECT_EQ(1u, analytics.Count("deviceInfo"));
        valuesPath = analytics.GetDispatcherService().GetServiceFolder() + "/values";
        DestroyAnalytics();
    }
    VeltoEngine::Analytics::PersistentValues stored;
    ASSERT_TRUE(PersistentValuesFromJsonString(stored, ReadText(valuesPath.c_str()).c_str()));
    ASSERT_TRUE(stored.appInstalled);
    ASSERT_NE(0u, stored.appInfoHash);
    const uint32_t hash = stored.appInfoHash;

    struct Case
    {
        uint32_t storedHash;
        size_t deviceInfo;
        size_t appUpdate;
    };
    // An older engine stored: an unchanged hash still sends nothing; a
    // changed one sends the update and the device information.
    for (const Case& test : {Case{hash, 0, 0}, Case{hash ^ 1u, 1, 1}})
    {
        stored.engineVersion = "0.0.1-old";
        stored.appInfoHash = test.storedHash;
        core::string text;
        PersistentValuesToJsonString(stored, text);
        WriteText(valuesPath.c_str(), text.c_str());

        RecordingAnalytics& analytics = MakeAnalytics();
        Start(21);
        ASSERT_TRUE(PumpUntilState(kAnalyticsStateRunning));
        EXPECT_EQ(1u, analytics.Count("appStart"));
        EXPECT_EQ(0u, analytics.Count("appInstall"));
        EXPECT_EQ(test.deviceInfo, analytics.Count("deviceInfo")) << test.storedHash;
        EXPECT_EQ(test.appUpdate, analytics.Count("appUpdate")) << test.storedHash;
        DestroyAnalytics();
    }
}

TEST_F(VeltoAnalyticsLifecycleTest, TheServiceIsConfiguredOnlyWithBothUrlsAndInAHeadlessRunOnlyInTestMode)
{
    struct Case
    {
        const char* configPath;
        const char* eventsPath;
        bool headless;
        bool testMode;
        AnalyticsState state;
    };
    const Case cases[] = {
        {"", "/events", false, false, kAnalyticsStateNone},
        {"/config", "", false, true, kAnalyticsStateNone},
        {"/config", "/events", true, false, kAnalyticsStateNone},
        {"/config", "/events", true, true, kAnalyticsStateWaitingForConfig},
    };
    for (const Case& test : cases)
    {
        const size_t before = m_Server.Requests().size();
        m_Connect->SetConfigUrl(test.configPath[0] != '\0' ? m_Server.Url(test.configPath).c_str() : "");
        m_Connect->SetEventUrl(test.eventsPath[0] != '\0' ? m_Server.Url(test.eventsPath).c_str() : "");
        m_Connect->SetTestMode(test.testMode);
        ios::CurrentHostConfiguration().headless = test.headless;
        RecordingAnalytics& analytics = MakeAnalytics();
        Start(31);
        EXPECT_EQ(test.state, analytics.GetState()) << test.configPath << " " << test.eventsPath << " " << test.headless;
        if (test.state == kAnalyticsStateNone)
        {
            Settle();
            EXPECT_FALSE(analytics.GetDispatcherService().IsStarted());
            EXPECT_EQ(before, m_Server.Requests().size());
        }
        else
        {
            ASSERT_TRUE(PumpUntilState(kAnalyticsStateRunning));
            EXPECT_EQ(1u, ConfigRequests());
        }
        DestroyAnalytics();
    }
}

TEST_F(VeltoAnalyticsLifecycleTest, QuittingStopsTheServiceWithAppStopAndLaterNotificationsAreIgnoredUntilAStart)
{
    RecordingAnalytics& analytics = StartRunning(11);
    analytics.OnSessionStateChanged(kAnalyticsSessionStopped, 11, 0, 1, kAnalyticsSessionReasonQuit);
    EXPECT_EQ(kAnalyticsStateStopped, analytics.GetState());
    EXPECT_EQ(1u, analytics.Count("appStop"));
    Pause(11);
    EXPECT_EQ(kAnalyticsStateStopped, analytics.GetState());
}

TEST_F(VeltoAnalyticsLifecycleTest, StepsPostedForAnObjectThatIsGoneAreDropped)
{
    MakeAnalytics();
    Start(11);
    m_Analytics->GetDispatcherService().GetWorker().WaitForIdle();
    DestroyAnalytics();
    // The configuration's read posted its step for the main thread.
    GetBackgroundJobQueue()->ExecuteMainThreadJobs();
    EXPECT_EQ(0u, ConfigRequests());
}

TEST_F(VeltoAnalyticsLifecycleTest, AStepStillPostedWhenTheJobQueuesGoLeavesNothingBehind)
{
#if VELTO_ADDRESS_SANITIZER
    if (!m_OwnJobs)
        GTEST_SKIP() << "the job queues are the test program's";
    MakeAnalytics();
    Start(11);
    m_Analytics->GetDispatcherService().GetWorker().WaitForIdle();
    DestroyAnalytics();
    // The shut-down's order: the queues go with the configuration read's
    // step still posted for the main thread, which no frame runs any more.
    GetVeltoWebRequestManager().Shutdown();
    ios::URLConnection::WaitForAllTransfers();
    WebOperationQueue()->WaitUntilAllOperationsAreFinished();
    ShutdownJobQueues();
    DestroyJobQueues();
    m_OwnJobs = false;
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#else
    GTEST_SKIP() << "needs the address sanitizer's leak checker";
#endif
}

TEST_F(VeltoAnalyticsLifecycleTest, TheEngineMakesTheObjectWithItsSessionServiceAndAFinishedSceneLoadStartsIt)
{
    ModuleRegistration registration("VeltoAnalytics");
    RegisterAnalyticsCoreModule(registration);
    EXPECT_STREQ("VeltoAnalytics", registration.GetEngineModuleName());
    ASSERT_EQ(1u, registration.GetPlayerLoopSystems().size());
    EXPECT_STREQ("EarlyUpdate/AnalyticsCoreStatsUpdate", registration.GetPlayerLoopSystems()[0].name);

    CreateVeltoAnalytics();
    VeltoAnalytics* analytics = GetVeltoAnalytics();
    ASSERT_NE(nullptr, analytics);
    ASSERT_NE(nullptr, GetAnalyticsSessionService());
    CreateVeltoAnalytics();
    EXPECT_EQ(analytics, GetVeltoAnalytics());
    EXPECT_EQ(kAnalyticsStateNone, analytics->GetState());

    AwakeQueue queue;
    GetGlobalCallbacks().sceneObjectsAwakened.Invoke(1, queue, 2);
    EXPECT_EQ(kAnalyticsStateWaitingForConfig, analytics->GetState());
    const bool running = PumpUntil([&] { return analytics->GetState() == kAnalyticsStateRunning; });
    EXPECT_TRUE(running);
    EXPECT_EQ(1u, ConfigRequests());
    EXPECT_EQ(GetAnalyticsSessionService()->GetSessionId(), analytics->GetCommonHeader().sessionId);

    // The per-frame step runs the installed object's clock: the first
    // "appRunning" after 60 s moves it to the next interval.
    EXPECT_EQ(60u, analytics->GetCurrentRunningInterval());
    AnalyticsCoreStatsUpdate();
    AnalyticsClock::AdvanceTestTime(61000);
    AnalyticsCoreStatsUpdate();
    EXPECT_EQ(120u, analytics->GetCurrentRunningInterval());

    DestroyVeltoAnalytics();
    EXPECT_EQ(nullptr, GetVeltoAnalytics());
    EXPECT_EQ(nullptr, GetAnalyticsSessionService());
    AnalyticsCoreStatsUpdate();
}

namespace
{
core::string TestDeviceIdentifier()
{
    return core::string("device-1");
}
int s_AdvertisingRequests = 0;
void AnswerAdvertisingIdentifier(IAdsIdListener* listener)
{
    ++s_AdvertisingRequests;
    listener->OnAdsIdReceived(core::string("ads-1"), true, core::string());
}
AnalyticsPlatformIdentifiers TestIdentifiers()
{
    AnalyticsPlatformIdentifiers identifiers;
    identifiers.deviceIdentifier = &TestDeviceIdentifier;
    identifiers.requestAdvertisingIdentifier = &AnswerAdvertisingIdentifier;
    return identifiers;
}
} // namespace

TEST_F(VeltoAnalyticsLifecycleTest, ANewSessionAsksForTheAdvertisingIdentifierUnlessTheConfigurationLimitsTracking)
{
    Seam<AnalyticsPlatformIdentifiers>::ScopedOverride identifiers{TestIdentifiers()};
    m_Connect->GetAdsSettings().StoreEnabled(true);
    struct Case
    {
        const char* config;
        const char* deviceId;
        int requests;
        size_t deviceEvents;
    };
    const Case cases[] = {
        {"{\"connect\":{\"enabled\":true}}", "device-1", 1, 2},
        {"{\"connect\":{\"limit_user_tracking\":true}}", "unknown", 0, 1},
    };
    for (const Case& test : cases)
    {
        SetConfigAnswer(test.config, test.deviceId);
        ios::UserDefaults::Standard().Reset();
        std::filesystem::remove_all(m_Home.Path() + "/Documents");
        s_AdvertisingRequests = 0;
        RecordingAnalytics& analytics = StartRunning(51);
        EXPECT_EQ(test.requests, s_AdvertisingRequests) << test.config;
        EXPECT_EQ(test.deviceEvents, analytics.Count("deviceInfo")) << test.config;
        EXPECT_EQ(std::string(test.deviceId), analytics.GetCommonHeader().deviceId.c_str()) << test.config;
        DestroyAnalytics();
    }
}
