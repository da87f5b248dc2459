#pragma once

#include <cstdint>
#include <type_traits>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/AppDomain.h"
#include "Host/ManagedRuntime/ClassLibrary/Comparers.h"
#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/ClassLibrary/TextWriter.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/Vector.h"

// Managed logging: the Debug helpers over one default logger that filters by
// message class and hands what passes to its handler; the default handler
// crosses into the engine log. Also the console writer that replaces the
// class library's standard output, the unhandled-exception hook and the
// assertion helpers, which report failures as Assert-class messages. Any
// thread may log; only the main thread's records keep their context object.
namespace VeltoEngine
{
class Object;

enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

class IScriptLogHandler : public managed::Interface
{
    MANAGED_INTERFACE(IScriptLogHandler)

public:
    virtual void LogFormat(LogType logType, VeltoEngine::Object* context, managed::String* format, managed::Array<managed::Ref<managed::Object>>* args) = 0;
    virtual void LogException(managed::Exception* exception, VeltoEngine::Object* context) = 0;
};

class IScriptLogger : public IScriptLogHandler
{
    MANAGED_INTERFACE(IScriptLogger)

public:
    virtual void Log(LogType logType, managed::Object* message) = 0;
    virtual void Log(LogType logType, managed::Object* message, VeltoEngine::Object* context) = 0;
};

// Filters by class, then formats a message object into the one-placeholder
// format its handler receives.
class ScriptLogger final : public managed::Object, public IScriptLogger
{
    MANAGED_CLASS(ScriptLogger, managed::Object)

public:
    ScriptLogger() = default;
    explicit ScriptLogger(IScriptLogHandler* handler);

    managed::Ref<IScriptLogHandler> get_handler() const { return m_Handler; }
    void set_handler(IScriptLogHandler* value) { m_Handler = value; }
    bool get_enabled() const { return m_Enabled; }
    void set_enabled(bool value) { m_Enabled = value; }
    LogType get_filterType() const { return m_FilterType; }
    void set_filterType(LogType value) { m_FilterType = value; }

    // Disabled: nothing passes. Exceptions always pass; with the filter
    // Exception nothing else does; otherwise the types up to the filter.
    bool AllowsType(LogType logType) const;
    // Null: the placeholder text; a formattable object: its text in the
    // invariant culture; any other: its ToString.
    static managed::Ref<managed::String> FormatMessage(managed::Object* message);

    void Log(LogType logType, managed::Object* message) override;
    void Log(LogType logType, managed::Object* message, VeltoEngine::Object* context) override;
    // A null handler raises System.NullReferenceException.
    void LogFormat(LogType logType, VeltoEngine::Object* context, managed::String* format, managed::Array<managed::Ref<managed::Object>>* args) override;
    // Only `enabled` applies; a null exception is passed on.
    void LogException(managed::Exception* exception, VeltoEngine::Object* context) override;

    static constexpr const char* kNullMessageText = "Null";
    static constexpr const char* kMessageFormat = "{0}";

private:
    managed::Ref<IScriptLogHandler> m_Handler;
    bool m_Enabled = true;
    LogType m_FilterType = LogType::Log;
};

// Formats and crosses into the engine log.
class DebugLogHandler final : public managed::Object, public IScriptLogHandler
{
    MANAGED_CLASS(DebugLogHandler, managed::Object)

public:
    DebugLogHandler() = default;

    void LogFormat(LogType logType, VeltoEngine::Object* context, managed::String* format, managed::Array<managed::Ref<managed::Object>>* args) override;
    // A null exception raises System.ArgumentNullException for "exception".
    void LogException(managed::Exception* exception, VeltoEngine::Object* context) override;

    static void Internal_Log(LogType logType, managed::String* message, VeltoEngine::Object* context);
    static void Internal_LogException(managed::Exception* exception, VeltoEngine::Object* context);
};

// The static helpers over the default logger. A null default logger raises
// System.NullReferenceException.
class Debug final : public managed::Object
{
    MANAGED_CLASS(Debug, managed::Object)

public:
    Debug() = default;

    static managed::Ref<IScriptLogger> get_defaultLogger();

    static void Log(managed::Object* message);
    static void LogWarning(managed::Object* message);
    static void LogWarningWithContext(managed::Object* message, VeltoEngine::Object* context);
    static void LogError(managed::Object* message);
    static void LogErrorWithContext(managed::Object* message, VeltoEngine::Object* context);
    static void LogErrorFormat(VeltoEngine::Object* context, managed::String* format, managed::Array<managed::Ref<managed::Object>>* args);
    static void LogWarningFormat(VeltoEngine::Object* context, managed::String* format, managed::Array<managed::Ref<managed::Object>>* args);
    static void LogException(managed::Exception* exception);
    static void LogExceptionWithContext(managed::Exception* exception, VeltoEngine::Object* context);
    static void LogAssertion(managed::Object* message);

    // The player draws no debug lines: these reach an internal call that
    // does nothing.
    static void DrawLine(Vector3 start, Vector3 end);
    static void DrawLineColored(Vector3 start, Vector3 end, Color color);
    static void DrawLineForDuration(Vector3 start, Vector3 end, Color color, float duration);
    static void DrawLineFull(Vector3 start, Vector3 end, Color color, float duration, bool depthTest);
    static void DrawRay(Vector3 start, Vector3 direction, Color color);
    static void DrawRayFull(Vector3 start, Vector3 direction, Color color, float duration, bool depthTest);
};

class DebugStatics final : public managed::Object
{
    MANAGED_CLASS(DebugStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<IScriptLogger> s_Logger;
};

// The class library's console output once Init ran: each write is one
// engine console output, as written.
class VeltoLogWriter final : public managed::TextWriter
{
    MANAGED_CLASS(VeltoLogWriter, managed::TextWriter)

public:
    using managed::TextWriter::Write;
    VeltoLogWriter() = default;

