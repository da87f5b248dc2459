/*
 * Builds small scenes in code, attaches one component under test and checks what it does to the
 * objects around it. The tests share the PartDragTest fixture and one pattern: make the objects,
 * attach the script, fill its fields, then let it act and read the scene back. Some components act
 * in Frame(), others through a direct call or a message sent by name. Fields are filled before
 * that step, because the component works from what it finds then.
 */
#include <cctype>
#include <cmath>
#include <string>

#include "App/Frames/FrameEditorB.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Manipulation/SceneScriptTexts.h"
#include "App/Manipulation/SmallSceneComponents.h"
#include "App/Screens/CameraViewport.h"
#include "App/Screens/ControlPointCurve.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Transform.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using namespace Manipulation;
using VeltoEngine::Vector3;
namespace SceneNames = Manipulation::SceneScriptTexts;

using SceneComponentTest = PartDragTest;

TEST_F(SceneComponentTest, NameKindTagClassifiesByTheExactName)
{
    struct Case
    {
        std::string name;
        int kind;
    };
    const Case cases[] = {{SceneNames::kKindTwoName, 2}, {SceneNames::kKindOneName, 1}, {SceneNames::kKindThreeName, 3}, {"Other", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<NameKindTag> tag = AddScriptOf<NameKindTag>(MakeGameObject(c.name.c_str()));
        Frame();
        EXPECT_EQ(tag->kind, c.kind);
    }
    // The name needs at least one upper-case letter for this to test anything: without one the
    // lowered copy would be the same name and get kind 2.
    std::string lower = SceneNames::kKindTwoName;
    // std::tolower is undefined for negative values other than EOF, and char may be signed, so
    // each letter passes through unsigned char first.
    for (char& letter : lower)
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    Ref<NameKindTag> tag = AddScriptOf<NameKindTag>(MakeGameObject(lower.c_str()));
    Frame();
    EXPECT_EQ(tag->kind, 0) << "a match up to letter case only";
}

// Five points along x at 0, 1, 2, 3, 4: at 0.6 the follower stands at 2.4,
// not at the middle 2.
TEST_F(SceneComponentTest, CurveFollowerPlacesItsFollowerAtPointSixOfTheCurve)
{
    GameObject& holder = MakeGameObject("Curve");
    Ref<Screens::ControlPointCurve> curve = AddScriptOf<Screens::ControlPointCurve>(holder);
    // The test sizes this array but never fills it, so the 2.4 expected below has to come from the
    // five transforms handed to the follower.
    curve->points = managed::NewArray<Vector3>(5);
    Ref<CurveFollower> follower = AddScriptOf<CurveFollower>(holder);
    Ref<VeltoEngine::Transform> points[5];
    for (int i = 0; i < 5; ++i)
        points[i] = TransformShell(MakeGameObject("Point", nullptr, Vector3f(static_cast<float>(i), 0, 0)));
    follower->pointStart = points[0];
    follower->pointA = points[1];
    follower->pointB = points[2];
    follower->pointC = points[3];
    follower->pointEnd = points[4];
    GameObject& moved = MakeGameObject("Follower");
    follower->follower = TransformShell(moved);
    Frame();
    // Read after Frame(), since the curve holds the points' positions only once the update has
    // run.
    const Vector3 expected = curve->GetWorldPoint(0.6f);
    ExpectPointNear(TransformShell(moved)->get_position(), expected.x, expected.y, expected.z);
    // Pins the reference itself: 0.6 of the way from 0 to 4 is 2.4. Without this, a curve and a
    // follower that both stayed at the origin would agree and pass.
    EXPECT_NEAR(expected.x, 2.4f, 1e-4f);
    // The points move; the next update follows.
    points[4]->set_position(Vector3(4.0f, 4.0f, 0.0f));
    Frame();
    const Vector3 bent = curve->GetWorldPoint(0.6f);
    ExpectPointNear(TransformShell(moved)->get_position(), bent.x, bent.y, bent.z);
    // Only the end point has left y = 0, so a positive y shows that the curve took the new
    // position. A stale curve would still match a follower that had not moved.
    EXPECT_GT(bent.y, 0.0f);
}

TEST_F(SceneComponentTest, PoseKeeperPutsBackThePoseOfItsStartAndFaceFirstChildLooksAtIt)
{
    GameObject& kept = MakeGameObject("Kept", nullptr, Vector3f(1, 2, 3));
    Ref<PoseKeeper> keeper = AddScriptOf<PoseKeeper>(kept);
    // The keeper takes its pose during this frame, so the frame has to come before the move and
    // the turn below.
    Frame();
    Ref<VeltoEngine::Transform> shell = TransformShell(kept);
    shell->set_position(Vector3(5, 5, 5));
    shell->Rotate(0.0f, 90.0f, 0.0f, VeltoEngine::Space::Self);
    SendPointerMessage(kept, "OnBecameVisible");
    ExpectPointNear(shell->get_position(), 1.0f, 2.0f, 3.0f);
    // A quaternion and its negation are the same rotation, hence the absolute value. Unrotated
    // gives 1; the 90 degree turn, if left in place, would give about 0.707.
    EXPECT_NEAR(std::abs(shell->get_rotation().w), 1.0f, 1e-5f);

    GameObject& facing = MakeGameObject("Facing");
    MakeGameObject("First", &facing, Vector3f(0, 0, 0));
    // A decoy: looking at this child instead of the first would turn forward towards +x.
    MakeGameObject("Second", &facing, Vector3f(3, 0, 0));
    // Its first child is "First" at the origin; move it to the side.
    TransformShell(facing)->GetChild(0)->set_position(Vector3(0.0f, 0.0f, -4.0f));
    Ref<FaceFirstChild> face = AddScriptOf<FaceFirstChild>(facing);
    Frame();
    // From the origin to the child at (0, 0, -4) the unit direction is (0, 0, -1), the opposite of
    // an unrotated forward, so an object that never turned fails here.
    const Vector3 forward = TransformShell(facing)->get_forward();
    ExpectPointNear(forward, 0.0f, 0.0f, -1.0f, 1e-4f);
}

TEST_F(SceneComponentTest, ClosePanelButtonHidesItselfOrItsParentAndThePanel)
{
    // No reference to the panel is handed to the button; the name is the only link the test sets
    // up between them.
    GameObject& panel = MakeGameObject(SceneNames::kClosablePanelName);
    GameObject& own = MakeGameObject(SceneNames::kCloseButtonName);
    Ref<ClosePanelButton> button = AddScriptOf<ClosePanelButton>(own);
    Frame();
    button->Close();
    EXPECT_FALSE(own.IsActive());
    EXPECT_FALSE(panel.IsActive());

    // The first Close left the panel hidden. Unless it is shown again, the last check would pass
    // whatever the second Close did.
    panel.Activate();
    GameObject& frame = MakeGameObject("Button Frame");
    GameObject& inner = MakeGameObject("Close Icon", &frame);
    Ref<ClosePanelButton> nested = AddScriptOf<ClosePanelButton>(inner);
    Frame();
    nested->Close();
    // This button has a parent and a name other than kCloseButtonName, and here it is the parent
    // that must be hidden.
    EXPECT_FALSE(frame.IsActive());
    EXPECT_FALSE(panel.IsActive());
}
// The second editor as built: its four popups and the editing objects that
// closing shows again.
TEST_F(SceneComponentTest, PopupCloseButtonClosesTheSecondEditorsPopup)
{
    // Comes first because the editor script is attached to m_EditorObject right after it.
    MakeMemberScene();
    Ref<Frames::FrameEditorB> editor = AddScriptOf<Frames::FrameEditorB>(*m_EditorObject);
    auto shell = [this](const char* name) { return GameObjectShell(MakeGameObject(name)); };
    editor->popupPanels = managed::NewArray<Ref<VeltoEngine::GameObject>>(4);
    for (int32_t p = 0; p < 4; ++p)
        (*editor->popupPanels)[p] = shell("Popup");
    editor->editingGroup = managed::NewArray<Ref<VeltoEngine::GameObject>>(1);
    (*editor->editingGroup)[0] = shell("Editing Tool");
    editor->editingPanel = shell("Editing Panel");
    editor->follower = shell("Follower");
    editor->marker = shell("Marker");
    editor->blocker = shell("Blocker");
    // The panel starts hidden and the count at one open popup, the opposite of the result expected
    // after Close: panel shown, count 0.
    editor->editingPanel->SetActive(false);
    editor->openPanelCount = 1;
    Ref<PopupCloseButton> button = AddScriptOf<PopupCloseButton>(MakeGameObject("Popup Close"));
    // No Frame() runs in this test, so Start is called by hand, and before Close.
    button->Start();
    button->Close();
    for (int32_t p = 0; p < 4; ++p)
        EXPECT_FALSE((*editor->popupPanels)[p]->get_activeSelf()) << p;
    EXPECT_TRUE(editor->editingPanel->get_activeSelf());
    EXPECT_EQ(editor->openPanelCount, 0);
    EXPECT_FALSE(editor->blocker->get_activeSelf());
}

// A camera viewport that fits its camera to the whole screen: applying it
// puts the camera's rectangle back to (0, 0, 1, 1).
TEST_F(SceneComponentTest, ViewportLayoutTriggerAppliesAtTheMomentsOfItsMaskAndScope)
{
    Ref<VeltoEngine::Camera> camera = MakeCamera(Vector3f(0, 0, -8), TagManager::kMainCameraTag);
    // AddScriptOf takes the native object, while the camera reference leads to its managed shell;
    // the cached pointer gets from one to the other.
    GameObject& cameraObject = *static_cast<GameObject*>(camera->get_gameObject()->GetCachedPtr());
    Ref<Screens::CameraViewport> viewport = AddScriptOf<Screens::CameraViewport>(cameraObject);
    viewport->camera = camera;
    viewport->useSafeArea = false;
    viewport->fullRect = true;
    const VeltoEngine::Rect small(0.2f, 0.2f, 0.5f, 0.5f);
    // The width alone tells the two states apart: 0.5 in the small rectangle, 1 once the viewport
    // has been applied.
    auto applied = [&] { return camera->get_rect().get_width() == 1.0f; };

    struct Case
    {
        int scope;
        int mask;
        const char* message;
        bool appliesAtWakeUp;
        bool appliesAtMessage;
    };
    // With scope 1 the viewport is applied only at the moment the mask names: the wake-up mask
    // acts on Awake and stays quiet at OnEnable and Start, and the others do the reverse. The last
    // row, with scope 2, expects nothing at either moment.
    const Case cases[] = {
        {1, ViewportLayoutTrigger::kWakeUp, "OnEnable", true, false},
        {1, ViewportLayoutTrigger::kWakeUp, "Start", true, false},
        {1, ViewportLayoutTrigger::kEnable, "OnEnable", false, true},
        {1, ViewportLayoutTrigger::kStart, "Start", false, true},
        {1, ViewportLayoutTrigger::kRectChange, "OnRectTransformDimensionsChange", false, true},
        {1, ViewportLayoutTrigger::kDisable, "OnDisable", false, true},
        {2, 2 | 4 | 8 | 16 | 32, "OnEnable", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scope " << c.scope << " mask " << c.mask << " " << c.message);
        GameObject& holder = MakeGameObject("Layout");
        Ref<ViewportLayoutTrigger> trigger = AddScriptOf<ViewportLayoutTrigger>(holder);
        EXPECT_EQ(trigger->eventMask, ViewportLayoutTrigger::kWakeUp) << "the default mask";
        trigger->scope = c.scope;
        trigger->eventMask = c.mask;
        camera->set_rect(small);
        // Sent by hand so that Awake runs with this row's scope and mask, which can be set only
        // once the component exists.
        SendPointerMessage(holder, "Awake");
        EXPECT_EQ(applied(), c.appliesAtWakeUp);
        // Shrinks the rectangle again so the second check sees only the message. In the first row
        // Awake leaves the width at 1, which would otherwise read as applied at OnEnable.
        camera->set_rect(small);
        SendPointerMessage(holder, c.message);
        EXPECT_EQ(applied(), c.appliesAtMessage);
        // Scope 2 keeps the trigger quiet while its holder is switched off, so a finished row does
        // not act on the shared camera.
        trigger->scope = 2;
        holder.Deactivate();
    }
}
} // namespace
} // namespace partdragtest
