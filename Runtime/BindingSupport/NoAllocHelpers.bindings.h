#pragma once

#include "Host/ManagedRuntime/Array.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal call of VeltoEngine.NoAllocHelpers.

// The very array a managed List<T> keeps its items in (its length is the
// capacity); null for null.
ScriptingArrayRef NoAllocHelpers_ExtractArrayFromList(ScriptingObjectPtr list);
