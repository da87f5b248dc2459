#pragma once

#include <cstdint>

#include "App/Media/Movies/MovieTracks.h"
#include "Host/ManagedRuntime/ClassLibrary/Diagnostics.h"
#include "Runtime/Utilities/Seam.h"

namespace MovieKit
{
namespace delegate_tags
{
struct PcmReaderCallbackTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d) { d.Name(kNamespace, "PcmReaderCallback", kAppAssemblyFileName); }
};
struct PcmSetPositionCallbackTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d)
    {
        d.Name(kNamespace, "PcmSetPositionCallback", kAppAssemblyFileName);
    }
};
} // namespace delegate_tags

// A script-fed clip asks for interleaved samples to fill the array.
using PcmReaderCallback = managed::DelegateOf<delegate_tags::PcmReaderCallbackTag, void(Array<float>*)>;
// A script-fed clip moves its read position to a sample frame.
using PcmSetPositionCallback = managed::DelegateOf<delegate_tags::PcmSetPositionCallbackTag, void(int32_t)>;

// What the kit needs of the engine's script-fed audio clips. The default is
// the managed audio module's AudioClip (a user clip whose reads and seeks
// call the kit's callbacks); tests put doubles in.
class ScriptAudioClips
{
public:
    virtual ~ScriptAudioClips() = default;
    // A clip of lengthSamples sample frames that pulls its samples through
    // read (all at once when not streamed, else while playing). A null name
    // raises the argument-null error; length, channels or frequency of 0 or
    // less the argument error.
    virtual Ref<managed::Object> CreateClip(String* name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream,
                                            PcmReaderCallback* read, PcmSetPositionCallback* setPosition) = 0;
    virtual bool IsAlive(managed::Object* clip) = 0;
    virtual void DestroyWithoutDelay(managed::Object* clip) = 0;
};

// The installed clips (the engine's when none); null installs the default.
VELTO_SEAM_DEFAULT(ScriptAudioClips, GetScriptAudioClips, "(tests)")

// Hands the engine clip's reads and seeks to the kit's callbacks (the
// engine's callback types are the audio module's own).
class PcmCallbackRelay final : public managed::Object
{
    MANAGED_CLASS(PcmCallbackRelay, managed::Object)

public:
    void Read(Array<float>* data);
    void SetPosition(int32_t position);

    Ref<PcmReaderCallback> read;
    Ref<PcmSetPositionCallback> setPosition;
};

// Decodes a container's audio into the samples of an engine audio clip.
class AudioTrackDecoder : public managed::Object
{
    MANAGED_CLASS(AudioTrackDecoder, managed::Object)

public:
    // The decoder for a track: codec 1 a PcmTrackDecoder; others MovieFormatError.
    static Ref<AudioTrackDecoder> CreateFor(AudioTrackInfo* track);

    virtual void Init(Ref<managed::Object>& clip, ContainerReader* reader, MovieLoadOptions* options) = 0;
    virtual void Shutdown() = 0;
    virtual int32_t GetPosition() = 0;
    virtual void SetPosition(int32_t sampleFrame) = 0;
    virtual void DecodeNext(Array<float>* destination, int32_t sampleFrames) = 0;
    virtual float TotalDecodeTime() = 0;
};

// PCM (8 or 16 bits), A-law and mu-law samples to floats in [-1, 1).
class PcmTrackDecoder final : public AudioTrackDecoder
{
    MANAGED_CLASS(PcmTrackDecoder, AudioTrackDecoder)

public:
    // The name every movie clip gets.
    static constexpr const char* kClipName = "MovieAudio";

    PcmTrackDecoder() = default;
    // Refuses a null track, a format tag other than 1, 6 or 7, and samples
    // other than 1 or 2 bytes (the argument error naming the bits).
    explicit PcmTrackDecoder(AudioTrackInfo* track);

    void Init(Ref<managed::Object>& clip, ContainerReader* reader, MovieLoadOptions* options) override;
    void Shutdown() override;
    int32_t GetPosition() override;
    void SetPosition(int32_t sampleFrame) override;
    void DecodeNext(Array<float>* destination, int32_t sampleFrames) override;
    float TotalDecodeTime() override { return m_TotalDecodeTime; }

    void OnAudioRead(Array<float>* data);
    void OnAudioSetPosition(int32_t sampleFrame) { SetPosition(sampleFrame); }

    // The G.711 expansions of every code, divided by 32,768.
    static const float* ALawTable();
    static const float* MuLawTable();

private:
    void Decode(const uint8_t* bytes, int32_t frames, float* destination) const;

    Ref<AudioTrackInfo> m_Track;
    Ref<ContainerReader> m_Reader;
    Ref<managed::Object> m_AudioClip;
    float m_TotalDecodeTime = 0;
    Ref<managed::Stopwatch> m_Stopwatch;
};

void RegisterAudioDecoderClasses(managed::Image& image);
} // namespace MovieKit
