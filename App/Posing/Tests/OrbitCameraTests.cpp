#include "App/Posing/Demos/OrbitCamera.h"
#include "App/Posing/Tests/ComponentTestSupport.h"
#include "App/Shared/ContentNames.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace posingtest
{
namespace orbit_camera_tests
{
using managed::Ref;
using Posing::PointerLookRotator;
using Posing::TargetOrbitCamera;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// An orbit camera (with its camera) around a target at (0, 0, 5); the
// input axes are doubles. The steps are called as a driver calls them.
class OrbitCameraTest : public ComponentTest
{
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        SetFrameTime(0.1f);
        m_TargetObject = &MakeGameObject("Target", nullptr, Vector3f(0.0f, 0.0f, 5.0f));
        m_CameraObject = &MakeGameObject("Camera");
        m_Camera = CreateObjectFromCode<Camera>();
        m_CameraObject->AddComponentInternal(m_Camera);
        m_Orbit = AddKitComponent<TargetOrbitCamera>(*m_CameraObject);
        m_Orbit->target = TransformShell(*m_TargetObject);
        m_Orbit->SetUpEntry();
    }

    GameObject* m_TargetObject = nullptr;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    Ref<TargetOrbitCamera> m_Orbit;
};

// The angle is brought once into [-360, 360], then clamped.
TEST(OrbitCameraClampAngle, WrapsOnceThenClamps)
{
    struct Case
    {
        float angle, min, max, expected;
    };
    const Case cases[] = {
        {400.0f, -360.0f, 360.0f, 40.0f}, {-400.0f, -360.0f, 360.0f, -40.0f}, {30.0f, -20.0f, 80.0f, 30.0f},
        {100.0f, -20.0f, 80.0f, 80.0f},   {-730.0f, -1000.0f, 1000.0f, -370.0f}, {-400.0f, -20.0f, 80.0f, -20.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TargetOrbitCamera::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
        EXPECT_EQ(PointerLookRotator::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
    }
}

// A pitch of 400 after input is 40 before the clamp, -400 is -40.
TEST_F(OrbitCameraTest, PitchIsWrappedBeforeTheClamp)
{
    m_Orbit->pitchMin = -90.0f;
    m_Orbit->pitchMax = 90.0f;
    m_Orbit->set_pitch(400.0f);
    m_Orbit->UpdateInput();
    EXPECT_FLOAT_EQ(m_Orbit->get_pitch(), 40.0f);
    m_Orbit->set_pitch(-400.0f);
    m_Orbit->UpdateInput();
    EXPECT_FLOAT_EQ(m_Orbit->get_pitch(), -40.0f);
}

// With every rotate switch off the pointer neither yaws nor pitches, but
// the wheel still zooms; a switch's button held turns again.
TEST_F(OrbitCameraTest, RotateSwitchesGateTheOrbitButNotTheZoom)
{
    m_Orbit->rotateAlways = false;
    SetAxis(ContentNames::kDragHorizontalAxis, 2.0f);
    SetAxis(ContentNames::kDragVerticalAxis, 1.0f);
    SetAxis(ContentNames::kScrollWheelAxis, 0.5f);
    m_Orbit->UpdateInput();
    EXPECT_EQ(m_Orbit->get_yaw(), 0.0f);
    EXPECT_EQ(m_Orbit->get_pitch(), 0.0f);
    EXPECT_EQ(m_Orbit->get_targetDistance(), 9.0f);

    m_Orbit->rotateOnRightButton = true;
    SetPointerButtonsHeld(1u << 0);
    m_Orbit->UpdateInput();
    EXPECT_EQ(m_Orbit->get_yaw(), 0.0f) << "the left button is not the switch's";
    SetPointerButtonsHeld(1u << 1);
    m_Orbit->UpdateInput();
    EXPECT_FLOAT_EQ(m_Orbit->get_yaw(), 7.0f);
    EXPECT_FLOAT_EQ(m_Orbit->get_pitch(), -3.5f);
}

// Each frame of wheel input moves the target distance one step, in by a
// positive axis and out by a negative one, within the limits.
TEST_F(OrbitCameraTest, ScrollStepsTheDistanceWithinTheLimits)
{
    SetAxis(ContentNames::kScrollWheelAxis, 0.1f);
    const float inward[] = {9.0f, 8.0f, 7.0f, 6.0f, 5.0f, 4.0f, 4.0f};
    for (float expected : inward)
    {
        m_Orbit->UpdateInput();
        EXPECT_EQ(m_Orbit->get_targetDistance(), expected);
    }
    SetAxis(ContentNames::kScrollWheelAxis, -3.0f);
    for (int i = 0; i < 8; ++i)
        m_Orbit->UpdateInput();
    EXPECT_EQ(m_Orbit->get_targetDistance(), 10.0f);
}

// The camera sits behind the target along its rotation, at the smoothed
// distance; with its camera disabled it stays where it is.
TEST_F(OrbitCameraTest, TransformFollowsTheTargetAndStopsWithTheCameraOff)
{
    m_Orbit->set_yaw(90.0f);
    m_Orbit->set_targetDistance(6.0f);
    m_Orbit->UpdateTransform();
    // distance 10 + (6 - 10) x 10 x 0.1 = 6; turned 90 degrees: back is -x.
    EXPECT_FLOAT_EQ(m_Orbit->distance, 6.0f);
    ExpectNear(TransformShell(*m_CameraObject)->get_position(), Vector3(-6.0f + 0.5f, 1.5f, 5.0f));
    ExpectNear(TransformShell(*m_CameraObject)->get_rotation() * Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));

    m_Camera->SetEnabled(false);
    m_Orbit->set_yaw(0.0f);
    m_Orbit->UpdateTransform();
    SetAxis(ContentNames::kScrollWheelAxis, 1.0f);
    m_Orbit->UpdateInput();
    ExpectNear(TransformShell(*m_CameraObject)->get_position(), Vector3(-5.5f, 1.5f, 5.0f));
    EXPECT_EQ(m_Orbit->get_targetDistance(), 6.0f);
}

// The look rotator turns by the pointer and keeps the pitch within its
// limits.
TEST_F(OrbitCameraTest, LookRotatorTurnsAndClampsThePitch)
{
    GameObject& head = MakeGameObject("Head");
    Ref<PointerLookRotator> look = AddKitComponent<PointerLookRotator>(head);
    look->SetUpEntry();
    SetAxis(ContentNames::kDragHorizontalAxis, 10.0f);
    SetAxis(ContentNames::kDragVerticalAxis, -40.0f);
    look->UpdateRotation();
    EXPECT_FLOAT_EQ(look->yaw, 30.0f);
    EXPECT_FLOAT_EQ(look->pitch, 89.0f);
    const Quaternion expected =
        Quaternion::AngleAxis(30.0f, Vector3(0.0f, 1.0f, 0.0f)) * Quaternion::AngleAxis(89.0f, Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_GT(std::fabs(Quaternion::Dot(TransformShell(head)->get_rotation(), expected)), 0.99999f);
}
} // namespace orbit_camera_tests
} // namespace posingtest
