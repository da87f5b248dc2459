#include "App/Manipulation/Controllers/ManipulationServices.h"

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameEditorLink.h"
#include "App/Manipulation/Controllers/PartDragController.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/SelectionHud.h"
#include "Host/ManagedRuntime/Cast.h"

namespace Manipulation
{
namespace
{
// The editor component on the object; a missing object or editor is the
// managed null-reference failure.
template <class Editor> Editor& EditorOn(VeltoEngine::GameObject* editorObject)
{
    managed::Ref<VeltoEngine::GameObject> object(editorObject);
    return RequirePresent(RequirePresent(object).GetComponent<Editor>());
}

// The controller's OnFrameChanged as a handler of the editor's own type.
template <class Editor> managed::Ref<typename Editor::FrameChangedHandler> HandlerFor(PartDragController* controller)
{
    return Editor::FrameChangedHandler::Create(controller, &PartDragController::OnFrameChanged);
}

// The first frame editor, as it is built: its current-frame-edited flag is
// captureOnLeave, its part-moved flag updatedSinceStep, its undo-in-progress
// flag isBusy and its playback flag isPlaying.
class FirstFrameEditor final : public FrameEditorServices
{
public:
    void add_FrameChanged(PartDragController* controller) override { Frames::FrameEditorA::add_FrameChanged(Handler(controller).Get()); }
    void remove_FrameChanged(PartDragController* controller) override
    {
        Frames::FrameEditorA::remove_FrameChanged(Handler(controller).Get());
    }
    void SetFeedbackAlpha(VeltoEngine::GameObject* editorObject, char16_t code, float alpha) override
    {
        Editor(editorObject).SetFeedbackAlpha(code, alpha);
    }
    void SetCurrentFrameEdited(VeltoEngine::GameObject* editorObject) override { Editor(editorObject).captureOnLeave = true; }
    void SetPartMoved(VeltoEngine::GameObject* editorObject) override { Editor(editorObject).updatedSinceStep = true; }
    bool IsUndoInProgress(VeltoEngine::GameObject* editorObject) override { return Editor(editorObject).isBusy; }
    void ClearUndoInProgress(VeltoEngine::GameObject* editorObject) override { Editor(editorObject).isBusy = false; }
    bool IsPlaybackBusy(VeltoEngine::GameObject* editorObject) override { return Editor(editorObject).isPlaying; }

private:
    static managed::Ref<Frames::FrameEditorA::FrameChangedHandler> Handler(PartDragController* controller)
    {
        return HandlerFor<Frames::FrameEditorA>(controller);
    }
    static Frames::FrameEditorA& Editor(VeltoEngine::GameObject* editorObject) { return EditorOn<Frames::FrameEditorA>(editorObject); }
};

// The second frame editor, as it is built: its current-frame-edited flag is
// poseDirty (the leave rule stores the frame while it is set), its
// part-moved flag updatedSinceStep, its undo-in-progress flag busy (set with
// the undo request, cleared by the action). It has no playback-busy flag of
// its own, so that answer is false. The feedback graphics are coloured by
// the editor's panel commands, which are not written yet: until then the
// feedback call changes nothing.
class SecondFrameEditor final : public FrameEditorServices
{
public:
    void add_FrameChanged(PartDragController* controller) override { Frames::FrameEditorB::add_FrameChanged(Handler(controller).Get()); }
    void remove_FrameChanged(PartDragController* controller) override
    {
        Frames::FrameEditorB::remove_FrameChanged(Handler(controller).Get());
    }
    void SetFeedbackAlpha(VeltoEngine::GameObject* editorObject, char16_t code, float alpha) override
    {
        Editor(editorObject).SetFeedbackAlpha(code, alpha);
    }
    void SetCurrentFrameEdited(VeltoEngine::GameObject* editorObject) override { Editor(editorObject).poseDirty = true; }
    void SetPartMoved(VeltoEngine::GameObject* editorObject) override { Editor(editorObject).updatedSinceStep = true; }
    bool IsUndoInProgress(VeltoEngine::GameObject* editorObject) override { return Editor(editorObject).busy; }
    void ClearUndoInProgress(VeltoEngine::GameObject* editorObject) override { Editor(editorObject).busy = false; }
    bool IsPlaybackBusy(VeltoEngine::GameObject*) override { return false; }

private:
    static managed::Ref<Frames::FrameEditorB::FrameChangedHandler> Handler(PartDragController* controller)
    {
        return HandlerFor<Frames::FrameEditorB>(controller);
    }
    static Frames::FrameEditorB& Editor(VeltoEngine::GameObject* editorObject) { return EditorOn<Frames::FrameEditorB>(editorObject); }
};

// The frame link on the controller's own game object; a missing controller
// or link is the managed null-reference failure.
class ControllerFrameLink final : public FrameEditorLinkServices
{
public:
    void NotifyPartEdited(VeltoEngine::Component* controller) override { Link(controller).NotifyPartEdited(); }
    void NotifyPartEditing(VeltoEngine::Component* controller) override { Link(controller).NotifyPartEditing(); }

private:
    static Frames::FrameEditorLink& Link(VeltoEngine::Component* controller)
    {
        managed::Ref<VeltoEngine::Component> component(controller);
        return RequirePresent(RequirePresent(component).GetComponent<Frames::FrameEditorLink>());
    }
};

class SceneSelectionHud final : public SelectionHudServices
{
public:
    managed::Ref<VeltoEngine::Behaviour> FindSelectionHud(VeltoEngine::GameObject* displayObject) override
    {
        managed::Ref<VeltoEngine::GameObject> object(displayObject);
        return RequirePresent(object).GetComponent<SelectionHud>();
    }
    void ShowSelection(VeltoEngine::Behaviour* selectionHud, bool moving, int32_t partId) override
    {
        managed::Ref<SelectionHud> hud = managed::Cast<SelectionHud>(selectionHud);
        RequirePresent(hud).ShowSelection(moving, partId);
    }
};

template <class Service, class Default> struct ServiceSlot
{
    Service& Get() { return installed != nullptr ? *installed : fallback; }
    Default fallback;
    Service* installed = nullptr;
};

ServiceSlot<FrameEditorServices, FirstFrameEditor> s_FirstFrameEditor;
ServiceSlot<FrameEditorServices, SecondFrameEditor> s_SecondFrameEditor;
} // namespace

FrameEditorServices& GetFrameEditor(FrameEditorId editor)
{
    return editor == FrameEditorId::A ? s_FirstFrameEditor.Get() : s_SecondFrameEditor.Get();
}

FrameEditorLinkServices& SeamDefault(const FrameEditorLinkServices*)
{
    static ControllerFrameLink link;
    return link;
}

SelectionHudServices& SeamDefault(const SelectionHudServices*)
{
    static SceneSelectionHud hud;
    return hud;
}

void InstallFrameEditor(FrameEditorId editor, FrameEditorServices* services)
{
    if (editor == FrameEditorId::A)
        s_FirstFrameEditor.installed = services;
    else
        s_SecondFrameEditor.installed = services;
}
} // namespace Manipulation
