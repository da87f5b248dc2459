/*
 * Drives the turning drag controllers through press, move and release on a procedurally built
 * biped, and checks the resulting bone rotations, the calls the services recorded and what the
 * undo history puts back. A shared fixture builds the scene and the figure; one derived fixture
 * per controller family adds the handle, the fields that family reads and its targets or markers.
 * A controller is added first, then given its fields, and only then run for one frame, after which
 * the recorded calls and colours are cleared. From there each test presses the handle in m_Own,
 * moves the drag axes and compares with an angle worked out by hand. Tables that make a new
 * controller for every case disable the old one before the next.
 */
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "App/Frames/FramesTexts.h"
#include "App/Manipulation/Controllers/PartDragController07.h"
#include "App/Manipulation/Controllers/PartDragController161.h"
#include "App/Manipulation/Controllers/PartDragController163.h"
#include "App/Manipulation/Controllers/PartDragTurnHandles.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Manipulation/Rig/SegmentFollower.h"
#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using Manipulation::FrameEditorId;
using Manipulation::PartDragController07;
using Manipulation::PartDragController160;
using Manipulation::PartDragController161;
using Manipulation::PartDragController163;
using Manipulation::PartDragController165;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;
using Calls = std::vector<std::string>;
using MaterialArray = Manipulation::SelectionVisuals::MaterialArray;

// Renderers with materials of their own, one list per object.
class GroupVisuals final : public Manipulation::SelectionVisuals
{
public:
    // Answers a new array on each call, so writing into it changes nothing in the stored list
    // until SetMaterials is called. The materials themselves are shared, which lets the tests
    // compare them by pointer.
    managed::Ref<MaterialArray> GetMaterials(VeltoEngine::GameObject* object) override
    {
        // An object that was never given a list gets null, and the lookup adds no entry for it.
        auto found = lists.find(object);
        if (found == lists.end())
            return nullptr;
        Ref<MaterialArray> copy = managed::NewArray<Ref<VeltoEngine::Material>>(found->second->GetLength());
        for (int32_t i = 0; i < copy->GetLength(); ++i)
            copy->Data()[i] = found->second->Data()[i];
        return copy;
    }
    // Keeps the caller's array itself, not a copy, and creates the entry when the object has none
    // yet.
    void SetMaterials(VeltoEngine::GameObject* object, MaterialArray* materials) override { lists[object] = materials; }

    // Keyed by the managed object's address, so a lookup finds its list only while get_gameObject
    // answers the same managed object for a bone.
    std::map<VeltoEngine::GameObject*, Ref<MaterialArray>> lists;
};

// The common ground of the fixtures below: a biped to turn, an object to highlight, and helpers
// that find bones and set up a controller in the order it needs. The derived fixtures call Make,
// assign their own fields and then call Started.
class PartDragTurnMemberTest : public AxisDragTest
{
protected:
    // The base set-up and the member scene come first, because Make later hands out the drag
    // holder that the scene creates.
    void SetUp() override
    {
        PartDragTest::SetUp();
        MakeMemberScene();
        m_Figure = &MakeGameObject("Figure");
        Posing::BuildBipedFigure(TransformShell(*m_Figure).Get(), Posing::BipedFigureOptions());
        m_Highlighted = &MakeGameObject("Part Mesh");
        m_Rest = managed::New<VeltoEngine::Material>();
        // Both slots hold the same material, so a highlight that replaced just one of them would
        // show up as a difference between the slots.
        m_Services.materials = managed::NewArray<Ref<VeltoEngine::Material>>(2);
        m_Services.materials->Data()[0] = m_Rest;
        m_Services.materials->Data()[1] = m_Rest;
    }

    // A bone's world rotation as the biped was built (the arm's bones run
    // along their z axis, so theirs are not the identity).
    Quaternion Rest(const char* name)
    {
        auto found = m_RestRotations.find(name);
        if (found != m_RestRotations.end())
            return found->second;
        // Read at the first request for a name and kept, so that request must come before anything
        // turns the bone. Later cases of a table then compare with the built pose and not with
        // whatever the previous case left.
        const Quaternion rest = Bone(name)->get_rotation();
        m_RestRotations[name] = rest;
        return rest;
    }

    // A bone of the procedural biped by its name.
    Ref<Transform> Bone(const char* name)
    {
        // The search runs over the whole figure on each call and the first match wins, so an
        // object parented under a bone must not carry a bone's name.
        Ref<VeltoEngine::ArrayOf<Transform>> all = TransformShell(*m_Figure)->GetComponentsInChildren<Transform>();
        for (int32_t i = 0; i < all->GetLength(); ++i)
            if (std::string(managed::String::ToUTF8(all->Data()[i]->get_name().Get()).c_str()) == name)
                return all->Data()[i];
        // Marks the test as failed with the missing name but does not end it; the caller gets
        // null.
        ADD_FAILURE() << name;
        return nullptr;
    }
    // Steps from the managed transform to the engine's own object, which MakeGameObject wants as a
    // parent.
    GameObject& Native(const Ref<Transform>& transform) { return *static_cast<GameObject*>(transform->get_gameObject()->GetCachedPtr()); }

    // Puts the controller on the object and makes that object the one Press, Move and Release act
    // on. No frame runs here, so the caller can still assign part, pivot or group root before
    // Start sees them.
    template <class T> Ref<T> Make(GameObject& on)
    {
        m_Own = &on;
        Ref<T> member = AddScriptOf<T>(on);
        member->dragBehaviourHolder = GameObjectShell(*m_DragHolder);
        member->highlightObject = GameObjectShell(*m_Highlighted);
        return member;
    }
    // Runs the first frame, which gives the controller its Start, and then drops the calls and
    // colours that came from it. Without this the exact call lists in the tests would begin with
    // set-up entries.
    void Started()
    {
        Frame();
        m_Services.Take();
        m_Graphic->colors.clear();
    }

    // Takes the alphas recorded since the last take and empties the list, so two reads in a row
    // never report the same colour twice. It covers feedback drawn on the graphic itself; the curl
    // controller's feedback goes through the editor and appears among the calls.
    std::vector<float> OwnAlphas()
    {
        std::vector<float> alphas;
        for (const VeltoEngine::Color& color : m_Graphic->colors)
            alphas.push_back(color.a);
        m_Graphic->colors.clear();
        return alphas;
    }

