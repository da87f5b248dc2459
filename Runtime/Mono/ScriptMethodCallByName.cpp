/*
 * Runs script methods along two paths. CallMethodByName resolves a method without parameters and
 * hands it to CallMessage, which invokes it and logs what it throws. CallScriptMethodByName takes
 * a method already resolved, lets AddScriptArgument bind the value directly, and falls back to a
 * managed helper when that is refused; here the exception goes to the caller instead of the log.
 */
#include "Runtime/Mono/ScriptMethodCallByName.h"

#include <cmath>
#include <limits>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// A number converted for the parameter lives here for the call.
union ConvertedScriptNumber
{
    int32_t i4;
    float r4;
    double r8;
};

// Widens a boxed int, float or double to double, which holds each of them exactly, so nothing is
// lost before the final conversion. For another kind it returns false and leaves the output
// untouched.
bool ReadScriptNumber(ScriptingObjectPtr value, managed::ElementKind kind, double* number)
{
    void* data = managed::UnboxAddress(value);
    switch (kind)
    {
        case managed::kElementI4: *number = *static_cast<const int32_t*>(data); return true;
        case managed::kElementR4: *number = *static_cast<const float*>(data); return true;
        case managed::kElementR8: *number = *static_cast<const double*>(data); return true;
        default: return false;
    }
}

// Adds the value as the method's one argument when its kind allows it;
// false when it could not be added.
bool AddScriptArgument(ScriptingMethodCall& call, const managed::TypeRef& parameter, ScriptingObjectPtr value, ConvertedScriptNumber& number)
{
    const managed::ElementKind target = parameter.GetKind();
    const managed::Class* valueClass = value->GetClass();
    const managed::ElementKind source = valueClass->GetKind();
    // The range test relies on the order of the element kinds. A target inside it is settled in
    // this block and never reaches the switch below.
    if (target >= managed::kElementBoolean && target <= managed::kElementR8)
    {
        // With equal kinds the boxed payload already has the layout the parameter needs, so its
        // address is passed unconverted.
        if (source == target)
        {
            call.AddStructByAddress(managed::UnboxAddress(value));
            return true;
        }
        double converted = 0.0;
        if (!ReadScriptNumber(value, source, &converted))
            return false;
        // An int 3 for a float parameter is stored as 3.0f, and a double 2.9 for an int parameter
        // as 2. An int for a boolean parameter matches no branch and returns false, which leaves
        // it to the reflection fallback.
        if (target == managed::kElementR8 && (source == managed::kElementR4 || source == managed::kElementI4))
            number.r8 = converted;
        else if (target == managed::kElementR4 && (source == managed::kElementR8 || source == managed::kElementI4))
            number.r4 = static_cast<float>(converted);
        else if (target == managed::kElementI4 && (source == managed::kElementR8 || source == managed::kElementR4))
            number.i4 = ConvertScriptArgumentToInt(converted);
        else
            return false;
        call.AddStructByAddress(&number);
        return true;
    }
    switch (target)
    {
        case managed::kElementString:
            if (source != managed::kElementString)
                return false;
            call.AddObject(value);
            return true;
        case managed::kElementObject: call.AddObject(value); return true;
        case managed::kElementValueType:
            // The payload is read with the parameter's layout, so the class must be the very same
            // one.
            if (valueClass != parameter.klass)
                return false;
            call.AddStructByAddress(managed::UnboxAddress(value));
            return true;
        case managed::kElementClass:
            if (!valueClass->HasParent(parameter.klass))
                return false;
            call.AddObject(value);
            return true;
        default: return false;
    }
}

