/*
 * Connects script behaviours, coroutines and asynchronous operations to the engine's internal
 * calls. The MonoBehaviour methods check their arguments where a rule applies and then hand the
 * behaviour itself to a call slot. SetupCoroutine works towards the script instead: it advances an
 * enumerator by one step or calls a method by name. The wait instructions answer, poll by poll,
 * whether to go on waiting. Coroutine and AsyncOperation hold a native handle that Finalize passes
 * back, and AsyncOperation also keeps the completion handlers until they are invoked.
 */
#include "ScriptingApi/Core/ScriptBehaviours.h"

#include <cmath>

#include <cstring>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/CallStack.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/VeltoException.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;

InternalCallSlot<void(intptr_t)> s_CoroutineReleaseCoroutine("VeltoEngine.Coroutine::ReleaseCoroutine(System.IntPtr)");
InternalCallSlot<void(intptr_t)> s_AsyncOperationInternalDestroy("VeltoEngine.AsyncOperation::InternalDestroy(System.IntPtr)");
// The real time since start-up, until the managed time API offers it.

using ObjectPtr = managed::Object*;
using StringPtr = managed::String*;

// The C++ signature must match the text by hand: Boolean is bool, Single is float, and objects and
// strings travel as pointers.
InternalCallSlot<bool(ObjectPtr)>
    s_MonoBehaviourIsInvokingAll("VeltoEngine.MonoBehaviour::Internal_IsInvokingAll(VeltoEngine.MonoBehaviour)");
InternalCallSlot<void(ObjectPtr)>
    s_MonoBehaviourCancelInvokeAll("VeltoEngine.MonoBehaviour::Internal_CancelInvokeAll(VeltoEngine.MonoBehaviour)");
InternalCallSlot<void(ObjectPtr, StringPtr, float, float)> s_MonoBehaviourInvokeDelayed(
    "VeltoEngine.MonoBehaviour::InvokeDelayed(VeltoEngine.MonoBehaviour,System.String,System.Single,System.Single)");
InternalCallSlot<void(ObjectPtr, StringPtr)>
    s_MonoBehaviourCancelInvoke("VeltoEngine.MonoBehaviour::CancelInvoke(VeltoEngine.MonoBehaviour,System.String)");
InternalCallSlot<bool(ObjectPtr, StringPtr)>
    s_MonoBehaviourIsInvoking("VeltoEngine.MonoBehaviour::IsInvoking(VeltoEngine.MonoBehaviour,System.String)");
InternalCallSlot<bool(ObjectPtr)>
    s_MonoBehaviourIsObjectMonoBehaviour("VeltoEngine.MonoBehaviour::IsObjectMonoBehaviour(VeltoEngine.Object)");
// From here on the texts name instance methods: the leading ObjectPtr is the behaviour itself and
// is absent from the parameter list. The MonoBehaviour slots above spell that object out as a
// parameter.
InternalCallSlot<Ref<managed::Object>(ObjectPtr, StringPtr, ObjectPtr)>
    s_MonoBehaviourStartCoroutineManaged("VeltoEngine.MonoBehaviour::StartCoroutineManaged(System.String,System.Object)");
InternalCallSlot<Ref<managed::Object>(ObjectPtr, ObjectPtr)>
    s_MonoBehaviourStartCoroutineManaged2("VeltoEngine.MonoBehaviour::StartCoroutineManaged2(System.Collections.IEnumerator)");
InternalCallSlot<void(ObjectPtr, ObjectPtr)>
    s_MonoBehaviourStopCoroutineManaged("VeltoEngine.MonoBehaviour::StopCoroutineManaged(VeltoEngine.Coroutine)");
InternalCallSlot<void(ObjectPtr, ObjectPtr)> s_MonoBehaviourStopCoroutineFromEnumeratorManaged(
    "VeltoEngine.MonoBehaviour::StopCoroutineFromEnumeratorManaged(System.Collections.IEnumerator)");
