#pragma once

#include <cstdint>

// The single entry for errors, asserts, warnings, log messages and exceptions.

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
    kLogModeFatal = 0x10,               // stop the process after the record is written
    kLogModeImportError = 0x40,
    kLogModeImportWarning = 0x80,
    kLogModeScriptingError = 0x100,
    kLogModeScriptingWarning = 0x200,
    kLogModeScriptingLog = 0x400,
    kLogModeCompileError = 0x800,
    kLogModeCompileWarning = 0x1000,
    kLogModeStickyError = 0x2000,
    kLogModeNoFileLine = 0x4000,        // the stack-trace provider must not append file and line
    kLogModeScriptingException = 0x20000,
    kLogModeNoStackTrace = 0x40000,
    kLogModeScriptingAssertion = 0x200000,
    kLogModeStackTraceSupplied = 0x400000,
};

struct LogRecord
{
    const char* message = "";
    const char* secondText = "";        // exception class name, else empty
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

// Never fails to the caller.
void EmitLogRecord(const LogRecord& record);

// Convenience forms: message, file and line taken from the call site.
void EmitLog(const char* message, uint32_t mode, const char* file, int line, int32_t instanceID = 0);

#define ErrorString(msg) EmitLog((msg), kLogModeError, __FILE__, __LINE__)
#define ErrorStringObject(msg, instanceID) EmitLog((msg), kLogModeError, __FILE__, __LINE__, (instanceID))
#define WarningString(msg) EmitLog((msg), kLogModeScriptingWarning, __FILE__, __LINE__)
#define LogString(msg) EmitLog((msg), kLogModeLog, __FILE__, __LINE__)
#define AssertString(msg) EmitLog((msg), kLogModeAssert, __FILE__, __LINE__)
