#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

// The engine log: the single entry for errors, asserts, warnings, log messages
// and exceptions, its listeners and stack-trace policies, and the console that
// log records and plain console messages are written to. Every function here may
// be called from any thread and never fails towards the caller.

enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
    kLogTypeDebug = 5,
    kLogTypeCount = 6,
};

// Mode flags of a log record. The record's class (error, assert, warning,
// exception, log) follows from them; see LogTypeForMode.
enum LogMode : uint32_t
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeFatal = 0x10, // stop the process after the record is written
    kLogModeImportError = 0x40,
    kLogModeImportWarning = 0x80,
    kLogModeScriptingError = 0x100,
    kLogModeScriptingWarning = 0x200,
    kLogModeScriptingLog = 0x400,
    kLogModeCompileError = 0x800,
    kLogModeCompileWarning = 0x1000,
    kLogModeStickyError = 0x2000,
    kLogModeNoFileLine = 0x4000, // the stack-trace provider must not append file and line
    kLogModeScriptingException = 0x20000,
    kLogModeNoStackTrace = 0x40000,
    kLogModeScriptingAssertion = 0x200000,
    kLogModeStackTraceSupplied = 0x400000,
};

// Masks that choose the class, tested in this order: exception, error, assert,
// warning; anything else is a plain log message.
constexpr uint32_t kLogModeExceptionMask = kLogModeScriptingException;
constexpr uint32_t kLogModeErrorMask = 0x2951;
constexpr uint32_t kLogModeAssertMask = kLogModeAssert | kLogModeScriptingAssertion;
constexpr uint32_t kLogModeWarningMask = 0x1280;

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

LogType LogTypeForMode(uint32_t mode);

// Writes the record to the console and, when forwardToListeners is set, passes it
// to every log callback. A record with kLogModeFatal stops the process after that.
// Only two nested log calls per thread produce output; deeper ones are dropped.
void EmitLogRecord(const LogRecord& record);

// Convenience form: message, file and line taken from the call site.
void EmitLog(const char* message, uint32_t mode, const char* file, int line, int32_t instanceID = 0);

// Logs only the first time this exact (message, mode, instanceID) triple is seen.
void LogMessageOnce(const char* message, uint32_t mode, int32_t instanceID);

#define ErrorString(msg) EmitLog((msg), kLogModeError, __FILE__, __LINE__)
#define ErrorStringObject(msg, instanceID) EmitLog((msg), kLogModeError, __FILE__, __LINE__, (instanceID))
#define WarningString(msg) EmitLog((msg), kLogModeScriptingWarning, __FILE__, __LINE__)
#define LogString(msg) EmitLog((msg), kLogModeLog, __FILE__, __LINE__)
#define AssertString(msg) EmitLog((msg), kLogModeAssert, __FILE__, __LINE__)

// Assertions state invariants of the engine's own code, never checks of input.
// They are checked in Debug and sanitizer builds (no NDEBUG) and compiled out in
// Release, where the condition is not evaluated. A failed assertion is written as
// a fatal error "Assertion failed: <message> (<condition>)" and stops the process.
[[noreturn]] void ReportAssertionFailure(const char* condition, const char* message, const char* file, int line);

#if !defined(NDEBUG)
#define VELTO_ASSERTIONS 1
#define DebugAssertMsg(condition, msg) \
    ((condition) ? (void)0 : ReportAssertionFailure(#condition, (msg), __FILE__, __LINE__))
#else
#define VELTO_ASSERTIONS 0
#define DebugAssertMsg(condition, msg) ((void)sizeof(!(condition)))
#endif
#define DebugAssert(condition) DebugAssertMsg(condition, nullptr)

// Bad input from a caller or a file: log the message as an error and return
// (with the value, in the second form). Active in every build.
#define CheckOrReturn(condition, msg) \
    do { if (!(condition)) { ErrorString(msg); return; } } while (0)
#define CheckOrReturnValue(condition, value, msg) \
    do { if (!(condition)) { ErrorString(msg); return (value); } } while (0)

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
void ApplyStackTraceCommandLine(const char* stackTraceLogType, const char* const* forceFullStacktrace, int forceFullStacktraceCount);

// Called for records whose policy is "ScriptOnly". It fills the processed and raw
// stack traces and may change the file and line; with kLogModeNoFileLine in the
// mode it must not append file and line to the traces.
typedef void (*ScriptingStackTraceProvider)(const char* message, std::string* processedStackTrace, std::string* rawStackTrace,
                                            int32_t errorNumber, std::string* file, int32_t* line, uint32_t mode, int32_t instanceID);
// Null removes the provider; the last call wins.
void SetScriptingStackTraceProvider(ScriptingStackTraceProvider provider);

// Receives every console message (format and arguments) in place of standard
// output; returns true when it wrote the message, false to let standard output
// have it.
typedef bool (*ConsoleHook)(void* userData, const char* format, va_list args);
// A null hook restores standard output.
void SetConsoleHook(ConsoleHook hook, void* userData);

// Console output that is not a log record: offered to the console hook, else
// written to standard output and flushed.
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the text line by line with "%s\n"; carriage returns and line feeds
// before each line are skipped, so empty lines vanish. A length of -1 means up to
// the terminating NUL.
void PrintMultilineToConsole(const char* text, int length = -1);
