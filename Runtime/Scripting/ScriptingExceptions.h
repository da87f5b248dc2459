#pragma once

#include <cstdarg>
#include <cstddef>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

class Playable;
template <class T> struct DirectorHandle;
using PlayableHandle = DirectorHandle<Playable>;

// Managed exceptions made and raised by native code, the validation of
// playable handles the internal calls share, and the logging of managed
// exceptions that reached the engine.
//
// Raising throws into the managed caller of the current internal call (the
// C++ exception managed::ManagedException, unwinding the internal call's
// frames), so internal calls make the exception first, release their native
// resources, and raise last. The formatted forms format into a
// kScriptingExceptionMessageSize-byte buffer: a longer message is cut at the
// last whole UTF-8 character that fits before the terminator.

constexpr size_t kScriptingExceptionMessageSize = 5120;

// The adapter's forms: a class of an image by name with a message, and the
// runtime's argument-null exception for a parameter name.
ScriptingExceptionRef CreateManagedExceptionFromName(ScriptingImage image, const char* nameSpace, const char* name, const char* message);
ScriptingExceptionRef CreateArgumentNullExceptionFromName(const char* parameterName);

#define VELTO_PRINTF(formatIndex) __attribute__((format(printf, formatIndex, formatIndex + 1)))

// A class of the core class library by namespace and name.
ScriptingExceptionRef CreateManagedException(const char* nameSpace, const char* name, const char* format, ...) VELTO_PRINTF(3);
ScriptingExceptionRef CreateArgumentException(const char* format, ...) VELTO_PRINTF(1);
ScriptingExceptionRef CreateNullReferenceException(const char* format, ...) VELTO_PRINTF(1);
ScriptingExceptionRef CreateInvalidOperationException(const char* format, ...) VELTO_PRINTF(1);
ScriptingExceptionRef CreateIndexOutOfRangeException(const char* format, ...) VELTO_PRINTF(1);
ScriptingExceptionRef CreateArgumentNullException(const char* parameterName);
// VeltoEngine.VeltoException of "VeltoEngine.CoreModule.dll" (a
// System.Exception while that assembly is not loaded).
ScriptingExceptionRef CreateEngineException(const char* format, ...) VELTO_PRINTF(1);
ScriptingExceptionRef CreateEmptyNullReferenceException();

[[noreturn]] void RaiseManagedException(ScriptingExceptionPtr exception);
// A "System" class by name.
[[noreturn]] void RaiseSystemException(const char* name, const char* format, ...) VELTO_PRINTF(2);
[[noreturn]] void RaiseArgumentException(const char* format, ...) VELTO_PRINTF(1);
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) VELTO_PRINTF(1);
[[noreturn]] void RaiseEngineException(const char* format, ...) VELTO_PRINTF(1);
// For an internal call whose native object is missing.
[[noreturn]] void RaiseEmptyNullReferenceException();

#undef VELTO_PRINTF

// The formatting the create and raise forms share: the message as it fits
// the buffer.
core::string FormatScriptingExceptionMessage(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// True for the null handle and for a handle whose node is alive (versions
// equal but for the lowest bit); otherwise false, with an ArgumentException
// stored in `exception` when given.
bool ValidatePlayableHandle(const PlayableHandle& handle, ScriptingExceptionRef* exception);
// As ValidatePlayableHandle, and false for the null handle, with an
// ArgumentNullException "The Playable is null.".
bool ValidateNonNullPlayableHandle(const PlayableHandle& handle, ScriptingExceptionRef* exception);
// (The type object of a playable's class is the graph runtime's,
// GetPlayableTypeObject in Runtime/Director/Core/PlayableScripting.h.)

// What a managed exception says, as the log shows it.
struct ScriptingExceptionInfo
{
    core::string message;
    core::string stackTrace; // processed
    core::string rawStackTrace;
    int errorNumber = 0;
    core::string file;
    int line = -1;
};

constexpr const char* kScriptingExceptionFile = "currently not available on kovrun";

ScriptingExceptionInfo ExtractScriptingExceptionInfo(ScriptingExceptionPtr exception);
// One exception record (mode 0x420100) with the instance id as context; a
// prefix goes before the message.
void LogScriptingException(ScriptingExceptionPtr exception, InstanceID instanceID, const char* prefix, bool forwardToListeners);

// "Unsupported enum type '%s' used for field '%s' in class '%s'".
core::string FormatUnsupportedEnumMessage(ScriptingField field);
