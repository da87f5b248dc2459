#pragma once

#include "Runtime/Export/AudioCallServices.h"

// What the internal calls of AudioSettings ask of the audio manager (slot
// 3): whether its kit system exists, the project's disabled flag, the
// "Default Speaker Mode" setting, the kit's output rate, buffer size and
// error texts, and the plug-in names. Clips, sources, listeners and
// recording devices are not built yet: those operations keep the seam's
// null default ("no audio system").
//
// Threads: main thread.
class AudioManagerCalls : public AudioCallServices
{
public:
    bool HasAudioSystem() override;
    bool IsAudioDisabled() override;
    int32_t SpeakerMode() override;
    int32_t OutputSampleRate() override;
    int GetDSPBufferSize(uint32_t* bufferLength, int32_t* numBuffers) override;
    const char* ErrorText(int result) override;
    core::string SpatializerPluginName() override;
    core::string AmbisonicDecoderPluginName() override;
};

// Installs the audio manager's calls in the internal calls' audio seam (the
// module's FillSeam).
void InstallAudioManagerCalls();
