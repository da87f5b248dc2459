/*
 * Declares a component that receives seventeen kinds of UI event and passes each one to a single
 * private dispatcher. The inline handlers differ only in the kind they hand to Execute, which
 * compares it with the eventID of every stored entry. An entry pairs one kind with one callback
 * event, and the list of entries is the only state the component adds. That list may be null until
 * get_triggers is called, so code should reach it through the accessors.
 */
#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Events.h"
#include "ScriptingApi/UI/Events/EventInterfaces.h"

// Wires any event of its object to persistent callbacks stored with the
// scene. It handles every kind, so it is the press, drag, scroll and drop
// target of its object even for kinds it has no entry for.
namespace VeltoEngine::UIEvents
{
// Stored with the scene: the numbers never change.
enum class EventTriggerType : int32_t
{
    // The values run from 0 to 16 without a gap, which the enum's description relies on when it
    // states only the two bounds.
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    InitializePotentialDrag = 5,
    BeginDrag = 6,
    Drag = 7,
    EndDrag = 8,
    Drop = 9,
    Scroll = 10,
    UpdateSelected = 11,
    Select = 12,
    Deselect = 13,
    Move = 14,
    Submit = 15,
    Cancel = 16,
};

// The callback event of one entry.
class TriggerEvent final : public Events::VeltoEvent<BaseEventData*>
{
    MANAGED_CLASS(TriggerEvent, Events::VeltoEvent<BaseEventData*>)
};

// One kind and the event to invoke for it. Several entries may name the same kind; each of them is
// then invoked, in list order.
class EventTriggerEntry final : public managed::Object
{
    MANAGED_CLASS(EventTriggerEntry, managed::Object)

public:
    // Creates the callback event at once, so listeners can be added to a new entry without a null
    // test. The field is public and can still be set to null later, which Execute tolerates.
    EventTriggerEntry();

    // A new entry reacts to clicks (value 4) until another kind is assigned.
    EventTriggerType eventID = EventTriggerType::PointerClick;
    managed::Ref<TriggerEvent> callback;
};

// Not final, and its handlers are virtual: a derived class that overrides one without calling the
// base version stops the stored entries of that kind from running.
class EventTrigger : public MonoBehaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler,
                     public IUpdateSelectedHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IMoveHandler,
                     public ISubmitHandler,
                     public ICancelHandler
{
    MANAGED_CLASS(EventTrigger, MonoBehaviour)

public:
    using Entry = EventTriggerEntry;
    using EntryList = managed::Collections::Generic::List<managed::Ref<EventTriggerEntry>>;

    // Made empty on first use.
    managed::Ref<EntryList> get_triggers();
    // Keeps the given list itself, not a copy, so later changes by the caller show up here. Null
    // is accepted; the next get_triggers then makes a new empty list.
    void set_triggers(EntryList* value) { m_Delegates = managed::Ref<EntryList>(value); }
    // Alias of triggers: reading through it also creates a missing list.
    managed::Ref<EntryList> get_delegates() { return get_triggers(); }
    void set_delegates(EntryList* value) { set_triggers(value); }

    // The kind passed here must match the method's name. All kinds share one type, so a wrong one
    // would compile and run another kind's entries.
    void OnPointerEnter(PointerEventData* eventData) override { Execute(EventTriggerType::PointerEnter, eventData); }
    void OnPointerExit(PointerEventData* eventData) override { Execute(EventTriggerType::PointerExit, eventData); }
    void OnPointerDown(PointerEventData* eventData) override { Execute(EventTriggerType::PointerDown, eventData); }
    void OnPointerUp(PointerEventData* eventData) override { Execute(EventTriggerType::PointerUp, eventData); }
    void OnPointerClick(PointerEventData* eventData) override { Execute(EventTriggerType::PointerClick, eventData); }
    void OnInitializePotentialDrag(PointerEventData* eventData) override { Execute(EventTriggerType::InitializePotentialDrag, eventData); }
    void OnBeginDrag(PointerEventData* eventData) override { Execute(EventTriggerType::BeginDrag, eventData); }
    void OnDrag(PointerEventData* eventData) override { Execute(EventTriggerType::Drag, eventData); }
    void OnEndDrag(PointerEventData* eventData) override { Execute(EventTriggerType::EndDrag, eventData); }
    void OnDrop(PointerEventData* eventData) override { Execute(EventTriggerType::Drop, eventData); }
    void OnScroll(PointerEventData* eventData) override { Execute(EventTriggerType::Scroll, eventData); }
    void OnUpdateSelected(BaseEventData* eventData) override { Execute(EventTriggerType::UpdateSelected, eventData); }
    void OnSelect(BaseEventData* eventData) override { Execute(EventTriggerType::Select, eventData); }
    void OnDeselect(BaseEventData* eventData) override { Execute(EventTriggerType::Deselect, eventData); }
    // The axis record is passed on as its base class, as the pointer records are above; a callback
    // that needs the direction has to cast it back.
    void OnMove(AxisEventData* eventData) override { Execute(EventTriggerType::Move, eventData); }
    void OnSubmit(BaseEventData* eventData) override { Execute(EventTriggerType::Submit, eventData); }
    void OnCancel(BaseEventData* eventData) override { Execute(EventTriggerType::Cancel, eventData); }

private:
    // Every entry of the kind, in list order; null callbacks are skipped.
    void Execute(EventTriggerType id, BaseEventData* eventData);

public:
    // Public in C++ but described to managed code as private. Reading it directly can give null,
    // while get_triggers does not.
    managed::Ref<EntryList> m_Delegates;
};
} // namespace VeltoEngine::UIEvents

MANAGED_ENUM(VeltoEngine::UIEvents::EventTriggerType)
