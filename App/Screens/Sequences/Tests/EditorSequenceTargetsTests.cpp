/*
 * Drives script-level editor calls against real FrameEditorA and FrameEditorB objects and checks
 * the state they leave behind. The fixture builds a FrameEditorB with the panels several tests
 * share, and a test adds whatever else its operation touches. Tests of the editor answer install
 * m_EditorTargets for their own scope, so lookup, adapter and editor are exercised as one chain.
 * The outcome is read from active flags, openPanelCount, modalOpen and the mode switch record. The
 * last test goes through the editor service and checks which sequence begins.
 */
#include <string>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/ModeSwitchRecord.h"
#include "App/Screens/Sequences/ScriptedSequence1.h"
#include "App/Screens/Sequences/ScriptedSequence2.h"
#include "App/Screens/Sequences/Tests/SequenceTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/UI/Button.h"
#include "ScriptingApi/UI/Text.h"

// The frame editors' answer to the sequences: each call a script makes on
// the second editor reaches the editor's own operation (seen in the panels,
// counts and flags it changes), through the answer the screens' registration
// installs.
namespace
{
using managed::Ref;

class EditorSequenceTargetsTest : public sequencetest::SequenceTest
{
protected:
    void SetUp() override
    {
        // The base builds the scene first, including the pointer and cover objects that the later
        // tests use; the editor's own panels are added on top.
        SequenceTest::SetUp();
        m_Editor = managed::New<Frames::FrameEditorB>();
        m_Editor->modalOverlay = Panel("ModalOverlay", false);
        m_Editor->blocker = Panel("Blocker", false);
        m_Editor->sidePanel = Panel("SidePanel", false);
        ::GameObject& numberPanel = MakeRectObject("NumberPanel", false);
        ::GameObject& label = MakeRectObject("NumberLabel", false);
        AddScript(label, managed::ClassOf<VeltoEngine::UI::Text>::Get());
        // The label has to be a child of the number panel, because the number is read back from
        // the Text on the panel's first child.
        label.QueryComponent<Transform>()->SetParent(numberPanel.QueryComponent<Transform>());
        m_Editor->numberPanel = Shell(numberPanel);
        // Starts hidden, so that finding it active after OpenNumberPanel proves the call opened
        // it.
        m_Editor->numberPanel->SetActive(false);
    }
    void TearDown() override
    {
        // Lets go of the editor, and with it the panels it references, before the base takes the
        // scene down.
        m_Editor = nullptr;
        SequenceTest::TearDown();
    }

    // Sets the active state explicitly, so a later check of the flag compares against a known
    // start.
    Ref<VeltoEngine::GameObject> Panel(const char* name, bool active)
    {
        Ref<VeltoEngine::GameObject> panel = Shell(MakeRectObject(name, false));
        panel->SetActive(active);
        return panel;
    }
    // What a script's editor step reaches: the editor answer the screens
    // install, over the editor the member holds.
    Screens::ISequenceEditor& Reached()
    {
        // Looks the editor up afresh on each use, which points the shared adapter at this test's
        // editor right before the call.
        return Screens::GetSequenceTargets().Editor(m_Editor.Get());
    }

    // Has no effect until a test installs it through ScopedSequenceTargets, which restores the
    // previous answer when the test body ends.
    Screens::EditorSequenceTargets m_EditorTargets;
    Ref<Frames::FrameEditorB> m_Editor;
};

TEST_F(EditorSequenceTargetsTest, TheNumberPanelOpensWithTheNumberAndClosesAsTheButtonObject)
{
    Screens::ScopedSequenceTargets targets(m_EditorTargets);
    Reached().OpenNumberPanel(1);
    EXPECT_TRUE(m_Editor->numberPanel->get_activeSelf());
    EXPECT_TRUE(m_Editor->modalOverlay->get_activeSelf());
    EXPECT_EQ(m_Editor->openPanelCount, 1);
    // Follows the panel's transform to child 0 and its Text, the label attached in SetUp. The
    // assertion below stops the test before an empty label is dereferenced.
    Ref<VeltoEngine::Transform> panel = managed::Cast<VeltoEngine::Transform>(m_Editor->numberPanel->get_transform().Get());
    Ref<VeltoEngine::UI::Text> label = panel->GetChild(0)->get_gameObject()->GetComponent<VeltoEngine::UI::Text>();
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->get_text()->EqualsUTF8("1"));

