/*
 * Supplies the non-template half of event dispatch: the per-interface entry functions, the
 * eligibility test, the parent chain and the error reports. One macro list,
 * VELTO_UI_EVENT_HANDLERS, is expanded several times to define, describe and create a delegate for
 * each handler interface, so the expansions stay in step. The templates in the header fetch a
 * pooled handler list, fill it through ShouldSendToComponent and invoke such a delegate, which
 * lands in the matching Execute overload here. The delegates, the pool and the shared chain list
 * live in ExecuteEventsStatics and must be set by Initialize before any dispatch.
 */
#include "ScriptingApi/UI/Events/ExecuteEvents.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Utilities/StringFormat.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"

namespace VeltoEngine::UIEvents
{
namespace execute_events_detail
{
// The single open generic class with one type parameter; EventFunctionTag builds each closed
// EventFunction class from it.
const managed::Class* GetEventFunctionDefinition()
{
    return managed::DefineGenericClass(kUIEventsNamespace, "ExecuteEvents/EventFunction`1", kUIAssembly, 1);
}

void RaiseWrongEventData(const managed::Class* actual, const managed::Class* expected)
{
    managed::RaiseArgumentException(
        Format("Event data of type %s cannot be used as %s.", actual->GetFullName().c_str(), expected->GetFullName().c_str()).c_str());
}

// Creates the exception but only logs it, so the dispatch loop can go on with the next handler.
void LogUnconvertibleHandler(managed::Object* handler, const managed::Class* expected)
{
    managed::Ref<managed::Exception> exception = managed::CreateException<managed::InvalidCastException>(
        Format("Component %s cannot handle events of %s.", handler->GetClass()->GetFullName().c_str(), expected->GetFullName().c_str())
            .c_str());
    Debug::LogException(exception.Get());
}

// The handler goes along as the log's context object; one that is no engine object gives a null
// context.
void LogHandlerException(const managed::ManagedException& exception, managed::Object* handler)
{
    Debug::LogExceptionWithContext(exception.GetException().Get(), managed::As<VeltoEngine::Object>(handler).Get());
}

// Decides eligibility for GetEventList. The interface test comes first, then a Behaviour must also
// be active and enabled. A component that is no Behaviour has no such state and qualifies by its
// interface alone.
bool ShouldSendToComponent(Component* component, const managed::Class* handlerInterface)
{
    if (component == nullptr || !managed::IsInstanceOfClass(component, handlerInterface))
        return false;
    if (managed::IsInstanceOf<Behaviour>(component))
        return static_cast<Behaviour*>(component)->get_isActiveAndEnabled();
    return true;
}
} // namespace execute_events_detail

namespace
{
ExecuteEventsStatics& Statics()
{
    return *managed::GetStatics<ExecuteEventsStatics>();
}

// The pointer and move entries check the record's class before the handler runs.
template <class Record> managed::Ref<Record> EntryRecord(BaseEventData* eventData)
{
    // A plain base record needs no conversion and is passed on unchecked, even when null. A null
    // record therefore reaches a handler that takes BaseEventData, but raises for one that takes a
    // pointer record.
    if constexpr (std::is_same_v<Record, BaseEventData>)
        return managed::Ref<BaseEventData>(eventData);
    else
        return ExecuteEvents::ValidateEventData<Record>(eventData);
}
} // namespace

// Gives each interface a getter for its cached delegate and an Execute overload chosen by the
// handler's type. The local reference holds the converted record until the handler returns.
#define VELTO_DEFINE_HANDLER_ENTRY(Interface, MethodName, Record, Prop)                                                                    \
    managed::Ref<EventFunction<Interface>> ExecuteEvents::get_##Prop()                                                                     \
    {                                                                                                                                      \
        return Statics().s_##Prop;                                                                                                         \
    }                                                                                                                                      \
    void ExecuteEvents::Execute(Interface* handler, BaseEventData* eventData)                                                              \
    {                                                                                                                                      \
        managed::Ref<Record> record = EntryRecord<Record>(eventData);                                                                      \
        handler->MethodName(record.Get());                                                                                                 \
    }
VELTO_UI_EVENT_HANDLERS(VELTO_DEFINE_HANDLER_ENTRY)
#undef VELTO_DEFINE_HANDLER_ENTRY

void ExecuteEvents::GetEventChain(GameObject* root, TransformList* eventChain)
{
    // Cleared before the root is tested, so a null root leaves an empty chain and not the one of
    // the previous event.
    eventChain->Clear();
    if (!VeltoEngine::Object::op_Implicit(root))
        return;
    managed::Ref<Transform> t = managed::Cast<Transform>(root->get_transform().GetObject());
    // Adds the start first and the topmost parent last: a label inside a button inside a panel
    // gives label, button, panel. ExecuteHierarchy depends on this order to find the nearest
    // handler.
    while (VeltoEngine::Object::op_Implicit(t.Get()))
    {
        eventChain->Add(t);
        t = t->get_parent();
    }
}

managed::Ref<ExecuteEvents::HandlerListPool> ExecuteEvents::HandlerPool()
{
    return Statics().s_HandlerListPool;
}

// The same list is returned on every call, so its contents last only until the next GetEventChain
// on it.
managed::Ref<ExecuteEvents::TransformList> ExecuteEvents::InternalTransformList()
{
    return Statics().s_InternalTransformList;
}

void ExecuteEvents::Describe(managed::ClassBuilder<ExecuteEvents>& d)
{
    using namespace managed;
    // Abstract and sealed together is how managed metadata marks a static class.
    d.Name(kUIEventsNamespace, "ExecuteEvents", kUIAssembly).Flags(kTypeAbstract | kTypeSealed);
// The signature is spelled out because Execute is overloaded once per interface and the name alone
// would be ambiguous.
#define VELTO_DESCRIBE_HANDLER_ENTRY(Interface, MethodName, Record, Prop)                                                                  \
    d.StaticField("s_" #Prop, &ExecuteEventsStatics::s_##Prop, kFieldPrivate | kFieldInitOnly);                                            \
    d.Property<&ExecuteEvents::get_##Prop>(#Prop);                                                                                         \
    d.Method<void(Interface*, BaseEventData*), &ExecuteEvents::Execute>("Execute", kMethodPrivate | kMethodStatic)                         \
        .Params({"handler", "eventData"});
    VELTO_UI_EVENT_HANDLERS(VELTO_DESCRIBE_HANDLER_ENTRY)
#undef VELTO_DESCRIBE_HANDLER_ENTRY
    d.StaticField("s_HandlerListPool", &ExecuteEventsStatics::s_HandlerListPool, kFieldPrivate | kFieldInitOnly);
    d.StaticField("s_InternalTransformList", &ExecuteEventsStatics::s_InternalTransformList, kFieldPrivate | kFieldInitOnly);
    d.Method<&ExecuteEvents::GetEventChain>("GetEventChain", kMethodPrivate | kMethodStatic).Params({"root", "eventChain"});
    d.Method<&ExecuteEvents::ClearHandlerList>("ClearHandlerList", kMethodPrivate | kMethodStatic).Params({"l"});
}
MANAGED_CLASS_DEFINE(ExecuteEvents)

void ExecuteEventsStatics::Describe(managed::ClassBuilder<ExecuteEventsStatics>& d)
{
    using namespace managed;
    // These are the same fields that ExecuteEvents lists as its static fields; this class is the
    // object that stores them.
    d.Name(kUIEventsNamespace, "ExecuteEvents/Statics", kUIAssembly);
#define VELTO_DESCRIBE_HANDLER_FIELD(Interface, MethodName, Record, Prop)                                                                  \
    d.Field("s_" #Prop, &ExecuteEventsStatics::s_##Prop, kFieldPrivate | kFieldStatic);
    VELTO_UI_EVENT_HANDLERS(VELTO_DESCRIBE_HANDLER_FIELD)
#undef VELTO_DESCRIBE_HANDLER_FIELD
    d.Field("s_HandlerListPool", &ExecuteEventsStatics::s_HandlerListPool, kFieldPrivate | kFieldStatic);
    d.Field("s_InternalTransformList", &ExecuteEventsStatics::s_InternalTransformList, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(ExecuteEventsStatics)

void ExecuteEventsStatics::Initialize()
{
// The cast selects the overload for this interface; without it the address of Execute would be
// ambiguous.
#define VELTO_MAKE_HANDLER_ENTRY(Interface, MethodName, Record, Prop)                                                                      \
    s_##Prop = EventFunction<Interface>::Create(static_cast<void (*)(Interface*, BaseEventData*)>(&ExecuteEvents::Execute));
    VELTO_UI_EVENT_HANDLERS(VELTO_MAKE_HANDLER_ENTRY)
#undef VELTO_MAKE_HANDLER_ENTRY
    using ListAction = ExecuteEvents::HandlerListPool::ObjectAction;
    // ClearHandlerList is the pool's hook for emptying a list between uses. Execute and
    // CanHandleEvent judge by the count of a list they have just filled, so a leftover handler
    // would be called again or counted as a match.
    s_HandlerListPool = managed::New<ExecuteEvents::HandlerListPool>(nullptr, ListAction::Create(&ExecuteEvents::ClearHandlerList).Get());
    // 30 is the initial capacity, not a limit: the list starts empty and grows for a deeper
    // hierarchy.
    s_InternalTransformList = managed::New<ExecuteEvents::TransformList>(30);
}
} // namespace VeltoEngine::UIEvents
