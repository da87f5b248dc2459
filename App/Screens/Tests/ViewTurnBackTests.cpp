/*
 * Checks the pure angle helpers of ViewTurnBack first, then the behaviours themselves in a small
 * scene with two tagged cameras and two tagged pivots. The fixture builds that scene in SetUp,
 * MakeView adds a named view object and starts it by hand, PlaceMain puts the main camera at a
 * known yaw, and RunFrame moves a running turn on. The tests share the camera behaviours held by
 * the fixture, so which of them are enabled at each point is what shows who has the cameras. The
 * last test drives ViewDragRotator with simulated touches and a fixed frame time.
 */
#include <cmath>
#include <string>
#include <vector>

#include "App/Screens/ConfigurableOrbitCamera.h"
#include "App/Screens/OrbitCameras.h"
#include "App/Screens/PinchPanCamera.h"
#include "App/Screens/ScreensTexts.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "App/Screens/ViewTurnBack.h"
#include "App/Shared/ContentNames.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Transform.h"

namespace
{
using managed::Ref;
using Screens::CameraRig;
using Screens::TouchOrbitCamera;
using Screens::ViewTurnBack;
using screenstest::CountOf;

// Degrees to radians. The rig keeps its shown yaw in radians, while the transforms report Euler
// angles in degrees.
constexpr float kTurnBackDeg = 0.017453292f;
// The tag numbers have to differ from each other; SetUp binds them to the names that
// ViewTurnBack::Start looks up.
constexpr int kTurnBackPivotTag = 20;
constexpr int kSecondCameraTag = 22;
constexpr int kSecondPivotTag = 23;

TEST(ViewTurnBackMath, QuarterTurnsTiesDistancesAndStepSizes)
{
    // A yaw halfway between two quarters goes to the lower one (45 to 0, 135 to 90), and anything
    // past 315 wraps to 0, so 360 never comes back as a target.
    const struct
    {
        float yaw;
        float quarter;
    } quarters[] = {{45, 0}, {135, 90}, {225, 180}, {315, 270}, {46, 90}, {359, 0}, {0, 0}, {360, 0}};
    for (const auto& q : quarters)
        EXPECT_EQ(ViewTurnBack::NearestQuarterTurn(q.yaw), q.quarter) << q.yaw;

    // 10 and 279 lie on opposite sides of level, so the way leads through 0: 10 + (360 - 279) =
    // 91. The next two pairs each lie on one side and give the plain difference.
    EXPECT_EQ(ViewTurnBack::PitchDistance(10.0f, 279.0f), 91.0f);
    EXPECT_EQ(ViewTurnBack::PitchDistance(300.0f, 279.0f), 21.0f);
    EXPECT_EQ(ViewTurnBack::PitchDistance(10.0f, 80.0f), 70.0f);
    EXPECT_EQ(ViewTurnBack::PitchDistance(350.0f, 0.0f), 10.0f);
    EXPECT_EQ(ViewTurnBack::AngularDistance(350.0f, 10.0f), 20.0f);

    // Each band includes its upper bound: 3 still takes the finest step, and 3.01 already takes
    // the next one.
    const struct
    {
        float remaining;
        float step;
    } steps[] = {{3, 0.33f}, {3.01f, 0.44f}, {7, 0.44f}, {11, 2.44f}, {35, 5.44f}, {35.5f, 9.54f}, {0.1f, 0.33f}};
    for (const auto& s : steps)
        EXPECT_EQ(ViewTurnBack::StepSize(s.remaining), s.step) << s.remaining;
}

// Both cameras with their orbit cameras and the behaviours the turn-back
// switches off, the two pivots, and a view object.
class ViewTurnBackTest : public screenstest::ScreensTest
{
protected:
    void SetUp() override
    {
        // The tags must be bound to their names before objects carry them, because Start finds the
        // cameras and pivots by tag and raises when one is missing.
        ScreensTest::SetUp();
        m_Tags->SetTag(kTurnBackPivotTag, ContentNames::kFigurePivotTag);
        m_Tags->SetTag(kSecondCameraTag, ContentNames::kSecondCameraTag);
        m_Tags->SetTag(kSecondPivotTag, ContentNames::kSecondPivotTag);
        MakeGameObject("Pivot").SetTag(kTurnBackPivotTag);
        // The second pivot stands far from the first, so the orbits of the two cameras can't be
        // mistaken for one another.
        MakeGameObject("SecondPivot", nullptr, Vector3f(100, 0, 0)).SetTag(kSecondPivotTag);
        m_Main = &MakeGameObject("Main");
        m_Main->SetTag(TagManager::kMainCameraTag);
        AddCamera(*m_Main);
        m_Rig = AddComponent<CameraRig>(*m_Main);
        m_Configurable = AddComponent<Screens::ConfigurableOrbitCamera>(*m_Main);
        m_Second = &MakeGameObject("Second");
        m_Second->SetTag(kSecondCameraTag);
        AddCamera(*m_Second);
        m_Touch = AddComponent<TouchOrbitCamera>(*m_Second);
        m_PinchPan = AddComponent<Screens::PinchPanCamera>(*m_Second);
    }
    Ref<ViewTurnBack> MakeView(const char* name)
    {
        // Start is called directly, so the view's targets and the camera switches are in place
        // when this returns, without a frame having to run.
        Ref<ViewTurnBack> view = AddComponent<ViewTurnBack>(MakeGameObject(name));
        view->Start();
        return view;
    }
    // The main camera on its orbit of radius 18 at the yaw (degrees), as
    // the rig would show it.
    void PlaceMain(float yawDegrees)
    {
        m_Rig->shownYaw = yawDegrees * kTurnBackDeg;
        Ref<VeltoEngine::Transform> main = TransformShell(*m_Main);
        // The camera stands opposite to its viewing direction: at yaw 90 it is at (-18, 0, 0) and
        // looks along +x, so its Euler yaw equals the yaw asked for.
        main->set_position(VeltoEngine::Vector3(-18.0f * std::sin(yawDegrees * kTurnBackDeg), 0.0f, -18.0f * std::cos(yawDegrees * kTurnBackDeg)));
        main->LookAt(VeltoEngine::Vector3(0, 0, 0), VeltoEngine::Vector3(0, 1, 0));
    }
    float MainYaw() { return TransformShell(*m_Main)->get_eulerAngles().y; }
    void RunFrame()
    {
        // Resumes the turn-back coroutine, which waits one frame between steps.
        m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
        EndFrame();
    }

