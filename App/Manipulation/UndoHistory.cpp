/*
 * Turns a stored stack of actions into single undo steps. Each Update first asks whether the
 * active scene's frame editor can be found, then whether a button request or the key calls for an
 * undo, and last whether text entry is closed; when all three hold it logs the top entry, shows
 * the editor's message, pops the action and invokes it. Scenes of the first editors are served
 * through FrameEditorA directly, other scenes through the replaceable SecondFrameEditorAccess.
 * Start must run before Update does anything, since it sets both the enabled flag and the editor
 * object.
 */
#include "App/Manipulation/UndoHistory.h"

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameEditorSeams.h"
#include "App/Frames/FramesTexts.h"
#include "App/Manipulation/UndoAndSelectionKit.h"
#include "App/Manipulation/UndoAndSelectionTexts.h"
#include <string>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Input.h"

namespace Manipulation
{
using managed::Ref;
using managed::String;

namespace
{
// The FrameEditorB on the object, as it is built.
class SceneSecondFrameEditor final : public SecondFrameEditorAccess
{
public:
    bool FindEditor(VeltoEngine::GameObject* editorObject, bool& textEntryOpen) override
    {
        Ref<Frames::FrameEditorB> editor = Editor(editorObject);
        if (!editor)
            return false;
        // Written just when the editor is found, so a caller must give the flag a value beforehand
        // and ignore it after a false result.
        textEntryOpen = editor->inputLockB;
        return true;
    }
    void ShowTableMessage(VeltoEngine::GameObject* editorObject, const char* key) override
    {
        if (Ref<Frames::FrameEditorB> editor = Editor(editorObject))
            Frames::GetFrameEditorBCommands().ShowMessage(*editor, editor->TableText(key).Get());
    }

private:
    // A null object and an object without the component both give an empty reference, so both
    // callers need a single test.
    static Ref<Frames::FrameEditorB> Editor(VeltoEngine::GameObject* editorObject)
    {
        return editorObject != nullptr ? editorObject->GetComponent<Frames::FrameEditorB>() : Ref<Frames::FrameEditorB>();
    }
};

SceneSecondFrameEditor s_SceneSecondEditor;

void LogLine(const Ref<String>& text)
{
    VeltoEngine::Debug::Log(text.Get());
}
} // namespace

SecondFrameEditorAccess& SeamDefault(const SecondFrameEditorAccess*)
{
    return s_SceneSecondEditor;
}

void UndoHistory::Describe(managed::ClassBuilder<UndoHistory>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "UndoHistory", kAppAssembly).Flags(kTypeSealed);
    d.Field("entries", &UndoHistory::entries, kFieldPublic);
    d.Field("undoRequested", &UndoHistory::undoRequested, kFieldPublic);
    d.Field("undoEnabled", &UndoHistory::undoEnabled, kFieldPublic);
    d.Field("editorObject", &UndoHistory::editorObject, kFieldPublic);
    d.Method<&UndoHistory::Start>("Start", kMethodPrivate);
    d.Method<&UndoHistory::Update>("Update", kMethodPrivate);
    d.Property<&UndoHistory::get_UndoEnabled, &UndoHistory::set_UndoEnabled>("UndoEnabled");
}
MANAGED_CLASS_DEFINE(UndoHistory)

UndoHistory::UndoHistory()
{
    // The stack exists from construction, so callers can push before Start has run.
    entries = managed::New<EntryStack>();
}

void UndoHistory::Start()
{
    undoEnabled = true;
    editorObject = VeltoEngine::GameObject::FindWithTag(String::Create(Frames::FramesTexts::kFrameEditorTag).Get());
}

bool UndoHistory::FindEditor(bool& textEntryOpen)
{
    // The scene is asked again on each call, while editorObject stays the one found in Start.
    // False means the component is absent, and Update then stops with the stack and any request
    // untouched.
    if (Frames::FrameEditorA::IsActiveSceneFirstEditors())
    {
        Ref<Frames::FrameEditorA> editor = editorObject->GetComponent<Frames::FrameEditorA>();
        if (!editor)
            return false;
        textEntryOpen = editor->textEntryOpen;
        return true;
    }
    return GetSecondFrameEditorAccess().FindEditor(editorObject.Get(), textEntryOpen);
}

void UndoHistory::ShowUndoMessage()
{
    if (Frames::FrameEditorA::IsActiveSceneFirstEditors())
        editorObject->GetComponent<Frames::FrameEditorA>()->ShowTableMessage(UndoAndSelectionTexts::kUndoMessageKey);
    else
        GetSecondFrameEditorAccess().ShowTableMessage(editorObject.Get(), UndoAndSelectionTexts::kUndoMessageKey);
}

void UndoHistory::LogTopEntry()
{
    LogLine(String::Create(UndoAndSelectionTexts::kUndoRunning));
    LogLine(managed::Strings::Concat(String::Create(UndoAndSelectionTexts::kUndoCountPrefix).Get(),
                                     managed::Strings::ToString(entries->GetCount()).Get()));
    // Peek leaves the entry in place; Update pops it after the log and the message, so the logged
    // count still includes the entry about to run.
    Ref<UndoAction> top = entries->Peek();
    Ref<managed::Object> target = top ? top->GetTarget() : Ref<managed::Object>();
    const managed::Method* method = top ? top->GetMethod().GetMethod() : nullptr;
    std::string line = target ? target->GetClass()->GetFullName().c_str() : UndoAndSelectionTexts::kUndoNoTarget;
    // Engine objects also get their name, to tell several targets of one class apart: a target of
    // class C named Arm with method Restore logs C "Arm".Restore, a static function
    // (static).Restore.
    if (Ref<VeltoEngine::Object> engineObject = managed::As<VeltoEngine::Object>(target.Get()))
        line += std::string(" \"") + String::ToUTF8(engineObject->get_name().Get()).c_str() + "\"";
    line += ".";
    line += method != nullptr ? method->GetName() : UndoAndSelectionTexts::kUndoNoMethod;
    LogLine(managed::Strings::Concat(String::Create(UndoAndSelectionTexts::kUndoTopPrefix).Get(), String::Create(line).Get()));
}

void UndoHistory::Update()
{
    if (!undoEnabled)
        return;
    if (entries->GetCount() == 0)
    {
        // A request made while nothing can be undone is dropped here; kept, it would undo the next
        // change as soon as that was pushed.
        undoRequested = false;
        return;
    }
    bool textEntryOpen = false;
    if (!FindEditor(textEntryOpen))
        return;
    // The button's request is a stored flag and survives the early return below, whereas a key
    // press blocked by open text entry is not remembered.
    if (!undoRequested && !VeltoEngine::Input::GetKeyDown(static_cast<VeltoEngine::KeyCode>(kUndoKey)))
        return;
    // A request waits for the text entry to close.
    if (entries->GetCount() == 0 || textEntryOpen)
        return;
    LogTopEntry();
    ShowUndoMessage();
    // Cleared before the action runs, so an action that throws leaves no request behind to trigger
    // another undo in the next frame.
    undoRequested = false;
    Ref<UndoAction> action = entries->Pop();
    // Taken off before it runs: an action that fails cannot fail again.
    action->Invoke();
}
} // namespace Manipulation
