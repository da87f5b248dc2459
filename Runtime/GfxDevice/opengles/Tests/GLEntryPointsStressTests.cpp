/*
 * Races eight threads into the GL function lookup and checks that they agree on the address and
 * that an unknown name gives null.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

namespace
{
// The first lookup opens the process's symbols once, whichever thread comes
// first; every thread then sees the same addresses.
TEST(GLEntryPointsStressTest, ConcurrentFirstLookupsAgree)
{
    constexpr int kThreads = 8;
    std::atomic<bool> go{false};
    std::vector<void*> found(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index)
    {
        threads.emplace_back([&go, &found, index] {
            // Holds the threads back until all have been started, so that their first lookups
            // overlap.
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            for (int round = 0; round < 200; ++round)
                found[index] = LookupGLProc(round % 2 ? "glGetString" : "glGetIntegerv");
        });
    }
    go.store(true, std::memory_order_release);
    for (std::thread& thread : threads)
        thread.join();
    for (void* proc : found)
    {
        EXPECT_NE(proc, nullptr);
        EXPECT_EQ(proc, found[0]);
    }
    EXPECT_EQ(LookupGLProc("glNoSuchFunctionAnywhere"), nullptr);
}
} // namespace
