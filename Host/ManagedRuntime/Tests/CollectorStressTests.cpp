#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/GCHandle.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Thread.h"

// Collections while attached threads move references: workers shuffle
// references between their own objects and a shared array, and make and drop
// objects (self-cycles among them) with weak handles, while the main thread
// collects again and again. Live structures must stay whole, garbage must go
// exactly once, and the sanitizers must stay quiet.

namespace
{
using managed::GCHandle;
using managed::New;
using managed::Object;
using managed::Ref;

std::atomic<int64_t> s_NodesMade{0};
std::atomic<int64_t> s_NodesFreed{0};

constexpr uint32_t kLiveMark = 0x4C495645;
constexpr uint32_t kFreedMark = 0xDEADF00D;

class StressNode : public Object
{
    MANAGED_CLASS(StressNode, Object)

public:
    explicit StressNode(int32_t value = 0) : m_Value(value) { s_NodesMade.fetch_add(1, std::memory_order_relaxed); }
    ~StressNode() override
    {
        // A second destruction, or one of damaged memory, shows here.
        EXPECT_EQ(kLiveMark, m_Mark);
        m_Mark = kFreedMark;
        s_NodesFreed.fetch_add(1, std::memory_order_relaxed);
    }

    Ref<StressNode> m_A;
    Ref<StressNode> m_B;
    int32_t m_Value;
    uint32_t m_Mark = kLiveMark;
};

void StressNode::Describe(managed::ClassBuilder<StressNode>& d)
{
    d.Name("ManagedStress", "StressNode", "ManagedStress.dll");
    d.Field("m_A", &StressNode::m_A, managed::kFieldPublic);
    d.Field("m_B", &StressNode::m_B, managed::kFieldPublic);
    d.Field("m_Value", &StressNode::m_Value, managed::kFieldPublic);
    d.Field("m_Mark", &StressNode::m_Mark, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(StressNode)

constexpr int kWorkers = 3;
constexpr int32_t kBallast = 2000;

struct WorkerResult
{
    int64_t iterations = 0;
    std::string failure;
    GCHandle own = managed::kNoGCHandle; // the worker's structure, as it left it
    std::vector<GCHandle> weakToGarbage;
};

// One worker. `y` holds the worker's pair y -> xs (through m_B); each round
// moves y's only reference through xs and back, parks a node in the shared
// slot and takes it back, and makes a self-referring node it drops with a
// weak handle to it.
void RunWorker(int index, managed::Array<Ref<StressNode>>* shared, const std::atomic<bool>& stop, WorkerResult& result)
{
    managed::ThreadAttachScope attach;
    const int32_t base = (index + 1) * 1000;
    Ref<StressNode> y = New<StressNode>(base);
    y->m_B = New<StressNode>(base + 1);
    Ref<StressNode> xs;
    try
    {
        while (!stop.load(std::memory_order_relaxed) || result.iterations < 200)
        {
            for (int move = 0; move < 32; ++move)
            {
                // The move the collector once mistook for garbage.
                xs = y->m_B;
                xs->m_A = y;
                y = nullptr;
                y = xs->m_A;
                xs->m_A = nullptr;
                if (y->m_Value != base || xs->m_Value != base + 1 || y->m_B != xs)
                    throw std::runtime_error("the worker's own pair was damaged");

                // Through the shared array: the slot holds the pair for a while.
                shared->Data()[index] = y;
                y = nullptr;
                y = shared->Data()[index];
                shared->Data()[index] = nullptr;
            }

            // Garbage with a weak handle: a node that refers to itself.
            Ref<StressNode> cycle = New<StressNode>(-1);
            cycle->m_A = cycle;
            GCHandle weak = managed::NewGCHandle(cycle.Get(), managed::kGCHandleWeak);
            if (managed::GetGCHandleTarget(weak) != cycle)
                throw std::runtime_error("a weak handle lost an object still held");
            cycle = nullptr;
            if (result.iterations % 8 == 0)
                result.weakToGarbage.push_back(weak);
            else
                managed::FreeGCHandle(weak);

            if (result.iterations % 64 == 0)
            {
                managed::NativeCodeScope native;
                std::this_thread::yield();
            }
            if (index == 0 && result.iterations % 128 == 0)
            {
                // Detached for a moment: the collector must not wait for it.
                managed::DetachThread();
                std::this_thread::yield();
                managed::AttachThread();
            }
            ++result.iterations;
        }
        xs = nullptr;
        result.own = managed::NewGCHandle(y.Get(), managed::kGCHandleStrong);
        shared->Data()[index] = y->m_B; // what the main thread finds in the shared slot
    }
    catch (const managed::ManagedException& exception)
    {
        result.failure = managed::String::ToUTF8(exception.GetException()->ToString().Get()).c_str();
    }
    catch (const std::exception& exception)
    {
        result.failure = exception.what();
    }
}

TEST(CollectorStress, CollectionsWhileWorkersMoveReferences)
{
    managed::InitializeRuntime();
    const size_t liveAtStart = managed::ObjectHeap::GetLiveObjectCount();
    const int64_t madeAtStart = s_NodesMade.load();
    const int64_t freedAtStart = s_NodesFreed.load();
    {
        Ref<managed::Array<Ref<StressNode>>> shared = managed::NewArray<Ref<StressNode>>(kWorkers);
        // Live ballast, so that each collection takes long enough for the
        // workers to move references while it looks.
        Ref<managed::Array<Ref<StressNode>>> ballast = managed::NewArray<Ref<StressNode>>(kBallast);
        for (int32_t i = 0; i < kBallast; ++i)
        {
            ballast->Data()[i] = New<StressNode>(i);
            if (i > 0)
                ballast->Data()[i]->m_A = ballast->Data()[i - 1];
        }
        std::atomic<bool> stop{false};
        WorkerResult results[kWorkers];
        std::vector<std::thread> workers;
        for (int i = 0; i < kWorkers; ++i)
            workers.emplace_back(RunWorker, i, shared.Get(), std::cref(stop), std::ref(results[i]));

        size_t collections = 0;
        size_t freed = 0;
        while (collections < 400)
        {
            freed += managed::CollectGarbage();
            ++collections;
        }
        stop.store(true);
        for (std::thread& worker : workers)
            worker.join();
        freed += managed::CollectGarbage();
        EXPECT_GT(freed, 0u);

        for (int i = 0; i < kWorkers; ++i)
        {
            WorkerResult& result = results[i];
            EXPECT_EQ("", result.failure) << "worker " << i;
            EXPECT_GE(result.iterations, 200);
            // Every self-referring node was collected: its weak handle reads null.
            for (GCHandle weak : result.weakToGarbage)
            {
                EXPECT_EQ(nullptr, managed::GetGCHandleTarget(weak));
                managed::FreeGCHandle(weak);
            }
            // The worker's pair is as the worker left it.
            Ref<Object> own = managed::GetGCHandleTarget(result.own);
            ASSERT_TRUE(own);
            StressNode* y = static_cast<StressNode*>(own.Get());
            const int32_t base = (i + 1) * 1000;
            EXPECT_EQ(base, y->m_Value);
            ASSERT_TRUE(y->m_B);
            EXPECT_EQ(base + 1, y->m_B->m_Value);
            EXPECT_EQ(nullptr, y->m_B->m_A);
            EXPECT_EQ(y->m_B, shared->Data()[i]);
            managed::FreeGCHandle(result.own);
        }
    }
    EXPECT_EQ(0u, managed::CollectGarbage()) << "the workers left no garbage behind";
    EXPECT_EQ(liveAtStart, managed::ObjectHeap::GetLiveObjectCount());
    EXPECT_EQ(s_NodesMade.load() - madeAtStart, s_NodesFreed.load() - freedAtStart) << "every node made was freed once";
}
} // namespace
