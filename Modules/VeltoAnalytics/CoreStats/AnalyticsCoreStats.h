#pragma once

#include <cstdint>
#include <set>

#include "Modules/VeltoAnalytics/CoreStats/AnalyticsPlatformIdentifiers.h"
#include "Modules/VeltoAnalytics/CoreStats/BaseVeltoAnalytics.h"
#include "Modules/VeltoAnalytics/CoreStats/IAnalytics.h"
#include "Modules/VeltoAnalytics/CoreStats/PersistentValues.h"
#include "Modules/VeltoAnalytics/RemoteSettings/RemoteSettingsSubscription.h"

// The analytics object's lifecycle events ("appStart", "appInstall",
// "appResume", "appUpdate", "deviceInfo", "appRunning", "appPause",
// "appStop"), its persisted values, the active service names that decide
// whether events are sent at all, the "prefs" remote settings and the
// `IAnalytics` operations.
//
// Threads: the main thread (see BaseVeltoAnalytics).
class AnalyticsCoreStats : public BaseVeltoAnalytics, private IAdsIdListener, public IAnalytics
{
public:
    AnalyticsCoreStats();
    ~AnalyticsCoreStats() override;

    bool ReportsAppVersion() const override { return true; }
    // Only while a service name is active and the configuration enables
    // events; 0 otherwise.
    int32_t SendEvent(VeltoEngine::Analytics::BaseAnalyticsEvent& event, uint32_t queueFlags) override;
    uint64_t GetPreviousSessionId() const override;
    void SetServiceType() override;
    bool IsActive() const override { return !m_ActiveServices.empty(); }

    // The session-state hook, the "prefs" subscription and the per-frame
    // step; once.
    virtual void InstallHooks();
    virtual void RemoveHooks();

    // IAnalytics.
    int32_t SendApiUsage(const char* apiName) override;
    int32_t SendCustomEvent(const char* name, const JsonValue& parameters, uint32_t version, const char* prefix) override;
    int32_t SendCustomEventDefault(const char* name, const JsonValue& parameters) override;
    bool RegisterEvent(const char* name, uint32_t maxPerHour, uint32_t maxItems, const char* vendorKey, uint32_t version,
                       const char* prefix, const char* information, int32_t unused) override;

    // Adds (wanted) or removes one active service name.
    void SetServiceEnabled(const char* name, bool wanted);
    bool IsServiceNameActive(const char* name) const { return m_ActiveServices.count(core::string(name)) != 0; }
    bool IsUserTrackingLimited() const { return m_UserTrackingLimited; }

    // IAdsIdListener: the advertising identifier as a device event.
    void OnAdsIdReceived(const core::string& identifier, bool trackingEnabled, const core::string& error) override;

protected:
    void OnInitialize() override;
    void OnWaitForConfig() override;
    void OnStart() override;
    void OnAppRunning() override;
    void OnPause() override;
    void OnStop() override;
    int32_t SendWithSessionInfo(VeltoEngine::Analytics::BaseAnalyticsEventWithParam& event) override;
    void OnConfigTaken() override;
    // Sends "deviceInfo" (and "appUpdate", "xrDeviceInfo") when the device
    // summary's hash changed.
    void SendDeviceInfoIfChanged(bool installedBefore);
    void UpdateDeviceId();
    bool WantsDeviceStats() const;

    VeltoEngine::Analytics::PersistentValues m_OwnPersistentValues;
    VeltoEngine::Analytics::RemoteSettingsSubscription m_PrefsSubscription;
    bool m_HooksInstalled = false;
    bool m_UserTrackingLimited = false;
    bool m_DeviceStatsWanted = true;
    std::set<core::string> m_ActiveServices;
};

// Whole milliseconds by which the local time is behind UTC: a device two
// hours ahead of UTC answers minus two hours.
int32_t GetLocalTimeOffset();

// The player-loop step "EarlyUpdate/AnalyticsCoreStatsUpdate": the Update
// of the object whose hooks are installed; nothing while none is.
void AnalyticsCoreStatsUpdate();
