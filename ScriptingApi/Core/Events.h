#pragma once

#include <cstdint>
#include <type_traits>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Attributes.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EventCalls.h"
#include "ScriptingApi/Core/Object.h"

// Serialisable events: persistent listeners stored with the event in its
// owner's data, bound by reflection at the first invocation after a read,
// then the runtime listeners code added. Every method a stored listener may
// name must be described by its class (the lookup sees described methods
// only).
namespace VeltoEngine::Events
{
enum class ListenerMode : int32_t
{
    EventArguments = 0,
    Void = 1,
    Object = 2,
    Int = 3,
    Float = 4,
    String = 5,
    Bool = 6,
};

// 0 never binds; 1 and 2 both call.
enum class ListenerCallState : int32_t
{
    Off = 0,
    Enabled = 1,
    EnabledAtRuntime = 2,
};

using CallList = managed::Collections::Generic::List<managed::Ref<BoundCallBase>>;

// The stored arguments of one persistent listener.
class ListenerArguments final : public managed::Object, public managed::ISerializationCallbackReceiver
{
    MANAGED_CLASS(ListenerArguments, managed::Object)

public:
    ListenerArguments() = default;

    managed::Ref<VeltoEngine::Object> GetObjectValue() const { return m_ObjectValue; }
    managed::Ref<managed::String> GetObjectValueTypeName() const { return m_ObjectValueTypeName; }
    int32_t GetIntValue() const { return m_IntValue; }
    float GetFloatValue() const { return m_FloatValue; }
    managed::Ref<managed::String> GetStringValue() const { return m_StringValue; }
    bool GetBoolValue() const { return m_BoolValue; }

    // What the engine's editing side and tests store.
    void SetObjectValue(VeltoEngine::Object* value, managed::String* typeName);
    void SetIntValue(int32_t value) { m_IntValue = value; }
    void SetFloatValue(float value) { m_FloatValue = value; }
    void SetStringValue(managed::String* value) { m_StringValue = value; }
    void SetBoolValue(bool value) { m_BoolValue = value; }

    void OnBeforeSerialize() override { TidyAssemblyTypeName(); }
    void OnAfterDeserialize() override { TidyAssemblyTypeName(); }

private:
    // Cuts version parts off the stored type name and maps the classless
    // engine assembly onto the core module, so that a name written by another
    // build still resolves.
    void TidyAssemblyTypeName();

    managed::Ref<VeltoEngine::Object> m_ObjectValue;
    managed::Ref<managed::String> m_ObjectValueTypeName;
    int32_t m_IntValue = 0;
    float m_FloatValue = 0.0f;
    managed::Ref<managed::String> m_StringValue;
    bool m_BoolValue = false;
};

class VeltoEventBase;

// One persistent listener: the target, the method's name, how it is called.
class PersistentListener final : public managed::Object
{
    MANAGED_CLASS(PersistentListener, managed::Object)

public:
    PersistentListener();

    managed::Ref<VeltoEngine::Object> GetTargetObject() const { return m_TargetObject; }
    managed::Ref<managed::String> GetTargetMethod() const { return m_TargetMethod; }
    ListenerMode GetListenerMode() const { return m_ListenerMode; }
    ListenerArguments* GetListenerArguments() const { return m_ListenerArguments.Get(); }
    ListenerCallState GetListenerState() const { return m_ListenerState; }

    void SetTargetObject(VeltoEngine::Object* target) { m_TargetObject = target; }
    void SetTargetMethod(managed::String* method) { m_TargetMethod = method; }
    void SetListenerMode(ListenerMode mode) { m_ListenerMode = mode; }
    void SetListenerState(ListenerCallState state) { m_ListenerState = state; }

    // A live target and a method name.
    bool IsValid() const;
    // The call for `theEvent`, or null when the listener is off or no
    // described method fits.
    managed::Ref<BoundCallBase> GetRuntimeCall(VeltoEventBase* theEvent);
    static managed::Ref<BoundCallBase> GetObjectCall(VeltoEngine::Object* target, const managed::Method* method, ListenerArguments* arguments);

private:
    managed::Ref<VeltoEngine::Object> m_TargetObject;
    managed::Ref<managed::String> m_TargetMethod;
    ListenerMode m_ListenerMode = ListenerMode::EventArguments;
    managed::Ref<ListenerArguments> m_ListenerArguments;
    ListenerCallState m_ListenerState = ListenerCallState::EnabledAtRuntime;
};

class BoundCallList;

class PersistentListenerGroup final : public managed::Object
{
    MANAGED_CLASS(PersistentListenerGroup, managed::Object)

public:
    PersistentListenerGroup();

    managed::Collections::Generic::List<managed::Ref<PersistentListener>>* GetListenerRecords() const { return m_ListenerRecords.Get(); }
    // The valid listeners' calls, in list order, as persistent calls.
    void Initialize(BoundCallList* calls, VeltoEventBase* theEvent);

private:
    managed::Ref<managed::Collections::Generic::List<managed::Ref<PersistentListener>>> m_ListenerRecords;
};

// The calls of one event: persistent calls, then runtime calls, and the list
// an invocation walks (rebuilt only after a change).
class BoundCallList final : public managed::Object
{
    MANAGED_CLASS(BoundCallList, managed::Object)

public:
    BoundCallList();

