/*
 * Drives the analytics object through its lifecycle, sending an event at each stage and keeping
 * the persisted values current. InstallHooks connects the object to the session-state callbacks,
 * the remote settings and the per-frame step, and RemoveHooks undoes this before destruction. The
 * overrides for waiting, start, running, pause and stop each do the work of one stage. SendEvent
 * and the IAnalytics calls let events through only while a service name is active and the
 * configuration is enabled. Pause and stop depend on their order: events are queued first, then
 * the dispatcher is flushed, then its queue is halted.
 */
#include "Modules/VeltoAnalytics/CoreStats/AnalyticsCoreStats.h"

#include <ctime>

#include "Modules/CloudServices/VeltoConnectSettings.h"
#include "Modules/VeltoAnalytics/AnalyticsClock.h"
#include "Modules/VeltoAnalytics/AppDeviceInfo.h"
#include "Modules/VeltoAnalytics/ContinuousEvent/ContinuousEventManager.h"
#include "Modules/VeltoAnalytics/CoreStats/AnalyticsSessionService.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Misc/EngineVersion.h"

using namespace VeltoEngine::Analytics;

namespace
{
// The object whose hooks are installed: the per-frame step runs its Update.
std::atomic<BaseVeltoAnalytics*> s_HookedObject{nullptr};

// The pointer must have been registered as a BaseVeltoAnalytics*, since a void* may only be cast
// back to the type it came from.
void OnSessionStateChangedHook(void* self, int32_t state, uint64_t sessionId, uint64_t elapsed, uint64_t count, uint32_t reason)
{
    static_cast<BaseVeltoAnalytics*>(self)->OnSessionStateChanged(state, sessionId, elapsed, count, reason);
}

// "unknown" while user tracking is limited.
core::string DeviceIdentifier(bool trackingLimited)
{
    if (trackingLimited)
        return core::string("unknown");
    // A platform without this function gives an empty identifier, which stays distinct from the
    // "unknown" of limited tracking.
    core::string (*identifier)() = GetAnalyticsPlatformIdentifiers().deviceIdentifier;
    return identifier != nullptr ? identifier() : core::string();
}

bool ConnectEnabled()
{
    return GetVeltoConnectEnabled();
}
} // namespace

void AnalyticsCoreStatsUpdate()
{
    // Loaded once, so the null check and the call use the same pointer. The acquire pairs with the
    // release store in InstallHooks, which makes the writes before that store visible here.
    BaseVeltoAnalytics* object = s_HookedObject.load(std::memory_order_acquire);
    if (object != nullptr)
        object->Update();
}

// The UTC calendar fields are read back as if they were local time, and the shift is the
// difference. At 12:00 UTC in a zone two hours ahead, mktime takes 12:00 as local, which is 10:00
// UTC, so the result is -7200 s * 1000 = -7200000.
int32_t GetLocalTimeOffset()
{
    const time_t now = time(nullptr);
    struct tm utc = {};
    gmtime_r(&now, &utc);
    // Makes mktime read the fields as standard time instead of working out daylight saving itself.
    utc.tm_isdst = 0;
    const time_t asLocal = mktime(&utc);
    return static_cast<int32_t>(static_cast<int64_t>(asLocal - now) * 1000);
}

AnalyticsCoreStats::AnalyticsCoreStats() : m_PrefsSubscription(kRemoteSettingsSectionName, &DeliverRemoteSettingsUpdated, 0)
{
    m_DefaultEventPrefix = "analytics";
    m_CurrentProtocolVersion = 0;
    m_DefaultEventVersion = 1;
    m_DeviceStatsWanted = true;
    // The base class works through this pointer, while the values themselves are a member of this
    // class.
    m_PersistentValues = &m_OwnPersistentValues;
    SetServiceEnabled("deviceStats", WantsDeviceStats());
}

AnalyticsCoreStats::~AnalyticsCoreStats()
{
    // The hooks go first so that no callback or frame step reaches a half-destroyed object.
    // Shutdown runs here because virtual calls made from the base destructor would no longer reach
    // this class's overrides.
    RemoveHooks();
    Shutdown();
    // The values are destroyed before the base destructor runs, so the base must not keep a
    // pointer to them.
    m_PersistentValues = nullptr;
}

bool AnalyticsCoreStats::WantsDeviceStats() const
{
    return m_DeviceStatsWanted && m_Config.enabled && ConnectEnabled();
}