InternalCallSlot<void(ObjectPtr, StringPtr)> s_MonoBehaviourStopCoroutine("VeltoEngine.MonoBehaviour::StopCoroutine(System.String)");
InternalCallSlot<void(ObjectPtr)> s_MonoBehaviourStopAllCoroutines("VeltoEngine.MonoBehaviour::StopAllCoroutines()");
InternalCallSlot<bool(ObjectPtr)> s_MonoBehaviourGetUseGUILayout("VeltoEngine.MonoBehaviour::get_useGUILayout()");
InternalCallSlot<void(ObjectPtr, bool)> s_MonoBehaviourSetUseGUILayout("VeltoEngine.MonoBehaviour::set_useGUILayout(System.Boolean)");
InternalCallSlot<Ref<managed::String>(ObjectPtr)> s_MonoBehaviourGetScriptClassName("VeltoEngine.MonoBehaviour::GetScriptClassName()");

// An interface pointer need not have the address of the object that implements it, so the
// conversion goes through references and not a cast. Null stays null, and the plain pointer
// returned holds no reference of its own.
managed::Object* AsObject(managed::IEnumerator* routine)
{
    return routine != nullptr ? Ref<managed::Object>(Ref<managed::IEnumerator>(routine)).GetObject() : nullptr;
}

// Binding flags 308 (instance, public, non-public, invoke method): an
// instance method of any access, looked up on the runtime class and its bases.
const managed::Method* FindInstanceMethodByName(const managed::Class* klass, const char* name, int parameterCount)
{
    // The derived class is searched first, so its method wins over one of the same name in a base.
    // Parameter types play no part: with Fade(int) and Fade(string) in one class, the one
    // GetMethods lists first is taken.
    for (const managed::Class* c = klass; c != nullptr; c = c->GetParent())
        for (const managed::Method* method : c->GetMethods())
            if (method->IsInstance() && method->GetParameterCount() == parameterCount && std::strcmp(method->GetName(), name) == 0)
                return method;
    return nullptr;
}
} // namespace

// ---- MonoBehaviour ----

void MonoBehaviour::Describe(managed::ClassBuilder<MonoBehaviour>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "MonoBehaviour", "VeltoEngine.CoreModule.dll");
    // Several C++ names map to one managed name, because scripts see overloads: IsInvokingAny and
    // IsInvoking both become IsInvoking.
    d.Method<&MonoBehaviour::IsInvokingAny>("IsInvoking");
    d.Method<&MonoBehaviour::PrintToLog>("PrintToLog", kMethodPublic | kMethodStatic).Params({"message"});
    d.Method<&MonoBehaviour::CancelAllInvokes>("CancelInvoke");
    d.Method<&MonoBehaviour::InvokeOnce>("Invoke").Params({"methodName", "time"});
    d.Method<&MonoBehaviour::InvokeWithRepeat>("InvokeRepeating").Params({"methodName", "time", "repeatRate"});
    d.Method<void(String*), &MonoBehaviour::CancelInvoke>("CancelInvoke").Params({"methodName"});
    d.Method<bool(String*), &MonoBehaviour::IsInvoking>("IsInvoking").Params({"methodName"});
    d.Method<&MonoBehaviour::StartCoroutineByName>("StartCoroutine").Params({"methodName"});
    d.Method<&MonoBehaviour::StartCoroutineByNameWithValue>("StartCoroutine").Params({"methodName", "value"});
    d.Method<&MonoBehaviour::StartCoroutine>("StartCoroutine").Params({"routine"});
    d.Method<&MonoBehaviour::StartCoroutine_Auto>("StartCoroutine_Auto").Params({"routine"});
    // This line and the next use the same managed name and parameter name; only the parameter type
    // tells the enumerator form from the handle form.
    d.Method<&MonoBehaviour::StopCoroutineByEnumerator>("StopCoroutine").Params({"routine"});
    d.Method<&MonoBehaviour::StopCoroutineByHandle>("StopCoroutine").Params({"routine"});
    d.Method<void(String*), &MonoBehaviour::StopCoroutine>("StopCoroutine").Params({"methodName"});
    d.Method<&MonoBehaviour::StopAllCoroutines>("StopAllCoroutines");
    d.Method<&MonoBehaviour::get_useGUILayout>("get_useGUILayout");
    d.Method<&MonoBehaviour::set_useGUILayout>("set_useGUILayout").Params({"value"});
    d.Method<&MonoBehaviour::GetScriptClassName>("GetScriptClassName", kMethodAssembly);
}
MANAGED_CLASS_DEFINE(MonoBehaviour)

