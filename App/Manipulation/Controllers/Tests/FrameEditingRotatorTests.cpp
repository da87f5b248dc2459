/*
 * Drives the rotators, and one position drag beside them, through touches, drag axes and scripted
 * calls, and checks their turns, feedback, recorded edits and undos. Make attaches a member, gives
 * it its holder and runs a frame for its start. A press then subscribes to the frame-changed
 * event, moves turn the part, and the release records the change and unsubscribes. A frame change
 * during the drag records as well, so one drag can leave several undo entries. The services log
 * their calls as text until Take clears them, except where the built editor and frame link answer
 * instead.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameEditorLink.h"
#include "App/Frames/FrameSnapshot.h"
#include "App/Manipulation/Controllers/FrameEditingPositionDrags.h"
#include "App/Manipulation/Controllers/FrameEditingRotators.h"
#include "App/Manipulation/Controllers/PartDragController01.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "App/Posing/Components/BipedIkSolverSet.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/BaseClasses/TagManager.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using Manipulation::FrameEditorId;
using Manipulation::PartDragController08;
using Manipulation::PartDragController09;
using Manipulation::PartDragController11;
using Manipulation::PartDragController40;
using Manipulation::PartDragController43;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;
using Calls = std::vector<std::string>;

// SetUp binds this number to the posed-figure tag name before the figure takes it.
constexpr int kRotatorFigureTagNumber = 20010;

// The member scene, the highlight material under its resource path, a
// renderer with two materials, the procedural biped with its "Biped IK"
// component on the posed-figure object, and the part `m_Own` that the
// rotators turn.
class FrameEditingTest : public AxisDragTest
{
protected:
    void SetUp() override
    {
        PartDragTest::SetUp();
        GetTagManager()->SetTag(kRotatorFigureTagNumber, ContentNames::kPosedFigureTag);
        MakeMemberScene();
        m_Highlight = managed::New<VeltoEngine::Material>();
        SetHighlightResource(m_Highlight);
        m_Rest = managed::New<VeltoEngine::Material>();
        m_Services.materials = managed::NewArray<Ref<VeltoEngine::Material>>(2);
        m_Services.materials->Data()[0] = m_Rest;
        m_Services.materials->Data()[1] = m_Rest;
        GameObject& figure = MakeGameObject("Figure");
        figure.SetTag(kRotatorFigureTagNumber);
        m_Bones = Posing::BuildBipedFigure(TransformShell(figure).Get(), Posing::BipedFigureOptions());
        m_Ik = AddScriptOf<Posing::BipedIkComponent>(figure);
        m_Ik->bones = m_Bones;
        m_Own = &MakeGameObject("Upper Arm");
    }

    // The member on the object, set up by its start message.
    template <class T> Ref<T> Make(GameObject& on)
    {
        // The holder and the highlight object are set before the frame that delivers the start
        // message. A target is not set here, so tests that use controller 11 build it by hand.
        Ref<T> member = AddScriptOf<T>(on);
        member->dragBehaviourHolder = GameObjectShell(*m_DragHolder);
        if constexpr (std::is_same_v<T, PartDragController43> || std::is_same_v<T, PartDragController11>)
            member->highlightObject = GameObjectShell(MakeGameObject("Part Mesh"));
        Frame();
        // Clears what the start left behind: the aim's pull on the figure, the logged calls and
        // the graphic's colours. A test then sees its own calls and alphas first.
        m_Ik->solvers->aim->targetWeight = 0.0f;
        m_Services.Take();
        m_Graphic->colors.clear();
        return member;
    }

    Vector3 Angles(GameObject& object) { return TransformShell(object)->get_localEulerAngles(); }
    Quaternion Rotation(GameObject& object) { return TransformShell(object)->get_rotation(); }
    // The angle within the tolerance, either way round the circle.
    static void ExpectAngle(float actual, float expected, float tolerance = 1e-3f)
    {
        // An Euler angle may read a full turn away from the expected one: 342.6 against -17.4
        // differs by 360, whose remainder is 0.
        EXPECT_NEAR(std::remainder(actual - expected, 360.0f), 0.0f, tolerance) << actual << " for " << expected;
    }
    // Hands over the alphas written since the last call and clears the list, so a check never sees
    // those of an earlier step.
    std::vector<float> OwnAlphas()
    {
        std::vector<float> alphas;
        for (const VeltoEngine::Color& color : m_Graphic->colors)
            alphas.push_back(color.a);
        m_Graphic->colors.clear();
        return alphas;
    }
    // Runs the member's described method of that name as the engine would,
    // letting its managed failure through.
    template <class T> static void CallMessage(T& member, const char* name)
    {
        const managed::Method* method = managed::ClassOf<T>::Get()->FindMethod(name);
        // This returns from the helper and not from the calling test; it keeps a missing method
        // from being called through null.
        ASSERT_NE(method, nullptr);
        method->GetThunk()(&member, nullptr);
    }
    bool Tinted() { return m_Services.materials->Data()[0].Get() == m_Highlight.Get(); }

    Ref<VeltoEngine::Material> m_Highlight;
    Ref<VeltoEngine::Material> m_Rest;
    Ref<Posing::BipedBoneSet> m_Bones;
    Ref<Posing::BipedIkComponent> m_Ik;
};

TEST_F(FrameEditingTest, OnlyTheDominantDirectionTurnsUnlessTheAxesAreWithinAHundredth)
{
    struct Case
    {
        const char* label;
        bool held;
        const char* partName;
        float h, v;
        Quaternion expected;
    };
    // The held rotation of a part named for the yaw goes to this leg
    // controller.
    AddScriptOf<Manipulation::PartDragController01>(MakeGameObject(ContentNames::kLegControllerAName));
    const Vector3 x(1, 0, 0);
    const Vector3 y(0, 1, 0);
    // The axes 0.30 and 0.305 differ by 0.005, so both may turn the part; 0.30 and 0.32 differ by
    // 0.02, so the smaller one is dropped. The angles are the axis times its factor, such as 1.74
    // x 0.305 = 0.5307 for 08 and 2.32 x 0.305 = 0.7076 for 43. Without yaw, 43 ignores the
    // horizontal axis even when the two are close.
    const Case cases[] = {
        // 08: local y by -1.74 h, then local x by -1.74 v.
        {"08 both", false, "Upper Arm", 0.30f, 0.305f, Quaternion::AngleAxis(-0.522f, y) * Quaternion::AngleAxis(-0.5307f, x)},
        {"08 vertical", false, "Upper Arm", 0.30f, 0.32f, Quaternion::AngleAxis(-0.5568f, x)},
        // 43: the parent about the controller's right by -2.32 v, then (with
        // yaw) about its up by -2.3 h, in world space.
        {"43 both with yaw", true, "LeftHip", 0.30f, 0.305f, Quaternion::AngleAxis(-0.7076f, x) * Quaternion::AngleAxis(-0.69f, y)},
        {"43 vertical with yaw", true, "LeftHip", 0.30f, 0.32f, Quaternion::AngleAxis(-0.7424f, x)},
        {"43 without yaw", true, "Thigh", 0.30f, 0.305f, Quaternion::AngleAxis(-0.7076f, x)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        GameObject& part = MakeGameObject(c.partName);
        // 43 sits on a handle below the part and turns its parent, while 08 turns the object it
        // sits on. The result is read from the part in both kinds of case.
        if (c.held)
            MakeGameObject("Driven", &part);
        GameObject& handle = MakeGameObject("Turn Handle", &part);
        m_Own = c.held ? &handle : &part;
        if (c.held)
            Make<PartDragController43>(handle);
        else
            Make<PartDragController08>(part);
        Press();
        Move(c.h, c.v);
        ExpectSameRotation(Rotation(part), c.expected);
        Release();
    }
}

TEST_F(FrameEditingTest, TheFeedbackAveragesTheRingOfTwentyAndEndsAtTheReleaseAlpha)
{
    Ref<PartDragController08> member = Make<PartDragController08>(*m_Own);
    EXPECT_EQ(member->ringLength, 20);
    EXPECT_EQ(member->ringGain, 2.0f);
    Press();
    EXPECT_EQ(OwnAlphas(), (std::vector<float>{0.15f}));
    // The press puts the index at -1, so the first move steps it to 0 and fills the first entry.
    EXPECT_EQ(member->ringIndex, -1);
    Move(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(member->ring->Data()[0], 0.15f);
    EXPECT_FLOAT_EQ(OwnAlphas().at(0), 0.15f);
    Release();
    EXPECT_EQ(OwnAlphas(), (std::vector<float>{0.0784f}));

    // The second press starts the ring over: its first move writes entry 0 again and not entry 1.
    Press();
    OwnAlphas();
    Move(0.5f, 0.5f);
    // Both axes at 0.5 with a gain of 2 add 1 to the base of 0.15. The average is then (1.15 + 19
    // x 0.15) / 20 = 0.2.
    EXPECT_FLOAT_EQ(member->ring->Data()[0], 1.15f);
    EXPECT_FLOAT_EQ(OwnAlphas().at(0), (1.15f + 19 * 0.15f) / 20.0f);
    // Nineteen more moves fill entries 1 to 19. The one after them wraps to entry 0 and overwrites
    // the 1.15, so the large step no longer counts in the average.
    for (int i = 1; i < 20; ++i)
        Move(0.0f, 0.0f);
    EXPECT_EQ(member->ringIndex, 19);
    Move(0.0f, 0.0f);
    EXPECT_EQ(member->ringIndex, 0);
    EXPECT_FLOAT_EQ(member->ring->Data()[0], 0.15f);
    OwnAlphas();
    Release();
    EXPECT_EQ(OwnAlphas(), (std::vector<float>{0.0784f}));
}

TEST_F(FrameEditingTest, TheScriptedStepTurnsAboutLocalYOnlyWithOrWithoutAnOpenDrag)
{
    Ref<PartDragController08> member = Make<PartDragController08>(*m_Own);
    // Neither the touch count nor the vertical amount may matter to the scripted step: with three
    // touches down, 10 turns y by -1.74 x 10 = -17.4 and the 2 is ignored.
    SetTouches(3);
    member->DragBy(10.0f, 2.0f);
    ExpectAngle(Angles(*m_Own).x, 0.0f);
    ExpectAngle(Angles(*m_Own).y, -17.4f);
    ExpectAngle(Angles(*m_Own).z, 0.0f);
    // The ring stays as the set-up left it.
    EXPECT_EQ(member->ringIndex, 0);

    // Reset so that the second half measures its own turn and not the sum of both.
    TransformShell(*m_Own)->set_rotation(Quaternion::get_identity());
    member->BeginDrag();
    EXPECT_TRUE(member->dragging);
    member->DragBy(10.0f, 2.0f);
    ExpectAngle(Angles(*m_Own).x, 0.0f);
    ExpectAngle(Angles(*m_Own).y, -17.4f);
    ExpectAngle(Angles(*m_Own).z, 0.0f);
}

TEST_F(FrameEditingTest, TheRollStaysZeroAndTheVerticalTurnsBackwardsOnlyForForty)
{
    struct Case
    {
        bool forty;
        float xSign;
    };
    for (const Case c : {Case{false, -1.0f}, Case{true, 1.0f}})
    {
        SCOPED_TRACE(c.forty);
        GameObject& part = MakeGameObject("Lower Arm");
        m_Own = &part;
        if (c.forty)
            Make<PartDragController40>(part);
        else
            Make<PartDragController08>(part);
        // Turning a part pitched by 20 degrees about its own y axis tilts it, so the roll reads 0
        // after each move only if the member takes it out again.
        TransformShell(part)->set_localEulerAngles(Vector3(20.0f, 30.0f, 0.0f));
        Press();
        for (int i = 0; i < 5; ++i)
        {
            Move(0.30f, 0.305f);
            ExpectAngle(Angles(part).z, 0.0f);
        }
        Release();
        // From an unturned part the angle is 0.5 x 1.74 = 0.87, and its sign tells the two members
        // apart.
        TransformShell(part)->set_rotation(Quaternion::get_identity());
        Press();
        Move(0.0f, 0.5f);
        ExpectAngle(Angles(part).x, c.xSign * 0.87f);
        ExpectAngle(Angles(part).y, 0.0f);
        Release();
    }
}

TEST_F(FrameEditingTest, NineTurnsAboutTheCamerasUpAndRightAndItsScriptedStepReSolvesTheFigure)
{
    // The camera faces along -x: its right is (0, 0, 1), its up (0, 1, 0).
    Posing::TransformOf(m_ViewCamera.Get())->set_rotation(Quaternion::AngleAxis(-90.0f, Vector3(0, 1, 0)));
    Ref<PartDragController09> member = Make<PartDragController09>(*m_Own);
    EXPECT_EQ(member->ikComponent.Get(), m_Ik.Get());
    // Read from the turned camera, so that a turn about the world's or the part's own x axis would
    // not match the expected one.
    const Vector3 up = Posing::TransformOf(m_ViewCamera.Get())->get_up();
    const Vector3 right = Posing::TransformOf(m_ViewCamera.Get())->get_right();
    Press();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "B.subscribe", "B.feedback R 0.15", Pressed()}));
    Move(0.5f, 0.0f);
    ExpectSameRotation(Rotation(*m_Own), Quaternion::AngleAxis(-0.87f, up));
    // The move adds 0.5 / sqrt(2) = 0.3536 to one ring entry and a twentieth of that to the
    // average: 0.15 + 0.0177 = 0.1677.
    EXPECT_EQ(m_Services.Take(), (Calls{Moving(), "B.feedback R 0.167678"}));
    TransformShell(*m_Own)->set_rotation(Quaternion::get_identity());
    Move(0.0f, 0.5f);
    ExpectSameRotation(Rotation(*m_Own), Quaternion::AngleAxis(-0.87f, right));
    Release();

    // With the component disabled and no frame run before the check, the hand can reach the goal
    // only through a solve made by the scripted calls.
    m_Ik->Disable();
    const Vector3 goal = m_Bones->leftHand->get_position() + Vector3(0.1f, -0.15f, 0.2f);
    m_Ik->SetLimbTargetPosition(2, goal.x, goal.y, goal.z);
    m_Ik->SetLimbPositionWeight(2, 1.0f);
    m_Services.Take();
    // BeginDrag starts the ring afresh, so the step of 1 gives 0.15 + 0.7071 / 20 = 0.185355 with
    // nothing left over from the earlier moves.
    member->BeginDrag();
    member->DragBy(1.0f, 0.0f);
    EXPECT_NEAR(Vector3::Distance(m_Bones->leftHand->get_position(), goal), 0.0f, 1e-3f);
    // The scripted step feeds the ring with its own amounts.
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "B.subscribe", "B.feedback R 0.15", Pressed(), Moving(),
                                        "B.feedback R 0.185355"}));
}

// One recording protocol for a rotator and a position drag: a drag without
// change records nothing; a frame change mid-drag records what was done so
// far and moves the start on; two undos restore newest first, each telling
// the frame link and finishing on the editor the rule picks.
TEST_F(FrameEditingTest, EditsAreRecordedInTheFrameTheyBelongToAndUndoneNewestFirst)
{
    // Hides the difference between turning and moving, so that one sequence runs for both members.
    // Exactly one of `rotation` and `position` is set, and the empty one tells the loop which
    // comparison to make.
    struct Member
    {
        const char* label;
        std::function<void()> press;
        std::function<void(float)> step;
        std::function<void()> release;
        std::function<Quaternion()> rotation;
        std::function<Vector3()> position;
        FrameEditorId editor;
    };
    GameObject& handle = MakeGameObject("Goal Handle");
    GameObject& goal = MakeGameObject(ContentNames::kLeftHandGoalName, nullptr, Vector3f(0, 0, 0));
    // Kept because `m_Own` is about to point at the mover's handle, while the rotation is still
    // read from this part.
    GameObject* rotatorPart = m_Own;
    Ref<PartDragController08> rotator = Make<PartDragController08>(*m_Own);
    m_Own = &handle;
    Ref<PartDragController11> mover = AddScriptOf<PartDragController11>(handle);
    mover->target = GameObjectShell(goal);
    mover->dragBehaviourHolder = GameObjectShell(*m_DragHolder);
    mover->highlightObject = GameObjectShell(MakeGameObject("Goal Mesh"));
    Frame();
    m_Services.Take();

    // Amounts add up for the rotator but are absolute for the mover. After steps of 1 and 2 the
    // part has turned by -1.74 x 3 = -5.22 degrees, while the goal stands 2 units from the press.
    // Both states differ from the one at the frame change, which the first undo needs in order to
    // show anything.
    const Member members[] = {
        {"08", [&] { rotator->BeginDrag(); }, [&](float amount) { rotator->DragBy(amount, 0.0f); }, [&] { rotator->EndDrag(); },
         [&] { return Rotation(*rotatorPart); }, nullptr, FrameEditorId::B},
        {"11", [&] { mover->BeginDragAt(64.0f, 64.0f); }, [&](float amount) { mover->DragTo(64.0f + amount * 64.0f, 64.0f); },
         [&] { mover->EndDrag(); }, nullptr, [&] { return TransformShell(goal)->get_position(); }, FrameEditorId::B},
    };
    for (const Member& m : members)
    {
        SCOPED_TRACE(m.label);
        // No change, nothing recorded.
        m.press();
        m.step(0.0f);
        m.release();
        EXPECT_EQ(m_Services.UndoCount(), 0);
        // A drag without change must leave the frame link alone as well.
        for (const std::string& call : m_Services.Take())
            EXPECT_EQ(call.find("link."), std::string::npos) << call;

        // The state that the second undo must bring back. The one taken after the first step is
        // what the first undo must bring back.
        const Quaternion pressRotation = m.rotation ? m.rotation() : Quaternion::get_identity();
        const Vector3 pressPosition = m.position ? m.position() : Vector3(0, 0, 0);
        m.press();
        m.step(1.0f);
        const Quaternion changeRotation = m.rotation ? m.rotation() : Quaternion::get_identity();
        const Vector3 changePosition = m.position ? m.position() : Vector3(0, 0, 0);
        m_Services.Take();
        m_Services.RaiseFrameChanged(m.editor);
        EXPECT_EQ(m_Services.Take(), (Calls{"link.edited"}));
        EXPECT_EQ(m_Services.UndoCount(), 1);
        // Without further movement the frame change records nothing more.
        m_Services.RaiseFrameChanged(m.editor);
        EXPECT_EQ(m_Services.UndoCount(), 1);
        // The release records what was done since the frame change, so the two entries meet at the
        // state of that change.
        m.step(2.0f);
        m.release();
        EXPECT_EQ(m_Services.UndoCount(), 2);
        EXPECT_EQ(m_Services.HandlerCount(m.editor), 0);
        m_Services.Take();

        m_Services.RunNewestUndo();
        if (m.rotation)
            ExpectSameRotation(m.rotation(), changeRotation);
        else
            ExpectPointNear(m.position(), changePosition.x, changePosition.y, changePosition.z);
        EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "link.editing", "B.undo finished"}));
        m_Services.RunNewestUndo();
        if (m.rotation)
            ExpectSameRotation(m.rotation(), pressRotation);
        else
            ExpectPointNear(m.position(), pressPosition.x, pressPosition.y, pressPosition.z);
        EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "link.editing", "B.undo finished"}));
        EXPECT_EQ(m_Services.UndoCount(), 0);

        // A release right after the frame change's recording adds nothing.
        m.press();
        m.step(3.0f);
        m_Services.RaiseFrameChanged(m.editor);
        m.release();
        EXPECT_EQ(m_Services.UndoCount(), 1);
        // Empties the history and the log, so the next member starts from a count of 0.
        m_Services.RunNewestUndo();
        m_Services.Take();
    }
}

// With the editors' own answers: the second editor as built takes the
// frame-changed handler, its event records the turn so far through the
// part's frame link, and the undos put the frame's edited mark back.
TEST_F(FrameEditingTest, TheBuiltSecondEditorAndFrameLinkTakeTheEditsAndTheirUndos)
{
    // Three snapshots are added and the one at index 2 is current, so the edited marks checked
    // below are those of item 2.
    Ref<Frames::FrameEditorB> editor = AddScriptOf<Frames::FrameEditorB>(*m_EditorObject);
    for (int i = 0; i < 3; ++i)
        editor->frames->Add(managed::New<Frames::FrameSnapshot>());
    editor->frameCount = 2;
    editor->currentFrame = 2;
    // Cleared here so that the value read after the press shows what the press did.
    editor->poseDirty = false;
    Ref<Frames::FrameEditorLink> link = AddScriptOf<Frames::FrameEditorLink>(*m_Own);
    Frames::FrameEditorBStatics& statics = *managed::GetStatics<Frames::FrameEditorBStatics>();
    // The event is static and can outlast the objects of a test. It is emptied so that the count
    // of 1 below is this member's handler alone.
    statics.frameChanged = nullptr;
    // In mode 6 this member tints its part and shows no selection, so the drag makes no selection
    // call.
    SetAppMode(6);
    Ref<PartDragController08> member = Make<PartDragController08>(*m_Own);
    Ref<Manipulation::UndoHistory> history = m_ViewCamera->get_gameObject()->GetComponent<Manipulation::UndoHistory>();
    // From here the editor and the link answer for themselves, and the empty call log at the end
    // shows that no recorder was asked. InstallAll puts the recorders back before the member is
    // disabled.
    m_Services.UninstallAll();

    Press();
    EXPECT_TRUE(editor->poseDirty);
    ASSERT_TRUE(statics.frameChanged);
    EXPECT_EQ(statics.frameChanged->GetInvocationCount(), 1);
    Move(0.5f, 0.0f);
    const Quaternion atChange = Rotation(*m_Own);
    Frames::FrameEditorB::RaiseFrameChanged();
    EXPECT_TRUE(editor->frames->GetItem(2)->edited);
    EXPECT_EQ(history->entries->GetCount(), 1);
    Move(0.5f, 0.0f);
    Release();
    // Removing the last handler leaves the event null, which is why this is a test for null and
    // not for a count.
    EXPECT_FALSE(statics.frameChanged);
    EXPECT_EQ(history->entries->GetCount(), 2);
    EXPECT_EQ(link->editedHistory->GetCount(), 2);

    // Both flags are set against the expected outcome, so the undo itself has to mark the pose
    // dirty and clear `busy`.
    editor->poseDirty = false;
    editor->busy = true;
    history->entries->Pop()->Invoke();
    ExpectSameRotation(Rotation(*m_Own), atChange);
    EXPECT_TRUE(editor->poseDirty);
    EXPECT_FALSE(editor->busy);
    // The newer undo returns to the frame change, when the frame was already marked as edited. The
    // older one returns to the press, before the mark was set.
    EXPECT_TRUE(editor->frames->GetItem(2)->edited);
    history->entries->Pop()->Invoke();
    ExpectSameRotation(Rotation(*m_Own), Quaternion::get_identity());
    EXPECT_FALSE(editor->frames->GetItem(2)->edited);
    EXPECT_TRUE(m_Services.calls.empty());
    m_Services.InstallAll();
    member->set_enabled(false);
}

TEST_F(FrameEditingTest, TheEditorRuleOfEightPicksTheFirstEditorInItsScenes)
{
    Ref<PartDragController08> member = Make<PartDragController08>(*m_Own);
    // The scene name changes after the member has started, so the calls on editor A show that the
    // choice is not fixed at the start.
    SetSceneName("FrameEditorTour");
    Press();
    Move(0.5f, 0.0f);
    Release();
    m_Services.Take();
    m_Services.RunNewestUndo();
    EXPECT_EQ(m_Services.Take(), (Calls{"A.current frame edited", "link.editing", "A.undo finished"}));
}

TEST_F(FrameEditingTest, TheAppModeChoosesTheSelectionDisplayTheTintAndItsRestore)
{
    struct Case
    {
        int mode;
        bool selection;
        bool tintedWhileHeld;
        bool tintedAfter;
    };
    // Modes 3 and 5 show the selection without a tint, while 6 and 8 tint both materials. Mode 8
    // restores at the release, which is checked on the first slot, and mode 6 keeps the tint.
    const Case cases[] = {{3, true, false, false}, {5, true, false, false}, {6, false, true, true}, {8, false, true, false}};
    // One member serves the whole table, so it has to act on the mode in force at the press and
    // not on the one it started with.
    Ref<PartDragController08> member = Make<PartDragController08>(*m_Own);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SetAppMode(c.mode);
        // Mode 6 leaves the highlight in place, so the rest material goes back into both slots
        // before each press.
        m_Services.materials->Data()[0] = m_Rest;
        m_Services.materials->Data()[1] = m_Rest;
        m_Services.Take();
        Press();
        const Calls pressed = m_Services.Take();
        EXPECT_EQ(std::find(pressed.begin(), pressed.end(), Pressed()) != pressed.end(), c.selection);
        EXPECT_EQ(Tinted(), c.tintedWhileHeld);
        EXPECT_EQ(m_Services.materials->Data()[1].Get() == m_Highlight.Get(), c.tintedWhileHeld);
        Move(0.5f, 0.0f);
        const Calls moved = m_Services.Take();
        EXPECT_EQ(std::find(moved.begin(), moved.end(), Moving()) != moved.end(), c.selection);
        Release();
        EXPECT_EQ(Tinted(), c.tintedAfter);
    }
}

TEST_F(FrameEditingTest, FortyThreeDrivesByItsNameAndKeepsTheLegControllersHeldRotation)
{
    // The leg controllers must exist before a 43 starts, because no field is set to them here and
    // the start ties the member to one of them.
    std::vector<Ref<Manipulation::PartDragController01>> legs;
    for (const char* name : {ContentNames::kLegControllerAName, ContentNames::kLegControllerBName})
        legs.push_back(AddScriptOf<Manipulation::PartDragController01>(MakeGameObject(name)));
    GameObject& handleA = MakeGameObject(ContentNames::kLegHandleAName);
    GameObject& handleB = MakeGameObject(ContentNames::kLegHandleBName);
    // The knees take one of these handles in place of the holder that Make gives them, so each
    // handle carries a drag indicator of its own.
    AddScriptOf<DragIndicator>(handleA);
    AddScriptOf<DragIndicator>(handleB);

    struct Case
    {
        const char* name;
        bool yaw;
        bool drivesChild;
        int leg;
        GameObject* handle;
    };
    // The hips turn with yaw and drive the child. The knees turn without yaw, drive the part
    // itself and use a leg handle as holder. `LeftShin` belongs to no leg: its index of -1 stands
    // for no owner, and the held sync is skipped.
    const Case cases[] = {
        {"LeftHip", true, true, 0, nullptr},
        {"RightHip", true, true, 1, nullptr},
        {"LeftKnee", false, false, 0, &handleA},
        {"RightKnee", false, false, 1, &handleB},
        {"LeftShin", false, false, -1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& part = MakeGameObject(c.name);
        GameObject& driven = MakeGameObject("Driven", &part, Vector3f(0, -1, 0));
        GameObject& own = MakeGameObject("Turn Handle", &part);
        m_Own = &own;
        Ref<PartDragController43> member = Make<PartDragController43>(own);
        EXPECT_EQ(member->partObject.Get(), GameObjectShell(part).Get());
        EXPECT_EQ(member->yawEnabled, c.yaw);
        EXPECT_EQ(member->skipHeldSync, c.leg < 0);
        EXPECT_EQ(member->drivenObject.Get(), GameObjectShell(c.drivesChild ? driven : part).Get());
        // The sign is tested first, since an index of -1 must not reach `legs`.
        EXPECT_EQ(member->heldRotationOwner.Get(), c.leg < 0 ? nullptr : legs[c.leg]->get_gameObject().Get());
        EXPECT_EQ(member->dragBehaviourHolder.Get(), GameObjectShell(c.handle ? *c.handle : *m_DragHolder).Get());
        Press();
        // Equal axes let both directions turn, so a missing yaw comes from the part's name and not
        // from the rule of the dominant axis.
        Move(0.5f, 0.5f);
        // The yaw turns the part about the up axis too.
        EXPECT_EQ(std::fabs(Angles(part).y) > 1e-3f && std::fabs(Angles(part).y - 360.0f) > 1e-3f, c.yaw);
        Release();
        if (c.leg >= 0)
        {
            // What the leg controller keeps is the world rotation of the driven object, which is
            // the child for a hip and the part for a knee.
            ExpectSameRotation(legs[c.leg]->heldPivotRotation, Rotation(c.drivesChild ? driven : part));
            legs[c.leg]->heldPivotRotation = Quaternion::get_identity();
            m_Services.RunNewestUndo();
            ExpectSameRotation(Rotation(part), Quaternion::get_identity());
            ExpectSameRotation(legs[c.leg]->heldPivotRotation, Rotation(c.drivesChild ? driven : part));
        }
    }
}

TEST_F(FrameEditingTest, FortyThreeSubscribesFirstAndTintsOnlyTheFirstMaterial)
{
    GameObject& part = MakeGameObject("Thigh");
    m_Own = &MakeGameObject("Turn Handle", &part);
    SetAppMode(8);
    Ref<PartDragController43> member = Make<PartDragController43>(*m_Own);
    // The material to restore is already saved by the start, before a press can replace it.
    EXPECT_EQ(member->savedMaterial.Get(), m_Rest.Get());
    Press();
    // The subscription comes before the edited mark here, while 09 logs these two the other way
    // round. In mode 8 no selection is shown, so the list has no pressed call.
    EXPECT_EQ(m_Services.Take(), (Calls{"B.subscribe", "B.current frame edited", "B.feedback R 0.15", "materials"}));
    EXPECT_TRUE(Tinted());
    EXPECT_EQ(m_Services.materials->Data()[1].Get(), m_Rest.Get());
    Release();
    EXPECT_FALSE(Tinted());
}

TEST_F(FrameEditingTest, FailuresEndTheHandlerWithTheEnginesErrors)
{
    // A highlight resource that is no material stops the set-up there.
    GameObject& bad = MakeGameObject("Bad Part");
    SetHighlightResource(TransformShell(bad));
    Ref<PartDragController08> broken = AddScriptOf<PartDragController08>(bad);
    broken->dragBehaviourHolder = GameObjectShell(*m_DragHolder);
    SetAppMode(6);
    // The start is called directly because a frame would log the failure and not pass it on. The
    // two null fields below show that the start had not reached them.
    EXPECT_EQ(RaisedClass([&] { CallMessage(*broken, "Start"); }), "System.InvalidCastException");
    EXPECT_FALSE(broken->editorObject);
    EXPECT_FALSE(broken->viewCamera);
    // Keeps the half-started member out of the frame that Make runs next.
    broken->set_enabled(false);

    // A holder without the drag behaviour ends the press after `dragging`.
    SetHighlightResource(m_Highlight);
    Ref<PartDragController08> member = Make<PartDragController08>(*m_Own);
    // Replaced after the start, so that the holder is the one thing wrong when the press comes.
    member->dragBehaviourHolder = GameObjectShell(MakeGameObject("Empty Holder"));
    SetTouches(1);
    EXPECT_EQ(RaisedClass([&] { member->OnPress(); }), "System.NullReferenceException");
    EXPECT_TRUE(member->dragging);

    // No turn has been recorded, and taking an entry from an empty stack raises this class.
    EXPECT_EQ(RaisedClass([&] { member->UndoRotation(); }), "System.InvalidOperationException");
}

// A release with two fingers down leaves the drag open; the next press must
// not add a second handler, which would stay on the event after the release
// and record a spurious edit at a later frame change.
TEST_F(FrameEditingTest, APressDuringAnOpenDragAddsNoSecondHandler)
{
    Ref<PartDragController08> member = Make<PartDragController08>(*m_Own);
    Press();
    Move(0.5f, 0.0f);
    SetTouches(2);
    Release();
    EXPECT_TRUE(member->dragging);
    Press();
    EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 1);
    Move(0.5f, 0.0f);
    // With one touch again, this release closes the drag and takes the handler off.
    SetTouches(1);
    Release();
    EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 0);
    EXPECT_EQ(m_Services.UndoCount(), 1);
    m_Services.RunNewestUndo();
    // Drops the calls of the undo itself, so an empty log after the frame change means that no
    // handler ran.
    m_Services.Take();
    m_Services.RaiseFrameChanged(FrameEditorId::B);
    EXPECT_EQ(m_Services.Take(), Calls{});
    EXPECT_EQ(m_Services.UndoCount(), 0);
}

TEST_F(FrameEditingTest, DisablingDuringADragTakesTheHandlerOff)
{
    Ref<PartDragController08> member = Make<PartDragController08>(*m_Own);
    Press();
    EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 1);
    // No release follows, so disabling has to unsubscribe; otherwise the event would go on calling
    // a disabled member.
    member->set_enabled(false);
    EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 0);
}

TEST_F(FrameEditingTest, DragFramesAllocateNothing)
{
    Ref<PartDragController08> rotator = Make<PartDragController08>(*m_Own);
    GameObject& handle = MakeGameObject("Goal Handle");
    GameObject& goal = MakeGameObject("Goal");
    Ref<PartDragController11> mover = AddScriptOf<PartDragController11>(handle);
    mover->target = GameObjectShell(goal);
    mover->dragBehaviourHolder = GameObjectShell(*m_DragHolder);
    mover->highlightObject = GameObjectShell(MakeGameObject("Goal Mesh"));
    Frame();
    SetTouches(1, 64.0f, 64.0f);
    SetDragAxes(0.3f, 0.2f);
    rotator->OnPress();
    mover->OnPress();
    // Ten steps run first, so that objects made once on first use exist before the count is taken.
    for (int i = 0; i < 10; ++i)
    {
        rotator->OnDrag();
        mover->OnDrag();
    }
    const size_t live = managed::ObjectHeap::GetLiveObjectCount();
    for (int i = 0; i < 1000; ++i)
    {
        // The finger shifts between 0 and 6 pixels and is never twice in a row at the same place,
        // so each step takes the path of a real move.
        SetTouches(1, 64.0f + static_cast<float>(i % 7), 64.0f);
        rotator->OnDrag();
        mover->OnDrag();
    }
    // A single object kept per step would raise the count by 1000.
    EXPECT_EQ(managed::ObjectHeap::GetLiveObjectCount(), live);
}
} // namespace
} // namespace partdragtest