    GameObject* m_Figure = nullptr;
    GameObject* m_Highlighted = nullptr;
    Ref<VeltoEngine::Material> m_Rest;
    std::map<std::string, Quaternion> m_RestRotations;
};

// ---- view-aligned turn ----

class ViewTurnTest : public PartDragTurnMemberTest
{
protected:
    // The controller at the origin in front of the camera, turning a biped
    // bone.
    Ref<PartDragController07> MakeViewTurn(Quaternion pose, const char* bone = "RightUpperArm")
    {
        GameObject& handle = MakeGameObject("View Handle");
        // Set before the controller is added, so the pose is in place at Start as well as at the
        // press.
        TransformShell(handle)->set_rotation(pose);
        Ref<PartDragController07> member = Make<PartDragController07>(handle);
        member->part = Bone(bone)->get_gameObject();
        Started();
        return member;
    }
};

// Uses the camera at (0, 0, -8) and the handle at the origin, and reads the two indices while the
// press is still held.
TEST_F(ViewTurnTest, TheFaceIsTheOwnDirectionNearestTheCameraAndTheQuadrantItsRoll)
{
    struct Case
    {
        const char* pose;
        Quaternion rotation;
        int face;
        // For face 4 the upright pose is 2, up along the camera's right 0, up against it 1 and
        // upside down 3. The numbers do not carry over to other faces: upright at face 0 or 3
        // gives 3.
        int quadrant;
    };
    const Vector3 up(0, 1, 0), right(1, 0, 0), forward(0, 0, 1);
    // Toward the camera is world -z. The identity leaves the handle's own -z pointing there, which
    // is face 4; a half turn about up brings its +z there, face 0; a quarter turn about up brings
    // its +x there, face 1.
    const Case cases[] = {
        {"facing the camera's way", Quaternion::get_identity(), 4, 2},
        {"facing the camera", Quaternion::AngleAxis(180.0f, up), 0, 3},
        {"right toward the camera", Quaternion::AngleAxis(90.0f, up), 1, 2},
        {"left toward the camera", Quaternion::AngleAxis(-90.0f, up), 3, 3},
        {"up toward the camera", Quaternion::AngleAxis(-90.0f, right), 2, 2},
        {"down toward the camera", Quaternion::AngleAxis(90.0f, right), 5, 2},
        {"rolled up along the camera's right", Quaternion::AngleAxis(-90.0f, forward), 4, 0},
        {"rolled up against the camera's right", Quaternion::AngleAxis(90.0f, forward), 4, 1},
        {"upside down", Quaternion::AngleAxis(180.0f, forward), 4, 3},
        // |K| and |K - 90| tie at 45: the earlier quadrant holds.
        {"rolled by 45", Quaternion::AngleAxis(-45.0f, forward), 4, 0},
        {"rolled by 135", Quaternion::AngleAxis(45.0f, forward), 4, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pose);
        Ref<PartDragController07> member = MakeViewTurn(c.rotation);
        Press();
        EXPECT_EQ(member->faceIndex, c.face);
        EXPECT_EQ(member->rollQuadrant, c.quadrant);
        Release();
        // The handles of earlier cases stay in the scene until the test ends, so each controller
        // is switched off before the next one is made.
        member->set_enabled(false);
    }
}

// One step at full axis is 1.74 degrees. The sign and the axis depend on the face and quadrant
// taken at the press, and on whether the bone's name carries the side marker.
TEST_F(ViewTurnTest, EachStepTurnsThePartAboutTheTablesAxisThroughTheController)
{
    struct Case
    {
        const char* pose;
        Quaternion rotation;
        const char* bone;
        float h, v;
        // Given in world space. At face 0 the controller's right points along world -x, so a step
        // of -1.74 about it equals +1.74 about world +x, and that is how the entry is written.
        Vector3 axis;
        float angle;
    };
    const Vector3 up(0, 1, 0), forward(0, 0, 1);
    const Case cases[] = {
        // Face 4, quadrant 2: -H about up, +V about right.
        {"face 4 horizontal", Quaternion::get_identity(), "RightUpperArm", 1.0f, 0.0f, up, -1.74f},
        {"face 4 vertical", Quaternion::get_identity(), "RightUpperArm", 0.0f, 1.0f, Vector3(1, 0, 0), 1.74f},
        // Face 0, quadrant 3: -H about up, -V about the controller's right
        // (world -x).
        {"face 0 horizontal", Quaternion::AngleAxis(180.0f, up), "RightUpperArm", 1.0f, 0.0f, up, -1.74f},
        {"face 0 vertical", Quaternion::AngleAxis(180.0f, up), "RightUpperArm", 0.0f, 1.0f, Vector3(1, 0, 0), 1.74f},
        // Face 4, quadrant 0: +H about right (world -y), -V about up (world
        // +x).
        {"face 4 rolled horizontal", Quaternion::AngleAxis(-90.0f, forward), "RightUpperArm", 1.0f, 0.0f, Vector3(0, -1, 0), 1.74f},
        {"face 4 rolled vertical", Quaternion::AngleAxis(-90.0f, forward), "RightUpperArm", 0.0f, 1.0f, Vector3(1, 0, 0), -1.74f},
        // Face 1, quadrant 2: -sH about up, +sV about forward (world +x);
        // s = -1 without the side marker, +1 with it.
        {"face 1 horizontal", Quaternion::AngleAxis(90.0f, up), "RightUpperArm", 1.0f, 0.0f, up, 1.74f},
        {"face 1 vertical", Quaternion::AngleAxis(90.0f, up), "RightUpperArm", 0.0f, 1.0f, Vector3(1, 0, 0), -1.74f},
        {"face 1 marked horizontal", Quaternion::AngleAxis(90.0f, up), "LeftUpperArm", 1.0f, 0.0f, up, -1.74f},
        {"face 1 marked vertical", Quaternion::AngleAxis(90.0f, up), "LeftUpperArm", 0.0f, 1.0f, Vector3(1, 0, 0), 1.74f},
        // The smaller axis by more than 0.01 does not drive.
        {"dominant horizontal", Quaternion::get_identity(), "RightUpperArm", 1.0f, 0.5f, up, -1.74f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pose);
        Ref<PartDragController07> member = MakeViewTurn(c.rotation, c.bone);
        Ref<Transform> part = Bone(c.bone);
        // Taken from the bone after the controller's first frame and before the press, so the
        // expectation holds for this case whatever pose the figure starts it in.
        const Quaternion start = part->get_rotation();
        const Vector3 startPosition = part->get_position();
        Press();
        Move(c.h, c.v);
        // The turn is in world space and therefore multiplies from the left; a turn in the bone's
        // own space would stand on the right, as in the curl tests.
        const Quaternion turn = Quaternion::AngleAxis(c.angle, c.axis);
        ExpectSameRotation(part->get_rotation(), turn * start);
        // About the controller at the origin.
        const Vector3 expected = turn * startPosition;
        ExpectPointNear(part->get_position(), expected.x, expected.y, expected.z);
        Release();
        // Besides checking the undo, this gives the next case an unturned bone to start from.
        m_Services.RunNewestUndo();
        ExpectSameRotation(part->get_rotation(), start);
        member->set_enabled(false);
    }
}

