/*
 * Keeps the current frame's edited flag in step with part moves and their undoing. Start looks the
 * editor object up once; both notifications then reach the flag through it, choosing the editor
 * type by the active scene on each call. The shared state is a stack of earlier flag values:
 * NotifyPartEdited pushes one and NotifyPartEditing pops one, so an undo takes back the newest
 * move. A small button component that opens a web address stands beside it.
 */
#include "App/Frames/FrameEditorLink.h"

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameEditorSeams.h"
#include "App/Frames/FramesKit.h"
#include "App/Frames/FramesTexts.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"

namespace Frames
{
using managed::Ref;
using managed::String;

namespace
{
// Does not return, so callers may dereference the editor right after their null check.
[[noreturn]] void RaiseNoEditor()
{
    managed::RaiseNullReferenceException("The frame editor object carries no frame editor of this scene.");
}
} // namespace

void FrameEditorLink::Describe(managed::ClassBuilder<FrameEditorLink>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "FrameEditorLink", kAppAssembly).Flags(kTypeSealed);
    d.Field("editedHistory", &FrameEditorLink::editedHistory, kFieldPrivate);
    d.Field("editorHost", &FrameEditorLink::editorHost, kFieldPrivate);
    d.Method<&FrameEditorLink::Start>("Start", kMethodPrivate);
    d.Method<&FrameEditorLink::NotifyPartEdited>("NotifyPartEdited");
    d.Method<&FrameEditorLink::NotifyPartEditing>("NotifyPartEditing");
}
MANAGED_CLASS_DEFINE(FrameEditorLink)

FrameEditorLink::FrameEditorLink() : editedHistory(managed::New<EditedHistory>()) {}

void FrameEditorLink::Start()
{
    // A lookup that finds nothing is not reported here; the flag accessors raise when they are
    // first used.
    editorHost = VeltoEngine::GameObject::FindWithTag(String::Create(FramesTexts::kFrameEditorTag).Get());
}

bool FrameEditorLink::IsCurrentFrameEdited()
{
    if (!editorHost)
        managed::RaiseNullReferenceException("The frame editor link found no frame editor object.");
    if (FrameEditorA::IsActiveSceneFirstEditors())
    {
        const Ref<FrameEditorA> editor = editorHost->GetComponent<FrameEditorA>();
        if (!editor)
            RaiseNoEditor();
        return editor->IsCurrentFrameEdited();
    }
    const Ref<FrameEditorB> editor = editorHost->GetComponent<FrameEditorB>();
    if (!editor)
        RaiseNoEditor();
    return editor->IsCurrentFrameEdited();
}

void FrameEditorLink::SetCurrentFrameEdited(bool value)
{
    if (!editorHost)
        managed::RaiseNullReferenceException("The frame editor link found no frame editor object.");
    if (FrameEditorA::IsActiveSceneFirstEditors())
    {
        const Ref<FrameEditorA> editor = editorHost->GetComponent<FrameEditorA>();
        if (!editor)
            RaiseNoEditor();
        editor->SetCurrentFrameEdited(value);
        return;
    }
    const Ref<FrameEditorB> editor = editorHost->GetComponent<FrameEditorB>();
    if (!editor)
        RaiseNoEditor();
    editor->SetCurrentFrameEdited(value);
}

void FrameEditorLink::NotifyPartEdited()
{
    // The old value is read before the mark is set, because it is what an undo restores. Two moves
    // on an unedited frame push false, then true; undoing them writes true, then false.
    const bool wasEdited = IsCurrentFrameEdited();
    if (!wasEdited)
        SetCurrentFrameEdited(true);
    // Pushed even when the frame was already marked, so there is one entry per move, and pushed
    // last, so an exception from the editor adds no entry.
    editedHistory->Push(wasEdited);
}

void FrameEditorLink::NotifyPartEditing()
{
    if (editedHistory->GetCount() == 0)
        return;
    SetCurrentFrameEdited(editedHistory->Pop());
}

void WebLinkButton::Describe(managed::ClassBuilder<WebLinkButton>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "WebLinkButton", kAppAssembly).Flags(kTypeSealed);
    d.Method<&WebLinkButton::OnGUI>("OnGUI", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(WebLinkButton)

void WebLinkButton::OnGUI()
{
    const Ref<String> caption = String::Create(FrameEditorTexts::kWebLinkCaption);
    // The address string is built only in the pass that reports the click.
    if (GetImmediateButtons().Button(VeltoEngine::Rect(20.0f, 20.0f, 200.0f, 60.0f), caption.Get()))
        VeltoEngine::Application::OpenURL(String::Create(FrameEditorTexts::kWebLinkAddress).Get());
}
} // namespace Frames
