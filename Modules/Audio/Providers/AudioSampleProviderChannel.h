#pragma once

#include <cstdint>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Sound/SoundChannel.h"

class AudioSampleProvider;

// Makes a sample provider audible: a kit unit named
// "AudioSampleProviderChannel" that pulls the provider's frames, played on
// a free kit channel at the provider's rate and wrapped in a SoundChannel
// that a source can route, pause and mute. Reads past the queued frames are
// silence.
//
// Threads: main thread, except the unit's read (the kit's mixer thread),
// which touches only the provider's consumer side.
class AudioSampleProviderChannel
{
public:
    // A playing channel of the provider, or null (no provider of that id,
    // or the kit refused the unit or the channel).
    static AudioSampleProviderChannel* Create(uint32_t providerId);
    static void Destroy(AudioSampleProviderChannel* channel);
    // Every live provider channel lets its unit and channel go (the kit
    // closes).
    static void ReleaseAll();

    explicit AudioSampleProviderChannel(uint32_t providerId);
    ~AudioSampleProviderChannel();
    AudioSampleProviderChannel(const AudioSampleProviderChannel&) = delete;
    AudioSampleProviderChannel& operator=(const AudioSampleProviderChannel&) = delete;

    bool Init();
    void Release();

    const SoundChannel& GetChannel() const { return m_Channel; }
    audiokit::DSP* GetDSP() const { return m_Dsp; }
    AudioSampleProvider* GetProvider() const { return m_SampleProvider; }

private:
    static audiokit::Result ReadCallback(audiokit::DSPState* state, float* input, float* output, uint32_t frames, int inChannels, int outChannels);

    audiokit::DSP* m_Dsp = nullptr;
    SoundChannel m_Channel;
    AudioSampleProvider* m_SampleProvider = nullptr;
};