    GameObject* m_Main = nullptr;
    GameObject* m_Second = nullptr;
    Ref<CameraRig> m_Rig;
    Ref<Screens::ConfigurableOrbitCamera> m_Configurable;
    Ref<TouchOrbitCamera> m_Touch;
    Ref<Screens::PinchPanCamera> m_PinchPan;
};

TEST_F(ViewTurnBackTest, StartHandsTheCamerasToTheOrbitCamerasAndReadsTheViewTable)
{
    // Both orbit cameras are switched off first, so that finding them on afterwards proves that
    // Start did it.
    m_Rig->set_enabled(false);
    m_Touch->set_enabled(false);
    // The name array counts from 0 while the views count from 1: index 5 is view 6, with pitch
    // 279, and index 1 is view 2, with yaw 270.
    Ref<ViewTurnBack> bottom = MakeView(ContentNames::kViewObjectNames[5]);
    EXPECT_TRUE(m_Rig->get_enabled());
    EXPECT_TRUE(m_Touch->get_enabled());
    EXPECT_FALSE(m_Configurable->get_enabled());
    EXPECT_FALSE(m_PinchPan->get_enabled());
    EXPECT_TRUE(bottom->snapYaw);
    EXPECT_EQ(bottom->targetPitch, 279.0f);
    EXPECT_EQ(bottom->pitchDirection, -1);
    Ref<ViewTurnBack> right = MakeView(ContentNames::kViewObjectNames[1]);
    EXPECT_FALSE(right->snapYaw);
    EXPECT_EQ(right->targetYaw, 270.0f);
}

TEST_F(ViewTurnBackTest, ACameraAlreadyThereEndsAtOnceUnmoved)
{
    Ref<ViewTurnBack> front = MakeView(ContentNames::kViewObjectNames[0]);
    PlaceMain(0.0f);
    const Vector3f start = m_Main->GetTransform().GetPosition();
    // No frame runs after this call. The coroutine's first check comes before its first yield, so
    // a camera within the tolerance gets its rigs back inside TurnBack itself.
    front->TurnBack();
    EXPECT_TRUE(m_Rig->get_enabled());
    EXPECT_TRUE(m_Touch->get_enabled());
    EXPECT_EQ(m_Main->GetTransform().GetPosition(), start);
}

TEST_F(ViewTurnBackTest, ACameraThirtyDegreesAwayTurnsBackCoarseThenFine)
{
    Ref<ViewTurnBack> front = MakeView(ContentNames::kViewObjectNames[0]);
    // The engine's own start-up calls of the new behaviours come first.
    RunFrame();
    PlaceMain(30.0f);
    front->TurnBack();
    EXPECT_FALSE(m_Rig->get_enabled()) << "the turn has the cameras";
    EXPECT_FALSE(m_Touch->get_enabled());
    // From 30 degrees, 10 less is nearer to 0 than 10 more, so the turn goes down, and the band up
    // to 35 gives a step of 5.44. It is taken before the first yield.
    EXPECT_NEAR(MainYaw(), 30.0f - 5.44f, 1e-3f) << "30 degrees away: a coarse step back";
    // The turn takes four steps of 5.44 to 8.24, one of 2.44 to 5.80, seven of 0.44 to 2.72 and
    // eight of 0.33 to 0.08, which is within 0.2. The limit of 200 frames keeps a turn that never
    // arrives from hanging the test.
    int frames = 0;
    while (!m_Rig->get_enabled() && frames < 200)
    {
        RunFrame();
        ++frames;
    }
    ASSERT_TRUE(m_Rig->get_enabled()) << frames;
    EXPECT_TRUE(m_Touch->get_enabled());
    EXPECT_LE(ViewTurnBack::AngularDistance(MainYaw(), 0.0f), 0.2f);
    EXPECT_EQ(m_Touch->shownYaw, m_Rig->shownYaw);
    EXPECT_EQ(m_Rig->orbitVelocity.x, -0.33f) << "the last step goes on as the rig's velocity";
}

TEST_F(ViewTurnBackTest, AnOtherNameSnapsToTheNearestQuarterTurnAndATapOnADisabledRigOnlyLogs)
{
    Ref<ViewTurnBack> other = MakeView("SomeView");
    PlaceMain(135.0f);
    other->TurnBack();
    // 135 is as far from 90 as from 180, and the tie goes to the lower quarter.
    EXPECT_EQ(other->targetYaw, 90.0f);

    m_Rig->set_enabled(false);
    LogCapture log;
    const Vector3f start = m_Main->GetTransform().GetPosition();
    Ref<ViewTurnBack> front = MakeView(ContentNames::kViewObjectNames[0]);
    // Start of the new view has just enabled the rig, so it must be switched off again for the tap
    // to meet a disabled one.
    m_Rig->set_enabled(false);
    front->TurnBack();
    EXPECT_EQ(CountOf(log, Screens::ScreensTexts::kTurnBackTapped, kLogTypeLog), 1);
    EXPECT_EQ(m_Main->GetTransform().GetPosition(), start);
    EXPECT_FALSE(m_Rig->get_enabled());
}
TEST_F(ViewTurnBackTest, AViewDragTurnsAboutThePivotOnlyAfterItsPressDelayAndStopsForTwoFingers)
{
    GameObject& dragObject = MakeGameObject(ContentNames::kViewObjectNames[1]);
    Ref<Screens::ViewDragRotator> rotator = AddComponent<Screens::ViewDragRotator>(dragObject);
    GameObject& rotated = MakeGameObject("Rotated", nullptr, Vector3f(0, 0, 5));
    GameObject& second = MakeGameObject("SecondRotated");
    rotator->pivotObject = managed::Cast<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(&MakeGameObject("DragPivot")).Get());
    rotator->rotatedObject = managed::Cast<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(&rotated).Get());
    rotator->secondRotatedObject = managed::Cast<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(&second).Get());
    // Start copies the pivot's position, so pivotObject has to be set before it.
    rotator->Start();
    EXPECT_EQ(rotator->viewAngle, 90.0f);

    // One drag frame: the touches and the mouse delta must be in place before the axes are
    // updated, and Drag runs before the frame ends, so the first call still sees the time of the
    // press.
    const auto frame = [&](int fingers, float dx) {
        std::vector<::Touch> touches;
        for (int i = 0; i < fingers; ++i)
            touches.push_back(MakeTouch(i, 500.0f + 100.0f * i, 400, dx, 0, ::Touch::kPhaseMoved));
        SetTouches(touches);
        m_Input->SetMouseDelta(Vector2f(dx, 0));
        m_Input->UpdateAxes(1.0f / 16.0f);
        rotator->Drag();
        SetTouches({});
        EndFrame();
    };
    SetTouches({MakeTouch(0, 500, 400, 0, 0, ::Touch::kPhaseBegan)});
    rotator->Press();
    // Clearing the touches doesn't end the drag; a release or a second finger does that.
    SetTouches({});
    EXPECT_TRUE(rotator->dragging);
    // Frames of 1/16 s: the fourth drag comes 0.1875 s after the press.
    for (int i = 0; i < 4; ++i)
        frame(1, 10);
    EXPECT_EQ(rotated.GetTransform().GetPosition(), Vector3f(0, 0, 5)) << "within 0.2 s of the press";
    // This fifth drag comes 0.25 s after the press, past the delay, and is the first to turn
    // anything.
    frame(1, 10);
    const float a = VeltoEngine::Input::GetAxis(managed::String::Create(ContentNames::kDragHorizontalAxis).Get());
    // The gain is applied twice, so one unit of the axis turns by 0.7225 degrees.
    const float degrees = a * 0.85f * 0.85f;
    const Vector3f moved = rotated.GetTransform().GetPosition();
    // Turning (0, 0, 5) about the vertical axis through the origin gives 5 sin and 5 cos of the
    // angle.
    EXPECT_NEAR(moved.x, 5.0f * std::sin(degrees * kTurnBackDeg), 1e-4f);
    EXPECT_NEAR(moved.z, 5.0f * std::cos(degrees * kTurnBackDeg), 1e-4f);
    // The second object turns the other way, and a small negative yaw reads back as 360 minus the
    // angle.
    EXPECT_NEAR(TransformShell(second)->get_eulerAngles().y, 360.0f - degrees, 1e-3f);

    frame(2, 10);
    EXPECT_FALSE(rotator->dragging);
    // Going back to one finger doesn't resume the drag, because the two-finger frame cleared the
    // flag and only Press sets it.
    frame(1, 10);
    EXPECT_EQ(rotated.GetTransform().GetPosition(), moved);
}
} // namespace
