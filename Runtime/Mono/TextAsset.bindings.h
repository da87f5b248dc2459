#pragma once

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.TextAsset over the text asset's content
// (text and bytes are the same bytes). A destroyed receiver raises
// System.NullReferenceException.

// A managed string made from the content's UTF-8 bytes.
ScriptingStringRef TextAsset_get_text(ScriptingObjectPtr self);
// A new managed byte array with a copy of the content (length 0 when empty).
ScriptingArrayRef TextAsset_get_bytes(ScriptingObjectPtr self);
