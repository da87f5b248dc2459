#pragma once

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"

// Told the advertising identifier once the platform knows it: (identifier,
// tracking enabled, error text; empty when there is none).
class IAdsIdListener
{
public:
    virtual void OnAdsIdReceived(const core::string& identifier, bool trackingEnabled, const core::string& error) = 0;

protected:
    ~IAdsIdListener() = default;
};

// What the analytics object asks of the platform: the device's identifier
// (the common header's "deviceid") and the advertising identifier, which
// the provider hands to the listener when it is known. A null entry: no
// device identifier (empty), no advertising identifier (the listener is
// never called). The platform layer installs its answers at start-up.
struct AnalyticsPlatformIdentifiers
{
    core::string (*deviceIdentifier)() = nullptr;
    void (*requestAdvertisingIdentifier)(IAdsIdListener* listener) = nullptr;
};
VELTO_SEAM(AnalyticsPlatformIdentifiers, GetAnalyticsPlatformIdentifiers, "")
