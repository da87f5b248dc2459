#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal call of VeltoEngine.Experimental.Audio.AudioSampleProvider over
// the audio module's sample providers (AudioSampleProvider.h): hands the
// provider of that id its managed counterpart, or with null lets it go; an id
// no provider has changes nothing.

void AudioSampleProvider_InternalSetScriptingPtr(uint32_t providerId, ScriptingObjectPtr object);
