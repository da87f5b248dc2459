/*
 * Supplies input modules with a replaceable input source and with the shared steps that turn raw
 * input into UI events. BaseInput forwards its queries to the engine's Input, and a module reaches
 * it through get_input, which picks the override or a cached default component. OnEnable and
 * OnDisable both make the event system refresh its modules, and OnEnable also looks that system
 * up, so the event data created later refers to it. Pointer tracking keeps its state in the
 * PointerEventData passed in, not in the module: pointerEnter holds the current target and hovered
 * the objects that still owe an exit.
 */
#include "ScriptingApi/UI/Events/BaseInputModule.h"

#include <cmath>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/UI/Events/EventSystem.h"
#include "ScriptingApi/UI/Events/ExecuteEvents.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"

namespace VeltoEngine::UIEvents
{
managed::Ref<managed::String> BaseInput::get_compositionString()
{
    return Input::get_compositionString();
}
IMECompositionMode BaseInput::get_imeCompositionMode()
{
    return Input::get_imeCompositionMode();
}
void BaseInput::set_imeCompositionMode(IMECompositionMode value)
{
    Input::set_imeCompositionMode(value);
}
Vector2 BaseInput::get_compositionCursorPos()
{
    return Input::get_compositionCursorPos();
}
void BaseInput::set_compositionCursorPos(Vector2 value)
{
    Input::set_compositionCursorPos(value);
}
bool BaseInput::get_mousePresent()
{
    return Input::get_mousePresent();
}
bool BaseInput::GetMouseButtonDown(int32_t button)
{
    return Input::GetMouseButtonDown(button);
}
bool BaseInput::GetMouseButtonUp(int32_t button)
{
    return Input::GetMouseButtonUp(button);
}
bool BaseInput::GetMouseButton(int32_t button)
{
    return Input::GetMouseButton(button);
}
Vector2 BaseInput::get_mousePosition()
{
    // An installed source replaces the engine's value entirely. With none installed, the engine's
    // three-component position is cut down to x and y.
    if (MousePositionSource source = GetMousePositionServices().mousePosition)
        return source();
    const Vector3 position = Input::get_mousePosition();
    return Vector2{position.x, position.y};
}
Vector2 BaseInput::get_mouseScrollDelta()
{
    return Input::get_mouseScrollDelta();
}
bool BaseInput::get_touchSupported()
{
    return Input::get_touchSupported();
}
int32_t BaseInput::get_touchCount()
{
    return Input::get_touchCount();
}
Touch BaseInput::GetTouch(int32_t index)
{
    return Input::GetTouch(index);
}
float BaseInput::GetAxisRaw(managed::String* axisName)
{
    return Input::GetAxisRaw(axisName);
}
bool BaseInput::GetButtonDown(managed::String* buttonName)
{
    return Input::GetButtonDown(buttonName);
}

// Registers the class with the managed runtime under the names given here. Accessors carry the
// special-name flag on top of public and virtual, while plain queries such as GetTouch do not.
void BaseInput::Describe(managed::ClassBuilder<BaseInput>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint32_t kProperty = kVirtual | kMethodSpecialName;
    d.Name(kUIEventsNamespace, "BaseInput", kUIAssembly);
    d.Method<&BaseInput::get_compositionString>("get_compositionString", kProperty);
    d.Method<&BaseInput::get_imeCompositionMode>("get_imeCompositionMode", kProperty);
    d.Method<&BaseInput::set_imeCompositionMode>("set_imeCompositionMode", kProperty).Params({"value"});
    d.Method<&BaseInput::get_compositionCursorPos>("get_compositionCursorPos", kProperty);
    d.Method<&BaseInput::set_compositionCursorPos>("set_compositionCursorPos", kProperty).Params({"value"});
    d.Method<&BaseInput::get_mousePresent>("get_mousePresent", kProperty);
    d.Method<&BaseInput::GetMouseButtonDown>("GetMouseButtonDown", kVirtual).Params({"button"});
    d.Method<&BaseInput::GetMouseButtonUp>("GetMouseButtonUp", kVirtual).Params({"button"});
    d.Method<&BaseInput::GetMouseButton>("GetMouseButton", kVirtual).Params({"button"});
    d.Method<&BaseInput::get_mousePosition>("get_mousePosition", kProperty);
    d.Method<&BaseInput::get_mouseScrollDelta>("get_mouseScrollDelta", kProperty);
    d.Method<&BaseInput::get_touchSupported>("get_touchSupported", kProperty);
    d.Method<&BaseInput::get_touchCount>("get_touchCount", kProperty);
    d.Method<&BaseInput::GetTouch>("GetTouch", kVirtual).Params({"index"});
    d.Method<&BaseInput::GetAxisRaw>("GetAxisRaw", kVirtual).Params({"axisName"});
    d.Method<&BaseInput::GetButtonDown>("GetButtonDown", kVirtual).Params({"buttonName"});
}
MANAGED_CLASS_DEFINE(BaseInput)

BaseInputModule::BaseInputModule() : m_RaycastResultCache(managed::New<BaseRaycaster::ResultList>()) {}

// Gives the reference that OnEnable looked up, so it is empty until the module has first been
// enabled.
managed::Ref<EventSystem> BaseInputModule::get_eventSystem() const
{
    return m_EventSystem;
}

managed::Ref<BaseInput> BaseInputModule::get_input()
{
    // Both tests matter: the reference can be set while the object behind it has been destroyed,
    // and then the default takes over again.
    if (m_InputOverride && Object::op_Implicit(m_InputOverride.Get()))
        return m_InputOverride;
    if (!m_DefaultInput)
    {
        // This search runs only until a default has been found or added; after that the cached
        // component is returned directly. The loop condition also covers a null array.
        managed::Ref<ArrayOf<BaseInput>> inputs = GetComponents<BaseInput>();
        for (int32_t i = 0; inputs && i < inputs->GetLength(); ++i)
        {
            managed::Ref<BaseInput> candidate = (*inputs)[i];
            // A subclass is somebody's override, not the default source.
            if (candidate && candidate->GetClass() == BaseInput::StaticClass())
            {
                m_DefaultInput = candidate;
                break;
            }
        }
        if (!m_DefaultInput)
            m_DefaultInput = get_gameObject()->AddComponent<BaseInput>();
    }
    return m_DefaultInput;
}

// One record is created on first use and handed out again by later calls. A caller that keeps the
// result sees it overwritten by the next call, so values needed for longer must be copied.
managed::Ref<AxisEventData> BaseInputModule::GetAxisEventData(float x, float y, float moveDeadZone)
{
    if (!m_AxisEventData)
        m_AxisEventData = managed::New<AxisEventData>(m_EventSystem.Get());
    // Reset clears what the previous use left behind, and it comes before the new vector and
    // direction are written.
    m_AxisEventData->Reset();
    m_AxisEventData->moveVector = Vector2{x, y};
    m_AxisEventData->moveDir = DetermineMoveDirection(x, y, moveDeadZone);
    return m_AxisEventData;
}

// Shares one record between calls in the same way as GetAxisEventData, so the result is good only
// until the next call.
managed::Ref<BaseEventData> BaseInputModule::GetBaseEventData()
{
    if (!m_BaseEventData)
        m_BaseEventData = managed::New<BaseEventData>(m_EventSystem.Get());
    m_BaseEventData->Reset();
    return m_BaseEventData;
}

bool BaseInputModule::ShouldActivateModule()
{
    return get_enabled() && get_gameObject()->get_activeInHierarchy();
}

// Reduces a stick position to one of four directions or None. With a dead zone of 0.6, (0.3, 0.4)
// gives 0.25, which is below 0.36, so the result is None; (0.9, 0.2) gives 0.85 and, x being the
// larger part, Right.
MoveDirection BaseInputModule::DetermineMoveDirection(float x, float y, float deadZone)
{
    // Comparing squares avoids a square root. The test is strict, so a vector exactly as long as
    // the dead zone still counts as a move.
    if (x * x + y * y < deadZone * deadZone)
        return MoveDirection::None;
    if (std::abs(x) > std::abs(y))
        return x > 0.0f ? MoveDirection::Right : MoveDirection::Left;
    // Ties land here because the horizontal test is strict: (0.5, -0.5) has equal parts and gives
    // Down.
    return y > 0.0f ? MoveDirection::Up : MoveDirection::Down;
}

// Takes the candidates in list order without sorting them, so the caller must pass them with the
// preferred hit first. A null list counts as empty.
RaycastResult BaseInputModule::FindFirstRaycast(BaseRaycaster::ResultList* candidates)
{
    const int32_t count = candidates ? candidates->GetCount() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        RaycastResult candidate = candidates->GetItem(i);
        // Entries whose object is missing or already destroyed are passed over, not treated as the
        // end of the list.
        if (candidate.m_GameObject && Object::op_Implicit(candidate.m_GameObject.Get()))
            return candidate;
    }
    return RaycastResult{};
}

