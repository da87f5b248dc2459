/*
 * Plays a sound through the WAV file output for a short real time, releases the system and then
 * parses the file by fixed byte offsets. The release has to come before the read, because the
 * sizes in the header are checked against the finished file. The temporary file is removed as soon
 * as its bytes are in memory, before the checks on its content.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Host/AudioKit/Tests/KitFixtures.h"

namespace
{
using namespace audiokit;

// The WAV file output mixes in real time and leaves a complete float WAV
// file holding what played.
TEST(KitWavOutputTest, TheMixGoesToAFloatWavFileCompleteAtClose)
{
    char path[] = "/tmp/velto-kit-wav-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    // Only the unique name is needed; the output is given the path, not this descriptor.
    close(descriptor);
    System* system = nullptr;
    ASSERT_EQ(kOk, System::Create(&system));
    ASSERT_EQ(kOk, system->SetOutput(kOutputWavFile));
    ASSERT_EQ(kOk, system->SetWavFilePath(path));
    ASSERT_EQ(kOk, system->SetSoftwareFormat(48000, kFormatPCMFloat, 0, 8, 0));
    ASSERT_EQ(kOk, system->Init(8, 0, nullptr));
    int output = 0;
    ASSERT_EQ(kOk, system->GetOutput(&output));
    EXPECT_EQ(output, kOutputWavFile);
    // The path is fixed once Init has run.
    EXPECT_EQ(kErrInitialized, system->SetWavFilePath(path));
    const fixtures::Bytes wav = fixtures::MakeWav(22050);
    CreateSoundInfo info{};
    info.size = sizeof(info);
    info.length = static_cast<uint32_t>(wav.size());
    Sound* sound = nullptr;
    ASSERT_EQ(kOk, system->CreateSound(reinterpret_cast<const char*>(wav.data()), kModeOpenMemory | kModeCreateSample, &info, &sound));
    Channel* channel = nullptr;
    ASSERT_EQ(kOk, system->PlaySound(-1, sound, false, &channel));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(kOk, system->Release());

    FILE* file = std::fopen(path, "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> bytes;
    // The character is kept as an int so that a 0xFF byte differs from EOF.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    std::remove(path);
    // The header takes 46 bytes: 12 for RIFF, 8 + 18 for the format chunk and 8 for the data
    // chunk's head. The data size therefore sits at 42 and the samples start at 46.
    ASSERT_GT(bytes.size(), 46u);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    uint16_t format = 0, channels = 0;
    uint32_t rate = 0, dataBytes = 0;
    std::memcpy(&format, bytes.data() + 20, 2);
    std::memcpy(&channels, bytes.data() + 22, 2);
    std::memcpy(&rate, bytes.data() + 24, 4);
    std::memcpy(&dataBytes, bytes.data() + 42, 4);
    EXPECT_EQ(format, 3) << "float samples";
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 48000u);
    EXPECT_EQ(dataBytes, bytes.size() - 46);
    // A stereo float frame is 8 bytes, so this is 19200 bytes, or 2400 frames.
    EXPECT_GT(dataBytes, 48000u * 8u / 20u) << "at least 50 ms of the 200 mixed";
    float peak = 0.0f;
    for (size_t at = 46; at + 4 <= bytes.size(); at += 4)
    {
        float sample = 0.0f;
        std::memcpy(&sample, bytes.data() + at, 4);
        peak = std::max(peak, std::fabs(sample));
    }
    EXPECT_GT(peak, 0.0f) << "the sound played into the file";
}
} // namespace
