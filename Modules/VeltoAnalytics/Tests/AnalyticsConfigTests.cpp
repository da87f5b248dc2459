#include <gtest/gtest.h>

#include <vector>

#include "Modules/VeltoAnalytics/AnalyticsConfig.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
using namespace VeltoEngine::Analytics;

// Reads {"connect": <connect>} over the given configuration.
void ReadConnect(ConfigValue& config, const char* connect)
{
    const std::string text = std::string(R"({"connect":)") + connect + "}";
    JsonTransferReader reader(text.c_str());
    ReadConfigValue(config, "connect", reader);
}

void ReadAnalytics(AnalyticsSectionConfig& config, const char* analytics)
{
    const std::string text = std::string(R"({"analytics":)") + analytics + "}";
    JsonTransferReader reader(text.c_str());
    ReadAnalyticsSectionConfig(config, "analytics", reader);
}

void ExpectSameLimit(const LimitEventConfig& a, const LimitEventConfig& b)
{
    EXPECT_EQ(a.enabled, b.enabled);
    EXPECT_EQ(a.limits, b.limits);
    EXPECT_EQ(a.maxEventPerHour, b.maxEventPerHour);
    EXPECT_EQ(a.maxNumOfItems, b.maxNumOfItems);
    EXPECT_EQ(a.maxTotalItemsSize, b.maxTotalItemsSize);
    EXPECT_EQ(a.continuousEventConfig.collectorName, b.continuousEventConfig.collectorName);
    EXPECT_EQ(a.continuousEventConfig.interval, b.continuousEventConfig.interval);
    EXPECT_EQ(a.continuousEventConfig.period, b.continuousEventConfig.period);
    EXPECT_EQ(a.continuousEventConfig.custom, b.continuousEventConfig.custom);
    EXPECT_EQ(a.continuousEventConfig.histogramThresholds, b.continuousEventConfig.histogramThresholds);
}

void ExpectSameSession(const SessionConfig& a, const SessionConfig& b)
{
    EXPECT_EQ(a.resumeTimeoutInSec, b.resumeTimeoutInSec);
    EXPECT_EQ(a.dispatchRetryInSec, b.dispatchRetryInSec);
    const GroupingConfig& x = a.grouping;
    const GroupingConfig& y = b.grouping;
    EXPECT_EQ(x.maxNumInQueue, y.maxNumInQueue);
    EXPECT_EQ(x.maxNumInGroup, y.maxNumInGroup);
    EXPECT_EQ(x.maxKBytesInGroup, y.maxKBytesInGroup);
    EXPECT_EQ(x.maxTimeoutInSec, y.maxTimeoutInSec);
    EXPECT_EQ(x.archivedSessionExpiryTimeInSec, y.archivedSessionExpiryTimeInSec);
    EXPECT_EQ(x.maxContinuousRequest, y.maxContinuousRequest);
    EXPECT_EQ(x.maxContinuousRequestTimeoutInSec, y.maxContinuousRequestTimeoutInSec);
}

// Every field of the two configurations, limits included.
void ExpectSameConfig(const ConfigValue& a, const ConfigValue& b)
{
    EXPECT_EQ(a.enabled, b.enabled);
    EXPECT_EQ(a.limitUserTracking, b.limitUserTracking);
    EXPECT_EQ(a.playerOptedOut, b.playerOptedOut);
    EXPECT_EQ(a.configEndPoint, b.configEndPoint);
    EXPECT_EQ(a.eventsEndPoint, b.eventsEndPoint);
    EXPECT_EQ(a.eventsNewEndPoint, b.eventsNewEndPoint);
    EXPECT_EQ(a.protocolVersion, b.protocolVersion);
    EXPECT_EQ(a.appRunningTimeoutInSec, b.appRunningTimeoutInSec);
    ExpectSameSession(a.session, b.session);
    ASSERT_EQ(a.events.limits.size(), b.events.limits.size());
    for (auto x = a.events.limits.begin(), y = b.events.limits.begin(); x != a.events.limits.end(); ++x, ++y)
    {
        EXPECT_EQ(x->first, y->first);
        ExpectSameLimit(x->second, y->second);
    }
}

