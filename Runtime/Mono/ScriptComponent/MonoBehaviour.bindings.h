#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Behaviour, VeltoEngine.MonoBehaviour and
// VeltoEngine.Coroutine. Every behaviour argument is strict: a null
// reference or a destroyed object raises System.NullReferenceException with
// an empty message before anything happens. A null method name is passed on
// as no name.

bool Behaviour_get_enabled(ScriptingObjectPtr self);
void Behaviour_set_enabled(ScriptingObjectPtr self, bool value);
bool Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr self);

void MonoBehaviour_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName);
void MonoBehaviour_StopAllCoroutines(ScriptingObjectPtr self);
bool MonoBehaviour_get_useGUILayout(ScriptingObjectPtr self);
void MonoBehaviour_set_useGUILayout(ScriptingObjectPtr self, bool value);
void MonoBehaviour_Internal_CancelInvokeAll(ScriptingObjectPtr self);
bool MonoBehaviour_Internal_IsInvokingAll(ScriptingObjectPtr self);
void MonoBehaviour_InvokeDelayed(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time, float repeatRate);
void MonoBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName);
bool MonoBehaviour_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr methodName);
bool MonoBehaviour_IsObjectMonoBehaviour(ScriptingObjectPtr object);
ScriptingObjectRef MonoBehaviour_StartCoroutineManaged(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value);
ScriptingObjectRef MonoBehaviour_StartCoroutineManaged2(ScriptingObjectPtr self, ScriptingObjectPtr enumerator);
void MonoBehaviour_StopCoroutineManaged(ScriptingObjectPtr self, ScriptingObjectPtr routine);
void MonoBehaviour_StopCoroutineFromEnumeratorManaged(ScriptingObjectPtr self, ScriptingObjectPtr enumerator);
ScriptingStringRef MonoBehaviour_GetScriptClassName(ScriptingObjectPtr self);

// The managed VeltoEngine.Coroutine's finalizer hands its record back.
void Coroutine_ReleaseCoroutine(intptr_t record);
