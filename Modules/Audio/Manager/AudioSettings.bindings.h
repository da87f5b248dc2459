#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.AudioSettings and
// VeltoEngine.AudioExtensionManager, on the audio manager
// (AudioManager.h). Without an audio system the queries answer 0, empty
// names and null, and log nothing unless audio is disabled in the project's
// settings ("Audio system is disabled, so ...").

int32_t AudioSettings_get_speakerMode();
int32_t AudioSettings_get_outputSampleRate();
void AudioSettings_GetDSPBufferSize(int32_t* bufferLength, int32_t* numBuffers);
ScriptingStringRef AudioSettings_GetSpatializerPluginName();
ScriptingStringRef AudioSettings_GetAmbisonicDecoderPluginName();
ScriptingObjectRef AudioExtensionManager_GetAudioListener();
