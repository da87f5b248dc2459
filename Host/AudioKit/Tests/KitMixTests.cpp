#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Host/AudioKit/Tests/KitTestSupport.h"

namespace audiokit
{
namespace
{
constexpr float kTolerance = 1e-5f;

TEST_F(KitTest, TheClockAdvancesByOneBufferPerMixedBlock)
{
    EXPECT_EQ(Clock(), 0u);
    ASSERT_EQ(kOk, system->MixBlocks(1));
    EXPECT_EQ(Clock(), kBlock);
    ASSERT_EQ(kOk, system->MixBlocks(3));
    EXPECT_EQ(Clock(), 4 * kBlock);
    const float* samples = nullptr;
    uint32_t frames = 0;
    int channels = 0;
    ASSERT_EQ(kOk, system->GetMixedBlock(&samples, &frames, &channels));
    EXPECT_EQ(frames, kBlock);
    EXPECT_EQ(channels, 2);
    for (uint32_t i = 0; i < frames * 2; ++i)
        ASSERT_EQ(samples[i], 0.0f) << "silence without channels";
}

TEST_F(KitTest, AStartAtADSPClockBeginsOnThatFrame)
{
    // A stereo ramp: frame n holds n / 1000 on both sides.
    std::vector<float> ramp;
    for (int n = 0; n < 2000; ++n)
        ramp.insert(ramp.end(), {n / 1000.0f, n / 1000.0f});
    Sound* sound = FloatSound(ramp, 2);
    Channel* channel = Play(sound, true);
    ASSERT_NE(channel, nullptr);
    const uint32_t start = kBlock + 44;
    ASSERT_EQ(kOk, channel->SetDelay(kDelayDSPClockStart, 0, start));
    ASSERT_EQ(kOk, channel->SetPaused(false));
    for (float value : Mix())
        ASSERT_EQ(value, 0.0f);
    const std::vector<float> block = Mix();
    for (uint32_t f = 0; f < kBlock; ++f)
    {
        const float expected = f < 44 ? 0.0f : (f - 44) / 1000.0f;
        ASSERT_NEAR(block[f * 2], expected, kTolerance) << f;
        ASSERT_NEAR(block[f * 2 + 1], expected, kTolerance) << f;
    }

    // An end at a DSP clock stops it on that frame.
    const uint64_t end = Clock() + 10;
    ASSERT_EQ(kOk, channel->SetDelay(kDelayDSPClockEnd, static_cast<uint32_t>(end >> 32), static_cast<uint32_t>(end)));
    const std::vector<float> last = Mix();
    EXPECT_GT(last[9 * 2], 0.0f);
    EXPECT_EQ(last[10 * 2], 0.0f);
    bool playing = true;
    ASSERT_EQ(kOk, channel->IsPlaying(&playing));
    EXPECT_FALSE(playing);
    EXPECT_EQ(kOk, system->Update());
}

struct EndRecord
{
    int calls = 0;
    int type = -1;
    std::thread::id thread;
    void* userData = nullptr;
};
EndRecord s_End;

Result RecordEnd(Channel* channel, ChannelCallbackType type, void*, void*)
{
    ++s_End.calls;
    s_End.type = type;
    s_End.thread = std::this_thread::get_id();
    channel->GetUserData(&s_End.userData);
    channel->SetUserData(nullptr);
    return kOk;
}

TEST_F(KitTest, TheEndCallbackRunsInsideUpdateOnTheCallingThread)
{
    s_End = EndRecord();
    Sound* sound = FloatSound(Constant(100, 2, 0.5f), 2);
    Channel* channel = Play(sound);
    int tag = 7;
    ASSERT_EQ(kOk, channel->SetUserData(&tag));
    ASSERT_EQ(kOk, channel->SetCallback(&RecordEnd));
    const std::vector<float> block = Mix();
    EXPECT_NEAR(block[99 * 2], 0.5f, kTolerance);
    EXPECT_EQ(block[100 * 2], 0.0f) << "the sound ended after 100 frames";
    EXPECT_EQ(s_End.calls, 0) << "not from the mixer";
    ASSERT_EQ(kOk, system->Update());
    EXPECT_EQ(s_End.calls, 1);
    EXPECT_EQ(s_End.type, kChannelCallbackEnd);
    EXPECT_EQ(s_End.thread, std::this_thread::get_id());
    EXPECT_EQ(s_End.userData, &tag);
    ASSERT_EQ(kOk, system->Update());
    EXPECT_EQ(s_End.calls, 1) << "delivered once";

    // A stop delivers the end before it returns.
    Channel* stopped = Play(sound);
    ASSERT_EQ(kOk, stopped->SetCallback(&RecordEnd));
    ASSERT_EQ(kOk, stopped->Stop());
    EXPECT_EQ(s_End.calls, 2);
    EXPECT_EQ(kErrInvalidHandle, stopped->Stop());
}

TEST_F(KitTest, NestedGroupVolumesMultiplyDownTheTree)
{
    ChannelGroup* groups[3] = {};
    const float volumes[3] = {0.5f, 0.5f, 2.0f};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(kOk, system->CreateChannelGroup(("g" + std::to_string(i)).c_str(), &groups[i]));
        ASSERT_EQ(kOk, groups[i]->SetVolume(volumes[i]));
        if (i > 0)
        {
            ASSERT_EQ(kOk, groups[i - 1]->AddGroup(groups[i]));
        }
    }
    Sound* sound = FloatSound(Constant(4096, 2, 0.8f), 2);
    Channel* channel = Play(sound);
    ASSERT_EQ(kOk, channel->SetVolume(1.0f));
    ASSERT_EQ(kOk, channel->SetChannelGroup(groups[2]));
    const std::vector<float> block = Mix();
    EXPECT_NEAR(block[0], 0.4f, kTolerance) << "gain 0.5";
    EXPECT_NEAR(block[1], 0.4f, kTolerance);
    float audibility = 0.0f;
    ASSERT_EQ(kOk, groups[2]->GetAudibility(&audibility));
    EXPECT_NEAR(audibility, 0.5f, kTolerance);

