#pragma once

#include <cstdint>

#include "Runtime/Utilities/CallbackArray.h"
#include "Runtime/Utilities/CoreString.h"

// Session states, as managed code receives them.
enum AnalyticsSessionState : int32_t
{
    kAnalyticsSessionStopped = 0,
    kAnalyticsSessionStarted = 1,
    kAnalyticsSessionPaused = 2,
    kAnalyticsSessionResumed = 3,
};

// Why the state changed, as the native listeners receive it.
enum AnalyticsSessionChangeReason : uint32_t
{
    kAnalyticsSessionReasonPaused = 0,
    kAnalyticsSessionReasonResumed = 1,
    kAnalyticsSessionReasonQuit = 2,
    kAnalyticsSessionReasonExitPlayMode = 3,
    kAnalyticsSessionReasonCachesCleared = 4,
    kAnalyticsSessionReasonSceneLoaded = 5,
};

// The preference keys the service keeps its lasting state under.
inline constexpr const char* kAnalyticsSessionIdKey = "velto.player_sessionid";
inline constexpr const char* kAnalyticsSessionCountKey = "velto.player_session_count";
inline constexpr const char* kAnalyticsCloudUserIdKey = "velto.cloud_userid";
inline constexpr const char* kAnalyticsValuesKey = "velto.analytics_values";

// The session-state list: (state, session id, elapsed ms, session count,
// reason), raised by the session service after every change; the analytics
// object and the crash reporter listen. In registration order.
using AnalyticsSessionStateCallbacks = CallbackArray<void(int32_t, uint64_t, uint64_t, uint64_t, uint32_t)>;
AnalyticsSessionStateCallbacks& GetAnalyticsSessionStateCallbacks();
// The saved-values list: false reads the cloud user id, session id and
// session count into process-wide copies, true writes the non-empty ones
// back. The session service raises it with false after each write of its
// preferences.
using AnalyticsSavedValuesCallbacks = CallbackArray<void(bool)>;
AnalyticsSavedValuesCallbacks& GetAnalyticsSavedValuesCallbacks();

// Decides when an analytics session starts, pauses, resumes and stops, gives
// each session a random 63-bit id, counts sessions across launches and keeps
// the install's cloud user id, all in the preference store. A resume after
// more than 30 minutes in the background, and every start, begins a new
// session. Driven by the engine's pause, quit, exit-play-mode, cache-clearing
// and scene-load notifications.
//
// Threads: main thread only; no lock.
class AnalyticsSessionService
{
public:
    // Milliseconds since the engine started.
    using Clock = uint64_t (*)();
    static constexpr int64_t kResumeTimeoutMs = 30 * 60 * 1000;

    AnalyticsSessionService();
    virtual ~AnalyticsSessionService();
    AnalyticsSessionService(const AnalyticsSessionService&) = delete;
    AnalyticsSessionService& operator=(const AnalyticsSessionService&) = delete;

    void RegisterCallbacks();
    void UnregisterCallbacks();

    void SetSessionState(int32_t state, uint32_t reason);
    // Running time of the session: up to now while running, up to the last
    // pause or stop otherwise.
    uint64_t GetSessionElapsedTime() const;
    // The cached id; else the stored one unless it is 32 zeros; else the
    // legacy id; else a new random one (stored).
    core::string GetCloudUserId();

    int32_t GetState() const { return m_State; }
    uint64_t GetSessionId() const { return m_SessionId; }
    uint64_t GetPreviousSessionId() const { return m_PreviousSessionId; }
    uint64_t GetSessionCount() const { return m_SessionCount; }
    bool IsFirstSession() const { return m_FirstSession; }
    bool IsRegistered() const { return m_Registered; }
    // Whether the last change began a new session.
    bool DidLastChangeBeginSession() const { return m_LastChangeBeganSession; }

    void SetClock(Clock clock) { m_Clock = clock; }

private:
    uint64_t Now() const;
    void BeginSession();
    void NotifyListeners(uint32_t reason);
    void NotifyManaged(bool newSession);

    bool m_Registered = false;
    int32_t m_State = kAnalyticsSessionStopped;
    uint64_t m_SessionId = 0;
    uint64_t m_PreviousSessionId = 0;
    uint64_t m_SessionCount = 0;
    uint64_t m_SessionElapsedTime = 0;
    uint64_t m_ResumedAt = 0;
    uint64_t m_PausedAt = 0;
    bool m_FirstSession = false;
    core::string m_CloudUserId;
    bool m_LastChangeBeganSession = false;
    Clock m_Clock = nullptr;
};

// Creates the process-wide service and registers its callbacks (a second
// call does nothing).
void InitializeAnalyticsSessionService();
// Unregisters, destroys and clears the process-wide service.
void CleanupAnalyticsSessionService();
// The service or null.
AnalyticsSessionService* GetAnalyticsSessionService();

// The install's cloud user id, through a temporary service, so it has an
// answer (made and stored when there is none yet) also while no process-wide
// service exists.
core::string GetCloudUserIdNow();
// The session id of the process-wide service; 0 without one.
uint64_t GetCurrentSessionId();

// A preference number: leading blanks, an optional sign, digits up to the
// first non-digit; a minus sign or no digits reads 0. Missing: the default.
uint64_t ReadAnalyticsNumberPref(const char* key, uint64_t defaultValue);
