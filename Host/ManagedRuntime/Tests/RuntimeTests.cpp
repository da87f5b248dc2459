/*
 * Exercises the lifetime of per-class statics, thread attachment, a collection that cannot stop a
 * thread, and the registration of assemblies. The statics classes write to s_Events as they are
 * initialized and finalized, and the tests compare that log with the expected order. Tests that
 * restart the runtime or leave statics alive must take m_LiveAtStart again, because statics
 * outlive the test body and would otherwise count as extra live objects.
 */
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Host/ManagedRuntime/Tests/TestClasses.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/Logging/Tests/LogCapture.h"

using namespace managed;

namespace managedtest
{

namespace
{
// Shared by the statics classes and not cleared by a restart, so a test clears it before the steps
// it wants to observe.
std::vector<std::string> s_Events;

class FirstStatics : public Object
{
    MANAGED_CLASS(FirstStatics, Object)

public:
    // Plays the part of the static constructor. The statics object must already be on record when
    // this runs, or the nested GetStatics would start a second initialization.
    void Initialize()
    {
        s_Events.push_back("init first");
        // A static constructor that comes back to its own class sees its statics.
        EXPECT_EQ(this, GetStatics<FirstStatics>());
        // Set last and different from the default 0, so a reader that sees 5 knows that this
        // method ran to its end.
        s_Value = 5;
    }
    void Finalize() override { s_Events.push_back("release first"); }
    int32_t s_Value = 0;
};

class SecondStatics : public Object
{
    MANAGED_CLASS(SecondStatics, Object)

public:
    void Initialize()
    {
        // Logged before FirstStatics is asked for, which is why "init second" comes ahead of "init
        // first".
        s_Events.push_back("init second");
        s_FromFirst = GetStatics<FirstStatics>()->s_Value;
    }
    void Finalize() override { s_Events.push_back("release second"); }
    int32_t s_FromFirst = 0;
};

class FailingStatics : public Object
{
    MANAGED_CLASS(FailingStatics, Object)

public:
    void Initialize()
    {
        if (s_Fail)
            RaiseInvalidOperationException("static constructor failed");
    }
    // A C++ static, not part of the statics object, so it keeps its value across failed attempts
    // and restarts; the test sets it explicitly.
    static inline bool s_Fail = true;
};

void FirstStatics::Describe(ClassBuilder<FirstStatics>& d)
{
    d.Name("ManagedTests", "FirstStatics", kTestAssembly);
    // A managed static is an ordinary member of the statics object in C++; the flag alone marks it
    // as static.
    d.Field("s_Value", &FirstStatics::s_Value, kFieldPublic | kFieldStatic);
}
MANAGED_CLASS_DEFINE(FirstStatics)

void SecondStatics::Describe(ClassBuilder<SecondStatics>& d)
{
    d.Name("ManagedTests", "SecondStatics", kTestAssembly);
    d.Field("s_FromFirst", &SecondStatics::s_FromFirst, kFieldPublic | kFieldStatic);
}
MANAGED_CLASS_DEFINE(SecondStatics)

void FailingStatics::Describe(ClassBuilder<FailingStatics>& d)
{
    d.Name("ManagedTests", "FailingStatics", kTestAssembly);
}
MANAGED_CLASS_DEFINE(FailingStatics)
} // namespace

class RuntimeTest : public ManagedTest
{
protected:
    // Starts from no statics at all.
    void RestartRuntime()
    {
        ShutdownRuntime();
        InitializeRuntime();
        m_LiveAtStart = ObjectHeap::GetLiveObjectCount();
    }
};

TEST_F(RuntimeTest, StaticsAreMadeOnFirstUseAndReleasedInReverseOrder)
{
    RestartRuntime();
    s_Events.clear();
    // Asking for SecondStatics alone starts both: its Initialize pulls in FirstStatics, which
    // finishes with 5 before the value is copied.
    EXPECT_EQ(5, GetStatics<SecondStatics>()->s_FromFirst);
    EXPECT_EQ(5, GetStatics<FirstStatics>()->s_Value);
    EXPECT_EQ((std::vector<std::string>{"init second", "init first"}), s_Events);

    ShutdownRuntime();
    // The reverse order counts from when initialization began, not when it ended: second began
    // first, so it is released last, although first was the one to finish earlier.
    EXPECT_EQ((std::vector<std::string>{"init second", "init first", "release first", "release second"}), s_Events);
    EXPECT_FALSE(IsRuntimeInitialized());
    // The runtime is down at this point and must be started again before statics can be used.
    InitializeRuntime();
    m_LiveAtStart = ObjectHeap::GetLiveObjectCount();

    // Made again on next use.
    s_Events.clear();
    EXPECT_EQ(5, GetStatics<FirstStatics>()->s_Value);
    EXPECT_EQ(std::vector<std::string>{"init first"}, s_Events);
    m_LiveAtStart = ObjectHeap::GetLiveObjectCount();
}

TEST_F(RuntimeTest, FailedStaticConstructorIsTriedAgain)
{
    RestartRuntime();
    FailingStatics::s_Fail = true;
    EXPECT_EQ("System.InvalidOperationException: static constructor failed", CatchManaged([] { GetStatics<FailingStatics>(); }));
    // The failed attempt leaves nothing behind: neither the half-made statics object nor the
    // exception is still alive.
    EXPECT_EQ(m_LiveAtStart, ObjectHeap::GetLiveObjectCount());
    FailingStatics::s_Fail = false;
    EXPECT_NE(nullptr, GetStatics<FailingStatics>());
    m_LiveAtStart = ObjectHeap::GetLiveObjectCount();
}

TEST_F(RuntimeTest, ThreadsAttachForTheirScope)
{
    EXPECT_TRUE(IsThreadAttached()) << "the main thread is attached by the runtime's start";
    EXPECT_TRUE(IsMainThread());
    std::thread worker(
        []
        {
            EXPECT_FALSE(IsMainThread());
            EXPECT_FALSE(IsThreadAttached());
            {
                ThreadAttachScope attach;
                EXPECT_TRUE(IsThreadAttached());
                // Attaching a thread that is already attached is allowed. Locals are destroyed in
                // reverse order, so the string is released while the lock is held and the thread
                // is still attached.
                ThreadAttachScope nested;
                WorldLock lock;
                Ref<String> text = String::Create("made on a worker");
                EXPECT_EQ(16, text->GetLength());
            }
            EXPECT_FALSE(IsThreadAttached());
        });
    worker.join();
}

TEST_F(RuntimeTest, ACollectionGivesUpOnAThreadThatReachesNoSafePoint)
{
    // A worker blocks on a plain lock outside any native stretch: the
    // collection waits for it, then gives up with an error and lets the world
    // run; the worker goes on, and the next collection works.
    std::mutex plain;
    // Taken before the worker starts, so the worker cannot get past its own lock until held is
    // released.
    std::unique_lock<std::mutex> held(plain);
    std::atomic<bool> blocked{false};
    std::thread worker(
        [&]
        {
            ThreadAttachScope attach;
            // Set after attaching, so once the main thread sees it, the collection has an attached
            // thread to wait for.
            blocked = true;
            std::lock_guard<std::mutex> wait(plain);
            Ref<String> text = String::Create("after the stop");
            EXPECT_EQ(14, text->GetLength());
        });
    while (!blocked.load())
        std::this_thread::yield();
    {
        Ref<TestPlayer> cycle = New<TestPlayer>();
        // The object refers to itself, so its count stays at 1 when the local goes and only a
        // collection can free it.
        cycle->m_Friend = cycle;
    }
    {
        LogCapture log;
        // Nothing is collected while the world cannot be stopped, and this call takes as long as
        // the wait named in the message.
        EXPECT_EQ(0u, CollectGarbage());
        EXPECT_TRUE(log.Contains("reached no safe point within 5000 ms")) << "the error names the wait";
    }
    // Must come before the join: the worker is waiting for this lock and could not finish.
    held.unlock();
    worker.join();
    // The one object is the cycle that the abandoned collection left in place.
    EXPECT_EQ(1u, CollectGarbage());
}

TEST_F(RuntimeTest, AssembliesRegisterTheirClassesInOrder)
{
    // Static, so that the lambda below can use it without a capture.
    static const Class* const kClasses[] = {FirstStatics::StaticClass(), SecondStatics::StaticClass()};
    AssemblyRegistration assembly{"OrderTest.dll", [](Image& image)
                                  {
                                      for (const Class* klass : kClasses)
                                          image.Register(klass);
                                  }};
    LoadAssembly(assembly);
    Image* image = FindImage("OrderTest.dll");
    ASSERT_NE(nullptr, image);
    EXPECT_STREQ("OrderTest", image->GetAssemblyName());
    // The classes describe themselves as part of kTestAssembly, so this image refuses them without
    // raising an error and is still created, but empty.
    EXPECT_EQ(0u, image->GetClasses().size()) << "classes of another image are refused";
    LoadAssembly(AssemblyRegistration{kTestAssembly, [](Image& i)
                                      {
                                          i.Register(SecondStatics::StaticClass());
                                          i.Register(FirstStatics::StaticClass());
                                          // A repeat of the first entry: it must neither add a
                                          // second one nor move the class behind FirstStatics.
                                          i.Register(SecondStatics::StaticClass());
                                      }});
    // Other classes may be in this image, so relative positions are compared and not the whole
    // list.
    dynamic_array<const Class*> classes = FindImage(kTestAssembly)->GetClasses();
    auto first = std::find(classes.begin(), classes.end(), FirstStatics::StaticClass());
    auto second = std::find(classes.begin(), classes.end(), SecondStatics::StaticClass());
    EXPECT_LT(second, first);
    EXPECT_EQ(1, std::count(classes.begin(), classes.end(), SecondStatics::StaticClass()));
}

} // namespace managedtest
