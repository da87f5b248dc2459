/*
 * Carries managed log calls, console writes, assertion failures and unhandled exceptions across
 * into the engine through internal calls. A log call goes from a static Debug helper to the logger
 * held in DebugStatics, which filters it, then to that logger's handler, which builds the final
 * string and crosses over. Assertion failures enter the same path as Assert messages unless they
 * are raised as exceptions, and the unhandled-exception hook logs through it before it calls the
 * native handler. Console writes skip the logger and its filter and use an internal call of their
 * own. The Describe methods register the names, flags and parameter names that the managed runtime
 * sees.
 */
#include "ScriptingApi/Core/Debug.h"

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Console.h"
#include "Host/ManagedRuntime/ClassLibrary/CultureInfo.h"
#include "Host/ManagedRuntime/ClassLibrary/Diagnostics.h"
#include "Host/ManagedRuntime/ClassLibrary/Formattable.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/SharedInternals/BindingAttributes.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using ObjectArray = managed::Array<Ref<managed::Object>>;

// Each slot pairs a C++ signature with the managed signature text of one internal call. Nothing
// here checks one against the other, so a change to a parameter list has to be made in both.
InternalCallSlot<void(LogType, managed::String*, managed::Object*)> s_DebugLogHandlerInternalLog(
    "VeltoEngine.DebugLogHandler::Internal_Log(VeltoEngine.LogType,System.String,VeltoEngine.Object)");
InternalCallSlot<void(managed::Exception*, managed::Object*)> s_DebugLogHandlerInternalLogException(
    "VeltoEngine.DebugLogHandler::Internal_LogException(System.Exception,VeltoEngine.Object)");
// The vectors and the colour cross by address (the & in the managed signature), so DrawLineFull
// passes pointers; the duration and the flag cross by value.
InternalCallSlot<void(Vector3*, Vector3*, Color*, float, bool)> s_DebugDrawLine(
    "VeltoEngine.Debug::DrawLine_Injected(VeltoEngine.Vector3&,VeltoEngine.Vector3&,VeltoEngine.Color&,System.Single,System.Boolean)");
InternalCallSlot<void(managed::String*)> s_VeltoLogWriterWriteImpl("VeltoEngine.VeltoLogWriter::WriteStringToVeltoLogImpl(System.String)");
InternalCallSlot<void(managed::String*, managed::String*, managed::String*)> s_UnhandledExceptionNativeHandler(
    "VeltoEngine.UnhandledExceptionHandler::iOSNativeUnhandledExceptionHandler(System.String,System.String,System.String)");

// Callers that write DebugText(...).Get() borrow from a temporary Ref that lives until the end of
// the full expression. That is long enough for an argument; a raw pointer kept in a variable would
// outlive it.
Ref<managed::String> DebugText(const char* text)
{
    return managed::String::Create(text);
}

// The default logger, or System.NullReferenceException.
Ref<IScriptLogger> DefaultLoggerOrRaise()
{
    Ref<IScriptLogger> logger = managed::GetStatics<DebugStatics>()->s_Logger;
    // Checking here spares each Debug helper a null test of its own before it calls through the
    // interface.
    if (!logger)
        managed::RaiseNullReferenceException(nullptr);
    return logger;
}

// Wraps a single value for a format whose only placeholder is {0}; ScriptLogger::Log and
// GetEqualityMessage use it.
Ref<ObjectArray> OneArgument(Ref<managed::Object> argument)
{
    Ref<ObjectArray> args = ObjectArray::Create(1);
    (*args)[0] = std::move(argument);
    return args;
}
} // namespace

// ---- Interfaces ----

void IScriptLogHandler::Describe(managed::ClassBuilder<IScriptLogHandler>& d)
{
    using namespace managed;
    constexpr uint32_t kAbstract = kMethodPublic | kMethodVirtual | kMethodAbstract;
    d.Name("VeltoEngine", "IScriptLogHandler", "VeltoEngine.CoreModule.dll");
    d.Method<&IScriptLogHandler::LogFormat>("LogFormat", kAbstract).Params({"logType", "context", "format", "args"});
    d.Method<&IScriptLogHandler::LogException>("LogException", kAbstract).Params({"exception", "context"});
}
MANAGED_CLASS_DEFINE(IScriptLogHandler)

