#pragma once

#include <cstdint>

// The engine log, as every module uses it: errors, asserts, warnings and log
// messages, the assertion and check vocabulary, and plain console output. The
// log's listeners, stack-trace policies and console hook are in LogHooks.h.
// Every function here may be called from any thread and never fails towards
// the caller.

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
constexpr uint32_t kLogModeErrorMask = kLogModeError | kLogModeFatal | kLogModeImportError | kLogModeScriptingError |
                                       kLogModeCompileError | kLogModeStickyError;
constexpr uint32_t kLogModeAssertMask = kLogModeAssert | kLogModeScriptingAssertion;
constexpr uint32_t kLogModeWarningMask = kLogModeImportWarning | kLogModeScriptingWarning | kLogModeCompileWarning;

LogType LogTypeForMode(uint32_t mode);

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

// Console output that is not a log record: offered to the console hook, else
// written to standard output and flushed.
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the text line by line with "%s\n"; carriage returns and line feeds
// before each line are skipped, so empty lines vanish. A length of -1 means up to
// the terminating NUL.
void PrintMultilineToConsole(const char* text, int length = -1);
