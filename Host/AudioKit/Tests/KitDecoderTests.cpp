#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Host/AudioKit/Tests/KitFixtures.h"
#include "Host/AudioKit/Tests/KitTestSupport.h"

namespace audiokit
{
namespace
{
using namespace fixtures;

class KitDecoderTest : public KitTest
{
protected:
    Result Open(const Bytes& bytes, Sound** sound, SoundType suggested = kSoundUnknown, uint32_t mode = 0)
    {
        CreateSoundInfo info{};
        info.size = sizeof(info);
        info.length = static_cast<uint32_t>(bytes.size());
        info.suggestedSoundType = suggested;
        return system->CreateSound(reinterpret_cast<const char*>(bytes.data()), kModeOpenMemory | mode, &info, sound);
    }

    // Mixes blocks of a channel played at the output rate in the middle
    // until it ends; for a stream each block waits until the stream thread
    // has read ahead.
    std::vector<float> PlayThrough(Sound* sound)
    {
        Channel* channel = Play(sound, true);
        EXPECT_NE(channel, nullptr);
        if (channel == nullptr)
            return {};
        EXPECT_EQ(kOk, channel->SetFrequency(static_cast<float>(kRate)));
        EXPECT_EQ(kOk, channel->SetPaused(false));
        std::vector<float> heard;
        bool playing = true;
        for (int block = 0; block < 1000 && playing; ++block)
        {
            bool starving = true;
            for (int wait = 0; wait < 2000 && starving; ++wait)
            {
                EXPECT_EQ(kOk, sound->GetOpenState(nullptr, nullptr, &starving));
                if (starving)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const std::vector<float> mixed = Mix();
            heard.insert(heard.end(), mixed.begin(), mixed.end());
            EXPECT_EQ(kOk, channel->IsPlaying(&playing));
        }
        EXPECT_FALSE(playing);
        EXPECT_EQ(kOk, system->Update()) << "the ended channel is free again";
        return heard;
    }
};

TEST_F(KitDecoderTest, FixtureFilesDecodeWithTheirTypesAndLengths)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        SoundType type;
        int channels;
        float frequency;
        uint32_t frames;
    };
    const Case cases[] = {
        {"wav", MakeWav(1000), kSoundWAV, 2, 22050.0f, 1000},
        {"ogg", MakeOgg(44100), kSoundOggVorbis, 1, 44100.0f, 44100},
        {"mp3", MakeMp3(10), kSoundMPEG, 1, 44100.0f, 10 * 1152},
        {"xm", MakeXm(), kSoundXM, 2, 48000.0f, 23040},
    };
    for (const uint32_t mode : {0u, static_cast<uint32_t>(kModeCreateStream)})
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << (mode != 0 ? " as a stream" : ""));
        Sound* sound = nullptr;
        ASSERT_EQ(kOk, Open(c.bytes, &sound, kSoundUnknown, mode));
        SoundType type = kSoundUnknown;
        int channels = 0;
        ASSERT_EQ(kOk, sound->GetFormat(&type, nullptr, &channels, nullptr));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(channels, c.channels);
        float frequency = 0.0f;
        ASSERT_EQ(kOk, sound->GetDefaults(&frequency, nullptr, nullptr, nullptr));
        EXPECT_EQ(frequency, c.frequency);
        uint32_t frames = 0;
        ASSERT_EQ(kOk, sound->GetLength(&frames, kTimePCM));
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(kOk, sound->Release());

        // A wrong suggested type is only a hint.
        const SoundType other = c.type == kSoundWAV ? kSoundMPEG : kSoundWAV;
        ASSERT_EQ(kOk, Open(c.bytes, &sound, other, mode));
        ASSERT_EQ(kOk, sound->GetFormat(&type, nullptr, nullptr, nullptr));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(kOk, sound->Release());
    }
}

