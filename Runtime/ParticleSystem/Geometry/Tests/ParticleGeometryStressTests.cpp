/*
 * Runs particle geometry jobs on worker threads while the main thread destroys the components they
 * draw. The test builds 120 systems with fixed data; each of 30 frames updates them, packs one
 * batch with a record per live system plus a quad index job, schedules it, and destroys up to four
 * systems straight afterwards. Particle storage is shared with the workers, so it is retained
 * before scheduling. The fence recorded with the manager is what later updates, refills and the
 * final cleanup wait on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Tests/ManagerSlotsTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Random.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Geometry/ParticleQuadWriters.h"
#include "Runtime/ParticleSystem/Geometry/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr int kSystems = 120;
constexpr int kFrames = 30;
constexpr size_t kParticlesPerSystem = 13;
// Quads are reserved in groups of four: 13 particles give (13 + 3) & ~3 = 16 quads, which is 64
// vertices or 2304 bytes a system.
constexpr size_t kQuadsPerSystem = (kParticlesPerSystem + 3) & ~size_t(3);
// Must match the default vertex layout: position 12, normal 12, colour 4 and UV 8 bytes. It also
// spaces the systems in the shared buffer, so a smaller value would make neighbouring jobs
// overlap.
constexpr size_t kVertexBytes = 36;

// Lives at namespace scope because the clock is passed as a plain function pointer, which can
// carry no state of its own.
double s_Now = 0.0;
double StressClock()
{
    return s_Now;
}

void EnsureClasses()
{
    // The lambda runs on the first call only, so repeating the test in one process does not
    // register the classes again.
    static const bool registered = []
    {
        EnsureObjectModelClassesRegisteredForTests();
        RegisterGameObjectTestClasses();
        VELTO_ENSURE_CLASS_FOR_TESTS(ParticleSystem, "ParticleSystem");
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        GetMessageHandler().BuildSupportTable();
        return true;
    }();
    (void)registered;
}

// Adapts Execute to the queue's callback signature; index runs from 0 to count - 1 and picks one
// entry of the batch.
void RunGeometryJob(void* userData, unsigned index)
{
    ParticleSystemGeometryJob::Execute(*static_cast<ParticleGeometryJobBatch*>(userData), index);
}

// Handed to ScheduleJobForEach together with the batch, so the job side frees it. The main thread
// must not use the batch once it is scheduled.
void FreeBatch(void* userData)
{
    FreeGeometryJobBatch(static_cast<ParticleGeometryJobBatch*>(userData));
}

// Writes the particle arrays in place, so no geometry job may still be reading this system's
// storage when it is called.
void FillParticles(ParticleSystem& system, uint32_t seed)
{
    ParticleSystemParticles& particles = system.GetParticles();
    particles.Resize(kParticlesPerSystem);
    for (size_t i = 0; i < kParticlesPerSystem; ++i)
    {
        particles.position.x[i] = static_cast<float>(i);
        particles.position.y[i] = static_cast<float>(seed % 7);
        particles.position.z[i] = 1.0f;
        particles.velocity.x[i] = particles.velocity.y[i] = particles.velocity.z[i] = 0.0f;
        particles.animatedVelocity.x[i] = particles.animatedVelocity.y[i] = particles.animatedVelocity.z[i] = 0.0f;
        particles.rotation.z[i] = 0.1f * static_cast<float>(i);
        particles.size.x[i] = 1.0f;
        particles.agePercent[i] = 1.0f;
        particles.invStartLifetime[i] = 0.01f;
        particles.randomSeed[i] = seed + static_cast<uint32_t>(i);
        particles.color[i] = ColorRGBA32(255, 255, 255, 255);
    }
}
} // namespace

// Geometry jobs of many systems write their quads into one shared vertex
// buffer (and one writes the shared quad indices) while the main thread
// destroys some of the systems; the next frame's updates start after the
// manager has waited for the jobs. Each destroyed system's storage is freed
// by its job's release, exactly once (the sanitizers report a race, a
// double free or a leak otherwise).
TEST(ParticleGeometryStressTest, GeometryJobsAgainstDestructionAndTheNextUpdates)
{
    EnsureClasses();
    SavedManagerSlots slots;
    InitializeManagerContext();
    TimeManager* time = CreateObjectFromCode<TimeManager>();
    time->Reset();
    s_Now = 10.0;
    time->SetRealtimeClock(&StressClock);
    time->ResetTime();
    CreateJobQueues(4);
    ParticleSystemManager::SetSeedForTests(7);
    ParticleSystem::InitializeModule();
    SetIsWorldPlaying(true);

    std::vector<GameObject*> objects;
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < kSystems; ++i)
    {
        GameObject& gameObject = MakeTestGameObject("Geometry");
        ParticleSystem& system = AddTestComponent<ParticleSystem>(gameObject);
        // With a rate of 0 nothing is emitted over time, which keeps a system at the 13 particles
        // the shared buffers are sized for.
        system.GetModules().emission.EditData().rateOverTime.Reset(kMinMaxCurveScalar, 0.0f);
        system.GetParticles().Reserve(32);
        FillParticles(system, static_cast<uint32_t>(i));
        objects.push_back(&gameObject);
        systems.push_back(&system);
    }

    ParticleSystemRenderData renderData{};
    // Right, up, forward and position of a camera at (0, 0, -10), 16 bytes a row. The depth plane
    // set below agrees: z + 10 is 0 at the camera and 11 for the particles at z = 1.
    const float axes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -10, 1}};
    std::memcpy(renderData.cameraRight, axes[0], 16);
    std::memcpy(renderData.cameraUp, axes[1], 16);
    std::memcpy(renderData.cameraForward, axes[2], 16);
    std::memcpy(renderData.cameraPosition, axes[3], 16);
    renderData.simulationToWorld = Matrix4x4f::identity;
    renderData.cameraRotation[3] = 1.0f;
    renderData.depthPlane[2] = 1.0f;
    renderData.depthPlane[3] = 10.0f;
    renderData.scale = Vector3f(1.0f, 1.0f, 1.0f);
    renderData.maxSizeOffset = -1.0f;
    ParticleRendererSettings settings{};
    settings.m_VertexStreams[0] = kParticleStreamListEnd;

    std::vector<uint8_t> vertices(static_cast<size_t>(kSystems) * kQuadsPerSystem * 4 * kVertexBytes);
    // Six indices a quad. The 120 * 16 * 4 = 7680 vertices fit well within the range of a 16-bit
    // index.
    std::vector<uint16_t> indices(static_cast<size_t>(kSystems) * kQuadsPerSystem * 6);
    // A fixed start state picks the same systems to destroy in every run; only the thread timing
    // differs.
    XorShift128State random{5, 6, 7, 8};
    size_t destroyed = 0;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        s_Now += 1.0 / 30.0;
        time->Update();
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::SyncAllSystems();

        // One batch over the live systems, with the quad index job last.
        std::vector<ParticleSystem*> live;
        for (ParticleSystem* system : systems)
            if (system != nullptr && system->GetParticleCount() > 0)
                live.push_back(system);
        // One more than the live systems, for the index job; with no system left the batch still
        // holds that single job.
        const uint32_t count = static_cast<uint32_t>(live.size()) + 1;
        ParticleGeometryJobBatch* batch = AllocateGeometryJobBatch(count);
        size_t vertexOffset = 0;
        size_t quads = 0;
        for (uint32_t i = 0; i + 1 < count; ++i)
        {
            ParticleSystem& system = *live[i];
            ParticleSystemGeometryJob& record = batch->records[i];
            record.Init(system);
            // Takes a reference for the job, so that destroying the component below does not free
            // the arrays a worker is reading.
            ParticleSystem::RetainParticleData(system.GetParticles());
            record.renderData = renderData;
            record.settings = settings;
            const size_t systemQuads = (system.GetParticleCount() + 3) & ~size_t(3);
            GeometryJobDescriptor& descriptor = batch->descriptors[i];
            descriptor.vertexData = vertices.data() + vertexOffset;
            descriptor.vertexCount = static_cast<int32_t>(systemQuads * 4);
            descriptor.vertexStride = static_cast<int32_t>(kVertexBytes);
            // Each job gets its own block, so the workers need no lock on the shared vector.
            vertexOffset += systemQuads * 4 * kVertexBytes;
            quads += systemQuads;
        }
        ASSERT_LE(vertexOffset, vertices.size());
        GeometryJobDescriptor& quadIndices = batch->descriptors[count - 1];
        quadIndices.indexData = indices.data();
        quadIndices.indexCount = static_cast<int32_t>(quads * 6);
        quadIndices.indexStride = 2;
        JobFence fence;
        ScheduleJobForEach(fence, &RunGeometryJob, batch, static_cast<int>(count), &FreeBatch);
        GetParticleSystemManager()->RecordGeometryJobFence(fence);

        // Destruction while the jobs run.
        for (int action = 0; action < 4; ++action)
        {
            const size_t index = random.Next() % systems.size();
            if (systems[index] == nullptr)
                continue;
            DestroyObjectImmediate(objects[index]);
            objects[index] = nullptr;
            systems[index] = nullptr;
            ++destroyed;
        }
        ParticleSystem::EndUpdateAll();
        // Systems that finished get particles again for the next frame.
        for (size_t i = 0; i < systems.size(); ++i)
            if (systems[i] != nullptr && systems[i]->GetParticleCount() == 0)
            {
                // Both waits come before the refill, since FillParticles overwrites arrays that a
                // job of this frame may still read.
                ParticleSystem::SyncAllSystems();
                GetParticleSystemManager()->SyncAll();
                FillParticles(*systems[i], static_cast<uint32_t>(i));
                systems[i]->AddToManager();
            }
        // The next frame's updates wait for the jobs through the manager.
    }
    // Guards against a run in which nothing was destroyed and the test proved nothing.
    EXPECT_GT(destroyed, 0u);
    // The jobs write into the local vectors, so they must be done before those go out of scope and
    // before the queues shut down.
    GetParticleSystemManager()->SyncAll();

    for (GameObject* gameObject : objects)
        if (gameObject != nullptr)
            DestroyObjectImmediate(gameObject);
    ParticleSystem::ShutdownModule();
    ParticleSystemManager::SetSeedForTests(0);
    SetIsWorldPlaying(false);
    ShutdownJobQueues();
    DestroyJobQueues();
    Object::DeleteInstance(time);
}
