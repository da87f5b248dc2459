#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "Modules/VeltoAnalytics/AnalyticsCommonHeader.h"
#include "Modules/VeltoAnalytics/AnalyticsConfig.h"
#include "Modules/VeltoAnalytics/AnalyticsDeviceEvents.h"
#include "Modules/VeltoAnalytics/AnalyticsTypes.h"
#include "Modules/VeltoAnalytics/ContinuousEvent/ContinuousEventHost.h"
#include "Modules/VeltoAnalytics/DataDispatcher.h"
#include "Modules/VeltoAnalytics/DispatcherService.h"
#include "Modules/VeltoAnalytics/RemoteSettings/RemoteConfigHandler.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

struct QueuedEvent;
class JsonTransferWriter;

namespace ContinuousEvent
{
class Manager;
}
namespace VeltoEngine::Analytics
{
class PersistentValues;
}

// Queue flags of QueueEvent and SendEvent: bit 0 hands the event to the
// dispatcher service before the service runs, once the service has started.
enum AnalyticsQueueFlags : uint32_t
{
    kAnalyticsQueueNormal = 0,
    kAnalyticsQueueImmediate = 1,
};

// The analytics object's base: its state and the transitions between the
// states, the connection to the configuration and events endpoints, the
// configuration's request and application, the path of every event (limit
// check, stamp, JSON, hand-over or hold) and the per-event limits. The
// subclasses add the lifecycle events (AnalyticsCoreStats) and the engine's
// hooks (VeltoAnalytics).
//
// Threads: the main thread, except OnConfigLoaded (the dispatcher service's
// worker) and OnConfigResponse (the request's completion thread), which
// only record values and post the rest to the main thread. The state is
// atomic; the held events have their own mutex.
class BaseVeltoAnalytics : public IDispatcherServiceListener, public ContinuousEvent::IEventHost
{
public:
    // Full event name -> its hourly window.
    struct HourlyCounter
    {
        uint32_t count = 0;
        uint32_t dropped = 0;
        uint64_t windowStartMs = 0;
    };
    struct RegistrationTexts
    {
        core::string information;
        core::string second;
        core::string third;
    };
    using LimitMap = VeltoEngine::Analytics::LimitEventConfigMap;

    static constexpr uint64_t kHourMs = 3600000;
    static constexpr uint32_t kMaxRegisteredPerHour = 10000;
    static constexpr uint32_t kMaxRegisteredItems = 1000;
    static constexpr uint32_t kDefaultRunningIntervalSeconds = 3600;

    BaseVeltoAnalytics();
    ~BaseVeltoAnalytics() override;
    BaseVeltoAnalytics(const BaseVeltoAnalytics&) = delete;
    BaseVeltoAnalytics& operator=(const BaseVeltoAnalytics&) = delete;

    // IDispatcherServiceListener.
    void OnConfigResponse(const core::string& fileName, const core::string& etag, bool changed, int32_t responseCode) override;
    void OnConfigLoaded(const core::string& fileName, const core::string& content, bool success) override;
    bool OnDispatcherStats() override;
    void OnRequestSending(const core::string&, const core::string&, uint32_t) override {}
    void OnRequestDone(const core::string&, const core::string&, uint32_t, uint32_t) override {}
    void OnContainerQueued(const core::string&, const dynamic_array<core::string>&, dynamic_array<uint32_t>) override {}

    // Stops the service (request 5) and shuts the dispatcher service down;
    // false when there is nothing to stop.
    virtual bool Shutdown();
    // Ends the dispatcher service's work (its "CloudJob" worker and its
    // download) while the object is whole. The worker calls the object's
    // listener operations, so the owner calls this before deleting it: once a
    // destructor runs, the object's type is already changing.
    void EndServiceWork();
    virtual bool ReportsAppVersion() const { return false; }
    // The event path: the limit check (unless skipped), the stamp, the JSON
    // and EnqueueEvent. 1 when the limit check refused the event.
    int32_t QueueEvent(VeltoEngine::Analytics::BaseAnalyticsEvent& event, const char* prefix, uint32_t version, uint32_t queueFlags,
                       bool skipCheck) override;
    // QueueEvent with the default prefix and version.
    virtual int32_t SendEvent(VeltoEngine::Analytics::BaseAnalyticsEvent& event, uint32_t queueFlags);
    virtual uint64_t GetPreviousSessionId() const { return 0; }
    virtual void SetServiceType() {}
    virtual bool IsActive() const { return true; }

