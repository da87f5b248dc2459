#include "App/Frames/FrameEditorLink.h"

#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameEditorSeams.h"
#include "App/Frames/FramesKit.h"
#include "App/Frames/FramesTexts.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"

namespace Frames
{
using managed::Ref;
using managed::String;

namespace
{
bool IsFirstEditorScene(const String* scene)
{
    const Ref<String> sceneA = String::Create(FrameEditorTexts::kFirstEditorSceneA);
    const Ref<String> sceneB = String::Create(FrameEditorTexts::kFirstEditorSceneB);
    return String::Equals(scene, sceneA.Get()) || String::Equals(scene, sceneB.Get());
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
    editorHost = VeltoEngine::GameObject::FindWithTag(String::Create(FrameEditorTexts::kEditorTag).Get());
}

Ref<IFrameEditedFlag> FrameEditorLink::FindActiveEditor()
{
    if (!editorHost)
        managed::RaiseNullReferenceException("The frame editor link found no frame editor object.");
    const Ref<String> scene = VeltoEngine::Application::GetLoadedLevelName();
    Ref<VeltoEngine::Component> editor;
    if (IsFirstEditorScene(scene.Get()))
        editor = editorHost->GetComponentByTypeName(String::Create(FrameEditorTexts::kFirstEditorClass).Get());
    else
        editor = editorHost->GetComponent<FrameEditorB>();
    Ref<IFrameEditedFlag> flag(editor ? managed::InterfaceOf<IFrameEditedFlag>(editor.Get()) : nullptr);
    if (!flag)
        managed::RaiseNullReferenceException("The frame editor object carries no frame editor of this scene.");
    return flag;
}

void FrameEditorLink::NotifyPartEdited()
{
    const Ref<IFrameEditedFlag> editor = FindActiveEditor();
    const bool wasEdited = editor->IsCurrentFrameEdited();
    if (!wasEdited)
        editor->SetCurrentFrameEdited(true);
    editedHistory->Push(wasEdited);
}

void FrameEditorLink::NotifyPartEditing()
{
    if (editedHistory->GetCount() == 0)
        return;
    const Ref<IFrameEditedFlag> editor = FindActiveEditor();
    editor->SetCurrentFrameEdited(editedHistory->Pop());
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
    if (GetImmediateButtons().Button(VeltoEngine::Rect(20.0f, 20.0f, 200.0f, 60.0f), caption.Get()))
        VeltoEngine::Application::OpenURL(String::Create(FrameEditorTexts::kWebLinkAddress).Get());
}
} // namespace Frames
