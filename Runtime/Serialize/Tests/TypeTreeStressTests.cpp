/*
 * Builds one deep tree, writes it in recursive form and lets four threads parse the same bytes 200
 * times each, once per byte order. The threads share only the read-only bytes and an atomic
 * failure counter, which the main thread checks after joining them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Serialize/TypeTreeIO.h"

// Recursive-form trees are read on several threads at once: the nesting limit
// is counted per read, so no read sees another's depth.
TEST(TypeTreeStress, RecursiveTreesReadOnManyThreads)
{
    TypeTree deep;
    size_t parent = 0;
    // 49 nodes chained below the root make 50 levels, the deepest tree the reader accepts.
    for (int i = 0; i < 49; ++i)
        parent = deep.AppendChild(parent);
    for (size_t i = 0; i < deep.GetNodeCount(); ++i)
        deep.GetNode(i).m_TypeStrOffset = deep.StoreName("int");
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes;
        WriteTypeTreeRecursive(deep, bytes, 9, swap);
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back(
                [&]
                {
                    for (int i = 0; i < 200; ++i)
                    {
                        // Tree and cursor are local to each read, because the reader changes both.
                        TypeTree tree;
                        const uint8_t* cursor = bytes.data();
                        if (!ReadTypeTreeRecursive(tree, cursor, bytes.data() + bytes.size(), 9, swap) || tree.GetNodeCount() != 50)
                            ++failures;
                    }
                });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(failures.load(), 0);
    }
}
