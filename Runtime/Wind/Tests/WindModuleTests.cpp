/*
 * Starts and cleans up the whole wind module and checks that its process-wide data appears, is
 * complete and goes away again. Pools are looked up in the global pool list as well as through
 * their accessors, because the two can disagree after a restart. The last test needs no module
 * start, since the message it looks for is a static object that a MessageHandler finds on its own.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Allocator/FixedBlockPool.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Wind/TerrainStartupData.h"
#include "Runtime/Wind/TreeWind.h"
#include "Runtime/Wind/WindManager.h"
#include "Runtime/Wind/WindModule.h"

namespace
{
class WindModuleTest : public testing::Test
{
protected:
    // The registries have to be there before StartWindModule: CreateTerrainStartupData returns
    // without making anything while the property names are not initialised.
    void SetUp() override
    {
        EnsureObjectModelForTests();
        InitializeShaderPropertyNames();
        InitBuiltinKeywords();
        InitializeShaderTags();
    }
};

// Counts by name instead of stopping at the first match, so a pool listed twice is noticed. The
// callback captures nothing, so the name and the count travel through userData; unnamed pools are
// skipped before strcmp.
size_t RegisteredPoolsNamed(const char* name)
{
    struct Count
    {
        const char* name;
        size_t count;
    } count{name, 0};
    BlockPool::ForEachRegisteredPool(
        [](const BlockPool&, const char* poolName, void* userData)
        {
            Count& c = *static_cast<Count*>(userData);
            if (poolName != nullptr && std::strcmp(poolName, c.name) == 0)
                ++c.count;
        },
        &count);
    return count.count;
}

TEST_F(WindModuleTest, StartUpMakesTheManagersAndTheirDataAndCleanUpUndoesIt)
{
    // The manager pointer is global, so this also requires that tests run earlier in the process
    // left none behind.
    EXPECT_EQ(GetWindManager(), nullptr);
    StartWindModule();
    StartWindModule(); // a second start makes nothing twice
    EXPECT_NE(GetWindManager(), nullptr);
    EXPECT_TRUE(IsTreeWindManagerCreated());
    ASSERT_TRUE(IsTerrainStartupDataCreated());
    EXPECT_NE(GetTreeWindFullPropertyLayoutHash(), 0u);
    EXPECT_NE(GetTreeWindReducedPropertyLayoutHash(), 0u);
    EXPECT_NE(GetTreeWindFullPropertyLayoutHash(), GetTreeWindReducedPropertyLayoutHash());

    // Both start-up routines ask for the 64-byte pool; it is listed once.
    EXPECT_EQ(RegisteredPoolsNamed("PoolAlloc64"), 1u);
    ASSERT_NE(GetPoolAlloc64(), nullptr);
    EXPECT_EQ(GetPoolAlloc64()->GetBlockSize(), 64u);
    // Already eight whole pages of 4096, so rounding leaves it as asked.
    EXPECT_EQ(GetPoolAlloc64()->GetChunkSize(), 32768u);
    ASSERT_NE(GetTreeNodeRendererPool(), nullptr);
    EXPECT_EQ(GetTreeNodeRendererPool()->GetChunkSize(), 4096u) << "3,600 bytes rounded up to a page";
    ASSERT_NE(GetBatchedTreeNodeRendererPool(), nullptr);
    // 17600 bytes exceed four pages (16384), so the chunk takes five.
    EXPECT_EQ(GetBatchedTreeNodeRendererPool()->GetChunkSize(), 20480u);

    // Every listed name, keyword and tag has its id.
    const TreeRenderingPropertyNames& tree = GetTreeRenderingPropertyNames();
    for (const FastPropertyName& name : tree.windVectors)
        EXPECT_TRUE(name.IsValid());
    EXPECT_STREQ(tree.windVectors[15].GetName(), "_AX_WindAnimation");
    EXPECT_STREQ(tree.windVectors[0].GetName(), "_AX_WindVector");
    EXPECT_TRUE(tree.windEnabled.IsValid());
    EXPECT_TRUE(GetTreeLightingPropertyNames().billboardDistances.IsValid());
    const TerrainPatchPropertyNames& patches = GetTerrainPatchPropertyNames();
    // The second fields repeat a name already interned and must share its index, not take a new
    // entry.
    EXPECT_EQ(patches.mainTex.index, patches.mainTexSecond.index);
    EXPECT_EQ(patches.windQuality.index, patches.windQualitySecond.index);
    EXPECT_STREQ(patches.globalWindTime.GetName(), "_GlobalWindTime");
    const SplatMaterialCache* splat = GetSplatMaterialCache();
    ASSERT_NE(splat, nullptr);
    FastPropertyName control;
    // The cache keeps a bare id, so it is put into a FastPropertyName to read the name back.
    control.index = splat->controlProperty;
    EXPECT_STREQ(control.GetName(), "_Control");
    EXPECT_NE(splat->normalMapKeyword, splat->maskMapKeyword);
    EXPECT_NE(splat->splatCountTag, splat->sizeTag);
    for (const dynamic_array<int32_t>& array : splat->arrays)
        EXPECT_TRUE(array.empty());
    // Index 3 is the one array built under a different label from its neighbours.
    EXPECT_TRUE(splat->arrays[3].get_memory_label() == kMemDynamicArray);
    for (int i = 0; i < kTerrainVertexDataSlotCount; ++i)
        ASSERT_NE(GetTerrainVertexDataSlot(i), nullptr);
    // A slot's block is freed at shut-down (the leak checker sees it).
    GetTerrainVertexDataSlot(2)->data = VELTO_MALLOC_ALIGNED(kMemVertexData, 16, 16);

    CleanupWindModule();
    EXPECT_EQ(GetWindManager(), nullptr);
    EXPECT_FALSE(IsTreeWindManagerCreated());
    EXPECT_FALSE(IsTerrainStartupDataCreated());
    EXPECT_EQ(GetPoolAlloc64(), nullptr);
    // The null pointer above is not enough: the pool must also have left the global list, which
    // would otherwise still name a deleted pool.
    EXPECT_EQ(RegisteredPoolsNamed("PoolAlloc64"), 0u);

    // And again, as a second engine start does.
    StartWindModule();
    // Would be 0 if the registered flag outlived the first pool, and 2 if the first pool's entry
    // had stayed.
    EXPECT_EQ(RegisteredPoolsNamed("PoolAlloc64"), 1u);
    CleanupWindModule();
}

TEST_F(WindModuleTest, OnTerrainChangedIsANumberedMessageForScripts)
{
    MessageHandler handler;
    handler.Initialize();
    const MessageIdentifier& message = GetOnTerrainChangedMessage();
    // Asserted rather than expected, because the id is used below to fetch the message from the
    // registry.
    ASSERT_GE(message.GetMessageID(), 0);
    EXPECT_EQ(handler.GetMessageRegistry().FindMessageID("OnTerrainChanged"), message.GetMessageID());
    EXPECT_EQ(message.GetOptions() & MessageIdentifier::kSendToScripts, uint64_t(MessageIdentifier::kSendToScripts));
    // The name comes from the TypeContainer specialisation for the flags, so it changes only if
    // that record does.
    EXPECT_STREQ(handler.GetMessageRegistry().GetMessage(message.GetMessageID()).parameterType.typeName, "TerrainChangedFlags");
}
} // namespace
