/*
 * Runs five drag controllers on one small hierarchy and checks how each turns or lifts its object,
 * and then the behaviour they share: touch gates, undo entries, frame changes, the choice of
 * editor and the highlight. Make() adds a controller to the handle, gives it its references, lets
 * a frame run its set-up and empties the recorders, so scene names, object names and modes that
 * the set-up reads have to be in place before it. Press, Move and Release then drive the handle,
 * and the services record the calls in order. Tests near the end install nullptr for an editor and
 * put the real component on the editor object, so that its flags and its event can be read
 * directly.
 */
#include <cmath>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FramesTexts.h"
#include "App/Manipulation/Controllers/PartDragMembers.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using Manipulation::FrameEditorId;
using Manipulation::PartDragController;
using Manipulation::PartDragController140;
using Manipulation::PartDragController141;
using Manipulation::PartDragController142;
using Manipulation::PartDragController162;
using Manipulation::PartDragController164;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;
using Calls = std::vector<std::string>;

class PartDragMemberTest : public AxisDragTest
{
protected:
    void SetUp() override
    {
        PartDragTest::SetUp();
        MakeMemberScene();
        // The handle hangs two levels deep because the controllers turn different levels: 141 and
        // 142 turn the parent, 162 the handle itself, and 164 the level that the app mode picks.
        m_Grandparent = &MakeGameObject("Hip");
        m_Parent = &MakeGameObject("Upper Body", m_Grandparent);
        m_Own = &MakeGameObject("Part Handle", m_Parent);
        m_Highlighted = &MakeGameObject("Part Mesh");
        m_Moved = &MakeGameObject("Lifted Part", nullptr, Vector3f(0, 0, 2));
        m_Rest = managed::New<VeltoEngine::Material>();
    }

    // The member on the handle with the scene's references, set up by its
    // start message.
    template <class T> Ref<T> Make()
    {
        Ref<T> member = AddScriptOf<T>(*m_Own);
        member->dragBehaviourHolder = GameObjectShell(*m_DragHolder);
        member->highlightObject = GameObjectShell(*m_Highlighted);
        // The condition is settled at compile time, so the assignment is dropped for the other
        // controller types and they need no movedObject for Make to compile.
        if constexpr (std::is_same_v<T, PartDragController140>)
            member->movedObject = TransformShell(*m_Moved);
        // The materials have to be there before the frame below, since the set-up takes
        // restMaterials from them.
        m_Services.materials = managed::NewArray<Ref<VeltoEngine::Material>>(2);
        m_Services.materials->Data()[0] = m_Rest;
        m_Services.materials->Data()[1] = m_Rest;
        Frame();
        m_Services.Take();
        m_Graphic->colors.clear();
        return member;
    }

    Quaternion Rotation(GameObject& object) { return TransformShell(object)->get_rotation(); }
    // The alphas the member's own feedback graphic was given, in order.
    std::vector<float> OwnAlphas()
    {
        // The feedback may change the alpha only, so red, green and blue have to stay at 1.
        // Reading empties the list, as a later check must not see these colours again.
        std::vector<float> alphas;
        for (const VeltoEngine::Color& color : m_Graphic->colors)
        {
            EXPECT_EQ(color.r, 1.0f);
            EXPECT_EQ(color.g, 1.0f);
            EXPECT_EQ(color.b, 1.0f);
            alphas.push_back(color.a);
        }
        m_Graphic->colors.clear();
        return alphas;
    }

