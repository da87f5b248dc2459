#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Runtime/GfxDevice/GfxResourceIDMap.h"

// Two writers that both find a page missing must share one page: a second
// page would replace the first and lose the other writer's entry.
TEST(GfxResourceIDMapStress, TwoWritersInOneMissingPageCreateItOnce)
{
    int first = 0;
    int second = 0;
    for (int round = 0; round < 50; ++round)
    {
        GfxResourceIDMap map;
        const uint32_t page = static_cast<uint32_t>(round % 1024);
        std::atomic<int> ready{0};
        auto writer = [&](uint32_t entry, void* object)
        {
            ready.fetch_add(1);
            while (ready.load() < 2)
                std::this_thread::yield();
            map.UpdateResource(page * 1024 + entry, object);
        };
        std::thread a(writer, 1u, &first);
        std::thread b(writer, 2u, &second);
        a.join();
        b.join();
        ASSERT_EQ(&first, map.GetResource(page * 1024 + 1)) << "round " << round;
        ASSERT_EQ(&second, map.GetResource(page * 1024 + 2)) << "round " << round;
    }
}
