/*
 * Forwards the frame editors' undo and selection-collider requests to components on the game
 * object passed with each call. The two answer classes keep no state: they look the component up
 * anew every time, so the object given decides which history or display is used.
 * InstallEditorUndoAnswers connects them to the editors.
 */
#include "App/Manipulation/EditorUndoAnswers.h"

#include "App/Frames/EditorSceneServices.h"
#include "App/Manipulation/SelectionHud.h"
#include "App/Manipulation/UndoHistory.h"
#include "Host/ManagedRuntime/Exception.h"

namespace Manipulation
{
namespace
{
// A null object and an object without the component both end as an empty reference and raise the
// same failure. Callers use the result unchecked, so this must never return empty.
managed::Ref<UndoHistory> HistoryOn(VeltoEngine::GameObject* serviceObject)
{
    managed::Ref<UndoHistory> history = serviceObject != nullptr ? serviceObject->GetComponent<UndoHistory>() : managed::Ref<UndoHistory>();
    if (!history)
        managed::RaiseNullReferenceException("The service object has no undo history.");
    return history;
}

class UndoHistoryAnswers final : public Frames::EditorUndoManager
{
public:
    void Push(VeltoEngine::GameObject* serviceObject, managed::Action<>* action) override
    {
        HistoryOn(serviceObject)->entries->Push(managed::Ref<UndoHistory::UndoAction>(action));
    }
    int32_t Count(VeltoEngine::GameObject* serviceObject) override { return HistoryOn(serviceObject)->entries->GetCount(); }
    void Clear(VeltoEngine::GameObject* serviceObject) override { HistoryOn(serviceObject)->entries->Clear(); }
    // Only sets the flag; no undo action runs inside this call.
    void RequestUndo(VeltoEngine::GameObject* serviceObject) override { HistoryOn(serviceObject)->undoRequested = true; }
    bool IsEnabled(VeltoEngine::GameObject* serviceObject) override { return HistoryOn(serviceObject)->undoEnabled; }
    void SetEnabled(VeltoEngine::GameObject* serviceObject, bool value) override { HistoryOn(serviceObject)->undoEnabled = value; }
};

class SelectionHudAnswers final : public Frames::EditorSelectionColliders
{
public:
    void SetPartCollidersEnabled(VeltoEngine::GameObject* hudObject, bool enabled) override
    {
        managed::Ref<SelectionHud> hud = hudObject != nullptr ? hudObject->GetComponent<SelectionHud>() : managed::Ref<SelectionHud>();
        if (!hud)
            managed::RaiseNullReferenceException("The selection display object has no selection display.");
        hud->SetPartCollidersEnabled(enabled);
    }
};

// Installed by address, so they have static storage rather than living inside the install
// function.
UndoHistoryAnswers s_UndoAnswers;
SelectionHudAnswers s_HudAnswers;
} // namespace

void InstallEditorUndoAnswers()
{
    Frames::InstallEditorService<Frames::EditorUndoManager>(&s_UndoAnswers);
    Frames::InstallEditorService<Frames::EditorSelectionColliders>(&s_HudAnswers);
}
} // namespace Manipulation