    template <class T> void ExpectSetUp(float gain, bool ownFeedback)
    {
        Ref<T> member = Make<T>();
        EXPECT_EQ(member->editorObject.Get(), GameObjectShell(*m_EditorObject).Get());
        EXPECT_EQ(member->viewCamera.Get(), m_ViewCamera.Get());
        EXPECT_EQ(member->ringLength, 20);
        EXPECT_EQ(member->ringGain, gain);
        EXPECT_EQ(member->ringIndex, 0);
        ASSERT_EQ(member->ring->GetLength(), 20);
        // The ring holds 1 after the set-up, and the press brings it down to 0.15. That is why the
        // averages in the drag tests count 0.15, not 1, for the entries not yet written.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(member->ring->Data()[i], 1.0f);
        ASSERT_TRUE(member->restMaterials);
        EXPECT_EQ(member->restMaterials->Data()[0].Get(), m_Rest.Get());
        // Controllers 142 and 162 have no graphic of their own; their alpha goes out through the
        // editor's feedback call and shows up in the recorded calls instead.
        EXPECT_EQ(member->feedbackGraphic.Get() != nullptr, ownFeedback);
        if (ownFeedback)
        {
            EXPECT_EQ(member->feedbackColor.a, 1.0f);
        }
        DestroyScript(member.Get());
    }
    void DestroyScript(PartDragController* member)
    {
        // Switching off first lets the controller take its handler off the frame-changed event
        // before it is destroyed.
        member->set_enabled(false);
        // This removes the last component on the handle, whichever that is, so the controller must
        // be the one added most recently. The loops that make a controller per case rely on this
        // to keep just one on the handle.
        DestroyObjectImmediate(&m_Own->GetComponentAtIndex(m_Own->GetComponentCount() - 1));
    }

    GameObject* m_Grandparent = nullptr;
    GameObject* m_Parent = nullptr;
    GameObject* m_Highlighted = nullptr;
    GameObject* m_Moved = nullptr;
    Ref<VeltoEngine::Material> m_Rest;
};

TEST_F(PartDragMemberTest, SetUpFindsTheSceneAndFillsTheRing)
{
    ExpectSetUp<PartDragController140>(5.0f, true);
    ExpectSetUp<PartDragController141>(1.0f, true);
    ExpectSetUp<PartDragController142>(1.0f, false);
    ExpectSetUp<PartDragController162>(1.0f, false);
    ExpectSetUp<PartDragController164>(2.0f, true);
}

TEST_F(PartDragMemberTest, TheDominantAxisDrivesAloneWhenTheSizesDifferByMoreThanAHundredth)
{
    struct Case
    {
        float h, v;
        float scaledH, scaledV;
    };
    // The sizes are compared without their signs. 1 and 0.995 differ by 0.005, so both axes stay;
    // 1 and -0.98 differ by 0.02, so the smaller goes to 0; 0.3 against -0.9 drops the horizontal
    // one. Two zeros count as equal.
    const Case cases[] = {
        {1.0f, 0.995f, 2.0f, 1.99f},
        {1.0f, -0.98f, 2.0f, 0.0f},
        {0.3f, -0.9f, 0.0f, -1.8f},
        {0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.h);
        // The scaled values differ from the raw ones to show the two roles: the raw pair decides
        // which axis wins, and the scaled pair is changed in place.
        float scaledH = c.h * 2.0f;
        float scaledV = c.v * 2.0f;
        PartDragController::KeepDominantAxis(c.h, c.v, scaledH, scaledV);
        EXPECT_EQ(scaledH, c.scaledH);
        EXPECT_EQ(scaledV, c.scaledV);
    }
}

