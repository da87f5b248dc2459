/*
 * Runs three rounds in which six workers build linked chains on their own threads while the main
 * thread forces twenty collections. A worker is both the thread's target and the head of its
 * chain, so the references held by the test keep the whole chain reachable. After the joins the
 * test compares each worker's own count with the links it can walk.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Environment.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"

// Managed threads started and joined while the main thread collects: each
// worker builds and drops cycles and keeps a chain alive, so collections stop
// running workers again and again. Every chain must stay whole, and the
// sanitizers must stay quiet.

namespace
{
using managed::New;
using managed::Object;
using managed::Ref;

class ChainWorker : public Object
{
    MANAGED_CLASS(ChainWorker, Object)

public:
    void Run()
    {
        for (int32_t i = 0; i < 2000; ++i)
        {
            // The link takes over the old head before it becomes the head itself; the other order
            // would lose the chain. After two passes the worker points to the second link, and
            // that one to the first.
            Ref<ChainWorker> link = New<ChainWorker>();
            link->m_Next = m_Next;
            m_Next = link;
            Ref<ChainWorker> cycle = New<ChainWorker>();
            cycle->m_Next = cycle;
            ++m_Links;
        }
    }

    Ref<ChainWorker> m_Next;
    int32_t m_Links = 0;
};

void ChainWorker::Describe(managed::ClassBuilder<ChainWorker>& d)
{
    d.Name("ManagedStress", "ChainWorker", "ManagedStress.dll");
    d.Field("m_Next", &ChainWorker::m_Next, managed::kFieldPublic);
    d.Field("m_Links", &ChainWorker::m_Links, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(ChainWorker)

int32_t ChainLength(ChainWorker* worker)
{
    int32_t length = 0;
    for (ChainWorker* link = worker->m_Next.Get(); link != nullptr; link = link->m_Next.Get())
        ++length;
    return length;
}

TEST(ManagedThreadStress, WorkersRunThroughCollections)
{
    managed::InitializeRuntime();
    for (int round = 0; round < 3; ++round)
    {
        std::vector<Ref<ChainWorker>> workers;
        std::vector<Ref<managed::Thread>> threads;
        for (int t = 0; t < 6; ++t)
        {
            workers.push_back(New<ChainWorker>());
            threads.push_back(New<managed::Thread>(managed::ThreadStart::Create(workers.back().Get(), &ChainWorker::Run).Get()));
            threads.back()->Start();
        }
        for (int c = 0; c < 20; ++c)
            managed::CollectGarbage();
        // The counter and chain are plain fields, so they are read only after the join.
        for (const Ref<managed::Thread>& thread : threads)
            thread->Join();
        for (const Ref<ChainWorker>& worker : workers)
        {
            EXPECT_EQ(worker->m_Links, 2000);
            EXPECT_EQ(ChainLength(worker.Get()), 2000);
        }
    }
    managed::CollectGarbage();
}
} // namespace
