/*
 * Drives an orbit camera frame by frame with simulated touches, keys and a virtual clock, and
 * checks its angles, velocities, distance, placement and log lines. The fixture builds a target
 * and a camera object, and a test changes settings, calls Start once to derive offsets and signs,
 * then runs frames. Within a frame, input adds to a velocity, limits cut it, the angle moves by
 * it, and damping shrinks it for the next frame. Rotation and placement are separate: the camera
 * can turn without being moved. Many expected values depend on this order, so a changed step shows
 * up as a wrong number.
 */
#include <cmath>
#include <string>
#include <vector>

#include "App/Screens/ConfigurableOrbitCamera.h"
#include "App/Screens/PinchPanCamera.h"
#include "App/Screens/ScreensTexts.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Application.h"

namespace
{
using managed::Ref;
using Screens::ConfigurableOrbitCamera;
using screenstest::CountOf;
using screenstest::RaisedClass;
using VeltoEngine::Vector3;
namespace texts = Screens::ScreensTexts;

// Radians in one degree: multiply to get radians, divide to get degrees.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

class ConfigurableOrbitCameraTest : public screenstest::ScreensTest
{
protected:
    // A target at the origin and the camera 10 units in front of it,
    // looking at it along +z.
    Ref<ConfigurableOrbitCamera> MakeOrbit(bool withCamera = true)
    {
        // Each call makes a new pair of objects and repoints both members, so in a loop the
        // position and yaw helpers read the latest camera.
        m_Target = &MakeGameObject("Target");
        m_Camera = &MakeGameObject("Orbit", nullptr, Vector3f(0, 0, -10));
        if (withCamera)
            AddCamera(*m_Camera);
        Ref<ConfigurableOrbitCamera> orbit = AddComponent<ConfigurableOrbitCamera>(*m_Camera);
        orbit->target = TransformShell(*m_Target);
        return orbit;
    }
    // One frame with the touches given (none: no finger down).
    void Frame(ConfigurableOrbitCamera& orbit, std::vector<::Touch> touches = {})
    {
        // The touches must be in place before Update reads them. They are cleared afterwards so
        // that the next frame starts with no finger down.
        SetTouches(touches);
        orbit.Update();
        SetTouches({});
        EndFrame();
    }
    // The finger's position is fixed and only its delta varies, so a test's drag is described
    // fully by dx and dy.
    static ::Touch Drag(float dx, float dy) { return MakeTouch(0, 500, 400, dx, dy, 1); }
    Vector3f CameraPosition() const { return m_Camera->GetTransform().GetPosition(); }
    // The camera's yaw about the world up axis, from its forward direction.
    float CameraYaw() const
    {
        // Gives 0 when looking along +z and grows towards +x, the same direction in which the
        // component's yaw grows.
        const Vector3f forward = RotateVectorByQuat(m_Camera->GetTransform().GetRotation(), Vector3f(0, 0, 1));
        return std::atan2(forward.x, forward.z) / kDegrees;
    }

