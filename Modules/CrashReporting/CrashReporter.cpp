/*
 * Gathers logged messages and exceptions into reports and posts them as JSON, driven by engine
 * callbacks that arrive as static functions carrying the reporter's pointer. Nothing is recorded
 * until Configure sets m_Active; from then on OnLog sends exceptions to a map keyed by hash and
 * other messages to a ring. An exception is uploaded when first seen, while its repeats are
 * counted and wait for Flush, which runs on a state change, at quit or on giving up. Methods
 * holding m_Mutex call others that take it again, so the lock has to stay recursive.
 */
#include "Modules/CrashReporting/CrashReporter.h"

#include <chrono>
#include <cstring>

#include "Host/CrashCapture/CrashCapture.h"
#include "Modules/CloudServices/VeltoConnectSettings.h"
#include "Modules/CrashReporting/PendingCrashReport.h"
#include "Modules/VeltoAnalytics/AppDeviceInfo.h"
#include "Modules/VeltoWebRequest/Handlers/UploadHandler.h"
#include "Modules/VeltoWebRequest/VeltoWebRequest.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Utilities/SpookyHash.h"

namespace
{
// Wall-clock milliseconds since the epoch. The system clock can be set back, so these values suit
// time stamps and not the measuring of durations.
uint64_t NowMilliseconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// The texts of a log record may be null, while strlen and the string functions used on them need a
// real string.
const char* TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}
} // namespace

CrashReporter::CrashReporter(bool engineWide) : m_EngineWide(engineWide), m_LogBuffer(kInitialLogBufferSize)
{
    Hook();
}

CrashReporter::~CrashReporter()
{
    // Cleared before the hooks go, so that a message logged on another thread meanwhile is turned
    // away at the top of OnLog.
    m_Active = false;
    Unhook();
}

// Every registration passes "this", so Unhook has to remove the same pairs of function and pointer
// before the object goes. A callback added here needs its counterpart there.
void CrashReporter::Hook()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.playerGraphicsInitialized.Register(nullptr, &OnPlayerGraphicsInitialized, this);
    callbacks.reporterStateChanged.Register(nullptr, &OnReporterStateChanged, this);
    callbacks.playerQuit.Register(nullptr, &OnPlayerQuit, this);
    callbacks.logHookRefresh.Register(nullptr, &OnLogHookRefresh, this);
    callbacks.logHookRefreshWhenNotPlaying.Register(nullptr, &OnLogHookRefresh, this);
    m_Hooked = true;
    HookLogCallback();
}

void CrashReporter::Unhook()
{
    if (!m_Hooked)
        return;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.playerGraphicsInitialized.Unregister(&OnPlayerGraphicsInitialized, this);
    callbacks.reporterStateChanged.Unregister(&OnReporterStateChanged, this);
    callbacks.playerQuit.Unregister(&OnPlayerQuit, this);
    callbacks.logHookRefresh.Unregister(&OnLogHookRefresh, this);
    callbacks.logHookRefreshWhenNotPlaying.Unregister(&OnLogHookRefresh, this);
    callbacks.logMessage.Unregister(&OnLogMessage, this);
    m_Hooked = false;
}

void CrashReporter::HookLogCallback()
{
    // Never twice on the list.
    GetGlobalCallbacks().logMessage.Unregister(&OnLogMessage, this);
    GetGlobalCallbacks().logMessage.Register(&OnLogMessage, this);
}

