#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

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

// Truncation toward zero; NaN gives 0 and values beyond the int range the
// nearest end of it.
int32_t ConvertScriptArgumentToInt(double value);
