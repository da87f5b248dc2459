/*
 * Builds small AVI movies in memory and checks what AviContainerReader makes of them. A Crafted
 * describes the movie, Build writes it with RiffChunkWriter and returns the bytes together with
 * the offsets of the video indexes, and Open or OpenError runs the reader over them. Tests that
 * need a malformed file overwrite a few bytes with Patch, so the rest of the movie keeps its
 * layout. Frame and audio payloads are computed from their number, so expected data is generated
 * again rather than stored.
 */
#include <functional>

#include "App/Media/Movies/AviContainerReader.h"
#include "App/Media/Movies/Tests/MovieKitTestSupport.h"

namespace
{
using namespace movietest;
using managedtest::CatchManaged;
using MovieKit::AviContainerReader;
using MovieKit::MakeFourCC;
using MovieKit::RiffChunkWriter;

class AviReaderTest : public MovieKitTest
{
};

// Where a stream's index goes: Indx is a super index in the stream header plus a standard index
// inside 'movi', Idx1 is the table after 'movi'. None differs between the streams: video is still
// written, only without an index, while audio is left out altogether.
enum class IndexKind
{
    None,
    Indx,
    Idx1,
};

// The defaults give three video frames indexed through 'indx' and no audio, so a test sets only
// the fields it is about.
struct Crafted
{
    uint32_t riff = MovieKit::kFourCC_RIFF;
    uint32_t form = MovieKit::kFourCC_AVI;
    // Goes into 'avih' only; frames is the number of chunks really written, so the two can
    // disagree.
    uint32_t headerFrames = 3;
    int32_t frames = 3;
    IndexKind video = IndexKind::Indx;
    IndexKind audio = IndexKind::None;
    // Audio chunk sizes (mono 16-bit: 2 bytes a sample frame).
    std::vector<int32_t> audioChunks = {6, 4, 8};
    // Goes into the audio 'strh' only; the wave format in 'strf' keeps its block size of 2
    // whatever is set here.
    uint32_t audioSampleSize = 2;
    // Makes 'idx1' list the first video frame only, even when the video is indexed through 'indx'.
    bool extraIdx1 = false;
    // Pairs of chunk id and offset, written at the head of 'idx1' with a size of 4 each.
    std::vector<std::pair<uint32_t, uint32_t>> extraIdx1Entries;
};

struct Built
{
    std::vector<uint8_t> bytes;
    // Offset of the super index's payload, past the chunk header: entry count at +4, first entry
    // at +24, second at +40. Stays -1 unless the video uses Indx.
    int64_t videoIndxData = -1;
    // Offset of the 'ix00' chunk header itself, not of its payload.
    int64_t videoIx00 = -1;
};

// Length and fill value both depend on i, so a swapped or cut frame does not compare equal: frame
// 1 is six bytes of 0xA1.
std::vector<uint8_t> FrameBytes(int32_t i)
{
    return std::vector<uint8_t>(static_cast<size_t>(5 + i), static_cast<uint8_t>(0xA0 + i));
}

// The high half of a byte is the chunk and the low half the place in it: chunk 1 of size 4 is 10
// 11 12 13 in hex. Values stay distinct as long as no chunk is longer than 16 bytes.
std::vector<uint8_t> AudioBytes(size_t chunk, int32_t size)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (int32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(chunk * 16 + i);
    return bytes;
}

// Adds no chunk header, so either a chunk is already open or the stream stands on a field to
// overwrite.
void Put(managed::BinaryWriter* w, const Bytes& bytes)
{
    w->Write(ToArray(bytes.data).Get());
}

// Reserves a 24-byte header and room for two 16-byte entries, 56 bytes in all, with an entry count
// of 0. The chunks it will point at do not exist yet, so WriteStandardIndex fills in the count and
// the first entry later, through the returned payload offset.
int64_t WriteSuperIndex(RiffChunkWriter* riff, managed::Stream* s, uint32_t chunkId)
{
    riff->BeginChunk(MovieKit::kFourCC_indx);
    int64_t data = s->GetPosition();
    Put(riff->Writer(), Bytes().U16(4).U8(0).U8(0).U32(0).U32(chunkId).Fill(12).Fill(32));
    riff->End();
    return data;
}

// Writes a standard index for the entries and names it in the super index.
int64_t WriteStandardIndex(RiffChunkWriter* riff, managed::Stream* s, const char (&id)[5], uint32_t chunkId, int64_t base,
                           const std::vector<std::pair<int64_t, int32_t>>& entries, int64_t superIndexData)
{
    // Taken before BeginChunk, because the super index entry names the chunk header and not the
    // payload.
    int64_t at = s->GetPosition();
    riff->BeginChunk(MakeFourCC(id));
    Bytes b;
    // Two longs per entry, subtype 0, index type 1, entry count, chunk id, 64-bit base and a
    // reserved word: 24 bytes. The entries then hold 32-bit offsets from base to the chunk data.
    b.U16(2).U8(0).U8(1).U32(uint32_t(entries.size())).U32(chunkId).U64(uint64_t(base)).U32(0);
    for (const auto& [offset, size] : entries)
        b.U32(uint32_t(offset - base)).U32(uint32_t(size));
    Put(riff->Writer(), b);
    riff->End();
    int64_t end = s->GetPosition();
    // The entry's size covers the whole chunk: for three entries 32 + 8 * 3 = 56, of which 8 are
    // the chunk header and 24 the index header.
    s->Seek(superIndexData + 4, managed::SeekOrigin::Begin);
    Put(riff->Writer(), Bytes().U32(1));
    s->Seek(superIndexData + 24, managed::SeekOrigin::Begin);
    Put(riff->Writer(), Bytes().U64(uint64_t(at)).U32(uint32_t(32 + 8 * entries.size())).U32(uint32_t(entries.size())));
    // Without going back to the end, the next chunk would be written over the header list.
    s->Seek(end, managed::SeekOrigin::Begin);
    return at;
}

// The order matters: super indexes are reserved in the header list, and the standard indexes and
// 'idx1' can only follow once the chunk positions in 'movi' are known.
Built Build(const Crafted& c)
{
    Built built;
    Ref<managed::MemoryStream> s = New<managed::MemoryStream>();
    Ref<RiffChunkWriter> riff = New<RiffChunkWriter>(s.Get());
    managed::BinaryWriter* w = riff->Writer();
    riff->BeginList(c.riff, c.form);
    riff->BeginListOf(MovieKit::kFourCC_hdrl);
    riff->BeginChunk(MovieKit::kFourCC_avih);
    Put(w, Bytes().U32(100000).Fill(12).U32(c.headerFrames).Fill(12).U32(16).U32(8).Fill(16));
    riff->End();
    riff->BeginListOf(MovieKit::kFourCC_strl);
    riff->BeginChunk(MovieKit::kFourCC_strh);
    Put(w, Bytes().Id("vids").Id("MJPG").Fill(12).U32(1).U32(10).Fill(28));
    riff->End();
    riff->BeginChunk(MovieKit::kFourCC_strf);
    Put(w, Bytes().U32(40).U32(16).U32(8).U16(1).U16(24).Id("MJPG").Fill(20));
    riff->End();
    if (c.video == IndexKind::Indx)
        built.videoIndxData = WriteSuperIndex(riff.Get(), s.Get(), MovieKit::kFourCC_00dc);
    riff->End();
    int64_t audioIndxData = -1;
    if (c.audio != IndexKind::None)
    {
        riff->BeginListOf(MovieKit::kFourCC_strl);
        riff->BeginChunk(MovieKit::kFourCC_strh);
        int32_t total = 0;
        for (int32_t size : c.audioChunks)
            total += size;
        // The length field counts sample frames of 2 bytes: the default chunks give (6 + 4 + 8) /
        // 2 = 9.
        Put(w, Bytes().Id("auds").U32(1).Fill(12).U32(1).U32(8000).U32(0).U32(uint32_t(total / 2)).U32(0).U32(0xFFFFFFFF).U32(c.audioSampleSize).Fill(8));
        riff->End();
        riff->BeginChunk(MovieKit::kFourCC_strf);
        // A 16-byte wave format, as other writers leave it.
        Put(w, Bytes().U16(1).U16(1).U32(8000).U32(16000).U16(2).U16(16));
        riff->End();
        if (c.audio == IndexKind::Indx)
            audioIndxData = WriteSuperIndex(riff.Get(), s.Get(), MovieKit::kFourCC_01wb);
        riff->End();
    }
    riff->End();

    riff->BeginListOf(MovieKit::kFourCC_movi);
    // The stream stands just past the list type here, so four bytes back is 'movi' itself, the
    // point from which 'idx1' offsets count.
    int64_t moviType = s->GetPosition() - 4;
    std::vector<std::pair<int64_t, int32_t>> video, audio;
    for (int32_t i = 0; i < c.frames; ++i)
    {
        std::vector<uint8_t> frame = FrameBytes(i);
        // The 8 skips the chunk header that is about to be written, so the recorded position is
        // that of the data.
        video.push_back({s->GetPosition() + 8, int32_t(frame.size())});
        riff->WriteChunk(MovieKit::kFourCC_00dc, ToArray(frame).Get(), -1);
        // An audio chunk follows the video frame of the same number, so audio chunks beyond the
        // number of frames are not written.
        if (c.audio != IndexKind::None && size_t(i) < c.audioChunks.size())
        {
            audio.push_back({s->GetPosition() + 8, c.audioChunks[i]});
            riff->WriteChunk(MovieKit::kFourCC_01wb, ToArray(AudioBytes(size_t(i), c.audioChunks[i])).Get(), -1);
        }
    }
    // The first frame's data lies at offset 8 from this base. In 'idx1' the same frame has offset
    // 4, because that table counts from the list type and points at the chunk header.
    int64_t base = moviType + 4;
    if (c.video == IndexKind::Indx)
        built.videoIx00 = WriteStandardIndex(riff.Get(), s.Get(), "ix00", MovieKit::kFourCC_00dc, base, video, built.videoIndxData);
    if (c.audio == IndexKind::Indx)
        WriteStandardIndex(riff.Get(), s.Get(), "ix01", MovieKit::kFourCC_01wb, base, audio, audioIndxData);
    riff->End();
    if (c.video == IndexKind::Idx1 || c.audio == IndexKind::Idx1 || c.extraIdx1 || !c.extraIdx1Entries.empty())
    {
        riff->BeginChunk(MovieKit::kFourCC_idx1);
        Bytes b;
        for (const auto& [id, at] : c.extraIdx1Entries)
            b.U32(id).U32(0).U32(at).U32(4);
        // The second frame is listed as '00db' although its chunk is '00dc', so the reader has to
        // accept both ids as video.
        if (c.video == IndexKind::Idx1 || c.extraIdx1)
            for (size_t i = 0; i < (c.extraIdx1 ? 1 : video.size()); ++i)
                b.Id(i == 1 ? "00db" : "00dc").U32(0x10).U32(uint32_t(video[i].first - 8 - moviType)).U32(uint32_t(video[i].second));
        if (c.audio == IndexKind::Idx1)
            for (const auto& [at, size] : audio)
                b.Id("01wb").U32(0x10).U32(uint32_t(at - 8 - moviType)).U32(uint32_t(size));
        Put(w, b);
        riff->End();
    }
    riff->Close();
    built.bytes = ToVector(s->ToArray().Get());
    return built;
}

// Overwrites in place and never changes the length, so later offsets still hold. The range must
// lie inside bytes.
void Patch(std::vector<uint8_t>& bytes, int64_t at, const Bytes& with)
{
    std::copy(with.data.begin(), with.data.end(), bytes.begin() + at);
}

Ref<AviContainerReader> Open(const std::vector<uint8_t>& bytes)
{
    Ref<AviContainerReader> reader = New<AviContainerReader>();
    reader->Init(StreamOf(bytes).Get(), nullptr);
    return reader;
}

// The result starts with the exception's type name and a colon, then the message.
std::string OpenError(const std::vector<uint8_t>& bytes)
{
    return CatchManaged([&] { Open(bytes); });
}

// Stops at the first count of 0, which an empty frame would give too; the crafted frames all have
// at least 5 bytes. The count, not the length of the reused buffer, tells the size of a frame.
std::vector<std::vector<uint8_t>> AllFrames(AviContainerReader* reader)
{
    std::vector<std::vector<uint8_t>> frames;
    Ref<Array<uint8_t>> buffer;
    for (int32_t n; (n = reader->ReadVideoFrame(buffer)) > 0;)
        frames.push_back(ToVector(buffer.Get(), n));
    return frames;
}

const std::vector<std::vector<uint8_t>> kThreeFrames = {FrameBytes(0), FrameBytes(1), FrameBytes(2)};

// The RIFX movie differs from the default only in its outermost id, so the same three frames must
// come out.
TEST_F(AviReaderTest, RifxIsReadAndOtherFormTypesAreRefused)
{
    Crafted rifx;
    rifx.riff = MovieKit::kFourCC_RIFX;
    EXPECT_EQ(AllFrames(Open(Build(rifx).bytes).Get()), kThreeFrames);
    Crafted other;
    other.form = MakeFourCC("WAVE");
    EXPECT_EQ(OpenError(Build(other).bytes), "MovieKit.MovieFormatError: Unsupported RIFF form type 'WAVE': an AVI file has 'AVI ' or 'AVIX'.");
}

// Byte 3 of the super index is its index type, after the 16-bit longs per entry and the subtype.
TEST_F(AviReaderTest, SuperIndexOfIndexType2IsRefused)
{
    Built built = Build(Crafted());
    Patch(built.bytes, built.videoIndxData + 3, Bytes().U8(2));
    EXPECT_EQ(OpenError(built.bytes), "MovieKit.MovieFormatError: Unsupported index type 2 of the 'indx' chunk for '00dc'.");
}

// Each case breaks one field of an otherwise valid 'ix00'. A size of 47 is one short of 8 * 3 + 24
// = 48. An entry count of 0x20000000 times 8 is 2^32, which would wrap to 0 in 32 bits and pass a
// careless size check. The huge base moves the entries past the file, and the message then gives
// the offset as -1 rather than the sum.
TEST_F(AviReaderTest, StandardIndexFailingAnyCheckIsRefused)
{
    struct Case
    {
        const char* name;
        int64_t offset;
        Bytes with;
        const char* expected;
    };
    // ix00 layout: FourCC 0, size 4, longs per entry 8, subtype 10, type 11, entries 12, chunk id 16, base 20.
    const Case cases[] = {
        {"not an ix chunk", 0, Bytes().Id("xx00"), "Expected a standard index chunk ('ix##' or 'indx') for '00dc', found 'xx00'."},
        {"longs per entry", 8, Bytes().U16(3), "Bad standard index: chunk id '00dc' (0x63643030), expected '00dc'; longs per entry 3, index type 1, subtype 0, size 48, entries 3."},
        {"subtype", 10, Bytes().U8(1), "Bad standard index: chunk id '00dc' (0x63643030), expected '00dc'; longs per entry 2, index type 1, subtype 1, size 48, entries 3."},
        {"index type", 11, Bytes().U8(0), "Bad standard index: chunk id '00dc' (0x63643030), expected '00dc'; longs per entry 2, index type 0, subtype 0, size 48, entries 3."},
        {"chunk id", 16, Bytes().Id("01wb"), "Bad standard index: chunk id '01wb' (0x62773130), expected '00dc'; longs per entry 2, index type 1, subtype 0, size 48, entries 3."},
        {"size below 8n + 24", 4, Bytes().U32(47), "Bad standard index: chunk id '00dc' (0x63643030), expected '00dc'; longs per entry 2, index type 1, subtype 0, size 47, entries 3."},
        {"n whose 8n wraps 32 bits", 12, Bytes().U32(0x20000000),
         "Bad standard index: chunk id '00dc' (0x63643030), expected '00dc'; longs per entry 2, index type 1, subtype 0, size 48, entries 536870912."},
        {"size past the end of the file", 4, Bytes().U32(0x7FFFFFF0), "The standard index for '00dc' at offset "},
        {"entries past the end of the file", 20, Bytes().U64(0x7FFFFFFFFFFFull), "Index entry of '00dc' at offset -1 with size 5 lies past the end of the file."},
    };
    for (const Case& c : cases)
    {
        Built built = Build(Crafted());
        Patch(built.bytes, built.videoIx00 + c.offset, c.with);
        std::string error = OpenError(built.bytes);
        // Only the start is compared, because one expected text stops before an offset that
        // depends on the file.
        EXPECT_EQ(error.rfind(std::string("MovieKit.MovieFormatError: ") + c.expected, 0), 0u) << c.name << ": " << error;
    }
}

// The capacity comes from the chunk size: (56 - 24) / 16 = 2 entries. The second movie uses both
// slots for the same 'ix00', and the third places the standard index 4 bytes before the end, where
// not even its 8-byte chunk header fits.
TEST_F(AviReaderTest, HostileSuperIndexesAreRefusedCleanly)
{
    Built huge = Build(Crafted());
    Patch(huge.bytes, huge.videoIndxData + 4, Bytes().U32(0xFFFFFFFF));
    EXPECT_EQ(OpenError(huge.bytes), "MovieKit.MovieFormatError: The 'indx' chunk for '00dc' claims 4294967295 entries, but its 56 bytes hold at most 2.");

    Built twice = Build(Crafted());
    Patch(twice.bytes, twice.videoIndxData + 4, Bytes().U32(2));
    Patch(twice.bytes, twice.videoIndxData + 40, Bytes().U64(uint64_t(twice.videoIx00)).U32(56).U32(3));
    EXPECT_EQ(OpenError(twice.bytes), "MovieKit.MovieFormatError: The standard index at offset " + std::to_string(twice.videoIx00) + " is named twice.");

    Built pastEnd = Build(Crafted());
    Patch(pastEnd.bytes, pastEnd.videoIndxData + 24, Bytes().U64(uint64_t(pastEnd.bytes.size()) - 4));
    EXPECT_NE(OpenError(pastEnd.bytes).find("lies past the end of the file"), std::string::npos);
}

// The 'idx1' here lists one frame, so a count of 1 would show that it was used and a count of 4
// that both indexes were added up.
TEST_F(AviReaderTest, IndxIsPreferredOverIdx1)
{
    Crafted both;
    both.extraIdx1 = true;
    Ref<AviContainerReader> reader = Open(Build(both).bytes);
    EXPECT_EQ(reader->GetVideoTrack()->frameCount, 3);
    EXPECT_EQ(AllFrames(reader.Get()), kThreeFrames);
}

// The three foreign entries have a size of 4 each, so counting them would raise the total from 18
// to 30 bytes and add frames.
TEST_F(AviReaderTest, Idx1CountsOodbAsVideoAndIgnoresOtherIds)
{
    Crafted legacy;
    legacy.video = IndexKind::Idx1;
    legacy.extraIdx1Entries = {{MakeFourCC("00pc"), 4}, {MakeFourCC("ix00"), 4}, {MakeFourCC("JUNK"), 4}};
    Ref<AviContainerReader> reader = Open(Build(legacy).bytes);
    EXPECT_EQ(AllFrames(reader.Get()), kThreeFrames);
    EXPECT_EQ(reader->GetVideoTrack()->totalBytes, 5 + 6 + 7);
}

// Each stream finds its own index: 'idx1' holds audio entries only, and the video must not be
// looked for there. The 18 audio bytes at 2 a sample frame give 9.
TEST_F(AviReaderTest, VideoThroughIndxAndAudioThroughIdx1)
{
    Crafted mixed;
    mixed.audio = IndexKind::Idx1;
    Ref<AviContainerReader> reader = Open(Build(mixed).bytes);
    EXPECT_EQ(AllFrames(reader.Get()), kThreeFrames);
    ASSERT_TRUE(reader->HasAudio());
    EXPECT_EQ(reader->GetAudioTrack()->sampleFrameCount, 9);
    EXPECT_EQ(reader->GetAudioTrack()->bytesPerSampleFrame, 2);
    EXPECT_EQ(reader->GetAudioTrack()->channels, 1);
    Ref<Array<uint8_t>> buffer;
    EXPECT_EQ(reader->ReadAudioSamples(buffer, 9), 9);
}

TEST_F(AviReaderTest, AStreamWithoutAnyIndexNamesTheMissingIndex)
{
    Crafted none;
    none.video = IndexKind::None;
    EXPECT_EQ(OpenError(Build(none).bytes), "MovieKit.MovieFormatError: The movie has a video stream but no video index ('indx' or 'idx1').");
}

TEST_F(AviReaderTest, AStreamHeaderWithoutItsFormatNamesTheMissingChunk)
{
    Crafted movie;
    movie.audio = IndexKind::Indx;
    Built built = Build(movie);
    // Renaming the audio 'strf' hides it: the walker skips unknown chunks.
    std::vector<uint8_t>& bytes = built.bytes;
    // Searching from the end finds the audio 'strf' first, since the audio stream list comes after
    // the video one. The chunk keeps its size, so the chunks after it stay in place.
    for (size_t at = bytes.size() - 4; at > 0; --at)
        if (ReadU32(bytes, at) == MovieKit::kFourCC_strf)
        {
            Patch(bytes, int64_t(at), Bytes().Id("JUNK"));
            break;
        }
    EXPECT_EQ(OpenError(bytes), "MovieKit.MovieFormatError: The audio stream header has no 'strf' chunk to describe it.");
}

// The smaller of the header count and the index count wins: 10 against 3 gives 3, and 2 against 3
// gives 2.
TEST_F(AviReaderTest, HeaderFrameCountIsLoweredToTheIndexButNotRaised)
{
    Crafted larger;
    larger.headerFrames = 10;
    Ref<AviContainerReader> reader = Open(Build(larger).bytes);
    EXPECT_EQ(reader->GetVideoTrack()->frameCount, 3);
    EXPECT_EQ(AllFrames(reader.Get()).size(), 3u);
    Ref<Array<uint8_t>> buffer;
    EXPECT_EQ(reader->ReadVideoFrame(buffer), 0);
    EXPECT_EQ(reader->GetVideoPosition(), 3) << "the position stays at the end";
    Crafted smaller;
    smaller.headerFrames = 2;
    EXPECT_EQ(Open(Build(smaller).bytes)->GetVideoTrack()->frameCount, 2);
}

// A negative position is stored as given; the read then returns 0 and leaves it unchanged.
TEST_F(AviReaderTest, VideoPositionSeeks)
{
    Ref<AviContainerReader> reader = Open(Build(Crafted()).bytes);
    Ref<Array<uint8_t>> buffer;
    reader->SetVideoPosition(2);
    int32_t n = reader->ReadVideoFrame(buffer);
    EXPECT_EQ(ToVector(buffer.Get(), n), FrameBytes(2));
    reader->SetVideoPosition(-1);
    EXPECT_EQ(reader->ReadVideoFrame(buffer), 0);
    EXPECT_EQ(reader->GetVideoPosition(), -1);
}

// The chunks of 6, 4 and 8 bytes hold 3, 2 and 4 sample frames. Position 2 is byte 4, so three
// sample frames take the last 2 bytes of the first chunk and all 4 of the second. From position 7
// only 2 of the 5 requested remain, yet the position moves on to 12.
TEST_F(AviReaderTest, AudioRequestsSpanEntriesStartMidEntryAndStopAtTheEnd)
{
    Crafted movie;
    movie.audio = IndexKind::Indx;
    Ref<AviContainerReader> reader = Open(Build(movie).bytes);
    std::vector<uint8_t> all;
    for (size_t i = 0; i < 3; ++i)
    {
        std::vector<uint8_t> chunk = AudioBytes(i, movie.audioChunks[i]);
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    Ref<Array<uint8_t>> buffer;
    EXPECT_EQ(reader->ReadAudioSamples(buffer, 9), 9) << "spans three entries";
    EXPECT_EQ(ToVector(buffer.Get(), 18), all);
    reader->SetAudioPosition(2);
    EXPECT_EQ(reader->ReadAudioSamples(buffer, 3), 3) << "starts in the middle of the first entry";
    EXPECT_EQ(ToVector(buffer.Get(), 6), std::vector<uint8_t>(all.begin() + 4, all.begin() + 10));
    reader->SetAudioPosition(7);
    EXPECT_EQ(reader->ReadAudioSamples(buffer, 5), 2) << "runs past the end";
    EXPECT_EQ(ToVector(buffer.Get(), 4), std::vector<uint8_t>(all.begin() + 14, all.end()));
    EXPECT_EQ(reader->GetAudioPosition(), 12) << "advances by the full request";
    EXPECT_EQ(reader->ReadAudioSamples(buffer, 5), 0);
    reader->SetAudioPosition(-1);
    EXPECT_EQ(CatchManaged([&] { reader->ReadAudioSamples(buffer, 1); }),
              "MovieKit.MovieFormatError: Audio read at byte -2 lies before the first audio index entry.");
}

// The wave format still says 2 bytes, so the zero in the stream header is what decides.
TEST_F(AviReaderTest, AudioOfZeroBytesPerSampleFrameReadsNothing)
{
    Crafted movie;
    movie.audio = IndexKind::Indx;
    movie.audioSampleSize = 0;
    Ref<AviContainerReader> reader = Open(Build(movie).bytes);
    Ref<Array<uint8_t>> buffer;
    EXPECT_EQ(reader->ReadAudioSamples(buffer, 4), 0);
}
} // namespace
