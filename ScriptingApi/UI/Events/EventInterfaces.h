#pragma once

#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Object.h"
#include "ScriptingApi/UI/Events/EventData.h"

// What a component implements to receive events: one interface per event
// kind, each with one method taking its record. A component lists the ones
// it implements after its base class.
namespace VeltoEngine::UIEvents
{
// The marker every handler interface derives from.
class IEventSystemHandler : public managed::Interface
{
    MANAGED_INTERFACE(IEventSystemHandler)
};

class IPointerEnterHandler : public IEventSystemHandler
{
    MANAGED_INTERFACE(IPointerEnterHandler)

public:
    virtual void OnPointerEnter(PointerEventData* eventData) = 0;
};

class IPointerExitHandler : public IEventSystemHandler
{
    MANAGED_INTERFACE(IPointerExitHandler)

public:
    virtual void OnPointerExit(PointerEventData* eventData) = 0;
};

class IPointerDownHandler : public IEventSystemHandler
{
    MANAGED_INTERFACE(IPointerDownHandler)

public:
    virtual void OnPointerDown(PointerEventData* eventData) = 0;
};

class IPointerUpHandler : public IEventSystemHandler
{
    MANAGED_INTERFACE(IPointerUpHandler)

public:
    virtual void OnPointerUp(PointerEventData* eventData) = 0;
};

class IPointerClickHandler : public IEventSystemHandler
{
    MANAGED_INTERFACE(IPointerClickHandler)

public:
    virtual void OnPointerClick(PointerEventData* eventData) = 0;
};

class IInitializePotentialDragHandler : public IEventSystemHandler
{
    MANAGED_INTERFACE(IInitializePotentialDragHandler)

public:
    virtual void OnInitializePotentialDrag(PointerEventData* eventData) = 0;
};

class IBeginDragHandler : public IEventSystemHandler
{
    MANAGED_INTERFACE(IBeginDragHandler)

public:
    virtual void OnBeginDrag(PointerEventData* eventData) = 0;
};

class IDragHandler : public IEventSystemHandler
{
    MANAGED_INTERFACE(IDragHandler)

public:
    virtual void OnDrag(PointerEventData* eventData) = 0;
};

class IEndDragHandler : public IEventSystemHandler
{
    MANAGED_INTERFACE(IEndDragHandler)

public:
    virtual void OnEndDrag(PointerEventData* eventData) = 0;
};

class IDropHandler : public IEventSystemHandler
{
    MANAGED_INTERFACE(IDropHandler)

public:
    virtual void OnDrop(PointerEventData* eventData) = 0;
};

class IScrollHandler : public IEventSystemHandler
{
    MANAGED_INTERFACE(IScrollHandler)

public:
    virtual void OnScroll(PointerEventData* eventData) = 0;
};

class IUpdateSelectedHandler : public IEventSystemHandler
{
    MANAGED_INTERFACE(IUpdateSelectedHandler)

public:
    virtual void OnUpdateSelected(BaseEventData* eventData) = 0;
};

class ISelectHandler : public IEventSystemHandler
{
    MANAGED_INTERFACE(ISelectHandler)

public:
    virtual void OnSelect(BaseEventData* eventData) = 0;
};

class IDeselectHandler : public IEventSystemHandler
{
    MANAGED_INTERFACE(IDeselectHandler)

public:
    virtual void OnDeselect(BaseEventData* eventData) = 0;
};

class IMoveHandler : public IEventSystemHandler
{
    MANAGED_INTERFACE(IMoveHandler)

public:
    virtual void OnMove(AxisEventData* eventData) = 0;
};

class ISubmitHandler : public IEventSystemHandler
{
    MANAGED_INTERFACE(ISubmitHandler)

public:
    virtual void OnSubmit(BaseEventData* eventData) = 0;
};

class ICancelHandler : public IEventSystemHandler
{
    MANAGED_INTERFACE(ICancelHandler)

public:
    virtual void OnCancel(BaseEventData* eventData) = 0;
};

} // namespace VeltoEngine::UIEvents

// The handler table, in entry order: (interface, method, record, property).
#define VELTO_UI_EVENT_HANDLERS(X)                                                                                                         \
    X(IPointerEnterHandler, OnPointerEnter, PointerEventData, pointerEnterHandler)                                                         \
    X(IPointerExitHandler, OnPointerExit, PointerEventData, pointerExitHandler)                                                            \
    X(IPointerDownHandler, OnPointerDown, PointerEventData, pointerDownHandler)                                                            \
    X(IPointerUpHandler, OnPointerUp, PointerEventData, pointerUpHandler)                                                                  \
    X(IPointerClickHandler, OnPointerClick, PointerEventData, pointerClickHandler)                                                         \
    X(IInitializePotentialDragHandler, OnInitializePotentialDrag, PointerEventData, initializePotentialDragHandler)                        \
    X(IBeginDragHandler, OnBeginDrag, PointerEventData, beginDragHandler)                                                                  \
    X(IDragHandler, OnDrag, PointerEventData, dragHandler)                                                                                 \
    X(IEndDragHandler, OnEndDrag, PointerEventData, endDragHandler)                                                                        \
    X(IDropHandler, OnDrop, PointerEventData, dropHandler)                                                                                 \
    X(IScrollHandler, OnScroll, PointerEventData, scrollHandler)                                                                           \
    X(IUpdateSelectedHandler, OnUpdateSelected, BaseEventData, updateSelectedHandler)                                                      \
    X(ISelectHandler, OnSelect, BaseEventData, selectHandler)                                                                              \
    X(IDeselectHandler, OnDeselect, BaseEventData, deselectHandler)                                                                        \
    X(IMoveHandler, OnMove, AxisEventData, moveHandler)                                                                                    \
    X(ISubmitHandler, OnSubmit, BaseEventData, submitHandler)                                                                              \
    X(ICancelHandler, OnCancel, BaseEventData, cancelHandler)
