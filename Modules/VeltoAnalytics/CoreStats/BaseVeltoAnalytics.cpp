/*
 * Drives the analytics pipeline: session changes move a small state machine that initializes the
 * dispatcher service, waits for the remote configuration and then starts queueing and dispatching.
 * Events are checked against limits per name and hour, stamped, serialized and then either queued
 * at once or held until running starts. A loaded configuration is first read into a pending copy
 * under a mutex and taken over later by a function posted to the main thread. Such a post names
 * its object by serial, so it does nothing once the object is gone.
 */
#include "Modules/VeltoAnalytics/CoreStats/BaseVeltoAnalytics.h"

#include <cstdio>
#include <map>

#include "Host/iOS/HostConfiguration.h"
#include "Modules/CloudServices/VeltoConnectSettings.h"
#include "Modules/VeltoAnalytics/AnalyticsClock.h"
#include "Modules/VeltoAnalytics/AppDeviceInfo.h"
#include "Modules/VeltoAnalytics/ContinuousEvent/ContinuousEventManager.h"
#include "Modules/VeltoAnalytics/CoreStats/AnalyticsSessionService.h"
#include "Modules/VeltoAnalytics/CoreStats/PersistentValues.h"
#include "Modules/VeltoAnalytics/DataProducer.h"
#include "Runtime/File/ApplicationFolders.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/EngineVersion.h"
#include "Runtime/Misc/Preferences/PlayerPrefs.h"
#include "Runtime/Utilities/Word.h"

using namespace VeltoEngine::Analytics;

namespace
{
// The objects alive now, by serial: a main-thread post runs only while its
// object is among them.
Mutex& LiveObjectsMutex()
{
    static Mutex s_Mutex;
    return s_Mutex;
}
std::map<uint64_t, BaseVeltoAnalytics*>& LiveObjects()
{
    static std::map<uint64_t, BaseVeltoAnalytics*> s_Objects;
    return s_Objects;
}
// Guarded by LiveObjectsMutex. Serials are not reused, so a new object at the address of a
// destroyed one is not mistaken for it.
uint64_t s_NextLiveSerial = 1;

// Allocated for each post and freed exactly once, either by RunMainThreadPost or by the clean-up
// function given to the queue.
struct MainThreadPost
{
    uint64_t serial;
    void (*function)(BaseVeltoAnalytics&);
};

void RunMainThreadPost(void* data)
{
    MainThreadPost* post = static_cast<MainThreadPost*>(data);
    BaseVeltoAnalytics* object = nullptr;
    {
        // The lock covers only the lookup. The posted function runs without it and may itself
        // create or destroy objects that enter or leave the table.
        Mutex::AutoUnlock lock(LiveObjectsMutex());
        auto found = LiveObjects().find(post->serial);
        if (found != LiveObjects().end())
            object = found->second;
    }
    // Objects are destroyed on the main thread, where this runs too.
    if (object != nullptr)
        post->function(*object);
    delete post;
}

// The configuration request's download, run on the worker.
struct ConfigDownload
{
    // This pointer and the two below lead into the analytics object. They stay valid because its
    // destructor shuts the worker down before the members go.
    BaseVeltoAnalytics* object;
    std::atomic<int32_t>* status;
    std::atomic<bool>* responseOk;
    // Address and body are copies, so the worker does not read strings that the main thread may be
    // replacing.
    core::string url;
    core::string body;
};

// Fractions of a microsecond are cut off: 2.5 seconds give 2500000.
uint64_t MicrosecondsSinceStartup()
{
    return static_cast<uint64_t>(AnalyticsClock::SecondsSinceStartupPrecise() * 1000000.0);
}
} // namespace

BaseVeltoAnalytics::BaseVeltoAnalytics()
    : m_ConfigHandler(new RemoteConfigHandler()), m_ContinuousEvents(std::make_unique<ContinuousEvent::Manager>(this))
{
    m_Config.Reset();
    m_PendingConfig.Reset();
    Mutex::AutoUnlock lock(LiveObjectsMutex());
    m_LiveSerial = s_NextLiveSerial++;
    LiveObjects()[m_LiveSerial] = this;
}

BaseVeltoAnalytics::~BaseVeltoAnalytics()
{
    {
        Mutex::AutoUnlock lock(LiveObjectsMutex());
        // Leaves the table first, so a post that still waits, or one added while the worker is
        // shutting down, finds no object.
        LiveObjects().erase(m_LiveSerial);
    }
    // The worker and the downloads end before the members they call go (the
    // owner has normally ended them already).
    EndServiceWork();
    // The handler is released below, not deleted, and may live on, so its list must not keep this
    // object's address.
    UnregisterConnectReader();
    // Nothing is sent from here on: the statistics still open are dropped
    // with the manager, then the events that wait.
    m_ContinuousEvents->SetFlushBeforeClear(false);
    m_ContinuousEvents.reset();
    ReleaseHeldEvents();
    m_ConfigHandler->Release();
}

