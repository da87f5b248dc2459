/*
 * Turns the listeners stored in a serialised event, and those added at run time, into bound calls
 * and hands them out as one list to run. An invocation starts at VeltoEventBase::PrepareInvoke. If
 * the stored records are marked dirty, each usable record has its method looked up on its target
 * and is wrapped in a call that fits its mode, and the call goes into the event's BoundCallList.
 * That list then joins stored calls and run-time calls, stored ones first, and keeps the result
 * until something changes. Two flags carry this state: one on the event for unresolved records,
 * one on the list for a stale joined copy. Deserialising drops the stored calls and sets the first
 * flag, so records are resolved at the next invocation.
 */
#include "ScriptingApi/Core/Events.h"

#include <string_view>

#include "Host/ManagedRuntime/CallStack.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Reflection.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/StringFormat.h"
#include "ScriptingApi/Core/CoreModule.h"

namespace VeltoEngine::Events
{
using managed::Ref;

namespace events_detail
{
const managed::Class* GetEventsGenericDefinition(const char* name, int arity)
{
    // The arity becomes part of the class name: "BoundCall" with arity 2 is looked up as
    // "BoundCall`2". It must equal the number of argument classes that the templates' Describe
    // methods pass to GenericInstanceOf.
    return managed::DefineGenericClass("VeltoEngine.Events", Format("%s`%d", name, arity).c_str(), kCoreModuleAssembly, arity);
}

void RaiseArgumentCount(int32_t expected)
{
    managed::RaiseArgumentException(Format("The call takes an argument array of exactly %d element(s).", expected).c_str(), "args");
}

void RaiseArgumentType(const managed::Class* argumentClass, const managed::Class* expected)
{
    managed::RaiseArgumentException(Format("Passed argument 'args[0]' is of the wrong type. Type:%s Expected:%s",
                                           argumentClass->GetFullName().c_str(), expected->GetFullName().c_str())
                                        .c_str());
}

void RaiseDelegateClass(const managed::Class* made, const managed::Class* expected)
{
    managed::RaiseInvalidCastException(made, expected);
}
} // namespace events_detail

namespace
{
constexpr uint32_t kEventsVirtual = managed::kMethodPublic | managed::kMethodVirtual;

core::string EventsNameText(managed::String* name)
{
    // A null name becomes an empty string, so a lookup with it can run without a null test of its
    // own.
    return name ? managed::String::ToUTF8(name, kMemTempAlloc) : core::string(kMemTempAlloc);
}

// Compares the wanted argument classes with the declared parameters by one property: whether each
// is primitive. An int argument against a managed::Object parameter is true against false and is
// refused, while int against float passes here and is left to the method lookup. A null class
// counts as not primitive. With a count of 0 the array is not read, so callers may pass null for
// it.
bool EventsPrimitivesAgree(const managed::Method& method, const managed::Class* const* argumentTypes, int32_t argumentCount)
{
    for (int32_t i = 0; i < argumentCount; ++i)
    {
        const managed::Class* declared = method.GetParameterType(i).klass;
        if ((argumentTypes[i] && argumentTypes[i]->IsPrimitive()) != (declared && declared->IsPrimitive()))
            return false;
    }
    return true;
}
} // namespace

// ---- Calls ----

void BoundCallBase::Describe(managed::ClassBuilder<BoundCallBase>& d)
{
    d.Name("VeltoEngine.Events", "BoundCallBase", kCoreModuleAssembly).Flags(managed::kTypeAbstract);
    d.Method<&BoundCallBase::Invoke>("Invoke", kEventsVirtual | managed::kMethodAbstract).Params({"args"});
    d.Method<&BoundCallBase::AllowInvoke>("AllowInvoke", managed::kMethodFamily | managed::kMethodStatic).Params({"delegate"});
}
MANAGED_CLASS_DEFINE(BoundCallBase)

BoundCallBase::BoundCallBase(managed::Object* target, const managed::Method* method)
{
    // The target is tested first, so when both are null the exception names "target".
    if (!target)
        managed::RaiseArgumentNullException("target");
    if (!method)
        managed::RaiseArgumentNullException("method");
}

bool BoundCallBase::AllowInvoke(managed::Delegate* d)
{
    if (!d)
        managed::RaiseNullReferenceException();
    managed::Object* target = d->GetTarget().Get();
    // A null target or a plain managed object has no native part that could be gone, so the call
    // may run.
    if (!target || !managed::IsInstanceOf<VeltoEngine::Object>(target))
        return true;
    // A destroyed engine object can still be a non-null managed reference, so a pointer test is
    // not enough; op_Implicit tells whether the native part still exists. On false the bound calls
    // return without running and without an error.
    return VeltoEngine::Object::op_Implicit(static_cast<VeltoEngine::Object*>(target));
}

Ref<managed::Delegate> BoundCallBase::BindDelegate(const managed::Class* delegateClass, managed::Object* target, const managed::Method* method)
{
    Ref<managed::Delegate> made = managed::CreateDelegate(delegateClass, target, method);
    // The class must be exactly the one asked for. The BoundCall constructors cast the result to
    // their own EventCallback type with static_cast, and that cast relies on this test.
    if (made->GetClass() != delegateClass)
        events_detail::RaiseDelegateClass(made->GetClass(), delegateClass);
    return made;
}

Ref<managed::Delegate> BoundCallBase::BindObjectArgument(managed::Object* target, const managed::Method* method,
                                                         const managed::Class* argumentClass, const managed::Class* delegateClass)
{
    // These tests stand in for the ones an ordinary binding would make against the delegate's own
    // parameter. The delegate takes a VeltoEngine::Object while the method may take a narrower
    // class such as Behaviour, so the pair is checked here: an instance method of the target's
    // class, one parameter not passed by reference, and no result.
    bool fits = method->IsInstance() && target && target->GetClass()->IsSubclassOf(method->GetClass()) &&
                method->GetParameterCount() == 1 && !method->GetParameterType(0).byRef &&
                method->GetReturnType().klass == managed::ClassOf<void>::Get() && argumentClass;
    if (fits)
    {
        const managed::Class* parameter = method->GetParameterType(0).klass;
        // A reference may be passed to a parameter of a base class or interface, so assignability
        // is enough. A value type must match exactly, because it is passed unboxed: an int
        // argument class fits an int parameter but not a managed::Object one.
        fits = argumentClass->IsValueType() ? argumentClass == parameter : managed::IsAssignableTo(argumentClass, parameter);
    }
    // The argument class may be null here, since that is one of the reasons for not fitting, so
    // the message puts empty text in its place.
    if (!fits || !delegateClass->GetDelegateBinder())
        managed::RaiseArgumentException(Format("Cannot bind the method '%s.%s' to a call passing '%s'.", method->GetClass()->GetFullName().c_str(),
                                               method->GetName(), argumentClass ? argumentClass->GetFullName().c_str() : "")
                                            .c_str());
    // The binder is called directly and skips the check against the delegate's parameter. Whoever
    // invokes the result must therefore pass null or an instance of the argument class;
    // PersistentListener::GetObjectCall makes sure of that before it builds an ObjectArgumentCall.
    Ref<managed::Object> bound = delegateClass->GetDelegateBinder()(target, method);
    return Ref<managed::Delegate>::FromObject(bound.Get());
}

void BoundCall<>::Describe(managed::ClassBuilder<BoundCall<>>& d)
{
    d.Name("VeltoEngine.Events", "BoundCall", kCoreModuleAssembly);
    d.Field("m_Delegate", &BoundCall::m_Delegate, managed::kFieldPrivate);
    // The signature void() is spelled out to pick the parameterless overload, as Invoke also has a
    // form taking an argument array.
    d.Method<void(), &BoundCall::Invoke>("Invoke", kEventsVirtual);
}
MANAGED_CLASS_DEFINE(BoundCall<>)

BoundCall<>::BoundCall(managed::Object* target, const managed::Method* method) : BoundCallBase(target, method)
{
    Ref<managed::Delegate> bound = BindDelegate(EventCallback<>::StaticClass(), target, method);
    // BindDelegate has already raised for a delegate of another class, so the static_cast holds.
    managed::CombineIntoField(m_Delegate, static_cast<EventCallback<>*>(bound.Get()));
}

BoundCall<>::BoundCall(EventCallback<>* callback)
{
    managed::CombineIntoField(m_Delegate, callback);
}

void BoundCall<>::Invoke()
{
    if (AllowInvoke(m_Delegate.Get()))
        m_Delegate->Invoke();
}

// The array is ignored, whatever its length, and may be null: a parameterless call has nothing to
// take from it. The typed calls raise when the count differs.
void BoundCall<>::Invoke(ArgumentArray*)
{
    Invoke();
}

bool BoundCall<>::Find(managed::Object* target, const managed::DelegateMethod& method)
{
    return m_Delegate && m_Delegate->GetTarget().GetObject() == target && m_Delegate->GetMethod() == method;
}

void ObjectArgumentCall::Describe(managed::ClassBuilder<ObjectArgumentCall>& d)
{
    d.Name("VeltoEngine.Events", "ObjectArgumentCall", kCoreModuleAssembly).Flags(managed::kTypeSealed);
    // m_ArgumentClass is a plain runtime pointer and not a managed reference, so it is described
    // as a native field, unlike m_DefaultValue.
    d.NativeField("m_ArgumentClass", &ObjectArgumentCall::m_ArgumentClass, managed::kFieldPrivate);
    d.Field("m_DefaultValue", &ObjectArgumentCall::m_DefaultValue, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(ObjectArgumentCall)

ObjectArgumentCall::ObjectArgumentCall(VeltoEngine::Object* target, const managed::Method* method, const managed::Class* argumentClass,
                                       VeltoEngine::Object* argument)
    : CachedArgumentCall<VeltoEngine::Object*>(target, method, argumentClass, argument), m_ArgumentClass(argumentClass)
{
    // m_DefaultValue is set for value types and stays null for reference classes, so Call() also
    // uses it to tell the two cases apart.
    if (argumentClass->IsValueType())
        m_DefaultValue = argumentClass->CreateInstance();
}

void ObjectArgumentCall::Call()
{
    if (!m_DefaultValue)
    {
        // The qualified name makes this a non-virtual call. Through the virtual Invoke it would
        // reach this class's override, which comes back to Call() and would recurse without end.
        BoundCall<VeltoEngine::Object*>::Invoke(m_FixedArgument.Get());
        return;
    }
    if (!AllowInvoke(m_Delegate.Get()))
        return;
    // The method expects an unboxed value, but the delegate's parameter is an object reference, so
    // invoking the delegate would hand over the wrong thing. The method and target are taken out
    // of the delegate and called through the thunk with the address of the value inside the box.
    // The base class's liveness test is bypassed on this path, which is why AllowInvoke is called
    // just above.
    void* arguments[] = {managed::UnboxAddress(m_DefaultValue.Get())};
    managed::CallMethodThunk(m_Delegate->GetMethod().GetMethod(), m_Delegate->GetTarget().Get(), arguments);
}

// ---- Listener records ----

void ListenerArguments::Describe(managed::ClassBuilder<ListenerArguments>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.Events", "ListenerArguments", kCoreModuleAssembly).Serializable().Implements<ISerializationCallbackReceiver>();
    // The field names are the keys in saved data, and each former name lets data written under the
    // older key load into the same field. Renaming a field here without keeping its present name
    // as a former one would lose stored values.
    d.Field("m_ObjectValue", &ListenerArguments::m_ObjectValue, kFieldPrivate).SerializeField().FormerlySerializedAs("objectArgument");
    d.Field("m_ObjectValueTypeName", &ListenerArguments::m_ObjectValueTypeName, kFieldPrivate)
        .SerializeField()
        .FormerlySerializedAs("objectArgumentAssemblyTypeName");
    d.Field("m_IntValue", &ListenerArguments::m_IntValue, kFieldPrivate).SerializeField().FormerlySerializedAs("intArgument");
    d.Field("m_FloatValue", &ListenerArguments::m_FloatValue, kFieldPrivate).SerializeField().FormerlySerializedAs("floatArgument");
    d.Field("m_StringValue", &ListenerArguments::m_StringValue, kFieldPrivate).SerializeField().FormerlySerializedAs("stringArgument");
    d.Field("m_BoolValue", &ListenerArguments::m_BoolValue, kFieldPrivate).SerializeField();
    d.Property<&ListenerArguments::GetObjectValue>("objectValue");
    d.Property<&ListenerArguments::GetObjectValueTypeName>("objectValueTypeName");
    d.Property<&ListenerArguments::GetIntValue>("intValue");
    d.Property<&ListenerArguments::GetFloatValue>("floatValue");
    d.Property<&ListenerArguments::GetStringValue>("stringValue");
    d.Property<&ListenerArguments::GetBoolValue>("boolValue");
    d.Method<&ListenerArguments::OnBeforeSerialize>("OnBeforeSerialize", kEventsVirtual);
    d.Method<&ListenerArguments::OnAfterDeserialize>("OnAfterDeserialize", kEventsVirtual);
}
MANAGED_CLASS_DEFINE(ListenerArguments)

void ListenerArguments::SetObjectValue(VeltoEngine::Object* value, managed::String* typeName)
{
    // The object and its type name are set together because GetObjectCall checks the object
    // against the class the name gives; an object that does not fit that class is passed as null.
    m_ObjectValue = value;
    m_ObjectValueTypeName = typeName;
}

void ListenerArguments::TidyAssemblyTypeName()
{
    if (!m_ObjectValueTypeName || m_ObjectValueTypeName->GetLength() == 0)
        return;
    const core::string stored = managed::String::ToUTF8(m_ObjectValueTypeName.Get(), kMemTempAlloc);
    std::string_view name(stored.c_str(), stored.size());
    const std::string_view cutMarkers[] = {", Version=", ", Culture=", ", PublicKeyToken="};
    // npos is the largest size_t, so taking the minimum finds the earliest marker, and markers
    // that are absent have no effect.
    size_t cut = std::string_view::npos;
    for (std::string_view marker : cutMarkers)
        cut = std::min(cut, name.find(marker));
    if (cut != std::string_view::npos)
        name = name.substr(0, cut);
    // A name of the engine's classless assembly resolves in the core module.
    constexpr std::string_view kModuleMarker = ", VeltoEngine";
    const size_t module = name.find(kModuleMarker);
    core::string tidied(name, kMemTempAlloc);
    // The name has to end with the marker. ", VeltoEngine.CoreModule" also contains it and must
    // stay as it is.
    if (module != std::string_view::npos && name.ends_with(kModuleMarker))
    {
        tidied = core::string(name.substr(0, module), kMemTempAlloc);
        tidied += ", VeltoEngine.CoreModule";
    }
    // A new managed string is made just when the text differs, so a name that is already tidy
    // keeps its string object.
    if (tidied.size() != stored.size() || std::string_view(tidied.c_str(), tidied.size()) != std::string_view(stored.c_str(), stored.size()))
        m_ObjectValueTypeName = managed::String::Create(std::string_view(tidied.c_str(), tidied.size()));
}

void PersistentListener::Describe(managed::ClassBuilder<PersistentListener>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.Events", "PersistentListener", kCoreModuleAssembly).Serializable();
    d.Field("m_TargetObject", &PersistentListener::m_TargetObject, kFieldPrivate).SerializeField().FormerlySerializedAs("instance");
    d.Field("m_TargetMethod", &PersistentListener::m_TargetMethod, kFieldPrivate).SerializeField().FormerlySerializedAs("methodName");
    d.Field("m_ListenerMode", &PersistentListener::m_ListenerMode, kFieldPrivate).SerializeField().FormerlySerializedAs("mode");
    d.Field("m_ListenerArguments", &PersistentListener::m_ListenerArguments, kFieldPrivate).SerializeField().FormerlySerializedAs("arguments");
    // Two older keys lead to this field, so data saved under either of them still sets the
    // listener state.
    d.Field("m_ListenerState", &PersistentListener::m_ListenerState, kFieldPrivate)
        .SerializeField()
        .FormerlySerializedAs("m_Enabled")
        .FormerlySerializedAs("enabled");
    d.Method<&PersistentListener::IsValid>("IsValid");
}
MANAGED_CLASS_DEFINE(PersistentListener)

PersistentListener::PersistentListener() : m_ListenerArguments(managed::New<ListenerArguments>())
{
}

bool PersistentListener::IsValid() const
{
    // The pointer test comes first, then whether the target's native part still exists, then a
    // non-empty method name. PersistentListenerGroup::Initialize skips a record that fails, so no
    // method lookup is made on a null target.
    return m_TargetObject && VeltoEngine::Object::op_Implicit(m_TargetObject.Get()) && m_TargetMethod && m_TargetMethod->GetLength() > 0;
}

// Builds the call for this record, or gives null when the record is off, there is no event, or no
// method matches. The target must not be null once the record is on, because the method lookup
// raises for a null target; Initialize ensures this by calling IsValid first.
Ref<BoundCallBase> PersistentListener::GetRuntimeCall(VeltoEventBase* theEvent)
{
    if (m_ListenerState == ListenerCallState::Off || !theEvent)
        return nullptr;
    const managed::Method* method = theEvent->FindMethod(this);
    if (!method)
        return nullptr;
    // The arguments reference can be null at this point; a default record keeps the dereference
    // below valid.
    if (!m_ListenerArguments)
        m_ListenerArguments = managed::New<ListenerArguments>();
    VeltoEngine::Object* target = m_TargetObject.Get();
    const ListenerArguments& arguments = *m_ListenerArguments;
    switch (m_ListenerMode)
    {
        // In this mode the event itself makes the call, with its own parameter types, so the
        // method receives what the event is invoked with. The other modes pass nothing or a value
        // stored in the record.
        case ListenerMode::EventArguments:
            return theEvent->GetDelegate(target, method);
        case ListenerMode::Void:
            return managed::New<BoundCall<>>(target, method);
        case ListenerMode::Object:
            return GetObjectCall(target, method, m_ListenerArguments.Get());
        case ListenerMode::Int:
            return managed::New<CachedArgumentCall<int32_t>>(target, method, arguments.GetIntValue());
        case ListenerMode::Float:
            return managed::New<CachedArgumentCall<float>>(target, method, arguments.GetFloatValue());
        case ListenerMode::String:
            return managed::New<CachedArgumentCall<managed::String*>>(target, method, arguments.GetStringValue().Get());
        case ListenerMode::Bool:
            return managed::New<CachedArgumentCall<bool>>(target, method, arguments.GetBoolValue());
    }
    return nullptr;
}

Ref<BoundCallBase> PersistentListener::GetObjectCall(VeltoEngine::Object* target, const managed::Method* method, ListenerArguments* arguments)
{
    // VeltoEngine::Object is the fallback when the type name is empty or cannot be resolved.
    // VeltoEventBase::FindMethod resolves the same name with the same fallback, so the method
    // found and the class bound here agree.
    const managed::Class* argumentClass = VeltoEngine::Object::StaticClass();
    Ref<VeltoEngine::Object> value;
    if (arguments)
    {
        if (const managed::Class* named = ResolveStoredTypeName(arguments->GetObjectValueTypeName().Get()))
            argumentClass = named;
        value = arguments->GetObjectValue();
    }
    // Whether its native part still lives or not, an object of another class
    // never reaches a method declared for this one.
    if (value && !value->GetClass()->IsSubclassOf(argumentClass))
        value = nullptr;
    // The call is still made when the object was dropped, and the method then receives null, or
    // the default value if the stored name gives a value type.
    return managed::New<ObjectArgumentCall>(target, method, argumentClass, value.Get());
}

void PersistentListenerGroup::Describe(managed::ClassBuilder<PersistentListenerGroup>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.Events", "PersistentListenerGroup", kCoreModuleAssembly).Serializable();
    d.Field("m_ListenerRecords", &PersistentListenerGroup::m_ListenerRecords, kFieldPrivate).SerializeField().FormerlySerializedAs("m_Listeners");
}
MANAGED_CLASS_DEFINE(PersistentListenerGroup)

PersistentListenerGroup::PersistentListenerGroup()
    : m_ListenerRecords(managed::New<managed::Collections::Generic::List<Ref<PersistentListener>>>())
{
}

// Appends one call per usable record, in stored order, and leaves out null, invalid, switched-off
// and unresolved ones. It does not clear the list first, so the stored calls must have been
// cleared before a second run or each would be there twice.
void PersistentListenerGroup::Initialize(BoundCallList* calls, VeltoEventBase* theEvent)
{
    if (!m_ListenerRecords)
        return;
    for (int32_t i = 0; i < m_ListenerRecords->GetCount(); ++i)
    {
        const Ref<PersistentListener> listener = m_ListenerRecords->GetItem(i);
        if (!listener || !listener->IsValid())
            continue;
        if (Ref<BoundCallBase> call = listener->GetRuntimeCall(theEvent))
            calls->AddPersistentCall(call.Get());
    }
}

// ---- Call list ----

void BoundCallList::Describe(managed::ClassBuilder<BoundCallList>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.Events", "BoundCallList", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Field("m_PersistentCalls", &BoundCallList::m_PersistentCalls, kFieldPrivate | kFieldInitOnly);
    d.Field("m_RuntimeCalls", &BoundCallList::m_RuntimeCalls, kFieldPrivate | kFieldInitOnly);
    d.Field("m_ExecutingCalls", &BoundCallList::m_ExecutingCalls, kFieldPrivate | kFieldInitOnly);
    d.Field("m_NeedsUpdate", &BoundCallList::m_NeedsUpdate, kFieldPrivate);
    d.Method<&BoundCallList::AddPersistentCall>("AddPersistentCall").Params({"call"});
    d.Method<&BoundCallList::AddListener>("AddListener").Params({"call"});
    d.Method<&BoundCallList::Clear>("Clear");
    d.Method<&BoundCallList::ClearPersistent>("ClearPersistent");
    d.Method<&BoundCallList::PrepareInvoke>("PrepareInvoke");
}
MANAGED_CLASS_DEFINE(BoundCallList)

BoundCallList::BoundCallList()
    : m_PersistentCalls(managed::New<CallList>()), m_RuntimeCalls(managed::New<CallList>()), m_ExecutingCalls(managed::New<CallList>())
{
}

void BoundCallList::AddPersistentCall(BoundCallBase* call)
{
    m_PersistentCalls->Add(Ref<BoundCallBase>(call));
    m_NeedsUpdate = true;
}

void BoundCallList::AddListener(BoundCallBase* call)
{
    m_RuntimeCalls->Add(Ref<BoundCallBase>(call));
    m_NeedsUpdate = true;
}

// Removes every run-time call bound to this target and method; a listener added twice goes away
// entirely. Stored calls are not searched.
void BoundCallList::RemoveListener(managed::Object* target, const managed::DelegateMethod& method)
{
    Ref<CallList> matched = managed::New<CallList>();
    for (int32_t i = 0; i < m_RuntimeCalls->GetCount(); ++i)
    {
        const Ref<BoundCallBase> call = m_RuntimeCalls->GetItem(i);
        if (call && call->Find(target, method))
            matched->Add(call);
    }
    // Going backwards keeps the remaining indices valid while items are removed. With calls A, B,
    // A and A matched, index 2 goes, B at 1 stays, then index 0 goes, leaving B.
    for (int32_t i = m_RuntimeCalls->GetCount() - 1; i >= 0; --i)
    {
        if (matched->Contains(m_RuntimeCalls->GetItem(i)))
            m_RuntimeCalls->RemoveAt(i);
    }
    m_NeedsUpdate = true;
}

void BoundCallList::Clear()
{
    // Stored calls stay in place, so VeltoEventBase::RemoveAllListeners drops just the listeners
    // added at run time.
    m_RuntimeCalls->Clear();
    m_NeedsUpdate = true;
}

void BoundCallList::ClearPersistent()
{
    m_PersistentCalls->Clear();
    m_NeedsUpdate = true;
}

// Returns the list's own joined copy, not a fresh one: the next call after a change clears and
// refills the same object. Adding or removing a listener touches the source lists and the flag, so
// the joined copy stays as it was until then.
CallList* BoundCallList::PrepareInvoke()
{
    if (m_NeedsUpdate)
    {
        m_ExecutingCalls->Clear();
        // Stored calls are copied before run-time calls, and this order is the order in the list
        // handed out.
        m_ExecutingCalls->AddRange(m_PersistentCalls.Get());
        m_ExecutingCalls->AddRange(m_RuntimeCalls.Get());
        m_NeedsUpdate = false;
    }
    return m_ExecutingCalls.Get();
}

// ---- Events ----

const managed::Class* ResolveStoredTypeName(managed::String* typeName)
{
    if (!typeName || typeName->GetLength() == 0)
        return nullptr;
    const core::string name = managed::String::ToUTF8(typeName, kMemTempAlloc);
    // A name without an assembly part is tried in the core module first, and then as it stands.
    // "VeltoEngine.Behaviour" is thus looked up as "VeltoEngine.Behaviour, VeltoEngine.CoreModule,
    // ..." before the bare name. A name with a comma goes straight to the second lookup, and null
    // means neither found a class.
    if (name.find(',') == core::string::npos)
    {
        core::string qualified(name, kMemTempAlloc);
        qualified += ", VeltoEngine.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
        if (const managed::Class* klass = managed::FindClassByTypeName(qualified.c_str()))
            return klass;
    }
    return managed::FindClassByTypeName(name.c_str());
}

void VeltoEventBase::Describe(managed::ClassBuilder<VeltoEventBase>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.Events", "VeltoEventBase", kCoreModuleAssembly).Serializable().Flags(kTypeAbstract);
    d.Implements<ISerializationCallbackReceiver>();
    // The call list and the dirty flag are left out of saved data, since the calls can be rebuilt
    // from m_StoredListeners.
    d.Field("m_CallList", &VeltoEventBase::m_CallList, kFieldPrivate | kFieldNotSerialized);
    d.Field("m_StoredListeners", &VeltoEventBase::m_StoredListeners, kFieldPrivate)
        .SerializeField()
        .FormerlySerializedAs("m_PersistentListeners");
    d.Field("m_StoredListenersDirty", &VeltoEventBase::m_StoredListenersDirty, kFieldPrivate | kFieldNotSerialized);
    d.Method<&VeltoEventBase::RemoveAllListeners>("RemoveAllListeners");
    d.Method<&VeltoEventBase::AddCall>("AddCall", kMethodAssembly).Params({"call"});
    d.Method<&VeltoEventBase::PrepareInvoke>("PrepareInvoke", kMethodAssembly);
    d.Method<&VeltoEventBase::OnBeforeSerialize>("OnBeforeSerialize", kEventsVirtual);
    d.Method<&VeltoEventBase::OnAfterDeserialize>("OnAfterDeserialize", kEventsVirtual);
    d.Method<&VeltoEventBase::ToString>("ToString", kEventsVirtual);
}
MANAGED_CLASS_DEFINE(VeltoEventBase)

VeltoEventBase::VeltoEventBase() : m_CallList(managed::New<BoundCallList>()), m_StoredListeners(managed::New<PersistentListenerGroup>())
{
}

void VeltoEventBase::AddCall(BoundCallBase* call)
{
    m_CallList->AddListener(call);
}

void VeltoEventBase::RemoveListener(managed::Object* target, const managed::DelegateMethod& method)
{
    m_CallList->RemoveListener(target, method);
}

void VeltoEventBase::RemoveAllListeners()
{
    m_CallList->Clear();
}

CallList* VeltoEventBase::PrepareInvoke()
{
    if (m_StoredListenersDirty)
    {
        // This must run before the call list is prepared: adding the stored calls marks the joined
        // copy as stale, and the PrepareInvoke below then takes them in.
        m_StoredListeners->Initialize(m_CallList.Get(), this);
        m_StoredListenersDirty = false;
    }
    return m_CallList->PrepareInvoke();
}

void VeltoEventBase::OnAfterDeserialize()
{
    // The calls built from the previous records are dropped here, as Initialize would otherwise
    // add the new ones beside them. Listeners added at run time survive.
    m_CallList->ClearPersistent();
    m_StoredListenersDirty = true;
}

Ref<managed::String> VeltoEventBase::ToString()
{
    // The qualified call runs the root class's version rather than this override, which would
    // recurse.
    const Ref<managed::String> rootText = managed::Object::ToString();
    core::string text = managed::String::ToUTF8(rootText.Get(), kMemTempAlloc);
    text += " ";
    text += GetClass()->GetFullName();
    return managed::String::Create(std::string_view(text.c_str(), text.size()));
}

const managed::Method* VeltoEventBase::FindMethod(PersistentListener* listener)
{
    // This class matters in object mode alone; the other modes choose their parameter type without
    // it.
    const managed::Class* argumentType = VeltoEngine::Object::StaticClass();
    if (ListenerArguments* arguments = listener->GetListenerArguments())
    {
        if (const managed::Class* named = ResolveStoredTypeName(arguments->GetObjectValueTypeName().Get()))
            argumentType = named;
    }
    return FindMethod(listener->GetTargetMethod().Get(), listener->GetTargetObject().Get(), listener->GetListenerMode(), argumentType);
}

const managed::Method* VeltoEventBase::FindMethod(managed::String* name, managed::Object* target, ListenerMode mode,
                                                  const managed::Class* argumentType)
{
    const managed::Class* type = nullptr;
    switch (mode)
    {
        case ListenerMode::EventArguments:
            // The event supplies the parameter types here, so the same stored name can select
            // different overloads on different event classes.
            return FindMethodImpl(name, target);
        case ListenerMode::Void:
            return GetValidMethodInfo(target, name, nullptr, 0);
        case ListenerMode::Object:
            type = argumentType ? argumentType : VeltoEngine::Object::StaticClass();
            break;
        case ListenerMode::Int:
            type = managed::ClassOf<int32_t>::Get();
            break;
        case ListenerMode::Float:
            type = managed::ClassOf<float>::Get();
            break;
        case ListenerMode::String:
            type = managed::String::StaticClass();
            break;
        case ListenerMode::Bool:
            type = managed::ClassOf<bool>::Get();
            break;
        default:
            // A stored number outside the known modes finds no method, so the record yields no
            // call instead of raising.
            return nullptr;
    }
    // The address of the single class serves as an array of one element.
    return GetValidMethodInfo(target, name, &type, 1);
}

const managed::Method* VeltoEventBase::GetValidMethodInfo(managed::Object* target, managed::String* name, const managed::Class* const* argumentTypes,
                                                          int32_t argumentCount)
{
    if (!target)
        managed::RaiseNullReferenceException();
    const core::string methodName = EventsNameText(name);
    const managed::Class* root = managed::Object::StaticClass();
    // The walk goes from the target's own class up to, but not including, managed::Object, so a
    // method of a derived class is found before one of its base.
    for (const managed::Class* klass = target->GetClass(); klass && klass != root; klass = klass->GetParent())
    {
        const managed::Method* method = managed::FindMethodByParameters(klass, methodName.c_str(), argumentTypes, argumentCount,
                                                                        managed::kBindingInstance | managed::kBindingPublic | managed::kBindingNonPublic);
        // A match declared by managed::Object itself is refused, and so is one whose primitive and
        // non-primitive parameters do not line up. A refused match does not end the search; the
        // parent class is tried next.
        if (method && method->GetClass() != root && EventsPrimitivesAgree(*method, argumentTypes, argumentCount))
            return method;
    }
    return nullptr;
}

void VeltoEvent<>::Describe(managed::ClassBuilder<VeltoEvent<>>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.Events", "VeltoEvent", kCoreModuleAssembly).Serializable();
    d.Field("m_ArgumentArray", &VeltoEvent::m_ArgumentArray, kFieldPrivate | kFieldNotSerialized);
    d.Method<&VeltoEvent::AddListener>("AddListener").Params({"call"});
    d.Method<&VeltoEvent::Invoke>("Invoke");
}
MANAGED_CLASS_DEFINE(VeltoEvent<>)

void VeltoEvent<>::AddListener(EventCallback<>* call)
{
    AddCall(GetDelegate(call).Get());
}

void VeltoEvent<>::Invoke()
{
    events_detail::ForEachCall(this, [this](BoundCallBase* call) {
        // Parameterless calls run directly and need no array. Others, such as a
        // CachedArgumentCall<int32_t>, ignore the array and pass their stored value, so an empty
        // one will do; it is made on first need and then kept for later invocations.
        if (call->GetClass()->HasParent(BoundCall<>::StaticClass()))
            static_cast<BoundCall<>*>(call)->Invoke();
        else
        {
            if (!m_ArgumentArray)
                m_ArgumentArray = managed::NewArray<Ref<managed::Object>>(0);
            call->Invoke(m_ArgumentArray.Get());
        }
    });
}

const managed::Method* VeltoEvent<>::FindMethodImpl(managed::String* name, managed::Object* target)
{
    // An event without parameters looks for a method without parameters, the same lookup as in
    // void mode.
    return GetValidMethodInfo(target, name, nullptr, 0);
}

Ref<BoundCallBase> VeltoEvent<>::GetDelegate(managed::Object* target, const managed::Method* method)
{
    return managed::New<BoundCall<>>(target, method);
}

Ref<BoundCallBase> VeltoEvent<>::GetDelegate(EventCallback<>* action)
{
    return managed::New<BoundCall<>>(action);
}

// Generic definitions the engine finds by name in the core module.
void RegisterEventClasses(managed::Image& image)
{
    image.Register<ListenerMode>();
    image.Register<ListenerCallState>();
    image.Register<ListenerArguments>();
    image.Register<PersistentListener>();
    image.Register<PersistentListenerGroup>();
    image.Register<EventCallback<>>();
    image.Register<BoundCallBase>();
    image.Register<BoundCall<>>();
    image.Register<ObjectArgumentCall>();
    image.Register<BoundCallList>();
    image.Register<VeltoEventBase>();
    image.Register<VeltoEvent<>>();
    // The typed classes are registered as generic definitions for one to four arguments, while the
    // parameterless forms above are ordinary classes. CachedArgumentCall follows separately
    // because it stores a single argument and exists for arity 1.
    for (int arity = 1; arity <= 4; ++arity)
    {
        image.Register(events_detail::GetEventsGenericDefinition("EventCallback", arity));
        image.Register(events_detail::GetEventsGenericDefinition("BoundCall", arity));
        image.Register(events_detail::GetEventsGenericDefinition("VeltoEvent", arity));
    }
    image.Register(events_detail::GetEventsGenericDefinition("CachedArgumentCall", 1));
}
} // namespace VeltoEngine::Events

void managed::ClassOf<VeltoEngine::Events::ListenerMode>::Describe(managed::ClassBuilder<VeltoEngine::Events::ListenerMode>& d)
{
    // The range 0 to 6 matches the seven modes handled in GetRuntimeCall. A further mode needs a
    // wider range here and a case in both FindMethod and GetRuntimeCall.
    d.Name("VeltoEngine.Events", "ListenerMode", VeltoEngine::kCoreModuleAssembly).Defines(0, 6);
}
MANAGED_ENUM_DEFINE(VeltoEngine::Events::ListenerMode)

void managed::ClassOf<VeltoEngine::Events::ListenerCallState>::Describe(managed::ClassBuilder<VeltoEngine::Events::ListenerCallState>& d)
{
    d.Name("VeltoEngine.Events", "ListenerCallState", VeltoEngine::kCoreModuleAssembly).Defines(0, 2);
}
MANAGED_ENUM_DEFINE(VeltoEngine::Events::ListenerCallState)
