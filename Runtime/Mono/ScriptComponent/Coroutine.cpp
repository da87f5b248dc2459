/*
 * Runs managed enumerators as coroutines of a behaviour, one step at a time. Starting one creates
 * a counted record, lists it on the behaviour and makes the first step at once; each step calls
 * MoveNext, reads Current and turns the yielded value into a wait. A waiting record is kept alive
 * by the reference its wait holds: a delayed call, an asynchronous operation's callback or the
 * link from the coroutine it awaits. A step that sets up no new wait lets the record end, and
 * stopping drops the references of the waits.
 */
#include "Runtime/Mono/ScriptComponent/Coroutine.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Host/ManagedRuntime/Class.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The delayed-call phases of continuations.
constexpr int32_t kNextFrameDynamicMode = DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame;
constexpr int32_t kFixedMode = DelayedCallManager::kRunFixedFrameRate;
constexpr int32_t kEndOfFrameMode = DelayedCallManager::kAfterFrameComplete;
// Yield instructions and handles keep their value in their first field.
constexpr size_t kFirstFieldOffset = 16;

Coroutine* AsRecord(void* record)
{
    return static_cast<Coroutine*>(record);
}

// The count stands for waits and for code at work on the record. Neither the behaviour's list nor
// the managed wrapper is counted; the wrapper is tracked by m_OwnedByManagedObject.
void AddCoroutineReference(Coroutine* record)
{
    ++record->m_RefCount;
}

InstanceID BehaviourIDOf(const Coroutine* record)
{
    return record->m_Behaviour != nullptr ? record->m_Behaviour->GetInstanceID() : kInstanceIDNone;
}

// Drops one reference; true when it was the last (the record is done and,
// unless a managed object holds it, freed).
bool DropCoroutineReference(Coroutine* record)
{
    DebugAssertMsg(record->m_RefCount > 0, "coroutine released more often than referenced");
    if (--record->m_RefCount > 0)
        return false;
    // A record kept for its managed object still shows here that it ended, which is what
    // WaitForCoroutine tests.
    record->m_Done = 1;
    // The waiter is let go last: dropping it may end it, and its enumerator's
    // release can drop the managed object that owns this record, which then
    // frees it.
    Coroutine* waiter = record->m_Waiter;
    if (waiter != nullptr)
    {
        // Both ends of the link are cleared now, but the reference the waiter held for it is still
        // owed and is dropped at the end.
        record->m_Waiter = nullptr;
        waiter->m_AwaitedCoroutine = nullptr;
    }
    if (Coroutine* awaited = record->m_AwaitedCoroutine)
    {
        // The awaited coroutine is not stopped; it goes on without a waiter.
        awaited->m_Waiter = nullptr;
        record->m_AwaitedCoroutine = nullptr;
    }
    record->RemoveFromList();
    if (AsyncOperation* operation = record->m_AwaitedOperation)
    {
        record->m_AwaitedOperation = nullptr;
        const ScriptComponentModules& modules = GetScriptComponentModules();
        // The callback is cleared while the record still holds its reference on the operation,
        // since releasing first could end the operation's life.
        if (modules.clearCoroutineCallback != nullptr)
            modules.clearCoroutineCallback(*operation);
        if (modules.releaseAsyncOperation != nullptr)
            modules.releaseAsyncOperation(*operation);
    }
    record->m_Enumerator.Release();
    // With a managed owner the memory stays until ReleaseCoroutineFromManaged, because the wrapper
    // still stores this pointer.
    if (record->m_OwnedByManagedObject == 0)
        delete record;
    // This can climb a whole chain: an outer coroutine that waited only for this record goes from
    // count 1 to 0 here and ends too.
    if (waiter != nullptr)
        DropCoroutineReference(waiter);
    return true;
}