TEST_F(PartDragMemberTest, TheLiftRaisesByHalfTheGainAndStaysInsideTheAngleWindow)
{
    Ref<PartDragController140> member = Make<PartDragController140>();
    Press();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.subscribe", "B.current frame edited", Pressed()}));
    EXPECT_EQ(OwnAlphas(), (std::vector<float>{0.15f}));
    EXPECT_TRUE(m_Indicator->get_enabled());
    // The vertical axis wins over 0.3, so the part rises by 0.55 and x stays at 0. The feedback
    // average is (5.15 + 19 x 0.15) / 20 = 0.4, without a share from the horizontal axis.
    Move(0.3f, 1.0f);
    EXPECT_EQ(m_Services.Take(), (Calls{Moving(), "B.part moved"}));
    // 1 x 5 + 0.15 in one entry, 0.15 in the other nineteen.
    EXPECT_FLOAT_EQ(OwnAlphas()[0], 0.4f);
    EXPECT_FLOAT_EQ(TransformShell(*m_Moved)->get_position().y, 0.55f);
    EXPECT_EQ(TransformShell(*m_Moved)->get_position().x, 0.0f);
    // Steep above the controller: the step is taken back.
    TransformShell(*m_Moved)->set_position(Vector3(0, 4, 1));
    // Seen from the handle at the origin, the part now stands at atan(4 / 1), about 76 degrees up,
    // and a further step up must leave its height at 4.
    Move(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(TransformShell(*m_Moved)->get_position().y, 4.0f);
    m_Services.Take();
    OwnAlphas();
    Release();
    EXPECT_EQ(m_Services.Take(), (Calls{"link.edited", "B.unsubscribe"}));
    EXPECT_EQ(OwnAlphas(), (std::vector<float>{0.0784f}));
    EXPECT_FALSE(m_Indicator->get_enabled());
    // The undo goes back to the position at the press, (0, 0, 2), and not to the (0, 4, 1) that
    // the test set during the drag.
    m_Services.RunNewestUndo();
    EXPECT_EQ(TransformShell(*m_Moved)->get_position().y, 0.0f);
    EXPECT_EQ(TransformShell(*m_Moved)->get_position().z, 2.0f);
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "link.editing", "B.undo finished"}));
}

TEST_F(PartDragMemberTest, TheParentTurnYawsAboutTheOwnUpAxisAndPitchesAboutTheOwnRight)
{
    struct Case
    {
        float h, v;
        bool locked;
        Quaternion expected;
    };
    // One unit across yaws by -2.3 degrees and one unit up pitches by -2.32, two separate factors.
    // With the yaw locked, a purely horizontal move turns nothing.
    const Case cases[] = {
        {1.0f, 0.0f, false, Quaternion::AngleAxis(-2.3f, Vector3(0, 1, 0))},
        {0.0f, 1.0f, false, Quaternion::AngleAxis(-2.32f, Vector3(1, 0, 0))},
        {1.0f, 0.0f, true, Quaternion::get_identity()},
    };
    Ref<PartDragController141> member = Make<PartDragController141>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.locked);
        // Each case starts from an unturned parent, because the turns would otherwise add up from
        // case to case.
        TransformShell(*m_Parent)->set_rotation(Quaternion::get_identity());
        member->yawLocked = c.locked;
        Press();
        Move(c.h, c.v);
        ExpectSameRotation(Rotation(*m_Parent), c.expected);
        Release();
    }
    // Moves were fed through the ring of gain 1: |v| + 0.15.
    EXPECT_FLOAT_EQ(member->ring->Data()[0], 0.15f);
}

TEST_F(PartDragMemberTest, TheBendStaysInsideItsRangeAndKeepsTheLocalRollAtZero)
{
    Ref<PartDragController142> member = Make<PartDragController142>();
    Press();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.subscribe", "B.current frame edited", "B.feedback R 0.15", Pressed()}));
    // Each step bends by 1.32 while bend + 2 x 1.32 stays below 5.
    for (int i = 0; i < 3; ++i)
        Move(0.0f, 1.0f);
    // The first step passes with 0 + 2.64 and the second with 1.32 + 2.64 = 3.96. The third would
    // need 2.64 + 2.64 = 5.28, which is not below 5, so the bend stays at two steps. The parent's
    // x angle is the negative of the bend.
    EXPECT_FLOAT_EQ(member->bend, 2.64f);
    ExpectSameRotation(Rotation(*m_Parent), Quaternion::Euler(-2.64f, 0, 0));
    EXPECT_EQ(TransformShell(*m_Parent)->get_localEulerAngles().z, 0.0f);
    // The first step's feedback is the average (1.32 + 0.15 + 19 x 0.15) / 20 = 0.216. The ring is
    // fed with the scaled angle here, not with the raw axis.
    const Calls moved = m_Services.Take();
    ASSERT_EQ(moved.size(), 6u);
    EXPECT_EQ(moved[0], Moving());
    // |1.32| + 0.15 in one entry.
    EXPECT_EQ(moved[1], "B.feedback R 0.216");
    Release();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.feedback R 0.0784", "link.edited", "B.unsubscribe"}));
    m_Services.RunNewestUndo();
    ExpectSameRotation(Rotation(*m_Parent), Quaternion::get_identity());
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "link.editing", "B.undo finished"}));
}

