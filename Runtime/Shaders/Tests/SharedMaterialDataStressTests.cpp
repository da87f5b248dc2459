#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
constexpr int kHolderThreads = 8;
std::atomic<int> s_WritesSeenAtDestruction{0};
std::atomic<int> s_Destructions{0};

// Each holder writes its own plain slot before dropping its reference; the
// destroying thread reads them all, which is a data race unless the drops
// publish the writes (release) and the destroyer takes them (acquire).
class WatchedMaterialData : public SharedMaterialData
{
public:
    explicit WatchedMaterialData(MemLabelId label) : SharedMaterialData(label) {}
    ~WatchedMaterialData() override
    {
        int seen = 0;
        for (int written : slots)
            seen += written;
        s_WritesSeenAtDestruction.store(seen, std::memory_order_relaxed);
        s_Destructions.fetch_add(1, std::memory_order_relaxed);
    }
    int slots[kHolderThreads] = {};
};
} // namespace

TEST(SharedMaterialDataStress, TheLastOfManyHoldersDestroysOnceAndSeesEveryHoldersWrites)
{
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round)
    {
        s_Destructions.store(0);
        void* block = AllocateMemory(sizeof(WatchedMaterialData), 8, kMemMaterial, kAllocateOptionNone, __FILE__, __LINE__);
        WatchedMaterialData* data = new (block) WatchedMaterialData(kMemMaterial);
        for (int i = 0; i < kHolderThreads; ++i)
            data->AddRef();
        std::vector<std::thread> holders;
        for (int i = 0; i < kHolderThreads; ++i)
            holders.emplace_back([data, i] {
                data->slots[i] = 1;
                data->Release();
            });
        data->Release();
        for (std::thread& holder : holders)
            holder.join();
        EXPECT_EQ(s_Destructions.load(), 1);
        EXPECT_EQ(s_WritesSeenAtDestruction.load(), kHolderThreads);
    }
}