// The names form a set, not a count: enabling one twice still takes a single removal, and removing
// an absent name does nothing.
void AnalyticsCoreStats::SetServiceEnabled(const char* name, bool wanted)
{
    const core::string key(name);
    if (wanted)
        m_ActiveServices.insert(key);
    else
        m_ActiveServices.erase(key);
}

uint64_t AnalyticsCoreStats::GetPreviousSessionId() const
{
    const AnalyticsSessionService* service = GetAnalyticsSessionService();
    return service != nullptr ? service->GetPreviousSessionId() : 0;
}

void AnalyticsCoreStats::SetServiceType()
{
    m_DispatcherService.SetType(kDispatcherServiceAnalytics);
}

int32_t AnalyticsCoreStats::SendEvent(BaseAnalyticsEvent& event, uint32_t queueFlags)
{
    if (!IsActive() || !m_Config.enabled)
        return 0;
    return BaseVeltoAnalytics::SendEvent(event, queueFlags);
}

void AnalyticsCoreStats::InstallHooks()
{
    if (m_HooksInstalled)
        return;
    // Set before the registrations, and the hooked object is published last, so the frame step
    // finds the object with its other hooks already in place.
    m_HooksInstalled = true;
    // The explicit cast matters because this class has several bases and the hook casts the void*
    // back to BaseVeltoAnalytics*. RemoveHooks has to pass the same function and pointer.
    GetAnalyticsSessionStateCallbacks().Register(&OnSessionStateChangedHook, static_cast<BaseVeltoAnalytics*>(this));
    m_PrefsSubscription.Attach(m_ConfigHandler);
    s_HookedObject.store(this, std::memory_order_release);
}

void AnalyticsCoreStats::RemoveHooks()
{
    if (!m_HooksInstalled)
        return;
    m_HooksInstalled = false;
    BaseVeltoAnalytics* self = this;
    // Clears the slot only if it still holds this object; if another object has installed its
    // hooks since, that one stays. The exchange writes to its first argument on failure, hence the
    // local copy.
    s_HookedObject.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    GetAnalyticsSessionStateCallbacks().Unregister(&OnSessionStateChangedHook, static_cast<BaseVeltoAnalytics*>(this));
    m_PrefsSubscription.Detach();
}

// ---------------------------------------------------------------------------
// Lifecycle.

void AnalyticsCoreStats::OnInitialize()
{
    // Asked again after the constructor, because the configuration or the connect setting may have
    // changed in between.
    SetServiceEnabled("deviceStats", WantsDeviceStats());
    m_CommonHeader.deviceId = DeviceIdentifier(m_UserTrackingLimited);
    const BuildSettings* build = GetBuildSettings();
    m_CommonHeader.buildGuid =
        build != nullptr ? GUIDToString(reinterpret_cast<const uint8_t*>(build->GetBuildGUID().data)) : core::string();
    // Runs last, so the base initialization finds the device id and build GUID already in the
    // header.
    BaseVeltoAnalytics::OnInitialize();
}

void AnalyticsCoreStats::OnWaitForConfig()
{
    // Read before SetState overwrites it, since the check below depends on where the object came
    // from.
    const AnalyticsState previous = GetState();
    SetState(kAnalyticsStateWaitingForConfig);
    // Coming back from a pause before any configuration was applied, the flags of the earlier wait
    // are kept and no second read is started.
    if (previous == kAnalyticsStatePaused && !m_ConfigApplied.load())
        return;
    m_ConfigApplied = false;
    m_ConfigRequestStarted = false;
    m_ConfigChanged = false;
    m_ConfigResponseOk = false;
    m_ConfigStatus = -1;
    m_ConfigHandler->ForgetLastAppliedHash();
    // The read is asynchronous, so the flags above have to be reset before it begins.
    m_DispatcherService.ReadFileAsync("config");
}