TEST_F(KitDecoderTest, TruncatedAndGarbledFilesOpenWithAnError)
{
    const Bytes files[] = {MakeWav(1000), MakeOgg(44100), MakeMp3(10), MakeXm()};
    for (const Bytes& whole : files)
    {
        // Never on a frame boundary of the MPEG fixture (417-byte frames).
        for (const size_t keep : {whole.size() * 3 / 5 + 1, whole.size() - 1, size_t(40), size_t(5)})
        {
            SCOPED_TRACE(testing::Message() << whole.size() << " bytes cut to " << keep);
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
            for (const uint32_t mode : {0u, static_cast<uint32_t>(kModeCreateStream)})
            {
                Sound* sound = nullptr;
                const Result result = Open(cut, &sound, kSoundUnknown, mode);
                EXPECT_TRUE(result == kErrFormat || result == kErrFileEOF || result == kErrFileBad) << result << " mode " << mode;
                EXPECT_EQ(sound, nullptr);
            }
        }
        // Bytes garbled after the first 64: an error or a sound, never a crash.
        Bytes garbled = whole;
        uint32_t seed = 12345;
        for (size_t i = 64; i < garbled.size(); ++i)
        {
            seed = seed * 1103515245u + 12345u;
            garbled[i] = static_cast<uint8_t>(seed >> 16);
        }
        for (const uint32_t mode : {0u, static_cast<uint32_t>(kModeCreateStream)})
        {
            Sound* sound = nullptr;
            if (Open(garbled, &sound, kSoundUnknown, mode) == kOk)
            {
                // A garbled stream plays what its decoder makes of it.
                if (mode != 0)
                    PlayThrough(sound);
                EXPECT_EQ(kOk, sound->Release());
            }
        }
    }
}

TEST_F(KitDecoderTest, AStreamIsDecodedWhileItPlaysAndSoundsAsTheWholeSound)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {{"wav", MakeWav(1000)}, {"ogg", MakeOgg(20000)}, {"mp3", MakeMp3(10)}, {"xm", MakeXm()}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sound* whole = nullptr;
        ASSERT_EQ(kOk, Open(c.bytes, &whole));
        const std::vector<float> expected = PlayThrough(whole);
        EXPECT_EQ(kOk, whole->Release());
        Sound* stream = nullptr;
        ASSERT_EQ(kOk, Open(c.bytes, &stream, kSoundUnknown, kModeCreateStream));
        const std::vector<float> heard = PlayThrough(stream);
        ASSERT_EQ(heard.size(), expected.size());
        size_t differing = 0;
        for (size_t i = 0; i < heard.size(); ++i)
            differing += std::fabs(heard[i] - expected[i]) > 1e-5f ? 1 : 0;
        EXPECT_EQ(differing, 0u);
        // The MPEG fixture's frames hold silence; the others are heard.
        float peak = 0.0f;
        for (float value : heard)
            peak = std::max(peak, std::fabs(value));
        if (std::string(c.name) != "mp3")
        {
            EXPECT_GT(peak, 0.01f) << "the stream is heard";
        }

        // Played again from a position: the decoder is moved there.
        Channel* channel = Play(stream, true);
        ASSERT_NE(channel, nullptr);
        uint32_t length = 0;
        ASSERT_EQ(kOk, stream->GetLength(&length, kTimePCM));
        ASSERT_EQ(kOk, channel->SetPosition(length / 2, kTimePCM));
        ASSERT_EQ(kOk, channel->SetFrequency(static_cast<float>(kRate)));
        bool starving = true;
        for (int wait = 0; wait < 2000 && starving; ++wait)
        {
            ASSERT_EQ(kOk, stream->GetOpenState(nullptr, nullptr, &starving));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(kOk, channel->SetPaused(false));
        const std::vector<float> block = Mix();
        const size_t at = static_cast<size_t>(length / 2) * 2;
        ASSERT_LT(at + 16, expected.size());
        // Module positions are approximate (the song's rows); the others exact.
        if (std::string(c.name) != "xm")
        {
            for (size_t i = 0; i < 16; ++i)
                EXPECT_NEAR(block[i], expected[at + i], 1e-5f) << i;
        }
        EXPECT_EQ(kOk, channel->Stop());
        EXPECT_EQ(kOk, stream->Release());
    }
}

// A file that opens with no frames streams nothing: played once or looping,
// its channel mixes silence and ends, and the stream thread, which keeps
// running beside the mixes, has nothing to read for it.
TEST_F(KitDecoderTest, AStreamOfNoFramesPlaysNothingAndEnds)
{
    for (const uint32_t loop : {0u, static_cast<uint32_t>(kModeLoopNormal)})
    {
        SCOPED_TRACE(loop != 0 ? "looping" : "once");
        Sound* stream = nullptr;
        ASSERT_EQ(kOk, Open(MakeWav(0), &stream, kSoundUnknown, kModeCreateStream | loop));
        uint32_t length = 1;
        ASSERT_EQ(kOk, stream->GetLength(&length, kTimePCM));
        ASSERT_EQ(length, 0u);
        Channel* channel = Play(stream);
        ASSERT_NE(channel, nullptr);
        bool playing = true;
        for (int block = 0; block < 20 && playing; ++block)
        {
            // Time for the stream thread's passes over the playing streams.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            for (float value : Mix())
                ASSERT_EQ(value, 0.0f);
            ASSERT_EQ(kOk, channel->IsPlaying(&playing));
        }
        EXPECT_FALSE(playing) << "the channel of a sound of no frames ends";
        EXPECT_EQ(kOk, system->Update());
        EXPECT_EQ(kOk, stream->Release());
    }
}

