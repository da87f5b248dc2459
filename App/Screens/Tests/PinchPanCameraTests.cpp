/*
 * Drives the two-finger and the mouse-drag camera with made-up input and checks where the camera
 * ends up, what field of view it has and when the orbit camera is given a new offset. The touch
 * tests go through Frame, which updates the pinch camera alone, so the orbit camera acts only
 * where a test calls it. The two are tied by pendingCapture: a pan sets it, and a finger lift or a
 * button press clears it and hands the panned offset over. The mouse-drag camera is tested on an
 * object of its own.
 */
#include <cmath>
#include <string>
#include <vector>

#include "App/Screens/ConfigurableOrbitCamera.h"
#include "App/Screens/PinchPanCamera.h"
#include "App/Screens/ScreensTexts.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
using managed::Ref;
using Screens::ConfigurableOrbitCamera;
using Screens::MouseDragCamera;
using Screens::PinchPanCamera;
using screenstest::CountOf;
using screenstest::RaisedClass;
using VeltoEngine::Vector3;
namespace texts = Screens::ScreensTexts;

constexpr float kPinchDegrees = 3.14159265358979f / 180.0f;

// The main camera (tagged) with a child camera, the pinch-and-pan and orbit
// cameras on the main camera's object, and the orbit's target at the origin.
class PinchPanCameraTest : public screenstest::ScreensTest
{
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        m_Target = &MakeGameObject("Target");
        m_Main = &MakeGameObject("Main", nullptr, Vector3f(0, 0, -10));
        // The tag has to be on before m_Pinch->Start(), which finds the main camera by it and
        // raises a null reference without it.
        m_Main->SetTag(TagManager::kMainCameraTag);
        m_MainCamera = AddCamera(*m_Main);
        m_ChildCamera = AddCamera(MakeGameObject("Child", m_Main));
        m_Orbit = AddComponent<ConfigurableOrbitCamera>(*m_Main);
        // With the target at the origin, the orbit camera's offset equals the main camera's
        // position, so tests can compare startOffset with MainPosition() directly.
        m_Orbit->target = TransformShell(*m_Target);
        m_Pinch = AddComponent<PinchPanCamera>(*m_Main);
        m_Orbit->Start();
        m_Pinch->Start();
    }
    // Runs one frame of the pinch camera. The touches are taken away after the update, so a finger
    // that stays down must be passed again in the next call.
    void Frame(std::vector<::Touch> touches = {})
    {
        SetTouches(touches);
        m_Pinch->Update();
        SetTouches({});
        EndFrame();
    }
    Vector3f MainPosition() const { return m_Main->GetTransform().GetPosition(); }

    GameObject* m_Target = nullptr;
    GameObject* m_Main = nullptr;
    Ref<VeltoEngine::Camera> m_MainCamera;
    Ref<VeltoEngine::Camera> m_ChildCamera;
    Ref<ConfigurableOrbitCamera> m_Orbit;
    Ref<PinchPanCamera> m_Pinch;
};

// Other tests rest on these two speeds: 20 pixels of spread times 0.2 is 4 degrees of zoom, and a
// tenth of the viewport times 2.22 is a move of 0.222.
TEST_F(PinchPanCameraTest, StartUpFindsTheTaggedCameraAndItsFirstChildsCamera)
{
    EXPECT_EQ(m_Pinch->zoomSpeed, 0.2f);
    EXPECT_EQ(m_Pinch->panSpeed, 2.22f);
    EXPECT_FALSE(m_Pinch->pendingCapture);
    EXPECT_EQ(m_Pinch->mainCamera.Get(), m_MainCamera.Get());
    EXPECT_EQ(m_Pinch->childCamera.Get(), m_ChildCamera.Get());
}

