/*
 * Runs the texture ID pool, the resource ID map and the lazy creation of the dynamic VBO from
 * several threads at once. Worker threads gather results in their own slots or in atomics, and the
 * main thread checks them after joining, so the checks need no locking. A pass depends on thread
 * timing, so one good run does not prove the absence of a race.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/TextureIDPool.h"

TEST(TextureIDPoolStress, LiveIdsAreUniqueAcrossTwoThreads)
{
    TextureIDPool pool;
    std::vector<uint32_t> live[2];
    auto work = [&pool](std::vector<uint32_t>& kept) {
        for (int i = 0; i < 20000; ++i)
        {
            kept.push_back(pool.Create().m_ID);
            // Frees the oldest kept ID on every third pass, so creation and reuse overlap between
            // the threads. Each thread makes 20000 IDs, frees 6666 and ends with 13334.
            if (i % 3 == 2)
            {
                pool.Free(TextureID(kept.front()));
                kept.erase(kept.begin());
            }
        }
    };
    // std::thread copies its arguments, so std::ref is needed for the worker to fill the test's
    // own vector.
    std::thread a(work, std::ref(live[0]));
    std::thread b(work, std::ref(live[1]));
    a.join();
    b.join();

    std::set<uint32_t> all;
    // Just the IDs still held are compared; a freed one may rightly have been handed out again.
    for (const std::vector<uint32_t>& kept : live)
    {
        for (uint32_t id : kept)
        {
            EXPECT_GE(id, 11u);
            EXPECT_TRUE(all.insert(id).second) << "id " << id << " handed out twice";
        }
    }
}

TEST(GfxResourceIDMapStress, ReadersSeeNullOrTheStoredObject)
{
    GfxResourceIDMap map;
    constexpr uint32_t kIdCount = 8 * 1024;
    // The object stored under id n is the address n * 16 + 16.
    auto objectOf = [](uint32_t id) { return reinterpret_cast<void*>(uintptr_t(id) * 16 + 16); };
    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};

    auto reader = [&]() {
        uint32_t id = 7;
        while (!done.load(std::memory_order_acquire))
        {
            // Steps through the IDs in a scattered order. The multiplier and increment give a full
            // cycle modulo 8192, and unsigned wrap-around does no harm because 8192 divides 2^32.
            id = (id * 1103515245u + 12345u) % kIdCount;
            void* object = map.GetResource(id);
            if (object != nullptr && object != objectOf(id))
                mismatches.fetch_add(1);
        }
    };
    std::thread readers[3] = {std::thread(reader), std::thread(reader), std::thread(reader)};
    std::thread writer([&]() {
        for (uint32_t id = 0; id < kIdCount; ++id)
            map.UpdateResource((id * 37) % kIdCount, objectOf((id * 37) % kIdCount));
        done.store(true, std::memory_order_release);
    });
    writer.join();
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(0, mismatches.load());
    for (uint32_t id = 0; id < kIdCount; ++id)
        ASSERT_EQ(objectOf(id), map.GetResource(id));
}

namespace
{
// A dynamic VBO the test makes: its value is written when it is made, so a
// caller that got the pointer without seeing the write is a race.
struct StressDynamicVBO
{
    int value = 0;
};
// Lives outside the test because the creation callback captures nothing.
std::atomic<int> s_StressVBOsMade{0};
} // namespace

TEST(GfxDeviceStress, DynamicVBOIsMadeOnceForConcurrentCallers)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    ScopedGfxDeviceEnvironment environment;
    s_StressVBOsMade = 0;
    GfxDeviceServices& services = *gfxDeviceServicesSeam;
    services.createDynamicVBO = [](GfxDevice&, MemLabelId) {
        s_StressVBOsMade.fetch_add(1);
        StressDynamicVBO* vbo = new StressDynamicVBO;
        vbo->value = 42;
        return reinterpret_cast<DynamicVBO*>(vbo);
    };
    services.destroyDynamicVBO = [](DynamicVBO* vbo, MemLabelId) { delete reinterpret_cast<StressDynamicVBO*>(vbo); };

    for (int round = 0; round < 50; ++round)
    {
        // A new device per round gives the callers a fresh first request, so 50 rounds must make
        // 50 buffers.
        NullGfxDevice device;
        std::atomic<bool> go{false};
        DynamicVBO* seen[4] = {};
        int values[4] = {};
        std::vector<std::thread> callers;
        for (int i = 0; i < 4; ++i)
        {
            // The index is captured by value, since the loop changes i while the threads run. Each
            // caller then writes just its own array elements.
            callers.emplace_back([&, i]() {
                // Holds the callers until all four exist, so that their first requests are likely
                // to collide.
                while (!go.load(std::memory_order_acquire))
                {
                }
                seen[i] = device.GetDynamicVBO();
                values[i] = reinterpret_cast<StressDynamicVBO*>(seen[i])->value;
            });
        }
        go.store(true, std::memory_order_release);
        for (std::thread& caller : callers)
            caller.join();
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(seen[0], seen[i]);
            EXPECT_EQ(42, values[i]);
        }
    }
    EXPECT_EQ(50, s_StressVBOsMade.load());
}
