/*
 * Calls the entry functions that the shell uses and checks their answers, mostly against tables of
 * inputs and expected results. It covers rendering APIs, view size and orientation, frame rate,
 * the display list, key events and sensor polling. The state behind these functions is global, so
 * tests reset what they depend on and put back settings they change. Where the engine would call
 * the shell, a scoped override supplies callbacks that count or log the calls.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "PlatformDependent/rUderaVazuda/PlatformInput.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "PlatformDependent/rUderaVazuda/ScreenManagerIPhone.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/BaseClasses/GUIEventManager.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/InputEventData.h"

namespace
{
struct RenderingApiCase
{
    // The list holds the build settings' renderer numbers, while the expected values are the
    // shell's API numbers: 16 becomes 4, 11 becomes 3 and 8 becomes 2.
    std::vector<int32_t> buildSettingsList;
    int capacity;
    std::vector<int> expected;
};

TEST(EntryFunctionTablesTest, RenderingApisFromTheBuildSettingsList)
{
    // Unknown entries are dropped, and a list that yields nothing falls back to 2. In the last row
    // the capacity of 1 is used up by the unknown 99, so 16 is not reached and the answer is 2,
    // not 4.
    const RenderingApiCase cases[] = {
        {{}, 3, {2}},
        {{1, 4, 21}, 3, {2}},
        {{16, 11}, 1, {4}},
        {{16, 11, 8}, 3, {4, 3, 2}},
        {{11, 99, 8}, 3, {3, 2}},
        {{99, 16}, 1, {2}},
    };
    for (const RenderingApiCase& test : cases)
    {
        // Three places match the largest capacity in the table, and only the first count of them
        // are compared.
        int ids[3] = {-1, -1, -1};
        const int count = ListShellRenderingApis(test.buildSettingsList.data(), static_cast<int>(test.buildSettingsList.size()), test.capacity, ids);
        EXPECT_EQ(std::vector<int>(ids, ids + count), test.expected);
    }
}

TEST(EntryFunctionTablesTest, RendererForEachShellApi)
{
    // An API without a renderer of its own, here apiNone and the unknown 7, gives 4.
    const int cases[][2] = {{apiOpenGLES2, 8}, {apiOpenGLES3, 11}, {apiMetal, 16}, {apiNone, 4}, {7, 4}};
    for (const auto& test : cases)
        EXPECT_EQ(VeltoRendererForApi(test[0]), test[1]) << test[0];
}

TEST(EntryFunctionTablesTest, ViewResizeCorrectsTheOrientationToTheAspect)
{
    // Each row is width, height, reported orientation and corrected orientation. A wide view turns
    // 1 into 3 and 2 into 4; a tall view turns 3 into 2 and 4 into 1. An orientation that already
    // fits the aspect stays, as do 0 and any orientation of a square view.
    const int cases[][4] = {
        {1024, 768, 1, 3}, {768, 1024, 4, 1}, {768, 1024, 1, 1}, {1024, 768, 2, 4},
        {768, 1024, 3, 2}, {1024, 768, 0, 0}, {500, 500, 3, 3}, {1024, 768, 4, 4},
    };
    for (const auto& test : cases)
    {
        ResetPlatformScreenState();
        EXPECT_EQ(VeltoReportViewResize(test[0], test[1], test[2]), test[3]) << test[0] << "x" << test[1] << " " << test[2];
        int width = 0;
        int height = 0;
        VeltoViewSize(&width, &height);
        EXPECT_EQ(width, test[0]);
        EXPECT_EQ(height, test[1]);
    }
}

TEST(EntryFunctionTablesTest, RenderingResolutionFallsBackToTheView)
{
    ResetPlatformScreenState();
    // The -1 values show that the function writes zeros when no view size is known, instead of
    // leaving its outputs alone.
    int width = -1;
    int height = -1;
    VeltoRenderingResolution(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    VeltoReportViewResize(750, 1334, 1);
    VeltoRenderingResolution(&width, &height);
    EXPECT_EQ(width, 750);
    EXPECT_EQ(height, 1334);
}

TEST(EntryFunctionTablesTest, TargetFrameRateIsThirtyWhenUnset)
{
    // Both -1 and 0 count as unset and give 30; positive rates pass through.
    const int cases[][2] = {{-1, 30}, {0, 30}, {60, 60}, {120, 120}};
    for (const auto& test : cases)
    {
        SetTargetFrameRateValue(test[0]);
        EXPECT_EQ(VeltoTargetFrameRate(), test[1]) << test[0];
    }
    // The rate is global and outlives the test, so it goes back to an unset value.
    SetTargetFrameRateValue(-1);
}

int s_SizeQueries = 0;

// The fake screens are small integers stored in pointers and are never dereferenced. The number
// gives the width, so screen 2 is 200 wide and a mixed-up record would show.
bool ScreenSize(void* screen, int32_t* width, int32_t* height)
{
    ++s_SizeQueries;
    *width = static_cast<int32_t>(reinterpret_cast<intptr_t>(screen)) * 100;
    *height = 50;
    return true;
}

float ScreenRate(void*)
{
    return 60.0f;
}

class DisplayTableTest : public ::testing::Test
{
    Seam<ShellServices>::ScopedOverride m_ShellServicesSeam;

protected:
    void SetUp() override
    {
        GetEntryLayerState() = EntryLayerState();
        m_ShellServicesSeam->displaySurfaceSize = &ScreenSize;
        m_ShellServicesSeam->displayRefreshRate = &ScreenRate;
        s_SizeQueries = 0;
        // Handles start at 1 so that none is null, which means m_Screens[i] holds the value i + 1.
        for (intptr_t i = 1; i <= 9; ++i)
            m_Screens.push_back(reinterpret_cast<void*>(i));
    }
    void TearDown() override
    {
        m_ShellServicesSeam.Install(ShellServices());
        GetEntryLayerState() = EntryLayerState();
    }
    std::vector<void*> m_Screens;
};

// The table holds eight records. The ninth screen is dropped without disturbing the others, so
// index 7 is the last valid one and index 8 gives null like -1.
TEST_F(DisplayTableTest, NineScreensGiveEightRecordsAndOutOfRangeIndicesAreNull)
{
    VeltoUpdateDisplayList(m_Screens.data(), 9);
    EXPECT_EQ(VeltoDisplayCount(), 8);
    EXPECT_EQ(GetDisplayByIndex(-1), nullptr);
    EXPECT_EQ(GetDisplayByIndex(8), nullptr);
    ASSERT_NE(GetDisplayByIndex(7), nullptr);
    EXPECT_EQ(GetDisplayByIndex(7)->screen, m_Screens[7]);
    EXPECT_TRUE(VeltoIsMainDisplay(0));
    EXPECT_FALSE(VeltoIsMainDisplay(1));
}

TEST_F(DisplayTableTest, SizesAreAskedOnceAfterEachChange)
{
    VeltoUpdateDisplayList(m_Screens.data(), 2);
    VeltoDisplayRecord* second = GetDisplayByIndex(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->width, 200);
    EXPECT_EQ(second->height, 50);
    EXPECT_EQ(second->refreshRate, 60.0f);
    GetDisplayByIndex(1);
    // One query in total: updating the list asks for no sizes, the first fetch of a record does,
    // and the second fetch reuses the answer. Screen 0 was never fetched, so it was never asked.
    EXPECT_EQ(s_SizeQueries, 1);
    // A surface change makes the stored size stale, which costs exactly one more query.
    VeltoDisplaySurfaceChanged(m_Screens[1]);
    GetDisplayByIndex(1);
    EXPECT_EQ(s_SizeQueries, 2);
}

TEST_F(DisplayTableTest, AGoneScreenLeavesAnEmptyRecordThatTheNextNewScreenTakes)
{
    VeltoUpdateDisplayList(m_Screens.data(), 3);
    void* const remaining[] = {m_Screens[0], m_Screens[2]};
    VeltoUpdateDisplayList(remaining, 2);
    // Records are not closed up when a screen goes, so the count stays 3 with a hole at index 1.
    // Code that loops up to the count has to expect null.
    EXPECT_EQ(VeltoDisplayCount(), 3);
    EXPECT_EQ(GetDisplayByIndex(1), nullptr);
    void* const withNew[] = {m_Screens[0], m_Screens[2], m_Screens[5]};
    VeltoUpdateDisplayList(withNew, 3);
    EXPECT_EQ(VeltoDisplayCount(), 3);
    ASSERT_NE(GetDisplayByIndex(1), nullptr);
    EXPECT_EQ(GetDisplayByIndex(1)->screen, m_Screens[5]);
}
} // namespace

namespace
{
TEST(EntryFunctionTablesTest, DefaultScreenOrientationBecomesTheRequest)
{
    // Each row is the default orientation setting, the orientation requested and whether
    // autorotation is on. The mapping is not a plain offset: 2 gives 4 while 3 gives 3. Only
    // setting 4 turns autorotation on.
    const int cases[][3] = {{0, 1, 0}, {1, 2, 0}, {2, 4, 0}, {3, 3, 0}, {4, 5, 1}};
    const PlatformPlayerSettings saved = GetPlatformPlayerSettings();
    InstallScreenManagerIPhone();
    ScreenManager::Create();
    for (const auto& test : cases)
    {
        ResetPlatformScreenState();
        GetPlatformPlayerSettings().defaultScreenOrientation = test[0];
        ApplyScreenOrientationSettings();
        EXPECT_TRUE(VeltoHasOrientationRequest());
        EXPECT_EQ(VeltoRequestedOrientation(), test[1]) << test[0];
        EXPECT_EQ(VeltoShouldAutorotate(), test[2] != 0) << test[0];
        // Committing consumes the pending request, so the shell sees each one once.
        VeltoCommitOrientationRequest();
        EXPECT_FALSE(VeltoHasOrientationRequest());
    }
    ScreenManager::Destroy();
    GetPlatformPlayerSettings() = saved;
}

TEST(EntryFunctionTablesTest, AllowedOrientationsAndDeferredEdgesFollowTheSettings)
{
    const PlatformPlayerSettings saved = GetPlatformPlayerSettings();
    PlatformPlayerSettings& settings = GetPlatformPlayerSettings();
    settings.allowedAutorotateToPortraitUpsideDown = false;
    settings.allowedAutorotateToLandscapeLeft = false;
    // The mode is a set of edge bits. The checks below tie 1 to the top edge and 8 to the right,
    // with left and bottom staying off.
    settings.deferSystemGesturesMode = 1 | 8;
    ResetPlatformScreenState();
    InstallScreenManagerIPhone();
    ScreenManager::Create();
    ApplyScreenOrientationSettings();
    // The queries run in the order 1, 2, 3, 4, 0, 5. The two settings switched off above disable 2
    // and 4, while 1 and 3 rest on settings this test leaves as they were. The values 0 and 5 are
    // never enabled.
    const bool enabled[] = {VeltoIsOrientationEnabled(1), VeltoIsOrientationEnabled(2), VeltoIsOrientationEnabled(3),
                            VeltoIsOrientationEnabled(4), VeltoIsOrientationEnabled(0), VeltoIsOrientationEnabled(5)};
    EXPECT_EQ(std::vector<bool>(enabled, enabled + 6), (std::vector<bool>{true, false, true, false, false, false}));
    EXPECT_TRUE(VeltoDeferTopEdge());
    EXPECT_FALSE(VeltoDeferLeftEdge());
    EXPECT_FALSE(VeltoDeferBottomEdge());
    EXPECT_TRUE(VeltoDeferRightEdge());
    ScreenManager::Destroy();
    GetPlatformPlayerSettings() = saved;
    ResetPlatformScreenState();
}
} // namespace

namespace
{
TEST(EntryFunctionTablesTest, ButtonStatesQueueTheirKeyEventsUnlessTheOldInputIsOff)
{
    GUIEventManager& events = GetGUIEventManager();
    events.Clear();
    // Button and key state calls feed the same queue: true adds a key-down event and false a
    // key-up event, in call order.
    VeltoSetButtonState(97, true);
    VeltoSetKeyState(97, false);
    ASSERT_EQ(events.GetEventCount(), 2u);
    EXPECT_EQ(events.GetEvent(0).type, InputEventData::kKeyDown);
    EXPECT_EQ(events.GetEvent(0).keyCode, 97);
    EXPECT_EQ(events.GetEvent(1).type, InputEventData::kKeyUp);

    // With the old input manager off, the press of 98 is dropped, so the count stays at 2.
    GetPlatformPlayerSettings().disableOldInputManagerSupport = true;
    VeltoSetButtonState(98, true);
    EXPECT_EQ(events.GetEventCount(), 2u);
    GetPlatformPlayerSettings().disableOldInputManagerSupport = false;
    events.Clear();
}
} // namespace

namespace
{
// The callbacks capture nothing, so they write to this shared list. Each test clears it before the
// calls it wants to observe.
std::vector<std::string>& PollCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

TEST(EntryFunctionTablesTest, PollInputReadsTheSensorsBeforeTheTouchesAndTheControllersAfter)
{
    Seam<ShellServices>::ScopedOverride callbacks;
    ShellServices shell;
    shell.pushGyroAndMotion = [] { PollCalls().push_back("gyro and motion"); };
    shell.pushAccelerometer = [] { PollCalls().push_back("accelerometer"); };
    shell.pollGameControllers = [] { PollCalls().push_back("controllers"); };
    callbacks.Install(shell);
    PollCalls().clear();
    VeltoPollInput();
    // Vectors compare in order, so this fixes the sequence of the callbacks as well as the fact
    // that each runs once.
    EXPECT_EQ(PollCalls(), (std::vector<std::string>{"gyro and motion", "accelerometer", "controllers"}));
}

TEST(EntryFunctionTablesTest, TheGraphicsStartStartsTheSensorsOnlyWithTheOldInputManager)
{
    Seam<ShellServices>::ScopedOverride callbacks;
    ShellServices shell;
    shell.startMotionSensors = [] { PollCalls().push_back("start sensors"); };
    callbacks.Install(shell);
    PollCalls().clear();
    GetPlatformPlayerSettings().disableOldInputManagerSupport = true;
    StartShellMotionSensors();
    EXPECT_TRUE(PollCalls().empty()) << "no sensor starts when the old input manager is off";
    GetPlatformPlayerSettings().disableOldInputManagerSupport = false;
    // The setting is read at each call, so the same function starts the sensors once the flag is
    // cleared.
    StartShellMotionSensors();
    EXPECT_EQ(PollCalls(), std::vector<std::string>{"start sensors"});
}
} // namespace
