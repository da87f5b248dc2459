#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal call of VeltoEngine.PropertyNameUtils: the property name of a
// text.

// The id of a name: the CRC-32 of its UTF-8 bytes (the low bytes of its
// code units when all are below 128, the same value); 0 for a null or empty
// name.
void PropertyNameUtils_PropertyNameFromString_Injected(ScriptingStringPtr name, int32_t* result);