void IScriptLogger::Describe(managed::ClassBuilder<IScriptLogger>& d)
{
    using namespace managed;
    constexpr uint32_t kAbstract = kMethodPublic | kMethodVirtual | kMethodAbstract;
    // As a logger is also a log handler, one logger can be set as the handler of another.
    d.Name("VeltoEngine", "IScriptLogger", "VeltoEngine.CoreModule.dll").Implements<IScriptLogHandler>();
    // Log has two overloads, so its bare address would be ambiguous; the cast picks the one meant.
    // The same holds for the other casts in the Describe methods.
    d.Method<static_cast<void (IScriptLogger::*)(LogType, managed::Object*)>(&IScriptLogger::Log)>("Log", kAbstract)
        .Params({"logType", "message"});
    d.Method<static_cast<void (IScriptLogger::*)(LogType, managed::Object*, VeltoEngine::Object*)>(&IScriptLogger::Log)>("Log", kAbstract)
        .Params({"logType", "message", "context"});
}
MANAGED_CLASS_DEFINE(IScriptLogger)

// ---- ScriptLogger ----

void ScriptLogger::Describe(managed::ClassBuilder<ScriptLogger>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name("VeltoEngine", "ScriptLogger", "VeltoEngine.CoreModule.dll").Implements<IScriptLogger>();
    // The managed names carry no m_ prefix and match the property names below. They are given as
    // text, so renaming a C++ member does not change what managed code sees.
    d.Field("handler", &ScriptLogger::m_Handler, kFieldPrivate);
    d.Field("enabled", &ScriptLogger::m_Enabled, kFieldPrivate);
    d.Field("filterType", &ScriptLogger::m_FilterType, kFieldPrivate);
    d.Property<&ScriptLogger::get_handler, &ScriptLogger::set_handler>("handler");
    d.Property<&ScriptLogger::get_enabled, &ScriptLogger::set_enabled>("enabled");
    d.Property<&ScriptLogger::get_filterType, &ScriptLogger::set_filterType>("filterType");
    d.Method<&ScriptLogger::AllowsType>("AllowsType").Params({"logType"});
    d.Method<&ScriptLogger::FormatMessage>("FormatMessage", kMethodPublic | kMethodStatic).Params({"message"});
    d.Method<static_cast<void (ScriptLogger::*)(LogType, managed::Object*)>(&ScriptLogger::Log)>("Log", kVirtual)
        .Params({"logType", "message"});
    d.Method<static_cast<void (ScriptLogger::*)(LogType, managed::Object*, VeltoEngine::Object*)>(&ScriptLogger::Log)>("Log", kVirtual)
        .Params({"logType", "message", "context"});
    d.Method<&ScriptLogger::LogFormat>("LogFormat", kVirtual).Params({"logType", "context", "format", "args"});
    d.Method<&ScriptLogger::LogException>("LogException", kVirtual).Params({"exception", "context"});
}
MANAGED_CLASS_DEFINE(ScriptLogger)

ScriptLogger::ScriptLogger(IScriptLogHandler* handler) : m_Handler(handler)
{
}

bool ScriptLogger::AllowsType(LogType logType) const
{
    // Tested first, so that a disabled logger stops exceptions too.
    if (!m_Enabled)
        return false;
    // Has to come before the numeric comparison: Exception is 4, and under the default filter Log
    // (3) the test 4 <= 3 would drop it.
    if (logType == LogType::Exception)
        return true;
    // Exception is the highest number, so without this case the filter would let all the other
    // types through (0 to 3 are all <= 4) instead of none.
    if (m_FilterType == LogType::Exception)
        return false;
    // The filter is the highest number let through. With Warning (2), Error (0), Assert (1) and
    // Warning pass, while Log (3) is stopped.
    return static_cast<int32_t>(logType) <= static_cast<int32_t>(m_FilterType);
}

Ref<managed::String> ScriptLogger::FormatMessage(managed::Object* message)
{
    // Null is settled first because the last line calls a virtual method on the object.
    if (message == nullptr)
        return DebugText(kNullMessageText);
    // The null format leaves the object its general form, and the invariant culture keeps number
    // text the same on every device: 1.5 does not become 1,5 under another locale.
    if (Ref<managed::IFormattable> formattable = managed::As<managed::IFormattable>(message))
        return formattable->ToString(nullptr, managed::CultureInfo::GetInvariantCulture().Get());
    return message->ToString();
}

void ScriptLogger::Log(LogType logType, managed::Object* message)
{
    // A null context means that the message belongs to no engine object.
    Log(logType, message, nullptr);
}

