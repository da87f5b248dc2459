/*
 * Checks how the loader connects a clip's audio tracks to sample providers, scene audio sources
 * and direct output, using short clips written for each test. A test fills in the track settings,
 * opens the clip through the fixture, which runs the main run loop and the loader's queue by hand,
 * and then calls RenderAudio on the player item to make audio flow. What arrived is read from the
 * track's provider as a frame count or as left and right peaks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/Tests/TestMovieSupport.h"
#include "Modules/Audio/Providers/AudioSampleProvider.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Video/AVFoundationMediaLoader.h"
#include "PlatformDependent/rUderaVazuda/Video/Tests/ClipWithAudio.h"
#include "PlatformDependent/rUderaVazuda/Video/VideoAudioTracks.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Plays the owner's part: it holds the track list and the PlayerPriv through which the loader
// reaches it, so both must stay in place while the loader's taps can run. Settings belong in
// m_Tracks before Open, because the tracks are configured while the clip is being prepared.
class MediaLoaderAudioTest : public ios::test::PlatformTest
{
protected:
    void SetUp() override
    {
        ios::test::PlatformTest::SetUp();
        SetCurrentThreadAsMainThread();
        m_Priv.playback = &m_Tracks;
    }
    void TearDown() override
    {
        // The loader is null here when a test never opened one or has already let it go. Otherwise
        // the output stops first, so that no tap reaches a record that Release is about to clear.
        if (m_Loader.Get() != nullptr)
            m_Loader->StopOutput();
        m_Loader = nullptr;
        m_Tracks.Release();
        // Waits for asset loads still under way, so that none runs on while the platform's test
        // state is taken down.
        ios::AVURLAsset::WaitForLoads();
        ios::test::PlatformTest::TearDown();
    }

    // Opens the clip with the tracks' settings and runs until it is ready.
    void Open(const std::string& path)
    {
        m_Loader = ios::Ref<AVFoundationMediaLoader>(new AVFoundationMediaLoader(&m_Priv, false));
        m_Priv.loader = m_Loader.Get();
        ASSERT_TRUE(m_Loader->OpenWithURL(path.c_str()));
        // One pass finishes the asset loads, runs the main run loop once without waiting and then
        // the loader's queue, as each stage of the preparation can hand work to the next. The
        // limit of 40 passes ends the loop for a clip that never gets ready. The ASSERT below
        // leaves just this helper; the test body continues after it.
        for (int i = 0; i < 40 && !m_Loader->IsReady(); ++i)
        {
            ios::AVURLAsset::WaitForLoads();
            ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, 0.0);
            m_Loader->UpdateQueueFlush();
        }
        ASSERT_TRUE(m_Loader->IsReady());
    }

    std::string Clip(const std::vector<float>& amplitudes)
    {
        // The name depends on the number of tracks alone: {0.5f} and {0.25f} would both be written
        // to clip1.mp4, so one test should not need two clips with the same track count.
        const std::string path = m_Home.Path() + "/clip" + std::to_string(amplitudes.size()) + ".mp4";
        // An EXPECT, since an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(clip_with_audio::Write(path, 1.0, amplitudes));
        return path;
    }

    AudioSampleProvider* Provider(uint16_t track)
    {
        // Null when the track got no provider, as with a disabled track. The pointer is borrowed
        // from the track list and the track must exist.
        return m_Tracks.Tracks()[track].sampleProvider;
    }

    // The provider's frames from the 64-frame fade-in on: peak left, peak right.
    std::pair<float, float> Peaks(AudioSampleProvider* provider, uint32_t frames)
    {
        // Two interleaved samples make a frame, and the count passed on is in samples: 3072 frames
        // ask for 6144. The frames before 128 are consumed but not measured, so with 128 frames or
        // fewer both peaks stay 0.
        std::vector<float> samples(frames * 2);
        provider->ConsumeSampleFrames(samples.data(), samples.size());
        float left = 0.0f;
        float right = 0.0f;
        for (uint32_t i = 128; i < frames; ++i)
        {
            left = std::max(left, std::fabs(samples[2 * i]));
            right = std::max(right, std::fabs(samples[2 * i + 1]));
        }
        return {left, right};
    }

    VideoAudioTrackList m_Tracks;
    PlayerPriv m_Priv;
    ios::Ref<AVFoundationMediaLoader> m_Loader;
};

TEST_F(MediaLoaderAudioTest, AClipWithoutAudioConfiguresWithNoTracks)
{
    const std::string movie = m_Home.Path() + "/silent.mp4";
    ASSERT_TRUE(test_movie::WriteMovie(movie, 32, 16, 4, 10));
    Open(movie);
    EXPECT_EQ(m_Loader->GetAudioTrackCount(), 0);
    // Asking for a track that does not exist gives zero channels.
    EXPECT_EQ(m_Loader->GetAudioChannelCount(0), 0);
}

TEST_F(MediaLoaderAudioTest, ADivertedStereoTrackReachesItsProviderInterleavedAndThePlayerGetsSilence)
{
    m_Tracks.Resize(1);
    // This setting diverts the track: its samples go to a provider for a script to read and the
    // player is left with silence.
    m_Tracks.Tracks()[0].samplesConsumedByScript = true;
    Open(Clip({0.5f}));
    ASSERT_EQ(m_Loader->GetAudioTrackCount(), 1);
    EXPECT_EQ(m_Loader->GetAudioChannelCount(0), 2);
    EXPECT_EQ(m_Loader->GetAudioSampleRate(0), 44100u);
    // Index 5 lies past the single track and yields an empty code.
    EXPECT_EQ(m_Loader->GetAudioLanguageCode(5), "");
    ASSERT_NE(Provider(0), nullptr);
    EXPECT_TRUE(m_Tracks.Tracks()[0].configured);

    ios::AVPlayerItem* item = m_Loader->GetPlayerItem();
    // Three passes of 1024 frames must add up to the 3072 queued below, so a lost or doubled pass
    // would show.
    item->RenderAudio(1024);
    item->RenderAudio(1024);
    item->RenderAudio(1024);
    EXPECT_EQ(item->LastRenderedTapBytes(), 0) << "the player plays silence for the track";
    EXPECT_EQ(Provider(0)->GetQueuedFrames(), 3072u);
    // The clip's sound is on the left channel. Swapped or wrongly interleaved samples would lift
    // the right peak above its limit.
    const std::pair<float, float> peaks = Peaks(Provider(0), 3072);
    EXPECT_GT(peaks.first, 0.3f) << "left";
    EXPECT_LT(peaks.second, 0.05f) << "right";
}

TEST_F(MediaLoaderAudioTest, ADisabledTrackIsDisabledInTheItemAndGetsNoTap)
{
    m_Tracks.Resize(1);
    m_Tracks.Tracks()[0].samplesConsumedByScript = true;
    // Disabling wins over the wish to divert: no provider is made although samplesConsumedByScript
    // is set.
    m_Tracks.Tracks()[0].enabled = false;
    Open(Clip({0.5f}));
    EXPECT_EQ(Provider(0), nullptr);
    for (const ios::AVPlayerItem::Track& track : m_Loader->GetPlayerItem()->Tracks())
    {
        if (track.assetTrack.isAudio)
        {
            EXPECT_FALSE(track.enabled);
        }
    }
    // The mix exists but has no entry, so no tap is attached for the disabled track.
    ASSERT_NE(m_Loader->GetPlayerItem()->AudioMix().Get(), nullptr);
    EXPECT_TRUE(m_Loader->GetPlayerItem()->AudioMix()->InputParameters().empty());
}

TEST_F(MediaLoaderAudioTest, ADirectTrackStartsAtFullVolumeAndMutingItDropsTheDivertedTap)
{
    m_Tracks.Resize(2);
    // Track 0 is diverted, while track 1 keeps its default settings and plays directly.
    m_Tracks.Tracks()[0].samplesConsumedByScript = true;
    Open(Clip({0.5f, 0.25f}));
    ASSERT_EQ(m_Loader->GetAudioTrackCount(), 2);
    EXPECT_EQ(m_Loader->GetDirectAudioVolume(1), 1.0f);
    EXPECT_FALSE(m_Loader->GetDirectAudioMute(1));
    // A direct track at full volume needs no entry in the mix; the single one belongs to the
    // diverted track and carries its tap.
    ASSERT_EQ(m_Loader->GetPlayerItem()->AudioMix()->InputParameters().size(), 1u);
    EXPECT_NE(m_Loader->GetPlayerItem()->AudioMix()->InputParameters()[0]->AudioTapProcessor(), nullptr);

    m_Loader->SetDirectAudioMute(true, 1);
    EXPECT_TRUE(m_Loader->GetDirectAudioMute(1));
    // There is still one entry, but now without a tap and at volume 0: muting puts a new mix in
    // place instead of adding to the old one.
    const std::vector<ios::Ref<ios::AVAudioMixInputParameters>> inputs = m_Loader->GetPlayerItem()->AudioMix()->InputParameters();
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0]->AudioTapProcessor(), nullptr) << "the mix holds only the muted track";
    EXPECT_EQ(inputs[0]->Volume(), 0.0f);

    // Track 7 does not exist. Setting its volume has no effect, and its volume and mute state read
    // as 0 and false.
    m_Loader->SetDirectAudioVolume(0.5f, 7);
    EXPECT_EQ(m_Loader->GetDirectAudioVolume(7), 0.0f);
    EXPECT_FALSE(m_Loader->GetDirectAudioMute(7));
}

TEST_F(MediaLoaderAudioTest, AfterStopOutputTheProvidersReceiveNothing)
{
    m_Tracks.Resize(1);
    m_Tracks.Tracks()[0].samplesConsumedByScript = true;
    Open(Clip({0.5f}));
    ios::AVPlayerItem* item = m_Loader->GetPlayerItem();
    item->RenderAudio(512);
    ASSERT_EQ(Provider(0)->GetQueuedFrames(), 512u);
    // The item can still be rendered after this call, but the count must stay at the 512 frames
    // delivered before it.
    m_Loader->StopOutput();
    item->RenderAudio(512);
    item->RenderAudio(512);
    EXPECT_EQ(Provider(0)->GetQueuedFrames(), 512u);
}

TEST_F(MediaLoaderAudioTest, ADiscontinuityClearsTheQueuedSamplesInsteadOfQueuingNewOnes)
{
    m_Tracks.Resize(1);
    m_Tracks.Tracks()[0].samplesConsumedByScript = true;
    Open(Clip({0.5f}));
    ios::AVPlayerItem* item = m_Loader->GetPlayerItem();
    item->RenderAudio(2048);
    ASSERT_EQ(Provider(0)->GetQueuedFrames(), 2048u);
    // Half a second lies inside the one-second clip. The seek makes the next rendered pass a
    // discontinuity.
    m_Loader->SeekTo(ios::CMTimeMake(1, 2));
    item->RenderAudio(1024);
    EXPECT_EQ(Provider(0)->GetQueuedFrames(), 2048u) << "nothing new queued";
    // The frame count alone cannot show the clearing, as it stays at 2048. Reading the frames
    // does: they come back as zeros.
    const std::pair<float, float> peaks = Peaks(Provider(0), 2048);
    EXPECT_EQ(peaks.first, 0.0f) << "what was queued is dropped";
}

TEST_F(MediaLoaderAudioTest, AClipWithoutVideoReportsItAndNeverBecomesReady)
{
    const std::string path = m_Home.Path() + "/sound.mp4";
    ASSERT_TRUE(clip_with_audio::Write(path, 0.5, {0.5f}, false));
    std::vector<std::string> errors;
    m_Loader = ios::Ref<AVFoundationMediaLoader>(new AVFoundationMediaLoader(&m_Priv, false));
    ASSERT_TRUE(m_Loader->OpenWithURL(path.c_str()));
    // A lambda without captures converts to the plain function pointer the loader takes, so the
    // vector travels as the target pointer. It must live as long as the loader may report.
    m_Loader->SetErrorCallback([](void* target, const core::string& message) { static_cast<std::vector<std::string>*>(target)->push_back(message.c_str()); },
                               &errors);
    // A fixed number of passes, as readiness never comes. The comparison below also proves that
    // ten passes report the error just once.
    for (int i = 0; i < 10; ++i)
    {
        ios::AVURLAsset::WaitForLoads();
        ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, 0.0);
        m_Loader->UpdateQueueFlush();
    }
    EXPECT_FALSE(m_Loader->IsReady());
    EXPECT_EQ(errors, std::vector<std::string>{"No video tracks found in " + m_Loader->GetAsset()->Url().AbsoluteString()});
}

// A track routed to a scene's audio source: its provider's channel plays
// through the source.
TEST_F(MediaLoaderAudioTest, ARoutedTrackPlaysThroughTheScenesAudioSource)
{
    EnsureAudioClassesForTests();
    MemoryOutput output;
    // Declared after the output it installs, so the override is undone before that output is
    // destroyed.
    Seam<AudioOutputServices>::ScopedOverride outputSeam(&output);
    SetIsWorldPlaying(true);
    AudioManager* manager = CreateObjectFromCode<AudioManager>();
    manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    const char* const classes[] = {"Transform", "AudioSource", nullptr};
    GameObject* speaker = CreateGameObjectWithHideFlags("Speaker", false, 0, classes);
    AudioSource* source = speaker->QueryComponent<AudioSource>();
    // Set before Activate, so the source does not start by itself and what it plays comes from the
    // track.
    source->SetPlayOnAwake(false);
    speaker->Activate();

    m_Tracks.Resize(1);
    m_Tracks.Tracks()[0].routeToAudioSource = true;
    m_Tracks.Tracks()[0].targetAudioSource = source;
    // The routing settings alone make a consumer; neither an open clip nor a provider is needed
    // yet.
    EXPECT_TRUE(m_Tracks.AudioTrackHasConsumer(0));
    Open(Clip({0.5f}));
    EXPECT_TRUE(m_Tracks.Tracks()[0].configured);
    EXPECT_NE(m_Tracks.GetAudioTrackSampleProviderId(0), 0u);
    EXPECT_EQ(source->GetProviderChannels().size(), 1u);
    m_Loader->GetPlayerItem()->RenderAudio(1024);
    EXPECT_EQ(Provider(0)->GetQueuedFrames(), 1024u);

    // Taken down here instead of in TearDown, because the provider's channel plays through the
    // source: output, loader and tracks go before the speaker, and the audio manager goes last.
    m_Loader->StopOutput();
    m_Loader = nullptr;
    m_Tracks.Release();
    DestroyObjectImmediate(speaker);
    Object::DeleteInstance(manager);
    SetIsWorldPlaying(false);
}

// The track's target is an audio source asset, not a scene instance.
TEST_F(MediaLoaderAudioTest, AnAssetAudioSourceIsRefusedWithTheWarning)
{
    EnsureAudioClassesForTests();
    AudioSource* asset = CreateObjectFromCode<AudioSource>();
    // Being persistent is what makes this source count as an asset and not as an instance in the
    // scene.
    asset->SetIsPersistent(true);
    m_Tracks.Resize(1);
    m_Tracks.Tracks()[0].routeToAudioSource = true;
    m_Tracks.Tracks()[0].targetAudioSource = asset;
    LogCapture log;
    EXPECT_FALSE(m_Tracks.ConfigureAudioTrack(0, 2, 44100));
    EXPECT_EQ(log.Messages(kLogTypeWarning),
              std::vector<std::string>{"Invalid AudioSource for VideoPlayback. Use an instance of an AudioSource in the scene."});
    EXPECT_FALSE(m_Tracks.Tracks()[0].configured);
    EXPECT_EQ(m_Tracks.GetAudioTrackSampleProviderId(0), 0u);
    // With zero channels the same refused target no longer matters and the call succeeds. With two
    // channels a disabled track gives false.
    EXPECT_TRUE(m_Tracks.ConfigureAudioTrack(0, 0, 44100)) << "no channels: nothing to do";
    m_Tracks.Tracks()[0].enabled = false;
    EXPECT_FALSE(m_Tracks.ConfigureAudioTrack(0, 2, 44100));
    EXPECT_FALSE(m_Tracks.IsAudioTrackEnabled(3));
    m_Tracks.Release();
    asset->SetIsPersistent(false);
    Object::DeleteInstance(asset);
}
} // namespace
