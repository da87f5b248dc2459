/*
 * Holds the currently installed answer for each service and falls back to a do-nothing default.
 * Callers reach a service through its Get function, which picks the answer at that moment, so
 * installing or removing one takes effect at the next Get. The slots are shared by the whole
 * program, so whatever is installed stays until it is replaced or reset with null.
 */
#include "App/Manipulation/ManipulationServices.h"

namespace Manipulation
{
namespace
{
// Handlers are dropped, so no frame change is ever reported, and both queries answer false, so
// callers see neither a running undo nor playback.
class NoFrameEditor final : public FrameEditorServices
{
public:
    void add_FrameChanged(FrameChangedHandler*) override {}
    void remove_FrameChanged(FrameChangedHandler*) override {}
    void SetFeedbackAlpha(VeltoEngine::GameObject*, char16_t, float) override {}
    void SetCurrentFrameEdited(VeltoEngine::GameObject*) override {}
    void SetPartMoved(VeltoEngine::GameObject*) override {}
    bool IsUndoInProgress(VeltoEngine::GameObject*) override { return false; }
    void ClearUndoInProgress(VeltoEngine::GameObject*) override {}
    bool IsPlaybackBusy(VeltoEngine::GameObject*) override { return false; }
};

class NoFrameEditorLink final : public FrameEditorLinkServices
{
public:
    void NotifyPartEdited(VeltoEngine::Component*) override {}
    void NotifyPartEditing(VeltoEngine::Component*) override {}
};

class NoUndoHistory final : public UndoHistoryServices
{
public:
    void Push(VeltoEngine::GameObject*, managed::Action<>*) override {}
};

// Finding no display is reported as null, the same answer a real service gives for an object
// without one.
class NoSelectionHud final : public SelectionHudServices
{
public:
    managed::Ref<VeltoEngine::Behaviour> FindSelectionHud(VeltoEngine::GameObject*) override { return nullptr; }
    void ShowSelection(VeltoEngine::Behaviour*, bool, int32_t) override {}
};

class NoRendererMaterials final : public RendererMaterialServices
{
public:
    managed::Ref<MaterialArray> GetMaterials(VeltoEngine::GameObject*) override { return nullptr; }
    void SetMaterials(VeltoEngine::GameObject*, MaterialArray*) override {}
};

// FindCurve reports no curve; GetWorldPoint still has to return a value and gives the origin for
// every t.
class NoControlPointCurve final : public ControlPointCurveServices
{
public:
    managed::Ref<VeltoEngine::Component> FindCurve(VeltoEngine::GameObject*) override { return nullptr; }
    void SetControlPoint(VeltoEngine::Component*, int32_t, VeltoEngine::Vector3) override {}
    VeltoEngine::Vector3 GetWorldPoint(VeltoEngine::Component*, float) override { return VeltoEngine::Vector3(0.0f, 0.0f, 0.0f); }
};

// The default lives inside the slot, so Get returns a valid reference even when nothing is
// installed. The installed pointer is not owned and is never deleted here.
template <class Service, class Default> struct ServiceSlot
{
    Service& Get() { return installed != nullptr ? *installed : fallback; }
    Default fallback;
    Service* installed = nullptr;
};

ServiceSlot<FrameEditorServices, NoFrameEditor> s_FrameEditors[2];
ServiceSlot<FrameEditorLinkServices, NoFrameEditorLink> s_FrameEditorLink;
ServiceSlot<UndoHistoryServices, NoUndoHistory> s_UndoHistory;
ServiceSlot<SelectionHudServices, NoSelectionHud> s_SelectionHud;
ServiceSlot<RendererMaterialServices, NoRendererMaterials> s_RendererMaterials;
ServiceSlot<ControlPointCurveServices, NoControlPointCurve> s_ControlPointCurve;

// A takes slot 0 and every other value slot 1, so the index stays within the two-element array.
int EditorSlot(FrameEditorId editor)
{
    return editor == FrameEditorId::A ? 0 : 1;
}
} // namespace

FrameEditorServices& GetFrameEditor(FrameEditorId editor)
{
    return s_FrameEditors[EditorSlot(editor)].Get();
}

FrameEditorLinkServices& GetFrameEditorLink()
{
    return s_FrameEditorLink.Get();
}

UndoHistoryServices& GetUndoHistory()
{
    return s_UndoHistory.Get();
}

SelectionHudServices& GetSelectionHud()
{
    return s_SelectionHud.Get();
}

RendererMaterialServices& GetRendererMaterials()
{
    return s_RendererMaterials.Get();
}

ControlPointCurveServices& GetControlPointCurve()
{
    return s_ControlPointCurve.Get();
}

// Null brings the default back for this editor only. A reference taken from GetFrameEditor earlier
// still points to the previous answer.
void InstallFrameEditor(FrameEditorId editor, FrameEditorServices* services)
{
    s_FrameEditors[EditorSlot(editor)].installed = services;
}

void InstallFrameEditorLink(FrameEditorLinkServices* services)
{
    s_FrameEditorLink.installed = services;
}

void InstallUndoHistory(UndoHistoryServices* services)
{
    s_UndoHistory.installed = services;
}

void InstallSelectionHud(SelectionHudServices* services)
{
    s_SelectionHud.installed = services;
}

void InstallRendererMaterials(RendererMaterialServices* services)
{
    s_RendererMaterials.installed = services;
}

void InstallControlPointCurve(ControlPointCurveServices* services)
{
    s_ControlPointCurve.installed = services;
}
} // namespace Manipulation