    GameObject* m_Target = nullptr;
    GameObject* m_Camera = nullptr;
};

TEST_F(ConfigurableOrbitCameraTest, ANewCameraHoldsTheStoredDefaultsAndStartUpTakesItsOffsetAndSigns)
{
    Ref<ConfigurableOrbitCamera> orbit = MakeOrbit();
    ConfigurableOrbitCamera& c = *orbit;
    // Read before Start, so these are the values a new component holds by itself. Other tests
    // count on them, for example the damping of 0.9 and the pitch limit of 60.
    const struct
    {
        const char* setting;
        float value;
        float expected;
    } floats[] = {
        {"distance", c.distance, 10},           {"maxDistance", c.maxDistance, 25},       {"minDistance", c.minDistance, 5},
        {"initialYaw", c.initialYaw, 0},        {"initialPitch", c.initialPitch, 0},      {"xSpeed", c.xSpeed, 1},
        {"ySpeed", c.ySpeed, 1},                {"zoomSpeed", c.zoomSpeed, 5},            {"xDamping", c.xDamping, 0.9f},
        {"yDamping", c.yDamping, 0.9f},         {"panelValue", c.panelValue, 0.1f},       {"pitchMin", c.pitchMin, -60},
        {"pitchMax", c.pitchMax, 60},           {"pitchOffset", c.pitchOffset, 0},        {"yawMin", c.yawMin, -60},
        {"yawMax", c.yawMax, 60},               {"yawOffset", c.yawOffset, 0},            {"autoRotateSpeed", c.autoRotateSpeed, 0.1f},
        {"spinSpeedCap", c.spinSpeedCap, 3},    {"collisionRadius", c.collisionRadius, 0.25f},
    };
    for (const auto& f : floats)
        EXPECT_EQ(f.value, f.expected) << f.setting;
    const struct
    {
        const char* setting;
        bool value;
        bool expected;
    } flags[] = {
        {"spinPermitA", c.spinPermitA, true},   {"spinPermitB", c.spinPermitB, true},       {"spinPermitC", c.spinPermitC, false},
        {"invertX", c.invertX, false},          {"invertY", c.invertY, false},              {"invertZoom", c.invertZoom, false},
        {"pitchLimitOn", c.pitchLimitOn, true}, {"yawLimitOn", c.yawLimitOn, false},        {"panelToggleD", c.panelToggleD, true},
        {"panelToggleE", c.panelToggleE, false}, {"autoRotate", c.autoRotate, false},       {"invertAutoRotate", c.invertAutoRotate, false},
        {"holdToSpin", c.holdToSpin, false},    {"spinByAxis", c.spinByAxis, false},        {"collisionOn", c.collisionOn, false},
    };
    for (const auto& f : flags)
        EXPECT_EQ(f.value, f.expected) << f.setting;
    EXPECT_EQ(c.spinKey, VeltoEngine::KeyCode::LeftControl);
    // The number is checked besides the name, so renumbering the key codes fails here too.
    EXPECT_EQ(static_cast<int32_t>(c.spinKey), 306);
    EXPECT_EQ(c.spinAxis.Get(), nullptr);

    // Two of the four inversions are switched on, so a sign taken from the wrong flag would show.
    c.invertY = true;
    c.invertAutoRotate = true;
    c.Start();
    EXPECT_EQ(c.currentDistance, 10.0f);
    EXPECT_EQ(c.xSign, 1);
    EXPECT_EQ(c.ySign, -1);
    EXPECT_EQ(c.zoomSign, 1);
    EXPECT_EQ(c.autoRotateSign, -1);
    // The offset runs from the target to the camera: -10 - 0 on z.
    EXPECT_EQ(c.startOffset.z, -10.0f);
    EXPECT_EQ(c.pressOffset.z, -10.0f) << "no press seen yet: the start offset";
    EXPECT_EQ(c.position.z, -10.0f);
    EXPECT_EQ(c.ownTransform.Get(), TransformShell(*m_Camera).Get());
}

TEST_F(ConfigurableOrbitCameraTest, StartUpTurnsByTheInitialYawAboutTheWorldUpThenByThePitchAboutItsOwnX)
{
    Ref<ConfigurableOrbitCamera> orbit = MakeOrbit();
    orbit->initialYaw = 90.0f;
    orbit->initialPitch = 30.0f;
    orbit->Start();
    EXPECT_EQ(orbit->yaw, 90.0f);
    EXPECT_EQ(orbit->pitch, 30.0f);
    const Vector3f forward = RotateVectorByQuat(m_Camera->GetTransform().GetRotation(), Vector3f(0, 0, 1));
    // Yawed to +x, then pitched down by 30 degrees about its own x axis.
    EXPECT_NEAR(forward.x, std::cos(30.0f * kDegrees), 1e-5f);
    EXPECT_NEAR(forward.y, -0.5f, 1e-5f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
    // The camera sits 10 units behind its own forward direction, so looking down by 30 degrees
    // lifts it by 10 * 0.5 = 5.
    EXPECT_NEAR(orbit->position.x, -10.0f * std::cos(30.0f * kDegrees), 1e-4f);
    EXPECT_NEAR(orbit->position.y, 5.0f, 1e-4f);
}

TEST_F(ConfigurableOrbitCameraTest, OneFingerFeedsTheVelocitiesByItsDeltaSpeedAndSign)
{
    // At speed 1 a pixel is worth 0.2 degrees: 10 pixels at speed 2 give 4. An upward drag lowers
    // the pitch unless inverted, and a speed of 0 switches its axis off, as in the last case.
    const struct
    {
        float xSpeed, ySpeed;
        bool invertX, invertY;
        float dx, dy;
        float yaw, pitch;
    } cases[] = {
        {1, 1, false, false, 10, 0, 2, 0},     {2, 1, false, false, 10, 0, 4, 0},   {1, 1, true, false, 10, 0, -2, 0},
        {0.5f, 1, false, false, -10, 0, -1, 0}, {1, 1, false, false, 0, 10, 0, -2}, {1, 1, false, true, 0, 10, 0, 2},
        {1, 0, false, false, 5, 30, 1, 0},
    };
    for (const auto& c : cases)
    {
        Ref<ConfigurableOrbitCamera> orbit = MakeOrbit();
        orbit->xSpeed = c.xSpeed;
        orbit->ySpeed = c.ySpeed;
        orbit->invertX = c.invertX;
        orbit->invertY = c.invertY;
        // Yaw accumulates only while its limit is on, so the limit is enabled with a range too
        // wide to cut these drags.
        orbit->yawLimitOn = true;
        orbit->yawMin = -180.0f;
        orbit->yawMax = 180.0f;
        orbit->Start();
        Frame(*orbit, {Drag(c.dx, c.dy)});
        const std::string what = "speed " + std::to_string(c.xSpeed) + " dx " + std::to_string(c.dx) + " dy " + std::to_string(c.dy);
        EXPECT_EQ(orbit->yaw, c.yaw) << what;
        EXPECT_EQ(orbit->pitch, c.pitch) << what;
        // Damping comes after the angle has moved: a velocity of 2 turns the camera by the full 2
        // degrees and is then stored as 1.8. The test repeats the same float multiplication, so
        // exact comparison works.
        EXPECT_EQ(orbit->yawVelocity, c.yaw * 0.9f) << what;
        EXPECT_EQ(orbit->pitchVelocity, c.pitch * 0.9f) << what;
    }
}

TEST_F(ConfigurableOrbitCameraTest, AFlickOfTenPixelsTurnsTwoDegreesThenDecaysByTheDampingAfterTheFingerLifts)
{
    LogCapture log;
    Ref<ConfigurableOrbitCamera> orbit = MakeOrbit();
    orbit->yawLimitOn = true;
    orbit->yawMin = -180.0f;
    orbit->yawMax = 180.0f;
    orbit->Start();
    Frame(*orbit, {Drag(10, 0)});
    // Placed at the press offset's length, turned with the camera.
    const Vector3f placed = CameraPosition();
    // Two degrees of yaw place the camera at about (-0.349, 0, -9.994), still 10 units from the
    // target.
    EXPECT_NEAR(placed.x, -10.0f * std::sin(2.0f * kDegrees), 1e-4f);
    EXPECT_NEAR(placed.z, -10.0f * std::cos(2.0f * kDegrees), 1e-4f);
    EXPECT_NEAR(Magnitude(placed), 10.0f, 1e-4f);
    EXPECT_EQ(CountOf(log, texts::kOrbitPlaced, kLogTypeLog), 1);

    // The velocity left after the drag is 1.8, then 1.62, then 1.458: 2 + 1.8 = 3.8, + 1.62 =
    // 5.42, + 1.458 = 6.878.
    const float yaws[] = {3.8f, 5.42f, 6.878f};
    for (float expected : yaws)
    {
        Frame(*orbit);
        EXPECT_FLOAT_EQ(orbit->yaw, expected);
        EXPECT_NEAR(CameraYaw(), expected, 1e-3f);
        const Vector3f still = CameraPosition();
        EXPECT_EQ(still.x, placed.x) << "no finger: the camera turns where it stands";
        EXPECT_EQ(still.z, placed.z);
    }
    // The count is still the one from the drag frame, so the decaying frames did not place the
    // camera.
    EXPECT_EQ(CountOf(log, texts::kOrbitPlaced, kLogTypeLog), 1);
    EXPECT_EQ(CountOf(log, texts::kOrbitHeld, kLogTypeWarning), 0);
}

TEST_F(ConfigurableOrbitCameraTest, LimitsCutTheVelocityToReachTheirBoundExactlyAndAnOffLimitKeepsTheAngle)
{
    Ref<ConfigurableOrbitCamera> orbit = MakeOrbit();
    orbit->initialPitch = 55.0f;
    orbit->initialYaw = 30.0f;
    orbit->yawMax = 35.0f;
    orbit->Start();
    // The pitch wants to go from 55 to 65, so its velocity is cut before it is applied, and
    // damping then works on the cut value.
    Frame(*orbit, {Drag(10, -50)});
    EXPECT_EQ(orbit->pitch, 60.0f) << "a pitch velocity of 10 is cut to 5";
    EXPECT_EQ(orbit->pitchVelocity, 5.0f * 0.9f);
    EXPECT_EQ(orbit->yaw, 30.0f) << "the yaw limit is off: nothing accumulates";
    // Already at the bound, the velocity is cut to 0, so no push against the limit is stored up
    // for later.
    Frame(*orbit, {Drag(0, -50)});
    EXPECT_EQ(orbit->pitch, 60.0f);
    EXPECT_EQ(orbit->pitchVelocity, 0.0f);

    // Switched on later, the range is measured from the kept value.
    orbit->yawLimitOn = true;
    // The yaw velocity gathers even while the limit is off. Clearing it makes the next drag add
    // exactly 2 to the kept 30.
    orbit->yawVelocity = 0.0f;
    Frame(*orbit, {Drag(10, 0)});
    EXPECT_EQ(orbit->yaw, 32.0f);
    Frame(*orbit, {Drag(10, 0)});
    EXPECT_EQ(orbit->yaw, 35.0f) << "3.8 cut to 3";
    // The remaining 2.7 plus 2 would pass the bound, so nothing is added.
    Frame(*orbit, {Drag(10, 0)});
    EXPECT_EQ(orbit->yaw, 35.0f);

    // The range sits around its offset.
    orbit->yawOffset = -100.0f;
    orbit->yawMin = -10.0f;
    Frame(*orbit, {Drag(-10, 0)});
    EXPECT_EQ(orbit->yaw, -65.0f) << "above offset + maximum: pulled down to it at once";
    Frame(*orbit, {Drag(-100, 0)});
    EXPECT_EQ(orbit->yaw, -110.0f);
}

// A trigger, key or axis, is held for one frame with a drag. The yaw velocity of that frame is
// latched and keeps turning the camera after the trigger and the finger are gone.
TEST_F(ConfigurableOrbitCameraTest, HoldToSpinLatchesTheCappedYawVelocityAndKeepsItUndamped)
{
    const struct
    {
        const char* what;
        float dx;
        bool byAxis;
        float spin;
    } cases[] = {
        {"key, 2 a frame", 10, false, 2.0f},
        {"key, capped at 3", 50, false, 3.0f},
        {"axis, 2 a frame", 10, true, 2.0f},
    };
    for (const auto& c : cases)
    {
        Ref<ConfigurableOrbitCamera> orbit = MakeOrbit();
        orbit->holdToSpin = true;
        orbit->spinByAxis = c.byAxis;
        orbit->spinAxis = managed::String::Create("Horizontal");
        // Wide enough that no spin here reaches a bound, since a limit would cut the velocity and
        // hide the latch.
        orbit->yawLimitOn = true;
        orbit->yawMin = -1000.0f;
        orbit->yawMax = 1000.0f;
        orbit->Start();
        if (c.byAxis)
        {
            m_Input->SetKeyPressed(275, true); // right arrow
            // Lets the key state reach the axis before the frame reads it.
            m_Input->UpdateAxes(1.0f);
        }
        else
        {
            m_Input->SetKeyPressed(kKeyLeftControl, true);
        }
        Frame(*orbit, {Drag(c.dx, 0)});
        EXPECT_TRUE(orbit->spinLatched) << c.what;
        EXPECT_EQ(orbit->spinVelocity, c.spin) << c.what;
        // Both triggers are released whichever was used, and the axis is updated again, so the
        // following turns can come only from the latch.
        m_Input->SetKeyPressed(275, false);
        m_Input->SetKeyPressed(kKeyLeftControl, false);
        m_Input->UpdateAxes(1.0f);
        // Taken after the trigger frame, so the loop measures just the undamped turns that follow
        // it.
        const float before = orbit->yaw;
        for (int frame = 1; frame <= 3; ++frame)
        {
            Frame(*orbit);
            EXPECT_EQ(orbit->yaw, before + c.spin * static_cast<float>(frame)) << c.what << " after the trigger, frame " << frame;
        }
        // Without the mode the velocity decays again; the latch stays.
        orbit->holdToSpin = false;
        // Two frames, hence two factors of the damping in the expected velocity.
        Frame(*orbit);
        Frame(*orbit);
        EXPECT_EQ(orbit->yawVelocity, c.spin * 0.9f * 0.9f) << c.what;
        EXPECT_TRUE(orbit->spinLatched) << c.what;
    }
}

TEST_F(ConfigurableOrbitCameraTest, HoldToSpinNeedsPermitsAAndBOrPermitC)
{
    // The latch condition is (a and b) or c. The key is down in each case, so the permits alone
    // decide the result.
    const struct
    {
        bool a, b, c;
        bool latches;
    } cases[] = {
        {true, true, false, true}, {true, false, false, false}, {false, true, false, false}, {false, false, true, true}, {false, false, false, false},
    };
    for (const auto& c : cases)
    {
        Ref<ConfigurableOrbitCamera> orbit = MakeOrbit();
        orbit->holdToSpin = true;
        orbit->spinPermitA = c.a;
        orbit->spinPermitB = c.b;
        orbit->spinPermitC = c.c;
        orbit->Start();
        m_Input->SetKeyPressed(kKeyLeftControl, true);
        Frame(*orbit, {Drag(10, 0)});
        m_Input->SetKeyPressed(kKeyLeftControl, false);
        EXPECT_EQ(orbit->spinLatched, c.latches) << c.a << c.b << c.c;
        // The velocity shows the outcome as well: a latched 2 stays 2, while an ordinary 2 is
        // damped to 1.8.
        EXPECT_EQ(orbit->yawVelocity, c.latches ? 2.0f : 2.0f * 0.9f) << c.a << c.b << c.c;
    }
}

TEST_F(ConfigurableOrbitCameraTest, AutoRotationAddsItsSpeedPerSecondOfTheVirtualClock)
{
    for (bool inverted : {false, true})
    {
        Ref<ConfigurableOrbitCamera> orbit = MakeOrbit();
        orbit->autoRotate = true;
        orbit->invertAutoRotate = inverted;
        // With a step of 0.0625 s this adds 8 * 0.0625 = 0.5 to the velocity each frame, and the
        // damping then halves it.
        orbit->autoRotateSpeed = 8.0f;
        orbit->xDamping = 0.5f;
        orbit->yawLimitOn = true;
        orbit->yawMin = -180.0f;
        orbit->yawMax = 180.0f;
        orbit->Start();
        // The expected yaws depend on this step, so a changed clock fails here first.
        EXPECT_EQ(VeltoEngine::Time::get_deltaTime(), 0.0625f);
        const float sign = inverted ? -1.0f : 1.0f;
        // Velocities are 0.5, then 0.25 + 0.5 = 0.75, then 0.375 + 0.5 = 0.875, which sum to these
        // yaws. The values are exact in binary, so they can be compared with ==.
        const float yaws[] = {0.5f, 1.25f, 2.125f};
        for (float expected : yaws)
        {
            Frame(*orbit);
            EXPECT_EQ(orbit->yaw, sign * expected) << inverted;
        }
    }
}

TEST_F(ConfigurableOrbitCameraTest, APanInProgressOrAMissingTargetHoldsTheCameraStillWithAWarningEachFrame)
{
    Ref<ConfigurableOrbitCamera> orbit = MakeOrbit();
    Ref<Screens::PinchPanCamera> pan = AddComponent<Screens::PinchPanCamera>(*m_Camera);
    orbit->Start();
    // A velocity other than zero makes a held frame visible: had it run as usual, the yaw would
    // have moved and damping would have changed the 4.
    orbit->yawVelocity = 4.0f;
    pan->pendingCapture = true;
    {
        LogCapture log;
        // The button stays down for three frames, yet the press is logged once, because it is
        // taken on the frame the button goes down.
        SetPrimaryButton(true);
        for (int frame = 0; frame < 3; ++frame)
            Frame(*orbit, {Drag(10, 10)});
        EXPECT_EQ(CountOf(log, texts::kOrbitHeld, kLogTypeWarning), 3);
        EXPECT_EQ(CountOf(log, texts::kOrbitPlaced, kLogTypeLog), 0);
        EXPECT_EQ(CountOf(log, texts::kOrbitPressed, kLogTypeLog), 1) << "the press is still taken";
        EXPECT_EQ(orbit->yawVelocity, 4.0f);
        EXPECT_EQ(CameraPosition().z, -10.0f);
        EXPECT_EQ(CameraYaw(), 0.0f);
        SetPrimaryButton(false);
    }
    // The pan is ended first, so the missing target is the only reason left for holding still.
    pan->pendingCapture = false;
    orbit->target = nullptr;
    {
        LogCapture log;
        // An empty class name means that nothing was raised: a missing target is handled, unlike a
        // missing camera.
        for (int frame = 0; frame < 2; ++frame)
            EXPECT_EQ(RaisedClass([&] { Frame(*orbit, {Drag(10, 10)}); }), "");
        EXPECT_EQ(CountOf(log, texts::kOrbitHeld, kLogTypeWarning), 2);
        EXPECT_EQ(orbit->yawVelocity, 4.0f);
        EXPECT_EQ(CameraYaw(), 0.0f);
    }
}

TEST_F(ConfigurableOrbitCameraTest, WithoutACameraTheFrameStopsWithANullReference)
{
    Ref<ConfigurableOrbitCamera> orbit = MakeOrbit(false);
    // Start runs outside the check, so it has to work without a camera; the exception belongs to
    // Update.
    orbit->Start();
    EXPECT_EQ(RaisedClass([&] { orbit->Update(); }), "System.NullReferenceException");
}

TEST_F(ConfigurableOrbitCameraTest, PlacementFollowsThePressOffsetAndCaptureOffsetChangesOnlyTheStartOffset)
{
    LogCapture log;
    Ref<ConfigurableOrbitCamera> orbit = MakeOrbit();
    orbit->Start();
    // Moved after Start, so the start offset remains -10 and only the press can pick up -4.
    m_Camera->GetTransform().SetPosition(Vector3f(0, 0, -4));
    SetPrimaryButton(true);
    Frame(*orbit);
    EXPECT_EQ(orbit->pressOffset.z, -4.0f);
    EXPECT_EQ(CountOf(log, texts::kOrbitPressed, kLogTypeLog), 1);
    EXPECT_EQ(CountOf(log, "(0.00, 0.00, -4.00)", kLogTypeLog), 1) << "the offset is logged each frame";
    EXPECT_EQ(CameraPosition().z, -4.0f);

    // The target is at the origin, so the vector passed in is also the resulting start offset. The
    // press offset must keep its value, since placement uses it.
    orbit->CaptureOffset(Vector3(3, 0, 0));
    EXPECT_EQ(orbit->startOffset.x, 3.0f);
    EXPECT_EQ(orbit->startOffset.z, 0.0f);
    EXPECT_EQ(orbit->pressOffset.z, -4.0f);
    Frame(*orbit);
    EXPECT_EQ(CameraPosition().z, -4.0f) << "the button is held: placed at the press offset";
    EXPECT_EQ(CountOf(log, texts::kOrbitPlaced, kLogTypeLog), 2);
    // With neither button nor finger down, the frame places nothing and the log count stays at 2.
    SetPrimaryButton(false);
    Frame(*orbit);
    EXPECT_EQ(CountOf(log, texts::kOrbitPlaced, kLogTypeLog), 2);
}

TEST_F(ConfigurableOrbitCameraTest, APinchMovesOnlyTheCurrentDistanceWithinItsRange)
{
    Ref<ConfigurableOrbitCamera> orbit = MakeOrbit();
    orbit->Start();
    // Both fingers share the same y, so the distance between them equals the span passed in.
    auto pinch = [&](float span) { Frame(*orbit, {MakeTouch(0, 100, 100, 0, 0, 1), MakeTouch(1, 100 + span, 100, 0, 0, 1)}); };
    pinch(100);
    EXPECT_EQ(orbit->currentDistance, 10.0f) << "the first frame only records the span";
    EXPECT_EQ(orbit->lastPinchSpan, 100.0f);
    // Narrowing by 40 at the default zoom speed of 5 adds 2, that is 0.05 per pixel.
    pinch(60);
    EXPECT_FLOAT_EQ(orbit->currentDistance, 12.0f);
    // A frame without two fingers resets the span to 0, so the next pinch starts by recording
    // again and cannot jump from an old span.
    Frame(*orbit, {Drag(0, 0)});
    EXPECT_EQ(orbit->lastPinchSpan, 0.0f);
    pinch(60);
    EXPECT_FLOAT_EQ(orbit->currentDistance, 12.0f);
    // Widening by 240 asks for 12 - 12 = 0, below the minimum distance.
    pinch(300);
    EXPECT_EQ(orbit->currentDistance, 5.0f) << "clamped to the minimum";
    orbit->invertZoom = true;
    // Zooming uses the stored sign, so the flag changed after Start needs this call to take
    // effect.
    orbit->RefreshSigns();
    pinch(10);
    EXPECT_EQ(orbit->currentDistance, 5.0f) << "inverted: narrowing lowers it";
    // 990 pixels wider would add 49.5 to the 5, far beyond the maximum.
    pinch(1000);
    EXPECT_EQ(orbit->currentDistance, 25.0f) << "clamped to the maximum";
    EXPECT_EQ(CameraPosition().z, -10.0f) << "the camera keeps its distance from the target";
}

TEST_F(ConfigurableOrbitCameraTest, ABodyOnTheCameraHasItsRotationFrozenAtStartUp)
{
    Ref<ConfigurableOrbitCamera> orbit = MakeOrbit();
    Rigidbody* body = CreateObjectFromCode<Rigidbody>();
    // The body must be on the object before Start, which is where its constraints are set.
    m_Camera->AddComponentInternal(body);
    orbit->Start();
    EXPECT_EQ(body->GetConstraints(), static_cast<int32_t>(kRigidbodyFreezeRotation));
}

TEST_F(ConfigurableOrbitCameraTest, TheCollisionTestShrinksTheDistanceToASphereCastsHitFromTheTarget)
{
    // Physics is set up by hand for this test: the classes and the manager have to exist before a
    // collider is added or a cast is made.
    PhysicMaterial::InitializeClass();
    PhysicsManager::InitializeClass();
    PhysicsManager* physics = CreateObjectFromCode<PhysicsManager>();
    Collider::InitializeClass();
    Rigidbody::InitializeClass();
    // The table is shared, so it is built only if nothing has built it earlier.
    if (!GetMessageHandler().IsSupportTableBuilt())
        GetMessageHandler().BuildSupportTable();
    {
        // This inner scope releases the orbit reference before the physics manager is deleted
        // below.
        Ref<ConfigurableOrbitCamera> orbit = MakeOrbit();
        // A wall between the target and the camera, its near face 5.5 from
        // the target.
        GameObject& wall = MakeGameObject("Wall", nullptr, Vector3f(0, 0, -6));
        BoxCollider* box = CreateObjectFromCode<BoxCollider>();
        wall.AddComponentInternal(box);
        // One unit deep and centred at z = -6, the box spans -6.5 to -5.5.
        box->SetSize(Vector3f(4, 4, 1));
        orbit->Start();
        // The wall is already in the way, so the unchanged distance shows that the switch, not a
        // missing hit, decides.
        Frame(*orbit);
        EXPECT_EQ(orbit->distance, 10.0f) << "off by default";
        orbit->collisionOn = true;
        Frame(*orbit);
        // The sphere's centre stops one radius before the face: 5.5 - 0.25 = 5.25.
        EXPECT_NEAR(orbit->distance, 5.25f, 1e-3f) << "the sphere's radius short of the face";
        EXPECT_EQ(CameraPosition().z, -10.0f) << "the distance places nothing";
        // The wall goes first, so its collider is removed while the physics manager still exists.
        DestroyObjectImmediate(&wall);
    }
    Object::DeleteInstance(physics);
    PhysicsManager::CleanupClass();
}
} // namespace