// Schedules ContinueCoroutine with the reference the caller added for it;
// without the delayed-call manager the reference is given back.
void ScheduleCoroutine(Coroutine* record, int32_t mode, float delay)
{
    DelayedCallManager* calls = GetDelayedCallManager();
    if (calls == nullptr)
    {
        DropCoroutineReference(record);
        return;
    }
    // The call is filed under the behaviour's ID, which is how CancelContinuations finds it.
    // ContinueCoroutine does not drop the reference itself; ReleaseCoroutineReference is handed
    // over for that.
    calls->CallDelayed(&ContinueCoroutine, BehaviourIDOf(record), record, &ReleaseCoroutineReference, mode, delay, 0.0f);
}

// Copies raw bytes without looking at the class, so the caller must have identified the object
// first.
template <class T> T ReadFirstField(ScriptingObjectPtr object)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(object) + kFirstFieldOffset, sizeof(T));
    return value;
}

// A null base stands for a class that is not available and matches nothing; klass must not be
// null.
bool IsOfClass(ScriptingClass klass, ScriptingClass base)
{
    return base != nullptr && klass->HasParent(base);
}

bool IsBeingDeactivated(const MonoBehaviour& behaviour)
{
    const GameObject* gameObject = behaviour.GetGameObjectPtr();
    const uint32_t deactivating = GameObject::kDeactivatingChildren | GameObject::kDeactivatingComponents;
    return gameObject != nullptr && (gameObject->GetActivationState() & deactivating) != 0;
}

bool RunCoroutineStep(Coroutine* record, bool* threw);
void StepCoroutine(Coroutine* record, ScriptingObjectPtr value);

// Reads Current and acts on it. Returning without a new reference, as for a lost enumerator or an
// exception, sets up no wait, so the coroutine ends once the caller drops its own reference.
void ProcessCoroutineCurrent(Coroutine* record)
{
    ScriptingObjectRef enumerator = GetScriptingObjectFromHandle(record->m_Enumerator);
    if (enumerator == nullptr)
        return;
    ScriptingMethodCall call(enumerator.Get(), record->m_Current);
    // An enumerator can be a struct boxed in an object. Its methods work on the value inside the
    // box, so the call gets the unboxed address instead of the object.
    if (IsScriptingClassValueType(GetScriptingMethodClass(record->m_Current)))
    {
        call.target = nullptr;
        call.targetValue = UnboxScriptingValue(enumerator.Get());
    }
    call.instanceID = BehaviourIDOf(record);
    ScriptingExceptionRef exception;
    ScriptingObjectRef value = call.Invoke(&exception);
    if (exception != nullptr)
        return;
    if (value != nullptr)
    {
        StepCoroutine(record, value.Get());
        return;
    }
    // A null Current, as from "yield return null", means going on in the next frame.
    AddCoroutineReference(record);
    ScheduleCoroutine(record, kNextFrameDynamicMode, 0.0f);
}

void WaitForNestedEnumerator(Coroutine* record, ScriptingObjectPtr enumerator)
{
    // Taken before the child starts, because the child's first step runs managed code that could
    // stop this record. It then becomes the reference of the wait, or is given back when the child
    // fails.
    AddCoroutineReference(record);
    Coroutine* child = nullptr;
    if (record->m_Behaviour == nullptr || !StartBehaviourCoroutine(*record->m_Behaviour, enumerator, nullptr, &child))
    {
        DropCoroutineReference(record);
        return;
    }
    // The child ended within its first step, so there is nothing to link to and the parent goes on
    // in the next frame.
    if (child == nullptr)
    {
        ScheduleCoroutine(record, kNextFrameDynamicMode, 0.0f);
        return;
    }
    // Both sides are marked, so StopCoroutineNode can tell a child started for this record from an
    // independent coroutine it merely waits for.
    child->m_Nested = 1;
    child->m_Waiter = record;
    record->m_Nested = 1;
    record->m_AwaitedCoroutine = child;
}