// The angle is the one between the two fingers' movements, not between their positions. The cases
// at 21.5 and 23 degrees close in on the limit from both sides.
TEST_F(PinchPanCameraTest, FingersUpTo22DegreesApartPanAndWiderOnesZoom)
{
    const struct
    {
        float degrees;
        bool pans;
    } cases[] = {{0.0f, true}, {15.0f, true}, {21.5f, true}, {23.0f, false}, {90.0f, false}, {180.0f, false}};
    for (const auto& c : cases)
    {
        // Each case starts from the same state. A flag or position left by an earlier pan would
        // make the zoom cases look like pans.
        m_Pinch->pendingCapture = false;
        m_Main->GetTransform().SetPosition(Vector3f(0, 0, -10));
        m_MainCamera->set_fieldOfView(60.0f);
        m_ChildCamera->set_fieldOfView(60.0f);
        // The first finger moves by (10, 0) and the second by 10 pixels at the case's angle to it.
        // At 180 degrees that is (-10, 0): the fingers were 120 pixels apart and are now 100, so
        // the field of view has to change.
        const float dx = 10.0f * std::cos(c.degrees * kPinchDegrees);
        const float dy = 10.0f * std::sin(c.degrees * kPinchDegrees);
        // Both fingers 100 pixels apart on x, the second moving at the angle.
        Frame({MakeTouch(0, 100, 100, 10, 0, 1), MakeTouch(1, 200, 100, dx, dy, 1)});
        const std::string what = std::to_string(c.degrees) + " degrees";
        EXPECT_EQ(m_Pinch->pendingCapture, c.pans) << what;
        EXPECT_EQ(MainPosition().x != 0.0f, c.pans) << what;
        EXPECT_EQ(m_MainCamera->get_fieldOfView() != 60.0f, !c.pans) << what;
    }
}

// A delta of 102.4 / 1024 = 0.1 of the viewport times 2.22 gives 0.222, negated because the camera
// moves against the fingers. Two fingers do not double it. The second touch is in phase 2, so one
// finger in phase 1 is enough for a pan.
TEST_F(PinchPanCameraTest, APanMovesAgainstTheFingerByTheViewportDeltaTimesThePanSpeed)
{
    LogCapture log;
    // 102.4 x 76.8 pixels of the 1024 x 768 screen: a tenth of the viewport.
    Frame({MakeTouch(0, 300, 300, 102.4f, 76.8f, 1), MakeTouch(1, 500, 300, 102.4f, 76.8f, 2)});
    const Vector3f moved = MainPosition();
    EXPECT_NEAR(moved.x, -0.222f, 1e-5f);
    EXPECT_NEAR(moved.y, -0.222f, 1e-5f);
    EXPECT_EQ(moved.z, -10.0f);
    EXPECT_TRUE(m_Pinch->pendingCapture);
    EXPECT_EQ(CountOf(log, texts::kPinchPanPan, kLogTypeLog), 1);
    EXPECT_EQ(m_MainCamera->get_fieldOfView(), 60.0f);

    // Turned, the camera still pans across its view, along its own right
    // axis: half round, right is -x; a quarter round, right is -z.
    const struct
    {
        const char* what;
        Quaternionf rotation;
        Vector3f moved;
    } turns[] = {
        {"half round", Quaternionf(0, 1, 0, 0), Vector3f(0.222f, 0, -10)},
        {"quarter round", Quaternionf(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)), Vector3f(0, 0, -10 + 0.222f)},
    };
    for (const auto& t : turns)
    {
        // Pans add up, so each turn starts again from the same place. In the quarter turn the move
        // of -0.222 along a right axis of -z becomes +0.222 on z, from -10 to -9.778.
        m_Main->GetTransform().SetPosition(Vector3f(0, 0, -10));
        m_Main->GetTransform().SetRotation(t.rotation);
        Frame({MakeTouch(0, 300, 300, 102.4f, 0, 1), MakeTouch(1, 500, 300, 102.4f, 0, 1)});
        EXPECT_NEAR(MainPosition().x, t.moved.x, 1e-5f) << t.what;
        EXPECT_NEAR(MainPosition().y, t.moved.y, 1e-5f) << t.what;
        EXPECT_NEAR(MainPosition().z, t.moved.z, 1e-5f) << t.what;
    }
}

