#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Misc/ManagedTempMem/ManagedTempMemScope.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// A call from the engine into managed code: a record on the caller's stack
// holding up to kMaxScriptingArguments typed arguments inline, so that a call
// allocates nothing natively (string arguments make a managed string). A
// managed exception never escapes: the record logs it with the instance id of
// the engine object the call was made for, and the call yields null.

enum ScriptingArgumentKind : int32_t
{
    kScriptingArgumentBool = 0,
    kScriptingArgumentInt = 1,
    kScriptingArgumentFloat = 2,
    kScriptingArgumentReserved = 3, // copied as an inline 8-byte value; never added
    kScriptingArgumentString = 4,
    kScriptingArgumentObject = 5,
    kScriptingArgumentStructByAddress = 6,
    kScriptingArgumentArray = 7,
    kScriptingArgumentValue32 = 8,
    kScriptingArgumentInt64 = 9,
    kScriptingArgumentIntPtr = 10,
    kScriptingArgumentUInt64 = 11,
    kScriptingArgumentOut = 12,
};

constexpr int kMaxScriptingArguments = 12;

// The argument block. It owns nothing: object arguments borrow (the caller
// keeps them alive for the call). A copy's inline arguments point at the
// copy's own values.
struct ScriptingArguments
{
    uint64_t values[kMaxScriptingArguments];
    void* arguments[kMaxScriptingArguments];
    int32_t kinds[kMaxScriptingArguments];
    int32_t count;

    ScriptingArguments();
    ScriptingArguments(const ScriptingArguments& other);
    ScriptingArguments& operator=(const ScriptingArguments& other);

    // Zeroes the argument pointers and the count.
    void ClearArguments();

    // A 13th argument is a caller's error: refused (asserted in debug builds,
    // logged in others) and the count stays at 12.
    void AddBool(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    void AddStringUTF8(const char* text);
    void AddString(ScriptingStringPtr string);
    void AddObject(ScriptingObjectPtr object);
    void AddStructByAddress(void* address);
    void AddArray(ScriptingArrayPtr array);
    void AddValue32(uint32_t value);
    void AddInt64(int64_t value);
    void AddIntPtr(intptr_t value);
    void AddUInt64(uint64_t value);
    // The address of a reference variable the callee fills (a
    // managed::Ref<T> of the parameter's class).
    void AddOutArgument(void* referenceSlot);

private:
    bool ReserveSlot(ScriptingArgumentKind kind);
    void AddInline(ScriptingArgumentKind kind, const void* value, size_t size);
    void AddPointer(ScriptingArgumentKind kind, void* pointer);
    void CopyFrom(const ScriptingArguments& other);

    // A made string argument lives as long as the record; the mask marks the
    // slots that hold one, so that clearing a record without them is cheap.
    ScriptingStringRef m_MadeStrings[kMaxScriptingArguments];
    uint16_t m_MadeStringMask = 0;
};

struct ScriptingMethodCall : ScriptingArguments
{
    ScriptingMethod method = nullptr;
    ScriptingObjectPtr target = nullptr;
    // The value's address for a method declared on a value type, used when
    // target is null.
    void* targetValue = nullptr;
    InstanceID instanceID = kInstanceIDNone;
    // 1: log a thrown exception; 0: the caller takes it from the out-slot.
    uint8_t logExceptions = 1;

    ScriptingMethodCall() = default;
    // A new record's arguments are already clear: the constructors set the
    // method and target without clearing them a second time.
    explicit ScriptingMethodCall(ScriptingMethod methodToCall) : method(methodToCall) {}
    ScriptingMethodCall(ScriptingObjectPtr object, ScriptingMethod methodToCall) : method(methodToCall), target(object) {}

    // Each clears the arguments, sets log exceptions to 1 and the instance
    // id to 0.
    void InitForMethod(ScriptingMethod methodToCall);
    void InitForObjectMethod(ScriptingObjectPtr object, ScriptingMethod methodToCall);
    // The method by name on the object's class (any parameter count); it
    // may be null.
    void InitForObjectMethodByName(ScriptingObjectPtr object, const char* methodName);
    void InitForClassMethodByName(ScriptingClass klass, const char* methodName);

    // The result (boxed for a value, null for void); after an exception null,
    // with the exception in `exception` (cleared first).
    ScriptingObjectRef Invoke(ScriptingExceptionRef* exception);
    ScriptingObjectRef Invoke();
    // The object form of Invoke under the name the engine's older callers use.
    ScriptingObjectRef InvokeObject(ScriptingExceptionRef* exception) { return Invoke(exception); }
    // True only when nothing was thrown and the boxed result is true.
    bool InvokeBool(ScriptingExceptionRef* exception = nullptr);
    // 0 after an exception.
    int32_t InvokeInt(ScriptingExceptionRef* exception = nullptr);
    ScriptingStringRef InvokeString(ScriptingExceptionRef* exception = nullptr);

    // False, with "Failed to call function because it was null" logged, for a
    // null method; else whether the count equals the method's parameters.
    bool HasValidMethod() const;
    ScriptingObjectRef InvokeIfValid(ScriptingExceptionRef* exception = nullptr);
    // Drops the arguments past the method's parameter count.
    void TrimArgumentsToParameters();
};

// Entered by callbacks that may run on threads other than the main thread
// before they call managed code: opens a temporary-memory scope and attaches
// the thread once (never the main thread). The thread stays attached.
class ScriptingThreadAttachScope
{
public:
    explicit ScriptingThreadAttachScope(ScriptingDomain domain);
    ScriptingThreadAttachScope(const ScriptingThreadAttachScope&) = delete;
    ScriptingThreadAttachScope& operator=(const ScriptingThreadAttachScope&) = delete;

private:
    ManagedTempMemScope m_TemporaryMemory;
};