    // A muted group on the way silences it; a paused one holds its place.
    ASSERT_EQ(kOk, groups[0]->SetMute(true));
    EXPECT_EQ(Mix()[0], 0.0f);
    ASSERT_EQ(kOk, groups[0]->SetMute(false));
    uint32_t before = 0;
    ASSERT_EQ(kOk, channel->GetPosition(&before, kTimePCM));
    ASSERT_EQ(kOk, groups[1]->SetPaused(true));
    EXPECT_EQ(Mix()[0], 0.0f);
    uint32_t after = 0;
    ASSERT_EQ(kOk, channel->GetPosition(&after, kTimePCM));
    EXPECT_EQ(after, before);
    EXPECT_EQ(kErrInvalidParam, groups[2]->AddGroup(groups[0])) << "no loops";
}

struct ReadRecord
{
    uint32_t length = 0;
    int inChannels = 0;
    int outChannels = 0;
    float firstLeft = 0.0f;
    float firstRight = 0.0f;
    int calls = 0;
};
ReadRecord s_Read;

Result DoubleRead(DSPState*, float* in, float* out, uint32_t length, int inChannels, int outChannels)
{
    ++s_Read.calls;
    s_Read.length = length;
    s_Read.inChannels = inChannels;
    s_Read.outChannels = outChannels;
    s_Read.firstLeft = in[0];
    s_Read.firstRight = in[1];
    for (uint32_t i = 0; i < length * static_cast<uint32_t>(outChannels); ++i)
        out[i] = in[i] * 2.0f;
    return kOk;
}

TEST_F(KitTest, ADSPReadCallbackTakesInterleavedBlocksOfTheBufferLength)
{
    s_Read = ReadRecord();
    DSPDescription description{};
    std::snprintf(description.name, sizeof(description.name), "%s", "Double");
    description.read = &DoubleRead;
    DSP* dsp = nullptr;
    ASSERT_EQ(kOk, system->CreateDSP(&description, &dsp));
    ChannelGroup* master = nullptr;
    ASSERT_EQ(kOk, system->GetMasterChannelGroup(&master));
    ASSERT_EQ(kOk, master->AddDSP(dsp));
    std::vector<float> sides;
    for (int n = 0; n < 1024; ++n)
        sides.insert(sides.end(), {0.25f, -0.5f});
    Play(FloatSound(sides, 2));
    const std::vector<float> block = Mix();
    EXPECT_EQ(s_Read.calls, 1);
    EXPECT_EQ(s_Read.length, kBlock);
    EXPECT_EQ(s_Read.inChannels, 2);
    EXPECT_EQ(s_Read.outChannels, 2);
    EXPECT_NEAR(s_Read.firstLeft, 0.25f, kTolerance);
    EXPECT_NEAR(s_Read.firstRight, -0.5f, kTolerance);
    EXPECT_NEAR(block[0], 0.5f, kTolerance);
    EXPECT_NEAR(block[1], -1.0f, kTolerance);

    // Bypassed, the block passes unchanged.
    ASSERT_EQ(kOk, dsp->SetBypass(true));
    EXPECT_NEAR(Mix()[0], 0.25f, kTolerance);
    char name[32] = {};
    ASSERT_EQ(kOk, dsp->GetInfo(name, nullptr, nullptr));
    EXPECT_STREQ(name, "Double");
    EXPECT_EQ(kOk, dsp->Release());
}

TEST_F(KitTest, PanningFollowsTheConstantPowerLawAndFrequencyResamples)
{
    Sound* mono = FloatSound(Constant(4096, 1, 1.0f), 1);
    Channel* channel = Play(mono);
    std::vector<float> block = Mix();
    EXPECT_NEAR(block[0], std::sqrt(0.5f), kTolerance);
    EXPECT_NEAR(block[1], std::sqrt(0.5f), kTolerance);
    ASSERT_EQ(kOk, channel->SetPan(-1.0f));
    block = Mix();
    EXPECT_NEAR(block[0], 1.0f, kTolerance);
    EXPECT_NEAR(block[1], 0.0f, kTolerance);
    ASSERT_EQ(kOk, channel->Stop());

    // At half the output rate each source frame lasts two output frames,
    // interpolated between them.
    std::vector<float> ramp;
    for (int n = 0; n < 1000; ++n)
        ramp.insert(ramp.end(), {static_cast<float>(n), static_cast<float>(n)});
    Channel* slow = Play(FloatSound(ramp, 2, kRate / 2));
    float frequency = 0.0f;
    ASSERT_EQ(kOk, slow->GetFrequency(&frequency));
    EXPECT_EQ(frequency, kRate / 2.0f);
    block = Mix();
    EXPECT_NEAR(block[0], 0.0f, kTolerance);
    EXPECT_NEAR(block[2], 0.5f, kTolerance);
    EXPECT_NEAR(block[4], 1.0f, kTolerance);
    uint32_t position = 0;
    ASSERT_EQ(kOk, slow->GetPosition(&position, kTimePCM));
    EXPECT_EQ(position, kBlock / 2);
}

TEST_F(KitTest, ALoopingChannelWrapsAtItsLoopPoints)
{
    std::vector<float> ramp;
    for (int n = 0; n < 10; ++n)
        ramp.insert(ramp.end(), {static_cast<float>(n), static_cast<float>(n)});
    Sound* sound = FloatSound(ramp, 2, kRate, kModeLoopNormal);
    ASSERT_EQ(kOk, sound->SetLoopPoints(2, kTimePCM, 5, kTimePCM));
    Channel* channel = Play(sound);
    const std::vector<float> block = Mix();
    const float expected[] = {0, 1, 2, 3, 4, 5, 2, 3, 4, 5, 2};
    for (int f = 0; f < 11; ++f)
        EXPECT_NEAR(block[static_cast<size_t>(f) * 2], expected[f], kTolerance) << f;
    bool playing = false;
    ASSERT_EQ(kOk, channel->IsPlaying(&playing));
    EXPECT_TRUE(playing);
    ASSERT_EQ(kOk, channel->SetMode(kModeLoopOff));
    Mix();
    ASSERT_EQ(kOk, channel->IsPlaying(&playing));
    EXPECT_FALSE(playing) << "ends once it stops looping";
    EXPECT_EQ(kErrInvalidParam, sound->SetLoopPoints(5, kTimePCM, 10, kTimePCM));
}

TEST_F(KitTest, PastTheVirtualVoiceLimitAPlayAnswersChannelAllocation)
{
    System* small = nullptr;
    ASSERT_EQ(kOk, Open(small, kOutputMemory, 2));
    CreateSoundInfo info{};
    info.size = sizeof(info);
    const std::vector<float> samples = Constant(64, 1, 0.1f);
    info.length = static_cast<uint32_t>(samples.size() * sizeof(float));
    info.numChannels = 1;
    info.defaultFrequency = kRate;
    info.format = kFormatPCMFloat;
    Sound* sound = nullptr;
    ASSERT_EQ(kOk, small->CreateSound(reinterpret_cast<const char*>(samples.data()), kModeOpenMemory | kModeOpenRaw, &info, &sound));
    Channel* channels[3] = {};
    EXPECT_EQ(kOk, small->PlaySound(-1, sound, false, &channels[0]));
    EXPECT_EQ(kOk, small->PlaySound(-1, sound, false, &channels[1]));
    EXPECT_EQ(kErrChannelAlloc, small->PlaySound(-1, sound, false, &channels[2]));
    EXPECT_EQ(channels[2], nullptr);
    int count = 0;
    ASSERT_EQ(kOk, small->GetChannelsPlaying(&count));
    EXPECT_EQ(count, 2);
    // Once one has ended (and its end is delivered) there is room again.
    ASSERT_EQ(kOk, small->MixBlocks(1));
    ASSERT_EQ(kOk, small->Update());
    EXPECT_EQ(kOk, small->PlaySound(-1, sound, false, &channels[2]));
    EXPECT_EQ(kOk, small->Release());
}

// A user sound whose read waits until the test opens the gate.
struct Gate
{
    std::mutex lock;
    std::condition_variable wake;
    bool open = false;
    std::atomic<int> reads{0};
};
Gate* s_Gate = nullptr;

Result GatedRead(Sound*, void* data, uint32_t length)
{
    std::unique_lock<std::mutex> guard(s_Gate->lock);
    s_Gate->wake.wait(guard, [] { return s_Gate->open; });
    std::memset(data, 0, length);
    ++s_Gate->reads;
    return kOk;
}

TEST_F(KitTest, ANonBlockingSoundAnswersNotReadyWhileItOpens)
{
    Gate gate;
    s_Gate = &gate;
    CreateSoundInfo info{};
    info.size = sizeof(info);
    info.length = 4 * 2 * 1000;
    info.numChannels = 2;
    info.defaultFrequency = 22050;
    info.format = kFormatPCMFloat;
    info.pcmReadCallback = &GatedRead;
    Sound* sound = nullptr;
    ASSERT_EQ(kOk, system->CreateSound(nullptr, kModeOpenUser | kModeNonBlocking, &info, &sound));
    OpenState state = kOpenReady;
    ASSERT_EQ(kOk, sound->GetOpenState(&state, nullptr, nullptr));
    EXPECT_EQ(state, kOpenLoading);
    Channel* channel = nullptr;
    EXPECT_EQ(kErrNotReady, system->PlaySound(-1, sound, false, &channel));
    uint32_t length = 1;
    EXPECT_EQ(kErrNotReady, sound->GetLength(&length, kTimePCM));
    EXPECT_EQ(length, 0u);
    {
        std::lock_guard<std::mutex> guard(gate.lock);
        gate.open = true;
    }
    gate.wake.notify_all();
    for (int i = 0; i < 400 && state != kOpenReady; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(kOk, sound->GetOpenState(&state, nullptr, nullptr));
    }
    ASSERT_EQ(state, kOpenReady);
    ASSERT_EQ(kOk, sound->GetLength(&length, kTimePCM));
    EXPECT_EQ(length, 1000u);
    float frequency = 0.0f;
    ASSERT_EQ(kOk, sound->GetDefaults(&frequency, nullptr, nullptr, nullptr));
    EXPECT_EQ(frequency, 22050.0f);
    EXPECT_EQ(kOk, system->PlaySound(-1, sound, false, &channel));
    EXPECT_GT(gate.reads.load(), 0);
    s_Gate = nullptr;
}

TEST_F(KitTest, DataOfAnUnknownFormatAnswersFormatAndAMissingFileFileNotFound)
{
    const char bytes[] = "certainly not a sound file";
    CreateSoundInfo info{};
    info.size = sizeof(info);
    info.length = sizeof(bytes);
    Sound* sound = nullptr;
    EXPECT_EQ(kErrFormat, system->CreateSound(bytes, kModeOpenMemory, &info, &sound));
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ(kErrFileNotFound, system->CreateSound("/nonexistent/velto-kit-test.wav", 0, nullptr, &sound));
    info.size = 12;
    EXPECT_EQ(kErrInvalidParam, system->CreateSound(bytes, kModeOpenMemory, &info, &sound)) << "a record of another size";
}

TEST(AudioKitErrors, TextsOfTheCodes)
{
    struct Case
    {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {0, "No errors."},      {23, "File not found."}, {43, "Not enough memory or resources."}, {95, "Unassigned error code."},
        {96, "Unknown error."}, {-1, "Unknown error."},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ErrorText(c.code), c.text) << c.code;
}

TEST(AudioKitOutputs, TheNoSoundOutputKeepsTheClockInRealTime)
{
    System* system = nullptr;
    ASSERT_EQ(kOk, System::Create(&system));
    ASSERT_EQ(kOk, system->SetOutput(kOutputNoSound));
    ASSERT_EQ(kOk, system->SetDSPBufferSize(256, 4));
    ASSERT_EQ(kOk, system->Init(8, 0, nullptr));
    int output = -1;
    ASSERT_EQ(kOk, system->GetOutput(&output));
    EXPECT_EQ(output, kOutputNoSound);
    EXPECT_EQ(kErrUnsupported, system->MixBlocks(1)) << "it mixes on its own";
    uint32_t high = 0;
    uint32_t low = 0;
    for (int i = 0; i < 200 && low == 0; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(kOk, system->GetDSPClock(&high, &low));
    }
    EXPECT_GT(low, 0u);
    EXPECT_EQ(low % 256, 0u) << "whole blocks";
    EXPECT_EQ(kErrInitialized, system->SetOutput(kOutputMemory));
    EXPECT_EQ(kOk, system->Release());
}
} // namespace
} // namespace audiokit
