/*
 * Runs the preparation of particle geometry from a list of game objects to the written output,
 * with the renderer and the device replaced. Plain functions installed as services give each
 * object its block, vertex stride and job data, while MakeSystem fills the particle storage and
 * notes the render mode they hand on. The tests then read offsets, buffers and counts from the
 * block and from the device's recorded calls. Jobs hold references to the particle storage, so a
 * test calls SyncAll before it checks that the count is back to 1.
 */
#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Geometry/Tests/ParticleGeometryTestSupport.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ManagerSlotsTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Geometry/ParticleGeometryPreparation.h"
#include "Runtime/ParticleSystem/Geometry/ParticleQuadWriters.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{

// The renderer side of each test system: its block and render mode.
struct RendererDouble
{
    ParticleSystemGeometryBlock block;
    uint16_t mode = 0;
};
// The services are plain functions with no context argument, so they reach the running fixture's
// map through this pointer. SetUp sets it and TearDown clears it.
std::map<GameObject*, RendererDouble>* s_Renderers = nullptr;

ParticleSystemGeometryBlock* BlockOf(GameObject& gameObject)
{
    // A lookup with find rather than operator[]: an object without a renderer entry yields null
    // and does not gain an entry by being asked about.
    auto it = s_Renderers->find(&gameObject);
    return it != s_Renderers->end() ? &it->second.block : nullptr;
}
uint32_t Stride(GameObject&, bool)
{
    // Bytes per vertex, whatever the object; the vertex offsets expected in the tests are
    // multiples of it.
    return 36;
}
void Fill(GameObject& gameObject, ParticleSystemGeometryJob& job, bool)
{
    // Whatever is not set below stays zero, so the job data does not depend on what the memory
    // held before.
    std::memset(&job.renderData, 0, sizeof(job.renderData));
    // Right, up, forward and position, four floats each: a camera 10 units back on z that looks
    // along +z towards the particles on the x axis.
    const float axes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -10, 1}};
    std::memcpy(job.renderData.cameraRight, axes[0], 16);
    std::memcpy(job.renderData.cameraUp, axes[1], 16);
    std::memcpy(job.renderData.cameraForward, axes[2], 16);
    std::memcpy(job.renderData.cameraPosition, axes[3], 16);
    job.renderData.simulationToWorld = Matrix4x4f::identity;
    job.renderData.cameraRotation[3] = 1.0f;
    job.renderData.scale = Vector3f(1.0f, 1.0f, 1.0f);
    job.renderData.maxSizeOffset = -1.0f;
    std::memset(&job.settings, 0, sizeof(job.settings));
    // The end mark in the first place makes the list of vertex streams empty.
    job.settings.m_VertexStreams[0] = kParticleStreamListEnd;
    job.settings.m_RenderMode = (*s_Renderers)[&gameObject].mode;
}

// Counts the calls of RefuseMeshes. It outlives a test, so a test that reads it sets it to 0
// first.
int s_MeshSetUps = 0;
// A mesh was found, but its output needs 32-bit indices.
bool RefuseMeshes(GameObject&, ParticleSystemGeometryJob& job)
{
    ++s_MeshSetUps;
    job.meshBlock.meshCount = 1;
    return false;
}

