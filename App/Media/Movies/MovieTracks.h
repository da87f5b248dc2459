#pragma once

#include <cstdint>

#include "App/Media/Movies/Riff.h"

namespace MovieKit
{
// A movie's video track.
class VideoTrackInfo final : public managed::Object
{
    MANAGED_CLASS(VideoTrackInfo, managed::Object)

public:
    VideoTrackInfo() = default;
    // A copy of every field (null: the argument error).
    explicit VideoTrackInfo(const VideoTrackInfo* other);
    float LengthSeconds() const { return static_cast<float>(frameCount) / frameRate; }

    uint32_t codec = 0;
    int32_t bitsPerPixel = 0;
    int32_t frameCount = 1;
    int32_t width = 1;
    int32_t height = 1;
    float frameRate = 30.0f;
    // Sum of all frame sizes, filled by readers.
    int64_t totalBytes = 0;
};

// A movie's audio track.
class AudioTrackInfo final : public managed::Object
{
    MANAGED_CLASS(AudioTrackInfo, managed::Object)

public:
    AudioTrackInfo() = default;
    explicit AudioTrackInfo(const AudioTrackInfo* other);
    float LengthSeconds() const { return static_cast<float>(sampleFrameCount) / static_cast<float>(sampleRate); }

    // 1: uncompressed samples.
    uint32_t codec = 0;
    // 1 PCM, 6 A-law, 7 mu-law.
    int32_t formatTag = 0;
    int32_t sampleFrameCount = 0;
    int32_t bytesPerSampleFrame = 0;
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int64_t totalBytes = 0;
};

class ContainerReader;

// The caller's choices for opening a movie.
class MovieLoadOptions final : public managed::Object
{
    MANAGED_CLASS(MovieLoadOptions, managed::Object)

public:
    static Ref<MovieLoadOptions> CreateDefault() { return managed::New<MovieLoadOptions>(); }

    // Shown by the demo panel; no loading step reads it.
    bool firstFlag = false;
    // The audio clip is made fully decoded instead of streamed.
    bool preloadAudio = false;
    bool atlas = false;
    bool skipVideo = false;
    bool skipAudio = false;
    Ref<AudioTrackInfo> presetAudioTrack;
    Ref<VideoTrackInfo> presetVideoTrack;
    float connectTimeout = 10.0f;
    Ref<ContainerReader> presetReader;
};

// What every container reader of the kit offers. The arrays a read hands
// out belong to the reader and are overwritten by its next read of the same
// kind; only the returned count is valid.
class ContainerReader : public managed::Object
{
    MANAGED_CLASS(ContainerReader, managed::Object)

public:
    // By the stream's signature: 'RIFF' or 'RIFX' an AviContainerReader, FF D8
    // with a last FF D9 a JpegSequenceReader; fewer than 4 bytes or anything
    // else MovieFormatError. The reader is not initialised.
    static Ref<ContainerReader> ForStream(managed::Stream* stream);

    Ref<VideoTrackInfo> GetVideoTrack() const { return m_VideoTrack; }
    void SetVideoTrack(VideoTrackInfo* track) { m_VideoTrack = track; }
    Ref<AudioTrackInfo> GetAudioTrack() const { return m_AudioTrack; }
    void SetAudioTrack(AudioTrackInfo* track) { m_AudioTrack = track; }
    bool HasVideo() const { return static_cast<bool>(m_VideoTrack); }
    bool HasAudio() const { return static_cast<bool>(m_AudioTrack); }

    virtual void Init(managed::Stream* stream, MovieLoadOptions* options) = 0;
    virtual void Shutdown(bool force) = 0;
    virtual int32_t GetVideoPosition() = 0;
    virtual void SetVideoPosition(int32_t frame) = 0;
    // The frame's byte count at the position (0 when there is none).
    virtual int32_t ReadVideoFrame(Ref<Array<uint8_t>>& buffer) = 0;
    virtual int32_t GetAudioPosition() = 0;
    virtual void SetAudioPosition(int32_t sampleFrame) = 0;
    // The number of sample frames read, interleaved by channel as stored.
    virtual int32_t ReadAudioSamples(Ref<Array<uint8_t>>& buffer, int32_t sampleFrames) = 0;

protected:
    Ref<VideoTrackInfo> m_VideoTrack;
    Ref<AudioTrackInfo> m_AudioTrack;
};

void RegisterMovieTrackClasses(managed::Image& image);
} // namespace MovieKit
