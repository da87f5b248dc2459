/*
 * Forwards the managed audio source's properties and playback calls to the audio call services,
 * and its extension property calls to the shared helpers for those. Each call resolves the managed
 * receiver to its native object, which raises an exception when that fails, so no service method
 * runs for an unresolved source. No playback state is kept here. Most methods are plain forwards;
 * assigning a clip and starting playback add steps of their own.
 */
#include "Modules/Audio/Public/AudioSource.bindings.h"

#include "Runtime/BaseClasses/Object.h"
#include "Modules/Audio/Public/AudioCallServices.h"
#include "Modules/Audio/Public/AudioExtensionProperties.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
Object* AudioSourceReceiver(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow(&self);
}
} // namespace

int32_t AudioSource_GetNumExtensionProperties(ScriptingObjectPtr self)
{
    return AudioExtensionPropertyCount(self);
}

void AudioSource_INTERNAL_CALL_ReadExtensionName(ScriptingObjectPtr self, int32_t index, int32_t* name)
{
    AudioExtensionReadName(self, index, name);
}

void AudioSource_INTERNAL_CALL_ReadExtensionPropertyName(ScriptingObjectPtr self, int32_t index, int32_t* name)
{
    AudioExtensionReadPropertyName(self, index, name);
}

float AudioSource_ReadExtensionPropertyValue(ScriptingObjectPtr self, int32_t index)
{
    return AudioExtensionReadPropertyValue(self, index);
}

void AudioSource_INTERNAL_CALL_ClearExtensionProperties(ScriptingObjectPtr self, int32_t* extensionName)
{
    AudioExtensionClearProperties(self, extensionName);
}

void AudioSource_set_volume(ScriptingObjectPtr self, float volume)
{
    GetAudioCallServices().SetVolume(AudioSourceReceiver(self), volume);
}

float AudioSource_get_time(ScriptingObjectPtr self)
{
    return GetAudioCallServices().Time(AudioSourceReceiver(self));
}

void AudioSource_set_time(ScriptingObjectPtr self, float seconds)
{
    GetAudioCallServices().SetTime(AudioSourceReceiver(self), seconds);
}

void AudioSource_set_timeSamples(ScriptingObjectPtr self, int32_t samples)
{
    GetAudioCallServices().SetTimeSamples(AudioSourceReceiver(self), samples);
}

ScriptingObjectRef AudioSource_get_clip(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(GetAudioCallServices().Clip(AudioSourceReceiver(self)));
}

// Assigning the clip that is already set returns early, so playback goes on undisturbed. A null
// clip is accepted and passed on as null.
void AudioSource_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    Object* source = AudioSourceReceiver(self);
    Object* newClip = clip != nullptr ? GetCachedNativePointer(clip) : nullptr;
    AudioCallServices& audio = GetAudioCallServices();
    if (audio.Clip(source) == newClip)
        return;
    // The main channel is stopped while the source still has its old clip, before the new one is
    // set.
    audio.StopMainChannel(source);
    audio.SetClip(source, newClip);
}

// The delay counts samples at a fixed 44100 per second, whatever the clip's own frequency, and
// reaches the service as negative seconds: 22050 becomes -0.5. A delay of 0 skips the warning and
// passes zero.
void AudioSource_Play(ScriptingObjectPtr self, uint64_t delay)
{
    Object* source = AudioSourceReceiver(self);
    // The warning carries the source's instance id, so the log entry can be matched to its object.
    if (delay != 0)
        EmitLog("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!", kLogModeScriptingWarning,
                __FILE__, __LINE__, source->GetInstanceID());
    GetAudioCallServices().Play(source, -(static_cast<double>(delay) / 44100.0));
}

void AudioSource_Stop(ScriptingObjectPtr self)
{
    GetAudioCallServices().Stop(AudioSourceReceiver(self));
}

bool AudioSource_get_isPlaying(ScriptingObjectPtr self)
{
    return GetAudioCallServices().IsPlaying(AudioSourceReceiver(self));
}

void AudioSource_set_loop(ScriptingObjectPtr self, bool loop)
{
    GetAudioCallServices().SetLoop(AudioSourceReceiver(self), loop);
}

void AudioSource_set_playOnAwake(ScriptingObjectPtr self, bool playOnAwake)
{
    GetAudioCallServices().SetPlayOnAwake(AudioSourceReceiver(self), playOnAwake);
}

bool AudioSource_get_spatializeInternal(ScriptingObjectPtr self)
{
    return GetAudioCallServices().Spatialize(AudioSourceReceiver(self));
}

bool AudioSource_get_mute(ScriptingObjectPtr self)
{
    return GetAudioCallServices().Mute(AudioSourceReceiver(self));
}

void AudioSource_set_mute(ScriptingObjectPtr self, bool mute)
{
    GetAudioCallServices().SetMute(AudioSourceReceiver(self), mute);
}
