#pragma once

#include "Runtime/Director/PlayableHandle.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Playables.PlayableHandle. The managed
// handle is laid out as the native one (node, version), so both read it in
// place.

// True while the handle's node lives at the handle's version.
bool PlayableHandle_IsValid_Injected(const PlayableHandle* handle);
// The type object of the managed class the playable reports. An invalid
// handle raises System.ArgumentException, the null handle
// System.ArgumentNullException.
ScriptingObjectRef PlayableHandle_GetPlayableType_Injected(const PlayableHandle* handle);
