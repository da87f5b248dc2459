#include "Modules/Audio/Public/AudioCalls.h"

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"

namespace
{
// The kind flags the managed ambisonic decoder query asks the manager for.
constexpr uint32_t kAmbisonicDecoderKindFlags = 4;

audiokit::System* ManagerSystem()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

AudioManagerCalls s_AudioManagerCalls;
} // namespace

bool AudioManagerCalls::HasAudioSystem()
{
    return ManagerSystem() != nullptr;
}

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
    if (system == nullptr)
        return 0;
    return system->GetDSPBufferSize(bufferLength, numBuffers);
}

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

void InstallAudioManagerCalls()
{
    Seam<AudioCallServices>::Install(&s_AudioManagerCalls);
}
