/*
 * Runs the depth and replacement passes over small render queues and checks which material slots
 * are drawn, in what order and how often. The fixture builds shaders with a shadow caster pass and
 * nodes whose slots differ only in their custom queue. Tests either inspect the list made by
 * BuildDepthPassEntries and SortDepthPassEntries or run a full pass and read the calls recorded by
 * the batcher. Nodes borrow their slot arrays from the fixture, so a test that adds one detaches
 * it before ending.
 */
#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/DepthReplacementPasses.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestSupport.h"

using namespace RenderLoopTesting;

namespace
{
class DepthReplacementPassTest : public RenderLoopBatcherTest
{
protected:
    void TearDown() override
    {
        // Drops the reference that AddSlots got from Create for each slot. This happens before the
        // base goes, while what it set up still stands.
        for (SharedMaterialData* data : m_Materials)
            data->Release();
        RenderLoopBatcherTest::TearDown();
    }

    // Only the first pass is tagged SHADOWCASTER. A second pass has no light mode, so it is of use
    // only to replacement rendering. The RenderType tag sits on the subshader, where a replacement
    // is matched by its value.
    Shader* CasterShader(const char* name, int32_t passes = 1, const char* renderType = "Opaque")
    {
        SerializedSubProgram variant = MakeVariant(9);
        variant.m_Channels.m_SourceMap = 1;
        std::vector<SerializedPass> list;
        for (int32_t p = 0; p < passes; ++p)
            list.push_back(MakePass(p == 0 ? "Caster" : "Second", p == 0 ? "SHADOWCASTER" : nullptr, true, true, {variant}));
        SerializedSubShader subShader = MakeSubShader(list);
        subShader.m_Tags.tags[GetShaderTagID("RenderType")] = GetShaderTagID(renderType);
        return BuildShader(MakeParsedShader(name, {subShader}));
    }
    // A node with one slot per custom queue, every slot of the shader.
    uint32_t AddSlots(Shader* shader, std::vector<int32_t> queues)
    {
        const uint32_t index = AddNode();
        m_Slots.emplace_back();
        for (int32_t q : queues)
        {
            // A separate material per slot, even though they share the shader, so a test can give
            // slots different or equal material ids.
            SharedMaterialData* data = SharedMaterialData::Create(kMemShader);
            data->shader = shader;
            m_Materials.push_back(data);
            m_Slots.back().push_back(RenderNodeMaterial{data, q});
        }
        RenderNode& node = queue.GetNode(index);
        // The array's address is taken only after the last push_back, because growth could have
        // moved it.
        node.materials = m_Slots.back().data();
        node.materialCount = static_cast<int32_t>(queues.size());
        return index;
    }

    std::vector<SharedMaterialData*> m_Materials;
    // A deque leaves existing elements where they are when another is added at the end, so the
    // slot arrays of earlier nodes stay valid.
    std::deque<std::vector<RenderNodeMaterial>> m_Slots;
};
} // namespace

TEST_F(DepthReplacementPassTest, TransparentQueuesNeverReachTheDepthPassAndACustomQueueOf2500Does)
{
    Shader* shader = CasterShader("Depth");
    // Slot 0 with queue 2501 and slot 3 with 3000 are dropped. Slot 1 sits exactly on the limit of
    // 2500 and is kept, and so is slot 2 with -1.
    const uint32_t node = AddSlots(shader, {2501, 2500, -1, 3000});
    const DepthPassObject objects[] = {{node, 0, 1.0f}, {node, 1, 1.0f}, {node, 2, 1.0f}, {node, 3, 1.0f}};
    dynamic_array<DepthPassEntry> entries(kMemTempAlloc);
    BuildDepthPassEntries(queue, objects, 4, DepthReplacementDescription(), entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].slot, 1);
    EXPECT_EQ(entries[1].slot, 2);
    // The inherited queue outlives m_Slots, so the node gives up its borrowed array here.
    queue.GetNodes().back().materials = nullptr;
}

TEST_F(DepthReplacementPassTest, TwoSlotsOfOneNodeWithEqualKeysDrawInSlotOrder)
{
    Shader* shader = CasterShader("Depth");
    const uint32_t node = AddSlots(shader, {-1, -1, -1});
    // The same material id, so the keys are equal.
    for (RenderNodeMaterial& slot : m_Slots.back())
        slot.sharedMaterialData->ownerInstanceID = 8;
    // Given in the order 2, 0, 1, so the expected 0, 1, 2 can come only from the sort.
    const DepthPassObject objects[] = {{node, 2, 1.0f}, {node, 0, 1.0f}, {node, 1, 1.0f}};
    dynamic_array<DepthPassEntry> entries(kMemTempAlloc);
    BuildDepthPassEntries(queue, objects, 3, DepthReplacementDescription(), entries);
    SortDepthPassEntries(entries);
    ASSERT_EQ(entries.size(), 3u);
    // The list is sorted, so equal keys at both ends mean the middle key is equal too, and the
    // slot number alone decided the order.
    EXPECT_EQ(entries[0].sortKey, entries[2].sortKey);
    EXPECT_EQ(entries[0].slot, 0);
    EXPECT_EQ(entries[1].slot, 1);
    EXPECT_EQ(entries[2].slot, 2);

    RenderDepthPass(queue, objects, 3, DepthReplacementDescription(), false, context, Matrix4x4f::identity, 1);
    // The three draws share one chunk, yet each still reaches the batcher as its own call.
    EXPECT_EQ(GetLastDepthOrReplacementChunkCount(), 1);
    EXPECT_EQ(s_BatcherCalls.size(), 3u);
    queue.GetNodes().back().materials = nullptr;
}

TEST_F(DepthReplacementPassTest, ATwoPassReplacementSubShaderDrawsTheNodeTwice)
{
    Shader* original = CasterShader("Original");
    // Both shaders carry RenderType "Opaque", so the original's tag finds this subshader, and its
    // two passes are drawn one after the other for the single slot.
    Shader* replacement = CasterShader("Replacement", 2);
    const uint32_t node = AddSlots(original, {-1});
    const DepthPassObject objects[] = {{node, 0, 1.0f}};
    RenderReplacementPass(queue, objects, 1, replacement, "RenderType", false, context, Matrix4x4f::identity);
    EXPECT_EQ(Calls(), "D0 D0 ");

    // A tag value the replacement does not have draws nothing.
    s_BatcherCalls.clear();
    // The only subshader here is tagged "Transparent", while the node's own shader says "Opaque",
    // so there is no match and no fallback to the original shader.
    Shader* other = CasterShader("Other", 2, "Transparent");
    RenderReplacementPass(queue, objects, 1, other, "RenderType", false, context, Matrix4x4f::identity);
    EXPECT_EQ(Calls(), "");
    queue.GetNodes().back().materials = nullptr;
}

TEST_F(DepthReplacementPassTest, AnEmptyListMakesNoPass)
{
    // A null object list is allowed together with a count of 0. The chunk count must read 0 and
    // not keep the value of an earlier pass.
    RenderDepthPass(queue, nullptr, 0, DepthReplacementDescription(), false, context, Matrix4x4f::identity, 0);
    EXPECT_EQ(GetLastDepthOrReplacementChunkCount(), 0);
    // This variant takes no object list and works from the queue, to which this test adds no
    // nodes.
    RenderSceneDepthPass(queue, DepthReplacementDescription(), false, context, Matrix4x4f::identity, 0);
    EXPECT_EQ(GetLastDepthOrReplacementChunkCount(), 0);
}
