#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/LinkedList.h"

class AsyncOperation;
class MonoBehaviour;
class Object;

// A running coroutine: a managed enumerator that its behaviour moves on step
// by step across frames. The record sits in its behaviour's coroutine list
// while it runs; each value the enumerator yields decides when the next step
// comes (a delayed call of the delayed-call manager, another coroutine's end
// or an asynchronous operation's completion).
//
// Ownership: one counted reference for the starter during the first step,
// one for a step while it runs, one for each pending continuation and one
// held by an awaited coroutine for its waiter. The last release unlinks the
// record and frees it, unless a managed VeltoEngine.Coroutine holds it, whose
// finalizer frees it then (ReleaseCoroutineFromManaged).
//
// Threads: main thread; the managed finalizer runs on the main thread too.
class Coroutine : public ListElement
{
public:
    Coroutine() = default;
    ~Coroutine();
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    ScriptingObjectHandle m_Enumerator;
    ScriptingMethod m_StartingMethod = nullptr;
    ScriptingMethod m_MoveNext = nullptr;
    ScriptingMethod m_Current = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    int32_t m_RefCount = 0;
    uint8_t m_OwnedByManagedObject = 0;
    uint8_t m_Done = 0;
    uint8_t m_Nested = 0;
    Coroutine* m_Waiter = nullptr;
    Coroutine* m_AwaitedCoroutine = nullptr;
    AsyncOperation* m_AwaitedOperation = nullptr;
};

// Creates the record and runs its first step at once. False when the
// enumerator cannot be stepped, the game object is being deactivated, or
// the first step threw; `record` is null when the coroutine has already
// finished.
bool StartBehaviourCoroutine(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethod method, Coroutine** record);
// The managed VeltoEngine.Coroutine of a started coroutine, or null.
ScriptingObjectRef StartCoroutineByName(MonoBehaviour& behaviour, const char* name, ScriptingObjectPtr value);
ScriptingObjectRef StartCoroutineFromEnumerator(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator);
// A managed VeltoEngine.Coroutine holding the record; null for null.
ScriptingObjectRef WrapCoroutine(Coroutine* record);

// Stopping cancels the coroutines' pending continuations, and those of
// nested coroutines they wait for.
void StopCoroutineByName(MonoBehaviour& behaviour, const char* name);
void StopCoroutineByEnumerator(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator);
void StopCoroutineRecord(MonoBehaviour& behaviour, Coroutine* record);
void StopAllCoroutines(MonoBehaviour& behaviour);

// The managed VeltoEngine.Coroutine's finalizer lets the record go.
void ReleaseCoroutineFromManaged(Coroutine* record);

// The delayed-call callback of every continuation, and its clean-up.
int ContinueCoroutine(Object* behaviour, void* record);
void ReleaseCoroutineReference(void* record);