namespace
{
// The argument is dereferenced unchecked, so callers pass only objects they have already tested.
managed::Ref<Transform> TransformOf(GameObject* gameObject)
{
    return managed::Cast<Transform>(gameObject->get_transform().GetObject());
}
} // namespace

// Walks up from g1 and, at each step, searches the whole chain above g2; the first match is
// therefore the deepest shared object. For A/B/C and A/B/D, C matches nothing, then B matches B
// and is returned. If one object is an ancestor of the other, that ancestor itself is the result,
// and separate hierarchies give null.
managed::Ref<GameObject> BaseInputModule::FindCommonRoot(GameObject* g1, GameObject* g2)
{
    if (!g1 || !g2 || !Object::op_Implicit(g1) || !Object::op_Implicit(g2))
        return managed::Ref<GameObject>();
    for (managed::Ref<Transform> t1 = TransformOf(g1); t1; t1 = t1->get_parent())
    {
        for (managed::Ref<Transform> t2 = TransformOf(g2); t2; t2 = t2->get_parent())
        {
            if (t1.Get() == t2.Get())
                return t1->get_gameObject();
        }
    }
    return managed::Ref<GameObject>();
}

// Moves the pointer from pointerEnter to newEnterTarget. Going from Panel/A to Panel/B exits A and
// enters B, while Panel stays in hovered untouched. Going from Panel/A to Panel exits A only,
// since Panel is the common root and was entered earlier.
void BaseInputModule::HandlePointerExitAndEnter(PointerEventData* currentPointerData, GameObject* newEnterTarget)
{
    const bool newTarget = newEnterTarget && Object::op_Implicit(newEnterTarget);
    managed::Ref<GameObject> enter = currentPointerData->pointerEnter;
    const bool hasEnter = enter && Object::op_Implicit(enter.Get());
    managed::Ref<PointerEventData::GameObjectList> hovered = currentPointerData->hovered;
    // With no new target, everything hovered must be left. With no live old target there is no
    // hierarchy to climb, so the hovered list is the only record of who still needs an exit.
    if (!newTarget || !hasEnter)
    {
        // By index: an exit handler may start another dispatch.
        for (int32_t i = 0; i < hovered->GetCount(); ++i)
            ExecuteEvents::Execute<IPointerExitHandler>(hovered->GetItem(i).Get(), currentPointerData,
                                                        ExecuteEvents::get_pointerExitHandler().Get());
        // Without this, objects entered again below would be listed twice and later receive two
        // exits.
        hovered->Clear();
        if (!newTarget)
        {
            currentPointerData->pointerEnter = nullptr;
            return;
        }
    }
    // The pointer is still over the same object, so no handler runs and the state stays as it is.
    if (hasEnter && enter.Get() == newEnterTarget)
        return;
    // Found before any exit handler of the walk runs. It is null when there was no old target, and
    // the enter walk then climbs to the top of the hierarchy.
    managed::Ref<GameObject> commonRoot = FindCommonRoot(enter.Get(), newEnterTarget);
    if (hasEnter)
    {
        // Exits run from the old target upwards, child before parent, and stop below the common
        // root. Without a root they run to the top.
        for (managed::Ref<Transform> t = TransformOf(enter.Get()); t; t = t->get_parent())
        {
            managed::Ref<GameObject> passed = t->get_gameObject();
            if (commonRoot && passed.Get() == commonRoot.Get())
                break;
            ExecuteEvents::Execute<IPointerExitHandler>(passed.Get(), currentPointerData, ExecuteEvents::get_pointerExitHandler().Get());
            hovered->Remove(passed);
        }
    }
    // Set between the two walks, so exit handlers still see the old target in the event data and
    // enter handlers already see the new one.
    currentPointerData->pointerEnter = managed::Ref<GameObject>(newEnterTarget);
    // Enters also run child before parent, and each object joins hovered after its handler, so
    // that a later exit can find it.
    for (managed::Ref<Transform> t = TransformOf(newEnterTarget); t; t = t->get_parent())
    {
        managed::Ref<GameObject> reached = t->get_gameObject();
        if (commonRoot && reached.Get() == commonRoot.Get())
            break;
        ExecuteEvents::Execute<IPointerEnterHandler>(reached.Get(), currentPointerData, ExecuteEvents::get_pointerEnterHandler().Get());
        hovered->Add(reached);
    }
}