// The last two cases pass the ends of the range. Spread by 500 each, the fingers are 1000 pixels
// further apart, 200 degrees in, and 60 - 200 stops at 0.1. Closed by 49 each, they are 98 pixels
// nearer, 19.6 degrees out, and 160 + 19.6 stops at 169.9.
TEST_F(PinchPanCameraTest, APinchChangesBothFieldsOfViewTogetherWithinTheirRange)
{
    const struct
    {
        const char* what;
        float spread;
        float start;
        float fov;
    } cases[] = {
        // The fingers were 100 pixels apart; spread by 10 each they are 120
        // apart: 20 pixels, 4 degrees in.
        {"apart", 10.0f, 60.0f, 56.0f},
        {"together", -10.0f, 60.0f, 64.0f},
        {"far apart", 500.0f, 60.0f, 0.1f},
        {"far together", -49.0f, 160.0f, 169.9f},
    };
    for (const auto& c : cases)
    {
        m_MainCamera->set_fieldOfView(c.start);
        // The child starts 5 degrees off, so equal values afterwards show that it is given the
        // main camera's result and not the same change.
        m_ChildCamera->set_fieldOfView(c.start + 5.0f);
        // Position minus delta is where a finger was: 100 and 200 in every case, hence the former
        // distance of 100. The opposite deltas are 180 degrees apart, so this zooms and never
        // pans.
        Frame({MakeTouch(0, 100 - c.spread, 100, -c.spread, 0, 1), MakeTouch(1, 200 + c.spread, 100, c.spread, 0, 1)});
        EXPECT_FLOAT_EQ(m_MainCamera->get_fieldOfView(), c.fov) << c.what;
        EXPECT_EQ(m_ChildCamera->get_fieldOfView(), m_MainCamera->get_fieldOfView()) << c.what << ": the child takes the main camera's value";
        EXPECT_FALSE(m_Pinch->pendingCapture) << c.what;
        EXPECT_EQ(MainPosition().x, 0.0f) << c.what;
    }
}

// The third frame has two fingers with deltas but in phases 2 and 0, and still nothing happens:
// movement is judged by the phase, not by the delta.
TEST_F(PinchPanCameraTest, OneOrThreeFingersOrNoMovementDoNothing)
{
    const std::vector<std::vector<::Touch>> frames = {
        {MakeTouch(0, 100, 100, 10, 0, 1)},
        {MakeTouch(0, 100, 100, 10, 0, 1), MakeTouch(1, 200, 100, 10, 0, 1), MakeTouch(2, 300, 100, 10, 0, 1)},
        {MakeTouch(0, 100, 100, 10, 0, 2), MakeTouch(1, 200, 100, 30, 0, 0)},
    };
    for (const auto& touches : frames)
    {
        Frame(touches);
        EXPECT_EQ(MainPosition().x, 0.0f) << touches.size();
        EXPECT_EQ(m_MainCamera->get_fieldOfView(), 60.0f) << touches.size();
        EXPECT_FALSE(m_Pinch->pendingCapture) << touches.size();
    }
}

TEST_F(PinchPanCameraTest, AfterAPanTheOrbitCameraTakesTheNewOffsetOnceWhenAFingerLifts)
{
    Frame({MakeTouch(0, 300, 300, 102.4f, 0, 1), MakeTouch(1, 500, 300, 102.4f, 0, 1)});
    ASSERT_TRUE(m_Pinch->pendingCapture);
    const Vector3f panned = MainPosition();
    EXPECT_EQ(m_Orbit->startOffset.x, 0.0f) << "not yet";
    // The second finger's phase 3 is the lift. Both deltas are zero, so the camera still stands at
    // the panned position when its offset is taken.
    Frame({MakeTouch(0, 300, 300, 0, 0, 2), MakeTouch(1, 500, 300, 0, 0, 3)});
    EXPECT_FALSE(m_Pinch->pendingCapture);
    EXPECT_EQ(m_Orbit->startOffset.x, panned.x);
    EXPECT_EQ(m_Orbit->startOffset.z, -10.0f);

    // Once: a later lift hands nothing over.
    m_Orbit->startOffset = Vector3(7, 7, 7);
    Frame({MakeTouch(0, 300, 300, 0, 0, 3), MakeTouch(1, 500, 300, 0, 0, 3)});
    EXPECT_EQ(m_Orbit->startOffset.x, 7.0f);
}