TEST_F(PartDragMemberTest, AParentNamedForTheWideBendBendsFurther)
{
    // The name is read at set-up, so it has to be given before Make. The keyword needs to be only
    // a part of the name.
    m_Parent->SetName((std::string("Lower ") + ContentNames::kWideBendNameKeyword).c_str());
    Ref<PartDragController142> member = Make<PartDragController142>();
    EXPECT_EQ(member->bendLow, -50.0f);
    EXPECT_EQ(member->bendHigh, 40.0f);
}

TEST_F(PartDragMemberTest, TheBendAtThePressIsTheNegatedSignedLocalAngle)
{
    struct Case
    {
        float localX;
        float previous;
        float bend;
    };
    // Angles come in from 0 to 360 and are read as signed before the sign is turned: 350 stands
    // for -10 and gives 10, 30 gives -30, and 360 gives 0. Exactly 180 has no clear sign, so the
    // previous bend, 7, is kept.
    const Case cases[] = {{0.0f, 7.0f, 0.0f}, {30.0f, 7.0f, -30.0f}, {350.0f, 7.0f, 10.0f}, {360.0f, 7.0f, 0.0f}, {180.0f, 7.0f, 7.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.localX);
        EXPECT_EQ(PartDragController142::BendAtPress(c.localX, c.previous), c.bend);
    }
}

TEST_F(PartDragMemberTest, TheOwnTurnIsAboutTheCamerasAxesAndKeepsTheLocalYawAtZero)
{
    struct Case
    {
        float h, v;
        Quaternion expected;
    };
    const Case cases[] = {
        {0.0f, 1.0f, Quaternion::AngleAxis(-1.74f, Vector3(1, 0, 0))},
        {1.0f, 0.0f, Quaternion::AngleAxis(-1.74f, Vector3(0, 0, 1))},
        // The vertical axis is the smaller by more than 0.01: it does not
        // drive.
        {1.0f, 0.5f, Quaternion::AngleAxis(-1.74f, Vector3(0, 0, 1))},
    };
    Ref<PartDragController162> member = Make<PartDragController162>();
    // Make handed over the part mesh, but this controller's set-up replaces it with the handle
    // itself.
    EXPECT_EQ(member->highlightObject.Get(), GameObjectShell(*m_Own).Get());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.v);
        TransformShell(*m_Own)->set_rotation(Quaternion::get_identity());
        // Each press starts the ring again at its first entry, so the entry checked after the loop
        // comes from the last case, with axes 1 and 0.5.
        Press();
        // The order differs from that of 142: the frame is marked edited before the handler goes
        // on, and the feedback comes last, at the press as well as at the release.
        EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "B.subscribe", Pressed(), "B.feedback R 0.15"}));
        Move(c.h, c.v);
        ExpectSameRotation(Rotation(*m_Own), c.expected);
        const Calls moved = m_Services.Take();
        ASSERT_EQ(moved.size(), 2u);
        EXPECT_EQ(moved[0], Moving());
        Release();
        EXPECT_EQ(m_Services.Take(), (Calls{"link.edited", "B.unsubscribe", "B.feedback R 0.0784"}));
    }
    // Both raw axes feed the ring: sqrt((1 + 0.25) / 2) + 0.15.
    EXPECT_FLOAT_EQ(member->ring->Data()[0], std::sqrt(0.625f) + 0.15f);
    // The newest of the three entries belongs to the last case, which began unturned, so a single
    // undo is enough to reach the identity.
    m_Services.RunNewestUndo();
    ExpectSameRotation(Rotation(*m_Own), Quaternion::get_identity());
}