void BaseVeltoAnalytics::EndServiceWork()
{
    if (m_DispatcherService.IsStarted())
        m_DispatcherService.Shutdown();
    // Shut down also when the service is not started, since the worker runs the configuration
    // download.
    m_DispatcherService.GetWorker().Shutdown();
}

AnalyticsState BaseVeltoAnalytics::GetState() const
{
    // Pairs with the release store in SetState: a thread that sees a new state also sees what was
    // written before it.
    return static_cast<AnalyticsState>(m_State.load(std::memory_order_acquire));
}

void BaseVeltoAnalytics::SetState(AnalyticsState state)
{
    m_State.store(state, std::memory_order_release);
}

bool BaseVeltoAnalytics::IsInteractiveAnalyticsSession()
{
    return IsInteractiveSession() && !ios::CurrentHostConfiguration().headless;
}

bool BaseVeltoAnalytics::IsServiceStarted() const
{
    return m_DispatcherService.IsStarted();
}

size_t BaseVeltoAnalytics::GetHeldEventCount()
{
    Mutex::AutoUnlock lock(m_HeldEventsMutex);
    return m_HeldEvents.size();
}

// Copies the texts under the lock, because the events may be released as soon as it ends.
dynamic_array<core::string> BaseVeltoAnalytics::GetHeldEventTexts()
{
    Mutex::AutoUnlock lock(m_HeldEventsMutex);
    dynamic_array<core::string> texts;
    for (QueuedEvent* event : m_HeldEvents)
        texts.push_back(event->json);
    return texts;
}

void BaseVeltoAnalytics::PostToMainThread(void (*function)(BaseVeltoAnalytics&))
{
    // Without a queue the request is dropped and the caller gets no sign of it.
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    if (queue == nullptr)
        return;
    // A post the queue drops at shut-down is freed all the same.
    queue->ScheduleMainThreadCallback(&RunMainThreadPost, new MainThreadPost{m_LiveSerial, function},
                                      [](void* post) { delete static_cast<MainThreadPost*>(post); });
}

// ---------------------------------------------------------------------------
// States.

bool BaseVeltoAnalytics::RequestState(AnalyticsState request)
{
    // A request made from inside one of the handlers below is refused, so a transition finishes
    // before another begins. Shutdown looks at the same flag.
    if (m_StateRequestInProgress)
        return false;
    m_StateRequestInProgress = true;
    // The first switch checks the request against the current state and may replace it; the second
    // runs the handler of what is left. Asking for running from initialized thus calls
    // OnWaitForConfig, and the caller still gets true.
    const AnalyticsState current = GetState();
    bool allowed = request != current;
    if (allowed)
    {
        switch (current)
        {
        // Only an initialization leads out of these two, so a pause or a run request that arrives
        // earlier has no effect.
        case kAnalyticsStateNone:
        case kAnalyticsStateStopped:
            allowed = request == kAnalyticsStateInitialized;
            break;
        case kAnalyticsStateInitialized:
            if (request == kAnalyticsStatePaused)
                allowed = false;
            else if (request == kAnalyticsStateRunning)
                request = kAnalyticsStateWaitingForConfig;
            break;
        case kAnalyticsStateWaitingForConfig:
            // ApplyConfig sets m_EventsEnabled before it asks for running, so a configuration that
            // switches events off ends in the paused state.
            if (request == kAnalyticsStateRunning && !m_EventsEnabled)
                request = kAnalyticsStatePaused;
            break;
        case kAnalyticsStateRunning:
            break;
        case kAnalyticsStatePaused:
            // Running resumes directly only with an applied configuration and an unchanged
            // session. A new session waits for its configuration again.
            if (request == kAnalyticsStateRunning && !(m_ConfigApplied.load() && !m_NewSession))
                request = kAnalyticsStateWaitingForConfig;
            break;
        }
    }
    if (allowed)
    {
        switch (request)
        {
        case kAnalyticsStateInitialized:
            OnInitialize();
            break;
        case kAnalyticsStateWaitingForConfig:
            OnWaitForConfig();
            break;
        case kAnalyticsStateRunning:
            OnStart();
            break;
        case kAnalyticsStatePaused:
            OnPause();
            break;
        case kAnalyticsStateStopped:
            OnStop();
            break;
        default:
            // The none state cannot be requested; it is reported as refused, like an unknown
            // value.
            allowed = false;
            break;
        }
    }
    m_StateRequestInProgress = false;
    return allowed;
}

