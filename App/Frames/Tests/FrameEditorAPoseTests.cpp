/*
 * Exercises how the frame editor stores a figure's pose as a numbered frame, writes that frame as
 * text, puts it back on the figure and shows neighbouring frames as ghosts. Most tests share one
 * fixture, which builds a procedural biped and hands its transforms to a fresh editor. They pose
 * the figure, call the editor, then read the stored snapshots, the frame texts or the transforms.
 * Calls the editor makes to its navigation services land in one shared list of strings, so a test
 * can check both their content and their order. The last test needs no editor and runs the
 * services' own default fade on real materials.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorAGhost.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/Tests/FramesTestSupport.h"
#include "App/Posing/Components/BipedFigureBuilder.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material/Material.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/UI/Text.h"

namespace
{
using Frames::FrameEditorA;
using Frames::FrameEditorAGhost;
using Frames::FrameSnapshot;
using framestest::Doubles;
using framestest::Text;
using framestest::Utf8;
using managed::Ref;
using VeltoEngine::Quaternion;
using ShellTransform = VeltoEngine::Transform;
using VeltoEngine::Vector3;
using TransformArray = managed::Array<Ref<ShellTransform>>;

// For positions this is a distance per axis. For rotations it bounds the quaternion dot product,
// which is far looser: a dot of 0.9999 means a half angle of about 0.81 degrees, so rotations up
// to about 1.6 degrees apart still pass.
constexpr float kTolerance = 1e-4f;

// What the pose work asked of the parts of the app that are not built:
// "refresh", "append N", "ghost NAME N", "fade A".
std::vector<std::string> s_Asked;

// Every override only appends a line to the shared list, so calls to different services keep their
// relative order and nothing visible happens to timelines, labels or materials.
class AskedHooks final : public Frames::FrameNavigationServices
{
public:
    void RefreshTimelines(FrameEditorA&) override { s_Asked.push_back("refresh"); }
    void RefreshTimelinesAfterAppend(FrameEditorA&, int32_t frame) override { s_Asked.push_back("append " + std::to_string(frame)); }
    void SetGhostNumber(VeltoEngine::GameObject* label, int32_t number) override
    {
        // The label's object name goes into the entry because it tells which ghost slot was asked
        // for, as in "ghost Label2 3".
        s_Asked.push_back("ghost " + Utf8(label->get_name().Get()) + " " + std::to_string(number));
    }
    // std::to_string prints a float with six decimals, so an alpha of 0.1 is recorded as "fade
    // 0.100000".
    void FadeFreePart(VeltoEngine::GameObject*, float alpha) override { s_Asked.push_back("fade " + std::to_string(alpha)); }
};

// Empty pieces are kept, so n separators always give n + 1 pieces: "a##b" gives "a", "" and "b",
// and an empty text gives one empty piece. The piece counts checked below therefore also rule out
// a stray trailing separator.
std::vector<std::string> Split(const std::string& text, char separator)
{
    // Starting with one empty piece keeps back() valid for the first character.
    std::vector<std::string> pieces(1);
    for (char c : text)
        if (c == separator)
            pieces.emplace_back();
        else
            pieces.back() += c;
    return pieces;
}

void ExpectNear(Vector3 actual, Vector3 expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// The same rotation (q and -q alike).
void ExpectSameRotation(Quaternion actual, Quaternion expected, const std::string& what)
{
    // q and -q describe the same rotation but have dot products of opposite sign, hence the
    // absolute value. An all-zero quaternion gives 0 and fails.
    EXPECT_NEAR(std::abs(Quaternion::Dot(actual, expected)), 1.0f, kTolerance) << what;
}

// The procedural biped under "Figure" with its bones as the editor's, the
// root bone, a free part, an anchor target and the left hand as positioned
// parts, the spine, both hands and the head as rotated parts, in one of the
// editor's scenes.
class FrameEditorAPoseTest : public framestest::ComponentTest
{
protected:
    Seam<Frames::FrameNavigationServices>::ScopedOverride m_FrameNavigationServicesSeam;
    void SetUp() override
    {
        ComponentTest::SetUp();
        // The list lives at namespace scope and outlasts each fixture object, so entries of an
        // earlier test would otherwise leak into this one.
        s_Asked.clear();
        m_FrameNavigationServicesSeam.Install(&m_Hooks);
        Doubles().sceneName = "FrameEditor";
        m_Editor = AddComponent<FrameEditorA>(MakeGameObject("Editor"));
        m_Set = Posing::BuildBipedFigure(TransformOf(MakeGameObject("Figure")).Get(), Posing::BipedFigureOptions());
        // The search includes the root itself, so index 0 is the root bone and index 1 the pelvis.
        // Tests address bones by these indexes.
        m_Editor->bones = m_Set->root->GetComponentsInChildren<ShellTransform>();
        m_FreePart = TransformOf(MakeGameObject("FreeHandle"));
        m_Anchor = TransformOf(MakeGameObject("AnchorTarget"));
        // The order fixes the indexes of partPositions in a snapshot: 0 root, 1 free part, 2
        // anchor, 3 left hand. Reordering breaks the tests that read them by number.
        m_Editor->positionedParts = Transforms({m_Set->root, m_FreePart, m_Anchor, m_Set->leftHand});
        // This order fixes the indexes of partRotations: 0 spine, 1 left hand, 2 head, 3 right
        // hand. The left hand is in both lists, at a different index in each.
        m_Editor->rotatedParts = Transforms({(*m_Set->spine)[0], m_Set->leftHand, m_Set->head, m_Set->rightHand});
        m_Editor->rootOrientation = TransformOf(MakeGameObject("Orientation"));
        m_Editor->rootOrientation->set_position(Vector3(1.0f, 0.0f, 0.0f));
        m_Editor->rootHandle = Shell(MakeGameObject("RootHandle"));
        m_Editor->freePart = m_FreePart->get_gameObject();
        m_Editor->handleRoot = Shell(MakeGameObject("HandleRoot"));
        m_Editor->handles = managed::NewArray<Ref<VeltoEngine::GameObject>>(2);
        (*m_Editor->handles)[0] = Shell(MakeGameObject("HandleA"));
        (*m_Editor->handles)[1] = Shell(MakeGameObject("HandleB"));
        // Iterates over the addresses of the two fields, so that each receives its own object with
        // a Text component.
        for (Ref<VeltoEngine::GameObject>* label : {&m_Editor->frameLabel, &m_Editor->messageLabel})
        {
            GameObject& native = MakeGameObject("Label", false, true);
            *label = Shell(native);
            AddComponent<VeltoEngine::UI::Text>(native);
        }
    }
    void TearDown() override
    {
        m_Editor = nullptr;
        m_Set = nullptr;
        ComponentTest::TearDown();
    }

    Ref<ShellTransform> TransformOf(GameObject& native) { return managed::Cast<ShellTransform>(Shell(native)->get_transform().Get()); }
    // Copies the parts in the order given. The managed array has a fixed length, so it is sized
    // from the list before filling.
    static Ref<TransformArray> Transforms(std::initializer_list<Ref<ShellTransform>> parts)
    {
        Ref<TransformArray> array = managed::NewArray<Ref<ShellTransform>>(static_cast<int32_t>(parts.size()));
        int32_t i = 0;
        for (const Ref<ShellTransform>& part : parts)
            (*array)[i++] = part;
        return array;
    }
    // A pose the rest pose does not have: bent spine, head and hands, the
    // root turned and moved, the free part and anchor placed.
    void Pose(float degrees)
    {
        // The root has no turned parent, so its local and world rotations agree, and tests may
        // compare either with the same yaw.
        m_Set->root->set_localRotation(Quaternion::Euler(0.0f, degrees, 0.0f));
        m_Set->root->set_position(Vector3(0.5f, 0.0f, 0.25f));
        (*m_Set->spine)[0]->set_localRotation(Quaternion::Euler(degrees, 0.0f, 0.0f));
        m_Set->head->set_localRotation(Quaternion::Euler(0.0f, 0.0f, degrees));
        m_Set->leftHand->set_localRotation(Quaternion::Euler(degrees, degrees, 0.0f));
        m_Set->rightHand->set_localRotation(Quaternion::Euler(0.0f, degrees, degrees));
        // The lower leg is in neither part list, so only the bone rotations of a frame can bring
        // it back. That makes it the witness for whether they were applied.
        m_Set->leftLowerLeg->set_localRotation(Quaternion::Euler(-degrees, 0.0f, 0.0f));
        // The free part and the anchor land in the same place whatever the angle, as does the root
        // above. Two calls with different angles therefore differ in rotations and in what those
        // rotations carry along.
        m_FreePart->set_position(Vector3(2.0f, 1.0f, 0.0f));
        m_Anchor->set_position(Vector3(-1.0f, 1.5f, 0.5f));
    }
    // An animation of `count` frames, those listed in `unedited` not key
    // frames.
    void MakeAnimation(int32_t count, std::vector<int32_t> unedited = {})
    {
        // Both lists are emptied together because a frame's snapshot and its text share one index.
        m_Editor->frames->Clear();
        m_Editor->frameTexts->Clear();
        // Entry 0 is the start pose and is not counted, so the loop includes `count`: a count of 6
        // makes seven entries, 0 to 6.
        for (int32_t i = 0; i <= count; ++i)
        {
            Ref<FrameSnapshot> snapshot = managed::New<FrameSnapshot>();
            // The x of bone 0 and the text both carry the frame number, so a test can recognise a
            // frame that nothing has overwritten.
            snapshot->edited = true;
            (*snapshot->bonePositions)[0] = Vector3(static_cast<float>(i), 0.0f, 0.0f);
            (*snapshot->boneRotations)[0] = Quaternion::get_identity();
            m_Editor->frames->Add(snapshot);
            m_Editor->frameTexts->Add(Text(("text " + std::to_string(i)).c_str()));
        }
        // Runs after the lists are filled, since each index must already exist.
        for (int32_t frame : unedited)
            m_Editor->frames->GetItem(frame)->edited = false;
        m_Editor->frameCount = count;
    }
    // Refers to the snapshot held in the editor's list, so a write through it changes what the
    // editor will apply.
    FrameSnapshot& FrameAt(int32_t index) { return *m_Editor->frames->GetItem(index).Get(); }
    std::string TextAt(int32_t index) { return Utf8(m_Editor->frameTexts->GetItem(index).Get()); }
    // Four ghost figures with a counter label on slots 0 and 2.
    void MakeGhosts()
    {
        m_Editor->ghosts = managed::NewArray<Ref<FrameEditorAGhost>>(4);
        for (int32_t slot = 0; slot < 4; ++slot)
        {
            Ref<FrameEditorAGhost> ghost = managed::New<FrameEditorAGhost>();
            GameObject& figure = MakeGameObject(("Ghost" + std::to_string(slot)).c_str(), false);
            Ref<Posing::BipedBoneSet> set = Posing::BuildBipedFigure(TransformOf(figure).Get(), Posing::BipedFigureOptions());
            ghost->figure = Shell(figure);
            // The ghost figures start inactive, so the search has to be told to include inactive
            // objects; otherwise it would find no bones.
            ghost->bones = set->root->GetComponentsInChildren<ShellTransform>(true);
            if (slot % 2 == 0)
                ghost->counterLabel = Shell(MakeGameObject(("Label" + std::to_string(slot)).c_str()));
            (*m_Editor->ghosts)[slot] = ghost;
        }
    }
    std::string ActiveGhosts()
    {
        // One digit per slot with slot 0 on the left, so "1010" means that slots 0 and 2 are
        // showing.
        std::string active;
        for (int32_t slot = 0; slot < 4; ++slot)
            active += (*m_Editor->ghosts)[slot]->figure->get_activeSelf() ? '1' : '0';
        return active;
    }

    AskedHooks m_Hooks;
    Ref<FrameEditorA> m_Editor;
    Ref<Posing::BipedBoneSet> m_Set;
    Ref<ShellTransform> m_FreePart;
    Ref<ShellTransform> m_Anchor;
};

TEST_F(FrameEditorAPoseTest, CaptureStoresEveryPartGroupOfTheFigure)
{
    Pose(30.0f);
    m_Editor->CaptureFrame(1);

    FrameSnapshot& frame = FrameAt(1);
    const int32_t boneCount = m_Editor->bones->GetLength();
    ASSERT_EQ(boneCount, 22);
    for (int32_t i = 0; i < boneCount; ++i)
    {
        // Bones are stored in world space, unlike the rotated parts checked further down.
        ShellTransform& bone = *(*m_Editor->bones)[i].Get();
        ExpectNear((*frame.bonePositions)[i], bone.get_position(), "bone " + std::to_string(i));
        ExpectSameRotation((*frame.boneRotations)[i], bone.get_rotation(), "bone " + std::to_string(i));
    }
    // Past the figure's bones the snapshot keeps its zeros.
    ExpectNear((*frame.bonePositions)[boneCount], Vector3(0.0f, 0.0f, 0.0f), "first spare bone");
    // A spare rotation is all zeros and not the identity, whose w would be 1.
    EXPECT_EQ((*frame.boneRotations)[boneCount].w, 0.0f);

    ExpectNear((*frame.partPositions)[0], Vector3(0.5f, 0.0f, 0.25f), "root");
    ExpectNear((*frame.partPositions)[1], Vector3(2.0f, 1.0f, 0.0f), "free part");
    ExpectNear((*frame.partPositions)[2], Vector3(-1.0f, 1.5f, 0.5f), "anchor");
    ExpectNear((*frame.partPositions)[3], m_Set->leftHand->get_position(), "left hand");
    // The reference is the root's rotation, here a yaw of 30 degrees.
    ExpectSameRotation(frame.referenceRotation, Quaternion::Euler(0.0f, 30.0f, 0.0f), "reference");
    // Part rotations are local. The root is yawed by 30 degrees, so a world rotation of the spine
    // would include that yaw and miss this value.
    ExpectSameRotation((*frame.partRotations)[0], Quaternion::Euler(30.0f, 0.0f, 0.0f), "spine");
    ExpectSameRotation((*frame.partRotations)[1], Quaternion::Euler(30.0f, 30.0f, 0.0f), "left hand");
    ExpectSameRotation((*frame.partRotations)[2], Quaternion::Euler(0.0f, 0.0f, 30.0f), "head");
    ExpectSameRotation((*frame.partRotations)[3], Quaternion::Euler(0.0f, 30.0f, 30.0f), "right hand");
    // Only the start pose refreshes the timelines.
    EXPECT_TRUE(s_Asked.empty());
    // Frame 0 is the start pose, and the list was empty until here, so the single entry must come
    // from this call.
    m_Editor->CaptureFrame(0);
    EXPECT_EQ(s_Asked, std::vector<std::string>{"refresh"});
}

TEST_F(FrameEditorAPoseTest, TheFrameTextHoldsAHundredBoneItemsAndFiveSections)
{
    m_Editor->CaptureFrame(1);
    const std::string text = TextAt(1);
    // '#' separates bones, part positions, part rotations, reference rotation and key frame flag,
    // in that order.
    const std::vector<std::string> sections = Split(text, '#');
    ASSERT_EQ(sections.size(), 5u);

    const std::vector<std::string> items = Split(sections[0], '*');
    // The item count stays at 100 however many bones the figure has. This biped fills items 0 to
    // 21, and the other 78 are written as zeros.
    ASSERT_EQ(items.size(), 100u);
    // The root bone of the rest pose, then the pelvis 0.95 m above it.
    EXPECT_EQ(items[0], "(0.00000, 0.00000, 0.00000)(0.00000, 0.00000, 0.00000)");
    // Each item is a position followed by a rotation as three angles, all with five decimals.
    EXPECT_EQ(items[1], "(0.00000, 0.95000, 0.00000)(0.00000, 0.00000, 0.00000)");
    for (size_t i = 22; i < items.size(); ++i)
        EXPECT_EQ(items[i], "(0.00000, 0.00000, 0.00000)(0.00000, 0.00000, 0.00000)") << i;

    // Root, free part, anchor (all at the origin) and the left hand.
    EXPECT_EQ(sections[1].rfind("(0.00000, 0.00000, 0.00000)(0.00000, 0.00000, 0.00000)(0.00000, 0.00000, 0.00000)(", 0), 0u);
    // Part rotations are written as quaternions in x, y, z, w order, unlike the bones' angles, so
    // a rest rotation ends in 1.
    EXPECT_EQ(sections[2], "(0.00000, 0.00000, 0.00000, 1.00000)(0.00000, 0.00000, 0.00000, 1.00000)"
                           "(0.00000, 0.00000, 0.00000, 1.00000)(0.00000, 0.00000, 0.00000, 1.00000)");
    EXPECT_EQ(sections[3], "(0.00000, 0.00000, 0.00000, 1.00000)");
    // Entry 1 of a new editor is a key frame.
    EXPECT_EQ(sections[4], "1");
}

TEST_F(FrameEditorAPoseTest, ACaptureRunsOnThroughTheUneditedFramesUpToTheNextKeyFrame)
{
    struct Case
    {
        const char* name;
        int32_t captured;
        std::vector<int32_t> unedited;
        // Frames that take the captured pose.
        std::vector<int32_t> followers;
    };
    // In the first case frames 4 and 5 follow frame 3, and key frame 6 ends the run. In the
    // second, key frame 4 ends it at once, so frame 5 keeps its own pose although it is unedited.
    const Case cases[] = {
        {"a middle frame stops at the next key frame", 3, {4, 5}, {4, 5}},
        {"a key frame right after takes nothing", 3, {5}, {}},
        {"the last frame carries nothing", 6, {}, {}},
        {"unedited frames up to the end", 2, {3, 4, 5, 6}, {3, 4, 5, 6}},
    };
    for (const Case& c : cases)
    {
        // Each case rebuilds the animation, because the capture of the case before has overwritten
        // some of the markers.
        MakeAnimation(6, c.unedited);
        Pose(20.0f);
        m_Editor->CaptureFrame(c.captured);
        const std::string captured = TextAt(c.captured);
        // The last character is the key frame flag, and the follower check below relies on it
        // being there.
        ASSERT_EQ(captured.back(), '1') << c.name;
        for (int32_t frame = 1; frame <= 6; ++frame)
        {
            const bool follows = std::find(c.followers.begin(), c.followers.end(), frame) != c.followers.end();
            if (follows)
            {
                EXPECT_FALSE(FrameAt(frame).edited) << c.name << " frame " << frame;
                // A follower has the same text as the captured frame except for the flag: it takes
                // the pose but stays unedited, so a later capture can overwrite it again.
                EXPECT_EQ(TextAt(frame), captured.substr(0, captured.size() - 1) + "0") << c.name << " frame " << frame;
                ExpectNear((*FrameAt(frame).bonePositions)[5], (*FrameAt(c.captured).bonePositions)[5], c.name);
                ExpectSameRotation(FrameAt(frame).referenceRotation, Quaternion::Euler(0.0f, 20.0f, 0.0f), c.name);
            }
            else if (frame != c.captured)
            {
                // The marker text and marker position must both survive, which shows that neither
                // the text nor the snapshot was touched.
                EXPECT_EQ(TextAt(frame), "text " + std::to_string(frame)) << c.name << " frame " << frame;
                EXPECT_EQ((*FrameAt(frame).bonePositions)[0].x, static_cast<float>(frame)) << c.name << " frame " << frame;
            }
        }
    }
}

TEST_F(FrameEditorAPoseTest, AnAppliedFramePutsTheCapturedPoseBackOnTheFigure)
{
    Pose(40.0f);
    m_Editor->CaptureFrame(1);
    std::vector<Quaternion> boneRotations;
    std::vector<Vector3> bonePositions;
    // World values are copied out now, because the second pose below moves the same transforms.
    for (const Ref<ShellTransform>& bone : *m_Editor->bones)
    {
        boneRotations.push_back(bone->get_rotation());
        bonePositions.push_back(bone->get_position());
    }
    const Quaternion rightHand = m_Set->rightHand->get_localRotation();

    Pose(-15.0f);
    // With false as the second argument, the bone rotations are applied as well as the parts.
    m_Editor->ApplyFrame(1, false);

    for (int32_t i = 0; i < m_Editor->bones->GetLength(); ++i)
        ExpectSameRotation((*m_Editor->bones)[i]->get_rotation(), boneRotations[static_cast<size_t>(i)], "bone " + std::to_string(i));
    ExpectSameRotation(m_Set->root->get_localRotation(), Quaternion::Euler(0.0f, 40.0f, 0.0f), "root");
    ExpectSameRotation(managed::Cast<ShellTransform>(m_Editor->rootHandle->get_transform().Get())->get_rotation(),
                       Quaternion::Euler(0.0f, 40.0f, 0.0f), "root handle");
    // Applying a frame also sets the orientation object to the frame's reference rotation, so the
    // next apply measures its turn from there.
    ExpectSameRotation(m_Editor->rootOrientation->get_localRotation(), Quaternion::Euler(0.0f, 40.0f, 0.0f), "orientation");
    ExpectNear(m_Set->root->get_position(), Vector3(0.5f, 0.0f, 0.25f), "root");
    ExpectNear(m_FreePart->get_position(), Vector3(2.0f, 1.0f, 0.0f), "free part");
    ExpectNear(m_Anchor->get_position(), Vector3(-1.0f, 1.5f, 0.5f), "anchor");
    ExpectSameRotation(m_Set->rightHand->get_localRotation(), rightHand, "right hand");
    ExpectSameRotation(m_Set->head->get_localRotation(), Quaternion::Euler(0.0f, 0.0f, 40.0f), "head");
    // Bone positions are not applied; the root's own is, through its part.
    ExpectNear(m_Set->pelvis->get_position(), bonePositions[1], "pelvis");
}

TEST_F(FrameEditorAPoseTest, SkippingTheBoneRotationsChangesOnlyTheParts)
{
    Pose(40.0f);
    m_Editor->CaptureFrame(1);
    Pose(-15.0f);
    // The second pose leaves the knee at +15 degrees, while the frame holds -40, so an applied
    // bone rotation would show clearly.
    const Quaternion knee = m_Set->leftLowerLeg->get_localRotation();

    m_Editor->ApplyFrame(1, true);

    // The knee and chest are bones only; the parts take the frame.
    ExpectSameRotation(m_Set->leftLowerLeg->get_localRotation(), knee, "knee");
    ExpectSameRotation(m_Set->head->get_localRotation(), Quaternion::Euler(0.0f, 0.0f, 40.0f), "head");
    ExpectSameRotation(m_Set->root->get_localRotation(), Quaternion::Euler(0.0f, 40.0f, 0.0f), "root");
    ExpectSameRotation((*m_Set->spine)[0]->get_localRotation(), Quaternion::Euler(40.0f, 0.0f, 0.0f), "spine");
}

TEST_F(FrameEditorAPoseTest, TheYawTurnOfTheOrientationTurnsTheOtherPositionedParts)
{
    MakeAnimation(1);
    // The turn comes from comparing this reference yaw of 10 degrees with the orientation's
    // current yaw, set to 30 below. The orientation must be set before the apply, which overwrites
    // it.
    FrameAt(1).referenceRotation = Quaternion::Euler(0.0f, 10.0f, 0.0f);
    (*FrameAt(1).partPositions)[2] = Vector3(3.0f, 0.0f, 0.0f);
    (*FrameAt(1).partRotations)[1] = Quaternion::Euler(0.0f, 0.0f, 50.0f);
    m_Editor->rootOrientation->set_localRotation(Quaternion::Euler(0.0f, 30.0f, 0.0f));

    m_Editor->ApplyFrame(1, true);

    // 30 - 10 = 20 degrees back about the world up.
    EXPECT_NEAR(m_Anchor->get_rotation().get_eulerAngles().y, 340.0f, 1e-3f);
    // The turn changes the anchor's rotation only; its position is exactly the one stored in the
    // frame.
    ExpectNear(m_Anchor->get_position(), Vector3(3.0f, 0.0f, 0.0f), "anchor");
    // The left hand, positioned and rotated, takes its rotation after the
    // move.
    ExpectSameRotation(m_Set->leftHand->get_localRotation(), Quaternion::Euler(0.0f, 0.0f, 50.0f), "left hand");
}

TEST_F(FrameEditorAPoseTest, HidingTheHandlesFadesTheFreePartAndShowingBringsThemBack)
{
    m_Editor->SetHandlesVisible(false);
    for (const Ref<VeltoEngine::GameObject>& object :
         {(*m_Editor->handles)[0], (*m_Editor->handles)[1], m_Editor->handleRoot, m_Editor->rootHandle, m_Editor->freePart})
        EXPECT_FALSE(object->get_activeSelf()) << Utf8(object->get_name().Get());
    // The free part is faded as well as deactivated, and exactly one fade is asked for.
    EXPECT_EQ(s_Asked, std::vector<std::string>{"fade 0.100000"});

    m_Editor->SetHandlesVisible(true);
    for (const Ref<VeltoEngine::GameObject>& object :
         {(*m_Editor->handles)[0], (*m_Editor->handles)[1], m_Editor->handleRoot, m_Editor->rootHandle, m_Editor->freePart})
        EXPECT_TRUE(object->get_activeSelf()) << Utf8(object->get_name().Get());
    // Still the one entry from hiding: showing the handles asks for no fade.
    EXPECT_EQ(s_Asked.size(), 1u);
}

TEST_F(FrameEditorAPoseTest, TheNeighbourFramesShowAsGhostsExceptPastTheEnds)
{
    struct Case
    {
        int32_t current;
        bool enabled;
        const char* active;
        std::vector<std::string> asked;
    };
    // Slot 0 shows the frame before and slot 2 the frame after. Frame 1 has no ghost before it,
    // since the start pose at entry 0 does not count, and frame 3 is the last. With ghosts
    // disabled no label is set either.
    const Case cases[] = {
        {1, true, "0010", {"ghost Label2 2"}},
        {2, true, "1010", {"ghost Label0 1", "ghost Label2 3"}},
        {3, true, "1000", {"ghost Label0 2"}},
        {2, false, "0000", {}},
    };
    MakeGhosts();
    MakeAnimation(3);
    // Every bone gets a position unique to its frame and index, so a ghost wearing the wrong frame
    // or mixing up bones would be noticed.
    for (int32_t frame = 1; frame <= 3; ++frame)
        for (int32_t i = 0; i < 22; ++i)
        {
            (*FrameAt(frame).bonePositions)[i] = Vector3(static_cast<float>(frame), static_cast<float>(i), 0.0f);
            (*FrameAt(frame).boneRotations)[i] = Quaternion::Euler(0.0f, 10.0f * static_cast<float>(frame), 0.0f);
        }
    for (const Case& c : cases)
    {
        s_Asked.clear();
        (*m_Editor->ghosts)[3]->figure->SetActive(true);
        // The fourth ghost was just switched on, so each expected string ending in 0 also proves
        // that showing the neighbours hides leftover ghosts.
        m_Editor->currentFrame = c.current;
        m_Editor->ghostsEnabled = c.enabled;
        m_Editor->ShowNeighbourGhosts();
        EXPECT_EQ(ActiveGhosts(), c.active) << c.current;
        EXPECT_EQ(s_Asked, c.asked) << c.current;
    }
    // The ghost of the frame after frame 1 wears that frame's bones.
    m_Editor->ghostsEnabled = true;
    m_Editor->currentFrame = 1;
    m_Editor->ShowNeighbourGhosts();
    Ref<TransformArray> ghostBones = (*m_Editor->ghosts)[2]->bones;
    for (int32_t i = 0; i < 22; ++i)
    {
        // Frame 2 follows frame 1, so x is 2 and the yaw is 10 * 2 = 20 degrees.
        ExpectNear((*ghostBones)[i]->get_position(), Vector3(2.0f, static_cast<float>(i), 0.0f), "ghost bone " + std::to_string(i));
        ExpectSameRotation((*ghostBones)[i]->get_rotation(), Quaternion::Euler(0.0f, 20.0f, 0.0f), "ghost bone " + std::to_string(i));
    }
}

TEST_F(FrameEditorAPoseTest, SlotsPastTheThirdPlaceTheFourthGhost)
{
    MakeGhosts();
    MakeAnimation(2);
    // Any slot other than 0, 1 and 2 falls to the fourth ghost, including a negative one.
    for (int32_t slot : {3, 7, -1})
    {
        (*m_Editor->ghosts)[3]->figure->SetActive(false);
        m_Editor->PlaceGhost(2, slot);
        EXPECT_EQ(ActiveGhosts(), "0001") << slot;
    }
    // This uses slot 1 and leaves the fourth ghost showing, so both digits are set.
    m_Editor->ShowGhostOfFrame(1);
    EXPECT_EQ(ActiveGhosts(), "0101");
}

TEST_F(FrameEditorAPoseTest, TheLateUpdateRedrawsTheGhostsAfterAStepAndRefreshesTheTimelinesOfANewFrame)
{
    MakeGhosts();
    // One frame passes before the step, so the entries checked at the end come from the step and
    // the update after it.
    Frame();
    Pose(25.0f);
    m_Editor->GoToNextFrame();
    ASSERT_EQ(m_Editor->frameCount, 2);
    // The step only marks the ghosts as out of date; they are redrawn in the next frame's update.
    ASSERT_TRUE(m_Editor->ghostsDirty);
    Frame();
    EXPECT_FALSE(m_Editor->ghostsDirty);
    EXPECT_EQ(ActiveGhosts(), "1000");
    // The order matters to this comparison: the ghosts are redrawn before the timelines hear of
    // the appended frame. Frame 2 is the last, so only the ghost of frame 1 appears.
    EXPECT_EQ(s_Asked, (std::vector<std::string>{"ghost Label0 1", "append 2"}));
    // Frame 1 was captured as it was left; the new frame keeps the pose.
    ExpectSameRotation(FrameAt(1).referenceRotation, Quaternion::Euler(0.0f, 25.0f, 0.0f), "frame 1");
    ExpectSameRotation(m_Set->root->get_localRotation(), Quaternion::Euler(0.0f, 25.0f, 0.0f), "figure");
}

TEST_F(FrameEditorAPoseTest, SteppingBackAppliesTheFrameLeftEarlierAndKeepsTheNewOne)
{
    Pose(25.0f);
    m_Editor->GoToNextFrame();
    Pose(-35.0f);
    // Stepping back first stores the pose being left into frame 2 and then applies frame 1. In the
    // reverse order the -35 degree pose would be lost.
    m_Editor->GoToPreviousFrame();

    ASSERT_EQ(m_Editor->currentFrame, 1);
    ExpectSameRotation(m_Set->root->get_localRotation(), Quaternion::Euler(0.0f, 25.0f, 0.0f), "figure");
    ExpectSameRotation(FrameAt(2).referenceRotation, Quaternion::Euler(0.0f, -35.0f, 0.0f), "frame 2");
    ExpectSameRotation(m_Set->head->get_localRotation(), Quaternion::Euler(0.0f, 0.0f, 25.0f), "head");
}

class FreePartFadeTest : public framestest::ComponentTest
{
};

TEST_F(FreePartFadeTest, TheDefaultFadeTintsTheFreePartsOwnCopyOfItsFirstMaterial)
{
    ::Material& skin = MakeMaterial("Skin");
    ::Material& trim = MakeMaterial("Trim");
    // Colours are read and set through the scripting wrapper, while the renderer deals in native
    // materials.
    auto shellOf = [](::Material* material) { return managed::Cast<VeltoEngine::Material>(GetOrCreateScriptingWrapper(material).Get()); };
    shellOf(&skin)->set_color(VeltoEngine::Color(0.25f, 0.5f, 0.75f, 1.0f));
    GameObject& part = MakeGameObject("FreeHandle");
    ::MeshRenderer& renderer = AddMeshRenderer(part, {&skin, &trim});
    GameObject& other = MakeGameObject("Other");
    // A second renderer shares the same skin, the situation in which tinting the shared material
    // would spread.
    AddMeshRenderer(other, {&skin});

    // A plain services object, so the default fade runs here and not the recording override.
    Frames::FrameNavigationServices defaults;
    defaults.FadeFreePart(Shell(part).Get(), 0.1f);
    // Nothing to fade: no renderer, no part.
    defaults.FadeFreePart(Shell(MakeGameObject("Bare")).Get(), 0.1f);
    defaults.FadeFreePart(nullptr, 0.1f);

    // The renderer hands out instance IDs, so the material has to be looked up, and the lookup can
    // give null.
    auto* own = static_cast<::Material*>(InstanceIDToObjectIfLoaded(renderer.GetMaterial(0)));
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &skin);
    EXPECT_EQ(std::string(own->GetName()), "Skin (Instance)");
    // Only the first material slot is replaced by a copy; the second still refers to the shared
    // trim.
    EXPECT_EQ(renderer.GetMaterial(1), trim.GetInstanceID());
    const VeltoEngine::Color faded = shellOf(own)->get_color();
    // Only alpha changes. Exact comparison works because the colour channels pass through
    // unaltered and alpha is the same 0.1f that was handed in.
    EXPECT_EQ((std::vector<float>{faded.r, faded.g, faded.b, faded.a}), (std::vector<float>{0.25f, 0.5f, 0.75f, 0.1f}));
    // The shared material keeps its colour for every other renderer.
    EXPECT_EQ(shellOf(&skin)->get_color().a, 1.0f);
}
} // namespace
