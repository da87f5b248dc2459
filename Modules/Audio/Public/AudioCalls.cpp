/*
 * Answers the scripting layer's audio calls by forwarding them to the audio manager, clips,
 * sources and listeners. Calls about the system, the plug-ins and recording fetch the manager anew
 * each time; calls about an object first cast the generic pointer to the type they need. When the
 * manager is absent or the cast fails, queries return a neutral value and changes do nothing.
 * InstallAudioManagerCalls puts the one shared instance into the seam through which the bindings
 * reach it.
 */
#include "Modules/Audio/Public/AudioCalls.h"

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"

namespace
{
// The kind flags the managed ambisonic decoder query asks the manager for.
constexpr uint32_t kAmbisonicDecoderKindFlags = 4;

// Null covers two cases, no manager and a manager without a kit system, so callers need a single
// test.
audiokit::System* ManagerSystem()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

// The seam is handed this object's address, so it needs static storage rather than a local's
// lifetime.
AudioManagerCalls s_AudioManagerCalls;

// The cast gives null both for a null pointer and for an object of another type, which is why the
// methods below test only the result.
AudioSource* AsSource(Object* object)
{
    return dynamic_cast<AudioSource*>(object);
}

AudioClip* AsClip(Object* object)
{
    return dynamic_cast<AudioClip*>(object);
}
} // namespace

bool AudioManagerCalls::HasAudioSystem()
{
    return ManagerSystem() != nullptr;
}

// Without a manager the answer is false, so "not disabled" does not imply that audio exists;
// HasAudioSystem tells that.
bool AudioManagerCalls::IsAudioDisabled()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr && manager->IsAudioDisabled();
}

int32_t AudioManagerCalls::SpeakerMode()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetSpeakerModeSetting() : 0;
}

int32_t AudioManagerCalls::OutputSampleRate()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetOutputSampleRate() : 0;
}

int AudioManagerCalls::GetDSPBufferSize(uint32_t* bufferLength, int32_t* numBuffers)
{
    audiokit::System* system = ManagerSystem();
    // This 0 reads as success although neither output has been written, so callers should set both
    // values beforehand.
    if (system == nullptr)
        return 0;
    return system->GetDSPBufferSize(bufferLength, numBuffers);
}

// Needs no manager, so a result can be turned into text even when no audio system exists.
const char* AudioManagerCalls::ErrorText(int result)
{
    return KitErrorText(result);
}

core::string AudioManagerCalls::SpatializerPluginName()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetSpatializerName() : core::string();
}

core::string AudioManagerCalls::AmbisonicDecoderPluginName()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetAmbisonicDecoderName(kAmbisonicDecoderKindFlags) : core::string();
}

// The listener is cast to its concrete type before it is returned as an Object; null also stands
// for no manager or no active listener.
Object* AudioManagerCalls::ActiveListener()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? dynamic_cast<AudioListener*>(manager->GetActiveListener()) : nullptr;
}

float AudioManagerCalls::ClipLength(Object* clip)
{
    AudioClip* audioClip = AsClip(clip);
    return audioClip != nullptr ? audioClip->GetLengthSec() : 0.0f;
}

bool AudioManagerCalls::ClipIsReadyToPlay(Object* clip)
{
    AudioClip* audioClip = AsClip(clip);
    return audioClip != nullptr && audioClip->IsReadyToPlay();
}

bool AudioManagerCalls::ClipIsAmbisonic(Object* clip)
{
    AudioClip* audioClip = AsClip(clip);
    return audioClip != nullptr && audioClip->IsAmbisonic();
}

// Works without a manager. The clip has no sound set up by this call; CreateUserSound is the
// separate step that gives it a name, length and format.
Object* AudioManagerCalls::CreateClip()
{
    return CreateObjectFromCode<AudioClip>(kMemBaseObject);
}

void AudioManagerCalls::CreateUserSound(Object* clip, const core::string& name, int32_t lengthSamples, int16_t channels, int32_t frequency,
                                        bool stream)
{
    if (AudioClip* audioClip = AsClip(clip))
        audioClip->CreateUserSound(name, lengthSamples, channels, frequency, stream);
}

// Hands out the address of the component's own list, not a copy, so edits through it change the
// component and the pointer must not outlive it. An object that is neither a source nor a listener
// gives null.
dynamic_array<AudioCallServices::ExtensionProperty>* AudioManagerCalls::ExtensionProperties(Object* listenerOrSource)
{
    if (AudioSource* source = AsSource(listenerOrSource))
        return &source->GetExtensionProperties();
    if (AudioListener* listener = dynamic_cast<AudioListener*>(listenerOrSource))
        return &listener->GetExtensionProperties();
    return nullptr;
}

