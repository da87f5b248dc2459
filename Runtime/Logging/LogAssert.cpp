#include "Runtime/Logging/LogAssert.h"

#include <cstdio>
#include <cstdlib>

// Provisional: the log writes straight to stdout until the logging module lands.

LogType LogTypeForMode(uint32_t mode)
{
    if (mode & kLogModeScriptingException)
        return kLogTypeException;
    if (mode & 0x2951u)
        return kLogTypeError;
    if (mode & (kLogModeAssert | kLogModeScriptingAssertion))
        return kLogTypeAssert;
    if (mode & 0x1280u)
        return kLogTypeWarning;
    return kLogTypeLog;
}

void EmitLogRecord(const LogRecord& record)
{
    fprintf(stdout, "%s\n", record.message ? record.message : "");
    fflush(stdout);
    if (record.mode & kLogModeFatal)
        abort();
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