void ScriptLogger::Log(LogType logType, managed::Object* message, VeltoEngine::Object* context)
{
    // Filtering comes before formatting, so a stopped message never runs the object's ToString.
    if (!AllowsType(logType))
        return;
    // The text travels as an argument of "{0}", not as the format itself. A message such as "slot
    // {1}" therefore reaches the log with its braces intact instead of being read as a
    // placeholder.
    Ref<ObjectArray> args = OneArgument(FormatMessage(message));
    Ref<managed::String> format = DebugText(kMessageFormat);
    // Calls the handler directly, not this class's own LogFormat, which would run the filter a
    // second time.
    m_Handler->LogFormat(logType, context, format.Get(), args.Get());
}

// Hands the format and arguments on unformatted; the handler does the work, so a stopped message
// costs no formatting.
void ScriptLogger::LogFormat(LogType logType, VeltoEngine::Object* context, managed::String* format, managed::Array<Ref<managed::Object>>* args)
{
    if (AllowsType(logType))
        m_Handler->LogFormat(logType, context, format, args);
}

void ScriptLogger::LogException(managed::Exception* exception, VeltoEngine::Object* context)
{
    // The same answer as AllowsType(LogType::Exception): once the logger is enabled, no filter
    // value stops an exception.
    if (m_Enabled)
        m_Handler->LogException(exception, context);
}

// ---- DebugLogHandler ----

void DebugLogHandler::Describe(managed::ClassBuilder<DebugLogHandler>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name("VeltoEngine", "DebugLogHandler", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed).Implements<IScriptLogHandler>();
    d.Method<&DebugLogHandler::LogFormat>("LogFormat", kVirtual).Params({"logType", "context", "format", "args"});
    d.Method<&DebugLogHandler::LogException>("LogException", kVirtual).Params({"exception", "context"});
    // The registered parameter names (level, msg, obj) differ from the C++ ones. The same is true
    // of ex and obj below.
    d.Method<&DebugLogHandler::Internal_Log>("Internal_Log", kMethodAssembly | kMethodStatic).Params({"level", "msg", "obj"});
    d.Method<&DebugLogHandler::Internal_LogException>("Internal_LogException", kMethodAssembly | kMethodStatic).Params({"ex", "obj"});
}
MANAGED_CLASS_DEFINE(DebugLogHandler)

void DebugLogHandler::LogFormat(LogType logType, VeltoEngine::Object* context, managed::String* format, managed::Array<Ref<managed::Object>>* args)
{
    // The one place on this path where placeholders are filled. For ScriptLogger::Log this puts
    // the finished text in place of {0}; for Debug::LogErrorFormat the caller's own format and
    // arguments arrive here. The local Ref holds the string during the internal call.
    Ref<managed::String> text = managed::Strings::Format(format, args);
    Internal_Log(logType, text.Get(), context);
}

void DebugLogHandler::LogException(managed::Exception* exception, VeltoEngine::Object* context)
{
    // Debug::LogException and ScriptLogger::LogException both pass null through, so this is the
    // check that keeps it from the internal call.
    if (exception == nullptr)
        managed::RaiseArgumentNullException("exception");
    Internal_LogException(exception, context);
}

void DebugLogHandler::Internal_Log(LogType logType, managed::String* message, VeltoEngine::Object* context)
{
    s_DebugLogHandlerInternalLog(logType, message, context);
}

void DebugLogHandler::Internal_LogException(managed::Exception* exception, VeltoEngine::Object* context)
{
    s_DebugLogHandlerInternalLogException(exception, context);
}

// ---- Debug ----

