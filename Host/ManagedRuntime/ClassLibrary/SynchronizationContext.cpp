/*
 * Keeps one current context per thread in a shared dictionary keyed by managed thread id, and
 * gives the base context's behaviour of running callbacks directly on the caller's thread.
 * GetCurrent and SetSynchronizationContext both fetch the statics and the thread id first, then
 * touch the dictionary under a WorldLock.
 */
#include "Host/ManagedRuntime/ClassLibrary/SynchronizationContext.h"

#include "Host/ManagedRuntime/ClassLibrary/Environment.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Host/ManagedRuntime/Thread.h"

namespace managed
{
void SynchronizationContext::Describe(ClassBuilder<SynchronizationContext>& d)
{
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name("System.Threading", "SynchronizationContext", kCorlibFileName);
    // Listed as a static of the managed class, though its storage is in
    // SynchronizationContextStatics.
    d.StaticField("s_CurrentByThread", &SynchronizationContextStatics::s_CurrentByThread, kFieldPrivate);
    d.Method<&SynchronizationContext::Send>("Send", kVirtual).Params({"d", "state"});
    d.Method<&SynchronizationContext::Post>("Post", kVirtual).Params({"d", "state"});
    d.Method<&SynchronizationContext::CreateCopy>("CreateCopy", kVirtual);
    d.Method<&SynchronizationContext::OperationStarted>("OperationStarted", kVirtual);
    d.Method<&SynchronizationContext::OperationCompleted>("OperationCompleted", kVirtual);
    d.Property<&SynchronizationContext::GetCurrent>("Current");
    d.Method<&SynchronizationContext::SetSynchronizationContext>("SetSynchronizationContext", kMethodPublic | kMethodStatic)
        .Params({"syncContext"});
}
MANAGED_CLASS_DEFINE(SynchronizationContext)

void SynchronizationContextStatics::Describe(ClassBuilder<SynchronizationContextStatics>& d)
{
    d.Name("System.Threading", "SynchronizationContext/Statics", kCorlibFileName);
    d.Field("s_CurrentByThread", &SynchronizationContextStatics::s_CurrentByThread, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(SynchronizationContextStatics)

void SynchronizationContextStatics::Initialize()
{
    // GetCurrent and SetSynchronizationContext use the dictionary without a null check, so it has
    // to exist from here on.
    s_CurrentByThread = New<Collections::Generic::Dictionary<int32_t, Ref<SynchronizationContext>>>(4);
}

void SynchronizationContext::Send(SendOrPostCallback* d, Object* state)
{
    if (!d)
        RaiseNullReferenceException();
    d->Invoke(state);
}

void SynchronizationContext::Post(SendOrPostCallback* d, Object* state)
{
    // Send is virtual, so a derived class that overrides only Send changes where posted work runs
    // too.
    Send(d, state);
}

Ref<SynchronizationContext> SynchronizationContext::CreateCopy()
{
    // The copy is a plain base context and carries nothing over from this one; a derived class
    // that must keep its type or state has to override this.
    return New<SynchronizationContext>();
}

Ref<SynchronizationContext> SynchronizationContext::GetCurrent()
{
    SynchronizationContextStatics* statics = GetStatics<SynchronizationContextStatics>();
    const int32_t thread = Environment::GetCurrentManagedThreadId();
    Ref<SynchronizationContext> current;
    WorldLock lock;
    // The answer is ignored: a thread without an entry gets null.
    statics->s_CurrentByThread->TryGetValue(thread, current);
    return current;
}

void SynchronizationContext::SetSynchronizationContext(SynchronizationContext* syncContext)
{
    SynchronizationContextStatics* statics = GetStatics<SynchronizationContextStatics>();
    const int32_t thread = Environment::GetCurrentManagedThreadId();
    // Declared before the lock and so destroyed after it: the reference to the replaced context is
    // let go only once the lock is released.
    Ref<SynchronizationContext> previous;
    WorldLock lock;
    statics->s_CurrentByThread->TryGetValue(thread, previous);
    // Null removes the entry instead of storing it, so the dictionary holds only real contexts.
    if (syncContext)
        statics->s_CurrentByThread->SetItem(thread, Ref<SynchronizationContext>(syncContext));
    else
        statics->s_CurrentByThread->Remove(thread);
}
} // namespace managed