// Translates session states into analytics states. The session service's numbers are copied before
// any request is made, because the start handlers write them into the event header.
void BaseVeltoAnalytics::OnSessionStateChanged(int32_t sessionState, uint64_t sessionId, uint64_t, uint64_t sessionCount, uint32_t reason)
{
    if (sessionState == kAnalyticsSessionPaused)
    {
        RequestState(kAnalyticsStatePaused);
        return;
    }
    if (sessionState == kAnalyticsSessionStopped)
    {
        // Leaving play mode keeps the service for the next run. The other stop reasons end it.
        if (reason == kAnalyticsSessionReasonExitPlayMode)
            RequestState(kAnalyticsStatePaused);
        else
            Shutdown();
        return;
    }
    if (sessionState != kAnalyticsSessionStarted && sessionState != kAnalyticsSessionResumed)
        return;
    // Compared before m_SessionId is overwritten. A resume within the same session carries the
    // same id and leaves this false.
    m_NewSession = sessionId != m_SessionId;
    m_SessionId = sessionId;
    m_SessionCount = sessionCount;
    m_CommonHeader.sessionId = sessionId;
    m_CommonHeader.sessionCount = sessionCount;
    const AnalyticsState state = GetState();
    if (state != kAnalyticsStateNone && state != kAnalyticsStateStopped)
    {
        // A changed cloud project id cannot be swapped under a live service: it is shut down here
        // and set up again below with the new id.
        if (m_CloudProjectId == GetCloudProjectId())
        {
            RequestState(kAnalyticsStateRunning);
            return;
        }
        Shutdown();
    }
    // ConfigureConnect itself asks for the initialized state, so this request for running normally
    // turns into waiting for the configuration.
    if (ConfigureConnect())
        RequestState(kAnalyticsStateRunning);
}

bool BaseVeltoAnalytics::ConfigureConnect()
{
    VeltoConnectSettings* settings = GetVeltoConnectSettings();
    if (settings == nullptr)
        return false;
    const core::string configUrl = settings->GetConfigUrl();
    const core::string eventUrl = settings->GetEventUrl();
    const core::string eventOldUrl = settings->GetEventOldUrl();
    int32_t initMode = 0;
    // Test mode brings its own init mode and skips the interactive check, so it also works in a
    // headless host.
    if (settings->GetTestMode())
        initMode = settings->GetTestInitMode();
    else if (!IsInteractiveAnalyticsSession())
        return false;
    // Tested before any member is written, so a refused call leaves the former addresses and ids
    // in place.
    if (configUrl.empty() || eventUrl.empty())
        return false;
    // The cast turns a negative mode into a large number, so one comparison rejects both -1 and 3.
    // The flags then keep their earlier value.
    if (static_cast<uint32_t>(initMode) <= 2)
        m_DispatcherInitFlags = static_cast<uint32_t>(initMode);

    m_ConfigUrl = configUrl;
    // Without an old-style address both members hold the same one.
    m_EventsUrl = eventOldUrl.empty() ? eventUrl : eventOldUrl;
    m_NewEventsUrl = eventUrl;

    m_CloudProjectId = GetCloudProjectId();
    m_LocalProjectId = GetProductGuidText();
    // Without a cloud project the id comes from the product: a local id of abc gives local.abc.
    if (!m_CloudProjectId.empty())
        m_AppId = m_CloudProjectId;
    else
        m_AppId = core::string("local.") + m_LocalProjectId;
    RequestState(kAnalyticsStateInitialized);
    // True means that the settings were usable; it does not report the result of the state
    // request.
    return true;
}

void BaseVeltoAnalytics::OnInitialize()
{
    SetState(kAnalyticsStateInitialized);
    // Until ApplyConfig sets it again, a loaded configuration gets the full ApplyConfig, and a
    // paused object asked to run goes back to waiting.
    m_ConfigApplied = false;
    m_CommonHeader.appId = m_AppId;
    m_CommonHeader.sdkVersion = core::string("v") + GetEngineVersionString();
    m_CommonHeader.platform = "rUderaVazuda";
    m_CommonHeader.platformId = static_cast<uint32_t>(GetAnalyticsPlatformId());
    m_CommonHeader.localProjectId = m_LocalProjectId;
    m_CommonHeader.debugDevice = IsDevelopmentBuild();
    // Works without a process-wide session service, and makes and stores an id when there is none
    // yet.
    m_CommonHeader.userId = GetCloudUserIdNow();
    m_CommonHeader.serviceDisabled = !IsActive();
    // Chooses where the persistent values live, so it must be set before they are loaded or saved.
    m_PersistentDataFolderUsable = !Application::GetPersistentDataPath().empty();

    if (!IsServiceStarted())
    {
        SetServiceType();
        // The flag keeps a repeated initialization from adding a second reader, which would read
        // the section twice.
        if (!m_ConnectReaderRegistered)
        {
            Mutex::AutoUnlock lock(m_ConfigHandler->GetMutex());
            m_ConfigHandler->GetSectionList("connect").Register(&OnConnectSection, this);
            m_ConnectReaderRegistered = true;
        }
    }
    m_DispatcherService.Initialize(m_AppId.c_str(), m_DispatcherInitFlags);
    m_DispatcherService.SetListener(this);
    m_ContinuousEvents->SetFlushBeforeClear(true);
}

