/*
 * Checks the screen manager's base logic through a recording subclass, and its process-wide parts
 * through Create and Destroy. Most tests build a TestScreen on the stack, which leaves the global
 * manager alone, then compare what reached the platform hooks with the state the getters report.
 * The tests at the end work on the global manager with services they install themselves. Each of
 * those must finish with Destroy, because the pointer outlives a test and Create keeps a manager
 * it finds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"

namespace
{
// A screen of a set size that writes down what the base hands its platform.
class TestScreen final : public ScreenManager
{
public:
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    bool CanChangeResolution() override { return canChange; }
    // Records the values after the base has filled the gaps, so a test sees exactly what a
    // platform would be given.
    bool SetResolutionImmediate(int w, int h, int mode, int rate) override
    {
        applied.push_back({w, h, mode, rate});
        return true;
    }
    bool IsCursorLockForbidden() override { return lockForbidden; }
    void ApplyCursorLock(int mode) override { locks.push_back(mode); }
    // Being inside is always allowed; being outside is allowed only while allowHidden is true,
    // which lets a test refuse just one of the two states.
    bool AllowsCursorState(bool state) override { return state || allowHidden; }
    void ApplyCursorVisibility(bool visible) override { visibility.push_back(visible); }
    // Writes the protected field directly, as the base offers a getter for the mode but no setter.
    void SetFullScreenMode(int mode) { m_FullScreenMode = mode; }
    uint8_t FirstStateByte() const { return m_StateBytes[0]; }

    struct Applied
    {
        int width, height, mode, rate;
        // Lets a whole recorded call be compared in one expectation.
        bool operator==(const Applied&) const = default;
    };
    int width = 800;
    int height = 600;
    bool canChange = true;
    bool lockForbidden = false;
    bool allowHidden = true;
    std::vector<Applied> applied;
    std::vector<int> locks;
    std::vector<bool> visibility;
};

bool FixedDisplaySize(int* width, int* height)
{
    *width = 1334;
    *height = 750;
    return true;
}
} // namespace

TEST(ScreenManager, ApplyingRequestsFillsMissingValuesAndClearsThem)
{
    TestScreen screen;
    EXPECT_FALSE(screen.ApplyRequestedResolution()); // nothing requested

    // One value other than -1 is enough to count as a request. The size comes from the screen's
    // 800 x 600, and the mode stays -1 because that is the current mode's default.
    screen.RequestResolution(-1, -1, -1, 60);
    ASSERT_TRUE(screen.ApplyRequestedResolution());
    ASSERT_EQ(screen.applied.size(), 1u);
    EXPECT_EQ(screen.applied[0], (TestScreen::Applied{800, 600, -1, 60}));
    EXPECT_EQ(screen.GetRequestedWidth(), -1);
    EXPECT_EQ(screen.GetRequestedHeight(), -1);
    EXPECT_EQ(screen.GetRequestedFullScreenMode(), -1);
    EXPECT_EQ(screen.GetRequestedRefreshRate(), -1);
    EXPECT_FALSE(screen.ApplyRequestedResolution());

    // The missing refresh rate arrives as 0, not as the 60 of the request before, which shows that
    // nothing carries over.
    screen.RequestResolution(640, -1, 1, -1);
    ASSERT_TRUE(screen.ApplyRequestedResolution());
    EXPECT_EQ(screen.applied[1], (TestScreen::Applied{640, 600, 1, 0}));

    // The refusal must come before the clearing, or the 320 x 240 request would be lost.
    screen.canChange = false;
    screen.RequestResolution(320, 240, 0, 30);
    EXPECT_FALSE(screen.ApplyRequestedResolution());
    EXPECT_EQ(screen.GetRequestedWidth(), 320); // kept for when it can change
}

TEST(ScreenManager, ReapplyRequestsThePendingOrCurrentValues)
{
    TestScreen screen;
    screen.SetFullScreenMode(2);
    // Only the height is pending, so 480 wins over the current 600, while the width and the mode
    // come from the screen. The refresh rate has no current value to read and becomes 0.
    screen.RequestResolution(-1, 480, -1, -1);
    screen.ReapplyResolution();
    EXPECT_EQ(screen.GetRequestedWidth(), 800);
    EXPECT_EQ(screen.GetRequestedHeight(), 480);
    EXPECT_EQ(screen.GetRequestedFullScreenMode(), 2);
    EXPECT_EQ(screen.GetRequestedRefreshRate(), 0);
}

TEST(ScreenManager, IsFullScreenOverTheModes)
{
    // Covers both ends of the accepted range, -1 and 2, and their neighbours -2 and 3.
    const struct
    {
        int mode;
        bool fullScreen;
    } cases[] = {{-2, false}, {-1, true}, {0, true}, {1, true}, {2, true}, {3, false}, {4, false}};
    for (const auto& c : cases)
    {
        TestScreen screen;
        screen.SetFullScreenMode(c.mode);
        EXPECT_EQ(screen.IsFullScreen(), c.fullScreen) << c.mode;
    }
}

TEST(ScreenManager, SuppressedLockAppliesZeroAndReturnsWhenTheBitClears)
{
    TestScreen screen;
    // Suppressing before the request means that the lock is remembered but never applied: the
    // effective mode stays 0, equal to the applied one, so the hook is not called.
    screen.SetCursorLockSuppressed(false, 2);
    screen.SetRequestedCursorLock(1);
    EXPECT_EQ(screen.GetAppliedCursorLock(), 0);
    EXPECT_TRUE(screen.locks.empty()); // already 0: nothing handed on

    // Two reasons overlap here. The flags go from 2 to 18, then to 16 and finally to 0, and only
    // that last step brings the requested lock 1 back.
    screen.SetCursorLockSuppressed(false, 16);
    screen.SetCursorLockSuppressed(true, 2);
    EXPECT_EQ(screen.GetAppliedCursorLock(), 0); // bit 16 still set
    screen.SetCursorLockSuppressed(true, 16);
    EXPECT_EQ(screen.GetAppliedCursorLock(), 1);
    EXPECT_EQ(screen.locks, (std::vector<int>{1}));

    // The request is still 1, but the effective mode falls to 0, and this change does reach the
    // hook.
    screen.SetCursorLockSuppressed(false, 2);
    EXPECT_EQ(screen.locks, (std::vector<int>{1, 0}));
}

TEST(ScreenManager, ForbiddenLockKeepsAnUnsuppressedRequestAsApplied)
{
    TestScreen screen;
    // Applied while locking is still permitted, so that there is a mode other than 0 to hold on to
    // afterwards.
    screen.SetRequestedCursorLock(2);
    ASSERT_EQ(screen.GetAppliedCursorLock(), 2);
    screen.lockForbidden = true;
    screen.SetRequestedCursorLock(1);
    EXPECT_EQ(screen.GetAppliedCursorLock(), 2); // unchanged while forbidden
    // Suppression takes the lock away even while locking is forbidden, so the hook receives 2 and
    // then 0, and never the refused 1.
    screen.SetCursorLockSuppressed(false, 2);
    EXPECT_EQ(screen.GetAppliedCursorLock(), 0);
    EXPECT_EQ(screen.locks, (std::vector<int>{2, 0}));
}

TEST(ScreenManager, CursorInsideWindowShowsTheCursorUnlessLocked)
{
    TestScreen screen;
    // The three calls give one visibility each: inside and unlocked shows the cursor, outside with
    // that state refused hides it, and inside with lock 1 requested hides it too.
    screen.SetCursorInsideWindow(true);
    EXPECT_TRUE(screen.GetCursorInsideWindow());
    screen.allowHidden = false;
    // The flag turns false although the state is refused, since the refusal affects only the
    // visibility.
    screen.SetCursorInsideWindow(false);
    EXPECT_FALSE(screen.GetCursorInsideWindow());
    screen.SetRequestedCursorLock(1);
    screen.SetCursorInsideWindow(true);
    EXPECT_EQ(screen.visibility, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(screen.FirstStateByte(), 1);
}

TEST(ScreenManager, DefaultsOfTheBase)
{
    TestScreen screen;
    EXPECT_EQ(screen.GetSafeArea(), Rectf(0, 0, 800, 600));
    const ScreenResolution current = screen.GetCurrentResolution();
    EXPECT_EQ(current.width, 800);
    EXPECT_EQ(current.height, 600);
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
    EXPECT_EQ(screen.GetScreenOrientation(), kPortrait);
    EXPECT_EQ(screen.GetDisplaySize(0).width, 800);
    EXPECT_EQ(screen.GetDisplaySize(1).width, 0);
    // Starts with three entries, so an empty result proves that the base clears the list instead
    // of leaving it alone.
    std::vector<ScreenResolution> modes(3);
    screen.GetResolutions(modes);
    EXPECT_TRUE(modes.empty());
}

TEST(ScreenManager, DefaultOrientationTable)
{
    // The last three settings match no case, so the request keeps its initial 0. Settings 2 and 3
    // become 4 and 3, which would catch the two landscape sides being swapped.
    const struct
    {
        int setting;
        int requested;
    } cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}, {4, 0}, {-1, 0}, {7, 0}};
    for (const auto& c : cases)
    {
        TestScreen screen;
        screen.ApplyDefaultOrientation(c.setting);
        EXPECT_EQ(screen.GetRequestedOrientation(), c.requested) << c.setting;
    }
}

TEST(ScreenManager, AllowedOrientationBits)
{
    TestScreen screen;
    // The bits go from 4 to 5 and back to 4: clearing portrait must not disturb landscape left,
    // and null settings must not clear anything.
    screen.SetAllowedOrientation(kAllowLandscapeLeft, true);
    screen.SetAllowedOrientation(kAllowPortrait, true);
    screen.SetAllowedOrientation(kAllowPortrait, false);
    EXPECT_EQ(screen.GetAllowedOrientations(), kAllowLandscapeLeft);
    screen.ApplyOrientationSettings(nullptr);
    EXPECT_EQ(screen.GetAllowedOrientations(), kAllowLandscapeLeft);
}

// GoogleTest wants one fixture class for all tests of a suite, so the test that needs the texture
// fixture cannot join the plain ScreenManager suite.
class ScreenManagerTextureTest : public TextureTest
{
};

TEST_F(ScreenManagerTextureTest, BlitTextureIsMadeOnceHidden)
{
    // Kept outside the block because the texture must be looked up by id once the screen's
    // destructor has run; its pointer is no longer usable then.
    InstanceID id = 0;
    {
        TestScreen screen;
        LowerResBlitTexture* first = screen.GetLowerResBlitTexture();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(screen.GetLowerResBlitTexture(), first);
        EXPECT_EQ(first->GetHideFlags(), 61u);
        id = first->GetInstanceID();
        EXPECT_EQ(InstanceIDToObjectIfLoaded(id), first);
    }
    EXPECT_EQ(InstanceIDToObjectIfLoaded(id), nullptr); // the screen manager destroyed it

    TestScreen screen;
    LowerResBlitTexture* made = screen.GetLowerResBlitTexture();
    // Leaves the screen holding a stale pointer, which the next request must recognise through the
    // id and replace. The two pointers are not compared, as a new object may get the old address.
    Object::DeleteInstance(made); // engine clean-up destroying every object first
    LowerResBlitTexture* again = screen.GetLowerResBlitTexture();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(InstanceIDToObjectIfLoaded(again->GetInstanceID()), nullptr);
}

TEST(ScreenManager, HostFormAnswersTheMainDisplaySize)
{
    // A manager left over from another test would be kept by Create and make the rest meaningless,
    // so the test stops here.
    ASSERT_EQ(GetScreenManager(), nullptr);
    ScreenManager::Create();
    ScreenManager* screen = GetScreenManager();
    ASSERT_NE(screen, nullptr);
    // A second Create must keep the existing object, since callers may hold its pointer.
    ScreenManager::Create();
    EXPECT_EQ(GetScreenManager(), screen);
    EXPECT_EQ(screen->GetWidth(), 0);
    Seam<ScreenManagerServices>::ScopedOverride screenManagerServicesSeam;
    // Installed after the manager was made: the same object goes from width 0 to 1334, so the
    // query must be read on each call.
    screenManagerServicesSeam->mainDisplaySize = &FixedDisplaySize;
    EXPECT_EQ(screen->GetWidth(), 1334);
    EXPECT_EQ(screen->GetHeight(), 750);
    EXPECT_EQ(screen->GetSafeArea(), Rectf(0, 0, 1334, 750));
    ScreenManager::Destroy();
    EXPECT_EQ(GetScreenManager(), nullptr);
}

namespace
{
// A device form that announces its resizes; its size is the test's to set.
class AnnouncingScreen final : public ScreenManager
{
public:
    // Static because the maker takes no arguments, and the size has to be in place before Create
    // makes the object and reads it.
    static inline ScreenSize size{640, 480};
    int GetWidth() override { return size.width; }
    int GetHeight() override { return size.height; }
    bool AnnouncesResizes() const override { return true; }
};

ScreenManager* MakeAnnouncingScreen()
{
    return new AnnouncingScreen();
}
} // namespace

TEST(ScreenManager, AnnouncedResizesCountOncePerChangeAndRenewTheStampOnlyForAFormThatAnnounces)
{
    Seam<ScreenManagerServices>::ScopedOverride screenManagerServicesSeam;
    screenManagerServicesSeam->makePlatformScreenManager = &MakeAnnouncingScreen;
    // Set before Create, which takes it as the size announced last; a different value here would
    // make the first announcement below count as a resize.
    AnnouncingScreen::size = ScreenSize{640, 480};
    ScreenManager::Create();
    const uint64_t madeStamp = ScreenManager::GetSizeStamp();
    EXPECT_NE(madeStamp, 0u) << "a form that announces its resizes may have its size memoised";
    // Create takes the new form's size as announced: announcing it again is no resize.
    const uint64_t made = ScreenManager::GetResizeCount();
    ScreenManager::AnnounceSize(ScreenSize{640, 480});
    EXPECT_EQ(ScreenManager::GetResizeCount(), made);
    EXPECT_EQ(ScreenManager::GetSizeStamp(), madeStamp);

    struct Step
    {
        ScreenSize size;
        uint64_t resizes;
    };
    // Each step is judged against the one before it, so the order matters: 600 x 800 counts after
    // 800 x 600, does not when repeated, and counts again after 0 x 0.
    const Step steps[] = {
        {{800, 480}, 1}, // the width alone
        {{800, 480}, 0}, // set to what it was
        {{800, 600}, 1}, // the height alone
        {{600, 800}, 1}, // turned
        {{600, 800}, 0}, // turned, set again
        {{0, 0}, 1},     // gone (a surface released)
        {{600, 800}, 1}, // back
    };
    for (const Step& step : steps)
    {
        // Compared as differences, because the count and the stamps run on for the whole process
        // and may not start at zero here.
        const uint64_t countBefore = ScreenManager::GetResizeCount();
        const uint64_t stampBefore = ScreenManager::GetSizeStamp();
        // Keeps the form's own answer in step with the announcement; AnnounceSize itself looks
        // only at its argument.
        AnnouncingScreen::size = step.size;
        ScreenManager::AnnounceSize(step.size);
        EXPECT_EQ(ScreenManager::GetResizeCount() - countBefore, step.resizes) << step.size.width << " x " << step.size.height;
        EXPECT_EQ(ScreenManager::GetSizeStamp() != stampBefore, step.resizes != 0) << step.size.width << " x " << step.size.height;
        EXPECT_NE(ScreenManager::GetSizeStamp(), 0u);
    }

    // The form goes and another comes: nothing memoised before holds.
    const uint64_t lastStamp = ScreenManager::GetSizeStamp();
    ScreenManager::Destroy();
    EXPECT_EQ(ScreenManager::GetSizeStamp(), 0u);
    // The new form has the same 600 x 800 as the old one, yet its stamp must differ, so an equal
    // size does not bring an old memo back to life.
    ScreenManager::Create();
    EXPECT_NE(ScreenManager::GetSizeStamp(), 0u);
    EXPECT_NE(ScreenManager::GetSizeStamp(), lastStamp);
    ScreenManager::Destroy();

    // The host's form answers a query it cannot watch: its size is never memoised.
    screenManagerServicesSeam->makePlatformScreenManager = nullptr;
    screenManagerServicesSeam->mainDisplaySize = &FixedDisplaySize;
    ScreenManager::Create();
    EXPECT_FALSE(GetScreenManager()->AnnouncesResizes());
    EXPECT_EQ(ScreenManager::GetSizeStamp(), 0u);
    // The size differs from the last one announced, so the resize path runs, and the stamp must
    // still be 0 because the host's form does not announce.
    ScreenManager::AnnounceSize(ScreenSize{1, 2});
    EXPECT_EQ(ScreenManager::GetSizeStamp(), 0u);
    ScreenManager::Destroy();
}
