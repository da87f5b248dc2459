/*
 * Drives a FrameEditorB through its messages, panels, sketch mode, toggles and touch handlers, and
 * reads the outcome from its fields, its scene objects and the calls the service doubles recorded.
 * Timed effects are coroutines on a virtual clock, so they show up once Frame or RunFor has
 * advanced it far enough. The blocker, openPanelCount and modalOpen are shared by many commands:
 * opening raises them, closing has to give them back, and a command may refuse to run while they
 * are up. Tests that loop over cases reuse one editor, so each pass sets the state it depends on
 * again. Some tests put a FrameEditorA or an EditorPanelButton beside that editor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FramesTexts.h"
#include "App/Frames/Tests/FrameEditorTestSupport.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/UI/Graphic.h"
#include "ScriptingApi/UI/Selectable.h"
#include "ScriptingApi/UI/Toggle.h"

namespace
{
using framestest::Doubles;
using framestest::FrameEditorSceneTest;
using framestest::Text;
using framestest::Utf8;
using managed::Ref;
using VeltoEngine::Color;
using VeltoEngine::GameObject;

class FrameEditorBPanelsTest : public FrameEditorSceneTest
{
protected:
    // Runs frames until the virtual clock has moved on by `seconds`.
    void RunFor(float seconds)
    {
        const float end = VeltoEngine::Time::get_time() + seconds;
        // The small tolerance keeps float rounding of the summed frame times from costing one more
        // frame when the clock lands just under the end. Each call measures from the clock as it
        // stands, so an overshoot in one call is carried into the next.
        while (VeltoEngine::Time::get_time() < end - 1e-4f)
            Frame();
    }
    // The holder must carry a Graphic, because the component is used without a check.
    Color ColourOf(const Ref<GameObject>& holder) { return holder->GetComponent<VeltoEngine::UI::Graphic>()->get_color(); }
    bool Interactable(const char* child)
    {
        // The child is looked up by name under the editor's selectables root and used at once, so
        // the name must exist there and the object must have a Selectable.
        const Ref<VeltoEngine::Transform> found = framestest::TransformOf(editor->selectablesRoot)->Find(Text(child).Get());
        return found->get_gameObject()->GetComponent<VeltoEngine::UI::Selectable>()->get_interactable();
    }
};

// Both graphics start each case as opaque black. A graphic the code names must turn white with the
// given alpha, and the other must still be black at alpha 1. With code R, for example, the T
// graphic stays (0, 0, 0, 1) while the R graphic becomes (1, 1, 1, 0.15).
TEST_F(FrameEditorBPanelsTest, FeedbackAlphaColoursTheGraphicsTheCodeNames)
{
    struct Case
    {
        char16_t code;
        bool t, r;
    };
    for (const Case& c : {Case{u'B', true, true}, Case{u'T', true, false}, Case{u'R', false, true}, Case{u'X', false, false}})
    {
        // The codes are ASCII letters, so narrowing to char loses nothing and the trace prints the
        // letter instead of a number.
        SCOPED_TRACE(static_cast<char>(c.code));
        editor->feedbackGraphicT->GetComponent<VeltoEngine::UI::Graphic>()->set_color(Color(0.0f, 0.0f, 0.0f, 1.0f));
        editor->feedbackGraphicR->GetComponent<VeltoEngine::UI::Graphic>()->set_color(Color(0.0f, 0.0f, 0.0f, 1.0f));
        editor->SetFeedbackAlpha(c.code, 0.15f);
        const Color t = ColourOf(editor->feedbackGraphicT);
        const Color r = ColourOf(editor->feedbackGraphicR);
        // Exact comparison works here because the same literal 0.15f is passed in and compared,
        // with no arithmetic between. The two pairs of checks together also catch a colour that
        // was changed halfway, since that is neither the white nor the black state.
        EXPECT_EQ(t.r == 1.0f && t.g == 1.0f && t.b == 1.0f && t.a == 0.15f, c.t);
        EXPECT_EQ(r.r == 1.0f && r.g == 1.0f && r.b == 1.0f && r.a == 0.15f, c.r);
        EXPECT_EQ(t.r == 0.0f && t.a == 1.0f, !c.t);
        EXPECT_EQ(r.r == 0.0f && r.a == 1.0f, !c.r);
    }
}

// Messages go out at 0, 0.5 and 1.0 s. A hide counted from the first would fall at 1.0 s, but one
// counted from the last falls at about 2.0 s, so the label must still show at 1.9 s and be gone at
// 2.1 s.
TEST_F(FrameEditorBPanelsTest, MessagesKeepTheLabelUntilASecondAfterTheLast)
{
    for (int m = 0; m < 3; ++m)
    {
        editor->ShowMessage(Text(("message " + std::to_string(m)).c_str()).Get());
        // There is no wait after the third message, so the 0.9 s below is measured from that
        // message.
        if (m < 2)
            RunFor(0.5f);
    }
    EXPECT_EQ(TextOf(editor->messageLabel), "message 2");
    RunFor(0.9f);
    EXPECT_TRUE(editor->messageLabel->get_activeSelf());
    RunFor(0.2f);
    EXPECT_FALSE(editor->messageLabel->get_activeSelf());
    EXPECT_FALSE(editor->messageTimerArmed);

    // While the running hide re-arms its timer, a message starts no other.
    editor->messageTimerArmed = true;
    // The flag was raised by hand with no hide behind it, so ShowMessage takes the path for an
    // armed timer. Nothing then shows the label, which the earlier hide left inactive.
    editor->ShowMessage(Text("late").Get());
    Frames(3);
    EXPECT_FALSE(editor->messageLabel->get_activeSelf());
}

// The first request is made at 0 s and the second at 0.3 s, while the first is still waiting. At
// 0.6 s the first refresh has run, read the count 1 and shown the blocker.
TEST_F(FrameEditorBPanelsTest, BlockerRefreshesWithinTheirTimeStartOneCoroutine)
{
    editor->openPanelCount = 1;
    editor->RequestBlockerRefresh();
    EXPECT_TRUE(editor->blockerRefreshRunning);
    RunFor(0.3f);
    editor->RequestBlockerRefresh();
    RunFor(0.3f);
    EXPECT_TRUE(editor->blocker->get_activeSelf());
    EXPECT_FALSE(editor->blockerRefreshRunning);
    // A second coroutine would refresh once more 0.55 s after its request.
    editor->openPanelCount = 0;
    // This takes the clock from 0.6 s to about 1.1 s, past 0.3 + 0.55 = 0.85 s. A second refresh
    // would by then have read the count 0 and hidden the blocker.
    RunFor(0.5f);
    EXPECT_TRUE(editor->blocker->get_activeSelf());
}

TEST_F(FrameEditorBPanelsTest, TheLimitWarningShowsFor1Point4SecondsAndIsNotRestarted)
{
    // Three frames with the third current: with the limit also at 3, a step forward would need a
    // fourth frame and so raises the warning.
    MakeDistinctFrames(3, 3);
    editor->maxFrames = 3;
    editor->StepForward();
    EXPECT_TRUE(editor->limitWarning->get_activeSelf());
    RunFor(1.0f);
    // This step comes 1.0 s into the warning. Had it restarted the time, the warning would last
    // until 2.4 s, but it must be gone at 1.45 s. The further second checks that nothing brings it
    // back.
    editor->StepForward();
    RunFor(0.45f);
    EXPECT_FALSE(editor->limitWarning->get_activeSelf());
    RunFor(1.0f);
    EXPECT_FALSE(editor->limitWarning->get_activeSelf());
}

// The label jumps to one and a half times its size at once, holds that size at 0.55 s and is back
// to normal at 0.6 s. The scale pulses in both cases, while the text changes just when the
// timelines show: frame 4 then gives +4, otherwise the old text stays.
TEST_F(FrameEditorBPanelsTest, TheLabelPulseGrowsTheLabelAndWritesOnlyWhileTheTimelinesShow)
{
    const Ref<VeltoEngine::Transform> label = framestest::TransformOf(editor->frameLabel);
    for (bool shown : {false, true})
    {
        SCOPED_TRACE(shown);
        editor->frameLabelText->set_text(Text("before").Get());
        editor->currentFrame = 4;
        editor->timelinesShown = shown;
        editor->StartLabelPulse();
        EXPECT_TRUE(framestest::NearVector(label->get_localScale(), VeltoEngine::Vector3(1.5f, 1.5f, 1.0f)));
        EXPECT_EQ(TextOf(editor->frameLabel), shown ? "+4" : "before");
        RunFor(0.55f);
        EXPECT_TRUE(framestest::NearVector(label->get_localScale(), VeltoEngine::Vector3(1.5f, 1.5f, 1.0f)));
        RunFor(0.05f);
        EXPECT_TRUE(framestest::NearVector(label->get_localScale(), VeltoEngine::Vector3(1.0f, 1.0f, 1.0f)));
        // In the second pass the flag went in as true, so the pulse itself has to clear it by the
        // time it ends.
        EXPECT_FALSE(editor->timelinesShown);
    }
}

// The same call with the same button enters and leaves the mode. Each thing checked after entering
// is checked again after leaving, so a new effect of the mode needs its counterpart in both
// halves.
TEST_F(FrameEditorBPanelsTest, SketchModeLocksTheSceneAndLeavingRestoresIt)
{
    const Ref<GameObject> button = MakeObject("SketchToggle");
    editor->ToggleSketchMode(button.Get());
    EXPECT_TRUE(editor->sketchMode);
    EXPECT_FALSE(services.undoEnabled);
    EXPECT_TRUE(services.sketchEnabled);
    EXPECT_TRUE(services.drawing);
    EXPECT_TRUE(editor->sketchModeObject->get_activeSelf());
    // The whole recorded list is compared, so entering must switch the part colliders exactly
    // once.
    EXPECT_EQ(services.Only("part colliders"), std::vector<std::string>{"part colliders false"});
    EXPECT_TRUE(Interactable("SketchButton"));
    EXPECT_FALSE(Interactable("SketchLightButton"));
    EXPECT_FALSE(Interactable("UndoButton"));
    // The mode counts as one open panel, which goes with the blocker being up. Leaving must give
    // back exactly that one, or the count would stay above 0 with no panel open.
    EXPECT_EQ(CountOpen(), 1);
    EXPECT_TRUE(editor->blocker->get_activeSelf());
    EXPECT_TRUE(editor->cameraLocked);
    EXPECT_FALSE(services.rigEnabled);
    EXPECT_TRUE(record->sketchActive);
    EXPECT_EQ(TextOf(editor->messageLabel), "SketchOn");

    // Undo requests do nothing meanwhile.
    editor->RequestUndo();
    // A busy flag that is still down is taken as the sign that the request started nothing.
    EXPECT_FALSE(editor->busy);

    editor->ToggleSketchMode(button.Get());
    EXPECT_FALSE(editor->sketchMode);
    EXPECT_TRUE(services.undoEnabled);
    EXPECT_FALSE(services.sketchEnabled);
    EXPECT_FALSE(services.drawing);
    EXPECT_FALSE(editor->sketchModeObject->get_activeSelf());
    // The list still holds the entry made on entering the mode, so the effect of leaving is read
    // from its last element.
    EXPECT_EQ(services.Only("part colliders").back(), "part colliders true");
    EXPECT_TRUE(Interactable("SketchLightButton"));
    EXPECT_TRUE(Interactable("UndoButton"));
    EXPECT_EQ(CountOpen(), 0);
    EXPECT_FALSE(editor->blocker->get_activeSelf());
    EXPECT_FALSE(editor->cameraLocked);
    EXPECT_TRUE(services.rigEnabled);
    EXPECT_FALSE(record->sketchActive);
    EXPECT_EQ(TextOf(editor->messageLabel), "SketchOff");
}

// The light mode shares sketchMode, the locked undo button and the open-panel count with the full
// one. It differs in three checked points: it sets drawingActive instead of drawing, keeps both
// sketch buttons usable and leaves the record's sketchActive down.
TEST_F(FrameEditorBPanelsTest, TheLightSketchModeKeepsTwoButtonsAndTheRecord)
{
    const Ref<GameObject> button = MakeObject("SketchToggle");
    editor->ToggleSketchModeLight(button.Get());
    EXPECT_TRUE(editor->sketchMode);
    EXPECT_TRUE(services.drawingActive);
    EXPECT_FALSE(services.drawing);
    EXPECT_TRUE(Interactable("SketchButton"));
    EXPECT_TRUE(Interactable("SketchLightButton"));
    EXPECT_FALSE(Interactable("UndoButton"));
    EXPECT_FALSE(record->sketchActive);
    editor->ToggleSketchModeLight(button.Get());
    EXPECT_FALSE(editor->sketchMode);
    EXPECT_FALSE(services.drawingActive);
    EXPECT_EQ(CountOpen(), 0);
}

// The mended fault: every command's guard closes an open popup, and a close
// with nothing counted must leave the count at 0 and the blocker hidden.
TEST_F(FrameEditorBPanelsTest, TheOpenPanelCountNeverGoesBelowZero)
{
    // The popup flag is raised by hand while the count stays at 0, so a close that simply
    // subtracted 1 would take the count to -1.
    editor->popupOpen = true;
    const Ref<GameObject> button = MakeObject("Button");
    editor->RestoreCameraView();
    editor->ToggleOnionSkin(button.Get());
    editor->SelectHandleSetR();
    editor->ClosePopup();
    EXPECT_EQ(CountOpen(), 0);
    EXPECT_FALSE(editor->blocker->get_activeSelf());
    // With the popup flag down, the closing paths of the side panel and of a single panel object
    // are tried from a count of 0 as well.
    editor->popupOpen = false;
    editor->CloseSidePanel();
    editor->ClosePanelObject(editor->sidePanel.Get());
    EXPECT_EQ(CountOpen(), 0);
    EXPECT_FALSE(editor->blocker->get_activeSelf());
}

TEST_F(FrameEditorBPanelsTest, PanelsRaiseAndLowerTheCountWithTheBlocker)
{
    // A single touch is held for the whole test; TogglePanelOnTouch does its work when it finds
    // one.
    Doubles().touches = {{0, 10.0f, 10.0f}};
    const Ref<GameObject> panel = MakeObject("Panel");
    panel->SetActive(false);
    editor->TogglePanelOnTouch(panel.Get());
    EXPECT_TRUE(panel->get_activeSelf());
    EXPECT_EQ(CountOpen(), 1);
    EXPECT_TRUE(editor->blocker->get_activeSelf());
    // The first toggle marked the touch as taken. A second call during the same touch must change
    // nothing, or a held finger would flip the panel on every call.
    editor->TogglePanelOnTouch(panel.Get());
    EXPECT_TRUE(panel->get_activeSelf()) << "one touch, one toggle";
    // Clearing the mark by hand lets the unchanged touch count as a new one, so the next call
    // closes the panel.
    editor->touchTaken = false;
    editor->TogglePanelOnTouch(panel.Get());
    EXPECT_FALSE(panel->get_activeSelf());
    EXPECT_EQ(CountOpen(), 0);
    EXPECT_FALSE(editor->blocker->get_activeSelf());

    editor->ToggleSidePanel();
    EXPECT_TRUE(editor->sidePanel->get_activeSelf());
    EXPECT_TRUE(editor->modalOpen);
    EXPECT_EQ(CountOpen(), 1);
    editor->CloseSidePanel();
    EXPECT_FALSE(editor->sidePanel->get_activeSelf());
    EXPECT_FALSE(editor->modalOpen);
    EXPECT_EQ(CountOpen(), 0);

    const Ref<GameObject> modal = MakeObject("ModalPanel");
    modal->SetActive(false);
    editor->ToggleModalPanel(modal.Get());
    EXPECT_TRUE(modal->get_activeSelf());
    EXPECT_TRUE(editor->modalOverlay->get_activeSelf());
    EXPECT_EQ(services.Only("blink"), std::vector<std::string>{"blink Help"});
    EXPECT_EQ(services.Only("highlight"), std::vector<std::string>{"highlight Help"});
    // ClosePanelObject is the way back from ToggleModalPanel: it hides the panel, clears modalOpen
    // and lowers the count to 0.
    editor->ClosePanelObject(modal.Get());
    EXPECT_FALSE(modal->get_activeSelf());
    EXPECT_FALSE(editor->modalOpen);
    EXPECT_EQ(CountOpen(), 0);
}

TEST_F(FrameEditorBPanelsTest, CommandsStopPlaybackFirstAndWaitForModalPanels)
{
    const Ref<GameObject> button = MakeObject("Button");
    editor->playing = true;
    editor->RestoreCameraView();
    editor->ToggleOnionSkin(button.Get());
    // Each of the two commands asks for the stop itself, which gives two records. The flag is then
    // cleared by hand so that the modal case below is tested alone.
    EXPECT_EQ(seams.Only("stop playback").size(), 2u);
    editor->playing = false;
    editor->modalOpen = true;
    editor->RestoreCameraView();
    // The recorded calls add up over the test, so an empty list also proves that the first
    // RestoreCameraView, made during playback, went no further than the stop.
    EXPECT_TRUE(services.Only("stored view").empty());
    editor->modalOpen = false;
    editor->RestoreCameraView();
    EXPECT_EQ(services.Only("stored view").size(), 1u);
    EXPECT_EQ(TextOf(editor->messageLabel), "ViewRestored");
}

TEST_F(FrameEditorBPanelsTest, HandleSetsSwitchTheirGraphicsAndColliders)
{
    editor->SelectHandleSetR();
    EXPECT_FALSE(editor->handlesTActive);
    EXPECT_TRUE(editor->handlesRActive);
    EXPECT_FALSE(editor->feedbackGraphicT->get_activeSelf());
    EXPECT_TRUE(editor->feedbackGraphicR->get_activeSelf());
    EXPECT_TRUE(editor->alternateGraphicR->get_activeSelf());
    // The list is compared whole and in order: each of the three colliders is reported once, and
    // with the R set chosen just the box on Hip is switched on.
    EXPECT_EQ(services.Only("collider"),
              (std::vector<std::string>{"collider Hip box true", "collider ArmBox box false", "collider Leg other false"}));
    // The two buttons' animators must disagree, with B on and A off, so that one handle set at a
    // time looks selected.
    EXPECT_TRUE(Frames::GetEditorService<Frames::EditorAnimatorParameters>().GetBool(editor->animatedButtonB.Get(), Text("On").Get()));
    EXPECT_FALSE(Frames::GetEditorService<Frames::EditorAnimatorParameters>().GetBool(editor->animatedButtonA.Get(), Text("On").Get()));
}

TEST_F(FrameEditorBPanelsTest, TogglesReadBackWhatTheyWrote)
{
    const Ref<GameObject> onion = MakeObject("Onion");
    framestest::TransformOf(MakeLabel("Caption"))->SetParent(framestest::TransformOf(onion).Get(), false);
    // The field starts as true on purpose. The first press takes its state from the button, which
    // starts off, and so writes true again; a toggle that merely negated the field would give
    // false here.
    editor->ghostsEnabled = true;
    editor->ToggleOnionSkin(onion.Get());
    EXPECT_TRUE(editor->ghostsEnabled) << "the button starts off";
    EXPECT_EQ(TextOf(editor->messageLabel), "OnionOn");
    editor->ToggleOnionSkin(onion.Get());
    EXPECT_FALSE(editor->ghostsEnabled);
    EXPECT_EQ(TextOf(editor->messageLabel), "OnionOff");
    EXPECT_TRUE(editor->ghostsDirty);

    const Ref<GameObject> music = MakeObject("Music");
    editor->ToggleMusic(music.Get());
    editor->ToggleMusic(music.Get());
    // Music follows the same pattern: the first press writes volume 0 and the second writes 1,
    // both recorded in that order.
    EXPECT_EQ(services.Only("volume"), (std::vector<std::string>{"volume 0", "volume 1"}));

    const Ref<GameObject> menu = MakeObject("MenuButton");
    editor->ToggleMenuButton(menu.Get());
    EXPECT_TRUE(editor->menuPanelObject->get_activeSelf());
    editor->ToggleMenuButton(menu.Get());
    EXPECT_FALSE(editor->menuPanelObject->get_activeSelf());
    EXPECT_EQ(TextOf(editor->messageLabel), "MenuClosed");
}

TEST_F(FrameEditorBPanelsTest, SmallCallbacksReachTheirCollaborators)
{
    editor->RestoreFollowerPart();
    editor->HideHelpOverlay();
    editor->OpenWebsiteLink();
    editor->OpenUrlNative(Text("https://example.invalid/").Get());
    EXPECT_EQ(services.Only("restore"), std::vector<std::string>{"restore Follower"});
    EXPECT_EQ(services.Only("hide"), std::vector<std::string>{"hide Help"});
    EXPECT_EQ(services.Only("url"), (std::vector<std::string>{"url https://velto3d.example/", "url https://example.invalid/"}));
    // OpenWebsiteLink goes through the service and through the engine, while OpenUrlNative goes
    // through the service alone. That is why the service list has two entries and the engine list
    // one.
    EXPECT_EQ(Doubles().openedUrls, std::vector<std::string>{"https://velto3d.example/"}) << "the engine opens the link too";
    editor->PointerPressed();
    EXPECT_TRUE(editor->pressFlag);
    // Releasing has to clear the press flag as well as raise its own, so the two flags are not
    // left up together.
    editor->PointerReleased();
    EXPECT_FALSE(editor->pressFlag);
    EXPECT_TRUE(editor->releaseFlag);
    editor->SetToggleValue(true);
    EXPECT_TRUE(editor->toggleValue);
}
} // namespace

namespace
{
// Busy is raised before the start, as a load would do, and must hold until the coroutine has
// applied the pose. The x value 7 cannot be mistaken for a value from MakeDistinctFrames, which
// marks frame 2 with 2.
TEST_F(FrameEditorBPanelsTest, TheLoadedPoseIsAppliedAndStoredAfterATenthOfASecond)
{
    MakeDistinctFrames(3, 2);
    editor->busy = true;
    (*editor->frames->GetItem(2)->partPositions)[0].x = 7.0f;
    editor->StartApplyLoadedPose();
    EXPECT_TRUE(editor->busy);
    RunFor(0.12f);
    EXPECT_FALSE(editor->busy);
    EXPECT_NEAR(framestest::TransformOf((*editor->positionParts)[0])->get_position().x, 7.0f, 1e-4f);
    // The edit above touched just the position array. The frame's text line picks up the 7 when
    // the frame is stored again from the figure.
    EXPECT_NE(framestest::Utf8Line(editor, 2).find("7.00000"), std::string::npos) << "stored after applying";
}

TEST_F(FrameEditorBPanelsTest, TheFirstEditorsPauseHoldsItsFlagAndItsBlockerFollowsTheCount)
{
    Ref<Frames::FrameEditorA> first = AddTo<Frames::FrameEditorA>(MakeObject("First"));
    // The component is disabled, yet its coroutines still run, as the flags that change below
    // show.
    first->set_enabled(false);
    first->blocker = MakeObject("FirstBlocker");
    first->StartCoroutineByName(Text(Frames::FramesTexts::kShortPauseRoutineA).Get());
    // Starting the coroutine runs it up to its first wait, so the flag is up before any frame has
    // passed. The checks around it place its end between 0.35 and 0.45 s.
    EXPECT_TRUE(first->pauseHold);
    RunFor(0.35f);
    EXPECT_TRUE(first->pauseHold);
    RunFor(0.1f);
    EXPECT_FALSE(first->pauseHold);

    first->openPanelCount = 0;
    first->StartCoroutineByName(Text(Frames::FramesTexts::kBlockerRefreshRoutineA).Get());
    EXPECT_TRUE(first->blockerRefreshRunning);
    RunFor(0.6f);
    EXPECT_FALSE(first->blockerRefreshRunning);
    EXPECT_FALSE(first->blocker->get_activeSelf());
}
} // namespace

namespace
{
TEST_F(FrameEditorBPanelsTest, TheCoroutinesStartedByNameAreFound)
{
    // A first frame lets out the scene's once-a-process warnings (the
    // figure's incomplete bone set) before the capture, so the log below
    // does not depend on whether an earlier test ran a frame.
    Frame();
    // A coroutine name that is not found would show up as a log record, so any record in this span
    // fails the test.
    framestest::LogCapture log;
    editor->StartCoroutineByName(Text(Frames::FrameEditorBTexts::kStaticPauseRoutine).Get());
    editor->StartLimitWarning();
    editor->ShowMessage(Text("shown").Get());
    Frame();
    // Reporting each record as its own failure puts its message into the test output.
    for (const framestest::LoggedRecord& record : log.records)
        ADD_FAILURE() << record.message;
    EXPECT_TRUE(editor->limitWarning->get_activeSelf());
    EXPECT_TRUE(editor->messageLabel->get_activeSelf());
}
} // namespace

namespace
{
// A panel with its confirm button, a toggle and its own selected value 7.
struct ConfirmPanel
{
    Ref<GameObject> panel;
    Ref<Frames::EditorPanelButton> button;
    Ref<VeltoEngine::UI::Toggle> toggle;
};
} // namespace

// Extends the panel fixture with a confirm panel. Confirm hides the panel and overwrites the
// recorded choice, so the confirm test builds a fresh one for each case.
class EditorPanelButtonTest : public FrameEditorBPanelsTest
{
protected:
    ConfirmPanel MakeConfirmPanel()
    {
        ConfirmPanel made;
        made.panel = MakeObject("ConfirmPanel");
        made.button = AddTo<Frames::EditorPanelButton>(made.panel);
        made.toggle = AddTo<VeltoEngine::UI::Toggle>(MakeObject("PanelToggle", framestest::TransformOf(made.panel).Get()));
        made.button->panel = made.panel;
        made.button->panelToggle = made.toggle;
        // The value 7 differs from every choice the tests pass, so a recorded 7 can be traced to
        // selectedValue.
        made.button->selectedValue = 7;
        editor->textTable->SetItem(Text(Frames::FrameEditorBTexts::kPanelConfirmedKey), Text("confirmed"));
        return made;
    }
};

// The choice recorded, the count lowered (not below 0), the panel hidden,
// the blocker following the count and the editor's message; nothing while
// the blocker is up.
TEST_F(EditorPanelButtonTest, ConfirmRecordsTheChoiceLowersTheCountAndHidesThePanelUnlessTheBlockerIsUp)
{
    struct Case
    {
        int32_t choice;
        bool toggleOn;
        int32_t openBefore;
        int32_t recorded;
        int32_t openAfter;
    };
    // The toggle matters for choice 0 alone: switched on it records selectedValue 7, switched off
    // it records 0. Choice 1 with the toggle on still records 1. In that case the count starts at
    // 0 and must stay there.
    for (const Case& c : {Case{0, true, 2, 7, 1}, Case{0, false, 1, 0, 0}, Case{1, true, 0, 1, 0}, Case{3, false, 1, 3, 0}})
    {
        SCOPED_TRACE(std::to_string(c.choice) + (c.toggleOn ? " on" : " off"));
        const ConfirmPanel made = MakeConfirmPanel();
        made.toggle->set_isOn(c.toggleOn);
        editor->openPanelCount = c.openBefore;
        // The first case ends with one panel still open and so with the blocker up. Without
        // lowering it here, the next Confirm would do nothing.
        editor->blocker->SetActive(false);
        editor->messageLabel->SetActive(false);
        made.button->Confirm(c.choice);
        EXPECT_EQ(made.button->choice, c.recorded);
        EXPECT_EQ(CountOpen(), c.openAfter);
        EXPECT_FALSE(made.panel->get_activeSelf());
        EXPECT_EQ(editor->blocker->get_activeSelf(), c.openAfter != 0);
        EXPECT_EQ(TextOf(editor->messageLabel), "confirmed");
    }

    const ConfirmPanel blocked = MakeConfirmPanel();
    // No choice used here is -1, so finding it afterwards shows that the blocked Confirm did not
    // write.
    blocked.button->choice = -1;
    editor->openPanelCount = 1;
    editor->blocker->SetActive(true);
    blocked.button->Confirm(2);
    EXPECT_EQ(blocked.button->choice, -1);
    EXPECT_EQ(CountOpen(), 1);
    EXPECT_TRUE(blocked.panel->get_activeSelf());
}

// The number panel closes on one touch with the blocker down; the strip
// forwards to its panel button under the same conditions, skipped while a
// tour is pending; without its panel button the strip's touch fails.
TEST_F(EditorPanelButtonTest, TheStripAndNumberPanelTouchesNeedOneTouchAndTheBlockerDownExceptTheStripInATour)
{
    const ConfirmPanel strip = MakeConfirmPanel();
    editor->stripPanelButton = strip.button;
    editor->numberPanel = MakeLabel("NumberPanel");
    struct Case
    {
        int touches;
        bool blockerUp;
        bool tour;
        bool stripConfirms;
        bool panelCloses;
    };
    // In the tour case without a touch the strip still confirms, but the number panel stays open
    // because it needs its one touch even then.
    for (const Case& c : {Case{1, false, false, true, true}, Case{0, false, false, false, false}, Case{2, false, false, false, false},
                          Case{1, true, false, false, false}, Case{0, false, true, true, false},
                          // Forwarded in a tour, the confirm itself waits for the blocker.
                          Case{2, true, true, false, false}})
    {
        SCOPED_TRACE(std::to_string(c.touches) + (c.blockerUp ? " blocked" : "") + (c.tour ? " tour" : ""));
        Doubles().touches.clear();
        for (int t = 0; t < c.touches; ++t)
            Doubles().touches.push_back({t, 10.0f, 10.0f});
        record->pending = c.tour;
        // An earlier case may have hidden either panel, so both are shown again before the
        // touches.
        strip.panel->SetActive(true);
        editor->numberPanel->SetActive(true);
        editor->openPanelCount = c.blockerUp ? 2 : 0;
        editor->blocker->SetActive(c.blockerUp);
        editor->OnTouchStrip();
        EXPECT_EQ(!strip.panel->get_activeSelf(), c.stripConfirms);
        // A confirm through the strip lets the blocker follow the count, so it is set again for
        // the number panel to meet the same conditions.
        editor->blocker->SetActive(c.blockerUp);
        editor->OnTouchPanel();
        EXPECT_EQ(!editor->numberPanel->get_activeSelf(), c.panelCloses);
    }
    // The last case left two touches and the blocker up. Pending skips those conditions, so the
    // call gets as far as the missing panel button.
    record->pending = true;
    editor->stripPanelButton = nullptr;
    EXPECT_THROW(editor->OnTouchStrip(), managed::ManagedException);
}

// The frame-count message with the count on the frame label, and the frame
// number the count - 1.
TEST_F(FrameEditorBPanelsTest, TheFrameCountMessageAndTheFrameNumberWriteTheFrameLabel)
{
    // Four frames with the second current: the 4 and the 3 expected below can come from the count
    // but not from the current frame 2.
    MakeDistinctFrames(4, 2);
    editor->textTable->SetItem(Text(Frames::FrameEditorBTexts::kFrameCountKey), Text("frames"));
    // The flag is lowered first so that finding it up again shows the timelines were redrawn.
    editor->pendingImport = false;
    editor->ShowFrameCountMessage();
    EXPECT_EQ(TextOf(editor->messageLabel), "frames");
    EXPECT_EQ(TextOf(editor->frameLabel), "4");
    EXPECT_TRUE(editor->pendingImport) << "the timelines were redrawn";
    editor->ShowFrameNumber();
    EXPECT_EQ(TextOf(editor->frameLabel), "3");
}