void BaseVeltoAnalytics::OnStart()
{
    // The queue and the dispatching have to be up before FinishStart hands over the events held so
    // far.
    BeginRunning();
    FinishStart();
}

void BaseVeltoAnalytics::BeginRunning()
{
    // From here on EnqueueEvent stops holding normal events and queues them directly.
    SetState(kAnalyticsStateRunning);
    // A new session does not wait out the retry delay that earlier failures built up.
    if (m_NewSession)
        m_DispatcherService.ResetRetryBackoff();
    m_CommonHeader.sessionId = m_SessionId;
    m_CommonHeader.sessionCount = m_SessionCount;
    core::string header;
    m_CommonHeader.ToJsonString(header);
    m_DispatcherService.GetEventQueue().SetSessionHeader(header.c_str());
    const GroupingConfig& grouping = m_Config.session.grouping;
    m_DispatcherService.StartEventQueue(header.c_str(), static_cast<int32_t>(grouping.maxNumInQueue), grouping.maxTimeoutInSec);
    // Reads m_Config, so it must come after the configuration was taken and before dispatching
    // starts with the result.
    BuildDispatchConfig();
    dynamic_array<core::string> headers;
    if (IsDevelopmentBuild())
    {
        // Names and values alternate in this flat list, so entries go in by pairs.
        headers.push_back(core::string("debug_device"));
        headers.push_back(core::string("true"));
    }
    m_DispatcherService.StartDispatching(m_DispatchConfig, headers);
}

void BaseVeltoAnalytics::FinishStart()
{
    // Restarts the frame clock, so that the first update after a pause does not count the pause as
    // one long frame.
    m_LastFrameTime = AnalyticsClock::SecondsSinceStartupPrecise();
    m_ContinuousEvents->ResetAll();
    HandOverHeldEvents();
    // Cleared only after BeginRunning has read it. A later pause and resume in the same session
    // can then go straight back to running.
    m_NewSession = false;
}

void BaseVeltoAnalytics::BuildDispatchConfig()
{
    const GroupingConfig& grouping = m_Config.session.grouping;
    // QueueEvent applies the same rule to an event whose version differs from the current protocol
    // version; the two must agree.
    m_DispatchConfig.defaultBodyKind = m_CurrentProtocolVersion != 0 ? 2 : 1;
    m_DispatchConfig.eventsPerRequest = grouping.maxNumInGroup;
    m_DispatchConfig.requestSizeLimitKiB = grouping.maxKBytesInGroup;
    m_DispatchConfig.containerExpirySeconds = grouping.archivedSessionExpiryTimeInSec;
    m_DispatchConfig.continuousRequestLimit = grouping.maxContinuousRequest;
    m_DispatchConfig.continuousPauseSeconds = grouping.maxContinuousRequestTimeoutInSec;
    // The configuration is rebuilt at every start, so the old delays are dropped first or they
    // would pile up.
    m_DispatchConfig.retryDelaysSeconds.clear();
    // Negative delays become 0, not huge unsigned numbers: 10 and -5 give 10 and 0.
    for (int32_t delay : m_Config.session.dispatchRetryInSec)
        m_DispatchConfig.retryDelaysSeconds.push_back(delay > 0 ? static_cast<uint32_t>(delay) : 0u);
    // An address from the remote configuration wins over the one from the connect settings.
    m_DispatchConfig.urlKind1 = m_Config.eventsEndPoint.empty() ? m_EventsUrl : m_Config.eventsEndPoint;
    m_DispatchConfig.urlOtherKinds = m_Config.eventsNewEndPoint.empty() ? m_NewEventsUrl : m_Config.eventsNewEndPoint;
}

bool BaseVeltoAnalytics::Shutdown()
{
    // Within a running state request the stop below would be refused while the service was still
    // torn down, so nothing is done at all.
    if (GetState() == kAnalyticsStateNone || !IsServiceStarted() || m_StateRequestInProgress)
        return false;
    RequestState(kAnalyticsStateStopped);
    UnregisterConnectReader();
    // Comes before the dispatcher ends, because OnInitialize switched on the flush that precedes
    // this clearing.
    m_ContinuousEvents->Clear();
    m_DispatcherService.Shutdown();
    return true;
}

// ---------------------------------------------------------------------------
// The configuration.

