/*
 * Makes a sample provider audible by giving the kit a custom unit whose read callback pulls frames
 * from it. Create constructs the object, which takes its provider reference, and Init then builds
 * the unit, plays it and wraps the kit channel in a SoundChannel. Release stops playback but keeps
 * the object; Destroy also frees it. A set of living objects lets ReleaseAll reach them all.
 */
#include "Modules/Audio/Providers/AudioSampleProviderChannel.h"

#include <cstdio>
#include <new>
#include <set>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Manager/AudioKitCheck.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Providers/AudioSampleProvider.h"
#include "Runtime/Allocator/Memory.h"

namespace
{
constexpr const char* kProviderChannelPath = "./Modules/Audio/Public/AudioSampleProviderChannel";
constexpr audiokit::Result kKitInternalError = static_cast<audiokit::Result>(33);

// Filled by the constructor and emptied by the destructor. It has no lock, so creating, destroying
// and ReleaseAll must not overlap.
std::set<AudioSampleProviderChannel*>& LiveChannels()
{
    static std::set<AudioSampleProviderChannel*> live;
    return live;
}

// Reports a failure and carries on, which is why Init tests the returned pointers itself.
void Check(int result, int line, const char* text)
{
    if (result != 0)
        ReportKitError(kProviderChannelPath, line, text, result);
}
} // namespace

AudioSampleProviderChannel* AudioSampleProviderChannel::Create(uint32_t providerId)
{
    void* memory = VELTO_MALLOC(kMemAudio, sizeof(AudioSampleProviderChannel));
    auto* channel = new (memory) AudioSampleProviderChannel(providerId);
    if (!channel->Init())
    {
        Destroy(channel);
        return nullptr;
    }
    return channel;
}

void AudioSampleProviderChannel::Destroy(AudioSampleProviderChannel* channel)
{
    if (channel == nullptr)
        return;
    channel->~AudioSampleProviderChannel();
    VELTO_FREE(kMemAudio, channel);
}

void AudioSampleProviderChannel::ReleaseAll()
{
    // Release leaves the set unchanged, so the iteration stays valid; the objects still have to be
    // destroyed by their owners.
    for (AudioSampleProviderChannel* channel : LiveChannels())
        channel->Release();
}

AudioSampleProviderChannel::AudioSampleProviderChannel(uint32_t providerId)
{
    AudioSampleProvider::Acquire(providerId, m_SampleProvider);
    LiveChannels().insert(this);
}

AudioSampleProviderChannel::~AudioSampleProviderChannel()
{
    // The unit must go before the provider reference, because its callback reads through
    // m_SampleProvider.
    Release();
    LiveChannels().erase(this);
    if (m_SampleProvider != nullptr)
        m_SampleProvider->Release();
    m_SampleProvider = nullptr;
}

bool AudioSampleProviderChannel::Init()
{
    if (m_SampleProvider == nullptr)
        return false;
    // ReadCallback ignores how many frames were delivered, so the provider has to fill a short
    // block with silence.
    m_SampleProvider->SetPadding(true);
    AudioManager* manager = GetAudioManager();
    audiokit::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return false;
    audiokit::DSPDescription description{};
    std::snprintf(description.name, sizeof(description.name), "%s", "AudioSampleProviderChannel");
    description.channels = m_SampleProvider->GetChannelCount();
    description.read = &ReadCallback;
    description.userData = this;
    audiokit::DSP* customDsp = nullptr;
    Check(system->CreateDSP(&description, &customDsp), 131, "system->createDSP(&dspDesc, &customDsp)");
    if (customDsp == nullptr)
        return false;
    // The read finds the channel through the unit's user data.
    customDsp->SetUserData(this);
    m_Dsp = customDsp;
    audiokit::Channel* customChannel = nullptr;
    // Started paused so that mode and frequency are set before anything is heard; UpdatePauseState
    // below applies the unpaused state.
    Check(system->PlayDSP(-1, customDsp, true, &customChannel), 137, "system->playDSP(FMOD_CHANNEL_FREE, customDsp, true, &customChannel)");
    if (customChannel == nullptr)
    {
        m_Dsp->Release();
        m_Dsp = nullptr;
        return false;
    }
    Check(customChannel->SetMode(0x52), 145, "customChannel->setMode(mode)");
    Check(customChannel->SetFrequency(static_cast<float>(m_SampleProvider->GetSampleRate())), 146,
          "customChannel->setFrequency(m_SampleProvider->GetSampleRate())");
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        instance->SetFMODChannel(customChannel);
        instance->m_Paused = false;
        instance->UpdatePauseState();
    }
    return true;
}

// Stops the channel before releasing the unit it plays. Clearing both members lets the destructor
// call this again after ReleaseAll.
void AudioSampleProviderChannel::Release()
{
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        instance->Stop();
    m_Channel = SoundChannel();
    if (m_Dsp != nullptr)
    {
        Check(m_Dsp->Release(), 168, "m_Dsp->release()");
        m_Dsp = nullptr;
    }
}

audiokit::Result AudioSampleProviderChannel::ReadCallback(audiokit::DSPState* state, float*, float* output, uint32_t frames, int inChannels, int)
{
    void* data = nullptr;
    Check(state->instance->GetUserData(&data), 78, "dsp->getUserData((void**)&channel)");
    auto* channel = static_cast<AudioSampleProviderChannel*>(data);
    if (channel == nullptr || channel->m_SampleProvider == nullptr)
        return kKitInternalError;
    // The size is in floats: 1024 frames of 2 channels are 2048. A channel count of 0 or less
    // gives 0, and the provider then writes nothing.
    channel->m_SampleProvider->ConsumeSampleFrames(output, size_t(frames) * size_t(inChannels > 0 ? inChannels : 0));
    return audiokit::kOk;
}
