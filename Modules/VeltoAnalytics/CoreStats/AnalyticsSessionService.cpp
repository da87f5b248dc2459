/*
 * Turns engine notifications into session states: small handlers pass each one to SetSessionState,
 * which refuses changes that make no sense, adds up the running time and begins a new session when
 * one is due. Beginning a session moves the numbers in PlayerPrefs on and raises the saved-values
 * list, so that the process-wide copies follow. An accepted change reaches the native listeners
 * first and managed code second. The engine drives the one process-wide service between its
 * initialization and cleanup, while the cloud user id can also be had without it.
 */
#include "Modules/VeltoAnalytics/CoreStats/AnalyticsSessionService.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Modules/CloudServices/VeltoConnectSettings.h"
#include "Modules/VeltoAnalytics/AppDeviceInfo.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Misc/Preferences/PlayerPrefs.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Utilities/Guid.h"

namespace
{
AnalyticsSessionService* s_Service = nullptr;

constexpr const char* kNoCloudUserId = "00000000000000000000000000000000";

// The copies of the saved-values hook.
core::string s_SavedCloudUserId;
// Zero in either number means nothing was copied, and a restore then leaves that preference alone.
uint64_t s_SavedSessionId = 0;
uint64_t s_SavedSessionCount = 0;

// Reads a steady clock, so a changed wall clock does not disturb the difference between two
// readings. The count starts at the first call in the process.
uint64_t SteadyMillisecondsSinceFirstCall()
{
    static const auto s_Start = std::chrono::steady_clock::now();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - s_Start).count());
}

void WriteNumberPref(const char* key, uint64_t value)
{
    // The largest value, 18446744073709551615, has 20 digits, so 24 bytes hold it with its
    // terminator.
    char text[24];
    snprintf(text, sizeof(text), "%" PRIu64, value);
    PlayerPrefs::SetString(key, text);
}

AnalyticsSessionService& Service(void* userData)
{
    return *static_cast<AnalyticsSessionService*>(userData);
}

// Both requests are refused while the service is stopped, so a pause before the first scene load
// changes nothing.
void OnPauseChanged(void* userData, bool paused)
{
    if (paused)
        Service(userData).SetSessionState(kAnalyticsSessionPaused, kAnalyticsSessionReasonPaused);
    else
        Service(userData).SetSessionState(kAnalyticsSessionResumed, kAnalyticsSessionReasonResumed);
}
void OnPlayerQuit(void* userData)
{
    Service(userData).SetSessionState(kAnalyticsSessionStopped, kAnalyticsSessionReasonQuit);
}
void OnExitPlayMode(void* userData)
{
    Service(userData).SetSessionState(kAnalyticsSessionStopped, kAnalyticsSessionReasonExitPlayMode);
}
void OnCachesCleared(void* userData)
{
    Service(userData).SetSessionState(kAnalyticsSessionStopped, kAnalyticsSessionReasonCachesCleared);
}
void OnSceneLoaded(void* userData, SceneHandle, AwakeQueue&, int loadMode)
{
    // A load in one of these modes while the state is already started is ignored as no change.
    // After a resume the state differs, so the same load begins a new session.
    if (loadMode == 2 || loadMode == 4)
        Service(userData).SetSessionState(kAnalyticsSessionStarted, kAnalyticsSessionReasonSceneLoaded);
}
// The copies belong to the process, not to a service, so the user data is not needed.
void OnSavedValues(void*, bool restore)
{
    if (!restore)
    {
        s_SavedCloudUserId = PlayerPrefs::GetString(kAnalyticsCloudUserIdKey, "");
        s_SavedSessionId = ReadAnalyticsNumberPref(kAnalyticsSessionIdKey, 0);
        s_SavedSessionCount = ReadAnalyticsNumberPref(kAnalyticsSessionCountKey, 0);
        return;
    }
    // Each value is restored on its own: with a copied count of 7 and no copied user id, only the
    // count is written.
    if (!s_SavedCloudUserId.empty())
        PlayerPrefs::SetString(kAnalyticsCloudUserIdKey, s_SavedCloudUserId.c_str());
    if (s_SavedSessionId != 0)
        WriteNumberPref(kAnalyticsSessionIdKey, s_SavedSessionId);
    if (s_SavedSessionCount != 0)
        WriteNumberPref(kAnalyticsSessionCountKey, s_SavedSessionCount);
}
} // namespace

