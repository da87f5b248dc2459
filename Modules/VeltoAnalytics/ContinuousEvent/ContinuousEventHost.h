#pragma once

#include <cstdint>

#include "Modules/VeltoAnalytics/AnalyticsTypes.h"
#include "Runtime/Utilities/CoreString.h"

namespace VeltoEngine::Analytics
{
class BaseAnalyticsEvent;
}

namespace ContinuousEvent
{
// What the continuous-event manager needs of the analytics object: its
// limit check, limit registration and event path.
class IEventHost
{
public:
    // The limit check of one full event name.
    virtual AnalyticsResult CheckNameLimits(const core::string& fullName, bool registerAutomatically) = 0;
    virtual AnalyticsResult RegisterEventLimits(const core::string& fullName, uint32_t maxPerHour, uint32_t maxItems,
                                                const char* vendorKey, const char* information) = 0;
    // prefix: empty for the default prefix.
    virtual int32_t QueueEvent(VeltoEngine::Analytics::BaseAnalyticsEvent& event, const char* prefix, uint32_t version,
                               uint32_t queueFlags, bool skipCheck) = 0;
    virtual const char* GetDefaultEventPrefix() const = 0;
    virtual uint32_t GetDefaultEventVersion() const = 0;

protected:
    ~IEventHost() = default;
};
} // namespace ContinuousEvent
