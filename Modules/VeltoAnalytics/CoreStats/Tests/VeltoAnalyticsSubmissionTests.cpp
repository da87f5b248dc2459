/*
 * Checks which events the analytics object accepts, refuses or holds back when they are registered
 * and submitted. The fixture makes a new object for each test and starts no session, so accepted
 * events gather as JSON texts in the held list, where the tests read their types and fields. Time
 * is the analytics test clock, which the tests move forward by hand, so the hourly limits give the
 * same result on each run. One test does start a session, to see where events go while the
 * configuration is still awaited.
 */
#include <gtest/gtest.h>

#include <string>

#include "Modules/VeltoAnalytics/CoreStats/Tests/VeltoAnalyticsTestSupport.h"

using namespace analyticstest;
using VeltoEngine::Analytics::BaseAnalyticsEvent;

namespace
{
// The object before any session: its events wait in the held list, where
// the test reads them.
class VeltoAnalyticsSubmissionTest : public AnalyticsObjectTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it puts the clock on test time and creates the
        // settings objects that the analytics object reads in its constructor.
        AnalyticsObjectTest::SetUp();
        MakeAnalytics();
    }

    // Cuts the value of the first "type" field out of each held text, in list order. The 8 is the
    // length of the searched text with its quotes and colon, so start is the first character of
    // the value. Each held text must have the field.
    std::vector<std::string> HeldTypes()
    {
        std::vector<std::string> types;
        for (const core::string& text : m_Analytics->GetHeldEventTexts())
        {
            const std::string json(text.c_str());
            const size_t start = json.find("\"type\":\"") + 8;
            types.push_back(json.substr(start, json.find('"', start) - start));
        }
        return types;
    }
    // Returns a copy of the text. The index must be below the held count; it is not checked here.
    std::string HeldText(size_t index) { return m_Analytics->GetHeldEventTexts()[index].c_str(); }
};
} // namespace

TEST_F(VeltoAnalyticsSubmissionTest, TheHourlyLimitRefusesWithOneReachedEventAndReportsTheDroppedCountInTheNextHour)
{
    RecordingAnalytics& analytics = *m_Analytics;
    // The empty prefix and version 1 make this the event analytics.limited.v1, the name the report
    // is expected to carry below.
    ASSERT_TRUE(analytics.RegisterEvent("limited", 3, 10, "velto.test", 1, "", "three an hour", 0));
    // The five checks are one minute apart and so share one hour: the first three use up the
    // limit, the other two are refused and make the dropped count of 2 expected later.
    const AnalyticsResult expected[] = {kAnalyticsResultOk, kAnalyticsResultOk, kAnalyticsResultOk, kAnalyticsResultHourlyLimit,
                                        kAnalyticsResultHourlyLimit};
    for (AnalyticsResult result : expected)
    {
        EXPECT_EQ(result, analytics.CheckEventLimits("limited", 1, "", true));
        AnalyticsClock::AdvanceTestTime(60000);
    }
    // Two refusals, but one report: the second refusal in the same hour must stay silent.
    EXPECT_EQ((std::vector<std::string>{"analytics.eventLimitReached.v1"}), HeldTypes());
    EXPECT_NE(std::string::npos, HeldText(0).find("\"name\":\"analytics.limited.v1\""));

    // Five minutes have already passed, so this puts the next check 65 minutes after the first
    // one, in a new hour.
    AnalyticsClock::AdvanceTestTime(BaseVeltoAnalytics::kHourMs);
    EXPECT_EQ(kAnalyticsResultOk, analytics.CheckEventLimits("limited", 1, "", true));
    EXPECT_EQ((std::vector<std::string>{"analytics.eventLimitReached.v1", "analytics.eventLimitResumed.v1"}), HeldTypes());
    EXPECT_NE(std::string::npos, HeldText(1).find("\"dropped_events\":2"));
    // The resumption is reported once; a further accepted check in the new hour must leave the
    // list at two.
    EXPECT_EQ(kAnalyticsResultOk, analytics.CheckEventLimits("limited", 1, "", true));
    EXPECT_EQ(2u, HeldTypes().size());
}

