#pragma once

#include <cstdint>

#include "App/Frames/EditorSceneServices.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/EngineClasses.h"

// What the guided sequences drive in the layers above the screens: the
// scripted orbit camera rig, the part controllers' scripted twins and the
// selection display live in body-part manipulation, which builds on the
// screens; the frame editors' guided-demonstration calls are partly not
// built yet. Each is a small interface whose default does nothing; the
// sequences reach them only through SequenceTargets, which the owners'
// registrations answer (the part controllers' for the rig, the slots and the
// selection display, the screens' own for the frame editors). Get, install
// (null puts the default back) and a scoped override for tests, as every
// seam. Main thread only.
namespace Screens
{
// The four steps of the scripted orbit camera rig. Waits for nothing once the
// part controllers answer; the default moves nothing.
class ISequenceCameraRig
{
public:
    virtual ~ISequenceCameraRig() = default;
    virtual void ApplyPreset(int32_t) {}
    virtual void OrbitBy(float, float) {}
    virtual void PanBy(float, float) {}
    virtual void ZoomBy(float) {}
};

// A part controller's scripted twin: the point drags (BeginDragAt, DragTo)
// or the turns (BeginDrag, DragBy), and EndDrag of both.
class ISequenceDragSlot
{
public:
    virtual ~ISequenceDragSlot() = default;
    virtual void BeginDragAt(float, float) {}
    virtual void DragTo(float, float) {}
    virtual void BeginDrag() {}
    virtual void DragBy(float, float) {}
    virtual void EndDrag() {}
};

// The selection display's three calls the scripts make.
class ISequenceSelection
{
public:
    virtual ~ISequenceSelection() = default;
    virtual void EnableHandleSetA() {}
    virtual void EnableHandleSetB() {}
    virtual void ClearSelection() {}
};

// The frame editor's calls the scripts make, on either editor, with the
// panel button's confirm and the figure's IK component the editor holds.
// Where the editor names an operation otherwise, the answer calls it by its
// own name: TogglePanel is the first popup's toggle, OnButtonObject the
// panel close by object, ToggleAnimationPanel the tool animator panel's
// toggle. The default does nothing.
class ISequenceEditor
{
public:
    virtual ~ISequenceEditor() = default;
    virtual void GoToNextFrame() {}
    virtual void GoToPreviousFrame() {}
    virtual void TogglePlayback() {}
    virtual void BeginPlayback() {}
    virtual void TogglePanel() {}
    virtual void ResetCurrentPose(bool) {}
    virtual void OnButtonObject(VeltoEngine::GameObject*) {}
    // The object FrameEditorB::OpenNumberPanel shows (null without one).
    virtual VeltoEngine::GameObject* NumberPanel() { return nullptr; }
    virtual void ToggleSidePanel() {}
    virtual void OpenNumberPanel(int32_t) {}
    virtual void ShowFrameCountMessage() {}
    virtual void CloseSidePanel() {}
    virtual void ToggleAnimationPanel() {}
    virtual void OnTouchStrip() {}
    virtual void OnTouchPanel() {}
    virtual void ShowFrameNumber() {}
    virtual void LoadPendingModeScene() {}
    // EditorPanelButton::Confirm on the button's holder.
    virtual void Confirm(VeltoEngine::GameObject*, int32_t) {}
    // The figure's IK component: switched on or off, updated once.
    virtual void SetIkEnabled(bool) {}
    virtual void UpdateIk() {}
};

// The controller a drag slot names on its holder object.
enum class SlotController : int32_t
{
    Part01,
    Part05,
    Part06,
    Part07,
    Part08,
    Part09,
    Part10,
    Part11,
};
const char* SlotControllerName(SlotController controller);

// Finds what a scene reference stands for. The members check their
// references for null themselves (the null-reference failure ends the step);
// an answer raises it too when the holder lacks the component.
class SequenceTargets
{
public:
    virtual ~SequenceTargets() = default;
    virtual ISequenceCameraRig& CameraRig(VeltoEngine::MonoBehaviour* rig);
    virtual ISequenceDragSlot& DragSlot(VeltoEngine::GameObject* holder, SlotController controller);
    virtual ISequenceSelection& Selection(VeltoEngine::GameObject* holder);
    virtual ISequenceEditor& Editor(VeltoEngine::MonoBehaviour* editor);
};

VELTO_SEAM(SequenceTargets, GetSequenceTargets, "")

class ScopedSequenceTargets
{
public:
    explicit ScopedSequenceTargets(SequenceTargets& targets) : m_Previous(&GetSequenceTargets()) { Seam<SequenceTargets>::Install(&targets); }
    ~ScopedSequenceTargets() { Seam<SequenceTargets>::Install(m_Previous); }
    ScopedSequenceTargets(const ScopedSequenceTargets&) = delete;
    ScopedSequenceTargets& operator=(const ScopedSequenceTargets&) = delete;

private:
    SequenceTargets* m_Previous;
};

// The frame editors' answer: forwards to FrameEditorB or FrameEditorA what
// the editors have built and does nothing for the rest. The screens'
// registration installs it; the part controllers' registration installs a
// derived answer that adds the rig, the slots and the selection display.
class EditorSequenceTargets : public SequenceTargets
{
public:
    ISequenceEditor& Editor(VeltoEngine::MonoBehaviour* editor) override;
};
void InstallEditorSequenceTargets();

// The editors' start-up after a mode switch: Begin of ScriptedSequence1 to
// ScriptedSequence5 for app mode 1 to 5, on that component of the host; a
// host without it (or no host) raises the null-reference failure, another
// mode begins nothing. The screens' registration installs it.
class GuidedSequenceStarter final : public Frames::EditorGuidedSequences
{
public:
    void Begin(VeltoEngine::GameObject* host, int32_t mode) override;
};
void InstallGuidedSequenceStarter();
} // namespace Screens
