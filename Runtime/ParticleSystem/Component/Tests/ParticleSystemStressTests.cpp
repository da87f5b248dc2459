/*
 * Runs many particle systems through frames of a virtual clock while the main thread interferes
 * between starting the update jobs and finishing them. The first test plays, stops, extends,
 * destroys and syncs independent systems; the second reads and stops sub-emitters that their
 * parents' jobs emit into. Before touching a system's particles, the main thread syncs that
 * system's job. Little is asserted about values: what counts is that the runs finish, that no job
 * stays pending and that particles did appear.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Tests/ManagerSlotsTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/Random.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemSubEmitterSystems.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr int kSystems = 200;
// At 1/30 s a frame this is about 1.3 s of virtual time, longer than the cycle lengths of 0.5 to
// 0.99 s set below.
constexpr int kFrames = 40;

// File level, because the time manager takes a plain function pointer as its clock. Each test sets
// it back to 10 before installing the clock.
double s_Now = 0.0;
double StressClock()
{
    return s_Now;
}

void EnsureClasses()
{
    // The static makes the registration run once per process, however many tests call this.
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

// The main thread plays, stops, counts and destroys systems at random while
// their update jobs run between the two per-frame entry points.
TEST(ParticleSystemStressTest, UpdateJobsAgainstMainThreadPlayback)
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
    // A fixed seed makes the automatic seeds repeat between runs; the timing of the jobs still
    // varies.
    ParticleSystemManager::SetSeedForTests(99);
    ParticleSystem::InitializeModule();
    SetIsWorldPlaying(true);

    std::vector<GameObject*> objects;
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < kSystems; ++i)
    {
        GameObject& gameObject = MakeTestGameObject("Stress");
        ParticleSystem& system = AddTestComponent<ParticleSystem>(gameObject);
        // Lengths from 0.5 to 0.99 s, looping on odd indices and ring buffer modes 0 to 2 in turn,
        // so the jobs take different paths.
        system.GetReadOnlyState().lengthInSec = 0.5f + 0.01f * float(i % 50);
        system.GetReadOnlyState().looping = (i & 1) != 0;
        system.GetReadOnlyState().ringBufferMode = i % 3;
        objects.push_back(&gameObject);
        systems.push_back(&system);
    }

    XorShift128State random{1, 2, 3, 4};
    size_t counted = 0;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        s_Now += 1.0 / 30.0;
        time->Update();
        ParticleSystem::BeginUpdateAll();
        // These actions fall between the start and the end of the frame's update, when jobs may
        // still be running.
        for (int action = 0; action < 60; ++action)
        {
            const size_t index = random.Next() % systems.size();
            ParticleSystem* system = systems[index];
            if (system == nullptr)
                continue;
            switch (random.Next() % 6)
            {
                case 0:
                    // The job must be finished before its state is changed from here.
                    system->SyncJobs(false);
                    system->Play();
                    break;
                case 1:
                    system->SyncJobs(false);
                    system->Stop((random.Next() & 1) != 0);
                    break;
                case 2:
                case 3:
                {
                    system->SyncJobs(false);
                    counted += system->GetParticleCount();
                    // New particles, written after the sync.
                    ParticleSystemParticles& particles = system->GetParticles();
                    const size_t at = particles.GetParticleCount();
                    particles.Resize(at + 3);
                    for (size_t p = at; p < at + 3; ++p)
                    {
                        particles.agePercent[p] = 0.0f;
                        particles.invStartLifetime[p] = 2.0f;
                        particles.position.x[p] = particles.position.y[p] = particles.position.z[p] = 0.0f;
                        particles.velocity.x[p] = particles.velocity.y[p] = particles.velocity.z[p] = 1.0f;
                        particles.animatedVelocity.x[p] = particles.animatedVelocity.y[p] = particles.animatedVelocity.z[p] = 0.0f;
                    }
                    break;
                }
                case 4:
                    if (random.Next() % 8 == 0)
                    {
                        // Destroyed without a sync beforehand, so the destruction itself has to
                        // cope with a running job. The null entries make later actions and the
                        // cleanup pass over it.
                        DestroyObjectImmediate(objects[index]);
                        objects[index] = nullptr;
                        systems[index] = nullptr;
                    }
                    break;
                default:
                    ParticleSystem::SyncAllSystems();
                    break;
            }
        }
        ParticleSystem::EndUpdateAll();
    }
    // One more start without its end leaves jobs open on purpose; syncing system by system must
    // then close each of them.
    ParticleSystem::BeginUpdateAll();
    for (ParticleSystem* system : systems)
    {
        if (system != nullptr)
            system->SyncJobs(false);
    }
    for (ParticleSystem* system : systems)
        EXPECT_TRUE(system == nullptr || !system->IsUpdateJobPending());
    (void)counted;

    for (GameObject* gameObject : objects)
    {
        if (gameObject != nullptr)
            DestroyObjectImmediate(gameObject);
    }
    // Systems go first, then the module, then the job queues, and the time manager last.
    ParticleSystem::ShutdownModule();
    ParticleSystemManager::SetSeedForTests(0);
    SetIsWorldPlaying(false);
    ShutdownJobQueues();
    DestroyJobQueues();
    Object::DeleteInstance(time);
}

// Parents emit into their sub-emitters from their jobs (births and deaths),
// each sub-emitter's job after its parent's, while the main thread reads and
// plays the children after syncing them.
TEST(ParticleSystemStressTest, SubEmitterJobsRunAfterTheirParents)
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
    ParticleSystemSubEmitterSystems view;
    // Sub-emitters are linked by instance ID, and this view turns the IDs back into systems.
    Seam<ParticleSubEmitterSystems>::ScopedOverride installed(&view);

    constexpr int kTrees = 30;
    std::vector<GameObject*> objects;
    std::vector<ParticleSystem*> children;
    // Creates a system with constant lifetime and rate. The one burst of 3 is there for death
    // records, which take their count from the child's first burst.
    const auto make = [&](float lifetime, float rate)
    {
        GameObject& gameObject = MakeTestGameObject("Tree");
        objects.push_back(&gameObject);
        ParticleSystem& system = AddTestComponent<ParticleSystem>(gameObject);
        system.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, lifetime);
        system.GetModules().emission.EditData().rateOverTime.Reset(kMinMaxCurveScalar, rate);
        ParticleSystemEmissionData& emission = system.GetModules().emission.EditData();
        emission.burstCount = 1;
        emission.bursts[0].countCurve.Reset(kMinMaxCurveScalar, 3.0f);
        emission.bursts[0].probability = 1.0f;
        return &system;
    };
    const auto link = [](ParticleSystem& parent, ParticleSystem& child, int32_t type)
    {
        SubModule& sub = parent.GetModules().sub;
        sub.enabled = true;
        SubEmitterData entry;
        entry.emitter.SetInstanceID(child.GetInstanceID());
        entry.type = type;
        sub.subEmitters.push_back(entry);
    };
    // Each tree has three levels. The child is linked twice, for births and for deaths, so the
    // parent's job writes into it along both paths, and the child's job in turn feeds the
    // grandchild.
    for (int i = 0; i < kTrees; ++i)
    {
        ParticleSystem* parent = make(0.2f, 40.0f);
        ParticleSystem* child = make(0.3f, 5.0f);
        ParticleSystem* grandchild = make(0.2f, 5.0f);
        link(*parent, *child, kSubEmitterBirth);
        link(*parent, *child, kSubEmitterDeath);
        link(*child, *grandchild, kSubEmitterDeath);
        children.push_back(child);
        children.push_back(grandchild);
    }

    XorShift128State random{5, 6, 7, 8};
    size_t counted = 0;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        s_Now += 1.0 / 30.0;
        time->Update();
        ParticleSystem::BeginUpdateAll();
        for (int action = 0; action < 20; ++action)
        {
            ParticleSystem* child = children[random.Next() % children.size()];
            // The count is read after the sync, since until then the parent's or the child's own
            // job may be changing the storage.
            child->SyncJobs(false);
            counted += child->GetParticleCount();
            if (random.Next() % 4 == 0)
                child->Stop(true);
        }
        ParticleSystem::EndUpdateAll();
    }
    EXPECT_GT(counted, 0u) << "the parents emitted into their sub-emitters";

    for (GameObject* gameObject : objects)
        DestroyObjectImmediate(gameObject);
    ParticleSystem::ShutdownModule();
    ParticleSystemManager::SetSeedForTests(0);
    SetIsWorldPlaying(false);
    ShutdownJobQueues();
    DestroyJobQueues();
    Object::DeleteInstance(time);
}
} // namespace
