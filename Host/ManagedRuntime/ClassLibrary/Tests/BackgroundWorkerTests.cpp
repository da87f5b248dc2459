/*
 * Checks that a background worker runs its work on another thread and delivers the completion
 * through the context that was current when it started. QueueingContext holds posted callbacks in
 * a mutex-guarded list until the test thread calls RunPosted, which makes the moment of completion
 * predictable. WorkerLog supplies both event handlers and records thread ids, result and error for
 * the test to compare. The context has to be installed before the worker starts.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/BackgroundWorker.h"
#include "Host/ManagedRuntime/ClassLibrary/Environment.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Host/ManagedRuntime/String.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Host/ManagedRuntime/Thread.h"

namespace managedtest
{
// A context that keeps what is posted to it until the test runs it, as a
// main thread's context does until its next pass. Its layout is described
// as every managed class's is: the counts as fields, the posts behind a
// native pointer.
class QueueingContext final : public managed::SynchronizationContext
{
    MANAGED_CLASS(QueueingContext, managed::SynchronizationContext)

public:
    // The context owns the Posts block that the member initializer allocates.
    ~QueueingContext() override { delete m_Posts; }
    void Post(managed::SendOrPostCallback* callback, managed::Object* state) override
    {
        // Post can come from a different thread than RunPosted, so both take this lock around the
        // list.
        std::lock_guard<std::mutex> guard(m_Posts->lock);
        m_Posts->posted.push_back({callback, state});
    }
    // Both counters change without the lock; the test reads them only after its last RunPosted has
    // returned.
    void OperationStarted() override { ++started; }
    void OperationCompleted() override { ++completed; }
    // Waits (a native stretch) until something is posted, then runs it all.
    void RunPosted()
    {
        std::vector<std::pair<managed::Ref<managed::SendOrPostCallback>, managed::Ref<managed::Object>>> posted;
        // Up to 5000 tries with a sleep of 1 ms between them, so roughly five seconds or more. If
        // nothing arrives, the function returns having run nothing, and the test's completion
        // count then fails instead of the test hanging.
        for (int i = 0; i < 5000 && posted.empty(); ++i)
        {
            {
                std::lock_guard<std::mutex> guard(m_Posts->lock);
                // Takes the whole list at once and leaves an empty one. The callbacks run after
                // the lock is released, so one that posts again does not block on the mutex; its
                // post waits for the next RunPosted.
                posted.swap(m_Posts->posted);
            }
            // Sleeps outside the guard's scope, so that a Post can get in meanwhile.
            if (posted.empty())
                managed::Thread::Sleep(1);
        }
        for (auto& [callback, state] : posted)
            callback->Invoke(state.Get());
    }

    int32_t started = 0;
    int32_t completed = 0;

private:
    // Held outside the traced fields for the posts' short stay.
    struct Posts
    {
        std::mutex lock;
        std::vector<std::pair<managed::Ref<managed::SendOrPostCallback>, managed::Ref<managed::Object>>> posted;
    };
    Posts* m_Posts = new Posts();
};

void QueueingContext::Describe(managed::ClassBuilder<QueueingContext>& d)
{
    d.Name("ManagedRuntimeTests", "QueueingContext", "ManagedRuntimeTests.dll");
    d.Field("started", &QueueingContext::started, managed::kFieldPublic);
    d.Field("completed", &QueueingContext::completed, managed::kFieldPublic);
    d.NativeField("m_Posts", &QueueingContext::m_Posts, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(QueueingContext)

// The work and completion handlers: what ran, where.
class WorkerLog final : public managed::Object
{
    MANAGED_CLASS(WorkerLog, managed::Object)

public:
    void DoWork(managed::Ref<managed::Object>, managed::Ref<managed::DoWorkEventArgs> args)
    {
        // Recorded before the possible failure, so the thread is known in both passes.
        workThread = managed::Environment::GetCurrentManagedThreadId();
        // Raising leaves the handler before a result is set, which is what makes the failing pass
        // end with an error and an empty result.
        if (fail)
            managed::RaiseInvalidOperationException("the work failed");
        args->result = managed::String::Create("result");
    }
    void Completed(managed::Ref<managed::Object>, managed::Ref<managed::RunWorkerCompletedEventArgs> args)
    {
        completionThread = managed::Environment::GetCurrentManagedThreadId();
        // A missing result or error is stored as an empty string, so the test can convert both
        // without null checks. The cast relies on DoWork storing nothing but a String as the
        // result.
        result = args->result ? managed::Ref<managed::String>(static_cast<managed::String*>(args->result.Get()))
                              : managed::String::Create("");
        error = args->error ? args->error->GetMessage() : managed::String::Create("");
        ++completions;
    }

    // Set by the test before the worker starts, since DoWork reads it on the worker's thread.
    bool fail = false;
    int32_t workThread = 0;
    int32_t completionThread = 0;
    managed::Ref<managed::String> result;
    managed::Ref<managed::String> error;
    int32_t completions = 0;
};

void WorkerLog::Describe(managed::ClassBuilder<WorkerLog>& d)
{
    d.Name("ManagedRuntimeTests", "WorkerLog", "ManagedRuntimeTests.dll");
    d.Field("fail", &WorkerLog::fail, managed::kFieldPublic);
    d.Field("workThread", &WorkerLog::workThread, managed::kFieldPublic);
    d.Field("completionThread", &WorkerLog::completionThread, managed::kFieldPublic);
    d.Field("result", &WorkerLog::result, managed::kFieldPublic);
    d.Field("error", &WorkerLog::error, managed::kFieldPublic);
    d.Field("completions", &WorkerLog::completions, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(WorkerLog)
} // namespace managedtest

namespace
{
using namespace managed;
using managedtest::QueueingContext;
using managedtest::WorkerLog;

class BackgroundWorkerTest : public managedtest::ManagedTest
{
protected:
    void SetUp() override
    {
        // The runtime has to be up before GetStatics is called. Asking for the statics here means
        // they exist before the base SetUp runs, not first on use inside the test.
        InitializeRuntime();
        GetStatics<SynchronizationContextStatics>();
        ManagedTest::SetUp();
    }

    static Ref<BackgroundWorker> MakeWorker(WorkerLog* log)
    {
        // One log is the target of both events, so a single object shows where each handler ran.
        Ref<BackgroundWorker> worker = New<BackgroundWorker>();
        worker->add_DoWork(DoWorkEventHandler::Create(log, &WorkerLog::DoWork).Get());
        worker->add_RunWorkerCompleted(RunWorkerCompletedEventHandler::Create(log, &WorkerLog::Completed).Get());
        return worker;
    }
};

TEST_F(BackgroundWorkerTest, TheWorkRunsOnItsOwnThreadAndTheCompletionThroughTheStartingContext)
{
    Ref<QueueingContext> context = New<QueueingContext>();
    // Has to precede RunWorkerAsync, as the completion is expected to go to the context current at
    // the start.
    SynchronizationContext::SetSynchronizationContext(context.Get());
    const int32_t mainThread = Environment::GetCurrentManagedThreadId();
    // One pass succeeds and one fails. Each has its own log and worker, but they share the
    // context, so its counts add up over both.
    for (bool fail : {false, true})
    {
        SCOPED_TRACE(fail);
        Ref<WorkerLog> log = New<WorkerLog>();
        log->fail = fail;
        Ref<BackgroundWorker> worker = MakeWorker(log.Get());
        worker->RunWorkerAsync();
        // Holds even if the work has already finished, because the worker stays busy until its
        // completion has run, and that is still waiting in the context.
        EXPECT_TRUE(worker->GetIsBusy());
        EXPECT_EQ(managedtest::CatchManaged([&] { worker->RunWorkerAsync(); }),
                  "System.InvalidOperationException: This BackgroundWorker is currently busy and cannot run multiple tasks concurrently.");
        // Does not depend on timing: the completion can run only inside RunPosted, which has not
        // been called yet.
        EXPECT_EQ(log->completions, 0) << "the completion waits for the context";
        context->RunPosted();
        EXPECT_EQ(log->completions, 1);
        EXPECT_FALSE(worker->GetIsBusy());
        // The work ran elsewhere, while the completion ran here, on the thread that called
        // RunPosted.
        EXPECT_NE(log->workThread, mainThread);
        EXPECT_EQ(log->completionThread, mainThread);
        EXPECT_EQ(std::string(String::ToUTF8(log->result.Get()).c_str()), fail ? "" : "result");
        EXPECT_EQ(std::string(String::ToUTF8(log->error.Get()).c_str()), fail ? "the work failed" : "");
    }
    // One start and one completion per pass; the refused second starts must not be counted.
    EXPECT_EQ(context->started, 2);
    EXPECT_EQ(context->completed, 2);
    // Removes this thread's entry, so the context does not stay current after the test.
    SynchronizationContext::SetSynchronizationContext(nullptr);
}
} // namespace
