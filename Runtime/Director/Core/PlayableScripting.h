#pragma once

#include "Runtime/Director/PlayableHandle.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// What the managed playable handles ask of a playable through their internal
// calls, beside the bridge's handle checks (ValidatePlayableHandle).

// The reflection type object of the managed class the playable reports; null
// for an invalid or null handle, with the exception of
// ValidateNonNullPlayableHandle stored in `exception` when given.
ScriptingObjectRef GetPlayableTypeObject(const PlayableHandle& handle, ScriptingExceptionRef* exception);
