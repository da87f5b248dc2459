#pragma once

#include <atomic>

#include "Host/ManagedRuntime/ClassLibrary/AppDomain.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Environment.h"
#include "Host/ManagedRuntime/ClassLibrary/SynchronizationContext.h"
#include "Host/ManagedRuntime/Exception.h"

namespace managed
{
// System.ComponentModel.DoWorkEventArgs: the worker's argument and the
// work's result.
class DoWorkEventArgs final : public EventArgs
{
    MANAGED_CLASS(DoWorkEventArgs, EventArgs)

public:
    DoWorkEventArgs() = default;
    explicit DoWorkEventArgs(Object* argument) : argument(argument) {}

    Ref<Object> argument;
    Ref<Object> result;
};

// System.ComponentModel.RunWorkerCompletedEventArgs: the work's result, or
// the exception that ended it (then no result).
class RunWorkerCompletedEventArgs final : public EventArgs
{
    MANAGED_CLASS(RunWorkerCompletedEventArgs, EventArgs)

public:
    RunWorkerCompletedEventArgs() = default;
    RunWorkerCompletedEventArgs(Object* result, Exception* error) : result(result), error(error) {}

    Ref<Object> result;
    Ref<Exception> error;
};

namespace delegate_detail
{
struct DoWorkEventHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d)
    {
        d.Name("System.ComponentModel", "DoWorkEventHandler", kCorlibFileName);
    }
};
struct RunWorkerCompletedEventHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d)
    {
        d.Name("System.ComponentModel", "RunWorkerCompletedEventHandler", kCorlibFileName);
    }
};
} // namespace delegate_detail

using DoWorkEventHandler = DelegateOf<delegate_detail::DoWorkEventHandlerTag, void(Ref<Object>, Ref<DoWorkEventArgs>)>;
using RunWorkerCompletedEventHandler =
    DelegateOf<delegate_detail::RunWorkerCompletedEventHandlerTag, void(Ref<Object>, Ref<RunWorkerCompletedEventArgs>)>;

// System.ComponentModel.BackgroundWorker: RunWorkerAsync runs the DoWork
// handlers on a thread of their own (named "BackgroundWork"; the class
// library has no pool) and then raises RunWorkerCompleted through the
// synchronization context that was current when the work started: on the
// engine's main thread that is its next pass; without a context the
// completion runs on the work's thread. A posted completion first waits for
// the work's thread to end. An exception the work lets out is
// handed to the completion as its error, never raised.
class BackgroundWorker final : public Object
{
    MANAGED_CLASS(BackgroundWorker, Object)

public:
    static constexpr const char* kThreadName = "BackgroundWork";

    BackgroundWorker() = default;

    void add_DoWork(DoWorkEventHandler* value) { m_DoWork = DoWorkEventHandler::Combine(m_DoWork.Get(), value); }
    void remove_DoWork(DoWorkEventHandler* value) { m_DoWork = DoWorkEventHandler::Remove(m_DoWork.Get(), value); }
    void add_RunWorkerCompleted(RunWorkerCompletedEventHandler* value)
    {
        m_RunWorkerCompleted = RunWorkerCompletedEventHandler::Combine(m_RunWorkerCompleted.Get(), value);
    }
    void remove_RunWorkerCompleted(RunWorkerCompletedEventHandler* value)
    {
        m_RunWorkerCompleted = RunWorkerCompletedEventHandler::Remove(m_RunWorkerCompleted.Get(), value);
    }

    // While busy raises System.InvalidOperationException.
    void RunWorkerAsync() { RunWorkerAsyncWith(nullptr); }
    void RunWorkerAsyncWith(Object* argument);
    // From the start until the completion handlers have run.
    bool GetIsBusy() const { return std::atomic_ref<bool>(const_cast<bool&>(m_IsBusy)).load(std::memory_order_acquire); }

private:
    void Work(Object* argument);
    void Complete(Object* completion);

    Ref<DoWorkEventHandler> m_DoWork;
    Ref<RunWorkerCompletedEventHandler> m_RunWorkerCompleted;
    Ref<SynchronizationContext> m_Context;
    Ref<Thread> m_Thread;
    // Set on the starting thread, cleared by the completion (on the
    // context's thread, or the work's without one), read and written atomically.
    bool m_IsBusy = false;
};
} // namespace managed