// Follows one drag from press to undo with the exact order of service calls at every stage, then
// shows that an empty press leaves the history as it was.
TEST_F(ViewTurnTest, TheAxesStayThoseOfThePressAndTheDragIsRecordedAndUndone)
{
    Ref<PartDragController07> member = MakeViewTurn(Quaternion::get_identity());
    Ref<Transform> part = Bone("RightUpperArm");
    const Quaternion rest = Rest("RightUpperArm");
    Press();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "B.subscribe", Pressed()}));
    EXPECT_EQ(OwnAlphas(), (std::vector<float>{0.15f}));
    EXPECT_TRUE(m_Indicator->get_enabled());
    // The controller turns after the press: the drag still turns about
    // world up.
    TransformShell(*m_Own)->set_rotation(Quaternion::AngleAxis(90.0f, Vector3(1, 0, 0)));
    Move(1.0f, 0.0f);
    ExpectSameRotation(part->get_rotation(), Quaternion::AngleAxis(-1.74f, Vector3(0, 1, 0)) * rest);
    // A move reports to the selection display alone; the frame was already marked at the press,
    // and the link hears of the edit at the release.
    EXPECT_EQ(m_Services.Take(), (Calls{Moving()}));
    // sqrt(1 / 2) x 2 + 0.15 in one entry of twenty.
    EXPECT_NEAR(OwnAlphas()[0], (std::sqrt(0.5f) * 2.0f + 20 * 0.15f) / 20.0f, 1e-6f);
    Release();
    EXPECT_EQ(m_Services.Take(), (Calls{"link.edited", "B.unsubscribe"}));
    EXPECT_EQ(OwnAlphas(), (std::vector<float>{0.0784f}));
    EXPECT_FALSE(m_Indicator->get_enabled());
    EXPECT_EQ(m_Services.UndoCount(), 1);
    m_Services.RunNewestUndo();
    ExpectSameRotation(part->get_rotation(), rest);
    // Undoing counts as an edit of its own: the frame is marked again and the link told before the
    // editor's undo flag is cleared.
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "link.editing", "B.undo finished"}));
    // A press and release without a turn records nothing.
    Press();
    Release();
    // Zero and not one, because running the undo above took the only entry off the history.
    EXPECT_EQ(m_Services.UndoCount(), 0);
    EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 0);
}

// Calls BeginDrag, DragBy and EndDrag directly, without the pointer messages. BeginDrag starts
// even with two fingers down, while DragBy still refuses to turn until one finger is left.
TEST_F(ViewTurnTest, TheScriptedTwinsSkipTheTouchTestAtThePressOnly)
{
    SetSceneName(Frames::FramesTexts::kFirstEditorScenes[0]);
    Ref<PartDragController07> member = MakeViewTurn(Quaternion::get_identity());
    Ref<Transform> part = Bone("RightUpperArm");
    const Quaternion rest = Rest("RightUpperArm");
    SetTouches(2);
    member->BeginDrag();
    EXPECT_TRUE(member->dragging);
    EXPECT_EQ(m_Services.Take(), (Calls{"A.current frame edited", "A.subscribe", Pressed()}));
    member->DragBy(1.0f, 0.0f);
    ExpectSameRotation(part->get_rotation(), rest);
    SetTouches(1);
    member->DragBy(1.0f, 0.0f);
    ExpectSameRotation(part->get_rotation(), Quaternion::AngleAxis(-1.74f, Vector3(0, 1, 0)) * rest);
    member->EndDrag();
    // Moving appears once for two DragBy calls, since the one made with two fingers reported
    // nothing.
    EXPECT_EQ(m_Services.Take(), (Calls{Moving(), "link.edited", "A.unsubscribe"}));
    m_Services.RunNewestUndo();
    EXPECT_EQ(m_Services.Take(), (Calls{"A.current frame edited", "link.editing", "A.undo finished"}));
    // Only the first editor-A scene name picks the first editor.
    SetSceneName(Frames::FramesTexts::kFirstEditorScenes[1]);
    member->BeginDrag();
    // Entry 0 is the frame mark, entry 1 the subscription, whose prefix tells which editor was
    // picked.
    EXPECT_EQ(m_Services.Take()[1], "B.subscribe");
}

TEST_F(ViewTurnTest, HighlightAndRestoreFollowTheAppMode)
{
    struct Case
    {
        int mode;
        bool highlighted;
        bool restored;
    };
    // Mode 5 highlights but does not restore, so the highlight stays on after the release; mode 6
    // does neither; mode 8 does both.
    const Case cases[] = {{4, false, false}, {5, true, false}, {6, false, false}, {8, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SetAppMode(c.mode);
        Ref<PartDragController07> member = MakeViewTurn(Quaternion::get_identity());
        // A new array after the first frame, so the comparison below is one of identity: it holds
        // only if the release handed restMaterials itself back to the renderer.
        m_Services.materials = managed::NewArray<Ref<VeltoEngine::Material>>(2);
        Press();
        // The highlight is the last thing a press asks for, so a final "materials" entry shows
        // that it was applied.
        EXPECT_EQ(m_Services.Take().back() == "materials", c.highlighted);
        Release();
        EXPECT_EQ(m_Services.materials.Get() == member->restMaterials.Get(), c.restored);
        member->set_enabled(false);
        // Switched off, it leaves no handler on the editor's event.
        EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 0);
    }
}

