/*
 * Builds managed exceptions from printf-style text, raises them, and turns caught ones into log
 * records. The formatted forms share one path: the arguments become a bounded UTF-8 string, the
 * class is found by name, and the exception is created with that string as its message. The raise
 * forms do the same and then throw, so nothing after the raise runs. Logging goes the other way:
 * message and stack trace are extracted first, through a managed method when it is available, and
 * then emitted as a single record.
 */
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <cstdio>

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Director/PlayableHandle.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingStackTrace.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The line the report of a failed extraction carries.
constexpr int kExtractionFailedReportLine = 470;

// Back from the cut to the first byte of the character it fell in, so that
// the text stays well-formed UTF-8.
size_t CompleteUTF8Prefix(const char* text, size_t length)
{
    // Steps back over continuation bytes (10xxxxxx) until the byte before `start` is a lead byte
    // or plain ASCII. With length 5119 and the text ending in E2 82, `start` stops at 5118, the
    // lead byte is at 5117 and announces 3 bytes, but only 2 are there, so 5117 is returned and
    // both go.
    size_t end = length;
    size_t start = end;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    // Empty text, or nothing but continuation bytes: there is no lead byte to cut at, so the
    // length stays as it is.
    if (start == 0)
        return end;
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    // ASCII and bytes that are no valid lead count as one byte long, so they are kept.
    size_t sequence = 1;
    if ((lead & 0xE0) == 0xC0)
        sequence = 2;
    else if ((lead & 0xF0) == 0xE0)
        sequence = 3;
    else if ((lead & 0xF8) == 0xF0)
        sequence = 4;
    // A last character that is complete is kept; one that lacks bytes is dropped from its lead
    // byte on.
    if (end - (start - 1) < sequence)
        return start - 1;
    return end;
}

ScriptingExceptionRef CreateCorlibException(const char* nameSpace, const char* name, const char* message)
{
    return CreateManagedExceptionFromName(GetCorlibImage(), nameSpace, name, message);
}

// The attribute sits on a separate declaration because GCC does not accept it on a definition. The
// 0 says the arguments arrive as a va_list, so only the format string itself can be checked.
ScriptingExceptionRef CreateCorlibExceptionV(const char* nameSpace, const char* name, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
ScriptingExceptionRef CreateCorlibExceptionV(const char* nameSpace, const char* name, const char* format, va_list args)
{
    const core::string message = FormatScriptingExceptionMessage(format, args);
    return CreateCorlibException(nameSpace, name, message.c_str());
}
} // namespace

core::string FormatScriptingExceptionMessage(const char* format, va_list args)
{
    char buffer[kScriptingExceptionMessageSize];
    const int wanted = vsnprintf(buffer, sizeof(buffer), format, args);
    // A formatting error gives an empty message rather than a failure, so the caller still gets
    // its exception.
    if (wanted < 0)
        return core::string();
    // vsnprintf returns the length the whole text would need, without the terminator, even when it
    // cut the text. 5119 bytes fit exactly; from 5120 on, the buffer holds 5119 bytes of text, and
    // that is the length handed to the UTF-8 trim.
    size_t length = static_cast<size_t>(wanted);
    if (length >= sizeof(buffer))
        length = CompleteUTF8Prefix(buffer, sizeof(buffer) - 1);
    return core::string(buffer, length);
}

// ---- Creating ----

ScriptingExceptionRef CreateManagedExceptionFromName(ScriptingImage image, const char* nameSpace, const char* name, const char* message)
{
    ScriptingClass klass = GetScriptingClassFromName(image, nameSpace, name);
    return managed::CreateExceptionOfClass(klass, managed::String::Create(message).Get());
}

ScriptingExceptionRef CreateArgumentNullExceptionFromName(const char* parameterName)
{
    // The single argument is the parameter's name, not the message.
    return managed::New<managed::ArgumentNullException>(managed::String::Create(parameterName).Get());
}

