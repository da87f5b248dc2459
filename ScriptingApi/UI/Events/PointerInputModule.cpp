#include "ScriptingApi/UI/Events/PointerInputModule.h"

#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/SystemInfo.h"
#include "ScriptingApi/UI/Events/EventSystem.h"
#include "ScriptingApi/UI/Events/ExecuteEvents.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"

namespace VeltoEngine::UIEvents
{
namespace
{
bool CursorLocked()
{
    return Cursor::get_lockState() == CursorLockMode::Locked;
}
} // namespace

bool PointerInputModule::ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold)
{
    if (!useDragThreshold)
        return true;
    const float dx = pressPos.x - currentPos.x;
    const float dy = pressPos.y - currentPos.y;
    return dx * dx + dy * dy >= threshold * threshold;
}

void PointerInputModule::ProcessMove(PointerEventData* pointerEvent)
{
    managed::Ref<GameObject> target = CursorLocked() ? managed::Ref<GameObject>() : pointerEvent->pointerCurrentRaycast.m_GameObject;
    HandlePointerExitAndEnter(pointerEvent, target.Get());
}

void PointerInputModule::ProcessDrag(PointerEventData* pointerEvent)
{
    if (!pointerEvent->IsPointerMoving() || CursorLocked() || !pointerEvent->pointerDrag)
        return;
    if (!pointerEvent->dragging)
    {
        const float threshold = m_EventSystem ? static_cast<float>(m_EventSystem->get_pixelDragThreshold()) : 10.0f;
        if (ShouldStartDrag(pointerEvent->pressPosition, pointerEvent->position, threshold, pointerEvent->useDragThreshold))
        {
            ExecuteEvents::Execute<IBeginDragHandler>(pointerEvent->pointerDrag.Get(), pointerEvent, ExecuteEvents::get_beginDragHandler().Get());
            pointerEvent->dragging = true;
        }
    }
    if (!pointerEvent->dragging)
        return;
    if (pointerEvent->get_pointerPress().Get() != pointerEvent->pointerDrag.Get())
    {
        ExecuteEvents::Execute<IPointerUpHandler>(pointerEvent->get_pointerPress().Get(), pointerEvent, ExecuteEvents::get_pointerUpHandler().Get());
        pointerEvent->eligibleForClick = false;
        pointerEvent->set_pointerPress(nullptr);
        pointerEvent->rawPointerPress = nullptr;
    }
    ExecuteEvents::Execute<IDragHandler>(pointerEvent->pointerDrag.Get(), pointerEvent, ExecuteEvents::get_dragHandler().Get());
}

void PointerInputModule::Describe(managed::ClassBuilder<PointerInputModule>& d)
{
    using namespace managed;
    d.Name(kUIEventsNamespace, "PointerInputModule", kUIAssembly).Flags(kTypeAbstract);
    d.Method<&PointerInputModule::ShouldStartDrag>("ShouldStartDrag", kMethodPrivate | kMethodStatic)
        .Params({"pressPos", "currentPos", "threshold", "useDragThreshold"});
    d.Method<&PointerInputModule::ProcessMove>("ProcessMove", kMethodFamily | kMethodVirtual).Params({"pointerEvent"});
    d.Method<&PointerInputModule::ProcessDrag>("ProcessDrag", kMethodFamily | kMethodVirtual).Params({"pointerEvent"});
}
MANAGED_CLASS_DEFINE(PointerInputModule)
} // namespace VeltoEngine::UIEvents
