/*
 * Takes mesh renderers through node preparation, filling, drawing and release on a recording
 * device. The fixture puts renderers into the renderer scene, runs one of two preparation walks
 * over their scene handles and keeps the queue and context, so that a test can examine the nodes
 * afterwards. The immediate walk uploads changed meshes itself, while the job walk defers what it
 * may not do. Filled nodes hold references to mesh data and buffers, which are dropped by the
 * release callback or the queue's clean-up, so the queue has to go before the device does.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Camera/RenderLoops/RenderNodeBatch.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/Tests/MeshRendererTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/MeshGpuTestSupport.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Mesh renderers on a recording device with the mesh upload installed.
class MeshRendererNodeTest : public MeshRendererTest
{
protected:
    // The device is set before the upload is installed and before a test makes its first mesh;
    // TearDown takes both away only when the queue and the objects are gone.
    void SetUp() override
    {
        MeshRendererTest::SetUp();
        journal.Attach(device);
        SetGfxDevice(&device);
        InstallMeshGpuUpload();
    }
    void TearDown() override
    {
        // The queue goes first, because its nodes still hold references to mesh data and buffers;
        // they are dropped while the meshes and the device exist.
        m_Queue.reset();
        MeshRendererTest::TearDown();
        UninstallMeshGpuUpload();
        SetGfxDevice(nullptr);
    }

    // The mesh arrives through a filter, whose assignment hands the id to the renderer beside it.
    // The renderer must then be in the scene, since Prepare works from its scene handle.
    MeshRenderer& NewRenderer(Mesh& mesh, const char* name = "G")
    {
        GameObject& gameObject = NewGameObject(name);
        MeshFilter& filter = Add<MeshFilter>(gameObject);
        MeshRenderer& renderer = Add<MeshRenderer>(gameObject);
        filter.SetMesh(&mesh);
        EXPECT_TRUE(renderer.IsInScene());
        return renderer;
    }

    // Runs one variant of the preparation over the renderers' scene nodes, in
    // order; answers the context (nodes filled up to its output index).
    PrepareRenderNodesContext& Prepare(const std::vector<MeshRenderer*>& renderers, bool onJob)
    {
        m_Indices.clear();
        for (MeshRenderer* renderer : renderers)
            m_Indices.push_back(renderer->GetRendererSceneHandle());
        // Each call starts with a new queue and a new context, so nodes and contexts answered by
        // an earlier call must not be used after it.
        m_Queue = std::make_unique<RenderNodeQueue>(kMemRenderer);
        // One slot for each handle is the most a walk can fill; the slots hold nothing valid until
        // the walk writes them.
        m_Queue->GetNodes().resize_uninitialized(m_Indices.size());
        m_Context = std::make_unique<PrepareRenderNodesContext>(*m_Queue, &m_Data);
        // The context gets a bare pointer, which is why the indices live in the fixture and not in
        // this method.
        m_Context->indices = m_Indices.data();
        m_Context->end = static_cast<int32_t>(m_Indices.size());
        m_Context->sceneNodes = GetRendererScene().GetNodes();
        (onJob ? &PrepareMeshRendererNodesJob : &PrepareMeshRendererNodes)(*m_Context);
        // Only the filled nodes hold references for the queue to release.
        m_Queue->GetNodes().resize_uninitialized(static_cast<size_t>(m_Context->outputIndex));
        return *m_Context;
    }
    // Valid for an index below the context's output index, since Prepare cuts the node list there.
    const RenderNode& Node(int32_t index) const { return m_Queue->GetNode(static_cast<uint32_t>(index)); }

    // Declared before the device it is attached to, so it is destroyed after it.
    MeshGpuJournal journal;
    ScopedGfxDeviceEnvironment environment;
    RecordingGfxDevice device;
    PrepareRenderNodesData m_Data;
    std::vector<int32_t> m_Indices;
    std::unique_ptr<RenderNodeQueue> m_Queue;
    std::unique_ptr<PrepareRenderNodesContext> m_Context;
};

TEST_F(MeshRendererNodeTest, TheImmediateVariantUploadsChangedMeshesAndFillsEachNode)
{
    Mesh& mesh = NewTwoPartMesh();
    MeshRenderer& plain = NewRenderer(mesh, "Plain");
    MeshRenderer& batched = NewRenderer(mesh, "Batched");
    batched.SetMaterialCount(2);
    // Covers both sub-meshes: the first is 0 and the count is 2. It is set after the mesh was
    // assigned, because assigning a different mesh resets the batch.
    batched.GetRendererData().staticBatchInfo = StaticBatchInfo{0, 2};
    ASSERT_NE(mesh.GetDirtyFlags(), 0) << "a new mesh waits for its upload";

    PrepareRenderNodesContext& context = Prepare({&plain, &batched}, false);
    EXPECT_EQ(mesh.GetDirtyFlags(), 0) << "uploaded before the fill";
    // The position counts the handles walked and the output index the nodes filled; they agree
    // here because no handle was skipped or deferred.
    EXPECT_EQ(context.position, 2);
    ASSERT_EQ(context.outputIndex, 2);
    EXPECT_TRUE(context.deferred.empty());
    for (int32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const RenderNode& node = Node(i);
        const MeshRenderer& renderer = i == 0 ? plain : batched;
        // The node holds a pointer to the base class, so the renderer is converted to the same
        // type before the addresses are compared.
        EXPECT_EQ(node.renderer, static_cast<const BaseRenderer*>(&renderer));
        EXPECT_EQ(node.instanceID, renderer.GetInstanceID());
        EXPECT_EQ(node.geometryID, static_cast<int32_t>(mesh.GetMeshId()));
        ASSERT_NE(node.typeData, nullptr);
        EXPECT_EQ(static_cast<const MeshDrawData*>(node.typeData)->sharedData, &mesh.GetSharedMeshData());
        EXPECT_EQ(node.drawCallback, &MeshNodeDraw);
        EXPECT_EQ(node.secondDrawCallback, nullptr);
        EXPECT_EQ(node.multiDrawCallback, &DrawMeshNodesBatched);
        EXPECT_EQ(node.cleanupCallback, &MeshNodeRelease);
        EXPECT_EQ(node.materialCount, renderer.GetMaterialCount());
        EXPECT_EQ(node.lodFade, 0.0f);
    }
    // Bit 0 always, bit 1 only without static batching.
    EXPECT_EQ(Node(0).drawFlags, 3u);
    EXPECT_EQ(Node(1).drawFlags, 1u);
}

TEST_F(MeshRendererNodeTest, TheJobVariantHandsBackWhatNeedsTheMainThread)
{
    Mesh& changed = NewTwoPartMesh("Changed");
    Mesh& uploaded = NewTwoPartMesh("Uploaded");
    // Uploaded by hand, so that the unloaded material is the only reason left for handing back the
    // third renderer.
    uploaded.UploadMeshData();
    MeshRenderer& waitsForUpload = NewRenderer(changed, "WaitsForUpload");
    MeshRenderer& ready = NewRenderer(uploaded, "Ready");
    MeshRenderer& unloadedMaterial = NewRenderer(uploaded, "UnloadedMaterial");
    unloadedMaterial.SetMaterialCount(1);
    // The test makes no object with this id, so the slot names a material that is not loaded.
    unloadedMaterial.SetMaterial(987654, 0);

    PrepareRenderNodesContext& context = Prepare({&waitsForUpload, &ready, &unloadedMaterial}, true);
    // All three handles were walked: one node filled and two deferred.
    EXPECT_EQ(context.position, 3);
    ASSERT_EQ(context.outputIndex, 1);
    // Filled nodes are packed: the renderer at position 1 of the list lands in output slot 0.
    EXPECT_EQ(Node(0).renderer, static_cast<const BaseRenderer*>(&ready));
    ASSERT_EQ(context.deferred.size(), 2u);
    // A deferred entry keeps its position in the list of handles, here 0 and 2, and takes up no
    // output slot.
    EXPECT_EQ(context.deferred[0].position, 0);
    EXPECT_EQ(context.deferred[1].position, 2);
    EXPECT_NE(changed.GetDirtyFlags(), 0) << "a job uploads nothing";
}

TEST_F(MeshRendererNodeTest, RemovedAndMeshlessNodesAreSkippedAndAnotherTypeEndsTheRun)
{
    Mesh& mesh = NewTwoPartMesh();
    MeshRenderer& removed = NewRenderer(mesh, "Removed");
    MeshRenderer& meshless = NewRenderer(mesh, "Meshless");
    MeshRenderer& drawn = NewRenderer(mesh, "Drawn");
    // Only the mesh is taken away; the renderer stays in the scene and its handle can be used
    // again in the second run.
    meshless.SetMeshID(kInstanceIDNone);
    GetRendererScene().GetNodes()[removed.GetRendererSceneHandle()].flags |= kSceneNodeRemovalPending;

    PrepareRenderNodesContext& context = Prepare({&removed, &meshless, &drawn}, false);
    EXPECT_EQ(context.position, 3);
    ASSERT_EQ(context.outputIndex, 1);
    EXPECT_EQ(Node(0).renderer, static_cast<const BaseRenderer*>(&drawn));
    // With the flag cleared this node could be filled, so an output index of 1 in the second run
    // shows that the walk never reached it.
    GetRendererScene().GetNodes()[removed.GetRendererSceneHandle()].flags &= ~kSceneNodeRemovalPending;

    // A node of another type stops the walk where it stands.
    SceneNode& other = GetRendererScene().GetNodes()[meshless.GetRendererSceneHandle()];
    BaseRenderer* owner = other.renderer;
    // A scene node without a renderer does not count as a mesh node, which is enough to end the
    // run.
    other.renderer = nullptr;
    PrepareRenderNodesContext& stopped = Prepare({&drawn, &meshless, &removed}, false);
    // The position is that of the node that ended the run, which has not been consumed.
    EXPECT_EQ(stopped.position, 1);
    EXPECT_EQ(stopped.outputIndex, 1);
    // Put back before TearDown, which destroys this renderer and expects an empty scene.
    other.renderer = owner;
}

TEST_F(MeshRendererNodeTest, FillRenderNodeUploadsAndSetsTheCallbacksButNoDrawFlags)
{
    Mesh& mesh = NewTwoPartMesh();
    MeshRenderer& renderer = NewRenderer(mesh);
    // Without material slots the allocator holds the draw record alone.
    renderer.SetMaterialCount(0);
    RenderNodeQueue queue(kMemRenderer);
    queue.GetNodes().resize_uninitialized(1);
    // Takes its pages from the queue, so it must not outlive it; being declared later, it is
    // destroyed first.
    PagedBuffer allocator(queue.GetPageAllocator());
    const RenderNodeFillContext context{0.25f, 0, &allocator};
    ASSERT_EQ(renderer.FillRenderNode(queue, context), 0u);
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(mesh.GetDirtyFlags(), 0);
    EXPECT_EQ(node.lodFade, 0.25f);
    // The walk in Prepare sets 3 or 1 here, while a direct fill leaves 0.
    EXPECT_EQ(node.drawFlags, 0u);
    EXPECT_EQ(node.geometryID, static_cast<int32_t>(mesh.GetMeshId()));
    EXPECT_EQ(node.drawCallback, &MeshNodeDraw);
    EXPECT_EQ(node.cleanupCallback, &MeshNodeRelease);
    EXPECT_EQ(allocator.GetUsedBytes(), sizeof(MeshDrawData)) << "the record came from the fill's allocator";
    // The queue's clean-up drops the record's references.
    queue.Clear(false);
    // The one reference left is the mesh's own.
    EXPECT_EQ(mesh.GetSharedMeshData().GetRefCount(), 1);
}

TEST_F(MeshRendererNodeTest, TheReleaseCallbackDropsTheNodesReferencesOnce)
{
    Mesh& mesh = NewTwoPartMesh();
    MeshRenderer& renderer = NewRenderer(mesh);
    renderer.SetMaterialCount(0);
    RenderNodeQueue queue(kMemRenderer);
    queue.GetNodes().resize_uninitialized(1);
    PagedBuffer allocator(queue.GetPageAllocator());
    const RenderNodeFillContext context{0.0f, 0, &allocator};
    ASSERT_EQ(renderer.FillRenderNode(queue, context), 0u);
    // The record lies in the allocator's pages and not in the node, so it can still be read after
    // the release.
    const MeshDrawData* record = static_cast<const MeshDrawData*>(queue.GetNode(0).typeData);
    ASSERT_NE(record, nullptr);
    MeshBuffers* buffers = record->buffers;
    ASSERT_NE(buffers, nullptr);
    buffers->AddRef(); // kept alive to read its count
    // Both counts are read while the node holds its references and after the extra one was taken,
    // so each must fall by exactly one.
    const int32_t sharedBefore = mesh.GetSharedMeshData().GetRefCount();
    const int32_t buffersBefore = buffers->GetRefCount();

    MeshNodeRelease(queue, 0);
    EXPECT_EQ(mesh.GetSharedMeshData().GetRefCount(), sharedBefore - 1);
    EXPECT_EQ(buffers->GetRefCount(), buffersBefore - 1);
    EXPECT_EQ(record->sharedData, nullptr) << "the record is emptied";
    // A second release and the queue's own clean-up find nothing left to drop.
    MeshNodeRelease(queue, 0);
    queue.Clear(false);
    EXPECT_EQ(mesh.GetSharedMeshData().GetRefCount(), sharedBefore - 1);
    EXPECT_EQ(buffers->GetRefCount(), buffersBefore - 1);
    // Gives back the extra reference taken above.
    buffers->Release();
}
} // namespace

namespace
{
TEST_F(MeshRendererNodeTest, RunsOfNodesShareDrawsWhenTheyMay)
{
    Mesh& mesh = NewTwoPartMesh();
    MeshRenderer& first = NewRenderer(mesh, "First");
    MeshRenderer& second = NewRenderer(mesh, "Second");
    MeshRenderer& batched = NewRenderer(mesh, "Batched");
    batched.SetMaterialCount(2);
    batched.GetRendererData().staticBatchInfo = StaticBatchInfo{0, 2};
    // Nodes keep the order of this list, so the draws below name the static batch as node 2 and
    // the small meshes as nodes 0 and 1.
    Prepare({&first, &second, &batched}, false);
    const uint32_t channels = 1u << kVertexChannelPosition;
    const uint8_t merge[kRenderNodeBatchFlagCount] = {1, 1, 0, 0};

    // The static batch's two contiguous sub-meshes: one draw of one range.
    const RenderNodeBatchDraw statics[2] = {{2, 0}, {2, 1}};
    RenderNodeBatch batch;
    batch.draws = statics;
    batch.drawCount = 2;
    batch.flags = merge;
    device.ClearLog();
    DrawMeshNodesBatched(*m_Queue, batch, channels);
    EXPECT_EQ(1, device.CountCalls(kGfxOpDrawBuffers)) << device.GetLogText().c_str();

    // Two small meshes that may not be merged: one draw each (the dynamic
    // batch itself is drawn on Mesa, beside the made cube).
    const RenderNodeBatchDraw smalls[2] = {{0, 0}, {1, 1}};
    batch.draws = smalls;
    batch.flags = nullptr;
    // Without this the static batch's draw would be counted too, giving 3 instead of 2.
    device.ClearLog();
    DrawMeshNodesBatched(*m_Queue, batch, channels);
    EXPECT_EQ(2, device.CountCalls(kGfxOpDrawBuffers));
}
} // namespace