// The camera's axes are logged at the first step of a press, not at every
// step of the drag.
TEST_F(PartDragMemberTest, CameraRelativeTurnsLogTheCamerasAxesOnceAPress)
{
    Ref<PartDragController162> member = Make<PartDragController162>();
    for (int press = 0; press < 2; ++press)
    {
        SCOPED_TRACE(press);
        // A new capture for each press makes the count a count per press: three steps give one
        // line, and the second press has to log it again.
        LogCapture log;
        Press();
        for (int step = 0; step < 3; ++step)
            Move(1.0f, 0.0f);
        Release();
        int axesLines = 0;
        // Searching backwards from position 0 can match only at the very start, so this counts the
        // messages that begin with the text.
        for (const std::string& message : log.Messages())
            axesLines += message.rfind("camera right (", 0) == 0 ? 1 : 0;
        EXPECT_EQ(axesLines, 1);
    }
    m_Services.Take();
}

TEST_F(PartDragMemberTest, TheTurnedObjectIsChosenByTheAppModeAtSetUp)
{
    struct Case
    {
        int mode;
        // 0 the controller's own object, 1 its parent, 2 its grandparent.
        int up;
    };
    // Mode 5 turns the handle itself, 3, 4, 6 and 7 its parent, and 0 and 8 its grandparent.
    const Case cases[] = {{5, 0}, {3, 1}, {4, 1}, {6, 1}, {7, 1}, {0, 2}, {8, 2}};
    GameObject* const objects[] = {m_Own, m_Parent, m_Grandparent};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // The mode is read at set-up, so it is set before Make and each case needs a new
        // controller.
        SetAppMode(c.mode);
        Ref<PartDragController164> member = Make<PartDragController164>();
        EXPECT_EQ(member->turnedObject.Get(), TransformShell(*objects[c.up]).Get());
        DestroyScript(member.Get());
    }
}

TEST_F(PartDragMemberTest, TheGroupTurnIsAboutTheControllersOwnAxes)
{
    // The controller is turned a quarter about world up: its right axis is
    // world -z.
    TransformShell(*m_Own)->set_localRotation(Quaternion::AngleAxis(90.0f, Vector3(0, 1, 0)));
    Ref<PartDragController164> member = Make<PartDragController164>();
    Press();
    EXPECT_EQ(m_Services.Take(), (Calls{Pressed(), "B.subscribe", "B.current frame edited"}));
    EXPECT_EQ(OwnAlphas(), (std::vector<float>{0.15f}));
    // The ring takes the root of the mean square of both axes, so a vertical 1 alone counts as
    // about 0.7071. With gain 2 the average is (1.4142 + 20 x 0.15) / 20, about 0.2207.
    Move(0.0f, 1.0f);
    ExpectSameRotation(Rotation(*m_Grandparent), Quaternion::AngleAxis(-1.32f, Vector3(0, 0, -1)));
    // sqrt(1 / 2) x 2 + 0.15 in one entry.
    EXPECT_NEAR(OwnAlphas()[0], (std::sqrt(0.5f) * 2.0f + 0.15f + 19 * 0.15f) / 20.0f, 1e-6f);
    Release();
    // The record covers the move as well as the release. The move leaves just the display's call
    // in it, with no part-moved call.
    EXPECT_EQ(m_Services.Take(), (Calls{Moving(), "link.edited", "B.unsubscribe"}));
    EXPECT_EQ(OwnAlphas(), (std::vector<float>{0.0784f}));
    m_Services.RunNewestUndo();
    ExpectSameRotation(Rotation(*m_Grandparent), Quaternion::get_identity());
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "link.editing", "B.undo finished"}));
}

