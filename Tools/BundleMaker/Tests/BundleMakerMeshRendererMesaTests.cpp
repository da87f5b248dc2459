/*
 * Draws render nodes made from one loaded mesh renderer into small offscreen targets and judges
 * them by the pixels read back and the device's frame counters. The fixture builds a data folder
 * and starts the device before a test loads the scene, and takes everything down again in a set
 * order. The tests share one path: load, find the cube, update its renderer, prepare nodes, bind a
 * target, set the material's pass, draw. All but the first overwrite the prepared matrices and
 * draw through the batching call. Dynamic geometry and temporary buffers are installed and removed
 * by the tests that need them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "App/Shared/ContentNames.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/Camera/RenderLoops/RenderNodeBatch.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// The default folder's cube, loaded with its scene as the player loads it and
// drawn by the OpenGL ES device on Mesa's software driver through the render
// node its mesh renderer prepares.
namespace
{
// Width and height of the target in pixels. Under identity matrices a pixel is 0.25 wide in clip
// space, so a unit cube at the origin fills pixels 2 to 5. The tests sample at a quarter, a half
// and three quarters of this size, so it should stay a multiple of 4.
constexpr int kCubeMesaSize = 8;

class BundleMakerMeshRendererMesaTest : public FileTestFolder
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;

protected:
    // One GL context serves the whole suite; the result is kept in a static so that each SetUp can
    // tell whether there is one.
    static void SetUpTestSuite() { s_HaveMesaContext = OpenMesaGLContext(); }
    static void TearDownTestSuite() { CloseMesaGLContext(); }

    void SetUp() override
    {
        FileTestFolder::SetUp();
        // The skip returns from SetUp here, before the managers and the device exist, and
        // m_Started stays false for TearDown to see.
        if (!s_HaveMesaContext)
            GTEST_SKIP() << "no EGL display";
        InitializeBundleMaker(&RegisterBundleMakerTestClasses);
        // The class hooks the player runs when the engine initialises.
        static const bool hooked = []
        {
            // The initialiser of a function-local static runs once per process, so these hooks run
            // in the first SetUp that gets this far and not again for later tests. The support
            // table is built last, after all three classes.
            Renderer::InitializeClass();
            MeshRenderer::InitializeClass();
            MeshFilter::InitializeClass();
            GetMessageHandler().BuildSupportTable();
            return true;
        }();
        (void)hooked;
        // The managers come up in this order and TearDown cleans them up in the reverse one.
        InitializeAsyncReadManager();
        InitPersistentManager();
        InitSceneManager();
        ASSERT_TRUE(MakeMasterGLContextCurrent());
        std::string error;
        ASSERT_EQ(MakeDataFolder(MakeCubeDataFolderDescription(), "default", Path("Data"), ArchiveMode::kNone, false, error),
                  MakeFolderResult::kMade)
            << error;
        // The tests name their files relatively, as \"level0\" and \"sharedassets0.assets\", so
        // the working directory has to be the made folder before a scene is loaded.
        GetFileSystem().SetCurrentDirectory(Path("Data").c_str());
        // Where the player's start-up points the built-in resources.
        GetPersistentManager().SetPathRemap("library/velto default resources", "velto default resources");
        // The device exists before anything loads, as in the player: meshes
        // upload and shaders make their programs for it while they load.
        ASSERT_TRUE(m_Session.Start());
        m_Device = m_Session.device;
        InstallMeshGpuUpload();
        m_Started = true;
    }
    void TearDown() override
    {
        // False after a skipped SetUp, when there is no device session or manager to take down.
        if (m_Started)
        {
            // What the scene loaded goes while the device still exists.
            CleanupPreloadManager();
            // The order matters. Loaded meshes and shaders hold resources of the device, so they
            // go before the upload hook is removed and the session stops, and the managers that
            // track loaded objects go after that.
            UnloadEverything();
            Shader::CleanupClass();
            m_ShaderAssetServicesSeam.Install(nullptr);
            UninstallMeshGpuUpload();
            m_Session.Stop();
            CleanupSceneManager();
            CleanupPersistentManager();
            CleanupAsyncReadManager();
        }
        // Outside the condition because the base SetUp ran even when the test was then skipped.
        FileTestFolder::TearDown();
    }
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    static void UnloadEverything()
    {
        // Works in two passes: first the game objects, by destroying the roots of their
        // hierarchies, then whatever persistent objects are still loaded, such as the meshes and
        // materials that came from files.
        dynamic_array<Object*> objects;
        Object::FindAllObjectsOfType(TypeOf<GameObject>(), objects);
        // Ids are collected instead of pointers and resolved one at a time just before use,
        // because destroying one object can take others with it and leave a stored pointer
        // dangling.
        std::vector<InstanceID> roots;
        for (Object* object : objects)
        {
            auto& gameObject = static_cast<GameObject&>(*object);
            // Children are left out, since they go with their root. A game object without a
            // transform has no parent to ask for and counts as a root.
            if (gameObject.GetTransformPtr() == nullptr || gameObject.GetTransform().GetParent() == nullptr)
                roots.push_back(gameObject.GetInstanceID());
        }
        for (InstanceID root : roots)
            DestroyObjectImmediate(PPtr<Object>::FromInstanceID(root).Get());
        // The old list may point at objects that were just destroyed, so it is emptied before the
        // second search.
        objects.clear();
        Object::FindAllObjectsOfType(TypeOf<Object>(), objects);
        for (Object* object : objects)
            if (object->IsPersistent())
                Object::UnloadInstance(object);
    }

    // Gives the first match in search order, or null, which callers assert on, so the name should
    // be unique in the scene. Persistent objects of the same name are passed over. The cast holds
    // because the search was for game objects.
    static GameObject* FindSceneObject(const char* name)
    {
        dynamic_array<Object*> objects;
        Object::FindAllObjectsOfType(TypeOf<GameObject>(), objects);
        for (Object* object : objects)
            if (!object->IsPersistent() && std::string(object->GetName()) == name)
                return static_cast<GameObject*>(object);
        return nullptr;
    }

    // Rows are packed, 4 bytes to a pixel: (4, 4) starts at byte (4 * 8 + 4) * 4 = 144. The row
    // length is fixed to kCubeMesaSize, so tests with larger targets index their pixels
    // themselves. Ints are returned because they print as numbers in a failure message, where
    // uint8_t would print as characters.
    static std::vector<int> PixelBytes(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const size_t at = (static_cast<size_t>(y) * kCubeMesaSize + static_cast<size_t>(x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
    // Halves round away from zero: 0.5 becomes 127.5 and then 128, and 0.25 becomes 63.75 and then
    // 64, so the cube's colour is expected as 255, 128, 64, 255.
    static std::vector<int> ColorBytes(const ColorRGBAf& color)
    {
        return {static_cast<int>(std::lround(color.r * 255.0f)), static_cast<int>(std::lround(color.g * 255.0f)),
                static_cast<int>(std::lround(color.b * 255.0f)), static_cast<int>(std::lround(color.a * 255.0f))};
    }

    static inline bool s_HaveMesaContext = false;
    MesaGLESDeviceSession m_Session;
    // Borrowed from m_Session after its Start; not to be used once the session has stopped.
    GfxDeviceGLES* m_Device = nullptr;
    bool m_Started = false;
};

TEST_F(BundleMakerMeshRendererMesaTest, TheMadeCubeDrawsItsMaterialColourThroughItsPreparedNode)
{
    if (Stopped())
        return;
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.CreateEmptyActiveScene();
    LoadSceneParameters parameters;
    parameters.mode = LoadSceneOperation::kFirstScene;
    Scene* scene = scenes.LoadScene(ContentNames::kMainScenePath, "level0", "sharedassets0.assets", nullptr, 0, parameters);
    ASSERT_NE(scene, nullptr);
    // The scene has to be fully loaded when the call returns, since its objects are looked up at
    // once.
    ASSERT_EQ(scene->GetLoadState(), Scene::kLoaded);

    GameObject* cube = FindSceneObject(ContentNames::kCubeObjectName);
    ASSERT_NE(cube, nullptr);
    MeshRenderer* renderer = cube->QueryComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->IsInScene());
    ASSERT_NE(renderer->GetCachedMesh(), nullptr) << "the filter handed its mesh over on load";
    EXPECT_STREQ(renderer->GetCachedMesh()->GetName(), "Cube.fbx");
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    Material* material = PPtr<Material>::FromInstanceID(renderer->GetMaterial(0)).Get();
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "Unlit Color Material");

    // The node of the renderer's scene entry, by the immediate preparation.
    GLESConsoleCapture console;
    GetRendererTypeUpdates().UpdateRenderer(*renderer, nullptr);
    RenderNodeQueue queue(kMemRenderer);
    // The slot is raw memory until the preparation writes it, so the node is read only after
    // outputIndex has confirmed that one was produced.
    queue.GetNodes().resize_uninitialized(1);
    PrepareRenderNodesData data;
    PrepareRenderNodesContext context(queue, &data);
    // The context keeps a pointer to this local, which must therefore outlive the preparation
    // call.
    const int32_t entry = renderer->GetRendererSceneHandle();
    context.indices = &entry;
    context.end = 1;
    context.sceneNodes = GetRendererScene().GetNodes();
    PrepareMeshRendererNodes(context);
    ASSERT_EQ(context.outputIndex, 1);
    const RenderNode& node = queue.GetNode(0);
    ASSERT_NE(node.drawCallback, nullptr);
    // The pixel checks below rest on this: a cube away from the origin would cover other pixels.
    EXPECT_EQ(node.worldMatrix.GetPosition(), Vector3f::zero);

    // The unit cube at the origin under an identity view and projection
    // covers the middle half of the target.
    RenderSurfaceBase* color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), kCubeMesaSize, kCubeMesaSize, 1, 1, kTexDim2D,
                                                                  kFormatRGBA8_UNorm, 0);
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = color;
    binding.colorCount = 1;
    m_Device->SetRenderTargets(binding);
    m_Device->SetViewport(RectInt(0, 0, kCubeMesaSize, kCubeMesaSize));
    // Blue differs from the cube's orange in every colour channel, so an uncovered pixel cannot
    // pass for a drawn one.
    const ColorRGBAf clear(0.0f, 0.0f, 1.0f, 1.0f);
    m_Device->Clear(1, clear, 1.0f, 0);
    m_Device->SetProjectionMatrix(Matrix4x4f::identity);
    m_Device->SetViewMatrix(Matrix4x4f::identity);

    ShaderPassContext passContext(kMemShader);
    // The pass has to be set before the node is drawn, and its result is handed on to the draw
    // callback. All bits set is taken as failure, reported with the captured console text.
    const uint32_t channels = material->SetPass(0, passContext);
    ASSERT_NE(channels, 0xFFFFFFFFu) << console.text;
    node.drawCallback(queue, 0, channels, 0);

    std::vector<uint8_t> pixels(kCubeMesaSize * kCubeMesaSize * 4, 0);
    ASSERT_TRUE(m_Device->ReadbackImage(0, 0, kCubeMesaSize, kCubeMesaSize, pixels.data()));
    // Pixel (4, 4) lies inside the cube's range of 2 to 5 and pixel (0, 0) outside it, so the pair
    // shows both that the cube was drawn and that it did not flood the target.
    EXPECT_EQ(PixelBytes(pixels, kCubeMesaSize / 2, kCubeMesaSize / 2), ColorBytes(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f)));
    EXPECT_EQ(PixelBytes(pixels, 0, 0), ColorBytes(clear));
    EXPECT_EQ(console.text, "");

    // The queue and the surface are given up while the scene's objects and the device still exist;
    // the fixture removes those afterwards.
    queue.Clear(false);
    m_Device->DestroyRenderSurface(color);
}

TEST_F(BundleMakerMeshRendererMesaTest, TwoSmallCubesOfOneMaterialAreDrawnAsOneDynamicBatch)
{
    if (Stopped())
        return;
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.CreateEmptyActiveScene();
    LoadSceneParameters parameters;
    parameters.mode = LoadSceneOperation::kFirstScene;
    Scene* scene = scenes.LoadScene(ContentNames::kMainScenePath, "level0", "sharedassets0.assets", nullptr, 0, parameters);
    ASSERT_NE(scene, nullptr);
    GameObject* cube = FindSceneObject(ContentNames::kCubeObjectName);
    ASSERT_NE(cube, nullptr);
    MeshRenderer* renderer = cube->QueryComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    Material* material = PPtr<Material>::FromInstanceID(renderer->GetMaterial(0)).Get();
    ASSERT_NE(material, nullptr);

    // The cube's node twice, halved and moved to the left and right quarter.
    GLESConsoleCapture console;
    GetRendererTypeUpdates().UpdateRenderer(*renderer, nullptr);
    RenderNodeQueue queue(kMemRenderer);
    queue.GetNodes().resize_uninitialized(2);
    PrepareRenderNodesData data;
    PrepareRenderNodesContext context(queue, &data);
    // The same scene handle twice gives two nodes with one mesh and one material, the condition
    // for merging them.
    const int32_t entries[2] = {renderer->GetRendererSceneHandle(), renderer->GetRendererSceneHandle()};
    context.indices = entries;
    context.end = 2;
    context.sceneNodes = GetRendererScene().GetNodes();
    PrepareMeshRendererNodes(context);
    ASSERT_EQ(context.outputIndex, 2);
    // The matrices are replaced in the nodes after the preparation, so the renderer's own
    // transform stays as it was loaded.
    for (uint32_t i = 0; i < 2; ++i)
    {
        Matrix4x4f world;
        world.SetTranslate(Vector3f(i == 0 ? -0.5f : 0.5f, 0.0f, 0.0f));
        // Only the diagonal is written, after SetTranslate has filled the matrix. The cubes become
        // 0.5 wide around x = -0.5 and 0.5 and so cover pixel columns 1 to 2 and 5 to 6, in rows 3
        // and 4.
        world(0, 0) = world(1, 1) = world(2, 2) = 0.5f;
        queue.GetNode(i).worldMatrix = world;
    }

    RenderSurfaceBase* color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), kCubeMesaSize, kCubeMesaSize, 1, 1, kTexDim2D,
                                                                  kFormatRGBA8_UNorm, 0);
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = color;
    binding.colorCount = 1;
    m_Device->SetRenderTargets(binding);
    m_Device->SetViewport(RectInt(0, 0, kCubeMesaSize, kCubeMesaSize));
    const ColorRGBAf clear(0.0f, 0.0f, 1.0f, 1.0f);
    m_Device->Clear(1, clear, 1.0f, 0);
    m_Device->SetProjectionMatrix(Matrix4x4f::identity);
    m_Device->SetViewMatrix(Matrix4x4f::identity);
    ShaderPassContext passContext(kMemShader);
    const uint32_t channels = material->SetPass(0, passContext);
    ASSERT_NE(channels, 0xFFFFFFFFu) << console.text;

    // The device's dynamic buffer, as the player's graphics start-up makes it.
    InstallDynamicGeometry();
    const RenderNodeBatchDraw draws[2] = {{0, 0}, {1, 0}};
    const uint8_t flags[kRenderNodeBatchFlagCount] = {1, 1, 0, 0};
    RenderNodeBatch batch;
    batch.draws = draws;
    batch.drawCount = 2;
    batch.flags = flags;
    // The device's counters run on from draw to draw, so the tests compare differences and not
    // totals.
    const int32_t batchesBefore = m_Device->GetFrameStats().dynamicBatches;
    DrawMeshNodesBatched(queue, batch, channels);
    EXPECT_EQ(1, m_Device->GetFrameStats().dynamicBatches - batchesBefore);

    std::vector<uint8_t> pixels(kCubeMesaSize * kCubeMesaSize * 4, 0);
    ASSERT_TRUE(m_Device->ReadbackImage(0, 0, kCubeMesaSize, kCubeMesaSize, pixels.data()));
    const std::vector<int> cubeColor = ColorBytes(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    // Columns 2 and 6 fall inside the two cubes and column 4 in the gap between them, which must
    // keep the clear colour. A batch that lost one node's matrix would fail at least one of the
    // three.
    EXPECT_EQ(PixelBytes(pixels, kCubeMesaSize / 4, kCubeMesaSize / 2), cubeColor);
    EXPECT_EQ(PixelBytes(pixels, kCubeMesaSize * 3 / 4, kCubeMesaSize / 2), cubeColor);
    EXPECT_EQ(PixelBytes(pixels, kCubeMesaSize / 2, kCubeMesaSize / 2), ColorBytes(clear));
    EXPECT_EQ(console.text, "");

    // A run of one candidate is drawn alone, with no batch.
    batch.drawCount = 1;
    const int32_t drawsBefore = m_Device->GetFrameStats().draws;
    DrawMeshNodesBatched(queue, batch, channels);
    // Still measured from the count before the first call, so 1 means that this second call added
    // no batch; the next line shows that it did add a draw.
    EXPECT_EQ(1, m_Device->GetFrameStats().dynamicBatches - batchesBefore);
    EXPECT_EQ(1, m_Device->GetFrameStats().draws - drawsBefore);
    EXPECT_EQ(console.text, "");

    // Installed by this test, so removed by it too, before the fixture stops the device.
    UninstallDynamicGeometry();
    queue.Clear(false);
    m_Device->DestroyRenderSurface(color);
}
// Five hundred small cubes of one material in a 25 x 20 grid, placed and
// scaled by binary fractions so that the CPU's transform and the GPU's agree to
// the bit: merged, they are one dynamic batch written by geometry jobs, one
// draw for 500 nodes, and the frame is pixel for pixel the frame of the 500
// draws of the nodes alone.
TEST_F(BundleMakerMeshRendererMesaTest, FiveHundredSmallCubesAreOneJobWrittenBatchPixelIdenticalToTheirOwnDraws)
{
    if (Stopped())
        return;
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.CreateEmptyActiveScene();
    LoadSceneParameters parameters;
    parameters.mode = LoadSceneOperation::kFirstScene;
    ASSERT_NE(scenes.LoadScene(ContentNames::kMainScenePath, "level0", "sharedassets0.assets", nullptr, 0, parameters), nullptr);
    GameObject* cube = FindSceneObject(ContentNames::kCubeObjectName);
    ASSERT_NE(cube, nullptr);
    MeshRenderer* renderer = cube->QueryComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    Material* material = PPtr<Material>::FromInstanceID(renderer->GetMaterial(0)).Get();
    ASSERT_NE(material, nullptr);

    constexpr uint32_t kCubes = 500;
    // At 128 pixels a clip-space unit is 64 pixels, which puts the edges of the cubes below on
    // whole pixels.
    constexpr int kSize = 128;
    GLESConsoleCapture console;
    GetRendererTypeUpdates().UpdateRenderer(*renderer, nullptr);
    RenderNodeQueue queue(kMemRenderer);
    queue.GetNodes().resize_uninitialized(kCubes);
    PrepareRenderNodesData data;
    PrepareRenderNodesContext context(queue, &data);
    // One handle repeated 500 times: the scene holds a single cube, and the nodes differ only by
    // the matrices written afterwards.
    std::vector<int32_t> entries(kCubes, renderer->GetRendererSceneHandle());
    context.indices = entries.data();
    context.end = static_cast<int32_t>(kCubes);
    context.sceneNodes = GetRendererScene().GetNodes();
    PrepareMeshRendererNodes(context);
    ASSERT_EQ(context.outputIndex, static_cast<int32_t>(kCubes));
    std::vector<RenderNodeBatchDraw> draws(kCubes);
    for (uint32_t i = 0; i < kCubes; ++i)
    {
        Matrix4x4f world;
        // The column is i % 25 and the row i / 25. A step of 0.078125 is 5 pixels and a cube of
        // 0.0625 is 4, so neighbours stay one pixel apart. The first centre is at pixel (4, 16)
        // and the last column's at x = 0.9375, pixel 124, so the grid fits the target.
        world.SetTranslate(Vector3f(-0.9375f + 0.078125f * static_cast<float>(i % 25), -0.75f + 0.078125f * static_cast<float>(i / 25), 0.0f));
        world(0, 0) = world(1, 1) = world(2, 2) = 0.0625f;
        queue.GetNode(i).worldMatrix = world;
        draws[i] = {i, 0};
    }

    RenderSurfaceBase* color =
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), kSize, kSize, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = color;
    binding.colorCount = 1;
    m_Device->SetRenderTargets(binding);
    m_Device->SetViewport(RectInt(0, 0, kSize, kSize));
    m_Device->SetProjectionMatrix(Matrix4x4f::identity);
    m_Device->SetViewMatrix(Matrix4x4f::identity);
    ShaderPassContext passContext(kMemShader);
    const uint32_t channels = material->SetPass(0, passContext);
    ASSERT_NE(channels, 0xFFFFFFFFu) << console.text;

    // The device's dynamic geometry and the temporary buffers the jobs write,
    // as the player's graphics start-up makes them.
    InstallDynamicGeometry();
    // A manager that already exists is used and left alone; only one created here is destroyed at
    // the end.
    const bool ownBufferManager = GetRenderBufferManager() == nullptr;
    if (ownBufferManager)
        CreateRenderBufferManager();
    const ColorRGBAf clear(0.0f, 0.0f, 1.0f, 1.0f);
    // Draws the same 500 nodes into a cleared target and returns its pixels, with the counters of
    // this draw alone in counted. The flags are the only difference between calls: with null the
    // nodes are drawn one by one, with merge they may be joined.
    const auto frame = [&](const uint8_t* flags, GfxFrameStats& counted)
    {
        m_Device->Clear(1, clear, 1.0f, 0);
        RenderNodeBatch batch;
        batch.draws = draws.data();
        batch.drawCount = kCubes;
        batch.flags = flags;
        // A copy, because the draw below changes the device's counters and the difference needs
        // the earlier values.
        const GfxFrameStats before = m_Device->GetFrameStats();
        DrawMeshNodesBatched(queue, batch, channels);
        const GfxFrameStats& after = m_Device->GetFrameStats();
        counted.draws = after.draws - before.draws;
        counted.dynamicBatches = after.dynamicBatches - before.dynamicBatches;
        counted.dynamicBatchedMeshes = after.dynamicBatchedMeshes - before.dynamicBatchedMeshes;
        counted.dynamicBatchedVertices = after.dynamicBatchedVertices - before.dynamicBatchedVertices;
        std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
        EXPECT_TRUE(m_Device->ReadbackImage(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    };
    const uint8_t merge[kRenderNodeBatchFlagCount] = {1, 1, 0, 0};
    // Read around the merged frame only, so the later frame of single draws cannot add to the
    // difference.
    const int jobsBefore = GetGeometryJobTable().GetJobCount();
    GfxFrameStats batched;
    const std::vector<uint8_t> batchedPixels = frame(merge, batched);
    const int jobs = GetGeometryJobTable().GetJobCount() - jobsBefore;
    GfxFrameStats alone;
    const std::vector<uint8_t> alonePixels = frame(nullptr, alone);

    EXPECT_EQ(batched.draws, 1) << "fewer draws than the 500 nodes";
    EXPECT_EQ(batched.dynamicBatches, 1);
    EXPECT_EQ(batched.dynamicBatchedMeshes, 500);
    // Every cube brings its full 24 vertices into the batch, 12000 in all.
    EXPECT_EQ(batched.dynamicBatchedVertices, 500 * 24);
    EXPECT_EQ(jobs, 1) << "one geometry job index for the group";
    EXPECT_EQ(alone.draws, 500);
    EXPECT_EQ(alone.dynamicBatches, 0);
    ASSERT_EQ(batchedPixels.size(), alonePixels.size());
    size_t differing = 0;
    for (size_t at = 0; at < batchedPixels.size(); ++at)
        differing += batchedPixels[at] != alonePixels[at] ? 1 : 0;
    // No tolerance is allowed, so a single vertex rounded differently by the CPU could fail this
    // by moving an edge over a pixel.
    EXPECT_EQ(differing, 0u);
    // The cubes are there: the first one's middle has the material's colour.
    const std::vector<int> cubeColor = ColorBytes(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    // Row 16, column 4, the centre of the first cube, at 4 bytes a pixel: byte 8208. Two equal but
    // empty frames would pass the comparison above, and this check rules them out.
    const size_t middle = (16u * kSize + 4u) * 4u;
    EXPECT_EQ((std::vector<int>{batchedPixels[middle], batchedPixels[middle + 1], batchedPixels[middle + 2], batchedPixels[middle + 3]}), cubeColor);
    EXPECT_EQ(console.text, "");

    // The temporary buffers are released while the buffer manager and the device are both still
    // there.
    ReleaseTempGeometryBuffers();
    if (ownBufferManager)
        DestroyRenderBufferManager();
    UninstallDynamicGeometry();
    queue.Clear(false);
    m_Device->DestroyRenderSurface(color);
}
// A one-sided triangle mirrored in x (an odd negative scale) shows its front
// only because its own draw turns the winding; a dynamic batch is drawn with
// an identity matrix, which turns nothing, so without its triangles written
// turned over the culled faces would vanish. Three mirrored triangles, merged
// into one job-written batch, give the pixels of their three own draws, and
// those pixels are the triangles' colour (the face is seen, not culled); so
// do they through the device's own dynamic batching.
TEST_F(BundleMakerMeshRendererMesaTest, MirroredMeshesInADynamicBatchShowTheFacesTheirOwnDrawsShow)
{
    if (Stopped())
        return;
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.CreateEmptyActiveScene();
    LoadSceneParameters parameters;
    parameters.mode = LoadSceneOperation::kFirstScene;
    ASSERT_NE(scenes.LoadScene(ContentNames::kMainScenePath, "level0", "sharedassets0.assets", nullptr, 0, parameters), nullptr);
    GameObject* cube = FindSceneObject(ContentNames::kCubeObjectName);
    ASSERT_NE(cube, nullptr);
    MeshRenderer* renderer = cube->QueryComponent<MeshRenderer>();
    MeshFilter* filter = cube->QueryComponent<MeshFilter>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(filter, nullptr);
    Material* material = PPtr<Material>::FromInstanceID(renderer->GetMaterial(0)).Get();
    ASSERT_NE(material, nullptr);

    // One triangle in the corner of its local x and y, wound so that its
    // plain draw faces the camera (the first frame shows it).
    Mesh* triangle = CreateObjectFromCode<Mesh>();
    const Vector3f corners[3] = {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.0f, 0.0f), Vector3f(0.0f, 0.5f, 0.0f)};
    triangle->SetVertices(corners, 3);
    // The sub-mesh has to exist before indices can be set on it.
    triangle->SetSubMeshCount(1, false);
    // In this order the cross product of the edges, (0, 0.5, 0) and (0.5, 0, 0), is (0, 0, -0.25),
    // so the face looks towards negative z. The order 0, 1, 2 would turn it away.
    const uint32_t indices[3] = {0, 2, 1};
    ASSERT_TRUE(triangle->SetIndices(indices, 3, 0, kPrimitiveTriangles, true, 0));
    // Made in code and not loaded from a file, so its data is uploaded by an explicit call before
    // it is drawn.
    triangle->UploadMeshData();
    // The filter passes the mesh to the renderer, so this comes before the renderer is updated and
    // its nodes are prepared.
    filter->SetMesh(triangle);

    constexpr uint32_t kTriangles = 3;
    constexpr int kSize = 32;
    GLESConsoleCapture console;
    GetRendererTypeUpdates().UpdateRenderer(*renderer, nullptr);
    RenderNodeQueue queue(kMemRenderer);
    queue.GetNodes().resize_uninitialized(kTriangles);
    PrepareRenderNodesData data;
    PrepareRenderNodesContext context(queue, &data);
    std::vector<int32_t> entries(kTriangles, renderer->GetRendererSceneHandle());
    context.indices = entries.data();
    context.end = static_cast<int32_t>(kTriangles);
    context.sceneNodes = GetRendererScene().GetNodes();
    PrepareMeshRendererNodes(context);
    ASSERT_EQ(context.outputIndex, static_cast<int32_t>(kTriangles));
    std::vector<RenderNodeBatchDraw> draws(kTriangles);
    // Writes the three nodes afresh, plain or mirrored, so one queue serves every frame of the
    // test.
    const auto place = [&](bool mirrored)
    {
        for (uint32_t i = 0; i < kTriangles; ++i)
        {
            Matrix4x4f world;
            // The origins are (-0.25, -0.75), (0.25, -0.25) and (-0.25, 0.25). With sides of 0.5
            // the triangles occupy separate bands in y and stay inside the target, also when
            // mirrored: the first then spans x from -0.75 to -0.25.
            world.SetTranslate(Vector3f(-0.25f + 0.5f * static_cast<float>(i % 2), -0.75f + 0.5f * static_cast<float>(i), 0.0f));
            world(0, 0) = mirrored ? -1.0f : 1.0f;
            world(1, 1) = world(2, 2) = 1.0f;
            queue.GetNode(i).worldMatrix = world;
            // The nodes were prepared from the loaded cube's transform, and writing a matrix does
            // not change this field. It has to agree with the sign of the scale, as it is what
            // marks the node's winding as reversed.
            queue.GetNode(i).transformType = mirrored ? kOddNegativeScaleTransform : kNoScaleTransform;
            draws[i] = {i, 0};
        }
    };

    RenderSurfaceBase* color =
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), kSize, kSize, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = color;
    binding.colorCount = 1;
    m_Device->SetRenderTargets(binding);
    m_Device->SetViewport(RectInt(0, 0, kSize, kSize));
    m_Device->SetProjectionMatrix(Matrix4x4f::identity);
    m_Device->SetViewMatrix(Matrix4x4f::identity);
    ShaderPassContext passContext(kMemShader);
    const uint32_t channels = material->SetPass(0, passContext);
    ASSERT_NE(channels, 0xFFFFFFFFu) << console.text;

    InstallDynamicGeometry();
    const bool ownBufferManager = GetRenderBufferManager() == nullptr;
    if (ownBufferManager)
        CreateRenderBufferManager();
    const ColorRGBAf clear(0.0f, 0.0f, 1.0f, 1.0f);
    const std::vector<int> triangleColor = ColorBytes(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    // Returns the frame's pixels, the number of dynamic batches it added and the number of pixels
    // that match the triangles' colour exactly. A culled face leaves only the clear colour and a
    // count of 0.
    const auto frame = [&](const uint8_t* flags, int32_t& batches, size_t& coloured)
    {
        m_Device->Clear(1, clear, 1.0f, 0);
        RenderNodeBatch batch;
        batch.draws = draws.data();
        batch.drawCount = kTriangles;
        batch.flags = flags;
        const int32_t before = m_Device->GetFrameStats().dynamicBatches;
        DrawMeshNodesBatched(queue, batch, channels);
        batches = m_Device->GetFrameStats().dynamicBatches - before;
        std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
        EXPECT_TRUE(m_Device->ReadbackImage(0, 0, kSize, kSize, pixels.data()));
        coloured = 0;
        for (size_t at = 0; at < pixels.size(); at += 4)
            coloured += std::vector<int>{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]} == triangleColor ? 1 : 0;
        return pixels;
    };
    const uint8_t merge[kRenderNodeBatchFlagCount] = {1, 1, 0, 0};
    int32_t batches = 0;
    size_t plainColoured = 0;
    // The plain frame is a control: were the triangle wound the wrong way to begin with, the
    // mirrored frames would prove nothing about turning it.
    place(false);
    frame(nullptr, batches, plainColoured);
    EXPECT_GT(plainColoured, 0u) << "the plain triangle faces the camera";

    place(true);
    size_t aloneColoured = 0;
    const std::vector<uint8_t> alone = frame(nullptr, batches, aloneColoured);
    EXPECT_EQ(batches, 0);
    size_t batchedColoured = 0;
    const std::vector<uint8_t> batched = frame(merge, batches, batchedColoured);
    EXPECT_EQ(batches, 1) << "the three are one batch";
    // Needed beside the equality below, which would also hold if both frames had culled every
    // triangle and counted 0.
    EXPECT_GT(aloneColoured, 0u) << "mirrored, each own draw still shows the face";
    EXPECT_EQ(batchedColoured, aloneColoured);
    size_t differing = 0;
    for (size_t at = 0; at < batched.size(); ++at)
        differing += batched[at] != alone[at] ? 1 : 0;
    EXPECT_EQ(differing, 0u);

    // Without temporary geometry buffers the device's own dynamic batch takes
    // them, its winding turned for all three.
    {
        // The override lasts for this block. With no acquire function there is no temporary buffer
        // for a job to write, which leads the same nodes and flags down the device's own path.
        Seam<TempGeometryBufferPool>::ScopedOverride noPool;
        noPool->acquire = nullptr;
        size_t deviceColoured = 0;
        const std::vector<uint8_t> byDevice = frame(merge, batches, deviceColoured);
        // The three must still form one batch here; single draws would give the right pixels too
        // and hide a path that was not taken.
        EXPECT_EQ(batches, 1);
        EXPECT_EQ(deviceColoured, aloneColoured);
        differing = 0;
        for (size_t at = 0; at < byDevice.size(); ++at)
            differing += byDevice[at] != alone[at] ? 1 : 0;
        EXPECT_EQ(differing, 0u) << "the device's batch";
    }
    EXPECT_EQ(console.text, "");

    // Runs after the block above has ended and with it the override, before the manager and the
    // dynamic geometry go.
    ReleaseTempGeometryBuffers();
    if (ownBufferManager)
        DestroyRenderBufferManager();
    UninstallDynamicGeometry();
    queue.Clear(false);
    m_Device->DestroyRenderSurface(color);
    // The filter belongs to the scene and lives until TearDown, so it has to let go of the mesh
    // before the mesh is destroyed.
    filter->SetMesh(nullptr);
    // UnloadEverything unloads only persistent objects once the hierarchies are gone, so a mesh
    // made in code has to be destroyed by the test.
    DestroyObjectImmediate(triangle);
}
} // namespace
