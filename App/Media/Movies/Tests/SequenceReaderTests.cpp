/*
 * Covers the two readers that work on bare data without a container. The JPEG reader scans its
 * stream for start and end markers during Init and then serves whole images by index; the raw PCM
 * reader has nothing to scan and takes its format from a preset track in the load options. Both
 * fill an array owned by the caller's reference and reuse it between reads, so the returned count,
 * not the array length, tells how much is valid. Asking either one for the medium it lacks raises
 * a not-supported error.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "App/Media/Movies/AviLayout.h"
#include "App/Media/Movies/SequenceReaders.h"
#include "App/Media/Movies/Tests/MovieKitTestSupport.h"

namespace
{
using namespace movietest;
using MovieKit::JpegSequenceReader;
using MovieKit::RawPcmReader;
using managedtest::CatchManaged;
using managedtest::CatchManagedClass;

using SequenceReaderTest = MovieKitTest;

// (start, size) of every image the index found.
std::vector<std::pair<int64_t, int32_t>> Index(const std::vector<uint8_t>& bytes)
{
    Ref<JpegSequenceReader> reader = New<JpegSequenceReader>();
    reader->Init(StreamOf(bytes).Get(), nullptr);
    std::vector<std::pair<int64_t, int32_t>> images;
    for (int32_t i = 0; i < reader->ImageCount(); ++i)
        images.emplace_back(reader->ImageStart(i), reader->ImageSize(i));
    return images;
}

TEST_F(SequenceReaderTest, TheIndexFindsImagesByTheirMarkers)
{
    using Images = std::vector<std::pair<int64_t, int32_t>>;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        Images images;
    };
    // A start is the offset of the FF before D8, and a size runs through the D9. In the first case
    // the images cover offsets 0 to 5 and 6 to 10, giving (0, 6) and (6, 5). An end marker does
    // not clear the remembered start, so a later one yields a longer image from the same offset:
    // (0, 4), then (0, 7).
    const Case cases[] = {
        {"two images", {0xFF, 0xD8, 1, 2, 0xFF, 0xD9, 0xFF, 0xD8, 3, 0xFF, 0xD9}, {{0, 6}, {6, 5}}},
        {"fill bytes before the start marker", {0xFF, 0xFF, 0xD8, 1, 0xFF, 0xD9}, {{1, 5}}},
        {"a cut-off last image", {0xFF, 0xD8, 1, 0xFF, 0xD9, 0xFF, 0xD8, 2, 3}, {{0, 5}}},
        {"end markers with no start", {0xFF, 0xD9, 0xFF, 0xD9, 7, 0xFF, 0xD9}, {}},
        {"an end marker before the first start", {0xFF, 0xD9, 0xFF, 0xD8, 1, 0xFF, 0xD9}, {{2, 5}}},
        {"a second end marker reuses the start", {0xFF, 0xD8, 0xFF, 0xD9, 5, 0xFF, 0xD9}, {{0, 4}, {0, 7}}},
        {"no markers", {1, 2, 3}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Index(c.bytes), c.images) << c.name;

    // Markers split across the 8,096-byte block boundary: FF as the block's
    // last byte, D8 or D9 as the next block's first.
    std::vector<uint8_t> split(JpegSequenceReader::kScanBlockSize * 2 + 10, 0x11);
    // The start marker's FF is at 8095 and the end marker's D9 at 16192, so the image has 16192 -
    // 8095 + 1 = 8098 bytes, one block plus 2. A scan that forgot the last byte of a block would
    // find neither marker.
    split[JpegSequenceReader::kScanBlockSize - 1] = 0xFF;
    split[JpegSequenceReader::kScanBlockSize] = 0xD8;
    split[2 * JpegSequenceReader::kScanBlockSize - 1] = 0xFF;
    split[2 * JpegSequenceReader::kScanBlockSize] = 0xD9;
    EXPECT_EQ(Index(split), (Images{{JpegSequenceReader::kScanBlockSize - 1, JpegSequenceReader::kScanBlockSize + 2}}));
}

TEST_F(SequenceReaderTest, ImagesAreServedByPositionIntoOneBuffer)
{
    const std::vector<uint8_t> bytes = {0xFF, 0xD8, 1, 2, 0xFF, 0xD9, 0xFF, 0xD8, 3, 0xFF, 0xD9};
    Ref<JpegSequenceReader> reader = New<JpegSequenceReader>();
    reader->Init(StreamOf(bytes).Get(), nullptr);
    Ref<MovieKit::VideoTrackInfo> track = reader->GetVideoTrack();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->codec, MovieKit::kFourCC_MJPG);
    EXPECT_EQ(track->frameCount, 2);
    EXPECT_EQ(track->totalBytes, 11);
    EXPECT_EQ(track->width, 1);
    EXPECT_FALSE(reader->HasAudio());

    Ref<Array<uint8_t>> frame;
    EXPECT_EQ(reader->ReadVideoFrame(frame), 6);
    EXPECT_EQ(ToVector(frame.Get(), 6), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6));
    // Kept only to compare identity: the next read must fill this same array.
    Array<uint8_t>* buffer = frame.Get();
    EXPECT_EQ(reader->ReadVideoFrame(frame), 5);
    EXPECT_EQ(frame.Get(), buffer) << "one buffer, allocated once";
    EXPECT_EQ(ToVector(frame.Get()), (std::vector<uint8_t>{0xFF, 0xD8, 3, 0xFF, 0xD9, 0xD9})) << "the rest stays from the larger image";
    EXPECT_EQ(reader->GetVideoPosition(), 2);
    // Past the last image a read returns 0 and does not advance, so repeated calls at the end are
    // harmless to the position.
    EXPECT_EQ(reader->ReadVideoFrame(frame), 0);
    EXPECT_EQ(reader->GetVideoPosition(), 2);
    // A negative position is accepted as it is; the read then finds no image and leaves it at -1.
    reader->SetVideoPosition(-1);
    EXPECT_EQ(reader->ReadVideoFrame(frame), 0);
    EXPECT_EQ(reader->GetVideoPosition(), -1);
    EXPECT_EQ(CatchManaged([&] { reader->ReadAudioSamples(frame, 1); }),
              "System.NotSupportedException: A JPEG sequence has video only: audio is not supported.");
    EXPECT_EQ(CatchManagedClass([&] { reader->GetAudioPosition(); }), "System.NotSupportedException");

    // A preset track keeps its codec; skip-video leaves the reader empty.
    Ref<MovieKit::MovieLoadOptions> options = MovieKit::MovieLoadOptions::CreateDefault();
    options->presetVideoTrack = New<MovieKit::VideoTrackInfo>();
    options->presetVideoTrack->codec = MovieKit::kFourCC_CJPG;
    Ref<JpegSequenceReader> preset = New<JpegSequenceReader>();
    preset->Init(StreamOf(bytes).Get(), options.Get());
    // The reader adopts the caller's track object itself, so the frame count it finds shows up in
    // the options.
    EXPECT_EQ(preset->GetVideoTrack().Get(), options->presetVideoTrack.Get());
    EXPECT_EQ(options->presetVideoTrack->codec, MovieKit::kFourCC_CJPG);
    EXPECT_EQ(options->presetVideoTrack->frameCount, 2);
    options->skipVideo = true;
    Ref<JpegSequenceReader> skipped = New<JpegSequenceReader>();
    // With video skipped a null stream is accepted, while the same null without options is an
    // argument error.
    skipped->Init(nullptr, options.Get());
    EXPECT_FALSE(skipped->HasVideo());
    EXPECT_EQ(CatchManagedClass([] { New<JpegSequenceReader>()->Init(nullptr, nullptr); }), "System.ArgumentNullException");
}

TEST_F(SequenceReaderTest, RawPcmReadsAtMostWhatRemainsIntoAKeptBuffer)
{
    std::vector<uint8_t> bytes;
    // Each byte equals its own offset, so the values read back show where a read began.
    for (int i = 0; i < 40; ++i)
        bytes.push_back(static_cast<uint8_t>(i));
    Ref<MovieKit::MovieLoadOptions> options = MovieKit::MovieLoadOptions::CreateDefault();
    options->presetAudioTrack = New<MovieKit::AudioTrackInfo>();
    options->presetAudioTrack->codec = 1;
    options->presetAudioTrack->formatTag = 1;
    options->presetAudioTrack->channels = 2;
    options->presetAudioTrack->bytesPerSampleFrame = 4;
    // 10 sample frames of 4 bytes account for all 40 bytes of the stream.
    options->presetAudioTrack->sampleFrameCount = 10;
    Ref<RawPcmReader> reader = New<RawPcmReader>();
    reader->Init(StreamOf(bytes).Get(), options.Get());
    EXPECT_EQ(reader->GetAudioTrack()->totalBytes, 40);
    EXPECT_FALSE(reader->HasVideo());

    Ref<Array<uint8_t>> samples;
    EXPECT_EQ(reader->ReadAudioSamples(samples, 6), 6);
    EXPECT_EQ(ToVector(samples.Get(), 4), (std::vector<uint8_t>{0, 1, 2, 3}));
    Array<uint8_t>* buffer = samples.Get();
    // The first read took 6 sample frames, or 24 bytes, so this one starts at byte 24. It is
    // capped at the 4 left before the buffer is considered: 16 bytes fit, although the 8 asked for
    // would need 32.
    EXPECT_EQ(reader->ReadAudioSamples(samples, 8), 4) << "only the 4 that remain";
    EXPECT_EQ(samples.Get(), buffer) << "the buffer is kept";
    EXPECT_EQ(ToVector(samples.Get(), 4), (std::vector<uint8_t>{24, 25, 26, 27}));
    EXPECT_EQ(reader->GetAudioPosition(), 10);
    EXPECT_EQ(reader->ReadAudioSamples(samples, 8), 0);
    EXPECT_EQ(samples.Get(), buffer);
    reader->SetAudioPosition(0);
    // All 10 sample frames need 40 bytes, more than the array from the first read holds, so the
    // reference now points to a new one.
    EXPECT_EQ(reader->ReadAudioSamples(samples, 10), 10);
    EXPECT_NE(samples.Get(), buffer) << "grown for a larger read";
    EXPECT_EQ(CatchManaged([&] { reader->ReadVideoFrame(samples); }), "System.NotSupportedException: Raw PCM has audio only: video is not supported.");

    EXPECT_EQ(CatchManaged([&] { New<RawPcmReader>()->Init(StreamOf(bytes).Get(), nullptr); }),
              "System.ArgumentException: Raw PCM needs load options with a preset audio track description.");
    options->presetAudioTrack->bytesPerSampleFrame = 0;
    EXPECT_EQ(CatchManagedClass([&] { New<RawPcmReader>()->Init(StreamOf(bytes).Get(), options.Get()); }), "System.ArgumentException");
    // The options still carry the zero frame size from above, so getting the null error shows that
    // the stream is checked first.
    EXPECT_EQ(CatchManagedClass([&] { New<RawPcmReader>()->Init(nullptr, options.Get()); }), "System.ArgumentNullException");
}
} // namespace
