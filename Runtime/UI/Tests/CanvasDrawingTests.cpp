/*
 * Checks how finished batch data reaches the device, with groups, ranges and sheets written by
 * FillBatches instead of a batch build. An overlay canvas is drawn at once by DrawOverlayCanvas. A
 * world canvas goes through EmitCanvas, which queues one renderer a group in the camera's list;
 * each renderer then fills a render node, and the forward loop draws the nodes. Hooks on the
 * recording device append the draws and projections to the fixture's vectors, which the tests
 * compare with the canvas's batch data. Reference counts on sheets and geometry buffers show who
 * still holds them at each stage.
 */
#include <algorithm>
#include <limits>
#include <string>
#include <memory>
#include <vector>

#include "Runtime/Allocator/FixedBlockPool.h"
#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Camera/RenderLoops/Forward/Tests/ForwardLoopTestSupport.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Graphics/RenderTexture/CameraIntermediateRenderers.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/UI/CanvasBatchIntermediateRenderer.h"
#include "Runtime/UI/CanvasBatches.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasPlacement.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"
#include "Runtime/Utilities/InitCleanup.h"

using namespace ForwardLoopTesting;

namespace
{
// One DrawBuffers call as the device saw it.
struct DrawnBatch
{
    GfxBuffer* indexBuffer;
    GfxBuffer* vertexBuffer;
    uint32_t stride;
    DrawBuffersRange range;
    // The material's keyword state at the moment of the draw. It has to be sampled there, because
    // drawing may switch the keyword and restore it before the test can look.
    bool clipKeyword;
};

// Canvases whose batch data the test writes itself, drawn and emitted on
// the forward tests' recording device with shaders built for it.
class CanvasDrawingTest : public ForwardLoopTest
{
    Seam<SceneServices>::ScopedOverride m_SceneServicesSeam;
    Seam<CanvasServices>::ScopedOverride m_CanvasServicesSeam;

protected:
    void SetUp() override
    {
        // Every class is registered before the forward tests make their
        // camera: a later registration renumbers the types.
        EnsureCanvasClassesForTests();
        EnsureForwardLoopClassesForTests();
        ForwardLoopTest::SetUp();
        if (!AreShaderPropertyNamesInitialized())
            InitializeShaderPropertyNames();
        RunInitializeCallbacks();
        // The pass context is global and may exist already. The fixture remembers whether it made
        // the one in use, so that TearDown destroys only its own.
        m_OwnsPassContext = GetGlobalShaderPassContext() == nullptr;
        if (m_OwnsPassContext)
            CreateGlobalShaderPassContext();
        Canvas::InitializeClass();
        CanvasRenderer::InitializeClass();
        GetMessageHandler().BuildSupportTable();
        // Starts from a default service table, so nothing that was installed earlier affects the
        // drawing.
        m_CanvasServicesSeam.Install(CanvasServices());
        // Overlay canvases are drawn only while this handle is the default scene value; the
        // overlay test swaps the function later to see the drawing stop.
        m_Hooks.getActiveSceneHandle = [] { return kDefaultCameraSceneHandle; };
        m_SceneServicesSeam.Install(&m_Hooks);
        // The hooks are plain static functions, so the fixture is handed over as their user
        // pointer and cast back inside.
        m_Device.SetHook(kGfxOpDrawBuffers, &CaptureDraw, this);
        m_Device.SetHook(kGfxOpSetProjectionMatrix, &CaptureProjection, this);
        m_Shader = MakeShader("UI/Test", {"FORWARDBASE"});
        m_Material = Material::CreateMaterial(m_Shader, 0);
        created.push_back(m_Material);
    }
    // Takes things down from the users to the used: nodes and queued renderers first, as they hold
    // references to sheets and geometry buffers, then the canvases, then the raw buffers those
    // pointed to. The class cleanups come after the last canvas is gone.
    void TearDown() override
    {
        scene->nodeQueue.Clear(true);
        // The camera's list is found by the camera's instance ID, so it is emptied before the base
        // fixture's teardown.
        if (CameraIntermediateRenderers* lists = GetCameraIntermediateRenderers())
            lists->GetOrCreate(camera->GetInstanceID()).Resize(0);
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectChecked(*it);
        m_Objects.clear();
        for (GfxBuffer* buffer : m_Buffers)
            delete buffer;
        // The seam was given the address of m_Hooks, a member of this fixture, so it must not keep
        // it beyond the test.
        m_SceneServicesSeam.Install(nullptr);
        if (m_OwnsPassContext)
            DestroyGlobalShaderPassContext();
        CanvasRenderer::CleanupClass();
        Canvas::CleanupClass();
        ForwardLoopTest::TearDown();
        Material::CleanupClass();
    }

