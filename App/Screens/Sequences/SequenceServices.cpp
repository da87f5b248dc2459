/*
 * Turns the editor component a guided sequence holds into a set of calls on that editor, and
 * starts the sequence belonging to an app mode. EditorSequenceTargets::Editor tests the
 * component's type, stores it in the matching file-level adapter and returns that adapter, which
 * forwards each script call. Requests without an answer here get shared do-nothing objects, so a
 * caller always receives a usable reference. Each adapter holds one editor pointer, overwritten by
 * the next lookup of that type. Starting runs separately: GuidedSequenceStarter picks a component
 * type by mode and calls its Begin.
 */
#include "App/Screens/Sequences/SequenceServices.h"

#include "App/Frames/EditorPanelButton.h"
#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Screens/Sequences/ScriptedSequence1.h"
#include "App/Screens/Sequences/ScriptedSequence2.h"
#include "App/Screens/Sequences/ScriptedSequence3.h"
#include "App/Screens/Sequences/ScriptedSequence4.h"
#include "App/Screens/Sequences/ScriptedSequence5.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Cast.h"

namespace Screens
{
namespace
{
// The defaults hold no state, so one instance of each serves all callers. They are handed out by
// reference and therefore need static lifetime.
ISequenceCameraRig s_NoRig;
ISequenceDragSlot s_NoSlot;
ISequenceSelection s_NoSelection;
ISequenceEditor s_NoEditor;

// A panel button's confirm on its holder, on either editor's scene.
void ConfirmOn(VeltoEngine::GameObject* holder, int32_t choice)
{
    // A null holder and a holder without the component both end as an empty button, so one check
    // covers the two cases.
    managed::Ref<Frames::EditorPanelButton> button = holder != nullptr ? holder->GetComponent<Frames::EditorPanelButton>() : nullptr;
    if (!button)
        managed::RaiseNullReferenceException("The confirm button's holder has no panel button.");
    button->Confirm(choice);
}

// Forwards to FrameEditorB. The methods use m_Editor unchecked, so an instance is only usable
// after EditorSequenceTargets::Editor has set it.
class SecondEditorCalls final : public ISequenceEditor
{
public:
    void BeginPlayback() override { m_Editor->BeginPlayback(); }
    void ShowFrameCountMessage() override { m_Editor->ShowFrameCountMessage(); }
    void ShowFrameNumber() override { m_Editor->ShowFrameNumber(); }
    void OnTouchStrip() override { m_Editor->OnTouchStrip(); }
    void OnTouchPanel() override { m_Editor->OnTouchPanel(); }
    void Confirm(VeltoEngine::GameObject* holder, int32_t choice) override { ConfirmOn(holder, choice); }
    void GoToNextFrame() override { m_Editor->GoToNextFrame(); }
    void GoToPreviousFrame() override { m_Editor->GoToPreviousFrame(); }
    void TogglePlayback() override { m_Editor->TogglePlayback(); }
    void ResetCurrentPose(bool confirmed) override { m_Editor->ResetCurrentPose(confirmed); }
    // The first popup panel.
    void TogglePanel() override { m_Editor->TogglePopupA(); }
    // A panel's button object (or the number panel) is closed by name.
    void OnButtonObject(VeltoEngine::GameObject* button) override { m_Editor->ClosePanelObject(button); }
    VeltoEngine::GameObject* NumberPanel() override { return m_Editor->numberPanel.Get(); }
    void ToggleSidePanel() override { m_Editor->ToggleSidePanel(); }
    void OpenNumberPanel(int32_t number) override { m_Editor->OpenNumberPanel(number); }
    void CloseSidePanel() override { m_Editor->CloseSidePanel(); }
    // The tool animator's panel.
    void ToggleAnimationPanel() override { m_Editor->ToggleToolAnimatorPanel(); }
    void LoadPendingModeScene() override { m_Editor->LoadPendingModeScene(); }
    void SetIkEnabled(bool enabled) override { m_Editor->ikComponent->set_enabled(enabled); }
    void UpdateIk() override { m_Editor->ikComponent->UpdateSolver(); }