TEST_F(KitDecoderTest, AFileOnDiskOpensThroughItsPathAndOffset)
{
    const Bytes wav = MakeWav(300);
    char path[] = "/tmp/velto-kit-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    FILE* file = fdopen(descriptor, "wb");
    ASSERT_NE(file, nullptr);
    const Bytes prefix(100, 0xEE);
    std::fwrite(prefix.data(), 1, prefix.size(), file);
    std::fwrite(wav.data(), 1, wav.size(), file);
    std::fclose(file);
    CreateSoundInfo info{};
    info.size = sizeof(info);
    info.fileOffset = 100;
    info.length = static_cast<uint32_t>(wav.size());
    Sound* sound = nullptr;
    ASSERT_EQ(kOk, system->CreateSound(path, kModeCreateSample, &info, &sound));
    uint32_t frames = 0;
    ASSERT_EQ(kOk, sound->GetLength(&frames, kTimePCM));
    EXPECT_EQ(frames, 300u);
    uint32_t ms = 0;
    ASSERT_EQ(kOk, sound->GetLength(&ms, kTimeMS));
    EXPECT_EQ(ms, 300u * 1000u / 22050u);
    EXPECT_EQ(kOk, sound->Release());
    info.fileOffset = 0;
    EXPECT_EQ(kErrFormat, system->CreateSound(path, kModeCreateSample, &info, &sound)) << "the prefix is no sound";
    info.fileOffset = 101;
    sound = nullptr;
    EXPECT_EQ(kErrFileEOF, system->CreateSound(path, kModeCreateSample, &info, &sound)) << "a range past the end is refused";
    EXPECT_EQ(sound, nullptr);
    info.fileOffset = static_cast<uint32_t>(prefix.size() + wav.size() + 1);
    info.length = 0;
    EXPECT_EQ(kErrFileEOF, system->CreateSound(path, kModeCreateSample, &info, &sound)) << "an offset past the end";
    std::remove(path);
}
TEST_F(KitDecoderTest, ABankHoldsItsEntriesAsSubSounds)
{
    Sound* bank = nullptr;
    ASSERT_EQ(kOk, Open(MakeBank({MakeWav(100), MakeOgg(4410), MakeWav(300)}), &bank));
    SoundType type = kSoundUnknown;
    ASSERT_EQ(kOk, bank->GetFormat(&type, nullptr, nullptr, nullptr));
    EXPECT_EQ(type, kSoundBank);
    int count = 0;
    ASSERT_EQ(kOk, bank->GetNumSubSounds(&count));
    ASSERT_EQ(count, 3);
    const uint32_t lengths[] = {100, 4410, 300};
    for (int i = 0; i < 3; ++i)
    {
        Sound* sub = nullptr;
        ASSERT_EQ(kOk, bank->GetSubSound(i, &sub));
        uint32_t frames = 0;
        ASSERT_EQ(kOk, sub->GetLength(&frames, kTimePCM));
        EXPECT_EQ(frames, lengths[i]) << i;
    }
    Sound* sub = nullptr;
    EXPECT_EQ(kErrInvalidParam, bank->GetSubSound(3, &sub));
    ASSERT_EQ(kOk, bank->GetSubSound(2, &sub));
    Channel* channel = Play(sub);
    EXPECT_NE(channel, nullptr);
    EXPECT_EQ(kOk, bank->Release()) << "its sub-sounds and their channels go with it";
    bool playing = true;
    EXPECT_EQ(kOk, channel->IsPlaying(&playing));
    EXPECT_FALSE(playing);
    EXPECT_EQ(kOk, system->Update());

    // An empty bank; a cut one; one holding another kind of image.
    ASSERT_EQ(kOk, Open(MakeBank({}), &bank));
    ASSERT_EQ(kOk, bank->GetNumSubSounds(&count));
    EXPECT_EQ(count, 0);
    Channel* empty = Play(bank);
    ASSERT_NE(empty, nullptr);
    Mix();
    EXPECT_EQ(kOk, empty->IsPlaying(&playing));
    EXPECT_FALSE(playing) << "a sound without frames ends at once";
    EXPECT_EQ(kOk, bank->Release());
    const Bytes whole = MakeBank({MakeWav(100), MakeWav(200)});
    EXPECT_EQ(kErrFileEOF, Open(Bytes(whole.begin(), whole.end() - 10), &bank));
    EXPECT_EQ(kErrFormat, Open(MakeBank({MakeMp3(2)}), &bank));
}
} // namespace
} // namespace audiokit