    void AddPersistentCall(BoundCallBase* call);
    void AddListener(BoundCallBase* call);
    // Removes every runtime call whose delegate has this target and an equal
    // method; persistent calls stay.
    void RemoveListener(managed::Object* target, const managed::DelegateMethod& method);
    void Clear();
    void ClearPersistent();
    CallList* PrepareInvoke();

    int32_t GetPersistentCount() const { return m_PersistentCalls->GetCount(); }
    int32_t GetRuntimeCount() const { return m_RuntimeCalls->GetCount(); }

private:
    managed::Ref<CallList> m_PersistentCalls;
    managed::Ref<CallList> m_RuntimeCalls;
    managed::Ref<CallList> m_ExecutingCalls;
    bool m_NeedsUpdate = true;
};

// VeltoEngine.Events.VeltoEventBase: what every event form shares.
class VeltoEventBase : public managed::Object, public managed::ISerializationCallbackReceiver
{
    MANAGED_CLASS(VeltoEventBase, managed::Object)

public:
    void AddCall(BoundCallBase* call);
    void RemoveListener(managed::Object* target, const managed::DelegateMethod& method);
    void RemoveAllListeners();
    // The calls to run, persistent ones bound first when the stored
    // listeners changed.
    CallList* PrepareInvoke();

    const managed::Method* FindMethod(PersistentListener* listener);
    const managed::Method* FindMethod(managed::String* name, managed::Object* target, ListenerMode mode, const managed::Class* argumentType);
    // A described instance method of the target's class or a base (never one
    // of System.Object) taking these classes, each agreeing with its
    // parameter on being primitive. A null target raises
    // System.NullReferenceException.
    static const managed::Method* GetValidMethodInfo(managed::Object* target, managed::String* name, const managed::Class* const* argumentTypes,
                                                     int32_t argumentCount);

    void OnBeforeSerialize() override {}
    void OnAfterDeserialize() override;
    managed::Ref<managed::String> ToString() override;

    PersistentListenerGroup* GetStoredListeners() const { return m_StoredListeners.Get(); }
    BoundCallList* GetCallList() const { return m_CallList.Get(); }

