/*
 * Races four threads through the first command list request on a fresh script cache, twenty rounds
 * over, and expects the same list pointer in every thread.
 */
#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Serialize/Managed/Tests/ManagedSerializeTestSupport.h"

namespace mstest
{
namespace
{
using SerializationCommandCacheStressTest = ManagedSerializeTest;

// Threads racing to build one class's cache all end with the one published
// cache; the losers' caches are destroyed.
TEST_F(SerializationCommandCacheStressTest, RacingBuildersPublishOneCache)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round)
    {
        // A new cache for each round, as one that already holds its lists leaves nothing to race
        // for.
        MonoScriptCache* cache = NewTestScriptCache(CallbackDerived::StaticClass());
        std::atomic<int> ready{0};
        std::vector<const SerializationCommandList*> seen(kThreads, nullptr);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back(
                [&, t]
                {
                    ScriptingThreadAttachScope attach(GetScriptingDomain());
                    // Each thread attaches first, counts itself in and spins until all four are
                    // there, so the builds overlap.
                    ready.fetch_add(1);
                    while (ready.load() < kThreads)
                    {
                    }
                    // Each thread writes its own slot, so no lock is needed; join makes the slots
                    // visible here.
                    seen[t] = GetSerializationCommandList(cache, kBinaryReadKey);
                });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < kThreads; ++t)
        {
            ASSERT_NE(seen[t], nullptr);
            EXPECT_EQ(seen[t], seen[0]);
        }
        EXPECT_EQ(seen[0]->commands.size(), 4u);
        ReleaseTestScriptCache(cache);
    }
}
} // namespace
} // namespace mstest