AnalyticsSessionStateCallbacks& GetAnalyticsSessionStateCallbacks()
{
    // Built at first use, so code that registers during static initialization finds the list
    // constructed.
    static AnalyticsSessionStateCallbacks s_Callbacks;
    return s_Callbacks;
}

AnalyticsSavedValuesCallbacks& GetAnalyticsSavedValuesCallbacks()
{
    static AnalyticsSavedValuesCallbacks s_Callbacks;
    return s_Callbacks;
}

uint64_t ReadAnalyticsNumberPref(const char* key, uint64_t defaultValue)
{
    return GetU64Pref(key, defaultValue);
}

AnalyticsSessionService::AnalyticsSessionService() = default;

AnalyticsSessionService::~AnalyticsSessionService()
{
    // The callback lists hold this object's address, so it must leave them before it goes. After
    // an earlier UnregisterCallbacks this does nothing.
    UnregisterCallbacks();
}

void AnalyticsSessionService::RegisterCallbacks()
{
    if (m_Registered)
        return;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.pauseChanged.Register(&OnPauseChanged, this);
    callbacks.playerQuit.Register(&OnPlayerQuit, this);
    callbacks.exitPlayMode.Register(&OnExitPlayMode, this);
    callbacks.clearManagedAttributeCaches.Register(&OnCachesCleared, this);
    callbacks.sceneObjectsAwakened.Register(&OnSceneLoaded, this);
    GetAnalyticsSavedValuesCallbacks().Register(&OnSavedValues, this);
    m_Registered = true;
}

void AnalyticsSessionService::UnregisterCallbacks()
{
    if (!m_Registered)
        return;
    // Each pair must match its registration in function and user data. A handler added to
    // RegisterCallbacks needs its line here too.
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.pauseChanged.Unregister(&OnPauseChanged, this);
    callbacks.playerQuit.Unregister(&OnPlayerQuit, this);
    callbacks.exitPlayMode.Unregister(&OnExitPlayMode, this);
    callbacks.clearManagedAttributeCaches.Unregister(&OnCachesCleared, this);
    callbacks.sceneObjectsAwakened.Unregister(&OnSceneLoaded, this);
    GetAnalyticsSavedValuesCallbacks().Unregister(&OnSavedValues, this);
    m_Registered = false;
}

// The stored pause and resume times are readings of this clock, so a clock set in mid-session
// would mix two time bases.
uint64_t AnalyticsSessionService::Now() const
{
    return m_Clock != nullptr ? m_Clock() : SteadyMillisecondsSinceFirstCall();
}

// Started at 1000, paused at 61000: the elapsed time is 60000. Resumed at 100000, 39000 ms after
// the pause, the session goes on, and a stop at 110000 brings it to 70000.
void AnalyticsSessionService::SetSessionState(int32_t state, uint32_t reason)
{
    if (state == m_State)
    {
        // A quit while stopped still tells the native listeners, so they can
        // end what they keep.
        if (state == kAnalyticsSessionStopped && reason == kAnalyticsSessionReasonQuit)
            NotifyListeners(reason);
        return;
    }
    // Only a start leads out of the stopped state. Other requests are dropped and nobody is told.
    if (m_State == kAnalyticsSessionStopped && state != kAnalyticsSessionStarted)
        return;

    const uint64_t now = Now();
    const int32_t previous = m_State;
    m_State = state;
    bool newSession = false;
    if (state == kAnalyticsSessionStarted || state == kAnalyticsSessionResumed)
    {
        m_ResumedAt = now;
        // The signed difference keeps a pause time later than now from looking like a huge wait. A
        // gap of exactly 1800000 ms continues the session, 1800001 begins another.
        newSession = static_cast<int64_t>(now - m_PausedAt) > kResumeTimeoutMs || state == kAnalyticsSessionStarted || m_SessionId == 0;
        if (newSession)
            BeginSession();
    }
    else if (previous == kAnalyticsSessionStarted || previous == kAnalyticsSessionResumed)
    {
        m_SessionElapsedTime += m_ResumedAt == 0 ? 0 : now - m_ResumedAt;
        m_PausedAt = now;
    }
    else
    {
        // A stop after a pause: the elapsed time already holds the running
        // time up to the pause.
        m_PausedAt = now;
    }
    // Set before the listeners run, so DidLastChangeBeginSession already answers for this change.
    m_LastChangeBeganSession = newSession;
    NotifyListeners(reason);
    NotifyManaged(newSession);
}

