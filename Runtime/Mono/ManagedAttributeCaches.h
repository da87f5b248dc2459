#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// Process-wide caches of what managed attributes say of a class, answered by
// AttributeHelperEngine (through the core class cache) on first query and
// kept until the engine's clearManagedAttributeCaches callbacks run. While
// AttributeHelperEngine is not loaded the queries answer 0, null and empty and
// cache nothing.
//
// Threads: main thread only.

// Made by engine initialisation and destroyed by its shut-down; the queries
// work in between.
void CreateManagedAttributeCaches();
void DestroyManagedAttributeCaches();

int32_t GetDefaultExecutionOrder(ScriptingClass klass);
ScriptingClass GetParentTypeDisallowingMultipleInclusion(ScriptingClass klass);
// Replaces the contents of `out`.
void GetRequiredComponents(ScriptingClass klass, dynamic_array<ScriptingClass>& out);