void MonoBehaviour::PrintToLog(managed::Object* message)
{
    Debug::Log(message);
}

bool MonoBehaviour::IsInvokingAny()
{
    return s_MonoBehaviourIsInvokingAll(this);
}

void MonoBehaviour::CancelAllInvokes()
{
    s_MonoBehaviourCancelInvokeAll(this);
}

// A repeat rate of 0 asks for a single call, the same meaning InvokeWithRepeat gives it.
void MonoBehaviour::InvokeOnce(managed::String* methodName, float time)
{
    s_MonoBehaviourInvokeDelayed(this, methodName, time, 0.0f);
}

void MonoBehaviour::InvokeWithRepeat(managed::String* methodName, float time, float repeatRate)
{
    // Negative and tiny rates raise, but exactly 0 is let through: -1 and 0.000005 are refused,
    // 0.5 repeats, and 0 does the same as InvokeOnce.
    if (repeatRate <= 0.00001f && repeatRate != 0.0f)
        RaiseVeltoException("Invoke repeat rate has to be larger than 0.00001F (or exactly 0 for a single call).");
    s_MonoBehaviourInvokeDelayed(this, methodName, time, repeatRate);
}

void MonoBehaviour::CancelInvoke(managed::String* methodName)
{
    s_MonoBehaviourCancelInvoke(this, methodName);
}

bool MonoBehaviour::IsInvoking(managed::String* methodName)
{
    return s_MonoBehaviourIsInvoking(this, methodName);
}

// Shared by the start methods and by the two stop methods that take an object; StopCoroutine by
// name and StopAllCoroutines do not use it. It raises and returns no result, so callers place it
// before the engine call and need no branch.
void MonoBehaviour::CheckScriptBehaviour()
{
    if (!s_MonoBehaviourIsObjectMonoBehaviour(this))
        managed::RaiseArgumentException(
            "Coroutines can only be started and stopped on a script behaviour (a class derived from MonoBehaviour).");
}

// A null value stands for no argument; SetupCoroutine::InvokeMember reads null the same way and
// looks for a method without parameters.
Ref<Coroutine> MonoBehaviour::StartCoroutineByName(managed::String* methodName)
{
    return StartCoroutineByNameWithValue(methodName, nullptr);
}

Ref<Coroutine> MonoBehaviour::StartCoroutineByNameWithValue(managed::String* methodName, managed::Object* value)
{
    // Null is tested before the length, which needs an object. The name is also tested before the
    // behaviour, so when both are wrong the name is what gets reported.
    if (methodName == nullptr || methodName->GetLength() == 0)
        managed::RaiseNullReferenceException("The coroutine's method name is null or empty.");
    CheckScriptBehaviour();
    return managed::As<Coroutine>(s_MonoBehaviourStartCoroutineManaged(this, methodName, value).Get());
}

Ref<Coroutine> MonoBehaviour::StartCoroutine(managed::IEnumerator* routine)
{
    if (routine == nullptr)
        managed::RaiseNullReferenceException("The coroutine's routine is null.");
    CheckScriptBehaviour();
    // The slot takes object pointers, so the enumerator interface has to pass through AsObject
    // first; StopCoroutineByEnumerator does the same.
    return managed::As<Coroutine>(s_MonoBehaviourStartCoroutineManaged2(this, AsObject(routine)).Get());
}

