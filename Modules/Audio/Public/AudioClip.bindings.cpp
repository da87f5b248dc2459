/*
 * Turns managed AudioClip calls into calls on the audio seam, resolving the managed self to its
 * native object first. A clip made by script takes two steps: construction wraps a new native
 * clip, then initialisation gives it a sound.
 */
#include "Modules/Audio/Public/AudioClip.bindings.h"

#include "Modules/Audio/Public/AudioCallServices.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

float AudioClip_get_length(ScriptingObjectPtr self)
{
    return GetAudioCallServices().ClipLength(ScriptingObjectToNativeOrThrow(&self));
}

bool AudioClip_get_isReadyToPlay(ScriptingObjectPtr self)
{
    // Resolved before the disabled check, so an invalid self is still reported when audio is off.
    Object* clip = ScriptingObjectToNativeOrThrow(&self);
    AudioCallServices& audio = GetAudioCallServices();
    return !audio.IsAudioDisabled() && audio.ClipIsReadyToPlay(clip);
}

bool AudioClip_get_ambisonic(ScriptingObjectPtr self)
{
    return GetAudioCallServices().ClipIsAmbisonic(ScriptingObjectToNativeOrThrow(&self));
}

ScriptingObjectRef AudioClip_Construct_Internal()
{
    return GetOrCreateScriptingWrapper(GetAudioCallServices().CreateClip());
}

void AudioClip_Init_Internal(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t lengthSamples, int32_t channels, int32_t frequency,
                             bool stream)
{
    Object* clip = ScriptingObjectToNativeOrThrow(&self);
    // The channel count is narrowed to 16 bits: 2 stays 2, but 65537 would arrive as 1.
    GetAudioCallServices().CreateUserSound(clip, ScriptingStringToString(name), lengthSamples, static_cast<int16_t>(channels), frequency,
                                           stream);
}