// ---- turn handles ----

class TurnHandleTest : public PartDragTurnMemberTest
{
protected:
    void SetUp() override
    {
        PartDragTurnMemberTest::SetUp();
        // The marker has to exist under this name before the handle's first frame, since no field
        // of the controller is given a reference to it.
        m_Marker = &MakeGameObject(ContentNames::kTurnHandleMarkerName);
        m_MarkerIndicator = AddScriptOf<DragIndicator>(*m_Marker);
        // Starts switched off, so finding it enabled after a press proves the press did it.
        m_MarkerIndicator->set_enabled(false);
        m_ChildA = &MakeGameObject("Marker Ring", m_Marker);
        m_ChildB = &MakeGameObject("Marker Arrow", m_Marker);
        // The third child is there to show that hiding stops after the first two; the order of
        // creation is the order of the children.
        m_ChildC = &MakeGameObject("Marker Label", m_Marker);
    }
    template <class T> Ref<T> MakeHandle(const char* bone)
    {
        // The handle hangs under the named bone and gets no part assigned; the controller works
        // out turnedObject by itself, which the tests check.
        GameObject& handle = MakeGameObject("Turn Handle", &Native(Bone(bone)));
        Ref<T> member = Make<T>(handle);
        Started();
        return member;
    }
    GameObject* m_Marker = nullptr;
    GameObject* m_ChildA = nullptr;
    GameObject* m_ChildB = nullptr;
    GameObject* m_ChildC = nullptr;
    Ref<DragIndicator> m_MarkerIndicator;
};

// One unit of the horizontal axis yaws by 1.32 degrees the negative way. A vertical move leaves no
// pitch behind, and moving both axes at once still yaws.
TEST_F(TurnHandleTest, TheFreeTurnYawsAboutTheCamerasUpAndDropsThePitch)
{
    struct Case
    {
        float h, v;
        Quaternion expected;
    };
    const Case cases[] = {
        {1.0f, 0.0f, Quaternion::AngleAxis(-1.32f, Vector3(0, 1, 0))},
        // The pitch is taken and set back to 0 in the same step.
        {0.0f, 1.0f, Quaternion::get_identity()},
        // No dominant-axis test: both act.
        {1.0f, 0.5f, Quaternion::AngleAxis(-1.32f, Vector3(0, 1, 0))},
    };
    Ref<PartDragController160> member = MakeHandle<PartDragController160>("Neck");
    Ref<Transform> chest = Bone("Chest");
    // A handle on the neck turns the chest, not the neck itself.
    EXPECT_EQ(member->turnedObject.Get(), chest->get_gameObject().Get());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.v);
        // This handle records no undo, so each case has to set the chest back by hand.
        chest->set_rotation(Quaternion::get_identity());
        Press();
        EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "materials"}));
        Move(c.h, c.v);
        const Vector3 angles = chest->get_eulerAngles();
        EXPECT_NEAR(std::fmod(angles.x + 360.0f, 360.0f), 0.0f, 1e-4f);
        // With a vertical part in the move just the yaw is compared. Euler angles read back from 0
        // to 360, so a turn of -1.32 is expected as 358.68.
        if (c.v == 0.0f)
            ExpectSameRotation(chest->get_rotation(), c.expected);
        else
            EXPECT_NEAR(angles.y, c.h == 0.0f ? 0.0f : 360.0f - 1.32f, 0.05f);
        Release();
        m_Services.Take();
    }
    // Nothing is recorded and no handler was added.
    EXPECT_EQ(m_Services.UndoCount(), 0);
    EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 0);
}

TEST_F(TurnHandleTest, APressHidesTheMarkersFirstTwoChildrenAndHighlightsUntilTheRelease)
{
    Ref<PartDragController165> member = MakeHandle<PartDragController165>("Head");
    Press();
    EXPECT_TRUE(m_MarkerIndicator->get_enabled());
    EXPECT_FALSE(m_ChildA->IsActive());
    EXPECT_FALSE(m_ChildB->IsActive());
    EXPECT_TRUE(m_ChildC->IsActive());
    EXPECT_EQ(m_Services.materials->Data()[0].Get(), member->highlightMaterial.Get());
    EXPECT_EQ(m_Services.materials->Data()[1].Get(), member->highlightMaterial.Get());
    // The limited handle talks to no editor.
    EXPECT_EQ(m_Services.Take(), (Calls{"materials"}));
    Release();
    EXPECT_FALSE(m_MarkerIndicator->get_enabled());
    EXPECT_TRUE(m_ChildA->IsActive());
    EXPECT_TRUE(m_ChildB->IsActive());
    EXPECT_EQ(m_Services.materials.Get(), member->restMaterials.Get());
    // A release without a press still shows the marker and restores.
    m_ChildA->Deactivate(kNormalDeactivate);
    // An array of another length that cannot be the saved one, so the check after the release
    // shows the materials were really set again.
    m_Services.materials = managed::NewArray<Ref<VeltoEngine::Material>>(1);
    Release();
    EXPECT_TRUE(m_ChildA->IsActive());
    EXPECT_EQ(m_Services.materials.Get(), member->restMaterials.Get());
}