    // One device call can carry several ranges; argument 5 is their number. Each becomes its own
    // DrawnBatch, so the tests count batches however the drawing code divides them into calls.
    // Only the first vertex stream is recorded.
    static void CaptureDraw(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        auto* test = static_cast<CanvasDrawingTest*>(self);
        const VertexStreamSource* streams = call.Get<const VertexStreamSource*>(2);
        const DrawBuffersRange* ranges = call.Get<const DrawBuffersRange*>(4);
        for (int i = 0; i < call.Get<int>(5); ++i)
            test->m_Drawn.push_back({call.Get<GfxBuffer*>(0), streams[0].buffer, streams[0].stride, ranges[i],
                                     test->m_Material->IsKeywordEnabled(kCanvasClipRectKeyword)});
    }
    static void CaptureProjection(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        // Stores a copy of the matrix, since the reference belongs to the recorded call.
        static_cast<CanvasDrawingTest*>(self)->m_Projections.push_back(call.Get<const Matrix4x4f&>(0));
    }

    // Makes a game object with a RectTransform and a Canvas. It is activated last, when parent,
    // component and render mode are all in place. Only a root goes into m_Objects: a child is
    // destroyed with its parent, and listing it too would destroy it twice.
    Canvas& MakeCanvas(const char* name, GameObject* parent, int32_t mode)
    {
        GameObject& gameObject = MakeTestGameObject(name, false);
        AddComponentByName(gameObject, "RectTransform", nullptr);
        if (parent != nullptr)
            gameObject.GetTransform().SetParent(&parent->GetTransform(), kLocalPositionStays);
        else
            m_Objects.push_back(&gameObject);
        Canvas& canvas = *static_cast<Canvas*>(AddComponentByName(gameObject, "Canvas", nullptr));
        canvas.SetRenderMode(mode);
        gameObject.Activate();
        return canvas;
    }
    // The buffers are made without the device and stay owned by the fixture. Their contents are
    // never read here; the tests compare only their addresses.
    GfxBuffer* MakeBuffer()
    {
        GfxBufferDesc desc = {};
        desc.size = 64;
        m_Buffers.push_back(new GfxBuffer(desc));
        return m_Buffers.back();
    }
    // The base vertex is 0, so firstVertex alone says where the batch's vertices begin.
    static DrawBuffersRange Range(int32_t firstIndexByte, int32_t indexCount, int32_t firstVertex, int32_t vertexCount)
    {
        return DrawBuffersRange{kPrimitiveTriangles, firstIndexByte, indexCount, 0, firstVertex, vertexCount, 1, 0};
    }
    // Gives the canvas buffers, one group of the material per entry of
    // batchesPerGroup (0: a nested-canvas group) and bounds around the
    // origin; a batch's sheet sets "_UseClipRect" to clip.
    void FillBatches(Canvas& canvas, const std::vector<int>& batchesPerGroup, bool clip = false, bool withBounds = true)
    {
        // Appends to the groups and batches already there and replaces the geometry buffers, so a
        // canvas must have its batches released before it is filled a second time.
        CanvasBatchData& data = canvas.GetBatchData();
        data.geometryBuffers = CanvasGeometryBuffers::Create();
        data.geometryBuffers->vertexBuffer = MakeBuffer();
        data.geometryBuffers->indexBuffer = MakeBuffer();
        // These channels take 12 bytes of position, 4 of colour and 8 of UV, which gives the
        // stride of 24 that the overlay test expects.
        data.channelMask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor) | (1u << kVertexChannelTexCoord0);
        for (int count : batchesPerGroup)
        {
            CanvasDrawGroup group;
            group.nestedCanvas = count == 0 ? 1 : 0;
            group.materialID = count == 0 ? 0 : m_Material->GetInstanceID();
            // Taken before the group's batches are added. For {1, 0, 2} the groups start at
            // batches 0, 1 and 1, the nested one having none of its own.
            group.firstBatch = static_cast<int32_t>(data.batches.size());
            group.batchCount = count;
            for (int i = 0; i < count; ++i)
            {
                CanvasBatchRecord batch;
                // The new sheet's first reference belongs to the batch record, so the canvas
                // counts as one holder in the reference checks below.
                batch.sheet = new ShaderPropertySheet(kMemShader);
                batch.sheet->SetFloat(FastPropertyName("_UseClipRect"), 0, clip ? 1.0f : 0.0f);
                const int32_t n = static_cast<int32_t>(data.batches.size());
                // Each batch has six 16-bit indices, 12 bytes, and four vertices: batch 2 starts
                // at index byte 24 and vertex 8.
                batch.range = Range(12 * n, 6, 4 * n, 4);
                data.batches.push_back(batch);
            }
            data.groups.push_back(group);
        }
        data.usedBatches = static_cast<int32_t>(data.batches.size());
        // Without this the bounds keep their default, which emission treats as empty.
        if (withBounds)
            data.bounds = MinMaxAABB(Vector3f(-1, -1, 0), Vector3f(3, 1, 0));
        canvas.SetBoundsDirty(true);
    }
    IntermediateRenderers& CameraList() { return GetCameraIntermediateRenderers()->GetOrCreate(camera->GetInstanceID()); }
    // The cast is unchecked. It holds because these tests put nothing but canvas renderers in the
    // camera's list, in the order they were emitted.
    CanvasBatchIntermediateRenderer* QueuedRenderer(size_t index)
    {
        return static_cast<CanvasBatchIntermediateRenderer*>(CameraList().GetNodes()[index].renderer);
    }

