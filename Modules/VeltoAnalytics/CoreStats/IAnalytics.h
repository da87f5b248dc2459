#pragma once

#include <cstdint>

#include "Modules/VeltoAnalytics/AnalyticsTypes.h"
#include "Runtime/Serialize/Json/JsonDocument.h"
#include "Runtime/Utilities/CoreString.h"

// What other engine parts may ask of the analytics object: custom events,
// API-usage events and the registration of an event's limits. Each does
// nothing (0, false) while no analytics service is active or while the
// configuration disables events.
class IAnalytics
{
public:
    // {"api_name": name} as the custom event "apiUsage".
    virtual int32_t SendApiUsage(const char* apiName) = 0;
    // A parameter event of that name with a copy of the parameters (a JSON
    // object); an empty prefix is the default one. 0 when nothing was sent
    // because the service is off; 1 when the limit check refused it.
    virtual int32_t SendCustomEvent(const char* name, const JsonValue& parameters, uint32_t version, const char* prefix) = 0;
    // Version 1, the default prefix.
    virtual int32_t SendCustomEventDefault(const char* name, const JsonValue& parameters) = 0;
    // Registers the limits of "prefix.name.vN"; true when they were taken.
    // The last argument is not used.
    virtual bool RegisterEvent(const char* name, uint32_t maxPerHour, uint32_t maxItems, const char* vendorKey, uint32_t version,
                               const char* prefix, const char* information, int32_t unused) = 0;

protected:
    ~IAnalytics() = default;
};