void Debug::Describe(managed::ClassBuilder<Debug>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Debug", "VeltoEngine.CoreModule.dll");
    // The storage is a member of DebugStatics, but it is registered as a static field of Debug,
    // where managed code looks for it.
    d.StaticField("s_Logger", &DebugStatics::s_Logger, kFieldAssembly);
    // Only a getter is registered, so managed code cannot replace the logger through this
    // property.
    d.Property<&Debug::get_defaultLogger>("defaultLogger", kStatic);
    d.Method<&Debug::Log>("Log", kStatic).Params({"message"});
    d.Method<&Debug::LogWarning>("LogWarning", kStatic).Params({"message"});
    // C++ gives the variants separate names; the managed side sees overloads of a single name,
    // told apart by their parameters. LogError, LogException, DrawLine and DrawRay are registered
    // the same way.
    d.Method<&Debug::LogWarningWithContext>("LogWarning", kStatic).Params({"message", "context"});
    d.Method<&Debug::LogError>("LogError", kStatic).Params({"message"});
    d.Method<&Debug::LogErrorWithContext>("LogError", kStatic).Params({"message", "context"});
    d.Method<&Debug::LogErrorFormat>("LogErrorFormat", kStatic).Params({"context", "format", "args"});
    d.Method<&Debug::LogWarningFormat>("LogWarningFormat", kStatic).Params({"context", "format", "args"});
    d.Method<&Debug::LogException>("LogException", kStatic).Params({"exception"});
    d.Method<&Debug::LogExceptionWithContext>("LogException", kStatic).Params({"exception", "context"});
    d.Method<&Debug::LogAssertion>("LogAssertion", kStatic).Params({"message"});
    d.Method<&Debug::DrawLine>("DrawLine", kStatic).Params({"start", "end"});
    d.Method<&Debug::DrawLineColored>("DrawLine", kStatic).Params({"start", "end", "color"});
    d.Method<&Debug::DrawLineForDuration>("DrawLine", kStatic).Params({"start", "end", "color", "duration"});
    d.Method<&Debug::DrawLineFull>("DrawLine", kStatic).Params({"start", "end", "color", "duration", "depthTest"});
    d.Method<&Debug::DrawRay>("DrawRay", kStatic).Params({"start", "dir", "color"});
    d.Method<&Debug::DrawRayFull>("DrawRay", kStatic).Params({"start", "dir", "color", "duration", "depthTest"});
}
MANAGED_CLASS_DEFINE(Debug)

void DebugStatics::Describe(managed::ClassBuilder<DebugStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Debug/Statics", "VeltoEngine.CoreModule.dll");
    d.Field("s_Logger", &DebugStatics::s_Logger, kFieldAssembly | kFieldStatic);
}
MANAGED_CLASS_DEFINE(DebugStatics)

void DebugStatics::Initialize()
{
    // The handler is made first because the logger's constructor takes it. The logger stores it in
    // a Ref of its own, so it stays alive after this local goes. The new logger is enabled with
    // the filter Log, so all five types pass until someone changes that.
    Ref<DebugLogHandler> handler = managed::New<DebugLogHandler>();
    // The raw pointer from Get lets the compiler convert ScriptLogger to its IScriptLogger base
    // before it is wrapped in the interface Ref.
    s_Logger = Ref<IScriptLogger>(managed::New<ScriptLogger>(handler.Get()).Get());
}

// Returns a null logger as it is, whereas the logging helpers raise through DefaultLoggerOrRaise.
Ref<IScriptLogger> Debug::get_defaultLogger()
{
    return managed::GetStatics<DebugStatics>()->s_Logger;
}

void Debug::Log(managed::Object* message)
{
    // With the ScriptLogger that Initialize installs, a null message is no error: FormatMessage
    // turns it into the placeholder text.
    DefaultLoggerOrRaise()->Log(LogType::Log, message);
}

void Debug::LogWarning(managed::Object* message)
{
    DefaultLoggerOrRaise()->Log(LogType::Warning, message);
}

void Debug::LogWarningWithContext(managed::Object* message, VeltoEngine::Object* context)
{
    DefaultLoggerOrRaise()->Log(LogType::Warning, message, context);
}

void Debug::LogError(managed::Object* message)
{
    DefaultLoggerOrRaise()->Log(LogType::Error, message);
}

void Debug::LogErrorWithContext(managed::Object* message, VeltoEngine::Object* context)
{
    DefaultLoggerOrRaise()->Log(LogType::Error, message, context);
}

// The format is filled in only by the handler, after the filter. A mistake in it therefore goes
// unnoticed while errors are stopped, for example on a disabled logger.
void Debug::LogErrorFormat(VeltoEngine::Object* context, managed::String* format, managed::Array<Ref<managed::Object>>* args)
{
    DefaultLoggerOrRaise()->LogFormat(LogType::Error, context, format, args);
}

void Debug::LogWarningFormat(VeltoEngine::Object* context, managed::String* format, managed::Array<Ref<managed::Object>>* args)
{
    DefaultLoggerOrRaise()->LogFormat(LogType::Warning, context, format, args);
}

void Debug::LogException(managed::Exception* exception)
{
    // Has no LogType argument: in the default logger only the enabled flag applies to exceptions.
    DefaultLoggerOrRaise()->LogException(exception, nullptr);
}

void Debug::LogExceptionWithContext(managed::Exception* exception, VeltoEngine::Object* context)
{
    DefaultLoggerOrRaise()->LogException(exception, context);
}

// Assert is 1, so these messages pass the filter Warning (1 <= 2) but not the filter Error (1 <= 0
// fails).
void Debug::LogAssertion(managed::Object* message)
{
    DefaultLoggerOrRaise()->Log(LogType::Assert, message);
}

