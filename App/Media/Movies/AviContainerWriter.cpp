/*
 * Writes an AVI file with OpenDML indexes to a stream whose position can be moved. Init writes the
 * headers with provisional counts and leaves a movi list open, then frames and audio are appended
 * to it as chunks while their offsets collect in one in-memory index per stream. When the list
 * grows past the size limit, those indexes are flushed to the file and a further RIFF segment is
 * opened. Finish puts the final counts into the headers, flushes what remains in the indexes and
 * closes the segment. The stream's current position is the append point, so code that seeks back
 * to patch a field has to return to the end before more is written.
 */
#include "App/Media/Movies/AviContainerWriter.h"

#include <cmath>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"

namespace MovieKit
{
using managed::kFieldPrivate;

// Declares the abstract base to the managed type system. The strings are the names used there and
// differ from the C++ member names.
void ContainerWriter::Describe(managed::ClassBuilder<ContainerWriter>& d)
{
    d.Name(kNamespace, "ContainerWriter", kAppAssemblyFileName).Flags(managed::kTypeAbstract);
    d.Field("stream", &ContainerWriter::m_Stream, managed::kFieldFamily);
    d.Field("videoTrack", &ContainerWriter::m_VideoTrack, managed::kFieldFamily);
    d.Field("audioTrack", &ContainerWriter::m_AudioTrack, managed::kFieldFamily);
    d.Property<&ContainerWriter::GetVideoTrack>("VideoTrack");
    d.Property<&ContainerWriter::GetAudioTrack>("AudioTrack");
    d.Property<&ContainerWriter::HasAudio>("HasAudio");
    constexpr uint32_t kVirtual = managed::kMethodPublic | managed::kMethodVirtual;
    d.Method<&ContainerWriter::Init>("Init", kVirtual).Params({"stream", "videoTrack", "audioTrack"});
    d.Method<&ContainerWriter::Finish>("Finish", kVirtual | managed::kMethodAbstract);
    d.Method<&ContainerWriter::WriteVideoFrame>("WriteVideoFrame", kVirtual | managed::kMethodAbstract).Params({"data", "size"});
    d.Method<&ContainerWriter::DuplicateVideoFrame>("DuplicateVideoFrame", kVirtual | managed::kMethodAbstract).Params({"frame"});
    d.Method<&ContainerWriter::WriteAudioSamples>("WriteAudioSamples", kVirtual | managed::kMethodAbstract).Params({"data", "size"});
}
MANAGED_CLASS_DEFINE(ContainerWriter)

void ContainerWriter::Init(managed::Stream* stream, VideoTrackInfo* video, AudioTrackInfo* audio)
{
    // Stores the arguments unchecked, so a derived Init has to validate them before calling this.
    m_Stream = stream;
    m_VideoTrack = video;
    m_AudioTrack = audio;
}

void AviContainerWriter::Describe(managed::ClassBuilder<AviContainerWriter>& d)
{
    d.Name(kNamespace, "AviContainerWriter", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Field("maxSuperIndexEntries", &AviContainerWriter::m_MaxSuperIndexEntries, kFieldPrivate);
    d.Field("maxSegmentBytes", &AviContainerWriter::m_MaxSegmentBytes, kFieldPrivate);
    d.Field("riff", &AviContainerWriter::m_Riff, kFieldPrivate);
    d.Field("videoIndex", &AviContainerWriter::m_VideoIndex, kFieldPrivate);
    d.Field("videoSuperIndexEntriesUsed", &AviContainerWriter::m_VideoSuperIndexEntriesUsed, kFieldPrivate);
    d.Field("audioIndex", &AviContainerWriter::m_AudioIndex, kFieldPrivate);
    d.Field("audioSuperIndexEntriesUsed", &AviContainerWriter::m_AudioSuperIndexEntriesUsed, kFieldPrivate);
    d.Field("inExtendedSegment", &AviContainerWriter::m_InExtendedSegment, kFieldPrivate);
    d.Field("framesInFirstSegment", &AviContainerWriter::m_FramesInFirstSegment, kFieldPrivate);
    d.Field("totalVideoFrames", &AviContainerWriter::m_TotalVideoFrames, kFieldPrivate);
    d.Field("totalAudioSampleFrames", &AviContainerWriter::m_TotalAudioSampleFrames, kFieldPrivate);
    d.Field("moviBase", &AviContainerWriter::m_MoviBase, kFieldPrivate);
    d.Field("mainHeaderOffset", &AviContainerWriter::m_MainHeaderOffset, kFieldPrivate);
    d.Field("videoStreamHeaderOffset", &AviContainerWriter::m_VideoStreamHeaderOffset, kFieldPrivate);
    d.Field("videoSuperIndexOffset", &AviContainerWriter::m_VideoSuperIndexOffset, kFieldPrivate);
    d.Field("audioStreamHeaderOffset", &AviContainerWriter::m_AudioStreamHeaderOffset, kFieldPrivate);
    d.Field("audioSuperIndexOffset", &AviContainerWriter::m_AudioSuperIndexOffset, kFieldPrivate);
    d.Field("extendedHeaderOffset", &AviContainerWriter::m_ExtendedHeaderOffset, kFieldPrivate);
}
MANAGED_CLASS_DEFINE(AviContainerWriter)

AviContainerWriter::AviContainerWriter(int32_t maxSuperIndexEntries, int32_t maxSegmentBytes)
    : m_MaxSuperIndexEntries(maxSuperIndexEntries), m_MaxSegmentBytes(maxSegmentBytes)
{
}

void AviContainerWriter::Seek(int64_t position)
{
    m_Stream->Seek(position, managed::SeekOrigin::Begin);
}

// Writes the first 20 bytes of a strh body, the part that video and audio share. The caller must
// go on with scale, rate, start and length, which puts the length at byte 32, where Finish patches
// it.
void AviContainerWriter::WriteStreamHeaderStart(uint32_t type, uint32_t handler)
{
    managed::BinaryWriter* w = m_Riff->Writer();
    w->Write(type);
    w->Write(handler);
    w->Write(uint32_t(0));
    w->Write(uint16_t(0));
    w->Write(uint16_t(0));
    w->Write(uint32_t(0));
}

// Writes an empty super index at its full size, because the headers can't grow once media data
// follows them. WriteStandardIndex later fills in the used count at byte 4 and the entries from
// byte 24 on.
void AviContainerWriter::WriteSuperIndex(uint32_t chunkId)
{
    managed::BinaryWriter* w = m_Riff->Writer();
    // Entry size in 32-bit units: 4 units make the 16 bytes that WriteStandardIndex steps by.
    w->Write(uint16_t(4));
    w->Write(uint8_t(0));
    w->Write(uint8_t(0));
    w->Write(uint32_t(0));
    w->Write(chunkId);
    // The 12 extra bytes are the reserved fields between the chunk id and the first entry.
    Ref<Array<uint8_t>> zeros = managed::NewArray<uint8_t>(12 + kSuperIndexEntryBytes * m_MaxSuperIndexEntries);
    w->Write(zeros.Get());
}

void AviContainerWriter::Init(managed::Stream* stream, VideoTrackInfo* video, AudioTrackInfo* audio)
{
    if (stream == nullptr)
        managed::RaiseArgumentNullException("stream");
    if (video == nullptr)
        managed::RaiseArgumentNullException("videoTrack");
    // The headers divide by both; refuse before anything is written.
    if (!std::isfinite(video->frameRate) || video->frameRate <= 0)
        RaiseKitArgumentError(Messages::kBadFrameRate, static_cast<double>(video->frameRate));
    // WriteAudioSamples also divides by bytesPerSampleFrame, and the bits per sample below are
    // divided by channels.
    if (audio != nullptr && (audio->channels <= 0 || audio->bytesPerSampleFrame <= 0))
        RaiseKitArgumentError(Messages::kBadAudioTrack, audio->channels, audio->bytesPerSampleFrame);
    ContainerWriter::Init(stream, video, audio);
    m_VideoSuperIndexEntriesUsed = m_AudioSuperIndexEntriesUsed = 0;
    m_FramesInFirstSegment = m_TotalVideoFrames = m_TotalAudioSampleFrames = 0;
    m_InExtendedSegment = false;
    m_Riff = managed::New<RiffChunkWriter>(stream);
    managed::BinaryWriter* w = m_Riff->Writer();
    // Called right after BeginChunk, this gives the absolute offset of the chunk's first body
    // byte, which the later patches add their field offsets to.
    auto here = [&] { return static_cast<int32_t>(stream->GetPosition()); };

    m_Riff->BeginRiff(kFourCC_AVI);
    m_Riff->BeginListOf(kFourCC_hdrl);
    m_Riff->BeginChunk(kFourCC_avih);
    m_MainHeaderOffset = here();
    w->Write(MicrosecondsPerFrame(video->frameRate));
    w->Write(uint32_t(0));
    w->Write(uint32_t(0));
    w->Write(uint32_t(kMainHeaderFlags));
    // A provisional count from the track. Finish overwrites it, at byte 16 of this header, with
    // the frames of the first segment.
    w->Write(video->frameCount);
    w->Write(uint32_t(0));
    w->Write(uint32_t(audio ? 2 : 1));
    w->Write(uint32_t(0));
    w->Write(video->width);
    w->Write(video->height);
    w->Write(uint64_t(0));
    w->Write(uint64_t(0));
    m_Riff->End();

    m_Riff->BeginListOf(kFourCC_strl);
    m_Riff->BeginChunk(kFourCC_strh);
    m_VideoStreamHeaderOffset = here();
    WriteStreamHeaderStart(kFourCC_vids, video->codec);
    // AVI stores the rate as a fraction, with rate divided by scale giving frames per second.
    FrameRateRatio ratio = FrameRateToRatio(video->frameRate);
    w->Write(ratio.scale);
    w->Write(ratio.rate);
    w->Write(uint32_t(0));
    w->Write(video->frameCount);
    w->Write(uint32_t(0));
    // A quality of -1 asks for the codec's default.
    w->Write(int32_t(-1));
    w->Write(uint32_t(0));
    w->Write(int16_t(0));
    w->Write(int16_t(0));
    w->Write(static_cast<int16_t>(video->width));
    w->Write(static_cast<int16_t>(video->height));
    m_Riff->End();
    m_Riff->BeginChunk(kFourCC_strf);
    w->Write(uint32_t(kBitmapInfoHeaderBytes));
    w->Write(video->width);
    w->Write(video->height);
    w->Write(uint16_t(1));
    w->Write(static_cast<uint16_t>(video->bitsPerPixel));
    w->Write(video->codec);
    // Size of one uncompressed image in bytes: 640 x 480 at 24 bits gives 921600.
    w->Write(video->width * video->height * video->bitsPerPixel / 8);
    for (int i = 0; i < 4; ++i)
        w->Write(uint32_t(0));
    m_Riff->End();
    m_Riff->BeginChunk(kFourCC_indx);
    m_VideoSuperIndexOffset = here();
    WriteSuperIndex(kFourCC_00dc);
    m_Riff->End();
    m_Riff->End();
    m_VideoIndex = managed::New<ChunkIndex>(kFourCC_00dc);

    if (audio != nullptr)
    {
        m_Riff->BeginListOf(kFourCC_strl);
        m_Riff->BeginChunk(kFourCC_strh);
        m_AudioStreamHeaderOffset = here();
        WriteStreamHeaderStart(kFourCC_auds, audio->codec);
        // With a scale of 1 and the sample rate as rate, one unit of stream time is one sample
        // frame, so the stream length is counted in sample frames too.
        w->Write(uint32_t(1));
        w->Write(audio->sampleRate);
        w->Write(uint32_t(0));
        w->Write(audio->sampleFrameCount);
        w->Write(uint32_t(0));
        w->Write(int32_t(-1));
        w->Write(audio->bytesPerSampleFrame);
        w->Write(uint64_t(0));
        m_Riff->End();
        m_Riff->BeginChunk(kFourCC_strf);
        w->Write(static_cast<uint16_t>(audio->formatTag));
        w->Write(static_cast<uint16_t>(audio->channels));
        w->Write(audio->sampleRate);
        w->Write(audio->sampleRate * audio->bytesPerSampleFrame);
        w->Write(static_cast<uint16_t>(audio->bytesPerSampleFrame));
        // Bits per single sample: 4 bytes per sample frame over 2 channels gives 16.
        w->Write(static_cast<uint16_t>(audio->bytesPerSampleFrame * 8 / audio->channels));
        w->Write(uint16_t(0));
        m_Riff->End();
        m_Riff->BeginChunk(kFourCC_indx);
        m_AudioSuperIndexOffset = here();
        WriteSuperIndex(kFourCC_01wb);
        m_Riff->End();
        m_Riff->End();
        m_AudioIndex = managed::New<ChunkIndex>(kFourCC_01wb);
    }

    m_Riff->BeginListOf(kFourCC_odml);
    m_Riff->BeginChunk(kFourCC_dmlh);
    m_ExtendedHeaderOffset = here();
    // Also provisional: Finish replaces it with the total over all segments.
    w->Write(video->frameCount);
    m_Riff->End();
    m_Riff->End();
    m_Riff->End();

    // This list and the RIFF around it stay open on return, so media chunks land inside them.
    // StartNewSegment or Finish closes both.
    m_Riff->BeginListOf(kFourCC_movi);
    // Standard index entries are stored relative to this position, which keeps them within 32 bits
    // in a large file.
    m_MoviBase = stream->GetPosition();
}

void AviContainerWriter::StartNewSegmentIfFull()
{
    // The test runs before a chunk is written and ignores that chunk's size, so a segment can
    // exceed the limit by its last chunk and its indexes.
    if (m_Riff->CurrentElementBytes() > m_MaxSegmentBytes)
        StartNewSegment();
}

void AviContainerWriter::StartNewSegment()
{
    // The indexes must be flushed before the list is closed and m_MoviBase changes, since their
    // offsets are relative to the old base. A stream without entries in this segment uses up no
    // super index slot.
    if (m_VideoIndex->entries->GetCount() > 0)
        WriteStandardIndex(m_VideoIndex.Get(), m_VideoSuperIndexOffset, m_VideoSuperIndexEntriesUsed);
    if (m_AudioIndex && m_AudioIndex->entries->GetCount() > 0)
        WriteStandardIndex(m_AudioIndex.Get(), m_AudioSuperIndexOffset, m_AudioSuperIndexEntriesUsed);
    m_Riff->End();
    m_Riff->End();
    m_Riff->BeginRiff(kFourCC_AVIX);
    m_Riff->BeginListOf(kFourCC_movi);
    m_MoviBase = m_Stream->GetPosition();
    // From here on m_FramesInFirstSegment stands still and only the total grows.
    m_InExtendedSegment = true;
}

// Appends one chunk and records it in the index. A negative size means the whole array. Returns
// the number of bytes used, which WriteAudioSamples turns into sample frames.
int32_t AviContainerWriter::AppendMediaChunk(ChunkIndex* index, const Array<uint8_t>* data, int32_t size)
{
    if (data == nullptr)
        managed::RaiseArgumentNullException("data");
    StartNewSegmentIfFull();
    if (size < 0)
        size = data->GetLength();
    // Taken after the segment check, which may move the position. The 8 bytes skipped are the
    // chunk's id and size, so the entry points at the data itself.
    int64_t dataOffset = m_Stream->GetPosition() + 8;
    m_Riff->WriteChunk(index->chunkId, data, size);
    index->entries->Add(ChunkIndexEntry{dataOffset, static_cast<uint32_t>(size), false});
    return size;
}

void AviContainerWriter::WriteVideoFrame(const Array<uint8_t>* data, int32_t size)
{
    if (!m_Riff)
        managed::RaiseInvalidOperationException(Messages::kWriterNotStarted);
    AppendMediaChunk(m_VideoIndex.Get(), data, size);
    ++m_TotalVideoFrames;
    if (!m_InExtendedSegment)
        ++m_FramesInFirstSegment;
}

void AviContainerWriter::WriteAudioSamples(const Array<uint8_t>* data, int32_t size)
{
    if (!m_AudioIndex)
        managed::RaiseInvalidOperationException(Messages::kNoAudioTrack);
    // Whole sample frames only: 4096 bytes at 4 bytes per sample frame add 1024.
    m_TotalAudioSampleFrames += AppendMediaChunk(m_AudioIndex.Get(), data, size) / m_AudioTrack->bytesPerSampleFrame;
}

// Repeats a frame by adding a second index entry for the same data, without writing any media
// bytes. This works only while the frame's entry is still in memory; otherwise it returns false
// and changes nothing.
bool AviContainerWriter::DuplicateVideoFrame(int32_t frame)
{
    if (frame < 0 || !m_VideoIndex)
        return false;
    // Frame numbers count from the start of the file, entries from the last flush. With 100
    // flushed and 5 in memory, frames 100 to 104 can be repeated, while 99 and 105 are refused.
    int32_t inSegment = frame - m_VideoIndex->flushedCount;
    if (inSegment < 0 || inSegment >= m_VideoIndex->entries->GetCount())
        return false;
    m_VideoIndex->entries->Add(m_VideoIndex->entries->GetItem(inSegment));
    ++m_TotalVideoFrames;
    if (!m_InExtendedSegment)
        ++m_FramesInFirstSegment;
    return true;
}

// Flushes one stream's entries as a standard index chunk at the append point and links it from
// that stream's super index. entriesUsed is the stream's own counter, updated in place.
void AviContainerWriter::WriteStandardIndex(ChunkIndex* index, int32_t indxOffset, int32_t& entriesUsed)
{
    int64_t q = m_Stream->GetPosition();
    // Each flush takes one slot, so the reserved slots limit how many segments a stream can span.
    // With 2 slots, the third flush raises before anything is written.
    if (entriesUsed + 1 > m_MaxSuperIndexEntries)
        RaiseMovieFormatError(Messages::kSuperIndexFull, FourCCText(index->chunkId).text, m_MaxSuperIndexEntries);
    ++entriesUsed;
    int32_t count = index->entries->GetCount();
    managed::BinaryWriter* w = m_Riff->Writer();
    Seek(indxOffset + 4);
    w->Write(entriesUsed);
    // The counter is already incremented, so the first entry lands at 16 + 8 = 24 bytes, just past
    // the super index's fixed fields.
    Seek(int64_t(indxOffset) + 16 * int64_t(entriesUsed) + 8);
    w->Write(static_cast<uint64_t>(q));
    // Full chunk size: 8 bytes of chunk header, 24 of fixed fields and 8 per entry, so 3 entries
    // give 56.
    w->Write(uint32_t(32 + 8 * count));
    w->Write(uint32_t(count));
    // Back to the append point, where the super index entry just written says the chunk begins.
    Seek(q);
    // The low half of the media chunk's id, its stream number, becomes the high half of the index
    // chunk's id.
    m_Riff->BeginChunk(kStandardIndexPrefix | (index->chunkId & 0xFFFF) << 16);
    w->Write(uint16_t(2));
    w->Write(uint8_t(0));
    w->Write(uint8_t(1));
    w->Write(uint32_t(count));
    w->Write(index->chunkId);
    w->Write(static_cast<uint64_t>(m_MoviBase));
    w->Write(uint32_t(0));
    for (const ChunkIndexEntry& entry : *index->entries)
    {
        int64_t d = entry.dataOffset - m_MoviBase;
        if (d >= 0x80000000ll)
            RaiseMovieFormatError(Messages::kChunkTooFarFromBase, static_cast<long long>(d));
        w->Write(static_cast<uint32_t>(d));
        // Bit 31 of the size marks a frame that is not a key frame. Keeping it clear lists every
        // chunk as a key frame.
        w->Write(entry.size & 0x7FFFFFFFu);
    }
    m_Riff->End();
    // Keeps file-wide frame numbers valid for DuplicateVideoFrame once the list is emptied for the
    // next segment.
    index->flushedCount += count;
    index->entries->Clear();
}

// Must be called last: until then the headers hold provisional counts and the current segment has
// no index.
void AviContainerWriter::Finish()
{
    if (!m_Riff)
        managed::RaiseInvalidOperationException(Messages::kWriterNotStarted);
    managed::BinaryWriter* w = m_Riff->Writer();
    int64_t p = m_Stream->GetPosition();
    Seek(m_MainHeaderOffset + 16);
    // The main header counts the first segment only, while the stream and extended headers below
    // get the total.
    w->Write(m_FramesInFirstSegment);
    Seek(m_VideoStreamHeaderOffset + 32);
    w->Write(m_TotalVideoFrames);
    Seek(m_ExtendedHeaderOffset);
    w->Write(m_TotalVideoFrames);
    if (m_AudioTrack)
    {
        Seek(m_AudioStreamHeaderOffset + 32);
        w->Write(m_TotalAudioSampleFrames);
    }
    // The remaining indexes are appended, so the position has to return to the end first. They
    // also have to be written before the movi list and the RIFF are closed.
    Seek(p);
    if (m_VideoIndex->entries->GetCount() > 0)
        WriteStandardIndex(m_VideoIndex.Get(), m_VideoSuperIndexOffset, m_VideoSuperIndexEntriesUsed);
    if (m_AudioIndex && m_AudioIndex->entries->GetCount() > 0)
        WriteStandardIndex(m_AudioIndex.Get(), m_AudioSuperIndexOffset, m_AudioSuperIndexEntriesUsed);
    m_Riff->End();
    m_Riff->End();
    m_Riff->Close();
}

// Registers both classes with the image, the abstract base ahead of the class derived from it.
void RegisterWriterClasses(managed::Image& image)
{
    image.Register<ContainerWriter>();
    image.Register<AviContainerWriter>();
}
} // namespace MovieKit
