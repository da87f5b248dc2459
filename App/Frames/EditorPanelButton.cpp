/*
 * Carries out the confirm press of an editor panel against whichever of the two frame editors the
 * active scene uses. One flag picks the editor and only that editor's reference is filled, so each
 * later step branches on the same flag before using it. The blocker test comes before the message,
 * the choice, the count and the panel, so a blocked press leaves them untouched.
 */
#include "App/Frames/EditorPanelButton.h"

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FramesKit.h"
#include "App/Frames/FramesTexts.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"

namespace Frames
{
using managed::Ref;
using managed::String;

void EditorPanelButton::Describe(managed::ClassBuilder<EditorPanelButton>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "EditorPanelButton", kAppAssembly).Flags(kTypeSealed);
    d.Field("panel", &EditorPanelButton::panel, kFieldPublic);
    d.Field("panelToggle", &EditorPanelButton::panelToggle, kFieldPublic);
    d.Field("selectedValue", &EditorPanelButton::selectedValue, kFieldPublic);
    d.Field("choice", &EditorPanelButton::choice, kFieldPublic);
    d.Field("editorHost", &EditorPanelButton::editorHost, kFieldPrivate);
    d.Method<&EditorPanelButton::Confirm>("Confirm").Params({"choice"});
}
MANAGED_CLASS_DEFINE(EditorPanelButton)

namespace
{
bool BlockerUp(const Ref<VeltoEngine::GameObject>& blocker)
{
    return blocker && blocker->get_activeSelf();
}

// Raises for a missing host as well as a missing component, so the caller can use the result
// unchecked.
template <class Editor> Ref<Editor> EditorOn(const Ref<VeltoEngine::GameObject>& host)
{
    Ref<Editor> editor = host ? host->GetComponent<Editor>() : Ref<Editor>();
    if (!editor)
        managed::RaiseNullReferenceException("The panel button found no frame editor.");
    return editor;
}
} // namespace

void EditorPanelButton::Confirm(int32_t value)
{
    // Looked up by tag on the first press and then kept; while the result is empty, the next press
    // looks again.
    if (!editorHost)
        editorHost = VeltoEngine::GameObject::FindWithTag(String::Create(FramesTexts::kFrameEditorTag).Get());
    const bool first = FrameEditorA::IsActiveSceneFirstEditors();
    const Ref<FrameEditorA> editorA = first ? EditorOn<FrameEditorA>(editorHost) : Ref<FrameEditorA>();
    const Ref<FrameEditorB> editorB = first ? Ref<FrameEditorB>() : EditorOn<FrameEditorB>(editorHost);
    if (first ? BlockerUp(editorA->blocker) : BlockerUp(editorB->blocker))
        return;
    if (first)
        editorA->ShowTableMessage(FrameEditorBTexts::kPanelConfirmedKey, nullptr);
    else
        editorB->ShowTableMessage(FrameEditorBTexts::kPanelConfirmedKey);
    // The toggle matters only for value 0: with it on and selectedValue 3, Confirm(0) records 3
    // and Confirm(2) records 2. Without a toggle, Confirm(0) records 0.
    choice = value == 0 && panelToggle && panelToggle->get_isOn() ? selectedValue : value;
    // A reference to the editor's own field, so the decrement below changes the editor and not a
    // copy.
    int32_t& count = first ? editorA->openPanelCount : editorB->openPanelCount;
    if (count > 0)
        --count;
    if (!panel)
        managed::RaiseNullReferenceException("The panel button has no panel.");
    panel->SetActive(false);
    if (first)
        editorA->RefreshPanelBlocker();
    else
        editorB->UpdateBlocker();
}
} // namespace Frames
