/*
 * Opens an AVI file and serves its video frames and audio samples by position. Init walks the RIFF
 * structure once; OnForm, OnList and OnChunk collect headers and indexes into m_Headers, from
 * which Init then builds the track descriptions. Each track needs an index of its chunks, taken
 * from an OpenDML indx chunk or else from the legacy idx1 chunk. Index entries are checked against
 * the file length while parsing, and the reads later rely on that. ReadVideoFrame takes one entry
 * per frame, while ReadAudioSamples treats the audio entries as one continuous run of bytes. Init
 * must finish before either read is used.
 */
#include "App/Media/Movies/AviContainerReader.h"

#include <algorithm>

#include "Host/ManagedRuntime/Describe.h"

namespace MovieKit
{
using managed::kFieldPrivate;
using managed::kFieldPublic;
using EntryList = managed::Collections::Generic::List<ChunkIndexEntry>;

// Holds what the chunk walk found. A member left null means that its chunk did not occur, and Init
// decides whether that is an error or calls for a fallback.
void AviFileHeaders::Describe(managed::ClassBuilder<AviFileHeaders>& d)
{
    d.Name(kNamespace, "AviFileHeaders", kAppAssemblyFileName);
    d.Field("mainHeader", &AviFileHeaders::mainHeader, kFieldPublic);
    d.Field("videoStreamHeader", &AviFileHeaders::videoStreamHeader, kFieldPublic);
    d.Field("videoFormat", &AviFileHeaders::videoFormat, kFieldPublic);
    d.Field("audioStreamHeader", &AviFileHeaders::audioStreamHeader, kFieldPublic);
    d.Field("audioFormat", &AviFileHeaders::audioFormat, kFieldPublic);
    d.Field("extendedHeader", &AviFileHeaders::extendedHeader, kFieldPublic);
    d.Field("videoIndex", &AviFileHeaders::videoIndex, kFieldPublic);
    d.Field("audioIndex", &AviFileHeaders::audioIndex, kFieldPublic);
}
MANAGED_CLASS_DEFINE(AviFileHeaders)

void AviContainerReader::Describe(managed::ClassBuilder<AviContainerReader>& d)
{
    d.Name(kNamespace, "AviContainerReader", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Field("headers", &AviContainerReader::m_Headers, kFieldPrivate);
    d.Field("reader", &AviContainerReader::m_Reader, kFieldPrivate);
    d.Field("currentStreamType", &AviContainerReader::m_CurrentStreamType, kFieldPrivate);
    d.Field("moviBase", &AviContainerReader::m_MoviBase, kFieldPrivate);
    d.Field("legacyIndexOffset", &AviContainerReader::m_LegacyIndexOffset, kFieldPrivate);
    d.Field("legacyIndexSize", &AviContainerReader::m_LegacyIndexSize, kFieldPrivate);
    d.Field("fileLength", &AviContainerReader::m_FileLength, kFieldPrivate);
    d.Field("videoBuffer", &AviContainerReader::m_VideoBuffer, kFieldPrivate);
    d.Field("audioBuffer", &AviContainerReader::m_AudioBuffer, kFieldPrivate);
    d.Field("audioStartOffsets", &AviContainerReader::m_AudioStartOffsets, kFieldPrivate);
    d.Field("standardIndexOffsets", &AviContainerReader::m_StandardIndexOffsets, kFieldPrivate);
    d.Field("videoPosition", &AviContainerReader::m_VideoPosition, kFieldPrivate);
    d.Field("audioPosition", &AviContainerReader::m_AudioPosition, kFieldPrivate);
    d.Method<&AviContainerReader::OnForm>("OnForm").Params({"parser", "type", "length"});
    d.Method<&AviContainerReader::OnList>("OnList").Params({"parser", "type", "length"});
    d.Method<&AviContainerReader::OnChunk>("OnChunk").Params({"parser", "fourCC", "size", "paddedSize"});
}
MANAGED_CLASS_DEFINE(AviContainerReader)

void AviContainerReader::Init(managed::Stream* stream, MovieLoadOptions*)
{
    if (stream == nullptr)
        managed::RaiseArgumentNullException("stream");
    m_Reader = managed::New<LockedBinaryReader>(stream);
    m_FileLength = m_Reader->GetLength();
    Ref<RiffChunkParser> parser = managed::New<RiffChunkParser>(m_Reader.Get());
    m_Headers = managed::New<AviFileHeaders>();
    m_StandardIndexOffsets = managed::New<managed::Collections::Generic::List<int64_t>>();
    // Below 0 means not found yet: OnList takes the first movi list while the base is negative,
    // and ParseLegacyIndex gives up while the idx1 offset is.
    m_MoviBase = -1;
    m_LegacyIndexOffset = -1;
    // Matches neither audio nor video, so a strf chunk that comes before any strh is ignored.
    m_CurrentStreamType = 0;

    Ref<RiffChunkHandler> onChunk = RiffChunkHandler::Create(this, &AviContainerReader::OnChunk);
    Ref<RiffListHandler> onList = RiffListHandler::Create(this, &AviContainerReader::OnList);
    Ref<RiffFormHandler> onForm = RiffFormHandler::Create(this, &AviContainerReader::OnForm);
    // The loop body is empty because the three handlers do the work. Tracks are built after the
    // walk, since idx1 normally follows the movie data and headers may come in separate lists.
    while (parser->ReadNext(onChunk.Get(), onList.Get(), onForm.Get()))
    {
    }

    m_VideoTrack = nullptr;
    m_AudioTrack = nullptr;
    if (AviStreamHeader* header = m_Headers->videoStreamHeader.Get())
    {
        if (!m_Headers->mainHeader)
            RaiseMovieFormatError(Messages::kMissingChunk, "video", "avih");
        if (!m_Headers->videoFormat)
            RaiseMovieFormatError(Messages::kMissingChunk, "video", "strf");
        Ref<VideoTrackInfo> video = managed::New<VideoTrackInfo>();
        video->codec = header->handler;
        video->bitsPerPixel = m_Headers->videoFormat->bitCount;
        // In OpenDML files the avih count covers just the first RIFF part, so the dmlh total wins
        // when there is one.
        uint32_t frames = m_Headers->extendedHeader ? m_Headers->extendedHeader->totalFrames : m_Headers->mainHeader->totalFrames;
        // The file stores an unsigned count; the cap keeps a value above INT32_MAX from turning
        // negative in the cast.
        video->frameCount = static_cast<int32_t>(std::min<uint32_t>(frames, INT32_MAX));
        video->width = static_cast<int32_t>(m_Headers->mainHeader->width);
        video->height = static_cast<int32_t>(m_Headers->mainHeader->height);
        // AVI keeps the rate as a fraction: 30000 over 1001 gives about 29.97 frames a second.
        video->frameRate = static_cast<float>(header->rate) / static_cast<float>(header->scale);
        m_VideoTrack = video;
    }
    if (AviStreamHeader* header = m_Headers->audioStreamHeader.Get())
    {
        if (!m_Headers->audioFormat)
            RaiseMovieFormatError(Messages::kMissingChunk, "audio", "strf");
        Ref<AudioTrackInfo> audio = managed::New<AudioTrackInfo>();
        audio->codec = header->handler;
        audio->formatTag = m_Headers->audioFormat->formatTag;
        // For an audio stream the header's length counts blocks of sampleSize bytes, which serve
        // here as sample frames.
        audio->sampleFrameCount = static_cast<int32_t>(header->length);
        audio->bytesPerSampleFrame = static_cast<int32_t>(header->sampleSize);
        audio->channels = m_Headers->audioFormat->channels;
        audio->sampleRate = static_cast<int32_t>(m_Headers->audioFormat->samplesPerSec);
        m_AudioTrack = audio;
    }
    if (m_VideoTrack)
    {
        // An index already set by an indx chunk is kept. The legacy parse returns null just when
        // the file has no idx1, so the error below means neither kind exists; an idx1 without
        // matching entries gives an empty index and no error.
        if (!m_Headers->videoIndex)
            m_Headers->videoIndex = ParseLegacyIndex(kFourCC_00dc);
        if (!m_Headers->videoIndex)
            RaiseMovieFormatError(Messages::kMissingIndex, "video", "video");
        PrepareVideo();
    }
    if (m_AudioTrack)
    {
        if (!m_Headers->audioIndex)
            m_Headers->audioIndex = ParseLegacyIndex(kFourCC_01wb);
        if (!m_Headers->audioIndex)
            RaiseMovieFormatError(Messages::kMissingIndex, "audio", "audio");
        PrepareAudio();
    }
    // ReadVideoFrame uses the frame number as an index into the entries, so the count may not
    // exceed them: a header that claims 300 frames over 298 entries is cut to 298.
    if (m_VideoTrack && m_VideoTrack->frameCount > m_Headers->videoIndex->entries->GetCount())
        m_VideoTrack->frameCount = m_Headers->videoIndex->entries->GetCount();
    m_VideoPosition = 0;
    m_AudioPosition = 0;
}

bool AviContainerReader::OnForm(RiffChunkParser*, uint32_t type, int32_t)
{
    // AVI is the first RIFF form of a file and AVIX the form of the later parts of a large one.
    // Any other form ends the load with an error.
    if (type != kFourCC_AVI && type != kFourCC_AVIX)
        RaiseMovieFormatError(Messages::kWrongForm, FourCCText(type).text);
    return true;
}

bool AviContainerReader::OnList(RiffChunkParser* parser, uint32_t type, int32_t)
{
    // These lists contain the header chunks OnChunk needs, so the parser is told to go into them.
    // The movi list is merely noted and then skipped, which spares a walk over every frame's
    // chunk.
    if (type == kFourCC_hdrl || type == kFourCC_strl || type == kFourCC_odml)
        return true;
    // Later movi lists must not move the base, because idx1 offsets refer to the first one. The
    // added 4 makes base plus offset land on a chunk's data and not on its 8-byte header.
    if (type == kFourCC_movi && m_MoviBase < 0)
        m_MoviBase = parser->GetPosition() + 4;
    return false;
}

void AviContainerReader::OnChunk(RiffChunkParser* parser, uint32_t id, int32_t size, int32_t)
{
    int64_t at = parser->GetPosition();
    if (id == kFourCC_idx1)
    {
        // Recorded and not parsed here: Init reads it once the walk is over, and then just for a
        // track without an indx index.
        m_LegacyIndexOffset = at;
        m_LegacyIndexSize = size;
    }
    else if (id == kFourCC_avih)
        m_Headers->mainHeader = AviMainHeader::Read(m_Reader.Get(), at, size);
    else if (id == kFourCC_dmlh)
        m_Headers->extendedHeader = OdmlExtendedHeader::Read(m_Reader.Get(), at, size);
    else if (id == kFourCC_strh)
    {
        Ref<AviStreamHeader> header = AviStreamHeader::Read(m_Reader.Get(), at, size);
        // A strf chunk does not say which kind of stream it describes, so the type of the strh
        // before it is remembered. Streams of other types also set it, which keeps their strf from
        // being taken for audio or video.
        m_CurrentStreamType = header->type;
        if (header->type == kFourCC_auds)
            m_Headers->audioStreamHeader = header;
        else if (header->type == kFourCC_vids)
            m_Headers->videoStreamHeader = header;
    }
    else if (id == kFourCC_strf)
    {
        if (m_CurrentStreamType == kFourCC_auds)
            m_Headers->audioFormat = WaveFormatEx::Read(m_Reader.Get(), at, size);
        else if (m_CurrentStreamType == kFourCC_vids)
            m_Headers->videoFormat = BitmapInfoHeader::Read(m_Reader.Get(), at, size);
    }
    else if (id == kFourCC_indx)
    {
        Ref<ChunkIndex> index = ParseSuperIndex(at, size);
        // Video chunks may be marked 00db (uncompressed) or 00dc (compressed), and either mark
        // makes this the video index. An index for another stream is parsed but then dropped.
        if (index->chunkId == kFourCC_00db || index->chunkId == kFourCC_00dc)
            m_Headers->videoIndex = index;
        else if (index->chunkId == kFourCC_01wb)
            m_Headers->audioIndex = index;
    }
}

// Builds one flat entry list from an indx chunk, which is either a list of pointers to standard
// indexes (type 0) or a standard index itself (type 1). Entries are appended in the order of the
// pointers, and that order becomes the playing order.
Ref<ChunkIndex> AviContainerReader::ParseSuperIndex(int64_t dataOffset, int32_t size)
{
    int64_t position = dataOffset;
    // The entry width and the subtype are read just to move the position on to the fields after
    // them.
    m_Reader->ReadUInt16(position);
    m_Reader->ReadByte(position);
    uint8_t indexType = m_Reader->ReadByte(position);
    uint32_t entriesInUse = m_Reader->ReadUInt32(position);
    uint32_t chunkId = m_Reader->ReadUInt32(position);
    Ref<ChunkIndex> index = managed::New<ChunkIndex>(chunkId);
    // ParseStandardIndex expects the offset of the chunk header, and the header's 8 bytes lie
    // directly before the data.
    if (indexType == 1)
        ParseStandardIndex(dataOffset - 8, index.Get());
    else if (indexType == 0)
    {
        // The entries must lie inside the chunk: a few hostile bytes must not
        // make the walk read or reserve without bound.
        int64_t fits = size < kSuperIndexHeaderBytes ? 0 : (int64_t(size) - kSuperIndexHeaderBytes) / kSuperIndexEntryBytes;
        if (entriesInUse > fits)
            RaiseMovieFormatError(Messages::kSuperIndexTooLong, FourCCText(chunkId).text, entriesInUse, size, static_cast<long long>(fits));
        position = dataOffset + kSuperIndexHeaderBytes;
        for (uint32_t i = 0; i < entriesInUse; ++i)
        {
            int64_t offset = m_Reader->ReadInt64(position);
            // The size and duration of the pointed-to index are skipped; ParseStandardIndex reads
            // the size from that chunk itself. An offset of 0 marks an unused slot.
            m_Reader->ReadInt32(position);
            m_Reader->ReadInt32(position);
            if (offset != 0)
                ParseStandardIndex(offset, index.Get());
        }
    }
    else
        RaiseMovieFormatError(Messages::kWrongIndexType, indexType, FourCCText(chunkId).text);
    index->entries->SetCapacity(index->entries->GetCount());
    return index;
}

void AviContainerReader::ParseStandardIndex(int64_t offset, ChunkIndex* index)
{
    // At least the 8 bytes of the chunk header must fit before the end of the file. The limit is
    // written as a subtraction so that a huge offset cannot overflow.
    if (offset < 0 || offset > m_FileLength - 8)
        RaiseMovieFormatError(Messages::kStandardIndexPastEnd, FourCCText(index->chunkId).text, static_cast<long long>(offset), 0u);
    // The list of offsets is shared by all streams of the file. Without it, many pointers to one
    // index could multiply its entries far beyond the file's size.
    if (m_StandardIndexOffsets->Contains(offset))
        RaiseMovieFormatError(Messages::kStandardIndexTwice, static_cast<long long>(offset));
    m_StandardIndexOffsets->Add(offset);
    int64_t position = offset;
    uint32_t fourCC = m_Reader->ReadUInt32(position);
    // The first two characters of a FourCC sit in its low 16 bits, so the mask accepts standard
    // index chunks of any stream number. The plain indx name is allowed for the type 1 case of
    // ParseSuperIndex.
    if ((fourCC & 0xFFFF) != kStandardIndexPrefix && fourCC != kFourCC_indx)
        RaiseMovieFormatError(Messages::kNotStandardIndex, FourCCText(index->chunkId).text, FourCCText(fourCC).text);
    uint32_t size = m_Reader->ReadUInt32(position);
    uint16_t longsPerEntry = m_Reader->ReadUInt16(position);
    uint8_t subtype = m_Reader->ReadByte(position);
    uint8_t indexType = m_Reader->ReadByte(position);
    uint32_t n = m_Reader->ReadUInt32(position);
    uint32_t chunkId = m_Reader->ReadUInt32(position);
    // Each entry takes 8 bytes, two 32-bit values. The product is formed in 64 bits: with n =
    // 0x20000000 it is 2^32, which would wrap to 0 in 32 bits and let the count through.
    if (indexType != 1 || subtype != 0 || chunkId != index->chunkId || longsPerEntry != 2 || uint64_t(size) < 8ull * n + kStandardIndexHeaderBytes)
        RaiseMovieFormatError(Messages::kBadStandardIndex, FourCCText(chunkId).text, chunkId, FourCCText(index->chunkId).text, longsPerEntry,
                              indexType, subtype, size, n);
    // Together with the test above this ties n to the real file length before anything is
    // allocated. It also holds n below 2^29, so 2 * n fits the int32_t array length.
    if (int64_t(size) > m_FileLength - offset - 8)
        RaiseMovieFormatError(Messages::kStandardIndexPastEnd, FourCCText(index->chunkId).text, static_cast<long long>(offset), size);
    int64_t base = m_Reader->ReadInt64(position);
    // Skips a reserved 32-bit field between the base offset and the entries.
    position += 4;
    Ref<Array<uint32_t>> values = managed::NewArray<uint32_t>(static_cast<int32_t>(2 * n));
    m_Reader->Read(position, values.Get(), 0, values->GetLength());
    EntryList* entries = index->entries.Get();
    entries->SetCapacity(entries->GetCount() + static_cast<int32_t>(n));
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t entrySize = (*values)[2 * i + 1];
        // A base outside the file becomes -1, which the check below refuses; this also keeps the
        // addition of a 32-bit offset from overflowing.
        int64_t dataOffset = (base < 0 || base > m_FileLength) ? -1 : base + (*values)[2 * i];
        CheckEntryInFile(index, dataOffset, entrySize & 0x7FFFFFFF);
        // The top bit of the size is a flag set on frames that are not key frames: 0x80000400 is
        // 1024 bytes and no key frame, 0x00000400 is 1024 bytes and a key frame.
        entries->Add(ChunkIndexEntry{dataOffset, entrySize & 0x7FFFFFFF, (entrySize & 0x80000000u) == 0});
    }
}

void AviContainerReader::CheckEntryInFile(const ChunkIndex* index, int64_t dataOffset, uint32_t size)
{
    // Compares with the room left instead of adding offset and size. In a file of 1000 bytes an
    // entry at 990 may have 10 bytes, but 11 raise the error.
    if (dataOffset < 0 || dataOffset > m_FileLength || int64_t(size) > m_FileLength - dataOffset)
        RaiseMovieFormatError(Messages::kIndexEntryPastEnd, FourCCText(index->chunkId).text, static_cast<long long>(dataOffset), size);
}

Ref<ChunkIndex> AviContainerReader::ParseLegacyIndex(uint32_t chunkId)
{
    if (m_LegacyIndexOffset < 0)
        return nullptr;
    Ref<ChunkIndex> index = managed::New<ChunkIndex>(chunkId);
    // An idx1 entry is four 32-bit values, 16 bytes: chunk id, flags, offset and size. A partial
    // entry at the end is dropped, so 40 bytes count as 2 entries.
    int32_t count = m_LegacyIndexSize / 16;
    if (count <= 0)
        return index;
    Ref<Array<uint32_t>> values = managed::NewArray<uint32_t>(count * 4);
    int64_t position = m_LegacyIndexOffset;
    m_Reader->Read(position, values.Get(), 0, values->GetLength());
    for (int32_t i = 0; i < count; ++i)
    {
        const uint32_t* group = values->Data() + 4 * i;
        // One idx1 covers all streams, so entries of others are passed over. A request for 00dc
        // also takes 00db, which keeps both kinds of video frame in a single list in file order.
        if (group[0] != chunkId && !(group[0] == kFourCC_00db && chunkId == kFourCC_00dc))
            continue;
        // Without a movi list there is nothing to measure offsets from; the -1 makes the check
        // raise the format error. Flag 0x10 below marks a key frame.
        int64_t dataOffset = m_MoviBase < 0 ? -1 : m_MoviBase + group[2];
        CheckEntryInFile(index.Get(), dataOffset, group[3]);
        index->entries->Add(ChunkIndexEntry{dataOffset, group[3], (group[1] & 0x10) != 0});
    }
    return index;
}

void AviContainerReader::PrepareVideo()
{
    // Sizing the buffer for the largest frame lets ReadVideoFrame reuse it for each entry without
    // allocating again.
    uint32_t largest = 0;
    int64_t total = 0;
    for (const ChunkIndexEntry& entry : *m_Headers->videoIndex->entries)
    {
        largest = std::max(largest, entry.size);
        total += entry.size;
    }
    m_VideoBuffer = managed::NewArray<uint8_t>(static_cast<int32_t>(largest));
    m_VideoTrack->totalBytes = total;
}

void AviContainerReader::PrepareAudio()
{
    EntryList* entries = m_Headers->audioIndex->entries.Get();
    m_AudioStartOffsets = managed::NewArray<int64_t>(entries->GetCount());
    uint32_t largest = 0;
    // The running total before each entry is where that entry starts in the joined audio stream:
    // sizes 100, 50 and 80 give starts 0, 100 and 150 and a total of 230. ReadAudioSamples
    // searches these starts, which never decrease.
    int64_t total = 0;
    int32_t i = 0;
    for (const ChunkIndexEntry& entry : *entries)
    {
        (*m_AudioStartOffsets)[i++] = total;
        largest = std::max(largest, entry.size);
        total += entry.size;
    }
    m_AudioBuffer = managed::NewArray<uint8_t>(static_cast<int32_t>(largest));
    m_AudioTrack->totalBytes = total;
}

int32_t AviContainerReader::ReadVideoFrame(Ref<Array<uint8_t>>& buffer)
{
    // The caller gets the shared buffer, which the next call overwrites and which may be longer
    // than the frame; the returned count says how many bytes are valid.
    buffer = m_VideoBuffer;
    if (!m_VideoTrack || m_VideoPosition < 0 || m_VideoPosition >= m_VideoTrack->frameCount)
        return 0;
    ChunkIndexEntry entry = m_Headers->videoIndex->entries->GetItem(m_VideoPosition);
    int64_t position = entry.dataOffset;
    int32_t got = m_Reader->Read(position, m_VideoBuffer.Get(), 0, static_cast<int32_t>(entry.size));
    // Moves on after the read, so a read that throws leaves the position on the same frame.
    ++m_VideoPosition;
    return got;
}

int32_t AviContainerReader::ReadAudioSamples(Ref<Array<uint8_t>>& buffer, int32_t sampleFrames)
{
    buffer = m_AudioBuffer;
    if (!m_AudioTrack)
        return 0;
    int64_t b = m_AudioTrack->bytesPerSampleFrame;
    int64_t start = m_AudioPosition;
    // Advances by the amount asked for, even when less or nothing is read, so the position follows
    // the requests and not the data. The sum is formed in 64 bits and clamped to the int32_t
    // range.
    m_AudioPosition = static_cast<int32_t>(std::clamp<int64_t>(start + sampleFrames, INT32_MIN, INT32_MAX));
    // A sample frame of no bytes would divide by 0 below.
    if (b <= 0 || sampleFrames <= 0)
        return 0;
    int64_t total = m_AudioTrack->totalBytes;
    // Nothing can be read beyond the audio data, so no request needs more.
    int64_t need = std::min(int64_t(sampleFrames) * b, total);
    // Starts at the size of the largest chunk but may have to grow, since one request can span
    // several chunks. The reference handed out above is then stale, hence the second assignment
    // below.
    if (!m_AudioBuffer || m_AudioBuffer->GetLength() < need)
        m_AudioBuffer = managed::NewArray<uint8_t>(static_cast<int32_t>(need));
    buffer = m_AudioBuffer;
    int64_t s = start * b;
    const int64_t* starts = m_AudioStartOffsets->Data();
    int32_t count = m_AudioStartOffsets->GetLength();
    // The first start is 0, so this catches a negative position as well as an empty index. The
    // count is tested first because an empty array has no first start to read.
    if (count == 0 || s < starts[0])
        RaiseMovieFormatError(Messages::kAudioBeforeFirstEntry, static_cast<long long>(s));
    if (s >= total)
        return 0;
    // Finds the last entry that starts at or before s. With starts 0, 100 and 150 and s = 120,
    // upper_bound gives 2, so i is 1 and the read begins 20 bytes into that entry.
    int32_t i = static_cast<int32_t>(std::upper_bound(starts, starts + count, s) - starts) - 1;
    EntryList* entries = m_Headers->audioIndex->entries.Get();
    int64_t filled = 0;
    // Joins pieces from successive entries. Continuing with sizes 100, 50 and 80 and a need of 60
    // bytes, entry 1 supplies its last 30 and entry 2 its first 30. An entry of size 0 adds
    // nothing but still moves i on, so the loop cannot stall there.
    while (need >= 1 && i < count)
    {
        ChunkIndexEntry entry = entries->GetItem(i);
        int64_t within = s - starts[i];
        int32_t want = static_cast<int32_t>(std::min<int64_t>(int64_t(entry.size) - within, need));
        int64_t position = entry.dataOffset + within;
        int32_t got = m_Reader->Read(position, m_AudioBuffer.Get(), static_cast<int32_t>(filled), want);
        need -= got;
        filled += got;
        s += got;
        if (within + got >= int64_t(entry.size))
            ++i;
        // A short read means the stream gave out; going on would put later bytes directly behind
        // the gap.
        if (got != want)
            break;
    }
    // Rounds down to whole sample frames, so a partial frame at the end is not reported: 10 bytes
    // at 4 a frame count as 2.
    return static_cast<int32_t>(filled / b);
}
} // namespace MovieKit