    // Sequence 1's state 92 hands the editor's own number panel over.
    Screens::ISequenceEditor& editor = Reached();
    // NumberPanel returns the editor's own object, so the close acts on the very panel opened
    // above and takes the count from 1 back to 0.
    editor.OnButtonObject(editor.NumberPanel());
    EXPECT_FALSE(m_Editor->numberPanel->get_activeSelf());
    EXPECT_FALSE(m_Editor->modalOverlay->get_activeSelf());
    EXPECT_EQ(m_Editor->openPanelCount, 0);
}

TEST_F(EditorSequenceTargetsTest, AButtonObjectIsClosedByTheEditorLoweringTheCount)
{
    Screens::ScopedSequenceTargets targets(m_EditorTargets);
    Ref<VeltoEngine::GameObject> button = Panel("ResetPanel", true);
    // Starts at 2 so that lowering by one can be told from a reset: the count must end at 1, while
    // modalOpen is cleared even though one panel still counts as open.
    m_Editor->openPanelCount = 2;
    m_Editor->modalOpen = true;
    Reached().OnButtonObject(button.Get());
    EXPECT_FALSE(button->get_activeSelf());
    EXPECT_EQ(m_Editor->openPanelCount, 1);
    EXPECT_FALSE(m_Editor->modalOpen);
}

// The confirm is the holder's panel button's; a holder without one fails
// the step (a null holder alike).
TEST_F(EditorSequenceTargetsTest, AConfirmOnAHolderWithoutAPanelButtonFails)
{
    Screens::ScopedSequenceTargets targets(m_EditorTargets);
    Ref<VeltoEngine::GameObject> bare = Panel("BareHolder", true);
    // The bare object fails because GetComponent finds nothing, the null holder because the lookup
    // is skipped. Both reach the same raise in ConfirmOn.
    EXPECT_THROW(Reached().Confirm(bare.Get(), 0), managed::ManagedException);
    EXPECT_THROW(Reached().Confirm(nullptr, 1), managed::ManagedException);
}

TEST_F(EditorSequenceTargetsTest, TogglePanelOpensAndClosesTheFirstPopup)
{
    Screens::ScopedSequenceTargets targets(m_EditorTargets);
    // The first popup is slot 0, so an array of one element is enough for this toggle.
    m_Editor->popupPanels = managed::NewArray<Ref<VeltoEngine::GameObject>>(1);
    (*m_Editor->popupPanels)[0] = Panel("PopupA", false);
    Reached().TogglePanel();
    EXPECT_TRUE((*m_Editor->popupPanels)[0]->get_activeSelf());
    EXPECT_TRUE(m_Editor->modalOverlay->get_activeSelf());
    EXPECT_TRUE(m_Editor->modalOpen);
    EXPECT_EQ(m_Editor->openPanelCount, 1);
    // Clears the flag the first toggle set, so the second starts with modalOpen false and the
    // popup still active. The count then goes from 1 to 0.
    m_Editor->modalOpen = false;
    Reached().TogglePanel();
    EXPECT_FALSE((*m_Editor->popupPanels)[0]->get_activeSelf());
    EXPECT_EQ(m_Editor->openPanelCount, 0);
}

TEST_F(EditorSequenceTargetsTest, ToggleAnimationPanelOpensTheToolAnimatorsPanel)
{
    Screens::ScopedSequenceTargets targets(m_EditorTargets);
    ::GameObject& animated = MakeRectObject("ToolAnimator", false);
    // The object needs a Button because opening the panel also makes that button non-interactable,
    // which the last check reads.
    AddScript(animated, managed::ClassOf<VeltoEngine::UI::Button>::Get());
    m_Editor->toolAnimatorObject = Shell(animated);
    Ref<VeltoEngine::GameObject> toggle = Panel("ToolToggle", false);
    // The editor holds the toggle by its transform, while the active flag is checked on the object
    // behind it.
    m_Editor->toolToggle = toggle->get_transform();
    Reached().ToggleAnimationPanel();
    EXPECT_TRUE(m_Editor->modalOpen);
    EXPECT_TRUE(toggle->get_activeSelf());
    EXPECT_TRUE(m_Editor->modalOverlay->get_activeSelf());
    EXPECT_EQ(m_Editor->openPanelCount, 1);
    EXPECT_FALSE(m_Editor->toolAnimatorObject->GetComponent<VeltoEngine::UI::Button>()->get_interactable());
}