// A device whose buffers map to memory of their own.
class MappingDevice : public RecordingGfxDevice
{
public:
    MappingDevice() : m_Buffers(*this)
    {
        SetRenderer(kGfxRendererOpenGLES3x);
        SetHook(kGfxOpBeginBufferWrite, &Map, this);
        SetHook(kGfxOpUpdateBuffer, &Ignore, nullptr);
    }

private:
    static void Map(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
    {
        MappingDevice& device = *static_cast<MappingDevice*>(self);
        GfxBuffer* buffer = call.Get<GfxBuffer*>(0);
        // One block per buffer, made when the buffer is first mapped. A std::map does not move its
        // values when others are added, so pointers handed out earlier stay valid while further
        // buffers are mapped.
        std::vector<uint8_t>& memory = device.m_Memory[buffer];
        memory.resize(buffer->GetDesc().size);
        void* data = memory.data();
        // The result is untyped memory that receives a pointer, so the pointer itself is copied,
        // not the bytes it points to.
        std::memcpy(result, &data, sizeof(data));
    }
    static void Ignore(void*, RecordingGfxDevice&, const GfxRecordedCall&, void*) {}

    TestBufferStore m_Buffers;
    std::map<GfxBuffer*, std::vector<uint8_t>> m_Memory;
};

class ParticleGeometryPreparationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureParticleGeometryClassesForTests();
        InitializeManagerContext();
        CreateJobQueues(2);
        ParticleSystem::InitializeModule();
        SetGfxDevice(&m_Device);
        CreateRenderBufferManager();
        s_Renderers = &m_Renderers;
        // The fourth service is null and the later ones are left out; the tests of mesh systems
        // install sets of their own that have them.
        m_Services.Install(ParticleRendererPreparationServices{&BlockOf, &Stride, &Fill, nullptr});
    }
    void TearDown() override
    {
        // Jobs may still read the particle storage and write the mapped memory, so both waits come
        // before any object or buffer is destroyed.
        GetParticleSystemManager()->SyncAll();
        m_Device.WaitAllGeometryJobs(GetGeometryJobTable().GetCapacity());
        GetGeometryJobTable().TakeJobCount();
        for (GameObject* gameObject : m_Objects)
            DestroyObjectImmediate(gameObject);
        // This has to come before the render buffer manager is destroyed, as the pool returns its
        // buffers to it.
        ParticleGeometryBufferPool::Cleanup();
        ReleaseTempGeometryBuffers();
        DestroyRenderBufferManager();
        SetGfxDevice(nullptr);
        ParticleSystem::ShutdownModule();
        ShutdownJobQueues();
        DestroyJobQueues();
        s_Renderers = nullptr;
    }

    ParticleSystem& MakeSystem(size_t particles, uint16_t mode)
    {
        GameObject& gameObject = MakeTestGameObject("Prepared");
        m_Objects.push_back(&gameObject);
        ParticleSystem& system = AddTestComponent<ParticleSystem>(gameObject);
        ParticleSystemParticles& storage = system.GetParticles();
        // Rounds the capacity up to a multiple of 32: 5 becomes 32, while 20000 is one already and
        // stays.
        storage.Reserve((particles + 31) & ~size_t(31));
        storage.Resize(particles);
        for (size_t i = 0; i < particles; ++i)
        {
            storage.position.x[i] = storage.position.y[i] = storage.position.z[i] = 0.0f;
            storage.velocity.x[i] = storage.velocity.y[i] = storage.velocity.z[i] = 0.0f;
            storage.animatedVelocity.x[i] = storage.animatedVelocity.y[i] = storage.animatedVelocity.z[i] = 0.0f;
            storage.position.x[i] = static_cast<float>(i);
            storage.rotation.z[i] = 0.0f;
            storage.size.x[i] = 1.0f;
            // Ages are spread evenly and strictly between 0 and 100, so no particle is newborn or
            // expired and the order by age is clear: three particles get 25, 50 and 75.
            storage.agePercent[i] = 100.0f * static_cast<float>(i + 1) / static_cast<float>(particles + 1);
            storage.invStartLifetime[i] = 1.0f;
            storage.randomSeed[i] = static_cast<uint32_t>(i);
            storage.color[i] = ColorRGBA32(255, 255, 255, 255);
        }
        m_Renderers[&gameObject].mode = mode;
        return system;
    }
    // MakeSystem has already made the entry. References into the map stay valid when more systems
    // are added.
    ParticleSystemGeometryBlock& Block(ParticleSystem& system) { return m_Renderers[system.GetGameObjectPtr()].block; }

    ScopedGfxDeviceEnvironment m_Environment;
    SavedManagerSlots m_Slots;
    MappingDevice m_Device;
    std::map<GameObject*, RendererDouble> m_Renderers;
    std::vector<GameObject*> m_Objects;
    // Declared last and so destroyed first: the override ends before the map that its functions
    // read.
    Seam<ParticleRendererPreparationServices>::ScopedOverride m_Services;
};
} // namespace

