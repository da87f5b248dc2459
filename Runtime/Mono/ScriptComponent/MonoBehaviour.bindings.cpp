/*
 * Entry points that managed code calls for behaviours, delayed calls and coroutines. Each instance
 * call first turns the managed receiver into its native object, raising an exception if there is
 * none, then converts its arguments and forwards to the component, the delayed-call functions or
 * the coroutine functions. The receiver type differs by group: enabled state needs a Component,
 * delayed calls take any engine object, and coroutine, GUI layout and class name calls insist on a
 * MonoBehaviour. No state is kept here between calls.
 */
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.bindings.h"

#include <cstring>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Mono/DelayedInvoke.h"
#include "Runtime/Mono/ScriptComponent/Coroutine.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// A null managed string stays no name; any other is converted once.
class MethodNameArgument
{
public:
    // The flag keeps a null name apart from an empty one: Get gives nullptr for null, but a
    // pointer to an empty text for "".
    explicit MethodNameArgument(ScriptingStringPtr name) : m_IsNull(name == nullptr), m_Text(ScriptingStringToString(name)) {}
    // The text belongs to this object. Callers below use a temporary, which lives until the end of
    // the full statement, so the pointer is good for that one call and must be copied to be kept.
    const char* Get() const { return m_IsNull ? nullptr : m_Text.c_str(); }

private:
    bool m_IsNull;
    core::string m_Text;
};

Coroutine* CoroutineRecordOf(ScriptingObjectPtr routine)
{
    // The field is looked up on the object's own class, so null and objects without such a field
    // both end as a null record.
    ScriptingField handle = routine != nullptr ? GetScriptingFieldByName(GetScriptingObjectClass(routine), "m_NativeHandle") : nullptr;
    if (handle == nullptr)
        return nullptr;
    Coroutine* record;
    // The offset counts from the start of the managed object. Copying the bytes reads the pointer
    // without treating the field as a Coroutine*, and it takes no reference on the record.
    std::memcpy(&record, reinterpret_cast<const unsigned char*>(routine) + GetScriptingFieldOffset(handle), sizeof(record));
    return record;
}

// A script-behaviour receiver; any other engine object is refused as a
// missing one would be, never reinterpreted.
MonoBehaviour& MonoBehaviourOrThrow(ScriptingObjectPtr self)
{
    Object* native = ScriptingObjectToNativeOrThrow(&self);
    if (!native->IsDerivedFrom<MonoBehaviour>())
        RaiseEmptyNullReferenceException();
    return *static_cast<MonoBehaviour*>(native);
}
} // namespace

bool Behaviour_get_enabled(ScriptingObjectPtr self)
{
    // The receiver is taken as a Component, so it need not be a Behaviour; the same holds for the
    // setter.
    return ScriptingObjectToNativeOrThrow<Component>(&self)->GetEnabled();
}

void Behaviour_set_enabled(ScriptingObjectPtr self, bool value)
{
    ScriptingObjectToNativeOrThrow<Component>(&self)->SetEnabled(value);
}

bool Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr self)
{
    Object* native = ScriptingObjectToNativeOrThrow(&self);
    // Being registered with its manager is what counts as active and enabled. A native object that
    // is no Behaviour answers false instead of raising.
    return native->IsDerivedFrom<Behaviour>() && static_cast<Behaviour*>(native)->IsAddedToManager();
}

void MonoBehaviour_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    MonoBehaviour& behaviour = MonoBehaviourOrThrow(self);
    StopCoroutineByName(behaviour, MethodNameArgument(methodName).Get());
}

void MonoBehaviour_StopAllCoroutines(ScriptingObjectPtr self)
{
    StopAllCoroutines(MonoBehaviourOrThrow(self));
}

bool MonoBehaviour_get_useGUILayout(ScriptingObjectPtr self)
{
    return MonoBehaviourOrThrow(self).GetUseGUILayout();
}

void MonoBehaviour_set_useGUILayout(ScriptingObjectPtr self, bool value)
{
    MonoBehaviourOrThrow(self).SetUseGUILayout(value);
}

void MonoBehaviour_Internal_CancelInvokeAll(ScriptingObjectPtr self)
{
    CancelAllInvokes(*ScriptingObjectToNativeOrThrow(&self));
}

bool MonoBehaviour_Internal_IsInvokingAll(ScriptingObjectPtr self)
{
    return IsInvokingAny(*ScriptingObjectToNativeOrThrow(&self));
}

void MonoBehaviour_InvokeDelayed(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time, float repeatRate)
{
    Object* behaviour = ScriptingObjectToNativeOrThrow(&self);
    // Time and repeat rate are passed on as they come, with no range check here.
    InvokeDelayed(*behaviour, MethodNameArgument(methodName).Get(), time, repeatRate);
}

void MonoBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    Object* behaviour = ScriptingObjectToNativeOrThrow(&self);
    CancelInvoke(*behaviour, MethodNameArgument(methodName).Get());
}

bool MonoBehaviour_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    Object* behaviour = ScriptingObjectToNativeOrThrow(&self);
    return IsInvoking(*behaviour, MethodNameArgument(methodName).Get());
}

bool MonoBehaviour_IsObjectMonoBehaviour(ScriptingObjectPtr object)
{
    // An object without a native counterpart raises before its type is asked, so false means an
    // existing engine object of another type.
    return IsObjectMonoBehaviour(ScriptingObjectToNativeOrThrow(&object));
}

ScriptingObjectRef MonoBehaviour_StartCoroutineManaged(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value)
{
    // The receiver is resolved in its own statement, so a bad one raises before the name is
    // converted.
    MonoBehaviour& behaviour = MonoBehaviourOrThrow(self);
    return StartCoroutineByName(behaviour, MethodNameArgument(methodName).Get(), value);
}

ScriptingObjectRef MonoBehaviour_StartCoroutineManaged2(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    return StartCoroutineFromEnumerator(MonoBehaviourOrThrow(self), enumerator);
}

void MonoBehaviour_StopCoroutineManaged(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    // A null routine arrives as a null record and does not raise here. The two arguments may be
    // evaluated in either order, which is harmless because reading the record changes nothing.
    StopCoroutineRecord(MonoBehaviourOrThrow(self), CoroutineRecordOf(routine));
}

void MonoBehaviour_StopCoroutineFromEnumeratorManaged(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    StopCoroutineByEnumerator(MonoBehaviourOrThrow(self), enumerator);
}

ScriptingStringRef MonoBehaviour_GetScriptClassName(ScriptingObjectPtr self)
{
    MonoBehaviour& behaviour = MonoBehaviourOrThrow(self);
    // The temporary string lives until the statement ends, which keeps the character pointer valid
    // while the managed string is made.
    return NewScriptingStringFromUTF8(behaviour.GetMonoBehaviourReference().GetScriptClassName().c_str());
}

void Coroutine_ReleaseCoroutine(intptr_t record)
{
    // The finalizer passes the raw handle value, not a receiver. The record may be freed in this
    // call, so the value must not be used afterwards.
    ReleaseCoroutineFromManaged(reinterpret_cast<Coroutine*>(record));
}
