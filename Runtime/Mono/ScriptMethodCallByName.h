#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class Object;

// Calls a script method found by name on a script instance with at most one
// argument, the way messages sent by name reach scripts: a method without
// parameters drops the value; a one-parameter method takes the value
// directly when its kind fits (numbers convert between int, float and
// double), and otherwise through the managed SetupCoroutine.InvokeMember,
// which converts by reflection. The call does not log its exception: it is
// left in `exception`. A parameter count the value cannot satisfy logs
// "Failed to call function %s of class %s\n" with the reason and calls
// nothing.
//
// Threads: main thread only.
ScriptingObjectRef CallScriptMethodByName(ScriptingObjectPtr instance, ScriptingMethod method, ScriptingObjectPtr value,
                                          ScriptingExceptionRef* exception);

// One call of `method` without arguments on the behaviour's script
// instance; an exception is logged with the behaviour's instance id. True
// when nothing was thrown.
bool CallMessage(const Object& behaviour, ScriptingObjectPtr instance, ScriptingMethod method);
// The parameterless instance method of that name on the instance's class or
// its bases, called with CallMessage; false when there is none.
bool CallMethodByName(const Object& behaviour, ScriptingObjectPtr instance, const char* name);

// Truncation toward zero; NaN gives 0 and values beyond the int range the
// nearest end of it.
int32_t ConvertScriptArgumentToInt(double value);
