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

constexpr const char* kMessage = "ContinuousEvent::Manager : already have a pending event config for collector named fps_source\n";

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
    ManagerTestAccess::AddFactory(manager, "source", NewCounted<cetest::ListFactory<T>>(samples));
    EventData* data = manager.ConfigureEvent(core::string(eventName), true, Config("source", 1.0f, 100.0f, custom));
    ASSERT_NE(data, nullptr);
    for (size_t i = 0; i < samples.size(); ++i)
        data->Update(manager, 1.0f);
    data->Finish(manager);
}
} // namespace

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
