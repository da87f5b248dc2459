/*
 * Feeds streams of bytes built in memory to the movie opener and checks which reader, decoders,
 * texture, clip and atlas come out, or which exact error does. MjpegMovie writes a real AVI
 * through the kit's writer, so several tests go from writer to reader and back and compare bytes.
 * The atlas tests swap the engine's packer for a double through TexturePackerScope and read what
 * it was given from the shared s_Packed. Opening and unloading destroy engine objects with a
 * delay, so the fixture runs those destroys before the base teardown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Media/Movies/AviContainerReader.h"
#include "App/Media/Movies/AviContainerWriter.h"
#include "App/Media/Movies/AviLayout.h"
#include "App/Media/Movies/LiveSources.h"
#include "App/Media/Movies/MovieOpener.h"
#include "App/Media/Movies/SequenceReaders.h"
#include "App/Media/Movies/Tests/MovieKitTestSupport.h"
#include "App/Media/Movies/Tests/TestAudioClips.h"
#include "App/Media/Movies/Tests/TestFrameReader.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/Graphics/Texture/Texture.bindings.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "ScriptingApi/Core/Object.h"

namespace
{
using namespace movietest;
using MovieKit::ContainerReader;
using MovieKit::MovieInput;
using MovieKit::MovieLoadOptions;
using MovieKit::MovieOpener;
using MovieKit::OpenedMovie;
using MovieKit::VideoTrackInfo;
using Texture2DApi = VeltoEngine::Texture2D;
using managedtest::CatchManaged;
using managedtest::CatchManagedClass;

class MovieOpenerTest : public MovieKitTest
{
protected:
    void TearDown() override
    {
        // Runs first because the base fixture looks for objects the test left behind, and objects
        // still waiting for their delayed destroy would count among them.
        RunDelayedDestroys();
        MovieKitTest::TearDown();
    }
};

// Takes the class from the object itself, not from the type of the reference, so a ContainerReader
// reference answers the name of the reader really made, namespace included.
std::string ClassName(managed::Object* object)
{
    return object->GetClass()->GetFullName().c_str();
}

// An AVI written by the kit's writer: MJPEG frames of distinct colours and,
// when asked, 16-bit stereo PCM.
std::vector<uint8_t> MjpegMovie(const std::vector<std::vector<uint8_t>>& frames, bool audio)
{
    Ref<managed::MemoryStream> stream = New<managed::MemoryStream>();
    Ref<MovieKit::AviContainerWriter> writer = New<MovieKit::AviContainerWriter>(32, 2000000000);
    Ref<VideoTrackInfo> video = New<VideoTrackInfo>();
    video->codec = MovieKit::kFourCC_MJPG;
    // The 8 x 8 goes into the track's description only. The JPEG bytes are stored as given, so a
    // caller may pass frames of other sizes.
    video->width = 8;
    video->height = 8;
    video->bitsPerPixel = 24;
    video->frameCount = 0;
    // Stays null without audio, and Init then gets no audio track.
    Ref<MovieKit::AudioTrackInfo> track;
    if (audio)
    {
        track = New<MovieKit::AudioTrackInfo>();
        track->codec = 1;
        track->formatTag = 1;
        track->channels = 2;
        // Two channels of 2 bytes each make 4 bytes for one sample frame.
        track->bytesPerSampleFrame = 4;
        track->sampleRate = 8000;
    }
    writer->Init(stream.Get(), video.Get(), track.Get());
    for (const std::vector<uint8_t>& frame : frames)
    {
        // With audio, each video frame is followed by 16 bytes of 0x40, which is 4 sample frames.
        // Three video frames therefore carry 48 bytes of audio, the number the extraction test
        // expects.
        writer->WriteVideoFrame(ToArray(frame).Get(), -1);
        if (audio)
            writer->WriteAudioSamples(ToArray(std::vector<uint8_t>(16, 0x40)).Get(), -1);
    }
    // The writer has to finish the file before the bytes are copied out of the stream.
    writer->Finish();
    return ToVector(stream->ToArray().Get());
}

TEST_F(MovieOpenerTest, TheStreamsSignaturePicksTheReader)
{
    // The result is either the reader's class name or the full error text, so one table holds the
    // accepted and the refused streams.
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* result;
    };
    // Six bytes are enough for RIFF and RIFX, so the choice is made without a valid header behind
    // the signature. The JPEG streams accepted here start with FF D8 and end with FF D9; the fifth
    // case has the same start but ends in a lone FF and is refused with its first four bytes
    // quoted. Streams under four bytes get the length error instead.
    const Case cases[] = {
        {{'R', 'I', 'F', 'F', 0, 0}, "MovieKit.AviContainerReader"},
        {{'R', 'I', 'F', 'X', 0, 0}, "MovieKit.AviContainerReader"},
        {{0xFF, 0xD8, 1, 0xFF, 0xD9}, "MovieKit.JpegSequenceReader"},
        {{0xFF, 0xD8, 0xFF, 0xD9}, "MovieKit.JpegSequenceReader"},
        {{0xFF, 0xD8, 1, 2, 0xFF}, "MovieKit.MovieFormatError: Unknown movie format: the stream begins with FF D8 01 02."},
        {{'R', 'I', 'F', 'Z'}, "MovieKit.MovieFormatError: Unknown movie format: the stream begins with 52 49 46 5A."},
        {{'R', 'I', 'F'}, "MovieKit.MovieFormatError: The stream is too short to be a movie: 3 bytes where its signature needs 4."},
        {{}, "MovieKit.MovieFormatError: The stream is too short to be a movie: 0 bytes where its signature needs 4."},
    };
    for (const Case& c : cases)
    {
        std::string result;
        // The error is empty when nothing was thrown, and the result stays empty when something
        // was, so exactly one of the two is compared.
        const std::string error = CatchManaged([&] { result = ClassName(ContainerReader::ForStream(StreamOf(c.bytes).Get()).Get()); });
        EXPECT_EQ(error.empty() ? result : error, c.result);
    }
}

TEST_F(MovieOpenerTest, OpenRefusesWhatItCannotOpen)
{
    Ref<Texture2DApi> texture;
    Ref<managed::Object> clip;
    EXPECT_EQ(CatchManaged([&] { MovieOpener::Open(New<MovieInput>().Get(), nullptr, texture, clip); }),
              "MovieKit.MovieFormatError: Nothing to open: the movie input has neither a stream nor a URL.");
    // The scheme decides here: ftp has no reader, and the message repeats the URL in full.
    EXPECT_EQ(CatchManaged([&] { MovieOpener::OpenUrl(managed::String::Create("ftp://host/movie").Get(), texture, nullptr); }),
              "MovieKit.MovieFormatError: Unsupported movie URL: ftp://host/movie");
    EXPECT_EQ(CatchManaged([&] { MovieOpener::OpenStream(StreamOf({1, 2}).Get(), texture, clip, nullptr); }),
              "MovieKit.MovieFormatError: The stream is too short to be a movie: 2 bytes where its signature needs 4.");
    // A URL with a preset reader that is no live source.
    Ref<MovieLoadOptions> options = MovieLoadOptions::CreateDefault();
    options->presetReader = New<MovieKit::JpegSequenceReader>();
    EXPECT_EQ(CatchManagedClass([&] { MovieOpener::OpenUrl(managed::String::Create("http://127.0.0.1/").Get(), texture, options.Get()); }),
              "System.InvalidCastException");
    // The texture was handed by reference to three of the refused calls, and none of them left
    // anything in it.
    EXPECT_FALSE(texture);
}

// Stands for the engine's texture packer: records what it was given and
// answers a row of rectangles.
std::vector<std::string> s_Packed;
// Lays the textures side by side, each 1/count wide and of full height. With 48 textures the
// second rectangle starts at x = 1/48, which the atlas test reads back from the movie's
// frameRects.
bool PackDouble(Texture2D&, int32_t maximumAtlasSize, int32_t count, Texture2D** textures, Rectf* rects, int32_t padding, bool, bool)
{
    // Only the latest call is kept, so a comparison never sees frames of an earlier atlas.
    s_Packed.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        s_Packed.push_back(std::to_string(textures[i]->GetDataWidth()) + "x" + std::to_string(textures[i]->GetDataHeight()) + " max " +
                           std::to_string(maximumAtlasSize) + " padding " + std::to_string(padding));
        rects[i] = Rectf(static_cast<float>(i) / static_cast<float>(count), 0, 1.0f / static_cast<float>(count), 1);
    }
    return true;
}

// Stands for a packer that packs nothing: the engine answers no rectangles.
bool FailingPackDouble(Texture2D&, int32_t, int32_t, Texture2D**, Rectf*, int32_t, bool, bool)
{
    return false;
}

// Replaces the engine's packing function for as long as the object lives. Declare it before the
// code that packs, in the same scope.
class TexturePackerScope
{
public:
    // The double that packs, or (false) the one that packs nothing.
    explicit TexturePackerScope(bool packs)
        : m_TextureBindingServicesSeam(TextureBindingServices{})
    {
        // The other services keep their default values; only the packing entry is set.
        m_TextureBindingServicesSeam->packTextures = packs ? &PackDouble : &FailingPackDouble;
    }

private:
    Seam<TextureBindingServices>::ScopedOverride m_TextureBindingServicesSeam;
};

// 320 x 240 frames: (2048 div 240) x (2048 div 320) = 8 x 6 = 48 places.
TEST_F(MovieOpenerTest, TheAtlasHoldsAsManyFramesAsItHasPlaces)
{
    TexturePackerScope packer(true);
    // 48 frames fill the last place and 49 are one too many, so the pair pins the limit from both
    // sides.
    for (const int32_t frames : {48, 49})
    {
        Ref<VideoTrackInfo> track = New<VideoTrackInfo>();
        track->width = 320;
        track->height = 240;
        track->bitsPerPixel = 24;
        track->frameCount = frames;
        Ref<TestFrameReader> reader = New<TestFrameReader>(track.Get());
        for (int32_t i = 0; i < frames; ++i)
            reader->AddFrame({static_cast<uint8_t>(i), 0, 0});
        Ref<MovieLoadOptions> options = MovieLoadOptions::CreateDefault();
        options->atlas = true;
        // A preset reader takes the place of the signature check, which is why the one-byte stream
        // below is accepted although ForStream would call it too short.
        options->presetReader = reader;
        Ref<Texture2DApi> texture;
        Ref<managed::Object> clip;
        Ref<OpenedMovie> movie;
        // After a refusal the assignment never happens and movie stays null, so only the 48-frame
        // pass has something to unload.
        const std::string error = CatchManaged([&] { movie = MovieOpener::OpenStream(StreamOf({0}).Get(), texture, clip, options.Get()); });
        if (frames == 48)
        {
            ASSERT_EQ(error, "");
            ASSERT_TRUE(movie->frameRects);
            EXPECT_EQ(movie->frameRects->GetLength(), 48);
            EXPECT_EQ(movie->frameRects->Data()[1].get_x(), 1.0f / 48.0f);
            EXPECT_EQ(s_Packed, std::vector<std::string>(48, "320x240 max 2048 padding 0")) << "a copy of every frame";
            // The position equals the frame count only if the decoder went forward once through
            // the frames, with no second pass for the copies.
            EXPECT_EQ(reader->GetVideoPosition(), 48) << "every frame decoded once";
            MovieOpener::Unload(movie.Get());
        }
        else
            EXPECT_EQ(error, "MovieKit.MovieFormatError: 49 frames of 320 x 240 do not fit an atlas of 2048 x 2048 (room for 48).");
        // The test holds its own reference to the texture. After a refusal there is no OpenedMovie
        // through which Unload could release it, so it is destroyed here.
        if (texture)
            VeltoEngine::Object::DestroyWithoutDelay(texture.Get());
        // Runs inside the loop so that the textures of the 48-frame pass are gone before the next
        // pass begins.
        RunDelayedDestroys();
    }

    // A frame wider than the atlas never fits; no frames is refused too.
    Ref<VideoTrackInfo> wide = New<VideoTrackInfo>();
    // 2048 div 2049 is 0 columns, so the room is 0 however many rows of height 4 would fit.
    wide->width = 2049;
    wide->height = 4;
    wide->bitsPerPixel = 24;
    Ref<TestFrameReader> reader = New<TestFrameReader>(wide.Get());
    Ref<Texture2DApi> texture;
    // The decoder is made directly, without an OpenedMovie, so that LoadToAtlas can be given any
    // frame count, whatever the track says.
    Ref<MovieKit::VideoTrackDecoder> decoder = MovieKit::VideoTrackDecoder::CreateFor(wide.Get());
    decoder->Init(texture, reader.Get(), nullptr);
    EXPECT_EQ(CatchManaged([&] { MovieOpener::LoadToAtlas(decoder.Get(), texture, 1); }),
              "MovieKit.MovieFormatError: 1 frames of 2049 x 4 do not fit an atlas of 2048 x 2048 (room for 0).");
    // Zero frames are not more than the room of 0, so comparing the count with the room would let
    // them through; they have a refusal of their own.
    EXPECT_EQ(CatchManaged([&] { MovieOpener::LoadToAtlas(decoder.Get(), texture, 0); }),
              "MovieKit.MovieFormatError: An atlas needs at least one frame; the movie has 0.");
    // No OpenedMovie owns this decoder, so Unload cannot reach it and the test shuts it down
    // itself.
    decoder->Shutdown();
}

// Two frames of 4 x 4 fit the atlas easily, so the refusal can only come from the packer's answer.
// It is a NotSupportedException and not a MovieFormatError, since the movie itself is in order.
TEST_F(MovieOpenerTest, AnEngineThatCannotPackIsNotSupported)
{
    TexturePackerScope packer(false);
    Ref<VideoTrackInfo> track = New<VideoTrackInfo>();
    track->width = 4;
    track->height = 4;
    track->bitsPerPixel = 24;
    Ref<TestFrameReader> reader = New<TestFrameReader>(track.Get());
    Ref<Texture2DApi> texture;
    Ref<MovieKit::VideoTrackDecoder> decoder = MovieKit::VideoTrackDecoder::CreateFor(track.Get());
    decoder->Init(texture, reader.Get(), nullptr);
    EXPECT_EQ(CatchManaged([&] { MovieOpener::LoadToAtlas(decoder.Get(), texture, 2); }),
              "System.NotSupportedException: The engine packed no atlas: texture packing is not available.");
    decoder->Shutdown();
}

TEST_F(MovieOpenerTest, AnOpenedMovieHasItsDecodersAndUnloadReleasesThemOnce)
{
    // Counts the clips that get destroyed, which shows below that unloading twice releases the
    // clip once.
    TestAudioClips clips;
    const std::vector<std::vector<uint8_t>> frames = {SolidJpeg(8, 8, 250, 0, 0), SolidJpeg(8, 8, 0, 250, 0)};
    const std::vector<uint8_t> movieBytes = MjpegMovie(frames, true);

    Ref<Texture2DApi> texture;
    Ref<managed::Object> clip;
    Ref<managed::MemoryStream> stream = StreamOf(movieBytes);
    Ref<OpenedMovie> movie = MovieOpener::OpenStream(stream.Get(), texture, clip, nullptr);
    // The movie keeps the caller's stream object itself, and Unload disposes it, so the caller
    // must not go on using the stream.
    EXPECT_EQ(movie->stream.Get(), stream.Get());
    EXPECT_EQ(ClassName(movie->reader.Get()), "MovieKit.AviContainerReader");
    EXPECT_EQ(ClassName(movie->videoDecoder.Get()), "MovieKit.JpegFrameDecoder");
    EXPECT_EQ(ClassName(movie->audioDecoder.Get()), "MovieKit.PcmTrackDecoder");
    ASSERT_TRUE(movie->frameRects);
    // Without an atlas there is still one rectangle, covering the whole texture, so drawing code
    // needs no special case.
    EXPECT_EQ(movie->frameRects->GetLength(), 1);
    EXPECT_EQ(movie->frameRects->Data()[0].get_width(), 1.0f);
    ASSERT_TRUE(texture);
    ASSERT_TRUE(clip);
    // Frame 1 is the green one. JPEG is lossy, so the test asks for more than 200 where 250 was
    // encoded.
    movie->videoDecoder->DecodeFrame(1);
    EXPECT_GT(texture->GetPixels32()->Data()[0].g, 200);

    MovieOpener::Unload(movie.Get());
    RunDelayedDestroys();
    // The reference is still set after the destroy. Only the engine's own conversion to bool tells
    // that the object behind it is gone.
    EXPECT_FALSE(VeltoEngine::Object::op_Implicit(texture.Get()));
    EXPECT_EQ(clips.destroyed, 1);
    // The OpenedMovie object survives, but its fields are cleared, and that is what lets a second
    // Unload pass without releasing anything twice.
    EXPECT_FALSE(movie->stream || movie->reader || movie->videoDecoder || movie->audioDecoder || movie->frameRects);
    EXPECT_EQ(managedtest::CatchManagedClass([&] { stream->ReadByte(); }), "System.ObjectDisposedException") << "the stream is disposed";
    MovieOpener::Unload(movie.Get());
    MovieOpener::Unload(nullptr);
    EXPECT_EQ(clips.destroyed, 1);

    // Skipping video makes no video decoder and leaves the rectangles null.
    Ref<MovieLoadOptions> options = MovieLoadOptions::CreateDefault();
    options->skipVideo = true;
    options->skipAudio = true;
    Ref<Texture2DApi> none;
    Ref<OpenedMovie> audioless = MovieOpener::OpenStream(StreamOf(movieBytes).Get(), none, clip, options.Get());
    // The reader still reports the video the container holds; the option only keeps a decoder from
    // being made for it.
    EXPECT_TRUE(audioless->reader->HasVideo());
    EXPECT_FALSE(audioless->videoDecoder);
    EXPECT_FALSE(audioless->audioDecoder);
    EXPECT_FALSE(audioless->frameRects);
    EXPECT_FALSE(none);
    // The reference still held the first movie's clip before this open, so a skipped track clears
    // the output instead of leaving an old value there.
    EXPECT_FALSE(clip);
    MovieOpener::Unload(audioless.Get());
}

TEST_F(MovieOpenerTest, RawVideoOfAnMjpegMovieReadsBackAsAJpegSequence)
{
    // Three images of different dimensions, so a frame cut at the wrong place or returned out of
    // order would not compare equal.
    const std::vector<std::vector<uint8_t>> frames = {SolidJpeg(8, 8, 250, 0, 0), SolidJpeg(16, 8, 0, 250, 0), SolidJpeg(8, 4, 0, 0, 250)};
    const std::vector<uint8_t> movieBytes = MjpegMovie(frames, true);
    Ref<ContainerReader> reader;
    Ref<Array<uint8_t>> raw = MovieOpener::ExtractRawVideo(StreamOf(movieBytes).Get(), reader);
    ASSERT_TRUE(raw);
    EXPECT_EQ(ClassName(reader.Get()), "MovieKit.AviContainerReader");
    size_t total = 0;
    for (const std::vector<uint8_t>& frame : frames)
        total += frame.size();
    // The sum leaves no room for chunk headers or padding: the raw video is the images end to end,
    // and that makes it readable as a JPEG sequence.
    EXPECT_EQ(static_cast<size_t>(raw->GetLength()), total);

    Ref<ContainerReader> sequence = ContainerReader::ForStream(New<managed::MemoryStream>(raw.Get()).Get());
    ASSERT_EQ(ClassName(sequence.Get()), "MovieKit.JpegSequenceReader");
    // Init gets a fresh stream at its start, separate from the one ForStream has examined.
    sequence->Init(New<managed::MemoryStream>(raw.Get()).Get(), nullptr);
    EXPECT_EQ(sequence->GetVideoTrack()->frameCount, 3);
    for (const std::vector<uint8_t>& frame : frames)
    {
        Ref<Array<uint8_t>> bytes;
        // The reader may hand back an array longer than the frame, so only the first n bytes are
        // compared.
        const int32_t n = sequence->ReadVideoFrame(bytes);
        EXPECT_EQ(ToVector(bytes.Get(), n), frame);
    }

    Ref<Array<uint8_t>> audio = MovieOpener::ExtractRawAudio(StreamOf(movieBytes).Get(), reader);
    ASSERT_TRUE(audio);
    // Three frames with 16 bytes of audio each make 48 bytes.
    EXPECT_EQ(ToVector(audio.Get()), std::vector<uint8_t>(48, 0x40));
    // A JPEG sequence has no audio to extract.
    EXPECT_FALSE(MovieOpener::ExtractRawAudio(New<managed::MemoryStream>(raw.Get()).Get(), reader));

    // Images that share a start sum past the stream: refused, not written past.
    const std::vector<uint8_t> shared = {0xFF, 0xD8, 0xFF, 0xD9, 0xFF, 0xD9, 0xFF, 0xD9};
    // Read from the one start marker to each of the three end markers, the images are 4, 6 and 8
    // bytes long: 18 in all, where the output has room for 8. The second image already goes past
    // it, as 4 + 6 = 10.
    EXPECT_EQ(CatchManaged([&] { MovieOpener::ExtractRawVideo(StreamOf(shared).Get(), reader); }),
              "MovieKit.MovieFormatError: The movie's video frames run past the track's total size of 8 bytes.");
}
} // namespace