TEST_F(ParticleGeometryPreparationTest, QuadSystemsShareTheBuffersAndOneQuadIndexList)
{
    ParticleSystem* systems[3] = {&MakeSystem(1, 0), &MakeSystem(5, 0), &MakeSystem(20000, 0)};
    GameObject* nodes[3] = {systems[0]->GetGameObjectPtr(), systems[1]->GetGameObjectPtr(), systems[2]->GetGameObjectPtr()};
    PrepareParticleSystemGeometry(nodes, 3, false);
    // One call schedules the jobs of all three systems.
    EXPECT_EQ(m_Device.CountCalls(kGfxOpScheduleDynamicVBOGeometryJobs), 1);
    EXPECT_EQ(Block(*systems[0]).vertexOffset, 0u);
    // Quads are rounded up to a multiple of four and take four vertices each: 1 particle gives 4
    // quads or 16 vertices, 5 particles give 8 quads or 32 vertices.
    EXPECT_EQ(Block(*systems[1]).vertexOffset, 16u * 36u) << "4 quads";
    EXPECT_EQ(Block(*systems[2]).vertexOffset, (16u + 32u) * 36u) << "then 8 quads";
    for (ParticleSystem* system : systems)
    {
        EXPECT_EQ(Block(*system).indexOffset, 0u) << "the shared list, with no mesh indices before it";
        EXPECT_TRUE(Block(*system).vertexBuffer.valid);
        EXPECT_EQ(Block(*system).vertexBuffer.buffer, Block(*systems[0]).vertexBuffer.buffer);
    }
    // The index buffer holds the list of 16,384 quads.
    ASSERT_NE(Block(*systems[0]).indexBuffer.buffer, nullptr);
    EXPECT_GE(Block(*systems[0]).indexBuffer.buffer->GetDesc().size, 98304u * 2u);
    // The reference counts below are settled only once the jobs have finished.
    GetParticleSystemManager()->SyncAll();
    // Every job released its storage reference.
    for (ParticleSystem* system : systems)
        EXPECT_EQ(system->GetParticles().referenceCount.load(), 1);
}

TEST_F(ParticleGeometryPreparationTest, TrailOnlySystemsScheduleNoGeometryJobs)
{
    // With this render mode the system gets no particle vertices, so its trails are all there is
    // to schedule.
    ParticleSystem& system = MakeSystem(10, 5);
    TrailModule& trail = system.GetModules().trails;
    trail.enabled = true;
    trail.mode = kParticleTrailRibbon;
    trail.ribbonCount = 3;
    GameObject* node = system.GetGameObjectPtr();
    PrepareParticleSystemGeometry(&node, 1, false);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpScheduleDynamicVBOGeometryJobs), 1) << "the trail jobs only";
    // Two vertices for each of the 10 particles and two more for each of the 3 ribbons.
    EXPECT_EQ(Block(system).trailVertexCount, 26u);
    EXPECT_FALSE(Block(system).vertexBuffer.valid);
    EXPECT_TRUE(Block(system).trailBuffer.valid);
    GetParticleSystemManager()->SyncAll();
    EXPECT_EQ(system.GetParticles().referenceCount.load(), 1);
}

TEST_F(ParticleGeometryPreparationTest, AMeshSystemNeedingThirtyTwoBitIndicesOnASixteenBitDeviceIsWarnedAboutAndSkipped)
{
    ParticleSystem& system = MakeSystem(10, kParticleRenderMesh);
    // Replaces the fixture's services until the test body ends. The fifth entry is the mesh
    // set-up, which refuses here.
    Seam<ParticleRendererPreparationServices>::ScopedOverride refusing(
        ParticleRendererPreparationServices{&BlockOf, &Stride, &Fill, nullptr, &RefuseMeshes});
    s_MeshSetUps = 0;
    GameObject* node = system.GetGameObjectPtr();
    LogCapture log;
    PrepareParticleSystemGeometry(&node, 1, false);
    EXPECT_EQ(s_MeshSetUps, 1);
    size_t warnings = 0;
    for (const std::string& message : log.Messages())
        warnings += message == kParticleMesh32BitIndicesMessage ? 1u : 0u;
    EXPECT_EQ(warnings, 1u);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpScheduleDynamicVBOGeometryJobs), 0) << "no geometry for the refused system";
    EXPECT_EQ(Block(system).meshBlock.totalIndexCount, 0u);
    // Every preparation of such a system warns again.
    PrepareParticleSystemGeometry(&node, 1, false);
    // The log still holds the first warning, so the whole log is counted again from 0 and two are
    // expected.
    warnings = 0;
    for (const std::string& message : log.Messages())
        warnings += message == kParticleMesh32BitIndicesMessage ? 1u : 0u;
    EXPECT_EQ(warnings, 2u);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpScheduleDynamicVBOGeometryJobs), 0);
    GetParticleSystemManager()->SyncAll();
    // A refused system must not leave a reference behind, or its storage would outlive it.
    EXPECT_EQ(system.GetParticles().referenceCount.load(), 1);
}

