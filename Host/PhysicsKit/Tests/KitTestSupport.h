/*
 * Provides the fixture and the callback objects that the kit's tests share. KitFixture builds a
 * foundation, physics and scene that are wired to its own allocator, error sink, dispatcher and
 * event recorder, so a test drives the scene with Step and then reads what those objects gathered.
 * By default tasks run inline on the stepping thread; a test that wants workers makes a scene with
 * a JobDispatcher instead. Tear-down releases the kit and then uses the allocator's live count to
 * detect leaks.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Host/PhysicsKit/PhysicsKit.h"
#include "Runtime/Jobs/Jobs.h"

namespace kittests
{
// Counts every allocation the kit (and Bullet through it) makes.
class CountingAllocator final : public physkit::AllocatorCallback
{
public:
    void* Allocate(size_t size, const char*, const char*, int) override
    {
        allocations.fetch_add(1);
        live.fetch_add(1);
        // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up to
        // 16: 20 bytes become 32, and 16 stay 16.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void Deallocate(void* ptr) override
    {
        // A null pointer was not counted by Allocate, so counting it here would push live below
        // the true number.
        if (ptr == nullptr)
            return;
        live.fetch_sub(1);
        std::free(ptr);
    }

    std::atomic<long> allocations{0};
    std::atomic<long> live{0};
};

class RecordingErrors final : public physkit::ErrorCallback
{
public:
    void ReportError(uint32_t code, const char* message, const char*, int) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        codes.push_back(code);
        // The text is copied into a string, so it can be read after the reporting call has
        // returned.
        messages.push_back(message);
    }
    size_t Count() const { return codes.size(); }
    void Clear()
    {
        codes.clear();
        messages.clear();
    }

    std::mutex mutex;
    std::vector<uint32_t> codes;
    std::vector<std::string> messages;
};

// Runs each task at once on the submitting thread.
class InlineDispatcher final : public physkit::CpuDispatcher
{
public:
    void SubmitTask(physkit::BaseTask& task) override
    {
        task.Run();
        task.Release();
    }
    // Zero, because tasks run inside SubmitTask on the caller's thread.
    uint32_t GetWorkerCount() const override { return 0; }
};

// Runs each task as one engine job, on a job queue of its own.
class JobDispatcher final : public physkit::CpuDispatcher
{
public:
    explicit JobDispatcher(int workers) : m_Queue(workers, 64 * 1024, 2, "Physics Test", "Physics Worker") {}
    // The queue gets the task's address and not a copy, so the task has to stay alive until
    // RunTask has released it.
    void SubmitTask(physkit::BaseTask& task) override { m_Queue.ScheduleJob(&RunTask, &task); }
    uint32_t GetWorkerCount() const override { return uint32_t(m_Queue.GetWorkerThreadCount()); }

    static void RunTask(void* userData)
    {
        physkit::BaseTask& task = *static_cast<physkit::BaseTask*>(userData);
        task.Run();
        task.Release();
    }

private:
    JobQueue m_Queue;
};

// One reported shape pair, kept after the callback has ended. The contact points are copied, while
// actors and shapes are plain pointers that own nothing and can be followed only as long as those
// objects exist.
struct ContactRecord
{
    physkit::Actor* actors[2];
    physkit::Shape* shapes[2];
    uint16_t events;
    uint16_t flags;
    uint16_t headerFlags;
    std::vector<physkit::ContactPairPoint> points;
};

class RecordingEvents final : public physkit::SimulationEventCallback
{
public:
    void OnConstraintBreak(physkit::ConstraintInfo* constraints, uint32_t count) override
    {
        breaks.insert(breaks.end(), constraints, constraints + count);
    }
    void OnWake(physkit::Actor**, uint32_t) override {}
    void OnSleep(physkit::Actor**, uint32_t) override {}
    void OnContact(const physkit::ContactPairHeader& header, const physkit::ContactPair* pairs, uint32_t count) override
    {
        // Remembers the thread of the latest contact or trigger report, so a test can check that
        // reports arrive on the thread that fetches.
        thread = std::this_thread::get_id();
        for (uint32_t i = 0; i < count; ++i)
        {
            ContactRecord record{{header.actors[0], header.actors[1]}, {pairs[i].shapes[0], pairs[i].shapes[1]}, pairs[i].events,
                                 pairs[i].flags, header.flags, {}};
            // ExtractContacts writes into the caller's array, so the array gets its full size
            // first.
            record.points.resize(pairs[i].contactCount);
            pairs[i].ExtractContacts(record.points.data(), pairs[i].contactCount);
            contacts.push_back(record);
        }
    }
    void OnTrigger(physkit::TriggerPair* pairs, uint32_t count) override
    {
        thread = std::this_thread::get_id();
        triggers.insert(triggers.end(), pairs, pairs + count);
    }
    void OnAdvance() override {}

    // Counts records and not event bits: with a mask of several events, a record that matches two
    // of them still adds one. The shape may stand on either side of the pair.
    int CountEvents(physkit::Shape* shape, uint16_t event) const
    {
        int n = 0;
        for (const ContactRecord& c : contacts)
            n += (c.shapes[0] == shape || c.shapes[1] == shape) && (c.events & event) != 0;
        return n;
    }
    void Clear()
    {
        contacts.clear();
        triggers.clear();
    }

    std::vector<ContactRecord> contacts;
    std::vector<physkit::TriggerPair> triggers;
    std::vector<physkit::ConstraintInfo> breaks;
    std::thread::id thread;
};

// Contact pairs solve and report everything; triggers report found and lost.
// Word 0 bit 0 on either shape suppresses the pair.
inline std::atomic<int>& ShaderCalls()
{
    // One counter for the whole test program, which is why SetUp puts it back to zero.
    static std::atomic<int> calls{0};
    return calls;
}

inline uint32_t TestFilterShader(uint32_t attributes0, const physkit::FilterData& data0, uint32_t attributes1, const physkit::FilterData& data1,
                                 uint32_t& pairFlags)
{
    using namespace physkit;
    ShaderCalls().fetch_add(1);
    // One marked shape is enough: words 2 and 3 combine to 3 and suppress the pair, while 2 and 4
    // combine to 6 and let it through. pairFlags stays as it was for a suppressed pair.
    if (((data0.word0 | data1.word0) & 1) != 0)
        return kFilterSuppress;
    // Pairs with a trigger are detected and reported but not solved, so nothing is pushed by them.
    if (((attributes0 | attributes1) & kFilterObjectTrigger) != 0)
        pairFlags = kPairDetectDiscreteContact | kPairNotifyTouchFound | kPairNotifyTouchLost;
    else
        pairFlags = kPairSolveContact | kPairDetectDiscreteContact | kPairNotifyTouchFound | kPairNotifyTouchPersists |
                    kPairNotifyTouchLost | kPairNotifyContactPoints;
    return kFilterDefault;
}

// A foundation, physics object, one scene with gravity and one material;
// everything is released at the end and every allocation must be back.
class KitFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        using namespace physkit;
        foundation = CreateFoundation(allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = CreatePhysics(*foundation, ToleranceScale());
        ASSERT_NE(physics, nullptr);
        scene = CreateTestScene(sceneFlags);
        material = physics->CreateMaterial(0.5f, 0.5f, 0.0f);
        ShaderCalls().store(0);
    }

    void TearDown() override
    {
        // The scene and the material are not released one by one; the live count below holds the
        // kit to freeing them. Physics goes first because it was made from the foundation.
        physics->Release();
        foundation->Release();
        EXPECT_EQ(allocator.live.load(), 0);
    }

    // Without a dispatcher of its own the scene uses the inline one. A dispatcher passed in must
    // outlive the scene, so a test that keeps one on its stack has to release the scene before
    // returning.
    physkit::Scene* CreateTestScene(uint32_t flags, physkit::CpuDispatcher* cpu = nullptr)
    {
        physkit::SceneDesc desc(physics->GetTolerancesScale());
        desc.gravity = Vector3f(0.0f, -9.81f, 0.0f);
        desc.filterShader = TestFilterShader;
        desc.cpuDispatcher = cpu != nullptr ? cpu : &dispatcher;
        desc.simulationEventCallback = &events;
        desc.flags = flags;
        return physics->CreateScene(desc);
    }

    physkit::RigidStatic* AddStaticBox(const Vector3f& position, const Vector3f& halfExtents, uint32_t shapeFlags = physkit::kShapeSimulation | physkit::kShapeSceneQuery)
    {
        physkit::RigidStatic* actor = physics->CreateRigidStatic(physkit::Pose(position));
        actor->CreateShape(physkit::Geometry::Box(halfExtents), &material, 1, shapeFlags);
        scene->AddActor(*actor);
        return actor;
    }

    physkit::RigidDynamic* AddDynamicBox(const Vector3f& position, const Vector3f& halfExtents, float mass = 1.0f)
    {
        physkit::RigidDynamic* body = physics->CreateRigidDynamic(physkit::Pose(position));
        body->CreateShape(physkit::Geometry::Box(halfExtents), &material, 1, physkit::kShapeSimulation | physkit::kShapeSceneQuery);
        // Mass and inertia are worked out from the shapes, so this has to follow CreateShape.
        physkit::RigidBodyExt::SetMassAndUpdateInertia(*body, mass);
        scene->AddActor(*body);
        return body;
    }

    physkit::Shape* FirstShape(physkit::Actor* actor)
    {
        physkit::Shape* shape = nullptr;
        actor->GetShapes(&shape, 1);
        return shape;
    }

    // Advances the scene by count steps, waiting for the results of each, so poses and events are
    // up to date on return. A failed ASSERT leaves just this function; the calling test runs on.
    void Step(int count = 1, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
        {
            ASSERT_TRUE(scene->Simulate(dt));
            ASSERT_TRUE(scene->FetchResults(true));
        }
    }

    // SetUp reads this once, so a change in a test's body does not reach the scene already made.
    uint32_t sceneFlags = physkit::kScenePersistentManifolds | physkit::kSceneTriggerTriggerReports;
    CountingAllocator allocator;
    RecordingErrors errors;
    InlineDispatcher dispatcher;
    RecordingEvents events;
    physkit::Foundation* foundation = nullptr;
    physkit::Physics* physics = nullptr;
    physkit::Scene* scene = nullptr;
    physkit::Material* material = nullptr;
};
} // namespace kittests
