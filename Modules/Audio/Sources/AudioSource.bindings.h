#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.AudioSource on the native source
// (AudioSource.h), its extension properties included
// (AudioExtensionProperties.h). A null receiver raises an empty
// System.NullReferenceException; another object answers 0, false and null
// and changes nothing. Setting the clip it already has changes
// nothing; another clip stops the main channel first. Play with a delay (in
// samples at 44100 Hz) warns "Delayed playback via the optional argument of
// Play is deprecated. Use PlayDelayed instead!" with the source as context.

int32_t AudioSource_GetNumExtensionProperties(ScriptingObjectPtr self);
void AudioSource_INTERNAL_CALL_ReadExtensionName(ScriptingObjectPtr self, int32_t index, int32_t* name);
void AudioSource_INTERNAL_CALL_ReadExtensionPropertyName(ScriptingObjectPtr self, int32_t index, int32_t* name);
float AudioSource_ReadExtensionPropertyValue(ScriptingObjectPtr self, int32_t index);
void AudioSource_INTERNAL_CALL_ClearExtensionProperties(ScriptingObjectPtr self, int32_t* extensionName);
void AudioSource_set_volume(ScriptingObjectPtr self, float volume);
float AudioSource_get_time(ScriptingObjectPtr self);
void AudioSource_set_time(ScriptingObjectPtr self, float seconds);
void AudioSource_set_timeSamples(ScriptingObjectPtr self, int32_t samples);
ScriptingObjectRef AudioSource_get_clip(ScriptingObjectPtr self);
void AudioSource_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip);
void AudioSource_Play(ScriptingObjectPtr self, uint64_t delay);
void AudioSource_Stop(ScriptingObjectPtr self);
bool AudioSource_get_isPlaying(ScriptingObjectPtr self);
void AudioSource_set_loop(ScriptingObjectPtr self, bool loop);
void AudioSource_set_playOnAwake(ScriptingObjectPtr self, bool playOnAwake);
bool AudioSource_get_spatializeInternal(ScriptingObjectPtr self);
bool AudioSource_get_mute(ScriptingObjectPtr self);
void AudioSource_set_mute(ScriptingObjectPtr self, bool mute);
