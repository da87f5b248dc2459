#include "Runtime/Logging/Scripting/Debug.bindings.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// The context object's instance id: the native object is only read on the
// main thread, where it cannot be destroyed under the call.
int32_t ManagedLogContextInstanceID(ScriptingObjectPtr context)
{
    if (context == nullptr || !CurrentThreadIsMainThread())
        return 0;
    const Object* native = GetCachedNativePointer(context);
    return native != nullptr ? native->GetInstanceID() : 0;
}

char* CopyUnhandledExceptionText(ScriptingStringPtr text)
{
    const core::string utf8 = ScriptingStringToString(text);
    char* copy = static_cast<char*>(std::malloc(utf8.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
    return copy;
}

// The last unhandled exception's texts, kept for a crash report to find;
// nothing in the process reads them back.
struct UnhandledExceptionTexts
{
    char* typeName;
    char* message;
    char* stackTrace;
};
UnhandledExceptionTexts s_UnhandledExceptionTexts = {};
std::atomic<bool> s_UnhandledExceptionRecorded{false};
} // namespace

uint32_t ManagedLogTypeToMode(int32_t logType)
{
    uint32_t classFlag = kLogModeScriptingAssertion;
    switch (logType)
    {
    case kLogTypeError: classFlag = kLogModeScriptingError; break;
    case kLogTypeWarning: classFlag = kLogModeScriptingWarning; break;
    case kLogTypeLog: classFlag = kLogModeScriptingLog; break;
    case kLogTypeException: classFlag = kLogModeScriptingException; break;
    default: break;
    }
    return classFlag | kLogModeNoFileLine;
}

void DebugLogHandler_Internal_Log(int32_t logType, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    const core::string text = ScriptingStringToString(message);
    LogRecord record;
    record.message = text.c_str();
    record.file = kManagedLogFile;
    record.line = kManagedLogLine;
    record.mode = ManagedLogTypeToMode(logType);
    record.instanceID = ManagedLogContextInstanceID(context);
    record.forwardToListeners = true;
    EmitLogRecord(record);
}

void DebugLogHandler_Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context)
{
    LogScriptingException(exception, ManagedLogContextInstanceID(context), nullptr, true);
}

void Debug_DrawLine_Injected(const Vector3f*, const Vector3f*, const ColorRGBAf*, float, bool)
{
}

void VeltoLogWriter_WriteStringToVeltoLogImpl(ScriptingStringPtr message)
{
    PrintConsole("%s", ScriptingStringToString(message).c_str());
}

void UnhandledExceptionHandler_iOSNativeUnhandledExceptionHandler(ScriptingStringPtr managedExceptionType,
                                                                  ScriptingStringPtr managedExceptionMessage,
                                                                  ScriptingStringPtr managedExceptionStack)
{
    if (!CurrentThreadIsMainThread())
        return;
    s_UnhandledExceptionTexts.typeName = CopyUnhandledExceptionText(managedExceptionType);
    s_UnhandledExceptionTexts.message = CopyUnhandledExceptionText(managedExceptionMessage);
    s_UnhandledExceptionTexts.stackTrace = CopyUnhandledExceptionText(managedExceptionStack);
    s_UnhandledExceptionRecorded.store(true, std::memory_order_release);
    // A trap, so that a crash reporter records this run's failure as a native
    // crash at this point; abort only if something handled the trap and returned.
    std::raise(SIGTRAP);
    std::abort();
}