// A step is 1.1 degrees per axis unit. It is taken whole or not at all, depending on whether the
// accumulated angle plus twice the step stays inside the limit.
TEST_F(TurnHandleTest, TheLimitedTurnLooksAheadByTwiceTheStep)
{
    struct Case
    {
        const char* what;
        Vector3 pose;
        float h, v;
        Quaternion expected;
    };
    // The accumulators run opposite to the Euler angles: a yaw of 302 is -58 and is held as 58, a
    // pitch of 12 as -12. With v = -6 the step is 6.6, and -12 - 13.2 = -25.2 is still above -27,
    // so the pitch goes to 18.6.
    const Case cases[] = {
        {"a yaw step inside the limit", Vector3(0, 0, 0), 1.0f, 0.0f, Quaternion::Euler(0, -1.1f, 0)},
        // Yaw 58 at the press: 58 + 2 x 1.1 is past 60, the step is skipped
        // whole; back toward the middle it is taken.
        {"a yaw step past the limit", Vector3(0, 302, 0), 1.0f, 0.0f, Quaternion::Euler(0, 302, 0)},
        {"a yaw step back", Vector3(0, 302, 0), -1.0f, 0.0f, Quaternion::Euler(0, 303.1f, 0)},
        {"a pitch step inside the limit", Vector3(0, 0, 0), 0.0f, 1.0f, Quaternion::Euler(-1.1f, 0, 0)},
        // Pitch -12 at the press: -12 - 2 x 7.7 is below -27.
        {"a pitch step past the low limit", Vector3(12, 0, 0), 0.0f, -7.0f, Quaternion::Euler(12, 0, 0)},
        {"a smaller pitch step", Vector3(12, 0, 0), 0.0f, -6.0f, Quaternion::Euler(18.6f, 0, 0)},
    };
    Ref<PartDragController165> member = MakeHandle<PartDragController165>("Head");
    Ref<Transform> head = Bone("Head");
    EXPECT_EQ(member->turnedObject.Get(), head->get_gameObject().Get());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Must come before the press, which starts the accumulators from the pose it finds.
        head->set_localEulerAngles(c.pose);
        Press();
        Move(c.h, c.v);
        ExpectSameRotation(head->get_localRotation(), c.expected);
        EXPECT_NEAR(std::fmod(head->get_localEulerAngles().z + 360.0f, 360.0f), 0.0f, 1e-3f);
        Release();
    }
    head->set_localEulerAngles(Vector3(0, 302, 0));
    Press();
    // Checks the sign directly: the signed yaw of 302 is -58, and the accumulator starts at its
    // negative.
    EXPECT_NEAR(member->yawAccumulator, 58.0f, 1e-3f);
    Release();
}

// ---- joint-group curl ----

class CurlTest : public PartDragTurnMemberTest
{
protected:
    Seam<Manipulation::SelectionVisuals>::ScopedOverride m_SelectionVisualsSeam;
    void SetUp() override
    {
        PartDragTurnMemberTest::SetUp();
        // Installed after the base set-up, so material requests go to the list of each object
        // instead of the single array in m_Services.
        m_SelectionVisualsSeam.Install(&m_Visuals);
    }
    // The controller on a handle of its own; every bone of the group draws
    // with a material of its own.
    Ref<PartDragController163> MakeCurl(const char* root, const char* handleName = "Curl Handle")
    {
        // The search includes the root itself: the upper arm gives three transforms, the shoulder
        // four.
        Ref<VeltoEngine::ArrayOf<Transform>> group = Bone(root)->GetComponentsInChildren<Transform>();
        for (int32_t i = 0; i < group->GetLength(); ++i)
        {
            Ref<MaterialArray> list = managed::NewArray<Ref<VeltoEngine::Material>>(1);
            // Each call replaces the lists with new materials, so a case that left its highlight
            // on does not affect the next one.
            list->Data()[0] = managed::New<VeltoEngine::Material>();
            m_Visuals.lists[group->Data()[i]->get_gameObject().Get()] = list;
        }
        // Stands apart from the figure. Its name matters, because the side marker that flips the
        // curl is looked for there and not in the bone's name.
        GameObject& handle = MakeGameObject(handleName);
        Ref<PartDragController163> member = Make<PartDragController163>(handle);
        member->groupRoot = Bone(root)->get_gameObject();
        Started();
        return member;
    }
    // For bones of a group that MakeCurl has prepared; any other bone has no list to read from.
    Ref<VeltoEngine::Material> FirstMaterial(const char* bone) { return m_Visuals.lists[Bone(bone)->get_gameObject().Get()]->Data()[0]; }
    GroupVisuals m_Visuals;
};

// Each joint turns by 1.32 degrees per unit of the vertical axis. The press here subscribes before
// it marks the frame, the other way round from the view-aligned turn.
TEST_F(CurlTest, AVerticalDragCurlsEveryJointOfTheGroupAboutItsOwnZ)
{
    struct Case
    {
        const char* handle;
        float perJoint;
    };
    // The side marker in the controller's name turns the curl the other way.
    const Case cases[] = {{"Curl Handle", -1.32f}, {"Left Curl Handle", 1.32f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.handle);
        Ref<PartDragController163> member = MakeCurl("RightUpperArm", c.handle);
        const Quaternion rest = Rest("RightUpperArm");
        ASSERT_EQ(member->groupTransforms->GetLength(), 3);
        ASSERT_EQ(member->groupRenderers->GetLength(), 3);
        Press();
        EXPECT_EQ(m_Services.Take(), (Calls{"B.subscribe", "B.current frame edited", Pressed(), "B.feedback R 0.15"}));
        Move(0.0f, 1.0f);
        // Each joint turns by the same angle in its own space: the chain
        // adds up.
        const Vector3 z(0, 0, 1);
        // The three bones share one rest rotation, so the world angles simply add up along the
        // chain: -1.32 at the upper arm, -2.64 at the forearm and -3.96 at the hand for the
        // unmarked handle. The turn stands on the right because it is about the bone's own z.
        ExpectSameRotation(Bone("RightUpperArm")->get_rotation(), rest * Quaternion::AngleAxis(c.perJoint, z));
        ExpectSameRotation(Bone("RightForearm")->get_rotation(), rest * Quaternion::AngleAxis(2 * c.perJoint, z));
        ExpectSameRotation(Bone("RightHand")->get_rotation(), rest * Quaternion::AngleAxis(3 * c.perJoint, z));
        // |v| x 1 + 0.15 in one entry.
        EXPECT_EQ(m_Services.Take(), (Calls{Moving(), "B.feedback R 0.2"}));
        Release();
        EXPECT_EQ(m_Services.Take(), (Calls{"link.edited", "B.feedback R 0.0784", "B.unsubscribe"}));
        // A single undo entry covers the whole group, so one step back has to restore all three
        // bones.
        m_Services.RunNewestUndo();
        for (const char* bone : {"RightUpperArm", "RightForearm", "RightHand"})
            ExpectSameRotation(Bone(bone)->get_rotation(), rest);
        EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "link.editing", "B.undo finished"}));
        member->set_enabled(false);
    }
}

