/*
 * Reads the analytics sections of the remote configuration into plain records, over whatever the
 * records already hold. The two functions at the end look up a section by name and run its
 * record's Transfer, which passes the reader down into nested records, lists and maps. The
 * reader's current node is the state shared along this path, and helpers that move it by hand put
 * it back before the next read. Reading never calls Reset, so settings from an earlier read last
 * until they are overwritten or reset.
 */
#include "Modules/VeltoAnalytics/AnalyticsConfig.h"

#include <algorithm>

namespace VeltoEngine::Analytics
{
namespace
{
// Only so many entries of a list of seconds are looked at.
constexpr size_t kMaxListEntries = 20;

// A record is read only from an object; any other value leaves it.
template <class Record> void TransferRecord(JsonTransferReader& reader, Record& record, const char* name, const char* typeName)
{
    // While the lambda runs, the current node is the member's value, so the check looks at that
    // and not at the enclosing object.
    reader.TransferWith(name, kNoFieldMetaFlags, typeName, [&] {
        if (reader.GetCurrentNode()->IsObject())
            record.Transfer(reader);
    });
}

// The non-zero entries among the first 20 replace the list; a list without
// any keeps the configured one.
void TransferSecondsList(JsonTransferReader& reader, std::vector<int32_t>& list, const char* name)
{
    // Read into a fresh vector, so an absent key yields no entries and the configured list stays.
    // [0, 5, 0, 30] gives {5, 30}, and of 25 entries the last 5 are not looked at.
    std::vector<int32_t> read;
    reader.Transfer(read, name);
    std::vector<int32_t> kept;
    const size_t count = std::min(read.size(), kMaxListEntries);
    for (size_t i = 0; i < count; ++i)
        if (read[i] != 0)
            kept.push_back(read[i]);
    if (!kept.empty())
        list = std::move(kept);
}

LimitEventConfig ReadFreshLimit(JsonTransferReader& reader, const JsonValue& value, const char* typeName)
{
    // Starts from the defaults, not from a record stored earlier under that name, so a partial
    // object such as {"limits": 50} gets 100 for maxEventPerHour. A value that is no object gives
    // the plain defaults.
    LimitEventConfig record;
    if (!value.IsObject())
        return record;
    // The node and type name are switched by hand here; if they were not put back, the reader
    // would stay inside this value for whatever is read next.
    const JsonValue* savedNode = reader.GetCurrentNode();
    const char* savedTypeName = reader.GetCurrentTypeName();
    reader.SetCurrentNode(&value);
    reader.SetCurrentTypeName(typeName);
    record.Transfer(reader);
    reader.SetCurrentNode(savedNode);
    reader.SetCurrentTypeName(savedTypeName);
    return record;
}

// The current node (the map's member) into the map: null clears it, an
// object gives one record per member (a later name replaces an earlier
// one), an array one per {"first", "second"} element (the first name wins).
void ReadLimitMap(JsonTransferReader& reader, LimitEventConfigMap& map, const char* typeName)
{
    const JsonValue& node = *reader.GetCurrentNode();
    if (node.IsNull())
    {
        map.clear();
        return;
    }
    if (node.IsObject())
    {
        // Clearing waits until the node's kind is known, so that a mistyped value can leave the
        // map whole. An empty object empties it.
        map.clear();
        for (auto it = node.MemberBegin(); it != node.MemberEnd(); ++it)
            map[core::string(it->name.GetString(), it->name.GetStringLength())] = ReadFreshLimit(reader, it->value, typeName);
        return;
    }
    if (!node.IsArray())
    {
        reader.LogUnexpectedNode();
        return;
    }
    map.clear();
    for (const JsonValue& element : node.GetArray())
    {
        if (!element.IsObject())
            continue;
        reader.SetCurrentNode(&element);
        core::string name;
        reader.Transfer(name, "first");
        LimitEventConfig record;
        reader.TransferWith("second", kNoFieldMetaFlags, typeName, [&] {
            if (reader.GetCurrentNode()->IsObject())
                record.Transfer(reader);
        });
        // Back to the array, so that the reader leaves this function at the node it came in with.
        reader.SetCurrentNode(&node);
        // emplace does not overwrite: of two elements named "a" with limits 50 and 70, the 50
        // stays. An element whose "second" is missing or no object goes in with the defaults.
        map.emplace(std::move(name), record);
    }
}

void TransferLimitMap(JsonTransferReader& reader, LimitEventConfigMap& map, const char* name, const char* typeName)
{
    reader.TransferWith(name, kNoFieldMetaFlags, "map", [&] { ReadLimitMap(reader, map, typeName); });
}
} // namespace

void EventDataConfig::Transfer(JsonTransferReader& reader)
{
    reader.Transfer(collectorName, "collector_name");
    reader.Transfer(interval, "interval");
    reader.Transfer(period, "period");
    reader.Transfer(custom, "custom");
    reader.Transfer(histogramThresholds, "histogram_thresholds");
}

void LimitEventConfig::Transfer(JsonTransferReader& reader)
{
    reader.Transfer(enabled, "enabled");
    reader.Transfer(limits, "limits");
    reader.Transfer(maxEventPerHour, "max_event_per_hour");
    reader.Transfer(maxNumOfItems, "max_num_of_items");
    reader.Transfer(maxTotalItemsSize, "max_total_items_size");
    TransferRecord(reader, continuousEventConfig, "continuous_event_config", "EventDataConfig");
}

void GroupingConfig::Transfer(JsonTransferReader& reader)
{
    reader.Transfer(maxNumInQueue, "max_num_in_queue");
    reader.Transfer(maxNumInGroup, "max_num_in_group");
    reader.Transfer(maxKBytesInGroup, "max_kbytes_in_group");
    reader.Transfer(maxTimeoutInSec, "max_timeout_in_sec");
    reader.Transfer(archivedSessionExpiryTimeInSec, "archived_session_expiry_time_in_sec");
    reader.Transfer(maxContinuousRequest, "max_continuous_request");
    reader.Transfer(maxContinuousRequestTimeoutInSec, "max_continuous_request_timeout_in_sec");
}

void SessionConfig::Transfer(JsonTransferReader& reader)
{
    // 0 (or an absent key) keeps the configured time-out.
    int32_t resumeTimeout = 0;
    reader.Transfer(resumeTimeout, "resume_timeout_in_sec");
    if (resumeTimeout != 0)
        resumeTimeoutInSec = resumeTimeout;
    TransferSecondsList(reader, dispatchRetryInSec, "dispatch_retry_in_sec");
    TransferRecord(reader, grouping, "grouping", "GroupingConfig");
}

void EventsConfig::Transfer(JsonTransferReader& reader)
{
    TransferLimitMap(reader, limits, "limits", "NamedLimitEventConfig");
}

// The constructor relies on this, as the scalar members have no initialisers of their own: a
// scalar added to the struct must be set here too.
void ConfigValue::Reset()
{
    enabled = true;
    limitUserTracking = false;
    playerOptedOut = false;
    configEndPoint.clear();
    eventsEndPoint.clear();
    eventsNewEndPoint.clear();
    protocolVersion = -1;
    appRunningTimeoutInSec = {60, 120, 120, 300, 600, 900};
    // A new SessionConfig brings back the default retry list and grouping as well.
    session = SessionConfig();
    events.limits.clear();
}

void ConfigValue::Transfer(JsonTransferReader& reader)
{
    reader.Transfer(enabled, "enabled");
    reader.Transfer(limitUserTracking, "limit_user_tracking");
    reader.Transfer(playerOptedOut, "player_opted_out");
    reader.Transfer(configEndPoint, "config_end_point");
    reader.Transfer(eventsEndPoint, "events_end_point");
    reader.Transfer(eventsNewEndPoint, "events_new_end_point");
    reader.Transfer(protocolVersion, "protocol_version");
    TransferSecondsList(reader, appRunningTimeoutInSec, "app_running_timeout_in_sec");
    TransferRecord(reader, session, "session", "SessionConfig");
    TransferRecord(reader, events, "events", "EventsConfig");
}

void AnalyticsSectionConfig::Reset()
{
    enabled = true;
    customEvent.SetDefaults();
    customLimits.clear();
    limits.clear();
}

void AnalyticsSectionConfig::Transfer(JsonTransferReader& reader)
{
    reader.Transfer(enabled, "enabled");
    // If "events" is no object, the three reads inside are skipped together, while "enabled" has
    // already been taken.
    reader.TransferWith("events", kNoFieldMetaFlags, "EventsConfig", [&] {
        if (!reader.GetCurrentNode()->IsObject())
            return;
        // This record is read over its current contents, so absent keys keep earlier values; the
        // records of the two maps start again from the defaults.
        TransferRecord(reader, customEvent, "custom_event", "LimitEventConfig");
        TransferLimitMap(reader, customLimits, "custom_limits", "LimitEventConfig");
        TransferLimitMap(reader, limits, "limits", "LimitEventConfig");
    });
}

void ReadConfigValue(ConfigValue& config, const char* name, JsonTransferReader& reader)
{
    TransferRecord(reader, config, name, "ConfigValue");
}

void ReadAnalyticsSectionConfig(AnalyticsSectionConfig& config, const char* name, JsonTransferReader& reader)
{
    TransferRecord(reader, config, name, "ConfigValue");
}
} // namespace VeltoEngine::Analytics
