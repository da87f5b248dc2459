/*
 * Runs one loader from three threads at once and checks that audio delivery really ends with
 * StopOutput. The main thread keeps all control calls, while a renderer thread drives the taps and
 * a reader thread sends byte-range requests until a shared flag ends them. Both threads keep
 * working across StopOutput and Close, since that overlap is what the test is about.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Modules/Audio/Providers/AudioSampleProvider.h"
#include "PlatformDependent/rUderaVazuda/Video/AVFoundationMediaLoader.h"
#include "PlatformDependent/rUderaVazuda/Video/Tests/ClipWithAudio.h"
#include "PlatformDependent/rUderaVazuda/Video/VideoAudioTracks.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class MediaLoaderStress : public ios::test::PlatformTest
{
protected:
    void SetUp() override
    {
        ios::test::PlatformTest::SetUp();
        SetCurrentThreadAsMainThread();
    }
    void TearDown() override
    {
        ios::AVURLAsset::WaitForLoads();
        ios::test::PlatformTest::TearDown();
    }
};

// A clip inside a larger file with one diverted and one direct audio track:
// the audio rendering thread runs the taps and a reader thread asks the
// resource loader for byte ranges, while the main thread seeks, changes the
// rate, mutes the direct track and empties the provider, then stops the
// output and closes the loader under them. After StopOutput the provider
// receives nothing more.
TEST_F(MediaLoaderStress, TapsAndByteRangeReadsRunWhileTheMainThreadSeeksMutesAndCloses)
{
    LogCapture quiet;
    const std::string clip = m_Home.Path() + "/clip.mp4";
    ASSERT_TRUE(clip_with_audio::Write(clip, 2.0, {0.5f, 0.25f}));
    const std::string pack = m_Home.Path() + "/pack.bin";
    size_t clipSize = 0;
    {
        // The block closes both streams at its end, so the whole pack is on disk before the loader
        // opens it.
        std::ifstream in(clip, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        clipSize = bytes.size();
        std::ofstream out(pack, std::ios::binary);
        // Padding puts the clip at a non-zero offset. The same 4096 is passed to OpenWithFile
        // below.
        out << std::string(4096, 'p');
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    VideoAudioTrackList tracks;
    tracks.Resize(2);
    // Track 1 keeps its defaults and so plays directly, which is what the mute calls below act on.
    tracks.Tracks()[0].samplesConsumedByScript = true;
    PlayerPriv priv;
    priv.playback = &tracks;
    ios::Ref<AVFoundationMediaLoader> loader(new AVFoundationMediaLoader(&priv, false));
    priv.loader = loader.Get();
    ASSERT_TRUE(loader->OpenWithFile(pack.c_str(), 4096, clipSize));
    for (int i = 0; i < 60 && !loader->IsReady(); ++i)
    {
        ios::AVURLAsset::WaitForLoads();
        ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, 0.0);
        loader->UpdateQueueFlush();
    }
    ASSERT_TRUE(loader->IsReady());
    AudioSampleProvider* provider = tracks.Tracks()[0].sampleProvider;
    ASSERT_NE(provider, nullptr);

    // References of the test's own: the threads use the item and the asset after Close has made
    // the loader let go of them.
    const ios::Ref<ios::AVPlayerItem> item(loader->GetPlayerItem());
    const ios::Ref<ios::AVURLAsset> asset(loader->GetAsset());
    std::atomic<bool> done{false};
    std::atomic<int> passes{0};
    // From here on the checks are EXPECTs. An ASSERT would return while the threads are joinable,
    // and destroying a joinable std::thread ends the process.
    std::thread renderer([&] {
        while (!done.load())
        {
            item->RenderAudio(256);
            passes.fetch_add(1);
        }
    });
    std::thread reader([&] {
        int64_t offset = 0;
        while (!done.load())
        {
            ios::Ref<ios::AVAssetResourceLoadingRequest> request(
                new ios::AVAssetResourceLoadingRequest(asset->Url(), offset == 0, true, offset, 70000));
            asset->ResourceLoader().Load(request.Get());
            // Steps one byte further than the 70000 asked for, which shifts the ranges from
            // request to request, and wraps at the clip's size. A request near the end asks for
            // more than is left.
            offset = (offset + 70001) % static_cast<int64_t>(clipSize);
        }
    });

    // The first pass decodes the tracks: the rounds start once passes run.
    while (passes.load() < 10)
        std::this_thread::yield();
    std::vector<float> drained(4096 * 2);
    uint32_t mostQueued = 0;
    loader->Play();
    const float rates[] = {1.0f, 3.0f, -1.5f, 8.0f, 0.5f, 2.5f};
    for (int round = 0; round < 2000; ++round)
    {
        // round % 4 picks the action and round / 4 its argument: round 9 sets rate index 2, which
        // is -1.5, round 2 mutes and round 6 unmutes. The seeks go to 0, 0.4, 0.8, 1.2 and 1.6
        // seconds, inside the two-second clip.
        switch (round % 4)
        {
        case 0:
            loader->SeekTo(ios::CMTimeMake(round % 20, 10));
            break;
        case 1:
            loader->SetPlaybackRate(rates[(round / 4) % 6]);
            break;
        case 2:
            loader->SetDirectAudioMute((round / 4) % 2 == 0, 1);
            break;
        default:
            // Read before the queue is emptied, as proof that the taps delivered something during
            // the run.
            mostQueued = std::max(mostQueued, provider->GetQueuedFrames());
            provider->ConsumeSampleFrames(drained.data(), drained.size());
            break;
        }
        ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, 0.0);
        loader->UpdateQueueFlush();
    }

    loader->StopOutput();
    // Drained before the count is taken, so that a full queue cannot hide a late delivery.
    provider->ConsumeSampleFrames(drained.data(), drained.size());
    provider->ConsumeSampleFrames(drained.data(), drained.size());
    const uint32_t queuedAtStop = provider->GetQueuedFrames();
    const int passesAtStop = passes.load();
    // Waits for 200 more rendered passes; without them an unchanged count would prove nothing.
    while (passes.load() < passesAtStop + 200)
        std::this_thread::yield();
    EXPECT_EQ(provider->GetQueuedFrames(), queuedAtStop) << "nothing delivered after StopOutput";

    loader->Close();
    EXPECT_FALSE(asset->ResourceLoader().Load(
        ios::Ref<ios::AVAssetResourceLoadingRequest>(new ios::AVAssetResourceLoadingRequest(asset->Url(), false, true, 0, 10)).Get()))
        << "a closed loader answers no request";
    // Set only after Close and the refused request, so both threads were still running through the
    // shutdown.
    done = true;
    renderer.join();
    reader.join();
    EXPECT_GT(passesAtStop, 0);
    EXPECT_GT(mostQueued, 0u) << "the taps delivered while the clip played";
    loader = nullptr;
    tracks.Release();
}
} // namespace
