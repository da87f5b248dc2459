#pragma once

#include <cstdint>
#include <vector>

#include "Modules/Audio/Sources/AudioSource.h"
#include "PlatformDependent/rUderaVazuda/Video/AVFoundationMediaLoader.h"
#include "Runtime/BaseClasses/PPtr.h"

class AudioSampleProvider;
class AudioSampleProviderChannel;

// The audio tracks of a playing video, as the playback object that owns the
// media loader keeps them: per track where its samples go (an audio source
// of the scene, script, or an output of its own), its sample provider once
// configured, and whether it is enabled. Main thread, except the enabled
// query and the buffer refresh, which the loader's audio taps call from the
// audio rendering thread (the records do not change while a clip plays).
class VideoAudioTrackList : public VideoPlaybackAudioTracks
{
public:
    struct Track
    {
        PPtr<AudioSource> targetAudioSource;
        bool routeToAudioSource = false;
        AudioSampleProviderChannel* output = nullptr;
        AudioSampleProvider* sampleProvider = nullptr;
        bool enabled = true;
        bool configured = false;
        bool samplesConsumedByScript = false;
    };

    VideoAudioTrackList() = default;
    // Lets every output and provider go.
    ~VideoAudioTrackList() override;
    VideoAudioTrackList(const VideoAudioTrackList&) = delete;
    VideoAudioTrackList& operator=(const VideoAudioTrackList&) = delete;

    // The tracks' settings before the clip opens; configuration state is kept.
    std::vector<Track>& Tracks() { return m_Tracks; }
    const std::vector<Track>& Tracks() const { return m_Tracks; }
    void Resize(size_t count) { m_Tracks.resize(count); }
    // Lets the outputs and providers go (a new clip).
    void Release();

    bool IsAudioTrackEnabled(uint16_t track) const override;
    // Script consumes the samples, or the target source is a live object.
    bool AudioTrackHasConsumer(uint16_t track) const override;
    // Makes the track's provider and its output: into the target source for
    // a routed track (an asset rather than a scene source logs "Invalid
    // AudioSource for VideoPlayback. Use an instance of an AudioSource in
    // the scene." and stays unconfigured), nothing for script, else an output
    // of its own. 0 channels or 0 Hz answer true doing nothing; a disabled
    // track false.
    bool ConfigureAudioTrack(uint16_t track, uint16_t channelCount, uint32_t sampleRate) override;
    uint32_t GetAudioTrackSampleProviderId(uint16_t track) const override;
    // Every provider drops what is queued so far.
    void RefreshAudioTrackBuffers() override;

private:
    std::vector<Track> m_Tracks;
};
