#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/SharedString.h"

// Holders of one text copy and release it on several threads at once; the
// block is freed exactly once, after the last share.
TEST(SharedStringStress, CopiesAndReleasesOnManyThreads)
{
    const MemLabelId label = CreateMemLabel("SharedStringStress");
    SharedString original;
    original.Assign("shared between threads", label);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&original]
            {
                SharedString local(original);
                for (int i = 0; i < 5000; ++i)
                {
                    SharedString copy(local);
                    SharedString other;
                    other = copy;
                    ASSERT_STREQ(other.c_str(), "shared between threads");
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(original.GetShareCount(), 1);
    original.Release();
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(label), 0);
}
