#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/UserDefaults.h"
#include "Modules/VeltoAnalytics/CoreStats/AnalyticsSessionService.h"
#include "Modules/VeltoAnalytics/CoreStats/PersistentValues.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/Preferences/PlayerPrefs.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"

namespace
{
uint64_t s_Now = 0;
uint64_t ManualNow()
{
    return s_Now;
}

struct Change
{
    int32_t state;
    uint64_t sessionId;
    uint64_t elapsed;
    uint64_t count;
    uint32_t reason;
};

// A service of the test's on a manual clock, with the native listeners'
// calls recorded.
class AnalyticsSessionServiceTest : public ios::test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        s_Now = 1000;
        m_Service.SetClock(&ManualNow);
        GetAnalyticsSessionStateCallbacks().Register(&Record, this);
    }
    void TearDown() override
    {
        GetAnalyticsSessionStateCallbacks().Unregister(&Record, this);
        PlatformTest::TearDown();
    }
    static void Record(void* self, int32_t state, uint64_t id, uint64_t elapsed, uint64_t count, uint32_t reason)
    {
        static_cast<AnalyticsSessionServiceTest*>(self)->m_Changes.push_back({state, id, elapsed, count, reason});
    }

    AnalyticsSessionService m_Service;
    std::vector<Change> m_Changes;
};

TEST_F(AnalyticsSessionServiceTest, APauseWithinHalfAnHourKeepsTheSessionAndCountsOnlyRunningTime)
{
    m_Service.SetSessionState(kAnalyticsSessionStarted, kAnalyticsSessionReasonSceneLoaded);
    const uint64_t id = m_Service.GetSessionId();
    EXPECT_NE(id, 0u);
    EXPECT_LT(id, uint64_t(1) << 63);
    EXPECT_EQ(m_Service.GetSessionCount(), 1u);
    EXPECT_TRUE(m_Service.IsFirstSession());
    EXPECT_TRUE(m_Service.DidLastChangeBeginSession());

    s_Now += 5000;
    EXPECT_EQ(m_Service.GetSessionElapsedTime(), 5000u);
    m_Service.SetSessionState(kAnalyticsSessionPaused, kAnalyticsSessionReasonPaused);
    s_Now += AnalyticsSessionService::kResumeTimeoutMs;
    EXPECT_EQ(m_Service.GetSessionElapsedTime(), 5000u);
    m_Service.SetSessionState(kAnalyticsSessionResumed, kAnalyticsSessionReasonResumed);
    EXPECT_EQ(m_Service.GetSessionId(), id);
    EXPECT_EQ(m_Service.GetSessionCount(), 1u);
    EXPECT_FALSE(m_Service.DidLastChangeBeginSession());
    s_Now += 300;
    m_Service.SetSessionState(kAnalyticsSessionPaused, kAnalyticsSessionReasonPaused);
    EXPECT_EQ(m_Service.GetSessionElapsedTime(), 5300u);

    // A stop after the pause keeps the elapsed time.
    s_Now += 10000;
    m_Service.SetSessionState(kAnalyticsSessionStopped, kAnalyticsSessionReasonQuit);
    EXPECT_EQ(m_Service.GetSessionElapsedTime(), 5300u);

    ASSERT_EQ(m_Changes.size(), 5u);
    EXPECT_EQ(m_Changes[0].state, kAnalyticsSessionStarted);
    EXPECT_EQ(m_Changes[0].reason, kAnalyticsSessionReasonSceneLoaded);
    EXPECT_EQ(m_Changes[1].elapsed, 5000u);
    EXPECT_EQ(m_Changes[3].elapsed, 5300u);
    EXPECT_EQ(m_Changes[4].state, kAnalyticsSessionStopped);
    EXPECT_EQ(m_Changes[4].count, 1u);
    EXPECT_EQ(m_Changes[4].sessionId, id);
}

TEST_F(AnalyticsSessionServiceTest, AResumeAfterHalfAnHourAndOneMillisecondBeginsANewSession)
{
    m_Service.SetSessionState(kAnalyticsSessionStarted, kAnalyticsSessionReasonSceneLoaded);
    const uint64_t id = m_Service.GetSessionId();
    s_Now += 2000;
    m_Service.SetSessionState(kAnalyticsSessionPaused, kAnalyticsSessionReasonPaused);
    s_Now += AnalyticsSessionService::kResumeTimeoutMs + 1;
    m_Service.SetSessionState(kAnalyticsSessionResumed, kAnalyticsSessionReasonResumed);
    EXPECT_NE(m_Service.GetSessionId(), id);
    EXPECT_EQ(m_Service.GetPreviousSessionId(), id);
    EXPECT_EQ(m_Service.GetSessionCount(), 2u);
    EXPECT_EQ(m_Service.GetSessionElapsedTime(), 0u);
    EXPECT_TRUE(m_Service.DidLastChangeBeginSession());
    EXPECT_FALSE(m_Service.IsFirstSession());
    EXPECT_EQ(ReadAnalyticsNumberPref(kAnalyticsSessionCountKey, 0), 2u);
    EXPECT_EQ(ReadAnalyticsNumberPref(kAnalyticsSessionIdKey, 0), m_Service.GetSessionId());
}

