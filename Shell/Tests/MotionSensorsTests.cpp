/*
 * Feeds scripted motion sensors and game controllers into the shell and checks what the engine
 * gets to see. Sensor samples are pushed into ios::MotionSensors, carried over by
 * PushAccelerometerInOrientation or PushGyroAndMotionInOrientation, and read back from
 * VeltoMotionState. Controllers are scripted through ios::GCController or attached as SDL virtual
 * joysticks, and their state lands in the input manager at a Poll. Sensors, controllers and
 * readings are process-wide state, so the fixture resets them before and after each test. In a
 * sensor test the settings and the enable switch are put in place before StartMotionSensors.
 */
#include <cmath>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "Host/iOS/Clock.h"
#include "Host/iOS/GameController.h"
#include "Host/iOS/MotionManager.h"
#include "PlatformDependent/rUderaVazuda/PlatformInput.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Input/Tests/InputTestSupport.h"
#include "Shell/MotionSensors.h"

namespace
{
// An input manager in its slot, no sensor, no controller.
class MotionSensorsTest : public inputtests::InputManagerFixture
{
protected:
    void SetUp() override
    {
        InputManagerFixture::SetUp();
        // Takes a copy, because tests write through the reference that GetPlatformPlayerSettings
        // returns. TearDown assigns the copy back, so a changed accelerometerFrequency does not
        // reach the next test.
        m_Settings = GetPlatformPlayerSettings();
        ios::MotionSensors::Reset();
        ios::GCController::Reset();
        ResetMotionSensorsForTesting();
        VeltoResetMotionState();
    }
    void TearDown() override
    {
        ResetMotionSensorsForTesting();
        ios::GCController::Reset();
        ios::MotionSensors::Reset();
        VeltoResetMotionState();
        GetPlatformPlayerSettings() = m_Settings;
        InputManagerFixture::TearDown();
    }
    // One input frame: the previous frame's went-down and went-up keys
    // cleared, then the poll.
    void Poll()
    {
        m_Input->ClearFrameInput();
        PollGameControllers();
    }
    // Reads the held state by key name: "joystick 2 button 14" asks for one pad, "joystick button
    // 14" for any pad.
    bool Key(const std::string& name) const { return m_Input->GetKey(KeyCodeFromName(name.c_str())); }
    // Joysticks count from 1. A button's pressure can be read as an axis too: the A button is
    // button 14, and its value, such as 0.75, appears on axis 14.
    float Axis(int joystick, int axis) const { return m_Input->GetJoystickAxisValue(joystick, axis); }