    // Borrowed for the call that follows.
    Frames::FrameEditorB* m_Editor = nullptr;
};

// Overrides only what FrameEditorA answers; other calls inherit the empty defaults. A script's
// OpenNumberPanel therefore passes without effect on this editor, and so does its BeginPlayback,
// since the editor's BeginPlayback is reached through TogglePlayback.
class FirstEditorCalls final : public ISequenceEditor
{
public:
    void GoToNextFrame() override { m_Editor->GoToNextFrame(); }
    void GoToPreviousFrame() override { m_Editor->GoToPreviousFrame(); }
    // The first editor's play entry stops a running playback instead, so it
    // toggles.
    void TogglePlayback() override { m_Editor->BeginPlayback(); }
    void LoadPendingModeScene() override { m_Editor->LoadPendingModeScene(); }
    void Confirm(VeltoEngine::GameObject* holder, int32_t choice) override { ConfirmOn(holder, choice); }

    Frames::FrameEditorA* m_Editor = nullptr;
};

// One adapter exists per editor type, so a reference from an earlier lookup follows the latest
// editor of that type. Make the call before looking up another one.
SecondEditorCalls s_SecondEditor;
FirstEditorCalls s_FirstEditor;
EditorSequenceTargets s_EditorTargets;
GuidedSequenceStarter s_Starter;

template <class Member> void BeginOn(VeltoEngine::GameObject* host)
{
    managed::Ref<Member> member = host != nullptr ? host->GetComponent<Member>() : managed::Ref<Member>();
    if (!member)
        managed::RaiseNullReferenceException("The sequence host has no guided sequence of the app mode.");
    member->Begin();
}
} // namespace

// The enumerator's value is not the suffix: Part05 has the value 1 but names PartDragController05.
// The results are string literals, so callers never free them.
const char* SlotControllerName(SlotController controller)
{
    switch (controller)
    {
    case SlotController::Part01:
        return "PartDragController01";
    case SlotController::Part05:
        return "PartDragController05";
    case SlotController::Part06:
        return "PartDragController06";
    case SlotController::Part07:
        return "PartDragController07";
    case SlotController::Part08:
        return "PartDragController08";
    case SlotController::Part09:
        return "PartDragController09";
    case SlotController::Part10:
        return "PartDragController10";
    case SlotController::Part11:
        return "PartDragController11";
    }
    return "";
}

ISequenceCameraRig& SequenceTargets::CameraRig(VeltoEngine::MonoBehaviour*)
{
    return s_NoRig;
}

ISequenceDragSlot& SequenceTargets::DragSlot(VeltoEngine::GameObject*, SlotController)
{
    return s_NoSlot;
}

ISequenceSelection& SequenceTargets::Selection(VeltoEngine::GameObject*)
{
    return s_NoSelection;
}

ISequenceEditor& SequenceTargets::Editor(VeltoEngine::MonoBehaviour*)
{
    return s_NoEditor;
}

ISequenceEditor& EditorSequenceTargets::Editor(VeltoEngine::MonoBehaviour* editor)
{
    // A failed test yields an empty reference instead of an exception, which lets the lookup go on
    // to the other editor type and finally to the do-nothing editor.
    if (managed::Ref<Frames::FrameEditorB> second = managed::As<Frames::FrameEditorB>(editor))
    {
        // Only the raw pointer outlives this block, so the caller must keep the component alive
        // while it uses the adapter.
        s_SecondEditor.m_Editor = second.Get();
        return s_SecondEditor;
    }
    if (managed::Ref<Frames::FrameEditorA> first = managed::As<Frames::FrameEditorA>(editor))
    {
        s_FirstEditor.m_Editor = first.Get();
        return s_FirstEditor;
    }
    return s_NoEditor;
}

void InstallEditorSequenceTargets()
{
    // The seam holds one answer. Running this after a derived answer was installed would replace
    // it, and the rig, slots and selection would fall back to the defaults.
    Seam<SequenceTargets>::Install(&s_EditorTargets);
}
void GuidedSequenceStarter::Begin(VeltoEngine::GameObject* host, int32_t mode)
{
    switch (mode)
    {
    case 1:
        BeginOn<ScriptedSequence1>(host);
        break;
    case 2:
        BeginOn<ScriptedSequence2>(host);
        break;
    case 3:
        BeginOn<ScriptedSequence3>(host);
        break;
    case 4:
        BeginOn<ScriptedSequence4>(host);
        break;
    case 5:
        BeginOn<ScriptedSequence5>(host);
        break;
    // The host is not looked at here, so a null host passes quietly with mode 6 but raises with
    // mode 1.
    default:
        break;
    }
}

void InstallGuidedSequenceStarter()
{
    Frames::InstallEditorService<Frames::EditorGuidedSequences>(&s_Starter);
}
} // namespace Screens
