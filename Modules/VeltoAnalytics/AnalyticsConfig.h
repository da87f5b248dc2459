#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/Utilities/CoreString.h"

// The records the analytics sections of the remote configuration are read
// into. Every read goes over the current contents: an absent key keeps its
// field, a mistyped value is converted by the JSON reader, a record whose
// member is no object is left as it is, and a mistyped list or map logs
// "Unexpected node type." and keeps its contents.
namespace VeltoEngine::Analytics
{
// A continuous event's collector.
struct EventDataConfig
{
    core::string collectorName;
    float interval = 0.0f;
    float period = 0.0f;
    bool custom = false;
    core::string histogramThresholds;

    void Transfer(JsonTransferReader& reader);
};

struct LimitEventConfig
{
    bool enabled = true;
    // The longest accepted full event name.
    uint32_t limits = 100;
    uint32_t maxEventPerHour = 100;
    uint32_t maxNumOfItems = 10;
    uint32_t maxTotalItemsSize = 500;
    EventDataConfig continuousEventConfig;

    void SetDefaults() { *this = LimitEventConfig(); }
    void Transfer(JsonTransferReader& reader);
};

// Ordered by event name.
using LimitEventConfigMap = std::map<core::string, LimitEventConfig>;

struct GroupingConfig
{
    uint32_t maxNumInQueue = 300;
    uint32_t maxNumInGroup = 30;
    uint32_t maxKBytesInGroup = 300;
    uint32_t maxTimeoutInSec = 300;
    uint32_t archivedSessionExpiryTimeInSec = 2592000;
    uint32_t maxContinuousRequest = 20;
    uint32_t maxContinuousRequestTimeoutInSec = 60;

    void Transfer(JsonTransferReader& reader);
};

struct SessionConfig
{
    int32_t resumeTimeoutInSec = 1800;
    std::vector<int32_t> dispatchRetryInSec{1, 2, 30, 60, 120, 300};
    GroupingConfig grouping;

    void Transfer(JsonTransferReader& reader);
};

struct EventsConfig
{
    LimitEventConfigMap limits;

    void Transfer(JsonTransferReader& reader);
};

// The core configuration (the section "connect").
struct ConfigValue
{
    ConfigValue() { Reset(); }
    void Reset();
    void Transfer(JsonTransferReader& reader);

    bool enabled;
    bool limitUserTracking;
    bool playerOptedOut;
    core::string configEndPoint;
    core::string eventsEndPoint;
    core::string eventsNewEndPoint;
    int32_t protocolVersion;
    std::vector<int32_t> appRunningTimeoutInSec;
    SessionConfig session;
    EventsConfig events;
};

// The event-limit configuration (the section "analytics").
struct AnalyticsSectionConfig
{
    AnalyticsSectionConfig() { Reset(); }
    void Reset();
    void Transfer(JsonTransferReader& reader);

    bool enabled;
    LimitEventConfig customEvent;
    LimitEventConfigMap customLimits;
    LimitEventConfigMap limits;
};

// Reads the member `name` of the reader's current object over `config`.
void ReadConfigValue(ConfigValue& config, const char* name, JsonTransferReader& reader);
void ReadAnalyticsSectionConfig(AnalyticsSectionConfig& config, const char* name, JsonTransferReader& reader);
} // namespace VeltoEngine::Analytics