void WaitForCoroutine(Coroutine* record, Coroutine* awaited)
{
    // A finished coroutine lets the record go on at once, inside the current call and not a frame
    // later.
    if (awaited->m_Done != 0)
    {
        ContinueCoroutine(record->m_Behaviour, record);
        return;
    }
    // There is room for one waiter. A second one gets the log entry below but no reference, so it
    // is not resumed and ends when the current step's holder lets go.
    if (awaited->m_Waiter == nullptr)
    {
        AddCoroutineReference(record);
        awaited->m_Waiter = record;
        record->m_AwaitedCoroutine = awaited;
        return;
    }
    EmitLog("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!", kLogModeLog,
            __FILE__, __LINE__, BehaviourIDOf(record));
}

void WaitForAsyncOperation(Coroutine* record, AsyncOperation& operation)
{
    const ScriptComponentModules& modules = GetScriptComponentModules();
    // One reference serves whichever path follows: the delayed call or the operation's callback
    // takes it over. An operation that is already done still costs a frame.
    AddCoroutineReference(record);
    if (modules.isAsyncOperationDone(operation))
    {
        ScheduleCoroutine(record, kNextFrameDynamicMode, 0.0f);
        return;
    }
    if (modules.hasCoroutineCallback(operation))
    {
        ErrorString("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only be yielded "
                    "once.");
        ScheduleCoroutine(record, kNextFrameDynamicMode, 0.0f);
        return;
    }
    modules.setCoroutineCallback(operation, &ContinueCoroutine, record->m_Behaviour, record, &ReleaseCoroutineReference);
    // The record holds on to its last operation until another one replaces it here or its own last
    // reference goes.
    if (record->m_AwaitedOperation != nullptr)
        modules.releaseAsyncOperation(*record->m_AwaitedOperation);
    record->m_AwaitedOperation = &operation;
    modules.retainAsyncOperation(operation);
}

// Covers the functions WaitForAsyncOperation calls without testing them. clearCoroutineCallback is
// not among them because DropCoroutineReference tests it itself.
bool HasAsyncOperationModule()
{
    const ScriptComponentModules& modules = GetScriptComponentModules();
    return modules.isAsyncOperationDone != nullptr && modules.hasCoroutineCallback != nullptr && modules.setCoroutineCallback != nullptr &&
           modules.retainAsyncOperation != nullptr && modules.releaseAsyncOperation != nullptr;
}

// Turns a yielded object, which must not be null, into a wait; the first matching class decides. A
// value of no known class, such as a boxed number, falls through to the one-frame wait at the end.
void StepCoroutine(Coroutine* record, ScriptingObjectPtr value)
{
    ScriptingClass klass = GetScriptingObjectClass(value);
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    ScriptingClass enumeratorClass = GetCommonScriptingClasses().iEnumerator;
    if (core != nullptr && IsOfClass(klass, core->waitForSeconds))
    {
        AddCoroutineReference(record);
        float seconds = ReadFirstField<float>(value);
        // A NaN time would never order in the delayed-call queue; an endless
        // wait is what it means.
        if (std::isnan(seconds))
        {
            ErrorString("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.");
            seconds = std::numeric_limits<float>::infinity();
        }
        // The next-frame flag applies here too, so even a wait of 0 seconds does not resume within
        // the current frame.
        ScheduleCoroutine(record, kNextFrameDynamicMode, seconds);
        return;
    }
    if (core != nullptr && IsOfClass(klass, core->waitForFixedUpdate))
    {
        AddCoroutineReference(record);
        ScheduleCoroutine(record, kFixedMode, 0.0f);
        return;
    }
    if (core != nullptr && IsOfClass(klass, core->waitForEndOfFrame))
    {
        AddCoroutineReference(record);
        ScheduleCoroutine(record, kEndOfFrameMode, -1.0f);
        return;
    }
    // An object of any other class that implements IEnumerator is run as a nested coroutine, so
    // custom wait objects need no case of their own.
    if (enumeratorClass != nullptr && klass->Implements(enumeratorClass))
    {
        WaitForNestedEnumerator(record, value);
        return;
    }
    if (core != nullptr && IsOfClass(klass, core->coroutine))
    {
        // A wrapper whose native pointer is null falls through to the one-frame wait, as does an
        // operation below.
        if (Coroutine* awaited = ReadFirstField<Coroutine*>(value))
        {
            WaitForCoroutine(record, awaited);
            return;
        }
    }
    if (core != nullptr && IsOfClass(klass, core->asyncOperation) && HasAsyncOperationModule())
    {
        if (AsyncOperation* operation = ReadFirstField<AsyncOperation*>(value))
        {
            WaitForAsyncOperation(record, *operation);
            return;
        }
    }
    AddCoroutineReference(record);
    ScheduleCoroutine(record, kNextFrameDynamicMode, 0.0f);
}