TEST_F(PartDragMemberTest, GatesKeepExtraFingersAndStrayMessagesOut)
{
    Ref<PartDragController141> member = Make<PartDragController141>();
    // A move and a release without a press, and then a press with two fingers, have to pass
    // without a trace; the empty records below cover all three.
    Move(1.0f, 1.0f);
    Release();
    Press(2);
    EXPECT_FALSE(member->dragging);
    EXPECT_TRUE(m_Services.Take().empty());
    EXPECT_TRUE(OwnAlphas().empty());
    Press();
    m_Services.Take();
    Move(1.0f, 1.0f, 2);
    EXPECT_TRUE(m_Services.Take().empty());
    ExpectSameRotation(Rotation(*m_Parent), Quaternion::get_identity());
    // A drag that ends where it started records nothing.
    Release();
    // The parent never turned, so the release takes the handler off but does not report an edit.
    EXPECT_EQ(m_Services.Take(), (Calls{"B.unsubscribe"}));
    EXPECT_EQ(m_Services.UndoCount(), 0);
    EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 0);
}

TEST_F(PartDragMemberTest, AFrameChangeRecordsTheEditSoFarAndTheReleaseOnlyWhatFollowed)
{
    Make<PartDragController141>();
    Press();
    Move(1.0f, 0.0f);
    const Quaternion first = Rotation(*m_Parent);
    // The handler records the turn so far and makes it the new start. The release then records
    // only the second turn of -2.3 degrees, so the first undo leads back to -2.3 and the next one
    // to 0.
    m_Services.RaiseFrameChanged(FrameEditorId::B);
    EXPECT_EQ(m_Services.UndoCount(), 1);
    Move(1.0f, 0.0f);
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 2);
    m_Services.RunNewestUndo();
    ExpectSameRotation(Rotation(*m_Parent), first);
    m_Services.RunNewestUndo();
    ExpectSameRotation(Rotation(*m_Parent), Quaternion::get_identity());
}

TEST_F(PartDragMemberTest, SwitchingAControllerOffMidDragLeavesNoHandler)
{
    Ref<PartDragController141> member = Make<PartDragController141>();
    Press();
    // The press adds exactly one handler, and with no release to follow, switching off has to take
    // it away again.
    EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 1);
    member->set_enabled(false);
    EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 0);
}

TEST_F(PartDragMemberTest, TheEditorFollowsTheScene)
{
    SetSceneName(Frames::FramesTexts::kFirstEditorScenes[0]);
    {
        SCOPED_TRACE("either editor-A scene name");
        Make<PartDragController141>();
        Press();
        EXPECT_EQ(m_Services.Take(), (Calls{"A.subscribe", "A.current frame edited", Pressed()}));
        Move(1.0f, 0.0f);
        Release();
        m_Services.Take();
        m_Services.RunNewestUndo();
        EXPECT_EQ(m_Services.Take(), (Calls{"A.current frame edited", "link.editing", "A.undo finished"}));
    }
    // The scene is taken down and built again so that the first block's controller does not stay
    // on the handle beside the next one. The test framework's own TearDown at the end then pairs
    // with this SetUp.
    TearDown();
    SetUp();
    SetSceneName(Frames::FramesTexts::kFirstEditorScenes[0]);
    {
        SCOPED_TRACE("always the second, the undo finished by the scene");
        Make<PartDragController142>();
        Press();
        Move(0.0f, 1.0f);
        Release();
        m_Services.Take();
        m_Services.RunNewestUndo();
        // The prefixes differ within one undo: this controller marks the frame of editor B in
        // editor A's scene too, while the call that ends the undo goes to the editor of the scene.
        EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "link.editing", "A.undo finished"}));
    }
}

