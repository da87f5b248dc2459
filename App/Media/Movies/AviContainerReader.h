#pragma once

#include <cstdint>

#include "App/Media/Movies/AviLayout.h"
#include "App/Media/Movies/MovieTracks.h"

namespace MovieKit
{
// The header records an AVI file gave (each may be absent).
class AviFileHeaders final : public managed::Object
{
    MANAGED_CLASS(AviFileHeaders, managed::Object)

public:
    Ref<AviMainHeader> mainHeader;
    Ref<AviStreamHeader> videoStreamHeader;
    Ref<BitmapInfoHeader> videoFormat;
    Ref<AviStreamHeader> audioStreamHeader;
    Ref<WaveFormatEx> audioFormat;
    Ref<OdmlExtendedHeader> extendedHeader;
    Ref<ChunkIndex> videoIndex;
    Ref<ChunkIndex> audioIndex;
};

// Reads an AVI file through its OpenDML or legacy indexes: video frame by
// frame, audio as runs of sample frames. The video side and the audio side
// may run on two threads at once; each side on one thread at a time.
class AviContainerReader final : public ContainerReader
{
    MANAGED_CLASS(AviContainerReader, ContainerReader)

public:
    AviContainerReader() = default;

    void Init(managed::Stream* stream, MovieLoadOptions* options) override;
    void Shutdown(bool) override {}
    int32_t GetVideoPosition() override { return m_VideoPosition; }
    void SetVideoPosition(int32_t frame) override { m_VideoPosition = frame; }
    int32_t ReadVideoFrame(Ref<Array<uint8_t>>& buffer) override;
    int32_t GetAudioPosition() override { return m_AudioPosition; }
    void SetAudioPosition(int32_t sampleFrame) override { m_AudioPosition = sampleFrame; }
    int32_t ReadAudioSamples(Ref<Array<uint8_t>>& buffer, int32_t sampleFrames) override;

    AviFileHeaders* GetHeaders() const { return m_Headers.Get(); }

private:
    bool OnForm(RiffChunkParser* parser, uint32_t type, int32_t length);
    bool OnList(RiffChunkParser* parser, uint32_t type, int32_t length);
    void OnChunk(RiffChunkParser* parser, uint32_t id, int32_t size, int32_t paddedSize);
    Ref<ChunkIndex> ParseSuperIndex(int64_t dataOffset, int32_t size);
    void ParseStandardIndex(int64_t offset, ChunkIndex* index);
    Ref<ChunkIndex> ParseLegacyIndex(uint32_t chunkId);
    void CheckEntryInFile(const ChunkIndex* index, int64_t dataOffset, uint32_t size);
    void PrepareVideo();
    void PrepareAudio();

    Ref<AviFileHeaders> m_Headers;
    Ref<LockedBinaryReader> m_Reader;
    uint32_t m_CurrentStreamType = 0;
    int64_t m_MoviBase = -1;
    int64_t m_LegacyIndexOffset = -1;
    int32_t m_LegacyIndexSize = 0;
    int64_t m_FileLength = 0;
    Ref<Array<uint8_t>> m_VideoBuffer;
    Ref<Array<uint8_t>> m_AudioBuffer;
    Ref<Array<int64_t>> m_AudioStartOffsets;
    // Offsets of the standard index chunks read so far: each is read once.
    Ref<managed::Collections::Generic::List<int64_t>> m_StandardIndexOffsets;
    int32_t m_VideoPosition = 0;
    int32_t m_AudioPosition = 0;
};
} // namespace MovieKit