    SceneServices m_Hooks;
    bool m_OwnsPassContext = false;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<GfxBuffer*> m_Buffers;
    std::vector<DrawnBatch> m_Drawn;
    std::vector<Matrix4x4f> m_Projections;
};

// Covers the overlay path in three steps: an unclipped group under a material that has the clip
// keyword, a clipped group under one that lacks it, and a scene handle that stops the drawing.
TEST_F(CanvasDrawingTest, AnOverlayCanvasDrawsEachBatchThroughTheDisplaysProjection)
{
    Seam<SceneServices>::ScopedOverride sceneServicesSeam;
    Canvas& canvas = MakeCanvas("Overlay", nullptr, Canvas::kScreenSpaceOverlay);
    // Position and scale make the canvas's root matrix differ from identity, so a projection that
    // left it out would not pass the matrix comparison.
    canvas.GetGameObject().GetTransform().SetLocalPosition(Vector3f(512, 384, 0));
    canvas.GetGameObject().GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    FillBatches(canvas, {2});
    // Set against what the group needs, so the draw has to switch the keyword off and afterwards
    // restore it.
    m_Material->EnableKeyword(kCanvasClipRectKeyword);

    DrawOverlayCanvas(canvas);
    const CanvasBatchData& data = canvas.GetBatchData();
    ASSERT_EQ(m_Drawn.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(m_Drawn[i].indexBuffer, data.geometryBuffers->indexBuffer);
        EXPECT_EQ(m_Drawn[i].vertexBuffer, data.geometryBuffers->vertexBuffer);
        EXPECT_EQ(m_Drawn[i].stride, 24u); // position, colour bytes, first UV
        EXPECT_EQ(m_Drawn[i].range.firstIndexByte, data.batches[i].range.firstIndexByte);
        EXPECT_EQ(m_Drawn[i].range.vertexCount, 4);
        // The unclipped group draws without the keyword the material has.
        EXPECT_FALSE(m_Drawn[i].clipKeyword);
    }
    EXPECT_TRUE(m_Material->IsKeywordEnabled(kCanvasClipRectKeyword));
    // Two batches but one projection: it is set once for the canvas, with the root matrix already
    // multiplied in, while the shader properties are applied once for each batch.
    ASSERT_EQ(m_Projections.size(), 1u);
    Matrix4x4f ortho;
    ortho.SetOrtho(0, 1024, 0, 768, -1000, 1000);
    ExpectMatrixNear(ortho * canvas.GetRootLocalToWorld(), m_Projections[0]);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpApplyShaderProperties), 2);

    // A clipped group of a material without the keyword draws with it and
    // gives it back.
    m_Drawn.clear();
    m_Material->DisableKeyword(kCanvasClipRectKeyword);
    // FillBatches appends, so without this release the two old unclipped batches would be drawn
    // along with the new one.
    ReleaseCanvasBatches(canvas);
    FillBatches(canvas, {1}, true);
    DrawOverlayCanvas(canvas);
    ASSERT_EQ(m_Drawn.size(), 1u);
    EXPECT_TRUE(m_Drawn[0].clipKeyword);
    EXPECT_FALSE(m_Material->IsKeywordEnabled(kCanvasClipRectKeyword));

    // Outside the default scene value nothing is drawn.
    m_Drawn.clear();
    m_Hooks.getActiveSceneHandle = [] { return SceneHandle(5); };
    sceneServicesSeam.Install(&m_Hooks);
    DrawOverlayCanvas(canvas);
    EXPECT_TRUE(m_Drawn.empty());
}

