/*
 * Decides which stack trace a log record gets and collects it. Each log type has an effective
 * policy, read without a lock while logging, and an optional override that wins over later
 * SetStackTraceLogType calls. Changes to either happen under s_PolicyMutex, so the two stay
 * consistent. GatherStackTrace then asks the scripting provider or walks the native stack,
 * depending on the policy it is given.
 */
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <mutex>
#include <strings.h>

#include "Runtime/Logging/LogInternal.h"

namespace
{
// Indexed by LogType, as the next table is by StackTraceLogType, so the order must follow the
// enums.
const char* const kLogTypeNames[kLogTypeCount] = {"Error", "Assert", "Warning", "Log", "Exception", "Debug"};
const char* const kStackTraceLogTypeNames[] = {"None", "ScriptOnly", "Full"};
const int kNoOverride = -1;
const int kMaxNativeFrames = 64;

// Until the player settings push their policies every type is "ScriptOnly", the
// settings' own default.
std::atomic<int> s_EffectivePolicy[kLogTypeCount] = {kStackTraceLogScriptOnly, kStackTraceLogScriptOnly, kStackTraceLogScriptOnly,
                                                     kStackTraceLogScriptOnly, kStackTraceLogScriptOnly, kStackTraceLogScriptOnly};
// Written only under s_PolicyMutex, together with the effective policies.
int s_OverridePolicy[kLogTypeCount] = {kNoOverride, kNoOverride, kNoOverride, kNoOverride, kNoOverride, kNoOverride};
std::mutex s_PolicyMutex;

bool IsValidLogType(int logType)
{
    return logType >= 0 && logType < kLogTypeCount;
}

bool IsValidPolicy(int policy)
{
    return policy >= kStackTraceLogNone && policy <= kStackTraceLogFull;
}

int PolicyFromName(const char* name)
{
    for (int policy = kStackTraceLogNone; policy <= kStackTraceLogFull; ++policy)
    {
        if (strcasecmp(name, kStackTraceLogTypeNames[policy]) == 0)
            return policy;
    }
    return kNoOverride;
}

// The name ends at a separator rather than a NUL, hence the length. Comparing lengths first keeps
// "Err" from matching "Error". No match returns kNoOverride.
int LogTypeFromName(const char* name, size_t length)
{
    for (int logType = 0; logType < kLogTypeCount; ++logType)
    {
        if (strlen(kLogTypeNames[logType]) == length && strncasecmp(name, kLogTypeNames[logType], length) == 0)
            return logType;
    }
    return kNoOverride;
}

// The caller holds s_PolicyMutex. "Error, log" sets types 0 and 3 to Full; unknown names are
// ignored. A trailing separator yields an empty name, which matches nothing and ends the loop.
void ForceFullForNamedTypes(const char* names)
{
    const char* cursor = names;
    while (*cursor)
    {
        while (*cursor == ',' || *cursor == ' ')
            ++cursor;
        const char* end = cursor;
        while (*end && *end != ',' && *end != ' ')
            ++end;
        const int logType = LogTypeFromName(cursor, static_cast<size_t>(end - cursor));
        if (logType != kNoOverride)
            s_OverridePolicy[logType] = kStackTraceLogFull;
        cursor = end;
    }
}

// Native frames from glibc, one per line; frame 0 is this function.
void CollectNativeBacktrace(std::string* text)
{
    void* frames[kMaxNativeFrames];
    const int count = backtrace(frames, kMaxNativeFrames);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return;
    for (int i = 1; i < count; ++i)
    {
        text->append(symbols[i]);
        text->push_back('\n');
    }
    // backtrace_symbols returns one malloc block that holds the strings too, so only the array is
    // freed.
    free(symbols);
}
} // namespace

void SetStackTraceLogType(int logType, int stackTraceLogType)
{
    if (!IsValidLogType(logType) || !IsValidPolicy(stackTraceLogType))
        return;
    std::lock_guard<std::mutex> lock(s_PolicyMutex);
    const int forced = s_OverridePolicy[logType];
    // With type 0 forced to Full, a request for None stores Full again, and the request is not
    // remembered.
    s_EffectivePolicy[logType].store(forced != kNoOverride ? forced : stackTraceLogType);
}

StackTraceLogType GetStackTraceLogType(int logType)
{
    if (!IsValidLogType(logType))
        return kStackTraceLogNone;
    return static_cast<StackTraceLogType>(s_EffectivePolicy[logType].load());
}

void ApplyStackTraceCommandLine(const char* stackTraceLogType, const char* const* forceFullStacktrace, int forceFullStacktraceCount)
{
    std::lock_guard<std::mutex> lock(s_PolicyMutex);
    // An unrecognised name gives kNoOverride, the same as an absent option.
    const int allTypes = stackTraceLogType ? PolicyFromName(stackTraceLogType) : kNoOverride;
    // Clears earlier overrides before the named types are applied on top: "None" together with
    // "Error" leaves Error at Full and the other types at None.
    for (int logType = 0; logType < kLogTypeCount; ++logType)
        s_OverridePolicy[logType] = allTypes;
    for (int i = 0; forceFullStacktrace && i < forceFullStacktraceCount; ++i)
    {
        if (forceFullStacktrace[i])
            ForceFullForNamedTypes(forceFullStacktrace[i]);
    }
    for (int logType = 0; logType < kLogTypeCount; ++logType)
    {
        // Types without an override keep their current effective policy.
        if (s_OverridePolicy[logType] != kNoOverride)
            s_EffectivePolicy[logType].store(s_OverridePolicy[logType]);
    }
}

bool GatherStackTrace(const LogRecord& record, StackTraceLogType policy, GatheredStackTrace* trace)
{
    if (record.mode & (kLogModeNoStackTrace | kLogModeStackTraceSupplied))
        return false;
    if (policy == kStackTraceLogScriptOnly)
    {
        const ScriptingStackTraceProvider provider = GetScriptingStackTraceServices().stackTrace;
        if (!provider)
            return false;
        // Filled in beforehand because the provider may leave file and line alone, while
        // WriteRecord takes both from the trace whenever this returns true.
        trace->file = record.file;
        trace->line = record.line;
        provider(record.message, &trace->processed, &trace->raw, record.errorNumber, &trace->file, &trace->line, record.mode,
                 record.instanceID);
        return true;
    }
    if (policy == kStackTraceLogFull)
    {
        trace->file = record.file;
        trace->line = record.line;
        CollectNativeBacktrace(&trace->processed);
        trace->raw = trace->processed;
        return true;
    }
    return false;
}
