/*
 * Forwards a managed clip's calls to its native clip. Calls on an existing object resolve the
 * receiver through ClipReceiver first and fall back to 0, false or no action when that gives null.
 * A script clip takes two steps: construction makes the native object and its wrapper, then the
 * init call gives it its format.
 */
#include "Modules/Audio/Clips/AudioClip.bindings.h"

#include "Modules/Audio/Clips/AudioClip.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// The receiver's native clip; null when it is another object.
AudioClip* ClipReceiver(ScriptingObjectPtr self)
{
    return dynamic_cast<AudioClip*>(ScriptingObjectToNativeOrThrow(&self));
}
} // namespace

float AudioClip_get_length(ScriptingObjectPtr self)
{
    AudioClip* clip = ClipReceiver(self);
    return clip != nullptr ? clip->GetLengthSec() : 0.0f;
}

bool AudioClip_get_isReadyToPlay(ScriptingObjectPtr self)
{
    // The clip answers false itself while audio is off.
    AudioClip* clip = ClipReceiver(self);
    return clip != nullptr && clip->IsReadyToPlay();
}

bool AudioClip_get_ambisonic(ScriptingObjectPtr self)
{
    AudioClip* clip = ClipReceiver(self);
    return clip != nullptr && clip->IsAmbisonic();
}

ScriptingObjectRef AudioClip_Construct_Internal()
{
    return GetOrCreateScriptingWrapper(CreateObjectFromCode<AudioClip>(kMemBaseObject));
}

void AudioClip_Init_Internal(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t lengthSamples, int32_t channels, int32_t frequency,
                             bool stream)
{
    // The result is dropped: with audio disabled CreateUserSound returns false, and the managed
    // caller sees an ordinary return.
    if (AudioClip* clip = ClipReceiver(self))
        clip->CreateUserSound(ScriptingStringToString(name), lengthSamples, static_cast<int16_t>(channels), frequency, stream);
}