void MonoBehaviour::StopCoroutineByEnumerator(managed::IEnumerator* routine)
{
    if (routine == nullptr)
        managed::RaiseNullReferenceException("The coroutine's routine is null.");
    CheckScriptBehaviour();
    s_MonoBehaviourStopCoroutineFromEnumeratorManaged(this, AsObject(routine));
}

void MonoBehaviour::StopCoroutineByHandle(Coroutine* routine)
{
    if (routine == nullptr)
        managed::RaiseNullReferenceException("The coroutine is null.");
    CheckScriptBehaviour();
    s_MonoBehaviourStopCoroutineManaged(this, routine);
}

void MonoBehaviour::StopCoroutine(managed::String* methodName)
{
    s_MonoBehaviourStopCoroutine(this, methodName);
}

void MonoBehaviour::StopAllCoroutines()
{
    s_MonoBehaviourStopAllCoroutines(this);
}

bool MonoBehaviour::get_useGUILayout()
{
    return s_MonoBehaviourGetUseGUILayout(this);
}

void MonoBehaviour::set_useGUILayout(bool value)
{
    s_MonoBehaviourSetUseGUILayout(this, value);
}

Ref<managed::String> MonoBehaviour::GetScriptClassName()
{
    return s_MonoBehaviourGetScriptClassName(this);
}

// ---- Yield instructions and handles ----

void YieldInstruction::Describe(managed::ClassBuilder<YieldInstruction>& d)
{
    d.Name("VeltoEngine", "YieldInstruction", "VeltoEngine.CoreModule.dll");
}
MANAGED_CLASS_DEFINE(YieldInstruction)

