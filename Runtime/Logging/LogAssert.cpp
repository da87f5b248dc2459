/*
 * Turns log calls into records, writes them to the console and passes them to registered
 * callbacks. EmitLog, LogMessageOnce and failed assertions all end in EmitLogRecord, which limits
 * nesting per thread, hands the record to WriteRecord and then stops the process if the fatal flag
 * is set. WriteRecord derives the type from the mode, looks up that type's stack-trace policy and
 * gathers the trace before the console and the callbacks see the record. The callback table and
 * the log-once set have separate mutexes, and neither is held while a record is emitted.
 */
#include "Runtime/Logging/LogHooks.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <tuple>

#include "Runtime/Logging/LogInternal.h"
#include "Runtime/Logging/MainThread.h"

namespace
{
// A callback that logs, whose log calls a callback that logs again, ... stops
// producing output at this depth instead of recursing without end.
const int kMaxNestedLogCalls = 2;
thread_local int t_LogDepth = 0;

struct LogDepthScope
{
    LogDepthScope() { ++t_LogDepth; }
    ~LogDepthScope() { --t_LogDepth; }
    LogDepthScope(const LogDepthScope&) = delete;
    LogDepthScope& operator=(const LogDepthScope&) = delete;
};

const int kMaxLogCallbacks = 128;

struct LogCallbackEntry
{
    LogCallback callback;
    void* userData;
};

std::mutex s_CallbackMutex;
LogCallbackEntry s_Callbacks[kMaxLogCallbacks];
int s_CallbackCount = 0;

struct LogOnceKey
{
    std::string message;
    uint32_t mode;
    int32_t instanceID;

    bool operator<(const LogOnceKey& other) const
    {
        return std::tie(message, mode, instanceID) < std::tie(other.message, other.mode, other.instanceID);
    }
};

std::mutex s_LogOnceMutex;

// A function-local static is built on first use, so logging once also works during another file's
// static initialisation. Callers hold s_LogOnceMutex.
std::set<LogOnceKey>& LoggedOnce()
{
    static std::set<LogOnceKey> s_Logged;
    return s_Logged;
}

const char* TextOrEmpty(const char* text)
{
    return text ? text : "";
}

// The copy is shallow: its texts still belong to the caller. Later steps dereference them and pass
// them to strlen and %s, which null would break.
LogRecord WithoutNullTexts(const LogRecord& record)
{
    LogRecord copy = record;
    copy.message = TextOrEmpty(record.message);
    copy.secondText = TextOrEmpty(record.secondText);
    copy.processedStackTrace = TextOrEmpty(record.processedStackTrace);
    copy.rawStackTrace = TextOrEmpty(record.rawStackTrace);
    copy.file = TextOrEmpty(record.file);
    return copy;
}

void WriteRecordToConsole(const LogRecord& record, LogType type, StackTraceLogType policy)
{
    const char* text = record.message;
    LogText asserted;
    if (type == kLogTypeAssert)
    {
        asserted.Format("Assertion failed: %s", text);
        text = asserted.c_str();
    }
    LogText numbered;
    if (record.errorNumber != 0)
    {
        numbered.Format("%s (Error: %d)", text, record.errorNumber);
        text = numbered.c_str();
    }

    // With policy None, scripting errors and warnings still get their file and line; other records
    // print the message alone.
    const bool detailed = policy != kStackTraceLogNone || (record.mode & (kLogModeScriptingError | kLogModeScriptingWarning));
    if (!detailed)
    {
        WriteConsole("%s\n", text);
        return;
    }
    // The trace gets lines of its own between the message and the file line.
    const char* trace = record.processedStackTrace;
    LogText traceLines;
    // The emptiness test also protects the index strlen - 1. Both "f" and "f\n" become "\nf\n", so
    // the file line starts on a fresh line.
    if (*trace)
        traceLines.Format("\n%s%s", trace, trace[strlen(trace) - 1] == '\n' ? "" : "\n");
    WriteConsole("%s %s(%sFilename: %s Line: %i)%s", text, traceLines.c_str(), "", record.file, record.line, "\n");
}

void InvokeLogCallbacks(const LogRecord& record, LogType type, bool isMainThread)
{
    // Called on a copy, without the lock: a callback may log or unregister itself.
    LogCallbackEntry callbacks[kMaxLogCallbacks];
    int count;
    {
        std::lock_guard<std::mutex> lock(s_CallbackMutex);
        count = s_CallbackCount;
        std::copy(s_Callbacks, s_Callbacks + count, callbacks);
    }
    // Runs in registration order. An entry unregistered after the copy was taken is still called
    // in this round, so its user data must stay valid until then.
    for (int i = 0; i < count; ++i)
        callbacks[i].callback(callbacks[i].userData, record, type, isMainThread);
}

void WriteRecord(const LogRecord& original)
{
    LogRecord record = WithoutNullTexts(original);
    const LogType type = LogTypeForMode(record.mode);
    // Read once, so gathering and console layout agree even if another thread changes the policy
    // meanwhile.
    const StackTraceLogType policy = GetStackTraceLogType(type);
    GatheredStackTrace trace;
    if (GatherStackTrace(record, policy, &trace))
    {
        // The record now points into the local trace, so a callback that wants these texts after
        // it returns must copy them.
        record.processedStackTrace = trace.processed.c_str();
        record.rawStackTrace = trace.raw.c_str();
        record.file = trace.file.c_str();
        record.line = trace.line;
    }
    WriteRecordToConsole(record, type, policy);
    if (record.forwardToListeners)
        InvokeLogCallbacks(record, type, CurrentThreadIsMainThread());
}

[[noreturn]] void StopAfterFatalRecord()
{
    fflush(stdout);
    fflush(stderr);
    raise(SIGTRAP);
    // A handler that returns, or an ignored trap signal, must not let the process go on.
    abort();
}
} // namespace

