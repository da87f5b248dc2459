/*
 * Checks how a PCM audio track is decoded to floats and how the decoder serves an audio clip. Most
 * tests write raw sample bytes into an in-memory AVI, read it back, and build the decoder from the
 * reader's track info, so header fields and chunk boundaries are exercised as well as the sample
 * arithmetic. The clip then drives the decoder through its read and set-position callbacks, or
 * pulls the samples at creation when preloading is on. Refusals are compared as text, since
 * CatchManaged turns a managed exception into its type name and message.
 */
#include <cmath>
#include <optional>

#include "App/Media/Movies/AudioTrackDecoder.h"
#include "App/Media/Movies/AviContainerReader.h"
#include "App/Media/Movies/AviContainerWriter.h"
#include "App/Media/Movies/Tests/MovieKitTestSupport.h"
#include "App/Media/Movies/Tests/TestAudioClips.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"

namespace
{
using namespace movietest;
using managedtest::CatchManaged;
using MovieKit::AudioTrackDecoder;
using MovieKit::AudioTrackInfo;
using MovieKit::AviContainerReader;
using MovieKit::PcmTrackDecoder;

class PcmTrackDecoderTest : public MovieKitTest
{
protected:
    TestAudioClips m_Clips;
};

// Builds the track description by hand. Codec 1 is the value CreateFor accepts, so a test that
// wants a refusal by codec has to overwrite it. The size is per sample frame, one sample for each
// channel: 16-bit stereo is 4 bytes.
Ref<AudioTrackInfo> Track(int32_t formatTag, int32_t channels, int32_t bytesPerSampleFrame, int32_t sampleRate = 8000)
{
    Ref<AudioTrackInfo> track = New<AudioTrackInfo>();
    track->codec = 1;
    track->formatTag = formatTag;
    track->channels = channels;
    track->bytesPerSampleFrame = bytesPerSampleFrame;
    track->sampleRate = sampleRate;
    return track;
}

// A reader over a movie whose audio is the given bytes, in chunks of `chunk` bytes.
Ref<AviContainerReader> MovieWithAudio(AudioTrackInfo* track, const std::vector<uint8_t>& audio, size_t chunk)
{
    Ref<managed::MemoryStream> stream = New<managed::MemoryStream>();
    Ref<MovieKit::AviContainerWriter> writer = New<MovieKit::AviContainerWriter>(32, 2000000000);
    Ref<MovieKit::VideoTrackInfo> video = New<MovieKit::VideoTrackInfo>();
    writer->Init(stream.Get(), video.Get(), track);
    // The last chunk is cut to what is left: 8 bytes in chunks of 6 are written as 6 and 2. Empty
    // audio writes no chunk, and `chunk` must be above zero or the loop would not advance.
    for (size_t at = 0; at < audio.size(); at += chunk)
        writer->WriteAudioSamples(ToArray(std::vector<uint8_t>(audio.begin() + at, audio.begin() + std::min(audio.size(), at + chunk))).Get(), -1);
    writer->Finish();
    Ref<AviContainerReader> reader = New<AviContainerReader>();
    // The reader gets a stream of its own over the finished bytes, so it starts at the beginning
    // and not where the writer stopped. Finish has to come before this copy is taken.
    reader->Init(New<managed::MemoryStream>(stream->ToArray().Get()).Get(), nullptr);
    return reader;
}

// Decodes `frames` sample frames from the start in a single DecodeNext call and returns the
// interleaved floats. With chunks of 6 bytes, a request for 256 one-byte frames has to be put
// together from 43 chunks.
std::vector<float> Decode(AudioTrackInfo* track, const std::vector<uint8_t>& bytes, int32_t frames)
{
    Ref<AviContainerReader> reader = MovieWithAudio(track, bytes, 6);
    Ref<PcmTrackDecoder> decoder = New<PcmTrackDecoder>(reader->GetAudioTrack().Get());
    Ref<managed::Object> clip;
    decoder->Init(clip, reader.Get(), nullptr);
    Ref<Array<float>> out = managed::NewArray<float>(frames * track->channels);
    // Samples lie within -1 to 1, so a slot the decoder leaves unwritten stands out as 99.
    for (float& f : *out)
        f = 99.0f;
    decoder->DecodeNext(out.Get(), frames);
    decoder->Shutdown();
    return std::vector<float>(out->begin(), out->end());
}

TEST_F(PcmTrackDecoderTest, SixteenAndEightBitSamples)
{
    // Sixteen-bit samples are signed and little-endian: the bytes 00 80 make -32768, and divided
    // by 32768 that is -1.
    EXPECT_EQ(Decode(Track(1, 2, 4).Get(), {0x00, 0x80, 0x00, 0x00}, 1), (std::vector<float>{-1.0f, 0.0f}));
    // Eight-bit samples are unsigned with silence at 128: 0xFF gives (255 - 128) / 128 =
    // 0.9921875, so full positive scale stays just below 1.
    EXPECT_EQ(Decode(Track(1, 1, 1).Get(), {0x80, 0x00, 0xFF}, 3), (std::vector<float>{0.0f, -1.0f, 0.9921875f}));
}

// G.711 expansion from the standard's segment formulas.
int32_t ALawValue(uint8_t code)
{
    // A-law codes are sent with alternate bits inverted, which the XOR undoes before the sign,
    // exponent and mantissa are taken out.
    int32_t v = code ^ 0x55;
    int32_t exponent = (v >> 4) & 7, mantissa = v & 15;
    // Segment 0 is linear and has no implied leading bit, hence the separate case. Code 0xD5
    // becomes 0x80 and gives +8; code 0xAA becomes 0xFF and gives (240 + 264) << 6 = 32256.
    int32_t magnitude = exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (exponent - 1);
    return (v & 0x80) ? magnitude : -magnitude;
}

int32_t MuLawValue(uint8_t code)
{
    // The complement is taken on an int, so the mask is needed to drop the high bits it sets.
    int32_t v = ~code & 0xFF;
    int32_t exponent = (v >> 4) & 7, mantissa = v & 15;
    // The bias of 132 is part of the shifted term and comes off at the end. Code 0xFF gives 33 * 4
    // - 132 = 0, and code 0x00 gives -(63 * 512 - 132) = -32124. A set sign bit means negative
    // here, the reverse of A-law.
    int32_t magnitude = ((2 * mantissa + 33) << (exponent + 2)) - 132;
    return (v & 0x80) ? -magnitude : magnitude;
}

TEST_F(PcmTrackDecoderTest, ALawAndMuLawOverAllCodes)
{
    std::vector<uint8_t> codes(256);
    for (int i = 0; i < 256; ++i)
        codes[i] = static_cast<uint8_t>(i);
    std::vector<float> alaw = Decode(Track(6, 1, 1).Get(), codes, 256);
    std::vector<float> mulaw = Decode(Track(7, 1, 1).Get(), codes, 256);
    for (int i = 0; i < 256; ++i)
    {
        EXPECT_EQ(alaw[i], ALawValue(uint8_t(i)) / 32768.0f) << i;
        EXPECT_EQ(mulaw[i], MuLawValue(uint8_t(i)) / 32768.0f) << i;
    }
}

TEST_F(PcmTrackDecoderTest, CreateForAndTheConstructorRefuseWhatCannotBeDecoded)
{
    Ref<AudioTrackInfo> codec0 = Track(1, 2, 4);
    codec0->codec = 0;
    // The backslashes in the expected text keep two question marks and the closing quote from
    // being read as a trigraph.
    EXPECT_EQ(CatchManaged([&] { AudioTrackDecoder::CreateFor(codec0.Get()); }),
              "MovieKit.MovieFormatError: Unsupported audio codec 0 ('?\?\?\?'): only 1 (uncompressed samples) is decoded.");
    EXPECT_EQ(CatchManaged([&] { AudioTrackDecoder::CreateFor(nullptr); }).substr(0, 29), "System.ArgumentNullException:");
    EXPECT_TRUE(AudioTrackDecoder::CreateFor(Track(1, 2, 4).Get()));
    // Bits per sample come from bytes per sample frame over channels, in whole bytes: 6 / 2 is 3
    // bytes or 24 bits, while 1 / 2 rounds down to 0. Zero channels must be reported as 0 bits
    // too, not end in a division by zero. The last row has a whole 32 bits, so it is refused for
    // its tag.
    const std::pair<Ref<AudioTrackInfo>, const char*> refused[] = {
        {Track(1, 2, 6), "System.ArgumentException: Unsupported bits per sample: 24."},
        {Track(1, 2, 1), "System.ArgumentException: Unsupported bits per sample: 0."},
        {Track(1, 0, 4), "System.ArgumentException: Unsupported bits per sample: 0."},
        {Track(3, 1, 4), "System.ArgumentException: Unsupported audio format tag: 3."},
    };
    // The init-capture gives the lambda a variable of its own, because C++17 does not let a
    // structured binding be captured directly.
    for (const auto& [track, message] : refused)
        EXPECT_EQ(CatchManaged([&track = track] { New<PcmTrackDecoder>(track.Get()); }), message);
}

TEST_F(PcmTrackDecoderTest, InitFailsThroughTheClipsArgumentError)
{
    Ref<AviContainerReader> reader = MovieWithAudio(Track(1, 1, 2).Get(), std::vector<uint8_t>(8, 0), 8);
    for (int field = 0; field < 3; ++field)
    {
        Ref<AudioTrackInfo> track = New<AudioTrackInfo>(reader->GetAudioTrack().Get());
        // The decoder is built while the track info is still valid and the field is zeroed
        // afterwards. With channels at 0 beforehand, the constructor would already refuse the
        // track and Init would not be reached.
        Ref<PcmTrackDecoder> decoder = New<PcmTrackDecoder>(track.Get());
        (field == 0 ? track->sampleFrameCount : field == 1 ? track->channels : track->sampleRate) = 0;
        Ref<managed::Object> clip;
        std::string error = CatchManaged([&] { decoder->Init(clip, reader.Get(), nullptr); });
        EXPECT_EQ(error.substr(0, error.find(':')), "System.ArgumentException") << field;
    }
    Ref<PcmTrackDecoder> decoder = New<PcmTrackDecoder>(reader->GetAudioTrack().Get());
    Ref<managed::Object> clip;
    EXPECT_EQ(CatchManaged([&] { decoder->Init(clip, nullptr, nullptr); }).substr(0, 29), "System.ArgumentNullException:");
}

TEST_F(PcmTrackDecoderTest, ACallbackAskingForMoreThanRemainsFillsOnlyThose)
{
    // Byte 128 + i decodes to i / 128, so each output value tells which sample it came from.
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 10; ++i)
        bytes.push_back(static_cast<uint8_t>(128 + i));
    Ref<AviContainerReader> reader = MovieWithAudio(Track(1, 1, 1).Get(), bytes, 4);
    Ref<PcmTrackDecoder> decoder = New<PcmTrackDecoder>(reader->GetAudioTrack().Get());
    Ref<managed::Object> clip;
    decoder->Init(clip, reader.Get(), nullptr);
    Ref<TestAudioClip> testClip = managed::Cast<TestAudioClip>(clip.Get());
    EXPECT_TRUE(testClip->stream);
    EXPECT_EQ(managedtest::Text(testClip->name), PcmTrackDecoder::kClipName);
    EXPECT_EQ(testClip->lengthSamples, 10);
    // Seeking to 7 of 10 leaves three samples for a request of five. The last two slots must keep
    // their 99, as the decoder does not pad with silence.
    testClip->setPosition->Invoke(7);
    Ref<Array<float>> out = managed::NewArray<float>(5);
    for (float& f : *out)
        f = 99.0f;
    testClip->read->Invoke(out.Get());
    EXPECT_EQ(std::vector<float>(out->begin(), out->end()), (std::vector<float>{7 / 128.0f, 8 / 128.0f, 9 / 128.0f, 99.0f, 99.0f}));
    // 7 + 5 = 12 lies beyond the clip's 10 samples, so code that uses the position must not take
    // it for a valid sample index.
    EXPECT_EQ(decoder->GetPosition(), 12) << "the position advances by the full request";
    float before = decoder->TotalDecodeTime();
    testClip->read->Invoke(out.Get());
    EXPECT_GT(decoder->TotalDecodeTime(), before) << "the decode time grows also when nothing is left";
    // The test's own reference keeps the clip object readable after Shutdown has destroyed the
    // clip.
    decoder->Shutdown();
    EXPECT_FALSE(testClip->alive);
}