void AnalyticsSessionService::BeginSession()
{
    m_SessionElapsedTime = 0;
    m_SessionId = NewAnalyticsSessionId();
    // The key is tested and the old id read before the new id is written. Otherwise the first
    // session would find its own id and take it for the previous one.
    m_FirstSession = !PlayerPrefs::HasKey(kAnalyticsSessionIdKey);
    m_PreviousSessionId = ReadAnalyticsNumberPref(kAnalyticsSessionIdKey, 0);
    // Without a stored count the one in memory goes on: 0 gives 1 on a fresh install, 4 gives 5 if
    // the preference vanished meanwhile.
    m_SessionCount = ReadAnalyticsNumberPref(kAnalyticsSessionCountKey, m_SessionCount) + 1;
    WriteNumberPref(kAnalyticsSessionCountKey, m_SessionCount);
    WriteNumberPref(kAnalyticsSessionIdKey, m_SessionId);
    SynchronizeUserDefaults();
    // Comes after the writes because the handler reads the values back from PlayerPrefs.
    GetAnalyticsSavedValuesCallbacks().Invoke(false);
}

uint64_t AnalyticsSessionService::GetSessionElapsedTime() const
{
    // Depends on m_State being updated before the listeners are told: on a pause the running part
    // is already in the sum, and the old state would add it twice.
    if (m_State != kAnalyticsSessionStarted && m_State != kAnalyticsSessionResumed)
        return m_SessionElapsedTime;
    return m_SessionElapsedTime + (m_ResumedAt == 0 ? 0 : Now() - m_ResumedAt);
}

core::string AnalyticsSessionService::GetCloudUserId()
{
    if (!m_CloudUserId.empty())
        return m_CloudUserId;
    const core::string stored = PlayerPrefs::GetString(kAnalyticsCloudUserIdKey, "");
    if (!stored.empty() && stored != kNoCloudUserId)
    {
        m_CloudUserId = stored;
        return m_CloudUserId;
    }
    const core::string legacy = ReadLegacyAnalyticsUserId();
    if (!legacy.empty())
    {
        m_CloudUserId = legacy;
        // Stored under the current key, so later launches find it without the legacy lookup.
        PlayerPrefs::SetString(kAnalyticsCloudUserIdKey, m_CloudUserId.c_str());
        GetAnalyticsSavedValuesCallbacks().Invoke(false);
        return m_CloudUserId;
    }
    uint8_t bytes[16];
    CreatePlatformUUIDBytes(bytes);
    // Sixteen bytes make 32 hex digits, plus the terminator.
    char text[33];
    GuidToHexString(bytes, text);
    m_CloudUserId.assign(text);
    PlayerPrefs::SetString(kAnalyticsCloudUserIdKey, m_CloudUserId.c_str());
    SynchronizeUserDefaults();
    GetAnalyticsSavedValuesCallbacks().Invoke(false);
    return m_CloudUserId;
}

void AnalyticsSessionService::NotifyListeners(uint32_t reason)
{
    GetAnalyticsSessionStateCallbacks().Invoke(m_State, m_SessionId, GetSessionElapsedTime(), m_SessionCount, reason);
}

void AnalyticsSessionService::NotifyManaged(bool newSession)
{
    ScriptingClass info = FindScriptingClass("VeltoEngine.VeltoAnalyticsModule.dll", "VeltoEngine.Analytics", "AnalyticsSessionInfo");
    if (info == nullptr)
        return;
    ScriptingMethodCall call(TryFindScriptingMethod(info, "CallSessionStateChanged", 4));
    if (call.method == nullptr)
        return;
    call.AddInt(m_State);
    // Session ids have 63 bits, so the signed value stays positive.
    call.AddInt64(static_cast<int64_t>(m_SessionId));
    call.AddInt64(static_cast<int64_t>(GetSessionElapsedTime()));
    call.AddBool(newSession);
    call.Invoke();
}

void InitializeAnalyticsSessionService()
{
    if (s_Service != nullptr)
        return;
    s_Service = new AnalyticsSessionService();
    s_Service->RegisterCallbacks();
}

void CleanupAnalyticsSessionService()
{
    if (s_Service == nullptr)
        return;
    s_Service->UnregisterCallbacks();
    delete s_Service;
    s_Service = nullptr;
}

AnalyticsSessionService* GetAnalyticsSessionService()
{
    return s_Service;
}

core::string GetCloudUserIdNow()
{
    // It registers no callbacks and starts with an empty cache, so the answer comes from the
    // preferences.
    AnalyticsSessionService service;
    return service.GetCloudUserId();
}

uint64_t GetCurrentSessionId()
{
    return s_Service != nullptr ? s_Service->GetSessionId() : 0;
}
