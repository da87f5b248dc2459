#include "Host/ManagedRuntime/ClassLibrary/BackgroundWorker.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/String.h"

namespace managed
{
void BackgroundWorker::RunWorkerAsyncWith(Object* argument)
{
    if (GetIsBusy())
        RaiseInvalidOperationException("This BackgroundWorker is currently busy and cannot run multiple tasks concurrently.");
    std::atomic_ref<bool>(m_IsBusy).store(true, std::memory_order_release);
    m_Context = SynchronizationContext::GetCurrent();
    if (m_Context)
        m_Context->OperationStarted();
    m_Thread = New<Thread>(ParameterizedThreadStart::Create(this, &BackgroundWorker::Work).Get());
    m_Thread->SetName(String::Create(kThreadName).Get());
    m_Thread->Start(argument);
}

void BackgroundWorker::Work(Object* argument)
{
    Ref<DoWorkEventArgs> args = New<DoWorkEventArgs>(argument);
    Ref<RunWorkerCompletedEventArgs> completion;
    try
    {
        if (Ref<DoWorkEventHandler> handlers = m_DoWork)
            handlers->Invoke(Ref<Object>(this), args);
        completion = New<RunWorkerCompletedEventArgs>(args->result.Get(), nullptr);
    }
    catch (const ManagedException& exception)
    {
        completion = New<RunWorkerCompletedEventArgs>(nullptr, exception.GetException().Get());
    }
    // The context's queue orders the work's writes before the completion.
    if (Ref<SynchronizationContext> context = m_Context)
        context->Post(SendOrPostCallback::Create(this, &BackgroundWorker::Complete).Get(), completion.Get());
    else
        Complete(completion.Get());
}

void BackgroundWorker::Complete(Object* completion)
{
    Ref<SynchronizationContext> context = m_Context;
    Ref<Thread> thread = m_Thread;
    m_Context = nullptr;
    m_Thread = nullptr;
    // Posted, the completion waits for the work's thread to end (it ends
    // right after posting), so no part of the work outlives its completion.
    if (context && thread)
        thread->Join();
    std::atomic_ref<bool>(m_IsBusy).store(false, std::memory_order_release);
    if (context)
        context->OperationCompleted();
    if (Ref<RunWorkerCompletedEventHandler> handlers = m_RunWorkerCompleted)
        handlers->Invoke(Ref<Object>(this), Ref<RunWorkerCompletedEventArgs>::FromObject(completion));
}

void DoWorkEventArgs::Describe(ClassBuilder<DoWorkEventArgs>& d)
{
    d.Name("System.ComponentModel", "DoWorkEventArgs", kCorlibFileName);
    d.Field("argument", &DoWorkEventArgs::argument, kFieldPrivate);
    d.Field("result", &DoWorkEventArgs::result, kFieldPrivate);
}
MANAGED_CLASS_DEFINE(DoWorkEventArgs)

void RunWorkerCompletedEventArgs::Describe(ClassBuilder<RunWorkerCompletedEventArgs>& d)
{
    d.Name("System.ComponentModel", "RunWorkerCompletedEventArgs", kCorlibFileName);
    d.Field("result", &RunWorkerCompletedEventArgs::result, kFieldPrivate);
    d.Field("error", &RunWorkerCompletedEventArgs::error, kFieldPrivate);
}
MANAGED_CLASS_DEFINE(RunWorkerCompletedEventArgs)

void BackgroundWorker::Describe(ClassBuilder<BackgroundWorker>& d)
{
    d.Name("System.ComponentModel", "BackgroundWorker", kCorlibFileName);
    d.Field("doWork", &BackgroundWorker::m_DoWork, kFieldPrivate);
    d.Field("runWorkerCompleted", &BackgroundWorker::m_RunWorkerCompleted, kFieldPrivate);
    d.Field("context", &BackgroundWorker::m_Context, kFieldPrivate);
    d.Field("thread", &BackgroundWorker::m_Thread, kFieldPrivate);
    d.Field("isBusy", &BackgroundWorker::m_IsBusy, kFieldPrivate);
    d.Method<&BackgroundWorker::add_DoWork>("add_DoWork").Params({"value"});
    d.Method<&BackgroundWorker::remove_DoWork>("remove_DoWork").Params({"value"});
    d.Method<&BackgroundWorker::add_RunWorkerCompleted>("add_RunWorkerCompleted").Params({"value"});
    d.Method<&BackgroundWorker::remove_RunWorkerCompleted>("remove_RunWorkerCompleted").Params({"value"});
    d.Method<&BackgroundWorker::RunWorkerAsync>("RunWorkerAsync");
    d.Method<&BackgroundWorker::RunWorkerAsyncWith>("RunWorkerAsync").Params({"argument"});
    d.Method<&BackgroundWorker::GetIsBusy>("get_IsBusy");
}
MANAGED_CLASS_DEFINE(BackgroundWorker)
} // namespace managed
