#pragma once

#include "Runtime/Director/PlayableHandle.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class Playable;

// What the managed playable handles ask of a playable through their internal
// calls, beside the bridge's handle checks (ValidatePlayableHandle).

// The reflection type object of the managed class the playable reports; null
// for an invalid or null handle, with the exception of
// ValidateNonNullPlayableHandle stored in `exception` when given.
ScriptingObjectRef GetPlayableTypeObject(const PlayableHandle& handle, ScriptingExceptionRef* exception);

// SetInputCount and SetOutputCount as the managed caller makes them: a
// negative count raises System.ArgumentException ("Playable Input Count
// cannot be a negative number.", "Playable Output Count cannot be a negative
// number.") and changes nothing.
void SetPlayableInputCountForScripting(Playable& playable, int count);
void SetPlayableOutputCountForScripting(Playable& playable, int count);
