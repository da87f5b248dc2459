/*
 * Steps the camera rig, the touch and mouse orbit cameras and the pointer picker through simulated
 * frames, and reads back angles, radius, field of view and positions. Input has to be set and
 * turned into axis values before a component updates, and the frame is closed afterwards; the
 * fixture's frame helper keeps that order for the rig. The GUI's hot control and the mode switch
 * gate are replaced by settable flags, so each reason for stopping the cameras can be tried alone.
 * A last fixture checks the gate that answers from the frame editors' record.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FramesTexts.h"
#include "App/Frames/ModeSwitchRecord.h"
#include "App/Screens/OrbitCameras.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Input.h"

namespace
{
using managed::Ref;
using Screens::CameraRig;
using Screens::MouseOrbitCamera;
using Screens::PointerPicker;
using Screens::TouchOrbitCamera;
using VeltoEngine::Vector3;

// Radians in one degree. It is a float, like the angles it is compared with exactly.
constexpr float kDeg = 0.017453292f;
constexpr int kPivotTag = 20;
constexpr int kEditorTag = 21;

// The stored app mode the cameras read; other keys read 0.
void SetAppMode(int32_t mode)
{
    screenstest::EngineDoubles().intPrefs[ContentNames::kAppModeKey] = mode;
}

// Hands back whatever `hot` holds; 0 means no control is held, and the gate test uses 7 to stop
// the cameras.
class CountingHotControl final : public Screens::GuiHotControl
{
public:
    int32_t HotControl() override { return hot; }
    int32_t hot = 0;
};

// The two answers are separate because each has to stop the rig without the other.
class FlagGate final : public Screens::ModeSwitchGate
{
public:
    bool IsPending() override { return pending; }
    bool IsCameraBlocked() override { return blocked; }
    bool pending = false;
    bool blocked = false;
};

// The posing screen: the figure's pivot at the origin, the editor object
// with the second frame editor, the main camera (picker and rig) with the
// second camera as its first child, the companion with its touch orbit camera.
class OrbitCamerasTest : public screenstest::ScreensTest
{
protected:
    Seam<Screens::GuiHotControl>::ScopedOverride m_GuiHotControlSeam;
    Seam<Screens::ModeSwitchGate>::ScopedOverride m_ModeSwitchGateSeam;
    void SetUp() override
    {
        ScreensTest::SetUp();
        SetAppMode(0);
        // Tag names are registered before the objects take their numbers, since components look
        // these objects up by tag.
        m_Tags->SetTag(kPivotTag, ContentNames::kFigurePivotTag);
        m_Tags->SetTag(kEditorTag, Frames::FramesTexts::kFrameEditorTag);
        m_Pivot = &MakeGameObject("Pivot");
        m_Pivot->SetTag(kPivotTag);
        m_EditorObject = &MakeGameObject("Editor");
        m_EditorObject->SetTag(kEditorTag);
        m_Editor = AddComponent<Frames::FrameEditorB>(*m_EditorObject);
        // The pivot is at the origin, so this start position gives an orbit of radius 18. The rig
        // keeps it as -18, the sign telling the side of the pivot.
        m_Main = &MakeGameObject("Main", nullptr, Vector3f(0, 0, -18));
        m_Main->SetTag(TagManager::kMainCameraTag);
        m_MainCamera = AddCamera(*m_Main);
        m_SecondCamera = AddCamera(MakeGameObject("Second", m_Main));
        m_Picker = AddComponent<PointerPicker>(*m_Main);
        m_Rig = AddComponent<CameraRig>(*m_Main);
        m_Companion = &MakeGameObject(ContentNames::kCameraCompanionObjectName);
        m_Touch = AddComponent<TouchOrbitCamera>(*m_Companion);
        m_GuiHotControlSeam.Install(&m_Hot);
        m_ModeSwitchGateSeam.Install(&m_Gate);
    }
    void TearDown() override
    {
        ScreensTest::TearDown();
    }
    void StartRig(int32_t mode = 0)
    {
        // The mode is stored first because Start reads it to choose the starting view and the
        // limits.
        SetAppMode(mode);
        m_Rig->Start();
    }
    // One frame of the rig with the pointer at (x, y) from the bottom left
    // and the pointer axes moved by (dx, dy) pixels.
    void Frame(std::vector<::Touch> touches, float x, float y, float dx = 0.0f, float dy = 0.0f, bool primaryUp = false)
    {
        // UpdateAxes turns the pointer delta into axis values, so it has to follow SetMouseDelta
        // and come before the rig's update.
        SetTouches(touches);
        m_Input->SetMousePosition(Vector2f(x, y));
        m_Input->SetMouseDelta(Vector2f(dx, dy));
        m_Input->UpdateAxes(1.0f / 16.0f);
        if (primaryUp)
        {
            // The press is cleared from the frame's input before the button is let go, so the rig
            // sees a release in this frame and no press.
            SetPrimaryButton(true);
            m_Input->ClearFrameInput();
            SetPrimaryButton(false);
        }
        m_Rig->Update();
        // The touches go after the update, not before, and no release is reported. Successive
        // calls therefore continue one gesture until `primaryUp` ends it.
        SetTouches({});
        EndFrame();
    }
    // One finger moving by (dx, dy) at (x, y).
    void Drag(float x, float y, float dx, float dy)
    {
        // The same movement is given as a touch and as a pointer delta, so the finger and the axes
        // agree.
        Frame({MakeTouch(0, x, y, dx, dy, ::Touch::kPhaseMoved)}, x, y, dx, dy);
    }
    // Reads the axis the way a script does, so expected values do not repeat the axis sensitivity.
    // The last value can still be read after Frame returns.
    static float Axis(const char* name) { return VeltoEngine::Input::GetAxis(managed::String::Create(name).Get()); }
    Vector3f MainPosition() const { return m_Main->GetTransform().GetPosition(); }

    GameObject* m_Pivot = nullptr;
    GameObject* m_EditorObject = nullptr;
    GameObject* m_Main = nullptr;
    GameObject* m_Companion = nullptr;
    Ref<Frames::FrameEditorB> m_Editor;
    Ref<VeltoEngine::Camera> m_MainCamera;
    Ref<VeltoEngine::Camera> m_SecondCamera;
    Ref<PointerPicker> m_Picker;
    Ref<CameraRig> m_Rig;
    Ref<TouchOrbitCamera> m_Touch;
    CountingHotControl m_Hot;
    FlagGate m_Gate;
};

TEST_F(OrbitCamerasTest, AnglesNearAnAxisViewShowItWhileTheStoredAnglesStay)
{
    StartRig();
    // 85 and 81 degrees are at most 9 away from an axis view and show as 90, while 79 is 11 away
    // and shows as it is. In the last row both angles snap at once, -85 to -90 and -5 to 0.
    const struct
    {
        float yawDegrees;
        float pitchDegrees;
        float shownYaw;
        float shownPitch;
    } cases[] = {
        {85.0f, 0.0f, 90.0f * kDeg, 0.0f},
        {79.0f, 0.0f, 79.0f * kDeg, 0.0f},
        {0.0f, 81.0f, 0.0f, 90.0f * kDeg},
        {-85.0f, -5.0f, -90.0f * kDeg, 0.0f},
    };
    for (const auto& c : cases)
    {
        m_Rig->yaw = c.yawDegrees * kDeg;
        m_Rig->pitch = c.pitchDegrees * kDeg;
        // A resting finger: no gesture, the angles are shown as they stand.
        Frame({MakeTouch(0, 500, 500, 0, 0, ::Touch::kPhaseStationary)}, 500, 500);
        EXPECT_EQ(m_Rig->shownYaw, c.shownYaw) << c.yawDegrees;
        EXPECT_EQ(m_Rig->shownPitch, c.shownPitch) << c.pitchDegrees;
        // Only the shown angle snaps. If the snap were written back, a slow drag could not leave
        // an axis view, as each frame would pull it back.
        EXPECT_EQ(m_Rig->yaw, c.yawDegrees * kDeg);
    }
}

TEST_F(OrbitCamerasTest, ADragTowardTheVerticalLeavesThePitchAndStillTurnsTheYaw)
{
    StartRig();
    m_Rig->pitch = 1.44f;
    Drag(500, 500, 10, 10);
    const float ax = Axis(ContentNames::kDragHorizontalAxis);
    // With an axis value of 0 the yaw check below would pass without any turn.
    ASSERT_NE(ax, 0.0f);
    // The step that would go too far is dropped whole: the pitch stays at 1.44 and is not moved up
    // to the limit.
    EXPECT_EQ(m_Rig->pitch, 1.44f) << "1.44 + the step would reach 1.45";
    // Two degrees of yaw for each unit of the axis.
    EXPECT_FLOAT_EQ(m_Rig->yaw, 2.0f * ax * kDeg);
    // The camera sits on the orbit of radius 18 round the pivot.
    EXPECT_NEAR(Magnitude(MainPosition()), 18.0f, 1e-3f);
}

TEST_F(OrbitCamerasTest, NewPressesInTheBottomMarginOrOutsideTheAreaMoveNothing)
{
    StartRig();
    const Vector3f start = MainPosition();
    // On a screen of 1024 x 768 the margin ends at 0.24 x 768 = 184.32, the left edge is at 0.06 x
    // 1024 = 61.44, the right one at 0.945 x 1024 = 967.68 and the top one at 0.975 x 768 = 748.8.
    // Each drag breaks just one of these bounds.
    Drag(500, 100, 10, 0); // bottom 24 %
    Drag(30, 500, 10, 0);  // left of 0.06 W
    Drag(1000, 500, 10, 0); // right of 0.945 W
    Drag(500, 760, 10, 0);  // above 0.975 H
    EXPECT_EQ(MainPosition(), start);
    EXPECT_EQ(m_Rig->yaw, 0.0f);

    // Begun above the margin, the drag keeps orbiting onto it (the active
    // area ends where the margin begins).
    const float margin = 0.24f * 768.0f;
    Drag(500, margin, 10, 0);
    EXPECT_EQ(m_Rig->yaw, 0.0f) << "a new press on the margin";
    Drag(500, 400, 10, 0);
    const float afterFirst = m_Rig->yaw;
    EXPECT_GT(afterFirst, 0.0f);
    // The same point that was refused above now turns the rig, because the gesture began higher up
    // and has not been released.
    Drag(500, margin, 10, 0);
    EXPECT_GT(m_Rig->yaw, afterFirst);
    // After a release, a press there is new again.
    Frame({}, 500, margin, 0, 0, true);
    const float afterRelease = m_Rig->yaw;
    Drag(500, margin, 10, 0);
    EXPECT_EQ(m_Rig->yaw, afterRelease);
}

TEST_F(OrbitCamerasTest, SpreadingFingersNarrowBothFieldsOfViewWithinTheModesRange)
{
    const struct
    {
        int32_t mode;
        float minimum;
    } modes[] = {{1, 19.9f}, {2, 3.9f}, {3, 2.9f}, {4, 2.5f}, {5, 0.9f}, {6, 0.0f}, {7, 0.0f}};
    for (const auto& m : modes)
    {
        m_MainCamera->set_fieldOfView(40.0f);
        m_SecondCamera->set_fieldOfView(40.0f);
        // Cleared on each pass, so that a mode for which Start sets no minimum does not keep the
        // one from the pass before.
        m_Rig->minimumFieldOfView = 0.0f; // as a new rig has it
        StartRig(m.mode);
        EXPECT_EQ(m_Rig->minimumFieldOfView, m.minimum) << m.mode;
        // Fingers 300 apart spreading to 400 apart.
        Frame({MakeTouch(0, 350, 400, -50, 0, ::Touch::kPhaseMoved), MakeTouch(1, 750, 400, 50, 0, ::Touch::kPhaseMoved)}, 350, 400);
        // The fingers were at 400 and 700 and are now at 350 and 750. The 100 pixels of spread
        // take off 7.2 degrees, 0.072 for each pixel, so 40 becomes 32.8.
        EXPECT_NEAR(m_MainCamera->get_fieldOfView(), 40.0f - 7.2f, 1e-4f) << m.mode;
        EXPECT_EQ(m_SecondCamera->get_fieldOfView(), m_MainCamera->get_fieldOfView());
        // A long spread stops at the minimum, a long pinch at 74.9.
        for (int i = 0; i < 8; ++i)
            Frame({MakeTouch(0, 350, 400, -50, 0, ::Touch::kPhaseMoved), MakeTouch(1, 750, 400, 50, 0, ::Touch::kPhaseMoved)}, 350, 400);
        // Nine spreads would take off 64.8 degrees, more than the 40 there were, so every mode
        // reaches its minimum. The camera does not take a field of view of 0, so modes 6 and 7 end
        // at 0.00001.
        EXPECT_EQ(m_MainCamera->get_fieldOfView(), std::max(m.minimum, 0.00001f)) << m.mode;
        // Twenty pinches would add 144 degrees, enough to pass 74.9 from any of the minimums.
        for (int i = 0; i < 20; ++i)
            Frame({MakeTouch(0, 400, 400, 50, 0, ::Touch::kPhaseMoved), MakeTouch(1, 700, 400, -50, 0, ::Touch::kPhaseMoved)}, 400, 400);
        EXPECT_FLOAT_EQ(m_MainCamera->get_fieldOfView(), 74.9f) << m.mode;
        EXPECT_EQ(m_SecondCamera->get_fieldOfView(), m_MainCamera->get_fieldOfView());
    }
}

// The desktop's wheel: each step away from the user (scroll delta +1, the
// axis 0.1) brings the rig's camera 0.32 nearer the pivot, never nearer than
// the mode's limit; towards the user it moves away without a bound; on the
// bottom margin or outside the active area it does nothing; a picked part
// stops the orbit but not the wheel.
TEST_F(OrbitCamerasTest, TheWheelMovesTheCameraAlongItsRadiusToTheModesLimit)
{
    const auto distance = [this] { return Magnitude(MainPosition() - m_Pivot->GetTransform().GetPosition()); };
    const auto wheel = [this](float steps, float x, float y)
    {
        // Set before Frame, whose UpdateAxes makes the wheel's axis value from it.
        m_Input->SetScrollDelta(Vector2f(0.0f, steps));
        Frame({}, x, y);
    };
    StartRig(1);
    Frame({}, 500, 400);
    EXPECT_NEAR(distance(), 18.0f, 1e-3f);
    wheel(1.0f, 500, 400);
    // The radius is negative on this side of the pivot, so coming nearer adds to it: -18 + 0.32 =
    // -17.68.
    EXPECT_NEAR(m_Rig->radius, -18.0f + 0.32f, 1e-4f);
    EXPECT_NEAR(distance(), 18.0f - 0.32f, 1e-3f) << "the camera placed at the new radius in the same update";
    // Sixty steps could cover 19.2, and only 13.18 is left to the limit, so the last ones have to
    // be stopped.
    for (int i = 0; i < 60; ++i)
        wheel(1.0f, 500, 400);
    EXPECT_EQ(m_Rig->radius, -4.5f) << "mode 1's limit";
    EXPECT_NEAR(distance(), 4.5f, 1e-3f);
    // Ten steps in one frame move ten times as far, 3.2, in a single update.
    wheel(-10.0f, 500, 400);
    EXPECT_NEAR(m_Rig->radius, -4.5f - 3.2f, 1e-4f) << "away from the limit";
    // Below the bottom margin, or outside the active area, the wheel does
    // nothing.
    const float before = m_Rig->radius;
    // The first point is under the margin at 184.32, the second left of the area's edge at 61.44.
    wheel(1.0f, 500, 100);
    wheel(1.0f, 30, 400);
    EXPECT_EQ(m_Rig->radius, before);
    // A picked part stops the orbit, not the wheel.
    m_Picker->hit = true;
    wheel(1.0f, 500, 400);
    EXPECT_NEAR(m_Rig->radius, before + 0.32f, 1e-4f);
    m_Picker->hit = false;
    const struct
    {
        int32_t mode;
        float limit;
    } modes[] = {{2, -2.5f}, {3, -2.5f}, {4, -2.5f}, {5, -0.9f}};
    for (const auto& m : modes)
    {
        // Put back before each start, so every mode has the full way to go: 80 steps cover 25.6,
        // more than the 17.1 to the nearest limit.
        m_Rig->radius = -18.0f;
        StartRig(m.mode);
        for (int i = 0; i < 80; ++i)
            wheel(1.0f, 500, 400);
        EXPECT_EQ(m_Rig->radius, m.limit) << m.mode;
    }
    // A camera on the pivot's other side (a positive radius, as the editor's
    // scene places it) keeps its side: no wheel leaves it where it is, the
    // wheel brings it nearer to the limit's distance, and a radius already
    // nearer stays until the wheel turns back.
    m_Rig->radius = 2.4f;
    StartRig(5);
    Frame({}, 500, 400);
    EXPECT_EQ(m_Rig->radius, 2.4f);
    // The limit of mode 5 is -0.9, and on the positive side it counts as 0.9. One step gives 2.4 -
    // 0.32 = 2.08; ten more would cross the pivot to -1.12, but the radius stops at 0.9.
    wheel(1.0f, 500, 400);
    EXPECT_NEAR(m_Rig->radius, 2.4f - 0.32f, 1e-4f);
    for (int i = 0; i < 10; ++i)
        wheel(1.0f, 500, 400);
    EXPECT_EQ(m_Rig->radius, 0.9f);
    m_Rig->radius = 0.5f;
    // 0.5 is already nearer than the limit. The wheel must not push the camera out to 0.9, and
    // turning back simply adds a step: 0.5 + 0.32 = 0.82.
    wheel(1.0f, 500, 400);
    EXPECT_EQ(m_Rig->radius, 0.5f);
    wheel(-1.0f, 500, 400);
    EXPECT_NEAR(m_Rig->radius, 0.82f, 1e-4f);
}

TEST_F(OrbitCamerasTest, ModeThreeStartsAtItsViewAndTheStoredViewIsPutBack)
{
    // The field of view and the pivot's place are set before Start, because Start records them as
    // the view to return to.
    m_MainCamera->set_fieldOfView(50.0f);
    m_Pivot->GetTransform().SetPosition(Vector3f(1, 2, 3));
    StartRig(3);
    EXPECT_EQ(m_Rig->shownYaw, 1.6065f);
    EXPECT_EQ(m_Rig->shownPitch, -0.008736f);
    m_Pivot->GetTransform().SetPosition(Vector3f(5, 5, 5));
    m_MainCamera->set_fieldOfView(20.0f);
    // The yaw, the pivot and the field of view are all moved away first, so each value checked
    // below must have been put back.
    m_Rig->yaw = 0.3f;
    m_Rig->ApplyStoredView();
    EXPECT_EQ(m_Rig->yaw, 1.6065f);
    EXPECT_EQ(m_Rig->pitch, -0.00873f);
    EXPECT_EQ(m_Pivot->GetTransform().GetPosition(), Vector3f(1, 2, 3));
    // The stored view reaches the companion's touch camera too, and the second camera's field of
    // view follows the main one.
    EXPECT_EQ(m_Touch->shownYaw, 1.6065f);
    EXPECT_EQ(m_Touch->shownPitch, -0.008736f);
    EXPECT_EQ(m_MainCamera->get_fieldOfView(), 50.0f);
    EXPECT_EQ(m_SecondCamera->get_fieldOfView(), 50.0f);

    // The mode is read again at each call: without another Start, mode 4 gives angles of 0 in
    // place of mode three's.
    SetAppMode(4);
    m_Rig->ApplyStoredView();
    EXPECT_EQ(m_Rig->yaw, 0.0f);
    EXPECT_EQ(m_Rig->pitch, 0.0f);
}

TEST_F(OrbitCamerasTest, APickedPartASwipedStripAHotControlAndTheModeSwitchEachStopTheCameras)
{
    StartRig();
    // The touch camera is given the pivot to orbit before its Start.
    m_Touch->target = TransformShell(*m_Pivot);
    m_Touch->Start();
    // Each entry closes one gate and opens it again, and every one of them has to stop both
    // cameras by itself.
    const std::vector<std::pair<const char*, std::function<void(bool)>>> gates = {
        {"picker", [&](bool on) { m_Picker->hit = on; }},
        {"swipe", [&](bool on) { m_Editor->scrubbing = on; }},
        {"hot control", [&](bool on) { m_Hot.hot = on ? 7 : 0; }},
        {"input disabled", [&](bool on) { m_Rig->inputEnabled = m_Touch->inputEnabled = !on; }},
    };
    for (const auto& [name, set] : gates)
    {
        set(true);
        const Vector3f start = MainPosition();
        const float touchYaw = m_Touch->yaw;
        Drag(500, 500, 10, 0);
        m_Touch->Update();
        EXPECT_EQ(MainPosition(), start) << name;
        EXPECT_EQ(m_Touch->yaw, touchYaw) << name;
        set(false);
    }
    // These two flags belong to the mode switch gate and are checked on the rig alone.
    for (bool* flag : {&m_Gate.pending, &m_Gate.blocked})
    {
        *flag = true;
        const float yaw = m_Rig->yaw;
        Drag(500, 500, 10, 0);
        EXPECT_EQ(m_Rig->yaw, yaw);
        *flag = false;
    }
    // The same drag as in the loops. Without this step the equalities above would also hold for a
    // rig that never moves.
    Drag(500, 500, 10, 0);
    EXPECT_GT(m_Rig->yaw, 0.0f) << "with every gate open the rig turns";
}

TEST_F(OrbitCamerasTest, RestingFingersAfterATwoFingerPanMoveNothing)
{
    StartRig();
    // Gives the rig a yaw first, so the pan starts from a turned camera.
    Drag(500, 500, 10, 0);
    // Both fingers move by the same amount and stay 200 pixels apart, so this is a pan and not a
    // pinch.
    const auto two = [&](int32_t phase, float dx) {
        Frame({MakeTouch(0, 400, 400, dx, 0, phase), MakeTouch(1, 600, 400, dx, 0, phase)}, 400, 400, dx, 0);
    };
    two(::Touch::kPhaseMoved, 10);
    const Vector3f panned = m_Pivot->GetTransform().GetPosition();
    EXPECT_NE(panned, Vector3f::zero);
    const float yaw = m_Rig->yaw;
    // Several frames, so that a movement left over from the pan would show as a drift.
    for (int i = 0; i < 3; ++i)
        two(::Touch::kPhaseStationary, 0);
    EXPECT_EQ(m_Pivot->GetTransform().GetPosition(), panned);
    EXPECT_EQ(m_Rig->yaw, yaw);
}

TEST_F(OrbitCamerasTest, TheMouseOrbitTurnsFiveTimesTheAxesPansWithTheMiddleButtonAndStopsAt141)
{
    GameObject& mouseObject = MakeGameObject("MouseCamera", nullptr, Vector3f(0, 0, -4));
    Ref<MouseOrbitCamera> mouse = AddComponent<MouseOrbitCamera>(mouseObject);
    mouse->target = TransformShell(*m_Pivot);
    mouse->Start();
    // Mouse buttons are key codes counted from 323, so button 2, the middle one, is 325. The
    // button is let go only after the camera's update, which therefore sees it held.
    const auto frame = [&](int32_t button, float dx, float dy) {
        m_Input->SetMousePosition(Vector2f(500, 500));
        m_Input->SetMouseDelta(Vector2f(dx, dy));
        m_Input->UpdateAxes(1.0f / 16.0f);
        if (button >= 0)
            m_Input->SetKeyPressed(323 + button, true);
        mouse->Update();
        if (button >= 0)
            m_Input->SetKeyPressed(323 + button, false);
        EndFrame();
    };
    frame(0, 10, 4);
    EXPECT_EQ(mouse->orbitVelocity.x, 5.0f * Axis(ContentNames::kDragHorizontalAxis));
    EXPECT_EQ(mouse->orbitVelocity.y, -5.0f * Axis(ContentNames::kDragVerticalAxis));
    EXPECT_NE(mouse->yaw, 0.0f);

    const Vector3f pivot = m_Pivot->GetTransform().GetPosition();
    frame(2, 10, 0);
    EXPECT_NE(m_Pivot->GetTransform().GetPosition(), pivot);

    mouse->pitch = 1.40f;
    frame(0, 0, 20);
    // As with the rig, a step beyond the limit is dropped whole and not cut to 1.41.
    EXPECT_EQ(mouse->pitch, 1.40f) << "1.40 plus the step passes 1.41";
    mouse->ResetView();
    EXPECT_EQ(mouse->yaw, 0.0f);
    EXPECT_EQ(mouse->pitch, 0.0f);
}
TEST_F(OrbitCamerasTest, ThePickerHoldsAHitFromAPressOnAColliderUntilTheRelease)
{
    PhysicMaterial::InitializeClass();
    PhysicsManager::InitializeClass();
    PhysicsManager* physics = CreateObjectFromCode<PhysicsManager>();
    Collider::InitializeClass();
    Rigidbody::InitializeClass();
    // The table is shared by the whole process, so it is built only if no earlier test has done
    // so.
    if (!GetMessageHandler().IsSupportTableBuilt())
        GetMessageHandler().BuildSupportTable();
    {
        // A box of 2 units at the pivot, in the middle of the main camera's view.
        GameObject& part = MakeGameObject("Part");
        BoxCollider* box = CreateObjectFromCode<BoxCollider>();
        part.AddComponentInternal(box);
        box->SetSize(Vector3f(2, 2, 2));
        const auto press = [&](float x, float y) {
            // The touch lasts for one frame while the primary button stays down until `release`,
            // which is what lets the hit be held in between.
            SetTouches({MakeTouch(0, x, y, 0, 0, ::Touch::kPhaseBegan)});
            SetPrimaryButton(true);
            m_Picker->Update();
            SetTouches({});
            EndFrame();
        };
        const auto release = [&] {
            SetPrimaryButton(false);
            m_Picker->Update();
            EndFrame();
        };
        // The centre of a 1024 x 768 screen, straight along the view onto the box.
        press(512, 384);
        EXPECT_TRUE(m_Picker->hit);
        // An update without a new press must leave the hit as it is.
        m_Picker->Update();
        EXPECT_TRUE(m_Picker->hit) << "held until the release";
        release();
        EXPECT_FALSE(m_Picker->hit);
        press(100, 700);
        EXPECT_FALSE(m_Picker->hit) << "empty space";
        release();
        // The part and its collider go before the physics manager is deleted.
        DestroyObjectImmediate(&part);
    }
    Object::DeleteInstance(physics);
    PhysicsManager::CleanupClass();
}
} // namespace

// The gate the app installs, answered from the frame editors' record.
namespace
{
class RecordGateTest : public screenstest::ScreensTest
{
protected:
    Seam<Screens::ModeSwitchGate>::ScopedOverride m_ModeSwitchGateSeam;
    void SetUp() override
    {
        ScreensTest::SetUp();
        // Replaces the gate for this fixture by the one that looks up the record.
        Screens::InstallRecordModeSwitchGate();
    }
    void TearDown() override
    {
        ScreensTest::TearDown();
    }
};

TEST_F(RecordGateTest, TheGateAnswersFromTheRecordFoundByName)
{
    // Fetched once, before any record exists. The later answers change all the same, so the gate
    // looks for the record at each question.
    Screens::ModeSwitchGate& gate = Screens::GetModeSwitchGate();
    EXPECT_FALSE(gate.IsPending()) << "no record: nothing pending";
    EXPECT_FALSE(gate.IsCameraBlocked());
    managed::Ref<Frames::ModeSwitchRecord> record = AddComponent<Frames::ModeSwitchRecord>(MakeGameObject(ContentNames::kModeSwitchRecordObjectName));
    EXPECT_FALSE(gate.IsPending());
    record->pending = true;
    EXPECT_TRUE(gate.IsPending());
    // A pending switch does not block the camera by itself; that answer follows `sketchActive`.
    EXPECT_FALSE(gate.IsCameraBlocked());
    record->sketchActive = true;
    EXPECT_TRUE(gate.IsCameraBlocked());
}
} // namespace
