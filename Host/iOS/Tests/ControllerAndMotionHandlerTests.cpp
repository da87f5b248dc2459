/*
 * Drives scripted game controllers and motion sensors through their static entry points and checks
 * what reaches the registered handlers. Both keep process-wide state, so the fixture resets them
 * before and after each test, inside the set-up and tear-down of the base fixture.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/iOS/GameController.h"
#include "Host/iOS/MotionManager.h"
#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"

namespace ios
{
namespace
{
class ControllerAndMotionHandlerTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        GCController::Reset();
        MotionSensors::Reset();
    }
    void TearDown() override
    {
        GCController::Reset();
        MotionSensors::Reset();
        PlatformTest::TearDown();
    }
};

TEST_F(ControllerAndMotionHandlerTest, ScriptedControllersPostTheirConnectionsAndNameTheElementThatChanged)
{
    std::vector<std::string> posts;
    NotificationCenter& center = NotificationCenter::Default();
    for (const char* name : {kGCControllerDidConnectNotification, kGCControllerDidDisconnectNotification})
        center.AddObserver(this, name, nullptr, [&posts](const Notification& n) { posts.push_back(n.name); });
    Ref<GCController> pad = GCController::ConnectScripted(1, GCController::kGamepad, "Pad", true);
    std::vector<GamepadElement> changed;
    pad->SetValueChangedHandler([&changed](GCController*, GamepadElement element) { changed.push_back(element); });
    EXPECT_TRUE(pad->SetElement("b", 1.0f));
    EXPECT_TRUE(pad->SetElement("up", 1.0f));
    // Setting an element to the value it already has succeeds but is no change, so three accepted
    // calls give two handler calls. A press of up is reported as the whole direction pad, not as a
    // single direction.
    EXPECT_TRUE(pad->SetElement("up", 1.0f));
    EXPECT_FALSE(pad->SetElement("leftx", 1.0f)) << "the basic gamepad has no sticks";
    EXPECT_EQ((std::vector<GamepadElement>{GamepadElement::kButtonB, GamepadElement::kDirectionPad}), changed);
    EXPECT_TRUE(pad->HasGamepad());
    EXPECT_FALSE(pad->HasExtendedGamepad());
    GCController::DisconnectScripted(1);
    EXPECT_EQ((std::vector<std::string>{kGCControllerDidConnectNotification, kGCControllerDidDisconnectNotification}), posts);
    center.RemoveObserver(this);
}

TEST_F(ControllerAndMotionHandlerTest, HandlersTakeScriptedSamplesWhileTheirUpdatesRun)
{
    MotionSensors::DeclareScripted(true, false, false);
    Ref<MotionManager> manager = MakeRef<MotionManager>();
    std::vector<double> seen;
    manager->StartAccelerometerUpdates([&seen](const AccelerometerData& data) { seen.push_back(data.acceleration.x); });
    AccelerometerData sample;
    sample.acceleration.x = 0.5;
    MotionSensors::PushAccelerometer(sample);
    manager->StopAccelerometerUpdates();
    // The second sample is pushed after the stop, so the handler sees 0.5 and not 0.75. Stopping
    // also drops the handler, as the last check shows.
    sample.acceleration.x = 0.75;
    MotionSensors::PushAccelerometer(sample);
    EXPECT_EQ(std::vector<double>{0.5}, seen);
    EXPECT_FALSE(manager->IsAccelerometerHandlerSet());
}
} // namespace
} // namespace ios
