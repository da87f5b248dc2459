/*
 * Plays generated movie files through an AVFoundationVideoPlayback into a texture on a recording
 * graphics device, and checks the picture, the clock, the status and the error log. The fixture
 * sets up the device, the texture and a fresh movie for each test, and its Frames helper stands in
 * for the app's main loop. Loading finishes asynchronously, so a test opens a URL, pumps frames,
 * and only then looks at results. Each playback is a local of its test body, so it is gone before
 * TearDown deletes the texture it targets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/Tests/TestMovieSupport.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Modules/Video/BaseVideoTexture.h"
#include "PlatformDependent/rUderaVazuda/Video/AVFoundationVideoPlayback.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// The texture a clip plays into; its own update does nothing.
class ClipTexture : public BaseVideoTexture
{
    VELTO_DECLARE_OBJECT_CLASS(ClipTexture, BaseVideoTexture)

public:
    ClipTexture(MemLabelId label, ObjectCreationMode mode) : BaseVideoTexture(label, mode) {}
    void Update() override {}
};
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(ClipTexture, 900931, "")

namespace
{
void EnsureClipTextureClass()
{
    // The static initializer runs the registration once per process, however many tests call this.
    // Classes are registered base first, and all of them before InitializeTypeRegistry.
    static const bool registered = []
    {
        EnsureAudioClassesForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(BaseVideoTexture, "Audio");
        VELTO_ENSURE_CLASS_FOR_TESTS(ClipTexture, "Tests");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
    // Unlike the registration above, these run again for every test.
    Texture::InitializeClass();
    BaseVideoTexture::InitializeClass();
}

class VideoPlaybackTest : public ios::test::PlatformTest
{
protected:
    void SetUp() override
    {
        ios::test::PlatformTest::SetUp();
        SetCurrentThreadAsMainThread();
        EnsureClipTextureClass();
        SetGfxDevice(&m_Device);
        // Created after the device is set and before the assertion below: a failed ASSERT here
        // skips the test body but still runs TearDown, which deletes this texture.
        m_Texture = CreateObjectFromCode<ClipTexture>();
        m_Movie = m_Home.Path() + "/movie.mp4";
        ASSERT_TRUE(test_movie::WriteMovie(m_Movie, 64, 36, 20, 10));
    }
    void TearDown() override
    {
        // The texture goes while the device is still current, and the device pointer is cleared
        // before m_Device itself is destroyed with the fixture.
        Object::DeleteInstance(m_Texture);
        SetGfxDevice(nullptr);
        ios::AVURLAsset::WaitForLoads();
        ios::test::PlatformTest::TearDown();
    }

    // One round waits for pending loads, gives the main run loop a single pass with a zero
    // timeout, then updates the playback, so results of a load are delivered before Update looks
    // for them.
    void Frames(AVFoundationVideoPlayback& playback, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            ios::AVURLAsset::WaitForLoads();
            ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, 0.0);
            playback.Update();
        }
    }

    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    ClipTexture* m_Texture = nullptr;
    std::string m_Movie;
};

TEST_F(VideoPlaybackTest, APlayingClipsPicturesReachTheTextureOncePerNewPicture)
{
    AVFoundationVideoPlayback playback;
    playback.SetTargetTexture(m_Texture);
    ASSERT_TRUE(playback.OpenURL(m_Movie.c_str()));
    playback.GetLoader().Play();
    Frames(playback, 10);
    ASSERT_TRUE(playback.GetLoader().IsReady());
    EXPECT_EQ(playback.GetReadyCount(), 1);
    EXPECT_EQ(playback.GetStatus(), 0);
    EXPECT_EQ(m_Texture->GetDataWidth(), 64);
    EXPECT_EQ(m_Texture->GetDataHeight(), 36);

    // The clock stands still between these frames: no new picture.
    playback.Update();
    EXPECT_FALSE(m_Texture->DidUpdateThisFrame());
    // 5/10 is 0.5 s, the time checked below.
    playback.GetLoader().SeekTo(ios::CMTimeMake(5, 10));
    Frames(playback, 2);
    playback.Update();
    const ios::CMTime now = playback.GetLoader().GetCurrentTime();
    EXPECT_NEAR(ios::CMTimeGetSeconds(now), 0.5, 0.05);
    // The picture at 0.5 s is grey level 80: blue, green and red alike,
    // opaque, in the buffer's ARGB order.
    const uint8_t* pixel = reinterpret_cast<const uint8_t*>(m_Texture->GetImageBuffer()) + (18 * 64 + 32) * 4;
    EXPECT_EQ(pixel[0], 255);
    // Expands video-range luma (16 to 235) to 0 to 255: (80 - 16) * 255 / 219 is 74 in integer
    // arithmetic. The margin of 12 absorbs lossy coding, so 62 to 86 passes.
    EXPECT_NEAR(pixel[1], (80 - 16) * 255 / 219, 12);
    EXPECT_NEAR(pixel[3], (80 - 16) * 255 / 219, 12);
}

TEST_F(VideoPlaybackTest, ALoadFailureIsLoggedKeptAndTurnsTheStatus)
{
    LogCapture log;
    AVFoundationVideoPlayback playback;
    playback.SetTargetTexture(m_Texture);
    const std::string missing = m_Home.Path() + "/none.mp4";
    // Opening a missing file still succeeds; the failure only shows up in later updates.
    ASSERT_TRUE(playback.OpenURL(missing.c_str()));
    // Four reopens for the tracks, then the failure.
    Frames(playback, 12);
    EXPECT_EQ(playback.GetStatus(), 2);
    EXPECT_EQ(playback.GetLastError().c_str(), "Player failed to load \"file://" + missing + "\"");
    // Comparing with a one-element list also proves that the error is logged once, not again on
    // each later frame.
    EXPECT_EQ(log.Messages(kLogTypeError), std::vector<std::string>{playback.GetLastError().c_str()});
    EXPECT_FALSE(m_Texture->DidUpdateThisFrame());
}
} // namespace
