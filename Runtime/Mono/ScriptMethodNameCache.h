#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

// The instance methods that messages sent by name (SendMessage and its
// kin) found on a class, a miss included, keyed by the class and the name's
// hash and checked against the stored name, so that two names of one hash
// never share an entry. Emptied whenever the engine's
// clearScriptMethodNameCache callbacks run.
//
// Threads: main thread only.

// Made at start-up and freed at shut-down; while it is absent
// FindMethodCached looks the method up every time.
void CreateScriptMethodNameCache();
void DestroyScriptMethodNameCache();

// The first instance method of that name (any parameter count) on the class
// or its bases; null when there is none or either argument is null.
ScriptingMethod FindMethodCached(ScriptingClass klass, const char* name);
