/*
 * Carries work from any thread to the main thread. Post and Send add a PendingWork to
 * m_PendingQueue; Exec moves the queue into m_CurrentFrameWork and invokes each callback from
 * there, so callbacks may post more while a pass runs. Send called from another thread blocks on
 * an event that Exec sets. ExecuteTasks and ExecutePendingTasks run passes only if a context of
 * this class is current on the calling thread, so InitializeSynchronizationContext has to come
 * first.
 */
#include "ScriptingApi/Core/VeltoSynchronizationContext.h"

#include "Host/ManagedRuntime/ClassLibrary/Diagnostics.h"
#include "Host/ManagedRuntime/ClassLibrary/Environment.h"
#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/ClassLibrary/Monitor.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/Debug.h"

namespace VeltoEngine
{
namespace
{
// A starting size for both lists and not a limit: a 21st item makes the list grow.
constexpr int32_t kInitialWorkCapacity = 20;
}

void PendingWork::Describe(managed::ClassBuilder<PendingWork>& d)
{
    d.Name("", "PendingWork", kCoreModuleAssembly).NestedIn<VeltoSynchronizationContext>();
    d.Field("callback", &PendingWork::callback, managed::kFieldPublic);
    d.Field("state", &PendingWork::state, managed::kFieldPublic);
    d.Field("waitHandle", &PendingWork::waitHandle, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(PendingWork)

void VeltoSynchronizationContext::Describe(managed::ClassBuilder<VeltoSynchronizationContext>& d)
{
    using namespace managed;
    // Access in the metadata differs from access in C++: Exec and HasPendingWork are public in the
    // header but described as private.
    constexpr uint32_t kOverride = kMethodPublic | kMethodVirtual;
    constexpr uint32_t kEngineEntry = kMethodPrivate | kMethodStatic;
    d.Name("VeltoEngine", "VeltoSynchronizationContext", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Field("pendingQueue", &VeltoSynchronizationContext::m_PendingQueue, kFieldPrivate | kFieldInitOnly);
    d.Field("currentFrameWork", &VeltoSynchronizationContext::m_CurrentFrameWork, kFieldPrivate | kFieldInitOnly);
    d.Field("mainThreadId", &VeltoSynchronizationContext::m_MainThreadId, kFieldPrivate | kFieldInitOnly);
    d.Field("trackedCount", &VeltoSynchronizationContext::m_TrackedCount, kFieldPrivate);
    d.Method<&VeltoSynchronizationContext::Send>("Send", kOverride).Params({"callback", "state"});
    d.Method<&VeltoSynchronizationContext::Post>("Post", kOverride).Params({"callback", "state"});
    d.Method<&VeltoSynchronizationContext::CreateCopy>("CreateCopy", kOverride);
    d.Method<&VeltoSynchronizationContext::OperationStarted>("OperationStarted", kOverride);
    d.Method<&VeltoSynchronizationContext::OperationCompleted>("OperationCompleted", kOverride);
    d.Method<&VeltoSynchronizationContext::HasPendingWork>("HasPendingWork", kMethodPrivate);
    d.Method<&VeltoSynchronizationContext::Exec>("Exec", kMethodPrivate);
    d.Method<&VeltoSynchronizationContext::InitializeSynchronizationContext>("InitializeSynchronizationContext", kEngineEntry);
    d.Method<&VeltoSynchronizationContext::ExecuteTasks>("ExecuteTasks", kEngineEntry);
    d.Method<&VeltoSynchronizationContext::ExecutePendingTasks>("ExecutePendingTasks", kEngineEntry).Params({"millisecondsTimeout"});
}
MANAGED_CLASS_DEFINE(VeltoSynchronizationContext)

VeltoSynchronizationContext::VeltoSynchronizationContext(int32_t mainThreadId)
    : m_PendingQueue(managed::New<WorkList>(kInitialWorkCapacity)), m_CurrentFrameWork(managed::New<WorkList>(kInitialWorkCapacity)),
      m_MainThreadId(mainThreadId)
{
}

// The copy gets its own frame list and its m_TrackedCount starts at 0, so operations started on a
// copy do not count in the context it came from.
VeltoSynchronizationContext::VeltoSynchronizationContext(WorkList* queue, int32_t mainThreadId)
    : m_PendingQueue(queue), m_CurrentFrameWork(managed::New<WorkList>(kInitialWorkCapacity)), m_MainThreadId(mainThreadId)
{
}

void VeltoSynchronizationContext::Send(managed::SendOrPostCallback* callback, managed::Object* state)
{
    if (!callback)
        managed::RaiseNullReferenceException();
    // Queueing here would deadlock, since the thread that waits is the one that must run the pass.
    // A callback's exception also reaches the caller on this path, while Exec logs it for queued
    // work.
    if (managed::Environment::GetCurrentManagedThreadId() == m_MainThreadId)
    {
        callback->Invoke(state);
        return;
    }
    // Starts unset. A manual-reset event stays set, so WaitOne returns at once even if Exec
    // finishes the work before the wait begins.
    managed::Ref<managed::ManualResetEvent> waitHandle = managed::New<managed::ManualResetEvent>(false);
    {
        // The lock ends with this block, before the wait; held any longer, it would keep Exec from
        // taking the queue.
        managed::MonitorScope lock(m_PendingQueue.Get());
        m_PendingQueue->Add(PendingWork{managed::Ref<managed::SendOrPostCallback>(callback), managed::Ref<managed::Object>(state), waitHandle});
    }
    waitHandle->WaitOne();
    waitHandle->Dispose();
}

// Queues even when called on the main thread, so the callback runs in a pass and not inside Post.
// A null callback is accepted here and raises only in Exec.
void VeltoSynchronizationContext::Post(managed::SendOrPostCallback* callback, managed::Object* state)
{
    managed::MonitorScope lock(m_PendingQueue.Get());
    m_PendingQueue->Add(PendingWork{managed::Ref<managed::SendOrPostCallback>(callback), managed::Ref<managed::Object>(state), nullptr});
}

managed::Ref<managed::SynchronizationContext> VeltoSynchronizationContext::CreateCopy()
{
    return managed::New<VeltoSynchronizationContext>(m_PendingQueue.Get(), m_MainThreadId);
}

void VeltoSynchronizationContext::OperationStarted()
{
    managed::Interlocked::Increment(m_TrackedCount);
}

void VeltoSynchronizationContext::OperationCompleted()
{
    managed::Interlocked::Decrement(m_TrackedCount);
}

bool VeltoSynchronizationContext::HasPendingWork()
{
    managed::MonitorScope lock(m_PendingQueue.Get());
    // Exchanging 0 for 0 is an atomic read: a count of 2 comes back as 2 and stays unchanged.
    return m_PendingQueue->GetCount() != 0 || managed::Interlocked::CompareExchange(m_TrackedCount, 0, 0) != 0;
}

void VeltoSynchronizationContext::Exec()
{
    {
        managed::MonitorScope lock(m_PendingQueue.Get());
        // Copy and clear share one lock, so an item posted between them cannot be lost. If the
        // second of three callbacks posts another, this pass still runs three and the new one
        // waits for the next.
        m_CurrentFrameWork->AddRange(m_PendingQueue.Get());
        m_PendingQueue->Clear();
    }
    for (int32_t i = 0; i < m_CurrentFrameWork->GetCount(); ++i)
    {
        const PendingWork work = m_CurrentFrameWork->GetItem(i);
        try
        {
            // Raised inside the try, so a null callback is logged like any other failure.
            if (!work.callback)
                managed::RaiseNullReferenceException();
            work.callback->Invoke(work.state.Get());
        }
        catch (const managed::ManagedException& raised)
        {
            Debug::LogException(raised.GetException().Get());
        }
        // Placed after the catch so that a sender is released even when its callback threw.
        if (work.waitHandle)
            work.waitHandle->Set();
    }
    // The next pass appends to this list, so items left in it would run twice.
    m_CurrentFrameWork->Clear();
}

void VeltoSynchronizationContext::InitializeSynchronizationContext()
{
    if (managed::SynchronizationContext::GetCurrent())
        return;
    managed::Ref<VeltoSynchronizationContext> context =
        managed::New<VeltoSynchronizationContext>(managed::Environment::GetCurrentManagedThreadId());
    managed::SynchronizationContext::SetSynchronizationContext(context.Get());
}

void VeltoSynchronizationContext::ExecuteTasks()
{
    managed::Ref<managed::SynchronizationContext> current = managed::SynchronizationContext::GetCurrent();
    // The exact class match is what makes the static_cast valid.
    if (current && current->GetClass() == StaticClass())
        static_cast<VeltoSynchronizationContext*>(current.Get())->Exec();
}

bool VeltoSynchronizationContext::ExecutePendingTasks(int64_t millisecondsTimeout)
{
    managed::Ref<managed::SynchronizationContext> current = managed::SynchronizationContext::GetCurrent();
    if (!current || current->GetClass() != StaticClass())
        return true;
    VeltoSynchronizationContext* context = static_cast<VeltoSynchronizationContext*>(current.Get());
    managed::Ref<managed::Stopwatch> stopwatch = managed::Stopwatch::StartNew();
    // Time is checked only between passes, so a slow callback can overrun the limit.
    while (context->HasPendingWork() && stopwatch->GetElapsedMilliseconds() <= millisecondsTimeout)
    {
        context->Exec();
        managed::Thread::Sleep(1);
    }
    return !context->HasPendingWork();
}
} // namespace VeltoEngine
