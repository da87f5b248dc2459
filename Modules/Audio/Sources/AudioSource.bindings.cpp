/*
 * Connects the script-side audio source calls to the native component. Each call first resolves
 * the receiver, which raises for null, and then narrows it to a source; the extension-property
 * calls leave both steps to the shared functions. Most calls only forward, while the clip setter,
 * Play and the sample setter also adapt their arguments.
 */
#include "Modules/Audio/Sources/AudioSource.bindings.h"

#include "Runtime/BaseClasses/Object.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Sources/AudioExtensionProperties.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// The receiver's native object (raising for null) and the source it is, if
// it is one: every call on another object answers 0 and changes nothing.
Object* AudioSourceReceiver(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow(&self);
}

AudioSource* AsSource(Object* object)
{
    return dynamic_cast<AudioSource*>(object);
}

AudioSource* SourceReceiver(ScriptingObjectPtr self)
{
    return AsSource(AudioSourceReceiver(self));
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
    if (AudioSource* source = SourceReceiver(self))
        source->SetVolume(volume);
}

float AudioSource_get_time(ScriptingObjectPtr self)
{
    AudioSource* source = SourceReceiver(self);
    return source != nullptr ? source->GetSecPosition() : 0.0f;
}

void AudioSource_set_time(ScriptingObjectPtr self, float seconds)
{
    if (AudioSource* source = SourceReceiver(self))
        source->SetSecPosition(seconds);
}

void AudioSource_set_timeSamples(ScriptingObjectPtr self, int32_t samples)
{
    // Negative positions become 0 before the cast; otherwise -5 would turn into 4294967291.
    if (AudioSource* source = SourceReceiver(self))
        source->SetSamplePosition(samples > 0 ? static_cast<uint32_t>(samples) : 0u);
}

ScriptingObjectRef AudioSource_get_clip(ScriptingObjectPtr self)
{
    AudioSource* source = SourceReceiver(self);
    return GetOrCreateScriptingWrapper(source != nullptr ? source->GetAudioClip() : nullptr);
}

void AudioSource_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    AudioSource* source = SourceReceiver(self);
    // A null script clip is a valid request for no clip: it is compared and set as null, so
    // clearing a source that has none returns early.
    Object* newClip = clip != nullptr ? GetCachedNativePointer(clip) : nullptr;
    if (source == nullptr || source->GetAudioClip() == newClip)
        return;
    // The main channel stops (one-shots keep playing), then the clip changes.
    source->Stop(false);
    // An object that is not a clip casts to null here, which leaves the source without a clip.
    source->SetAudioClip(dynamic_cast<AudioClip*>(newClip));
}

// The delay is converted at a fixed 44100 samples per second, whatever the clip's own rate: 22050
// becomes -0.5, half a second from now. A delay of 0 becomes -0.0, which compares equal to 0 and
// so still means a start at the next manager update.
void AudioSource_Play(ScriptingObjectPtr self, uint64_t delay)
{
    // The receiver is kept as a plain object because the warning needs its instance ID even when
    // it is not a source. A null receiver has raised by then, so the dereference below is covered.
    Object* receiver = AudioSourceReceiver(self);
    if (delay != 0)
        EmitLog("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!", kLogModeScriptingWarning,
                __FILE__, __LINE__, receiver->GetInstanceID());
    // A negative time plays after minus that many seconds.
    if (AudioSource* source = AsSource(receiver))
        source->Play(-(static_cast<double>(delay) / 44100.0));
}

void AudioSource_Stop(ScriptingObjectPtr self)
{
    // The source and its one-shots.
    if (AudioSource* source = SourceReceiver(self))
        source->Stop(true);
}

bool AudioSource_get_isPlaying(ScriptingObjectPtr self)
{
    AudioSource* source = SourceReceiver(self);
    return source != nullptr && source->IsPlaying();
}

void AudioSource_set_loop(ScriptingObjectPtr self, bool loop)
{
    if (AudioSource* source = SourceReceiver(self))
        source->SetLoop(loop);
}

void AudioSource_set_playOnAwake(ScriptingObjectPtr self, bool playOnAwake)
{
    // Only stores the flag; this call neither starts nor stops playback.
    if (AudioSource* source = SourceReceiver(self))
        source->SetPlayOnAwake(playOnAwake);
}

bool AudioSource_get_spatializeInternal(ScriptingObjectPtr self)
{
    AudioSource* source = SourceReceiver(self);
    return source != nullptr && source->GetSpatialize();
}

bool AudioSource_get_mute(ScriptingObjectPtr self)
{
    AudioSource* source = SourceReceiver(self);
    return source != nullptr && source->GetMute();
}

void AudioSource_set_mute(ScriptingObjectPtr self, bool mute)
{
    // SetMute stores the flag and nothing more, so this call itself pushes nothing to a channel.
    if (AudioSource* source = SourceReceiver(self))
        source->SetMute(mute);
}
