/*
 * Tests which gamut becomes active for a list, a device capability and a screen answer. The
 * fixture puts a fresh PlayerSettings in the manager slot and routes the screen query to
 * CountedScreenGamut, which returns g_ScreenGamut and counts its calls. Since GetActiveColorGamut
 * keeps its answer for the frame, a test resets the cache before it expects changed inputs to
 * show.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/ColorGamut/ColorGamut.h"
#include "Runtime/Misc/PlayerSettings/Tests/PlayerSettingsTestSupport.h"

namespace
{
int g_ScreenQueries = 0;
int g_ScreenGamut = 0;

int CountedScreenGamut()
{
    ++g_ScreenQueries;
    return g_ScreenGamut;
}

class ColorGamutTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePlayerSettingsClassesForTests();
        InitializeManagerContext();
        m_Settings = CreateObjectFromCode<PlayerSettings>();
        SetManagerInSlot(kPlayerSettingsSlot, m_Settings);
        m_ScreenSeam->mainScreenDisplayGamut = &CountedScreenGamut;
        g_ScreenQueries = 0;
        g_ScreenGamut = 0;
        ResetActiveColorGamutCache();
    }
    void TearDown() override
    {
        ResetActiveColorGamutCache();
        // The slot is emptied before the settings are deleted, so it does not keep a pointer to a
        // dead object.
        SetManagerInSlot(kPlayerSettingsSlot, nullptr);
        Object::DeleteInstance(m_Settings);
    }

    void SetGamuts(std::initializer_list<int32_t> gamuts)
    {
        dynamic_array<int32_t> list;
        for (int32_t gamut : gamuts)
            list.push_back(gamut);
        m_Settings->SetColorGamuts(list);
    }

    ScopedGfxDeviceEnvironment m_Environment;
    Seam<ColorGamutServices>::ScopedOverride m_ScreenSeam;
    PlayerSettings* m_Settings = nullptr;
};
} // namespace

TEST_F(ColorGamutTest, DisplayP3NeedsWideColourAndAP3Screen)
{
    SetGamuts({3, 0});
    GetGraphicsCaps().hasWideColor = false;
    g_ScreenGamut = 1;
    EXPECT_EQ(GetActiveColorGamut(), 0);

    // Without this reset the 0 kept for the frame would come back, whatever the caps now say.
    ResetActiveColorGamutCache();
    GetGraphicsCaps().hasWideColor = true;
    EXPECT_EQ(GetActiveColorGamut(), 3);

    ResetActiveColorGamutCache();
    g_ScreenGamut = 0;
    EXPECT_EQ(GetActiveColorGamut(), 0) << "an sRGB screen";

    m_ScreenSeam->mainScreenDisplayGamut = nullptr;
    g_ScreenGamut = 1;
    EXPECT_FALSE(IsColorGamutSupported(3)) << "a screen that does not answer is not P3";
    EXPECT_TRUE(IsColorGamutSupported(0));
    EXPECT_FALSE(IsColorGamutSupported(1));
}

TEST_F(ColorGamutTest, TheAnswerIsKeptForTheFrameAndAnEmptyListIsReadEveryTime)
{
    SetGamuts({3, 0});
    GetGraphicsCaps().hasWideColor = true;
    g_ScreenGamut = 1;
    EXPECT_EQ(GetActiveColorGamut(), 3);
    EXPECT_EQ(GetActiveColorGamut(), 3);
    EXPECT_EQ(g_ScreenQueries, 1) << "two calls in one frame ask the screen once";

    ResetActiveColorGamutCache();
    SetGamuts({});
    EXPECT_EQ(GetActiveColorGamut(), 0);
    // No reset stands between the two lists, so the 3 proves that the settings were read again.
    SetGamuts({3});
    EXPECT_EQ(GetActiveColorGamut(), 3) << "the empty list was not kept";
}