// Moves the enumerator on once. False when the record was let go during the
// step (stopped from inside); `threw` tells whether the step threw.
bool RunCoroutineStep(Coroutine* record, bool* threw)
{
    // MoveNext runs managed code that may stop this very coroutine; the extra reference keeps the
    // record valid until the result is in.
    AddCoroutineReference(record);
    ScriptingObjectRef enumerator = GetScriptingObjectFromHandle(record->m_Enumerator);
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    ScriptingMethod invokeMoveNext = core != nullptr ? core->setupCoroutineInvokeMoveNext : nullptr;
    ScriptingExceptionRef exception;
    bool moved = false;
    // The managed helper is preferred and answers through the address of the local "moved", which
    // is valid only during the call. Without the helper, MoveNext is called directly and its
    // result used.
    if (enumerator != nullptr && invokeMoveNext != nullptr)
    {
        ScriptingMethodCall call(invokeMoveNext);
        call.instanceID = BehaviourIDOf(record);
        call.AddObject(enumerator.Get());
        call.AddIntPtr(reinterpret_cast<intptr_t>(&moved));
        call.Invoke(&exception);
    }
    else if (enumerator != nullptr)
    {
        ScriptingMethodCall call(enumerator.Get(), record->m_MoveNext);
        call.instanceID = BehaviourIDOf(record);
        moved = call.InvokeBool(&exception);
    }
    // An exception overrides whatever was written to "moved" before it, so a step that threw does
    // not go on to read Current.
    moved = moved && exception == nullptr;
    *threw = exception != nullptr;
    enumerator = nullptr;
    // True means the last reference went: the record may already be freed, so neither this method
    // nor its caller may touch it again.
    if (DropCoroutineReference(record))
        return false;
    // After an exception the waiter is not resumed. It stays linked until the record's last drop
    // lets it go, so an exception in a nested enumerator also ends the coroutine that yielded it.
    if (*threw)
        return true;
    if (moved)
    {
        // The behaviour is null when the step stopped its own coroutine; the yielded value is then
        // ignored and no new wait is made.
        if (record->m_Behaviour != nullptr)
            ProcessCoroutineCurrent(record);
        return true;
    }

    // The enumerator has run out. The record is held while the waiter runs, because the waiter's
    // code may let go of it.
    AddCoroutineReference(record);
    if (Coroutine* waiter = record->m_Waiter)
    {
        // Unlinked before the waiter runs, so the record's last drop does not give back the same
        // reference again and the waiter can enter a new wait.
        waiter->m_AwaitedCoroutine = nullptr;
        record->m_Waiter = nullptr;
        if (waiter->m_Behaviour != nullptr)
        {
            // Set early, so a waiter that yields this same coroutine again finds it done instead
            // of waiting for an end that has passed.
            record->m_Done = 1;
            bool waiterThrew = false;
            RunCoroutineStep(waiter, &waiterThrew);
        }
        // Gives back the link's reference. A waiter that entered a new wait goes from 1 to 2 in
        // its step and back to 1 here; one that did not drops to 0 and ends.
        DropCoroutineReference(waiter);
    }
    return !DropCoroutineReference(record);
}

bool RunCoroutine(Coroutine* record)
{
    bool threw = false;
    return RunCoroutineStep(record, &threw);
}

// Comparer for pending calls: "entry" is the record stored with the call, "given" the one being
// stopped. A nested child matches when its direct waiter is the given record.
bool IsRecordOrNestedUnder(void* entry, void* given)
{
    const Coroutine* record = AsRecord(entry);
    return record == given || (record->m_Nested != 0 && record->m_Waiter == given);
}

