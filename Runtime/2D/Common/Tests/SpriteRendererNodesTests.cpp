/*
 * Checks how sprite renderers become render nodes and how those nodes are drawn, against a
 * recording device. The fixture registers the sprite callbacks, runs a preparation over chosen
 * renderers and keeps the resulting queue, so a test can inspect nodes and records and then call
 * the draw functions on them. Shader values are captured at the moment the device receives them,
 * dynamic geometry is kept by a test vertex buffer, and a store tracks live buffers. Reference
 * counts are checked around the queue's clean-up, because nodes share meshes and buffers with
 * their sprites.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteDrawing.h"
#include "Runtime/2D/Common/Tests/SpriteRendererNodesTestSupport.h"
#include "Runtime/2D/Common/Tests/SpriteTestSupport.h"
#include "Runtime/Camera/RenderLoops/RenderNodeBatch.h"
#include "Runtime/GfxDevice/Tests/TestDynamicVBO.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// The per-draw values as the device was handed them.
struct CapturedDraw
{
    Vector4f color;
    Vector4f flip;
};

// Holds all that a preparation needs for as long as its nodes live: scene nodes, indices, queue
// and context are members because the context keeps pointers to them after Prepare has returned.
class SpriteRendererNodesTest : public SpriteTest
{
    TestDynamicVBO::ScopedMaker m_GfxDeviceServicesSeam;

protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        // The names are process-wide and may be left from an earlier test. They have to exist
        // before the sprite drawing looks up its property ids.
        if (!AreShaderPropertyNamesInitialized())
            InitializeShaderPropertyNames();
        InitializeSpriteRendererDrawing();
        m_SpriteRendererSourceServicesSeam->lookup = &FindTestSpriteRenderer;
        TestDynamicVBO::Install(m_GfxDeviceServicesSeam);
        m_Device.SetHook(kGfxOpSetShaderProperties, &CaptureProperties, this);
        // Any non-null declaration: the device has a vertex layout.
        m_Device.SetAnswer(kGfxOpGetVertexDeclaration, reinterpret_cast<VertexDeclaration*>(0x40));
        // Like the declaration, this is a made-up address: code under test may compare it with
        // null or pass it on, but not read through it.
        m_Device.SetAnswer(kGfxOpCreateStencilState, reinterpret_cast<const DeviceStencilState*>(0x80));
        m_Store = std::make_unique<TestBufferStore>(m_Device);
    }
    void TearDown() override
    {
        // The queue goes first, since its nodes release meshes and buffers and that needs the
        // device still in place.
        m_Queue.reset();
        m_Context.reset();
        // The snap unit is global, so a value set by one test would otherwise shift the positions
        // in the next.
        SetSpritePixelSnapUnit(0.0f);
        CleanupSpriteRendererDrawing();
        SpriteTest::TearDown();
    }

    // The hook takes a plain function, so the fixture arrives through the self pointer. Values are
    // copied at once, because the sheet may change after the call.
    static void CaptureProperties(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        const ShaderPropertySheet* sheet = call.Get<const ShaderPropertySheet*>(0);
        // The -9 marks a property the sheet lacked; no test expects that value, so a missing
        // property fails the comparison.
        CapturedDraw captured{Vector4f(-9, -9, -9, -9), Vector4f(-9, -9, -9, -9)};
        // The search yields an offset into the sheet's values, negative when the property is
        // absent, hence the tests before each read.
        const int32_t color = sheet->FindVectorProperty(FastPropertyName("_RendererColor"));
        const int32_t flip = sheet->FindVectorProperty(FastPropertyName("_Flip"));
        if (color >= 0)
            captured.color = *sheet->GetValueAtOffset<Vector4f>(color);
        if (flip >= 0)
            captured.flip = *sheet->GetValueAtOffset<Vector4f>(flip);
        static_cast<SpriteRendererNodesTest*>(self)->m_Captured.push_back(captured);
    }

    // A full-rect sprite over the whole texture, with 4 vertices and 6 indices. It is entered in
    // m_Objects, so a test that deletes it early must take it out of that list too. Its render
    // data is not yet prepared.
    Sprite& NewSprite(int width, int height, const Vector2f& pivot = Vector2f(0.5f, 0.5f))
    {
        Texture2D& texture = MakeTexture(width, height, [](int, int) { return 255; });
        Sprite* sprite = CreateObjectFromCode<Sprite>();
        m_Objects.push_back(sprite);
        sprite->Reset();
        sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
        sprite->Initialize(texture, Rectf(0, 0, static_cast<float>(width), static_cast<float>(height)), pivot, 0, kSpriteMeshTypeFullRect,
                           Vector4f(0, 0, 0, 0), false, 1, -1, nullptr, nullptr, false);
        sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
        return *sprite;
    }
    TestSpriteRenderer& NewRenderer(Sprite* sprite)
    {
        // Each renderer has its own allocation, so references returned earlier stay valid when the
        // vector grows.
        m_Renderers.push_back(std::make_unique<TestSpriteRenderer>());
        m_Renderers.back()->sprite = sprite;
        return *m_Renderers.back();
    }

    // One preparation over the renderers, in order; the nodes filled are kept
    // in the queue (its clean-up runs their callbacks).
    PrepareRenderNodesContext& Prepare(const std::vector<TestSpriteRenderer*>& renderers, bool onJob)
    {
        m_SceneNodes.assign(renderers.size(), SceneNode());
        m_Indices.clear();
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            m_SceneNodes[i].renderer = renderers[i];
            // An arbitrary mask that a test finds again in the node.
            m_SceneNodes[i].lodMask = 5;
            m_Indices.push_back(static_cast<int32_t>(i));
        }
        // Replacing the queue releases the nodes of the previous run. The context is replaced as
        // well, so a reference returned by an earlier Prepare is dead from here on.
        m_Queue = std::make_unique<RenderNodeQueue>(kMemRenderer);
        // One slot for each renderer is enough, as a renderer gives at most one node.
        m_Queue->GetNodes().resize_uninitialized(renderers.size());
        m_Context = std::make_unique<PrepareRenderNodesContext>(*m_Queue, &m_Data);
        m_Context->indices = m_Indices.data();
        m_Context->end = static_cast<int32_t>(m_Indices.size());
        m_Context->sceneNodes = m_SceneNodes.data();
        (onJob ? &PrepareSpriteRenderNodesOnJob : &PrepareSpriteRenderNodes)(*m_Context);
        // Slots past the output index were never written; cutting them off keeps the clean-up from
        // running on uninitialised nodes.
        m_Queue->GetNodes().resize_uninitialized(static_cast<size_t>(m_Context->outputIndex));
        return *m_Context;
    }
    const RenderNode& Node(uint32_t index) const { return m_Queue->GetNode(index); }
    const SpriteNodeData& Record(uint32_t index) const { return *static_cast<const SpriteNodeData*>(Node(index).typeData); }
    TestDynamicVBO& VBO() { return TestDynamicVBO::Of(m_Device); }

    std::unique_ptr<TestBufferStore> m_Store;
    std::vector<CapturedDraw> m_Captured;
    std::vector<std::unique_ptr<TestSpriteRenderer>> m_Renderers;
    PrepareRenderNodesData m_Data;
    std::vector<SceneNode> m_SceneNodes;
    std::vector<int32_t> m_Indices;
    std::unique_ptr<RenderNodeQueue> m_Queue;
    std::unique_ptr<PrepareRenderNodesContext> m_Context;
    Seam<SpriteRendererSourceServices>::ScopedOverride m_SpriteRendererSourceServicesSeam;
};

void ExpectVector(const Vector4f& expected, const Vector4f& actual, const std::string& what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(expected[i], actual[i]) << what << " component " << i;
}

Vector3f ReadPosition(const std::vector<uint8_t>& vertices, uint32_t stride, uint32_t vertex)
{
    float p[3];
    // The bytes carry no alignment promise for floats, so they are copied. The position is
    // expected at the start of each vertex.
    std::memcpy(p, vertices.data() + static_cast<size_t>(vertex) * stride, sizeof(p));
    return Vector3f(p[0], p[1], p[2]);
}
} // namespace

TEST_F(SpriteRendererNodesTest, StartUpRegistersTypeThreeAndLooksThePropertyIdsUpOnce)
{
    const RendererPrepareCallbacks& callbacks = GetRendererPrepareCallbacks(kRendererSprite);
    EXPECT_EQ(&PrepareSpriteRenderNodes, callbacks.mainThread);
    EXPECT_EQ(&PrepareSpriteRenderNodesOnJob, callbacks.job);
    FastPropertyName color;
    // Wrapping the bare id in a FastPropertyName lets the test compare the name behind it.
    color.index = GetSpriteRendererColorPropertyID();
    FastPropertyName flip;
    flip.index = GetSpriteFlipPropertyID();
    EXPECT_STREQ("_RendererColor", color.GetName());
    EXPECT_STREQ("_Flip", flip.GetName());
    // Clean-up takes the registration back; it is then started again so that the rest of the test
    // can prepare.
    CleanupSpriteRendererDrawing();
    EXPECT_EQ(nullptr, GetRendererPrepareCallbacks(kRendererSprite).mainThread);
    // Without the component's lookup no renderer has a sprite.
    InitializeSpriteRendererDrawing();
    m_SpriteRendererSourceServicesSeam->lookup = nullptr;
    TestSpriteRenderer& renderer = NewRenderer(&NewSprite(8, 8));
    // With no lookup the source is null, and preparation treats that as a renderer without a
    // sprite: it is passed over and gives no node.
    EXPECT_EQ(nullptr, GetSpriteRendererSource(renderer));
    EXPECT_EQ(0, Prepare({&renderer}, false).outputIndex);
}

TEST_F(SpriteRendererNodesTest, TheMainThreadFormPreparesUploadsAndFillsTheRecord)
{
    Sprite& sprite = NewSprite(8, 8);
    TestSpriteRenderer& renderer = NewRenderer(&sprite);
    renderer.color = ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f);
    renderer.flipX = true;
    renderer.maskInteraction = 2;
    TestSpriteRenderer& external = NewRenderer(&sprite);
    // The address is only stored and compared in this test, so no real buffer is needed.
    GfxBuffer* externalBuffer = reinterpret_cast<GfxBuffer*>(0x1000);
    external.externalVertexBuffer = externalBuffer;
    // The sprite must start unprepared, or the check after Prepare would prove nothing.
    ASSERT_FALSE(sprite.IsRenderDataReady());

    PrepareRenderNodesContext& context = Prepare({&renderer, &external}, false);
    EXPECT_TRUE(sprite.IsRenderDataReady()) << "prepared and uploaded";
    // The position counts renderers consumed and the output index counts nodes written; they agree
    // here because neither renderer is skipped.
    EXPECT_EQ(2, context.position);
    ASSERT_EQ(2, context.outputIndex);
    EXPECT_TRUE(context.deferred.empty());

    const RenderNode& node = Node(0);
    EXPECT_EQ(static_cast<const BaseRenderer*>(&renderer), node.renderer);
    EXPECT_EQ(-42, node.instanceID);
    EXPECT_EQ(5, node.lodMask);
    EXPECT_EQ(static_cast<int32_t>(sprite.GetSpriteID()), node.geometryID);
    const SpriteNodeData& record = Record(0);
    EXPECT_EQ(&sprite.GetRenderData().GetMeshData(), record.mesh);
    EXPECT_EQ(&sprite.GetRenderData().GetBuffers(), record.buffers);
    // The sprite's, each node's.
    EXPECT_EQ(3, record.mesh->GetRefCount());
    EXPECT_EQ(3, record.buffers->GetRefCount());
    // The record copies the colour, flips and mask at preparation time, so drawing does not go
    // back to the renderer for them.
    EXPECT_EQ(renderer.color, record.color);
    EXPECT_EQ(1, record.flipX);
    EXPECT_EQ(0, record.flipY);
    EXPECT_EQ(2, record.maskInteraction);
    EXPECT_EQ(nullptr, record.externalVertexBuffer);
    EXPECT_EQ(&DrawSpriteDynamic, node.drawCallback);
    EXPECT_EQ(&DrawSpriteBatch, node.multiDrawCallback);
    EXPECT_EQ(&SpriteNodeCleanup, node.cleanupCallback);
    EXPECT_EQ(kSpriteNodeBatchKind, node.batchKey);
    EXPECT_EQ(1u, node.drawFlags);

    // An external vertex buffer: drawn from buffers, never batched.
    const RenderNode& fromBuffers = Node(1);
    EXPECT_EQ(externalBuffer, Record(1).externalVertexBuffer);
    EXPECT_EQ(&DrawSpriteFromBuffers, fromBuffers.drawCallback);
    EXPECT_EQ(nullptr, fromBuffers.multiDrawCallback);
    EXPECT_EQ(0u, fromBuffers.drawFlags);

    // The node list's clean-up drops the references and clears them.
    m_Queue->Clear(false);
    // The one reference left is the sprite's own.
    EXPECT_EQ(1, sprite.GetRenderData().GetMeshData().GetRefCount());
    EXPECT_EQ(1, sprite.GetRenderData().GetBuffers().GetRefCount());
}

TEST_F(SpriteRendererNodesTest, ARendererWithTwoMaterialsGetsNoNodeAndTheMainThreadLogsIt)
{
    Sprite& sprite = NewSprite(4, 4);
    // Uploading first leaves the material count as the sole reason for the job to hold a renderer
    // back.
    ASSERT_TRUE(sprite.PrepareRenderData(true));
    TestSpriteRenderer& two = NewRenderer(&sprite);
    two.materials = {0, 0};
    TestSpriteRenderer& one = NewRenderer(&sprite);

    PrepareRenderNodesContext& job = Prepare({&two, &one}, true);
    ASSERT_EQ(1, job.outputIndex);
    ASSERT_EQ(1u, job.deferred.size()) << "the job leaves it to the main thread";
    // The deferred entry carries the place in the run, here 0 for the renderer with two materials,
    // so the main thread can find it again.
    EXPECT_EQ(0, job.deferred[0].position);

    // Capture starts after the job's run. Comparing the whole list also demands that the main
    // thread logs exactly one message.
    LogCapture log;
    // This run replaces the context behind job, so that reference must not be used below.
    PrepareRenderNodesContext& main = Prepare({&two, &one}, false);
    ASSERT_EQ(1, main.outputIndex);
    EXPECT_EQ(static_cast<const BaseRenderer*>(&one), Node(0).renderer);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{" has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to "
                                                       "reset the SpriteRenderer's material list."});
}

TEST_F(SpriteRendererNodesTest, TheJobFormChangesNothingAndHandsNotReadyRenderersBack)
{
    Sprite& notUploaded = NewSprite(8, 8);
    Sprite& uploaded = NewSprite(4, 4);
    ASSERT_TRUE(uploaded.PrepareRenderData(true));
    TestSpriteRenderer& waits = NewRenderer(&notUploaded);
    TestSpriteRenderer& ready = NewRenderer(&uploaded);
    TestSpriteRenderer& unloadedMaterial = NewRenderer(&uploaded);
    // An id with no loaded material behind it, which the job cannot resolve and must leave to the
    // main thread.
    unloadedMaterial.materials = {987654};
    TestSpriteRenderer& sliced = NewRenderer(&uploaded);
    sliced.drawMode = kSpriteDrawModeSliced;
    FillTestSpriteMesh(sliced.ownRenderData.GetWritableMeshData(), 4, 6);
    // Marks the renderer's own mesh as not yet uploaded, although the sprite it shows is.
    sliced.ownRenderData.gpuDirty = 1;
    // Preparing the second sprite has already created buffers, so the job is judged by the
    // difference and not by a count of zero.
    const int createdBefore = m_Device.CountCalls(kGfxOpCreateBuffer);

    PrepareRenderNodesContext& context = Prepare({&waits, &ready, &unloadedMaterial, &sliced}, true);
    // Handing a renderer back does not end the run: all four are consumed, one gives a node and
    // places 0, 2 and 3 are deferred.
    EXPECT_EQ(4, context.position);
    ASSERT_EQ(1, context.outputIndex);
    EXPECT_EQ(static_cast<const BaseRenderer*>(&ready), Node(0).renderer);
    ASSERT_EQ(3u, context.deferred.size());
    EXPECT_EQ(0, context.deferred[0].position);
    EXPECT_EQ(2, context.deferred[1].position);
    EXPECT_EQ(3, context.deferred[2].position);
    EXPECT_FALSE(notUploaded.IsRenderDataReady()) << "a job uploads nothing";
    EXPECT_EQ(1, sliced.ownRenderData.gpuDirty);
    EXPECT_EQ(createdBefore, m_Device.CountCalls(kGfxOpCreateBuffer));

    // The main thread then uploads the sliced renderer's own mesh and draws it.
    PrepareRenderNodesContext& main = Prepare({&sliced}, false);
    ASSERT_EQ(1, main.outputIndex);
    EXPECT_EQ(0, sliced.ownRenderData.gpuDirty);
    EXPECT_EQ(&sliced.ownRenderData.GetMeshData(), Record(0).mesh);
}

TEST_F(SpriteRendererNodesTest, MeshesWithoutOneSubMeshOrWithoutGeometryGiveNoNode)
{
    struct Case
    {
        const char* name;
        int subMeshes;
        uint32_t vertices;
        uint32_t indices;
        // Whether the incomplete-mesh message is expected. It is separate from drawing: a mesh
        // with no vertices gives no node and no message either.
        bool warns;
    };
    const Case cases[] = {
        {"two sub-meshes", 2, 4, 6, true},
        {"vertices but no indices", 1, 4, 0, true},
        {"no sub-mesh", 0, 4, 6, true},
        {"indices but no vertices", 1, 0, 6, false},
        {"one sub-mesh", 1, 4, 6, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sprite& sprite = NewSprite(8, 8);
        SpriteRenderData& renderData = sprite.GetRenderData();
        renderData.UnshareMeshData();
        SharedMeshData& mesh = renderData.GetWritableMeshData();
        FillTestSpriteMesh(mesh, c.vertices, c.indices);
        // The fill leaves exactly one sub-mesh, so clearing gives none and appending a copy gives
        // two.
        if (c.subMeshes == 0)
            mesh.m_SubMeshes.clear();
        if (c.subMeshes == 2)
            mesh.m_SubMeshes.push_back(mesh.m_SubMeshes[0]);
        renderData.uvDirty = 0;
        TestSpriteRenderer& renderer = NewRenderer(&sprite);
        LogCapture log;
        PrepareRenderNodesContext& context = Prepare({&renderer}, false);
        // A node needs one sub-mesh, vertices and indices together, which holds for the last row
        // alone.
        const bool drawn = c.subMeshes == 1 && c.vertices != 0 && c.indices != 0;
        EXPECT_EQ(drawn ? 1 : 0, context.outputIndex);
        // Asserted, not just expected, because the next check reads the first entry.
        ASSERT_EQ(c.warns ? 1u : 0u, log.Entries().size());
        if (c.warns)
        {
            EXPECT_EQ("Incomplete mesh data in Sprite. Please reimport or recreate the Sprite.", log.Entries()[0].message);
        }
        // Dropping the queue releases the drawn node's reference. In the rejected cases
        // preparation itself must have returned what it acquired, so the count is 1 for every row.
        m_Queue.reset();
        EXPECT_EQ(1, mesh.GetRefCount()) << "the acquired mesh went back";
    }
}

TEST_F(SpriteRendererNodesTest, SkippedRenderersAndTheEndOfTheRun)
{
    Sprite& sprite = NewSprite(8, 8);
    TestSpriteRenderer& spriteless = NewRenderer(nullptr);
    TestSpriteRenderer& removed = NewRenderer(&sprite);
    TestSpriteRenderer& drawn = NewRenderer(&sprite);
    TestSpriteRenderer& otherType = NewRenderer(&sprite);
    // Only the type bits are replaced; the other flags keep their values.
    otherType.GetRendererData().flags = (otherType.GetRendererData().flags & ~kRendererTypeMask) | kRendererMesh;
    m_SceneNodes.clear();
    PrepareRenderNodesContext* context = nullptr;
    // Removal pending is marked on the scene node after Prepare lays them out,
    // so lay out, mark and run by hand.
    m_SceneNodes.assign(4, SceneNode());
    TestSpriteRenderer* order[] = {&spriteless, &removed, &drawn, &otherType};
    m_Indices = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i)
        m_SceneNodes[static_cast<size_t>(i)].renderer = order[i];
    // The renderer has a valid sprite, so this flag alone is what keeps it from getting a node.
    m_SceneNodes[1].flags |= kSceneNodeRemovalPending;
    m_Queue = std::make_unique<RenderNodeQueue>(kMemRenderer);
    m_Queue->GetNodes().resize_uninitialized(4);
    m_Context = std::make_unique<PrepareRenderNodesContext>(*m_Queue, &m_Data);
    context = m_Context.get();
    context->indices = m_Indices.data();
    // The end lies past the last renderer, so it is the change of type that has to stop the run.
    context->end = 4;
    context->sceneNodes = m_SceneNodes.data();
    PrepareSpriteRenderNodes(*context);
    m_Queue->GetNodes().resize_uninitialized(static_cast<size_t>(context->outputIndex));
    // The spriteless and the removed renderer are consumed without a node and the third gives one:
    // position 3, output index 1.
    EXPECT_EQ(3, context->position) << "stopped at the renderer of another type";
    ASSERT_EQ(1, context->outputIndex);
    EXPECT_EQ(static_cast<const BaseRenderer*>(&drawn), Node(0).renderer);
}

TEST_F(SpriteRendererNodesTest, SortPointBoundsAndSnappingInTheNode)
{
    Sprite& sprite = NewSprite(8, 4, Vector2f(0.25f, 0.5f));
    Matrix4x4f matrix;
    // At a unit of 0.5 these are 2.5, 1.5 and -1 steps, which covers a tie rounding down, a tie
    // rounding up and an exact multiple.
    matrix.SetTranslate(Vector3f(1.25f, 0.75f, -0.5f));
    TestSpriteRenderer& center = NewRenderer(&sprite);
    TestSpriteRenderer& simple = NewRenderer(&sprite);
    simple.sortPoint = 1;
    simple.flipX = true;
    TestSpriteRenderer& sized = NewRenderer(&sprite);
    sized.sortPoint = 1;
    // Tiled mode takes its bounds from the renderer's local box and its geometry from the
    // renderer's own mesh, so both are filled in.
    sized.drawMode = kSpriteDrawModeTiled;
    FillTestSpriteMesh(sized.ownRenderData.GetWritableMeshData(), 4, 6);
    sized.localBox = AABB(Vector3f(0, 0, 0), Vector3f(4, 2, 0));
    for (TestSpriteRenderer* r : {&center, &simple, &sized})
    {
        r->SetWorldMatrix(matrix);
        // Bounds far from anything computed here, so a node that keeps them can be told from one
        // that works out its own.
        r->GetTransformInfo().worldAABB = AABB(Vector3f(7, 7, 7), Vector3f(1, 1, 1));
    }
    SetSpritePixelSnapUnit(0.5f);
    ASSERT_EQ(3, Prepare({&center, &simple, &sized}, false).outputIndex);

    EXPECT_EQ(Vector3f(7, 7, 7), Node(0).worldBounds.m_Center) << "sort point 0 keeps the renderer's bounds";
    // The matrix passed is the unsnapped one: snapping alters the node's matrix but not its
    // bounds. The third node likewise centres at 1.25 - 2 = -0.75 and not at 1 - 2.
    const AABB simpleBounds = SpriteSimpleBounds(sprite, true, false, matrix);
    EXPECT_EQ(simpleBounds.m_Center, Node(1).worldBounds.m_Center);
    EXPECT_EQ(simpleBounds.m_Extent, Node(1).worldBounds.m_Extent);
    // About the pivot: in x centre 0 + (2 x 0.25 - 1) x 4 = -2, extent
    // 0.75 x 4 = 3; in y the centred pivot keeps centre 0 and halves the
    // extent.
    EXPECT_EQ(Vector3f(1.25f - 2.0f, 0.75f, -0.5f), Node(2).worldBounds.m_Center);
    EXPECT_EQ(Vector3f(3, 1, 0), Node(2).worldBounds.m_Extent);
    // 1.25 and 0.75 are ties at a unit of 0.5: to the even multiple (1 and 1);
    // -0.5 is a multiple.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Vector3f(1.0f, 1.0f, -0.5f), Node(i).worldMatrix.GetPosition()) << i;
}

TEST_F(SpriteRendererNodesTest, PerDrawColourAndFlipOfEachPath)
{
    Sprite& sprite = NewSprite(8, 8);
    TestSpriteRenderer& buffers = NewRenderer(&sprite);
    buffers.externalVertexBuffer = reinterpret_cast<GfxBuffer*>(0x1000);
    buffers.color = ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f);
    buffers.flipX = true;
    buffers.maskInteraction = 1;
    TestSpriteRenderer& dynamic = NewRenderer(&sprite);
    dynamic.color = buffers.color;
    dynamic.flipY = true;
    // A value outside the usual mask settings, to see that drawing copes with whatever was stored.
    dynamic.maskInteraction = 7;
    // The renderer colour is converted according to the active colour space, so the test fixes
    // one.
    SetActiveColorSpace(kGammaColorSpace);
    ASSERT_EQ(2, Prepare({&buffers, &dynamic}, false).outputIndex);
    const uint32_t channels = (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0);

    // Clearing the device log restarts the call counts; the captured values are kept, so the next
    // draw lands at index 1.
    m_Device.ClearLog();
    DrawSpriteFromBuffers(*m_Queue, 0, channels, 0);
    ASSERT_EQ(1u, m_Captured.size());
    // The expected colour goes through 8 bits per component, so 0.5 comes back as a multiple of
    // 1/255 and not as exactly 0.5.
    const ColorRGBA32 converted = ConvertRendererColor(buffers.color);
    ExpectVector(Vector4f(converted.r / 255.0f, converted.g / 255.0f, converted.b / 255.0f, converted.a / 255.0f), m_Captured[0].color,
                 "buffers colour");
    // Drawing from buffers leaves the vertices as uploaded, so the flip is passed as a factor: -1
    // in x mirrors, 1 in y keeps.
    ExpectVector(Vector4f(-1, 1, 0, 0), m_Captured[0].flip, "buffers flip");
    EXPECT_EQ(1, m_Device.CountCalls(kGfxOpSetStencilState)) << "mask interaction 1";
    EXPECT_EQ(1, m_Device.CountCalls(kGfxOpDrawBuffers));

    m_Device.ClearLog();
    DrawSpriteDynamic(*m_Queue, 1, channels, 0);
    ASSERT_EQ(2u, m_Captured.size());
    // The dynamic path writes colour and flip into the copied vertices. The shader values must
    // then be neutral, or both would be applied twice.
    ExpectVector(Vector4f(1, 1, 1, 1), m_Captured[1].color, "dynamic colour");
    ExpectVector(Vector4f(1, 1, 0, 0), m_Captured[1].flip, "dynamic flip");
    EXPECT_EQ(0, m_Device.CountCalls(kGfxOpSetStencilState)) << "a stored 7 draws without a mask state";
    ASSERT_EQ(1u, VBO().draws.size());
    const TestDynamicVBO::Draw& draw = VBO().draws[0];
    // Position, colour, one texture coordinate.
    ASSERT_EQ(24u, draw.vertexStride);
    ASSERT_EQ(4u, draw.vertexCount);
    ASSERT_EQ(6u, draw.indexCount);
    dynamic_array<Vector2f> positions(kMemTempAlloc);
    dynamic_array<Vector2f> uvs(kMemTempAlloc);
    sprite.GetRenderData().GetVertexPositions(positions);
    sprite.GetRenderData().GetTexCoords(uvs);
    for (uint32_t v = 0; v < 4; ++v)
    {
        SCOPED_TRACE(v);
        const Vector3f p = ReadPosition(draw.vertices, 24, v);
        EXPECT_EQ(positions[v].x, p.x);
        EXPECT_EQ(-positions[v].y, p.y) << "flipped in y by the copy";
        ColorRGBA32 color;
        // The colour follows three floats of position, at byte 12, and takes 4 bytes; the texture
        // coordinate starts at 16 and ends the 24-byte vertex.
        std::memcpy(&color, draw.vertices.data() + v * 24 + 12, 4);
        EXPECT_EQ(converted, color);
        float uv[2];
        std::memcpy(uv, draw.vertices.data() + v * 24 + 16, 8);
        EXPECT_EQ(uvs[v].x, uv[0]);
        EXPECT_EQ(uvs[v].y, uv[1]);
    }
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    sprite.GetRenderData().GetIndices(indices);
    // A sprite drawn alone starts at vertex 0, so its indices are copied unchanged.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()), draw.indices);

    // A failed reservation draws nothing.
    VBO().failChunks = true;
    DrawSpriteDynamic(*m_Queue, 1, channels, 0);
    // The count stays at the one draw made before the failure.
    EXPECT_EQ(1u, VBO().draws.size());
}

TEST_F(SpriteRendererNodesTest, BatchingLimitsDecideWhatIsMerged)
{
    const uint32_t positionUV = (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0);
    // Position and TexCoord0 to TexCoord3 once widened: five channels.
    const uint32_t fiveChannels = (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0) | (1u << kVertexChannelTexCoord3);
    struct Sprite3
    {
        uint32_t vertices;
        uint32_t indices;
        int32_t mask;
    };
    struct Case
    {
        const char* name;
        std::vector<Sprite3> sprites;
        uint32_t channels;
        bool merge;
        // The vertex count of each draw in the order issued, which shows both what was merged and
        // where a new draw began.
        std::vector<uint32_t> drawnVertexCounts;
    };
    // The 300-vertex limit is held against each sprite, not the sum: 300 + 4 = 304 still merges.
    // The 900 works likewise: 150 x 5 = 750 fits and 200 x 5 = 1000 does not, though the merged
    // pair reaches 1500. Indices are summed: 16000 + 16000 = 32000 fits, and six more start a new
    // draw. Masks 0, 1, 0 give three draws, since nodes are not reordered to bring equal masks
    // together.
    const Case cases[] = {
        {"three small sprites", {{4, 6, 0}, {4, 6, 0}, {4, 6, 0}}, positionUV, true, {12}},
        {"batching off", {{4, 6, 0}, {4, 6, 0}}, positionUV, false, {4, 4}},
        {"301 vertices alone", {{301, 6, 0}, {4, 6, 0}, {4, 6, 0}}, positionUV, true, {301, 8}},
        {"300 vertices start", {{300, 6, 0}, {4, 6, 0}}, positionUV, true, {304}},
        {"a third above 900 vertex channels", {{150, 6, 0}, {150, 6, 0}, {200, 6, 0}}, fiveChannels, true, {300, 200}},
        {"different masks never together", {{4, 6, 0}, {4, 6, 1}, {4, 6, 0}}, positionUV, true, {4, 4, 4}},
        {"stored 5 only with itself", {{4, 6, 5}, {4, 6, 5}, {4, 6, 0}}, positionUV, true, {8, 4}},
        {"indices up to 32,000", {{4, 16000, 0}, {4, 16000, 0}, {4, 6, 0}}, positionUV, true, {8, 4}},
        // Alone it has nothing to draw.
        {"no indices starts nothing", {{4, 0, 0}, {4, 6, 0}, {4, 6, 0}}, positionUV, true, {8}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSpriteNodes nodes;
        // Reserved for all sprites of the case, because the nodes point into the record list.
        nodes.Reserve(c.sprites.size());
        std::vector<RenderNodeBatchDraw> draws;
        for (size_t i = 0; i < c.sprites.size(); ++i)
        {
            const uint32_t index = nodes.Add(c.sprites[i].vertices, c.sprites[i].indices, c.sprites[i].mask, Vector3f(10.0f * i, 0, 0));
            draws.push_back({index, 0});
        }
        // Both lists gather over the whole test, so each case starts them afresh.
        VBO().draws.clear();
        m_Captured.clear();
        // The first flag switches merging on or off; the others stay the same in every case.
        const uint8_t flags[kRenderNodeBatchFlagCount] = {static_cast<uint8_t>(c.merge ? 1 : 0), 1, 0, 0};
        RenderNodeBatch batch;
        batch.draws = draws.data();
        batch.drawCount = static_cast<uint32_t>(draws.size());
        batch.flags = flags;
        DrawSpriteBatch(nodes.Queue(), batch, c.channels);
        std::vector<uint32_t> drawn;
        for (const TestDynamicVBO::Draw& d : VBO().draws)
            drawn.push_back(d.vertexCount);
        EXPECT_EQ(c.drawnVertexCounts, drawn);
        // Asserted before the first entry is read. Colour and flip are neutral here as well, since
        // the batch puts them into the vertices.
        ASSERT_FALSE(m_Captured.empty());
        ExpectVector(Vector4f(1, 1, 1, 1), m_Captured[0].color, "batch colour");
        ExpectVector(Vector4f(1, 1, 0, 0), m_Captured[0].flip, "batch flip");
    }

    // A merged batch: each sprite by its own matrix, indices moved past the
    // vertices before them.
    TestSpriteNodes nodes;
    nodes.Reserve(2);
    // Elements of a braced list are evaluated from left to right, so the sprite at the origin is
    // node 0 and the one at x = 100 is node 1.
    const RenderNodeBatchDraw draws[] = {{nodes.Add(4, 6, 0, Vector3f(0, 0, 0)), 0}, {nodes.Add(4, 6, 0, Vector3f(100, 0, 0)), 0}};
    // Set after the node was added; the batch still sees it through the node's pointer to the
    // record.
    nodes.Record(1).flipX = 1;
    VBO().draws.clear();
    const uint8_t flags[kRenderNodeBatchFlagCount] = {1, 1, 0, 0};
    RenderNodeBatch batch;
    batch.draws = draws;
    batch.drawCount = 2;
    batch.flags = flags;
    DrawSpriteBatch(nodes.Queue(), batch, positionUV);
    ASSERT_EQ(1u, VBO().draws.size());
    const TestDynamicVBO::Draw& merged = VBO().draws[0];
    // Vertex 3 of the first sprite, unchanged by its identity matrix.
    EXPECT_EQ(Vector3f(3, 6, 0), ReadPosition(merged.vertices, merged.vertexStride, 3));
    // Vertex 7 is vertex 3 of the second sprite, after the first four: x = 3 becomes -3 and then
    // 97. Moving before mirroring would give -103.
    EXPECT_EQ(Vector3f(100 - 3, 6, 0), ReadPosition(merged.vertices, merged.vertexStride, 7)) << "mirrored in x, then moved";
    // Each sprite's own indices are 0, 1, 2, 3, 0, 1; the second set is raised by the 4 vertices
    // ahead of it.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 0, 1, 4, 5, 6, 7, 4, 5}), merged.indices);
}

TEST_F(SpriteRendererNodesTest, GetSpriteDrawBuffersNeedsAFormatAndADeclaration)
{
    Sprite& sprite = NewSprite(8, 8);
    TestSpriteRenderer& renderer = NewRenderer(&sprite);
    ASSERT_EQ(1, Prepare({&renderer}, false).outputIndex);
    const uint32_t channels = (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0);
    MeshVertexStreams streams;
    DrawBuffersRange range{};
    ASSERT_TRUE(GetSpriteDrawBuffers(Node(0), channels, streams, range));
    // The streams must name the very buffers of the sprite's upload, not copies.
    EXPECT_EQ(sprite.GetRenderData().GetBuffers().m_IndexBuffer, streams.indexBuffer);
    EXPECT_EQ(sprite.GetRenderData().GetBuffers().m_VertexStreams[0].buffer, streams.streams[0].buffer);
    EXPECT_EQ(6, range.indexCount);
    EXPECT_EQ(4, range.vertexCount);
    // A buffer set never uploaded has no vertex format.
    TestSpriteNodes nodes;
    nodes.Reserve(1);
    // Its buffer set was created but not filled, so the function has to report failure although
    // the node and its mesh are complete.
    const uint32_t bare = nodes.Add(4, 6);
    EXPECT_FALSE(GetSpriteDrawBuffers(nodes.Queue().GetNode(bare), channels, streams, range));
}

TEST_F(SpriteRendererNodesTest, ANodeKeepsItsMeshAndBuffersAfterItsSpriteIsEditedOrDestroyed)
{
    Sprite& edited = NewSprite(8, 8);
    Sprite* destroyed = &NewSprite(4, 4);
    TestSpriteRenderer& a = NewRenderer(&edited);
    TestSpriteRenderer& b = NewRenderer(destroyed);
    // The external buffer sends the first node down the path that draws from buffers; the second
    // uses the dynamic copy, so both ways of keeping data are covered.
    a.externalVertexBuffer = reinterpret_cast<GfxBuffer*>(0x1000);
    ASSERT_EQ(2, Prepare({&a, &b}, false).outputIndex);
    // Plain pointers are enough for the later comparisons, as the node's record holds the
    // references.
    const SharedMeshData* nodeMesh = Record(0).mesh;
    const GfxBuffer* nodeIndexBuffer = Record(0).buffers->m_IndexBuffer;
    // Counted before the edit: an index and a vertex buffer for each of the two sprites.
    const size_t liveBefore = m_Store->live.size();

    // Edited: the sprite takes new buffers and a new mesh, the node keeps its own.
    edited.GetRenderData().UnshareMeshData();
    edited.GetRenderData().SetDirty();
    ASSERT_TRUE(edited.PrepareRenderData(true));
    EXPECT_NE(nodeMesh, &edited.GetRenderData().GetMeshData());
    EXPECT_NE(nodeIndexBuffer, edited.GetRenderData().GetBuffers().m_IndexBuffer);
    // Destroyed: its buffers stay with the node.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), destroyed));
    Object::DeleteInstance(destroyed);
    // Neither the edit nor the destruction may delete a buffer while the nodes still refer to the
    // old sets.
    EXPECT_EQ(0, m_Store->deleted);

    m_Device.ClearLog();
    const uint32_t channels = (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0);
    DrawSpriteFromBuffers(*m_Queue, 0, channels, 0);
    ASSERT_EQ(1, m_Device.CountCalls(kGfxOpDrawBuffers));
    for (const GfxRecordedCall& call : m_Device.GetLog())
    {
        if (call.GetOperation() == kGfxOpDrawBuffers)
        {
            // The first recorded argument is the index buffer, which must be the one from before
            // the edit.
            EXPECT_EQ(nodeIndexBuffer, call.Get<GfxBuffer*>(0));
        }
    }
    // The sprite behind this node is gone, so its vertices come from the mesh the record kept.
    DrawSpriteDynamic(*m_Queue, 1, channels, 0);
    ASSERT_EQ(1u, VBO().draws.size());
    EXPECT_EQ(4u, VBO().draws[0].vertexCount);

    // The clean-up: the last holders delete the buffers they kept.
    m_Queue->Clear(false);
    // With 4 buffers before, 4 + 2 - 4 = 2 remain, and these belong to the edited sprite.
    EXPECT_EQ(liveBefore + 2 - 4, m_Store->live.size()) << "the edit made two, the clean-up deleted the old four";
}

TEST_F(SpriteRendererNodesTest, AddSpriteUserLinkJoinsTheSpritesUsers)
{
    Sprite* sprite = &NewSprite(8, 8);
    TestSpriteRenderer& renderer = NewRenderer(sprite);
    TestSpriteRenderer& spriteless = NewRenderer(nullptr);
    AddSpriteUserLink(renderer);
    // A renderer without a sprite has nothing to join, and the call must simply do nothing.
    AddSpriteUserLink(spriteless);
    // Reaches users through the sprite's list, so the linked renderer counts one change and the
    // other none.
    sprite->NotifyUsersChanged();
    EXPECT_EQ(1, renderer.user.changed);
    EXPECT_EQ(0, spriteless.user.changed);
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), sprite));
    Object::DeleteInstance(sprite);
    // Destroying the sprite tells its remaining users once. The renderer outlives it here, so the
    // user object is still there to be called.
    EXPECT_EQ(1, renderer.user.destroyed);
}