// The counter runs through the whole tree in draw order: the root's first group takes 1, the
// nested canvas's group 2 and the root's last group 3. The nested content thus sorts between the
// root's groups.
TEST_F(CanvasDrawingTest, EmittedGroupsCountOnThroughNestedCanvases)
{
    Canvas& root = MakeCanvas("World", nullptr, Canvas::kWorldSpace);
    root.SetSortingOrder(3);
    Canvas& nested = MakeCanvas("Nested", &root.GetGameObject(), Canvas::kWorldSpace);
    ASSERT_EQ(root.GetNestedCanvases().size(), 1u);
    // The 0 in the middle is the placeholder at which emission turns to the nested canvas.
    FillBatches(root, {1, 0, 2});
    FillBatches(nested, {1});

    uint16_t counter = 0;
    EmitCanvas(root, *camera, counter, true);
    EXPECT_EQ(counter, 3);
    ASSERT_EQ(CameraList().GetCount(), 3u);
    const int16_t expectedIndex[] = {1, 2, 3};
    const size_t expectedEntries[] = {1, 1, 2};
    for (size_t i = 0; i < 3; ++i)
    {
        CanvasBatchIntermediateRenderer* renderer = QueuedRenderer(i);
        EXPECT_EQ(renderer->GetEmissionIndex(), expectedIndex[i]) << i;
        EXPECT_EQ(renderer->GetEntries().size(), expectedEntries[i]) << i;
        // The sorting data is the same for all three, the nested canvas's renderer included, so
        // only the emission index tells them apart.
        EXPECT_EQ(renderer->GetSortingData(), 0xFFFFF00080008003ull) << i;
        EXPECT_FALSE(renderer->GetClip());
    }
    CanvasBatchIntermediateRenderer* first = QueuedRenderer(0);
    EXPECT_EQ(first->GetGeometryBuffers(), root.GetBatchData().geometryBuffers);
    EXPECT_EQ(root.GetBatchData().geometryBuffers->refCount, 3); // the canvas and its two renderers
    // One reference is the canvas's record, the other the queued renderer's entry.
    EXPECT_EQ(root.GetBatchData().batches[0].sheet->GetRefCount(), 2);
    EXPECT_EQ(first->GetEntries()[0].range.firstIndexByte, 0);
    // The last renderer holds batches 1 and 2 of the root; its second entry is batch 2, at byte 2
    // * 12 = 24.
    EXPECT_EQ(QueuedRenderer(2)->GetEntries()[1].range.firstIndexByte, 24);

    // A camera that is not active and enabled receives nothing from the
    // player loop.
    camera->SetEnabled(false);
    EmitCanvas(root, *camera, counter, true);
    EXPECT_EQ(counter, 3);
    // The count falls from three to zero, so the renderers queued before the camera was disabled
    // are gone too.
    EXPECT_EQ(CameraList().GetCount(), 0u);
}

