#include <gtest/gtest.h>

#include <cmath>

#include "App/Manipulation/SpinningIcon.h"
#include "App/Manipulation/Tests/ManipulationTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
using Manipulation::SpinningIcon;
using managed::Ref;

class SpinningIconTest : public manipulationtest::ManipulationTest
{
protected:
    // How far the icon's turn about its own z axis is from the angle, in
    // degrees (0 to 180); it must not have turned about another axis.
    static float OffBy(GameObject& icon, float degrees)
    {
        const Quaternionf q = icon.GetTransform().GetLocalRotation();
        EXPECT_NEAR(q.x, 0.0f, 1e-6f);
        EXPECT_NEAR(q.y, 0.0f, 1e-6f);
        const float turned = 2.0f * std::atan2(q.z, q.w) * 180.0f / 3.14159265358979f;
        return std::fabs(std::remainder(turned - degrees, 360.0f));
    }
};

TEST_F(SpinningIconTest, EveryFrameTurnsTheIconTwoDegreesAboutItsOwnZAxis)
{
    GameObject& icon = MakeGameObject("Icon");
    AddComponent<SpinningIcon>(icon);
    struct Case
    {
        int frames;
        float degrees;
    };
    // The first frame starts the icon and turns it too.
    int run = 0;
    for (const Case& c : {Case{1, 2.0f}, Case{1, 4.0f}, Case{43, 90.0f}, Case{45, 180.0f}, Case{45, -90.0f}, Case{45, 0.0f}})
    {
        Frames(c.frames);
        run += c.frames;
        EXPECT_NEAR(OffBy(icon, c.degrees), 0.0f, 1e-3f) << run;
    }
}

TEST_F(SpinningIconTest, TheTurnIsPerFrameNotPerSecond)
{
    GameObject& icon = MakeGameObject("Icon");
    Ref<SpinningIcon> spinner = AddComponent<SpinningIcon>(icon);
    for (int i = 0; i < 3; ++i)
        spinner->Update();
    EXPECT_NEAR(OffBy(icon, 6.0f), 0.0f, 1e-4f);
}

TEST_F(SpinningIconTest, AnInactiveIconHoldsItsAngleAndResumesFromIt)
{
    GameObject& icon = MakeGameObject("Icon");
    Ref<SpinningIcon> spinner = AddComponent<SpinningIcon>(icon);
    Frames(5);
    icon.Deactivate();
    Frames(5);
    // Called anyway, an icon whose own flag is off stays put.
    spinner->Update();
    EXPECT_NEAR(OffBy(icon, 10.0f), 0.0f, 1e-4f);
    icon.Activate();
    Frames(2);
    EXPECT_NEAR(OffBy(icon, 14.0f), 0.0f, 1e-4f);
}

TEST_F(SpinningIconTest, OnlyTheIconsOwnFlagCounts)
{
    // Under a hidden parent the engine sends no update; a caller that does
    // still turns an icon whose own flag is on.
    GameObject& parent = MakeGameObject("Panel");
    GameObject& icon = MakeGameObject("Icon");
    icon.GetTransform().SetParent(&parent.GetTransform(), kLocalPositionStays);
    Ref<SpinningIcon> spinner = AddComponent<SpinningIcon>(icon);
    parent.Deactivate();
    ASSERT_TRUE(icon.IsSelfActive());
    spinner->Update();
    EXPECT_NEAR(OffBy(icon, 2.0f), 0.0f, 1e-4f);
}
} // namespace
