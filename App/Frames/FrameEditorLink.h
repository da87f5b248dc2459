#pragma once

#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"

namespace Frames
{
// How the part controllers tell the active scene's frame editor that the
// user moved a part, without knowing which of the two editors the scene
// uses: the current frame is marked edited, and the flag it replaced is
// kept so that undoing the move puts it back (on whatever frame is current
// then).
class FrameEditorLink final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(FrameEditorLink, VeltoEngine::MonoBehaviour)

public:
    using EditedHistory = managed::Collections::Generic::Stack<bool>;

    FrameEditorLink();

    // Finds the editor's object by the frame-editor tag.
    void Start();
    void NotifyPartEdited();
    // Takes back the newest mark; nothing when there is none.
    void NotifyPartEditing();

    managed::Ref<EditedHistory> editedHistory;
    managed::Ref<VeltoEngine::GameObject> editorHost;

private:
    // The current frame's edited flag of the active scene's editor: the
    // first editor in its two scenes, the second everywhere else. A missing
    // object or editor raises System.NullReferenceException.
    bool IsCurrentFrameEdited();
    void SetCurrentFrameEdited(bool value);
};

// One immediate-mode button that opens the app's web page.
class WebLinkButton final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(WebLinkButton, VeltoEngine::MonoBehaviour)

public:
    void OnGUI();
};
} // namespace Frames
