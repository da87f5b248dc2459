#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ClassLibrary/ManualResetEvent.h"
#include "Host/ManagedRuntime/ClassLibrary/SynchronizationContext.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"

namespace VeltoEngine
{
// One item of work for the main thread: the callback, its state, and for
// sent work the handle its sender waits on (null for posted work).
struct PendingWork
{
    MANAGED_STRUCT(PendingWork)

    managed::Ref<managed::SendOrPostCallback> callback;
    managed::Ref<managed::Object> state;
    managed::Ref<managed::ManualResetEvent> waitHandle;

    bool operator==(const PendingWork& other) const
    {
        return callback == other.callback && state == other.state && waitHandle == other.waitHandle;
    }
    // The work list's sort needs an order; no order of work means anything,
    // so it is the callbacks' addresses.
    bool operator<(const PendingWork& other) const { return callback.GetObject() < other.callback.GetObject(); }
};

// VeltoEngine.VeltoSynchronizationContext: work posted or sent from any
// thread runs on the main thread when the engine runs a pass (every frame).
// The queue is shared by a context and its copies and is its own lock, never
// held while work runs.
class VeltoSynchronizationContext final : public managed::SynchronizationContext
{
    MANAGED_CLASS(VeltoSynchronizationContext, managed::SynchronizationContext)

public:
    using WorkList = managed::Collections::Generic::List<PendingWork>;

    explicit VeltoSynchronizationContext(int32_t mainThreadId);
    // A copy over a shared queue.
    VeltoSynchronizationContext(WorkList* queue, int32_t mainThreadId);

    // On the context's own thread the callback runs at once; elsewhere the
    // sender waits until the main thread's next pass has run it.
    void Send(managed::SendOrPostCallback* callback, managed::Object* state) override;
    void Post(managed::SendOrPostCallback* callback, managed::Object* state) override;
    managed::Ref<managed::SynchronizationContext> CreateCopy() override;
    void OperationStarted() override;
    void OperationCompleted() override;

    // Queued work or started operations not yet completed (the queue is read
    // under its lock).
    bool HasPendingWork();
    // One pass: takes the queued work and runs it in order; a callback's
    // exception is logged and the pass goes on; senders are released.
    void Exec();

    // Makes a context of the calling thread current unless it has one.
    static void InitializeSynchronizationContext();
    // One pass when the current context is exactly of this class.
    static void ExecuteTasks();
    // Passes (each followed by a 1 ms sleep) while work is pending and the
    // time allows; true when nothing is pending any more, or when the
    // current context is of another class.
    static bool ExecutePendingTasks(int64_t millisecondsTimeout);

private:
    managed::Ref<WorkList> m_PendingQueue;
    managed::Ref<WorkList> m_CurrentFrameWork;
    int32_t m_MainThreadId = 0;
    int32_t m_TrackedCount = 0;
};
} // namespace VeltoEngine