void ExpectDefaultLimit(const LimitEventConfig& limit, uint32_t maxEventPerHour)
{
    EXPECT_TRUE(limit.enabled);
    EXPECT_EQ(limit.limits, 100u);
    EXPECT_EQ(limit.maxEventPerHour, maxEventPerHour);
    EXPECT_EQ(limit.maxNumOfItems, 10u);
    EXPECT_EQ(limit.maxTotalItemsSize, 500u);
    EXPECT_TRUE(limit.continuousEventConfig.collectorName.empty());
    EXPECT_EQ(limit.continuousEventConfig.interval, 0.0f);
}
} // namespace

TEST(AnalyticsConfig, TheDefaultsHoldTheirValues)
{
    const ConfigValue config;
    EXPECT_TRUE(config.enabled);
    EXPECT_EQ(config.protocolVersion, -1);
    EXPECT_EQ(config.appRunningTimeoutInSec, (std::vector<int32_t>{60, 120, 120, 300, 600, 900}));
    EXPECT_EQ(config.session.resumeTimeoutInSec, 1800);
    EXPECT_EQ(config.session.dispatchRetryInSec, (std::vector<int32_t>{1, 2, 30, 60, 120, 300}));
    EXPECT_EQ(config.session.grouping.maxNumInQueue, 300u);
    EXPECT_EQ(config.session.grouping.archivedSessionExpiryTimeInSec, 2592000u);
    EXPECT_EQ(config.session.grouping.maxContinuousRequestTimeoutInSec, 60u);
    EXPECT_TRUE(config.events.limits.empty());
    const AnalyticsSectionConfig section;
    ExpectDefaultLimit(section.customEvent, 100);
}

TEST(AnalyticsConfig, OnlyEnabledFalseChangesOnlyThatField)
{
    ConfigValue config;
    config.limitUserTracking = true;
    config.configEndPoint = "https://config";
    config.eventsEndPoint = "https://events";
    config.eventsNewEndPoint = "https://new";
    config.protocolVersion = 3;
    config.appRunningTimeoutInSec = {5, 6};
    config.session.resumeTimeoutInSec = 40;
    config.session.dispatchRetryInSec = {9};
    config.session.grouping.maxNumInGroup = 11;
    config.events.limits["a"].maxEventPerHour = 7;
    ConfigValue expected = config;
    expected.enabled = false;
    ReadConnect(config, R"({"enabled":false})");
    ExpectSameConfig(config, expected);
}

TEST(AnalyticsConfig, ListsKeepTheNonZeroEntriesOfTheFirstTwenty)
{
    struct Case
    {
        const char* list;
        std::vector<int32_t> expected;
    };
    const std::vector<int32_t> defaults{60, 120, 120, 300, 600, 900};
    const Case cases[] = {
        {"[0,0]", defaults},
        {"[0,45,0,90]", {45, 90}},
        {"[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25]",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"null", defaults},
        {R"(["7",true])", {7}},
    };
    for (const Case& c : cases)
    {
        ConfigValue config;
        ReadConnect(config, (std::string(R"({"app_running_timeout_in_sec":)") + c.list + "}").c_str());
        EXPECT_EQ(config.appRunningTimeoutInSec, c.expected) << c.list;
    }
}

TEST(AnalyticsConfig, AMistypedListLogsAndKeepsIt)
{
    LogCapture log;
    ConfigValue config;
    ReadConnect(config, R"({"session":{"dispatch_retry_in_sec":"5"}})");
    EXPECT_EQ(log.Count(kLogTypeError, "Unexpected node type."), 1u);
    EXPECT_EQ(config.session.dispatchRetryInSec, (std::vector<int32_t>{1, 2, 30, 60, 120, 300}));
}

