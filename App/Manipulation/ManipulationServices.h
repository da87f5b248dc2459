#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Vector.h"

// What the drag controllers and the figure rig need of parts of the app and
// engine that answer elsewhere: the two frame editors with the frame link on
// each controller and the undo history, the selection display, a renderer's
// materials and the curve of the figure rig. Each is a small interface whose
// default answers as if the scene held none of it (nothing subscribes,
// nothing is recorded, no flag is set or read as set); the owner installs
// the real answers when it lands, a test its double.
namespace Manipulation
{
namespace delegate_tags
{
struct FrameChangedHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

// The parameterless handler of a frame editor's frame-changed event.
using FrameChangedHandler = managed::DelegateOf<delegate_tags::FrameChangedHandlerTag, void()>;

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

    virtual void add_FrameChanged(FrameChangedHandler* handler) = 0;
    virtual void remove_FrameChanged(FrameChangedHandler* handler) = 0;
    // 'B' both feedback graphics, 'T' the first, 'R' the second.
    virtual void SetFeedbackAlpha(VeltoEngine::GameObject* editorObject, char16_t code, float alpha) = 0;
    // The editor must save the current frame before it leaves it.
    virtual void SetCurrentFrameEdited(VeltoEngine::GameObject* editorObject) = 0;
    // A part moved since the frame was loaded.
    virtual void SetPartMoved(VeltoEngine::GameObject* editorObject) = 0;
    virtual bool IsUndoInProgress(VeltoEngine::GameObject* editorObject) = 0;
    // An undo action has finished.
    virtual void ClearUndoInProgress(VeltoEngine::GameObject* editorObject) = 0;
    // Playback, recording or export runs (editor A).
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

// The undo history component on the view camera's game object.
class UndoHistoryServices
{
public:
    virtual ~UndoHistoryServices() = default;

    // One recorded edit: the history runs the action at most once, newest
    // first.
    virtual void Push(VeltoEngine::GameObject* historyObject, managed::Action<>* undoAction) = 0;
};

// The selection display.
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

using MaterialArray = managed::Array<managed::Ref<VeltoEngine::Material>>;

// The materials of the renderer on a game object.
class RendererMaterialServices
{
public:
    virtual ~RendererMaterialServices() = default;

    // A copy of the renderer's material array; null when the object draws
    // nothing.
    virtual managed::Ref<MaterialArray> GetMaterials(VeltoEngine::GameObject* rendererObject) = 0;
    virtual void SetMaterials(VeltoEngine::GameObject* rendererObject, MaterialArray* materials) = 0;
};

// The control-point curve component of the figure rig.
class ControlPointCurveServices
{
public:
    virtual ~ControlPointCurveServices() = default;

    // The curve component on the game object; null when there is none.
    virtual managed::Ref<VeltoEngine::Component> FindCurve(VeltoEngine::GameObject* owner) = 0;
    // Writes control point `index` (a world position) in place.
    virtual void SetControlPoint(VeltoEngine::Component* curve, int32_t index, VeltoEngine::Vector3 point) = 0;
    // The curve at t, through the curve's local-to-world transform.
    virtual VeltoEngine::Vector3 GetWorldPoint(VeltoEngine::Component* curve, float t) = 0;
};

// The installed answers, or the defaults.
FrameEditorServices& GetFrameEditor(FrameEditorId editor);
FrameEditorLinkServices& GetFrameEditorLink();
UndoHistoryServices& GetUndoHistory();
SelectionHudServices& GetSelectionHud();
RendererMaterialServices& GetRendererMaterials();
ControlPointCurveServices& GetControlPointCurve();

// Installs the owner's answers (or a test's double); null puts the default
// back. The caller keeps the object alive while it is installed.
void InstallFrameEditor(FrameEditorId editor, FrameEditorServices* services);
void InstallFrameEditorLink(FrameEditorLinkServices* services);
void InstallUndoHistory(UndoHistoryServices* services);
void InstallSelectionHud(SelectionHudServices* services);
void InstallRendererMaterials(RendererMaterialServices* services);
void InstallControlPointCurve(ControlPointCurveServices* services);

template <class R, class... A, class Builder> void delegate_tags::FrameChangedHandlerTag::Describe(Builder& d)
{
    d.Name("Manipulation", "FrameChangedHandler", "VeltoApp.dll");
}
} // namespace Manipulation
