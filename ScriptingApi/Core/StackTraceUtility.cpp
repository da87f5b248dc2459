/*
 * Turns managed call stacks and exceptions into text. A stack trace is first copied into plain
 * Frame records, which are then printed one per line, with the project folder cut from the front
 * of a file path where a frame carries one. That folder is shared state, so SetProjectFolder has
 * to run before the traces it should shorten. For an exception, the traces along its inner
 * exceptions are joined and the current stack is added at the end. A small clock class beside this
 * keeps the start of 1970 as its epoch.
 */
#include "ScriptingApi/Core/StackTraceUtility.h"

#include <string>
#include <string_view>

#include "Host/ManagedRuntime/CallStack.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/CoreModule.h"

namespace VeltoEngine
{
namespace
{
// The string is created on first use, so it is ready even if a caller runs during static
// initialisation.
core::string& ProjectFolder()
{
    static core::string folder;
    return folder;
}

// The engine's logging path: its frames name where the log was called, not
// the script that called it, so they get no file part.
bool IsLoggingPathFrame(const StackTraceUtility::Frame& frame)
{
    // Namespace and type name must both match, so a script's own Debug class in another namespace
    // keeps its file part.
    if (frame.typeNamespace != "VeltoEngine")
        return false;
    for (const char* type : {"Debug", "Logger", "DebugLogHandler", "StackTraceUtility"})
        if (frame.typeName == type)
            return true;
    return false;
}

core::string TypeAndMessage(managed::Exception& exception)
{
    core::string text = exception.GetClass()->GetFullName();
    const core::string message = managed::String::ToUTF8(exception.GetMessage().Get());
    // An exception without a message yields the bare type name, with no trailing colon; otherwise
    // the form is "System.ArgumentException: text".
    if (!message.empty())
        text += ": " + message;
    return text;
}
} // namespace

void StackTraceUtility::Describe(managed::ClassBuilder<StackTraceUtility>& d)
{
    d.Name("VeltoEngine", "StackTraceUtility", kCoreModuleAssembly).Flags(managed::kTypeSealed);
    d.Method<&StackTraceUtility::SetProjectFolder>("SetProjectFolder").Params({"folder"});
    d.Method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace");
    d.Method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal")
        .Params({"exception", "message", "stackTrace"});
}
MANAGED_CLASS_DEFINE(StackTraceUtility)

const core::string& StackTraceUtility::GetProjectFolder()
{
    return ProjectFolder();
}

void StackTraceUtility::SetProjectFolder(managed::String* folder)
{
    // A null folder is stored as an empty one, which turns the shortening off.
    core::string text = folder != nullptr ? managed::String::ToUTF8(folder) : core::string();
    // The separators are unified here, once, so that "C:\Work\Game\" is kept as "C:/Work/Game/"
    // and compared in that form.
    for (char& c : text)
        if (c == '\\')
            c = '/';
    ProjectFolder() = text;
}

core::string StackTraceUtility::ExtractFormattedStackTrace(const std::vector<Frame>& frames)
{
    core::string text;
    text.reserve(255);
    for (const Frame& frame : frames)
    {
        // A frame without a method or declaring type has no name to print and is left out, so the
        // text can have fewer lines than there are frames.
        if (!frame.hasMethod || !frame.hasDeclaringType)
            continue;
        if (!frame.typeNamespace.empty())
            text += frame.typeNamespace + ".";
        text += frame.typeName + ":" + frame.methodName + "(";
        // The separator goes before each parameter but the first. A full line looks like
        // "Game.Player:Hit(Int32, String&) (at Assets/Player.cs:12)", and a type without a
        // namespace starts directly with its name.
        for (size_t i = 0; i < frame.parameterTypes.size(); ++i)
            text += (i > 0 ? ", " : "") + frame.parameterTypes[i];
        text += ")";
        if (!frame.file.empty() && !IsLoggingPathFrame(frame))
        {
            core::string file = frame.file;
            const core::string& folder = ProjectFolder();
            // The length test keeps the view of the path's first characters inside the string. The
            // match is exact, including case: the folder "C:/Work/Game/" shortens
            // "C:/Work/Game/Assets/A.cs" to "Assets/A.cs", and a path elsewhere stays whole.
            if (!folder.empty() && file.size() >= folder.size() && std::string_view(file.c_str(), folder.size()) == std::string_view(folder.c_str(), folder.size()))
                file.erase(0, folder.size());
            text += " (at " + file + ":" + std::to_string(frame.line).c_str() + ")";
        }
        text += "\n";
    }
    return text;
}

core::string StackTraceUtility::ExtractFormattedStackTrace(const managed::StackTrace& trace)
{
    std::vector<Frame> frames;
    frames.reserve(static_cast<size_t>(trace.GetFrameCount()));
    for (int32_t i = 0; i < trace.GetFrameCount(); ++i)
    {
        Frame frame;
        const managed::Method* method = trace.GetFrame(i)->GetMethod();
        const managed::Class* type = method != nullptr ? method->GetClass() : nullptr;
        // The two flags record what was found, so the formatter can skip the frame without
        // touching the runtime's objects.
        frame.hasMethod = method != nullptr;
        frame.hasDeclaringType = type != nullptr;
        if (method != nullptr && type != nullptr)
        {
            frame.typeNamespace = type->GetNamespace();
            frame.typeName = type->GetName();
            frame.methodName = method->GetName();
            for (int p = 0; p < method->GetParameterCount(); ++p)
            {
                const managed::TypeRef& parameter = method->GetParameterType(p);
                // A parameter type without a class prints as a question mark, and one passed by
                // reference gets an ampersand, so a ref int appears as "Int32&".
                core::string name = parameter.klass != nullptr ? parameter.klass->GetName() : "?";
                if (parameter.byRef)
                    name += "&";
                frame.parameterTypes.push_back(name);
            }
        }
        frames.push_back(std::move(frame));
    }
    return ExtractFormattedStackTrace(frames);
}

namespace
{
// The current stack: the recorded frames outwards from the caller of the
// utility's method the engine called (its own frame, when it was recorded, is
// the innermost one).
core::string FormattedCurrentStack()
{
    const managed::Method* innermost = managed::GetRecordedFrame(0);
    // Tells whether the innermost recorded frame is the utility's own. If so, one frame is
    // skipped: with ExtractStackTrace called from Update, the text starts at Update. Otherwise
    // nothing is skipped, so no caller is lost.
    const bool ownFrame = innermost != nullptr && innermost->GetClass() == StackTraceUtility::StaticClass();
    const managed::Ref<managed::StackTrace> callers = managed::New<managed::StackTrace>(ownFrame ? 1 : 0);
    return StackTraceUtility::ExtractFormattedStackTrace(*callers);
}
} // namespace

managed::Ref<managed::String> StackTraceUtility::ExtractStackTrace()
{
    return managed::String::Create(FormattedCurrentStack().c_str());
}

void StackTraceUtility::ExtractStringFromExceptionInternal(managed::Object* exceptionObject, managed::Ref<managed::String>& message,
                                                           managed::Ref<managed::String>& stackTrace)
{
    // Both argument checks come before the outputs are assigned, so a raise leaves message and
    // stackTrace as they were.
    if (exceptionObject == nullptr)
        managed::RaiseArgumentException("The exception to extract the text of is null.", "exception");
    managed::Ref<managed::Exception> exception = managed::As<managed::Exception>(exceptionObject);
    if (!exception)
        managed::RaiseArgumentException("The object to extract the text of is not an exception.", "exception");

    const managed::Ref<managed::String> ownTrace = exception->GetStackTrace();
    core::string running;
    // Only a first guess at the capacity, doubled to leave room for inner traces; 512 serves when
    // the exception has no trace yet.
    running.reserve(ownTrace ? 2 * static_cast<size_t>(ownTrace->GetLength()) : 512);
    core::string lastMessage;
    // Walks from the outermost exception inwards, putting each trace before the text so far, so
    // the deepest one comes first. If A wraps B, the first pass gives "Rethrow as A" above A's
    // trace, and the second puts B's trace on top of that.
    for (managed::Ref<managed::Exception> current = exception; current; current = current->GetInnerException())
    {
        const core::string trace = managed::String::ToUTF8(current->GetStackTrace().Get());
        running = running.empty() ? trace : trace + "\n" + running;
        lastMessage = TypeAndMessage(*current);
        if (current->GetInnerException())
            running = "Rethrow as " + lastMessage + "\n" + running;
    }
    // The variable is overwritten on each pass, so the message is that of the innermost exception,
    // the original cause.
    message = managed::String::Create(lastMessage.c_str());
    stackTrace = managed::String::Create((running + "\n" + FormattedCurrentStack()).c_str());
}

void SystemClock::Describe(managed::ClassBuilder<SystemClock>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "SystemClock", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Method<&SystemClock::get_now>("get_now", kMethodPublic | kMethodStatic | kMethodSpecialName);
}
MANAGED_CLASS_DEFINE(SystemClock)

void SystemClockStatics::Describe(managed::ClassBuilder<SystemClockStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "SystemClock/Statics", kCoreModuleAssembly);
    d.Field("s_Epoch", &SystemClockStatics::s_Epoch, kFieldPublic | kFieldStatic | kFieldInitOnly);
}
MANAGED_CLASS_DEFINE(SystemClockStatics)

void SystemClockStatics::Initialize()
{
    // The Utc kind is given explicitly so that the epoch is not taken for a local time.
    s_Epoch = managed::DateTime::FromParts(1970, 1, 1, 0, 0, 0, managed::DateTimeKind::Utc);
}

managed::DateTime SystemClock::GetEpoch()
{
    return managed::GetStatics<SystemClockStatics>()->s_Epoch;
}
} // namespace VeltoEngine
