/*
 * Checks movie loading, reading and playing against a small movie that SetUp writes to a fresh
 * temporary folder for each test. The movie is 64 by 36 with ten pictures, a tenth of a second
 * apart, so it lasts one second; the expected counts, times and tolerances follow from that. Asset
 * values load on a thread of their own, so tests that ask for them call WaitForLoads before
 * looking at the results. The player tests turn the main run loop by hand, since the item's status
 * and end are reported from its passes.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Host/iOS/AVFoundation.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/Tests/TestMovieSupport.h"

namespace
{
class AVFoundationTests : public ios::test::PlatformTest
{
protected:
    void SetUp() override
    {
        ios::test::PlatformTest::SetUp();
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/velto-av-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        m_Movie = m_Folder + "/movie.mp4";
        ASSERT_TRUE(test_movie::WriteMovie(m_Movie, 64, 36, 10, 10));
    }
    void TearDown() override
    {
        std::system(("rm -rf '" + m_Folder + "'").c_str());
        ios::test::PlatformTest::TearDown();
    }

    // A parse failure is reported with EXPECT because the ASSERT macros work only in functions
    // returning void.
    ios::Ref<ios::AVURLAsset> Asset(const std::string& text)
    {
        ios::URL url;
        EXPECT_TRUE(ios::URL::Parse(text, url)) << text;
        return ios::Ref<ios::AVURLAsset>(new ios::AVURLAsset(url));
    }

    std::string m_Folder;
    std::string m_Movie;
};

TEST_F(AVFoundationTests, AssetLoadsOnItsOwnThreadWithSizeDurationAndPlayability)
{
    ios::Ref<ios::AVURLAsset> asset = Asset("file://" + m_Movie);
    EXPECT_TRUE(asset->IsFileURL());
    // Asking for a status does not start a load; the key stays unknown until one is requested.
    EXPECT_EQ(asset->StatusOfValue("tracks", nullptr), ios::AVURLAsset::kKeyUnknown);
    std::string thread;
    asset->LoadValuesAsynchronously({"tracks", "playable"}, [&thread]() {
        // Linux thread names hold at most 15 characters and a null; "AVAssetLoading" has 14 and
        // comes back whole.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        thread = name;
    });
    // The block writes the local string from the loading thread, so it must have finished before
    // the string is read.
    ios::AVURLAsset::WaitForLoads();
    EXPECT_EQ(thread, "AVAssetLoading");
    EXPECT_EQ(asset->StatusOfValue("playable", nullptr), ios::AVURLAsset::kKeyLoaded);
    EXPECT_TRUE(asset->IsPlayable());
    EXPECT_TRUE(asset->HasVideoTrack());
    EXPECT_EQ(asset->NaturalWidth(), 64);
    EXPECT_EQ(asset->NaturalHeight(), 36);
    EXPECT_NEAR(asset->DurationSeconds(), 1.0, 0.05);
    EXPECT_EQ(asset->AudioTrackCount(), 0);
}

TEST_F(AVFoundationTests, MissingMovieFailsItsKeys)
{
    ios::Ref<ios::AVURLAsset> asset = Asset("file://" + m_Folder + "/none.mp4");
    asset->LoadValuesAsynchronously({"tracks", "playable"}, nullptr);
    ios::AVURLAsset::WaitForLoads();
    std::string error;
    EXPECT_EQ(asset->StatusOfValue("tracks", &error), ios::AVURLAsset::kKeyFailed);
    EXPECT_NE(error.find("could not be opened"), std::string::npos) << error;
    EXPECT_FALSE(asset->IsPlayable());
    std::string readerError;
    // A reader cannot be made from an asset that failed to open: the result is null and the reason
    // is in the error text.
    EXPECT_EQ(ios::AVAssetReader::Create(asset.Get(), &readerError).Get(), nullptr);
    EXPECT_FALSE(readerError.empty());
}

TEST_F(AVFoundationTests, ReaderGivesEveryPictureInOrderAsBGRAThenCompletes)
{
    ios::Ref<ios::AVURLAsset> asset = Asset("file://" + m_Movie);
    ios::Ref<ios::AVAssetReader> reader = ios::AVAssetReader::Create(asset.Get(), nullptr);
    ASSERT_NE(reader.Get(), nullptr);
    ASSERT_TRUE(reader->CanAddVideoOutput());
    ASSERT_TRUE(reader->StartReading());
    // The numbers are those of AVAssetReaderStatus: 1 reading, 2 completed, 4 cancelled.
    EXPECT_EQ(reader->Status(), 1);
    std::vector<double> times;
    while (ios::Ref<ios::SampleBuffer> sample = reader->CopyNextSampleBuffer())
    {
        ios::PixelBuffer* image = sample->ImageBuffer();
        ASSERT_EQ(image->PixelFormat(), ios::kPixelFormat32BGRA);
        ASSERT_EQ(image->Width(), 64);
        ASSERT_EQ(image->Height(), 36);
        // Grey rises by 16 levels a picture (within the codec's loss).
        int expected = 16 * static_cast<int>(times.size());
        // The blue byte of the pixel at row 18, column 32, the middle of the picture. Rows are
        // stepped by BytesPerRow, which may be larger than 4 times the width.
        int blue = image->Bytes()[image->BytesPerRow() * 18 + 4 * 32];
        // The size of times is this picture's index, as its own time is added afterwards. The
        // formula stretches video-range luma (16 to 235) to 0 to 255: picture 3 has 48, so (48 -
        // 16) * 255 / 219 = 37. Picture 0 would come out negative, hence the max.
        EXPECT_NEAR(blue, std::max(0, (expected - 16) * 255 / 219), 12) << times.size();
        times.push_back(sample->PresentationTime());
    }
    EXPECT_EQ(reader->Status(), 2);
    ASSERT_EQ(times.size(), 10u);
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], 0.1 * static_cast<double>(i), 1e-6);
    // Asking again after the end gives null once more.
    EXPECT_EQ(reader->CopyNextSampleBuffer().Get(), nullptr);
}

TEST_F(AVFoundationTests, ReaderTimeRangeStopsAtItsEndAndCancelStops)
{
    ios::Ref<ios::AVURLAsset> asset = Asset("file://" + m_Movie);
    ios::Ref<ios::AVAssetReader> reader = ios::AVAssetReader::Create(asset.Get(), nullptr);
    ASSERT_NE(reader.Get(), nullptr);
    // The pictures at 0.0, 0.1, 0.2 and 0.3 lie in this range, the one at 0.4 does not, which
    // makes 4.
    reader->SetTimeRange(0.0, 0.35);
    ASSERT_TRUE(reader->StartReading());
    int count = 0;
    while (reader->CopyNextSampleBuffer().Get() != nullptr)
        ++count;
    EXPECT_EQ(count, 4);

    ios::Ref<ios::AVAssetReader> cancelled = ios::AVAssetReader::Create(asset.Get(), nullptr);
    ASSERT_TRUE(cancelled->StartReading());
    // Only one of ten pictures is taken before the cancel, so the null below comes from cancelling
    // and not from the movie's end.
    ASSERT_NE(cancelled->CopyNextSampleBuffer().Get(), nullptr);
    cancelled->CancelReading();
    EXPECT_EQ(cancelled->Status(), 4);
    EXPECT_EQ(cancelled->CopyNextSampleBuffer().Get(), nullptr);
}
TEST_F(AVFoundationTests, PlayerTurnsTheItemReadyRunsOnTheClockAndEndsOnce)
{
    ios::Ref<ios::AVURLAsset> asset = Asset("file://" + m_Movie);
    asset->LoadValuesAsynchronously({"tracks", "playable"}, nullptr);
    ios::AVURLAsset::WaitForLoads();
    ios::Ref<ios::AVPlayerItem> item(new ios::AVPlayerItem(asset.Get()));
    std::vector<int> statuses;
    int ends = 0;
    item->statusObserver = [&statuses](int status) { statuses.push_back(status); };
    item->didPlayToEndObserver = [&ends]() { ++ends; };
    ios::Ref<ios::AVPlayer> player(new ios::AVPlayer(item.Get()));
    player->Play();
    ios::RunLoop& loop = ios::RunLoop::Main();
    loop.RunOnce(ios::kDefaultRunLoopMode, 0.0);
    // A single pass delivers the change to ready (1), and the observer hears of it once.
    EXPECT_EQ(statuses, std::vector<int>{1});
    double start = ios::Clock::Main().Now();
    while (ends == 0 && ios::Clock::Main().Now() - start < 3.0)
        loop.RunOnce(ios::kDefaultRunLoopMode, ios::kDistantFuture);
    EXPECT_EQ(ends, 1);
    // One second of movie takes about one second of the main clock. At the end the player stops by
    // itself: its rate falls to 0 and its time rests at the duration.
    EXPECT_NEAR(ios::Clock::Main().Now() - start, 1.0, 0.05);
    EXPECT_EQ(player->Rate(), 0.0f);
    EXPECT_NEAR(player->CurrentTime(), 1.0, 1e-9);
    // Played again from the start, paused half way: no end.
    player->Seek(0.0);
    player->Play();
    // start is still that of the first play, which ended at about 1.0, so running until 1.5 plays
    // about half of the movie.
    while (ios::Clock::Main().Now() - start < 1.5)
        loop.RunOnce(ios::kDefaultRunLoopMode, ios::kDistantFuture);
    player->Pause();
    double paused = player->CurrentTime();
    // Another 1.5 seconds is more than the half left to play, so a player that ignored the pause
    // would reach the end and raise the count to 2.
    while (ios::Clock::Main().Now() - start < 3.0)
        loop.RunOnce(ios::kDefaultRunLoopMode, ios::kDistantFuture);
    EXPECT_EQ(ends, 1);
    EXPECT_NEAR(player->CurrentTime(), paused, 1e-9);
}

TEST_F(AVFoundationTests, ItemOfAnUnplayableAssetFails)
{
    ios::Ref<ios::AVURLAsset> asset = Asset("file://" + m_Folder + "/none.mp4");
    asset->LoadValuesAsynchronously({"tracks", "playable"}, nullptr);
    ios::AVURLAsset::WaitForLoads();
    ios::Ref<ios::AVPlayerItem> item(new ios::AVPlayerItem(asset.Get()));
    ios::Ref<ios::AVPlayer> player(new ios::AVPlayer(item.Get()));
    ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, 0.0);
    // Status 2 is failed, as in AVPlayerItemStatus; the item passes on the asset's own error text.
    EXPECT_EQ(item->Status(), 2);
    EXPECT_NE(item->ErrorText().find("could not be opened"), std::string::npos);
}
} // namespace
