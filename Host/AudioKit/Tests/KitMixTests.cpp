#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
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

Result StopAgainOnEnd(Channel* channel, ChannelCallbackType type, void* a, void* b)
{
    RecordEnd(channel, type, a, b);
    return channel->Stop();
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

    // A stop delivers the end before it returns, once even when the
    // callback stops the channel again.
    Channel* stopped = Play(sound);
    ASSERT_EQ(kOk, stopped->SetCallback(&StopAgainOnEnd));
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
    uint32_t position = 0;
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

// A mono unit that writes a ramp, one step a frame across its reads, and
// counts the frames it was asked for.
uint64_t s_RampFrames = 0;

Result RampRead(DSPState*, float*, float* output, uint32_t length, int, int outChannels)
{
    for (uint32_t f = 0; f < length; ++f, ++s_RampFrames)
        for (int c = 0; c < outChannels; ++c)
            output[f * static_cast<uint32_t>(outChannels) + static_cast<uint32_t>(c)] = 0.001f * static_cast<float>(s_RampFrames);
    return kOk;
}

// A unit channel at another frequency than the output's is resampled as a
// sound is: the unit is asked for the frames the blocks reach (one ahead)
// and output frame k reads the ramp at k times frequency over output rate,
// across block boundaries, slower or faster than the output.
TEST_F(KitTest, AUnitChannelPlaysAtItsFrequency)
{
    DSPDescription description{};
    std::snprintf(description.name, sizeof(description.name), "%s", "Ramp");
    description.channels = 1;
    description.read = &RampRead;
    for (const float ratio : {0.75f, 1.5f, 1.0f})
    {
        s_RampFrames = 0;
        DSP* dsp = nullptr;
        ASSERT_EQ(kOk, system->CreateDSP(&description, &dsp));
        Channel* channel = nullptr;
        ASSERT_EQ(kOk, system->PlayDSP(-1, dsp, true, &channel));
        ASSERT_EQ(kOk, channel->SetFrequency(static_cast<float>(kRate) * ratio));
        ASSERT_EQ(kOk, channel->SetPaused(false));
        constexpr int kBlocks = 6;
        float worst = 0.0f;
        for (int b = 0; b < kBlocks; ++b)
        {
            const std::vector<float> block = Mix();
            for (uint32_t f = 0; f < kBlock; ++f)
            {
                const float expected = 0.001f * static_cast<float>(b * kBlock + f) * ratio;
                worst = std::max({worst, std::fabs(block[2 * f] - expected), std::fabs(block[2 * f + 1] - expected)});
            }
        }
        EXPECT_LT(worst, 1e-4f) << "at " << ratio << " times the output rate";
        const double reached = static_cast<double>(kBlocks * kBlock - 1) * ratio;
        EXPECT_LE(static_cast<double>(s_RampFrames), reached + 2.0 + (ratio == 1.0f ? 1.0 : 0.0)) << ratio;
        EXPECT_GE(static_cast<double>(s_RampFrames), reached) << ratio;
        EXPECT_EQ(kOk, channel->Stop());
        EXPECT_EQ(kOk, dsp->Release());
    }
}

TEST_F(KitTest, AChainUnitPassesItsOutputAtItsMixAndItsInputAtTheDryMix)
{
    DSPDescription description{};
    description.read = &DoubleRead;
    DSP* dsp = nullptr;
    ASSERT_EQ(kOk, system->CreateDSP(&description, &dsp));
    DSPConnection* wet = nullptr;
    EXPECT_EQ(kErrInvalidParam, dsp->GetOutputConnection(&wet)) << "in no chain yet";
    ChannelGroup* group = nullptr;
    ASSERT_EQ(kOk, system->CreateChannelGroup("Effects", &group));
    ASSERT_EQ(kOk, group->AddDSP(dsp));
    DSPConnection* dry = nullptr;
    ASSERT_EQ(kOk, dsp->GetOutputConnection(&wet));
    ASSERT_EQ(kOk, dsp->AddDryConnection(&dry));
    DSPConnection* again = nullptr;
    ASSERT_EQ(kOk, dsp->AddDryConnection(&again));
    EXPECT_EQ(again, dry);
    ASSERT_EQ(kOk, wet->SetMix(0.25f));
    ASSERT_EQ(kOk, dry->SetMix(0.75f));
    float mix = 0.0f;
    ASSERT_EQ(kOk, dry->GetMix(&mix));
    EXPECT_EQ(mix, 0.75f);
    EXPECT_EQ(kErrInvalidFloat, wet->SetMix(std::nanf("")));
    std::vector<float> sides(2048, 0.5f);
    Channel* channel = Play(FloatSound(sides, 2), true);
    ASSERT_EQ(kOk, channel->SetChannelGroup(group));
    ASSERT_EQ(kOk, channel->SetPaused(false));
    // Doubled at 0.25 and passed at 0.75: 0.5 * (2 * 0.25 + 0.75).
    EXPECT_NEAR(Mix()[0], 0.625f, kTolerance);
    // Bypassed, the unit's output is its input: the two mixes add up.
    ASSERT_EQ(kOk, dsp->SetBypass(true));
    EXPECT_NEAR(Mix()[0], 0.5f, kTolerance);

    // An inactive head silences its group and runs none of its units.
    DSP* head = nullptr;
    ASSERT_EQ(kOk, group->GetDSPHead(&head));
    ASSERT_EQ(kOk, head->SetActive(false));
    ASSERT_EQ(kOk, dsp->SetBypass(false));
    s_Read = ReadRecord();
    EXPECT_EQ(Mix()[0], 0.0f);
    EXPECT_EQ(s_Read.calls, 0);
    ASSERT_EQ(kOk, head->SetActive(true));
    EXPECT_NEAR(Mix()[0], 0.625f, kTolerance);
    System* owner = nullptr;
    ASSERT_EQ(kOk, dsp->GetSystemObject(&owner));
    EXPECT_EQ(owner, system);
    EXPECT_EQ(kOk, dsp->Release());
}

TEST_F(KitTest, OnlyBuiltInEffectTypeOneExistsAndTheAudibilityFactorIsToldNotHeard)
{
    DSP* unit = nullptr;
    EXPECT_EQ(kErrUnsupported, system->CreateDSPByType(7, &unit));
    EXPECT_EQ(unit, nullptr);
    ASSERT_EQ(kOk, system->CreateDSPByType(1, &unit));
    ChannelGroup* group = nullptr;
    ASSERT_EQ(kOk, system->CreateChannelGroup("Plain", &group));
    ASSERT_EQ(kOk, group->AddDSP(unit));
    ASSERT_EQ(kOk, group->SetAudibilityFactor(0.5f));
    float audibility = 0.0f;
    ASSERT_EQ(kOk, group->GetAudibility(&audibility));
    EXPECT_EQ(audibility, 0.5f);
    std::vector<float> sides(2048, 0.5f);
    Channel* channel = Play(FloatSound(sides, 2), true);
    ASSERT_EQ(kOk, channel->SetChannelGroup(group));
    ASSERT_EQ(kOk, channel->SetPaused(false));
    EXPECT_NEAR(Mix()[0], 0.5f, kTolerance);
    EXPECT_EQ(kOk, unit->Release());
}

TEST_F(KitTest, AChannelsOwnDSPRunsOverThatChannelAloneBeforeItsGroup)
{
    s_Read = ReadRecord();
    DSPDescription description{};
    std::snprintf(description.name, sizeof(description.name), "%s", "Double");
    description.read = &DoubleRead;
    description.setPosition = [](DSPState*, uint32_t position)
    {
        s_Read.position = position;
        return kOk;
    };
    DSP* dsp = nullptr;
    ASSERT_EQ(kOk, system->CreateDSP(&description, &dsp));
    std::vector<float> left;
    std::vector<float> right;
    for (int n = 0; n < 1024; ++n)
    {
        left.insert(left.end(), {0.25f, 0.0f});
        right.insert(right.end(), {0.0f, 0.125f});
    }
    Channel* doubled = Play(FloatSound(left, 2));
    Play(FloatSound(right, 2));
    ASSERT_EQ(kOk, doubled->AddDSP(dsp));
    std::vector<float> block = Mix();
    EXPECT_EQ(s_Read.calls, 1);
    EXPECT_EQ(s_Read.length, kBlock);
    EXPECT_NEAR(s_Read.firstLeft, 0.25f, kTolerance) << "the unit hears its channel only";
    EXPECT_NEAR(s_Read.firstRight, 0.0f, kTolerance);
    EXPECT_NEAR(block[0], 0.5f, kTolerance);
    EXPECT_NEAR(block[1], 0.125f, kTolerance) << "the other channel passes unchanged";

    ASSERT_EQ(kOk, dsp->SetBypass(true));
    block = Mix();
    EXPECT_NEAR(block[0], 0.25f, kTolerance);
    // A position set on the channel reaches its unit in frames.
    ASSERT_EQ(kOk, doubled->SetPosition(100, kTimePCM));
    EXPECT_EQ(s_Read.position, 100u);
    // Released, the unit leaves the channel.
    ASSERT_EQ(kOk, dsp->SetBypass(false));
    EXPECT_EQ(kOk, dsp->Release());
    const int calls = s_Read.calls;
    EXPECT_NEAR(Mix()[0], 0.25f, kTolerance);
    EXPECT_EQ(s_Read.calls, calls);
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

// Counting memory hooks: blocks handed out and still live, per kind.
struct HookCounts
{
    std::mutex lock;
    std::map<void*, uint32_t> live;
    std::map<uint32_t, int> allocated;
};
HookCounts s_Hooks;

void* CountingAllocate(uint32_t size, uint32_t kind)
{
    void* block = std::malloc(size);
    std::lock_guard<std::mutex> guard(s_Hooks.lock);
    s_Hooks.live[block] = kind;
    ++s_Hooks.allocated[kind];
    return block;
}

void CountingFree(void* block, uint32_t)
{
    {
        std::lock_guard<std::mutex> guard(s_Hooks.lock);
        s_Hooks.live.erase(block);
    }
    std::free(block);
}

TEST(AudioKitMemory, TheKitsObjectsSamplesAndBuffersComeFromTheMemoryHooks)
{
    s_Hooks.live.clear();
    s_Hooks.allocated.clear();
    ASSERT_EQ(kOk, SetMemoryHooks(&CountingAllocate, nullptr, &CountingFree));
    System* system = nullptr;
    ASSERT_EQ(kOk, KitTest::Open(system, kOutputMemory, 8));
    const std::vector<float> samples(2048, 0.5f);
    CreateSoundInfo info{};
    info.size = sizeof(info);
    info.length = static_cast<uint32_t>(samples.size() * sizeof(float));
    info.numChannels = 2;
    info.defaultFrequency = 48000;
    info.format = kFormatPCMFloat;
    Sound* sound = nullptr;
    ASSERT_EQ(kOk, system->CreateSound(reinterpret_cast<const char*>(samples.data()), kModeOpenMemory | kModeOpenRaw, &info, &sound));
    ChannelGroup* group = nullptr;
    ASSERT_EQ(kOk, system->CreateChannelGroup("group", &group));
    DSPDescription description{};
    description.read = &DoubleRead;
    DSP* dsp = nullptr;
    ASSERT_EQ(kOk, system->CreateDSP(&description, &dsp));
    ChannelGroup* holder = reinterpret_cast<ChannelGroup*>(1);
    ASSERT_EQ(kOk, dsp->GetChannelGroup(&holder));
    EXPECT_EQ(holder, nullptr) << "no group holds a new unit";
    ASSERT_EQ(kOk, group->AddDSP(dsp));
    ASSERT_EQ(kOk, dsp->GetChannelGroup(&holder));
    EXPECT_EQ(holder, group);
    Channel* channel = nullptr;
    ASSERT_EQ(kOk, system->PlaySound(-1, sound, false, &channel));
    ASSERT_EQ(kOk, channel->SetChannelGroup(group));
    ASSERT_EQ(kOk, system->MixBlocks(2));
    {
        std::lock_guard<std::mutex> guard(s_Hooks.lock);
        // The system, the master and the new group, the sound, the channel
        // and the unit; the sound's frames; the mix buffers.
        EXPECT_GE(s_Hooks.allocated[kMemoryNormal], 6);
        EXPECT_GE(s_Hooks.allocated[kMemorySample], 1);
        EXPECT_GE(s_Hooks.allocated[kMemoryDSPBuffer], 3);
    }
    EXPECT_EQ(kOk, system->Release());
    EXPECT_EQ(kOk, SetMemoryHooks(nullptr, nullptr, nullptr));
    std::lock_guard<std::mutex> guard(s_Hooks.lock);
    EXPECT_TRUE(s_Hooks.live.empty()) << s_Hooks.live.size() << " blocks left after the release";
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

namespace audiokit
{
namespace
{
// A user stream of frames n = 1, 2, 3, ... (mono floats), read in order.
struct RampStream
{
    std::atomic<uint32_t> next{1};
    std::atomic<int> reads{0};
    std::atomic<int> positions{0};
    std::thread::id reader;
};
RampStream* s_Ramp = nullptr;

Result RampRead(Sound*, void* data, uint32_t length)
{
    float* out = static_cast<float*>(data);
    for (uint32_t i = 0; i < length / sizeof(float); ++i)
        out[i] = static_cast<float>(s_Ramp->next++);
    s_Ramp->reader = std::this_thread::get_id();
    ++s_Ramp->reads;
    return kOk;
}

Result RampSetPosition(Sound*, int, uint32_t position, uint32_t)
{
    s_Ramp->next = position + 1;
    ++s_Ramp->positions;
    return kOk;
}

TEST_F(KitTest, AUserStreamIsReadByTheStreamThreadAndHeardFrameByFrame)
{
    RampStream ramp;
    s_Ramp = &ramp;
    CreateSoundInfo info{};
    info.size = sizeof(info);
    info.length = 4 * 5000;
    info.numChannels = 1;
    info.defaultFrequency = kRate;
    info.format = kFormatPCMFloat;
    info.decodeBufferSize = 4 * 512;
    info.pcmReadCallback = &RampRead;
    info.pcmSetPositionCallback = &RampSetPosition;
    Sound* sound = nullptr;
    ASSERT_EQ(kOk, system->CreateStream(nullptr, kModeOpenUser, &info, &sound));
    EXPECT_EQ(ramp.reads.load(), 0) << "nothing is read before it plays";
    uint32_t frames = 0;
    ASSERT_EQ(kOk, sound->GetLength(&frames, kTimePCM));
    EXPECT_EQ(frames, 5000u);
    Channel* channel = Play(sound);
    ASSERT_NE(channel, nullptr);
    Channel* second = nullptr;
    EXPECT_EQ(kErrUnsupported, system->PlaySound(-1, sound, false, &second)) << "one channel at a time";

    // Heard: the ramp in order, each frame once (a starving block holds its
    // place), until the stream ends.
    std::vector<float> heard;
    bool playing = true;
    for (int i = 0; i < 2000 && playing; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::vector<float> block = Mix();
        for (size_t f = 0; f < kBlock; ++f)
            if (block[f * 2] != 0.0f)
                heard.push_back(block[f * 2] / std::sqrt(0.5f));
        ASSERT_EQ(kOk, channel->IsPlaying(&playing));
    }
    EXPECT_FALSE(playing);
    ASSERT_EQ(heard.size(), 5000u);
    for (size_t n = 0; n < heard.size(); ++n)
        ASSERT_NEAR(heard[n], static_cast<float>(n + 1), 1e-2f * static_cast<float>(n + 1)) << n;
    EXPECT_NE(ramp.reader, std::this_thread::get_id());
    EXPECT_GE(ramp.positions.load(), 1) << "told where the first read starts";
    EXPECT_EQ(kOk, system->Update());
    EXPECT_EQ(kOk, sound->Release());
    s_Ramp = nullptr;
}
} // namespace
} // namespace audiokit

namespace audiokit
{
namespace
{
// SDL_AUDIODRIVER for the length of a scope.
class ScopedAudioDriver
{
public:
    explicit ScopedAudioDriver(const char* driver)
    {
        if (const char* previous = std::getenv("SDL_AUDIODRIVER"))
            m_Previous = previous;
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~ScopedAudioDriver()
    {
        if (m_Previous.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", m_Previous.c_str(), 1);
    }

private:
    std::string m_Previous;
};

TEST(AudioKitOutputs, AutoOpensTheDeviceSDLOffersElseNoSound)
{
    struct Case
    {
        const char* driver;
        int output;
        Result result;
        int opened;
    };
    const Case cases[] = {
        {"dummy", kOutputAuto, kOk, kOutputDevice},
        {"dummy", kOutputDevice, kOk, kOutputDevice},
        {"velto-no-such-driver", kOutputAuto, kOk, kOutputNoSound},
        {"velto-no-such-driver", kOutputDevice, kErrOutputInit, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.driver << " " << c.output);
        ScopedAudioDriver driver(c.driver);
        System* system = nullptr;
        ASSERT_EQ(kOk, System::Create(&system));
        ASSERT_EQ(kOk, system->SetOutput(c.output));
        ASSERT_EQ(kOk, system->SetDSPBufferSize(256, 4));
        ASSERT_EQ(c.result, system->Init(8, 0, nullptr));
        if (c.result == kOk)
        {
            int output = -1;
            ASSERT_EQ(kOk, system->GetOutput(&output));
            EXPECT_EQ(output, c.opened);
            uint32_t high = 0;
            uint32_t low = 0;
            for (int i = 0; i < 400 && low == 0; ++i)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ASSERT_EQ(kOk, system->GetDSPClock(&high, &low));
            }
            EXPECT_GT(low, 0u) << "the output mixes";
        }
        EXPECT_EQ(kOk, system->Release());
    }
}
} // namespace
} // namespace audiokit

namespace audiokit
{
namespace
{
Result ConstantRead(DSPState*, float*, float* out, uint32_t length, int, int outChannels)
{
    for (uint32_t i = 0; i < length * static_cast<uint32_t>(outChannels); ++i)
        out[i] = 0.1f;
    return kOk;
}

Result DoubleEffect(DSPState*, float* in, float* out, uint32_t length, int, int outChannels)
{
    for (uint32_t i = 0; i < length * static_cast<uint32_t>(outChannels); ++i)
        out[i] = 2.0f * in[i];
    return kOk;
}

TEST_F(KitTest, UnitsConnectedToAGroupHeadJoinItsMixAtTheirConnectionMix)
{
    DSPDescription source{};
    source.read = &ConstantRead;
    DSPDescription effect{};
    effect.read = &DoubleEffect;
    DSP* generator = nullptr;
    DSP* doubler = nullptr;
    ASSERT_EQ(kOk, system->CreateDSP(&source, &generator));
    ASSERT_EQ(kOk, system->CreateDSP(&effect, &doubler));
    ChannelGroup* master = nullptr;
    ASSERT_EQ(kOk, system->GetMasterChannelGroup(&master));
    DSP* head = nullptr;
    ASSERT_EQ(kOk, master->GetDSPHead(&head));
    ASSERT_EQ(kOk, head->AddInput(generator, 0.5f));
    EXPECT_NEAR(Mix()[0], 0.05f, kTolerance);

    // The generator also feeds the doubler, which feeds the head: each runs
    // once per block.
    ASSERT_EQ(kOk, doubler->AddInput(generator, 1.0f));
    ASSERT_EQ(kOk, head->AddInput(doubler, 1.0f));
    EXPECT_NEAR(Mix()[1], 0.05f + 0.2f, kTolerance);
    EXPECT_EQ(kErrInvalidParam, generator->AddInput(doubler, 1.0f)) << "no loops";
    int count = 0;
    ASSERT_EQ(kOk, head->GetNumInputs(&count));
    EXPECT_EQ(count, 2);
    DSP* input = nullptr;
    float mix = 0.0f;
    ASSERT_EQ(kOk, head->GetInput(0, &input, &mix));
    EXPECT_EQ(input, generator);
    EXPECT_EQ(mix, 0.5f);
    ASSERT_EQ(kOk, generator->GetNumOutputs(&count));
    EXPECT_EQ(count, 2);
    DSP* output = nullptr;
    ASSERT_EQ(kOk, doubler->GetOutput(0, &output));
    EXPECT_EQ(output, head);

    // Cut from its outputs, the generator is heard nowhere.
    ASSERT_EQ(kOk, generator->DisconnectAll(false, true));
    EXPECT_EQ(Mix()[0], 0.0f);
    ASSERT_EQ(kOk, doubler->GetNumInputs(&count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(kOk, generator->Release());
    EXPECT_EQ(kOk, doubler->Release());
    ASSERT_EQ(kOk, head->GetNumInputs(&count));
    EXPECT_EQ(count, 0) << "a released unit leaves its connections";
}
} // namespace
} // namespace audiokit

namespace audiokit
{
namespace
{
TEST_F(KitTest, AThreeDChannelPansTowardsWhereItLiesAroundTheListener)
{
    Sound* mono = FloatSound(Constant(8192, 1, 1.0f), 1, kRate, kMode3D);
    Channel* channel = Play(mono);
    // Listener at the origin facing +z with +y up: +x is its right.
    const Vector forward{0, 0, 1};
    const Vector up{0, 1, 0};
    ASSERT_EQ(kOk, system->Set3DListenerAttributes(0, nullptr, nullptr, &forward, &up));
    struct Case
    {
        Vector position;
        float level;
        float spread;
        float left;
        float right;
    };
    const Case cases[] = {
        {{5, 0, 0}, 1.0f, 0.0f, 0.0f, 1.0f},
        {{-5, 0, 0}, 1.0f, 0.0f, 1.0f, 0.0f},
        {{0, 0, 5}, 1.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)},
        {{5, 0, 0}, 0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)},   // 2D: the channel's own pan
        {{5, 0, 0}, 1.0f, 360.0f, std::sqrt(0.5f), std::sqrt(0.5f)}, // spread all round
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.position.x << " " << c.position.z << " level " << c.level << " spread " << c.spread);
        ASSERT_EQ(kOk, channel->Set3DAttributes(&c.position, nullptr));
        ASSERT_EQ(kOk, channel->Set3DPanLevel(c.level));
        ASSERT_EQ(kOk, channel->Set3DSpread(c.spread));
        const std::vector<float> block = Mix();
        EXPECT_NEAR(block[0], c.left, 1e-4f);
        EXPECT_NEAR(block[1], c.right, 1e-4f);
    }
    EXPECT_EQ(kErrInvalidParam, channel->Set3DSpread(400.0f)) << "the kit takes 0 to 360";
}
} // namespace
} // namespace audiokit

namespace audiokit
{
namespace
{
TEST(AudioKitRecording, ARecordingFillsItsSoundFromTheCaptureDevice)
{
    // SDL's disk driver captures from a file of float samples.
    char input[] = "/tmp/velto-capture-XXXXXX";
    const int descriptor = mkstemp(input);
    ASSERT_GE(descriptor, 0);
    std::vector<float> ramp(20000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 20000.0f;
    FILE* file = fdopen(descriptor, "wb");
    std::fwrite(ramp.data(), sizeof(float), ramp.size(), file);
    std::fclose(file);
    ScopedAudioDriver driver("disk");
    setenv("SDL_DISKAUDIOFILEIN", input, 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);

    System* system = nullptr;
    ASSERT_EQ(kOk, System::Create(&system));
    ASSERT_EQ(kOk, system->SetOutput(kOutputMemory));
    ASSERT_EQ(kOk, system->SetSpeakerMode(kSpeakerMono));
    ASSERT_EQ(kOk, system->SetSoftwareFormat(16000, kFormatPCMFloat, 0, 8, 0));
    ASSERT_EQ(kOk, system->SetDSPBufferSize(256, 4));
    ASSERT_EQ(kOk, system->Init(8, 0, nullptr));
    int drivers = 0;
    ASSERT_EQ(kOk, system->GetRecordNumDrivers(&drivers));
    ASSERT_GE(drivers, 1);
    char name[512] = {};
    uint8_t guid[16] = {};
    ASSERT_EQ(kOk, system->GetRecordDriverInfo(0, name, sizeof(name), guid));
    EXPECT_NE(name[0], '\0');
    uint32_t caps = 0;
    ASSERT_EQ(kOk, system->GetRecordDriverCaps(0, &caps, nullptr, nullptr));
    EXPECT_NE(caps & kRecordCapsPCM16, 0u);

    // Half a second at 16 kHz, 16-bit, as the engine asks for it.
    CreateSoundInfo info{};
    info.size = sizeof(info);
    info.length = 8000 * 2;
    info.numChannels = 1;
    info.defaultFrequency = 16000;
    info.format = kFormatPCM16;
    Sound* sound = nullptr;
    ASSERT_EQ(kOk, system->CreateSound(nullptr, kModeOpenUser | kModeSoftware | kMode3D, &info, &sound));
    ASSERT_EQ(kOk, system->RecordStart(0, sound, false));
    bool recording = true;
    for (int i = 0; i < 1000 && recording; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(kOk, system->IsRecording(0, &recording));
    }
    EXPECT_FALSE(recording) << "a recording without loop stops at the sound's end";
    ASSERT_EQ(kOk, system->RecordStop(0));

    // Played back, the sound holds the captured samples from the start.
    Channel* channel = nullptr;
    ASSERT_EQ(kOk, system->PlaySound(-1, sound, false, &channel));
    ASSERT_EQ(kOk, system->MixBlocks(1));
    const float* mixed = nullptr;
    ASSERT_EQ(kOk, system->GetMixedBlock(&mixed, nullptr, nullptr));
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR(mixed[i], ramp[static_cast<size_t>(i)], 1e-6f) << i;
    EXPECT_EQ(kOk, system->Release());
    unsetenv("SDL_DISKAUDIOFILEIN");
    unsetenv("SDL_DISKAUDIODELAY");
    std::remove(input);
}
} // namespace
} // namespace audiokit