TEST_F(CurlTest, TheCurlStopsBeforeItsRangeAndAHorizontalDragTurnsNothing)
{
    Ref<PartDragController163> member = MakeCurl("RightForearm");
    const Quaternion rest = Rest("RightForearm");
    Press();
    Move(1.0f, 0.0f);
    ExpectSameRotation(Bone("RightForearm")->get_rotation(), rest);
    // The feedback follows the vertical axis alone, so a purely horizontal move leaves it at the
    // value of the press.
    EXPECT_EQ(m_Services.Take().back(), "B.feedback R 0.15");
    // Steps of 1.32 while 2 x 1.32 ahead stays below 10: six are taken.
    for (int i = 0; i < 9; ++i)
        Move(0.0f, 1.0f);
    // After five steps the sum is 6.6 and 6.6 + 2.64 = 9.24 is below 10, so the sixth is taken; at
    // 7.92 the look-ahead gives 10.56 and the remaining three moves are refused.
    EXPECT_NEAR(member->curlAccumulator, 6 * 1.32f, 1e-4f);
    ExpectSameRotation(Bone("RightForearm")->get_rotation(), rest * Quaternion::AngleAxis(-6 * 1.32f, Vector3(0, 0, 1)));
    Release();
    // The next press starts from the root's own angle: minus its signed
    // local x.
    Bone("RightForearm")->set_localEulerAngles(Vector3(350.0f, 0.0f, 0.0f));
    Press();
    // A local x of 350 is -10 as a signed angle, so the accumulator starts at 10. That is already
    // at the limit, yet the step back toward zero that follows is accepted.
    EXPECT_NEAR(member->curlAccumulator, 10.0f, 1e-3f);
    Move(0.0f, -1.0f);
    EXPECT_NEAR(member->curlAccumulator, 10.0f - 1.32f, 1e-3f);
    Release();
}

TEST_F(CurlTest, TheHighlightCoversTheGroupAndComesBackOnlyInTheHighModes)
{
    struct Case
    {
        int mode;
        bool highlighted;
        bool restored;
    };
    const Case cases[] = {{4, false, false}, {5, true, false}, {8, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SetAppMode(c.mode);
        Ref<PartDragController163> member = MakeCurl("RightUpperArm");
        // Fetched before the press, while the hand still has the material MakeCurl gave it.
        const Ref<VeltoEngine::Material> own = FirstMaterial("RightHand");
        Press();
        for (const char* bone : {"RightUpperArm", "RightForearm", "RightHand"})
            EXPECT_EQ(FirstMaterial(bone).Get() == member->highlightMaterial.Get(), c.highlighted) << bone;
        Release();
        // The own material is there after the release either because it was never replaced or
        // because it was put back. In mode 5 neither holds, and the hand keeps the highlight.
        EXPECT_EQ(FirstMaterial("RightHand").Get() == own.Get(), !c.highlighted || c.restored);
        member->set_enabled(false);
    }
}

TEST_F(CurlTest, AGroupOfMoreThanThreeJointsCurlsAndUndoesWhole)
{
    Ref<PartDragController163> member = MakeCurl("RightShoulder");
    const Quaternion rest = Rest("RightShoulder");
    ASSERT_EQ(member->groupTransforms->GetLength(), 4);
    Press();
    Move(0.0f, 1.0f);
    // The hand is the fourth joint of this group, so one step reaches it as 4 x 1.32 = 5.28
    // degrees.
    ExpectSameRotation(Bone("RightHand")->get_rotation(), rest * Quaternion::AngleAxis(-4 * 1.32f, Vector3(0, 0, 1)));
    // A frame change records the curl so far; the release only what followed.
    m_Services.RaiseFrameChanged(FrameEditorId::B);
    Move(0.0f, 1.0f);
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 2);
    // The newest entry takes back just the second step, leaving the hand at the first step's
    // angle; the next entry takes the group to rest.
    m_Services.RunNewestUndo();
    ExpectSameRotation(Bone("RightHand")->get_rotation(), rest * Quaternion::AngleAxis(-4 * 1.32f, Vector3(0, 0, 1)));
    m_Services.RunNewestUndo();
    for (const char* bone : {"RightShoulder", "RightUpperArm", "RightForearm", "RightHand"})
        ExpectSameRotation(Bone(bone)->get_rotation(), rest);
}

// ---- camera-relative turn with carried targets ----

class CarryTurnTest : public PartDragTurnMemberTest
{
protected:
    // The controller on the chest, whose forward turns with it; the targets
    // around the pelvis.
    Ref<PartDragController161> MakeCarryTurn(Quaternion chestPose, Ref<Transform> pivot = nullptr)
    {
        Ref<Transform> chest = Bone("Chest");
        // The chest is posed before the handle and the controller exist, so Start and the press
        // both see the forward direction the case asks for.
        chest->set_rotation(chestPose);
        GameObject& handle = MakeGameObject("Chest Handle", &Native(chest));
        TransformShell(handle)->set_localRotation(Quaternion::get_identity());
        // The camera level with the handle.
        Posing::TransformOf(m_ViewCamera.Get())->set_position(Vector3(0.0f, chest->get_position().y, -8.0f));
        Ref<PartDragController161> member = Make<PartDragController161>(handle);
        member->part = chest->get_gameObject();
        // Without a pivot from the caller the targets are carried around the pelvis.
        member->pivot = pivot ? pivot : Bone("Pelvis");
        m_TargetA = &MakeGameObject("Goal A", nullptr, Vector3f(0.5f, 1.0f, 0.3f));
        m_TargetB = &MakeGameObject("Goal B", nullptr, Vector3f(-0.5f, 0.2f, 0.3f));
        member->carriedTargetA = TransformShell(*m_TargetA);
        member->carriedTargetB = TransformShell(*m_TargetB);
        member->followerObjectA = GameObjectShell(MakeFollower("Follower A"));
        member->followerObjectB = GameObjectShell(MakeFollower("Follower B"));
        Started();
        return member;
    }
    GameObject& MakeFollower(const char* name)
    {
        GameObject& object = MakeGameObject(name, nullptr, Vector3f(0.0f, 1.5f, 0.0f));
        Ref<Manipulation::SegmentFollower> follower = AddScriptOf<Manipulation::SegmentFollower>(object);
        follower->segmentStart = Bone("Pelvis");
        follower->segmentEnd = Bone("Head");
        // The list grows by two with every controller made, so entries 0 and 1 belong to the first
        // one; the tests that read it make a single controller.
        m_Followers.push_back(follower);
        return object;
    }
    Vector3 Position(GameObject* object) { return TransformShell(*object)->get_position(); }

