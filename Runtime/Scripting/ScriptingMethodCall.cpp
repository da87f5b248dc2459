/*
 * Builds the argument block of a call into managed code and runs the call. The Add methods take
 * two paths: plain values are stored in the record and passed by address, while references and
 * addresses are passed as given. Invoke hands only the pointer array to InvokeScriptingMethod, so
 * the count and kinds serve copying and checking, not the callee. The typed variants go through
 * Invoke and unpack its boxed result. A record is initialised first, then filled, then invoked,
 * because initialising empties it.
 */
#include "Runtime/Scripting/ScriptingMethodCall.h"

#include <atomic>
#include <cstring>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The line the null-method report carries.
constexpr int kNullMethodReportLine = 87;

// Tells CopyFrom which pointers lead into the record's own values. A kind added through AddInline
// must be listed here, or a copy's pointer would still lead into the source record.
bool IsInlineArgumentKind(int32_t kind)
{
    switch (kind)
    {
    case kScriptingArgumentBool:
    case kScriptingArgumentInt:
    case kScriptingArgumentFloat:
    case kScriptingArgumentReserved:
    case kScriptingArgumentValue32:
    case kScriptingArgumentInt64:
    case kScriptingArgumentIntPtr:
    case kScriptingArgumentUInt64:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- Arguments ----

// Values and kinds are written as arguments are added; only the argument
// pointers start zeroed.
ScriptingArguments::ScriptingArguments()
{
    ClearArguments();
}

ScriptingArguments::ScriptingArguments(const ScriptingArguments& other)
{
    ClearArguments();
    CopyFrom(other);
}

ScriptingArguments& ScriptingArguments::operator=(const ScriptingArguments& other)
{
    // memcpy must not be given overlapping ranges, so self-assignment copies nothing.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void ScriptingArguments::CopyFrom(const ScriptingArguments& other)
{
    std::memcpy(values, other.values, sizeof(values));
    std::memcpy(kinds, other.kinds, sizeof(kinds));
    count = other.count;
    for (int i = 0; i < kMaxScriptingArguments; ++i)
    {
        // A slot matters if either record holds a string there: with masks 0b01 here and 0b10 in
        // the other, slot 0 drops its old string and slot 1 shares the other's.
        if (((m_MadeStringMask | other.m_MadeStringMask) & (1u << i)) != 0)
            m_MadeStrings[i] = other.m_MadeStrings[i];
        // The count is tested before the kind, because kinds past the count may never have been
        // written.
        arguments[i] = i < count && IsInlineArgumentKind(kinds[i]) ? static_cast<void*>(&values[i]) : other.arguments[i];
    }
    m_MadeStringMask = other.m_MadeStringMask;
}

void ScriptingArguments::ClearArguments()
{
    for (void*& argument : arguments)
        argument = nullptr;
    count = 0;
    for (int i = 0; m_MadeStringMask != 0; ++i)
    {
        if ((m_MadeStringMask & (1u << i)) != 0)
        {
            m_MadeStrings[i] = nullptr;
            m_MadeStringMask = static_cast<uint16_t>(m_MadeStringMask & ~(1u << i));
        }
    }
}

// Writes the kind but leaves the count alone; the caller raises it once the pointer is in place,
// so a refusal changes nothing in the block.
bool ScriptingArguments::ReserveSlot(ScriptingArgumentKind kind)
{
    DebugAssertMsg(count < kMaxScriptingArguments, "a managed call takes at most 12 arguments");
    if (count >= kMaxScriptingArguments)
    {
        ErrorString(Format("A managed call takes at most %d arguments; argument of kind %d dropped", kMaxScriptingArguments,
                           static_cast<int>(kind))
                        .c_str());
        return false;
    }
    kinds[count] = kind;
    return true;
}

void ScriptingArguments::AddInline(ScriptingArgumentKind kind, const void* value, size_t size)
{
    if (!ReserveSlot(kind))
        return;
    // Clears all 8 bytes first, so a 1-byte bool has no old bytes from an earlier use beside it.
    values[count] = 0;
    std::memcpy(&values[count], value, size);
    arguments[count] = &values[count];
    ++count;
}

void ScriptingArguments::AddPointer(ScriptingArgumentKind kind, void* pointer)
{
    if (!ReserveSlot(kind))
        return;
    arguments[count] = pointer;
    ++count;
}

void ScriptingArguments::AddBool(bool value)
{
    const uint8_t byte = value ? 1 : 0;
    AddInline(kScriptingArgumentBool, &byte, sizeof(byte));
}

void ScriptingArguments::AddInt(int32_t value)
{
    AddInline(kScriptingArgumentInt, &value, sizeof(value));
}

void ScriptingArguments::AddFloat(float value)
{
    AddInline(kScriptingArgumentFloat, &value, sizeof(value));
}

void ScriptingArguments::AddStringUTF8(const char* text)
{
    // Tested before the string is made, because slot 12 would lie past the end of m_MadeStrings;
    // ReserveSlot is called here just for its report.
    if (count >= kMaxScriptingArguments)
    {
        ReserveSlot(kScriptingArgumentString);
        return;
    }
    m_MadeStrings[count] = NewScriptingStringFromUTF8(text);
    m_MadeStringMask = static_cast<uint16_t>(m_MadeStringMask | (1u << count));
    // Must come last: it raises the count that picks the string slot and mask bit above.
    AddPointer(kScriptingArgumentString, m_MadeStrings[count].Get());
}

void ScriptingArguments::AddString(ScriptingStringPtr string)
{
    AddPointer(kScriptingArgumentString, string);
}

void ScriptingArguments::AddObject(ScriptingObjectPtr object)
{
    AddPointer(kScriptingArgumentObject, object);
}

void ScriptingArguments::AddStructByAddress(void* address)
{
    AddPointer(kScriptingArgumentStructByAddress, address);
}

void ScriptingArguments::AddArray(ScriptingArrayPtr array)
{
    AddPointer(kScriptingArgumentArray, array);
}

void ScriptingArguments::AddValue32(uint32_t value)
{
    AddInline(kScriptingArgumentValue32, &value, sizeof(value));
}

void ScriptingArguments::AddInt64(int64_t value)
{
    AddInline(kScriptingArgumentInt64, &value, sizeof(value));
}

void ScriptingArguments::AddIntPtr(intptr_t value)
{
    AddInline(kScriptingArgumentIntPtr, &value, sizeof(value));
}

void ScriptingArguments::AddUInt64(uint64_t value)
{
    AddInline(kScriptingArgumentUInt64, &value, sizeof(value));
}

void ScriptingArguments::AddOutArgument(void* referenceSlot)
{
    AddPointer(kScriptingArgumentOut, referenceSlot);
}

// ---- The call ----

void ScriptingMethodCall::InitForMethod(ScriptingMethod methodToCall)
{
    // The call's own fields are all reset below, so targetValue, instanceID and logExceptions have
    // to be set after an Init call.
    ClearArguments();
    method = methodToCall;
    target = nullptr;
    targetValue = nullptr;
    instanceID = kInstanceIDNone;
    logExceptions = 1;
}

void ScriptingMethodCall::InitForObjectMethod(ScriptingObjectPtr object, ScriptingMethod methodToCall)
{
    InitForMethod(methodToCall);
    target = object;
}

void ScriptingMethodCall::InitForObjectMethodByName(ScriptingObjectPtr object, const char* methodName)
{
    // With -1 the first overload in declaration order is taken. A null object leaves the method
    // null, which InvokeIfValid catches before the call.
    InitForObjectMethod(object, object ? FindScriptingMethodByArgCount(object->GetClass(), methodName, -1) : nullptr);
}

void ScriptingMethodCall::InitForClassMethodByName(ScriptingClass klass, const char* methodName)
{
    InitForMethod(klass ? FindScriptingMethodByArgCount(klass, methodName, -1) : nullptr);
}

// The slot must not be null. It is cleared up front, since a stale exception would pass for one
// thrown by this call.
ScriptingObjectRef ScriptingMethodCall::Invoke(ScriptingExceptionRef* exception)
{
    *exception = nullptr;
    void* invokeTarget = target != nullptr ? static_cast<void*>(target) : targetValue;
    ScriptingObjectRef result = InvokeScriptingMethod(method, invokeTarget, arguments, exception);
    if (!*exception)
        return result;
    if (logExceptions)
        LogScriptingException(exception->Get(), instanceID, nullptr, true);
    return nullptr;
}

ScriptingObjectRef ScriptingMethodCall::Invoke()
{
    ScriptingExceptionRef exception;
    return Invoke(&exception);
}

bool ScriptingMethodCall::InvokeBool(ScriptingExceptionRef* exception)
{
    ScriptingExceptionRef own;
    ScriptingExceptionRef* slot = exception ? exception : &own;
    ScriptingObjectRef result = Invoke(slot);
    // The class must match exactly: a boxed int gives false instead of having its bytes read as a
    // bool.
    if (*slot || !result || result->GetClass() != managed::ClassOf<bool>::Get())
        return false;
    return managed::Unbox<bool>(result.Get());
}

int32_t ScriptingMethodCall::InvokeInt(ScriptingExceptionRef* exception)
{
    ScriptingExceptionRef own;
    ScriptingExceptionRef* slot = exception ? exception : &own;
    ScriptingObjectRef result = Invoke(slot);
    // A boxed enum or long also gives 0, so 0 alone does not prove that the call succeeded.
    if (*slot || !result || result->GetClass() != managed::ClassOf<int32_t>::Get())
        return 0;
    return managed::Unbox<int32_t>(result.Get());
}

ScriptingStringRef ScriptingMethodCall::InvokeString(ScriptingExceptionRef* exception)
{
    ScriptingExceptionRef own;
    ScriptingExceptionRef* slot = exception ? exception : &own;
    ScriptingObjectRef result = Invoke(slot);
    if (*slot)
        return nullptr;
    return managed::As<managed::String>(result.Get());
}

bool ScriptingMethodCall::HasValidMethod() const
{
    if (method == nullptr)
    {
        LogRecord record;
        record.message = "Failed to call function because it was null";
        record.line = kNullMethodReportLine;
        record.mode = kLogModeError;
        EmitLogRecord(record);
        return false;
    }
    // A wrong count is refused without a log entry: 3 arguments for 2 parameters give false,
    // unless TrimArgumentsToParameters has cut the count to 2.
    return count == method->GetParameterCount();
}

ScriptingObjectRef ScriptingMethodCall::InvokeIfValid(ScriptingExceptionRef* exception)
{
    // A refused call leaves `exception` untouched, because the clearing happens in Invoke.
    if (!HasValidMethod())
        return nullptr;
    if (exception != nullptr)
        return Invoke(exception);
    return Invoke();
}

void ScriptingMethodCall::TrimArgumentsToParameters()
{
    if (method != nullptr && count > method->GetParameterCount())
        count = method->GetParameterCount();
}

// ---- Threads ----

ScriptingThreadAttachScope::ScriptingThreadAttachScope(ScriptingDomain domain) : m_TemporaryMemory(true)
{
    // The second test keeps a later scope on the same thread from attaching it again.
    if (!CurrentThreadIsMainThread() && !IsScriptingThreadAttached())
        AttachScriptingThread(domain);
}

