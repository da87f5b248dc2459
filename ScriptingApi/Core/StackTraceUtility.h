#pragma once

#include <cstdint>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/DateTime.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/StackTrace.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/CoreString.h"

// VeltoEngine.StackTraceUtility: the text the log shows under a managed
// message or exception. The engine calls SetProjectFolder, ExtractStackTrace
// and ExtractStringFromExceptionInternal by name (texts:
// docs/decisions/scriptingapi.md#texts-of-the-stack-trace-utility).
//
// A frame's line is "Namespace.Type:Method(ParamType, ParamType)" (no
// "Namespace." in the global namespace), then " (at file:line)" when the
// frame has a source file and is not on the engine's logging path, the file
// relative to the project folder when it lies inside it; each line ends in
// '\n'. The current stack is the runtime's recorded frames
// (managed::StackTrace), which carry no source file, so its lines have no
// file part.
namespace VeltoEngine
{
class StackTraceUtility final : public managed::Object
{
    MANAGED_CLASS(StackTraceUtility, managed::Object)

public:
    // One frame of a managed call stack, as the runtime's metadata names it.
    struct Frame
    {
        bool hasMethod = true;
        bool hasDeclaringType = true;
        core::string typeNamespace;
        core::string typeName;
        core::string methodName;
        std::vector<core::string> parameterTypes;
        core::string file; // empty: none
        int32_t line = 0;
    };

    // Stored as given; backslashes become slashes when it is not empty.
    static void SetProjectFolder(managed::String* folder);
    // The current stack without the utility's own frame.
    static managed::Ref<managed::String> ExtractStackTrace();
    // The lines of the frames, innermost first; frames without a method or
    // declaring type are skipped.
    static core::string ExtractFormattedStackTrace(const std::vector<Frame>& frames);
    // The same for a stack trace, frame by frame: the method's declaring
    // type (namespace, name), its name and parameter type names.
    static core::string ExtractFormattedStackTrace(const managed::StackTrace& trace);
    // message: the innermost exception's type name, then ": " and its message
    // when that is not empty. stackTrace: from the innermost exception out,
    // each exception's own trace, a "Rethrow as Type: message" line before the
    // trace of each exception that has an inner one, then '\n' and the
    // current stack without the utility's own frame. Null, or an object that is no exception, raises
    // System.ArgumentException and writes nothing.
    static void ExtractStringFromExceptionInternal(managed::Object* exception, managed::Ref<managed::String>& message,
                                                   managed::Ref<managed::String>& stackTrace);

    static const core::string& GetProjectFolder();
};

// VeltoEngine.SystemClock: the Unix epoch (1970-01-01 00:00:00 UTC, set by the
// statics' initialiser) and the class library's current local time.
class SystemClock final : public managed::Object
{
    MANAGED_CLASS(SystemClock, managed::Object)

public:
    static managed::DateTime GetEpoch();
    static managed::DateTime get_now() { return managed::DateTime::get_Now(); }
};

class SystemClockStatics final : public managed::Object
{
    MANAGED_CLASS(SystemClockStatics, managed::Object)

public:
    void Initialize();

    managed::DateTime s_Epoch;
};
} // namespace VeltoEngine