void BaseVeltoAnalytics::OnConfigLoaded(const core::string&, const core::string& content, bool success)
{
    if (GetState() == kAnalyticsStateStopped)
        return;
    // Section readers such as OnConnectSection fill the pending configuration here, so the posts
    // below come after it.
    m_ConfigHandler->ApplyConfigText(content.c_str(), m_ConfigResponseOk.load(), success, m_ConfigStatus.load());
    // The first load only sets off the configuration request. The load that follows the response
    // finds the flag set and has its values taken over.
    if (m_ConfigRequestStarted.load())
    {
        m_ConfigChanged = true;
        // The first takeover also sets the enabled flag, the default event version and the state.
        // Later ones refresh the values and the event limits and leave those as they are.
        if (!m_ConfigApplied.load())
            PostToMainThread([](BaseVeltoAnalytics& object) { object.ApplyConfig(); });
        else
            PostToMainThread([](BaseVeltoAnalytics& object) { object.TakePendingConfig(); });
    }
    else
    {
        // Set before the post, so a second load that arrives before the main thread gets to it
        // does not start another request.
        m_ConfigRequestStarted = true;
        PostToMainThread([](BaseVeltoAnalytics& object) { object.PostConfigRequest(); });
    }
}

void BaseVeltoAnalytics::OnConfigResponse(const core::string&, const core::string& etag, bool, int32_t responseCode)
{
    if (GetState() == kAnalyticsStateStopped)
        return;
    // A response without a tag leaves an earlier one waiting. The tag moves on together with the
    // pending configuration in TakePendingConfig.
    if (!etag.empty())
    {
        Mutex::AutoUnlock lock(m_PendingConfigMutex);
        m_PendingETag = etag;
    }
    // Any code but 0 counts as a response, a 404 too. Both values are stored before the read is
    // started, because OnConfigLoaded passes them on.
    m_ConfigResponseOk = responseCode != 0;
    m_ConfigStatus = responseCode;
    m_DispatcherService.ReadFileAsync("config");
}

void BaseVeltoAnalytics::PostConfigRequest()
{
    // Loaded once per object, however often a request is posted.
    if (!m_PersistedValuesLoaded)
    {
        m_PersistedValuesLoaded = true;
        LoadPersistentValues();
    }
    if (!m_AlwaysPostConfigRequest && m_ConfigRequestBody.empty())
        return;
    m_ConfigHandler->NotifyFetchStarted();
    JsonTransferWriter writer;
    core::string header;
    WriteCommonHeader(writer, header);
    core::string body;
    // The body is the common header and a line break; an empty header gives an empty body.
    if (!header.empty())
    {
        body = header;
        body += "\n";
    }
    m_ConfigRequestBody = body;

    ConfigDownload* download = new ConfigDownload{this, &m_ConfigStatus, &m_ConfigResponseOk,
                                                  m_Config.configEndPoint.empty() ? m_ConfigUrl : m_Config.configEndPoint, body};
    // Once scheduled, the job owns the download and deletes it at its end. If the worker refuses
    // it, it is deleted here.
    const bool scheduled = m_DispatcherService.GetWorker().Schedule(
        [](void* data)
        {
            ConfigDownload* job = static_cast<ConfigDownload*>(data);
            // The former result is wiped before the download begins, so that it cannot pass for
            // the outcome of this one.
            job->status->store(-1);
            job->responseOk->store(false);
            dynamic_array<core::string> headers;
            headers.push_back(core::string("Accept"));
            headers.push_back(core::string("*/*"));
            headers.push_back(core::string("Content-Type"));
            headers.push_back(core::string("application/json"));
            job->object->GetDispatcherService().DownloadFile("config", job->url.c_str(), headers, job->body.c_str());
            delete job;
        },
        download);
    if (!scheduled)
        delete download;
}

void BaseVeltoAnalytics::UnregisterConnectReader()
{
    if (!m_ConnectReaderRegistered)
        return;
    Mutex::AutoUnlock lock(m_ConfigHandler->GetMutex());
    m_ConfigHandler->GetSectionList("connect").Unregister(&OnConnectSection, this);
    // Lets the next initialization register the reader again.
    m_ConnectReaderRegistered = false;
}

void BaseVeltoAnalytics::OnConnectSection(void* self, const core::string& name, JsonTransferReader& reader, bool, bool)
{
    static_cast<BaseVeltoAnalytics*>(self)->ApplyConnectConfig(name, reader);
}

void BaseVeltoAnalytics::ApplyConnectConfig(const core::string& sectionName, JsonTransferReader& reader)
{
    // Only the pending copy is written. m_Config stays as it is until TakePendingConfig copies it
    // under the same lock, so the main thread does not see a half-read section.
    Mutex::AutoUnlock lock(m_PendingConfigMutex);
    ReadConfigValue(m_PendingConfig, sectionName.c_str(), reader);
}

void BaseVeltoAnalytics::TakePendingConfig()
{
    core::string etag;
    {
        Mutex::AutoUnlock lock(m_PendingConfigMutex);
        m_Config = m_PendingConfig;
        // The swap empties the pending tag, so each tag is taken over only once. The work that
        // needs no lock follows outside the block.
        etag.swap(m_PendingETag);
    }
    if (!etag.empty() && m_PersistentValues != nullptr)
        m_PersistentValues->configETag = etag;
    m_ContinuousEvents->ApplyEventConfigs(m_Config.events.limits);
    OnConfigTaken();
}

