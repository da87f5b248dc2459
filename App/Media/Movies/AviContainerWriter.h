#pragma once

#include <cstdint>

#include "App/Media/Movies/AviLayout.h"
#include "App/Media/Movies/MovieTracks.h"

namespace MovieKit
{
// What every movie writer of the kit offers.
class ContainerWriter : public managed::Object
{
    MANAGED_CLASS(ContainerWriter, managed::Object)

public:
    Ref<VideoTrackInfo> GetVideoTrack() const { return m_VideoTrack; }
    Ref<AudioTrackInfo> GetAudioTrack() const { return m_AudioTrack; }
    bool HasAudio() const { return static_cast<bool>(m_AudioTrack); }

    // Keeps the stream and the tracks.
    virtual void Init(managed::Stream* stream, VideoTrackInfo* video, AudioTrackInfo* audio);
    virtual void Finish() = 0;
    virtual void WriteVideoFrame(const Array<uint8_t>* data, int32_t size) = 0;
    virtual bool DuplicateVideoFrame(int32_t frame) = 0;
    virtual void WriteAudioSamples(const Array<uint8_t>* data, int32_t size) = 0;

protected:
    Ref<managed::Stream> m_Stream;
    Ref<VideoTrackInfo> m_VideoTrack;
    Ref<AudioTrackInfo> m_AudioTrack;
};

// Writes the AVI layout: header lists with placeholders, media chunks as
// they come, an OpenDML standard index at the end of every segment, 'AVIX'
// segments past the segment size, and the totals patched by Finish.
class AviContainerWriter final : public ContainerWriter
{
    MANAGED_CLASS(AviContainerWriter, ContainerWriter)

public:
    AviContainerWriter() = default;
    AviContainerWriter(int32_t maxSuperIndexEntries, int32_t maxSegmentBytes);

    // A missing stream or video track, a frame rate that is not a positive
    // finite number, or audio with no channels or no bytes per sample frame:
    // the argument error, nothing written.
    void Init(managed::Stream* stream, VideoTrackInfo* video, AudioTrackInfo* audio) override;
    void Finish() override;
    void WriteVideoFrame(const Array<uint8_t>* data, int32_t size) override;
    // Indexes a frame of the current segment again; false for any other.
    bool DuplicateVideoFrame(int32_t frame) override;
    void WriteAudioSamples(const Array<uint8_t>* data, int32_t size) override;

private:
    void StartNewSegmentIfFull();
    // Appends one media chunk and indexes it; the size written.
    int32_t AppendMediaChunk(ChunkIndex* index, const Array<uint8_t>* data, int32_t size);
    void StartNewSegment();
    void WriteStandardIndex(ChunkIndex* index, int32_t indxOffset, int32_t& entriesUsed);
    void WriteStreamHeaderStart(uint32_t type, uint32_t handler);
    void WriteSuperIndex(uint32_t chunkId);
    void Seek(int64_t position);

    int32_t m_MaxSuperIndexEntries = 32;
    int32_t m_MaxSegmentBytes = 2000000000;
    Ref<RiffChunkWriter> m_Riff;
    Ref<ChunkIndex> m_VideoIndex;
    int32_t m_VideoSuperIndexEntriesUsed = 0;
    Ref<ChunkIndex> m_AudioIndex;
    int32_t m_AudioSuperIndexEntriesUsed = 0;
    bool m_InExtendedSegment = false;
    int32_t m_FramesInFirstSegment = 0;
    int32_t m_TotalVideoFrames = 0;
    int32_t m_TotalAudioSampleFrames = 0;
    int64_t m_MoviBase = 0;
    int32_t m_MainHeaderOffset = 0;
    int32_t m_VideoStreamHeaderOffset = 0;
    int32_t m_VideoSuperIndexOffset = 0;
    int32_t m_AudioStreamHeaderOffset = 0;
    int32_t m_AudioSuperIndexOffset = 0;
    int32_t m_ExtendedHeaderOffset = 0;
};

void RegisterWriterClasses(managed::Image& image);
} // namespace MovieKit