ScriptingExceptionRef CreateManagedException(const char* nameSpace, const char* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionRef exception = CreateCorlibExceptionV(nameSpace, name, format, args);
    va_end(args);
    return exception;
}

ScriptingExceptionRef CreateArgumentException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionRef exception = CreateCorlibExceptionV("System", "ArgumentException", format, args);
    va_end(args);
    return exception;
}

ScriptingExceptionRef CreateNullReferenceException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionRef exception = CreateCorlibExceptionV("System", "NullReferenceException", format, args);
    va_end(args);
    return exception;
}

ScriptingExceptionRef CreateInvalidOperationException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionRef exception = CreateCorlibExceptionV("System", "InvalidOperationException", format, args);
    va_end(args);
    return exception;
}

ScriptingExceptionRef CreateIndexOutOfRangeException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionRef exception = CreateCorlibExceptionV("System", "IndexOutOfRangeException", format, args);
    va_end(args);
    return exception;
}

ScriptingExceptionRef CreateArgumentNullException(const char* parameterName)
{
    return CreateArgumentNullExceptionFromName(parameterName);
}

ScriptingExceptionRef CreateEngineException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const core::string message = FormatScriptingExceptionMessage(format, args);
    va_end(args);
    ScriptingClass klass = GetScriptingClassFromAssembly("VeltoEngine.CoreModule.dll", "VeltoEngine", "VeltoException");
    if (klass == nullptr)
        klass = managed::Exception::StaticClass();
    // The text is passed on as data here, so a percent sign left in it is not interpreted again.
    return managed::CreateExceptionOfClass(klass, managed::String::Create(message.c_str()).Get());
}

ScriptingExceptionRef CreateEmptyNullReferenceException()
{
    return CreateCorlibException("System", "NullReferenceException", "");
}

// ---- Raising ----

void RaiseManagedException(ScriptingExceptionPtr exception)
{
    managed::Raise(ScriptingExceptionRef(exception));
}

void RaiseSystemException(const char* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionRef exception = CreateCorlibExceptionV("System", name, format, args);
    // Must come before the raise, which does not return: a va_end after it would never run.
    va_end(args);
    RaiseManagedException(exception.Get());
}

void RaiseArgumentException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionRef exception = CreateCorlibExceptionV("System", "ArgumentException", format, args);
    va_end(args);
    RaiseManagedException(exception.Get());
}

void RaiseNullReferenceException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionRef exception = CreateCorlibExceptionV("System", "NullReferenceException", format, args);
    va_end(args);
    RaiseManagedException(exception.Get());
}

void RaiseEngineException(const char* format, ...)
{
    // Declared outside the block so that it outlives the formatted message, which is released
    // before the raise.
    ScriptingExceptionRef exception;
    {
        va_list args;
        va_start(args, format);
        const core::string message = FormatScriptingExceptionMessage(format, args);
        va_end(args);
        // The text is already formatted, so it goes through "%s": a message reading "50% done"
        // would otherwise be parsed as a format. The second pass cuts nothing more, as the first
        // left at most 5119 bytes.
        exception = CreateEngineException("%s", message.c_str());
    }
    RaiseManagedException(exception.Get());
}

void RaiseEmptyNullReferenceException()
{
    ScriptingExceptionRef exception = CreateEmptyNullReferenceException();
    RaiseManagedException(exception.Get());
}

// ---- Playable handles ----

bool ValidatePlayableHandle(const PlayableHandle& handle, ScriptingExceptionRef* exception)
{
    // `exception` is left untouched on success, so callers must go by the return value and not by
    // what it holds.
    if (handle == PlayableHandle{} || handle.IsValid())
        return true;
    if (exception != nullptr)
        *exception = CreateArgumentException("The Playable is invalid. It has either been Disposed or was never created.");
    return false;
}