void AnalyticsCoreStats::OnStart()
{
    VeltoAdsSettings* ads = GetVeltoAdsSettings();
    void (*requestAdvertisingIdentifier)(IAdsIdListener*) = GetAnalyticsPlatformIdentifiers().requestAdvertisingIdentifier;
    // Asked for only at the start of a new interactive session, with ads enabled, tracking not
    // limited and a platform that offers it. The answer comes back through OnAdsIdReceived.
    if (!m_UserTrackingLimited && ads != nullptr && ads->GetEnabled() && IsInteractiveAnalyticsSession() && m_NewSession &&
        requestAdvertisingIdentifier != nullptr)
        requestAdvertisingIdentifier(this);

    BeginRunning();

    // Taken before the install branch sets the flag; otherwise a first launch would look like an
    // existing installation to SendDeviceInfoIfChanged.
    const bool installedBefore = m_OwnPersistentValues.appInstalled;
    if (m_NewSession)
    {
        BaseAnalyticsEventWithParam start("appStart", 1);
        start.GetParameters().Transfer(GetPreviousSessionId(), "previous_sessionid");
        SendEventNow(start);
        if (!m_OwnPersistentValues.appInstalled)
        {
            BaseAnalyticsEventWithParam install("appInstall", 1);
            install.GetParameters().Transfer(core::string(GetEngineVersionString()), "velto_ver");
            install.GetParameters().Transfer(GetAppShortVersion(), "app_ver");
            SendEvent(install, kAnalyticsQueueImmediate);
            m_OwnPersistentValues.appInstalled = true;
        }
    }
    else
    {
        BaseAnalyticsEvent resume("appResume", 1);
        SendEvent(resume, kAnalyticsQueueImmediate);
    }
    SendDeviceInfoIfChanged(installedBefore);
    // Saved once after both steps, as the install flag, the summary hash and the versions may all
    // have changed.
    SavePersistentValues();

    FinishStart();
}

// An unchanged hash ends the method before the versions are compared, so "appUpdate" can go out
// only together with a new "deviceInfo".
void AnalyticsCoreStats::SendDeviceInfoIfChanged(bool installedBefore)
{
    DeviceInfoEvent event;
    const uint32_t stored = m_OwnPersistentValues.appInfoHash;
    const uint32_t hash = DeviceInfoSummary::Update(m_DeviceInfoSummary, event, stored, ReportsAppVersion());
    if (hash == stored)
        return;
    m_OwnPersistentValues.appInfoHash = hash;
    const core::string engineVersion(GetEngineVersionString());
    const core::string appVersion = GetAppShortVersion();
    bool updateSent = false;
    if (installedBefore)
    {
        // Each version is reported only if it differs: going from app 1.0 to 1.1 on the same
        // engine sends "appUpdate" with "app_ver" alone.
        const bool engineChanged = !(engineVersion == m_OwnPersistentValues.engineVersion);
        const bool appChanged = ReportsAppVersion() && !(appVersion == m_OwnPersistentValues.appVersion);
        if (engineChanged || appChanged)
        {
            BaseAnalyticsEventWithParam update("appUpdate", 1);
            if (engineChanged)
                update.GetParameters().Transfer(engineVersion, "velto_ver");
            if (appChanged)
                update.GetParameters().Transfer(appVersion, "app_ver");
            SendEvent(update, kAnalyticsQueueImmediate);
            updateSent = true;
        }
    }
    SendEvent(event, kAnalyticsQueueImmediate);
    // The stored versions are the baseline for the next comparison. They are written on a first
    // install or after an "appUpdate"; a hash that changed for another reason leaves them as they
    // are.
    if (updateSent || !installedBefore)
    {
        m_OwnPersistentValues.engineVersion = engineVersion;
        m_OwnPersistentValues.appVersion = appVersion;
    }
    if (!event.vrDevices.empty())
    {
        XRDeviceInfoEvent xr;
        SendEvent(xr, kAnalyticsQueueImmediate);
    }
}

int32_t AnalyticsCoreStats::SendWithSessionInfo(BaseAnalyticsEventWithParam& event)
{
    const AnalyticsSessionService* service = GetAnalyticsSessionService();
    // Integer division drops the remainder, so 125900 becomes 125. Without a session service the
    // duration is 0.
    const uint64_t duration = service != nullptr ? service->GetSessionElapsedTime() / 1000 : 0;
    event.GetParameters().Transfer(duration, "duration");
    event.GetParameters().Transfer(GetLocalTimeOffset(), "local_time_offset");
    return SendEvent(event, kAnalyticsQueueNormal);
}

void AnalyticsCoreStats::OnAppRunning()
{
    // The event waits for an applied configuration, but the values are saved either way.
    if (m_ConfigApplied.load())
        SendAppRunning();
    SavePersistentValues();
}