TEST_F(EditorSequenceTargetsTest, TheHandOverIsEachEditorsPendingModeLoad)
{
    Screens::ScopedSequenceTargets targets(m_EditorTargets);
    const Ref<Frames::FrameEditorA> first = managed::New<Frames::FrameEditorA>();
    // Each editor gets its own record, so a call that reached the wrong editor would leave the
    // expected record pending.
    const Ref<Frames::ModeSwitchRecord> records[] = {managed::New<Frames::ModeSwitchRecord>(), managed::New<Frames::ModeSwitchRecord>()};
    m_Editor->modeSwitchRecord = records[0];
    first->modeSwitchRecord = records[1];
    // Same order as the records: index 0 is the FrameEditorB and index 1 the FrameEditorA, and a
    // failure prints that index.
    VeltoEngine::MonoBehaviour* const editors[] = {m_Editor.Get(), first.Get()};
    for (int e = 0; e < 2; ++e)
    {
        records[e]->pending = true;
        // Target mode 0 names no scene: the record changes and nothing loads.
        Screens::GetSequenceTargets().Editor(editors[e]).LoadPendingModeScene();
        EXPECT_FALSE(records[e]->pending) << e;
        EXPECT_TRUE(records[e]->openFrame) << e;
    }
}

TEST_F(EditorSequenceTargetsTest, TheScriptsLastCallReachesTheEditorTheMemberHolds)
{
    Screens::ScopedSequenceTargets targets(m_EditorTargets);
    Ref<Screens::ScriptedSequence1> sequence = AddComponent<Screens::ScriptedSequence1>(*m_Pointer);
    // The sequence finds its editor through this field, so here the call starts from the member
    // and not from the fixture's own lookup.
    sequence->frameEditor = m_Editor;
    m_Editor->modeSwitchRecord = managed::New<Frames::ModeSwitchRecord>();
    m_Editor->modeSwitchRecord->pending = true;
    // The member's editor step for the end of the script.
    sequence->Editor().LoadPendingModeScene();
    EXPECT_FALSE(m_Editor->modeSwitchRecord->pending);
    sequence = nullptr;
}
// The second editor's start-up after a mode switch begins the app mode's
// sequence on its host through the starter the screens install.
TEST_F(EditorSequenceTargetsTest, TheEditorsStartUpBeginsTheAppModesSequenceOnItsHost)
{
    Screens::GuidedSequenceStarter starter;
    Frames::ScopedEditorService<Frames::EditorGuidedSequences> install(starter);
    Ref<Screens::ScriptedSequence2> sequence = AddComponent<Screens::ScriptedSequence2>(*m_Pointer);
    sequence->ApplyDefaults();
    sequence->cover = Shell(*m_Cover);
    // A non-zero start makes the reset visible: x must go from 5 to 0 once the sequence begins.
    sequence->pointerPosition = VeltoEngine::Vector2(5.0f, 5.0f);
    // Deactivated so that the pointer turning active shows a sequence has begun. Mode 6 is tried
    // first and must leave it inactive; mode 2 then activates it.
    m_Pointer->Deactivate();
    const Ref<VeltoEngine::GameObject> host = Shell(*m_Pointer);
    // Modes 6 and 7 have no sequence.
    Frames::GetEditorService<Frames::EditorGuidedSequences>().Begin(host.Get(), 6);
    EXPECT_FALSE(m_Pointer->IsActive());
    Frames::GetEditorService<Frames::EditorGuidedSequences>().Begin(host.Get(), 2);
    EXPECT_TRUE(m_Pointer->IsActive());
    EXPECT_EQ(sequence->pointerPosition.x, 0.0f);
    EXPECT_TRUE(m_Cover->IsActive());
    // A host without the mode's member stops the start-up with the
    // null-reference failure.
    EXPECT_ANY_THROW(Frames::GetEditorService<Frames::EditorGuidedSequences>().Begin(host.Get(), 3));
    // No host at all fails the same way, since mode 1 does name a sequence to look for.
    EXPECT_ANY_THROW(Frames::GetEditorService<Frames::EditorGuidedSequences>().Begin(nullptr, 1));
    // Ends the script that Begin left running, so none of its steps run on after the checks.
    sequence->StopAllCoroutines();
    sequence = nullptr;
}
} // namespace