    // The session service's notification (main thread).
    void OnSessionStateChanged(int32_t sessionState, uint64_t sessionId, uint64_t elapsedMs, uint64_t sessionCount, uint32_t reason);
    // Moves to another state through the transition table; whether an
    // operation ran.
    bool RequestState(AnalyticsState request);
    // Reads the cloud service settings; false when the service is not to be
    // configured (no settings, no URLs, a headless run without test mode).
    bool ConfigureConnect();
    // The player-loop step: the dispatcher service's update, then the
    // "appRunning" clock and the continuous events while running.
    void Update();

    // Limits.
    static core::string MakeEventName(const char* name, uint32_t version, const char* prefix, const char* defaultPrefix);
    AnalyticsResult CheckEventLimits(const char* name, uint32_t version, const char* prefix, bool registerAutomatically);
    AnalyticsResult CheckNameLimits(const core::string& fullName, bool registerAutomatically) override;
    bool CheckHourlyLimit(uint32_t limit, HourlyCounter& counter, const core::string& name, bool custom);
    AnalyticsResult RegisterEventLimits(const core::string& fullName, uint32_t maxPerHour, uint32_t maxItems, const char* vendorKey,
                                        const char* information) override;
    const char* GetDefaultEventPrefix() const override { return m_DefaultEventPrefix; }
    uint32_t GetDefaultEventVersion() const override { return m_DefaultEventVersion; }
    // Hands the record over, holds it, or drops it (events disabled).
    int32_t EnqueueEvent(QueuedEvent* record, uint32_t queueFlags);
    // Milliseconds since 1970 from the wall clock at first use and the
    // monotonic clock since.
    static uint64_t GetAnalyticsTimestampMs();

    AnalyticsState GetState() const;
    DispatcherService& GetDispatcherService() { return m_DispatcherService; }
    const VeltoEngine::Analytics::ConfigValue& GetConfig() const { return m_Config; }
    const VeltoEngine::Analytics::AnalyticsCommonHeader& GetCommonHeader() const { return m_CommonHeader; }
    ContinuousEvent::Manager& GetContinuousEventManager() { return *m_ContinuousEvents; }
    VeltoEngine::Analytics::RemoteConfigHandler* GetRemoteConfigHandler() const { return m_ConfigHandler; }
    size_t GetHeldEventCount();
    // The JSON texts of the held events, in order.
    dynamic_array<core::string> GetHeldEventTexts();
    bool IsConfigApplied() const { return m_ConfigApplied; }
    bool AreEventsEnabled() const { return m_EventsEnabled; }
    uint32_t GetCurrentRunningInterval() const { return m_AppRunningInterval; }
    const core::string& GetConfigUrl() const { return m_ConfigUrl; }
    const core::string& GetEventsUrl() const { return m_EventsUrl; }
    const core::string& GetNewEventsUrl() const { return m_NewEventsUrl; }
    const core::string& GetAppId() const { return m_AppId; }
    uint32_t GetDispatcherInitFlags() const { return m_DispatcherInitFlags; }
    const DispatcherConfig& GetDispatchConfig() const { return m_DispatchConfig; }
    const LimitMap& GetRegisteredLimits() const { return m_RegisteredLimits; }
    const std::map<core::string, RegistrationTexts>& GetRegistrationTexts() const { return m_RegistrationTexts; }
    VeltoEngine::Analytics::PersistentValues* GetPersistentValues() const { return m_PersistentValues; }

protected:
    virtual void OnInitialize();
    virtual void OnWaitForConfig() {}
    virtual void OnStart();
    virtual void OnAppRunning() {}
    virtual void OnPause() {}
    virtual void OnStop() {}
    // Sends the event with the session's duration and the local time offset.
    virtual int32_t SendWithSessionInfo(VeltoEngine::Analytics::BaseAnalyticsEventWithParam& event);
    int32_t SendEventNow(VeltoEngine::Analytics::BaseAnalyticsEvent& event) { return SendEvent(event, kAnalyticsQueueImmediate); }
    // The "connect" section's reader.
    virtual void ApplyConnectConfig(const core::string& sectionName, JsonTransferReader& reader);
    virtual void WriteCommonHeader(JsonTransferWriter& writer, core::string& text);

