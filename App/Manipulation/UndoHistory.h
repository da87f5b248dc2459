#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/EngineClasses.h"

namespace Manipulation
{
// What the undo history asks of the second frame editor, the one of every
// scene outside the first editor's two. The default is the FrameEditorB on
// the object: its text-entry flag is inputLockB, and its message goes out
// through the editor's message command. An object without it ends the
// update before anything is popped. A test installs its double.
class SecondFrameEditorAccess
{
public:
    virtual ~SecondFrameEditorAccess() = default;

    // Whether the object carries the second editor; its text-entry flag.
    virtual bool FindEditor(VeltoEngine::GameObject* editorObject, bool& textEntryOpen) = 0;
    // The editor's message under the text-table key.
    virtual void ShowTableMessage(VeltoEngine::GameObject* editorObject, const char* key) = 0;
};

// Null puts back the default. The caller keeps the object alive while it is
// installed.
VELTO_SEAM_DEFAULT(SecondFrameEditorAccess, GetSecondFrameEditorAccess, "(tests)")

// The scene's undo history, on the camera object: a stack of parameterless
// actions, newest on top. Whoever changes something keeps the old value
// itself and pushes an action bound to its own undo operation; the history
// runs at most one action per frame, when the editor's undo button asked for
// it or the 'u' key went down, and never while the editor's text entry is
// open. Main thread only.
class UndoHistory final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(UndoHistory, VeltoEngine::MonoBehaviour)

public:
    using UndoAction = managed::Action<>;
    using EntryStack = managed::Collections::Generic::Stack<managed::Ref<UndoAction>>;

    // The key code of 'u'.
    static constexpr int32_t kUndoKey = 117;

    UndoHistory();

    void Start();
    void Update();
    void set_UndoEnabled(bool value) { undoEnabled = value; }
    bool get_UndoEnabled() const { return undoEnabled; }

    // Callers push onto it directly and read its count.
    managed::Ref<EntryStack> entries;
    bool undoRequested = false;
    bool undoEnabled = false;
    managed::Ref<VeltoEngine::GameObject> editorObject;

private:
    // The active scene's editor on editorObject: false when there is none.
    bool FindEditor(bool& textEntryOpen);
    void ShowUndoMessage();
    void LogTopEntry();
};
} // namespace Manipulation
