/*
 * Runs twenty frames in which 24 mesh-mode particle systems have their geometry jobs scheduled and
 * then lose their inputs before anything waits for the jobs. The fixture brings up job queues, the
 * particle module and a recording device whose buffer writes land in ordinary memory, so the jobs
 * do real copies without a GPU. A frame builds its objects, schedules, changes and destroys,
 * waits, and only then checks the reference counts. What is drawn is not examined; the test rests
 * on the counts and on the run finishing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ManagerSlotsTestSupport.h"
#include "Runtime/Camera/Culling/CullingCameraInfo.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/ParticleSystem/Geometry/ParticleGeometryBufferPool.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRendererModule.h"
#include "Runtime/ParticleSystem/Renderer/Tests/ParticleRendererTestSupport.h"

// Mesh-mode geometry jobs read their meshes' shared geometry on workers
// while the main thread changes the meshes, destroys them and the systems,
// and starts the next frame: every copy reads the geometry it was given, and
// every reference is dropped once.
namespace
{
constexpr int kSystems = 24;
constexpr int kFrames = 20;
constexpr size_t kParticles = 9;

// Stands in for a device that can map buffers. The begin-write hook hands out heap memory and the
// update hook does nothing, so jobs have somewhere to write and no graphics API is involved.
class StressMappingDevice : public RecordingGfxDevice
{
public:
    StressMappingDevice() : m_Buffers(*this)
    {
        SetRenderer(kGfxRendererOpenGLES3x);
        SetHook(kGfxOpBeginBufferWrite, &Map, this);
        SetHook(kGfxOpUpdateBuffer, &Ignore, nullptr);
    }

private:
    // Gives a buffer a block as large as its description says. The lock covers the lookup and the
    // resize, so the hook may be called from several threads. Entries of a std::map do not move
    // when others are added, so a pointer handed out earlier stays valid while further buffers are
    // mapped; it would change only if the same buffer came back with a size that forces its vector
    // to reallocate.
    static void Map(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
    {
        StressMappingDevice& device = *static_cast<StressMappingDevice*>(self);
        GfxBuffer* buffer = call.Get<GfxBuffer*>(0);
        std::lock_guard<std::mutex> lock(device.m_Lock);
        std::vector<uint8_t>& memory = device.m_Memory[buffer];
        memory.resize(buffer->GetDesc().size);
        void* data = memory.data();
        // The result is untyped storage for a pointer, so the pointer's own bytes are copied into
        // it, not the buffer contents.
        std::memcpy(result, &data, sizeof(data));
    }
    static void Ignore(void*, RecordingGfxDevice&, const GfxRecordedCall&, void*) {}

    TestBufferStore m_Buffers;
    std::mutex m_Lock;
    std::map<GfxBuffer*, std::vector<uint8_t>> m_Memory;
};

// Builds a readable mesh with one triangle. The triangle uses vertices 0 to 2, so vertexCount must
// be at least 3. All positions are equal, which is enough here because no shape is checked. The
// caller has to delete the mesh.
Mesh* MakeMesh(uint32_t vertexCount)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    std::vector<Vector3f> positions(vertexCount, Vector3f(0.5f, 0.0f, 0.0f));
    mesh->SetVertices(positions.data(), vertexCount);
    const uint32_t triangle[] = {0, 1, 2};
    EXPECT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, true, 0));
    mesh->SetIsReadable(true);
    return mesh;
}

class MeshParticleJobStressTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureParticleRendererClassesForTests();
        InitializeManagerContext();
        CreateJobQueues(3);
        ParticleSystem::InitializeModule();
        SetGfxDevice(&m_Device);
        CreateRenderBufferManager();
        InstallParticleSystemRendererServices();
    }
    // Waits for the jobs before releasing the buffers, managers and queues they may still use. The
    // global device pointer is cleared here too, because m_Device itself is destroyed only after
    // this method returns.
    void TearDown() override
    {
        GetParticleSystemManager()->SyncAll();
        // Passes the table's whole capacity instead of a taken count, so jobs left behind by a
        // test that stopped early are covered as well.
        m_Device.WaitAllGeometryJobs(GetGeometryJobTable().GetCapacity());
        GetGeometryJobTable().TakeJobCount();
        ParticleGeometryBufferPool::Cleanup();
        ReleaseTempGeometryBuffers();
        DestroyRenderBufferManager();
        SetGfxDevice(nullptr);
        ParticleSystem::ShutdownModule();
        ShutdownJobQueues();
        DestroyJobQueues();
    }

    // Members are destroyed in reverse order after TearDown: the service overrides go first, then
    // the device, then the saved manager slots and the environment.
    ScopedGfxDeviceEnvironment m_Environment;
    SavedManagerSlots m_Slots;
    StressMappingDevice m_Device;
    Seam<ParticleSystemRendererServices>::ScopedOverride m_SystemServices;
    Seam<ParticleRendererPreparationServices>::ScopedOverride m_PreparationServices;
    Seam<ParticleRendererJobServices>::ScopedOverride m_JobServices;
};
} // namespace

TEST_F(MeshParticleJobStressTest, JobsReadTheirMeshesWhileTheMainThreadChangesAndDestroysThem)
{
    CullingCameraInfo camera;
    camera.viewMatrix.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
    camera.worldToCameraMatrix = camera.viewMatrix;
    camera.farPlaneWidth = 20.0f;
    camera.nearClip = 0.3f;
    camera.farClip = 100.0f;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        std::vector<GameObject*> objects;
        std::vector<Mesh*> meshes;
        std::vector<BaseRenderer*> renderers;
        for (int s = 0; s < kSystems; ++s)
        {
            // Vertex counts cycle from 3 to 7, for example 5 for s = 7, so neighbouring systems
            // copy different amounts.
            Mesh* mesh = MakeMesh(3 + static_cast<uint32_t>(s % 5));
            meshes.push_back(mesh);
            GameObject& gameObject = MakeTestGameObject("Shards");
            objects.push_back(&gameObject);
            ParticleSystem& system = AddTestComponent<ParticleSystem>(gameObject);
            ParticleSystemRenderer& renderer = AddTestComponent<ParticleSystemRenderer>(gameObject);
            renderer.SetRenderMode(kParticleRenderMesh);
            renderer.SetRenderAlignment(s % 5);
            renderer.SetMesh(0, mesh->GetInstanceID());
            // Every third system also uses the first mesh, which was pushed just above when s is
            // 0. Eight systems therefore share a mesh that is later changed and deleted under
            // their jobs.
            if (s % 3 == 0)
                renderer.SetMesh(1, meshes[0]->GetInstanceID());
            ParticleSystemParticles& particles = system.GetParticles();
            particles.Reserve(32);
            particles.Resize(kParticles);
            // The channels are filled by hand because no simulation step runs in this test.
            for (size_t i = 0; i < kParticles; ++i)
            {
                particles.position.x[i] = static_cast<float>(i);
                particles.position.y[i] = particles.position.z[i] = 0.0f;
                particles.velocity.x[i] = particles.velocity.y[i] = 0.0f;
                particles.velocity.z[i] = 1.0f;
                particles.animatedVelocity.x[i] = particles.animatedVelocity.y[i] = particles.animatedVelocity.z[i] = 0.0f;
                particles.rotation.z[i] = 0.1f * static_cast<float>(i);
                particles.size.x[i] = 1.0f;
                particles.agePercent[i] = 10.0f;
                particles.invStartLifetime[i] = 1.0f;
                // Seeds depend on frame, system and particle: frame 2, system 3, particle 4 gives
                // 262 + 51 + 4 = 317.
                particles.randomSeed[i] = static_cast<uint32_t>(frame * 131 + s * 17 + static_cast<int>(i));
                particles.color[i] = ColorRGBA32(255, 255, 255, 255);
            }
            system.GetState().emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
            renderers.push_back(&renderer);
        }
        ParticleSystemRenderer::ScheduleGeometryJobs(renderers.data(), static_cast<int>(renderers.size()), camera);
        // While the jobs run: the meshes change (their geometry is copied
        // for the writer), then half of the systems and every mesh go.
        for (size_t m = 0; m < meshes.size(); m += 2)
        {
            // Forty vertices is far more than the 3 to 7 a mesh had when its job was scheduled, so
            // the new geometry differs in size as well as in values. Only even meshes change; odd
            // ones are deleted unmodified.
            std::vector<Vector3f> positions(40, Vector3f(1.0f, 1.0f, 1.0f));
            meshes[m]->SetVertices(positions.data(), 40);
        }
        for (size_t o = 0; o < objects.size(); o += 2)
        {
            DestroyObjectImmediate(objects[o]);
            // Marks the object as gone, so the closing loop neither queries nor destroys it again.
            objects[o] = nullptr;
        }
        for (Mesh* mesh : meshes)
            Object::DeleteInstance(mesh);
        // Both waits come before the checks below, since a job still running could rightly hold a
        // reference.
        GetParticleSystemManager()->SyncAll();
        m_Device.WaitAllGeometryJobs(GetGeometryJobTable().TakeJobCount());
        for (GameObject* gameObject : objects)
            if (gameObject != nullptr)
            {
                // One is the system's own reference. A job that kept its reference would leave a
                // higher count, and one that dropped it twice a lower one.
                EXPECT_EQ(gameObject->QueryComponent<ParticleSystem>()->GetParticles().referenceCount.load(), 1);
                DestroyObjectImmediate(gameObject);
            }
    }
}
