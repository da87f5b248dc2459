#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/Events/Collections.h"
#include "ScriptingApi/UI/Events/EventData.h"
#include "ScriptingApi/UI/Events/EventInterfaces.h"

// Delivers an event to the components of a game object that handle it: every
// eligible handler of one object, or the nearest object up the hierarchy
// that has one. A handler that raises is logged and the next one still runs.
// Dispatch allocates nothing once warm: handler and component lists come
// from pools and the parent chain reuses one list. Main thread only.
//
// The generic operations are C++ templates over a handler interface.
namespace VeltoEngine::UIEvents
{
namespace execute_events_detail
{
const managed::Class* GetEventFunctionDefinition();
struct EventFunctionTag
{
    template <class R, class H, class D, class Builder> static void Describe(Builder& d)
    {
        d.GenericInstanceOf(GetEventFunctionDefinition(), {managed::delegate_detail::ArgumentClass<H>()});
    }
};
[[noreturn]] void RaiseWrongEventData(const managed::Class* actual, const managed::Class* expected);
void LogUnconvertibleHandler(managed::Object* handler, const managed::Class* expected);
void LogHandlerException(const managed::ManagedException& exception, managed::Object* handler);
bool ShouldSendToComponent(Component* component, const managed::Class* handlerInterface);
} // namespace execute_events_detail

// ExecuteEvents.EventFunction`1: calls one handler with the record.
template <class T> using EventFunction = managed::DelegateOf<execute_events_detail::EventFunctionTag, void(T*, BaseEventData*)>;

class ExecuteEventsStatics;

class ExecuteEvents final : public managed::Object
{
    MANAGED_CLASS(ExecuteEvents, managed::Object)

public:
    using HandlerList = managed::Collections::Generic::List<managed::Ref<IEventSystemHandler>>;
    using HandlerListPool = UI::ObjectPool<HandlerList>;
    using TransformList = managed::Collections::Generic::List<managed::Ref<Transform>>;

#define VELTO_DECLARE_HANDLER_ENTRY(Interface, MethodName, Record, Prop)                                                                   \
    static managed::Ref<EventFunction<Interface>> get_##Prop();                                                                            \
    static void Execute(Interface* handler, BaseEventData* eventData);
    VELTO_UI_EVENT_HANDLERS(VELTO_DECLARE_HANDLER_ENTRY)
#undef VELTO_DECLARE_HANDLER_ENTRY

    // The record as a T; a null record raises System.NullReferenceException,
    // a record of another class System.ArgumentException.
    template <class T> static managed::Ref<T> ValidateEventData(BaseEventData* data);
    // True when the target had at least one eligible handler, whatever they did.
    template <class T> static bool Execute(GameObject* target, BaseEventData* eventData, EventFunction<T>* functor);
    // The nearest object from the root up that handled the event, or null.
    template <class T>
    static managed::Ref<GameObject> ExecuteHierarchy(GameObject* root, BaseEventData* eventData, EventFunction<T>* callbackFunction);
    template <class T> static bool CanHandleEvent(GameObject* go);
    template <class T> static managed::Ref<GameObject> GetEventHandler(GameObject* root);
    // Appends the object's eligible handlers of T in component order; a null
    // list raises System.ArgumentNullException.
    template <class T> static void GetEventList(GameObject* go, HandlerList* results);
    template <class T> static bool ShouldSendToComponent(Component* component)
    {
        return execute_events_detail::ShouldSendToComponent(component, managed::ClassOf<T>::Get());
    }
    // The root's transform and every parent up to the top; empty for null.
    static void GetEventChain(GameObject* root, TransformList* eventChain);

