/*
 * Drives the render loop batcher through its cycle of construction, ApplyPass, one AddDraw for
 * each node and Flush, and checks how the draws are grouped. The node callbacks record what they
 * receive in shared static lists, while the device logs its own calls. Calls() turns the recorded
 * draws into text: "M0x3 " is a batch of three starting at node 0, and "D0 " or "S1 " is a node
 * drawn alone through its first or second callback. Because the lists outlive a batcher, tests
 * with several scenarios clear them in between.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestSupport.h"

namespace
{
using namespace RenderLoopTesting;

TEST_F(RenderLoopBatcherTest, CompatibleDrawsBatchUntilFlushedAndTheSingleDrawSwitchDrawsEachAtOnce)
{
    Shader* shader = BuildBatchingShader();
    for (int i = 0; i < 3; ++i)
        AddNode();
    {
        RenderLoopBatcher batcher(context, queue, true, false, false);
        ASSERT_TRUE(batcher.ApplyPass(context, *material, shader, FirstPass(shader), 0, kRenderNodeDrawMayBatch, false, false));
        for (uint32_t i = 0; i < 3; ++i)
            batcher.AddDraw(i, 0);
        // Compatible draws are only held back, so no callback has run yet.
        EXPECT_EQ(Calls(), "");
        batcher.Flush();
        EXPECT_EQ(Calls(), "M0x3 ");
        // The first flag follows the batcher's third constructor argument: 1 here, and 0 in the
        // fading test, which passes false.
        EXPECT_EQ(s_BatchFlags, (std::vector<uint8_t>{1, 1, 0, 0}));
        // The first flush emptied the pending list, so a second one must not repeat the batch.
        batcher.Flush();
        EXPECT_EQ(Calls(), "M0x3 ");
    }
    s_BatcherCalls.clear();
    // This flag sends node 1 to its second callback, giving "S1" between "D0" and "D2".
    queue.GetNode(1).rendererFlags = 1u << 9;
    // The last argument is the single-draw switch. The draws still carry the may-batch flag, so
    // the switch alone keeps them apart.
    RenderLoopBatcher single(context, queue, true, true, true);
    ASSERT_TRUE(single.ApplyPass(context, *material, shader, FirstPass(shader), 0, kRenderNodeDrawMayBatch, false, false));
    for (uint32_t i = 0; i < 3; ++i)
    {
        single.AddDraw(i, 0);
        // The count grows with each AddDraw and no flush, which shows that nothing is held back.
        EXPECT_EQ(s_BatcherCalls.size(), i + 1);
    }
    // Last frame's positions take the second callback when drawing alone.
    EXPECT_EQ(Calls(), "D0 S1 D2 ");
    // The device log is not cleared in this test, so the total covers the batched half as well and
    // still comes to one call for each single draw.
    EXPECT_EQ(device.CountCalls(kGfxOpSetWorldMatrixAndType), 3);
}

TEST_F(RenderLoopBatcherTest, ABatchingRestrictionOfTwoDrawsFadingNodesAlone)
{
    Shader* shader = BuildBatchingShader("LODFading");
    // The "LODFading" tag value must parse to restriction 2, or the grouping below would test
    // something else.
    ASSERT_EQ(shader->GetParsedShader()->GetDisableBatching(), 2);
    AddNode(kRenderNodeDrawMayBatch, 0.0f);
    AddNode(kRenderNodeDrawMayBatch, 0.0f);
    // The only node with a nonzero fade, placed in the middle so that there are draws to batch on
    // both sides of it.
    AddNode(kRenderNodeDrawMayBatch, 0.5f);
    AddNode(kRenderNodeDrawMayBatch, 0.0f);
    AddNode(kRenderNodeDrawMayBatch, 0.0f);
    RenderLoopBatcher batcher(context, queue, false, false, false);
    ASSERT_TRUE(batcher.ApplyPass(context, *material, shader, FirstPass(shader), 0, kRenderNodeDrawMayBatch, false, false));
    for (uint32_t i = 0; i < 5; ++i)
        batcher.AddDraw(i, 0);
    batcher.Flush();
    // Nodes 0 and 1 gather, node 2 pushes them out and is drawn alone, and nodes 3 and 4 start a
    // new batch that the final flush emits.
    EXPECT_EQ(Calls(), "M0x2 D2 M3x2 ");
    EXPECT_EQ(s_BatchFlags, (std::vector<uint8_t>{0, 1, 0, 0}));

    // "true" never batches.
    s_BatcherCalls.clear();
    Shader* never = BuildBatchingShader("true");
    // The same batcher is reused after its flush, so applying a pass must replace the restriction
    // taken from the earlier shader.
    ASSERT_TRUE(batcher.ApplyPass(context, *material, never, FirstPass(never), 0, kRenderNodeDrawMayBatch, false, false));
    batcher.AddDraw(0, 0);
    batcher.AddDraw(1, 0);
    batcher.Flush();
    EXPECT_EQ(Calls(), "D0 D1 ");
}

TEST_F(RenderLoopBatcherTest, AfterAFailedPassApplicationDrawsNothingAndClearsThePerDrawSheet)
{
    // A grab pass gives nothing to draw with.
    SerializedShader parsed = MakeParsedShader("Grab", {MakeSubShader({MakeGrabPass("G"), MakePass("P", nullptr)})});
    Shader* shader = BuildShader(parsed);
    AddNode();
    RenderLoopBatcher batcher(context, queue, true, false, false);
    EXPECT_FALSE(batcher.ApplyPass(context, *material, shader, FirstPass(shader), 0, kRenderNodeDrawMayBatch, false, false));
    // The value is set after the failed ApplyPass. AddDraw must discard it without sending it, or
    // it would stay in the sheet for whatever is drawn after a later pass.
    batcher.GetPropertySheet().SetVector(FastPropertyName("_Tint"), Vector4f(1, 2, 3, 4), 0);
    device.ClearLog();
    batcher.AddDraw(0, 0);
    batcher.Flush();
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(batcher.GetPropertySheet().GetPropertyCount(), 0);
    EXPECT_EQ(device.CountCalls(kGfxOpApplyShaderProperties), 0);
}

TEST_F(RenderLoopBatcherTest, PendingPerDrawValuesReachTheDeviceBeforeTheNextDraw)
{
    Shader* shader = BuildBatchingShader();
    AddNode();
    RenderLoopBatcher batcher(context, queue, true, false, false);
    ASSERT_TRUE(batcher.ApplyPass(context, *material, shader, FirstPass(shader), 0, kRenderNodeDrawMayBatch, false, false));
    batcher.GetPropertySheet().SetVector(FastPropertyName("_Tint"), Vector4f(1, 2, 3, 4), 0);
    device.ClearLog();
    batcher.AddDraw(0, 0);
    // The draw itself is still pending here: the values are sent during AddDraw and do not wait
    // for a flush.
    EXPECT_EQ(device.CountCalls(kGfxOpApplyShaderProperties), 1);
    // The sheet is emptied once sent, so the next draw doesn't apply the same values again.
    EXPECT_EQ(batcher.GetPropertySheet().GetPropertyCount(), 0);
}

TEST_F(RenderLoopBatcherTest, AChangeOfCallbackDrawFlagsOrBatchKeyEndsTheBatch)
{
    Shader* shader = BuildBatchingShader();
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture anything. They reach
        // the recorder through the static list.
        void (*change)(RenderNode& node);
    };
    const Case cases[] = {
        {"draw callback", [](RenderNode& node) { node.drawCallback = &RecordOtherDraw; }},
        {"multi-draw callback", [](RenderNode& node) { node.multiDrawCallback = [](const RenderNodeQueue&, const RenderNodeBatch& batch, uint32_t) { s_BatcherCalls.push_back({'N', batch.draws[0].nodeIndex, batch.drawCount}); }; }},
        {"draw flags", [](RenderNode& node) { node.drawFlags |= 1u << 5; }},
        {"batch key", [](RenderNode& node) { node.batchKey = 7; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // With the nodes cleared, each row's indices start again at 0.
        queue.GetNodes().clear();
        s_BatcherCalls.clear();
        for (int i = 0; i < 4; ++i)
            AddNode();
        // Nodes 2 and 3 get the same change, so they still match each other and the only break
        // falls between nodes 1 and 2.
        c.change(queue.GetNode(2));
        c.change(queue.GetNode(3));
        RenderLoopBatcher batcher(context, queue, true, false, false);
        ASSERT_TRUE(batcher.ApplyPass(context, *material, shader, FirstPass(shader), 0, kRenderNodeDrawMayBatch, false, false));
        for (uint32_t i = 0; i < 4; ++i)
            batcher.AddDraw(i, 0);
        // Adding node 2 pushed out nodes 0 and 1, while nodes 2 and 3 are still pending.
        EXPECT_EQ(s_BatcherCalls.size(), 1u);
        batcher.Flush();
        ASSERT_EQ(s_BatcherCalls.size(), 2u);
        EXPECT_EQ(s_BatcherCalls[0].nodeIndex, 0u);
        EXPECT_EQ(s_BatcherCalls[0].count, 2u);
        EXPECT_EQ(s_BatcherCalls[1].nodeIndex, 2u);
        EXPECT_EQ(s_BatcherCalls[1].count, 2u);
    }
}

TEST_F(RenderLoopBatcherTest, CanExtendBatchGivesEachOfItsReasons)
{
    UseInstancing();
    Shader* shader = BuildBatchingShader(nullptr, true);
    ShaderPropertySheet* compatible = ShaderPropertySheet::Create(kMemShader);
    ShaderPropertySheet* incompatible = ShaderPropertySheet::Create(kMemShader);
    // The test layout treats this one sheet as incompatible with instancing, so a row picks its
    // outcome by the pointer it passes.
    s_Layout.incompatible = incompatible;
    const uint32_t instanced = kRenderNodeDrawMayBatch | kRenderNodeDrawMayInstance;
    struct Case
    {
        const char* name;
        bool hasLayout;
        uint32_t drawFlags;
        uint32_t batchKey;
        // Holds the sheet, its info word and its value. The hash sits above bit 0 of the info
        // word, so hash 10 is stored as 20.
        BatchPropertySheetEntry entry;
        bool blockCompatibleBefore;
        // 0 means the draw may join the batch. Other numbers name the reason for ending it: 1 for
        // draw flags, 29 for the batch key, 12 for a missing layout and 13 for an incompatible
        // block.
        int32_t expected;
        bool blockCompatibleAfter;
    };
    // The batch has hash 10 and value 5. An equal hash needs no look at the block, but flags and
    // key can still end the batch. With hash 11 the value decides: 5 again keeps the earlier
    // verdict on the block, while another value has the new sheet judged. Joining needs both old
    // and new block compatible, so a null sheet with value 0 after an incompatible block still
    // gives 13.
    const Case cases[] = {
        {"same sheet hash", true, instanced, 0, {nullptr, 10u << 1, 5}, true, 0, true},
        {"other instancing draw flags", true, kRenderNodeDrawMayBatch, 0, {nullptr, 10u << 1, 5}, true, 1, true},
        {"other batch key", true, instanced, 3, {nullptr, 10u << 1, 5}, true, 29, true},
        {"no instancing layout", false, instanced, 0, {nullptr, 11u << 1, 5}, true, 12, true},
        {"same value, compatible", true, instanced, 0, {nullptr, 11u << 1, 5}, true, 0, true},
        {"same value, incompatible", true, instanced, 0, {nullptr, 11u << 1, 5}, false, 13, false},
        {"new compatible sheet", true, instanced, 0, {compatible, 11u << 1, 6}, true, 0, true},
        {"new null value after an incompatible one", true, instanced, 0, {nullptr, 11u << 1, 0}, false, 13, true},
        {"new incompatible sheet", true, instanced, 0, {incompatible, 11u << 1, 6}, true, 13, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        queue.GetNodes().clear();
        // The batch: one node with sheet hash 10 and value 5.
        AddNode(instanced);
        queue.GetNode(0).propertySheetInfo = 10u << 1;
        queue.GetNode(0).propertySheetValue = 5;
        s_Layout.hasLayout = true;
        RenderLoopBatcher batcher(context, queue, true, true, false);
        ASSERT_TRUE(batcher.ApplyPass(context, *material, shader, FirstPass(shader), 0, instanced, false, false));
        // Keyword 25 shows that the instancing variant was chosen. Without it the reasons about
        // layout and block would not be under test.
        ASSERT_TRUE(context.keywords.IsEnabled(25));
        // The batch's first draw decides whether its block is compatible.
        queue.GetNode(0).propertySheets = c.blockCompatibleBefore ? compatible : incompatible;
        batcher.AddDraw(0, 0);
        queue.GetNode(0).propertySheets = nullptr;
        ASSERT_EQ((batcher.GetStateBits() & RenderLoopBatcher::kStateBlockCompatible) != 0, c.blockCompatibleBefore);
        // The layout is taken away only around the question itself, so that ApplyPass, AddDraw and
        // Flush all run with one.
        s_Layout.hasLayout = c.hasLayout;
        EXPECT_EQ(RenderLoopBatcher::CanExtendBatch(batcher, c.entry, c.drawFlags, c.batchKey), c.expected);
        // The call may update this bit even when it refuses: after the null value it returns 13,
        // yet the block now counts as compatible.
        EXPECT_EQ((batcher.GetStateBits() & RenderLoopBatcher::kStateBlockCompatible) != 0, c.blockCompatibleAfter);
        s_Layout.hasLayout = true;
        batcher.Flush();
    }
    // The rows share both sheets, so they are released only after the last batcher is gone.
    compatible->Release();
    incompatible->Release();
}

TEST_F(RenderLoopBatcherTest, InstancingVariantKeywordsFollowTheDrawFlags)
{
    Seam<MaterialServices>::ScopedOverride materialServicesSeam;
    UseInstancing();
    SerializedSubProgram variant = MakeVariant(9);
    variant.m_Channels.m_SourceMap = 1;
    SerializedPass pass = MakePass("P", nullptr, true, true, {variant});
    // The pass offers both variants, which leaves the choice to the draw flags and the material.
    pass.m_HasInstancingVariant = true;
    pass.m_HasProceduralInstancingVariant = true;
    Shader* shader = BuildShader(MakeParsedShader("Both", {MakeSubShader({pass})}));
    struct Case
    {
        uint32_t drawFlags;
        bool materialAllows;
        bool on25;
        bool on26;
    };
    // Keyword 25 needs the instancing flag and the material's consent. Keyword 26 follows the
    // procedural flag and ignores the material, as the second row shows with consent off.
    const Case cases[] = {
        {kRenderNodeDrawMayInstance, true, true, false},
        {kRenderNodeDrawMayInstance | kRenderNodeDrawMayInstanceProcedural, false, false, true},
        {kRenderNodeDrawMayInstanceProcedural, true, false, true},
        {0, true, false, false},
    };
    AddNode();
    RenderLoopBatcher batcher(context, queue, true, true, false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.drawFlags);
        material->SetFlag(SharedMaterialData::kInstancingVariantsEnabled, c.materialAllows);
        // Both start enabled, so ApplyPass has to switch off the one that doesn't apply.
        context.keywords.Enable(25);
        context.keywords.Enable(26);
        batcher.ApplyPass(context, *material, shader, FirstPass(shader), 0, c.drawFlags, false, false);
        EXPECT_EQ(context.keywords.IsEnabled(25), c.on25);
        EXPECT_EQ(context.keywords.IsEnabled(26), c.on26);
    }
    // Without the device's support nothing is instanced.
    materialServicesSeam.Install(m_BaseServices);
    RenderLoopBatcher plain(context, queue, true, true, false);
    plain.ApplyPass(context, *material, shader, FirstPass(shader), 0, kRenderNodeDrawMayInstance, false, false);
    EXPECT_FALSE(context.keywords.IsEnabled(25));
}

TEST_F(RenderLoopBatcherTest, AnInstancedBatchWithAnIncompatibleBlockSetsItOnceAtTheFirstDraw)
{
    UseInstancing();
    // Two builtins are carried per instance here, and SH is left out so that its query can be seen
    // to return false.
    s_Layout.builtins = kInstancedBuiltinProbesOcclusion | kInstancedBuiltinLightmapST;
    Shader* shader = BuildBatchingShader(nullptr, true);
    ShaderPropertySheet* block = ShaderPropertySheet::Create(kMemShader);
    s_Layout.incompatible = block;
    const uint32_t instanced = kRenderNodeDrawMayBatch | kRenderNodeDrawMayInstance;
    for (int i = 0; i < 3; ++i)
    {
        AddNode(instanced);
        // All three nodes share sheet, hash and value, so an incompatible block doesn't split
        // them: the equal hash lets each draw join.
        queue.GetNode(static_cast<uint32_t>(i)).propertySheets = block;
        queue.GetNode(static_cast<uint32_t>(i)).propertySheetInfo = 8u << 1;
        queue.GetNode(static_cast<uint32_t>(i)).propertySheetValue = 9;
    }
    RenderLoopBatcher batcher(context, queue, true, true, false);
    ASSERT_TRUE(batcher.ApplyPass(context, *material, shader, FirstPass(shader), 0, instanced, false, false));
    EXPECT_TRUE(batcher.IsInstancing());
    EXPECT_TRUE(batcher.CarriesProbesOcclusionPerInstance());
    EXPECT_FALSE(batcher.CarriesSHPerInstance());
    device.ClearLog();
    BuiltinShaderValues& builtins = device.GetBuiltinShaderValues();
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The vector changes before each AddDraw, so its value must be copied at that moment. Read
        // at flush time, all three instances would show the last one, with x at 2.
        builtins.vectors[47] = Vector4f(static_cast<float>(i), 0, 0, 1);
        batcher.AddDraw(i, 0);
    }
    // Counted before the flush: the block is set when the first draw is added, and the other two
    // reuse it.
    EXPECT_EQ(device.CountCalls(kGfxOpSetShaderProperties), 1);
    batcher.Flush();
    EXPECT_EQ(Calls(), "M0x3 ");
    ASSERT_EQ(s_Batches.size(), 1u);
    // Per draw: the probe occlusion, then both lightmap scale-offsets.
    EXPECT_EQ(s_Batches[0].instanceValueCount, 3u);
    // Three draws of three values each. Draw 2 starts at index 6, with its occlusion there and the
    // first scale-offset at index 7.
    ASSERT_EQ(s_InstanceValues.size(), 9u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(s_InstanceValues[i * 3], Vector4f(static_cast<float>(i), 0, 0, 1));
        EXPECT_EQ(s_InstanceValues[i * 3 + 1], builtins.vectors[66]);
    }
    EXPECT_NE(s_Batches[0].instancing, nullptr);
    block->Release();
    // The nodes still point at the block after its release, so the pointers are cleared before the
    // fixture is torn down.
    for (RenderNode& node : queue.GetNodes())
        node.propertySheets = nullptr;
}

TEST_F(RenderLoopBatcherTest, OneHundredTwentyEightPendingDrawsAllocateNothingAfterConstruction)
{
    Shader* shader = BuildBatchingShader();
    for (int i = 0; i < 128; ++i)
        AddNode();
    RenderLoopBatcher batcher(context, queue, true, false, false);
    ASSERT_TRUE(batcher.ApplyPass(context, *material, shader, FirstPass(shader), 0, kRenderNodeDrawMayBatch, false, false));
    // Taken before any draw is added, so the later comparison shows whether the pending list had
    // to grow.
    const size_t capacity = batcher.GetPendingCapacity();
    EXPECT_EQ(capacity, 128u);
    for (uint32_t i = 0; i < 128; ++i)
        batcher.AddDraw(i, 0);
    // Filling the list to its capacity doesn't flush it: all 128 draws wait and go out as one
    // batch.
    EXPECT_EQ(batcher.GetPendingCount(), 128u);
    EXPECT_EQ(batcher.GetPendingCapacity(), capacity);
    batcher.Flush();
    EXPECT_EQ(Calls(), "M0x128 ");
}
} // namespace