TEST(AnalyticsConfig, ScalarsAreConvertedAndAZeroResumeTimeoutIsKept)
{
    ConfigValue config;
    ReadConnect(config, R"({"session":{"resume_timeout_in_sec":0,"grouping":{"max_num_in_queue":"250","max_num_in_group":true}}})");
    EXPECT_EQ(config.session.resumeTimeoutInSec, 1800);
    EXPECT_EQ(config.session.grouping.maxNumInQueue, 250u);
    EXPECT_EQ(config.session.grouping.maxNumInGroup, 0u);
    ReadConnect(config, R"({"session":{"resume_timeout_in_sec":60,"grouping":{"max_num_in_queue":true}}})");
    EXPECT_EQ(config.session.resumeTimeoutInSec, 60);
    EXPECT_EQ(config.session.grouping.maxNumInQueue, 0u);
    ReadConnect(config, R"({"enabled":"true","protocol_version":2.9,"config_end_point":12})");
    EXPECT_TRUE(config.enabled);
    EXPECT_EQ(config.protocolVersion, 2);
    EXPECT_EQ(config.configEndPoint, "12");
}

TEST(AnalyticsConfig, ALimitsObjectGivesFreshRecordsByName)
{
    ConfigValue config;
    config.events.limits["old"] = LimitEventConfig();
    ReadConnect(config, R"({"events":{"limits":{"a":{"max_event_per_hour":5}}}})");
    ASSERT_EQ(config.events.limits.size(), 1u);
    ExpectDefaultLimit(config.events.limits["a"], 5);
}

TEST(AnalyticsConfig, ALimitsArrayKeepsTheFirstOfEachName)
{
    ConfigValue config;
    ReadConnect(config, R"({"events":{"limits":[{"first":"a","second":{"enabled":false}},{"first":"a","second":{}},)"
                        R"(7,{"second":{"limits":3}},{"first":"b"}]}})");
    ASSERT_EQ(config.events.limits.size(), 3u);
    EXPECT_FALSE(config.events.limits["a"].enabled);
    EXPECT_EQ(config.events.limits[""].limits, 3u);
    ExpectDefaultLimit(config.events.limits["b"], 100);
}

TEST(AnalyticsConfig, ALimitsNumberLogsAndKeepsAndNullClears)
{
    LogCapture log;
    ConfigValue config;
    config.events.limits["a"].limits = 4;
    ReadConnect(config, R"({"events":{"limits":3}})");
    EXPECT_EQ(log.Count(kLogTypeError, "Unexpected node type."), 1u);
    ASSERT_EQ(config.events.limits.size(), 1u);
    EXPECT_EQ(config.events.limits["a"].limits, 4u);
    ReadConnect(config, R"({"events":{"limits":null}})");
    EXPECT_TRUE(config.events.limits.empty());
}

TEST(AnalyticsConfig, ARecordThatIsNoObjectChangesNothing)
{
    ConfigValue config;
    config.session.resumeTimeoutInSec = 77;
    config.session.dispatchRetryInSec = {3, 4};
    config.session.grouping.maxNumInQueue = 12;
    const ConfigValue expected = config;
    ReadConnect(config, R"({"session":5})");
    ExpectSameConfig(config, expected);
    ReadConnect(config, R"([{"enabled":false}])");
    EXPECT_TRUE(config.enabled);
}

TEST(AnalyticsConfig, TheAnalyticsSectionReadsItsCustomEventAndBothMaps)
{
    AnalyticsSectionConfig config;
    ReadAnalytics(config, R"({"enabled":false,"events":{"custom_event":{"max_num_of_items":4},)"
                          R"("custom_limits":{"x":{"limits":9}},"limits":[{"first":"y","second":{"max_event_per_hour":2}}]}})");
    EXPECT_FALSE(config.enabled);
    EXPECT_EQ(config.customEvent.maxNumOfItems, 4u);
    EXPECT_EQ(config.customLimits["x"].limits, 9u);
    EXPECT_EQ(config.limits["y"].maxEventPerHour, 2u);
    config.Reset();
    EXPECT_TRUE(config.customLimits.empty());
    ExpectDefaultLimit(config.customEvent, 100);
}
