/*
 * Drives AviContainerWriter on memory streams and checks the result in two ways: by reading the
 * movie back with AviContainerReader, and by comparing fields and chunk ids in the raw bytes. A
 * writer takes its stream and tracks through Init, then frames and samples, and the bytes are
 * examined after Finish. The constructor arguments are the number of standard indexes a stream may
 * have and the size limit of a segment; the large limit keeps a movie in one segment, and small
 * ones force several.
 */
#include "App/Media/Movies/AviContainerReader.h"
#include "App/Media/Movies/AviContainerWriter.h"
#include "App/Media/Movies/Tests/MovieKitTestSupport.h"

namespace
{
using namespace movietest;
using managedtest::CatchManaged;
using MovieKit::AudioTrackInfo;
using MovieKit::AviContainerReader;
using MovieKit::AviContainerWriter;
using MovieKit::VideoTrackInfo;

class AviWriterTest : public MovieKitTest
{
};

Ref<VideoTrackInfo> Video(uint32_t codec, int32_t width, int32_t height, int32_t bitsPerPixel, float frameRate)
{
    Ref<VideoTrackInfo> video = New<VideoTrackInfo>();
    video->codec = codec;
    video->width = width;
    video->height = height;
    video->bitsPerPixel = bitsPerPixel;
    video->frameRate = frameRate;
    video->frameCount = 0;
    return video;
}

// The 4 bytes per sample frame are two channels of 2 bytes. Tests that need a bad track change
// single fields of this one.
Ref<AudioTrackInfo> Pcm16Stereo(int32_t sampleRate)
{
    Ref<AudioTrackInfo> audio = New<AudioTrackInfo>();
    audio->codec = 1;
    audio->formatTag = 1;
    audio->channels = 2;
    audio->bytesPerSampleFrame = 4;
    audio->sampleRate = sampleRate;
    return audio;
}

// Neighbouring bytes differ by 7 and neighbouring indexes by 31, modulo 256, so shifted or swapped
// data does not compare equal: Frame(1, 3) is 31, 38, 45.
std::vector<uint8_t> Frame(int32_t index, int32_t size)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (int32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(index * 31 + i * 7);
    return bytes;
}

// Reads from a new stream over the written bytes, so the position the writer left behind does not
// matter.
Ref<AviContainerReader> ReadBack(managed::MemoryStream* written)
{
    Ref<AviContainerReader> reader = New<AviContainerReader>();
    reader->Init(New<managed::MemoryStream>(written->ToArray().Get()).Get(), nullptr);
    return reader;
}

// The cases cover odd and empty frames, a rate that is no whole number, a movie without audio and
// one without frames. A fresh writer and stream per case keep them independent.
TEST_F(AviWriterTest, RoundTripKeepsTracksFramesAndAudio)
{
    struct Case
    {
        const char* name;
        uint32_t codec;
        int32_t width, height, bitsPerPixel;
        float frameRate;
        std::vector<int32_t> frameSizes;
        bool audio;
    };
    const Case cases[] = {
        {"uncompressed 24-bit", 0, 4, 3, 24, 30.0f, {36, 36, 36}, false},
        {"odd-sized JPEG frames with audio", MovieKit::kFourCC_MJPG, 321, 199, 24, 15.0f, {3, 1001, 0, 77}, true},
        {"PNG frames at a fractional rate", MovieKit::kFourCC_MPNG, 17, 9, 32, 29.97f, {5, 6}, true},
        {"no frames at all", MovieKit::kFourCC_DIB, 2, 2, 8, 0.5f, {}, false},
    };
    for (const Case& c : cases)
    {
        Ref<managed::MemoryStream> stream = New<managed::MemoryStream>();
        Ref<AviContainerWriter> writer = New<AviContainerWriter>(32, 2000000000);
        writer->Init(stream.Get(), Video(c.codec, c.width, c.height, c.bitsPerPixel, c.frameRate).Get(),
                     c.audio ? Pcm16Stereo(22050).Get() : nullptr);
        std::vector<uint8_t> audioBytes;
        for (size_t i = 0; i < c.frameSizes.size(); ++i)
        {
            // A size of -1 means the whole array.
            writer->WriteVideoFrame(ToArray(Frame(int32_t(i), c.frameSizes[i])).Get(), -1);
            if (c.audio)
            {
                // The array is 2 bytes longer than the size passed on, and those 2 bytes are
                // dropped from the expected data as well. If the writer used the array's length
                // instead of the size, the comparison at the end would fail.
                std::vector<uint8_t> samples = Frame(int32_t(i) + 100, 4 * int32_t(i + 1) + 2);
                writer->WriteAudioSamples(ToArray(samples).Get(), 4 * int32_t(i + 1));
                audioBytes.insert(audioBytes.end(), samples.begin(), samples.end() - 2);
            }
        }
        writer->Finish();

        Ref<AviContainerReader> reader = ReadBack(stream.Get());
        ASSERT_TRUE(reader->HasVideo()) << c.name;
        Ref<VideoTrackInfo> video = reader->GetVideoTrack();
        EXPECT_EQ(video->frameCount, int32_t(c.frameSizes.size())) << c.name;
        EXPECT_EQ(video->codec, c.codec) << c.name;
        EXPECT_EQ(video->width, c.width) << c.name;
        EXPECT_EQ(video->height, c.height) << c.name;
        EXPECT_EQ(video->bitsPerPixel, c.bitsPerPixel) << c.name;
        EXPECT_NEAR(video->frameRate, c.frameRate, 0.0001f) << c.name;
        // Runs by the number of frames and not until a count of 0, because the empty frame of the
        // second case also returns 0 and the 77-byte frame after it must still be read.
        for (size_t i = 0; i < c.frameSizes.size(); ++i)
        {
            Ref<Array<uint8_t>> buffer;
            int32_t n = reader->ReadVideoFrame(buffer);
            EXPECT_EQ(ToVector(buffer.Get(), n), Frame(int32_t(i), c.frameSizes[i])) << c.name << " frame " << i;
        }
        Ref<Array<uint8_t>> none;
        EXPECT_EQ(reader->ReadVideoFrame(none), 0) << c.name;
        EXPECT_EQ(reader->HasAudio(), c.audio) << c.name;
        if (c.audio)
        {
            Ref<AudioTrackInfo> audio = reader->GetAudioTrack();
            EXPECT_EQ(audio->sampleFrameCount, int32_t(audioBytes.size() / 4)) << c.name;
            EXPECT_EQ(audio->totalBytes, int64_t(audioBytes.size())) << c.name;
            EXPECT_EQ(audio->channels, 2);
            EXPECT_EQ(audio->sampleRate, 22050);
            Ref<Array<uint8_t>> buffer;
            // Asks for 5 sample frames more than there are, so the count must be cut to what
            // remains. In the second case that is 4 + 8 + 12 + 16 = 40 bytes, or 10 sample frames.
            int32_t frames = reader->ReadAudioSamples(buffer, audio->sampleFrameCount + 5);
            EXPECT_EQ(frames, audio->sampleFrameCount) << c.name;
            EXPECT_EQ(ToVector(buffer.Get(), frames * 4), audioBytes) << c.name;
        }
    }
}

// Without audio and frames the header chunks have fixed places, on which the offsets in the next
// test rely.
std::vector<uint8_t> WriteEmptyMovie(float frameRate)
{
    Ref<managed::MemoryStream> stream = New<managed::MemoryStream>();
    Ref<AviContainerWriter> writer = New<AviContainerWriter>(32, 2000000000);
    writer->Init(stream.Get(), Video(MovieKit::kFourCC_MJPG, 640, 480, 24, frameRate).Get(), nullptr);
    writer->Finish();
    return ToVector(stream->ToArray().Get());
}

// The offsets follow from the chunk sizes: 'avih' data at 32 with 56 bytes, 12 for the stream list
// header and 8 for a chunk header give 'strh' data at 108. Another 56 + 8 give 'strf' data at 172,
// and 40 + 8 more give 'indx' data at 220. A change in the size of any header chunk moves all that
// come after it.
TEST_F(AviWriterTest, HeaderFieldsAndFrameRateSearchByteForByte)
{
    struct Case
    {
        float frameRate;
        uint32_t microseconds, scale, rate;
    };
    // avih data at 32; the video strh data at 108 (scale at +20, rate at +24).
    const Case cases[] = {{30.0f, 33333, 1, 30}, {15.0f, 66667, 1, 15}, {29.97f, 33367, 100, 2997}, {0.5f, 2000000, 2, 1}, {400000.0f, 2, 1, 400000}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> file = WriteEmptyMovie(c.frameRate);
        EXPECT_EQ(ReadU32(file, 24), MovieKit::kFourCC_avih);
        EXPECT_EQ(ReadU32(file, 32), c.microseconds) << c.frameRate;
        EXPECT_EQ(ReadU32(file, 32 + 12), 48u);
        EXPECT_EQ(ReadU32(file, 32 + 16), 0u) << "no frames in the first segment";
        EXPECT_EQ(ReadU32(file, 32 + 24), 1u) << "one stream";
        EXPECT_EQ(ReadU32(file, 32 + 32), 640u);
        EXPECT_EQ(ReadU32(file, 32 + 36), 480u);
        EXPECT_EQ(ReadU32(file, 100), MovieKit::kFourCC_strh);
        EXPECT_EQ(ReadU32(file, 108), MovieKit::kFourCC_vids);
        EXPECT_EQ(ReadU32(file, 108 + 4), MovieKit::kFourCC_MJPG);
        EXPECT_EQ(ReadU32(file, 108 + 20), c.scale) << c.frameRate;
        EXPECT_EQ(ReadU32(file, 108 + 24), c.rate) << c.frameRate;
        EXPECT_EQ(ReadU32(file, 108 + 32), 0u) << "length";
        EXPECT_EQ(ReadU32(file, 108 + 40), 0xFFFFFFFFu) << "quality";
        // Two 16-bit fields read as one value, the right edge in the low half and the bottom edge
        // in the high half.
        EXPECT_EQ(ReadU32(file, 108 + 52), 640u | 480u << 16) << "frame rectangle right and bottom";
        // strf (40 bytes): header size, width, height, planes and bits, image size.
        EXPECT_EQ(ReadU32(file, 164), MovieKit::kFourCC_strf);
        EXPECT_EQ(ReadU32(file, 172), 40u);
        EXPECT_EQ(ReadU32(file, 172 + 12), 1u | 24u << 16);
        // The image size is that of the uncompressed picture, 921600 bytes, although the codec is
        // MJPG.
        EXPECT_EQ(ReadU32(file, 172 + 20), 640u * 480u * 3u);
        // indx with no entries in use, and no 'ix00' anywhere.
        EXPECT_EQ(ReadU32(file, 212), MovieKit::kFourCC_indx);
        // Covers the first four bytes at once: 4 longs per entry, with subtype and index type 0.
        EXPECT_EQ(ReadU32(file, 220), 4u);
        EXPECT_EQ(ReadU32(file, 220 + 4), 0u);
        EXPECT_EQ(ReadU32(file, 220 + 8), MovieKit::kFourCC_00dc);
        // Tries each byte offset, so the id would be found wherever it stood.
        for (size_t at = 0; at + 4 <= file.size(); ++at)
            ASSERT_NE(ReadU32(file, at), MovieKit::MakeFourCC("ix00")) << at;
    }
}

// All attempts share one stream, so its length of 0 at the end shows that none of them wrote a
// byte.
TEST_F(AviWriterTest, InitRefusesBadArgumentsBeforeWritingAnything)
{
    Ref<managed::MemoryStream> stream = New<managed::MemoryStream>();
    // Uses a new writer for each attempt and keeps only the exception's type name, the part before
    // the first colon.
    auto errorOf = [&](VideoTrackInfo* video, AudioTrackInfo* audio) {
        std::string e = CatchManaged([&] { New<AviContainerWriter>(32, 2000000000)->Init(stream.Get(), video, audio); });
        return e.substr(0, e.find(':'));
    };
    EXPECT_EQ(errorOf(nullptr, nullptr), "System.ArgumentNullException");
    for (float rate : {0.0f, -30.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(errorOf(Video(0, 2, 2, 24, rate).Get(), nullptr), "System.ArgumentException") << rate;
    Ref<AudioTrackInfo> noChannels = Pcm16Stereo(8000);
    noChannels->channels = 0;
    EXPECT_EQ(errorOf(Video(0, 2, 2, 24, 30).Get(), noChannels.Get()), "System.ArgumentException");
    Ref<AudioTrackInfo> noBytes = Pcm16Stereo(8000);
    noBytes->bytesPerSampleFrame = 0;
    EXPECT_EQ(errorOf(Video(0, 2, 2, 24, 30).Get(), noBytes.Get()), "System.ArgumentException");
    EXPECT_EQ(stream->GetLength(), 0);
}

// With a limit of 100 bytes, seven frames of 41 bytes and their audio need several segments. A
// frame can be duplicated only while its segment is open, so frame 6 succeeds and becomes the
// eighth frame, while frame 0 is refused.
TEST_F(AviWriterTest, SmallSegmentsGiveAvixSegmentsEachWithItsOwnIndexes)
{
    Ref<managed::MemoryStream> stream = New<managed::MemoryStream>();
    Ref<AviContainerWriter> writer = New<AviContainerWriter>(32, 100);
    writer->Init(stream.Get(), Video(MovieKit::kFourCC_MJPG, 8, 8, 24, 25).Get(), Pcm16Stereo(8000).Get());
    for (int32_t i = 0; i < 7; ++i)
    {
        writer->WriteVideoFrame(ToArray(Frame(i, 41)).Get(), -1);
        writer->WriteAudioSamples(ToArray(Frame(i + 50, 8)).Get(), -1);
    }
    EXPECT_TRUE(writer->DuplicateVideoFrame(6)) << "a frame of the current segment";
    EXPECT_FALSE(writer->DuplicateVideoFrame(0)) << "a frame of an earlier segment";
    EXPECT_FALSE(writer->DuplicateVideoFrame(-1));
    writer->Finish();
    std::vector<uint8_t> file = ToVector(stream->ToArray().Get());

    // Counts ids at all byte offsets. Neighbouring payload bytes differ by 7, which no
    // neighbouring letters in these ids do, so frame and audio data cannot add false hits.
    int avix = 0, ix00 = 0, ix01 = 0;
    for (size_t at = 0; at + 4 <= file.size(); ++at)
    {
        uint32_t v = ReadU32(file, at);
        avix += v == MovieKit::kFourCC_AVIX;
        ix00 += v == MovieKit::MakeFourCC("ix00");
        ix01 += v == MovieKit::MakeFourCC("ix01");
    }
    // The first segment has the form type 'AVI ', so there is one segment more than there are
    // 'AVIX' ids.
    EXPECT_GE(avix, 2);
    EXPECT_EQ(ix00, avix + 1) << "one video standard index per segment";
    EXPECT_EQ(ix01, avix + 1);

    Ref<AviContainerReader> reader = ReadBack(stream.Get());
    MovieKit::AviFileHeaders* headers = reader->GetHeaders();
    EXPECT_LT(headers->mainHeader->totalFrames, 8u) << "avih counts the first segment only";
    EXPECT_EQ(headers->extendedHeader->totalFrames, 8u);
    EXPECT_EQ(headers->videoStreamHeader->length, 8u);
    // Audio length is in sample frames: 7 writes of 8 bytes at 4 bytes each give 14.
    EXPECT_EQ(headers->audioStreamHeader->length, 14u);
    ASSERT_EQ(reader->GetVideoTrack()->frameCount, 8);
    for (int32_t i = 0; i < 8; ++i)
    {
        Ref<Array<uint8_t>> buffer;
        int32_t n = reader->ReadVideoFrame(buffer);
        // The eighth frame repeats frame 6, which was duplicated after the last write.
        EXPECT_EQ(ToVector(buffer.Get(), n), Frame(i == 7 ? 6 : i, 41)) << i;
    }
    Ref<Array<uint8_t>> audio;
    ASSERT_EQ(reader->ReadAudioSamples(audio, 14), 14);
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(std::vector<uint8_t>(audio->Data() + 8 * i, audio->Data() + 8 * i + 8), Frame(i + 50, 8)) << i;
}

// A 16-byte frame already exceeds the 10-byte limit, so each further write closes the segment
// before it. Writes 2 to 33 use up the 32 index entries, and the thirty-fourth has no entry left
// for the segment it must close.
TEST_F(AviWriterTest, TheThirtyThirdStandardIndexFails)
{
    Ref<managed::MemoryStream> stream = New<managed::MemoryStream>();
    Ref<AviContainerWriter> writer = New<AviContainerWriter>(32, 10);
    writer->Init(stream.Get(), Video(0, 2, 2, 8, 30).Get(), nullptr);
    for (int32_t i = 0; i < 33; ++i)
        writer->WriteVideoFrame(ToArray(Frame(i, 16)).Get(), -1);
    std::string error = CatchManaged([&] { writer->WriteVideoFrame(ToArray(Frame(33, 16)).Get(), -1); });
    EXPECT_EQ(error, "MovieKit.MovieFormatError: The 'indx' of '00dc' is full: a stream may have at most 32 standard indexes.");
}

// 4410 bytes at 4 a sample frame are 1102.5, and the incomplete last one is not counted.
TEST_F(AviWriterTest, AudioSampleFramesCountWholeFrames)
{
    Ref<managed::MemoryStream> stream = New<managed::MemoryStream>();
    Ref<AviContainerWriter> writer = New<AviContainerWriter>(32, 2000000000);
    writer->Init(stream.Get(), Video(0, 2, 2, 8, 30).Get(), Pcm16Stereo(44100).Get());
    writer->WriteAudioSamples(managed::NewArray<uint8_t>(4410).Get(), -1);
    writer->Finish();
    EXPECT_EQ(ReadBack(stream.Get())->GetAudioTrack()->sampleFrameCount, 1102);
}
} // namespace