void AnalyticsCoreStats::OnPause()
{
    if (m_ConfigApplied.load())
    {
        BaseAnalyticsEvent pause("appPause", 1);
        SendEvent(pause, kAnalyticsQueueImmediate);
    }
    // The collected statistics are turned into events before the dispatcher is flushed below, so
    // that they leave with this flush. The queue is paused only after that.
    m_ContinuousEvents->FlushAll();
    OnAppRunning();
    SetState(kAnalyticsStatePaused);
    m_DispatcherService.FlushEvents();
    m_DispatcherService.PauseEventQueue();
}

void AnalyticsCoreStats::OnStop()
{
    // When stopping from the paused state, OnPause has already done this step.
    if (GetState() == kAnalyticsStateRunning)
        OnAppRunning();
    BaseAnalyticsEvent stop("appStop", 1);
    SendEvent(stop, kAnalyticsQueueImmediate);
    m_ContinuousEvents->FlushAll();
    m_DispatcherService.FlushEvents();
    SetState(kAnalyticsStateStopped);
    m_DispatcherService.StopEventQueue();
    m_DispatcherService.PauseDispatching();
}

void AnalyticsCoreStats::OnConfigTaken()
{
    // Compared with the old flag before it is overwritten, so the header is rebuilt only on a real
    // change and only once the service has started. OnInitialize reads the same flag when it fills
    // in the id.
    const bool limited = m_Config.limitUserTracking;
    const bool changed = limited != m_UserTrackingLimited;
    m_UserTrackingLimited = limited;
    if (changed && IsServiceStarted())
        UpdateDeviceId();
}

void AnalyticsCoreStats::UpdateDeviceId()
{
    m_CommonHeader.deviceId = DeviceIdentifier(m_UserTrackingLimited);
    // The queue is given the header as JSON text, so changing m_CommonHeader alone would not alter
    // what it holds.
    core::string header;
    m_CommonHeader.ToJsonString(header);
    m_DispatcherService.GetEventQueue().SetSessionHeader(header.c_str());
}

void AnalyticsCoreStats::OnAdsIdReceived(const core::string& identifier, bool trackingEnabled, const core::string& error)
{
    // An error or an empty identifier sends nothing. Disabled tracking does not stop the event;
    // the flag travels inside it.
    if (!error.empty() || identifier.empty())
        return;
    DeviceInfoEvent event(identifier.c_str(), trackingEnabled);
    SendEvent(event, kAnalyticsQueueNormal);
}

// ---------------------------------------------------------------------------
// IAnalytics.

int32_t AnalyticsCoreStats::SendCustomEvent(const char* name, const JsonValue& parameters, uint32_t version, const char* prefix)
{
    // This path calls QueueEvent directly and so does not pass through SendEvent, which is why the
    // same condition is tested here.
    if (!IsActive() || !m_Config.enabled)
        return 0;
    BaseAnalyticsEventWithParam event(name != nullptr ? name : "", 0);
    JsonTransferWriter& own = event.GetParameters();
    // Parameters that are not an object, such as an array or null, are left out, and the event is
    // still queued without them.
    if (parameters.IsObject())
        own.GetRoot().CopyFrom(parameters, own.GetAllocator());
    // QueueEvent takes the default prefix for a missing or empty one.
    return QueueEvent(event, prefix, version, kAnalyticsQueueNormal, false);
}

int32_t AnalyticsCoreStats::SendCustomEventDefault(const char* name, const JsonValue& parameters)
{
    return SendCustomEvent(name, parameters, 1, "");
}

int32_t AnalyticsCoreStats::SendApiUsage(const char* apiName)
{
    JsonTransferWriter parameters;
    // A null name is replaced before core::string is built from it, and the event still goes out.
    parameters.Transfer(core::string(apiName != nullptr ? apiName : ""), "api_name");
    return SendCustomEventDefault("apiUsage", parameters.GetRoot());
}

bool AnalyticsCoreStats::RegisterEvent(const char* name, uint32_t maxPerHour, uint32_t maxItems, const char* vendorKey, uint32_t version,
                                       const char* prefix, const char* information, int32_t)
{
    if (!IsActive() || !m_Config.enabled)
        return false;
    // The limits are registered under the full name built from name, version and prefix. Any
    // result other than kAnalyticsResultOk is reported as false, the same answer as for inactive
    // analytics.
    return RegisterEventLimits(MakeEventName(name, version, prefix, m_DefaultEventPrefix), maxPerHour, maxItems, vendorKey, information) ==
           kAnalyticsResultOk;
}