    static managed::Ref<HandlerListPool> HandlerPool();
    static managed::Ref<TransformList> InternalTransformList();
    static void ClearHandlerList(HandlerList* list)
    {
        list->Clear();
    }
};

class ExecuteEventsStatics final : public managed::Object
{
    MANAGED_CLASS(ExecuteEventsStatics, managed::Object)

public:
    // The static constructor: the seventeen entries, the pool and the chain.
    void Initialize();

#define VELTO_DECLARE_HANDLER_FIELD(Interface, MethodName, Record, Prop) managed::Ref<EventFunction<Interface>> s_##Prop;
    VELTO_UI_EVENT_HANDLERS(VELTO_DECLARE_HANDLER_FIELD)
#undef VELTO_DECLARE_HANDLER_FIELD
    managed::Ref<ExecuteEvents::HandlerListPool> s_HandlerListPool;
    managed::Ref<ExecuteEvents::TransformList> s_InternalTransformList;
};

template <class T> managed::Ref<T> ExecuteEvents::ValidateEventData(BaseEventData* data)
{
    if (data == nullptr)
        managed::RaiseNullReferenceException("The event record is null.");
    if (!managed::IsInstanceOf<T>(data))
        execute_events_detail::RaiseWrongEventData(data->GetClass(), managed::ClassOf<T>::Get());
    return managed::Ref<T>::FromObject(data);
}

template <class T> void ExecuteEvents::GetEventList(GameObject* go, HandlerList* results)
{
    if (results == nullptr)
        managed::RaiseArgumentNullException("results");
    if (!VeltoEngine::Object::op_Implicit(go) || !go->get_activeInHierarchy())
        return;
    managed::Ref<ListOf<Component>> components = UI::ListPool<managed::Ref<Component>>::Get();
    go->GetComponents<Component>(components.Get());
    const int32_t count = components->GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        managed::Ref<Component> component = components->GetItem(i);
        if (ShouldSendToComponent<T>(component.Get()))
            results->Add(managed::Ref<IEventSystemHandler>::FromObject(component.Get()));
    }
    UI::ListPool<managed::Ref<Component>>::Release(components.Get());
}

template <class T> bool ExecuteEvents::Execute(GameObject* target, BaseEventData* eventData, EventFunction<T>* functor)
{
    managed::Ref<HandlerListPool> pool = HandlerPool();
    managed::Ref<HandlerList> handlers = pool->Get();
    GetEventList<T>(target, handlers.Get());
    // The list is this call's own: a handler that dispatches again takes
    // another one from the pool.
    const int32_t count = handlers->GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        managed::Ref<IEventSystemHandler> handler = handlers->GetItem(i);
        managed::Ref<T> typed = managed::As<T>(handler.GetObject());
        if (!typed)
        {
            execute_events_detail::LogUnconvertibleHandler(handler.GetObject(), managed::ClassOf<T>::Get());
            continue;
        }
        try
        {
            functor->Invoke(typed.Get(), eventData);
        }
        catch (const managed::ManagedException& e)
        {
            execute_events_detail::LogHandlerException(e, handler.GetObject());
        }
    }
    pool->Release(handlers.Get());
    return count > 0;
}

template <class T>
managed::Ref<GameObject> ExecuteEvents::ExecuteHierarchy(GameObject* root, BaseEventData* eventData, EventFunction<T>* callbackFunction)
{
    managed::Ref<TransformList> chain = InternalTransformList();
    GetEventChain(root, chain.Get());
    // By index, and left at the first object that handled the event: its
    // handler may have refilled the shared chain.
    for (int32_t i = 0; i < chain->GetCount(); ++i)
    {
        managed::Ref<GameObject> candidate = chain->GetItem(i)->get_gameObject();
        if (Execute<T>(candidate.Get(), eventData, callbackFunction))
            return candidate;
    }
    return managed::Ref<GameObject>();
}

template <class T> bool ExecuteEvents::CanHandleEvent(GameObject* go)
{
    managed::Ref<HandlerListPool> pool = HandlerPool();
    managed::Ref<HandlerList> handlers = pool->Get();
    GetEventList<T>(go, handlers.Get());
    const bool found = handlers->GetCount() != 0;
    pool->Release(handlers.Get());
    return found;
}

template <class T> managed::Ref<GameObject> ExecuteEvents::GetEventHandler(GameObject* root)
{
    if (!VeltoEngine::Object::op_Implicit(root))
        return managed::Ref<GameObject>();
    managed::Ref<Transform> t = managed::Cast<Transform>(root->get_transform().GetObject());
    while (VeltoEngine::Object::op_Implicit(t.Get()))
    {
        managed::Ref<GameObject> candidate = t->get_gameObject();
        if (CanHandleEvent<T>(candidate.Get()))
            return candidate;
        t = t->get_parent();
    }
    return managed::Ref<GameObject>();
}
} // namespace VeltoEngine::UIEvents
