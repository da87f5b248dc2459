/*
 * Exercises the continuous-event Manager through its calls: configurations go in, Update feeds it
 * time, and results are read from a RecordingHost and a console capture. A configuration whose
 * collector has a factory becomes event data at once, while one with an unknown collector is
 * parked. Event data samples its collector at the interval and reports at the period or on a
 * flush, and the manager checks the name limits before it queues a report with the host. Tests
 * that use a host declare it before the manager that points to it, so the host is destroyed last.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "Modules/VeltoAnalytics/ContinuousEvent/Tests/ContinuousEventTestSupport.h"

namespace
{
using namespace ContinuousEvent;
using VeltoEngine::Analytics::EventDataConfig;
using VeltoEngine::Analytics::LimitEventConfig;
using VeltoEngine::Analytics::LimitEventConfigMap;

// Compared in full with the captured text, so the wording, the collector name and the trailing
// newline all have to match what the manager prints.
constexpr const char* kMessage = "ContinuousEvent::Manager : already have a pending event config for collector named fps_source\n";

// The interval is the time between samples and the period the time between reports, both in the
// unit passed to Update.
EventDataConfig Config(const char* collector, float interval, float period, bool custom = false, const char* thresholds = "")
{
    EventDataConfig config;
    config.collectorName = collector;
    config.interval = interval;
    config.period = period;
    config.custom = custom;
    config.histogramThresholds = thresholds;
    return config;
}

// The event name exists only as the map key; the configuration built here does not carry it.
LimitEventConfigMap OneEvent(const char* eventName, const EventDataConfig& config, bool enabled = true)
{
    LimitEventConfigMap map;
    LimitEventConfig entry;
    entry.enabled = enabled;
    entry.continuousEventConfig = config;
    map[core::string(eventName)] = entry;
    return map;
}

// Statistics of the given samples (one each frame of a second) reported
// through the manager's dispatch.
template <class T> void ReportThroughManager(Manager& manager, const char* eventName, bool custom, std::vector<T> samples)
{
    // The map adopts the reference that NewCounted returns, so nothing is released here.
    ManagerTestAccess::AddFactory(manager, "source", NewCounted<cetest::ListFactory<T>>(samples));
    // With an interval of 1 and a period of 100, the one or two updates the tests cause each take
    // a sample but never reach a report. Finish is what sends it.
    EventData* data = manager.ConfigureEvent(core::string(eventName), true, Config("source", 1.0f, 100.0f, custom));
    // A failed ASSERT returns from this helper only; the calling test carries on with its own
    // checks.
    ASSERT_NE(data, nullptr);
    for (size_t i = 0; i < samples.size(); ++i)
        data->Update(manager, 1.0f);
    data->Finish(manager);
}
} // namespace

// The known collector yields event data and the unknown one a parked configuration, so there is
// something to lose before Clear and the zeros afterwards mean something.
TEST(ContinuousEventManager, TheFourValueTypesHaveFactoriesAndClearLetsGoOfEveryMap)
{
    cetest::RecordingHost host;
    Manager manager(&host);
    EXPECT_EQ(manager.GetTypeFactoryCount(), 4u);
    for (const char* name : {"System.Single", "System.Double", "System.Int32", "System.Int64"})
        EXPECT_NE(manager.FindTypeFactory(core::string(name)), nullptr) << name;
    EXPECT_EQ(manager.FindTypeFactory(core::string("System.String")), nullptr);

    ManagerTestAccess::AddFactory(manager, "source", NewCounted<cetest::ListFactory<float>>(std::vector<float>{1.0f}));
    manager.ApplyEventConfigs(OneEvent("shop.fps.v3", Config("source", 1.0f, 10.0f)));
    manager.ApplyEventConfigs(OneEvent("shop.other.v1", Config("unknown", 1.0f, 10.0f)));
    EXPECT_EQ(manager.GetEventDataCount(), 1u);
    EXPECT_EQ(manager.GetFactoryCount(), 1u);

    manager.Clear();
    EXPECT_EQ(manager.GetTypeFactoryCount(), 0u);
    EXPECT_EQ(manager.GetFactoryCount(), 0u);
    EXPECT_EQ(manager.GetEventDataCount(), 0u);
    EXPECT_EQ(manager.GetPendingConfigCount(), 1u) << "parked configurations stay until destruction";
}

// Brackets the smallest accepted period: half of FLT_EPSILON is ignored, FLT_EPSILON itself is
// parked. An empty collector name is dropped even when the period is valid.
TEST(ContinuousEventManager, ConfigurationsWithoutCollectorOrPeriodAreIgnored)
{
    struct Case
    {
        const char* collector;
        float period;
        size_t parked;
    };
    const Case cases[] = {
        {"", 10.0f, 0},
        {"fps_source", 0.0f, 0},
        {"fps_source", FLT_EPSILON * 0.5f, 0},
        {"fps_source", -10.0f, 0},
        {"fps_source", FLT_EPSILON, 1},
        {"fps_source", 10.0f, 1},
    };
    for (const Case& c : cases)
    {
        // A new host, capture and manager for each case keep parked entries from adding up across
        // cases.
        cetest::RecordingHost host;
        cetest::ConsoleCapture console;
        Manager manager(&host);
        manager.ApplyEventConfigs(OneEvent("shop.fps.v3", Config(c.collector, 1.0f, c.period)));
        EXPECT_EQ(manager.GetPendingConfigCount(), c.parked) << "'" << c.collector << "' period " << c.period;
        EXPECT_TRUE(host.registered.empty()) << "a parked event registers no limits";
        EXPECT_TRUE(console.Messages().empty());
    }
}

// A repeat is recognised by the whole configuration and its event name, not by the collector
// alone, although the message names just the collector.
TEST(ContinuousEventManager, TheSameConfigurationTwiceParksOnceAndSaysSoOnce)
{
    cetest::RecordingHost host;
    cetest::ConsoleCapture console;
    Manager manager(&host);
    const LimitEventConfigMap configs = OneEvent("shop.fps.v3", Config("fps_source", 1.0f, 10.0f, false, "10,20"));
    manager.ApplyEventConfigs(configs);
    EXPECT_EQ(manager.GetPendingConfigCount(), 1u);
    EXPECT_TRUE(console.Messages().empty()) << "the first one is parked silently";

    manager.ApplyEventConfigs(configs);
    EXPECT_EQ(manager.GetPendingConfigCount(), 1u);
    // ASSERT rather than EXPECT, because the next line indexes the list and would read out of
    // bounds if it were empty.
    ASSERT_EQ(console.Messages().size(), 1u);
    EXPECT_EQ(console.Messages()[0], kMessage);
    EXPECT_EQ(manager.GetEventDataCount(), 0u);

    // Times within FLT_EPSILON are the same; anything else parks beside it.
    manager.ApplyEventConfigs(OneEvent("shop.fps.v3", Config("fps_source", 1.0f + FLT_EPSILON * 0.25f, 10.0f, false, "10,20")));
    EXPECT_EQ(manager.GetPendingConfigCount(), 1u);
    EXPECT_EQ(console.Messages().size(), 2u);
    // Each of these five differs from the first configuration in one respect: interval,
    // thresholds, custom, enabled or event name. The one already parked plus five gives six, with
    // no further message.
    manager.ApplyEventConfigs(OneEvent("shop.fps.v3", Config("fps_source", 2.0f, 10.0f, false, "10,20")));
    manager.ApplyEventConfigs(OneEvent("shop.fps.v3", Config("fps_source", 1.0f, 10.0f, false, "10")));
    manager.ApplyEventConfigs(OneEvent("shop.fps.v3", Config("fps_source", 1.0f, 10.0f, true, "10,20")));
    manager.ApplyEventConfigs(OneEvent("shop.fps.v3", Config("fps_source", 1.0f, 10.0f, false, "10,20"), false));
    manager.ApplyEventConfigs(OneEvent("shop.other.v3", Config("fps_source", 1.0f, 10.0f, false, "10,20")));
    EXPECT_EQ(manager.GetPendingConfigCount(), 6u);
    EXPECT_EQ(console.Messages().size(), 2u);
}

// The name is split at its dots. "fps" alone takes the host's default prefix and version,
// "shop.fps" takes just the default version, the "v" before the number is optional, and a fourth
// part is ignored.
TEST(ContinuousEventManager, TheNameGivesPrefixNameAndVersion)
{
    struct Case
    {
        const char* fullName;
        const char* prefix;
        const char* name;
        uint32_t version;
    };
    const Case cases[] = {
        {"shop.fps.v3", "shop", "fps", 3},         {"fps", "analytics", "fps", 1},   {"shop.fps", "shop", "fps", 1},
        {"shop.fps.v12.extra", "shop", "fps", 12}, {"shop.fps.3", "shop", "fps", 3},
    };
    for (const Case& c : cases)
    {
        cetest::RecordingHost host;
        Manager manager(&host);
        ReportThroughManager<float>(manager, c.fullName, false, {2.0f, 4.0f});
        ASSERT_EQ(host.queued.size(), 1u) << c.fullName;
        const cetest::QueuedCall& call = host.queued[0];
        EXPECT_EQ(call.prefix, c.prefix) << c.fullName;
        EXPECT_EQ(call.eventName, c.name) << c.fullName;
        EXPECT_EQ(call.version, c.version) << c.fullName;
        EXPECT_EQ(call.queueFlags, 0u);
        EXPECT_TRUE(call.skipCheck) << "the manager checked the name itself";
        EXPECT_FALSE(call.custom);
        // Samples 2 and 4 give the mean (2 + 4) / 2 = 3.
        EXPECT_NE(call.json.find(R"("min":2.0,"max":4.0,"mean":3.0)"), std::string::npos) << call.json;

        ASSERT_EQ(host.checked.size(), 1u);
        // The limit check receives the name as configured, with no defaults filled in: "fps" is
        // checked as "fps", although it is queued with the prefix "analytics" and version 1.
        EXPECT_EQ(host.checked[0], c.fullName);
        EXPECT_FALSE(host.checkedWithRegistration[0]) << "continuous events are not registered automatically";
    }
}

// The "shop" and "v4" of the name do not reach the queue call; the host's defaults are used
// instead, and the middle part goes into the JSON as the name.
TEST(ContinuousEventManager, ACustomEventGoesOutUnderTheDefaultPrefixAndVersion)
{
    cetest::RecordingHost host;
    Manager manager(&host);
    ReportThroughManager<int32_t>(manager, "shop.purchases.v4", true, {1, 2});
    ASSERT_EQ(host.queued.size(), 1u);
    const cetest::QueuedCall& call = host.queued[0];
    EXPECT_TRUE(call.custom);
    EXPECT_EQ(call.prefix, "analytics");
    EXPECT_EQ(call.version, 1u);
    EXPECT_TRUE(call.skipCheck);
    EXPECT_NE(call.json.find(R"("name":"purchases")"), std::string::npos) << call.json;
    EXPECT_NE(call.json.find(R"("mean":1)"), std::string::npos) << call.json;
}

// The host answers the single check with an hourly limit, and the report has to stop there instead
// of reaching QueueEvent.
TEST(ContinuousEventManager, StatisticsTheLimitCheckRefusesAreDropped)
{
    cetest::RecordingHost host;
    host.limitResult = kAnalyticsResultHourlyLimit;
    Manager manager(&host);
    ReportThroughManager<float>(manager, "shop.fps.v3", false, {1.0f});
    EXPECT_EQ(host.checked.size(), 1u);
    EXPECT_TRUE(host.queued.empty());
}

TEST(ContinuousEventManager, AKnownCollectorGetsEventDataRegisteredLimitsAndReports)
{
    cetest::RecordingHost host;
    Manager manager(&host);
    auto* factory = NewCounted<cetest::ListFactory<float>>(std::vector<float>{30.0f});
    // AddFactory adopts the reference from NewCounted, so the test takes one of its own to go on
    // reading the factory's counter, and gives it back after the last read.
    factory->Retain();
    ManagerTestAccess::AddFactory(manager, "fps_source", factory);

    manager.ApplyEventConfigs(OneEvent("shop.fps.v3", Config("fps_source", 1.0f, 10.0f)));
    ASSERT_EQ(manager.GetEventDataCount(), 1u);
    EventData* data = manager.FindEventData(core::string("shop.fps.v3"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetName(), "shop.fps.v3");
    EXPECT_EQ(data->GetPeriod(), 10.0f);
    ASSERT_EQ(host.registered.size(), 1u);
    EXPECT_EQ(host.registered[0].fullName, "shop.fps.v3");
    EXPECT_EQ(host.registered[0].maxPerHour, 10000u);
    EXPECT_EQ(host.registered[0].maxItems, 1000u);
    // rfind with position 0 can match only at the start, which makes this a starts-with check.
    EXPECT_EQ(host.registered[0].vendorKey.rfind("velto.", 0), 0u);

    // A second configuration of the same event reconfigures the same data.
    manager.ApplyEventConfigs(OneEvent("shop.fps.v3", Config("fps_source", 2.0f, 10.0f)));
    // The counter staying at 1 shows that no second event data was created. The limits, in
    // contrast, are registered again with each applied configuration.
    EXPECT_EQ(factory->made, 1);
    EXPECT_EQ(manager.FindEventData(core::string("shop.fps.v3")), data);
    EXPECT_EQ(data->GetInterval(), 2.0f);
    EXPECT_EQ(host.registered.size(), 2u);
    factory->Release();

    manager.ApplyEventConfigs(OneEvent("shop.fps.v3", Config("fps_source", 1.0f, 10.0f)));
    // 600 steps of 1/60 add up to about the period of 10, which gives one report. The collector
    // repeats its last value, so each sample, and therefore the mean, is 30.
    for (int frame = 0; frame < 600; ++frame)
        manager.Update(1.0f / 60.0f);
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_NE(host.queued[0].json.find(R"("mean":30.0)"), std::string::npos) << host.queued[0].json;
}

// The period of 100 lies far beyond the four units of time that pass here, so both reports come
// from a flush and not from Update.
TEST(ContinuousEventManager, FlushAllSendsEachReportOnceAndClearFlushesWhenAsked)
{
    cetest::RecordingHost host;
    Manager manager(&host);
    ManagerTestAccess::AddFactory(manager, "fps_source", NewCounted<cetest::ListFactory<float>>(std::vector<float>{1.0f, 3.0f, 8.0f}));
    manager.ApplyEventConfigs(OneEvent("shop.fps.v3", Config("fps_source", 1.0f, 100.0f)));
    for (int i = 0; i < 3; ++i)
        manager.Update(1.0f);

    manager.FlushAll();
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_NE(host.queued[0].json.find(R"("count":3)"), std::string::npos) << host.queued[0].json;
    // Stop, then shut-down: the second flush has nothing new to send.
    manager.FlushAll();
    EXPECT_EQ(host.queued.size(), 1u);

    // One more sample after the flush: a count of 1 instead of 4 in the second report shows that
    // sending a report starts the statistics over.
    manager.Update(1.0f);
    manager.SetFlushBeforeClear(true);
    manager.Clear();
    ASSERT_EQ(host.queued.size(), 2u);
    EXPECT_NE(host.queued[1].json.find(R"("count":1)"), std::string::npos) << host.queued[1].json;
    // Clear takes the request back, so a later Clear flushes only if asked again.
    EXPECT_FALSE(manager.GetFlushBeforeClear());
    EXPECT_EQ(manager.GetEventDataCount(), 0u);
}

TEST(ContinuousEventManager, ResetAllEmptiesEveryReportWithItsClocks)
{
    cetest::RecordingHost host;
    Manager manager(&host);
    ManagerTestAccess::AddFactory(manager, "fps_source", NewCounted<cetest::ListFactory<float>>(std::vector<float>{1.0f}));
    manager.ApplyEventConfigs(OneEvent("shop.fps.v3", Config("fps_source", 1.0f, 10.0f)));
    // A step of 1.5 passes the interval of 1 once, which gives one sample and sets the clocks
    // running before the reset.
    manager.Update(1.5f);
    // The downcast holds because ListFactory<float> creates EventDataT<float>; it has to change
    // together with the sample type above.
    auto* data = static_cast<EventDataT<float>*>(manager.FindEventData(core::string("shop.fps.v3")));
    ASSERT_EQ(data->GetCount(), 1);

    manager.ResetAll();
    EXPECT_EQ(data->GetCount(), 0);
    EXPECT_EQ(data->GetSampleClock(), 0.0f);
    EXPECT_EQ(data->GetReportClock(), 0.0f);
    manager.FlushAll();
    EXPECT_TRUE(host.queued.empty());
}

// Interval and period are both 1, so the updates come due for samples and reports while there is
// no host to take them.
TEST(ContinuousEventManager, WithoutAHostNothingIsSent)
{
    Manager manager(nullptr);
    ManagerTestAccess::AddFactory(manager, "fps_source", NewCounted<cetest::ListFactory<float>>(std::vector<float>{1.0f}));
    manager.ApplyEventConfigs(OneEvent("shop.fps.v3", Config("fps_source", 1.0f, 1.0f)));
    EXPECT_EQ(manager.GetEventDataCount(), 1u);
    for (int i = 0; i < 3; ++i)
        manager.Update(1.0f);
    // Set as the last step, so the manager is destroyed with the flag on and a null host. Nothing
    // is expected afterwards: getting through it without a crash is the test.
    manager.SetFlushBeforeClear(true);
}