// Runs again whenever the settings are applied. A reporter that is already active only refreshes
// its URLs, ring size and graphics facts; the pending report and the capture's installation belong
// to the first enabled pass. Disabling leaves m_Active as it is, which is why OnLog tests both
// flags.
void CrashReporter::Configure(const CrashReportingSettings& settings)
{
    m_Enabled = settings.GetEnabled();
    if (!m_Enabled)
        return;
    {
        Mutex::AutoUnlock lock(m_Mutex);
        m_EventUrl = settings.GetEventUrl();
        m_Url = m_EventUrl + "/api/v2/projects/" + GetCloudProjectId() + "/reports";
    }
    // A size above kMaxLogBufferSize is refused and the ring stays as it was: a setting of 60 on a
    // new reporter leaves 10 entries.
    SetLogBufferSize(settings.GetLogBufferSize());
    // Read here and stored, because Fill also runs on whichever thread logs an exception.
    m_GpuApi = AppDeviceInfo::GetGfxApi();
    m_GpuCaps = AppDeviceInfo::GetGfxFlags();
    if (m_Active)
        return;
    // Without an endpoint the previous run's report stays for a run that
    // has one.
    if (CrashReport* pending = m_EventUrl.empty() ? nullptr : LoadPendingCrashReport())
    {
        // Keeps the log messages and metadata it was saved with.
        Fill(*pending, false);
        Upload(*pending);
        DeleteCrashReport(pending);
    }
    // Comes after the load above, since the capture is given the same folder the previous run's
    // report is read from.
    if (m_EngineWide)
        crashcapture::Install(GetCrashReportsFolder().c_str());
    m_Active = true;
}

void CrashReporter::OnLog(const LogRecord& record, LogType type)
{
    if (!m_Active || !m_Enabled)
        return;
    if (type == kLogTypeException)
        OnException(record);
    else
        AppendLog(record, type);
}

void CrashReporter::OnException(const LogRecord& record)
{
    const char* typeText = TextOrEmpty(record.secondText);
    const char* message = TextOrEmpty(record.message);
    const char* stackTrace = TextOrEmpty(record.processedStackTrace);
    SpookyHash hasher;
    hasher.Init(0, 0);
    // Exceptions are merged by type and stack trace; the message counts only when the type is
    // empty. Two exceptions of one type from the same place with the messages "id 4" and "id 9"
    // therefore share a report, which keeps the first message. The hash covers the full texts,
    // before any cutting.
    const char* first = *typeText != '\0' ? typeText : message;
    hasher.Update(first, strlen(first));
    hasher.Update(stackTrace, strlen(stackTrace));
    Hash128 key;
    hasher.Final(&key.u64[0], &key.u64[1]);

    bool giveUp = false;
    {
        Mutex::AutoUnlock lock(m_Mutex);
        auto found = m_Reports.find(key);
        if (found == m_Reports.end())
        {
            CrashReport report;
            report.hasManagedException = true;
            report.managedException.type.assign(typeText);
            report.managedException.message = CrashReportCutText(message, kCrashReportMaxMessageBytes);
            report.managedException.stackTrace = CrashReportCutText(stackTrace, kCrashReportMaxStackTraceBytes);
            Fill(report, true);
            Upload(report);
            // The first occurrence has just been sent, so from here the counter holds unsent
            // repeats only. An exception seen five times gives one upload at once and one from
            // Flush with a counter of 4.
            report.counter = 0;
            m_Reports.emplace(key, std::move(report));
            // The 101st distinct exception is still uploaded and then ends reporting.
            giveUp = m_Reports.size() > kMaxDistinctReports;
        }
        else
        {
            Fill(found->second, true);
            ++found->second.counter;
            // The limit is passed at repeat 10001. The size is tested here too, because GiveUp
            // runs after the lock is released and another thread can get in between.
            giveUp = found->second.counter > kMaxRepeats || m_Reports.size() > kMaxDistinctReports;
        }
    }
    if (m_EngineWide)
        crashcapture::SetManagedException(typeText, message, stackTrace);
    if (giveUp)
        GiveUp();
}

