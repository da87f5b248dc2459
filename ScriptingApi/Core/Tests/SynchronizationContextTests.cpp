/*
 * Tests the queue through which work from any thread reaches the main thread. Work is posted or
 * sent to a context, stays there until a pass runs, and leaves a number in a locked record that
 * the test then takes and compares. The fixture creates a context for the test's own thread but
 * does not make it current; tests of the static entry points do that themselves, since those look
 * up the current context. Worker threads attach to the runtime before they touch managed objects.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/Environment.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/Scripting/EngineCallbacks.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"
#include "ScriptingApi/Core/VeltoSynchronizationContext.h"

namespace
{
using managed::Ref;
using managed::SendOrPostCallback;
using VeltoEngine::VeltoSynchronizationContext;

// What the callbacks of a test record, from any thread.
struct WorkRecord
{
    std::mutex lock;
    std::vector<int> ran;

    void Add(int value)
    {
        std::lock_guard<std::mutex> guard(lock);
        ran.push_back(value);
    }
    // Taking also empties the record, so each expectation covers just what ran since the previous
    // one.
    std::vector<int> Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<int> taken;
        taken.swap(ran);
        return taken;
    }
};

// The callback keeps a raw pointer, so the record must outlive the pass that runs it.
Ref<SendOrPostCallback> Record(WorkRecord* record, int value)
{
    return SendOrPostCallback::Create([record, value](managed::Object*) { record->Add(value); });
}

class SynchronizationContextTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        // The current context is shared state; clearing it gives each test the same start, and the
        // teardown clears it again.
        managed::SynchronizationContext::SetSynchronizationContext(nullptr);
        m_Context = managed::New<VeltoSynchronizationContext>(managed::Environment::GetCurrentManagedThreadId());
    }
    void TearDown() override
    {
        managed::SynchronizationContext::SetSynchronizationContext(nullptr);
        // The reference is released before the base class tears its part down.
        m_Context = nullptr;
        ScriptingApiTest::TearDown();
    }

    void MakeCurrent() { managed::SynchronizationContext::SetSynchronizationContext(m_Context.Get()); }

    // A worker thread attached to the runtime for its body.
    template <class F> static std::thread Worker(F body)
    {
        // The body is copied into the thread, so anything it captures by reference has to live
        // until the test joins that thread.
        return std::thread(
            [body]
            {
                managed::ThreadAttachScope attach;
                body();
            });
    }

    Ref<VeltoSynchronizationContext> m_Context;
    WorkRecord m_Record;
};

TEST_F(SynchronizationContextTest, WorkPostedDuringAPassRunsInTheNextOne)
{
    WorkRecord* record = &m_Record;
    VeltoSynchronizationContext* context = m_Context.Get();
    m_Context->Post(SendOrPostCallback::Create(
                        [record, context](managed::Object*)
                        {
                            record->Add(1);
                            // This post happens in the middle of a pass. It must not join that
                            // pass, or work that keeps reposting itself would never let the pass
                            // end.
                            context->Post(Record(record, 2).Get(), nullptr);
                        })
                        .Get(),
                    nullptr);
    m_Context->Exec();
    EXPECT_EQ(std::vector<int>{1}, m_Record.Take());
    m_Context->Exec();
    EXPECT_EQ(std::vector<int>{2}, m_Record.Take());
}

TEST_F(SynchronizationContextTest, AThrowingCallbackIsLoggedAndThePassGoesOn)
{
    apitest::LoggedMessages logged;
    std::atomic<bool> sent{false};
    VeltoSynchronizationContext* context = m_Context.Get();
    std::thread sender = Worker(
        [context, &sent]
        {
            context->Send(SendOrPostCallback::Create([](managed::Object*) { managed::RaiseInvalidOperationException("sent work failed"); }).Get(),
                          nullptr);
            sent = true;
        });
    // Waiting until the send is queued fixes the order: the sent callback runs first, then the
    // failing post, then the one that records 3.
    while (!m_Context->HasPendingWork())
        std::this_thread::yield();
    m_Context->Post(SendOrPostCallback::Create([](managed::Object*) { managed::RaiseInvalidOperationException("work failed"); }).Get(), nullptr);
    m_Context->Post(Record(&m_Record, 3).Get(), nullptr);
    m_Context->Exec();
    sender.join();
    // The sender is released even though its callback raised; without that the join above would
    // hang.
    EXPECT_TRUE(sent);
    EXPECT_EQ(std::vector<int>{3}, m_Record.Take());
    int failures = 0;
    for (const std::string& message : logged.messages)
        failures += message.find("InvalidOperationException") != std::string::npos;
    // One failure comes from the sent callback and one from the posted one. Each is logged, and
    // neither keeps the later work from running.
    EXPECT_EQ(2, failures);
}

TEST_F(SynchronizationContextTest, PendingTasksWithinATimeout)
{
    MakeCurrent();
    WorkRecord* record = &m_Record;
    // Each pass's work posts more, three times: timeout 0 runs one pass.
    struct Repost
    {
        WorkRecord* record;
        int remaining;
        void operator()(managed::Object*) const
        {
            record->Add(remaining);
            // Starting at 3, the passes record 3, 2 and 1, and the last one posts nothing.
            if (remaining > 1)
                managed::SynchronizationContext::GetCurrent()->Post(SendOrPostCallback::Create(Repost{record, remaining - 1}).Get(), nullptr);
        }
    };
    m_Context->Post(SendOrPostCallback::Create(Repost{record, 3}).Get(), nullptr);
    // The result tells whether nothing is left pending. The single pass records 3 and queues the
    // callback for 2, so it is false.
    EXPECT_FALSE(VeltoSynchronizationContext::ExecutePendingTasks(0));
    EXPECT_EQ(std::vector<int>{3}, m_Record.Take());
    // With time to spare, further passes run 2 and then 1 within the one call, and the queue ends
    // empty.
    EXPECT_TRUE(VeltoSynchronizationContext::ExecutePendingTasks(1000));
    EXPECT_EQ((std::vector<int>{2, 1}), m_Record.Take());

    // Posted work drains; an open operation keeps work pending.
    m_Context->Post(Record(record, 4).Get(), nullptr);
    EXPECT_TRUE(VeltoSynchronizationContext::ExecutePendingTasks(5));
    EXPECT_EQ(std::vector<int>{4}, m_Record.Take());
    // A started operation counts as pending although no callback is queued, so the call gives up
    // after its timeout. Completing the operation balances the count.
    m_Context->OperationStarted();
    EXPECT_TRUE(m_Context->HasPendingWork());
    EXPECT_FALSE(VeltoSynchronizationContext::ExecutePendingTasks(5));
    m_Context->OperationCompleted();
    EXPECT_TRUE(VeltoSynchronizationContext::ExecutePendingTasks(5));

    // The current context is now of the base class, to which the pending-work check does not
    // apply, so the call reports success.
    managed::SynchronizationContext::SetSynchronizationContext(managed::New<managed::SynchronizationContext>().Get());
    EXPECT_TRUE(VeltoSynchronizationContext::ExecutePendingTasks(5)) << "another class's context has nothing pending here";
}

TEST_F(SynchronizationContextTest, ACopySharesTheQueue)
{
    Ref<managed::SynchronizationContext> copy = m_Context->CreateCopy();
    ASSERT_EQ(VeltoSynchronizationContext::StaticClass(), copy->GetClass());
    // The copy is a separate object of the same class. Work posted to it is run by the original's
    // pass.
    EXPECT_NE(copy.Get(), static_cast<managed::SynchronizationContext*>(m_Context.Get()));
    copy->Post(Record(&m_Record, 5).Get(), nullptr);
    m_Context->Exec();
    EXPECT_EQ(std::vector<int>{5}, m_Record.Take());
}

TEST_F(SynchronizationContextTest, SendWaitsOnlyOffTheMainThread)
{
    // On the context's own thread a send must run the callback directly: waiting for a pass would
    // block the very thread that runs the passes.
    m_Context->Send(Record(&m_Record, 6).Get(), nullptr);
    EXPECT_EQ(std::vector<int>{6}, m_Record.Take()) << "the main thread's send runs before it returns";

    std::atomic<bool> returned{false};
    VeltoSynchronizationContext* context = m_Context.Get();
    WorkRecord* record = &m_Record;
    std::thread sender = Worker(
        [context, record, &returned]
        {
            context->Send(Record(record, 7).Get(), nullptr);
            returned = true;
        });
    while (!m_Context->HasPendingWork())
        std::this_thread::yield();
    // The work is queued by now; the pause gives a send that wrongly returned early the time to
    // set the flag.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned) << "the worker waits for a pass";
    m_Context->Exec();
    sender.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(std::vector<int>{7}, m_Record.Take());
}

TEST_F(SynchronizationContextTest, StaticEntriesAndTheEngineInvokers)
{
    // The work goes to a context that is not current, so neither of the two static calls below may
    // run it.
    m_Context->Post(Record(&m_Record, 8).Get(), nullptr);
    VeltoSynchronizationContext::ExecuteTasks();
    managed::SynchronizationContext::SetSynchronizationContext(managed::New<managed::SynchronizationContext>().Get());
    VeltoSynchronizationContext::ExecuteTasks();
    EXPECT_TRUE(m_Record.Take().empty()) << "no context, or another class's, runs nothing";

    MakeCurrent();
    // Initialization replaces nothing when a context of this class is already current, so work
    // queued on it is not lost.
    VeltoSynchronizationContext::InitializeSynchronizationContext();
    EXPECT_EQ(m_Context.Get(), static_cast<VeltoSynchronizationContext*>(managed::SynchronizationContext::GetCurrent().Get()))
        << "an existing context is kept";
    m_Context->Exec();
    EXPECT_EQ(std::vector<int>{8}, m_Record.Take()) << "the work waited for its own context's pass";

    managed::SynchronizationContext::SetSynchronizationContext(nullptr);
    ScriptingExceptionRef exception = nullptr;
    // With no current context the same initialization, reached through the engine's invoker,
    // creates one and makes it current.
    InvokeInitializeSynchronizationContext(&exception);
    EXPECT_EQ(nullptr, exception);
    Ref<managed::SynchronizationContext> current = managed::SynchronizationContext::GetCurrent();
    ASSERT_TRUE(current);
    EXPECT_EQ(VeltoSynchronizationContext::StaticClass(), current->GetClass());
    WorkRecord* record = &m_Record;
    managed::SynchronizationContext* target = current.Get();
    // The new context is fetched on the main thread and handed to the worker by pointer; the local
    // reference keeps it alive until the join.
    std::thread poster = Worker([target, record] { target->Post(Record(record, 9).Get(), nullptr); });
    poster.join();
    // Posting from another thread does not run the work there; it waits for the invoker's pass on
    // the main thread.
    EXPECT_TRUE(m_Record.Take().empty());
    InvokeSynchronizationContextExecuteTasks(&exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(std::vector<int>{9}, m_Record.Take());
}
} // namespace
