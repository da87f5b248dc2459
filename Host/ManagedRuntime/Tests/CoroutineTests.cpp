/*
 * Drives managed iterators, written as C++ coroutines, through MoveNext, GetCurrent and Reset, and
 * checks what they keep alive. The Blinker counters record how far a body has run, so a suspended
 * body can be told from a finished one. Enumerators are stepped directly and through Invoke. The
 * later tests cover an exception inside a body and a reference cycle between an iterator and its
 * owner.
 */
#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Host/ManagedRuntime/Tests/TestClasses.h"

using namespace managed;

namespace managedtest
{

namespace
{
class Blinker : public Object
{
    MANAGED_CLASS(Blinker, Object)

public:
    Ref<IEnumerator> BlinkTwice()
    {
        ++m_Started;
        co_yield Box(m_Base + 1);
        co_yield String::Create("second");
        ++m_Finished;
    }
    Ref<IEnumerator> FailAfterOne()
    {
        // The null yield gives one successful step, so the exception belongs to the second
        // MoveNext and not to the first.
        co_yield nullptr;
        RaiseInvalidOperationException("blink failed");
    }

    int32_t m_Base = 0;
    int32_t m_Started = 0;
    int32_t m_Finished = 0;
    // Storing an enumerator of this same object here closes a cycle, because the enumerator in
    // turn holds its Blinker.
    Ref<IEnumerator> m_Running;
};

void Blinker::Describe(ClassBuilder<Blinker>& d)
{
    d.Name("ManagedTests", "Blinker", kTestAssembly);
    d.Field("m_Base", &Blinker::m_Base, kFieldPublic);
    d.Field("m_Started", &Blinker::m_Started, kFieldPublic);
    d.Field("m_Finished", &Blinker::m_Finished, kFieldPublic);
    d.Field("m_Running", &Blinker::m_Running, kFieldPrivate);
    d.Method<&Blinker::BlinkTwice>("BlinkTwice");
}
MANAGED_CLASS_DEFINE(Blinker)

Ref<IEnumerator> CountTo(int32_t last)
{
    // CountTo(3) yields boxes of 1, 2 and 3. With a last of 0 or less the loop never yields, so
    // the first MoveNext already returns false.
    for (int32_t i = 1; i <= last; ++i)
        co_yield Box(i);
}
} // namespace

class CoroutineTest : public ManagedTest
{
};

TEST_F(CoroutineTest, IteratorYieldsTwiceThenFinishes)
{
    Ref<Blinker> blinker = New<Blinker>();
    blinker->m_Base = 40;
    Ref<IEnumerator> enumerator = blinker->BlinkTwice();
    EXPECT_EQ(0, blinker->m_Started) << "the body waits for the first MoveNext";
    EXPECT_TRUE(IsInstanceOf<IEnumerator>(enumerator.GetObject()));

    ASSERT_TRUE(enumerator->MoveNext());
    EXPECT_EQ(41, Unbox<int32_t>(enumerator->GetCurrent().Get()));
    ASSERT_TRUE(enumerator->MoveNext());
    EXPECT_TRUE(static_cast<String*>(enumerator->GetCurrent().Get())->EqualsUTF8("second"));
    // The body is still suspended at its second yield. The increment behind it runs only when the
    // third MoveNext resumes the body and reaches the end.
    EXPECT_EQ(0, blinker->m_Finished);
    EXPECT_FALSE(enumerator->MoveNext());
    EXPECT_EQ(1, blinker->m_Finished);
    // Stepping past the end stays false and does not restart the body, so m_Started remains 1.
    EXPECT_FALSE(enumerator->MoveNext());
    EXPECT_EQ(1, blinker->m_Started);
    EXPECT_EQ("System.NotSupportedException: Specified method is not supported.", CatchManaged([&] { enumerator->Reset(); }));
}

TEST_F(CoroutineTest, FrameKeepsItsThisAlive)
{
    Ref<IEnumerator> enumerator;
    {
        Ref<Blinker> blinker = New<Blinker>();
        blinker->m_Base = 1;
        enumerator = blinker->BlinkTwice();
        EXPECT_EQ(blinker.GetObject(), static_cast<IteratorEnumerator*>(enumerator.Get())->GetThis());
    }
    // No local reference to the Blinker is left, yet the body reads m_Base through it: 1 + 1 gives
    // 2.
    ASSERT_TRUE(enumerator->MoveNext());
    EXPECT_EQ(2, Unbox<int32_t>(enumerator->GetCurrent().Get()));
    size_t live = ObjectHeap::GetLiveObjectCount();
    enumerator = nullptr;
    EXPECT_LT(ObjectHeap::GetLiveObjectCount(), live) << "the blinker goes with its enumerator";
}

TEST_F(CoroutineTest, FreeFunctionsAndInvokeRunIterators)
{
    Ref<IEnumerator> counter = CountTo(3);
    int32_t sum = 0;
    while (counter->MoveNext())
        sum += Unbox<int32_t>(counter->GetCurrent().Get());
    EXPECT_EQ(6, sum);

    Ref<Blinker> blinker = New<Blinker>();
    Ref<Exception> exception;
    Ref<Object> result = Invoke(Blinker::StaticClass()->FindMethod("BlinkTwice"), blinker.Get(), nullptr, &exception);
    ASSERT_TRUE(IsInstanceOf<IEnumerator>(result.Get()));
    // MoveNext is looked up on the interface and dispatched to the enumerator that the first
    // Invoke returned. Its bool comes back boxed.
    Ref<Object> moved = Invoke(IEnumerator::StaticClass()->FindMethod("MoveNext"), result.Get(), nullptr, &exception);
    EXPECT_TRUE(Unbox<bool>(moved.Get()));
}

TEST_F(CoroutineTest, ExceptionInTheBodyComesOutOfMoveNext)
{
    Ref<Blinker> blinker = New<Blinker>();
    Ref<IEnumerator> enumerator = blinker->FailAfterOne();
    EXPECT_TRUE(enumerator->MoveNext());
    EXPECT_EQ("System.InvalidOperationException: blink failed", CatchManaged([&] { enumerator->MoveNext(); }));
    // After the exception the iterator counts as finished: it returns false and does not throw
    // again.
    EXPECT_FALSE(enumerator->MoveNext());
}

TEST_F(CoroutineTest, OwnerAndItsRunningIteratorAreCollectedTogether)
{
    {
        Ref<Blinker> blinker = New<Blinker>();
        blinker->m_Running = blinker->BlinkTwice();
        // One step is needed to leave a boxed value as current, which is the third object counted
        // below.
        blinker->m_Running->MoveNext();
    }
    EXPECT_EQ(3u, CollectGarbage()) << "the blinker, its enumerator and the boxed current value";
}

} // namespace managedtest
