#pragma once

#include <cstdint>

// The analytics object's state, one 32-bit value read and written
// atomically.
enum AnalyticsState : uint32_t
{
    kAnalyticsStateNone = 0,
    kAnalyticsStateInitialized = 1,
    kAnalyticsStateWaitingForConfig = 2,
    kAnalyticsStateRunning = 3,
    kAnalyticsStatePaused = 4,
    kAnalyticsStateStopped = 5,
};

// Results of the limit checks and of event registration.
enum AnalyticsResult : int32_t
{
    kAnalyticsResultOk = 0,
    kAnalyticsResultDisabled = 2,     // name unknown and not registered automatically, or disabled
    kAnalyticsResultTooManyItems = 3, // registration asks for more than 1000 items
    kAnalyticsResultSizeLimit = 4,    // name longer than its limit, or more than 10000 events per hour asked
    kAnalyticsResultHourlyLimit = 5,  // the hourly limit refused the event
    kAnalyticsResultInvalid = 6,      // zero per hour or zero items, or a vendor key without "velto."
};
