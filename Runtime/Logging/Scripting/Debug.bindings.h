#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.DebugLogHandler, VeltoEngine.Debug,
// VeltoEngine.VeltoLogWriter and VeltoEngine.UnhandledExceptionHandler: the
// managed logging's road into the engine log and console. Any thread may call
// them; a null string is the empty text.

// The file and line every managed log record carries (the file is the name
// the log's readers know, not this header's place).
constexpr const char* kManagedLogFile = "./Runtime/Export/Debug.bindings";
constexpr int32_t kManagedLogLine = 45;

// The mode flags of a managed log type (0 error ... 4 exception); any other
// value is logged as an assert.
uint32_t ManagedLogTypeToMode(int32_t logType);

// One record through EmitLogRecord; the context's instance id only on the
// main thread and while the context's native object lives, else 0.
void DebugLogHandler_Internal_Log(int32_t logType, ScriptingStringPtr message, ScriptingObjectPtr context);
// The exception as one exception record (LogScriptingException), the context
// as above.
void DebugLogHandler_Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context);
// Draws nothing: the player has no debug lines.
void Debug_DrawLine_Injected(const Vector3f* start, const Vector3f* end, const ColorRGBAf* color, float duration, bool depthTest);
// The text as it is on the console (the text is never a format), no line feed
// added.
void VeltoLogWriter_WriteStringToVeltoLogImpl(ScriptingStringPtr message);
// On the main thread: keeps the three texts and stops the process at once
// with a trap (SIGTRAP).
// Elsewhere: returns without effect.
void UnhandledExceptionHandler_iOSNativeUnhandledExceptionHandler(ScriptingStringPtr managedExceptionType,
                                                                  ScriptingStringPtr managedExceptionMessage,
                                                                  ScriptingStringPtr managedExceptionStack);