    // The event form's own lookup (its argument types) and call.
    virtual const managed::Method* FindMethodImpl(managed::String* name, managed::Object* target) = 0;
    virtual managed::Ref<BoundCallBase> GetDelegate(managed::Object* target, const managed::Method* method) = 0;

protected:
    VeltoEventBase();

private:
    managed::Ref<BoundCallList> m_CallList;
    managed::Ref<PersistentListenerGroup> m_StoredListeners;
    bool m_StoredListenersDirty = true;
};

// Registers the event classes and the generic definitions with the core
// module's image.
void RegisterEventClasses(managed::Image& image);

// The class a stored type name gives: the name with the core module
// appended when it names no assembly, then the name itself; null when
// neither resolves.
const managed::Class* ResolveStoredTypeName(managed::String* typeName);

template <class... T> class VeltoEvent;

// VeltoEngine.Events.VeltoEvent: the parameterless event.
template <> class VeltoEvent<> : public VeltoEventBase
{
    MANAGED_CLASS(VeltoEvent, VeltoEventBase)

public:
    VeltoEvent() = default;

    void AddListener(EventCallback<>* call);
    void Invoke();

    const managed::Method* FindMethodImpl(managed::String* name, managed::Object* target) override;
    managed::Ref<BoundCallBase> GetDelegate(managed::Object* target, const managed::Method* method) override;
    static managed::Ref<BoundCallBase> GetDelegate(EventCallback<>* action);

private:
    managed::Ref<ArgumentArray> m_ArgumentArray;
};

namespace events_detail
{
// Keeps the event alive through an invocation (a listener may drop the last
// reference to it) and walks the execution list by index, its length read
// again at every step.
template <class Each> void ForEachCall(VeltoEventBase* theEvent, Each&& each)
{
    const managed::Ref<managed::Object> keepAlive(theEvent);
    CallList* calls = theEvent->PrepareInvoke();
    for (int32_t i = 0; i < calls->GetCount(); ++i)
    {
        const managed::Ref<BoundCallBase> call(calls->GetBackingArray()->Data()[i]);
        each(call.Get());
    }
}
} // namespace events_detail

// VeltoEngine.Events.VeltoEvent`1.
template <class T0> class VeltoEvent<T0> : public VeltoEventBase
{
    MANAGED_CLASS(VeltoEvent, VeltoEventBase)

public:
    VeltoEvent() = default;

    void AddListener(EventCallback<T0>* call) { AddCall(GetDelegate(call).Get()); }
    // A null callback raises System.NullReferenceException.
    void RemoveListener(EventCallback<T0>* call)
    {
        if (!call)
            managed::RaiseNullReferenceException();
        VeltoEventBase::RemoveListener(call->GetTarget().Get(), call->GetMethod());
    }
    using VeltoEventBase::RemoveListener;

    // Typed calls get the value; parameterless ones nothing; any other call
    // the value in the event's one-element array.
    void Invoke(T0 value)
    {
        events_detail::ForEachCall(this, [&](BoundCallBase* call) {
            if (call->GetClass()->HasParent(BoundCall<T0>::StaticClass()))
                static_cast<BoundCall<T0>*>(call)->Invoke(value);
            else if (call->GetClass()->HasParent(BoundCall<>::StaticClass()))
                static_cast<BoundCall<>*>(call)->Invoke();
            else
            {
                if (!m_ArgumentArray)
                    m_ArgumentArray = managed::NewArray<managed::Ref<managed::Object>>(1);
                (*m_ArgumentArray)[0] = events_detail::ToElement<T0>(value);
                call->Invoke(m_ArgumentArray.Get());
            }
        });
    }

    const managed::Method* FindMethodImpl(managed::String* name, managed::Object* target) override
    {
        const managed::Class* types[] = {events_detail::ArgumentClass<std::remove_pointer_t<T0>>()};
        return GetValidMethodInfo(target, name, types, 1);
    }
    managed::Ref<BoundCallBase> GetDelegate(managed::Object* target, const managed::Method* method) override
    {
        return managed::New<BoundCall<T0>>(target, method);
    }
    static managed::Ref<BoundCallBase> GetDelegate(EventCallback<T0>* call) { return managed::New<BoundCall<T0>>(call); }

private:
    managed::Ref<ArgumentArray> m_ArgumentArray;
};

// VeltoEngine.Events.VeltoEvent`2 to `4: listeners come from stored data
// only (nothing adds callbacks to them or invokes them directly).
template <class T0, class T1, class... Rest> class VeltoEvent<T0, T1, Rest...> : public VeltoEventBase
{
    MANAGED_CLASS(VeltoEvent, VeltoEventBase)

public:
    VeltoEvent() = default;

    const managed::Method* FindMethodImpl(managed::String* name, managed::Object* target) override
    {
        const managed::Class* types[] = {events_detail::ArgumentClass<std::remove_pointer_t<T0>>(),
                                         events_detail::ArgumentClass<std::remove_pointer_t<T1>>(),
                                         events_detail::ArgumentClass<std::remove_pointer_t<Rest>>()...};
        return GetValidMethodInfo(target, name, types, static_cast<int32_t>(std::size(types)));
    }
    managed::Ref<BoundCallBase> GetDelegate(managed::Object* target, const managed::Method* method) override
    {
        return managed::New<BoundCall<T0, T1, Rest...>>(target, method);
    }

private:
    managed::Ref<ArgumentArray> m_ArgumentArray;
};
} // namespace VeltoEngine::Events

MANAGED_ENUM(VeltoEngine::Events::ListenerMode)
MANAGED_ENUM(VeltoEngine::Events::ListenerCallState)

#include "Host/ManagedRuntime/Describe.h"

namespace VeltoEngine::Events
{
template <class T0> const managed::Class* VeltoEvent<T0>::StaticClass()
{
    static managed::ClassSlot s_Slot;
    return s_Slot.Get(&managed::BuildClass<VeltoEvent>);
}

template <class T0> void VeltoEvent<T0>::Describe(managed::ClassBuilder<VeltoEvent>& d)
{
    d.GenericInstanceOf(events_detail::GetEventsGenericDefinition("VeltoEvent", 1), {events_detail::ArgumentClass<T0>()}).Serializable();
    d.Field("m_ArgumentArray", &VeltoEvent::m_ArgumentArray, managed::kFieldPrivate | managed::kFieldNotSerialized);
    d.template Method<void(EventCallback<T0>*), &VeltoEvent::AddListener>("AddListener").Params({"call"});
    d.template Method<void(EventCallback<T0>*), &VeltoEvent::RemoveListener>("RemoveListener").Params({"call"});
    d.template Method<void(T0), &VeltoEvent::Invoke>("Invoke").Params({"arg0"});
}

template <class T0, class T1, class... Rest> const managed::Class* VeltoEvent<T0, T1, Rest...>::StaticClass()
{
    static managed::ClassSlot s_Slot;
    return s_Slot.Get(&managed::BuildClass<VeltoEvent>);
}

template <class T0, class T1, class... Rest> void VeltoEvent<T0, T1, Rest...>::Describe(managed::ClassBuilder<VeltoEvent>& d)
{
    d.GenericInstanceOf(events_detail::GetEventsGenericDefinition("VeltoEvent", 2 + sizeof...(Rest)),
                        {events_detail::ArgumentClass<T0>(), events_detail::ArgumentClass<T1>(), events_detail::ArgumentClass<Rest>()...})
        .Serializable();
    d.Field("m_ArgumentArray", &VeltoEvent::m_ArgumentArray, managed::kFieldPrivate | managed::kFieldNotSerialized);
}
} // namespace VeltoEngine::Events
