#pragma once

#include <cstdint>

#include "App/Media/Movies/MovieTracks.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"

namespace MovieKit
{
// A file of JPEG images one after another: indexed once by their start
// (FF D8) and end (FF D9) markers, then served by index. Video only.
class JpegSequenceReader final : public ContainerReader
{
    MANAGED_CLASS(JpegSequenceReader, ContainerReader)

public:
    // The scan's block size.
    static constexpr int32_t kScanBlockSize = 8096;

    JpegSequenceReader();

    // Skip-video options leave the reader empty; a null stream is the
    // argument error. An end marker with no start marker before it is
    // ignored; an image cut off before its end marker is not counted.
    void Init(managed::Stream* stream, MovieLoadOptions* options) override;
    void Shutdown(bool) override {}
    int32_t GetVideoPosition() override { return m_VideoPosition; }
    void SetVideoPosition(int32_t frame) override { m_VideoPosition = frame; }
    // Image p into the start of the image buffer (the out array); 0 with the
    // position unchanged outside the images.
    int32_t ReadVideoFrame(Ref<Array<uint8_t>>& buffer) override;
    int32_t GetAudioPosition() override;
    void SetAudioPosition(int32_t sampleFrame) override;
    int32_t ReadAudioSamples(Ref<Array<uint8_t>>& buffer, int32_t sampleFrames) override;

    int32_t ImageCount() const { return m_ImageSizes ? m_ImageSizes->GetCount() : 0; }
    int64_t ImageStart(int32_t index) const { return m_ImageStarts->GetItem(index); }
    int32_t ImageSize(int32_t index) const { return m_ImageSizes->GetItem(index); }

private:
    Ref<LockedBinaryReader> m_Reader;
    Ref<managed::Collections::Generic::List<int64_t>> m_ImageStarts;
    Ref<managed::Collections::Generic::List<int32_t>> m_ImageSizes;
    Ref<Array<uint8_t>> m_ImageBuffer;
    int32_t m_VideoPosition = 0;
};

// Headerless PCM whose format the caller gives as the options' preset audio
// track. Audio only; no factory makes it: callers pass it as the options'
// preset reader.
class RawPcmReader final : public ContainerReader
{
    MANAGED_CLASS(RawPcmReader, ContainerReader)

public:
    RawPcmReader() = default;

    // A null stream, null options, no preset audio track or one with no bytes
    // per sample frame is the argument error.
    void Init(managed::Stream* stream, MovieLoadOptions* options) override;
    void Shutdown(bool) override {}
    int32_t GetVideoPosition() override;
    void SetVideoPosition(int32_t frame) override;
    int32_t ReadVideoFrame(Ref<Array<uint8_t>>& buffer) override;
    int32_t GetAudioPosition() override { return m_AudioPosition; }
    void SetAudioPosition(int32_t sampleFrame) override { m_AudioPosition = sampleFrame; }
    // At most the sample frames that remain; the buffer is kept and grown,
    // never shrunk.
    int32_t ReadAudioSamples(Ref<Array<uint8_t>>& buffer, int32_t sampleFrames) override;

private:
    Ref<LockedBinaryReader> m_Reader;
    Ref<Array<uint8_t>> m_SampleBuffer;
    int32_t m_AudioPosition = 0;
};

void RegisterSequenceReaderClasses(managed::Image& image);
} // namespace MovieKit
