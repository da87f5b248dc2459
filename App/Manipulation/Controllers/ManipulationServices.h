#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/EngineClasses.h"

// What the drag controllers ask of parts of the app that answer elsewhere:
// the two frame editors, the frame link on each controller and the
// selection display. Each is a small interface; the editors' defaults are
// the scene's `FrameEditorA` and `FrameEditorB`, the frame link's the
// `FrameEditorLink` on the controller's object, the selection display's the
// scene's `SelectionHud`. A test installs its doubles.
namespace Manipulation
{
class PartDragController;

enum class FrameEditorId
{
    A,
    B,
};

// One frame editor, as the controllers use it. The flags and the feedback
// live on the editor component of editorObject (the object the caller found
// by the editor tag or was given); the frame-changed event is static.
class FrameEditorServices
{
public:
    virtual ~FrameEditorServices() = default;

    // The controller's OnFrameChanged on the editor's static frame-changed
    // event, as a handler of the editor's own type; removing finds the one
    // added for the same controller.
    virtual void add_FrameChanged(PartDragController* controller) = 0;
    virtual void remove_FrameChanged(PartDragController* controller) = 0;
    // 'B' both feedback graphics, 'T' the first, 'R' the second.
    virtual void SetFeedbackAlpha(VeltoEngine::GameObject* editorObject, char16_t code, float alpha) = 0;
    // The editor must save the current frame before it leaves it.
    virtual void SetCurrentFrameEdited(VeltoEngine::GameObject* editorObject) = 0;
    // A part moved since the frame was loaded.
    virtual void SetPartMoved(VeltoEngine::GameObject* editorObject) = 0;
    virtual bool IsUndoInProgress(VeltoEngine::GameObject* editorObject) = 0;
    // An undo action has finished.
    virtual void ClearUndoInProgress(VeltoEngine::GameObject* editorObject) = 0;
    // Playback, recording or export runs (editor A; editor B has no such
    // flag and answers false).
    virtual bool IsPlaybackBusy(VeltoEngine::GameObject* editorObject) = 0;
};

// The frame link component on a controller's own game object.
class FrameEditorLinkServices
{
public:
    virtual ~FrameEditorLinkServices() = default;

    // Marks the current frame snapshot as edited and remembers whether it
    // already was.
    virtual void NotifyPartEdited(VeltoEngine::Component* controller) = 0;
    // Puts back the mark the newest NotifyPartEdited found.
    virtual void NotifyPartEditing(VeltoEngine::Component* controller) = 0;
};

// The selection display (by default the scene's SelectionHud).
class SelectionHudServices
{
public:
    virtual ~SelectionHudServices() = default;

    // The display component on the object found by its name; null when there
    // is none.
    virtual managed::Ref<VeltoEngine::Behaviour> FindSelectionHud(VeltoEngine::GameObject* displayObject) = 0;
    // Shows the part whose transform has the instance id.
    virtual void ShowSelection(VeltoEngine::Behaviour* selectionHud, bool moving, int32_t partId) = 0;
};

// The installed answers, or the defaults. The caller keeps an installed
// object alive while it is installed.
VELTO_SEAM_DEFAULT(FrameEditorLinkServices, GetFrameEditorLink, "(tests)")
VELTO_SEAM_DEFAULT(SelectionHudServices, GetSelectionHud, "(tests)")

// One editor's answers, kept per editor (the two share a type): the
// installed ones, or the defaults; null puts the default back.
FrameEditorServices& GetFrameEditor(FrameEditorId editor);
void InstallFrameEditor(FrameEditorId editor, FrameEditorServices* services);

} // namespace Manipulation