void WaitForEndOfFrame::Describe(managed::ClassBuilder<WaitForEndOfFrame>& d)
{
    d.Name("VeltoEngine", "WaitForEndOfFrame", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(WaitForEndOfFrame)

void WaitForFixedUpdate::Describe(managed::ClassBuilder<WaitForFixedUpdate>& d)
{
    d.Name("VeltoEngine", "WaitForFixedUpdate", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(WaitForFixedUpdate)

void WaitForSeconds::Describe(managed::ClassBuilder<WaitForSeconds>& d)
{
    d.Name("VeltoEngine", "WaitForSeconds", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
    d.Field("m_Seconds", &WaitForSeconds::m_Seconds, managed::kFieldAssembly);
}
MANAGED_CLASS_DEFINE(WaitForSeconds)

void KeepWaitingInstruction::Describe(managed::ClassBuilder<KeepWaitingInstruction>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "KeepWaitingInstruction", "VeltoEngine.CoreModule.dll").Implements<IEnumerator>();
    // Described as abstract: WaitForRealtimeSeconds and WaitForCondition describe their own
    // get_keepWaiting under the same name, with the virtual flag but not the abstract one.
    d.Method<&KeepWaitingInstruction::get_keepWaiting>("get_keepWaiting", kMethodPublic | kMethodVirtual | kMethodAbstract);
    d.Method<&KeepWaitingInstruction::MoveNext>("MoveNext", kMethodPublic | kMethodVirtual);
    d.Method<&KeepWaitingInstruction::GetCurrent>("get_Current", kMethodPublic | kMethodVirtual);
    d.Method<&KeepWaitingInstruction::Reset>("Reset", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(KeepWaitingInstruction)

void WaitForRealtimeSeconds::Describe(managed::ClassBuilder<WaitForRealtimeSeconds>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "WaitForRealtimeSeconds", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Field("m_WaitTime", &WaitForRealtimeSeconds::m_WaitTime, kFieldPrivate);
    d.Field("m_WaitUntilTime", &WaitForRealtimeSeconds::m_WaitUntilTime, kFieldPrivate);
    d.Method<&WaitForRealtimeSeconds::get_keepWaiting>("get_keepWaiting", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(WaitForRealtimeSeconds)

bool WaitForRealtimeSeconds::get_keepWaiting()
{
    // Read once, so that a new deadline and the comparison below use the same moment.
    const float now = Time::get_realtimeSinceStartup();
    // A negative deadline means that no wait is running, so time counts from the first poll and
    // not from construction. With a wait of 2 polled at 10, 11.5 and 12.1, the deadline becomes 12
    // and the answers are true, true and false.
    if (m_WaitUntilTime < 0.0f)
        m_WaitUntilTime = now + m_WaitTime;
    const bool wait = now < m_WaitUntilTime;
    // Clearing the deadline makes the object reusable: the next poll starts a new wait of the same
    // length.
    if (!wait)
        m_WaitUntilTime = -1.0f;
    return wait;
}

void WaitForCondition::Describe(managed::ClassBuilder<WaitForCondition>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "WaitForCondition", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Field("m_Predicate", &WaitForCondition::m_Predicate, kFieldPrivate);
    d.Method<&WaitForCondition::get_keepWaiting>("get_keepWaiting", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(WaitForCondition)

bool WaitForCondition::get_keepWaiting()
{
    // The predicate tells when to stop, hence the inversion. It runs once per poll, and the wait
    // ends the first time it gives true.
    return !m_Predicate->Invoke();
}

void Coroutine::Describe(managed::ClassBuilder<Coroutine>& d)
{
    d.Name("VeltoEngine", "Coroutine", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
    d.Field("m_NativeHandle", &Coroutine::m_NativeHandle, managed::kFieldAssembly);
}
MANAGED_CLASS_DEFINE(Coroutine)

void Coroutine::Finalize()
{
    // The field is cleared before the release, so the object no longer carries the handle once the
    // engine is told to give it up.
    const intptr_t handle = m_NativeHandle;
    m_NativeHandle = 0;
    s_CoroutineReleaseCoroutine(handle);
}

void AsyncOperation::Describe(managed::ClassBuilder<AsyncOperation>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "AsyncOperation", "VeltoEngine.CoreModule.dll");
    d.Field("m_NativeHandle", &AsyncOperation::m_NativeHandle, kFieldAssembly);
    d.Field("m_completeCallback", &AsyncOperation::m_completeCallback, kFieldPrivate);
    d.Method<&AsyncOperation::InvokeCompletionEvent>("InvokeCompletionEvent", kMethodPrivate);
    d.Method<&AsyncOperation::add_completed>("add_completed").Params({"value"});
    d.Method<&AsyncOperation::remove_completed>("remove_completed").Params({"value"});
}
MANAGED_CLASS_DEFINE(AsyncOperation)

void ResourceRequest::Describe(managed::ClassBuilder<ResourceRequest>& d)
{
    d.Name("VeltoEngine", "ResourceRequest", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(ResourceRequest)

void AsyncOperation::Finalize()
{
    // Keeps the order of Coroutine::Finalize: copy the handle, clear the field, then make the
    // native call.
    const intptr_t handle = m_NativeHandle;
    m_NativeHandle = 0;
    s_AsyncOperationInternalDestroy(handle);
}

void AsyncOperation::InvokeCompletionEvent()
{
    // Takes the handlers out of the field before calling them, so a handler that adds or removes
    // one meanwhile changes the field and not the list being run. The local reference holds the
    // delegate during the call.
    Ref<CompletionCallback> callback = std::move(m_completeCallback);
    if (callback)
        callback->Invoke(Ref<AsyncOperation>(this));
}

// Combine returns the delegate to keep, so its result must be stored back; all handlers share this
// one field. A handler added after the completion event has run is only stored, and nothing here
// calls it at once.
void AsyncOperation::add_completed(CompletionCallback* value)
{
    m_completeCallback = CompletionCallback::Combine(m_completeCallback.Get(), value);
}

// Stores what remains after the removal. That is null once the last handler is gone, a case
// InvokeCompletionEvent tests for.
void AsyncOperation::remove_completed(CompletionCallback* value)
{
    m_completeCallback = CompletionCallback::Remove(m_completeCallback.Get(), value);
}

void BootConfigData::Describe(managed::ClassBuilder<BootConfigData>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "BootConfigData", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Field("m_NativeHandle", &BootConfigData::m_NativeHandle, kFieldPrivate);
    d.Method<&BootConfigData::WrapBootConfigData>("WrapBootConfigData", kMethodPrivate | kMethodStatic).Params({"nativeHandle"});
}
MANAGED_CLASS_DEFINE(BootConfigData)

Ref<BootConfigData> BootConfigData::WrapBootConfigData(intptr_t nativeHandle)
{
    // Refuses 0 before anything is allocated, so a wrapper returned from here carries a non-zero
    // handle.
    if (nativeHandle == 0)
        managed::RaiseArgumentException("The boot configuration needs a native handle.", "nativeHandle");
    Ref<BootConfigData> wrapper = managed::New<BootConfigData>();
    wrapper->m_NativeHandle = nativeHandle;
    return wrapper;
}

void SetupCoroutine::Describe(managed::ClassBuilder<SetupCoroutine>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "SetupCoroutine", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Method<&SetupCoroutine::InvokeMoveNext>("InvokeMoveNext", kMethodPublic | kMethodStatic).Params({"enumerator", "returnValueAddress"});
    d.Method<&SetupCoroutine::InvokeMember>("InvokeMember", kMethodPublic | kMethodStatic).Params({"behaviour", "name", "variable"});
}
MANAGED_CLASS_DEFINE(SetupCoroutine)

void SetupCoroutine::InvokeMoveNext(managed::IEnumerator* enumerator, intptr_t returnValueAddress)
{
    // Tested before MoveNext, because a step runs the routine's code and cannot be taken back; a
    // zero address has to fail with the routine unmoved.
    if (returnValueAddress == 0)
        managed::RaiseArgumentException("The result address must not be zero.", "returnValueAddress");
    // The result is written only after MoveNext has returned, so if the step raises, the target
    // keeps its old value. The caller must provide a writable bool that stays valid for the whole
    // step.
    const bool moved = enumerator->MoveNext();
    *reinterpret_cast<bool*>(returnValueAddress) = moved;
}

Ref<managed::Object> SetupCoroutine::InvokeMember(managed::Object* behaviour, managed::String* name, managed::Object* variable)
{
    if (behaviour == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    const core::string methodName = managed::String::ToUTF8(name);
    // The argument decides which overload is sought: for the name "Fade", null looks for Fade()
    // and a boxed 5 for a Fade with one parameter. A null therefore cannot select a one-parameter
    // method.
    const int parameterCount = variable != nullptr ? 1 : 0;
    const managed::Method* method = FindInstanceMethodByName(behaviour->GetClass(), methodName.c_str(), parameterCount);
    // The lines below read the method, so they depend on this raise not returning.
    if (method == nullptr)
        managed::RaiseMissingMethodException(methodName.c_str());
    void* argument = variable;
    // A value-type parameter takes the address of the value inside its box, a reference type the
    // object pointer itself; for a boxed 5 passed to Fade(int), argument points at the int. The
    // null test comes first because parameter 0 is certain to exist only when a variable was
    // given.
    if (variable != nullptr && method->GetParameterType(0).klass != nullptr && method->GetParameterType(0).klass->IsValueType())
        argument = managed::UnboxAddress(variable);
    // The address of the single pointer serves as an argument array of length one.
    return managed::CallMethodThunk(method, behaviour, &argument);
}
} // namespace VeltoEngine