namespace
{
// Stands for a buffer by its address alone. It is passed on and compared, and must never be
// dereferenced.
ComputeBuffer* const kInstanceBuffer = reinterpret_cast<ComputeBuffer*>(uintptr_t(0x5000));
bool Instanced(GameObject&)
{
    return true;
}
bool SetUpInstancedMeshes(GameObject& gameObject, ParticleSystemGeometryJob& job)
{
    // The hook fills the job's mesh block, but the test reads the stride from the renderer's
    // block, so the preparation has to carry it over. The instanced flag is not set here, yet the
    // test expects it to be 1.
    job.meshBlock.meshCount = 1;
    job.meshBlock.instanceStride = 56;
    BlockOf(gameObject)->instanceDataBuffer = kInstanceBuffer;
    return true;
}
// Each particle's record: 56 bytes of its index.
void WriteRecords(const ParticleSystemGeometryJob& job, const ParticleGeometryWriterChoice&, uint8_t* output, uint8_t* indices,
                  const ParticleRenderArrays&)
{
    EXPECT_EQ(indices, nullptr);
    // The value is i + 1 rather than i, so that even the first record differs from zeroed memory.
    for (size_t i = 0; i < job.particles->GetParticleCount(); ++i)
        std::memset(output + i * 56, static_cast<int>(i + 1), 56);
}
} // namespace

TEST_F(ParticleGeometryPreparationTest, AnInstancedMeshSystemWritesItsRecordsForTheRenderersInstanceBuffer)
{
    ParticleSystem& system = MakeSystem(3, kParticleRenderMesh);
    Seam<ParticleRendererPreparationServices>::ScopedOverride instancing(
        ParticleRendererPreparationServices{&BlockOf, &Stride, &Fill, nullptr, &SetUpInstancedMeshes, &Instanced});
    // The writer is called when the job runs, not when it is scheduled, so this override has to
    // last until the waits below are over.
    Seam<ParticleRendererJobServices>::ScopedOverride writers;
    writers->writeMeshParticles = &WriteRecords;
    // The lambda below captures nothing, so it records into statics. They are reset first because
    // their values would survive a repeated run of the test.
    static ComputeBuffer* s_Buffer;
    static std::vector<uint8_t> s_Copied;
    s_Buffer = nullptr;
    s_Copied.clear();
    Seam<GfxDeviceServices>::ScopedOverride deviceServices;
    deviceServices->setComputeBufferData = [](ComputeBuffer* buffer, const void* data, uint32_t size)
    {
        s_Buffer = buffer;
        // The bytes are copied during the call, so the checks do not depend on how long the source
        // memory lives.
        s_Copied.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    };
    GameObject* node = system.GetGameObjectPtr();
    PrepareParticleSystemGeometry(&node, 1, false);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpScheduleDynamicVBOGeometryJobs), 0) << "no shared buffers for instances";
    EXPECT_EQ(Block(system).meshBlock.instanced, 1);
    EXPECT_EQ(Block(system).meshBlock.instanceStride, 56u);
    // The records are written and handed to the instance buffer in the course of the jobs, so both
    // waits come before the checks.
    GetParticleSystemManager()->SyncAll();
    m_Device.WaitAllGeometryJobs(GetGeometryJobTable().TakeJobCount());
    EXPECT_EQ(s_Buffer, kInstanceBuffer);
    ASSERT_EQ(s_Copied.size(), 3u * 56u);
    EXPECT_EQ(s_Copied[0], 1);
    // Byte 167, the last one of the last record, shows that the third particle's 56 bytes arrived
    // in full.
    EXPECT_EQ(s_Copied[2 * 56 + 55], 3);
    EXPECT_EQ(system.GetParticles().referenceCount.load(), 1) << "the task let go of the storage";
}