    // The targets of the newest controller. Each call of MakeCarryTurn creates new ones, so
    // starting positions have to be read after it.
    GameObject* m_TargetA = nullptr;
    GameObject* m_TargetB = nullptr;
    std::vector<Ref<Manipulation::SegmentFollower>> m_Followers;
};

TEST_F(CarryTurnTest, TheFaceIsTheCameraDirectionNearestTheControllersForward)
{
    struct Case
    {
        Quaternion pose;
        // The camera's height; the handle stands at the origin.
        float cameraHeight;
        int face;
    };
    const Vector3 up(0, 1, 0), right(1, 0, 0);
    // Faces 2 and 5 follow the controller's own up against the view: with
    // the forward up, its up points at the camera, and the camera above
    // puts the third direction below it.
    const Case cases[] = {
        {Quaternion::AngleAxis(180.0f, up), 1.32f, 0},    {Quaternion::AngleAxis(90.0f, up), 1.32f, 1},
        {Quaternion::AngleAxis(-90.0f, right), -5.0f, 2}, {Quaternion::AngleAxis(-90.0f, up), 1.32f, 3},
        {Quaternion::get_identity(), 1.32f, 4},           {Quaternion::AngleAxis(-90.0f, right), 5.0f, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.face);
        Ref<PartDragController161> member = MakeCarryTurn(c.pose);
        // Replaces the height MakeCarryTurn gave the camera, and has to come before the press,
        // which picks the face.
        Posing::TransformOf(m_ViewCamera.Get())->set_position(Vector3(0.0f, c.cameraHeight, -8.0f));
        Press();
        EXPECT_EQ(member->faceIndex, c.face);
        Release();
        member->set_enabled(false);
    }
}

TEST_F(CarryTurnTest, AHorizontalStepOrbitsBothTargetsAboutThePivotByTheForwardsSweep)
{
    Ref<PartDragController161> member = MakeCarryTurn(Quaternion::get_identity());
    const Vector3 pivot = Bone("Pelvis")->get_position();
    const Vector3 a = Position(m_TargetA), b = Position(m_TargetB);
    Press();
    EXPECT_EQ(member->faceIndex, 4);
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "B.subscribe", Pressed()}));
    // A value no calibration gives here, so finding it unchanged later proves that the follower
    // was not touched.
    m_Followers[0]->offsetDistance = -1.0f;
    Move(1.0f, 0.0f);
    // Face 4: the horizontal step is +H about the chest's own y; the
    // forward swings toward +x, the probe along Cross(forward, last) lies
    // below the pivot, so the targets turn by +H.
    ExpectSameRotation(Bone("Chest")->get_rotation(), Quaternion::AngleAxis(1.74f, Vector3(0, 1, 0)));
    // The sign is opposite to the view-aligned turn, where the same move at face 4 turns by -1.74.
    const Quaternion orbit = Quaternion::AngleAxis(1.74f, Vector3(0, 1, 0));
    // Each target's offset from the pivot is rotated and added back to the pivot, so its distance
    // from the pivot stays the same.
    for (auto [object, start] : {std::pair{m_TargetA, a}, std::pair{m_TargetB, b}})
    {
        const Vector3 expected = pivot + orbit * (start - pivot);
        ExpectPointNear(Position(object), expected.x, expected.y, expected.z, 1e-4f);
    }
    EXPECT_EQ(m_Services.Take(), (Calls{Moving()}));
    // The move sqrt(1 / 2) x 2 adds 1.4142 to one entry of twenty that otherwise hold 0.15, which
    // gives 4.4142 / 20 = 0.2207.
    EXPECT_NEAR(OwnAlphas().back(), (std::sqrt(0.5f) * 2.0f + 20 * 0.15f) / 20.0f, 1e-6f);
    // Outside the first editor's scenes the followers are left alone.
    EXPECT_EQ(m_Followers[0]->offsetDistance, -1.0f);
    Release();
    EXPECT_EQ(m_Services.Take(), (Calls{"link.edited", "B.unsubscribe"}));
    EXPECT_EQ(OwnAlphas(), (std::vector<float>{0.0784f}));
    // One entry holds the chest's rotation and both target positions, so they go back together.
    m_Services.RunNewestUndo();
    ExpectSameRotation(Bone("Chest")->get_rotation(), Quaternion::get_identity());
    ExpectPointNear(Position(m_TargetA), a.x, a.y, a.z);
    ExpectPointNear(Position(m_TargetB), b.x, b.y, b.z);
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "link.editing", "B.undo finished"}));
}

TEST_F(CarryTurnTest, AVerticalStepRaisesTheTargetsWhileTheProbeStaysAboveTheFloor)
{
    struct Case
    {
        const char* pivotName;
        float pivotHeight;
        bool raised;
    };
    // The lowest pivot height that still raises depends on the pivot's name: between -2.2 and -2.3
    // for the low pivot, but between -1.9 and -1.95 for the foot pivot.
    const Case cases[] = {
        {"Pelvis Pivot", 0.95f, true}, {"Low Pivot", -2.2f, true},    {"Low Pivot", -2.3f, false},
        {"Foot Pivot", -1.9f, true},   {"Foot Pivot", -1.95f, false},
    };
    // The chest turned a quarter about up: the controller's forward is +x,
    // face 1, and the vertical step tilts it about the chest's own x.
    const Quaternion pose = Quaternion::AngleAxis(90.0f, Vector3(0, 1, 0));
    // One vertical step of 1.74 degrees lifts both targets by 2 x sin(1.74 degrees), about 0.0607,
    // and leaves their x and z alone.
    const float rise = 2.0f * std::sin(1.74f * 3.14159265f / 180.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pivotName) + " " + std::to_string(c.pivotHeight));
        GameObject& pivot = MakeGameObject(c.pivotName, nullptr, Vector3f(0.0f, c.pivotHeight, 0.0f));
        Ref<PartDragController161> member = MakeCarryTurn(pose, TransformShell(pivot));
        const Vector3 a = Position(m_TargetA), b = Position(m_TargetB);
        Press();
        ASSERT_EQ(member->faceIndex, 1);
        Move(0.0f, 1.0f);
        const float by = c.raised ? rise : 0.0f;
        ExpectPointNear(Position(m_TargetA), a.x, a.y + by, a.z, 1e-4f);
        ExpectPointNear(Position(m_TargetB), b.x, b.y + by, b.z, 1e-4f);
        Release();
        member->set_enabled(false);
    }
}

