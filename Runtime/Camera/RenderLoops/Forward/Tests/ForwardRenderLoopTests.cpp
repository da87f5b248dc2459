/*
 * Checks which passes the forward loop emits, in what order it draws them, how it splits the work
 * into chunks and which lights count as shadowed. Most tests add nodes, call RunForward and
 * compare the recorded passes or draws; the replacement shader test stops at the object lists and
 * draws nothing. Tests that loop over cases release the context and clear the nodes after each
 * one, since both belong to the fixture.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/Forward/Tests/ForwardLoopTestSupport.h"

using namespace ForwardLoopTesting;

namespace
{
// The light mode sits in bits 8 to 15. The shift binds tighter than the mask, so flags holding 5u
// << 8 | 1u give 5.
uint32_t LightMode(const RenderPassData& pass)
{
    return pass.flags >> 8 & 0xFFu;
}

TEST_F(ForwardLoopTest, BaseAndAdditivePassesGiveTwoEntriesOnlyWithAnExtraPixelLight)
{
    ASSERT_GT(quality->GetCurrent().pixelLightCount, 0);
    SharedMaterialData* material = MakeMaterial(MakeShader("Lit", {"FORWARDBASE", "FORWARDADD"}));
    // Layer 1 receives the point light and layer 0 does not, so the first object gives a base and
    // an additive entry and the second only a base entry: three in all.
    AddNode(material, 2000, 5.0f, 1);
    AddNode(material, 2000, 6.0f, 0);
    RunForward(true);
    ASSERT_EQ(3u, s_Passes.size());
    const RenderPassData* base = nullptr;
    const RenderPassData* add = nullptr;
    const RenderPassData* alone = nullptr;
    for (const RenderPassData& pass : s_Passes)
    {
        if (pass.objectIndex == 1)
            alone = &pass;
        else if (LightMode(pass) == 4)
            base = &pass;
        else
            add = &pass;
    }
    ASSERT_TRUE(base != nullptr && add != nullptr && alone != nullptr);
    // The low bits match the pass's place in the shader, 0 for base and 1 for additive. The multi
    // flag appears only on the object with two entries, and the first flag only on its base entry.
    EXPECT_EQ(kRenderPassFirst | kRenderPassMulti | 4u << 8 | 0u, base->flags);
    EXPECT_EQ(kRenderPassMulti | 5u << 8 | 1u, add->flags);
    EXPECT_EQ(kRenderPassFirst | 4u << 8, alone->flags);
}

TEST_F(ForwardLoopTest, VertexLitLightmappedObjectsRunVertexLMAndAlwaysNeverVertex)
{
    results->parameters.renderingPath = kRenderingPathVertexLit;
    SharedMaterialData* material = MakeMaterial(MakeShader("VertexLit", {"VERTEX", "VERTEXLM", "ALWAYS"}));
    AddNode(material, 2000).lightmapIndex = 0;
    AddNode(material, 2000);
    RunForward(true);
    std::vector<std::pair<uint32_t, uint32_t>> emitted;
    for (const RenderPassData& pass : s_Passes)
        emitted.emplace_back(pass.objectIndex, LightMode(pass));
    // Sorted by object and then mode, so the check does not depend on the order of emission.
    std::sort(emitted.begin(), emitted.end());
    // Mode 0 is ALWAYS, 1 is VERTEX and 2 is VERTEXLM. Object 0 has a lightmap and gets 0 and 2;
    // object 1 has none and gets 0 and 1.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 0}, {0, 2}, {1, 0}, {1, 1}};
    EXPECT_EQ(expected, emitted);
}

TEST_F(ForwardLoopTest, DisabledShaderPassesAreNeverEmitted)
{
    SharedMaterialData* material = MakeMaterial(MakeShader("Base", {"FORWARDBASE"}));
    material->disabledPassTags.push_back(kPassTypeTagIDs[kLightModeForwardBase]);
    AddNode(material, 2000);
    RunForward(true);
    EXPECT_TRUE(s_Passes.empty());
    EXPECT_TRUE(s_Draws.empty());
    // A list that yields no passes still counts as one chunk.
    EXPECT_EQ(1, GetLastForwardLoopStats().chunkCount);
}

// Chunk counts: one entry, a grab pass, and several chunks from a device
// offering more jobs, each covering the list exactly once.
TEST_F(ForwardLoopTest, JobSplit)
{
    struct Case
    {
        int objects;
        bool grab;
        bool projector;
        int chunks;
        int preparation;
    };
    // The device offers three jobs in every case. One object or a grab pass keeps the loop at a
    // single chunk, ten plain objects fill three, and adding a projector to those brings one
    // preparation job.
    const Case cases[] = {{1, false, true, 1, 0}, {10, true, true, 1, 0}, {10, false, false, 3, 0}, {10, false, true, 3, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.objects * 10 + c.grab);
        m_Device.SetAnswer(kGfxOpGetRenderJobCount, 3);
        m_Device.SetAnswer(kGfxOpGetRenderJobBatchSize, 1);
        SharedMaterialData* material =
            MakeMaterial(c.grab ? MakeShader("Grab", {"GRAB", "FORWARDBASE"}) : MakeShader("Base", {"FORWARDBASE"}));
        for (int i = 0; i < c.objects; ++i)
            AddNode(material, 2000, 5.0f + static_cast<float>(i));
        if (c.projector)
            AddProjector(4000);
        // The draw callbacks only append, so draws of the previous case must go first.
        s_Draws.clear();
        RunForward(true);
        EXPECT_EQ(c.chunks, GetLastForwardLoopStats().chunkCount);
        EXPECT_EQ(c.preparation, GetLastForwardLoopStats().chunkPreparationJobs);
        std::vector<uint32_t> draws = s_Draws;
        // Draws may be recorded in any order across chunks. Once sorted, they must equal 0 to n-1,
        // which catches both a missing and a repeated object.
        std::sort(draws.begin(), draws.end());
        std::vector<uint32_t> expected;
        for (int i = 0; i < c.objects; ++i)
            expected.push_back(static_cast<uint32_t>(i));
        EXPECT_EQ(expected, draws);
        ReleaseRenderLoopContext(loop);
        scene->nodeQueue.GetNodes().clear();
        // Clearing the nodes does not reset this count, while preparedCount is set afresh by the
        // next AddNode.
        scene->nodeQueue.extraCount = 0;
    }
}

// A shadowed point light is a shadowed light of the loop only while its
// nearest reach lies within the shadow distance (20 here).
TEST_F(ForwardLoopTest, PointLightsBeyondTheShadowDistanceAreNotShadowed)
{
    quality->GetLevels()[0].shadows = 1;
    quality->GetLevels()[0].shadowDistance = 20.0f;
    s_Directional.castsVisibleShadows = 1;
    s_Point.castsVisibleShadows = 1;
    // The nearest reach is z minus the range: 24 - 5 = 19 lies within 20 and is shadowed, 26 - 5 =
    // 21 is not.
    struct Case
    {
        float z;
        size_t shadowed;
    };
    // The camera at the origin looks along +z; range 5.
    const Case cases[] = {{24.0f, 1}, {26.0f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.z);
        s_Point.position = Vector3f(0.0f, 0.0f, c.z);
        SharedMaterialData* material = MakeMaterial(MakeShader("Base", {"FORWARDBASE"}));
        AddNode(material, 2000, 5.0f, 0).rendererFlags = 1u << 8;
        // Layer 2 makes the point light this object's main light, while the object above keeps the
        // directional one. The directional light also casts shadows but is not expected in the
        // recorded list.
        AddNode(material, 2000, 6.0f, 2).rendererFlags = 1u << 8;
        RunForward(true);
        ASSERT_EQ(c.shadowed, s_OtherShadows.size());
        if (c.shadowed != 0)
        {
            EXPECT_EQ(&s_Point, s_OtherShadows[0]);
        }
        ReleaseRenderLoopContext(loop);
        scene->nodeQueue.GetNodes().clear();
    }
}

TEST_F(ForwardLoopTest, OpaqueEntriesSortByQueueThenFirstPassThenDistance)
{
    SharedMaterialData* material = MakeMaterial(MakeShader("Base", {"FORWARDBASE"}));
    // The object in the later queue is added first and is as near as any, so neither insertion
    // order nor distance alone could give the expected result.
    AddNode(material, 2450, 5.0f);
    AddNode(material, 2000, 50.0f);
    AddNode(material, 2000, 5.0f);
    RunForward(true);
    ASSERT_EQ(3u, s_Passes.size());
    // Same queue: nearer first (the coarse key splits 5 from 50 already).
    EXPECT_EQ(2u, s_Passes[0].objectIndex);
    EXPECT_EQ(1u, s_Passes[1].objectIndex);
    EXPECT_EQ(0u, s_Passes[2].objectIndex);
}

TEST_F(ForwardLoopTest, TransparentEntriesDrawFarthestFirst)
{
    SharedMaterialData* material = MakeMaterial(MakeShader("Alpha", {"FORWARDBASE"}));
    AddNode(material, 3000, 5.0f);
    AddNode(material, 3000, 50.0f);
    AddNode(material, 3000, 20.0f);
    RunForward(false);
    // Indices follow insertion: 1 is at 50, 2 at 20 and 0 at 5. The draws are compared unsorted
    // because their order is what is tested.
    const std::vector<uint32_t> expected = {1, 2, 0};
    EXPECT_EQ(expected, s_Draws);
}
} // namespace

namespace
{
// With a replacement shader a slot without a matching subshader is skipped;
// the others carry the replacement, its subshader and its queue.
TEST_F(ForwardLoopTest, ReplacementShaderEntries)
{
    std::vector<SerializedSubShader> replacementSubShaders;
    for (const char* type : {"Opaque", "Transparent"})
    {
        SerializedSubShader sub = MakeSubShader({MakePass("P", "FORWARDBASE")});
        sub.m_Tags.tags[GetShaderTagID("RenderType")] = GetShaderTagID(type);
        // Only the second subshader names a queue. The material slots pass -1, so the 3000
        // expected below comes from this tag.
        if (std::string(type) == "Transparent")
            sub.m_Tags.tags[GetShaderTagID("Queue")] = GetShaderTagID("Transparent");
        replacementSubShaders.push_back(sub);
    }
    Shader* replacement = BuildShader(MakeParsedShader("Replacement", replacementSubShaders));
    auto tagged = [this](const char* name, const char* type)
    {
        SerializedSubShader sub = MakeSubShader({MakePass("P", "FORWARDBASE")});
        sub.m_Tags.tags[GetShaderTagID("RenderType")] = GetShaderTagID(type);
        return BuildShader(MakeParsedShader(name, {sub}));
    };
    SharedMaterialData* transparent = MakeMaterial(tagged("A", "Transparent"));
    SharedMaterialData* cutout = MakeMaterial(tagged("B", "Cutout"));
    RenderNode& node = AddNode(cutout, -1);
    // Replaces the single slot made by AddNode with two. The node only points at this local
    // vector, so it must outlive the list building; the first array still belongs to the fixture.
    std::vector<RenderNodeMaterial> slots = {{cutout, -1}, {transparent, -1}};
    node.materials = slots.data();
    node.materialCount = 2;
    RenderLoopContext& context = MakeContext();
    BuildRenderObjectLists(context, replacement, GetShaderTagID("RenderType"));
    // Cutout in slot 0 matches neither replacement subshader and is dropped. Transparent in slot 1
    // matches subshader 1 and lands in the transparent list.
    EXPECT_TRUE(context.opaqueObjects.empty());
    ASSERT_EQ(1u, context.transparentObjects.size());
    const RenderObjectData& object = context.transparentObjects[0];
    EXPECT_EQ(replacement, object.shader);
    EXPECT_EQ(1, object.subShaderIndex);
    EXPECT_EQ(3000, object.queue);
    // The slot index is stored above the lowest bit, which is clear here: slot 1 gives 2.
    EXPECT_EQ(1u << 1, object.slotAndFlag);
}
} // namespace