// With a value the caller has already ruled out counts of 0 and 1, and without one a count of 0,
// so the number printed never contradicts the text.
void LogScriptParameterMismatch(ScriptingObjectPtr instance, ScriptingMethod method, bool valueGiven)
{
    const char* methodName = GetScriptingMethodName(method);
    const char* className = GetScriptingClassName(instance->GetClass());
    const int required = method->GetParameterCount();
    if (valueGiven)
        ErrorString(Format("Failed to call function %s of class %s\nCalling function %s with 1 parameter but the function requires %d.", methodName,
                           className, methodName, required)
                        .c_str());
    else
        ErrorString(Format("Failed to call function %s of class %s\nCalling function %s with no parameters but the function requires %d.",
                           methodName, className, methodName, required)
                        .c_str());
}
} // namespace

// True means the method ran and threw nothing; false covers both a null argument and a thrown
// exception. The parameter count is not checked here, so the method must take none.
bool CallMessage(const Object& behaviour, ScriptingObjectPtr instance, ScriptingMethod method)
{
    if (instance == nullptr || method == nullptr)
        return false;
    // A message takes no arguments: the method is called without a call
    // record or an argument array, the exception logged with the behaviour's
    // instance id as the record would.
    ScriptingExceptionRef exception;
    managed::NoArgumentCaller().Call(method, instance, &exception);
    if (exception == nullptr)
        return true;
    LogScriptingException(exception.Get(), behaviour.GetInstanceID(), nullptr, true);
    return false;
}

bool CallMethodByName(const Object& behaviour, ScriptingObjectPtr instance, const char* name)
{
    if (instance == nullptr || name == nullptr)
        return false;
    // The flag keeps the search to methods CallMessage can invoke, as it passes no arguments.
    ScriptingMethod method = FindScriptingMethodWithFlags(instance->GetClass(), name, -1, kScriptingMethodNoParameters);
    if (method == nullptr)
        return false;
    return CallMessage(behaviour, instance, method);
}

int32_t ConvertScriptArgumentToInt(double value)
{
    // NaN compares false with both bounds, so without this test it would reach the cast.
    if (std::isnan(value))
        return 0;
    // Casting a double outside the int range is undefined in C++, so both ends are caught first:
    // 1e10 gives 2147483647, while -2.7 passes both tests and truncates to -2.
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// A null result alone does not tell success from failure: it is also returned for null arguments
// and for a parameter mismatch, and in those cases the exception stays null too.
ScriptingObjectRef CallScriptMethodByName(ScriptingObjectPtr instance, ScriptingMethod method, ScriptingObjectPtr value,
                                          ScriptingExceptionRef* exception)
{
    *exception = nullptr;
    if (instance == nullptr || method == nullptr)
        return nullptr;
    ScriptingMethodCall call(instance, method);
    call.logExceptions = 0;
    const int parameterCount = method->GetParameterCount();
    if (parameterCount == 0)
        return call.Invoke(exception);
    // A null value counts as no argument, so a method with one object parameter is not called with
    // null but reported as a mismatch.
    if (value == nullptr)
    {
        LogScriptParameterMismatch(instance, method, false);
        return nullptr;
    }
    if (parameterCount > 1)
    {
        LogScriptParameterMismatch(instance, method, true);
        return nullptr;
    }

    // Declared at this level so that it is still alive when Invoke runs; AddScriptArgument may
    // have put its address into the call.
    ConvertedScriptNumber number{};
    if (AddScriptArgument(call, method->GetParameterType(0), value, number))
        return call.Invoke(exception);

    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    ScriptingMethod invokeMember = core != nullptr ? core->setupCoroutineInvokeMember : nullptr;
    // Without the managed helper the result is null, with no exception set and nothing logged.
    if (invokeMember == nullptr)
        return nullptr;
    // Made without an instance: the target object travels as the first argument, followed by the
    // method's name and the unconverted value.
    ScriptingMethodCall byReflection(invokeMember);
    byReflection.logExceptions = 0;
    byReflection.AddObject(instance);
    byReflection.AddStringUTF8(GetScriptingMethodName(method));
    byReflection.AddObject(value);
    return byReflection.Invoke(exception);
}
