/*
 * Releases eight threads at once on an empty lock-free cache, all asking for the same layout, and
 * expects one creation and one shared pointer. Twenty rounds with a new cache each give the race
 * many chances to show.
 */
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/VertexDeclaration.h"

namespace
{
class CountingStressCache final : public VertexDeclarationCache
{
public:
    // Mode 2 selects the lock-free path whatever the current threading mode is.
    CountingStressCache() : VertexDeclarationCache(2) {}
    // Clear calls the virtual DestroyVertexDecl, so it must run while this class's override still
    // exists.
    ~CountingStressCache() override { Clear(); }
    std::atomic<int> created{0};

protected:
    VertexDeclaration* CreateVertexDecl(const VertexChannelsInfo& channels) override
    {
        ++created;
        return new VertexDeclaration(channels);
    }
    void DestroyVertexDecl(VertexDeclaration* declaration) override { delete declaration; }
};

TEST(VertexDeclarationCacheStressTest, ConcurrentFirstRequestsCreateOneDeclaration)
{
    VertexChannelsInfo key;
    std::memset(&key, 0, sizeof(key));
    key.channels[0] = {0, 0, 0, 3};
    for (int round = 0; round < 20; ++round)
    {
        CountingStressCache cache;
        std::atomic<bool> go{false};
        std::vector<VertexDeclaration*> seen(8, nullptr);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < seen.size(); ++t)
            threads.emplace_back([&, t] {
                // Spinning holds the threads until all have been started, so that their first
                // requests overlap.
                while (!go.load(std::memory_order_acquire))
                {
                }
                seen[t] = cache.GetVertexDecl(key);
            });
        go.store(true, std::memory_order_release);
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(1, cache.created.load());
        for (VertexDeclaration* declaration : seen)
            EXPECT_EQ(seen[0], declaration);
    }
}
} // namespace
