/*
 * Checks how XRInputManager turns the features of XR devices into joystick buttons and axes of the
 * input manager. Each test makes a manager first, then connects test devices through the registry,
 * which passes connections and updates on to it; the values are read back from m_Input. The
 * registry is shared by the whole process, so devices are disconnected again before a test ends.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Input/Tests/InputTestSupport.h"
#include "Runtime/XR/Tests/XRTestSupport.h"
#include "Runtime/XR/XRInputManager.h"

using namespace xrtests;

namespace
{
class XRInputManagerTest : public inputtests::InputManagerFixture
{
protected:
    void SetUp() override
    {
        InputManagerFixture::SetUp();
        // Axes read 0 while the world is not playing, as the last test shows, so the flag is
        // raised here and lowered again in TearDown.
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(false);
        InputManagerFixture::TearDown();
    }
    void Connect(TestDevice& device) { XRInputSubsystemRegistry::Get().ConnectDevice(&device.record); }
    void Disconnect(TestDevice& device) { XRInputSubsystemRegistry::Get().DisconnectDevice(&device.record); }
    void Update() { XRInputSubsystemRegistry::Get().Update(kXRInputUpdateEarly); }
    // Joystick 0 stands for any joystick; single joysticks count from 1, which is why the tests
    // add 1 to GetJoystickNumberByName.
    bool AnyJoystickButton(int button) const { return m_Input->GetKey(JoystickButtonKeyCode(0, button)); }

    TestSubsystem m_Subsystem;
};

using Mapping = XRInputManager::Mapping;

TEST_F(XRInputManagerTest, UsagesMapToButtonsAndAxesByRole)
{
    struct Case
    {
        int32_t role;
        int32_t type;
        const char* usage;
        std::vector<Mapping> mappings;
    };
    // The last three numbers of a mapping are its two target indexes and the Y negation. Role 2's
    // stick goes to axes 0 and 1 and role 3's to 3 and 4, both with Y negated; "AxisId28" goes to
    // axis 27 alone, with -1 for the second.
    const Case cases[] = {
        {1, kXRInputFeatureBinary, "ButtonId3", {{0, 1, 3, -1, 0}}},
        {2, kXRInputFeatureAxis2D, "Primary2DAxis", {{0, 4, 0, 1, 1}}},
        {3, kXRInputFeatureAxis2D, "Primary2DAxis", {{0, 4, 3, 4, 1}}},
        {1, kXRInputFeatureAxis2D, "AxisId28", {{0, 4, 27, -1, 0}}},
        {2, kXRInputFeatureBinary, "Trigger", {}},
        {1, kXRInputFeatureAxis2D, "Primary2DAxis", {}},
    };
    // The subsystem is shared by all cases, so each device gets a number of its own, while the
    // manager is new each time.
    uint32_t number = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.usage);
        XRInputManager manager;
        TestDevice& device = m_Subsystem.Add(number++, "Device", c.role);
        device.AddFeature(c.type, {c.usage});
        Connect(device);
        // A device of which no feature maps is not listed at all, rather than listed with no
        // mappings.
        if (c.mappings.empty())
            EXPECT_TRUE(manager.GetDevices().empty());
        else
        {
            ASSERT_EQ(1u, manager.GetDevices().size());
            EXPECT_EQ(c.mappings, manager.GetDevices()[0].mappings);
        }
        Disconnect(device);
    }
}

TEST_F(XRInputManagerTest, TwoDimensionalValuesReachTheJoysticksAxesWithYNegatedWhereTheTableSays)
{
    XRInputManager manager;
    TestDevice& left = m_Subsystem.Add(1, "Left Hand", 2);
    const int stick = left.AddFeature(kXRInputFeatureAxis2D, {"Primary2DAxis"});
    const int last = left.AddFeature(kXRInputFeatureAxis2D, {"AxisId28"});
    left.Set<float>(stick, 0.5f);
    // Offset 4 is the second float, Y. For the stick, 0.25 arrives as -0.25 on axis 1; for
    // "AxisId28" the 0.125 has no axis to go to.
    left.Set<float>(stick, 0.25f, 4);
    left.Set<float>(last, 0.75f);
    left.Set<float>(last, 0.125f, 4);
    Connect(left);
    Update();
    const int32_t joystick = m_Input->GetJoystickNumberByName("Left Hand") + 1;
    EXPECT_EQ(0.5f, m_Input->GetJoystickAxisValue(joystick, 0));
    EXPECT_EQ(-0.25f, m_Input->GetJoystickAxisValue(joystick, 1));
    EXPECT_EQ(0.75f, m_Input->GetJoystickAxisValue(joystick, 27));
    EXPECT_TRUE(m_Input->IsJoystickConnected("Left Hand"));
    Disconnect(left);
    EXPECT_FALSE(m_Input->IsJoystickConnected("Left Hand"));
}

TEST_F(XRInputManagerTest, TheAnyJoystickKeyFollowsTheCombinedButtonOfAllDevices)
{
    XRInputManager manager;
    TestDevice& first = m_Subsystem.Add(1, "First", 1);
    TestDevice& second = m_Subsystem.Add(2, "Second", 1);
    const int a = first.AddFeature(kXRInputFeatureBinary, {"ButtonId0"});
    const int b = second.AddFeature(kXRInputFeatureBinary, {"ButtonId0"});
    Connect(first);
    Connect(second);

    Update();
    EXPECT_FALSE(AnyJoystickButton(0));
    second.Set<uint8_t>(b, 1);
    Update();
    EXPECT_TRUE(AnyJoystickButton(0));
    EXPECT_TRUE(m_Input->GetKey(JoystickButtonKeyCode(m_Input->GetJoystickNumberByName("Second") + 1, 0)));
    // The second device pressing too leaves the combined state, and so the
    // key, as it was: no new press.
    m_Input->ClearFrameInput();
    first.Set<uint8_t>(a, 1);
    Update();
    EXPECT_TRUE(AnyJoystickButton(0));
    EXPECT_FALSE(m_Input->GetKeyDown(JoystickButtonKeyCode(0, 0)));

    // The first lets go and the second, still pressing, disconnects: the
    // next update finds 0 against the previous 1 and releases the key.
    first.Set<uint8_t>(a, 0);
    Disconnect(second);
    EXPECT_TRUE(AnyJoystickButton(0));
    Update();
    EXPECT_FALSE(AnyJoystickButton(0));

    // After the last device no update runs: the keys keep their state.
    m_Input->ClearFrameInput();
    first.Set<uint8_t>(a, 1);
    Update();
    EXPECT_TRUE(AnyJoystickButton(0));
    Disconnect(first);
    Update();
    EXPECT_TRUE(AnyJoystickButton(0));
    manager.Reset();
    // Reset leaves button 0 unreported in both columns and makes column 0 current.
    EXPECT_EQ(XRInputManager::kNotReported, manager.GetButtonState(0, 0));
    EXPECT_EQ(XRInputManager::kNotReported, manager.GetButtonState(0, 1));
    EXPECT_EQ(0, manager.GetCurrentColumn());
}

TEST_F(XRInputManagerTest, TheBeforeRenderPassChangesNothingAndAxesClearWhileTheWorldIsNotPlaying)
{
    XRInputManager manager;
    TestDevice& device = m_Subsystem.Add(1, "Pad", 2);
    const int trigger = device.AddFeature(kXRInputFeatureAxis1D, {"Trigger"});
    device.Set<float>(trigger, 0.5f);
    Connect(device);
    XRInputSubsystemRegistry::Get().Update(kXRInputUpdateBeforeRender);
    const int32_t joystick = m_Input->GetJoystickNumberByName("Pad") + 1;
    EXPECT_EQ(0.0f, m_Input->GetJoystickAxisValue(joystick, 8));
    // The column has not moved, so this pass did not count as an update; the early pass below
    // brings the trigger's 0.5 to axis 8.
    EXPECT_EQ(0, manager.GetCurrentColumn());
    Update();
    EXPECT_EQ(0.5f, m_Input->GetJoystickAxisValue(joystick, 8));
    // The device still reports 0.5; it is the world flag alone that brings the axis to 0 at the
    // next update.
    SetIsWorldPlaying(false);
    Update();
    EXPECT_EQ(0.0f, m_Input->GetJoystickAxisValue(joystick, 8));
    Disconnect(device);
}
} // namespace
