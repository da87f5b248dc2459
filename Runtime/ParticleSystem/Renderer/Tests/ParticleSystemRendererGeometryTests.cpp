/*
 * Runs the particle renderer from a prepared particle system to the bytes its geometry jobs write,
 * and compares them with values worked out by hand. The mapping device gives each buffer plain
 * memory that outlives the write; the fixture builds systems and meshes with recognisable
 * positions, DrawFrame completes one camera's jobs, and Vertices and Indices16 read the result
 * through the renderer's geometry block. Some tests call the preparation steps directly instead.
 * Jobs must be complete before their output is read or their objects destroyed. Reference counts
 * show that finished and refused jobs release what they held.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ManagerSlotsTestSupport.h"
#include "Runtime/Camera/Culling/CullingCameraInfo.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Geometry/ParticleGeometryBufferPool.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleJob.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleLimits.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSortKeys.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRendererModule.h"
#include "Runtime/ParticleSystem/Renderer/Tests/ParticleRendererTestSupport.h"
#include "Runtime/Shaders/ComputeShader.h"

namespace
{
// A device whose buffers map to memory of their own, kept after the write.
class ParticleMappingDevice : public RecordingGfxDevice
{
public:
    ParticleMappingDevice() : m_Buffers(*this)
    {
        SetRenderer(kGfxRendererOpenGLES3x);
        SetHook(kGfxOpBeginBufferWrite, &Map, this);
        SetHook(kGfxOpUpdateBuffer, &Ignore, nullptr);
    }
    // A buffer that was never mapped yields an empty vector, because the map's operator[] inserts
    // one; readers therefore compare the size before they touch the bytes.
    const std::vector<uint8_t>& MemoryOf(GfxBuffer* buffer) { return m_Memory[buffer]; }

private:
    // Answers a request to begin a write: argument 0 is the buffer, and the address of its memory
    // is stored through result. The memory takes the buffer's full size, so a block's byte offset
    // can be used in it directly. Mapping the same buffer again at an unchanged size keeps its
    // address and earlier bytes, and the map's nodes do not move when other buffers are added.
    static void Map(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
    {
        ParticleMappingDevice& device = *static_cast<ParticleMappingDevice*>(self);
        GfxBuffer* buffer = call.Get<GfxBuffer*>(0);
        std::vector<uint8_t>& memory = device.m_Memory[buffer];
        memory.resize(buffer->GetDesc().size);
        void* data = memory.data();
        std::memcpy(result, &data, sizeof(data));
    }
    static void Ignore(void*, RecordingGfxDevice&, const GfxRecordedCall&, void*) {}

    TestBufferStore m_Buffers;
    std::map<GfxBuffer*, std::vector<uint8_t>> m_Memory;
};

// A camera at (0, 0, 10) looking down -z, 20 wide at its far plane of 100.
CullingCameraInfo CameraAtZ10(bool orthographic = false)
{
    CullingCameraInfo camera;
    // Moving the world by -10 along z puts the camera at z = 10, so a point at z = 0 has view
    // depth -10.
    camera.viewMatrix.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
    camera.worldToCameraMatrix = camera.viewMatrix;
    // Width over far distance is 20 / 100 = 0.2, the ratio behind the size limits checked in the
    // tests.
    camera.farPlaneWidth = 20.0f;
    camera.nearClip = 0.3f;
    camera.farClip = 100.0f;
    camera.orthographic = orthographic ? 1 : 0;
    return camera;
}

// Sets up the managers, job queues, device and services that a renderer needs, and owns the
// objects and meshes that the helpers make. Each test starts with a fresh device, and tests that
// change the 32-bit index capability rely on TearDown to put it back.
class ParticleRendererGeometryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureParticleRendererClassesForTests();
        InitializeManagerContext();
        CreateJobQueues(2);
        ParticleSystem::InitializeModule();
        SetGfxDevice(&m_Device);
        CreateRenderBufferManager();
        InstallParticleSystemRendererServices();
    }
    void TearDown() override
    {
        // Jobs may still read the particle storage and meshes, so both kinds are completed before
        // any object is destroyed. This also covers tests that schedule a frame without DrawFrame
        // or stop at a failed assertion.
        GetParticleSystemManager()->SyncAll();
        m_Device.WaitAllGeometryJobs(GetGeometryJobTable().GetCapacity());
        GetGeometryJobTable().TakeJobCount();
        // A test that destroys its own objects must also clear m_Objects, or this loop would
        // destroy them twice.
        for (GameObject* gameObject : m_Objects)
            DestroyObjectImmediate(gameObject);
        for (Mesh* mesh : m_Meshes)
            Object::DeleteInstance(mesh);
        GetGraphicsCaps().has32BitIndexBuffer = m_Had32BitIndices;
        ParticleGeometryBufferPool::Cleanup();
        ReleaseTempGeometryBuffers();
        DestroyRenderBufferManager();
        SetGfxDevice(nullptr);
        ParticleSystem::ShutdownModule();
        ShutdownJobQueues();
        DestroyJobQueues();
        SetActiveColorSpace(kGammaColorSpace);
    }

    // A system of `count` particles of size 1 along x, with its renderer.
    ParticleSystem& MakeSystem(size_t count)
    {
        GameObject& gameObject = MakeTestGameObject("Sparks");
        m_Objects.push_back(&gameObject);
        ParticleSystem& system = AddTestComponent<ParticleSystem>(gameObject);
        AddTestComponent<ParticleSystemRenderer>(gameObject);
        ParticleSystemParticles& storage = system.GetParticles();
        // Capacity is rounded up to a multiple of 32, so 1 particle reserves 32 and 200 reserve
        // 224. Resize then sets the live count.
        storage.Reserve((count + 31) & ~size_t(31));
        storage.Resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            // x equals the particle's number, so a vertex read back from a buffer tells which
            // particle it came from.
            storage.position.x[i] = static_cast<float>(i);
            storage.position.y[i] = storage.position.z[i] = 0.0f;
            storage.velocity.x[i] = storage.velocity.y[i] = storage.velocity.z[i] = 0.0f;
            storage.animatedVelocity.x[i] = storage.animatedVelocity.y[i] = storage.animatedVelocity.z[i] = 0.0f;
            storage.rotation.z[i] = 0.0f;
            storage.size.x[i] = 1.0f;
            storage.agePercent[i] = 50.0f;
            storage.invStartLifetime[i] = 1.0f;
            storage.randomSeed[i] = static_cast<uint32_t>(i);
            storage.color[i] = ColorRGBA32(255, 128, 0, 255);
        }
        system.GetState().emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
        return system;
    }
    // The object must have the renderer that MakeSystem adds, since the query result is
    // dereferenced at once.
    ParticleSystemRenderer& RendererOf(ParticleSystem& system) { return *system.GetGameObject().QueryComponent<ParticleSystemRenderer>(); }

    // A readable mesh of `vertexCount` vertices at (v, 0, 0) / 1000 for
    // vertex v, with one triangle over its first three.
    Mesh& MakeMesh(uint32_t vertexCount)
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        m_Meshes.push_back(mesh);
        std::vector<Vector3f> positions(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
            positions[v] = Vector3f(static_cast<float>(v) / 1000.0f, 0.0f, 0.0f);
        // The positions identify vertices: vertex 599 lies at x = 0.599, inside the unit gap
        // between neighbouring particles.
        mesh->SetVertices(positions.data(), vertexCount);
        // The triangle uses vertices 0 to 2, so vertexCount must be at least 3.
        const uint32_t triangle[] = {0, 1, 2};
        EXPECT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, true, 0));
        mesh->SetIsReadable(true);
        return *mesh;
    }
    // MakeMesh's mesh with normals (0, 1, 0), UV set 0 (v / 4, 0.5) and UV
    // set 1 (0.75, v / 8) for vertex v.
    Mesh& MakeLitMesh(uint32_t vertexCount)
    {
        // Set 0 varies in its first coordinate and set 1 in its second, while the other one is
        // fixed, so swapped sets or swapped coordinates show up.
        Mesh& mesh = MakeMesh(vertexCount);
        std::vector<Vector3f> normals(vertexCount, Vector3f(0.0f, 1.0f, 0.0f));
        std::vector<float> uv0, uv1;
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            uv0.insert(uv0.end(), {0.25f * static_cast<float>(v), 0.5f});
            uv1.insert(uv1.end(), {0.75f, 0.125f * static_cast<float>(v)});
        }
        mesh.SetNormals(normals.data(), vertexCount);
        mesh.SetUVs(0, uv0.data(), vertexCount, 2);
        mesh.SetUVs(1, uv1.data(), vertexCount, 2);
        return mesh;
    }
    // The frame's vertices of the renderer, `bytes` of them.
    std::vector<uint8_t> Vertices(const ParticleSystemRenderer& renderer, size_t bytes)
    {
        const ParticleSystemGeometryBlock& block = renderer.GetGeometryBlock();
        if (!block.vertexBuffer.valid)
            return {};
        const std::vector<uint8_t>& memory = m_Device.MemoryOf(block.vertexBuffer.buffer);
        // A failed expectation does not end the function, so the second check is what keeps the
        // copy below inside the buffer. The caller then sees an empty result.
        EXPECT_GE(memory.size(), block.vertexOffset + bytes);
        if (memory.size() < block.vertexOffset + bytes)
            return {};
        return std::vector<uint8_t>(memory.begin() + block.vertexOffset, memory.begin() + block.vertexOffset + bytes);
    }
    // World-aligned mesh particles of the given meshes.
    ParticleSystemRenderer& MeshRenderer(ParticleSystem& system, std::initializer_list<Mesh*> meshes)
    {
        ParticleSystemRenderer& renderer = RendererOf(system);
        renderer.SetRenderMode(kParticleRenderMesh);
        // World alignment leaves each copy unrotated when the particle's rotation is 0, so a
        // copy's vertex is simply the particle's position plus the mesh vertex at size 1.
        renderer.SetRenderAlignment(kParticleAlignWorld);
        int slot = 0;
        // Slots follow the order of the list; slot 0 is the mesh that ChooseParticleMesh reports
        // as 0.
        for (Mesh* mesh : meshes)
            renderer.SetMesh(slot++, mesh->GetInstanceID());
        return renderer;
    }
    // One camera's frame of the renderer, its jobs completed.
    void DrawFrame(ParticleSystemRenderer& renderer)
    {
        // Goes the way of the cull callback: schedule for the visible renderers, sync the particle
        // systems, wait for the device's geometry jobs, then take the frame's job count. Only
        // after this may a test read the buffers of the geometry block.
        BaseRenderer* visible[1] = {&renderer};
        ParticleSystemRenderer::ScheduleGeometryJobs(visible, 1, CameraAtZ10());
        GetParticleSystemManager()->SyncAll();
        m_Device.WaitAllGeometryJobs(GetGeometryJobTable().GetCapacity());
        GetGeometryJobTable().TakeJobCount();
    }
    // The frame's 16-bit indices of the renderer's mesh copies.
    std::vector<uint16_t> Indices16(const ParticleSystemRenderer& renderer)
    {
        // The element count comes from the mesh block, not from the buffer. With an invalid index
        // buffer or too little memory the result has the full count but holds zeros, so a matching
        // size alone does not prove that indices were written. The caller must know that the
        // format is 16-bit.
        const ParticleSystemGeometryBlock& block = renderer.GetGeometryBlock();
        std::vector<uint16_t> indices(block.meshBlock.totalIndexCount);
        if (indices.empty() || !block.indexBuffer.valid)
            return indices;
        const std::vector<uint8_t>& memory = m_Device.MemoryOf(block.indexBuffer.buffer);
        EXPECT_GE(memory.size(), block.indexOffset + indices.size() * 2);
        if (memory.size() >= block.indexOffset + indices.size() * 2)
            std::memcpy(indices.data(), memory.data() + block.indexOffset, indices.size() * 2);
        return indices;
    }

    // The environment and the slots are declared first, so they are destroyed last, after the
    // device and the service overrides.
    ScopedGfxDeviceEnvironment m_Environment;
    SavedManagerSlots m_Slots;
    ParticleMappingDevice m_Device;
    std::vector<GameObject*> m_Objects;
    std::vector<Mesh*> m_Meshes;
    // Read when the fixture is constructed, before a test can change the capability.
    bool m_Had32BitIndices = GetGraphicsCaps().has32BitIndexBuffer;
    Seam<ParticleSystemRendererServices>::ScopedOverride m_SystemServices;
    // Instancing tests replace the usesInstancing entry through this override.
    Seam<ParticleRendererPreparationServices>::ScopedOverride m_PreparationServices;
    Seam<ParticleRendererJobServices>::ScopedOverride m_JobServices;
};
} // namespace

TEST_F(ParticleRendererGeometryTest, TheJobHeaderHoldsTheCameraBasisDepthRowAndSizeLimits)
{
    ParticleSystem& system = MakeSystem(1);
    ParticleSystemRenderer& renderer = RendererOf(system);
    system.GetReadOnlyState().scalingMode = 0;
    ParticleSystemRenderData header{};
    ParticleRendererSettings settings{};
    // The stream list and its record size are checked in the settings below, so the layout is
    // brought up to date first.
    renderer.UpdateVertexStreamLayout(false);
    renderer.PrepareGeometryJobSettings(system, CameraAtZ10(), header, settings, false);
    EXPECT_FLOAT_EQ(header.cameraPosition[2], 10.0f);
    EXPECT_FLOAT_EQ(header.cameraRight[0], 1.0f);
    EXPECT_FLOAT_EQ(header.cameraForward[2], 1.0f);
    // The depth row turns a world position into view depth: a particle at the origin gets 0 x 1 -
    // 10 = -10.
    EXPECT_FLOAT_EQ(header.depthPlane[2], 1.0f);
    EXPECT_FLOAT_EQ(header.depthPlane[3], -10.0f);
    // Perspective: the slopes are the sizes over the scale times -width / far.
    EXPECT_FLOAT_EQ(header.minSizeSlope, 0.0f);
    // 0.5 / 1 x -(20 / 100) = -0.1, so at view depth -10 the size limit is 1.
    EXPECT_FLOAT_EQ(header.maxSizeSlope, -0.1f);
    EXPECT_FLOAT_EQ(header.maxSizeOffset, 0.0f);
    EXPECT_EQ(header.flags & kParticleRenderOrthographic, 0u);
    EXPECT_EQ(settings.m_MaxParticleSize, 0.5f);
    EXPECT_EQ(settings.customStreamStride, 8u) << "the UV set's record bytes";
    EXPECT_EQ(settings.m_VertexStreams[4], kParticleStreamListEnd);
    EXPECT_EQ(header.sheetFrameCount, 1u);
    EXPECT_EQ(header.flags & kParticleRenderTilesXMask, 1u);
    EXPECT_NE(header.flags & kParticleRenderLocalFromMatrix, 0u) << "local space without hierarchy scaling";

    // Orthographic: offsets times the width; a zero scale divides by 1e-5;
    // flips, linear colours and the shadow pass set their bits.
    system.GetState().emitterScale = Vector3f(0.0f, 1.0f, 1.0f);
    renderer.SetMinParticleSize(0.0f);
    renderer.SetFlip(Vector3f(0.0f, 0.5f, 0.0f));
    SetActiveColorSpace(kLinearColorSpace);
    renderer.PrepareGeometryJobSettings(system, CameraAtZ10(true), header, settings, true);
    EXPECT_FLOAT_EQ(header.minSizeOffset, 0.0f);
    // The zero x scale counts as 1e-5, which gives 0.5 / 0.00001 x 20 = 1,000,000. The limit stays
    // finite and no longer depends on depth, so the slope is 0.
    EXPECT_FLOAT_EQ(header.maxSizeOffset, 0.5f / 1e-5f * 20.0f);
    EXPECT_FLOAT_EQ(header.maxSizeSlope, 0.0f);
    EXPECT_FLOAT_EQ(header.cameraDistance, 0.3f);
    const uint32_t expected =
        kParticleRenderOrthographic | kParticleRenderFlipInUse | kParticleRenderLinearColors | kParticleRenderShadowCaster;
    // Masking with the expected bits checks that all four are set and leaves the others open.
    EXPECT_EQ(header.flags & expected, expected);

    // An infinite maximum means no upper limit.
    renderer.SetMaxParticleSize(std::numeric_limits<float>::infinity());
    renderer.PrepareGeometryJobSettings(system, CameraAtZ10(), header, settings, false);
    // The emitter's x scale is still 0 here. The slope is the fixed value -1, not a product of
    // infinity and the view's width.
    EXPECT_FLOAT_EQ(header.maxSizeSlope, -1.0f);
}

TEST_F(ParticleRendererGeometryTest, TheJobsCameraDataSortsColoursAndBendsTheNormals)
{
    ParticleSystem& system = MakeSystem(3);
    ParticleSystemParticles& particles = system.GetParticles();
    // Distances 1, 5 and 3 from the camera at z = 10.
    particles.position.x[0] = particles.position.x[1] = particles.position.x[2] = 0.0f;
    particles.position.z[0] = 9.0f;
    particles.position.z[1] = 5.0f;
    particles.position.z[2] = 7.0f;
    ParticleSystemRenderer& renderer = RendererOf(system);
    renderer.SetSortMode(kParticleSortByDistance);
    renderer.SetRenderMode(kParticleRenderStretched);
    renderer.SetNormalDirection(0.0f);
    ParticleSystemRenderData header{};
    ParticleRendererSettings settings{};
    renderer.UpdateVertexStreamLayout(false);
    renderer.PrepareGeometryJobSettings(system, CameraAtZ10(), header, settings, false);
    // The arrays are sized for the live particles before the camera data is prepared into them,
    // and the header must already hold the camera's values from the step above.
    ParticleRenderArrays arrays;
    // Three particles need room for four sort pairs, because the sort fills pairs up to the next
    // multiple of four.
    arrays.Allocate(particles.GetParticleCount(), false, true);
    PrepareParticleCameraData(system.GetModules(), arrays, particles, header, settings);
    EXPECT_EQ(arrays.sortPairs[0].index, 1u);
    EXPECT_EQ(arrays.sortPairs[1].index, 2u);
    EXPECT_EQ(arrays.sortPairs[2].index, 0u);
    EXPECT_EQ(arrays.sortPairs[3].index, 0u) << "the last pair repeated up to four";
    EXPECT_EQ(arrays.colors[0].r, 255);
    EXPECT_EQ(arrays.colors[0].g, 128);
    // A normal direction of 0 in stretched mode gives the full weight 1; a billboard would give
    // about 0.707.
    EXPECT_FLOAT_EQ(header.normalBendWeight, 1.0f);
    EXPECT_FLOAT_EQ(header.billboardRight.x, -1.0f);
    EXPECT_FLOAT_EQ(header.billboardUp.z, 1.0f);
}

TEST_F(ParticleRendererGeometryTest, TheTypeSevenCullCallbackWritesEachVisibleSystemsQuadsWithTheCamerasSizes)
{
    ParticleSystem& system = MakeSystem(2);
    ParticleSystemRenderer& renderer = RendererOf(system);
    BaseRenderer* visible[1] = {&renderer};
    // The steps of DrawFrame are written out here, except for taking the job count, which TearDown
    // does.
    ParticleSystemRenderer::ScheduleGeometryJobs(visible, 1, CameraAtZ10());
    GetParticleSystemManager()->SyncAll();
    m_Device.WaitAllGeometryJobs(GetGeometryJobTable().GetCapacity());

    const ParticleSystemGeometryBlock& block = renderer.GetGeometryBlock();
    EXPECT_EQ(block.particleCount, 2u);
    // 12 bytes of position, 12 of normal, 4 of colour and 8 of UV.
    EXPECT_EQ(block.vertexStride, 36u);
    ASSERT_TRUE(block.vertexBuffer.valid);
    const std::vector<uint8_t>& memory = m_Device.MemoryOf(block.vertexBuffer.buffer);
    // Two particles of four corners each: 8 x 36 = 288 bytes from the block's offset.
    ASSERT_GE(memory.size(), block.vertexOffset + 8u * 36u);
    // Each particle at depth 10 is limited to half the view's width there
    // (10 x 0.1), which its size of 1 stays under: corners at +-0.5.
    for (int particle = 0; particle < 2; ++particle)
        for (int corner = 0; corner < 4; ++corner)
        {
            float position[3];
            const uint8_t* vertex = memory.data() + block.vertexOffset + (particle * 4 + corner) * 36;
            std::memcpy(position, vertex, sizeof(position));
            EXPECT_NEAR(std::fabs(position[0] - static_cast<float>(particle)), 0.5f, 1e-5f) << particle << corner;
            EXPECT_NEAR(std::fabs(position[1]), 0.5f, 1e-5f) << particle << corner;
            EXPECT_NEAR(position[2], 0.0f, 1e-5f);
            EXPECT_EQ(vertex[24], 255) << "the particle's colour";
            EXPECT_EQ(vertex[25], 128);
        }
    // The remaining reference is the system's own; a higher count would mean that the job still
    // holds the storage.
    EXPECT_EQ(system.GetParticles().referenceCount.load(), 1) << "the job let go of the storage";
}

TEST_F(ParticleRendererGeometryTest, WithoutACurrentCameraTheRendererDrawsNothing)
{
    ParticleSystem& system = MakeSystem(1);
    ParticleSystemRenderer& renderer = RendererOf(system);
    // A leftover count of 5 stands for an earlier frame, so the 0 below shows that the callbacks
    // reset it.
    renderer.GetGeometryBlock().particleCount = 5;
    renderer.InvokeRendererTypeCallbacks();
    EXPECT_EQ(renderer.GetGeometryBlock().particleCount, 0u);
}

TEST_F(ParticleRendererGeometryTest, TheTransformPassBoundsTheSystemsParticlesAndAnEmptySystemAtItsPosition)
{
    ParticleSystem& system = MakeSystem(1);
    ParticleSystemRenderer& renderer = RendererOf(system);
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    renderer.UpdateBoundsFromSystem(world);
    EXPECT_EQ(renderer.GetRendererData().transformInfo.worldAABB.GetCenter(), Vector3f(1.0f, 2.0f, 3.0f)) << "no particle bounds yet";
    EXPECT_EQ(renderer.GetRendererData().transformInfo.worldAABB.GetExtent(), Vector3f::zero);

    ParticleSystemState& state = system.GetState();
    // The bounds are in the system's own space: centre (0, 1, 0) and half size (1, 2, 1). The
    // translation by (1, 2, 3) moves the centre to (1, 3, 3) and leaves the extent alone.
    state.boundsMin = Vector3f(-1.0f, -1.0f, -1.0f);
    state.boundsMax = Vector3f(1.0f, 3.0f, 1.0f);
    state.localToWorld = world;
    state.worldToLocal.SetTranslate(Vector3f(-1.0f, -2.0f, -3.0f));
    renderer.UpdateBoundsFromSystem(world);
    EXPECT_EQ(renderer.GetRendererData().transformInfo.localAABB.GetCenter(), Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(renderer.GetRendererData().transformInfo.worldAABB.GetCenter(), Vector3f(1.0f, 3.0f, 3.0f));
    EXPECT_EQ(renderer.GetRendererData().transformInfo.worldAABB.GetExtent(), Vector3f(1.0f, 2.0f, 1.0f));
}

TEST_F(ParticleRendererGeometryTest, APlayingSystemListensToItsTransformAndTheTransformPassMarksItMovedUntilItStops)
{
    // The transform pass is in place only while the hooks are registered, so they come before the
    // first update.
    ParticleSystemRenderer::RegisterHooks();
    ParticleSystem& system = MakeSystem(1);
    ParticleSystemRenderer& renderer = RendererOf(system);
    GameObject& gameObject = system.GetGameObject();
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    const TransformChangeSystemHandle listeners = ParticleSystem::GetTRSSystem();
    ASSERT_NE(listeners, kInvalidTransformChangeSystem);
    auto listener = [&] { return dispatch.GetSystemListener(gameObject.GetTransform().GetTransformAccess(), listeners); };
    EXPECT_EQ(listener(), nullptr) << "not playing yet";

    system.Play(false);
    EXPECT_EQ(listener(), static_cast<void*>(&system));
    // This update uses up the changes left from creation and Play. With the flag cleared
    // afterwards, a later mark can only come from the move to (4, 5, 6).
    GetRendererTypeUpdates().UpdateType(nullptr, kRendererParticleSystem);
    system.GetState().transformChanged = false;
    gameObject.GetTransform().SetLocalPosition(Vector3f(4.0f, 5.0f, 6.0f));
    GetRendererTypeUpdates().UpdateType(nullptr, kRendererParticleSystem);
    EXPECT_TRUE(system.GetState().transformChanged);
    EXPECT_EQ(renderer.GetRendererData().transformInfo.worldMatrix.GetPosition(), Vector3f(4.0f, 5.0f, 6.0f));
    system.GetState().transformChanged = false;
    GetRendererTypeUpdates().UpdateType(nullptr, kRendererParticleSystem);
    EXPECT_FALSE(system.GetState().transformChanged) << "one change, one mark";

    // Stopped with its object: the system's column forgets it and its
    // renderer is out of the scene, so nothing reaches either.
    gameObject.Deactivate();
    EXPECT_EQ(listener(), nullptr);
    gameObject.GetTransform().SetLocalPosition(Vector3f(7.0f, 8.0f, 9.0f));
    GetRendererTypeUpdates().UpdateType(nullptr, kRendererParticleSystem);
    EXPECT_FALSE(system.GetState().transformChanged);
    // The object itself has moved to (7, 8, 9), yet the renderer keeps the matrix from its last
    // update in the scene.
    EXPECT_EQ(renderer.GetRendererData().transformInfo.worldMatrix.GetPosition(), Vector3f(4.0f, 5.0f, 6.0f));
}

TEST_F(ParticleRendererGeometryTest, TheClassHooksPutTheCullCallbackAndTransformPassInPlaceAndCleanUpTakesThemAway)
{
    ParticleSystemRenderer::RegisterHooks();
    EXPECT_TRUE(GetGlobalCallbacks().visibleRenderersType7.IsRegistered(&ParticleSystemRenderer::ScheduleGeometryJobs));
    EXPECT_NE(GetRendererTypeUpdates().GetSystem(kRendererParticleSystem), kInvalidTransformChangeSystem);
    ParticleSystemRenderer::CleanupClass();
    EXPECT_FALSE(GetGlobalCallbacks().visibleRenderersType7.IsRegistered(&ParticleSystemRenderer::ScheduleGeometryJobs));
    EXPECT_EQ(GetRendererTypeUpdates().GetSystem(kRendererParticleSystem), kInvalidTransformChangeSystem);
    // Registration must work again after a cleanup, and a second call in a row must leave the
    // callback in place.
    ParticleSystemRenderer::RegisterHooks();
    ParticleSystemRenderer::RegisterHooks();
    EXPECT_TRUE(GetGlobalCallbacks().visibleRenderersType7.IsRegistered(&ParticleSystemRenderer::ScheduleGeometryJobs)) << "once";
}

TEST_F(ParticleRendererGeometryTest, MeshParticlesOnASixteenBitDeviceCopyTheMeshForTheParticlesUnderTheLimit)
{
    GetGraphicsCaps().has32BitIndexBuffer = false;
    ParticleSystem& system = MakeSystem(200);
    Mesh& mesh = MakeMesh(600);
    // Counted before the renderer gets the mesh, so that the final comparison shows any reference
    // that was kept.
    const int32_t meshReferences = mesh.GetSharedMeshData().GetRefCount();
    ParticleSystemRenderer& renderer = MeshRenderer(system, {&mesh});
    LogCapture log;
    DrawFrame(renderer);

    const ParticleSystemGeometryBlock& block = renderer.GetGeometryBlock();
    // 109 x 600 = 65400; the 110th copy would reach 66000.
    EXPECT_EQ(block.meshBlock.meshCount, 1);
    // The vertex range sets the limit, so 91 of the 200 particles are not drawn.
    EXPECT_EQ(block.meshBlock.totalVertexCount, 109u * 600u);
    EXPECT_EQ(block.meshBlock.totalIndexCount, 109u * 3u);
    EXPECT_EQ(block.meshBlock.indexFormat, 0);
    EXPECT_EQ(block.vertexStride, 16u) << "position and colour";
    const std::vector<uint16_t> indices = Indices16(renderer);
    ASSERT_EQ(indices.size(), 109u * 3u);
    // Copy k adds k x 600 to the mesh's indices: the last copy starts at 64800 and ends at vertex
    // 65399, which still fits 16 bits.
    for (uint32_t k = 0; k < 109; ++k)
        for (uint32_t i = 0; i < 3; ++i)
            ASSERT_EQ(indices[k * 3 + i], k * 600 + i) << k;
    // Copy k stands at particle k (x = k), its vertex v at x + v / 1000.
    const std::vector<uint8_t>& memory = m_Device.MemoryOf(block.vertexBuffer.buffer);
    ASSERT_GE(memory.size(), block.vertexOffset + 109u * 600u * 16u);
    for (uint32_t k : {0u, 1u, 108u})
        for (uint32_t v : {0u, 599u})
        {
            float position[3];
            std::memcpy(position, memory.data() + block.vertexOffset + (k * 600 + v) * 16, sizeof(position));
            EXPECT_NEAR(position[0], static_cast<float>(k) + static_cast<float>(v) / 1000.0f, 1e-4f) << k << " " << v;
            EXPECT_NEAR(position[1], 0.0f, 1e-5f);
        }
    EXPECT_EQ(system.GetParticles().referenceCount.load(), 1) << "the job let go of the storage";
    EXPECT_EQ(mesh.GetSharedMeshData().GetRefCount(), meshReferences) << "and of the mesh";
}

TEST_F(ParticleRendererGeometryTest, AMeshOfTheWholeSixteenBitRangeDrawsNoParticle)
{
    GetGraphicsCaps().has32BitIndexBuffer = false;
    ParticleSystem& system = MakeSystem(3);
    // One copy alone would need 65535 vertices, and that is already too many: the mesh is still
    // counted, with meshCount 1, but the vertex and index totals are 0.
    Mesh& mesh = MakeMesh(65535);
    ParticleSystemRenderer& renderer = MeshRenderer(system, {&mesh});
    LogCapture log;
    DrawFrame(renderer);
    const ParticleSystemGeometryBlock& block = renderer.GetGeometryBlock();
    EXPECT_EQ(block.meshBlock.meshCount, 1);
    EXPECT_EQ(block.meshBlock.totalVertexCount, 0u);
    EXPECT_EQ(block.meshBlock.totalIndexCount, 0u);
    EXPECT_TRUE(log.Messages().empty()) << "no particle fitted: nothing to warn about";
    EXPECT_EQ(system.GetParticles().referenceCount.load(), 1);
}

TEST_F(ParticleRendererGeometryTest, WithSeveralMeshesAParticleKeepsItsMeshAcrossFrames)
{
    ParticleSystem& system = MakeSystem(12);
    Mesh& small = MakeMesh(3);
    Mesh& large = MakeMesh(7);
    ParticleSystemRenderer& renderer = MeshRenderer(system, {&small, &large});
    // The vertex count of each particle's copy, from the bases of its indices.
    const auto copies = [&]
    {
        // The mesh's first index is 0, so index 3k is the first vertex of copy k, and the gap to
        // the next base is the vertex count of copy k. The last copy has no next base and uses the
        // total. Copies of 3, 7 and 3 vertices have bases 0, 3 and 10 with total 13, which gives
        // 3, 7, 3.
        const std::vector<uint16_t> indices = Indices16(renderer);
        std::vector<uint32_t> counts;
        for (size_t k = 0; k + 3 < indices.size(); k += 3)
            counts.push_back(static_cast<uint32_t>(indices[k + 3] - indices[k]));
        const uint32_t total = renderer.GetGeometryBlock().meshBlock.totalVertexCount;
        if (!indices.empty())
            counts.push_back(total - indices[indices.size() - 3]);
        return counts;
    };
    DrawFrame(renderer);
    const std::vector<uint32_t> first = copies();
    ASSERT_EQ(first.size(), 12u);
    EXPECT_NE(std::count(first.begin(), first.end(), 3u), 0) << "both meshes are used";
    EXPECT_NE(std::count(first.begin(), first.end(), 7u), 0);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], ChooseParticleMesh(2, system.GetParticles(), i) == 0 ? 3u : 7u) << i;

    DrawFrame(renderer);
    EXPECT_EQ(copies(), first) << "the next frame";
    // The first particle dies: the others keep their meshes at their new places.
    ParticleSystemParticles& storage = system.GetParticles();
    // Particles 1 to 11 move down one place. Position and seed are the only fields in which
    // MakeSystem's particles differ, so the other arrays need no move. The mesh must follow these
    // values and not the place in the array.
    for (size_t i = 0; i + 1 < 12; ++i)
    {
        storage.position.x[i] = storage.position.x[i + 1];
        storage.randomSeed[i] = storage.randomSeed[i + 1];
    }
    storage.Resize(11);
    DrawFrame(renderer);
    EXPECT_EQ(copies(), std::vector<uint32_t>(first.begin() + 1, first.end()));
}

namespace
{
// An out-of-range read yields count zeros, so callers can index the result without a check. Zero
// is also an expected value in places, which is why callers assert the total size before reading.
std::vector<float> FloatsAt(const std::vector<uint8_t>& bytes, size_t at, size_t count)
{
    std::vector<float> out(count);
    if (at + count * 4 <= bytes.size())
        std::memcpy(out.data(), bytes.data() + at, count * 4);
    return out;
}
// An out-of-range read yields an empty vector, which cannot equal the four bytes that callers
// expect.
std::vector<uint8_t> BytesAt(const std::vector<uint8_t>& bytes, size_t at, size_t count)
{
    if (at + count > bytes.size())
        return {};
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
}
} // namespace

TEST_F(ParticleRendererGeometryTest, MeshRenderersWriteTheVerticesTheirStreamListsDeclare)
{
    // Where each value sits in a vertex (-1: not in it).
    struct Case
    {
        const char* name;
        std::vector<uint8_t> custom; // empty: the built-in list
        uint32_t stride;
        int normalAt, colorAt, uv0At, uv1At, centerAt, velocityAt;
    };
    // Strides add up the parts: the built-in list is 12 + 12 + 4 + 8 + 16 = 52, the custom one 12
    // + 12 + 4 + 8 + 8 = 44, centre and velocity with colour 12 + 4 + 12 + 12 = 40, and the last
    // one 12 + 12 + 12 = 36, with the position it does not list.
    const Case cases[] = {
        // Position, Normal, Color, UV0, UV1; UV set 1 is followed by two zeros.
        {"built-in", {}, 52, 12, 24, 28, 36, -1, -1},
        // The same ids as a custom list: the UV sets packed into one coordinate.
        {"custom",
         {kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor, kParticleStreamTexCoord0, kParticleStreamTexCoord1},
         44,
         12,
         24,
         28,
         36,
         -1,
         -1},
        {"centre and velocity",
         {kParticleStreamPosition, kParticleStreamColor, kParticleStreamCenter, kParticleStreamVelocity},
         40,
         -1,
         12,
         -1,
         -1,
         16,
         28},
        // The position the writers always write leads a list without it.
        {"without position", {kParticleStreamCenter, kParticleStreamVelocity}, 36, -1, -1, -1, -1, 12, 24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem& system = MakeSystem(3);
        ParticleSystemParticles& storage = system.GetParticles();
        for (size_t k = 0; k < 3; ++k)
        {
            // Velocity and animated velocity are set on different axes, so the stream's value
            // (0.5, k, -2) shows that both are added. The y part differs for each particle.
            storage.velocity.x[k] = 0.5f;
            storage.velocity.y[k] = static_cast<float>(k);
            storage.animatedVelocity.z[k] = -2.0f;
        }
        Mesh& mesh = MakeLitMesh(3);
        ParticleSystemRenderer& renderer = MeshRenderer(system, {&mesh});
        if (!c.custom.empty())
        {
            renderer.SetUseCustomVertexStreams(true);
            renderer.SetVertexStreams(c.custom.data(), static_cast<int>(c.custom.size()));
        }
        DrawFrame(renderer);

        const ParticleSystemGeometryBlock& block = renderer.GetGeometryBlock();
        ASSERT_EQ(block.vertexStride, c.stride);
        ASSERT_EQ(block.meshBlock.totalVertexCount, 9u);
        const std::vector<uint8_t> vertices = Vertices(renderer, 9u * c.stride);
        ASSERT_EQ(vertices.size(), 9u * c.stride);
        for (uint32_t k = 0; k < 3; ++k)
            for (uint32_t v = 0; v < 3; ++v)
            {
                // Vertices are stored copy after copy: vertex v of particle k is number k x 3 + v.
                // With stride 52, vertex 2 of particle 1 starts at 5 x 52 = 260.
                const size_t at = (k * 3 + v) * c.stride;
                const float x = static_cast<float>(k);
                const std::vector<float> position = FloatsAt(vertices, at, 3);
                EXPECT_NEAR(position[0], x + static_cast<float>(v) / 1000.0f, 1e-5f) << k << " " << v;
                EXPECT_EQ(position[1], 0.0f);
                if (c.normalAt >= 0)
                {
                    const std::vector<float> normal = FloatsAt(vertices, at + c.normalAt, 3);
                    EXPECT_NEAR(normal[0], 0.0f, 1e-4f);
                    EXPECT_NEAR(normal[1], 1.0f, 1e-4f) << k << " " << v;
                    EXPECT_NEAR(normal[2], 0.0f, 1e-4f);
                }
                if (c.colorAt >= 0)
                {
                    EXPECT_EQ(BytesAt(vertices, at + c.colorAt, 4), (std::vector<uint8_t>{255, 128, 0, 255})) << "the particle's colour";
                }
                if (c.uv0At >= 0)
                {
                    EXPECT_EQ(FloatsAt(vertices, at + c.uv0At, 2), (std::vector<float>{0.25f * static_cast<float>(v), 0.5f}))
                        << k << " " << v;
                }
                if (c.uv1At >= 0)
                {
                    EXPECT_EQ(FloatsAt(vertices, at + c.uv1At, 2), (std::vector<float>{0.75f, 0.125f * static_cast<float>(v)}))
                        << k << " " << v;
                }
                if (c.uv1At >= 0 && c.custom.empty())
                {
                    // In the built-in list UV set 1 takes four floats, and the last two start 8
                    // bytes in.
                    EXPECT_EQ(FloatsAt(vertices, at + c.uv1At + 8, 2), (std::vector<float>{0.0f, 0.0f})) << "no sheet";
                }
                if (c.centerAt >= 0)
                {
                    // The centre is the particle's position, the same for all three vertices of
                    // its copy.
                    EXPECT_EQ(FloatsAt(vertices, at + c.centerAt, 3), (std::vector<float>{x, 0.0f, 0.0f})) << k << " " << v;
                }
                if (c.velocityAt >= 0)
                {
                    EXPECT_EQ(FloatsAt(vertices, at + c.velocityAt, 3), (std::vector<float>{0.5f, x, -2.0f})) << k << " " << v;
                }
            }
        const std::vector<uint16_t> indices = Indices16(renderer);
        EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    }
}

TEST_F(ParticleRendererGeometryTest, AQuadListWithoutPositionIsWrittenInsideTheRoomItsLayoutDeclares)
{
    ParticleSystem& system = MakeSystem(5);
    ParticleSystemRenderer& renderer = RendererOf(system);
    // Position is missing from the list, yet the stride must count it: 12 + 4 + 8 = 24, with the
    // colour at byte 12. A layout without it would declare 12 bytes a vertex while the writer
    // stores 24, and the writes would run past the room reserved for them.
    const uint8_t streams[] = {kParticleStreamColor, kParticleStreamTexCoord0};
    renderer.SetUseCustomVertexStreams(true);
    renderer.SetVertexStreams(streams, 2);
    DrawFrame(renderer);
    // Position, colour, UV0: the quad writer's vertex.
    const ParticleSystemGeometryBlock& block = renderer.GetGeometryBlock();
    ASSERT_EQ(block.vertexStride, 24u);
    const std::vector<uint8_t> vertices = Vertices(renderer, 5u * 4u * 24u);
    ASSERT_EQ(vertices.size(), 5u * 4u * 24u);
    for (uint32_t k = 0; k < 5; ++k)
    {
        float centre = 0.0f;
        for (uint32_t corner = 0; corner < 4; ++corner)
        {
            const size_t at = (k * 4 + corner) * 24;
            // The four corners lie evenly around the centre, so their mean x is the particle's x
            // whatever their order.
            centre += FloatsAt(vertices, at, 1)[0] / 4.0f;
            EXPECT_EQ(BytesAt(vertices, at + 12, 4), (std::vector<uint8_t>{255, 128, 0, 255})) << k << " " << corner;
        }
        EXPECT_NEAR(centre, static_cast<float>(k), 1e-4f) << "the corners stand around the particle";
    }
}

TEST_F(ParticleRendererGeometryTest, AMeshWhoseIndicesAreNotWholeTrianglesCopiesItsWholeTrianglesIntoTheCountedRoom)
{
    // Stored sub-mesh counts that are not whole triangles (the editing calls
    // refuse them), over a buffer of six indices.
    struct Case
    {
        const char* name;
        uint32_t subMeshCount;
    };
    // Of 4 or 5 indices one whole triangle remains, of 2 none.
    const Case cases[] = {{"four", 4}, {"five", 5}, {"two", 2}};
    const std::vector<uint32_t> stored = {4, 3, 2, 1, 0, 5};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem& system = MakeSystem(4);
        Mesh& mesh = MakeMesh(6);
        ASSERT_TRUE(mesh.SetIndices(stored.data(), 6, 0, kPrimitiveTriangles, true, 0));
        // SetIndices has to succeed first so that the buffer holds six indices; then the count is
        // changed directly in the shared data, past the checks of the editing calls.
        mesh.GetSharedMeshData().m_SubMeshes[0].indexCount = c.subMeshCount;
        ParticleSystemRenderer& renderer = MeshRenderer(system, {&mesh});
        DrawFrame(renderer);
        const ParticleSystemGeometryBlock& block = renderer.GetGeometryBlock();
        const uint32_t whole = WholeTriangleIndexCount(c.subMeshCount);
        // Vertices are counted even when no triangle is left: 4 x 6 = 24 in each case.
        EXPECT_EQ(block.meshBlock.totalVertexCount, 4u * 6u);
        ASSERT_EQ(block.meshBlock.totalIndexCount, 4u * whole);
        ASSERT_EQ(block.meshBlock.indexFormat, 0);
        // Every counted index is the copy's own: none left over, none past.
        const std::vector<uint16_t> indices = Indices16(renderer);
        ASSERT_EQ(indices.size(), 4u * whole);
        for (uint32_t k = 0; k < 4; ++k)
            for (uint32_t i = 0; i < whole; ++i)
                EXPECT_EQ(indices[k * whole + i], k * 6 + stored[i]) << k << " " << i;
    }
}

TEST_F(ParticleRendererGeometryTest, MeshCopiesDrawTheFirstSubMeshsRangeFromItsBaseVertexAndNoLinesOrPoints)
{
    struct Case
    {
        const char* name;
        // Sub-mesh 0 over the buffer {0, 1, 2, 5, 4, 3} of a 6-vertex mesh.
        uint32_t firstIndex;
        uint32_t indexCount;
        uint32_t baseVertex;
        int topology;
        std::vector<uint32_t> drawn; // of copy 0
    };
    // The strip takes 0, 1, 2, 5 and adds base vertex 2, giving 2, 3, 4, 7. Its triangles are (2,
    // 3, 4) and (4, 3, 7); the second has its first two vertices swapped so that both keep the
    // same winding.
    const Case cases[] = {
        {"all of it", 0, 6, 0, kPrimitiveTriangles, {0, 1, 2, 5, 4, 3}},
        {"the first triangle of the buffer", 0, 3, 0, kPrimitiveTriangles, {0, 1, 2}},
        {"the second triangle of the buffer", 3, 3, 0, kPrimitiveTriangles, {5, 4, 3}},
        {"from vertex 1", 0, 3, 1, kPrimitiveTriangles, {1, 2, 3}},
        {"a strip from vertex 2", 0, 4, 2, kPrimitiveTriangleStrip, {2, 3, 4, 4, 3, 7}},
        {"lines", 0, 6, 0, kPrimitiveLines, {}},
        {"points", 0, 6, 0, kPrimitivePoints, {}},
    };
    const std::vector<uint32_t> buffer = {0, 1, 2, 5, 4, 3};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem& system = MakeSystem(3);
        // Eight vertices are needed for the largest index drawn, 5 + 2 = 7.
        Mesh& mesh = MakeMesh(8);
        ASSERT_TRUE(mesh.SetIndices(buffer.data(), 6, 0, kPrimitiveTriangles, true, 0));
        // As stored data may hold it: one sub-mesh over part of the buffer.
        SubMesh& subMesh = mesh.GetSharedMeshData().m_SubMeshes[0];
        // The offset is in bytes, and the stored indices are 2 bytes wide: first index 3 is byte
        // 6.
        subMesh.firstByte = c.firstIndex * 2;
        subMesh.indexCount = c.indexCount;
        subMesh.baseVertex = c.baseVertex;
        subMesh.topology = c.topology;
        LogCapture log;
        ParticleSystemRenderer& renderer = MeshRenderer(system, {&mesh});
        DrawFrame(renderer);
        const ParticleSystemGeometryBlock& block = renderer.GetGeometryBlock();
        if (c.drawn.empty())
        {
            // Lines and points leave no mesh in the block and log one message for the frame, so
            // there are no indices to read.
            EXPECT_EQ(block.meshBlock.meshCount, 0);
            EXPECT_EQ(block.meshBlock.totalIndexCount, 0u);
            EXPECT_EQ(log.Messages().size(), 1u) << "the topology error";
            continue;
        }
        const uint32_t n = static_cast<uint32_t>(c.drawn.size());
        ASSERT_EQ(block.meshBlock.totalIndexCount, 3u * n);
        std::vector<uint32_t> indices;
        if (block.meshBlock.indexFormat == 0)
        {
            const std::vector<uint16_t> narrow = Indices16(renderer);
            indices.assign(narrow.begin(), narrow.end());
        }
        else
        {
            const std::vector<uint8_t>& memory = m_Device.MemoryOf(block.indexBuffer.buffer);
            ASSERT_GE(memory.size(), block.indexOffset + 3u * n * 4u);
            indices.resize(3u * n);
            std::memcpy(indices.data(), memory.data() + block.indexOffset, indices.size() * 4);
        }
        ASSERT_EQ(indices.size(), 3u * n);
        // Copies are 8 vertices apart even when the sub-mesh uses only some of them.
        for (uint32_t k = 0; k < 3; ++k)
            for (uint32_t i = 0; i < n; ++i)
                EXPECT_EQ(indices[k * n + i], k * 8 + c.drawn[i]) << k << " " << i;
    }
}

TEST_F(ParticleRendererGeometryTest, InstancedMeshParticlesSizeTheirRecordsAndGrowTheInstanceBufferByThirtyTwos)
{
    GetGraphicsCaps().shaderCaps |= kShaderCapsComputeShaders;
    ParticleSystem& system = MakeSystem(40);
    Mesh& mesh = MakeMesh(3);
    ParticleSystemRenderer& renderer = MeshRenderer(system, {&mesh});
    // The list of instanced mesh particles.
    const uint8_t streams[] = {kParticleStreamPosition, kParticleStreamColor, kParticleStreamSheetFrame};
    renderer.SetUseCustomVertexStreams(true);
    renderer.SetVertexStreams(streams, 3);
    renderer.UpdateVertexStreamLayout(true);

    ParticleSystemRenderData header{};
    ParticleRendererSettings settings{};
    ParticleMeshBlock block;
    block.instanced = 1;
    // PrepareMeshDraw comes first: it fills the block's mesh slots, which PrepareMeshInstancing
    // then builds on.
    ASSERT_TRUE(renderer.PrepareMeshDraw(block, system.GetParticles(), false));
    renderer.PrepareMeshInstancing(block, system, system.GetParticles(), header, settings);
    EXPECT_EQ(block.instanceStride, 56u) << "12 transform words, the colour and the frame";
    EXPECT_EQ(settings.customStreamStride, 4u) << "the frame";
    EXPECT_EQ(block.meshes[0].instanceCount, 40);
    EXPECT_EQ(block.meshColors, 0) << "the mesh has no colours";
    EXPECT_EQ(block.uvShift[0], 0.0f);
    EXPECT_EQ(block.uvShift[1], 1.0f);
    ComputeBuffer* first = renderer.GetInstanceBuffer();
    ASSERT_NE(first, nullptr);
    // Capacity goes up in steps of 32: 40 particles get 64 records, 70 get 96.
    EXPECT_EQ(first->GetCount(), 64u);
    EXPECT_EQ(first->GetStride(), 56u);
    EXPECT_EQ(renderer.GetGeometryBlock().instanceDataBuffer, first);

    system.GetParticles().Resize(70);
    renderer.PrepareMeshInstancing(block, system, system.GetParticles(), header, settings);
    ComputeBuffer* grown = renderer.GetInstanceBuffer();
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->GetCount(), 96u);
    renderer.PrepareMeshInstancing(block, system, system.GetParticles(), header, settings);
    EXPECT_EQ(renderer.GetInstanceBuffer(), grown) << "made once";
    system.GetParticles().Resize(30);
    renderer.PrepareMeshInstancing(block, system, system.GetParticles(), header, settings);
    // Thirty particles would fit 32 records, but a buffer that is large enough is kept.
    EXPECT_EQ(renderer.GetInstanceBuffer(), grown) << "shrinking keeps it";
    // No frame ran that would release the block's mesh slots, so the test does it.
    ReleaseParticleMeshSlots(block);
}

namespace
{
// Holds the bytes of the latest compute buffer upload. It outlives a single test, so each test
// that reads it clears it before drawing.
std::vector<uint8_t> s_InstanceBytes;
// Copies the upload during the call: argument 1 is the source address and argument 2 the size in
// bytes. assign replaces the earlier content, so only the latest upload is left.
void KeepInstanceBytes(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const uint8_t* data = static_cast<const uint8_t*>(call.Get<const void*>(1));
    s_InstanceBytes.assign(data, data + call.Get<uint64_t>(2));
}
// Answers the usesInstancing query with yes for each object, so that the mesh renderer takes the
// instanced path.
bool AlwaysInstanced(GameObject&)
{
    return true;
}
} // namespace

TEST_F(ParticleRendererGeometryTest, InstancedMeshParticlesFillTheInstanceBufferWithFourteenWordRecords)
{
    GetGraphicsCaps().shaderCaps |= kShaderCapsComputeShaders;
    // The device's answers, the hook and the services have to be in place before DrawFrame, since
    // the instance buffer is made and filled during the frame.
    m_Device.SetAnswer(kGfxOpNextComputeBufferID, ComputeBufferID(3));
    m_Device.SetHook(kGfxOpSetComputeBufferData, &KeepInstanceBytes, nullptr);
    SetBackendGfxDevice(&m_Device);
    InstallComputeBufferDeviceServices();
    m_PreparationServices->usesInstancing = &AlwaysInstanced;
    s_InstanceBytes.clear();

    ParticleSystem& system = MakeSystem(5);
    Mesh& mesh = MakeMesh(3);
    ParticleSystemRenderer& renderer = MeshRenderer(system, {&mesh});
    const uint8_t streams[] = {kParticleStreamPosition, kParticleStreamColor, kParticleStreamSheetFrame};
    renderer.SetUseCustomVertexStreams(true);
    renderer.SetVertexStreams(streams, 3);
    DrawFrame(renderer);

    const ParticleSystemGeometryBlock& block = renderer.GetGeometryBlock();
    EXPECT_EQ(block.meshBlock.instanced, 1);
    EXPECT_EQ(block.meshBlock.meshes[0].instanceCount, 5);
    ASSERT_NE(block.instanceDataBuffer, nullptr);
    EXPECT_EQ(block.instanceDataBuffer, renderer.GetInstanceBuffer());
    ASSERT_EQ(s_InstanceBytes.size(), 5u * 14u * 4u) << "one 14-word record per particle";
    for (uint32_t k = 0; k < 5; ++k)
    {
        // Words 0 to 8 are the 3 x 3 part of the transform and words 9 to 11 the translation, so
        // word 9 is its x. Word 12 holds the colour bytes and word 13 the frame.
        float words[14];
        std::memcpy(words, s_InstanceBytes.data() + k * 56, sizeof(words));
        EXPECT_NEAR(words[0], 1.0f, 1e-5f) << "size 1 along x, world aligned";
        EXPECT_NEAR(words[9], static_cast<float>(k), 1e-5f) << "the translation";
        uint32_t color;
        std::memcpy(&color, &words[12], 4);
        EXPECT_EQ(color & 0xFFu, 255u) << "the particle's colour";
        EXPECT_EQ(words[13], 0.0f) << "no sheet: frame 0";
    }
    EXPECT_EQ(system.GetParticles().referenceCount.load(), 1) << "the task let go of the storage";
    // The renderer's instance buffer was made while this device was the backend, so the object
    // goes before the backend is reset. m_Objects is cleared because TearDown would destroy the
    // object again.
    DestroyObjectImmediate(&system.GetGameObject());
    m_Objects.clear();
    SetBackendGfxDevice(nullptr);
}

TEST_F(ParticleRendererGeometryTest, InstancedMeshParticlesWithACustomListEndTheirRecordsWithItsBlock)
{
    GetGraphicsCaps().shaderCaps |= kShaderCapsComputeShaders;
    m_Device.SetAnswer(kGfxOpNextComputeBufferID, ComputeBufferID(3));
    m_Device.SetHook(kGfxOpSetComputeBufferData, &KeepInstanceBytes, nullptr);
    SetBackendGfxDevice(&m_Device);
    InstallComputeBufferDeviceServices();
    m_PreparationServices->usesInstancing = &AlwaysInstanced;

    struct Case
    {
        const char* name;
        std::vector<uint8_t> streams;
        uint32_t stride;
        int colorAt; // -1: no colour word
        uint32_t blockAt;
    };
    // A record starts with 48 bytes of transform. The colour brings that to 52, and centre and
    // velocity add 24 to make 76; without the colour the block starts at 48 and the stride is 72.
    const Case cases[] = {
        // The UV set takes no room in a record.
        {"with colour",
         {kParticleStreamPosition, kParticleStreamColor, kParticleStreamTexCoord0, kParticleStreamCenter, kParticleStreamVelocity},
         76,
         48,
         52},
        // The transform the records start with is counted without Position listed.
        {"without position", {kParticleStreamCenter, kParticleStreamVelocity}, 72, -1, 48},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a frame that uploads nothing fails on the size check instead
        // of passing with the last case's bytes.
        s_InstanceBytes.clear();
        ParticleSystem& system = MakeSystem(4);
        ParticleSystemParticles& storage = system.GetParticles();
        for (size_t k = 0; k < 4; ++k)
        {
            // y is the same for all and z is the particle's number, so the expected velocity is
            // (0, 3, k).
            storage.velocity.y[k] = 3.0f;
            storage.velocity.z[k] = static_cast<float>(k);
        }
        Mesh& mesh = MakeMesh(3);
        ParticleSystemRenderer& renderer = MeshRenderer(system, {&mesh});
        renderer.SetUseCustomVertexStreams(true);
        renderer.SetVertexStreams(c.streams.data(), static_cast<int>(c.streams.size()));
        DrawFrame(renderer);

        const ParticleSystemGeometryBlock& block = renderer.GetGeometryBlock();
        EXPECT_EQ(block.meshBlock.instanced, 1);
        EXPECT_EQ(block.meshBlock.instanceStride, c.stride);
        ASSERT_EQ(s_InstanceBytes.size(), 4u * c.stride);
        for (uint32_t k = 0; k < 4; ++k)
        {
            const size_t record = k * c.stride;
            const float x = static_cast<float>(k);
            EXPECT_NEAR(FloatsAt(s_InstanceBytes, record, 1)[0], 1.0f, 1e-5f) << "size 1 along x";
            EXPECT_EQ(FloatsAt(s_InstanceBytes, record + 36, 3), (std::vector<float>{x, 0.0f, 0.0f})) << "the translation";
            if (c.colorAt >= 0)
            {
                EXPECT_EQ(BytesAt(s_InstanceBytes, record + static_cast<size_t>(c.colorAt), 4), (std::vector<uint8_t>{255, 128, 0, 255}));
            }
            EXPECT_EQ(FloatsAt(s_InstanceBytes, record + c.blockAt, 3), (std::vector<float>{x, 0.0f, 0.0f})) << k << ": centre";
            EXPECT_EQ(FloatsAt(s_InstanceBytes, record + c.blockAt + 12, 3), (std::vector<float>{0.0f, 3.0f, x})) << k << ": velocity";
        }
        // Each case destroys its system while the backend device is still set, and clears
        // m_Objects to keep TearDown from a second destroy.
        DestroyObjectImmediate(&system.GetGameObject());
        m_Objects.clear();
    }
    SetBackendGfxDevice(nullptr);
}

TEST_F(ParticleRendererGeometryTest, RefusedInstancedTasksLetGoOfTheStorageAndDrawNoInstances)
{
    GetGraphicsCaps().shaderCaps |= kShaderCapsComputeShaders;
    m_PreparationServices->usesInstancing = &AlwaysInstanced;
    ParticleSystem& system = MakeSystem(5);
    Mesh& mesh = MakeMesh(3);
    ParticleSystemRenderer& renderer = MeshRenderer(system, {&mesh});
    const uint8_t streams[] = {kParticleStreamPosition, kParticleStreamColor, kParticleStreamSheetFrame};
    renderer.SetUseCustomVertexStreams(true);
    renderer.SetVertexStreams(streams, 3);

    // Job indices past the signed range: the device refuses the tasks.
    GetGeometryJobTable().AddJobCount(static_cast<int>(0x80000000u));
    LogCapture log;
    DrawFrame(renderer);
    // The job count was moved to -2147483648 above, so the frame's indices are negative and
    // scheduling fails with exactly one message.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"ScheduleComputeGeometryJobs: negative job index"}));
    EXPECT_EQ(system.GetParticles().referenceCount.load(), 1) << "the refused record let go of the storage";
    const ParticleSystemGeometryBlock& block = renderer.GetGeometryBlock();
    // A refusal turns the block back to no instancing and no meshes, so a draw that follows does
    // not use the unfilled buffer.
    EXPECT_EQ(block.meshBlock.instanced, 0);
    EXPECT_EQ(block.meshBlock.meshCount, 0) << "no instances are drawn from a buffer nothing wrote";
    EXPECT_EQ(block.meshBlock.meshes[0].instanceCount, 0);
}

TEST_F(ParticleRendererGeometryTest, AStripMeshOnASixteenBitDeviceReportsTheSixteenBitMessageEachFrameAndDrawsNothing)
{
    GetGraphicsCaps().has32BitIndexBuffer = false;
    ParticleSystem& system = MakeSystem(4);
    Mesh& strip = MakeMesh(4);
    const uint32_t indices[] = {0, 1, 2, 3};
    ASSERT_TRUE(strip.SetIndices(indices, 4, 0, kPrimitiveTriangleStrip, true, 0));
    ParticleSystemRenderer& renderer = MeshRenderer(system, {&strip});
    // The strip already has its triangle list before the frame, so an empty list is not what stops
    // the drawing.
    ASSERT_FALSE(renderer.GetStripIndices(0).empty());
    const int32_t meshReferences = strip.GetSharedMeshData().GetRefCount();
    LogCapture log;
    // Frame 1 expects one message and frame 2 expects two: the message is logged anew for each
    // frame and not suppressed after the first.
    for (size_t frame = 1; frame <= 2; ++frame)
    {
        DrawFrame(renderer);
        EXPECT_EQ(log.Messages(), std::vector<std::string>(frame, kParticleMesh32BitIndicesMessage)) << "once per preparation";
        EXPECT_EQ(m_Device.CountCalls(kGfxOpScheduleDynamicVBOGeometryJobs), 0) << "no geometry for the refused system";
        EXPECT_EQ(renderer.GetGeometryBlock().meshBlock.totalIndexCount, 0u);
    }
    EXPECT_EQ(system.GetParticles().referenceCount.load(), 1);
    EXPECT_EQ(strip.GetSharedMeshData().GetRefCount(), meshReferences) << "the refused job let go of the mesh";
}
