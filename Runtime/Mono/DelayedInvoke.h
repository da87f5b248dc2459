#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

class Object;

// Script methods called by name after a delay, once or repeatedly, through
// the delayed-call manager (manager slot 8). Every invocation is a call of
// the component's instance id with one shared callback, the component's
// phases 1 and 2 (mode 3), and a private copy of the method name that its
// clean-up frees; that callback is how invocations are told apart from the
// component's other delayed calls.
//
// Threads: main thread only.

// Nothing is queued while the delayed-call manager is absent. A null name
// is kept as a null name.
void InvokeDelayed(Object& component, const char* methodName, float delay, float repeatRate);
// Removes every pending invocation of the component whose name equals
// `methodName` byte for byte (letter case counts).
void CancelInvoke(Object& component, const char* methodName);
void CancelAllInvokes(Object& component);
bool IsInvoking(const Object& component, const char* methodName);
bool IsInvokingAny(const Object& component);

// Calls the named method, without arguments, on the component's live managed
// instance. The script component installs it with its call-by-name; until
// then a due invocation calls nothing.
using ScriptMethodByNameCaller = void (*)(Object& component, ScriptingObjectPtr instance, const char* methodName);
void SetScriptMethodByNameCaller(ScriptMethodByNameCaller caller);