TEST_F(VeltoAnalyticsSubmissionTest, EventsPastTheLimitAreHeldNoFurtherThroughSendEvent)
{
    RecordingAnalytics& analytics = *m_Analytics;
    ASSERT_TRUE(analytics.RegisterEvent("limited", 3, 10, "velto.test", 1, "", "", 0));
    // SendEvent goes through the same limit: events 1 to 3 are held, the 4th leaves only the
    // report and the 5th leaves nothing.
    for (int i = 0; i < 5; ++i)
    {
        BaseAnalyticsEvent event("limited", 0);
        analytics.SendEvent(event, kAnalyticsQueueNormal);
    }
    EXPECT_EQ((std::vector<std::string>{"analytics.limited.v1", "analytics.limited.v1", "analytics.limited.v1",
                                        "analytics.eventLimitReached.v1"}),
              HeldTypes());
}

TEST_F(VeltoAnalyticsSubmissionTest, ALimitReportThatMeetsItsOwnLimitEndsWithoutReportingItself)
{
    RecordingAnalytics& analytics = *m_Analytics;
    const std::string reached = "analytics.eventLimitReached.v1";
    // The report is an event with a limit too, here one an hour. The repeat of "first" uses it up,
    // so the report for the repeat of "second" is refused and has to end there. Three texts
    // remain: first, its report, second.
    ASSERT_EQ(kAnalyticsResultOk, analytics.RegisterEventLimits(core::string(reached.c_str()), 1, 10, "velto.test", ""));
    ASSERT_TRUE(analytics.RegisterEvent("first", 1, 10, "velto.test", 1, "", "", 0));
    ASSERT_TRUE(analytics.RegisterEvent("second", 1, 10, "velto.test", 1, "", "", 0));
    for (const char* name : {"first", "first", "second", "second"})
    {
        BaseAnalyticsEvent event(name, 0);
        analytics.SendEvent(event, kAnalyticsQueueNormal);
    }
    EXPECT_EQ((std::vector<std::string>{"analytics.first.v1", reached, "analytics.second.v1"}), HeldTypes());
}

TEST_F(VeltoAnalyticsSubmissionTest, ANameOfExactlyTheLengthLimitPassesAndOneCharacterMoreDoesNot)
{
    // "analytics." + name + ".v1" of 100 characters.
    const std::string name(100 - 13, 'n');
    // The prefix takes 10 characters and the version 3, which leaves 87 for the name; an 88th
    // makes 101 and is refused for its size.
    EXPECT_EQ(kAnalyticsResultOk, m_Analytics->CheckEventLimits(name.c_str(), 1, "", true));
    EXPECT_EQ(kAnalyticsResultSizeLimit, m_Analytics->CheckEventLimits((name + "n").c_str(), 1, "", true));
}

TEST_F(VeltoAnalyticsSubmissionTest, RegistrationChecksItsLimitsAndTheVendorKey)
{
    struct Case
    {
        uint32_t perHour;
        uint32_t items;
        const char* vendorKey;
        AnalyticsResult result;
    };
    // Both maxima are inclusive, and going one past either gives its own result. A zero limit, a
    // null vendor key and the key acme.vendor are all invalid.
    const Case cases[] = {
        {10000, 1000, "velto.vendor", kAnalyticsResultOk},
        {10001, 1000, "velto.vendor", kAnalyticsResultSizeLimit},
        {10000, 1001, "velto.vendor", kAnalyticsResultTooManyItems},
        {10000, 1000, "acme.vendor", kAnalyticsResultInvalid},
        {0, 1000, "velto.vendor", kAnalyticsResultInvalid},
        {10000, 0, "velto.vendor", kAnalyticsResultInvalid},
        {10000, 1000, nullptr, kAnalyticsResultInvalid},
    };
    for (const Case& test : cases)
    {
        // Both ways of registering get the same numbers. RegisterEvent takes the name in parts and
        // tells only success or failure, so it must agree with whether the full result is Ok.
        EXPECT_EQ(test.result, m_Analytics->RegisterEventLimits("shop.buy.v2", test.perHour, test.items, test.vendorKey, "info"))
            << test.perHour << " " << test.items;
        EXPECT_EQ(test.result == kAnalyticsResultOk,
                  m_Analytics->RegisterEvent("buy", test.perHour, test.items, test.vendorKey, 2, "shop", "info", 0));
    }
    // The accepted case ran first, so this also shows that the refused ones left its limits and
    // information unchanged.
    const auto& limits = m_Analytics->GetRegisteredLimits();
    ASSERT_EQ(1u, limits.count(core::string("shop.buy.v2")));
    EXPECT_EQ(10000u, limits.at(core::string("shop.buy.v2")).maxEventPerHour);
    EXPECT_EQ(1000u, limits.at(core::string("shop.buy.v2")).maxNumOfItems);
    EXPECT_EQ("info", std::string(m_Analytics->GetRegistrationTexts().at(core::string("shop.buy.v2")).information.c_str()));
}