// Empty bounds keep the renderer out of the list, but the group still uses up its index: the
// counter goes to 1, and what is emitted afterwards keeps the number it would have had.
TEST_F(CanvasDrawingTest, ACanvasWithEmptyBoundsEmitsNothing)
{
    Canvas& root = MakeCanvas("Faded", nullptr, Canvas::kWorldSpace);
    FillBatches(root, {1}, false, false);
    uint16_t counter = 0;
    EmitCanvas(root, *camera, counter, true);
    EXPECT_EQ(CameraList().GetCount(), 0u);
    EXPECT_EQ(counter, 1);
}

// A renderer can sit in the camera's list when its canvas is destroyed. It must then hold no
// entries or buffers and give no node, instead of drawing from freed data.
TEST_F(CanvasDrawingTest, QueuedRenderersOutliveTheirCanvasAndMaterial)
{
    Canvas& root = MakeCanvas("World", nullptr, Canvas::kWorldSpace);
    FillBatches(root, {1});
    uint16_t counter = 0;
    EmitCanvas(root, *camera, counter, true);
    ASSERT_EQ(CameraList().GetCount(), 1u);
    CanvasBatchIntermediateRenderer* renderer = QueuedRenderer(0);
    ShaderPropertySheet* sheet = root.GetBatchData().batches[0].sheet;
    // The test's own reference keeps the sheet readable once the others are gone. Of the three
    // holders, canvas, renderer and test, only the test is left after the destruction.
    sheet->AddRef();

    // The canvas goes first: the renderer drops its references and stays.
    DestroyObjectChecked(&root.GetGameObject());
    // The object is destroyed already, so it must not stay listed for TearDown.
    m_Objects.clear();
    EXPECT_TRUE(renderer->GetEntries().empty());
    EXPECT_EQ(renderer->GetGeometryBuffers(), nullptr);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->Release();
    PagedBuffer buffer{scene->nodeQueue.GetPageAllocator()};
    // Filling writes to an existing slot of the queue, so one is made by hand for index 0.
    scene->nodeQueue.GetNodes().resize_initialized(1, RenderNode());
    const RenderNodeFillContext context{0.0f, 0, &buffer, nullptr};
    // All bits set is the result for no node; a filled node returns its index, as the clip test
    // shows with 0.
    EXPECT_EQ(renderer->FillRenderNode(scene->nodeQueue, context), 0xFFFFFFFFu);
    // No node was written to the slot, so it is removed here and the queue is empty again for
    // TearDown.
    scene->nodeQueue.GetNodes().clear();
}