TEST_F(PartDragMemberTest, HighlightAndRestoreFollowTheAppMode)
{
    struct Case
    {
        int mode;
        bool highlighted;
        bool restored;
    };
    // Restored means that the scene holds the very array kept in restMaterials. In mode 5 nothing
    // is highlighted or put back, and the scene's array is simply another object than the kept
    // one. Mode 6 leaves the highlight in place, and mode 8 swaps the kept array in.
    const Case cases[] = {{5, false, false}, {6, true, false}, {8, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SetAppMode(c.mode);
        Ref<PartDragController141> member = Make<PartDragController141>();
        Press();
        EXPECT_EQ(m_Services.materials->Data()[1].Get() == member->highlightMaterial.Get(), c.highlighted);
        Release();
        EXPECT_EQ(m_Services.materials.Get() == member->restMaterials.Get(), c.restored);
        DestroyScript(member.Get());
    }
}
TEST_F(PartDragMemberTest, TheBendHighlightFillsEverySlotAndTheRestComesBackInTheHighModes)
{
    SetAppMode(8);
    Ref<PartDragController142> member = Make<PartDragController142>();
    // This array comes in after the set-up and has three slots instead of two, so the highlight
    // has to follow the number of slots found at the press.
    m_Services.materials = managed::NewArray<Ref<VeltoEngine::Material>>(3);
    for (int i = 0; i < 3; ++i)
        m_Services.materials->Data()[i] = m_Rest;
    Press();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_Services.materials->Data()[i].Get(), member->highlightMaterial.Get());
    Release();
    EXPECT_EQ(m_Services.materials.Get(), member->restMaterials.Get());
}
// The first frame editor as it is built answers for editor A: the
// controllers set its capture and moved flags, hang their handler on its
// frame-changed event and end its undo.
TEST_F(PartDragMemberTest, TheFirstFrameEditorTakesTheFlagsAndTheHandler)
{
    SetSceneName(Frames::FramesTexts::kFirstEditorScenes[0]);
    // With nullptr installed, calls for editor A reach the FrameEditorA component added below, not
    // the recorder.
    Manipulation::InstallFrameEditor(FrameEditorId::A, nullptr);
    Ref<Frames::FrameEditorA> editor = AddScriptOf<Frames::FrameEditorA>(*m_EditorObject);
    Make<PartDragController140>();
    // Both flags are cleared after Make, so that a true value later can come only from the press
    // or the move.
    editor->captureOnLeave = false;
    editor->updatedSinceStep = false;
    Press();
    EXPECT_TRUE(editor->captureOnLeave);
    ASSERT_TRUE(Frames::FrameEditorA::GetFrameChanged());
    EXPECT_EQ(Frames::FrameEditorA::GetFrameChanged()->GetInvocationCount(), 1);
    Move(0.0f, 1.0f);
    EXPECT_TRUE(editor->updatedSinceStep);
    // The editor leaves the frame mid-drag: the edit so far is recorded.
    Frames::FrameEditorA::GetFrameChanged()->Invoke();
    EXPECT_EQ(m_Services.UndoCount(), 1);
    Release();
    // The event is null again once its last handler is gone, so this also shows that the release
    // left nothing on it.
    EXPECT_FALSE(Frames::FrameEditorA::GetFrameChanged());
    // The busy flag is set by hand, as no editor button started this undo; the undo step itself
    // has to clear it and mark the frame for capture again.
    editor->isBusy = true;
    editor->captureOnLeave = false;
    m_Services.RunNewestUndo();
    EXPECT_FALSE(editor->isBusy);
    EXPECT_TRUE(editor->captureOnLeave);
    EXPECT_EQ(TransformShell(*m_Moved)->get_position().y, 0.0f);
}

