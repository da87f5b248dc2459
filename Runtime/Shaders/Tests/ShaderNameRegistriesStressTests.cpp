/*
 * Lets eight threads intern the same 64 names at once and checks that each name gets a single id.
 * The worker threads only collect ids; all comparing is done after they are joined, by asking the
 * registry again from the main thread. Both tests reset the registries first, and a last new name
 * shows how far the counter has moved.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
constexpr int kRegistryThreads = 8;
constexpr int kSharedNames = 64;

// Every thread interns the same new names at once, starting together.
template <class Intern> std::vector<std::vector<int32_t>> InternFromAllThreads(Intern intern)
{
    // Sized up front, so each thread appends to its own inner vector and none moves the outer one.
    std::vector<std::vector<int32_t>> seen(kRegistryThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kRegistryThreads; ++t)
    {
        threads.emplace_back([t, &seen, &ready, &intern] {
            ready.fetch_add(1);
            // Holds every thread until the last has started, so that the first lookups really
            // collide.
            while (ready.load() < kRegistryThreads)
                std::this_thread::yield();
            for (int i = 0; i < kSharedNames; ++i)
                seen[t].push_back(intern(("_Shared" + std::to_string((i + t * 5) % kSharedNames)).c_str()));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return seen;
}

TEST(ShaderNameRegistriesStress, ConcurrentInterningGivesOneIdPerName)
{
    ShaderRegistriesTest::ResetShaderRegistries();
    const int firstFree = ShaderPropertyIdFromName("_BeforeStress") + 1;
    const auto seen = InternFromAllThreads([](const char* name) { return ShaderPropertyIdFromName(name); });
    for (int t = 0; t < kRegistryThreads; ++t)
    {
        for (int i = 0; i < kSharedNames; ++i)
        {
            const std::string name = "_Shared" + std::to_string((i + t * 5) % kSharedNames);
            // Each thread starts five names further on and wraps at 64: thread 7 begins with
            // _Shared35 and reaches _Shared0 at i = 29. The same formula recovers the name
            // belonging to each recorded id.
            EXPECT_EQ(seen[t][i], ShaderPropertyIdFromName(name.c_str()));
            EXPECT_STREQ(PropertyIdName(seen[t][i]), name.c_str());
        }
    }
    // One copy per name: the counter advanced exactly once for each.
    EXPECT_EQ(ShaderPropertyIdFromName("_AfterStress"), firstFree + kSharedNames);
}

TEST(ShaderNameRegistriesStress, ConcurrentTagRegistrationGivesOneIdPerName)
{
    ShaderRegistriesTest::ResetShaderRegistries();
    const auto seen = InternFromAllThreads([](const char* name) { return GetShaderTagID(name); });
    for (int t = 0; t < kRegistryThreads; ++t)
    {
        for (int i = 0; i < kSharedNames; ++i)
        {
            const std::string name = "_Shared" + std::to_string((i + t * 5) % kSharedNames);
            EXPECT_EQ(seen[t][i], GetShaderTagID(name.c_str()));
        }
    }
    // The shared names take ids 28 to 91, so the next one is 92. A name registered twice would
    // push it higher.
    EXPECT_EQ(GetShaderTagID("AfterStress"), 28 + kSharedNames);
}
} // namespace