// The renderer is given the material's instance ID, not a pointer, so a material deleted after
// queuing can be noticed when the node is filled.
TEST_F(CanvasDrawingTest, ARendererWhoseMaterialWasDestroyedGivesNoNode)
{
    Material* doomed = Material::CreateMaterial(m_Shader, 0);
    CanvasBatchIntermediateRenderer* renderer = CanvasBatchIntermediateRenderer::Create(
        nullptr, nullptr, 0, Matrix4x4f::identity, 1, AABB(Vector3f::zero, Vector3f::one), doomed->GetInstanceID(), 40, camera, false);
    ASSERT_NE(renderer, nullptr);
    // Layer 40 was passed in and 0 comes back; the pool test below passes 5 and gets it unchanged.
    EXPECT_EQ(renderer->GetLayer(), 0);
    // With an entry present, the missing node can only be due to the material, not to an empty
    // renderer as in the test above.
    renderer->AddEntry(Range(0, 6, 0, 4), nullptr);
    Object::DeleteInstance(doomed);
    PagedBuffer buffer{scene->nodeQueue.GetPageAllocator()};
    scene->nodeQueue.GetNodes().resize_initialized(1, RenderNode());
    const RenderNodeFillContext context{0.0f, 0, &buffer, nullptr};
    EXPECT_EQ(renderer->FillRenderNode(scene->nodeQueue, context), 0xFFFFFFFFu);
    scene->nodeQueue.GetNodes().clear();
}

// The clip keyword must reach the draw without changing the material, which other users share. The
// node therefore carries material data of its own in which the keyword is on, while the material
// itself stays without it.
TEST_F(CanvasDrawingTest, AClippedNodeKeepsTheKeywordTheMaterialDoesNotHave)
{
    Canvas& root = MakeCanvas("World", nullptr, Canvas::kWorldSpace);
    FillBatches(root, {1}, true);
    uint16_t counter = 0;
    EmitCanvas(root, *camera, counter, true);
    ASSERT_EQ(CameraList().GetCount(), 1u);
    CanvasBatchIntermediateRenderer* renderer = QueuedRenderer(0);
    EXPECT_TRUE(renderer->GetClip());

    PagedBuffer buffer{scene->nodeQueue.GetPageAllocator()};
    scene->nodeQueue.GetNodes().resize_initialized(1, RenderNode());
    const RenderNodeFillContext context{0.0f, 0, &buffer, nullptr};
    ASSERT_EQ(renderer->FillRenderNode(scene->nodeQueue, context), 0u);
    const RenderNode& node = scene->nodeQueue.GetNode(0);
    EXPECT_FALSE(m_Material->IsKeywordEnabled(kCanvasClipRectKeyword));
    ASSERT_EQ(node.materialCount, 1);
    EXPECT_TRUE(node.materials[0].sharedMaterialData->keywords.IsEnabled(ShaderKeyword::Find(kCanvasClipRectKeyword)));
    // The emission index becomes the node's order value, which carries the canvas's draw order
    // over to the render queue.
    EXPECT_EQ(node.orderValue, 1);
    EXPECT_EQ(root.GetBatchData().batches[0].sheet->GetRefCount(), 3); // the canvas, the renderer and the node
    // Clearing the queue drops the node's reference to the sheet, from three holders to two.
    scene->nodeQueue.Clear(true);
    EXPECT_EQ(root.GetBatchData().batches[0].sheet->GetRefCount(), 2);
}