TEST_F(PinchPanCameraTest, AfterAPanTheNextPressHandsTheOffsetOverWhateverTheFingerCount)
{
    Frame({MakeTouch(0, 300, 300, 102.4f, 0, 1), MakeTouch(1, 500, 300, 102.4f, 0, 1)});
    ASSERT_TRUE(m_Pinch->pendingCapture);
    {
        LogCapture log;
        // While pendingCapture is set, the orbit camera's update only warns; its old offset would
        // not match the panned position.
        m_Orbit->Update();
        EXPECT_EQ(CountOf(log, texts::kOrbitHeld, kLogTypeWarning), 1) << "the orbit camera waits for the hand-over";
    }
    const float panned = MainPosition().x;
    Frame({MakeTouch(0, 300, 300, 0, 0, 2)});
    EXPECT_TRUE(m_Pinch->pendingCapture) << "one finger, no press: still waiting";
    SetPrimaryButton(true);
    Frame({MakeTouch(0, 300, 300, 0, 0, 0)});
    EXPECT_FALSE(m_Pinch->pendingCapture);
    EXPECT_EQ(m_Orbit->startOffset.x, panned);
    SetPrimaryButton(false);
}

// Start succeeds here because the fixture's tagged camera exists. Setting the flag by hand
// replaces the pan, and the press then asks for the hand-over. The orbit camera on m_Main is not
// used in place of the one this object lacks.
TEST_F(PinchPanCameraTest, AHandOverWithoutAnOrbitCameraStopsWithANullReference)
{
    GameObject& bare = MakeGameObject("Bare");
    AddCamera(bare);
    Ref<PinchPanCamera> pinch = AddComponent<PinchPanCamera>(bare);
    pinch->Start();
    pinch->pendingCapture = true;
    SetPrimaryButton(true);
    EXPECT_EQ(RaisedClass([&] { pinch->Update(); }), "System.NullReferenceException");
    SetPrimaryButton(false);
}

TEST_F(PinchPanCameraTest, WithoutATaggedCameraStartUpStopsWithANullReference)
{
    m_Main->SetTag(0);
    // A new component is needed, since the fixture's own was started while the tag was still on.
    Ref<PinchPanCamera> pinch = AddComponent<PinchPanCamera>(MakeGameObject("Other"));
    EXPECT_EQ(RaisedClass([&] { pinch->Start(); }), "System.NullReferenceException");
}

TEST_F(PinchPanCameraTest, TheMouseDragCameraPansByThePointersMovementWhileTheButtonIsHeld)
{
    GameObject& object = MakeGameObject("Drag");
    Ref<MouseDragCamera> drag = AddComponent<MouseDragCamera>(object);
    EXPECT_EQ(drag->panSpeed, 2.0f);
    auto frame = [&](float x, float y)
    {
        m_Input->SetMousePosition(Vector2f(x, y));
        drag->Update();
        EndFrame();
    };
    frame(100, 100);
    EXPECT_FALSE(drag->dragging);
    SetPrimaryButton(true);
    frame(100, 100);
    EXPECT_TRUE(drag->dragging);
    EXPECT_EQ(drag->pressPosition.x, 100.0f);
    EXPECT_EQ(object.GetTransform().GetPosition().x, 0.0f) << "the press itself moves nothing";
    frame(110, 105);
    // Here the movement is in plain pixels, not in parts of the viewport: 10 pixels times the
    // speed 2, against the pointer, is -20.
    EXPECT_EQ(object.GetTransform().GetPosition().x, -20.0f);
    EXPECT_EQ(object.GetTransform().GetPosition().y, -10.0f);
    frame(111, 105);
    EXPECT_EQ(object.GetTransform().GetPosition().x, -22.0f) << "from the previous frame, not from the press";
    SetPrimaryButton(false);
    frame(300, 300);
    EXPECT_FALSE(drag->dragging);
    EXPECT_EQ(object.GetTransform().GetPosition().x, -22.0f);

    // Turned a quarter round the up axis, its right is -z: a drag to the
    // right moves it to +z, across its view.
    object.GetTransform().SetPosition(Vector3f(0, 0, 0));
    object.GetTransform().SetRotation(Quaternionf(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));
    SetPrimaryButton(true);
    // The pointer jumps from 300 to 100 on this press. The jump must not count as a drag: it would
    // put z near -400, where the one pixel that follows gives 2.
    frame(100, 100);
    frame(101, 100);
    EXPECT_NEAR(object.GetTransform().GetPosition().x, 0.0f, 1e-5f);
    EXPECT_NEAR(object.GetTransform().GetPosition().z, 2.0f, 1e-5f);
    SetPrimaryButton(false);
}
} // namespace
