/*
 * Takes the loader through its whole life, from opening a URL or a region of a file over
 * readiness, rates, seeks and errors to closing, with small movies written for the tests. The
 * loader advances when a test lets it: Frame finishes the asset loads, runs the main run loop and
 * flushes the loader's queue, and helpers repeat it until the clip is ready or a seek has settled.
 * Callbacks record into one Events object whose counts and messages the tests compare. Derived
 * fixtures add a ready loader, byte-range requests or a loopback server.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Host/iOS/Clock.h"
#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/Tests/TestMovieSupport.h"
#include "PlatformDependent/rUderaVazuda/Video/AVFoundationMediaLoader.h"
#include "PlatformDependent/rUderaVazuda/Video/VideoReadBufferPool.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Shell/Tests/LoopbackServerSupport.h"

namespace
{
// Collects what the callbacks below report. Its address is handed to the loader as the target, so
// a test that wants a fresh start assigns a new value to the same object.
struct Events
{
    std::vector<std::string> errors;
    int ready = 0;
    int ends = 0;
    int seeks = 0;
};

void OnError(void* target, const core::string& message)
{
    // Copies the text, so the record does not depend on how long the loader keeps its string.
    static_cast<Events*>(target)->errors.push_back(message.c_str());
}
void OnReady(void* target)
{
    ++static_cast<Events*>(target)->ready;
}
void OnEnd(void* target)
{
    ++static_cast<Events*>(target)->ends;
}
void OnSeek(void* target)
{
    ++static_cast<Events*>(target)->seeks;
}

// Base of the fixtures here. It owns the PlayerPriv the loaders are built on and the Events they
// report to, so loaders are let go before it is.
class MediaLoaderTest : public ios::test::PlatformTest
{
protected:
    void SetUp() override
    {
        ios::test::PlatformTest::SetUp();
        SetCurrentThreadAsMainThread();
        m_Movie = m_Home.Path() + "/movie.mp4";
        // Twenty frames of 64 by 36 at ten a second: two seconds of video, the source of the sizes
        // and times expected below.
        ASSERT_TRUE(test_movie::WriteMovie(m_Movie, 64, 36, 20, 10));
    }
    void TearDown() override
    {
        ios::AVURLAsset::WaitForLoads();
        // The number of failures to come is kept by the class, not by one asset. Setting it to
        // zero keeps failures a test did not use up from reaching the next test.
        ios::AVURLAsset::FailNextKeyLoads("", 0);
        ios::test::PlatformTest::TearDown();
    }

    // There is one m_Priv, and it points to the loader made last, so a test works with one loader
    // at a time.
    ios::Ref<AVFoundationMediaLoader> MakeLoader(bool splitAlpha = false)
    {
        ios::Ref<AVFoundationMediaLoader> loader(new AVFoundationMediaLoader(&m_Priv, splitAlpha));
        m_Priv.loader = loader.Get();
        return loader;
    }

    // The seek callback is missing here because it is passed with the single SeekTo call. Tests
    // call this after the open, which is early enough for errors that come out of later frames.
    void Listen(AVFoundationMediaLoader& loader)
    {
        loader.SetErrorCallback(&OnError, &m_Events);
        loader.SetReadyCallback(&OnReady, &m_Events);
        loader.SetReachedEndCallback(&OnEnd, &m_Events);
    }

    // One frame of the owner: the platform's threads and the main run loop,
    // then the loader's queue.
    void Frame(AVFoundationMediaLoader& loader)
    {
        ios::AVURLAsset::WaitForLoads();
        ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, 0.0);
        loader.UpdateQueueFlush();
    }

    bool RunUntilReady(AVFoundationMediaLoader& loader)
    {
        // Stops at the first recorded error too, so a failing clip does not use up the 40 frames.
        // Errors are seen only if Listen was called; otherwise a failure ends at the limit.
        for (int i = 0; i < 40 && !loader.IsReady() && m_Events.errors.empty(); ++i)
            Frame(loader);
        return loader.IsReady();
    }

    // Runs frames until the rate change's seek has settled.
    void Settle(AVFoundationMediaLoader& loader)
    {
        // A fixed number of frames, so it can also be used where nothing is expected to happen.
        for (int i = 0; i < 4; ++i)
            Frame(loader);
    }

    PlayerPriv m_Priv;
    Events m_Events;
    std::string m_Movie;
};

TEST_F(MediaLoaderTest, NetworkBackslashesBecomeSlashesAndTheWarningIsLoggedEitherWay)
{
    LogCapture log;
    ios::Ref<AVFoundationMediaLoader> loader = MakeLoader();
    // The port and the clip need not answer: the URL is checked right after the open, before a
    // frame has run.
    ASSERT_TRUE(loader->OpenWithURL("http://127.0.0.1:9\\clips\\a.mp4"));
    EXPECT_EQ(loader->GetAsset()->Url().AbsoluteString(), "http://127.0.0.1:9/clips/a.mp4");
    loader->Close();

    const std::string local = m_Home.Path() + "\\movie.mp4";
    // The result is not asserted, as no file of this name was written. What counts is that the
    // warning appears a second time although the path keeps its backslash.
    loader->OpenWithURL(local.c_str());
    ASSERT_EQ(log.Count(kLogTypeWarning), 2u);
    EXPECT_EQ(log.Messages(kLogTypeWarning)[0],
              "URL passed to VideoPlayer contains '\\' which is explicitly forbidden by RFC 2396. They were changed to '/'.\n"
              "http://127.0.0.1:9\\clips\\a.mp4\n");
    ASSERT_NE(loader->GetAsset(), nullptr);
    EXPECT_EQ(loader->GetAsset()->Url().path, ResolvePathThroughFileSystem(local.c_str()).c_str()) << "a local path keeps its text";
}

TEST_F(MediaLoaderTest, FileSchemesInAnyCaseOpenTheBarePathAndOtherSchemesStay)
{
    ios::Ref<AVFoundationMediaLoader> loader = MakeLoader();
    const std::string bare = ResolvePathThroughFileSystem(m_Movie.c_str()).c_str();
    // The bare path and both spellings of the file scheme must end in the same resolved path.
    for (const std::string& text : {m_Movie, "file://" + m_Movie, "FILE://" + m_Movie})
    {
        ASSERT_TRUE(loader->OpenWithURL(text.c_str())) << text;
        EXPECT_EQ(loader->GetAsset()->Url().scheme, "file");
        EXPECT_EQ(loader->GetAsset()->Url().path, bare) << text;
        loader->Close();
    }
    // Given as a URL, the loader's own scheme has no special meaning: the whole text becomes the
    // path of a file URL. The scheme is used for assets opened with OpenWithFile.
    ASSERT_TRUE(loader->OpenWithURL("veltovideo://clip"));
    EXPECT_EQ(loader->GetAsset()->Url().scheme, "file");
    EXPECT_EQ(loader->GetAsset()->Url().path, "veltovideo://clip");
    loader->Close();
    EXPECT_FALSE(loader->OpenWithURL(""));
}

TEST_F(MediaLoaderTest, OpenOnAnOpenLoaderFailsAndTheOtherFormsClose)
{
    ios::Ref<AVFoundationMediaLoader> loader = MakeLoader();
    ASSERT_TRUE(loader->OpenWithURL(m_Movie.c_str()));
    ios::AVURLAsset* asset = loader->GetAsset();
    ios::URL other;
    ASSERT_TRUE(ios::URL::Parse("file:///elsewhere.mp4", other));
    // Open with a parsed URL refuses and leaves the open clip alone, unlike the two calls below.
    EXPECT_FALSE(loader->Open(other));
    EXPECT_EQ(loader->GetAsset(), asset) << "nothing changed";
    EXPECT_TRUE(loader->IsInitialized());

    // This form also returns false, but closes the open clip first. The loader is then empty, so a
    // caller that wants to switch clips has to open again.
    EXPECT_FALSE(loader->OpenWithURL(m_Movie.c_str()));
    EXPECT_EQ(loader->GetAsset(), nullptr) << "the open clip was closed";
    EXPECT_FALSE(loader->IsInitialized());

    ASSERT_TRUE(loader->OpenWithFile(m_Movie.c_str(), 0, 0));
    // The refusal drops both the asset and the data provider. The status stays 0: a refused open
    // does not count as a load error.
    EXPECT_FALSE(loader->OpenWithFile(m_Movie.c_str(), 0, 0)) << "a provider is present";
    EXPECT_EQ(loader->GetAsset(), nullptr);
    EXPECT_FALSE(loader->HasDataProvider());
    EXPECT_EQ(loader->GetStatus(), 0);
}

TEST_F(MediaLoaderTest, FourTracksFailuresReopenAndTheFifthReportsTheLoadError)
{
    {
        // The block lets the first loader go before the second one takes over m_Priv.
        ios::Ref<AVFoundationMediaLoader> loader = MakeLoader();
        // Four failed loads are absorbed by reopening the asset. The fifth attempt succeeds, so no
        // error is reported and the status stays 0.
        ios::AVURLAsset::FailNextKeyLoads("tracks", 4);
        ASSERT_TRUE(loader->OpenWithURL(m_Movie.c_str()));
        Listen(*loader);
        EXPECT_TRUE(RunUntilReady(*loader));
        EXPECT_TRUE(m_Events.errors.empty());
        EXPECT_EQ(loader->GetStatus(), 0);
    }
    m_Events = Events();
    ios::Ref<AVFoundationMediaLoader> loader = MakeLoader();
    // One failure more uses up the attempts: the fifth is reported once, and the status turns to
    // 2.
    ios::AVURLAsset::FailNextKeyLoads("tracks", 5);
    ASSERT_TRUE(loader->OpenWithURL(m_Movie.c_str()));
    Listen(*loader);
    EXPECT_FALSE(RunUntilReady(*loader));
    EXPECT_EQ(loader->GetStatus(), 2);
    ASSERT_EQ(m_Events.errors.size(), 1u);
    EXPECT_EQ(m_Events.errors[0], "Player failed to load \"file://" + std::string(ResolvePathThroughFileSystem(m_Movie.c_str()).c_str()) + "\"");
}

TEST_F(MediaLoaderTest, TrackFactsAreZeroUntilReadyThenTheClips)
{
    ios::Ref<AVFoundationMediaLoader> loader = MakeLoader();
    // Before a clip is ready the time scale is a default of a billion units a second, not zero, so
    // it can be divided by.
    EXPECT_EQ(loader->GetTimeScale(), 1000000000);
    EXPECT_EQ(loader->GetCurrentTime().value, 0);
    ASSERT_TRUE(loader->OpenWithURL(m_Movie.c_str()));
    EXPECT_EQ(loader->GetTimeScale(), 1000000000);
    EXPECT_EQ(loader->GetWidth(), 0u);
    EXPECT_EQ(loader->GetHeight(), 0u);
    EXPECT_EQ(loader->GetDuration(), 0.0);
    EXPECT_EQ(loader->GetFrameRate(), 0.0);
    // 0 stands for no composition yet; once the clip is ready, normal speed gives 1.
    EXPECT_EQ(loader->GetCompositionRateMultiplier(), 0);
    Listen(*loader);
    ASSERT_TRUE(RunUntilReady(*loader));
    EXPECT_EQ(m_Events.ready, 1);
    EXPECT_EQ(loader->GetWidth(), 64u);
    EXPECT_EQ(loader->GetHeight(), 36u);
    EXPECT_NEAR(loader->GetDuration(), 2.0, 0.05);
    EXPECT_NEAR(loader->GetFrameRate(), 10.0, 1e-6);
    EXPECT_EQ(loader->GetPixelFormat(), 0);
    EXPECT_EQ(loader->GetCompositionRateMultiplier(), 1);
    // The same value as the lower limit in the chunk size test below; this small movie needs no
    // more.
    EXPECT_EQ(loader->GetReadChunkSize(), 131072u);
    // At multiplier 1 the composition is neither compressed nor stretched, so it lasts as long as
    // the asset.
    EXPECT_NEAR(loader->GetComposition()->DurationSeconds(), loader->GetAsset()->DurationSeconds(), 1e-9);
    EXPECT_FALSE(loader->IsPlaying());
}

TEST_F(MediaLoaderTest, SplitAlphaHalvesTheWidthAndReportsAlpha)
{
    const std::string wide = m_Home.Path() + "/wide.mp4";
    ASSERT_TRUE(test_movie::WriteMovie(wide, 1920, 1080, 2, 10));
    ios::Ref<AVFoundationMediaLoader> loader = MakeLoader(true);
    ASSERT_TRUE(loader->OpenWithURL(wide.c_str()));
    ASSERT_TRUE(RunUntilReady(*loader));
    // The file is 1920 wide, but half of that is the alpha picture. The height is not divided, and
    // the pixel format changes from the 0 of a plain clip to 1.
    EXPECT_EQ(loader->GetWidth(), 960u);
    EXPECT_EQ(loader->GetHeight(), 1080u);
    EXPECT_EQ(loader->GetPixelFormat(), 1);
}

TEST(MediaLoaderChunkSize, TheBitsOfOneFrameRoundToAPowerOfTwoWithinTheLimits)
{
    struct Case
    {
        double dataRate;
        double frameRate;
        uint64_t chunk;
    };
    // The data rate divided by the frame rate is rounded to the nearest power of two, then
    // limited. 8,000,000 / 25 = 320,000 lies nearer to 262,144 than to 524,288. 2,000,000,000 / 10
    // = 200,000,000 is cut to 16,777,216. A frame rate of 0 must not be divided by and gives the
    // lower limit.
    const Case kCases[] = {
        {8000000.0, 25.0, 262144},          // 320,000 bits a frame
        {1000000.0, 30.0, 131072},          // 33,333: the lower limit
        {2000000000.0, 10.0, 16777216},     // the upper limit
        {8000000.0, 0.0, 131072},           // no frame rate
        {3 * 262144.0 * 10.0, 10.0, 1048576}, // 786,432 lies midway: the upper one
    };
    for (const Case& c : kCases)
        EXPECT_EQ(VideoReadChunkSizeFor(c.dataRate, c.frameRate), c.chunk) << c.dataRate << " at " << c.frameRate;
}

TEST(MediaLoaderTime, DivideTimeKeepsValidityAndInfinities)
{
    // Dividing multiplies the timescale and keeps the value, so nothing is rounded: 3/2 divided by
    // 2 is 3/4.
    const ios::CMTime half = DivideTime(ios::CMTimeMake(3, 2), 2);
    EXPECT_EQ(half.value, 3);
    EXPECT_EQ(half.timescale, 4);
    // Four times the timescale would be 4,000,000,000, more than a signed 32-bit number holds. The
    // value is scaled instead: 4000 / 4 = 1000 at the old timescale.
    const ios::CMTime fine = DivideTime(ios::CMTimeMake(4000, 1000000000), 4);
    EXPECT_EQ(fine.value, 1000) << "a timescale past 32 bits: by the reciprocal";
    EXPECT_EQ(fine.timescale, 1000000000);
    // Division by zero follows the sign of the value: 5 gives positive and -5 negative infinity,
    // while 0 by 0 is invalid. A time that was invalid before stays so.
    EXPECT_NE(DivideTime(ios::CMTimeMake(5, 1), 0).flags & ios::kCMTimeFlagsPositiveInfinity, 0u);
    EXPECT_NE(DivideTime(ios::CMTimeMake(-5, 1), 0).flags & ios::kCMTimeFlagsNegativeInfinity, 0u);
    EXPECT_FALSE(ios::CMTimeIsValid(DivideTime(ios::CMTimeMake(0, 1), 0)));
    EXPECT_FALSE(ios::CMTimeIsValid(DivideTime(ios::CMTimeInvalid(), 2)));
}

TEST_F(MediaLoaderTest, PlayAskedBeforeReadinessStartsOnceTheOutputIsConfigured)
{
    ios::Ref<AVFoundationMediaLoader> loader = MakeLoader();
    ASSERT_TRUE(loader->OpenWithURL(m_Movie.c_str()));
    // No player exists yet, so the request is remembered. IsPlaying already answers true, and the
    // player starts at rate 1 when the clip becomes ready.
    loader->Play();
    EXPECT_TRUE(loader->IsPlaying()) << "requested";
    EXPECT_EQ(loader->GetPlayer(), nullptr);
    ASSERT_TRUE(RunUntilReady(*loader));
    EXPECT_TRUE(loader->IsPlaying());
    EXPECT_EQ(loader->GetPlayer()->Rate(), 1.0f);
}

TEST_F(MediaLoaderTest, FramesReadInOrderCarryTheClipsGreys)
{
    ios::Ref<AVFoundationMediaLoader> loader = MakeLoader();
    ASSERT_TRUE(loader->OpenWithURL(m_Movie.c_str()));
    ASSERT_TRUE(RunUntilReady(*loader));
    std::vector<int> blues;
    for (int frame = 0; frame < 6; ++frame)
    {
        ios::Ref<ios::PixelBuffer> buffer = loader->CopyPixelBufferForItemTime(ios::CMTimeMake(frame, 10));
        ASSERT_NE(buffer.Get(), nullptr) << frame;
        EXPECT_EQ(buffer->PixelFormat(), ios::kPixelFormat32BGRA);
        EXPECT_EQ(buffer->Width(), 64);
        // Row 18 and column 32 are the middle of the picture. The first byte of a BGRA pixel is
        // blue, which in a grey picture equals the other colours.
        blues.push_back(buffer->Bytes()[buffer->BytesPerRow() * 18 + 4 * 32]);
        // A picture is handed out once. A null for the same time means nothing new, and it is what
        // keeps an owner from copying the same picture again.
        EXPECT_EQ(loader->CopyPixelBufferForItemTime(ios::CMTimeMake(frame, 10)).Get(), nullptr) << "no new picture for the same time";
    }
    // Frame i has luma 16 * i, and video luma 16 to 235 spreads over 0 to 255. Frames 0 and 1 are
    // therefore both black, and frame 5 gives (80 - 16) * 255 / 219 = 74. The tolerance of 12
    // leaves room for lossy coding.
    for (size_t i = 0; i < blues.size(); ++i)
        EXPECT_NEAR(blues[i], std::max(0, (16 * static_cast<int>(i) - 16) * 255 / 219), 12) << i;
}

TEST_F(MediaLoaderTest, ClosingTwiceReleasesOnce)
{
    ios::Ref<AVFoundationMediaLoader> loader = MakeLoader();
    ASSERT_TRUE(loader->OpenWithURL(m_Movie.c_str()));
    ASSERT_TRUE(RunUntilReady(*loader));
    // A reference of the test's own, so the item can still be asked for its outputs after the
    // loader has let go of it.
    ios::Ref<ios::AVPlayerItem> item(loader->GetPlayerItem());
    // The loader's four registrations must be gone after Close, or the notification centre would
    // go on calling a closed loader.
    EXPECT_EQ(ios::NotificationCenter::Default().ObserverCount(loader.Get()), 4u);
    loader->Close();
    EXPECT_EQ(ios::NotificationCenter::Default().ObserverCount(loader.Get()), 0u);
    EXPECT_TRUE(item->Outputs().empty());
    EXPECT_EQ(loader->GetPlayer(), nullptr);
    EXPECT_FALSE(loader->IsReady());
    // A second Close finds nothing left to release and must leave the loader usable, as the
    // reopening below shows.
    loader->Close();
    EXPECT_EQ(loader->GetAsset(), nullptr);
    EXPECT_EQ(loader->GetPlaybackRate(), 1.0f);
    ASSERT_TRUE(loader->OpenWithURL(m_Movie.c_str())) << "a closed loader opens again";
    EXPECT_TRUE(RunUntilReady(*loader));
}

TEST_F(MediaLoaderTest, ATerminatedLoaderRunsAndQueuesNothing)
{
    ios::Ref<AVFoundationMediaLoader> loader = MakeLoader();
    ASSERT_TRUE(loader->OpenWithURL(m_Movie.c_str()));
    Listen(*loader);
    // Lets the asset finish loading without flushing the queue, so the preparation is waiting
    // there when StopOutput is called. The frames that follow must not run it.
    ios::AVURLAsset::WaitForLoads();
    loader->StopOutput();
    EXPECT_TRUE(loader->IsTerminated());
    for (int i = 0; i < 5; ++i)
        Frame(*loader);
    EXPECT_EQ(loader->GetPlayer(), nullptr) << "the preparation queued before was dropped";
    EXPECT_FALSE(loader->IsReady());
}

// Playback control.

class MediaLoaderPlaybackTest : public MediaLoaderTest
{
protected:
    void SetUp() override
    {
        MediaLoaderTest::SetUp();
        m_Loader = MakeLoader();
        ASSERT_TRUE(m_Loader->OpenWithURL(m_Movie.c_str()));
        Listen(*m_Loader);
        ASSERT_TRUE(RunUntilReady(*m_Loader));
        // Taken from the asset instead of assuming two seconds, because the composition is
        // compared with it to within 1e-9.
        m_Duration = m_Loader->GetAsset()->DurationSeconds();
    }
    void TearDown() override
    {
        // The loader goes before the base class waits for the remaining loads and takes the
        // platform state down.
        m_Loader = nullptr;
        MediaLoaderTest::TearDown();
    }

    void Rate(float rate)
    {
        // A rate change takes effect through a seek, so a check made without settling could still
        // see the old player rate.
        m_Loader->SetPlaybackRate(rate);
        Settle(*m_Loader);
    }

    ios::Ref<AVFoundationMediaLoader> m_Loader;
    double m_Duration = 0.0;
};

TEST_F(MediaLoaderPlaybackTest, RatesBeyondTwoCompressTheCompositionByPowersOfTwo)
{
    m_Loader->Play();
    Settle(*m_Loader);
    EXPECT_EQ(m_Loader->GetCompositionRateMultiplier(), 1);
    EXPECT_EQ(m_Loader->GetPlayer()->Rate(), 1.0f);
    EXPECT_NEAR(m_Loader->GetComposition()->DurationSeconds(), m_Duration, 1e-9);

    // One rate change with its expected compression and player rate, which multiply to the rate
    // asked for: 2 * 1.25 = 2.5 and 4 * 0.75 = 3.
    struct Step
    {
        float rate;
        int32_t multiplier;
        float playerRate;
    };
    // The order matters, since each step starts from the multiplier left by the one before. 1.5
    // follows 2.5 and keeps its multiplier of 2, so the player runs at 0.75; going back to 1.0
    // removes the compression.
    const Step kSteps[] = {
        {8.0f, 8, 1.0f}, {1.0f, 1, 1.0f}, {2.5f, 2, 1.25f}, {1.5f, 2, 0.75f}, {1.0f, 1, 1.0f}, {3.0f, 4, 0.75f},
    };
    for (const Step& step : kSteps)
    {
        Rate(step.rate);
        EXPECT_EQ(m_Loader->GetCompositionRateMultiplier(), step.multiplier) << step.rate;
        EXPECT_FLOAT_EQ(m_Loader->GetPlayer()->Rate(), step.playerRate) << step.rate;
        // Compression shortens the timeline: at multiplier 8 a two-second clip takes a quarter of
        // a second in the composition.
        EXPECT_NEAR(m_Loader->GetComposition()->DurationSeconds(), m_Duration / step.multiplier, 1e-9) << step.rate;
        // The loader reports the rate it was asked for, not the smaller one its player runs at.
        EXPECT_EQ(m_Loader->GetPlaybackRate(), step.rate);
    }
}

TEST_F(MediaLoaderPlaybackTest, AReverseRateSeeksWithItsToleranceBeforeTheTarget)
{
    m_Loader->Play();
    Settle(*m_Loader);
    // A reverse rate is not compressed: the multiplier stays 1 and the player itself runs at -1.5.
    Rate(-1.5f);
    EXPECT_EQ(m_Loader->GetCompositionRateMultiplier(), 1);
    EXPECT_FLOAT_EQ(m_Loader->GetPlayer()->Rate(), -1.5f);
    // With a tolerance of 0.75 before and none after, the seek may land at or before the target
    // but not past it.
    EXPECT_NEAR(m_Loader->GetPlayer()->LastSeekToleranceBefore(), 0.75, 1e-6);
    EXPECT_EQ(m_Loader->GetPlayer()->LastSeekToleranceAfter(), 0.0);
}

TEST_F(MediaLoaderPlaybackTest, ARateSetWhilePausedWaitsForPlay)
{
    // While the clip is paused the rate is only remembered: neither the composition nor the player
    // changes. Play then applies both parts, compression by 4 and player rate 1.
    Rate(4.0f);
    EXPECT_EQ(m_Loader->GetCompositionRateMultiplier(), 1);
    EXPECT_EQ(m_Loader->GetPlayer()->Rate(), 0.0f);
    m_Loader->Play();
    Settle(*m_Loader);
    EXPECT_EQ(m_Loader->GetCompositionRateMultiplier(), 4);
    EXPECT_FLOAT_EQ(m_Loader->GetPlayer()->Rate(), 1.0f);
}

TEST_F(MediaLoaderPlaybackTest, ALoopingClipSeeksToZeroAtItsEndAndStillReportsTheEnd)
{
    m_Loader->SetLoop(true);
    EXPECT_TRUE(m_Loader->GetLoop());
    m_Loader->Play();
    const double start = ios::Clock::Main().Now();
    // Four seconds is twice the clip's length, which is time enough for one end and a limit if the
    // end is never reported.
    while (m_Events.ends == 0 && ios::Clock::Main().Now() - start < 4.0)
    {
        // Waiting until the distant future lets the run loop sleep until something is due, where
        // the other loops poll with a wait of zero.
        ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, ios::kDistantFuture);
        m_Loader->UpdateQueueFlush();
    }
    // Looping does not swallow the end: the owner still gets its callback, once for the pass that
    // finished.
    EXPECT_EQ(m_Events.ends, 1);
    EXPECT_TRUE(m_Loader->IsPlaying());
    EXPECT_LT(ios::CMTimeGetSeconds(m_Loader->GetCurrentTime()), 0.5) << "back at the start";
}

TEST_F(MediaLoaderTest, LoopBeforeReadinessIsNotKept)
{
    ios::Ref<AVFoundationMediaLoader> loader = MakeLoader();
    ASSERT_TRUE(loader->OpenWithURL(m_Movie.c_str()));
    // There is no player yet to hold the setting and it is not stored for later, so an owner has
    // to set the loop after the ready callback.
    loader->SetLoop(true);
    EXPECT_FALSE(loader->GetLoop());
    ASSERT_TRUE(RunUntilReady(*loader));
    EXPECT_FALSE(loader->GetLoop());
    // 1 is AVFoundation's action for pausing at the end of the item.
    EXPECT_EQ(loader->GetPlayer()->ActionAtItemEnd(), 1);
}

TEST_F(MediaLoaderPlaybackTest, StopClearsTheSeekCompletedCallback)
{
    m_Loader->SeekTo(ios::CMTimeMake(1, 2), true, &OnSeek, &m_Events, ios::CMTimeZero(), ios::CMTimeZero());
    Settle(*m_Loader);
    EXPECT_EQ(m_Events.seeks, 1);
    // Stop drops the callback left by the first seek. Neither the seek with null arguments nor the
    // short form may then call it, so the count stays at 1.
    m_Loader->Stop();
    Settle(*m_Loader);
    m_Loader->SeekTo(ios::CMTimeMake(1, 2), true, nullptr, nullptr, ios::CMTimeZero(), ios::CMTimeZero());
    m_Loader->SeekTo(ios::CMTimeMake(1, 4));
    Settle(*m_Loader);
    EXPECT_EQ(m_Events.seeks, 1);
    EXPECT_FALSE(m_Loader->IsPlaying());
}

TEST_F(MediaLoaderPlaybackTest, AStepMovesOnOneFrameAndPauses)
{
    ASSERT_TRUE(m_Loader->CanStep());
    m_Loader->SeekTo(ios::CMTimeMake(3, 10));
    // The seek has to settle first, as the step starts from the current time: 0.3 plus one frame
    // of 0.1 seconds at ten frames a second is 0.4.
    Settle(*m_Loader);
    m_Loader->StepForward();
    EXPECT_NEAR(ios::CMTimeGetSeconds(m_Loader->GetCurrentTime()), 0.4, 1e-3);
    EXPECT_EQ(m_Loader->GetPlayer()->Rate(), 0.0f);
    EXPECT_GT(m_Loader->GetTimeScale(), 0);
}

TEST_F(MediaLoaderPlaybackTest, TheItemsFailureStallAndARouteChangeAreHandled)
{
    m_Loader->Play();
    Settle(*m_Loader);
    // Created after playback has settled, so messages from preparing the clip are not counted.
    LogCapture log;
    ios::Ref<ios::Dictionary> failure(new ios::Dictionary());
    failure->Set(ios::kAVPlayerItemFailedToPlayToEndTimeErrorKey, "The disk went away");
    // Posting the notification stands in for a real failure. The observer runs within the call, so
    // the error can be read without another frame.
    ios::NotificationCenter::Default().Post(ios::kAVPlayerItemFailedToPlayToEndTimeNotification, m_Loader->GetPlayerItem(), failure);
    ASSERT_EQ(m_Events.errors.size(), 1u);
    EXPECT_EQ(m_Events.errors[0], "Player failed to play to end \"" + m_Loader->GetAsset()->Url().AbsoluteString() + "\"\nThe disk went away");

    // Settling and playing have caused seeks already, so the count is compared with this one.
    const int seeks = m_Loader->GetPlayer()->SeekCount();
    ios::NotificationCenter::Default().Post(ios::kAVPlayerItemPlaybackStalledNotification, m_Loader->GetPlayerItem());
    ASSERT_EQ(log.Count(kLogTypeWarning), 1u);
    // A result of 0 from rfind with position 0 means the message starts with this text. The time
    // that follows depends on where the clip stood, so it is not compared.
    EXPECT_EQ(log.Messages(kLogTypeWarning)[0].rfind("Video playback stalled at ", 0), 0u);
    EXPECT_NE(log.Messages(kLogTypeWarning)[0].find("s. Forcing resume.\n\nUnable to maintain real-time playback of clip."), std::string::npos);
    EXPECT_EQ(m_Loader->GetPlayer()->SeekCount(), seeks + 1) << "an exact seek to where it stalled";

    ios::Ref<ios::Dictionary> otherReason(new ios::Dictionary());
    // Reason 1 is a new device becoming available, which needs no restart. Reason 2, posted below,
    // is the old device becoming unavailable.
    otherReason->Set("AVAudioSessionRouteChangeReasonKey", 1);
    ios::NotificationCenter::Default().Post(ios::kAVAudioSessionRouteChangeNotification, nullptr, otherReason);
    EXPECT_EQ(log.Count(kLogTypeLog), 0u);
    ios::Ref<ios::Dictionary> deviceGone(new ios::Dictionary());
    deviceGone->Set("AVAudioSessionRouteChangeReasonKey", 2);
    // Route changes belong to the audio session, so no player item is passed as the sender.
    ios::NotificationCenter::Default().Post(ios::kAVAudioSessionRouteChangeNotification, nullptr, deviceGone);
    EXPECT_EQ(log.Messages(kLogTypeLog), std::vector<std::string>{"Restarting video playback after audio device change"});
    EXPECT_EQ(m_Loader->GetPlayer()->Rate(), 1.0f) << "resumed";
}

// The byte-range scheme.

class MediaLoaderByteRangeTest : public MediaLoaderTest
{
protected:
    void WriteBytes(const std::string& path, size_t count)
    {
        std::ofstream out(path, std::ios::binary);
        std::vector<char> bytes(count);
        // Makes a byte's value tell its position: byte i holds i * 7 modulo 256, a pattern that
        // repeats after 256 bytes. An answer read from a wrong offset shows up unless it is off by
        // a multiple of 256.
        for (size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<char>(i * 7);
        out.write(bytes.data(), static_cast<std::streamsize>(count));
    }

    ios::Ref<ios::AVAssetResourceLoadingRequest> Request(const char* url, bool information, int64_t offset, int64_t length)
    {
        ios::URL parsed;
        EXPECT_TRUE(ios::URL::Parse(url, parsed));
        // The request always asks for data, and for content information if the caller wants it.
        // Nothing is sent: the tests hand it to the loader themselves.
        return ios::Ref<ios::AVAssetResourceLoadingRequest>(new ios::AVAssetResourceLoadingRequest(parsed, information, true, offset, length));
    }
};

TEST_F(MediaLoaderByteRangeTest, RequestsAreAnsweredFromTheRegion)
{
    const std::string file = m_Home.Path() + "/pack.bin";
    constexpr int64_t kRegion = 10 * 1024 * 1024;
    // The file is 100 bytes longer than the region, which starts at byte 100 and so ends exactly
    // at the end of the file.
    WriteBytes(file, static_cast<size_t>(kRegion) + 100);
    ios::Ref<AVFoundationMediaLoader> loader = MakeLoader();
    ASSERT_TRUE(loader->OpenWithFile(file.c_str(), 100, kRegion));
    EXPECT_EQ(loader->GetAsset()->Url().scheme, "veltovideo");

    ios::Ref<ios::AVAssetResourceLoadingRequest> first = Request("veltovideo://pack", true, 0, 2);
    EXPECT_TRUE(loader->ShouldWaitForLoadingOfRequestedResource(first.Get()));
    EXPECT_EQ(first->ContentInformationRequest()->contentType, "public.mpeg-4");
    // The length reported is the region's, not the file's; the platform must not learn of the 100
    // bytes before it.
    EXPECT_EQ(first->ContentInformationRequest()->contentLength, kRegion);
    EXPECT_TRUE(first->ContentInformationRequest()->byteRangeAccessSupported);
    ASSERT_EQ(first->Responses().size(), 1u);
    ASSERT_EQ(first->Responses()[0]->Length(), 2u);
    // Offset 0 of the request is byte 100 of the file: 100 * 7 = 700, which is 188 modulo 256. The
    // next byte is 195.
    EXPECT_EQ(first->Responses()[0]->Bytes()[0], static_cast<uint8_t>(100 * 7));
    EXPECT_EQ(first->Responses()[0]->Bytes()[1], static_cast<uint8_t>(101 * 7));
    EXPECT_TRUE(first->IsFinished());

    // Asks for information without data. It must be finished at once, because no data step follows
    // that would do it.
    ios::Ref<ios::AVAssetResourceLoadingRequest> information(new ios::AVAssetResourceLoadingRequest(first->RequestURL(), true, false, 0, 0));
    EXPECT_TRUE(loader->ShouldWaitForLoadingOfRequestedResource(information.Get()));
    EXPECT_TRUE(information->IsFinished()) << "nothing else will come for it";

    // Offsets count from 0, so kRegion is the first one outside. False tells the platform that the
    // loader will not answer the request.
    EXPECT_FALSE(loader->ShouldWaitForLoadingOfRequestedResource(Request("veltovideo://pack", false, kRegion, 10).Get())) << "beyond the region";
    EXPECT_FALSE(loader->ShouldWaitForLoadingOfRequestedResource(Request("https://pack", false, 0, 10).Get())) << "another scheme";
}

TEST_F(MediaLoaderByteRangeTest, BeforeTheTrackFactsALargeRequestIsServedInTwoReadsOf4MiB)
{
    const std::string file = m_Home.Path() + "/pack.bin";
    // Larger than the 20 MiB asked for, so the end of the file is not what cuts the answer short.
    WriteBytes(file, 21 * 1024 * 1024);
    ios::Ref<AVFoundationMediaLoader> loader = MakeLoader();
    ASSERT_TRUE(loader->OpenWithFile(file.c_str(), 0, 0));
    // The chunk size comes from the track's data rate and frame rate; until these are known it is
    // 0 and the reads use another size.
    ASSERT_EQ(loader->GetReadChunkSize(), 0u);
    ios::Ref<ios::AVAssetResourceLoadingRequest> request = Request("veltovideo://pack", false, 0, 20 * 1024 * 1024);
    EXPECT_TRUE(loader->ShouldWaitForLoadingOfRequestedResource(request.Get()));
    ASSERT_EQ(request->Responses().size(), 2u);
    EXPECT_EQ(request->Responses()[0]->Length(), 4194304u);
    EXPECT_EQ(request->Responses()[1]->Length(), 4194304u);
    // Two reads of 4 MiB end at 8,388,608. The request counts as finished with 12 MiB still
    // unanswered, so one request is not a promise of all its bytes.
    EXPECT_EQ(request->GetDataRequest()->currentOffset, 8388608);
    EXPECT_TRUE(request->IsFinished());
}

TEST_F(MediaLoaderByteRangeTest, AClipInsideALargerFilePlaysThroughTheScheme)
{
    const std::string pack = m_Home.Path() + "/pack.bin";
    size_t movieSize = 0;
    {
        std::ifstream in(m_Movie, std::ios::binary);
        std::vector<char> movie((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream out(pack, std::ios::binary);
        // Other bytes before and after the clip make a wrong offset or a read past its end fail
        // visibly. The block closes the streams before the loader opens the file.
        out << std::string(1000, 'x');
        out.write(movie.data(), static_cast<std::streamsize>(movie.size()));
        out << std::string(500, 'y');
        movieSize = movie.size();
    }
    ios::Ref<AVFoundationMediaLoader> loader = MakeLoader();
    ASSERT_TRUE(loader->OpenWithFile(pack.c_str(), 1000, movieSize));
    Listen(*loader);
    ASSERT_TRUE(RunUntilReady(*loader)) << (m_Events.errors.empty() ? "" : m_Events.errors[0]);
    EXPECT_EQ(loader->GetWidth(), 64u);
    ios::Ref<ios::PixelBuffer> picture = loader->CopyPixelBufferForItemTime(ios::CMTimeMake(3, 10));
    ASSERT_NE(picture.Get(), nullptr);
    // Frame 3 has luma 48: (48 - 16) * 255 / 219 = 37. The right grey shows that the picture data
    // was found, not just the header.
    EXPECT_NEAR(picture->Bytes()[picture->BytesPerRow() * 18 + 4 * 32], (48 - 16) * 255 / 219, 12);
}

// The platform may let the answered data go after the engine's clean-up shut
// the process's pool down: the buffer then goes back to the pool it came
// from, which its data kept alive, and is freed there.
TEST_F(MediaLoaderByteRangeTest, DataReleasedAfterThePoolsCleanUpFreesItsBuffer)
{
    const std::string file = m_Home.Path() + "/pack.bin";
    WriteBytes(file, 300000);
    ios::Ref<AVFoundationMediaLoader> loader = MakeLoader();
    ASSERT_TRUE(loader->OpenWithFile(file.c_str(), 0, 0));
    ios::Ref<ios::AVAssetResourceLoadingRequest> request = Request("veltovideo://pack", false, 0, 200000);
    ASSERT_TRUE(loader->ShouldWaitForLoadingOfRequestedResource(request.Get()));
    // Holds the data objects on their own, so that once the request is gone these references
    // decide when the buffers are released.
    std::vector<ios::Ref<ios::Data>> kept = request->Responses();
    request = nullptr;
    // A weak pointer watches the pool without keeping it alive; a shared one would make the expiry
    // check below fail.
    const std::weak_ptr<VideoReadBufferPool> before = ShareVideoReadBufferPool();
    loader->Close();
    ios::AVURLAsset::WaitForLoads();
    ShutDownVideoReadBufferPool();
    {
        // The block ends this temporary shared reference. Left alive, it would keep the pool from
        // expiring when the data is cleared.
        const std::shared_ptr<VideoReadBufferPool> pool = before.lock();
        ASSERT_NE(pool, nullptr) << "the data holds its pool";
        EXPECT_TRUE(pool->IsShutDown());
    }
    // The buffer must stay readable after the pool was shut down, as the data still refers to it:
    // byte 1 of the pattern is 7.
    EXPECT_EQ(kept[0]->Bytes()[1], 7);
    kept.clear();
    EXPECT_TRUE(before.expired()) << "the last buffer's release let the pool go";
    EXPECT_NE(ShareVideoReadBufferPool().get(), nullptr) << "asked for again, a new pool is made";
}

// Failures after the keys have loaded.

// A movie whose only track is timed text: every key loads, but there is
// nothing the player can play.
bool WriteTextOnlyMovie(const std::string& path)
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "mp4", path.c_str()) < 0)
        return false;
    AVStream* stream = avformat_new_stream(format, nullptr);
    // Carries the first failure through the steps, so they are skipped one after the other and the
    // context is still freed at the end.
    bool written = stream != nullptr;
    if (written)
    {
        stream->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
        stream->codecpar->codec_id = AV_CODEC_ID_MOV_TEXT;
        stream->time_base = AVRational{1, 1000};
        written = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    }
    if (written)
    {
        written = avformat_write_header(format, nullptr) >= 0;
        AVPacket* packet = av_packet_alloc();
        // A timed text sample starts with its length as two big-endian bytes, here 2, followed by
        // the text.
        const uint8_t sample[] = {0, 2, 'h', 'i'};
        for (int i = 0; written && i < 3; ++i)
        {
            written = av_new_packet(packet, sizeof(sample)) >= 0;
            if (!written)
                break;
            memcpy(packet->data, sample, sizeof(sample));
            packet->stream_index = stream->index;
            packet->pts = packet->dts = i * 500;
            packet->duration = 500;
            // Takes over the packet's buffer and leaves the packet blank, so the same packet can
            // be given a new buffer in the next turn.
            written = av_interleaved_write_frame(format, packet) >= 0;
        }
        av_packet_free(&packet);
        written = av_write_trailer(format) >= 0 && written;
        // The file was opened by this function, and freeing the format context does not close it.
        avio_closep(&format->pb);
    }
    avformat_free_context(format);
    return written;
}

TEST_F(MediaLoaderTest, AnItemFailingAfterItsKeysLoadReportsTheDecodingError)
{
    const std::string textOnly = m_Home.Path() + "/captions.mp4";
    ASSERT_TRUE(WriteTextOnlyMovie(textOnly));
    LogCapture log;
    ios::Ref<AVFoundationMediaLoader> loader = MakeLoader();
    ASSERT_TRUE(loader->OpenWithURL(textOnly.c_str()));
    Listen(*loader);
    EXPECT_FALSE(RunUntilReady(*loader));
    ASSERT_NE(loader->GetAsset(), nullptr);
    // Shows where the failure lies: the asset loaded its keys, so the error comes from the player
    // item and the reopening for failed loads does not apply.
    EXPECT_EQ(loader->GetAsset()->StatusOfValue("tracks", nullptr), ios::AVURLAsset::kKeyLoaded) << "the keys loaded";
    EXPECT_EQ(log.Messages(kLogTypeWarning), std::vector<std::string>{"Video unsupported by hardware: may not play smoothly or play at all."});
    ASSERT_EQ(m_Events.errors.size(), 1u);
    EXPECT_EQ(m_Events.errors[0], "Error decoding " + loader->GetAsset()->Url().AbsoluteString() + "\nItem cannot be played");
    EXPECT_EQ(m_Events.ready, 0);
    EXPECT_FALSE(loader->IsReady());
}

// A remote clip read from a loopback server that ignores ranges.
class MediaLoaderRemoteTest : public MediaLoaderTest
{
protected:
    void SetUp() override
    {
        MediaLoaderTest::SetUp();
        std::ifstream file(m_Movie, std::ios::binary);
        m_Bytes.assign((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Answers each request with the whole movie and status 200, whatever range was asked for.
        // The handler runs with this fixture's pointer and reads m_Bytes, which is filled before
        // the server starts.
        m_Server.reset(new loopback::LoopbackServer([this](const loopback::ReceivedRequest&) {
            return loopback::Answer("200 OK", "Content-Length: " + std::to_string(m_Bytes.size()) + "\r\n", m_Bytes);
        }));
    }
    void TearDown() override
    {
        // Ends the server while the fixture its handler points to is still complete.
        m_Server.reset();
        MediaLoaderTest::TearDown();
    }

    // Moves the main clock on without running a frame, so the loader's queue is left as it is.
    void Wait(double seconds) { ios::Clock::Main().AdvanceTo(ios::Clock::Main().Now() + seconds); }

    std::string m_Bytes;
    std::unique_ptr<loopback::LoopbackServer> m_Server;
};

// The owner asks for the picture at an item time that stays put, as when a
// remote clip stops delivering: no new frame comes.
TEST_F(MediaLoaderRemoteTest, ARemoteClipWithoutNewFramesWhilePlayingIsReportedOnceUntilTheNextFrame)
{
    const std::string url = m_Server->Url("/movie.mp4");
    ios::Ref<AVFoundationMediaLoader> loader = MakeLoader();
    ASSERT_TRUE(loader->OpenWithURL(url.c_str()));
    Listen(*loader);
    ASSERT_TRUE(RunUntilReady(*loader));
    loader->Play();
    Settle(*loader);
    const std::string stalled = "Player having difficulty streaming video \"" + url + "\"";

    // 0.05 seconds lies in the first frame, which lasts until 0.1. Getting a picture starts the
    // five-second count; asking for the same time again yields none.
    ASSERT_NE(loader->CopyPixelBufferForItemTime(ios::CMTimeMake(5, 100)).Get(), nullptr);
    Wait(4.9);
    EXPECT_EQ(loader->CopyPixelBufferForItemTime(ios::CMTimeMake(5, 100)).Get(), nullptr);
    EXPECT_TRUE(m_Events.errors.empty()) << "within five seconds of the last frame";
    // 4.9 + 0.2 = 5.1 seconds, just past the limit. The check is made when a picture is asked for,
    // so the error is there without a frame being run.
    Wait(0.2);
    EXPECT_EQ(loader->CopyPixelBufferForItemTime(ios::CMTimeMake(5, 100)).Get(), nullptr);
    EXPECT_EQ(m_Events.errors, std::vector<std::string>{stalled});
    Wait(10.0);
    EXPECT_EQ(loader->CopyPixelBufferForItemTime(ios::CMTimeMake(5, 100)).Get(), nullptr);
    EXPECT_EQ(m_Events.errors.size(), 1u) << "reported once";

    // 0.15 seconds lies in the second frame. The new picture restarts the count and allows the
    // next report.
    ASSERT_NE(loader->CopyPixelBufferForItemTime(ios::CMTimeMake(15, 100)).Get(), nullptr) << "the next frame";
    Wait(5.1);
    EXPECT_EQ(loader->CopyPixelBufferForItemTime(ios::CMTimeMake(15, 100)).Get(), nullptr);
    EXPECT_EQ(m_Events.errors, (std::vector<std::string>{stalled, stalled})) << "reported again after a frame came";

    // The same wait without a new picture is normal for a paused clip, so it must not be reported.
    loader->Pause();
    m_Events.errors.clear();
    Wait(10.0);
    EXPECT_EQ(loader->CopyPixelBufferForItemTime(ios::CMTimeMake(15, 100)).Get(), nullptr);
    EXPECT_TRUE(m_Events.errors.empty()) << "a paused clip is not stalled";
}

TEST_F(MediaLoaderPlaybackTest, ALocalClipWithoutNewFramesIsNotReportedAsStreaming)
{
    m_Loader->Play();
    Settle(*m_Loader);
    ASSERT_NE(m_Loader->CopyPixelBufferForItemTime(ios::CMTimeMake(5, 100)).Get(), nullptr);
    // Twice the limit that makes a playing remote clip report. For a clip opened from a file the
    // missing picture is no streaming problem, and no error may come.
    ios::Clock::Main().AdvanceTo(ios::Clock::Main().Now() + 10.0);
    EXPECT_EQ(m_Loader->CopyPixelBufferForItemTime(ios::CMTimeMake(5, 100)).Get(), nullptr);
    EXPECT_TRUE(m_Events.errors.empty());
}
} // namespace