// Follows a world canvas the whole way: emission, the camera's list, node preparation and the
// forward loop. One group means one renderer and one node, yet its two batches must arrive as two
// draws with their own ranges.
TEST_F(CanvasDrawingTest, AWorldCanvasIsDrawnByTheForwardLoopThroughItsNode)
{
    Canvas& root = MakeCanvas("World", nullptr, Canvas::kWorldSpace);
    root.GetGameObject().GetTransform().SetLocalPosition(Vector3f(0, 0, 5));
    FillBatches(root, {2});
    uint16_t counter = 0;
    EmitCanvas(root, *camera, counter, true);
    IntermediateRenderers& list = CameraList();
    ASSERT_EQ(list.GetCount(), 1u);

    int32_t visible = 0;
    // Culling is replaced by hand: only the intermediate renderers' list has an entry, index 0,
    // which is the single queued renderer. The other lists stay empty.
    IndexList visibleLists[kPrepareRenderNodesListCount] = {};
    visibleLists[kCullSceneIntermediateRenderers] = IndexList{&visible, 1, 1};
    RendererCullData sceneArrays[kPrepareRenderNodesListCount] = {};
    sceneArrays[kCullSceneIntermediateRenderers] = list.GetCullData();
    // Begin starts the preparation and End completes it, so the node count may be read only
    // afterwards.
    EndPrepareRenderNodes(BeginPrepareRenderNodes(scene->nodeQueue, visibleLists, sceneArrays, nullptr, 0, 0), nullptr);
    ASSERT_EQ(scene->nodeQueue.GetNodeCount(), 1u);

    CreateRenderLoopContext(*camera, *scene, loop);
    DoRenderLoop(loop, kRenderingPathForward, *results, nullptr);
    const CanvasBatchData& data = root.GetBatchData();
    ASSERT_EQ(m_Drawn.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(m_Drawn[i].indexBuffer, data.geometryBuffers->indexBuffer) << i;
        EXPECT_EQ(m_Drawn[i].vertexBuffer, data.geometryBuffers->vertexBuffer) << i;
        EXPECT_EQ(m_Drawn[i].range.firstIndexByte, data.batches[i].range.firstIndexByte) << i;
        EXPECT_EQ(m_Drawn[i].range.firstVertex, data.batches[i].range.firstVertex) << i;
        EXPECT_EQ(m_Drawn[i].range.indexCount, 6) << i;
    }
}
// Flags 0 to 31 are all combinations of five channel bits. The stride of the vertex declaration
// used for drawing must equal the one the geometry is written with; otherwise each vertex after
// the first would be read from the wrong place.
TEST_F(CanvasDrawingTest, TheDrawnLayoutIsTheOneTheGeometryIsWrittenIn)
{
    for (int32_t flags = 0; flags < 32; ++flags)
    {
        uint32_t stride = 0;
        GetCanvasVertexDeclaration(GetCanvasChannelMask(flags), GetCanvasChannelMask(flags), stride);
        EXPECT_EQ(stride, GetCanvasVertexStride(flags)) << flags;
    }
}
TEST_F(CanvasDrawingTest, RenderersComeFromTheirOwnPoolMadeAtStartUp)
{
    FixedBlockPool* pool = CanvasBatchIntermediateRenderer::GetPool();
    ASSERT_NE(pool, nullptr);
    // A block must hold a whole renderer, as each is placed in one block of the pool.
    EXPECT_GE(pool->GetBlockSize(), sizeof(CanvasBatchIntermediateRenderer));
    std::vector<std::string> names;
    // The callback captures nothing, so the vector of names travels through the untyped last
    // argument.
    BlockPool::ForEachRegisteredPool([](const BlockPool&, const char* name, void* out)
                                     { static_cast<std::vector<std::string>*>(out)->push_back(name); },
                                     &names);
    EXPECT_NE(std::find(names.begin(), names.end(), "CanvasBatchIntermediateRenderer"), names.end());
    // Without a camera the renderer scene's list takes the renderer.
    const size_t before = GetRendererScene().GetIntermediateRenderers().GetCount();
    CanvasBatchIntermediateRenderer* renderer = CanvasBatchIntermediateRenderer::Create(
        nullptr, nullptr, 0, Matrix4x4f::identity, 7, AABB(Vector3f::zero, Vector3f::one), m_Material->GetInstanceID(), 5, nullptr, true);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(GetRendererScene().GetIntermediateRenderers().GetCount(), before + 1);
    EXPECT_EQ(renderer->GetLayer(), 5);
    EXPECT_EQ(renderer->GetEmissionIndex(), 7);
    // This renderer went into the renderer scene's global list, which TearDown does not empty, so
    // the list is cut back to its former length here.
    GetRendererScene().GetIntermediateRenderers().Resize(before);
}
} // namespace