TEST_F(AnalyticsSessionServiceTest, BeforeAStartPausesAndResumesDoNothingAndAQuitTellsOnlyTheNativeListeners)
{
    m_Service.SetSessionState(kAnalyticsSessionPaused, kAnalyticsSessionReasonPaused);
    m_Service.SetSessionState(kAnalyticsSessionResumed, kAnalyticsSessionReasonResumed);
    m_Service.SetSessionState(kAnalyticsSessionStopped, kAnalyticsSessionReasonExitPlayMode);
    EXPECT_TRUE(m_Changes.empty());
    EXPECT_EQ(m_Service.GetSessionId(), 0u);
    EXPECT_FALSE(PlayerPrefs::HasKey(kAnalyticsSessionIdKey));

    m_Service.SetSessionState(kAnalyticsSessionStopped, kAnalyticsSessionReasonQuit);
    ASSERT_EQ(m_Changes.size(), 1u);
    EXPECT_EQ(m_Changes[0].state, kAnalyticsSessionStopped);
    EXPECT_EQ(m_Changes[0].reason, kAnalyticsSessionReasonQuit);
}

TEST_F(AnalyticsSessionServiceTest, StoredCountsReadAsUnsignedDecimalsAndARestartReadsBackTheSession)
{
    struct Case
    {
        const char* stored;
        uint64_t next;
    };
    const Case cases[] = {{"-5", 1}, {"  +41x", 42}, {"abc", 1}, {"7", 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        PlayerPrefs::SetString(kAnalyticsSessionCountKey, c.stored);
        AnalyticsSessionService service;
        service.SetClock(&ManualNow);
        service.SetSessionState(kAnalyticsSessionStarted, kAnalyticsSessionReasonSceneLoaded);
        EXPECT_EQ(service.GetSessionCount(), c.next);
    }

    m_Service.SetSessionState(kAnalyticsSessionStarted, kAnalyticsSessionReasonSceneLoaded);
    const uint64_t id = m_Service.GetSessionId();
    const uint64_t count = m_Service.GetSessionCount();
    ios::UserDefaults::Standard().Reset();
    EXPECT_EQ(ReadAnalyticsNumberPref(kAnalyticsSessionIdKey, 0), id);
    EXPECT_EQ(ReadAnalyticsNumberPref(kAnalyticsSessionCountKey, 0), count);
    AnalyticsSessionService restarted;
    restarted.SetClock(&ManualNow);
    restarted.SetSessionState(kAnalyticsSessionStarted, kAnalyticsSessionReasonSceneLoaded);
    EXPECT_EQ(restarted.GetPreviousSessionId(), id);
    EXPECT_EQ(restarted.GetSessionCount(), count + 1);
}

TEST_F(AnalyticsSessionServiceTest, ACloudUserIdOfZerosIsReplacedAndKept)
{
    PlayerPrefs::SetString(kAnalyticsCloudUserIdKey, "00000000000000000000000000000000");
    const core::string id = m_Service.GetCloudUserId();
    ASSERT_EQ(id.size(), 32u);
    EXPECT_NE(id, "00000000000000000000000000000000");
    for (size_t i = 0; i < id.size(); ++i)
        EXPECT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f'));
    EXPECT_EQ(PlayerPrefs::GetString(kAnalyticsCloudUserIdKey, ""), id);
    EXPECT_EQ(m_Service.GetCloudUserId(), id);

    PlayerPrefs::SetString(kAnalyticsCloudUserIdKey, "0123456789abcdef0123456789abcdef");
    AnalyticsSessionService other;
    EXPECT_EQ(other.GetCloudUserId(), "0123456789abcdef0123456789abcdef");
}

TEST_F(AnalyticsSessionServiceTest, TheEngineNotificationsDriveTheRegisteredService)
{
    m_Service.RegisterCallbacks();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    AwakeQueue queue;
    callbacks.sceneObjectsAwakened.Invoke(1, queue, 1);
    EXPECT_EQ(m_Service.GetState(), kAnalyticsSessionStopped);
    callbacks.sceneObjectsAwakened.Invoke(1, queue, 4);
    EXPECT_EQ(m_Service.GetState(), kAnalyticsSessionStarted);
    callbacks.pauseChanged.Invoke(true);
    EXPECT_EQ(m_Service.GetState(), kAnalyticsSessionPaused);
    callbacks.pauseChanged.Invoke(false);
    EXPECT_EQ(m_Service.GetState(), kAnalyticsSessionResumed);
    callbacks.playerQuit.Invoke();
    EXPECT_EQ(m_Service.GetState(), kAnalyticsSessionStopped);
    m_Service.UnregisterCallbacks();
    callbacks.sceneObjectsAwakened.Invoke(1, queue, 2);
    EXPECT_EQ(m_Service.GetState(), kAnalyticsSessionStopped);
    ASSERT_EQ(m_Changes.size(), 4u);
    EXPECT_EQ(m_Changes[3].reason, kAnalyticsSessionReasonQuit);
}

TEST_F(AnalyticsSessionServiceTest, TheSavedValuesHookKeepsTheValuesOfTheLastWrite)
{
    InitializeAnalyticsSessionService();
    AnalyticsSessionService* service = GetAnalyticsSessionService();
    ASSERT_NE(service, nullptr);
    InitializeAnalyticsSessionService();
    EXPECT_EQ(GetAnalyticsSessionService(), service);
    service->SetClock(&ManualNow);
    service->SetSessionState(kAnalyticsSessionStarted, kAnalyticsSessionReasonSceneLoaded);
    const core::string userId = service->GetCloudUserId();
    PlayerPrefs::DeleteKey(kAnalyticsCloudUserIdKey);
    PlayerPrefs::DeleteKey(kAnalyticsSessionIdKey);
    PlayerPrefs::DeleteKey(kAnalyticsSessionCountKey);
    GetAnalyticsSavedValuesCallbacks().Invoke(true);
    EXPECT_EQ(PlayerPrefs::GetString(kAnalyticsCloudUserIdKey, ""), userId);
    EXPECT_EQ(ReadAnalyticsNumberPref(kAnalyticsSessionIdKey, 0), service->GetSessionId());
    EXPECT_EQ(ReadAnalyticsNumberPref(kAnalyticsSessionCountKey, 0), service->GetSessionCount());
    CleanupAnalyticsSessionService();
    EXPECT_EQ(GetAnalyticsSessionService(), nullptr);
}

using VeltoEngine::Analytics::PersistentValues;

TEST(PersistentValuesTest, RegisteredEventsReadAsTheirJsonKindSays)
{
    LogCapture log;
    PersistentValues values;
    values.registeredEvents.emplace(core::string("kept"), 1u);
    ASSERT_TRUE(PersistentValuesFromJsonString(values, "{\"registered_events\":{\"a\":1}}"));
    EXPECT_EQ(values.registeredEvents.size(), 1u);
    const std::vector<std::string> messages = log.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Unexpected node type."), messages.end());

    ASSERT_TRUE(PersistentValuesFromJsonString(values, "{\"registered_events\":null}"));
    EXPECT_TRUE(values.registeredEvents.empty());

    values.registeredEvents.emplace(core::string("old"), 9u);
    ASSERT_TRUE(PersistentValuesFromJsonString(
        values, "{\"registered_events\":[{\"first\":\"b\",\"second\":2},5,{\"second\":3},{\"first\":\"c\"},{\"first\":\"b\",\"second\":7}]}"));
    ASSERT_EQ(values.registeredEvents.size(), 3u);
    EXPECT_EQ(values.registeredEvents.at(core::string("b")), 2u);
    EXPECT_EQ(values.registeredEvents.at(core::string("")), 3u);
    EXPECT_EQ(values.registeredEvents.at(core::string("c")), 0u);
}

TEST(PersistentValuesTest, EmptyTextChangesNothingAndTheJsonRoundTrips)
{
    PersistentValues values;
    values.configETag = "\"e1\"";
    EXPECT_FALSE(PersistentValuesFromJsonString(values, ""));
    EXPECT_EQ(values.configETag, "\"e1\"");

    values.engineVersion = "1.2";
    values.appVersion = "3.4";
    values.appInfoHash = 4000000000u;
    values.appInstalled = true;
    values.registeredEvents.emplace(core::string("z"), 1u);
    values.registeredEvents.emplace(core::string("a"), 2u);
    core::string text;
    PersistentValuesToJsonString(values, text);
    EXPECT_EQ(std::string(text.c_str()),
              "{\"config_etag\":\"\\\"e1\\\"\",\"app_info_hash\":4000000000,\"app_installed\":true,\"engine_ver\":\"1.2\",\"app_ver\":\"3.4\","
              "\"registered_events\":[{\"first\":\"a\",\"second\":2},{\"first\":\"z\",\"second\":1}]}");
    PersistentValues read;
    ASSERT_TRUE(PersistentValuesFromJsonString(read, text.c_str()));
    EXPECT_EQ(read.configETag, values.configETag);
    EXPECT_EQ(read.appInfoHash, values.appInfoHash);
    EXPECT_TRUE(read.appInstalled);
    EXPECT_EQ(read.registeredEvents, values.registeredEvents);

    read.Reset();
    EXPECT_TRUE(read.configETag.empty());
    EXPECT_EQ(read.appInfoHash, 0u);
    EXPECT_FALSE(read.appInstalled);
    EXPECT_EQ(read.appVersion, "3.4");
    EXPECT_EQ(read.registeredEvents.size(), 2u);
}
} // namespace