bool RunsEnumerator(const Coroutine* record, ScriptingObjectPtr enumerator)
{
    return record->m_Enumerator.handle != kScriptingHandleInvalid && record->m_Enumerator.cachedObject == enumerator;
}

bool IsRecordOrNestedUnderEnumerator(void* entry, void* given)
{
    const Coroutine* record = AsRecord(entry);
    ScriptingObjectPtr enumerator = static_cast<ScriptingObjectPtr>(given);
    return RunsEnumerator(record, enumerator) || (record->m_Nested != 0 && record->m_Waiter != nullptr && RunsEnumerator(record->m_Waiter, enumerator));
}

// Coroutines started from an enumerator, nested ones included, have no starting method and cannot
// be matched by name.
bool IsStartedByMethodNamed(const Coroutine* record, const char* name)
{
    return record->m_StartingMethod != nullptr && std::strcmp(GetScriptingMethodName(record->m_StartingMethod), name) == 0;
}

bool IsStartedByName(void* entry, void* given)
{
    return IsStartedByMethodNamed(AsRecord(entry), static_cast<const char*>(given));
}

void CancelContinuations(InstanceID behaviour, DelayedCallManager::CompareCallback compare, void* data)
{
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(behaviour, &ContinueCoroutine, compare, data);
}

// The ID is passed in because clearing m_Behaviour makes BehaviourIDOf return kInstanceIDNone. The
// null behaviour also keeps a step in progress from setting up another wait.
void StopCoroutineNode(InstanceID behaviourID, Coroutine* record)
{
    record->RemoveFromList();
    record->m_Behaviour = nullptr;
    if (Coroutine* awaited = record->m_AwaitedCoroutine)
    {
        // The link is cut first, so the child's end does not drop the reference that is given back
        // below.
        awaited->m_Waiter = nullptr;
        record->m_AwaitedCoroutine = nullptr;
        // Only a child started for this record is cancelled with it; an independent coroutine runs
        // on. If the child waits for a nested grandchild, the comparer matches the grandchild's
        // call, and its end lets go of the child through the waiter link.
        if (awaited->m_Nested != 0 && record->m_Nested != 0)
            CancelContinuations(behaviourID, &IsRecordOrNestedUnder, awaited);
        DropCoroutineReference(record);
    }
    else if (record->m_AwaitedOperation != nullptr)
        DropCoroutineReference(record);
}

// Stops a record that is still listed, holding it across the stop so that a
// record its own cancellations let go is never touched afterwards.
void StopListedCoroutine(InstanceID behaviourID, Coroutine* record)
{
    AddCoroutineReference(record);
    if (record->IsInList())
        StopCoroutineNode(behaviourID, record);
    DropCoroutineReference(record);
}

// Records are appended to the list when started, so the first match is the oldest.
template <class Match> Coroutine* FindOldestCoroutine(MonoBehaviour& behaviour, Match match)
{
    for (ListElement& element : behaviour.GetCoroutineList())
    {
        Coroutine& record = static_cast<Coroutine&>(element);
        if (match(record))
            return &record;
    }
    return nullptr;
}
} // namespace

Coroutine::~Coroutine() = default;

