/*
 * These tests check how a particle renderer fills render nodes and what the nodes' callbacks then
 * send to the graphics device. A recording device stands in for the real one, while the fixture
 * hand-writes the renderer's frame block that normal preparation would produce. A typical test
 * sets up the block, fills a node in a small queue, runs the node's callback for one subset and
 * compares the recorded buffers, ranges, stencil states or properties. Block contents must be in
 * place before the node is filled, and the recordings pile up across draws until a test clears
 * them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/RenderLoops/RenderNodeBatch.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/MeshHooks.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRendererNodes.h"
#include "Runtime/ParticleSystem/Renderer/Tests/ParticleRendererTestSupport.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// A device that keeps each draw's buffers, strides and ranges, and the
// stencil states asked for and set.
class ParticleDrawDevice : public NullGfxDevice
{
public:
    // One recorded DrawBuffers call. The buffer pointers are borrowed and serve for identity
    // checks, while the ranges are copied because the caller's array need not outlive the call.
    struct Draw
    {
        GfxBuffer* vertexBuffer;
        GfxBuffer* indexBuffer;
        uint32_t indexStride;
        uint32_t vertexStride;
        std::vector<DrawBuffersRange> ranges;
    };
    void DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexStride, const VertexStreamSource* streams, int, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration*) override
    {
        // Only the first vertex stream is recorded, so a caller must pass at least one.
        draws.push_back(Draw{streams[0].buffer, indexBuffer, indexStride, streams[0].stride,
                             std::vector<DrawBuffersRange>(ranges, ranges + rangeCount)});
        // Pairs the draw with the value in force at that moment, so entry i here belongs to the
        // i-th draw since the start of the test. Clearing `draws` alone breaks that pairing.
        baseInstanceIDs.push_back(baseInstanceID);
    }
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override
    {
        created.push_back(state);
        // The compare function picks the slot, and the mask keeps it within the 16 entries. States
        // that differ only in other fields share an address, so a test can recognise the compare
        // function by pointer but must read `created` for the rest.
        return &m_States[state.stencilFuncFront & 15];
    }
    void SetStencilState(const DeviceStencilState* state, int reference) override
    {
        setStates.push_back(state);
        references.push_back(reference);
    }
    // Looks up two properties by name in the sheet. A null sheet or a missing property gives -1
    // and leaves the recordings as they were, so `baseInstanceID` carries over from an earlier
    // sheet.
    void SetShaderProperties(const ShaderPropertySheet* properties) override
    {
        static const FastPropertyName mainTexture("_MainTex");
        const int32_t offset = properties != nullptr ? properties->FindTextureProperty(mainTexture) : -1;
        if (offset >= 0)
            mainTextures.push_back(properties->GetTextureRecordAtOffset(offset).textureID);
        static const FastPropertyName baseInstance("velto_BaseInstanceID");
        const int32_t at = properties != nullptr ? properties->FindFloatPropertyIndex(baseInstance) : -1;
        if (at >= 0)
            baseInstanceID = *properties->GetValueAtOffset<float>(properties->GetDataOffset(at));
    }
    // Gives the address that CreateStencilState returns for this compare function. It does not
    // mask its argument, so `func` must be 0 to 15.
    const DeviceStencilState* StateFor(int func) const { return &m_States[func]; }

    std::vector<int32_t> mainTextures;
    // The last "velto_BaseInstanceID" set, and its value at each draw.
    float baseInstanceID = -1.0f;
    std::vector<float> baseInstanceIDs;

    std::vector<Draw> draws;
    std::vector<GfxStencilState> created;
    std::vector<const DeviceStencilState*> setStates;
    std::vector<int> references;

private:
    DeviceStencilState m_States[16] = {};
};

// Holds one game object with a particle renderer, a queue with room for two nodes, and the
// recording device installed as the current one.
class ParticleRendererNodesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureParticleRendererClassesForTests();
        SetGfxDevice(&m_Device);
        GameObject& gameObject = MakeTestGameObject("Drawn");
        m_GameObject = &gameObject;
        m_Renderer = &AddTestComponent<ParticleSystemRenderer>(gameObject);
        m_Renderer->SetMaterialCount(0);
        m_Renderer->UpdateVertexStreamLayout(false);
        // Two nodes let a test fill a second one after changing the block. The resize leaves their
        // memory uninitialised, so they are zeroed next; node indices in the tests must stay below
        // 2.
        m_Queue.GetNodes().resize_uninitialized(2);
        std::memset(static_cast<void*>(m_Queue.GetNodes().data()), 0, 2 * sizeof(RenderNode));
    }
    void TearDown() override
    {
        // The queue is emptied while the renderer and the device still exist, and the device is
        // uninstalled last.
        m_Queue.Clear(false);
        // Null when a test has already destroyed the object itself, which prevents a second
        // destruction here.
        if (m_GameObject != nullptr)
            DestroyObjectImmediate(m_GameObject);
        SetGfxDevice(nullptr);
    }

    // The renderer's own instance buffer for `particles` instances, as the
    // instancing set-up makes it (a system beside the renderer).
    ComputeBuffer* GiveInstanceBuffer(uint32_t particles)
    {
        ParticleSystem* system = m_GameObject->QueryComponent<ParticleSystem>();
        if (system == nullptr)
            system = static_cast<ParticleSystem*>(AddComponentInternal(*m_GameObject, TypeOf<ParticleSystem>(), nullptr));
        EXPECT_NE(system, nullptr);
        ParticleSystemParticles storage(kMemTempAlloc);
        // Rounds the capacity up to a multiple of 32: 15 particles give (15 + 31) & ~31 = 32, and
        // 33 would give 64.
        storage.Reserve((particles + 31) & ~31u);
        storage.Resize(particles);
        // These blocks are local and zeroed. What the preparation writes into them is dropped, and
        // only the renderer's instance buffer is wanted, so tests fill in the mesh fields of the
        // frame block themselves.
        ParticleMeshBlock meshes{};
        ParticleSystemRenderData header{};
        ParticleRendererSettings settings{};
        m_Renderer->PrepareMeshInstancing(meshes, *system, storage, header, settings);
        return m_Renderer->GetInstanceBuffer();
    }

    // The renderer's frame block as the preparation would leave it.
    ParticleSystemGeometryBlock& Block(uint32_t particles)
    {
        ParticleSystemGeometryBlock& block = m_Renderer->GetGeometryBlock();
        // Wipes the renderer's live block, mesh and trail fields included, so call this before
        // setting any of those. The returned reference is to that same block, and later writes
        // through it reach the renderer.
        block = ParticleSystemGeometryBlock{};
        block.particleCount = particles;
        block.vertexStride = 36;
        block.vertexOffset = 0;
        // A non-zero offset, so that a draw which ignored it would show up in the first index
        // byte.
        block.indexOffset = 64;
        block.geometryFence = 0xFFFFFFFFu;
        block.trailFence = 0xFFFFFFFFu;
        block.vertexBuffer.buffer = &m_Vertices;
        block.vertexBuffer.valid = 1;
        block.indexBuffer.buffer = &m_Indices;
        block.indexBuffer.valid = 1;
        block.trailBuffer.buffer = &m_Trails;
        block.trailBuffer.valid = 1;
        return block;
    }
    // Fills the queue's node at `index` from the current block and returns a reference into the
    // queue. It expects a node to be made, so a test for a skipped node must call FillRenderNode
    // directly.
    const RenderNode& FillNode(uint32_t index = 0)
    {
        const RenderNodeFillContext context{0.0f, index, &m_Allocator};
        EXPECT_EQ(m_Renderer->FillRenderNode(m_Queue, context), index);
        return m_Queue.GetNode(index);
    }
    void DrawSubset(const RenderNode& node, uint32_t subset)
    {
        // The node's index is found by pointer subtraction, so `node` must be an element of
        // `m_Queue` and not a copy. Subset 0 draws the particles and subset 1 the trails.
        const RenderNodeBatchDraw draw{static_cast<uint32_t>(&node - &m_Queue.GetNode(0)), subset};
        RenderNodeBatch batch;
        batch.draws = &draw;
        batch.drawCount = 1;
        node.multiDrawCallback(m_Queue, batch, 0xFFFFFFFFu);
    }

    ScopedGfxDeviceEnvironment m_Environment;
    ParticleDrawDevice m_Device;
    RenderNodeQueue m_Queue{kMemRenderer};
    // Built from the queue's page allocator, so it must be declared after `m_Queue`.
    PagedBuffer m_Allocator{m_Queue.GetPageAllocator()};
    // Empty buffers whose addresses alone matter: the tests compare pointers and read no contents.
    GfxBuffer m_Vertices{GfxBufferDesc{}};
    GfxBuffer m_Indices{GfxBufferDesc{}};
    GfxBuffer m_Trails{GfxBufferDesc{}};
    GameObject* m_GameObject = nullptr;
    ParticleSystemRenderer* m_Renderer = nullptr;
};
} // namespace

TEST_F(ParticleRendererNodesTest, FortyThousandQuadsDrawInThreeRangesOfTheSharedIndexList)
{
    Block(40000);
    const RenderNode& node = FillNode();
    EXPECT_EQ(node.drawFlags, 1u);
    EXPECT_EQ(node.batchKey, ComputeParticleBatchingKey(m_Renderer->GetStreamLayoutHash(), 0, 0));
    DrawSubset(node, 0);
    ASSERT_EQ(m_Device.draws.size(), 1u);
    const ParticleDrawDevice::Draw& draw = m_Device.draws[0];
    EXPECT_EQ(draw.vertexBuffer, &m_Vertices);
    EXPECT_EQ(draw.indexBuffer, &m_Indices);
    EXPECT_EQ(draw.indexStride, 2u);
    EXPECT_EQ(draw.vertexStride, 36u);
    ASSERT_EQ(draw.ranges.size(), 3u);
    // 16-bit indices reach 65536 vertices, which is 16384 quads of 4 vertices and 6 indices, or
    // 98304 indices. Two full ranges cover 32768 quads; the remaining 7232 need 43392 indices. The
    // base vertex moves on by 65536 per range.
    const int32_t indexCounts[3] = {98304, 98304, 43392};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(draw.ranges[i].indexCount, indexCounts[i]);
        EXPECT_EQ(draw.ranges[i].firstIndexByte, 64) << "every range reads the one list";
        EXPECT_EQ(draw.ranges[i].baseVertex, 65536 * i);
        EXPECT_EQ(draw.ranges[i].instanceCount, 1u);
    }
    EXPECT_TRUE(m_Device.setStates.empty()) << "no mask interaction sets no stencil";
}

TEST_F(ParticleRendererNodesTest, ModeNoneDrawsNothingAndTrailsDrawStripsAtTheirStride)
{
    ParticleSystemGeometryBlock& block = Block(10);
    m_Renderer->SetRenderMode(kParticleRenderNone);
    block.trailVertexCount = 26;
    block.trailVertexOffset = 100;
    block.trailLightingData = 0;
    // A node is still made in mode None, because the trails have to be drawn from it.
    const RenderNode& node = FillNode();
    DrawSubset(node, 0);
    EXPECT_TRUE(m_Device.draws.empty()) << "render mode None";

    DrawSubset(node, 1);
    ASSERT_EQ(m_Device.draws.size(), 1u);
    EXPECT_EQ(m_Device.draws[0].vertexBuffer, &m_Trails);
    EXPECT_EQ(m_Device.draws[0].indexBuffer, nullptr);
    EXPECT_EQ(m_Device.draws[0].vertexStride, 24u);
    ASSERT_EQ(m_Device.draws[0].ranges.size(), 1u);
    EXPECT_EQ(m_Device.draws[0].ranges[0].topology, 1);
    // The byte offset is rounded up to a whole vertex: 5 * 24 = 120 is the first multiple not
    // below 100, whereas rounding down would start at byte 96, ahead of the offset.
    EXPECT_EQ(m_Device.draws[0].ranges[0].firstVertex, 5) << "ceil(100 / 24)";
    EXPECT_EQ(m_Device.draws[0].ranges[0].vertexCount, 26);

    // With lighting data the strips are 52 bytes apart.
    m_Renderer->GetGeometryBlock().trailLightingData = 1;
    DrawSubset(FillNode(1), 1);
    ASSERT_EQ(m_Device.draws.size(), 2u);
    EXPECT_EQ(m_Device.draws[1].vertexStride, 52u);
    // The same offset at the wider stride: 2 * 52 = 104 is the first multiple not below 100.
    EXPECT_EQ(m_Device.draws[1].ranges[0].firstVertex, 2);
}

TEST_F(ParticleRendererNodesTest, OutsideMaskNodesDrawWithTheGreaterThanStencilStateAndReferenceOne)
{
    Block(4);
    m_Renderer->SetMaskInteraction(kMaskInteractionOutsideMask);
    const RenderNode& node = FillNode();
    RenderNodeDrawCallback single = nullptr;
    RenderNodeMultiDrawCallback batch = nullptr;
    GetParticleDrawCallbacks(kParticleRenderBillboard, 2, single, batch);
    EXPECT_EQ(node.drawCallback, single);
    EXPECT_EQ(node.multiDrawCallback, batch);
    // Overwrites both callbacks with the unmasked pair, so the comparisons with the masked pair
    // have to come first.
    GetParticleDrawCallbacks(kParticleRenderBillboard, 0, single, batch);
    EXPECT_NE(node.drawCallback, single);
    node.drawCallback(m_Queue, 0, 0xFFFFFFFFu, 0);
    ASSERT_EQ(m_Device.setStates.size(), 1u);
    EXPECT_EQ(m_Device.setStates[0], m_Device.StateFor(5)) << "compare greater";
    EXPECT_EQ(m_Device.references[0], 1);
    ASSERT_FALSE(m_Device.created.empty());
    // A zero write mask means that drawing particles leaves the stencil contents unchanged.
    EXPECT_EQ(m_Device.created.back().writeMask, 0);
    EXPECT_EQ(m_Device.draws.size(), 1u);
}

TEST_F(ParticleRendererNodesTest, BatchingFlagsFollowTheModeInstancingAndIndexWidth)
{
    EXPECT_EQ(ComputeParticleBatchingFlags(kParticleRenderBillboard, true, 1), 1u);
    EXPECT_EQ(ComputeParticleBatchingFlags(kParticleRenderNone, false, 0), 1u);
    // For meshes, instancing contributes 12 and a last argument of 0 contributes 1, giving 13, 12,
    // 0 and 1 over the four combinations. The two other modes checked above give 1.
    EXPECT_EQ(ComputeParticleBatchingFlags(kParticleRenderMesh, true, 0), 13u);
    EXPECT_EQ(ComputeParticleBatchingFlags(kParticleRenderMesh, true, 1), 12u);
    EXPECT_EQ(ComputeParticleBatchingFlags(kParticleRenderMesh, false, 1), 0u);
    EXPECT_EQ(ComputeParticleBatchingFlags(kParticleRenderMesh, false, 0), 1u);
    // Multiplication binds tighter than xor, so this runs 66 ^ 3 = 65, 65 * 33 = 2145, 2145 ^ 4 =
    // 2149 and 2149 * 33 = 70917. The order of the arguments therefore matters.
    EXPECT_EQ(ComputeParticleBatchingKey(2, 3, 4), ((2u * 33u ^ 3u) * 33u ^ 4u) * 33u);
    // No particles this frame: no node.
    Block(0);
    const RenderNodeFillContext context{0.0f, 0, &m_Allocator};
    EXPECT_EQ(m_Renderer->FillRenderNode(m_Queue, context), 0xFFFFFFFFu);
}

TEST_F(ParticleRendererNodesTest, TheSheetsSpriteTextureIsSetAsMainTexBeforeTheDraw)
{
    Block(10);
    const RenderNode& node = FillNode();
    DrawSubset(node, 0);
    EXPECT_TRUE(m_Device.mainTextures.empty()) << "no sprite texture sets none";
    // Written into the node's own data after filling, so the next draw of the same node must read
    // the texture at draw time.
    static_cast<ParticleNodeData*>(m_Queue.GetNode(0).typeData)->mainTexture = 77;
    DrawSubset(node, 0);
    ASSERT_EQ(m_Device.mainTextures.size(), 1u);
    EXPECT_EQ(m_Device.mainTextures[0], 77);
    EXPECT_EQ(m_Device.draws.size(), 2u);
}

TEST_F(ParticleRendererNodesTest, InstancedMeshesDrawTheirRecordsFromTheRunningInstanceCount)
{
    // The draw uploads the meshes; the device gives its references back.
    Seam<MeshGpuServices>::ScopedOverride meshGpuServices;
    InstallMeshGpuUpload();
    std::vector<Mesh*> meshes;
    for (int m = 0; m < 2; ++m)
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(positions, 3);
        const uint32_t triangle[] = {0, 1, 2};
        EXPECT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, true, 0));
        mesh->SetIsReadable(true);
        m_Renderer->SetMesh(m, mesh->GetInstanceID());
        meshes.push_back(mesh);
    }
    m_Renderer->SetRenderMode(kParticleRenderMesh);
    ParticleSystemGeometryBlock& block = Block(15);
    ASSERT_NE(GiveInstanceBuffer(15), nullptr);
    block.meshBlock.meshCount = 2;
    block.meshBlock.instanced = 1;
    block.meshBlock.instanceStride = 56;
    block.meshBlock.meshes[0].instanceCount = 10;
    block.meshBlock.meshes[1].instanceCount = 5;
    block.instancedFence = 0xFFFFFFFFu;
    const RenderNode& node = FillNode();
    DrawSubset(node, 0);
    ASSERT_EQ(m_Device.draws.size(), 2u);
    // Each mesh starts where the previous one's instances end: 0, then 0 + 10.
    const uint32_t firsts[2] = {0, 10};
    const uint32_t counts[2] = {10, 5};
    for (int m = 0; m < 2; ++m)
    {
        ASSERT_EQ(m_Device.draws[m].ranges.size(), 1u);
        EXPECT_EQ(m_Device.draws[m].ranges[0].baseInstance, firsts[m]);
        EXPECT_EQ(m_Device.draws[m].ranges[0].instanceCount, counts[m]);
        EXPECT_EQ(m_Device.draws[m].ranges[0].indexCount, 3);
    }
    // The shader receives the first instance plus one half, set before each mesh's draw.
    EXPECT_EQ(m_Device.baseInstanceIDs, (std::vector<float>{0.5f, 10.5f}));

    // A mesh without instances draws nothing.
    m_Device.draws.clear();
    block.meshBlock.meshes[0].instanceCount = 0;
    DrawSubset(FillNode(1), 0);
    // The one draw left is the second mesh's, and its first instance falls to 0 because the mesh
    // before it now adds nothing to the running count.
    ASSERT_EQ(m_Device.draws.size(), 1u);
    EXPECT_EQ(m_Device.draws[0].ranges[0].baseInstance, 0u);
    // The renderer drops its mesh references before the meshes are deleted below.
    m_Renderer->SetMesh(0, kInstanceIDNone);
    m_Renderer->SetMesh(1, kInstanceIDNone);
    for (Mesh* mesh : meshes)
        Object::DeleteInstance(mesh);
}

TEST_F(ParticleRendererNodesTest, AnInstancedNodeWhoseRendererIsDestroyedBeforeTheDrawDrawsNothing)
{
    Seam<MeshGpuServices>::ScopedOverride meshGpuServices;
    InstallMeshGpuUpload();
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(positions, 3);
    const uint32_t triangle[] = {0, 1, 2};
    EXPECT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, true, 0));
    mesh->SetIsReadable(true);
    m_Renderer->SetMesh(0, mesh->GetInstanceID());
    m_Renderer->SetRenderMode(kParticleRenderMesh);
    ParticleSystemGeometryBlock& block = Block(4);
    ASSERT_NE(GiveInstanceBuffer(4), nullptr);
    block.meshBlock.meshCount = 1;
    block.meshBlock.instanced = 1;
    block.meshBlock.instanceStride = 56;
    block.meshBlock.meshes[0].instanceCount = 4;
    block.instancedFence = 0xFFFFFFFFu;
    const RenderNode& node = FillNode();
    DrawSubset(node, 0);
    // Shows that this set-up does draw, so the empty result further down can only come from the
    // renderer being gone.
    ASSERT_EQ(m_Device.draws.size(), 1u) << "drawn while the renderer lives";

    // The renderer goes, and its instance buffer with it, before the node is drawn again.
    m_Device.draws.clear();
    DestroyObjectImmediate(m_GameObject);
    // TearDown tests this pointer, so it must be cleared along with the renderer's, which now
    // dangles too.
    m_GameObject = nullptr;
    m_Renderer = nullptr;
    // The node lives in the queue and outlasts the renderer, so its callback has to notice the
    // loss. The mesh is still alive here, which leaves the renderer as the only thing missing.
    DrawSubset(node, 0);
    EXPECT_TRUE(m_Device.draws.empty());
    Object::DeleteInstance(mesh);
}