    PlatformPlayerSettings m_Settings;
};

TEST_F(MotionSensorsTest, SensorVectorsTurnWithTheContentOrientation)
{
    // Orientation 2 negates x and y, 3 gives (-y, x) and 4 gives (y, -x), so (1, 2, 3) becomes
    // (-2, 1, 3) for 3. The z component keeps its value throughout. 0 and 7 lie outside 1 to 4 and
    // leave the vector as it is.
    const struct
    {
        int orientation;
        ios::MotionVector expected;
    } cases[] = {{1, {1, 2, 3}}, {2, {-1, -2, 3}}, {3, {-2, 1, 3}}, {4, {2, -1, 3}}, {0, {1, 2, 3}}, {7, {1, 2, 3}}};
    for (const auto& test : cases)
    {
        const ios::MotionVector v = OrientSensorVector(test.orientation, {1, 2, 3});
        EXPECT_EQ(v.x, test.expected.x) << test.orientation;
        EXPECT_EQ(v.y, test.expected.y) << test.orientation;
        EXPECT_EQ(v.z, test.expected.z) << test.orientation;
    }
    // The identity turned by orientation 3 is the quarter turn itself.
    const ios::MotionQuaternion q = OrientAttitude(3, {});
    // With z = sin(a/2) and w = cos(a/2) the half angle is 135 degrees, a turn of 270, which is
    // the same as -90. Negating all four parts would describe the same rotation, but these checks
    // hold the sign as well.
    EXPECT_NEAR(q.z, 0.70710677, 1e-7);
    EXPECT_NEAR(q.w, -0.70710677, 1e-7);
}

TEST_F(MotionSensorsTest, TheAccelerometerReachesTheEngineTurnedAtThePlayersRate)
{
    ios::MotionSensors::DeclareScripted(true, false, false);
    // Set before StartMotionSensors, which goes by this value: at 0 the accelerometer stays off
    // and the push below would bring nothing.
    GetPlatformPlayerSettings().accelerometerFrequency = 50;
    StartMotionSensors();
    ios::MotionSensors::PushAccelerometer({{1.0, 0.0, 0.0}, 2.5});
    PushAccelerometerInOrientation(3);
    const VeltoMotionReadings& readings = VeltoMotionState();
    ASSERT_EQ(readings.accelerations.size(), 1u);
    // Orientation 3 puts -y into x, and a -0.0 compares equal to 0.0f.
    EXPECT_EQ(readings.accelerations[0].x, 0.0f);
    EXPECT_EQ(readings.accelerations[0].y, 1.0f);
    EXPECT_EQ(readings.accelerations[0].z, 0.0f);
    EXPECT_EQ(readings.accelerations[0].timestamp, 2.5);
    EXPECT_EQ(AccelerometerQueueCapacity(), 120);
}

TEST_F(MotionSensorsTest, AccelerometerFrequencyGivesTheIntervalAndZeroLeavesItOff)
{
    ios::MotionSensors::DeclareScripted(true, false, false);
    // 60 and 1 both deliver the sample, 1 being the smallest positive rate, and 0 delivers none.
    for (int frequency : {60, 1, 0})
    {
        ResetMotionSensorsForTesting();
        // Readings collect in a list, so without this the sample from the round at 60 could still
        // be there when the round at 1 expects exactly one.
        VeltoResetMotionState();
        GetPlatformPlayerSettings().accelerometerFrequency = frequency;
        StartMotionSensors();
        ios::MotionSensors::PushAccelerometer({{0.5, 0.0, 0.0}, 1.0});
        PushAccelerometerInOrientation(1);
        EXPECT_EQ(VeltoMotionState().accelerations.size(), frequency >= 1 ? 1u : 0u) << frequency;
    }
}

TEST_F(MotionSensorsTest, MissingSensorsReportZeroVectorsAndTheIdentityAttitude)
{
    SetMotionSensorsEnabled(true);
    // Plants non-zero gravity, so that the zeros checked below prove the push wrote them and not
    // merely that nothing touched the freshly reset state.
    VeltoReportGravity(5, 5, 5);
    VeltoReportAttitude(1, 0, 0, 0);
    StartMotionSensors();
    EXPECT_FALSE(IsGyroAvailable());
    PushGyroAndMotionInOrientation(3);
    PushAccelerometerInOrientation(3);
    const VeltoMotionReadings& readings = VeltoMotionState();
    EXPECT_EQ(readings.accelerations.size(), 0u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(readings.gyroRate[i], 0.0f);
        EXPECT_EQ(readings.gravity[i], 0.0f);
        EXPECT_EQ(readings.userAcceleration[i], 0.0f);
    }
    // Orientation 3 turns the identity; without orientation it stays.
    PushGyroAndMotionInOrientation(1);
    // The four floats are in x, y, z, w order, so the identity is (0, 0, 0, 1).
    EXPECT_EQ(std::vector<float>(readings.attitude, readings.attitude + 4), (std::vector<float>{0, 0, 0, 1}));
}

TEST_F(MotionSensorsTest, GyroscopeAndDeviceMotionRunOnlyWithTheSwitchOn)
{
    // Declared once outside the loop, so the declaration has to outlast the
    // ResetMotionSensorsForTesting call of each round.
    ios::MotionSensors::DeclareScripted(false, true, true);
    for (bool enabled : {false, true})
    {
        ResetMotionSensorsForTesting();
        VeltoResetMotionState();
        // Set before the start so that the start sees it. With the switch off, the samples pushed
        // below leave the readings at the zeros they were reset to.
        SetMotionSensorsEnabled(enabled);
        StartMotionSensors();
        ios::MotionSensors::PushGyro({{0.25, 0.0, 0.0}, 1.0});
        ios::DeviceMotion motion;
        motion.gravity = {0.0, 0.0, -1.0};
        ios::MotionSensors::PushDeviceMotion(motion);
        PushGyroAndMotionInOrientation(1);
        EXPECT_EQ(VeltoMotionState().gyroRate[0], enabled ? 0.25f : 0.0f);
        EXPECT_EQ(VeltoMotionState().gravity[2], enabled ? -1.0f : 0.0f);
    }
}

TEST_F(MotionSensorsTest, GravityAttitudeRateIsZeroForTheFirstSampleAndASharedTimeStamp)
{
    // The tracker carries the previous sample from call to call, so the five calls below form one
    // sequence and their order matters.
    GravityAttitudeTracker tracker;
    ios::MotionQuaternion attitude;
    ios::MotionVector rate;
    AttitudeFromGravity({0.0, 0.0, -1.0}, 1.0, &tracker, &attitude, &rate);
    EXPECT_EQ(attitude.w, 1.0);
    EXPECT_EQ(rate.x, 0.0);
    // Tilted at the same time stamp: no infinite rate.
    AttitudeFromGravity({0.5, 0.0, -0.5}, 1.0, &tracker, &attitude, &rate);
    // No time has passed (1.0 - 1.0 = 0), and dividing the change of attitude by that would give
    // infinity or NaN. A shared time stamp yields 0 instead.
    EXPECT_TRUE(std::isfinite(rate.x) && std::isfinite(rate.y) && std::isfinite(rate.z));
    EXPECT_EQ(rate.x, 0.0);
    EXPECT_EQ(rate.y, 0.0);
    // Back level half a second later: a finite rate with the sign of
    // 1 / (previous - current).
    AttitudeFromGravity({0.0, 0.0, -1.0}, 1.5, &tracker, &attitude, &rate);
    EXPECT_TRUE(std::isfinite(rate.x));
    // The tilted sample leaned 45 degrees, atan(0.5 / 0.5). The tracker must have kept it even
    // though its own rate was 0: measured against the first, level sample there would be no change
    // at all. Summing magnitudes makes the check independent of axis and sign.
    EXPECT_GT(std::fabs(rate.x) + std::fabs(rate.y) + std::fabs(rate.z), 0.1);
    // Upside down and no gravity at all.
    AttitudeFromGravity({0.0, 0.0, 1.0}, 2.0, &tracker, &attitude, &rate);
    // Gravity exactly opposite to the level vector leaves no unique shortest turn, so this case
    // has a fixed result with z = 1.
    EXPECT_EQ(attitude.z, 1.0);
    AttitudeFromGravity({0.0, 0.0, 0.0}, 2.5, &tracker, &attitude, &rate);
    // A zero vector has no direction to normalise, so the identity comes back.
    EXPECT_EQ(attitude.w, 1.0);
}

TEST_F(MotionSensorsTest, ScriptedControllersBecomeJoystickAxesAndButtons)
{
    ios::GCController::ConnectScripted(1, ios::GCController::kExtendedGamepad, "First", true);
    ios::GCController* second = ios::GCController::ConnectScripted(2, ios::GCController::kExtendedGamepad, "Second", true).Get();
    ios::GCController::Scripted(1)->SetElement("lefty", 1.0f);
    second->SetElement("a", 0.75f);
    Poll();
    // Full up on the stick is +1 for the controller and -1 on the engine's axis 1.
    EXPECT_EQ(Axis(1, 1), -1.0f);
    // A pressure of 0.75 counts as pressed. The one element sets the pad's own button, the
    // any-joystick button and the analog value on axis 14.
    EXPECT_TRUE(Key("joystick 2 button 14"));
    EXPECT_TRUE(Key("joystick button 14"));
    EXPECT_FALSE(Key("joystick 1 button 14"));
    EXPECT_EQ(Axis(2, 14), 0.75f);
    second->SetElement("a", 0.0f);
    Poll();
    EXPECT_FALSE(Key("joystick button 14"));
    EXPECT_EQ(Axis(2, 14), 0.0f);
}

TEST_F(MotionSensorsTest, APausePressShowsForOnePollAndNeverPastTheFourthController)
{
    for (int id = 1; id <= 5; ++id)
        ios::GCController::ConnectScripted(id, ios::GCController::kMicroGamepad, "Pad", true);
    Poll(); // installs the pause handlers
    for (int id = 1; id <= 5; ++id)
        ios::GCController::Scripted(id)->PressPause();
    Poll();
    EXPECT_TRUE(Key("joystick 1 button 0"));
    EXPECT_TRUE(Key("joystick 4 button 0"));
    EXPECT_FALSE(Key("joystick 5 button 0"));
    // No new press has come since the last poll, so this poll lets button 0 go by itself; the
    // pause handler reports presses without a release.
    Poll();
    EXPECT_FALSE(Key("joystick 1 button 0"));
    // Two presses between polls cancel out.
    ios::GCController::Scripted(2)->PressPause();
    ios::GCController::Scripted(2)->PressPause();
    Poll();
    EXPECT_FALSE(Key("joystick 2 button 0"));
}

TEST_F(MotionSensorsTest, WithoutControllersTheAnyJoystickButtonsReadNotPressed)
{
    // Holds buttons 0 to 16 down directly in the input manager. With no pad attached the poll
    // still has to write them, otherwise they would stay held.
    for (int b = 0; b < 17; ++b)
        m_Input->SetKeyPressed(KeyCodeFromName(("joystick button " + std::to_string(b)).c_str()), true);
    Poll();
    for (int b = 0; b < 17; ++b)
        EXPECT_FALSE(Key("joystick button " + std::to_string(b))) << b;
}

TEST_F(MotionSensorsTest, DescriptionsNameProfileConnectionNumberAndVendor)
{
    ios::GCController::ConnectScripted(1, ios::GCController::kExtendedGamepad, "Acme", true);
    ios::GCController::ConnectScripted(2, ios::GCController::kMicroGamepad, "Remote", false);
    // Has the same profile and flag as the first pad, yet its connection reads "unknown": here the
    // vendor name outweighs the flag that otherwise gives wired or wireless.
    ios::GCController::ConnectScripted(3, ios::GCController::kExtendedGamepad, "Forwarded Pad", true);
    EXPECT_EQ(GameControllerNames(),
              (std::vector<std::string>{"[extended,wired] joystick 1 by Acme", "[basic,wireless] joystick 2 by Remote",
                                        "[extended,unknown] joystick 3 by Forwarded Pad"}));
    EXPECT_EQ(GameControllerName(nullptr, 0), "unknown");
    // The engine's joystick-name query reads them through the shell callbacks.
    Seam<ShellServices>::ScopedOverride callbacks;
    InstallMotionSensorCallbacks();
    std::vector<core::string> names;
    GetJoystickNames(names);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_STREQ(names[0].c_str(), "[extended,wired] joystick 1 by Acme");
}

// SDL2's virtual joystick stands for a real pad: its stick and A button
// reach the engine like a scripted controller's.
TEST_F(MotionSensorsTest, SDLGameControllersAreControllersToo)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    // SDL refuses a description whose version field does not match, so it has to be filled in
    // after SDL_zero.
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Virtual Pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    // The virtual setters need an open joystick, so the test holds a handle of its own.
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr);
    // SDL counts up as negative, so -32768 is full up and ends as -1.0, like the scripted lefty of
    // 1.0. Values set here show only after SDL's next joystick update, which the poll has to bring
    // about.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    Poll();
    const std::vector<std::string> names = GameControllerNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "[extended,wired] joystick 1 by Virtual Pad");
    EXPECT_EQ(Axis(1, 1), -1.0f);
    EXPECT_TRUE(Key("joystick 1 button 14"));
    // The start button is the pause button: one poll.
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 1);
    Poll();
    EXPECT_TRUE(Key("joystick 1 button 0"));
    // Start is still held down here. Only the moment of pressing counts, so button 0 drops at the
    // second poll.
    Poll();
    EXPECT_FALSE(Key("joystick 1 button 0"));
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
    Poll();
    EXPECT_TRUE(GameControllerNames().empty());
    // SDL counts the users of a subsystem; this gives back the reference taken at the top of the
    // test.
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
// SDL2 looks for new devices at most twice a second while no pad is open, but
// a pad it lists without that search (a virtual one) is read in the poll that
// opens it.
TEST_F(MotionSensorsTest, APadThatAppearsRightAfterAPollIsReadInThePollThatOpensIt)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    // This poll searched for devices; the next one, moments later, does not.
    Poll();
    // Confirms that the poll found no pad, the condition under which SDL rations its search for
    // devices.
    ASSERT_TRUE(GameControllerNames().empty());
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Second Pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 1);
    Poll();
    EXPECT_EQ(GameControllerNames(), std::vector<std::string>({"[extended,wired] joystick 1 by Second Pad"}));
    // Unlike the vertical axis, the horizontal one keeps its sign: 32767 becomes 1.0 on axis 2.
    EXPECT_EQ(Axis(1, 2), 1.0f);
    EXPECT_TRUE(Key("joystick 1 button 13"));
    EXPECT_TRUE(Key("joystick button 13"));
    // Released: the next poll reads it (the pad is open, so every poll does).
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 0);
    Poll();
    EXPECT_FALSE(Key("joystick 1 button 13"));
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
    Poll();
    EXPECT_TRUE(GameControllerNames().empty());
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
} // namespace
