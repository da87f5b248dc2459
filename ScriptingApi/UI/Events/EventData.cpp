/*
 * Implements the data passed along with UI events: the result of a raycast, the base event types,
 * and the axis and pointer events. A pointer event holds two raycast results, the current one and
 * the one of the press, and finds its event cameras through the raycaster stored in each.
 * Selection is not stored in an event but forwarded to its EventSystem. The text helpers at the
 * top serve the ToString methods here and the one of BaseRaycaster, and the Describe functions
 * register the types, fields and methods with the managed runtime.
 */
#include "ScriptingApi/UI/Events/EventData.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Utilities/StringFormat.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/UI/Events/BaseRaycaster.h"
#include "ScriptingApi/UI/Events/EventSystem.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"

namespace VeltoEngine::UIEvents
{
namespace event_data_detail
{
// Gives the text of any managed object for the ToString dumps. A null reference gives "Null", and
// so does an engine object that converts to false, which is how a destroyed one looks to scripts;
// its own ToString is then not called.
core::string EventObjectText(managed::Object* object)
{
    if (object == nullptr)
        return "Null";
    // The type test has to come first, because the cast to VeltoEngine::Object is valid only for
    // engine objects. Any other managed object goes straight to its ToString.
    if (managed::IsInstanceOf<VeltoEngine::Object>(object) && !VeltoEngine::Object::op_Implicit(static_cast<VeltoEngine::Object*>(object)))
        return "Null";
    return managed::String::ToUTF8(object->ToString().Get());
}
} // namespace event_data_detail

namespace
{
using event_data_detail::EventObjectText;

// Both overloads go through the vector's own ToString, so the dumps show vectors in the same
// format as scripts do.
core::string VectorText(Vector2 v)
{
    return managed::String::ToUTF8(v.ToString().Get());
}

core::string VectorText(Vector3 v)
{
    return managed::String::ToUTF8(v.ToString().Get());
}
} // namespace

// Tests through the engine's conversion to bool rather than against nullptr, so a result turns
// invalid when its raycaster or game object is destroyed, even though the references are still
// set.
bool RaycastResult::get_isValid() const
{
    return VeltoEngine::Object::op_Implicit(module.Get()) && VeltoEngine::Object::op_Implicit(m_GameObject.Get());
}

void RaycastResult::Clear()
{
    // With these two references gone, get_isValid returns false and ToString gives an empty
    // string.
    m_GameObject = nullptr;
    module = nullptr;
    distance = 0.0f;
    index = 0.0f;
    depth = 0;
    sortingLayer = 0;
    sortingOrder = 0;
    // The cleared normal is the up vector, not zero, so it still has unit length.
    worldNormal = Vector3{0.0f, 1.0f, 0.0f};
    worldPosition = Vector3{};
    screenPosition = Vector2{};
}

managed::Ref<managed::String> RaycastResult::ToString() const
{
    // This test also protects the calls on module below: past it, the raycaster is known to be
    // there and alive.
    if (!get_isValid())
        return managed::String::Create("");
    const core::string text =
        Format("Name: %s\nmodule: %s\ndistance: %g\nindex: %g\ndepth: %d\nworldNormal: %s\nworldPosition: %s\n"
               "screenPosition: %s\nmodule.sortOrderPriority: %d\nmodule.renderOrderPriority: %d\n"
               "sortingLayer: %d\nsortingOrder: %d",
               EventObjectText(m_GameObject.Get()).c_str(), EventObjectText(module.Get()).c_str(), distance, index, depth,
               VectorText(worldNormal).c_str(), VectorText(worldPosition).c_str(), VectorText(screenPosition).c_str(),
               module->get_sortOrderPriority(), module->get_renderOrderPriority(), sortingLayer, sortingOrder);
    return managed::String::Create(text.c_str());
}

// The object references are compared by identity and the floats exactly, with no tolerance. Two
// hits that differ only in the last bit of distance are therefore different, and a result with a
// NaN in it does not even equal itself.
bool RaycastResult::Equals(const RaycastResult& other) const
{
    const auto same3 = [](Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    return m_GameObject.Get() == other.m_GameObject.Get() && module.Get() == other.module.Get() && distance == other.distance &&
           index == other.index && depth == other.depth && sortingLayer == other.sortingLayer && sortingOrder == other.sortingOrder &&
           same3(worldPosition, other.worldPosition) && same3(worldNormal, other.worldNormal) &&
           screenPosition.x == other.screenPosition.x && screenPosition.y == other.screenPosition.y && displayIndex == other.displayIndex;
}

// Mixes only the game object, depth and sortingOrder. Equals compares these three as well, so
// equal results have equal hashes; results that differ only in other fields, such as distance,
// share a hash and are told apart by Equals.
int32_t RaycastResult::GetHashCode() const
{
    const auto address = reinterpret_cast<uintptr_t>(m_GameObject.GetObject());
    // Folds the upper half of the address into the lower before the cast drops it. For address
    // 0x200000010, depth 3 and sortingOrder 1, the fold gives 0x12 (18), 18 ^ 3 is 17, and 17 ^
    // 256 is 273.
    return static_cast<int32_t>(address ^ (address >> 32)) ^ depth ^ (sortingOrder << 8);
}

void RaycastResult::Describe(managed::ClassBuilder<RaycastResult>& d)
{
    using namespace managed;
    d.Name(kUIEventsNamespace, "RaycastResult", kUIAssembly);
    // Private to scripts, which reach it through the gameObject property registered below.
    d.Field("m_GameObject", &RaycastResult::m_GameObject, kFieldPrivate);
    d.Field("module", &RaycastResult::module, kFieldPublic);
    d.Field("distance", &RaycastResult::distance, kFieldPublic);
    d.Field("index", &RaycastResult::index, kFieldPublic);
    d.Field("depth", &RaycastResult::depth, kFieldPublic);
    d.Field("sortingLayer", &RaycastResult::sortingLayer, kFieldPublic);
    d.Field("sortingOrder", &RaycastResult::sortingOrder, kFieldPublic);
    d.Field("worldPosition", &RaycastResult::worldPosition, kFieldPublic);
    d.Field("worldNormal", &RaycastResult::worldNormal, kFieldPublic);
    d.Field("screenPosition", &RaycastResult::screenPosition, kFieldPublic);
    d.Field("displayIndex", &RaycastResult::displayIndex, kFieldPublic);
    d.Property<&RaycastResult::get_gameObject, &RaycastResult::set_gameObject>("gameObject");
    d.Property<&RaycastResult::get_isValid>("isValid");
    d.Method<&RaycastResult::Clear>("Clear");
    d.Method<&RaycastResult::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(RaycastResult)

void AbstractEventData::Describe(managed::ClassBuilder<AbstractEventData>& d)
{
    using namespace managed;
    d.Name(kUIEventsNamespace, "AbstractEventData", kUIAssembly).Flags(kTypeAbstract);
    // Family access lets derived script classes read and write the flag directly, while other code
    // goes through Use, Reset and get_used.
    d.Field("m_Used", &AbstractEventData::m_Used, kFieldFamily);
    d.Method<&AbstractEventData::Reset>("Reset", kMethodPublic | kMethodVirtual);
    d.Method<&AbstractEventData::Use>("Use", kMethodPublic | kMethodVirtual);
    d.Method<&AbstractEventData::get_used>("get_used", kMethodPublic | kMethodVirtual | kMethodSpecialName);
}
MANAGED_CLASS_DEFINE(AbstractEventData)

BaseEventData::BaseEventData(EventSystem* eventSystem) : m_EventSystem(eventSystem) {}

// Asks the event system each time, so the answer is the selection at the time of the call, not at
// the creation of the event. Needs an event made with an event system, as m_EventSystem is used
// without a null test; the same holds for the setter.
managed::Ref<GameObject> BaseEventData::get_selectedObject()
{
    return m_EventSystem->get_currentSelectedGameObject();
}

void BaseEventData::set_selectedObject(GameObject* value)
{
    // Passes this event along, so the event system has the data of the event that caused the
    // change.
    m_EventSystem->SetSelectedGameObject(value, this);
}

void BaseEventData::Describe(managed::ClassBuilder<BaseEventData>& d)
{
    using namespace managed;
    d.Name(kUIEventsNamespace, "BaseEventData", kUIAssembly);
    d.Field("m_EventSystem", &BaseEventData::m_EventSystem, kFieldPrivate | kFieldInitOnly);
    d.Property<&BaseEventData::get_selectedObject, &BaseEventData::set_selectedObject>("selectedObject");
}
MANAGED_CLASS_DEFINE(BaseEventData)

void AxisEventData::Describe(managed::ClassBuilder<AxisEventData>& d)
{
    using namespace managed;
    d.Name(kUIEventsNamespace, "AxisEventData", kUIAssembly).Flags(kTypeSealed);
    d.Field("<moveVector>k__BackingField", &AxisEventData::moveVector, kFieldPrivate);
    d.Field("<moveDir>k__BackingField", &AxisEventData::moveDir, kFieldPrivate);
    d.Property<&AxisEventData::get_moveVector, &AxisEventData::set_moveVector>("moveVector");
    d.Property<&AxisEventData::get_moveDir, &AxisEventData::set_moveDir>("moveDir");
}
MANAGED_CLASS_DEFINE(AxisEventData)

PointerEventData::PointerEventData() : hovered(managed::New<GameObjectList>()) {}

PointerEventData::PointerEventData(EventSystem* eventSystem) : BaseEventData(eventSystem), hovered(managed::New<GameObjectList>()) {}

// Changes the pressed object and keeps the one before it in lastPress. Going from A to B leaves
// lastPress at A; setting null after that leaves it at B.
void PointerEventData::set_pointerPress(GameObject* value)
{
    // Without this return, setting the same object twice would overwrite lastPress with the
    // current object. After a release, a second null would likewise erase the object remembered
    // from the first.
    if (m_PointerPress.Get() == value)
        return;
    // Must run before the next line, which overwrites the old value.
    lastPress = m_PointerPress;
    m_PointerPress = managed::Ref<GameObject>(value);
}

// Compares the squared length with zero, which needs no square root: a delta of (3, -4) gives 25
// and counts as moving, while (0, 0) does not.
bool PointerEventData::IsPointerMoving() const
{
    return delta.x * delta.x + delta.y * delta.y > 0.0f;
}

// Either axis is enough, so purely horizontal scrolling counts too.
bool PointerEventData::IsScrolling() const
{
    return scrollDelta.x * scrollDelta.x + scrollDelta.y * scrollDelta.y > 0.0f;
}

// Gives the camera of the raycaster behind the current hit, or a null reference when there is no
// such raycaster or it has been destroyed. Callers have to expect null in the other case too,
// since a raycaster's get_eventCamera may itself return none.
managed::Ref<Camera> PointerEventData::get_enterEventCamera() const
{
    if (!VeltoEngine::Object::op_Implicit(pointerCurrentRaycast.module.Get()))
        return managed::Ref<Camera>();
    return pointerCurrentRaycast.module->get_eventCamera();
}

// Works on the raycast stored for the press, so its camera can differ from get_enterEventCamera
// when the pointer has since moved to something hit by another raycaster.
managed::Ref<Camera> PointerEventData::get_pressEventCamera() const
{
    if (!VeltoEngine::Object::op_Implicit(pointerPressRaycast.module.Get()))
        return managed::Ref<Camera>();
    return pointerPressRaycast.module->get_eventCamera();
}

// Builds a multi-line dump with both raycasts nested at the end. An invalid raycast contributes an
// empty string, so its heading is then followed by a blank line.
managed::Ref<managed::String> PointerEventData::ToString()
{
    // The temporary strings behind the c_str() pointers live until the end of this full statement,
    // so they outlast the Format call. Moving one of the pointers into a variable beforehand would
    // leave it dangling.
    const core::string text =
        Format("position: %s\ndelta: %s\neligibleForClick: %s\npointerEnter: %s\npointerPress: %s\n"
               "lastPointerPress: %s\npointerDrag: %s\nuseDragThreshold: %s\nCurrent Raycast:\n%s\nPress Raycast:\n%s",
               VectorText(position).c_str(), VectorText(delta).c_str(), eligibleForClick ? "True" : "False",
               EventObjectText(pointerEnter.Get()).c_str(), EventObjectText(m_PointerPress.Get()).c_str(),
               EventObjectText(lastPress.Get()).c_str(), EventObjectText(pointerDrag.Get()).c_str(), useDragThreshold ? "True" : "False",
               managed::String::ToUTF8(pointerCurrentRaycast.ToString().Get()).c_str(),
               managed::String::ToUTF8(pointerPressRaycast.ToString().Get()).c_str());
    return managed::String::Create(text.c_str());
}

void PointerEventData::Describe(managed::ClassBuilder<PointerEventData>& d)
{
    using namespace managed;
    d.Name(kUIEventsNamespace, "PointerEventData", kUIAssembly);
    // Names of this form are the ones C# gives to the storage of automatic properties. The fields
    // are registered as private, in contrast to hovered, which is a plain public field.
    d.Field("<pointerEnter>k__BackingField", &PointerEventData::pointerEnter, kFieldPrivate);
    d.Field("m_PointerPress", &PointerEventData::m_PointerPress, kFieldPrivate);
    d.Field("<lastPress>k__BackingField", &PointerEventData::lastPress, kFieldPrivate);
    d.Field("<rawPointerPress>k__BackingField", &PointerEventData::rawPointerPress, kFieldPrivate);
    d.Field("<pointerDrag>k__BackingField", &PointerEventData::pointerDrag, kFieldPrivate);
    d.Field("<pointerCurrentRaycast>k__BackingField", &PointerEventData::pointerCurrentRaycast, kFieldPrivate);
    d.Field("<pointerPressRaycast>k__BackingField", &PointerEventData::pointerPressRaycast, kFieldPrivate);
    d.Field("hovered", &PointerEventData::hovered, kFieldPublic);
    d.Field("<eligibleForClick>k__BackingField", &PointerEventData::eligibleForClick, kFieldPrivate);
    d.Field("<pointerId>k__BackingField", &PointerEventData::pointerId, kFieldPrivate);
    d.Field("<position>k__BackingField", &PointerEventData::position, kFieldPrivate);
    d.Field("<delta>k__BackingField", &PointerEventData::delta, kFieldPrivate);
    d.Field("<pressPosition>k__BackingField", &PointerEventData::pressPosition, kFieldPrivate);
    d.Field("<worldPosition>k__BackingField", &PointerEventData::worldPosition, kFieldPrivate);
    d.Field("<worldNormal>k__BackingField", &PointerEventData::worldNormal, kFieldPrivate);
    d.Field("<clickTime>k__BackingField", &PointerEventData::clickTime, kFieldPrivate);
    d.Field("<clickCount>k__BackingField", &PointerEventData::clickCount, kFieldPrivate);
    d.Field("<scrollDelta>k__BackingField", &PointerEventData::scrollDelta, kFieldPrivate);
    d.Field("<useDragThreshold>k__BackingField", &PointerEventData::useDragThreshold, kFieldPrivate);
    d.Field("<dragging>k__BackingField", &PointerEventData::dragging, kFieldPrivate);
    d.Field("<button>k__BackingField", &PointerEventData::button, kFieldPrivate);
    d.Property<&PointerEventData::get_pointerPress, &PointerEventData::set_pointerPress>("pointerPress");
    // Registered with a getter only; the value changes as a side effect of set_pointerPress.
    d.Property<&PointerEventData::get_lastPress>("lastPress");
    d.Method<&PointerEventData::IsPointerMoving>("IsPointerMoving");
    d.Method<&PointerEventData::IsScrolling>("IsScrolling");
    d.Property<&PointerEventData::get_enterEventCamera>("enterEventCamera");
    d.Property<&PointerEventData::get_pressEventCamera>("pressEventCamera");
    d.Method<&PointerEventData::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(PointerEventData)
} // namespace VeltoEngine::UIEvents

// Defined outside the VeltoEngine namespaces because it belongs to a specialization of
// managed::ClassOf, and C++ allows such a member to be defined only in a namespace that encloses
// that template. The names are fully qualified for the same reason.
void managed::ClassOf<VeltoEngine::UIEvents::MoveDirection>::Describe(ClassBuilder<VeltoEngine::UIEvents::MoveDirection>& d)
{
    d.Name(VeltoEngine::kUIEventsNamespace, "MoveDirection", VeltoEngine::kUIAssembly).Defines(0, 4);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UIEvents::MoveDirection)

void managed::ClassOf<VeltoEngine::UIEvents::PointerEventData::InputButton>::Describe(
    ClassBuilder<VeltoEngine::UIEvents::PointerEventData::InputButton>& d)
{
    // InputButton is declared inside PointerEventData, and NestedIn gives the managed type the
    // same nesting, so scripts name it through the outer class.
    d.Name(VeltoEngine::kUIEventsNamespace, "InputButton", VeltoEngine::kUIAssembly)
        .NestedIn<VeltoEngine::UIEvents::PointerEventData>()
        .Defines(0, 2);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UIEvents::PointerEventData::InputButton)

void managed::ClassOf<VeltoEngine::UIEvents::PointerEventData::FramePressState>::Describe(
    ClassBuilder<VeltoEngine::UIEvents::PointerEventData::FramePressState>& d)
{
    // Nested in PointerEventData in the same way as InputButton.
    d.Name(VeltoEngine::kUIEventsNamespace, "FramePressState", VeltoEngine::kUIAssembly)
        .NestedIn<VeltoEngine::UIEvents::PointerEventData>()
        .Defines(0, 3);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UIEvents::PointerEventData::FramePressState)
