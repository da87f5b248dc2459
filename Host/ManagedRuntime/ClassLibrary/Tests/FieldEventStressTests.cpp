/*
 * Runs four writer threads and two reader threads against one delegate field of a managed object,
 * then checks the result on the main thread alone. Each handler carries a key naming its writer
 * and round. While the threads run a call only raises a counter; in the final raise it records its
 * key, which shows the subscriptions that survived and their order. The recording flag is a plain
 * bool, so it may be switched only after the threads have been joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Thread.h"

// A field-like event changed by several threads at once while others raise
// it and the main thread collects: the thread that loses a swap must never
// take hold of a delegate the winner has just let go of, no subscription may
// be lost or left behind, and each thread's handlers keep the order they were
// added in.

namespace
{
using managed::New;
using managed::Object;
using managed::Ref;

using Handler = managed::Action<>;

class EventFieldHolder : public Object
{
    MANAGED_CLASS(EventFieldHolder, Object)

public:
    Ref<Handler> m_Handlers;
};

void EventFieldHolder::Describe(managed::ClassBuilder<EventFieldHolder>& d)
{
    d.Name("ManagedStress", "EventFieldHolder", "ManagedStress.dll");
    d.Field("m_Handlers", &EventFieldHolder::m_Handlers, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(EventFieldHolder)

constexpr int kWriters = 4;
constexpr int kReaders = 2;
constexpr int kRounds = 1500;
constexpr int kKept = 20;

std::atomic<int64_t> s_ReaderCalls{0};
// Filled only by the single-threaded raise at the end.
std::vector<int> s_Raised;
bool s_Recording = false;

Ref<Handler> HandlerFor(int writer, int round)
{
    // Packs both numbers into one int: writer 2 in round 7 gives 200007. This can be taken apart
    // again only while kRounds stays below 100000.
    const int key = writer * 100000 + round;
    return Handler::Create(
        [key]
        {
            if (s_Recording)
                s_Raised.push_back(key);
            else
                s_ReaderCalls.fetch_add(1, std::memory_order_relaxed);
        });
}

TEST(FieldEventStress, ConcurrentAddRemoveAndRaiseKeepEverySubscription)
{
    managed::InitializeRuntime();
    Ref<EventFieldHolder> holder = New<EventFieldHolder>();
    std::atomic<int> writersLeft{kWriters};
    std::atomic<int> oversizedReads{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back(
            [w, &holder, &writersLeft]
            {
                managed::ThreadAttachScope attach;
                for (int round = 0; round < kRounds; ++round)
                {
                    Ref<Handler> handler = HandlerFor(w, round);
                    managed::CombineIntoField(holder->m_Handlers, handler.Get());
                    // Every writer keeps its first kKept handlers.
                    if (round >= kKept)
                        managed::RemoveFromField(holder->m_Handlers, handler.Get());
                }
                // Counted down after the writer's last change, so the readers keep raising until
                // no writer is left.
                writersLeft.fetch_sub(1);
            });
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back(
            [&holder, &writersLeft, &oversizedReads]
            {
                managed::ThreadAttachScope attach;
                while (writersLeft.load() > 0)
                {
                    if (Ref<Handler> now = managed::ReadField(holder->m_Handlers))
                    {
                        // A writer has at most its 20 kept handlers and one not yet removed in the
                        // field, so a read may show up to 4 * 21 = 84 entries. More would mean
                        // that a removal was lost.
                        if (now->GetInvocationCount() > kWriters * (kKept + 1))
                            oversizedReads.fetch_add(1);
                        now->Invoke();
                    }
                }
            });
    for (int c = 0; c < 10; ++c)
        managed::CollectGarbage();
    {
        managed::NativeCodeScope native;
        // The threads use locals of this test by reference, so they must end before those are
        // checked or destroyed.
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_EQ(oversizedReads.load(), 0);

    Ref<Handler> all = managed::ReadField(holder->m_Handlers);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->GetInvocationCount(), kWriters * kKept);
    s_Recording = true;
    all->Invoke();
    s_Recording = false;
    ASSERT_EQ(s_Raised.size(), size_t(kWriters * kKept));
    // Holds the round expected next from each writer. Writers may interleave, so 0, 100000, 1
    // passes, while 1 ahead of 0 fails.
    std::vector<int> next(kWriters, 0);
    for (int key : s_Raised)
    {
        const int writer = key / 100000;
        ASSERT_GE(writer, 0);
        ASSERT_LT(writer, kWriters);
        EXPECT_EQ(key % 100000, next[writer]) << "writer " << writer << "'s handlers out of order";
        ++next[writer];
    }

    // These handlers are made anew, so emptying the field relies on a delegate with the same key
    // being equal to the kept one.
    for (int w = 0; w < kWriters; ++w)
        for (int round = 0; round < kKept; ++round)
            managed::RemoveFromField(holder->m_Handlers, HandlerFor(w, round).Get());
    EXPECT_FALSE(holder->m_Handlers);
    all = nullptr;
    holder = nullptr;
    // Outlives the test, so a repeated run in the same process would otherwise find 160 keys
    // instead of 80.
    s_Raised.clear();
}
} // namespace
