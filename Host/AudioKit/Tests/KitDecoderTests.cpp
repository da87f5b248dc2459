#include <gtest/gtest.h>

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
    Result Open(const Bytes& bytes, Sound** sound, SoundType suggested = kSoundUnknown)
    {
        CreateSoundInfo info{};
        info.size = sizeof(info);
        info.length = static_cast<uint32_t>(bytes.size());
        info.suggestedSoundType = suggested;
        return system->CreateSound(reinterpret_cast<const char*>(bytes.data()), kModeOpenMemory, &info, sound);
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
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sound* sound = nullptr;
        ASSERT_EQ(kOk, Open(c.bytes, &sound));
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
        ASSERT_EQ(kOk, Open(c.bytes, &sound, other));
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
            Sound* sound = nullptr;
            const Result result = Open(cut, &sound);
            EXPECT_TRUE(result == kErrFormat || result == kErrFileEOF || result == kErrFileBad) << result;
            EXPECT_EQ(sound, nullptr);
        }
        // Bytes garbled after the first 64: an error or a sound, never a crash.
        Bytes garbled = whole;
        uint32_t seed = 12345;
        for (size_t i = 64; i < garbled.size(); ++i)
        {
            seed = seed * 1103515245u + 12345u;
            garbled[i] = static_cast<uint8_t>(seed >> 16);
        }
        Sound* sound = nullptr;
        if (Open(garbled, &sound) == kOk)
        {
            EXPECT_EQ(kOk, sound->Release());
        }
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
