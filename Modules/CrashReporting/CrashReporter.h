#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Modules/CrashReporting/CrashReport.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Hash128.h"

class CrashReportingSettings;

// Sends crash reports to the cloud crash service: at its first configuration
// the native crash the previous run left, while the app runs every logged
// exception (repeats merged and counted), each report with the most recent
// log messages. Configured from the crash-reporting settings; uploads are
// POSTs of the report's JSON to "<m_EventUrl>/api/v2/projects/<cloud project
// id>/reports", sent and not waited for. Nothing is sent while "m_EventUrl"
// is empty.
//
// Its engine-wide hooks (the player's graphics start-up, the reporter state
// list, the player's quit, the log-hook refreshes and the log callback) are
// registered when it is made and removed when it gives up or goes.
//
// Threads: the log callback runs on whichever thread logs; the recursive lock
// guards the report map and the log ring. Configure and the hooks run on the
// main thread.
class CrashReporter
{
public:
    static constexpr uint32_t kMaxLogBufferSize = 50;
    static constexpr uint32_t kInitialLogBufferSize = 10;
    // More distinct exceptions, or more repeats of one between uploads, end
    // reporting for the launch.
    static constexpr size_t kMaxDistinctReports = 100;
    static constexpr uint32_t kMaxRepeats = 10000;

    // The engine-wide reporter also installs the crash capture at its first
    // enabled configuration and keeps the capture's log messages and managed
    // exception up to date.
    explicit CrashReporter(bool engineWide = false);
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    void Configure(const CrashReportingSettings& settings);
    void OnLog(const LogRecord& record, LogType type);
    // Sends every report with unsent repeats and empties the map; how many
    // were sent.
    size_t Flush();
    // Copies the app and device facts into the report; withLogs also puts
    // the log ring (oldest first) and the metadata in place of its own.
    void Fill(CrashReport& report, bool withLogs);
    void Upload(CrashReport& report);
    // False (capacity kept) above kMaxLogBufferSize.
    bool SetLogBufferSize(uint32_t capacity);

    bool IsActive() const { return m_Active.load(std::memory_order_acquire); }
    bool IsEnabled() const { return m_Enabled.load(std::memory_order_acquire); }
    const core::string& GetUrl() const { return m_Url; }
    uint32_t GetLogBufferCapacity() const { return static_cast<uint32_t>(m_LogBuffer.size()); }
    // The ring's entries, oldest first.
    std::vector<CrashReportLogEntry> GetLogEntries();
    size_t GetReportCount();

private:
    struct HashOrder
    {
        bool operator()(const Hash128& a, const Hash128& b) const { return a < b; }
    };

    void Hook();
    void Unhook();
    void HookLogCallback();
    void GiveUp();
    // Removes the hooks after a give-up on another thread; true then.
    bool UnhookIfGivenUp();
    void OnException(const LogRecord& record);
    void AppendLog(const LogRecord& record, LogType type);

    static void OnPlayerGraphicsInitialized(void* self);
    static void OnReporterStateChanged(void* self, int stateCode);
    static void OnPlayerQuit(void* self);
    static void OnLogHookRefresh(void* self);
    static void OnLogMessage(void* self, const LogRecord& record, LogType type, bool isMainThread);

    bool m_EngineWide;
    // Read by the log callback on any thread.
    std::atomic<bool> m_Active{false};
    std::atomic<bool> m_Enabled{false};
    bool m_Hooked = false;
    std::atomic<bool> m_GaveUp{false};
    core::string m_EventUrl{kMemCrashReporter};
    core::string m_Url{kMemCrashReporter};
    Mutex m_Mutex;
    std::map<Hash128, CrashReport, HashOrder> m_Reports;
    std::vector<CrashReportLogEntry> m_LogBuffer;
    size_t m_LogWrite = 0;
    bool m_LogFull = false;
    std::map<core::string, core::string> m_UserMetadata;
    uint32_t m_GpuApi = 0;
    uint32_t m_GpuCaps = 0;
};

// The engine-wide reporter; null before the module's start-up and after its
// shut-down.
CrashReporter* GetCrashReporter();
