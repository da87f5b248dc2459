#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.AudioClip over the native audio module
// (AudioCallServices.h). A null receiver raises an empty
// System.NullReferenceException.

float AudioClip_get_length(ScriptingObjectPtr self);
bool AudioClip_get_isReadyToPlay(ScriptingObjectPtr self);
bool AudioClip_get_ambisonic(ScriptingObjectPtr self);
// A new native clip's managed object (null without an audio module).
ScriptingObjectRef AudioClip_Construct_Internal();
void AudioClip_Init_Internal(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t lengthSamples, int32_t channels, int32_t frequency,
                             bool stream);