// True with a record means the coroutine is waiting, true with null that it ended during its first
// step, and false that it was not started or that the first step threw. The refusals come before
// the record is created, so they have nothing to undo.
bool StartBehaviourCoroutine(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethod method, Coroutine** record)
{
    *record = nullptr;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    ScriptingClass klass = enumerator != nullptr ? GetScriptingObjectClass(enumerator) : nullptr;
    ScriptingMethod moveNext = nullptr;
    ScriptingMethod current = nullptr;
    if (klass != nullptr && common.iEnumerator != nullptr && klass->Implements(common.iEnumerator))
    {
        // Resolved once against the object's own class and kept in the record, so later steps need
        // no look-up.
        moveNext = ResolveScriptingVirtualMethod(enumerator, common.iEnumeratorMoveNext);
        current = ResolveScriptingVirtualMethod(enumerator, common.iEnumeratorCurrent);
    }
    const char* methodName = method != nullptr ? GetScriptingMethodName(method) : nullptr;
    if (moveNext == nullptr || current == nullptr)
    {
        const core::string message =
            methodName != nullptr ? Format("Coroutine '%s' couldn't be started!", methodName) : core::string("Coroutine couldn't be started!");
        EmitLog(message.c_str(), kLogModeLog, __FILE__, __LINE__, behaviour.GetInstanceID());
        return false;
    }
    if (IsBeingDeactivated(behaviour))
    {
        const core::string message =
            methodName != nullptr
                ? Format("Coroutine '%s' couldn't be started because the game object '%s' is being deactivated!", methodName, behaviour.GetName())
                : Format("Coroutine couldn't be started because the game object '%s' is being deactivated!", behaviour.GetName());
        ErrorStringObject(message.c_str(), behaviour.GetInstanceID());
        return false;
    }

    Coroutine* created = new Coroutine();
    // The strong handle keeps the enumerator from being collected between steps, when managed code
    // may hold no reference to it.
    created->m_Enumerator.AcquireStrong(enumerator);
    created->m_StartingMethod = method;
    created->m_MoveNext = moveNext;
    created->m_Current = current;
    created->m_Behaviour = &behaviour;
    created->m_RefCount = 1;
    // Listed before the first step, so managed code run by that step can already find and stop
    // this coroutine.
    behaviour.GetCoroutineList().push_back(*created);

    bool threw = false;
    RunCoroutineStep(created, &threw);
    // Count 1 is the starter's own reference. After "yield return null" the count is 2, and the
    // drop leaves 1 for the delayed call; a coroutine that ended or threw is still at 1, and the
    // later drop finishes it.
    if (created->m_RefCount > 1)
    {
        DropCoroutineReference(created);
        *record = created;
        return true;
    }
    DropCoroutineReference(created);
    return !threw;
}

int ContinueCoroutine(Object* behaviour, void* record)
{
    Coroutine* coroutine = AsRecord(record);
    // A stopped record has a null behaviour, so a continuation that arrives with the live
    // behaviour is reported instead of resuming it.
    if (static_cast<Object*>(coroutine->m_Behaviour) == behaviour)
        RunCoroutine(coroutine);
    else
        ErrorString("Coroutine continue failure");
    return 1;
}

void ReleaseCoroutineReference(void* record)
{
    DropCoroutineReference(AsRecord(record));
}

ScriptingObjectRef WrapCoroutine(Coroutine* record)
{
    if (record == nullptr)
        return nullptr;
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    ScriptingClass klass = core != nullptr ? core->coroutine : nullptr;
    ScriptingField handle = klass != nullptr ? GetScriptingFieldByName(klass, "m_NativeHandle") : nullptr;
    if (handle == nullptr)
        return nullptr;
    ScriptingObjectRef wrapper = NewScriptingObject(klass);
    if (wrapper == nullptr)
        return nullptr;
    // Set only once the wrapper exists. On the earlier returns the record keeps freeing itself,
    // and the coroutine runs on without a managed handle.
    record->m_OwnedByManagedObject = 1;
    // StepCoroutine reads this pointer back at kFirstFieldOffset, so m_NativeHandle has to be the
    // wrapper's first field.
    std::memcpy(reinterpret_cast<uint8_t*>(wrapper.Get()) + GetScriptingFieldOffset(handle), &record, sizeof(record));
    return wrapper;
}

ScriptingObjectRef StartCoroutineByName(MonoBehaviour& behaviour, const char* name, ScriptingObjectPtr value)
{
    const GameObject* gameObject = behaviour.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
    {
        ErrorStringObject(Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name != nullptr ? name : "",
                                 behaviour.GetName())
                              .c_str(),
                          behaviour.GetInstanceID());
        return nullptr;
    }
    ScriptingObjectRef instance = behaviour.GetInstance();
    ScriptingMethod method =
        instance != nullptr && name != nullptr
            ? FindScriptingMethodWithFlags(GetScriptingObjectClass(instance.Get()), name, -1, kScriptingMethodInstanceOnly)
            : nullptr;
    if (method == nullptr)
    {
        ErrorStringObject(Format("Coroutine '%s' couldn't be started!", name != nullptr ? name : "").c_str(), behaviour.GetInstanceID());
        return nullptr;
    }
    return WrapCoroutine(CallMethodAndStartCoroutine(behaviour, method, value));
}