// The first matching mask wins: kLogModeError | kLogModeAssert (0x3) is an error, not an assert.
LogType LogTypeForMode(uint32_t mode)
{
    if (mode & kLogModeExceptionMask)
        return kLogTypeException;
    if (mode & kLogModeErrorMask)
        return kLogTypeError;
    if (mode & kLogModeAssertMask)
        return kLogTypeAssert;
    if (mode & kLogModeWarningMask)
        return kLogTypeWarning;
    return kLogTypeLog;
}

void EmitLogRecord(const LogRecord& record)
{
    if (t_LogDepth < kMaxNestedLogCalls)
    {
        LogDepthScope depth;
        WriteRecord(record);
    }
    // Tested outside the depth limit, so a fatal record still stops the process when its output
    // was dropped as nested too deeply.
    if (record.mode & kLogModeFatal)
        StopAfterFatalRecord();
}

void EmitLog(const char* message, uint32_t mode, const char* file, int line, int32_t instanceID)
{
    LogRecord record;
    record.message = message;
    record.file = file;
    record.line = line;
    record.mode = mode;
    record.instanceID = instanceID;
    EmitLogRecord(record);
}

void ReportAssertionFailure(const char* condition, const char* message, const char* file, int line)
{
    // A stack buffer avoids allocating here; snprintf cuts the text to 1023 characters plus the
    // terminator.
    char text[1024];
    if (message != nullptr && message[0] != '\0')
        snprintf(text, sizeof(text), "Assertion failed: %s (%s)", message, condition);
    else
        snprintf(text, sizeof(text), "Assertion failed: %s", condition);
    // The fatal flag makes the record an error; the text keeps it recognisable.
    EmitLog(text, kLogModeError | kLogModeFatal, file, line);
    abort(); // EmitLog stops the process on the fatal flag; this only tells the compiler
}

void LogMessageOnce(const char* message, uint32_t mode, int32_t instanceID)
{
    message = TextOrEmpty(message);
    {
        std::lock_guard<std::mutex> lock(s_LogOnceMutex);
        // Inserting and testing in one step under the lock lets just one of several racing threads
        // go on. The lock ends before the record is emitted, because a callback may call
        // LogMessageOnce itself.
        if (!LoggedOnce().insert(LogOnceKey{message, mode, instanceID}).second)
            return;
    }
    LogRecord record;
    record.message = message;
    record.mode = mode;
    record.instanceID = instanceID;
    EmitLogRecord(record);
}

void ClearLogMessageOnceHistory()
{
    std::lock_guard<std::mutex> lock(s_LogOnceMutex);
    LoggedOnce().clear();
}

void RegisterLogCallback(LogCallback callback, void* userData)
{
    if (!callback)
        return;
    {
        std::lock_guard<std::mutex> lock(s_CallbackMutex);
        if (s_CallbackCount < kMaxLogCallbacks)
        {
            s_Callbacks[s_CallbackCount++] = LogCallbackEntry{callback, userData};
            return;
        }
    }
    // Logged after the lock is released: EmitLog reaches InvokeLogCallbacks, which locks the same
    // non-recursive mutex.
    EmitLog("Callback registration failed. Increase kMaxCallback.", kLogModeError, __FILE__, __LINE__);
}

void UnregisterLogCallback(LogCallback callback, void* userData)
{
    std::lock_guard<std::mutex> lock(s_CallbackMutex);
    for (int i = 0; i < s_CallbackCount; ++i)
    {
        if (s_Callbacks[i].callback == callback && s_Callbacks[i].userData == userData)
        {
            // Closes the gap while keeping the order: removing A from A, B, C leaves B, C.
            std::copy(s_Callbacks + i + 1, s_Callbacks + s_CallbackCount, s_Callbacks + i);
            --s_CallbackCount;
            return;
        }
    }
}

void SetLogMainThread()
{
    SetCurrentThreadAsMainThread();
}
