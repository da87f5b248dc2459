#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"

// What a coroutine can yield, the handles the engine hands out for running
// coroutines and asynchronous operations, and the managed entry points the
// engine calls to step coroutines and call script methods by name. The
// engine reads the yielded objects' classes and first fields.
namespace VeltoEngine
{
class YieldInstruction : public managed::Object
{
    MANAGED_CLASS(YieldInstruction, managed::Object)
};

class WaitForEndOfFrame final : public YieldInstruction
{
    MANAGED_CLASS(WaitForEndOfFrame, YieldInstruction)
};

class WaitForFixedUpdate final : public YieldInstruction
{
    MANAGED_CLASS(WaitForFixedUpdate, YieldInstruction)
};

class WaitForSeconds final : public YieldInstruction
{
    MANAGED_CLASS(WaitForSeconds, YieldInstruction)

public:
    WaitForSeconds() = default;
    explicit WaitForSeconds(float seconds) : m_Seconds(seconds) {}

private:
    float m_Seconds = 0.0f;
};

// Yielded as an enumerator: the engine runs it as a nested coroutine whose
// move-next answers keepWaiting, so the outer coroutine resumes once it turns
// false.
class KeepWaitingInstruction : public managed::Object, public managed::IEnumerator
{
    MANAGED_CLASS(KeepWaitingInstruction, managed::Object)

public:
    virtual bool get_keepWaiting() = 0;
    bool MoveNext() override { return get_keepWaiting(); }
    managed::Ref<managed::Object> GetCurrent() override { return nullptr; }
    void Reset() override {}
};

// Waits in real time (Time.realtimeSinceStartup, unaffected by the time
// scale). Yielding it again after a wait waits the whole time again.
class WaitForRealtimeSeconds final : public KeepWaitingInstruction
{
    MANAGED_CLASS(WaitForRealtimeSeconds, KeepWaitingInstruction)

public:
    WaitForRealtimeSeconds() = default;
    explicit WaitForRealtimeSeconds(float time) : m_WaitTime(time) {}
    bool get_keepWaiting() override;
    // A reused wait takes its next delay here; a wait under way keeps its end.
    float get_waitTime() const { return m_WaitTime; }
    void set_waitTime(float time) { m_WaitTime = time; }

private:
    float m_WaitTime = 0.0f;
    float m_WaitUntilTime = -1.0f;
};

class WaitForCondition final : public KeepWaitingInstruction
{
    MANAGED_CLASS(WaitForCondition, KeepWaitingInstruction)

public:
    using Condition = managed::Func<bool>;

    WaitForCondition() = default;
    explicit WaitForCondition(Condition* predicate) : m_Predicate(predicate) {}
    // A null predicate raises System.NullReferenceException.
    bool get_keepWaiting() override;

private:
    managed::Ref<Condition> m_Predicate;
};

// The handle of a running coroutine; its finalizer gives the engine's record
// back, once.
class Coroutine final : public YieldInstruction
{
    MANAGED_CLASS(Coroutine, YieldInstruction)

public:
    void Finalize() override;

private:
    intptr_t m_NativeHandle = 0;
};

// The handle of an engine operation that finishes later. Its finalizer
// drops the engine's reference, once.
class AsyncOperation : public YieldInstruction
{
    MANAGED_CLASS(AsyncOperation, YieldInstruction)

public:
    using CompletionCallback = managed::Action<managed::Ref<AsyncOperation>>;

    void Finalize() override;
    // Called by the engine on completion: the callback set then runs once.
    void InvokeCompletionEvent();
    void add_completed(CompletionCallback* value);
    void remove_completed(CompletionCallback* value);
    intptr_t GetNativeHandle() const { return m_NativeHandle; }

private:
    intptr_t m_NativeHandle = 0;
    managed::Ref<CompletionCallback> m_completeCallback;
};

// The operation of an asset loaded in the background.
class ResourceRequest final : public AsyncOperation
{
    MANAGED_CLASS(ResourceRequest, AsyncOperation)
};

// The managed face of the engine's boot configuration.
class BootConfigData final : public managed::Object
{
    MANAGED_CLASS(BootConfigData, managed::Object)

public:
    // A zero pointer raises System.ArgumentException.
    static managed::Ref<BootConfigData> WrapBootConfigData(intptr_t nativeHandle);

private:
    intptr_t m_NativeHandle = 0;
};

// The engine's entry points for coroutine steps and calls by name.
class SetupCoroutine final : public managed::Object
{
    MANAGED_CLASS(SetupCoroutine, managed::Object)

public:
    // Moves the enumerator on and stores whether it did at the address (zero
    // raises System.ArgumentException naming it).
    static void InvokeMoveNext(managed::IEnumerator* enumerator, intptr_t returnValueAddress);
    // The instance method of that name on the behaviour's runtime class (any
    // access, its bases too) with no argument for a null value and the value
    // otherwise; its result.
    static managed::Ref<managed::Object> InvokeMember(managed::Object* behaviour, managed::String* name, managed::Object* variable);
};
} // namespace VeltoEngine