// The lookup is repeated on each enable and must come before the refresh, which goes through the
// reference it stores. A module without an EventSystem on its object skips the refresh.
void BaseInputModule::OnEnable()
{
    UIBehaviour::OnEnable();
    m_EventSystem = GetComponent<EventSystem>();
    if (Object::op_Implicit(m_EventSystem.Get()))
        m_EventSystem->UpdateModules();
}

// The event system reference is kept, not cleared; the next OnEnable replaces it.
void BaseInputModule::OnDisable()
{
    // Not active any more, so the system's refresh leaves this module out.
    if (Object::op_Implicit(m_EventSystem.Get()))
        m_EventSystem->UpdateModules();
    UIBehaviour::OnDisable();
}

// The access flags given here are narrower than the C++ ones: the fields are public members in C++
// but appear to managed code as family or private. Process is marked abstract, matching the
// abstract type flag.
void BaseInputModule::Describe(managed::ClassBuilder<BaseInputModule>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name(kUIEventsNamespace, "BaseInputModule", kUIAssembly).Flags(kTypeAbstract);
    d.Field("m_RaycastResultCache", &BaseInputModule::m_RaycastResultCache, kFieldFamily);
    d.Field("m_AxisEventData", &BaseInputModule::m_AxisEventData, kFieldPrivate);
    d.Field("m_BaseEventData", &BaseInputModule::m_BaseEventData, kFieldPrivate);
    d.Field("m_EventSystem", &BaseInputModule::m_EventSystem, kFieldPrivate);
    d.Field("m_InputOverride", &BaseInputModule::m_InputOverride, kFieldPrivate);
    d.Field("m_DefaultInput", &BaseInputModule::m_DefaultInput, kFieldPrivate);
    d.Method<&BaseInputModule::get_eventSystem>("get_eventSystem", kMethodPublic | kMethodSpecialName);
    d.Method<&BaseInputModule::get_inputOverride>("get_inputOverride", kMethodPublic | kMethodSpecialName);
    d.Method<&BaseInputModule::set_inputOverride>("set_inputOverride", kMethodPublic | kMethodSpecialName).Params({"value"});
    d.Method<&BaseInputModule::get_input>("get_input", kMethodPublic | kMethodSpecialName);
    d.Method<&BaseInputModule::Process>("Process", kVirtual | kMethodAbstract);
    d.Method<&BaseInputModule::GetAxisEventData>("GetAxisEventData", kMethodFamily | kMethodVirtual).Params({"x", "y", "moveDeadZone"});
    d.Method<&BaseInputModule::GetBaseEventData>("GetBaseEventData", kMethodFamily | kMethodVirtual);
    d.Method<&BaseInputModule::IsPointerOverGameObject>("IsPointerOverGameObject", kVirtual).Params({"pointerId"});
    d.Method<&BaseInputModule::ShouldActivateModule>("ShouldActivateModule", kVirtual);
    d.Method<&BaseInputModule::DeactivateModule>("DeactivateModule", kVirtual);
    d.Method<&BaseInputModule::ActivateModule>("ActivateModule", kVirtual);
    d.Method<&BaseInputModule::UpdateModule>("UpdateModule", kVirtual);
    d.Method<&BaseInputModule::IsModuleSupported>("IsModuleSupported", kVirtual);
    constexpr uint32_t kStatic = kMethodFamily | kMethodStatic;
    // The cast selects one of the two overloads, because the address of an overloaded function is
    // ambiguous without a target type. Both are registered under the same name and differ in their
    // parameters.
    d.Method<static_cast<MoveDirection (*)(float, float)>(&BaseInputModule::DetermineMoveDirection)>("DetermineMoveDirection", kStatic)
        .Params({"x", "y"});
    d.Method<static_cast<MoveDirection (*)(float, float, float)>(&BaseInputModule::DetermineMoveDirection)>("DetermineMoveDirection", kStatic)
        .Params({"x", "y", "deadZone"});
    d.Method<&BaseInputModule::FindFirstRaycast>("FindFirstRaycast", kStatic).Params({"candidates"});
    d.Method<&BaseInputModule::FindCommonRoot>("FindCommonRoot", kMethodPublic | kMethodStatic).Params({"g1", "g2"});
    d.Method<&BaseInputModule::HandlePointerExitAndEnter>("HandlePointerExitAndEnter", kMethodFamily).Params({"currentPointerData", "newEnterTarget"});
    d.Method<&BaseInputModule::OnEnable>("OnEnable", kMethodFamily | kMethodVirtual);
    d.Method<&BaseInputModule::OnDisable>("OnDisable", kMethodFamily | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(BaseInputModule)
} // namespace VeltoEngine::UIEvents