// The raised target's position is logged before and after its first raise of
// a press, not at every step of the drag.
TEST_F(CarryTurnTest, TheRaiseIsLoggedOnceAPress)
{
    GameObject& pivot = MakeGameObject("Pelvis Pivot", nullptr, Vector3f(0.0f, 0.95f, 0.0f));
    Ref<PartDragController161> member = MakeCarryTurn(Quaternion::AngleAxis(90.0f, Vector3(0, 1, 0)), TransformShell(pivot));
    const auto raiseLines = [](const LogCapture& log) {
        int count = 0;
        // Finding the prefix at position 0 counts the lines that begin with it and passes over
        // those that merely contain it.
        for (const std::string& message : log.Messages())
            count += message.rfind("carried target ", 0) == 0 ? 1 : 0;
        return count;
    };
    for (int press = 0; press < 2; ++press)
    {
        SCOPED_TRACE(press);
        // A new capture for each press, so the second round counts its own lines and shows that a
        // new press logs again.
        LogCapture log;
        Press();
        for (int step = 0; step < 3; ++step)
            Move(0.0f, 1.0f);
        Release();
        // Three raising steps give two lines: the position before the first raise and the one
        // after it.
        EXPECT_EQ(raiseLines(log), 2);
    }
    member->set_enabled(false);
}

TEST_F(CarryTurnTest, InTheFirstEditorsScenesTheFollowersRecalibrateAfterEveryStepAndUndo)
{
    // The second scene name picks editor A for this controller, while the view-aligned turn
    // accepts just the first name.
    SetSceneName(Frames::FramesTexts::kFirstEditorScenes[1]);
    Ref<PartDragController161> member = MakeCarryTurn(Quaternion::get_identity());
    Press();
    EXPECT_EQ(m_Services.Take(), (Calls{"A.current frame edited", "A.subscribe", Pressed()}));
    Move(1.0f, 0.0f);
    for (const Ref<Manipulation::SegmentFollower>& follower : m_Followers)
    {
        EXPECT_GT(follower->offsetDistance, 0.0f);
        // Overwritten after the step, so the check after the undo sees a new calibration and not
        // the one left by the move.
        follower->offsetDistance = -1.0f;
    }
    Release();
    m_Services.RunNewestUndo();
    for (const Ref<Manipulation::SegmentFollower>& follower : m_Followers)
        EXPECT_GT(follower->offsetDistance, 0.0f);
    EXPECT_EQ(m_Services.Take().back(), "A.undo finished");
}

TEST_F(CarryTurnTest, AFrameChangeRecordsTheTurnAndTheTargetsSoFar)
{
    Ref<PartDragController161> member = MakeCarryTurn(Quaternion::get_identity());
    const Vector3 a = Position(m_TargetA);
    Press();
    Move(1.0f, 0.0f);
    const Quaternion first = Bone("Chest")->get_rotation();
    const Vector3 firstA = Position(m_TargetA);
    // Closes the running drag into an entry of its own. The release then records the second move
    // by itself, so each undo goes back by one move.
    m_Services.RaiseFrameChanged(FrameEditorId::B);
    EXPECT_EQ(m_Services.UndoCount(), 1);
    Move(1.0f, 0.0f);
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 2);
    m_Services.RunNewestUndo();
    ExpectSameRotation(Bone("Chest")->get_rotation(), first);
    ExpectPointNear(Position(m_TargetA), firstA.x, firstA.y, firstA.z);
    m_Services.RunNewestUndo();
    ExpectSameRotation(Bone("Chest")->get_rotation(), Quaternion::get_identity());
    ExpectPointNear(Position(m_TargetA), a.x, a.y, a.z);
}

TEST_F(CarryTurnTest, TheSelectionDisplayReachesModeFiveAndTheHighlightStaysBelowEight)
{
    struct Case
    {
        int mode;
        bool highlighted;
        bool restored;
    };
    // The bounds differ from the view-aligned turn: mode 5 does not highlight and mode 6 does. The
    // saved materials come back in mode 8, so in mode 6 the highlight remains after the release.
    const Case cases[] = {{5, false, false}, {6, true, false}, {8, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SetAppMode(c.mode);
        Ref<PartDragController161> member = MakeCarryTurn(Quaternion::get_identity());
        m_Services.materials = managed::NewArray<Ref<VeltoEngine::Material>>(2);
        Press();
        EXPECT_EQ(m_Services.Take().back() == "materials", c.highlighted);
        Move(1.0f, 0.0f);
        // Up to mode 5 a move is reported to the selection display; above that it makes no service
        // call at all.
        EXPECT_EQ(m_Services.Take(), c.mode <= 5 ? Calls{Moving()} : Calls{});
        Release();
        EXPECT_EQ(m_Services.materials.Get() == member->restMaterials.Get(), c.restored);
        member->set_enabled(false);
    }
}

TEST_F(CarryTurnTest, MovedTargetsAloneRecordNothing)
{
    Ref<PartDragController161> member = MakeCarryTurn(Quaternion::get_identity());
    Press();
    // Moved by hand during the press while the chest stays still: the chest's rotation decides
    // whether there is anything to record, so the target's new position is not enough.
    TransformShell(*m_TargetA)->set_position(Vector3(3, 3, 3));
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 0);
    // Two fingers keep the drag from turning anything.
    Press();
    Move(1.0f, 0.0f, 2);
    ExpectSameRotation(Bone("Chest")->get_rotation(), Quaternion::get_identity());
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 0);
}
} // namespace
} // namespace partdragtest
