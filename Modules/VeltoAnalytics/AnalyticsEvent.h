#pragma once

#include <cstdint>

#include "Runtime/Serialize/Json/JsonTransferWriter.h"
#include "Runtime/Utilities/CoreString.h"

// Analytics events: one object each, turned into one line of compact JSON by
// SerializeAnalyticsEvent. The analytics object stamps "ts" and
// "t_since_start" before it queues an event; an event is serialized once.
namespace VeltoEngine::Analytics
{
class BaseAnalyticsEvent
{
public:
    // Dispatch flags (copied into the queued record): bit 0 hands the
    // container over after the event, bit 1 saves it right after the event,
    // bit 2 lets the event in while the queue is not running.
    BaseAnalyticsEvent(const char* name, int32_t dispatchFlags);
    virtual ~BaseAnalyticsEvent() = default;
    BaseAnalyticsEvent(const BaseAnalyticsEvent&) = delete;
    BaseAnalyticsEvent& operator=(const BaseAnalyticsEvent&) = delete;

    // Writes the event's members into the writer's current object.
    virtual void TransferToJson(JsonTransferWriter& writer);

    const core::string& GetName() const { return m_Name; }
    int32_t GetDispatchFlags() const { return m_DispatchFlags; }
    uint64_t GetTs() const { return m_Ts; }
    void SetTs(uint64_t millisecondsSinceEpoch) { m_Ts = millisecondsSinceEpoch; }
    uint64_t GetTimeSinceStart() const { return m_TimeSinceStart; }
    void SetTimeSinceStart(uint64_t microseconds) { m_TimeSinceStart = microseconds; }

protected:
    core::string m_Name;

private:
    int32_t m_DispatchFlags;
    uint64_t m_Ts = 0;
    uint64_t m_TimeSinceStart = 0;
};

// An event with a parameter object: the members callers add to
// GetParameters() before the event is queued.
class BaseAnalyticsEventWithParam : public BaseAnalyticsEvent
{
public:
    BaseAnalyticsEventWithParam(const char* name, int32_t dispatchFlags);
    // The parameters are the root of `parameters`, which must outlive the
    // event; the name is empty and the dispatch flags 0.
    explicit BaseAnalyticsEventWithParam(JsonTransferWriter& parameters);

    void TransferToJson(JsonTransferWriter& writer) override;

    // The writer whose root holds the parameters in use.
    JsonTransferWriter& GetParameters() { return *m_ParameterSource; }
    const core::string& GetParameterObjectName() const { return m_ParameterObjectName; }
    // Not empty: the parameters are written as one object of this name;
    // empty: as members of the event's own object.
    void SetParameterObjectName(const char* name) { m_ParameterObjectName = name; }

private:
    JsonTransferWriter m_OwnParameters;
    JsonTransferWriter* m_ParameterSource;
    core::string m_ParameterObjectName;
};

// A script's custom event: "custom" with its parameters under
// "custom_params" and its own name as "name".
class UserCustomEvent : public BaseAnalyticsEventWithParam
{
public:
    explicit UserCustomEvent(const char* customEventName);

    void TransferToJson(JsonTransferWriter& writer) override;

    const core::string& GetCustomEventName() const { return m_CustomEventName; }

private:
    core::string m_CustomEventName;
};

// Writes the event as one compact JSON object into `json` and returns its
// type name. Version 0: the flat object "type" (the event's name) and the
// event's members; otherwise "type" ("prefix.name.vN", or "name.vN" for a
// null prefix) and the event's members nested in "msg".
core::string SerializeAnalyticsEvent(BaseAnalyticsEvent& event, core::string& json, uint32_t version, const char* prefix);
} // namespace VeltoEngine::Analytics