void BaseVeltoAnalytics::ApplyConfig()
{
    TakePendingConfig();
    m_EventsEnabled = m_Config.enabled;
    // Events held while waiting are freed here and are not sent.
    if (!m_EventsEnabled)
        ReleaseHeldEvents();
    // A negative version in the configuration leaves the default as it is.
    if (m_Config.protocolVersion >= 0)
        m_DefaultEventVersion = static_cast<uint32_t>(m_Config.protocolVersion);
    m_AppRunningIndex = 0;
    // Starts with the first interval of the list; Update moves on to the later ones.
    m_AppRunningInterval = m_Config.appRunningTimeoutInSec.empty() ? kDefaultRunningIntervalSeconds
                                                                   : static_cast<uint32_t>(m_Config.appRunningTimeoutInSec[0]);
    m_ConfigApplied = true;
    // An object paused in the meantime stays paused. With m_ConfigApplied set, a resume of the
    // same session then starts it without another wait.
    if (GetState() == kAnalyticsStateWaitingForConfig)
        RequestState(kAnalyticsStateRunning);
}

void BaseVeltoAnalytics::WriteCommonHeader(JsonTransferWriter& writer, core::string& text)
{
    m_CommonHeader.WriteSection(writer, m_DispatchConfig.headerKeyOtherKinds.c_str(), text, MicrosecondsSinceStartup() - m_StartOffsetUs);
}

void BaseVeltoAnalytics::SavePersistentValues()
{
    if (m_PersistentValues == nullptr)
        return;
    core::string text;
    PersistentValuesToJsonString(*m_PersistentValues, text);
    // LoadPersistentValues makes the same choice. If the two differed, saved values would not be
    // found again.
    if (m_PersistentDataFolderUsable)
        m_DispatcherService.WriteFile("values", text.c_str(), text.size());
    else
        PlayerPrefs::SetString(kAnalyticsValuesKey, text.c_str());
}

void BaseVeltoAnalytics::LoadPersistentValues()
{
    if (m_PersistentValues == nullptr)
        return;
    core::string text;
    if (m_PersistentDataFolderUsable)
        m_DispatcherService.ReadFile("values", text);
    else
        text = PlayerPrefs::GetString(kAnalyticsValuesKey, "");
    // With nothing stored yet, the values keep what they hold.
    if (!text.empty())
        PersistentValuesFromJsonString(*m_PersistentValues, text.c_str());
}

bool BaseVeltoAnalytics::OnDispatcherStats()
{
    BaseAnalyticsEventWithParam event("dispatcherStats", 5);
    m_DispatcherService.WriteStatistics(event.GetParameters());
    // Queued as immediate, so the statistics can go out while the object is not running, as long
    // as the service is started.
    return SendEvent(event, kAnalyticsQueueImmediate) != 0;
}

// ---------------------------------------------------------------------------
// The running clock.

void BaseVeltoAnalytics::Update()
{
    // The dispatcher is served in every state; the clock below only runs in the running state.
    m_DispatcherService.Update();
    if (!m_PerFrameUpdateEnabled || GetState() != kAnalyticsStateRunning)
        return;
    const double now = AnalyticsClock::SecondsSinceStartupPrecise();
    // The first pass only notes the time. In the first second after startup that is still 0, so
    // the next frame notes it again.
    if (m_LastRunningReportSeconds == 0)
    {
        m_LastRunningReportSeconds = static_cast<uint32_t>(now);
    }
    else
    {
        // With intervals of 60 and 300 and a start at second 10, the first report goes out at 70
        // and the next at 370. The last interval then repeats.
        if (static_cast<uint32_t>(now) - m_LastRunningReportSeconds >= m_AppRunningInterval)
        {
            const std::vector<int32_t>& intervals = m_Config.appRunningTimeoutInSec;
            if (m_AppRunningIndex + 1 < intervals.size())
                ++m_AppRunningIndex;
            m_AppRunningInterval = intervals.empty() ? kDefaultRunningIntervalSeconds : static_cast<uint32_t>(intervals[m_AppRunningIndex]);
            m_LastRunningReportSeconds = static_cast<uint32_t>(now);
            SendAppRunning();
        }
        m_ContinuousEvents->Update(static_cast<float>(now - m_LastFrameTime));
    }
    m_LastUpdateTime = now;
    m_LastFrameTime = now;
}

void BaseVeltoAnalytics::SendAppRunning()
{
    BaseAnalyticsEventWithParam event("appRunning", 0);
    SendWithSessionInfo(event);
}

int32_t BaseVeltoAnalytics::SendWithSessionInfo(BaseAnalyticsEventWithParam& event)
{
    return SendEvent(event, kAnalyticsQueueNormal);
}

// ---------------------------------------------------------------------------
// The event path.

