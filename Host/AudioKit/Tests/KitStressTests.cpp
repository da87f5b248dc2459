#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Host/AudioKit/Tests/KitFixtures.h"

// The main thread creates, plays, stops and drops user streams and encoded
// streams (some opened in the background) while the no-sound output's mixer
// thread mixes them and the stream thread feeds their read callbacks and
// decoders: every play that started gets exactly one end.
namespace audiokit
{
namespace
{
std::atomic<int> s_Ends{0};
std::atomic<int> s_Reads{0};

Result CountEnd(Channel*, ChannelCallbackType type, void*, void*)
{
    if (type == kChannelCallbackEnd)
        ++s_Ends;
    return kOk;
}

Result FillStream(Sound*, void* data, uint32_t length)
{
    float* out = static_cast<float*>(data);
    for (uint32_t i = 0; i < length / sizeof(float); ++i)
        out[i] = 0.25f;
    ++s_Reads;
    return kOk;
}

TEST(AudioKitStress, StreamsPlayedStoppedAndDroppedWhileTheKitThreadsRunLoseNoEnd)
{
    s_Ends = 0;
    s_Reads = 0;
    System* system = nullptr;
    ASSERT_EQ(kOk, System::Create(&system));
    ASSERT_EQ(kOk, system->SetOutput(kOutputNoSound));
    ASSERT_EQ(kOk, system->SetDSPBufferSize(64, 4));
    ASSERT_EQ(kOk, system->Init(64, 0, nullptr));
    CreateSoundInfo info{};
    info.size = sizeof(info);
    info.length = 4 * 2 * 96;
    info.numChannels = 2;
    info.defaultFrequency = 48000;
    info.format = kFormatPCMFloat;
    info.decodeBufferSize = 4 * 2 * 64;
    info.pcmReadCallback = &FillStream;
    const fixtures::Bytes wav = fixtures::MakeWav(200);
    CreateSoundInfo encoded{};
    encoded.size = sizeof(encoded);
    encoded.length = static_cast<uint32_t>(wav.size());
    std::deque<Sound*> live;
    int plays = 0;
    for (int round = 0; round < 10000; ++round)
    {
        Sound* sound = nullptr;
        if (round % 3 == 2)
        {
            const uint32_t background = round % 6 == 5 ? static_cast<uint32_t>(kModeNonBlocking) : 0u;
            ASSERT_EQ(kOk, system->CreateStream(reinterpret_cast<const char*>(wav.data()), kModeOpenMemory | background, &encoded, &sound));
        }
        else
            ASSERT_EQ(kOk, system->CreateStream(nullptr, kModeOpenUser, &info, &sound));
        Channel* channel = nullptr;
        Result played = system->PlaySound(-1, sound, true, &channel);
        if (played == kErrNotReady)
        {
            live.push_back(sound); // still opening: dropped later
            continue;
        }
        if (played == kOk)
        {
            ++plays;
            channel->SetCallback(&CountEnd);
            channel->SetVolume(0.5f);
            channel->SetPaused(false);
            switch (round % 4)
            {
            case 0:
                channel->Stop();
                break;
            case 1:
                sound->Release(); // its channel ends with it
                sound = nullptr;
                break;
            default:
                break; // ends on its own, or goes with its sound later
            }
        }
        else
            ASSERT_EQ(kErrChannelAlloc, played);
        if (sound != nullptr)
            live.push_back(sound);
        while (live.size() > 24)
        {
            live.front()->Release();
            live.pop_front();
        }
        ASSERT_EQ(kOk, system->Update());
    }
    for (Sound* sound : live)
        sound->Release();
    ASSERT_EQ(kOk, system->Update());
    EXPECT_EQ(s_Ends.load(), plays);
    EXPECT_GT(s_Reads.load(), 0);
    int playing = -1;
    ASSERT_EQ(kOk, system->GetChannelsPlaying(&playing));
    EXPECT_EQ(playing, 0);
    EXPECT_EQ(kOk, system->Release());
}
} // namespace
} // namespace audiokit