    static void Init();
    // Null writes nothing.
    static void WriteStringToVeltoLog(managed::String* s);
    static void WriteStringToVeltoLogImpl(managed::String* message);

    void Write(char16_t value) override;
    void Write(managed::String* s) override;
    void Write(managed::Array<char16_t>* buffer, int32_t index, int32_t count) override;
};

// Called by the engine by name once the managed domain is up.
class ClassLibraryInitializer final : public managed::Object
{
    MANAGED_CLASS(ClassLibraryInitializer, managed::Object)

public:
    static void Init();

private:
    ClassLibraryInitializer() = default;
};

// The hook on the domain's unhandled-exception event: every exception of
// the chain is logged, outermost first, then the native side stops the
// process (on the main thread).
class UnhandledExceptionHandler final : public managed::Object
{
    MANAGED_CLASS(UnhandledExceptionHandler, managed::Object)

public:
    static void RegisterUECatcher();
    static void HandleUnhandledException(managed::Object* sender, managed::UnhandledExceptionEventArgs* args);
    static void PrintException(managed::String* title, managed::Exception* e);
    static void iOSNativeUnhandledExceptionHandler(managed::String* managedExceptionType, managed::String* managedExceptionMessage,
                                                   managed::String* managedExceptionStack);

private:
    UnhandledExceptionHandler() = default;
};

class UnhandledExceptionHandlerStatics final : public managed::Object
{
    MANAGED_CLASS(UnhandledExceptionHandlerStatics, managed::Object)

public:
    managed::Ref<managed::UnhandledExceptionEventHandler> s_Handler;
};

class AssertionFailedException final : public managed::Exception
{
    MANAGED_CLASS(AssertionFailedException, managed::Exception)

public:
    AssertionFailedException() = default;
    AssertionFailedException(managed::String* message, managed::String* userMessage);

    // The base message, then a line feed and the user message when there is
    // one.
    managed::Ref<managed::String> GetMessage() override;

private:
    managed::Ref<managed::String> m_UserMessage;
};

class Assert final : public managed::Object
{
    MANAGED_CLASS(Assert, managed::Object)

public:
    // With a debugger attached or throwOnFailure set: raises
    // AssertionFailedException; otherwise one Assert-class log message.
    static void Fail(managed::String* message, managed::String* userMessage);
    static void AreEqual(VeltoEngine::Object* expected, VeltoEngine::Object* actual, managed::String* message);
    static void AreEqualInt(int32_t expected, int32_t actual);
    // The generic forms, T a value type or a Ref. Engine objects (a Ref to
    // VeltoEngine.Object or a class derived from it) compare with engine
    // equality, so a destroyed object equals null; other values through the
    // comparer (T's default one in the three-argument form), asked with
    // (actual, expected). A null comparer raises
    // System.NullReferenceException.
    template <class T> static void AreEqual(const T& expected, const T& actual, managed::String* message);
    template <class T>
    static void AreEqual(const T& expected, const T& actual, managed::String* message,
                         managed::Collections::Generic::IEqualityComparer<T>* comparer);

    static bool get_throwOnFailure();
    static void set_throwOnFailure(bool value);

    static constexpr const char* kDefaultFailureText = "Assertion failed.";

private:
    Assert() = default;

    template <class T> struct IsEngineObjectRef : std::false_type
    {
    };
    template <class U> struct IsEngineObjectRef<managed::Ref<U>> : std::bool_constant<std::is_base_of_v<VeltoEngine::Object, U>>
    {
    };
    static void FailEquality(managed::Object* actual, managed::Object* expected, managed::String* message);
};

template <class T> void Assert::AreEqual(const T& expected, const T& actual, managed::String* message)
{
    if constexpr (IsEngineObjectRef<T>::value)
        Assert::AreEqual(static_cast<VeltoEngine::Object*>(expected.Get()), static_cast<VeltoEngine::Object*>(actual.Get()), message);
    else if (!managed::Collections::Generic::DefaultEqualityComparer<T>::Equals(actual, expected))
        FailEquality(managed::Collections::Generic::ElementAsObject(actual).Get(), managed::Collections::Generic::ElementAsObject(expected).Get(),
                     message);
}

template <class T>
void Assert::AreEqual(const T& expected, const T& actual, managed::String* message,
                      managed::Collections::Generic::IEqualityComparer<T>* comparer)
{
    if constexpr (IsEngineObjectRef<T>::value)
        Assert::AreEqual(static_cast<VeltoEngine::Object*>(expected.Get()), static_cast<VeltoEngine::Object*>(actual.Get()), message);
    else
    {
        if (comparer == nullptr)
            managed::RaiseNullReferenceException();
        if (!comparer->EqualValues(actual, expected))
            FailEquality(managed::Collections::Generic::ElementAsObject(actual).Get(),
                         managed::Collections::Generic::ElementAsObject(expected).Get(), message);
    }
}

class AssertStatics final : public managed::Object
{
    MANAGED_CLASS(AssertStatics, managed::Object)

public:
    bool throwOnFailure = false;
};

class AssertionMessages final : public managed::Object
{
    MANAGED_CLASS(AssertionMessages, managed::Object)

public:
    static managed::Ref<managed::String> GetMessage(managed::String* failureMessage);
    static managed::Ref<managed::String> GetMessage(managed::String* failureMessage, managed::String* expected);
    static managed::Ref<managed::String> GetEqualityMessage(managed::Object* actual, managed::Object* expected, bool expectEqual);

private:
    AssertionMessages() = default;
};
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::LogType)