int32_t BaseVeltoAnalytics::SendEvent(BaseAnalyticsEvent& event, uint32_t queueFlags)
{
    return QueueEvent(event, m_DefaultEventPrefix, m_DefaultEventVersion, queueFlags, false);
}

int32_t BaseVeltoAnalytics::QueueEvent(BaseAnalyticsEvent& event, const char* prefix, uint32_t version, uint32_t queueFlags, bool skipCheck)
{
    // Checked before a record exists, so an event over its limit costs no serialization.
    if (!skipCheck && CheckEventLimits(event.GetName().c_str(), version, prefix, true) != kAnalyticsResultOk)
        return 1;
    QueuedEvent* record = new QueuedEvent();
    // Both times are set before the event is serialized, since the text is built from the event as
    // it stands.
    event.SetTs(GetAnalyticsTimestampMs());
    const uint64_t sinceStart = MicrosecondsSinceStartup();
    // The subtraction is unsigned, so an offset later than now has to give 0 instead of wrapping
    // to a huge number.
    event.SetTimeSinceStart(sinceStart > m_StartOffsetUs ? sinceStart - m_StartOffsetUs : 0);
    // Falls back as MakeEventName does, so the prefix checked against the limits is also the one
    // that is sent.
    const char* usedPrefix = prefix != nullptr && prefix[0] != '\0' ? prefix : m_DefaultEventPrefix;
    record->eventName = SerializeAnalyticsEvent(event, record->json, version, usedPrefix);
    record->flags = static_cast<uint32_t>(event.GetDispatchFlags());
    if (version != m_CurrentProtocolVersion)
        record->bodyKind = version != 0 ? 2 : 1;
    return EnqueueEvent(record, queueFlags);
}

// Takes over the caller's reference on every path: it is released when events are off or after
// queueing, and kept in the list when the event is held. The caller must not use the record
// afterwards. The result is 0 for a dropped event, and 1 for a queued or a held one.
int32_t BaseVeltoAnalytics::EnqueueEvent(QueuedEvent* record, uint32_t queueFlags)
{
    if (!m_EventsEnabled || !IsActive())
    {
        record->Release();
        return 0;
    }
    // With the service started, a normal event sent while waiting for the configuration is held,
    // while an immediate one goes out at once.
    if ((IsServiceStarted() || (record->flags & 4u) != 0) &&
        ((queueFlags & kAnalyticsQueueImmediate) != 0 || GetState() == kAnalyticsStateRunning))
    {
        const bool queued = m_DispatcherService.QueueEvent(record);
        record->Release();
        return queued ? 1 : 0;
    }
    Mutex::AutoUnlock lock(m_HeldEventsMutex);
    m_HeldEvents.push_back(record);
    return 1;
}

void BaseVeltoAnalytics::ReleaseHeldEvents()
{
    Mutex::AutoUnlock lock(m_HeldEventsMutex);
    for (QueuedEvent* event : m_HeldEvents)
        event->Release();
    m_HeldEvents.clear();
}

void BaseVeltoAnalytics::HandOverHeldEvents()
{
    Mutex::AutoUnlock lock(m_HeldEventsMutex);
    for (QueuedEvent* event : m_HeldEvents)
    {
        // Passed on in the order they arrived. The result is not looked at, and the list's own
        // reference is released either way.
        m_DispatcherService.QueueEvent(event);
        event->Release();
    }
    m_HeldEvents.clear();
}

uint64_t BaseVeltoAnalytics::GetAnalyticsTimestampMs()
{
    // The hand-driven test time is its own wall clock.
    if (AnalyticsClock::IsTestTime())
        return AnalyticsClock::MillisecondsSinceEpoch();
    // The wall clock is read once and carried forward by the monotonic one, so a later change of
    // the system time does not shift event times. A first reading of 1000000 becomes 1002500 after
    // 2.5 seconds.
    static const double s_MonotonicAtFirstUse = AnalyticsClock::SecondsSinceStartupPrecise();
    static const uint64_t s_WallAtFirstUse = AnalyticsClock::MillisecondsSinceEpoch();
    const double elapsed = AnalyticsClock::SecondsSinceStartupPrecise() - s_MonotonicAtFirstUse;
    return s_WallAtFirstUse + static_cast<uint64_t>(elapsed > 0.0 ? elapsed * 1000.0 : 0.0);
}

// ---------------------------------------------------------------------------
// Limits.

core::string BaseVeltoAnalytics::MakeEventName(const char* name, uint32_t version, const char* prefix, const char* defaultPrefix)
{
    // The longest suffix, .v4294967295, takes 12 characters and the terminator.
    char suffix[16];
    snprintf(suffix, sizeof(suffix), ".v%u", version);
    // Prefix, name and version joined by dots: prefix a, name appRunning and version 1 give
    // a.appRunning.v1. This text is the key of the limit and counter tables.
    core::string full(prefix != nullptr && prefix[0] != '\0' ? prefix : defaultPrefix);
    full += ".";
    full += name != nullptr ? name : "";
    full += suffix;
    return full;
}

