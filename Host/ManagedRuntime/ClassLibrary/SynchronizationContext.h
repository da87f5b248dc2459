#pragma once

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"

namespace managed
{
namespace delegate_detail
{
struct SendOrPostCallbackTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d)
    {
        d.Name("System.Threading", "SendOrPostCallback", kCorlibFileName);
    }
};
} // namespace delegate_detail

// System.Threading.SendOrPostCallback (state).
using SendOrPostCallback = DelegateOf<delegate_detail::SendOrPostCallbackTag, void(Object*)>;

// System.Threading.SynchronizationContext: where work posted for a thread
// runs. This base class runs Send and Post work at once on the calling thread
// (there is no thread pool to post to); contexts that own a thread, such as
// the engine's main-thread context, override them. Each thread has its own
// current context (null until set).
class SynchronizationContext : public Object
{
    MANAGED_CLASS(SynchronizationContext, Object)

public:
    SynchronizationContext() = default;

    // A null callback raises System.NullReferenceException.
    virtual void Send(SendOrPostCallback* d, Object* state);
    virtual void Post(SendOrPostCallback* d, Object* state);
    virtual Ref<SynchronizationContext> CreateCopy();
    virtual void OperationStarted() {}
    virtual void OperationCompleted() {}

    // The calling thread's context, or null.
    static Ref<SynchronizationContext> GetCurrent();
    // Null clears it.
    static void SetSynchronizationContext(SynchronizationContext* syncContext);
};

// SynchronizationContext's static fields: the current context of each
// thread, by managed thread id. A thread that exits keeps its entry until the
// context is set to null or the runtime shuts down.
class SynchronizationContextStatics final : public Object
{
    MANAGED_CLASS(SynchronizationContextStatics, Object)

public:
    void Initialize();

    Ref<Collections::Generic::Dictionary<int32_t, Ref<SynchronizationContext>>> s_CurrentByThread;
};
} // namespace managed
