/*
 * Checks when managed objects die and what is told about it: reference counts, weak and strong
 * handles, finalizers, the cycle collector and the walk over live objects. An object goes with its
 * last reference, while a cycle waits for CollectGarbage, which returns how many objects it freed.
 * The fixture records the live count before each test, and the tests measure against it.
 * Finalizers report to a log outside the heap, and WalkStatics gives the walk a static root, which
 * a test must empty again.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Host/ManagedRuntime/ClassLibrary/GC.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/GCHandle.h"
#include "Host/ManagedRuntime/LiveWalk.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Host/ManagedRuntime/Tests/TestClasses.h"

using namespace managed;

namespace managedtest
{

namespace
{
// Lives on the test's stack and not in the managed heap, so it can still be read after the object
// reporting to it is gone. It must outlive that object.
struct FinalizerLog
{
    int count = 0;
    std::thread::id thread;
};

class Finalizable : public Object
{
    MANAGED_CLASS(Finalizable, Object)

public:
    void Finalize() override
    {
        // The log is used without a null check, so an object of this class needs one before it
        // dies. MakeFinalizable sees to that.
        ++m_Log->count;
        m_Log->thread = std::this_thread::get_id();
        // Storing the object in a Ref outside it adds a reference while it is being finalized,
        // which brings it back to life.
        if (m_Resurrect)
            *m_Resurrect = this;
    }

    Ref<Object> m_Other;
    FinalizerLog* m_Log = nullptr;
    Ref<Object>* m_Resurrect = nullptr;
};

void Finalizable::Describe(ClassBuilder<Finalizable>& d)
{
    d.Name("ManagedTests", "Finalizable", kTestAssembly);
    d.Field("m_Other", &Finalizable::m_Other, kFieldPublic);
    // This pointer and the next are raw native ones, not managed references, so they are described
    // as native fields.
    d.NativeField("m_Log", &Finalizable::m_Log, kFieldPrivate);
    d.NativeField("m_Resurrect", &Finalizable::m_Resurrect, kFieldPrivate);
}
MANAGED_CLASS_DEFINE(Finalizable)

Ref<Finalizable> MakeFinalizable(FinalizerLog* log)
{
    Ref<Finalizable> object = New<Finalizable>();
    object->m_Log = log;
    return object;
}

// The statics of the tests: a list the walk starts from.
class WalkStatics : public Object
{
    MANAGED_CLASS(WalkStatics, Object)

public:
    Ref<Array<Ref<TestEngineObject>>> s_Wrappers;
    Ref<Object> s_Kept;
};

void WalkStatics::Describe(ClassBuilder<WalkStatics>& d)
{
    d.Name("ManagedTests", "WalkStatics", kTestAssembly);
    // These are ordinary members in C++ but are described as static fields. The single object
    // returned by GetStatics holds them.
    d.Field("s_Wrappers", &WalkStatics::s_Wrappers, kFieldPublic | kFieldStatic);
    d.Field("s_Kept", &WalkStatics::s_Kept, kFieldPublic | kFieldStatic);
}
MANAGED_CLASS_DEFINE(WalkStatics)

struct WalkResult
{
    std::vector<Object*> objects;
    std::vector<size_t> batches;
};

// Receives the walk's reports, possibly in several calls. It appends the objects of every call and
// notes each call's size, so the batching can be checked as well.
void Collect(Object** objects, size_t count, void* user)
{
    WalkResult* result = static_cast<WalkResult*>(user);
    result->batches.push_back(count);
    result->objects.insert(result->objects.end(), objects, objects + count);
}

bool Contains(const WalkResult& result, const Object* object)
{
    // Exactly one occurrence counts, so an object reported twice fails the check just like one
    // never reported.
    return std::count(result.objects.begin(), result.objects.end(), object) == 1;
}
} // namespace

class LifetimeTest : public ManagedTest
{
protected:
    void SetUp() override
    {
        ManagedTest::SetUp();
        // The statics live for the program; count them before the test.
        GetStatics<WalkStatics>();
        m_LiveAtStart = ObjectHeap::GetLiveObjectCount();
    }
};

TEST_F(LifetimeTest, WeakHandleReadsNullAfterTheLastReference)
{
    Ref<TestPlayer> player = New<TestPlayer>();
    GCHandle weak = NewGCHandle(player.Get(), kGCHandleWeak);
    ASSERT_NE(kNoGCHandle, weak);
    EXPECT_EQ(player, GetGCHandleTarget(weak));
    // The Ref returned by the line above has already ended with its statement, so player is the
    // only reference.
    EXPECT_EQ(1, player->GetRefCount()) << "a weak handle holds no reference";
    player = nullptr;
    EXPECT_EQ(nullptr, GetGCHandleTarget(weak));
    FreeGCHandle(weak);
    // Freeing a handle twice, or freeing kNoGCHandle, is accepted. The repeat comes before a new
    // handle can take the slot, which matters because a reused slot gives out the same handle
    // value.
    FreeGCHandle(weak);
    FreeGCHandle(kNoGCHandle);
    // A null object gets no handle at all, not a handle that reads null.
    EXPECT_EQ(kNoGCHandle, NewGCHandle(nullptr, kGCHandleStrong));
}

TEST_F(LifetimeTest, WeakHandlesClearPerObjectAndFreedSlotsAreReused)
{
    Ref<TestPlayer> a = New<TestPlayer>();
    Ref<TestPlayer> b = New<TestPlayer>();
    // The handles of a and b are interleaved, so clearing those of one object must skip those of
    // the other.
    GCHandle aFirst = NewGCHandle(a.Get(), kGCHandleWeak);
    GCHandle bOnly = NewGCHandle(b.Get(), kGCHandleWeak);
    GCHandle aMiddle = NewGCHandle(a.Get(), kGCHandleWeak);
    GCHandle aLast = NewGCHandle(a.Get(), kGCHandleWeak);
    FreeGCHandle(aMiddle); // out of the middle of a's handles
    EXPECT_EQ(aMiddle, NewGCHandle(b.Get(), kGCHandleWeak)) << "the freed slot is taken first";

    // Clears just the two handles a still has. aMiddle has the same value as before but now
    // belongs to b, so it stays set.
    a = nullptr;
    EXPECT_EQ(nullptr, GetGCHandleTarget(aFirst));
    EXPECT_EQ(nullptr, GetGCHandleTarget(aLast));
    EXPECT_EQ(b, GetGCHandleTarget(bOnly));
    EXPECT_EQ(b, GetGCHandleTarget(aMiddle));

    // Collected in a cycle: null, and the freed slot serves the next handle.
    GCHandle cycleHandle;
    {
        Ref<TestPlayer> c = New<TestPlayer>();
        c->m_Friend = c;
        cycleHandle = NewGCHandle(c.Get(), kGCHandleWeak);
    }
    // A single object that refers to itself is a cycle too, and counts as one.
    EXPECT_EQ(1u, CollectGarbage());
    EXPECT_EQ(nullptr, GetGCHandleTarget(cycleHandle));
    FreeGCHandle(cycleHandle);
    GCHandle reused = NewGCHandle(b.Get(), kGCHandleStrong);
    EXPECT_EQ(cycleHandle, reused);
    EXPECT_EQ(b, GetGCHandleTarget(reused));

    // A raw pointer holds no reference. It may be compared below because the strong handle still
    // keeps the object.
    Object* kept = b.Get();
    b = nullptr;
    EXPECT_EQ(m_LiveAtStart + 1, ObjectHeap::GetLiveObjectCount()) << "the strong handle keeps b";
    EXPECT_EQ(kept, GetGCHandleTarget(aMiddle).Get());
    // Drops the last reference to b, so both of its weak handles read null at once, without a
    // collection.
    FreeGCHandle(reused);
    EXPECT_EQ(nullptr, GetGCHandleTarget(aMiddle));
    EXPECT_EQ(nullptr, GetGCHandleTarget(bOnly));
    for (GCHandle handle : {aFirst, aLast, bOnly, aMiddle})
        FreeGCHandle(handle);
}

TEST_F(LifetimeTest, HandlesAreMadeAndFreedOnAnyThread)
{
    Ref<TestPlayer> player = New<TestPlayer>();
    player->m_Friend = New<TestPlayer>();
    GCHandle strong = NewGCHandle(player.Get(), kGCHandleStrong);
    TestPlayer* kept = player.Get();
    player = nullptr;
    GCHandle weak = kNoGCHandle;
    std::thread plain(
        [&]
        {
            // Not attached: the last reference, and the object's friend, go here.
            weak = NewGCHandle(kept, kGCHandleWeak);
            // The weak handle has to be made before this line, while the strong one still keeps
            // the object. Afterwards the raw pointer leads to freed memory.
            FreeGCHandle(strong);
        });
    // The join also makes the value written to weak visible to this thread.
    plain.join();
    EXPECT_EQ(m_LiveAtStart, ObjectHeap::GetLiveObjectCount());
    EXPECT_EQ(nullptr, GetGCHandleTarget(weak));

    Ref<TestPlayer> other = New<TestPlayer>();
    GCHandle another = NewGCHandle(other.Get(), kGCHandleStrong);
    other = nullptr;
    std::thread native(
        [&]
        {
            ThreadAttachScope attach;
            // Even inside a stretch of native code an attached thread may free handles, here
            // including the last reference to an object.
            NativeCodeScope stretch;
            FreeGCHandle(another);
            FreeGCHandle(weak);
        });
    native.join();
    EXPECT_EQ(m_LiveAtStart, ObjectHeap::GetLiveObjectCount());
}

TEST_F(LifetimeTest, StrongHandleKeepsTheObject)
{
    // Taken as a base, so that handles already alive elsewhere do not disturb the count.
    size_t handles = GetGCHandleCount();
    Ref<TestPlayer> player = New<TestPlayer>();
    player->m_Health = 9;
    GCHandle strong = NewGCHandle(player.Get(), kGCHandleStrong);
    player = nullptr;
    Ref<Object> target = GetGCHandleTarget(strong);
    ASSERT_TRUE(target);
    EXPECT_EQ(9, static_cast<TestPlayer*>(target.Get())->m_Health);
    // The target is a full reference. Kept any longer, it would hold the object past the freeing
    // of the handle below.
    target = nullptr;
    EXPECT_EQ(handles + 1, GetGCHandleCount());
    EXPECT_EQ(m_LiveAtStart + 1, ObjectHeap::GetLiveObjectCount());
    FreeGCHandle(strong);
    EXPECT_EQ(m_LiveAtStart, ObjectHeap::GetLiveObjectCount());
    EXPECT_EQ(nullptr, GetGCHandleTarget(strong));
}

TEST_F(LifetimeTest, FinalizerRunsOnceOnTheMainThread)
{
    FinalizerLog log;
    Ref<Finalizable> object = MakeFinalizable(&log);
    object = nullptr;
    // On the main thread the finalizer runs as soon as the last reference goes, with no collection
    // and no queue in between. That is why nothing is pending below.
    EXPECT_EQ(1, log.count);
    EXPECT_EQ(std::this_thread::get_id(), log.thread);
    EXPECT_EQ(0u, RunPendingFinalizers());
    EXPECT_EQ(1, log.count);
}

TEST_F(LifetimeTest, ASuppressedFinalizerNeverRuns)
{
    FinalizerLog log;
    Ref<Finalizable> object = MakeFinalizable(&log);
    // Has to come before the last reference is dropped, since the finalizer would run right there.
    GC::SuppressFinalize(object.Get());
    object = nullptr;
    EXPECT_EQ(0, log.count);
}

TEST_F(LifetimeTest, FinalizerOfAnObjectDroppedOnAnotherThreadRunsOnTheMainThread)
{
    FinalizerLog log;
    Ref<Finalizable> object = MakeFinalizable(&log);
    GCHandle weak = NewGCHandle(object.Get(), kGCHandleWeak);
    // The reference is moved into the thread and not copied. A copy left here would keep the
    // object alive and nothing would be queued.
    std::thread worker(
        [dropped = std::move(object)]() mutable
        {
            ThreadAttachScope attach;
            // Dropped by hand while the thread is attached. Otherwise the capture would let go
            // only when the closure is destroyed, after the attach scope has ended.
            dropped = nullptr;
        });
    worker.join();
    EXPECT_EQ(0, log.count);
    EXPECT_EQ(1u, GetPendingFinalizerCount());
    EXPECT_EQ(nullptr, GetGCHandleTarget(weak)) << "weak handles do not follow an object into its finalizer";
    // On a thread other than the main one the call runs nothing and leaves the queue as it was, so
    // the one entry is still there for the call below.
    std::thread other([] { EXPECT_EQ(0u, RunPendingFinalizers()); });
    other.join();
    EXPECT_EQ(1u, RunPendingFinalizers());
    EXPECT_EQ(1, log.count);
    EXPECT_EQ(std::this_thread::get_id(), log.thread);
    EXPECT_EQ(0u, GetPendingFinalizerCount());
    FreeGCHandle(weak);
}

TEST_F(LifetimeTest, CollectFreesTwoObjectsReferringToEachOther)
{
    FinalizerLog logA, logB;
    GCHandle weakA, weakB;
    {
        Ref<Finalizable> a = MakeFinalizable(&logA);
        Ref<Finalizable> b = MakeFinalizable(&logB);
        // Each object now holds the other, so leaving the block lowers both counts from 2 to 1 and
        // not to 0.
        a->m_Other = b;
        b->m_Other = a;
        weakA = NewGCHandle(a.Get(), kGCHandleWeak);
        weakB = NewGCHandle(b.Get(), kGCHandleWeak);
    }
    EXPECT_EQ(m_LiveAtStart + 2, ObjectHeap::GetLiveObjectCount()) << "a cycle outlives its last outside reference";
    EXPECT_EQ(2u, CollectGarbage());
    EXPECT_EQ(m_LiveAtStart, ObjectHeap::GetLiveObjectCount());
    EXPECT_EQ(1, logA.count);
    EXPECT_EQ(1, logB.count);
    EXPECT_EQ(nullptr, GetGCHandleTarget(weakA));
    EXPECT_EQ(nullptr, GetGCHandleTarget(weakB));
    // A second collection finds nothing left and runs no finalizer again.
    EXPECT_EQ(0u, CollectGarbage());
    EXPECT_EQ(1, logA.count);
    FreeGCHandle(weakA);
    FreeGCHandle(weakB);
}

TEST_F(LifetimeTest, CycleHeldByARefOnTheStackSurvives)
{
    FinalizerLog logA, logB;
    Ref<Finalizable> a = MakeFinalizable(&logA);
    {
        Ref<Finalizable> b = MakeFinalizable(&logB);
        a->m_Other = b;
        b->m_Other = a;
    }
    // The object a has two references, one from b and one from the stack. The cycle explains just
    // one of them, so a is live, and b lives through a.
    EXPECT_EQ(0u, CollectGarbage());
    EXPECT_EQ(0, logA.count + logB.count);
    ASSERT_TRUE(a->m_Other);
    EXPECT_EQ(a.GetObject(), static_cast<Finalizable*>(a->m_Other.Get())->m_Other.GetObject());
    // Now every remaining reference comes from inside the cycle, which makes both objects garbage.
    a = nullptr;
    EXPECT_EQ(2u, CollectGarbage());
    EXPECT_EQ(1, logA.count);
    EXPECT_EQ(1, logB.count);
}

TEST_F(LifetimeTest, CyclesThroughArraysValuesAndHandlesAreTraced)
{
    {
        // A cycle through an array of references and through a struct element.
        Ref<TestPlayer> player = New<TestPlayer>();
        Ref<Array<TestEntry>> entries = NewArray<TestEntry>(2);
        (*entries)[1].value = player;
        Ref<Array<Ref<Object>>> objects = NewArray<Ref<Object>>(1);
        (*objects)[0] = entries;
        Ref<TestHolder<Object>> holder = New<TestHolder<Object>>();
        holder->m_Value = objects;
        player->m_Friend = nullptr;
        Ref<TestHolder<Object>> back = New<TestHolder<Object>>();
        back->m_Value = holder;
        (*entries)[0].value = back;
    }
    // The cycle runs from entries to back, holder, objects and again to entries. The player is not
    // part of it but hangs from entries[1], so all five objects go together.
    EXPECT_EQ(m_LiveAtStart + 5, ObjectHeap::GetLiveObjectCount());
    EXPECT_EQ(5u, CollectGarbage());

    // A strong handle holds a cycle from outside.
    GCHandle strong;
    {
        Ref<TestPlayer> a = New<TestPlayer>();
        a->m_Friend = a;
        strong = NewGCHandle(a.Get(), kGCHandleStrong);
    }
    EXPECT_EQ(0u, CollectGarbage());
    // Leaves the self-reference as the only one. It still keeps the count above zero, so the
    // object waits for the next collection.
    FreeGCHandle(strong);
    EXPECT_EQ(1u, CollectGarbage());
}

TEST_F(LifetimeTest, FinalizerThatStoresItsObjectAgainKeepsIt)
{
    FinalizerLog log;
    Ref<Object> saved;
    {
        Ref<Finalizable> a = MakeFinalizable(&log);
        // The self-reference makes sure that the collector, and not a falling count, finds the
        // object.
        a->m_Other = a;
        a->m_Resurrect = &saved;
    }
    // The finalizer ran, but its object was stored in saved, so nothing was freed and the result
    // is 0.
    EXPECT_EQ(0u, CollectGarbage());
    EXPECT_EQ(1, log.count);
    ASSERT_TRUE(saved);
    // Removes the pointer to the local Ref, so the object can no longer store itself there when it
    // goes for good.
    static_cast<Finalizable*>(saved.Get())->m_Resurrect = nullptr;
    saved = nullptr;
    EXPECT_EQ(1u, CollectGarbage());
    EXPECT_EQ(1, log.count) << "finalizers run once";
}

TEST_F(LifetimeTest, WalkFromStaticsReportsWhatAStaticListHoldsButNotWhatOnlyAHandleKeeps)
{
    WalkStatics* statics = GetStatics<WalkStatics>();
    EXPECT_EQ(statics, GetStatics<WalkStatics>());
    Ref<TestEngineObject> listed = New<TestEngineObject>();
    statics->s_Wrappers = NewArray<Ref<TestEngineObject>>(1);
    (*statics->s_Wrappers)[0] = listed;
    // The temporary Ref ends with the statement, so from here the handle alone keeps the object.
    GCHandle handle = NewGCHandle(New<TestEngineObject>().Get(), kGCHandleStrong);
    // Keeps the address for the comparison below. It also puts a reference on the stack, which a
    // walk from statics does not follow.
    Ref<Object> handled = GetGCHandleTarget(handle);

    // Static because the callbacks capture nothing and so cannot reach locals. They are set to
    // zero by hand, since statics keep their values if the test is repeated in one process.
    static int stops, starts;
    stops = starts = 0;
    WalkResult result;
    LiveObjectWalk* walk = BeginLiveObjectWalk(
        TestEngineObject::StaticClass(), 16, &Collect, &result, [] { ++stops; }, [] { ++starts; });
    WalkLiveObjectsFromStatics(walk);
    EndLiveObjectWalk(walk);
    EXPECT_EQ(1, stops);
    EXPECT_EQ(1, starts);
    EXPECT_TRUE(Contains(result, listed.Get()));
    EXPECT_FALSE(Contains(result, handled.Get()));
    EXPECT_EQ(1u, result.objects.size());
    EXPECT_EQ(0u, listed->GetFlags() & kObjectWalkMarked) << "the walk clears its marks";

    handled = nullptr;
    FreeGCHandle(handle);
    // The statics outlive the test. A list left in them would keep its objects alive and show up
    // in later walks.
    statics->s_Wrappers = nullptr;
}

TEST_F(LifetimeTest, WalkFromOneRootWithAClassFilter)
{
    Ref<TestPlayer> root = New<TestPlayer>();
    root->m_Name = String::Create("root");
    root->m_Friend = New<TestPlayer>();
    // Root and friend refer to each other, so the walk ends only because it does not enter an
    // object twice.
    root->m_Friend->m_Friend = root;
    Ref<TestEngineObject> unrelated = New<TestEngineObject>();

    WalkResult result;
    LiveObjectWalk* walk = BeginLiveObjectWalk(TestPlayer::StaticClass(), 0, &Collect, &result, nullptr, nullptr);
    WalkLiveObjectsFromRoot(root.Get(), walk);
    // Each object is reported once per walk.
    WalkLiveObjectsFromRoot(root->m_Friend.Get(), walk);
    EndLiveObjectWalk(walk);
    EXPECT_EQ(2u, result.objects.size());
    EXPECT_TRUE(Contains(result, root.Get()));
    EXPECT_TRUE(Contains(result, root->m_Friend.Get()));

    WalkResult strings;
    // The filter limits what is reported, not where the walk goes: the string is reached through a
    // player, which is itself not reported.
    walk = BeginLiveObjectWalk(String::StaticClass(), 0, &Collect, &strings, nullptr, nullptr);
    WalkLiveObjectsFromRoot(root.Get(), walk);
    EndLiveObjectWalk(walk);
    ASSERT_EQ(1u, strings.objects.size());
    EXPECT_EQ(root->m_Name.GetObject(), strings.objects[0]);
    // Breaks the cycle, so both players go by their counts when root ends and need no collection.
    root->m_Friend->m_Friend = nullptr;
}

TEST_F(LifetimeTest, WalkReportsInBoundedBatches)
{
    WalkStatics* statics = GetStatics<WalkStatics>();
    // With 1300 objects the test gets two full batches and a partly filled third only if
    // kLiveObjectWalkBatchSize lies between 434 and 649. Changing that constant beyond this range
    // means changing the count as well.
    const int32_t count = 1300;
    statics->s_Wrappers = NewArray<Ref<TestEngineObject>>(count);
    for (int32_t i = 0; i < count; ++i)
        (*statics->s_Wrappers)[i] = New<TestEngineObject>();

    WalkResult result;
    LiveObjectWalk* walk = BeginLiveObjectWalk(TestEngineObject::StaticClass(), count, &Collect, &result, nullptr, nullptr);
    WalkLiveObjectsFromStatics(walk);
    EndLiveObjectWalk(walk);
    EXPECT_EQ(static_cast<size_t>(count), result.objects.size());
    ASSERT_EQ(3u, result.batches.size());
    EXPECT_EQ(kLiveObjectWalkBatchSize, result.batches[0]);
    EXPECT_EQ(kLiveObjectWalkBatchSize, result.batches[1]);
    EXPECT_EQ(count - 2 * kLiveObjectWalkBatchSize, result.batches[2]);
    statics->s_Wrappers = nullptr;
}

} // namespace managedtest