void CrashReporter::AppendLog(const LogRecord& record, LogType type)
{
    CrashReportLogEntry entry;
    entry.message = CrashReportCutText(TextOrEmpty(record.message), kCrashReportMaxMessageBytes);
    entry.ts = NowMilliseconds();
    TimeManager* time = GetTimeManager();
    // Frame 0 stands for a message logged while the world is not playing or before there is a time
    // manager.
    entry.frame = time != nullptr && IsWorldPlaying() ? static_cast<uint32_t>(time->GetFrameCount()) : 0;
    entry.type = static_cast<int32_t>(type);
    {
        Mutex::AutoUnlock lock(m_Mutex);
        if (m_LogBuffer.empty())
            return;
        // Must precede the move below, which takes the text out of the entry. Doing it under the
        // lock gives the capture its messages in the ring's order.
        if (m_EngineWide)
            crashcapture::AddLogMessage(entry.message.c_str(), entry.ts, entry.frame, entry.type);
        m_LogBuffer[m_LogWrite] = std::move(entry);
        // m_LogWrite is the next slot to fill and, once the ring is full, also the oldest entry.
        // With 3 slots, the third message brings it to 3, so it wraps to 0 and the fourth message
        // replaces the first.
        if (++m_LogWrite == m_LogBuffer.size())
        {
            m_LogWrite = 0;
            m_LogFull = true;
        }
    }
}

void CrashReporter::GiveUp()
{
    // Sends the counted repeats while the reporter is still whole; nothing is collected after
    // m_Active is cleared.
    Flush();
    m_Active = false;
    // The engine's callback lists are the main thread's: from another
    // thread only the log callback goes now (its list has a lock), the
    // others at the next hook that runs, or at the end.
    if (CurrentThreadIsMainThread())
    {
        Unhook();
        return;
    }
    GetGlobalCallbacks().logMessage.Unregister(&OnLogMessage, this);
    m_GaveUp.store(true, std::memory_order_release);
}

// The main-thread hooks call this before anything else; otherwise a later hook could configure the
// reporter again or put the log callback back. The acquire pairs with the release store in GiveUp.
bool CrashReporter::UnhookIfGivenUp()
{
    if (!m_GaveUp.load(std::memory_order_acquire))
        return false;
    Unhook();
    return true;
}

size_t CrashReporter::Flush()
{
    Mutex::AutoUnlock lock(m_Mutex);
    size_t sent = 0;
    for (auto& entry : m_Reports)
    {
        // No repeats since the first upload, so there is nothing new to send.
        if (entry.second.counter == 0)
            continue;
        Upload(entry.second);
        entry.second.counter = 0;
        ++sent;
    }
    // Emptying the map also restarts both limits, and an exception that comes back after a flush
    // counts as new and is uploaded at once.
    m_Reports.clear();
    return sent;
}

std::vector<CrashReportLogEntry> CrashReporter::GetLogEntries()
{
    Mutex::AutoUnlock lock(m_Mutex);
    std::vector<CrashReportLogEntry> entries;
    // Until the ring has wrapped, only the slots before m_LogWrite hold messages. With 3 slots and
    // messages A to E, the slots hold D, E, C and m_LogWrite is 2, so the copy reads C, D, E. An
    // empty ring stores nothing, and the modulo by its size is never reached.
    const size_t stored = m_LogFull ? m_LogBuffer.size() : m_LogWrite;
    const size_t first = m_LogFull ? m_LogWrite : 0;
    for (size_t i = 0; i < stored; ++i)
        entries.push_back(m_LogBuffer[(first + i) % m_LogBuffer.size()]);
    return entries;
}

size_t CrashReporter::GetReportCount()
{
    Mutex::AutoUnlock lock(m_Mutex);
    return m_Reports.size();
}

void CrashReporter::Fill(CrashReport& report, bool withLogs)
{
    FillCrashReportFacts(report, m_GpuApi, m_GpuCaps);
    if (!withLogs)
        return;
    report.logMessages = GetLogEntries();
    Mutex::AutoUnlock lock(m_Mutex);
    // A report in the map is filled again on every repeat; without the clear its metadata would
    // pile up.
    report.userMetadata.clear();
    for (const auto& pair : m_UserMetadata)
    {
        CrashReportMetadata metadata;
        metadata.key = pair.first;
        metadata.value = pair.second;
        report.userMetadata.push_back(std::move(metadata));
    }
}

