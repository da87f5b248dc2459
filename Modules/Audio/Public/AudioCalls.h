#pragma once

#include "Modules/Audio/Public/AudioCallServices.h"

// What the internal calls ask of the audio module: of the audio manager
// (slot 3) whether its kit system exists, the project's disabled flag, the
// "Default Speaker Mode" setting, the kit's output rate, buffer size and
// error texts, the plug-in names and the active listener; the clips' length,
// readiness and ambisonic flag and new clips; the sources' playback and
// settings; the extension properties of sources and listeners; clips fed by
// scripts; the recording devices; the sample providers' managed objects.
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
    Object* ActiveListener() override;

    float ClipLength(Object* clip) override;
    bool ClipIsReadyToPlay(Object* clip) override;
    bool ClipIsAmbisonic(Object* clip) override;
    Object* CreateClip() override;
    void CreateUserSound(Object* clip, const core::string& name, int32_t lengthSamples, int16_t channels, int32_t frequency,
                         bool stream) override;
    dynamic_array<ExtensionProperty>* ExtensionProperties(Object* listenerOrSource) override;

    void SetVolume(Object* source, float volume) override;
    float Time(Object* source) override;
    void SetTime(Object* source, float seconds) override;
    void SetTimeSamples(Object* source, int32_t samples) override;
    Object* Clip(Object* source) override;
    void StopMainChannel(Object* source) override;
    void SetClip(Object* source, Object* clip) override;
    void Play(Object* source, double time) override;
    void Stop(Object* source) override;
    bool IsPlaying(Object* source) override;
    void SetLoop(Object* source, bool loop) override;
    void SetPlayOnAwake(Object* source, bool playOnAwake) override;
    bool Spatialize(Object* source) override;
    bool Mute(Object* source) override;
    void SetMute(Object* source, bool mute) override;

    bool FindRecordingDevice(const core::string& name, int32_t* deviceID) override;
    int32_t StartRecording(int32_t deviceID, bool loop, int32_t lengthSeconds, int32_t frequency) override;
    int32_t RecordPosition(int32_t deviceID) override;

    void SetSampleProviderScriptingObject(uint32_t providerId, ScriptingObjectPtr object) override;
};

// Installs the audio manager's calls in the internal calls' audio seam (the
// module's FillSeam).
void InstallAudioManagerCalls();
