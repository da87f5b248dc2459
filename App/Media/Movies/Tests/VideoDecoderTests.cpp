/*
 * Tests the video decoders from the choice by codec through Init, decoding and Shutdown. Each test
 * builds a track, fills a TestFrameReader with frames, lets CreateFor pick the decoder and then
 * compares the texture, the counters or the raised error with values written out by hand. Uploads
 * are observed through hooks on the recording graphics device, and logged errors through a capture
 * object. Init has to come before any decoding, because it makes the texture and hands the decoder
 * its reader.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Media/Movies/AviLayout.h"
#include "App/Media/Movies/Tests/MovieKitTestSupport.h"
#include "App/Media/Movies/Tests/TestFrameReader.h"
#include "App/Media/Movies/VideoTrackDecoder.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/SystemInfo.h"

namespace
{
using namespace movietest;
using MovieKit::VideoTrackDecoder;
using MovieKit::VideoTrackInfo;
using VeltoEngine::Color32;
using VeltoEngine::Texture2D;
using managedtest::CatchManaged;

// Shared ground for the tests below: it makes tracks, turns texture pixels into readable text and
// runs the pending destroys before the base class tears down.
class VideoDecoderTest : public MovieKitTest
{
protected:
    void TearDown() override
    {
        RunDelayedDestroys();
        MovieKitTest::TearDown();
    }

    // Sets the four track values that the decoders and CreateFor read. Codec 0 selects the
    // uncompressed decoder, which is why many tests pass it.
    static Ref<VideoTrackInfo> Track(uint32_t codec, int32_t width, int32_t height, int32_t bitsPerPixel)
    {
        Ref<VideoTrackInfo> track = New<VideoTrackInfo>();
        track->codec = codec;
        track->width = width;
        track->height = height;
        track->bitsPerPixel = bitsPerPixel;
        return track;
    }

    // The texture's pixels as "r,g,b" texts.
    static std::vector<std::string> Pixels(Texture2D* texture)
    {
        // Alpha is left out of the texts, so a test that cares about it has to read the Color32
        // itself.
        Ref<Array<Color32>> pixels = texture->GetPixels32();
        std::vector<std::string> texts;
        for (int32_t i = 0; i < pixels->GetLength(); ++i)
        {
            const Color32& c = pixels->Data()[i];
            texts.push_back(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
        }
        return texts;
    }
};

// The frames store blue first, so the bytes 1, 2, 3 must come out as the pixel "3,2,1". For 16
// bits, each 5-bit channel is shifted left by 3, so a full channel of 31 gives 248 and not 255.
// Pixel order is kept: the first stored pixel is the first one GetPixels32 returns.
TEST_F(VideoDecoderTest, UncompressedPixelsConvertFromEachDepthInStoredOrder)
{
    struct Case
    {
        int32_t bitsPerPixel;
        std::vector<uint8_t> frame;
        std::vector<std::string> pixels;
    };
    const Case cases[] = {
        // 5-5-5 little-endian words: 0x7FFF, 0x8000 (top bit ignored), 0x7C00 (red), 0x001F (blue).
        {16, {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x7C, 0x1F, 0x00}, {"248,248,248", "0,0,0", "248,0,0", "0,0,248"}},
        {24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {"3,2,1", "6,5,4", "9,8,7", "12,11,10"}},
        {32, {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99}, {"3,2,1", "6,5,4", "9,8,7", "12,11,10"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bitsPerPixel);
        Ref<VideoTrackInfo> track = Track(0, 2, 2, c.bitsPerPixel);
        Ref<TestFrameReader> reader = New<TestFrameReader>(track.Get());
        reader->AddFrame(c.frame);
        Ref<VideoTrackDecoder> decoder = VideoTrackDecoder::CreateFor(track.Get());
        Ref<Texture2D> texture;
        decoder->Init(texture, reader.Get(), nullptr);
        ASSERT_TRUE(texture);
        // Only 32-bit frames carry a fourth byte, so only they get a texture format with alpha.
        EXPECT_EQ(texture->get_format(), c.bitsPerPixel == 32 ? VeltoEngine::TextureFormat::ARGB32 : VeltoEngine::TextureFormat::RGB24);
        decoder->DecodeNext();
        EXPECT_EQ(Pixels(texture.Get()), c.pixels);
        if (c.bitsPerPixel == 32)
        {
            // 99 is the fourth byte of the first stored pixel, which Pixels does not show.
            EXPECT_EQ(texture->GetPixels32()->Data()[0].a, 99);
        }
        EXPECT_EQ(decoder->LastFrameSize(), 4) << "pixels, not bytes";
        // One frame was read from position 0, so the reader now stands at 1.
        EXPECT_EQ(decoder->GetPosition(), 1);
        decoder->Shutdown();
    }
}

// Covers the frame lengths around the exact one. A 2 x 2 frame at 24 bits needs 12 bytes; the
// second frame has 4 and the third has 15.
TEST_F(VideoDecoderTest, AShortFrameFillsOnlyItsPixelsAndALongOneNamesItsIndex)
{
    Ref<VideoTrackInfo> track = Track(MovieKit::kFourCC_DIB, 2, 2, 24);
    Ref<TestFrameReader> reader = New<TestFrameReader>(track.Get());
    reader->AddFrame({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    reader->AddFrame({20, 30, 40, 50});
    reader->AddFrame(std::vector<uint8_t>(15, 7));
    Ref<VideoTrackDecoder> decoder = VideoTrackDecoder::CreateFor(track.Get());
    Ref<Texture2D> texture;
    decoder->Init(texture, reader.Get(), nullptr);
    decoder->DecodeNext();
    decoder->DecodeNext();
    // Four bytes divided by 3 make one whole pixel, and the leftover byte 50 is dropped. The first
    // pixel becomes "40,30,20", while the other three still show the frame before.
    EXPECT_EQ(Pixels(texture.Get()), (std::vector<std::string>{"40,30,20", "6,5,4", "9,8,7", "12,11,10"}));
    // Fifteen bytes make 5 pixels, one more than fits. The reader has already moved to position 3,
    // so the message names frame 2.
    EXPECT_EQ(CatchManaged([&] { decoder->DecodeNext(); }), "MovieKit.MovieFormatError: Frame 2 holds 5 pixels, more than the 2 x 2 frame (4 pixels).");
    // The two decoded frames count 4 pixels each, the short one included. The refused frame raises
    // before the totals are updated and adds nothing.
    EXPECT_EQ(decoder->TotalSize(), 8);
    decoder->Shutdown();
}

// What the device was given by each texture upload: the operation, the size
// and the bytes themselves.
struct CapturedUpload
{
    GfxOperation operation;
    int32_t width, height;
    std::vector<uint8_t> bytes;
};

// Records texture uploads for as long as it lives. The hooks are given the address of m_Uploads,
// so the destructor takes them off the device before the list goes away. The cast in the
// constructor requires that the current device is a RecordingGfxDevice.
class CapturedUploads
{
public:
    CapturedUploads() : m_Device(static_cast<RecordingGfxDevice&>(GetGfxDevice()))
    {
        m_Device.SetHook(kGfxOpUploadTexture2D, &Capture, &m_Uploads);
        m_Device.SetHook(kGfxOpUploadTextureSubData2D, &Capture, &m_Uploads);
    }
    ~CapturedUploads()
    {
        m_Device.SetHook(kGfxOpUploadTexture2D, nullptr, nullptr);
        m_Device.SetHook(kGfxOpUploadTextureSubData2D, nullptr, nullptr);
    }
    // Returns a reference to the live list, so what a caller sees changes with later uploads and
    // with Clear.
    const std::vector<CapturedUpload>& Uploads() const { return m_Uploads; }
    void Clear() { m_Uploads.clear(); }

private:
    static void Capture(void* userData, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        // The two operations record their arguments at different places: data, size, width and
        // height are at 2, 3, 4 and 5 for a whole upload, and at 1, 2, 6 and 7 for a partial one.
        const bool whole = call.GetOperation() == kGfxOpUploadTexture2D;
        const uint8_t* data = call.Get<const uint8_t*>(whole ? 2 : 1);
        const uint32_t size = call.Get<uint32_t>(whole ? 3 : 2);
        CapturedUpload upload{call.GetOperation(), call.Get<int>(whole ? 4 : 6), call.Get<int>(whole ? 5 : 7), {}};
        // The bytes are copied during the call, so the record does not depend on the caller's
        // buffer afterwards. An upload without data keeps an empty list.
        if (data != nullptr)
            upload.bytes.assign(data, data + size);
        static_cast<std::vector<CapturedUpload>*>(userData)->push_back(upload);
    }

    RecordingGfxDevice& m_Device;
    std::vector<CapturedUpload> m_Uploads;
};

// Each frame goes into the texture and up to the device once, as the decoded
// bytes in the texture's own format: once the new texture has gone up whole,
// each frame of its size updates the device texture in place, and a decoder
// made anew for another size uploads its new texture whole first.
TEST_F(VideoDecoderTest, EachFrameReachesTheTextureAndTheDeviceAsItsDecodedBytes)
{
    struct Case
    {
        int32_t width, height, bitsPerPixel;
        std::vector<uint8_t> first, second;
        // The texture's bytes after each frame: RGB, or ARGB for 32 bits.
        std::vector<uint8_t> firstPixels, secondPixels;
    };
    // In the 32-bit case the stored bytes 1, 2, 3, 4 are blue, green, red and alpha, and become 4,
    // 3, 2, 1 in the texture. In the 16-bit case the bytes 0x21, 0x04 form the word 0x0421, which
    // holds 1 in each channel and becomes 8, 8, 8; 0x42, 0x08 gives 16s and 0x84, 0x10 gives 32s.
    const Case cases[] = {
        {4, 2, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
         {90, 80, 70, 60, 50, 40, 30, 20, 10, 0, 255, 128, 1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144},
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16, 21, 20, 19, 24, 23, 22},
         {70, 80, 90, 40, 50, 60, 10, 20, 30, 128, 255, 0, 2, 1, 1, 8, 5, 3, 34, 21, 13, 144, 89, 55}},
        // Another size: a new frame texture.
        {2, 2, 32, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
         {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 16, 15, 14, 13}, {13, 14, 15, 16, 9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4}},
        {2, 4, 16, {0x00, 0x7C, 0x1F, 0x00, 0xE0, 0x03, 0xFF, 0x7F, 0x00, 0x00, 0x21, 0x04, 0x42, 0x08, 0x84, 0x10},
         {0xFF, 0x7F, 0x00, 0x00, 0x00, 0x7C, 0x1F, 0x00, 0xE0, 0x03, 0x84, 0x10, 0x42, 0x08, 0x21, 0x04},
         {248, 0, 0, 0, 0, 248, 0, 248, 0, 248, 248, 248, 0, 0, 0, 8, 8, 8, 16, 16, 16, 32, 32, 32},
         {248, 248, 248, 0, 0, 0, 248, 0, 0, 0, 0, 248, 0, 248, 0, 32, 32, 32, 16, 16, 16, 8, 8, 8}},
    };
    // One capture serves all the cases, so the list is cleared before each step whose uploads are
    // counted.
    CapturedUploads captured;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bitsPerPixel);
        Ref<VideoTrackInfo> track = Track(0, c.width, c.height, c.bitsPerPixel);
        Ref<TestFrameReader> reader = New<TestFrameReader>(track.Get());
        reader->AddFrame(c.first);
        reader->AddFrame(c.second);
        Ref<VideoTrackDecoder> decoder = VideoTrackDecoder::CreateFor(track.Get());
        Ref<Texture2D> texture;
        // Drops what the previous case left, so that the single upload expected next can only come
        // from this Init.
        captured.Clear();
        decoder->Init(texture, reader.Get(), nullptr);
        // An ASSERT, because the lines after it index the first entry and must not run on an empty
        // list.
        ASSERT_EQ(captured.Uploads().size(), 1u);
        EXPECT_EQ(captured.Uploads()[0].operation, kGfxOpUploadTexture2D) << "a new texture goes up whole";
        EXPECT_EQ(captured.Uploads()[0].width, c.width);
        EXPECT_EQ(captured.Uploads()[0].height, c.height);
        for (int32_t frame = 0; frame < 2; ++frame)
        {
            SCOPED_TRACE(frame);
            const std::vector<uint8_t>& pixels = frame == 0 ? c.firstPixels : c.secondPixels;
            captured.Clear();
            // DecodeFrame sets the position first, so the loop's index picks the frame whatever
            // was read before.
            decoder->DecodeFrame(frame);
            // The texture's own bytes and the uploaded bytes are both compared with the same list,
            // so a frame that reached only one of the two would fail.
            EXPECT_EQ(ToVector(texture->GetRawTextureData().Get()), pixels);
            ASSERT_EQ(captured.Uploads().size(), 1u) << "one upload a frame";
            EXPECT_EQ(captured.Uploads()[0].operation, kGfxOpUploadTextureSubData2D) << "the same size is updated in place";
            EXPECT_EQ(captured.Uploads()[0].width, c.width);
            EXPECT_EQ(captured.Uploads()[0].height, c.height);
            EXPECT_EQ(captured.Uploads()[0].bytes, pixels);
        }
        decoder->Shutdown();
    }
}

// Init raises for a bad track before it makes a texture, so the caller's reference must still be
// null afterwards. The checks run in order: size, then a positive depth, then a supported depth.
// That is why a depth of 0 and a depth of 8 give different messages.
TEST_F(VideoDecoderTest, InitRefusesWhatItCannotDecode)
{
    struct Case
    {
        int32_t width, height, bitsPerPixel;
        const char* error;
    };
    const Case cases[] = {
        {0, 2, 24, "System.ArgumentException: The video track's frame size 0 x 2 is not positive."},
        {2, -1, 24, "System.ArgumentException: The video track's frame size 2 x -1 is not positive."},
        {2, 2, 0, "System.ArgumentException: The video track's bits per pixel (0) is not positive."},
        {2, 2, 8, "System.ArgumentException: Unsupported bits per pixel: 8 (uncompressed frames have 16, 24 or 32)."},
    };
    for (const Case& c : cases)
    {
        Ref<VideoTrackInfo> track = Track(0, c.width, c.height, c.bitsPerPixel);
        Ref<TestFrameReader> reader = New<TestFrameReader>(track.Get());
        Ref<Texture2D> texture;
        EXPECT_EQ(CatchManaged([&] { VideoTrackDecoder::CreateFor(track.Get())->Init(texture, reader.Get(), nullptr); }), c.error);
        EXPECT_FALSE(texture);
    }
    // A missing reader is refused by both kinds of decoder, and the exception class is enough to
    // tell it from the track errors above.
    Ref<Texture2D> texture;
    EXPECT_EQ(managedtest::CatchManagedClass([&] { VideoTrackDecoder::CreateFor(Track(0, 2, 2, 24).Get())->Init(texture, nullptr, nullptr); }),
              "System.ArgumentNullException");
    EXPECT_EQ(managedtest::CatchManagedClass([&] { VideoTrackDecoder::CreateFor(Track(MovieKit::kFourCC_MJPG, 2, 2, 24).Get())->Init(texture, nullptr, nullptr); }),
              "System.ArgumentNullException");
}

// CreateFor alone makes the choice, so no reader, texture or Init is needed here. Class names are
// compared as text, since the result is typed as the abstract base.
TEST_F(VideoDecoderTest, TheCodecPicksTheDecoder)
{
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "MovieKit.UncompressedFrameDecoder"},
        {MovieKit::kFourCC_DIB, "MovieKit.UncompressedFrameDecoder"},
        {MovieKit::kFourCC_MPNG, "MovieKit.PngFrameDecoder"},
        {MovieKit::kFourCC_MJPG, "MovieKit.JpegFrameDecoder"},
        {MovieKit::kFourCC_CJPG, "MovieKit.JpegFrameDecoder"},
        {MovieKit::kFourCC_ffds, "MovieKit.JpegFrameDecoder"},
    };
    for (const auto& [codec, name] : cases)
        EXPECT_EQ(std::string(VideoTrackDecoder::CreateFor(Track(codec, 2, 2, 24).Get())->GetClass()->GetFullName().c_str()), name);
    // An unknown codec is refused at creation, and the message gives it both as a number and as
    // its four characters.
    EXPECT_EQ(CatchManaged([&] { VideoTrackDecoder::CreateFor(Track(MovieKit::MakeFourCC("XVID"), 2, 2, 24).Get()); }),
              "MovieKit.MovieFormatError: Unsupported video codec " + std::to_string(MovieKit::MakeFourCC("XVID")) + " ('XVID').");
    EXPECT_EQ(managedtest::CatchManagedClass([] { VideoTrackDecoder::CreateFor(nullptr); }), "System.ArgumentNullException");
}

// Runs the same steps for JPEG and PNG, because both decoders must treat sizes, bad frames and
// shutdown alike.
TEST_F(VideoDecoderTest, ImageFramesResizeTheTextureAndABadOneIsLoggedAndSkipped)
{
    for (const bool png : {false, true})
    {
        SCOPED_TRACE(png ? "PNG" : "JPEG");
        // The track's 1 x 1 size matches none of the images on purpose: an image frame brings its
        // own size and the track's is not used.
        Ref<VideoTrackInfo> track = Track(png ? MovieKit::kFourCC_MPNG : MovieKit::kFourCC_MJPG, 1, 1, 24);
        Ref<TestFrameReader> reader = New<TestFrameReader>(track.Get());
        const auto image = [png](int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) { return png ? SolidPng(w, h, r, g, b) : SolidJpeg(w, h, r, g, b); };
        const std::vector<uint8_t> first = image(8, 8, 250, 0, 0);
        const std::vector<uint8_t> second = image(16, 4, 0, 250, 0);
        reader->AddFrame(first);
        reader->AddFrame(second);
        // These bytes open like a JPEG, with 0xFF, 0xD8, but no 0xFF, 0xD9 follows, so the frame
        // is refused before the engine tries to load it.
        reader->AddFrame({0xFF, 0xD8, 1, 2, 3});
        const std::vector<uint8_t> fourth = image(4, 4, 0, 0, 250);
        reader->AddFrame(fourth);
        Ref<VideoTrackDecoder> decoder = VideoTrackDecoder::CreateFor(track.Get());
        Ref<Texture2D> texture;
        decoder->Init(texture, reader.Get(), nullptr);
        // Before the first decode the texture is the 4 x 4 one made by Init.
        EXPECT_EQ(texture->get_width(), 4);
        EXPECT_EQ(texture->get_format(), VeltoEngine::TextureFormat::RGB24);
        decoder->DecodeNext();
        EXPECT_EQ(texture->get_width(), 8);
        EXPECT_EQ(decoder->LastFrameSize(), static_cast<int32_t>(first.size())) << "bytes";
        decoder->DecodeNext();
        EXPECT_EQ(texture->get_width(), 16);
        EXPECT_EQ(texture->get_height(), 4);
        {
            // The capture lives only in this block, so the list holds the errors of this one
            // decode.
            ErrorLogCapture log;
            decoder->DecodeNext();
            EXPECT_EQ(log.Errors(), std::vector<std::string>{"Frame 2 (5 bytes) is not a decodable image; the previous frame stays."});
        }
        EXPECT_EQ(texture->get_width(), 16) << "the previous image stays";
        // The second image is solid green at 250. The limit of 200 leaves room for the small
        // colour changes of lossy JPEG compression.
        EXPECT_GT(texture->GetPixels32()->Data()[0].g, 200);
        // A skipped frame still counts with its 5 bytes, here and in the total below.
        EXPECT_EQ(decoder->LastFrameSize(), 5);
        decoder->DecodeNext();
        EXPECT_EQ(texture->get_width(), 4);
        EXPECT_GT(texture->GetPixels32()->Data()[0].b, 200);
        EXPECT_EQ(decoder->TotalSize(), static_cast<int64_t>(first.size() + second.size() + 5 + fourth.size()));
        // Going back to frame 0 must resize the texture again, and leaves the reader at position
        // 1, which the last check relies on.
        decoder->DecodeFrame(0);
        EXPECT_EQ(texture->get_width(), 8);
        decoder->Shutdown();
        RunDelayedDestroys();
        // The test's reference is not cleared by Shutdown. The conversion to false shows that the
        // engine object behind it is gone.
        EXPECT_FALSE(VeltoEngine::Object::op_Implicit(texture.Get()));
        decoder->DecodeNext();
        EXPECT_EQ(decoder->GetPosition(), 1) << "nothing is read once the texture is gone";
    }
}

// Decoding runs once per shown frame, so it must not create managed objects each time. The reader
// hands out arrays it already has, and the decoder converts straight into the texture's bytes.
TEST_F(VideoDecoderTest, UncompressedFramesDecodeWithNoAllocation)
{
    Ref<VideoTrackInfo> track = Track(0, 320, 240, 24);
    Ref<TestFrameReader> reader = New<TestFrameReader>(track.Get());
    for (int frame = 0; frame < 4; ++frame)
        reader->AddFrame(std::vector<uint8_t>(320 * 240 * 3, static_cast<uint8_t>(frame * 40)));
    Ref<VideoTrackDecoder> decoder = VideoTrackDecoder::CreateFor(track.Get());
    Ref<Texture2D> texture;
    decoder->Init(texture, reader.Get(), nullptr);
    // The first decode stays outside the count, so anything made only once does not matter; the
    // three after it must make nothing.
    decoder->DecodeNext();
    const int64_t madeBefore = managed::ObjectHeap::GetThreadMadeCount();
    decoder->DecodeNext();
    decoder->DecodeNext();
    decoder->DecodeNext();
    EXPECT_EQ(managed::ObjectHeap::GetThreadMadeCount(), madeBefore);
    // The last frame is filled with 3 * 40 = 120.
    EXPECT_EQ(texture->GetPixels32()->Data()[0].r, 120);
    // The total is in pixels: 4 frames of 76800 make 307200, not the 921600 bytes that were read.
    EXPECT_EQ(decoder->TotalSize(), 4 * 320 * 240);
    EXPECT_GE(decoder->TotalDecodeTime(), decoder->LastFrameDecodeTime());
    decoder->Shutdown();
}
} // namespace
