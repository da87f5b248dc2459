#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/GCHandle.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Thread.h"

// One thread frees objects' last weak handles while another drops the same
// objects' last references: whichever comes first, the object must be freed
// once, its slot given back whole, and the thread sanitizer must stay quiet.

namespace
{
using managed::GCHandle;
using managed::New;
using managed::Object;
using managed::Ref;

std::atomic<int64_t> s_WeakNodesFreed{0};

class WeakStressNode : public Object
{
    MANAGED_CLASS(WeakStressNode, Object)

public:
    ~WeakStressNode() override { s_WeakNodesFreed.fetch_add(1, std::memory_order_relaxed); }

    int32_t m_Value = 0;
};

void WeakStressNode::Describe(managed::ClassBuilder<WeakStressNode>& d)
{
    d.Name("ManagedStress", "WeakStressNode", "ManagedStress.dll");
    d.Field("m_Value", &WeakStressNode::m_Value, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(WeakStressNode)

constexpr int kWeakRounds = 200;
constexpr int kWeakObjectsPerRound = 64;

// Waits until every one of `count` threads arrived.
void MeetAt(std::atomic<int>& arrived, int count)
{
    arrived.fetch_add(1, std::memory_order_acq_rel);
    while (arrived.load(std::memory_order_acquire) < count)
        std::this_thread::yield();
}

TEST(WeakHandleStress, FreeingTheLastWeakHandleWhileTheLastReferenceGoes)
{
    managed::InitializeRuntime();
    const size_t liveAtStart = managed::ObjectHeap::GetLiveObjectCount();
    const size_t handlesAtStart = managed::GetGCHandleCount();
    const int64_t freedAtStart = s_WeakNodesFreed.load();

    for (int round = 0; round < kWeakRounds; ++round)
    {
        std::vector<Ref<WeakStressNode>> objects;
        std::vector<GCHandle> handles;
        for (int i = 0; i < kWeakObjectsPerRound; ++i)
        {
            objects.push_back(New<WeakStressNode>());
            // One weak handle on most objects, two on every fourth (freeing
            // one of two leaves the object's chain non-empty).
            handles.push_back(managed::NewGCHandle(objects.back().Get(), managed::kGCHandleWeak));
            if (i % 4 == 0)
                handles.push_back(managed::NewGCHandle(objects.back().Get(), managed::kGCHandleWeak));
        }

        std::atomic<int> arrived{0};
        std::thread dropper([&] {
            managed::ThreadAttachScope attach;
            MeetAt(arrived, 2);
            for (Ref<WeakStressNode>& object : objects)
                object = nullptr;
        });
        std::thread freer([&] {
            managed::ThreadAttachScope attach;
            MeetAt(arrived, 2);
            for (GCHandle handle : handles)
                managed::FreeGCHandle(handle);
        });
        {
            managed::NativeCodeScope native;
            dropper.join();
            freer.join();
        }
    }

    EXPECT_EQ(int64_t(kWeakRounds) * kWeakObjectsPerRound, s_WeakNodesFreed.load() - freedAtStart);
    EXPECT_EQ(handlesAtStart, managed::GetGCHandleCount());
    EXPECT_EQ(liveAtStart, managed::ObjectHeap::GetLiveObjectCount());
}
} // namespace
