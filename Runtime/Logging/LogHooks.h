#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Seam.h"

// The log's plumbing, for the few places that hook into it rather than log:
// whole records, listeners, the main-thread record, stack-trace policies and
// the providers behind them, and the console hook. Every function here may be
// called from any thread.

struct LogRecord
{
    const char* message = "";
    const char* secondText = ""; // exception class name, else empty
    const char* processedStackTrace = "";
    const char* rawStackTrace = "";
    int32_t errorNumber = 0;
    const char* file = "";
    int32_t line = 0;
    uint32_t mode = 0;
    int32_t instanceID = 0;
    bool forwardToListeners = true;
};

// Writes the record to the console and, when forwardToListeners is set, passes it
// to every log callback. A record with kLogModeFatal stops the process after that.
// Only two nested log calls per thread produce output; deeper ones are dropped.
void EmitLogRecord(const LogRecord& record);

// Log listeners. A callback receives the record (stack-trace texts filled in), its
// class and whether the logging thread is the main thread; it runs on the thread
// that logs. Registration does not skip duplicates; unregistering removes the
// first entry with this function and user data.
typedef void (*LogCallback)(void* userData, const LogRecord& record, LogType type, bool isMainThread);
void RegisterLogCallback(LogCallback callback, void* userData);
void UnregisterLogCallback(LogCallback callback, void* userData);

// The thread the log reports as the main thread is the engine's main thread
// (CurrentThreadIsMainThread): the one that loaded the engine, until this, or
// SetCurrentThreadAsMainThread, is called from another.
void SetLogMainThread();

// Stack-trace policy of a log type.
enum StackTraceLogType
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1,
    kStackTraceLogFull = 2,
};

// Sets the effective policy of a log type (0 to 5), unless the command line
// overrides that type, in which case the override stays effective. Out-of-range
// arguments are ignored.
void SetStackTraceLogType(int logType, int stackTraceLogType);
StackTraceLogType GetStackTraceLogType(int logType);

// Replaces the command-line overrides with those of the options
// "stackTraceLogType" (its value, or null when absent) and "forceFullStacktrace"
// (the texts given after it; each names one or more log types separated by
// commas or blanks, or is null). Overridden types take effect at once.
// Names match ignoring ASCII case: docs/decisions/runtime-logging.md#stack-trace-command-line.
void ApplyStackTraceCommandLine(const char* stackTraceLogType, const char* const* forceFullStacktrace, int forceFullStacktraceCount);

// Called for records whose policy is "ScriptOnly". It fills the processed and raw
// stack traces and may change the file and line; with kLogModeNoFileLine in the
// mode it must not append file and line to the traces.
typedef void (*ScriptingStackTraceProvider)(const char* message, std::string* processedStackTrace, std::string* rawStackTrace,
                                            int32_t errorNumber, std::string* file, int32_t* line, uint32_t mode, int32_t instanceID);
// Null removes the provider; the last call wins.

// The seam the sources above are installed through (null: the default stated
// there).
struct ScriptingStackTraceServices
{
    ScriptingStackTraceProvider stackTrace = nullptr;
};
VELTO_SEAM_SHARED(ScriptingStackTraceServices, GetScriptingStackTraceServices, "")

// Receives every console message (format and arguments) in place of standard
// output; returns true when it wrote the message, false to let standard output
// have it.
typedef bool (*ConsoleHook)(void* userData, const char* format, va_list args);
// A null hook restores standard output.
void SetConsoleHook(ConsoleHook hook, void* userData);

// Forgets every message LogMessageOnce has logged, so each is logged once more
// (tests that run again in the same process;
// docs/decisions/runtime-logging.md#log-once-history-for-tests).
void ClearLogMessageOnceHistory();
