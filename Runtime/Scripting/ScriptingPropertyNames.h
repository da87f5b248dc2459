#pragma once

#include <cstdint>

class ScriptingStringArgument;

// The property name id of an internal call's managed string argument: null
// (or a null string) gives -1 and registers nothing; any other text, converted
// afresh on every call, goes through PropertyNameTextToID.
int32_t ScriptingStringToPropertyNameID(const ScriptingStringArgument* argument);