TEST_F(PcmTrackDecoderTest, PreloadPullsTheWholeClipAtCreation)
{
    // Two stereo sample frames in two chunks of 4 bytes, so the preload has to cross a chunk
    // boundary. As little-endian values they are -32768, 16384, 32767 and 0.
    Ref<AviContainerReader> reader = MovieWithAudio(Track(1, 2, 4).Get(), {0x00, 0x80, 0x00, 0x40, 0xFF, 0x7F, 0x00, 0x00}, 4);
    Ref<PcmTrackDecoder> decoder = New<PcmTrackDecoder>(reader->GetAudioTrack().Get());
    Ref<MovieKit::MovieLoadOptions> options = MovieKit::MovieLoadOptions::CreateDefault();
    options->preloadAudio = true;
    Ref<managed::Object> clip;
    decoder->Init(clip, reader.Get(), options.Get());
    Ref<TestAudioClip> testClip = managed::Cast<TestAudioClip>(clip.Get());
    EXPECT_FALSE(testClip->stream);
    EXPECT_EQ(std::vector<float>(testClip->pulled->begin(), testClip->pulled->end()), (std::vector<float>{-1.0f, 0.5f, 32767 / 32768.0f, 0.0f}));
    decoder->Shutdown();
}

// A clip maker that refuses the clip (the argument error of a bad length,
// channel count or rate) fails the decoder's set-up, and no clip is handed
// back.
TEST_F(PcmTrackDecoderTest, AClipMakerThatRefusesTheClipFailsInit)
{
    struct RefusingClips final : MovieKit::ScriptAudioClips
    {
        Ref<managed::Object> CreateClip(managed::String*, int32_t, int32_t, int32_t, bool, MovieKit::PcmReaderCallback*,
                                        MovieKit::PcmSetPositionCallback*) override
        {
            managed::RaiseArgumentException("Length of created clip must be larger than 0");
        }
        bool IsAlive(managed::Object*) override { return false; }
        void DestroyWithoutDelay(managed::Object*) override {}
    } refusing;
    // The override is given the address of `refusing`, so it is declared after it and is destroyed
    // first.
    Seam<MovieKit::ScriptAudioClips>::ScopedOverride clipsSeam(&refusing);
    Ref<AviContainerReader> reader = MovieWithAudio(Track(1, 1, 1).Get(), {1, 2}, 2);
    Ref<PcmTrackDecoder> decoder = New<PcmTrackDecoder>(reader->GetAudioTrack().Get());
    Ref<managed::Object> clip;
    std::string error = CatchManaged([&] { decoder->Init(clip, reader.Get(), nullptr); });
    EXPECT_EQ(error.substr(0, error.find(':')), "System.ArgumentException");
    // The reference was empty before Init and must still be so: a caller cannot mistake a failed
    // set-up for a usable clip.
    EXPECT_FALSE(clip);
}
} // namespace