AnalyticsResult BaseVeltoAnalytics::CheckEventLimits(const char* name, uint32_t version, const char* prefix, bool registerAutomatically)
{
    return CheckNameLimits(MakeEventName(name, version, prefix, m_DefaultEventPrefix), registerAutomatically);
}

AnalyticsResult BaseVeltoAnalytics::CheckNameLimits(const core::string& fullName, bool registerAutomatically)
{
    auto registered = m_RegisteredLimits.find(fullName);
    if (registered == m_RegisteredLimits.end())
    {
        if (!registerAutomatically)
            return kAnalyticsResultDisabled;
        LimitEventConfig entry;
        // A name seen for the first time gets the highest hourly number that a registration may
        // ask for.
        entry.maxEventPerHour = kMaxRegisteredPerHour;
        entry.maxNumOfItems = 100;
        registered = m_RegisteredLimits.emplace(fullName, entry).first;
    }
    const LimitEventConfig* entry = &registered->second;
    auto configured = m_Config.events.limits.find(fullName);
    // A configured entry replaces the registered one as a whole, its enabled flag included.
    if (configured != m_Config.events.limits.end())
        entry = &configured->second;
    // The counter belongs to the name, not to the entry, so the running hour goes on when a new
    // configuration changes the limit.
    HourlyCounter& counter = m_HourlyCounters[fullName];
    if (!entry->enabled)
        return kAnalyticsResultDisabled;
    // Here limits is a bound on the length of the full name, not a number of events.
    if (fullName.size() > entry->limits)
        return kAnalyticsResultSizeLimit;
    return CheckHourlyLimit(entry->maxEventPerHour, counter, fullName, false) ? kAnalyticsResultOk : kAnalyticsResultHourlyLimit;
}

// With a limit of 2, the third event in a window is dropped and reported, and the fourth is
// dropped silently. The first event after the window passes, and a second report tells that 2 were
// dropped.
bool BaseVeltoAnalytics::CheckHourlyLimit(uint32_t limit, HourlyCounter& counter, const core::string& name, bool custom)
{
    const uint64_t now = AnalyticsClock::MillisecondsSinceStartup();
    // A time before the window start counts as 0 elapsed instead of wrapping round.
    const uint64_t elapsed = now >= counter.windowStartMs ? now - counter.windowStartMs : 0;
    if (elapsed <= kHourMs - 1)
    {
        const uint32_t next = counter.count + 1;
        if (next > limit)
        {
            // Counted before the report goes out: the report's own name
            // passes the same check and may meet its own limit.
            const bool first = counter.dropped == 0;
            ++counter.dropped;
            if (first)
            {
                EventLimitReachedEvent event(limit, elapsed, kHourMs - elapsed, name.c_str(), custom);
                // Queueing the report runs the name check again and may add a counter for the
                // report's own name. The counter passed in is not touched after this call.
                QueueEvent(event, m_DefaultEventPrefix, m_DefaultEventVersion, kAnalyticsQueueNormal, false);
            }
            return false;
        }
        counter.count = next;
        return true;
    }
    // Saved and cleared before the report is queued, because the new window must be complete when
    // the name check runs again.
    const uint32_t dropped = counter.dropped;
    counter.dropped = 0;
    counter.windowStartMs = now;
    // The event being checked is the first of the new window.
    counter.count = 1;
    if (dropped != 0)
    {
        EventLimitResumedEvent event(dropped, name.c_str(), custom);
        QueueEvent(event, m_DefaultEventPrefix, m_DefaultEventVersion, kAnalyticsQueueNormal, false);
    }
    return true;
}

AnalyticsResult BaseVeltoAnalytics::RegisterEventLimits(const core::string& fullName, uint32_t maxPerHour, uint32_t maxItems,
                                                        const char* vendorKey, const char* information)
{
    // Everything is checked before the tables are touched, so a refused registration leaves no
    // entry behind.
    if (maxItems == 0 || maxPerHour == 0 || vendorKey == nullptr || !StrBeginsWith(vendorKey, "velto."))
        return kAnalyticsResultInvalid;
    if (maxPerHour > kMaxRegisteredPerHour)
        return kAnalyticsResultSizeLimit;
    if (maxItems > kMaxRegisteredItems)
        return kAnalyticsResultTooManyItems;
    // Finds or creates the entry. Registering a name again replaces both numbers but leaves its
    // hourly counter running.
    LimitEventConfig& entry = m_RegisteredLimits[fullName];
    entry.maxEventPerHour = maxPerHour;
    entry.maxNumOfItems = maxItems;
    RegistrationTexts& texts = m_RegistrationTexts[fullName];
    texts.information = information != nullptr ? information : "";
    // Emptied so that a repeated registration does not keep texts from an earlier one.
    texts.second.clear();
    texts.third.clear();
    return kAnalyticsResultOk;
}