// The second frame editor as it is built answers in every other scene: a
// drag marks its pose changed (so the frame is stored when it is left) and
// its part moved, hangs the handler on its frame-changed event and takes it
// off again, and the undo step ends the editor's undo.
TEST_F(PartDragMemberTest, TheSecondFrameEditorTakesTheFlagsAndTheHandler)
{
    SetSceneName("PoseScene");
    Manipulation::InstallFrameEditor(FrameEditorId::B, nullptr);
    Ref<Frames::FrameEditorB> editor = AddScriptOf<Frames::FrameEditorB>(*m_EditorObject);
    Frames::FrameEditorBStatics& statics = *managed::GetStatics<Frames::FrameEditorBStatics>();
    // The event lives in the class's statics, not in the component, so it is emptied first; a
    // handler already on it would spoil the count of 1 below.
    statics.frameChanged = nullptr;
    Make<PartDragController140>();
    editor->poseDirty = false;
    editor->updatedSinceStep = false;
    Press();
    EXPECT_TRUE(editor->poseDirty);
    // The press marks the pose only. The part counts as moved from the first move on.
    EXPECT_FALSE(editor->updatedSinceStep);
    ASSERT_TRUE(statics.frameChanged);
    EXPECT_EQ(statics.frameChanged->GetInvocationCount(), 1);
    Move(0.0f, 1.0f);
    EXPECT_TRUE(editor->updatedSinceStep);
    // The editor leaves the frame mid-drag: the edit so far is recorded.
    Frames::FrameEditorB::RaiseFrameChanged();
    EXPECT_EQ(m_Services.UndoCount(), 1);
    Release();
    EXPECT_FALSE(statics.frameChanged);
    // The editor's undo button set busy together with the request.
    editor->busy = true;
    editor->poseDirty = false;
    m_Services.RunNewestUndo();
    EXPECT_FALSE(editor->busy);
    EXPECT_TRUE(editor->poseDirty);
    EXPECT_EQ(TransformShell(*m_Moved)->get_position().y, 0.0f);
    // Nothing of it went to the first editor's service.
    for (const std::string& call : m_Services.Take())
        EXPECT_NE(call.rfind("A.", 0), 0u) << call;
}

// The controllers that always talk to the second editor: the feedback call
// changes nothing on it yet, the flags and the event are its own; an object
// without the editor is the null-reference failure.
TEST_F(PartDragMemberTest, TheCameraTurnReachesTheSecondEditorAndAMissingOneFails)
{
    // The scene name belongs to editor A, yet the flags and the event checked below are those of
    // editor B, because this controller does not choose by scene.
    SetSceneName(Frames::FramesTexts::kFirstEditorScenes[0]);
    Manipulation::InstallFrameEditor(FrameEditorId::B, nullptr);
    Ref<Frames::FrameEditorB> editor = AddScriptOf<Frames::FrameEditorB>(*m_EditorObject);
    Frames::FrameEditorBStatics& statics = *managed::GetStatics<Frames::FrameEditorBStatics>();
    statics.frameChanged = nullptr;
    Ref<PartDragController162> member = Make<PartDragController162>();
    editor->poseDirty = false;
    Press();
    EXPECT_TRUE(member->dragging);
    EXPECT_TRUE(editor->poseDirty);
    ASSERT_TRUE(statics.frameChanged);
    Release();
    EXPECT_FALSE(member->dragging);
    EXPECT_FALSE(statics.frameChanged);

    // The service is called directly here, without a controller. An object without the component
    // and a null object both end in the same exception, while the object that carries the editor
    // gets an answer.
    Manipulation::FrameEditorServices& second = Manipulation::GetFrameEditor(FrameEditorId::B);
    GameObject& bare = MakeGameObject("No Editor");
    EXPECT_EQ(RaisedClass([&] { second.SetCurrentFrameEdited(GameObjectShell(bare).Get()); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedClass([&] { second.SetPartMoved(nullptr); }), "System.NullReferenceException");
    EXPECT_FALSE(second.IsPlaybackBusy(GameObjectShell(*m_EditorObject).Get()));
}

// The scene's selection display is the one the set-up finds by its name.
TEST_F(PartDragMemberTest, TheSetUpKeepsTheScenesSelectionDisplay)
{
    // With nothing installed, the set-up has to find the real component, which is why the
    // component is added to the display object before Make.
    m_Services.selectionHudSeam.Install(nullptr);
    Ref<Manipulation::SelectionHud> hud = AddScriptOf<Manipulation::SelectionHud>(*m_SelectionDisplay);
    Ref<PartDragController141> member = Make<PartDragController141>();
    EXPECT_EQ(member->selectionHud.Get(), hud.Get());
}
} // namespace
} // namespace partdragtest
