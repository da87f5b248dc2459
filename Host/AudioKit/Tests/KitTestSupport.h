/*
 * Gives a test a running audio system whose output moves on when the test asks for the next block,
 * so results can be compared sample by sample. SetUp opens the system through Open, the helpers
 * make and start sounds on it, Mix pulls one block and TearDown releases the system. Open is
 * static and public, so code outside the fixture can set up a system for another output in the
 * same way; the caller then owns that system.
 */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Host/AudioKit/AudioKit.h"

namespace audiokit
{
// A system on the memory output (stereo, 48 kHz, blocks of 256 frames),
// mixed block by block by the test.
class KitTest : public testing::Test
{
protected:
    static constexpr int kRate = 48000;
    static constexpr uint32_t kBlock = 256;

    void SetUp() override { ASSERT_EQ(kOk, Open(system, kOutputMemory, 8)); }
    void TearDown() override
    {
        // TearDown still runs when SetUp failed, and creation may have left no system to release.
        if (system != nullptr)
        {
            EXPECT_EQ(kOk, system->Release());
        }
        system = nullptr;
    }

public:
    // A system on an output, set up as the fixture's.
    static Result Open(System*& out, int output, int virtualVoices, int speakerMode = kSpeakerStereo)
    {
        // The first failure skips the remaining steps and is the result returned. By then out may
        // already hold a created system, which the caller still has to release.
        Result result = System::Create(&out);
        if (result == kOk)
            result = out->SetOutput(output);
        if (result == kOk)
            result = out->SetSpeakerMode(speakerMode);
        if (result == kOk)
            result = out->SetSoftwareFormat(kRate, kFormatPCMFloat, 0, 8, 0);
        if (result == kOk)
            result = out->SetDSPBufferSize(kBlock, 4);
        if (result == kOk)
            result = out->Init(virtualVoices, 0, nullptr);
        return result;
    }

protected:
    // A sound of float frames (channels interleaved) at the given rate.
    Sound* FloatSound(const std::vector<float>& samples, int channels, int frequency = kRate, uint32_t mode = 0)
    {
        CreateSoundInfo info{};
        info.size = sizeof(info);
        // The length is in bytes: 256 stereo frames are 512 floats, so 2048.
        info.length = static_cast<uint32_t>(samples.size() * sizeof(float));
        info.numChannels = channels;
        info.defaultFrequency = frequency;
        info.format = kFormatPCMFloat;
        Sound* sound = nullptr;
        EXPECT_EQ(kOk,
                  system->CreateSound(reinterpret_cast<const char*>(samples.data()), kModeOpenMemory | kModeOpenRaw | mode, &info, &sound));
        return sound;
    }

    static std::vector<float> Constant(size_t frames, int channels, float value)
    {
        return std::vector<float>(frames * static_cast<size_t>(channels), value);
    }

    // Mixes one block and answers it (frames x output channels).
    std::vector<float> Mix()
    {
        EXPECT_EQ(kOk, system->MixBlocks(1));
        const float* samples = nullptr;
        uint32_t frames = 0;
        int channels = 0;
        EXPECT_EQ(kOk, system->GetMixedBlock(&samples, &frames, &channels));
        // The range counts floats, not frames: a stereo block of 256 frames gives 512.
        return std::vector<float>(samples, samples + static_cast<size_t>(frames) * static_cast<size_t>(channels));
    }

    uint64_t Clock()
    {
        uint32_t high = 0;
        uint32_t low = 0;
        EXPECT_EQ(kOk, system->GetDSPClock(&high, &low));
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. High 1 and low 5 give 4294967301.
        return (static_cast<uint64_t>(high) << 32) | low;
    }

    Channel* Play(Sound* sound, bool paused = false)
    {
        Channel* channel = nullptr;
        EXPECT_EQ(kOk, system->PlaySound(-1, sound, paused, &channel));
        return channel;
    }

    System* system = nullptr;
};
} // namespace audiokit