ScriptingObjectRef StartCoroutineFromEnumerator(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator)
{
    const GameObject* gameObject = behaviour.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
    {
        ErrorStringObject(Format("Coroutine couldn't be started because the the game object '%s' is inactive!", behaviour.GetName()).c_str(),
                          behaviour.GetInstanceID());
        return nullptr;
    }
    Coroutine* record = nullptr;
    // The result is not needed: the record is null both when the start failed and when the
    // coroutine has already ended, and either way the caller gets null.
    StartBehaviourCoroutine(behaviour, enumerator, nullptr, &record);
    return WrapCoroutine(record);
}

void StopCoroutineByName(MonoBehaviour& behaviour, const char* name)
{
    if (name == nullptr)
        return;
    const InstanceID id = behaviour.GetInstanceID();
    // Pending delayed calls are cancelled first. What the search then finds is waiting for a
    // coroutine or an operation, or is in the middle of a step, and only the oldest such record is
    // stopped.
    CancelContinuations(id, &IsStartedByName, const_cast<char*>(name));
    if (Coroutine* record = FindOldestCoroutine(behaviour, [name](const Coroutine& c) { return IsStartedByMethodNamed(&c, name); }))
        StopListedCoroutine(id, record);
}

void StopCoroutineByEnumerator(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    const InstanceID id = behaviour.GetInstanceID();
    // Also matches a child nested directly under this enumerator's coroutine; the child's end then
    // lets go of the parent through the waiter link.
    CancelContinuations(id, &IsRecordOrNestedUnderEnumerator, enumerator);
    if (Coroutine* record = FindOldestCoroutine(behaviour, [enumerator](const Coroutine& c) { return RunsEnumerator(&c, enumerator); }))
        StopListedCoroutine(id, record);
}

void StopCoroutineRecord(MonoBehaviour& behaviour, Coroutine* record)
{
    if (record == nullptr)
        return;
    const InstanceID id = behaviour.GetInstanceID();
    // Unlike the searches above, this uses the record again after cancelling, which can drop the
    // last pending reference; the hold keeps the pointer valid until the end.
    AddCoroutineReference(record);
    CancelContinuations(id, &IsRecordOrNestedUnder, record);
    if (record->IsInList())
        StopCoroutineNode(id, record);
    DropCoroutineReference(record);
}

void StopAllCoroutines(MonoBehaviour& behaviour)
{
    List<ListElement>& list = behaviour.GetCoroutineList();
    if (list.empty())
        return;
    const InstanceID id = behaviour.GetInstanceID();
    // No comparer is given, so the cancellation is not narrowed to one record.
    CancelContinuations(id, nullptr, nullptr);
    // Starts from the front each time because stopping one record can end and unlist others. The
    // loop finishes because StopCoroutineNode takes each record it stops off the list.
    while (!list.empty())
        StopListedCoroutine(id, static_cast<Coroutine*>(&list.front()));
}

void ReleaseCoroutineFromManaged(Coroutine* record)
{
    if (record == nullptr || record->m_OwnedByManagedObject == 0)
        return;
    // The coroutine is still in use, so only the claim of the managed object is withdrawn and the
    // last DropCoroutineReference will free the record. At count 0 that drop has already happened
    // and left the memory to this call.
    if (record->m_RefCount > 0)
    {
        record->m_OwnedByManagedObject = 0;
        return;
    }
    // The last drop unlists a record, so a listed one is reported here, and it is unlinked before
    // the delete to keep a freed element out of the behaviour's list.
    if (record->IsInList())
    {
        ErrorString("coroutine->IsInList()");
        record->RemoveFromList();
    }
    delete record;
}