TEST_F(VeltoAnalyticsSubmissionTest, AnUnknownNameIsRegisteredThroughSendEventButRefusedThroughTheContinuousPath)
{
    BaseAnalyticsEvent event("unknown", 0);
    EXPECT_EQ(1, m_Analytics->SendEvent(event, kAnalyticsQueueNormal));
    const auto& limits = m_Analytics->GetRegisteredLimits();
    ASSERT_EQ(1u, limits.count(core::string("analytics.unknown.v1")));
    // No limits were given, so the event gets the defaults: 10000 an hour and 100 items.
    EXPECT_EQ(10000u, limits.at(core::string("analytics.unknown.v1")).maxEventPerHour);
    EXPECT_EQ(100u, limits.at(core::string("analytics.unknown.v1")).maxNumOfItems);

    // With false as the last argument an unknown name is not registered on the way: the check
    // refuses it and the map stays without it.
    EXPECT_EQ(kAnalyticsResultDisabled, m_Analytics->CheckNameLimits(core::string("analytics.other.v1"), false));
    EXPECT_EQ(0u, limits.count(core::string("analytics.other.v1")));
}

TEST_F(VeltoAnalyticsSubmissionTest, WhileWaitingForTheConfigurationImmediateEventsGoToTheQueueAndOthersAreHeld)
{
    RecordingAnalytics& analytics = *m_Analytics;
    Start(41);
    ASSERT_EQ(kAnalyticsStateWaitingForConfig, analytics.GetState());
    ASSERT_TRUE(analytics.GetDispatcherService().IsStarted());
    // Starting the session may hold events of its own, so the counts below are compared with this
    // one and not with zero.
    const size_t held = analytics.GetHeldEventCount();
    // Let in by the queue while it is not running yet (dispatch flag bit 2).
    BaseAnalyticsEvent immediate("immediate", 4);
    // The result is 1 for both events; only the held count tells that this one went to the queue.
    EXPECT_EQ(1, analytics.SendEvent(immediate, kAnalyticsQueueImmediate));
    EXPECT_EQ(held, analytics.GetHeldEventCount());
    BaseAnalyticsEvent normal("normal", 0);
    EXPECT_EQ(1, analytics.SendEvent(normal, kAnalyticsQueueNormal));
    EXPECT_EQ(held + 1, analytics.GetHeldEventCount());
}

TEST_F(VeltoAnalyticsSubmissionTest, CustomAndApiUsageEventsCarryTheirParametersAndNothingIsSentWithoutAnActiveService)
{
    JsonTransferWriter parameters;
    parameters.Transfer(int32_t(7), "level");
    EXPECT_EQ(1, m_Analytics->SendCustomEvent("levelUp", parameters.GetRoot(), 3, "game"));
    EXPECT_EQ(1, m_Analytics->SendApiUsage("Screen.SetResolution"));
    EXPECT_EQ((std::vector<std::string>{"game.levelUp.v3", "analytics.apiUsage.v1"}), HeldTypes());
    EXPECT_NE(std::string::npos, HeldText(0).find("\"level\":7"));
    EXPECT_NE(std::string::npos, HeldText(1).find("\"api_name\":\"Screen.SetResolution\""));

    // With both service names off the object is inactive: sending returns 0, registering fails,
    // and the held list stays at the two texts from before.
    m_Analytics->SetServiceEnabled("deviceStats", false);
    m_Analytics->SetServiceEnabled("analytics", false);
    ASSERT_FALSE(m_Analytics->IsActive());
    BaseAnalyticsEvent event("quiet", 0);
    EXPECT_EQ(0, m_Analytics->SendEvent(event, kAnalyticsQueueImmediate));
    EXPECT_EQ(0, m_Analytics->SendCustomEvent("levelUp", parameters.GetRoot(), 3, "game"));
    EXPECT_FALSE(m_Analytics->RegisterEvent("buy", 10, 10, "velto.vendor", 1, "", "", 0));
    EXPECT_EQ(2u, HeldTypes().size());
}
