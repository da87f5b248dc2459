/*
 * Checks a managed thread's life: start, naming, join, misuse, and an exception that escapes its
 * delegate. The probe object serves as the delegate's target, runs on the worker thread and stores
 * what it saw in its fields. The test thread reads those fields only after a join, which is what
 * orders the two threads' accesses.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>

#include "Host/ManagedRuntime/ClassLibrary/AppDomain.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/ClassLibrary/Environment.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Runtime/Threads/Thread.h"

namespace
{
using managed::AppDomain;
using managed::New;
using managed::Object;
using managed::Ref;
using managed::String;
using managed::ThreadStart;
using managed::UnhandledExceptionEventArgs;
using managed::UnhandledExceptionEventHandler;
using managedtest::CatchManaged;

// Records what it sees on the thread that runs it.
class ThreadProbe : public Object
{
    MANAGED_CLASS(ThreadProbe, Object)

public:
    void Run()
    {
        // Sixteen bytes is the Linux limit for a thread name, fifteen characters and the
        // terminator.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        m_SystemName = String::Create(name);
        m_ThreadId = managed::Environment::GetCurrentManagedThreadId();
        m_Made = New<Object>();
    }
    void Fail() { managed::RaiseInvalidOperationException("the worker failed"); }
    // Called through the domain's handler, with the exception that the delegate let out.
    void OnUnhandled(Object*, UnhandledExceptionEventArgs* args)
    {
        m_Unhandled = args->GetExceptionObject();
        m_Terminating = args->GetIsTerminating();
    }

    Ref<String> m_SystemName;
    Ref<Object> m_Made;
    Ref<Object> m_Unhandled;
    int32_t m_ThreadId = 0;
    // Starts as true so that a false value after the test proves the handler wrote it.
    bool m_Terminating = true;
};

void ThreadProbe::Describe(managed::ClassBuilder<ThreadProbe>& d)
{
    d.Name("ManagedTests", "ThreadProbe", managedtest::kTestAssembly);
    d.Field("m_SystemName", &ThreadProbe::m_SystemName, managed::kFieldPublic);
    d.Field("m_Made", &ThreadProbe::m_Made, managed::kFieldPublic);
    d.Field("m_Unhandled", &ThreadProbe::m_Unhandled, managed::kFieldPublic);
    d.Field("m_ThreadId", &ThreadProbe::m_ThreadId, managed::kFieldPublic);
    d.Field("m_Terminating", &ThreadProbe::m_Terminating, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(ThreadProbe)

// The domain's statics exist before the live-object count is taken.
class ManagedThreadTest : public managedtest::ManagedTest
{
protected:
    // Runtime first, since the statics need it, then the base set-up that takes the count.
    void SetUp() override
    {
        managed::InitializeRuntime();
        managed::GetStatics<managed::AppDomainStatics>();
        ManagedTest::SetUp();
    }
};

// Shortens a name with the runtime's own helper, so the expected text follows its rule instead of
// repeating it here.
std::string SystemNameOf(const char* name)
{
    char systemName[16] = {};
    MakeSystemThreadName(name, systemName);
    return systemName;
}

TEST_F(ManagedThreadTest, StartRunsTheDelegateOnANamedThreadAndJoinWaitsForIt)
{
    Ref<ThreadProbe> probe = New<ThreadProbe>();
    Ref<managed::Thread> thread = New<managed::Thread>(ThreadStart::Create(probe.Get(), &ThreadProbe::Run).Get());
    // At 19 characters this name is too long for the system, so the managed name must stay whole
    // while the system name is the shortened one.
    thread->SetName(String::Create("TextureResampler 12").Get());
    EXPECT_EQ(managedtest::Text(thread->GetName()), "TextureResampler 12");
    thread->Start();
    thread->Join();
    // A second join on a finished thread must simply return.
    thread->Join();
    EXPECT_EQ(managedtest::Text(probe->m_SystemName), SystemNameOf("TextureResampler 12"));
    EXPECT_NE(probe->m_ThreadId, managed::Environment::GetCurrentManagedThreadId());
    EXPECT_TRUE(probe->m_Made);
}

TEST_F(ManagedThreadTest, MisusesRaise)
{
    // The cast gives the null a pointer type, which a bare nullptr would lose in the forwarding
    // template. Searching backwards from position 0 can match only at the start, so a result of 0
    // means the text begins with the class name.
    EXPECT_EQ(CatchManaged([] { New<managed::Thread>(static_cast<ThreadStart*>(nullptr)); }).rfind("System.ArgumentNullException", 0), 0u);
    Ref<ThreadProbe> probe = New<ThreadProbe>();
    Ref<managed::Thread> thread = New<managed::Thread>(ThreadStart::Create(probe.Get(), &ThreadProbe::Run).Get());
    EXPECT_EQ(CatchManaged([&] { thread->Join(); }), "System.InvalidOperationException: Thread has not been started.");
    thread->Start();
    // The outcome is the same whether the worker is still running or has already ended, so this
    // check doesn't depend on timing.
    EXPECT_EQ(CatchManaged([&] { thread->Start(); }), "System.InvalidOperationException: Thread is running or terminated; it cannot restart.");
    thread->Join();
}

TEST_F(ManagedThreadTest, AnExceptionTheDelegateLetsOutGoesToTheUnhandledHandlers)
{
    Ref<ThreadProbe> probe = New<ThreadProbe>();
    Ref<UnhandledExceptionEventHandler> handler = UnhandledExceptionEventHandler::Create(probe.Get(), &ThreadProbe::OnUnhandled);
    Ref<AppDomain> domain = AppDomain::GetCurrentDomain();
    // The handler is added before the thread starts, so the failure cannot come before it.
    domain->AddUnhandledException(handler.Get());
    Ref<managed::Thread> thread = New<managed::Thread>(ThreadStart::Create(probe.Get(), &ThreadProbe::Fail).Get());
    thread->Start();
    thread->Join();
    // The domain outlives the test; a handler left in it would keep the probe reachable and see
    // the failures of later tests.
    domain->RemoveUnhandledException(handler.Get());
    // Stops the test here when no exception arrived, because the next line dereferences it.
    ASSERT_TRUE(probe->m_Unhandled);
    EXPECT_EQ(std::string(probe->m_Unhandled->GetClass()->GetFullName().c_str()), "System.InvalidOperationException");
    EXPECT_FALSE(probe->m_Terminating);
    probe->m_Unhandled = nullptr;
}
} // namespace
