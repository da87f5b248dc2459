/*
 * Holds the run-time half of a component that turns UI events into stored callbacks, together with
 * the descriptions that expose its types to managed code. Each handler in the header calls Execute
 * with its own kind, and Execute walks the list from get_triggers and invokes the entries of that
 * kind. The list is created on demand, so the walk never meets a null list. The Describe functions
 * register names, fields and interfaces that have to stay in step with the class declarations.
 */
#include "ScriptingApi/UI/Events/EventTrigger.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"

namespace VeltoEngine::UIEvents
{
// The managed name is nested in EventTrigger, although the C++ class stands at namespace scope.
void TriggerEvent::Describe(managed::ClassBuilder<TriggerEvent>& d)
{
    d.Name(kUIEventsNamespace, "TriggerEvent", kUIAssembly).NestedIn<EventTrigger>().Serializable();
}
MANAGED_CLASS_DEFINE(TriggerEvent)

EventTriggerEntry::EventTriggerEntry() : callback(managed::New<TriggerEvent>()) {}

void EventTriggerEntry::Describe(managed::ClassBuilder<EventTriggerEntry>& d)
{
    using namespace managed;
    // Managed code sees this class as EventTrigger's nested type Entry, not under its C++ name.
    d.Name(kUIEventsNamespace, "Entry", kUIAssembly).NestedIn<EventTrigger>().Serializable();
    d.Field("eventID", &EventTriggerEntry::eventID, kFieldPublic);
    d.Field("callback", &EventTriggerEntry::callback, kFieldPublic);
}
MANAGED_CLASS_DEFINE(EventTriggerEntry)

managed::Ref<EventTrigger::EntryList> EventTrigger::get_triggers()
{
    // A list set to null is replaced here too, so readers going through this getter always receive
    // a list.
    if (!m_Delegates)
        m_Delegates = managed::New<EntryList>();
    return m_Delegates;
}

void EventTrigger::Execute(EventTriggerType id, BaseEventData* eventData)
{
    // Holding a reference keeps this list alive if a callback assigns another one to triggers; the
    // loop then finishes over the old list.
    managed::Ref<EntryList> entries = get_triggers();
    // By index: a callback may change the list.
    for (int32_t i = 0; i < entries->GetCount(); ++i)
    {
        // The count is read again on every pass and the entry is held locally, so a callback may
        // remove its own entry. Removal shifts the rest: if entry 0 removes itself, the former
        // entry 1 moves to index 0 and the loop goes on at index 1.
        managed::Ref<EventTriggerEntry> entry = entries->GetItem(i);
        // Empty list slots are skipped as well. Nothing here catches an exception, so one that
        // leaves Invoke ends the walk before the later entries.
        if (entry && entry->eventID == id && entry->callback)
            entry->callback->Invoke(eventData);
    }
}

void EventTrigger::Describe(managed::ClassBuilder<EventTrigger>& d)
{
    using namespace managed;
    constexpr uint32_t kHandler = kMethodPublic | kMethodVirtual;
    // These seventeen interfaces repeat the base list of the C++ class; a handler added there
    // needs its line here and its method below.
    d.Name(kUIEventsNamespace, "EventTrigger", kUIAssembly)
        .Implements<IPointerEnterHandler>()
        .Implements<IPointerExitHandler>()
        .Implements<IPointerDownHandler>()
        .Implements<IPointerUpHandler>()
        .Implements<IPointerClickHandler>()
        .Implements<IInitializePotentialDragHandler>()
        .Implements<IBeginDragHandler>()
        .Implements<IDragHandler>()
        .Implements<IEndDragHandler>()
        .Implements<IDropHandler>()
        .Implements<IScrollHandler>()
        .Implements<IUpdateSelectedHandler>()
        .Implements<ISelectHandler>()
        .Implements<IDeselectHandler>()
        .Implements<IMoveHandler>()
        .Implements<ISubmitHandler>()
        .Implements<ICancelHandler>();
    // The private field is stored with the scene, and data saved under the older name "delegates"
    // still maps to it.
    d.Field("m_Delegates", &EventTrigger::m_Delegates, kFieldPrivate).SerializeField().FormerlySerializedAs("delegates");
    d.Property<&EventTrigger::get_triggers, &EventTrigger::set_triggers>("triggers");
    // A second name for the same list: both accessors forward to the triggers pair.
    d.Property<&EventTrigger::get_delegates, &EventTrigger::set_delegates>("delegates");
    d.Method<&EventTrigger::OnPointerEnter>("OnPointerEnter", kHandler).Params({"eventData"});
    d.Method<&EventTrigger::OnPointerExit>("OnPointerExit", kHandler).Params({"eventData"});
    d.Method<&EventTrigger::OnPointerDown>("OnPointerDown", kHandler).Params({"eventData"});
    d.Method<&EventTrigger::OnPointerUp>("OnPointerUp", kHandler).Params({"eventData"});
    d.Method<&EventTrigger::OnPointerClick>("OnPointerClick", kHandler).Params({"eventData"});
    d.Method<&EventTrigger::OnInitializePotentialDrag>("OnInitializePotentialDrag", kHandler).Params({"eventData"});
    d.Method<&EventTrigger::OnBeginDrag>("OnBeginDrag", kHandler).Params({"eventData"});
    d.Method<&EventTrigger::OnDrag>("OnDrag", kHandler).Params({"eventData"});
    d.Method<&EventTrigger::OnEndDrag>("OnEndDrag", kHandler).Params({"eventData"});
    d.Method<&EventTrigger::OnDrop>("OnDrop", kHandler).Params({"eventData"});
    d.Method<&EventTrigger::OnScroll>("OnScroll", kHandler).Params({"eventData"});
    d.Method<&EventTrigger::OnUpdateSelected>("OnUpdateSelected", kHandler).Params({"eventData"});
    d.Method<&EventTrigger::OnSelect>("OnSelect", kHandler).Params({"eventData"});
    d.Method<&EventTrigger::OnDeselect>("OnDeselect", kHandler).Params({"eventData"});
    d.Method<&EventTrigger::OnMove>("OnMove", kHandler).Params({"eventData"});
    d.Method<&EventTrigger::OnSubmit>("OnSubmit", kHandler).Params({"eventData"});
    d.Method<&EventTrigger::OnCancel>("OnCancel", kHandler).Params({"eventData"});
    d.Method<&EventTrigger::Execute>("Execute", kMethodPrivate).Params({"id", "eventData"});
}
MANAGED_CLASS_DEFINE(EventTrigger)
} // namespace VeltoEngine::UIEvents

void managed::ClassOf<VeltoEngine::UIEvents::EventTriggerType>::Describe(ClassBuilder<VeltoEngine::UIEvents::EventTriggerType>& d)
{
    // Covers the values 0 (PointerEnter) to 16 (Cancel); a kind added after Cancel has to raise
    // the upper bound.
    d.Name(VeltoEngine::kUIEventsNamespace, "EventTriggerType", VeltoEngine::kUIAssembly).Defines(0, 16);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UIEvents::EventTriggerType)
