/*
 * Checks the trackers that write lightmap, probe occlusion, main light and harmonics values for
 * the render loop, and when such a write breaks up a batch. The fixture sets up a real batcher
 * with one applied pass; Pend leaves a draw waiting, the tracker is updated, and BatchEnded tells
 * whether the write forced that draw out. Trackers have to be initialised with the current batcher
 * before use. Written values are read back from the device's built-in vectors, and a last test
 * covers the lookup of proxy volume records.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/RenderLoops/LightingState.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"

namespace
{
using namespace RenderLoopTesting;

// Positions in the device's built-in vector array, as read by Vector. They must stay in step with
// the order of that array.
constexpr int32_t kLightmapSTIndex = 66;
constexpr int32_t kDynamicLightmapSTIndex = 67;
constexpr int32_t kProbesOcclusionIndex = 47;

// The trackers on a batcher that holds one pending draw when a test asks
// (Pend); a write that ends the batch draws it.
class LightingStateTest : public RenderLoopBatcherTest
{
protected:
    void SetUp() override
    {
        RenderLoopBatcherTest::SetUp();
        // The single node at index 0, which Pend draws. Its flags allow both batching and
        // instancing, so the batcher's own settings decide.
        AddNode(kRenderNodeDrawMayBatch | kRenderNodeDrawMayInstance);
    }
    void TearDown() override
    {
        // The batcher was built on the inherited context and queue, so it goes before the base
        // tears down.
        batcher.reset();
        RenderLoopBatcherTest::TearDown();
    }
    // A batcher that carries the given built-ins per instance (none: no
    // instancing).
    void MakeBatcher(uint32_t perInstance)
    {
        // The mask drives the layout, the shader and the batcher together, so the three agree on
        // whether instancing is in use.
        if (perInstance != 0)
        {
            UseInstancing();
            s_Layout.builtins = perInstance;
        }
        shader = BuildBatchingShader(nullptr, perInstance != 0);
        batcher = std::make_unique<RenderLoopBatcher>(context, queue, true, perInstance != 0, false);
        // A pass has to be applied before draws can be added. The assertion ends only this helper,
        // not the calling test.
        ASSERT_TRUE(batcher->ApplyPass(context, *material, shader, FirstPass(shader), 0, kRenderNodeDrawMayBatch | kRenderNodeDrawMayInstance,
                                       false, false));
    }
    void Pend()
    {
        batcher->AddDraw(0, 0);
        // Guards the tests that follow: if the draw had not stayed pending, BatchEnded would be
        // true without any write.
        ASSERT_GT(batcher->GetPendingCount(), 0u);
    }
    // A write that cannot join the batch first draws what is pending, which brings the count back
    // to 0.
    bool BatchEnded() const { return batcher->GetPendingCount() == 0; }
    // Reads what arrived at the device and not what the tracker remembers, so a write that was
    // skipped by mistake shows up.
    const Vector4f& Vector(int32_t index) const { return device.GetBuiltinShaderValues().vectors[index]; }

    static RenderNode LightmappedNode(const Vector4f& st, uint16_t staticBatchCount = 0)
    {
        RenderNode node = {};
        node.lightmapIndex = 0;
        // No dynamic lightmap. Its scale-offset is filled in all the same, so tests can see
        // whether that row gets written.
        node.dynamicLightmapIndex = 0xFFFF;
        node.lightmapScaleOffset = st;
        node.dynamicLightmapScaleOffset = Vector4f(0.5f, 0.5f, 0.5f, 0.5f);
        node.staticBatchSubMeshCount = staticBatchCount;
        return node;
    }

    Shader* shader = nullptr;
    std::unique_ptr<RenderLoopBatcher> batcher;
};

TEST_F(LightingStateTest, AStaticallyBatchedLightmappedNodeGetsIdentityScaleOffsets)
{
    MakeBatcher(0);
    LightmapSTState state;
    state.Init(*batcher, device.GetBuiltinShaderValues());
    // Init already writes the identity: scale 1, 1 and offset 0, 0.
    EXPECT_EQ(Vector(kLightmapSTIndex), Vector4f(1, 1, 0, 0));
    state.Update(LightmappedNode(Vector4f(0.25f, 0.5f, 0.125f, 0.75f)));
    EXPECT_EQ(Vector(kLightmapSTIndex), Vector4f(0.25f, 0.5f, 0.125f, 0.75f));
    // The dynamic row is written although the node's dynamic index is 0xFFFF, because the static
    // index alone makes the node count as lightmapped.
    EXPECT_EQ(Vector(kDynamicLightmapSTIndex), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    // Same node data, but now part of a static batch, so its own scale-offsets are ignored in
    // favour of the identity.
    state.Update(LightmappedNode(Vector4f(0.25f, 0.5f, 0.125f, 0.75f), 2));
    EXPECT_EQ(Vector(kLightmapSTIndex), Vector4f(1, 1, 0, 0));
    EXPECT_EQ(Vector(kDynamicLightmapSTIndex), Vector4f(1, 1, 0, 0));

    // Identity already set: a node without lightmap writes nothing.
    Pend();
    RenderNode plain = {};
    plain.lightmapIndex = 0xFFFF;
    // Differs from the 0xFFFF used elsewhere: this index must count as no lightmap too.
    plain.dynamicLightmapIndex = 0xFFFE;
    state.Update(plain);
    EXPECT_FALSE(BatchEnded());
}

TEST_F(LightingStateTest, EqualScaleOffsetsStillWriteUnlessCarriedPerInstance)
{
    struct Case
    {
        uint32_t perInstance;
        bool ends;
    };
    // Updating twice with the same node ends the batch in the first case, as the tracker does not
    // compare values. In the second case the batch carries the value per instance and stays whole.
    const Case cases[] = {{0, true}, {kInstancedBuiltinLightmapST, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.perInstance);
        MakeBatcher(c.perInstance);
        LightmapSTState state;
        state.Init(*batcher, device.GetBuiltinShaderValues());
        const RenderNode node = LightmappedNode(Vector4f(0.25f, 0.5f, 0.125f, 0.75f));
        state.Update(node);
        Pend();
        state.Update(node);
        EXPECT_EQ(BatchEnded(), c.ends);
        EXPECT_EQ(Vector(kLightmapSTIndex), Vector4f(0.25f, 0.5f, 0.125f, 0.75f));
        // Draws what is still pending before the next round replaces the batcher.
        batcher->Flush();
    }
}

TEST_F(LightingStateTest, TheLightmapMatrixScalesAndOffsetsLightmappedNodesOnly)
{
    // Scale x and y land on the diagonal and the offset in the last column, so u becomes 0.25 * u
    // + 0.125 and v becomes 0.5 * v + 0.75.
    const Matrix4x4f lit = GetLightmapMatrix(LightmappedNode(Vector4f(0.25f, 0.5f, 0.125f, 0.75f)));
    EXPECT_EQ(lit.Get(0, 0), 0.25f);
    EXPECT_EQ(lit.Get(1, 1), 0.5f);
    EXPECT_EQ(lit.Get(2, 2), 1.0f);
    EXPECT_EQ(lit.Get(0, 3), 0.125f);
    EXPECT_EQ(lit.Get(1, 3), 0.75f);
    EXPECT_EQ(lit.Get(2, 3), 0.0f);
    // A static batch count of 1 is enough to get the identity, whatever scale-offset the node
    // holds.
    const Matrix4x4f batched = GetLightmapMatrix(LightmappedNode(Vector4f(0.25f, 0.5f, 0.125f, 0.75f), 1));
    EXPECT_EQ(std::memcmp(&batched, &Matrix4x4f::identity, sizeof(Matrix4x4f)), 0);
}

TEST_F(LightingStateTest, ProbeOcclusionChangesBelowTheThresholdKeepTheBatch)
{
    MakeBatcher(0);
    ProbesOcclusionState state;
    state.Init(*batcher, device.GetBuiltinShaderValues());
    state.Set(Vector4f(1, 1, 1, 1));
    EXPECT_EQ(Vector(kProbesOcclusionIndex), Vector4f(1, 1, 1, 1));
    struct Case
    {
        Vector4f value;
        bool ends;
    };
    // A difference of about 0.000001 is taken as equal, while 0.0001 is a change. One component
    // over the threshold is enough, as the last two cases show with z and x.
    const Case cases[] = {
        {Vector4f(1, 1, 1, 1.000001f), false},
        {Vector4f(1, 1, 1, 1), false},
        {Vector4f(1, 1, 1.0001f, 1), true},
        {Vector4f(0, 1, 1, 1), true},
    };
    for (const Case& c : cases)
    {
        Pend();
        state.Set(c.value);
        EXPECT_EQ(BatchEnded(), c.ends);
        batcher->Flush();
    }
    EXPECT_EQ(Vector(kProbesOcclusionIndex), Vector4f(0, 1, 1, 1));

    // Carried per instance: stored and written, the batch kept.
    MakeBatcher(kInstancedBuiltinProbesOcclusion);
    // The tracker was bound to the batcher that MakeBatcher has just replaced, so it must be
    // initialised again before its next write.
    state.Init(*batcher, device.GetBuiltinShaderValues());
    Pend();
    state.Set(Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(BatchEnded());
    EXPECT_EQ(Vector(kProbesOcclusionIndex), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST_F(LightingStateTest, ChooseProbesOcclusionByModeAndBlock)
{
    MakeBatcher(0);
    ProbesOcclusionState state;
    state.Init(*batcher, device.GetBuiltinShaderValues());
    // The expected result with this record is (1, 1, 0.25, 1): the 2 in the last group selects the
    // z component for the 0.25, and the other components stay at 1.
    const LightProbeOcclusion records[1] = {{{3, -1, -1, -1}, {0.25f, 0, 0, 0}, {2, -1, -1, -1}}};
    RendererLightingData data;
    data.probeOcclusion = records;
    data.probeOcclusionCount = 1;
    RenderNode node = {};
    node.lightProbeTetrahedron = 0;
    node.lightProbeWeightsValid = 0;
    ShaderPropertySheet* block = ShaderPropertySheet::Create(kMemShader);
    block->SetVector(FastPropertyName("velto_ProbesOcclusion"), Vector4f(0.1f, 0.2f, 0.3f, 0.4f), 0);
    struct Case
    {
        bool wanted;
        int32_t mode;
        const ShaderPropertySheet* block;
        Vector4f expected;
    };
    // Mode 1, or occlusion not being wanted, gives ones whatever the block holds. Mode 2 takes the
    // probe record and ignores the block. Mode 5 prefers the block's value and falls back to the
    // probe record when there is no block.
    const Case cases[] = {
        {true, 1, block, Vector4f(1, 1, 1, 1)},
        {false, 2, block, Vector4f(1, 1, 1, 1)},
        {true, 2, block, Vector4f(1, 1, 0.25f, 1)},
        {true, 5, block, Vector4f(0.1f, 0.2f, 0.3f, 0.4f)},
        {true, 5, nullptr, Vector4f(1, 1, 0.25f, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " wanted " << c.wanted);
        EXPECT_EQ(ChooseProbesOcclusion(state, data, c.wanted, c.mode, node, c.block), c.expected);
        // The chosen value must also be stored in the tracker, since later changes are measured
        // against it.
        EXPECT_EQ(state.GetCurrent(), c.expected);
    }
    block->Release();
}

TEST_F(LightingStateTest, TheMainLightColourWritesOnAFadeChange)
{
    MakeBatcher(0);
    MainLightColorState state;
    state.Init(*batcher, device.GetBuiltinShaderValues());
    MainLightBlock block;
    block.hasMainLight = true;
    block.color = Vector4f(1, 0.5f, 0.25f, 1);
    block.fade = 0.5f;
    Pend();
    state.Update(block);
    EXPECT_TRUE(BatchEnded());
    // The colour is multiplied by the fade, alpha included: (1, 0.5, 0.25, 1) * 0.5.
    EXPECT_EQ(Vector(35), Vector4f(0.5f, 0.25f, 0.125f, 0.5f));
    Pend();
    // A fade change this small stays below the threshold, so the pending draw is kept.
    block.fade = 0.5000005f;
    state.Update(block);
    EXPECT_FALSE(BatchEnded());
    // Without a main light the result is black in all four components, even at full fade.
    block.hasMainLight = false;
    block.fade = 1.0f;
    state.Update(block);
    EXPECT_EQ(Vector(35), Vector4f(0, 0, 0, 0));
}

TEST_F(LightingStateTest, DeferredHarmonicsFollowTheProbeModeAndSkipTheSameCoefficients)
{
    MakeBatcher(0);
    RendererLightingData data;
    // Row i starts with i + 1, so the rows can be told apart. Vector 68 holds the first of the
    // seven and vector 74 the last.
    for (int i = 0; i < 7; ++i)
        data.ambientSH[i] = Vector4f(static_cast<float>(i + 1), 0, 0, 0);
    SHState state;
    InitSHState(state, batcher.get(), device.GetBuiltinShaderValues(), context.keywords, &data);
    RenderNode node = {};
    state.Update(data, nullptr, 1, node, nullptr);
    EXPECT_TRUE(context.keywords.IsEnabled(16));
    EXPECT_EQ(Vector(68), Vector4f(1, 0, 0, 0));
    EXPECT_FALSE(state.defaultsSet);
    const int32_t written = batcher->GetPropertySheet().GetPropertyCount();
    // Emptying the sheet makes the next count show only what the second, identical update writes,
    // which must be nothing.
    batcher->GetPropertySheet().Clear(true);
    state.Update(data, nullptr, 1, node, nullptr);
    EXPECT_EQ(batcher->GetPropertySheet().GetPropertyCount(), 0);
    EXPECT_EQ(written, 7);

    // A proxy-volume node whose volume does not fall back: the defaults with
    // the keyword on.
    dynamic_array<LightProbeProxyVolumeRecord> volumes(kMemTempAlloc);
    LightProbeProxyVolumeRecord volume;
    volume.useProbesInstead = 0;
    volumes.push_back(volume);
    node.rendererFlags = 2u << kLightProbeUsageShift;
    node.lightProbeProxyVolumeIndex = 0;
    state.Update(data, &volumes, 1, node, nullptr);
    EXPECT_TRUE(context.keywords.IsEnabled(16));
    EXPECT_EQ(Vector(68), Vector4f(0, 0, 0, 0));
    // The default rows are zero except for a w of 1 in the last one.
    EXPECT_EQ(Vector(74), Vector4f(0, 0, 0, 1));
    EXPECT_TRUE(state.defaultsSet);

    node.rendererFlags = 0;
    // Goes back to real coefficients first. Otherwise the defaults from the volume case would
    // still be set, and the switch to mode 0 would not have to write them.
    state.Update(data, nullptr, 1, node, nullptr);
    state.Update(data, nullptr, 0, node, nullptr);
    // Mode 0 turns the keyword off and restores the defaults, unlike the volume case above, which
    // has the defaults with the keyword on.
    EXPECT_FALSE(context.keywords.IsEnabled(16));
    EXPECT_EQ(Vector(74), Vector4f(0, 0, 0, 1));
    EXPECT_TRUE(state.defaultsSet);
}

TEST(ProxyVolumeRecords, IndexMinusOneAndIndicesOutsideTheListGiveTheDefaultRecord)
{
    Seam<DefaultProxyVolumeServices>::ScopedOverride defaultProxyVolumeServicesSeam;
    // Stands in for the default volume texture, so a default record can be recognised by the value
    // 55.
    defaultProxyVolumeServicesSeam->defaultVolumeTexture = [] { return 55; };
    dynamic_array<LightProbeProxyVolumeRecord> volumes(kMemTempAlloc);
    LightProbeProxyVolumeRecord own;
    own.texture = 9;
    volumes.push_back(own);
    // Reused for each lookup, so it still holds the list's own record when the defaults are
    // requested and those must overwrite it.
    LightProbeProxyVolumeRecord out;
    GetProxyVolumeRecord(&volumes, 0, out);
    EXPECT_EQ(out.texture, 9);
    // Covers both sides of a one-entry list: -1 below it, and 1 as the first index past its end.
    for (int32_t index : {-1, 1})
    {
        GetProxyVolumeRecord(&volumes, index, out);
        EXPECT_EQ(out.texture, 55);
        EXPECT_EQ(out.secondTexture, 55);
        EXPECT_EQ(out.parameter, 1.0f);
        // The default volume has no bounds, so its extents are infinite.
        EXPECT_TRUE(std::isinf(out.extents.x));
        EXPECT_EQ(out.flag, 1);
        EXPECT_EQ(out.useProbesInstead, 1);
    }
    dynamic_array<LightProbeProxyVolumeRecord> copy(kMemTempAlloc);
    CopyProxyVolumeRecords(copy, volumes);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0].texture, 9);
}
} // namespace