bool ValidateNonNullPlayableHandle(const PlayableHandle& handle, ScriptingExceptionRef* exception)
{
    // Invalid handles are rejected here with their own exception; the null handle passes this test
    // and is caught by the next one, so the two cases report differently.
    if (!ValidatePlayableHandle(handle, exception))
        return false;
    if (handle != PlayableHandle{})
        return true;
    // The first argument is the parameter name, left null; the text must go second to be taken as
    // the message.
    if (exception != nullptr)
        *exception = managed::New<managed::ArgumentNullException>(nullptr, managed::String::Create("The Playable is null.").Get());
    return false;
}

// ---- Logging ----

ScriptingExceptionInfo ExtractScriptingExceptionInfo(ScriptingExceptionPtr exception)
{
    ScriptingExceptionInfo info;
    ScriptingStringRef message;
    ScriptingStringRef rawTrace;
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    // Without the record or its method, the text is read from the exception object itself in the
    // branch further down.
    if (ScriptingMethod extract = core ? core->extractStringFromExceptionInternal : nullptr)
    {
        ScriptingMethodCall call(extract);
        call.logExceptions = 0;
        call.AddObject(exception);
        // The call writes through these addresses, so both references must stay alive until Invoke
        // returns.
        call.AddOutArgument(&message);
        call.AddOutArgument(&rawTrace);
        ScriptingExceptionRef thrown;
        call.Invoke(&thrown);
        // The extraction itself threw. That second exception is reported by its class name alone,
        // without extracting its text, which could fail the same way again. The caller gets the
        // default info, with empty strings and line -1.
        if (thrown)
        {
            const core::string text = Format("Couldn't extract exception string from exception (another exception of class '%s' was "
                                             "thrown while processing the stack trace)",
                                             GetScriptingClassName(thrown->GetClass()));
            LogRecord record;
            record.message = text.c_str();
            record.line = kExtractionFailedReportLine;
            record.mode = kLogModeError;
            EmitLogRecord(record);
            return info;
        }
    }
    else if (exception != nullptr)
    {
        message = exception->ToString();
        rawTrace = exception->GetStackTrace();
    }
    info.message = ScriptingStringToString(message.Get());
    info.rawStackTrace = ScriptingStringToString(rawTrace.Get());
    // Reads the raw trace just stored, so it has to follow that conversion; the raw text is kept
    // beside the processed one.
    ProcessStackTraceText(info.rawStackTrace.c_str(), info.stackTrace);
    info.file = kScriptingExceptionFile;
    info.line = -1;
    return info;
}

void LogScriptingException(ScriptingExceptionPtr exception, InstanceID instanceID, const char* prefix, bool forwardToListeners)
{
    // If the extraction failed, its own error record has already gone out, and the record below
    // still follows with an empty message after the prefix.
    ScriptingExceptionInfo info = ExtractScriptingExceptionInfo(exception);
    core::string message = prefix ? core::string(prefix) + info.message : info.message;
    LogRecord record;
    // The record holds bare pointers into `message` and `info`, so both must live, unchanged,
    // until EmitLogRecord returns.
    record.message = message.c_str();
    record.secondText = exception ? GetScriptingClassName(exception->GetClass()) : "";
    record.processedStackTrace = info.stackTrace.c_str();
    record.rawStackTrace = info.rawStackTrace.c_str();
    record.errorNumber = 0;
    // Set from the constants and not from `info`, whose file is empty after a failed extraction.
    record.file = kScriptingExceptionFile;
    record.line = -1;
    record.mode = kLogModeScriptingException | kLogModeStackTraceSupplied | kLogModeScriptingError;
    record.instanceID = instanceID;
    record.forwardToListeners = forwardToListeners;
    EmitLogRecord(record);
}

core::string FormatUnsupportedEnumMessage(ScriptingField field)
{
    // This name is the caller's to free, unlike the field and class names below. It is released
    // only after Format has built the text from it.
    char* typeName = GetScriptingTypeName(GetScriptingFieldType(field));
    core::string text = Format("Unsupported enum type '%s' used for field '%s' in class '%s'", typeName, GetScriptingFieldName(field),
                               GetScriptingClassName(GetScriptingFieldParent(field)));
    FreeScriptingMemory(typeName);
    return text;
}
