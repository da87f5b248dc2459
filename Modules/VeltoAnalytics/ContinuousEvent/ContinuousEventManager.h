#pragma once

#include <cstdint>
#include <map>

#include "Modules/VeltoAnalytics/AnalyticsConfig.h"
#include "Modules/VeltoAnalytics/ContinuousEvent/ContinuousEventData.h"
#include "Modules/VeltoAnalytics/ContinuousEvent/ContinuousEventFactory.h"
#include "Modules/VeltoAnalytics/ContinuousEvent/ContinuousEventHost.h"
#include "Runtime/Utilities/CoreString.h"

namespace ContinuousEvent
{
// A configured continuous event whose collector is not known yet.
struct PendingEventConfig
{
    core::string eventName;
    // Only the low byte takes part in comparisons.
    int32_t enabled = 0;
    core::string collectorName;
    VeltoEngine::Analytics::EventDataConfig config;

    // Same name, enabled byte, collector, thresholds text and custom byte,
    // interval and period each within FLT_EPSILON.
    bool Matches(const PendingEventConfig& other) const;
};

// The analytics object's continuous events: the factories of the value types
// and of the known collectors, the statistics of the configured events and
// the configurations waiting for their collector. Main thread only.
class Manager : public IEventDataDispatcher
{
public:
    // The host (not owned; may be null) checks limits and queues the events.
    // The four value-type factories are made here.
    explicit Manager(IEventHost* host);
    ~Manager() override;
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // Set when the analytics object initialises: the next Clear flushes
    // first.
    void SetFlushBeforeClear(bool flush) { m_FlushBeforeClear = flush; }
    bool GetFlushBeforeClear() const { return m_FlushBeforeClear; }

    // Configures every entry with a collector name and a period of at least
    // FLT_EPSILON; the others are ignored.
    void ApplyEventConfigs(const VeltoEngine::Analytics::LimitEventConfigMap& configs);
    // The event's statistics (borrowed), or null when its collector is not
    // known (the configuration is parked).
    EventData* ConfigureEvent(const core::string& eventName, bool enabled, const VeltoEngine::Analytics::EventDataConfig& config);

    void Update(float frameTime);
    // Every event data emptied, with its clocks.
    void ResetAll();
    // Every event data sends its current statistics and starts a new report.
    void FlushAll();
    // Flushes first when asked to, then lets go of every event data, factory
    // and value-type factory. Parked configurations stay.
    void Clear();

    // Sends one event data's statistics through the host.
    void Dispatch(EventData& eventData) override;

    size_t GetFactoryCount() const { return m_Factories.size(); }
    size_t GetTypeFactoryCount() const { return m_TypeFactories.size(); }
    size_t GetEventDataCount() const { return m_EventData.size(); }
    size_t GetPendingConfigCount() const { return m_PendingConfigs.size(); }
    // Borrowed; null when absent.
    ScriptingObjectTypeToFactory* FindTypeFactory(const core::string& managedTypeName) const;
    EventData* FindEventData(const core::string& eventName) const;

private:
    friend struct ManagerTestAccess;

    void AddTypeFactory(const char* managedTypeName, ScriptingObjectTypeToFactory* factory);

    IEventHost* m_Host;
    bool m_FlushBeforeClear = false;
    std::map<core::string, CountedRef<Factory>> m_Factories;
    std::multimap<core::string, PendingEventConfig> m_PendingConfigs;
    std::map<core::string, CountedRef<EventData>> m_EventData;
    std::map<core::string, CountedRef<ScriptingObjectTypeToFactory>> m_TypeFactories;
};
} // namespace ContinuousEvent
