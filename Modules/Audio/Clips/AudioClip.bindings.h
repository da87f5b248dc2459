#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.AudioClip on the native clip
// (AudioClip.h). A null receiver raises an empty
// System.NullReferenceException; another object answers 0 and false. A clip
// is not ready to play while audio is disabled in the project's settings.

float AudioClip_get_length(ScriptingObjectPtr self);
bool AudioClip_get_isReadyToPlay(ScriptingObjectPtr self);
bool AudioClip_get_ambisonic(ScriptingObjectPtr self);
// A new native clip's managed object (null when the scripting manager has
// no managed class for clips).
ScriptingObjectRef AudioClip_Construct_Internal();
void AudioClip_Init_Internal(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t lengthSamples, int32_t channels, int32_t frequency,
                             bool stream);
