/*
 * Turns configurations into running statistics and sends their reports to the analytics host. A
 * configuration whose collector is known creates or updates an event's data; otherwise it is
 * parked. Update and FlushAll pass the manager itself as the dispatcher, so reports come back
 * through Dispatch while those loops are still running. Limits are registered under the full event
 * name during configuration, and Dispatch later checks that same name before it queues anything. A
 * host that is not null must outlive the manager, because destruction can still flush reports
 * through it.
 */
#include "Modules/VeltoAnalytics/ContinuousEvent/ContinuousEventManager.h"

#include <cfloat>
#include <cmath>

#include "Modules/VeltoAnalytics/AnalyticsEvent.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/NumberParsing.h"
#include "Runtime/Utilities/Word.h"

namespace ContinuousEvent
{
using VeltoEngine::Analytics::BaseAnalyticsEventWithParam;
using VeltoEngine::Analytics::EventDataConfig;
using VeltoEngine::Analytics::LimitEventConfigMap;
using VeltoEngine::Analytics::UserCustomEvent;

namespace
{
// The limits a configured continuous event is registered with, so that the
// check without automatic registration lets its statistics through.
constexpr uint32_t kEventsPerHour = 10000;
constexpr uint32_t kItems = 1000;
// Registration asks for a vendor key with the engine's prefix
// (docs/decisions/modules-veltoanalytics.md#a-configured-continuous-event-registers-its).
constexpr const char* kVendorKey = "velto.";
} // namespace

bool PendingEventConfig::Matches(const PendingEventConfig& other) const
{
    // Only the low byte of enabled counts, so 256 and 0 match while 1 and 0 do not. The tolerance
    // matters for small values only: from 1 upwards neighbouring floats are at least FLT_EPSILON
    // apart, and the strict comparison then accepts equal values alone.
    return eventName == other.eventName && static_cast<uint8_t>(enabled) == static_cast<uint8_t>(other.enabled) &&
           config.collectorName == other.config.collectorName && config.histogramThresholds == other.config.histogramThresholds &&
           config.custom == other.config.custom && std::fabs(config.interval - other.config.interval) < FLT_EPSILON &&
           std::fabs(config.period - other.config.period) < FLT_EPSILON;
}

Manager::Manager(IEventHost* host) : m_Host(host)
{
    AddTypeFactory("System.Single", NewCounted<ScriptingObjectTypeToFactoryT<float>>());
    AddTypeFactory("System.Double", NewCounted<ScriptingObjectTypeToFactoryT<double>>());
    AddTypeFactory("System.Int32", NewCounted<ScriptingObjectTypeToFactoryT<int32_t>>());
    // A 64-bit source goes through the integer statistics (its low 32 bits).
    AddTypeFactory("System.Int64", NewCounted<ScriptingObjectTypeToFactoryT<int32_t>>());
}

Manager::~Manager()
{
    // A flush started here still reaches Manager::Dispatch, since the object remains a Manager
    // while its destructor body runs.
    Clear();
    m_PendingConfigs.clear();
}

void Manager::AddTypeFactory(const char* managedTypeName, ScriptingObjectTypeToFactory* factory)
{
    // Adopt takes over the reference that came with the new factory. If the name is already
    // present, emplace keeps the earlier factory and this one is released.
    CountedRef<ScriptingObjectTypeToFactory> held = CountedRef<ScriptingObjectTypeToFactory>::Adopt(factory);
    m_TypeFactories.emplace(core::string(managedTypeName), std::move(held));
}

ScriptingObjectTypeToFactory* Manager::FindTypeFactory(const core::string& managedTypeName) const
{
    auto found = m_TypeFactories.find(managedTypeName);
    return found != m_TypeFactories.end() ? found->second.Get() : nullptr;
}

EventData* Manager::FindEventData(const core::string& eventName) const
{
    auto found = m_EventData.find(eventName);
    return found != m_EventData.end() ? found->second.Get() : nullptr;
}

void Manager::ApplyEventConfigs(const LimitEventConfigMap& configs)
{
    for (const auto& [eventName, limits] : configs)
    {
        const EventDataConfig& config = limits.continuousEventConfig;
        // The negated comparison also rejects a NaN period, which a plain "period < FLT_EPSILON"
        // would let through.
        if (config.collectorName.empty() || !(config.period >= FLT_EPSILON))
            continue;
        ConfigureEvent(eventName, limits.enabled, config);
    }
}

EventData* Manager::ConfigureEvent(const core::string& eventName, bool enabled, const EventDataConfig& config)
{
    // An event that already has data is configured in place, without looking up the collector name
    // again.
    EventData* eventData = FindEventData(eventName);
    if (eventData == nullptr)
    {
        auto factory = m_Factories.find(config.collectorName);
        if (factory == m_Factories.end())
        {
            PendingEventConfig pending;
            pending.eventName = eventName;
            pending.enabled = enabled ? 1 : 0;
            pending.collectorName = config.collectorName;
            pending.config = config;
            // One collector name can hold several parked configurations. The same event with
            // intervals 1 and 2 is parked twice, while an exact repeat is logged and dropped.
            auto [first, last] = m_PendingConfigs.equal_range(config.collectorName);
            for (auto it = first; it != last; ++it)
            {
                if (it->second.Matches(pending))
                {
                    PrintConsole("ContinuousEvent::Manager : already have a pending event config for collector named %s\n",
                                 config.collectorName.c_str());
                    return nullptr;
                }
            }
            m_PendingConfigs.emplace(config.collectorName, std::move(pending));
            return nullptr;
        }
        EventData* made = factory->second->CreateEventData(config.collectorName);
        if (made == nullptr)
            return nullptr;
        // The map owns the event data from here on; the pointer returned to the caller is borrowed
        // and ends with Clear.
        m_EventData[eventName] = CountedRef<EventData>::Adopt(made);
        eventData = made;
    }

    eventData->Configure(eventName, enabled, config);
    if (m_Host != nullptr)
        m_Host->RegisterEventLimits(eventName, kEventsPerHour, kItems, kVendorKey, "");
    return eventData;
}

void Manager::Update(float frameTime)
{
    // Reports are dispatched from inside this loop, so nothing on that path may erase from
    // m_EventData.
    for (auto& [name, eventData] : m_EventData)
        eventData->Update(*this, frameTime);
}

void Manager::ResetAll()
{
    for (auto& [name, eventData] : m_EventData)
        eventData->Reset(true);
}

void Manager::FlushAll()
{
    // The report restarts after it is sent, as at the end of a period: a
    // second flush (stop, then shut-down) has nothing left to send twice
    // (docs/decisions/modules-veltoanalytics.md#flushall-restarts-every-report-after-sending).
    for (auto& [name, eventData] : m_EventData)
    {
        // Sending has to come before the reset, which empties the statistics the report is made
        // of.
        eventData->Finish(*this);
        eventData->Reset(false);
    }
}

void Manager::Clear()
{
    if (m_FlushBeforeClear)
    {
        // The flag drops before the flush, so a second Clear, such as the destructor's, does not
        // flush again unless it is set anew. The flush must also precede the clearing below, which
        // releases the data to be sent.
        m_FlushBeforeClear = false;
        FlushAll();
    }
    m_EventData.clear();
    m_Factories.clear();
    m_TypeFactories.clear();
}

void Manager::Dispatch(EventData& eventData)
{
    if (m_Host == nullptr)
        return;
    const core::string& fullName = eventData.GetName();
    if (m_Host->CheckNameLimits(fullName, false) != kAnalyticsResultOk)
        return;

    // "prefix.name.vN"; a name without two parts is the event's name alone.
    const dynamic_array<core::string> parts = SplitString(std::string_view(fullName.c_str(), fullName.size()), '.');
    core::string prefix;
    core::string name = fullName;
    uint32_t version = 1;
    // "shop.fps.v3" gives prefix "shop", name "fps" and version 3; "shop.fps" keeps version 1;
    // "fps" alone leaves the prefix empty. Parts after the third are ignored.
    if (parts.size() >= 2)
    {
        prefix = parts[0];
        name = parts[1];
        if (parts.size() >= 3)
        {
            core::string digits;
            for (char c : parts[2])
                if (c != 'v')
                    digits.push_back(c);
            version = StringToUInt32(std::string_view(digits.c_str(), digits.size()));
        }
    }

    // A custom event keeps only the name part: "shop.fps.v3" goes out as "fps" with the host's
    // default prefix and version.
    if (eventData.IsCustom())
    {
        UserCustomEvent event(name.c_str());
        eventData.WriteJson(event.GetParameters());
        m_Host->QueueEvent(event, m_Host->GetDefaultEventPrefix(), m_Host->GetDefaultEventVersion(), 0, true);
        return;
    }
    BaseAnalyticsEventWithParam event(name.c_str(), 0);
    eventData.WriteJson(event.GetParameters());
    // The final true skips the host's check, as the full name has already passed it above. The
    // prefix pointer refers to the local string and is valid only during this call.
    m_Host->QueueEvent(event, prefix.empty() ? m_Host->GetDefaultEventPrefix() : prefix.c_str(), version, 0, true);
}
} // namespace ContinuousEvent