void AudioManagerCalls::SetVolume(Object* source, float volume)
{
    if (AudioSource* audioSource = AsSource(source))
        audioSource->SetVolume(volume);
}

float AudioManagerCalls::Time(Object* source)
{
    AudioSource* audioSource = AsSource(source);
    return audioSource != nullptr ? audioSource->GetSecPosition() : 0.0f;
}

void AudioManagerCalls::SetTime(Object* source, float seconds)
{
    if (AudioSource* audioSource = AsSource(source))
        audioSource->SetSecPosition(seconds);
}

void AudioManagerCalls::SetTimeSamples(Object* source, int32_t samples)
{
    // Negative positions become 0 before the conversion; cast directly, -1 would turn into
    // 4294967295.
    if (AudioSource* audioSource = AsSource(source))
        audioSource->SetSamplePosition(samples > 0 ? static_cast<uint32_t>(samples) : 0u);
}

Object* AudioManagerCalls::Clip(Object* source)
{
    AudioSource* audioSource = AsSource(source);
    return audioSource != nullptr ? audioSource->GetAudioClip() : nullptr;
}

void AudioManagerCalls::StopMainChannel(Object* source)
{
    // The argument decides whether one-shots stop too: false here spares them, while Stop below
    // passes true.
    if (AudioSource* audioSource = AsSource(source))
        audioSource->Stop(false);
}

void AudioManagerCalls::SetClip(Object* source, Object* clip)
{
    // A null clip, or an object that is not a clip, reaches the source as null, so this call also
    // serves to take the clip away.
    if (AudioSource* audioSource = AsSource(source))
        audioSource->SetAudioClip(AsClip(clip));
}

void AudioManagerCalls::Play(Object* source, double time)
{
    // The sign of the time carries meaning, so it is passed on without clamping.
    if (AudioSource* audioSource = AsSource(source))
        audioSource->Play(time);
}

void AudioManagerCalls::Stop(Object* source)
{
    if (AudioSource* audioSource = AsSource(source))
        audioSource->Stop(true);
}

bool AudioManagerCalls::IsPlaying(Object* source)
{
    AudioSource* audioSource = AsSource(source);
    return audioSource != nullptr && audioSource->IsPlaying();
}

void AudioManagerCalls::SetLoop(Object* source, bool loop)
{
    if (AudioSource* audioSource = AsSource(source))
        audioSource->SetLoop(loop);
}

void AudioManagerCalls::SetPlayOnAwake(Object* source, bool playOnAwake)
{
    if (AudioSource* audioSource = AsSource(source))
        audioSource->SetPlayOnAwake(playOnAwake);
}

bool AudioManagerCalls::Spatialize(Object* source)
{
    AudioSource* audioSource = AsSource(source);
    return audioSource != nullptr && audioSource->GetSpatialize();
}

bool AudioManagerCalls::Mute(Object* source)
{
    AudioSource* audioSource = AsSource(source);
    return audioSource != nullptr && audioSource->GetMute();
}

void AudioManagerCalls::SetMute(Object* source, bool mute)
{
    if (AudioSource* audioSource = AsSource(source))
        audioSource->SetMute(mute);
}

// Until this runs, the seam answers with the base class's defaults. The installed object holds no
// data members, so calls keep no state between them here.
void InstallAudioManagerCalls()
{
    Seam<AudioCallServices>::Install(&s_AudioManagerCalls);
}

bool AudioManagerCalls::FindRecordingDevice(const core::string& name, int32_t* deviceID)
{
    AudioManager* manager = GetAudioManager();
    // A missing manager is folded into -1, the index that means no such device. Index 0 is a valid
    // device and passes the test.
    const int32_t index = manager != nullptr ? manager->GetRecordDeviceIndex(name) : -1;
    // deviceID is left untouched on failure, so its value counts only when the result is true.
    if (index == -1)
        return false;
    *deviceID = index;
    return true;
}

int32_t AudioManagerCalls::StartRecording(int32_t deviceID, bool loop, int32_t lengthSeconds, int32_t frequency)
{
    AudioManager* manager = GetAudioManager();
    // 0 means no recording started, which includes having no manager.
    return manager != nullptr ? manager->StartMicrophone(deviceID, loop, lengthSeconds, frequency) : 0;
}

int32_t AudioManagerCalls::RecordPosition(int32_t deviceID)
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? static_cast<int32_t>(manager->GetRecordPosition(deviceID)) : 0;
}
