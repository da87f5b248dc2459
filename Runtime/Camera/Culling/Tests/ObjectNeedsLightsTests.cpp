/*
 * Checks which render nodes need a per-object light list on the forward, deferred lighting and
 * deferred shading paths. The fixture switches on both deferred loops, builds one shader with
 * deferred passes and one without, and keeps a material for each. The first test puts hand-made
 * nodes straight to ObjectNeedsLights, changing one property at a time. The second sends two nodes
 * through the scheduled assignment and reads the resulting list lengths. Nodes only point at their
 * material arrays, so those arrays have to outlive the nodes.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Culling/ObjectLightAssignment.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

namespace
{
constexpr int32_t kNeedsLightsForward = 1;
constexpr int32_t kNeedsLightsDeferredLighting = 2;
constexpr int32_t kNeedsLightsDeferredShading = 3;

// Which nodes get a light list under a deferred path, with real shaders:
// one that draws in both deferred paths and one that draws forward only.
class ObjectNeedsLightsTest : public RuntimeShaderTest
{
protected:
    void SetUp() override
    {
        RuntimeShaderTest::SetUp();
        GetGraphicsCaps().hasDeferredRenderLoop = true;
        GetGraphicsCaps().hasPrePassRenderLoop = true;
        // Level 5 lies outside the 1-4 range that the first test treats as OpenGL ES, so at first
        // a lightmap alone does not make a node need lights.
        GetGraphicsCaps().gles.contextLevel = 5;
        Shader* deferred = BuildShader(MakeParsedShader("Deferred", {MakeSubShader({MakePass("Base", "FORWARDBASE"), MakePass("Def", "DEFERRED"),
                                                                                 MakePass("PreBase", "PREPASSBASE"),
                                                                                 MakePass("PreFinal", "PREPASSFINAL")})}));
        // With a forward base pass and nothing else, this shader cannot be drawn by either
        // deferred path.
        Shader* forward = BuildShader(MakeParsedShader("Forward", {MakeSubShader({MakePass("Base", "FORWARDBASE")})}));
        m_Deferred = MakeMaterial(deferred);
        m_Forward = MakeMaterial(forward);
    }
    void TearDown() override
    {
        // Gives back the reference each material got from Create. This comes before the base
        // teardown, the reverse of the order in SetUp.
        for (SharedMaterialData* data : m_Materials)
            data->Release();
        RuntimeShaderTest::TearDown();
    }

    // Notes the new data in m_Materials, which owns the creation reference until TearDown, so a
    // test must not release the result itself.
    SharedMaterialData* MakeMaterial(Shader* shader)
    {
        SharedMaterialData* data = SharedMaterialData::Create(kMemMaterial);
        data->shader = shader;
        m_Materials.push_back(data);
        return data;
    }

    // A node with the materials (its own references to their data).
    RenderNode MakeNode(std::vector<RenderNodeMaterial>& storage)
    {
        RenderNode node{};
        node.worldMatrix = Matrix4x4f::identity;
        node.worldBounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        node.localBounds = node.worldBounds;
        // 0xFFFF marks a node without a lightmap; the lightmapped cases replace it with 3.
        node.lightmapIndex = 0xFFFF;
        // Only the address and the count are kept, so the vector must not grow or go away while
        // the node is in use. No reference is added here; a test whose queue will release one adds
        // it first.
        node.materials = storage.data();
        node.materialCount = static_cast<int32_t>(storage.size());
        return node;
    }

    SharedMaterialData* m_Deferred = nullptr;
    SharedMaterialData* m_Forward = nullptr;
    std::vector<SharedMaterialData*> m_Materials;
};

TEST_F(ObjectNeedsLightsTest, DeferredPathsListOnlyWhatTheyCannotLight)
{
    dynamic_array<VisibleLight> lights(kMemTempAlloc);
    lights.push_back(VisibleLight());
    lights[0].lightType = kLightDirectional;
    VisibleLightsBlock block;
    block.directionalCount = 1;

    // The second value is the render queue. With this shader -1 counts as opaque, 2500 is the last
    // opaque queue tried here, and 3000 is transparent.
    std::vector<RenderNodeMaterial> opaque = {{m_Deferred, -1}};
    std::vector<RenderNodeMaterial> transparent = {{m_Deferred, 3000}};
    // The first material could be drawn deferred, but a single forward-only material is enough for
    // the whole node to need a list, even in the opaque queue 2000.
    std::vector<RenderNodeMaterial> mixed = {{m_Deferred, -1}, {m_Forward, 2000}};
    std::vector<RenderNodeMaterial> queueAtTheLimit = {{m_Deferred, 2500}};
    const RenderNode opaqueNode = MakeNode(opaque);
    RenderNode probeLit = MakeNode(opaque);
    // Bit 15 of the flags turns on light-probe usage. Nothing else differs from the opaque node,
    // so the changed answer comes from this bit.
    probeLit.rendererFlags = 1u << 15;
    RenderNode lightmapped = MakeNode(opaque);
    lightmapped.lightmapIndex = 3;

    struct Case
    {
        const char* what;
        int32_t path;
        // A copy of the node, whose material pointer still leads to the vectors declared above;
        // they live until the test ends.
        RenderNode node;
        bool needs;
    };
    const Case cases[] = {
        {"forward path, opaque", kNeedsLightsForward, opaqueNode, true},
        {"forward path, lightmapped", kNeedsLightsForward, lightmapped, true},
        {"opaque with a deferred pass", kNeedsLightsDeferredShading, opaqueNode, false},
        {"queue 2500 is still opaque", kNeedsLightsDeferredShading, MakeNode(queueAtTheLimit), false},
        {"transparent queue", kNeedsLightsDeferredShading, MakeNode(transparent), true},
        {"one material without the deferred pass", kNeedsLightsDeferredShading, MakeNode(mixed), true},
        {"light-probe usage", kNeedsLightsDeferredShading, probeLit, true},
        {"lightmapped on a desktop GL level", kNeedsLightsDeferredShading, lightmapped, false},
        {"deferred lighting, opaque", kNeedsLightsDeferredLighting, opaqueNode, false},
        {"deferred lighting, transparent", kNeedsLightsDeferredLighting, MakeNode(transparent), true},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's text
    // tells which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(ObjectNeedsLights(c.path, c.node, lights.data(), block), c.needs) << c.what;

    // A lightmapped node on an OpenGL ES level (1-4) or a device without GL
    // levels.
    for (int32_t level : {0, 1, 4})
    {
        // At these levels the lightmap alone makes the node need a list. The plain opaque node is
        // asked as well, to show that the level by itself changes nothing.
        GetGraphicsCaps().gles.contextLevel = level;
        EXPECT_TRUE(ObjectNeedsLights(kNeedsLightsDeferredShading, lightmapped, lights.data(), block)) << level;
        EXPECT_FALSE(ObjectNeedsLights(kNeedsLightsDeferredShading, opaqueNode, lights.data(), block)) << level;
    }
    // Back to 5 before the main-light checks. At level 4, left by the loop, the lightmapped node
    // would need lights anyway and the last expectation below could not hold.
    GetGraphicsCaps().gles.contextLevel = 5;

    // A main light with shadow-mask shadows: lightmapped nodes need it.
    block.hasMainLight = 1;
    lights[0].shadowBakeKind = kLightShadowsMixedShadowmask;
    EXPECT_TRUE(ObjectNeedsLights(kNeedsLightsDeferredShading, lightmapped, lights.data(), block));
    EXPECT_FALSE(ObjectNeedsLights(kNeedsLightsDeferredShading, opaqueNode, lights.data(), block));
    // The light keeps its shadow-mask kind and only the flag is cleared, so the kind counts only
    // while the block says there is a main light.
    block.hasMainLight = 0;
    EXPECT_FALSE(ObjectNeedsLights(kNeedsLightsDeferredShading, lightmapped, lights.data(), block));
}

// Runs the same rule through the job: a node that needs no lights still has its place in the
// output, with an empty range.
TEST_F(ObjectNeedsLightsTest, UnderDeferredShadingAnOpaqueNodeGetsAnEmptyList)
{
    CreateJobQueues(2);
    dynamic_array<VisibleLight> lights(kMemTempJobAlloc);
    lights.push_back(VisibleLight());
    lights[0].lightType = kLightDirectional;
    // All layer bits are set, so the culling mask cannot be what keeps the light out of the first
    // node's list.
    lights[0].cullingMask = 0xFFFFFFFFu;
    lights[0].importance = 1.0f;
    VisibleLightsBlock block;
    block.directionalCount = 1;

    std::vector<RenderNodeMaterial> opaque = {{m_Deferred, -1}};
    std::vector<RenderNodeMaterial> transparent = {{m_Deferred, 3000}};
    {
        // The queue releases one reference per node's material.
        RenderNodeQueue queue(kMemRenderer);
        // Both nodes share one material, so it gets one extra reference for each. Without them
        // Clear would use up the reference that TearDown releases later.
        m_Deferred->AddRef();
        queue.GetNodes().push_back(MakeNode(opaque));
        m_Deferred->AddRef();
        queue.GetNodes().push_back(MakeNode(transparent));
        PerObjectLightData output;
        JobFence fence;
        ScheduleObjectLightAssignment(kNeedsLightsDeferredShading, queue, lights, block, output, fence);
        // The jobs write into output, so it may be read only after this wait.
        SyncFence(fence);
        // Two nodes give three offsets, because each range ends where the next begins. The opaque
        // node has 0 entries and the transparent one has 1, so the offsets run 0, 0, 1.
        ASSERT_EQ(output.offsets.size(), 3u);
        EXPECT_EQ(output.GetNodeEnd(0) - output.GetNodeBegin(0), 0u);
        EXPECT_EQ(output.GetNodeEnd(1) - output.GetNodeBegin(1), 1u);
        queue.Clear(false);
    }
    ShutdownJobQueues();
    DestroyJobQueues();
}
} // namespace
