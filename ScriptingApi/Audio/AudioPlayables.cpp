/*
 * Describes the three audio playable structs to the managed runtime: the managed name, the one
 * handle field and the public methods of each. Each Describe is paired with a
 * MANAGED_CLASS_DEFINE, and the module's registration function lists the same structs.
 */
#include "ScriptingApi/Audio/AudioPlayables.h"

#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Audio/AudioModule.h"

namespace VeltoEngine::Audio
{
void AudioClipPlayable::Describe(managed::ClassBuilder<AudioClipPlayable>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.Audio", "AudioClipPlayable", kAudioModuleAssembly);
    // The field is public in C++ but described as private, so managed code is offered GetHandle as
    // the way to it.
    d.Field("m_Handle", &AudioClipPlayable::m_Handle, kFieldPrivate);
    d.Method<&AudioClipPlayable::GetHandle>("GetHandle", kMethodPublic);
    d.Method<&AudioClipPlayable::Equals>("Equals", kMethodPublic).Params({"other"});
}
MANAGED_CLASS_DEFINE(AudioClipPlayable)

void AudioMixerPlayable::Describe(managed::ClassBuilder<AudioMixerPlayable>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.Audio", "AudioMixerPlayable", kAudioModuleAssembly);
    d.Field("m_Handle", &AudioMixerPlayable::m_Handle, kFieldPrivate);
    d.Method<&AudioMixerPlayable::GetHandle>("GetHandle", kMethodPublic);
    d.Method<&AudioMixerPlayable::Equals>("Equals", kMethodPublic).Params({"other"});
}
MANAGED_CLASS_DEFINE(AudioMixerPlayable)

void AudioPlayableOutput::Describe(managed::ClassBuilder<AudioPlayableOutput>& d)
{
    using namespace managed;
    // The output has no Equals to describe, unlike the two playables above.
    d.Name("VeltoEngine.Audio", "AudioPlayableOutput", kAudioModuleAssembly);
    d.Field("m_Handle", &AudioPlayableOutput::m_Handle, kFieldPrivate);
    d.Method<&AudioPlayableOutput::GetHandle>("GetHandle", kMethodPublic);
}
MANAGED_CLASS_DEFINE(AudioPlayableOutput)
} // namespace VeltoEngine::Audio