void Debug::DrawLine(Vector3 start, Vector3 end)
{
    // The shorter overloads only fill in defaults: opaque white, duration 0 and depth test on.
    DrawLineFull(start, end, Color(1.0f, 1.0f, 1.0f, 1.0f), 0.0f, true);
}

void Debug::DrawLineColored(Vector3 start, Vector3 end, Color color)
{
    DrawLineFull(start, end, color, 0.0f, true);
}

void Debug::DrawLineForDuration(Vector3 start, Vector3 end, Color color, float duration)
{
    DrawLineFull(start, end, color, duration, true);
}

// Every line and ray helper ends here, so this is the only caller of the internal call.
void Debug::DrawLineFull(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
{
    // The addresses are those of this method's by-value parameters: valid until the call returns,
    // and a write through them would not reach the caller's values.
    s_DebugDrawLine(&start, &end, &color, duration, depthTest);
}

void Debug::DrawRay(Vector3 start, Vector3 direction, Color color)
{
    // A ray is drawn as a line to start + direction, so the length of direction counts. From (1,
    // 0, 0) with direction (0, 2, 0) the line ends at (1, 2, 0).
    DrawLineFull(start, Vector3::op_Addition(start, direction), color, 0.0f, true);
}

void Debug::DrawRayFull(Vector3 start, Vector3 direction, Color color, float duration, bool depthTest)
{
    DrawLineFull(start, Vector3::op_Addition(start, direction), color, duration, depthTest);
}

// ---- VeltoLogWriter and ClassLibraryInitializer ----

void VeltoLogWriter::Describe(managed::ClassBuilder<VeltoLogWriter>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name("VeltoEngine", "VeltoLogWriter", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Method<&VeltoLogWriter::Init>("Init", kMethodPublic | kMethodStatic);
    d.Method<&VeltoLogWriter::WriteStringToVeltoLog>("WriteStringToVeltoLog", kMethodPublic | kMethodStatic).Params({"s"});
    d.Method<&VeltoLogWriter::WriteStringToVeltoLogImpl>("WriteStringToVeltoLogImpl", kMethodPrivate | kMethodStatic).Params({"message"});
    d.Method<static_cast<void (VeltoLogWriter::*)(char16_t)>(&VeltoLogWriter::Write)>("Write", kVirtual).Params({"value"});
    d.Method<static_cast<void (VeltoLogWriter::*)(managed::String*)>(&VeltoLogWriter::Write)>("Write", kVirtual).Params({"s"});
    d.Method<static_cast<void (VeltoLogWriter::*)(managed::Array<char16_t>*, int32_t, int32_t)>(&VeltoLogWriter::Write)>("Write", kVirtual)
        .Params({"buffer", "index", "count"});
}
MANAGED_CLASS_DEFINE(VeltoLogWriter)

void VeltoLogWriter::Init()
{
    // Each run makes a new writer and sets it, with no check for an earlier one.
    Ref<VeltoLogWriter> writer = managed::New<VeltoLogWriter>();
    managed::Console::SetOut(writer.Get());
}

// Carries the null check for Write(String*), which passes its argument on unchecked.
// WriteStringToVeltoLogImpl has none, so call that one only with a string known to exist.
void VeltoLogWriter::WriteStringToVeltoLog(managed::String* s)
{
    if (s != nullptr)
        WriteStringToVeltoLogImpl(s);
}

void VeltoLogWriter::WriteStringToVeltoLogImpl(managed::String* message)
{
    s_VeltoLogWriterWriteImpl(message);
}

// Sends one UTF-16 unit per call. A character outside the basic plane, written as two units, thus
// reaches the engine as two strings that each hold half of a surrogate pair.
void VeltoLogWriter::Write(char16_t value)
{
    Ref<managed::String> text = managed::String::CreateFromUTF16(&value, 1);
    WriteStringToVeltoLog(text.Get());
}

void VeltoLogWriter::Write(managed::String* s)
{
    WriteStringToVeltoLog(s);
}

void VeltoLogWriter::Write(managed::Array<char16_t>* buffer, int32_t index, int32_t count)
{
    // Must run before the next line, which reads buffer->Data() + index with no check of its own.
    CheckBuffer(buffer, index, count);
    // The index moves the start and count is the length: "hello" with index 1 and count 3 gives
    // "ell". A count of 0 gets no early exit and still makes the internal call.
    Ref<managed::String> text = managed::String::CreateFromUTF16(buffer->Data() + index, count);
    WriteStringToVeltoLogImpl(text.Get());
}

void ClassLibraryInitializer::Describe(managed::ClassBuilder<ClassLibraryInitializer>& d)
{
    using namespace managed;
    // Abstract and sealed together are how .NET marks a static class; Assert, AssertionMessages
    // and UnhandledExceptionHandler carry the same flags.
    d.Name("VeltoEngine", "ClassLibraryInitializer", "VeltoEngine.CoreModule.dll").Flags(kTypeAbstract | kTypeSealed);
    // The engine finds this method by its name, so the text "Init" has to stay as it is.
    d.Method<&ClassLibraryInitializer::Init>("Init", kMethodPrivate | kMethodStatic);
}
MANAGED_CLASS_DEFINE(ClassLibraryInitializer)

void ClassLibraryInitializer::Init()
{
    VeltoLogWriter::Init();
}

// ---- UnhandledExceptionHandler ----

void UnhandledExceptionHandler::Describe(managed::ClassBuilder<UnhandledExceptionHandler>& d)
{
    using namespace managed;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    d.Name("VeltoEngine", "UnhandledExceptionHandler", "VeltoEngine.CoreModule.dll").Flags(kTypeAbstract | kTypeSealed);
    d.StaticField("s_Handler", &UnhandledExceptionHandlerStatics::s_Handler, kFieldPrivate);
    d.Method<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher", kPrivateStatic);
    d.Method<&UnhandledExceptionHandler::HandleUnhandledException>("HandleUnhandledException", kPrivateStatic).Params({"sender", "args"});
    d.Method<&UnhandledExceptionHandler::PrintException>("PrintException", kPrivateStatic).Params({"title", "e"});
    d.Method<&UnhandledExceptionHandler::iOSNativeUnhandledExceptionHandler>("iOSNativeUnhandledExceptionHandler", kPrivateStatic)
        .Params({"managedExceptionType", "managedExceptionMessage", "managedExceptionStack"});
}
MANAGED_CLASS_DEFINE(UnhandledExceptionHandler)

void UnhandledExceptionHandlerStatics::Describe(managed::ClassBuilder<UnhandledExceptionHandlerStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "UnhandledExceptionHandler/Statics", "VeltoEngine.CoreModule.dll");
    d.Field("s_Handler", &UnhandledExceptionHandlerStatics::s_Handler, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(UnhandledExceptionHandlerStatics)

void UnhandledExceptionHandler::RegisterUECatcher()
{
    // Must be a reference: with a copy, the delegate created below would be stored in a local and
    // the static would stay null.
    auto& handler = managed::GetStatics<UnhandledExceptionHandlerStatics>()->s_Handler;
    // Only the creation is guarded, so later calls reuse the delegate. The subscription below runs
    // on every call.
    if (!handler)
        handler = managed::UnhandledExceptionEventHandler::Create(&UnhandledExceptionHandler::HandleUnhandledException);
    managed::AppDomain::GetCurrentDomain()->AddUnhandledException(handler.Get());
}

void UnhandledExceptionHandler::HandleUnhandledException(managed::Object*, managed::UnhandledExceptionEventArgs* args)
{
    // .NET lets code throw objects that are not exceptions; for those the cast gives null.
    Ref<managed::Exception> exception = managed::As<managed::Exception>(args->GetExceptionObject().Get());
    if (!exception)
    {
        // There is no type, message or stack to report, but the native handler still has to be
        // told, so it gets three nulls.
        iOSNativeUnhandledExceptionHandler(nullptr, nullptr, nullptr);
        return;
    }
    // Logging has to come before the native call, which may not return: on the main thread the
    // native side stops the process.
    PrintException(DebugText("Unhandled Exception: ").Get(), exception.Get());
    Ref<managed::String> typeName = DebugText(exception->GetClass()->GetFullName().c_str());
    // Describes the outermost exception only; the inner ones appear just in the log lines written
    // above. The temporary Refs keep the message and stack alive until the call returns.
    iOSNativeUnhandledExceptionHandler(typeName.Get(), exception->GetMessage().Get(), exception->GetStackTrace().Get());
}

void UnhandledExceptionHandler::PrintException(managed::String*, managed::Exception* e)
{
    // The Ref holds the current exception while its inner one is fetched. An exception A with the
    // inner exception B gives two log entries, A then B. A null e logs nothing.
    for (Ref<managed::Exception> current(e); current; current = current->GetInnerException())
        Debug::LogException(current.Get());
}

// All three strings may be null, as they are when the thrown object was not an exception.
void UnhandledExceptionHandler::iOSNativeUnhandledExceptionHandler(managed::String* managedExceptionType, managed::String* managedExceptionMessage,
                                                                   managed::String* managedExceptionStack)
{
    s_UnhandledExceptionNativeHandler(managedExceptionType, managedExceptionMessage, managedExceptionStack);
}

// ---- Assertions ----

void AssertionFailedException::Describe(managed::ClassBuilder<AssertionFailedException>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "AssertionFailedException", "VeltoEngine.CoreModule.dll");
    d.Field("m_UserMessage", &AssertionFailedException::m_UserMessage, kFieldPrivate);
    d.Property<&AssertionFailedException::GetMessage>("Message");
}
MANAGED_CLASS_DEFINE(AssertionFailedException)

AssertionFailedException::AssertionFailedException(managed::String* message, managed::String* userMessage)
    : managed::Exception(message), m_UserMessage(userMessage)
{
}

// Composed anew on each read. The user message comes last here, whereas the log text that
// Assert::Fail builds puts it first.
Ref<managed::String> AssertionFailedException::GetMessage()
{
    Ref<managed::String> message = managed::Exception::GetMessage();
    // Without a user message the base text is returned with no trailing line feed.
    if (!m_UserMessage)
        return message;
    return managed::Strings::Concat(message.Get(), DebugText("\n").Get(), m_UserMessage.Get());
}

void Assert::Describe(managed::ClassBuilder<Assert>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Assert", "VeltoEngine.CoreModule.dll").Flags(kTypeAbstract | kTypeSealed);
    d.StaticField("throwOnFailure", &AssertStatics::throwOnFailure, kFieldPublic);
    // Registered as private, although in C++ it is public.
    d.Method<&Assert::Fail>("Fail", kMethodPrivate | kMethodStatic).Params({"message", "userMessage"});
    // AreEqual also has template overloads, so the full signature is spelled out to pick the one
    // for engine objects.
    d.Method<void(VeltoEngine::Object*, VeltoEngine::Object*, managed::String*), &Assert::AreEqual>("AreEqual", kStatic)
        .Params({"expected", "actual", "message"});
    // Registered under the name AreEqual, as the integer overload; the name AreEqualInt exists
    // only in C++.
    d.Method<&Assert::AreEqualInt>("AreEqual", kStatic).Params({"expected", "actual"});
}
MANAGED_CLASS_DEFINE(Assert)

void AssertStatics::Describe(managed::ClassBuilder<AssertStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Assert/Statics", "VeltoEngine.CoreModule.dll");
    d.Field("throwOnFailure", &AssertStatics::throwOnFailure, kFieldPublic | kFieldStatic);
}
MANAGED_CLASS_DEFINE(AssertStatics)

bool Assert::get_throwOnFailure()
{
    return managed::GetStatics<AssertStatics>()->throwOnFailure;
}

// Read again on each failure, so a change takes effect from the next Fail.
void Assert::set_throwOnFailure(bool value)
{
    managed::GetStatics<AssertStatics>()->throwOnFailure = value;
}

// Fail itself tests no condition; callers decide that the assertion failed. When it logs instead
// of raising, it returns and the caller carries on.
void Assert::Fail(managed::String* message, managed::String* userMessage)
{
    // The exception receives both strings as they came, null included; the default text below is
    // only for the logged form.
    if (managed::Debugger::IsAttached() || get_throwOnFailure())
        managed::Raise(Ref<managed::Exception>(managed::New<AssertionFailedException>(message, userMessage)));
    Ref<managed::String> text = message != nullptr ? Ref<managed::String>(message) : DebugText(kDefaultFailureText);
    // The user message takes the first line: "Door missing" with the failure text "X" gives "Door
    // missing", a line feed, then "X".
    if (userMessage != nullptr)
        text = managed::Strings::Concat(userMessage, DebugText("\n").Get(), text.Get());
    Debug::LogAssertion(text.Get());
}

void Assert::AreEqual(VeltoEngine::Object* expected, VeltoEngine::Object* actual, managed::String* message)
{
    // Uses engine inequality, not a comparison of references: two different references count as
    // equal when one is null and the other is a destroyed object.
    if (VeltoEngine::Object::op_Inequality(actual, expected))
        FailEquality(actual, expected, message);
}

// Shared with the templates in the header, which box value types first; that is why it takes plain
// managed objects. The failure text is built only here, so a passing assertion formats nothing.
void Assert::FailEquality(managed::Object* actual, managed::Object* expected, managed::String* message)
{
    // The true asks for the wording of a failed equality.
    Ref<managed::String> failure = AssertionMessages::GetEqualityMessage(actual, expected, true);
    Fail(failure.Get(), message);
}

void Assert::AreEqualInt(int32_t expected, int32_t actual)
{
    // The explicit <int32_t> selects the template overload. With a null user message the log shows
    // the failure text alone.
    AreEqual<int32_t>(expected, actual, nullptr);
}

void AssertionMessages::Describe(managed::ClassBuilder<AssertionMessages>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "AssertionMessages", "VeltoEngine.CoreModule.dll").Flags(kTypeAbstract | kTypeSealed);
    d.Method<static_cast<Ref<managed::String> (*)(managed::String*)>(&AssertionMessages::GetMessage)>("GetMessage", kStatic)
        .Params({"failureMessage"});
    d.Method<static_cast<Ref<managed::String> (*)(managed::String*, managed::String*)>(&AssertionMessages::GetMessage)>("GetMessage", kStatic)
        .Params({"failureMessage", "expected"});
    d.Method<&AssertionMessages::GetEqualityMessage>("GetEqualityMessage", kStatic).Params({"actual", "expected", "expectEqual"});
}
MANAGED_CLASS_DEFINE(AssertionMessages)

Ref<managed::String> AssertionMessages::GetMessage(managed::String* failureMessage)
{
    // Puts the general prefix in front: "X" becomes "Assertion failure. X". The failure text is an
    // argument, not part of the format, so braces in it are not read as placeholders.
    Ref<ObjectArray> args = ObjectArray::Create(2);
    (*args)[0] = Ref<managed::Object>(DebugText("Assertion failure.").Get());
    (*args)[1] = Ref<managed::Object>(failureMessage);
    Ref<managed::String> format = DebugText("{0} {1}");
    return TextFormat::Format(format.Get(), args.Get());
}

Ref<managed::String> AssertionMessages::GetMessage(managed::String* failureMessage, managed::String* expected)
{
    // The format joins the failure text, a line break, the label and the expectation. The
    // one-argument overload then adds the prefix, so the prefix appears once.
    Ref<ObjectArray> args = ObjectArray::Create(4);
    (*args)[0] = Ref<managed::Object>(failureMessage);
    (*args)[1] = Ref<managed::Object>(managed::TextWriter::GetNewLine().Get());
    (*args)[2] = Ref<managed::Object>(DebugText("Expected:").Get());
    (*args)[3] = Ref<managed::Object>(expected);
    Ref<managed::String> format = DebugText("{0}{1}{2} {3}");
    Ref<managed::String> text = TextFormat::Format(format.Get(), args.Get());
    return GetMessage(text.Get());
}

// Works in two steps, the sentence and then the comparison, and joins them through GetMessage. For
// actual 3, expected 5 and expectEqual true the result is "Assertion failure. Values should be
// equal.", a line break, then "Expected: 3 == 5".
Ref<managed::String> AssertionMessages::GetEqualityMessage(managed::Object* actual, managed::Object* expected, bool expectEqual)
{
    // The placeholder is only the prefix of the word: nothing gives "equal", and "un" gives
    // "unequal".
    Ref<managed::String> failure = TextFormat::Format(DebugText("Values should be {0}equal.").Get(),
                                                      OneArgument(DebugText(expectEqual ? "" : "un").Get()).Get());
    Ref<ObjectArray> args = ObjectArray::Create(3);
    (*args)[0] = Ref<managed::Object>(actual);
    (*args)[1] = Ref<managed::Object>(expected);
    (*args)[2] = Ref<managed::Object>(DebugText(expectEqual ? "==" : "!=").Get());
    // The operator is argument 2 but stands in the middle, which is why the placeholders are out
    // of order; actual is on the left and expected on the right.
    Ref<managed::String> expectation = TextFormat::Format(DebugText("{0} {2} {1}").Get(), args.Get());
    return GetMessage(failure.Get(), expectation.Get());
}
} // namespace VeltoEngine

// Stands outside namespace VeltoEngine because a member of a template from namespace managed has
// to be defined in a namespace that encloses it. Only the type's name is registered in this body,
// not the enumerators.
void managed::ClassOf<VeltoEngine::LogType>::Describe(ClassBuilder<VeltoEngine::LogType>& d)
{
    d.Name("VeltoEngine", "LogType", "VeltoEngine.CoreModule.dll");
}
MANAGED_ENUM_DEFINE(VeltoEngine::LogType)