bool CrashReporter::SetLogBufferSize(uint32_t capacity)
{
    if (capacity > kMaxLogBufferSize)
        return false;
    // Done before the comparison below, so the capture learns the capacity even when the ring
    // already has that size.
    if (m_EngineWide)
        crashcapture::SetLogMessageCapacity(capacity);
    Mutex::AutoUnlock lock(m_Mutex);
    if (capacity == m_LogBuffer.size())
        return true;
    std::vector<CrashReportLogEntry> ordered = GetLogEntries();
    const size_t kept = ordered.size() < capacity ? ordered.size() : capacity;
    m_LogBuffer.assign(capacity, CrashReportLogEntry());
    // Keeps the newest entries and lays them out from slot 0. Shrinking 10 entries to 4 copies
    // indices 6 to 9, leaving the ring full with the next write at 0; growing a full ring of 3 to
    // 5 leaves the next write at 3.
    for (size_t i = 0; i < kept; ++i)
        m_LogBuffer[i] = std::move(ordered[ordered.size() - kept + i]);
    m_LogFull = capacity != 0 && kept == capacity;
    m_LogWrite = m_LogFull ? 0 : kept;
    return true;
}

void CrashReporter::Upload(CrashReport& report)
{
    core::string eventUrl(kMemCrashReporter);
    core::string url(kMemCrashReporter);
    {
        // Copied under the lock, as Configure may replace both strings on the main thread while
        // another thread uploads.
        Mutex::AutoUnlock lock(m_Mutex);
        eventUrl = m_EventUrl;
        url = m_Url;
    }
    if (eventUrl.empty())
        return;
    const core::string text = CrashReportToJson(report);
    PrintConsole("Uploading Crash Report\n");
    UploadHandlerRaw* upload = UploadHandlerRaw::Create(text.data(), text.size());
    upload->SetContentType("application/json");
    VeltoWebRequest* request = VeltoWebRequest::Create();
    if (request->GetState() == kWebRequestStateModifiable)
    {
        request->SetUrl(url.c_str());
        request->SetMethod(kWebRequestMethodPost);
        request->SetRequestHeader("Content-Type", "application/json", true);
        request->SetUploadHandler(upload);
    }
    request->Send();
    request->Release();
    upload->Release();
}

void CrashReporter::OnPlayerGraphicsInitialized(void* self)
{
    if (static_cast<CrashReporter*>(self)->UnhookIfGivenUp())
        return;
    // Without settings the reporter stays inactive and OnLog drops what it is given.
    if (const CrashReportingSettings* settings = GetCrashReportingSettings())
        static_cast<CrashReporter*>(self)->Configure(*settings);
}

void CrashReporter::OnReporterStateChanged(void* self, int stateCode)
{
    CrashReporter& reporter = *static_cast<CrashReporter*>(self);
    if (reporter.UnhookIfGivenUp())
        return;
    if (stateCode == 1)
    {
        if (const CrashReportingSettings* settings = GetCrashReportingSettings())
            reporter.Configure(*settings);
    }
    else if (stateCode == 0 || stateCode == 2)
    {
        // Sends what has been counted so far; reporting stays active and later exceptions start
        // new reports.
        reporter.Flush();
    }
}

void CrashReporter::OnPlayerQuit(void* self)
{
    // Repeats not yet sent exist only in memory, so this is their last chance to go out.
    if (!static_cast<CrashReporter*>(self)->UnhookIfGivenUp())
        static_cast<CrashReporter*>(self)->Flush();
}

void CrashReporter::OnLogHookRefresh(void* self)
{
    CrashReporter& reporter = *static_cast<CrashReporter*>(self);
    // m_Hooked is tested so that a refresh cannot register the log callback again once Unhook has
    // removed it.
    if (!reporter.UnhookIfGivenUp() && reporter.m_Hooked)
        reporter.HookLogCallback();
}

void CrashReporter::OnLogMessage(void* self, const LogRecord& record, LogType type, bool)
{
    static_cast<CrashReporter*>(self)->OnLog(record, type);
}