    // The steps the main thread runs for the worker and completion threads.
    void PostConfigRequest();
    void ApplyConfig();
    // The configuration read last (and its ETag) becomes the one in use.
    void TakePendingConfig();
    // After a configuration became the one in use (main thread).
    virtual void OnConfigTaken() {}
    // OnStart's parts: the state, the queue and the dispatcher started; the
    // clocks reset and the held events handed over.
    void BeginRunning();
    void FinishStart();
    void SavePersistentValues();
    void LoadPersistentValues();
    // Builds the dispatch configuration from the configuration and the
    // endpoints.
    void BuildDispatchConfig();
    // The state as stored (atomic).
    void SetState(AnalyticsState state);
    void ReleaseHeldEvents();
    void HandOverHeldEvents();
    // The "connect" section reader off the handler's list, when it is on it.
    void UnregisterConnectReader();
    void SendAppRunning();
    bool IsServiceStarted() const;
    // Interactive unless the host runs headless or the command line asks
    // for a batch, automated or test run.
    static bool IsInteractiveAnalyticsSession();

    // Runs `function` on the main thread while this object lives.
    void PostToMainThread(void (*function)(BaseVeltoAnalytics&));

    std::atomic<uint32_t> m_State{kAnalyticsStateNone};
    uint32_t m_CurrentProtocolVersion = 0;
    uint32_t m_DefaultEventVersion = 1;
    uint64_t m_StartOffsetUs = 0;
    const char* m_DefaultEventPrefix = "analytics";
    core::string m_AppId;
    core::string m_CloudProjectId;
    core::string m_LocalProjectId;
    std::atomic<int32_t> m_ConfigStatus{-1};
    std::atomic<bool> m_ConfigResponseOk{false};
    bool m_PersistedValuesLoaded = false;
    uint32_t m_LastRunningReportSeconds = 0;
    uint32_t m_AppRunningIndex = 0;
    double m_LastUpdateTime = 0.0;
    double m_LastFrameTime = 0.0;
    uint32_t m_AppRunningInterval = kDefaultRunningIntervalSeconds;
    bool m_PerFrameUpdateEnabled = false;
    bool m_NewSession = false;
    std::atomic<bool> m_ConfigChanged{false};
    bool m_AlwaysPostConfigRequest = true;
    bool m_PersistentDataFolderUsable = false;
    std::atomic<bool> m_ConfigApplied{false};
    std::atomic<bool> m_ConfigRequestStarted{false};
    bool m_EventsEnabled = true;
    bool m_StateRequestInProgress = false;
    core::string m_ConfigUrl;
    core::string m_EventsUrl;
    core::string m_NewEventsUrl;
    core::string m_ConfigRequestBody;
    DispatcherConfig m_DispatchConfig;
    DispatcherService m_DispatcherService;
    uint64_t m_SessionId = 0;
    uint64_t m_SessionCount = 0;
    uint32_t m_DispatcherInitFlags = 0;
    VeltoEngine::Analytics::DeviceInfoSummary m_DeviceInfoSummary;
    VeltoEngine::Analytics::AnalyticsCommonHeader m_CommonHeader;
    Mutex m_HeldEventsMutex;
    dynamic_array<QueuedEvent*> m_HeldEvents;
    VeltoEngine::Analytics::RemoteConfigHandler* m_ConfigHandler = nullptr;
    // In use (main thread).
    VeltoEngine::Analytics::ConfigValue m_Config;
    // Read by the "connect" reader on the delivering thread, taken by the
    // main thread; with the last response's ETag.
    Mutex m_PendingConfigMutex;
    VeltoEngine::Analytics::ConfigValue m_PendingConfig;
    core::string m_PendingETag;
    VeltoEngine::Analytics::PersistentValues* m_PersistentValues = nullptr;
    std::unique_ptr<ContinuousEvent::Manager> m_ContinuousEvents;
    LimitMap m_RegisteredLimits;
    std::map<core::string, HourlyCounter> m_HourlyCounters;
    std::map<core::string, RegistrationTexts> m_RegistrationTexts;

private:
    static void OnConnectSection(void* self, const core::string& name, JsonTransferReader& reader, bool fromServer, bool present);
    bool m_ConnectReaderRegistered = false;
    // This object's entry in the table of live objects that main-thread
    // posts check.
    uint64_t m_LiveSerial = 0;
};
