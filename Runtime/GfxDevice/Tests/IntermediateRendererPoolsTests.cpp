/*
 * Runs the start-up callbacks and checks the three intermediate renderer pools they leave behind:
 * block size, alignment, registered name and order of registration. The order is read from the
 * list of pool names that BlockPool reports. One block is then allocated and returned to show that
 * the alignment holds for a real address.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Allocator/FixedBlockPool.h"
#include "Runtime/GfxDevice/IntermediateRendererPools.h"
#include "Runtime/Utilities/InitCleanup.h"

namespace
{
TEST(IntermediateRendererPools, TheStartUpMakesTheMeshPoolFirstWithAlignedBlocks)
{
    RunInitializeCallbacks();
    struct Case
    {
        FixedBlockPool* pool;
        const char* name;
    } cases[] = {
        {GetMeshIntermediateRendererPool(), "MeshIntermediateRenderer"},
        {GetInstancedMeshIntermediateRendererPool(), "InstancedMeshIntermediateRenderer"},
        {GetIndirectMeshIntermediateRendererPool(), "IndirectMeshIntermediateRenderer"},
    };
    std::vector<std::string> names;
    // The lambda captures nothing, so the vector reaches it through the void* argument.
    BlockPool::ForEachRegisteredPool(
        [](const BlockPool&, const char* name, void* out) { static_cast<std::vector<std::string>*>(out)->push_back(name); }, &names);
    size_t previous = 0;
    for (const Case& c : cases)
    {
        ASSERT_NE(c.pool, nullptr) << c.name;
        EXPECT_EQ(c.pool->GetBlockSize(), kIntermediateRendererBlockSize) << c.name;
        EXPECT_EQ(c.pool->GetAlignment(), 16u) << c.name;
        const auto found = std::find(names.begin(), names.end(), c.name);
        ASSERT_NE(found, names.end()) << c.name;
        const size_t position = static_cast<size_t>(found - names.begin());
        // Registered in start-up order: the mesh pool (order -1) before the others.
        if (&c != &cases[0])
        {
            EXPECT_GT(position, previous) << c.name;
        }
        // Each pool is compared with the one before it, so the instanced pool must also come
        // before the indirect one.
        previous = position;
    }
    void* block = GetMeshIntermediateRendererPool()->Allocate(kIntermediateRendererBlockSize);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    GetMeshIntermediateRendererPool()->Deallocate(block);
}
} // namespace
