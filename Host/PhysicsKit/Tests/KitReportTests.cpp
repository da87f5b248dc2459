/*
 * Steps small scenes and checks which shape pairs may collide, which contact and trigger events
 * come back, and on which threads the work runs. Filter data set on shapes reaches the scene's
 * filter shader, whose answer decides whether a pair collides; the resulting events gather in the
 * fixture's recorder. Tests that need a settled start step first and then clear the recorder, so
 * later counts cover just the change under test. The last tests replace the scene with one that
 * runs on worker threads and check the order of simulate, completion and fetch.
 */
#include <cmath>
#include <condition_variable>

#include "Host/PhysicsKit/Tests/KitTestSupport.h"

namespace kittests
{
using namespace physkit;

using KitFiltering = KitFixture;
using KitReports = KitFixture;

namespace
{
// Filter data that makes the test shader suppress any pair the shape is part of, as the tests
// below rely on.
FilterData Suppressing()
{
    FilterData data;
    data.word0 = 1;
    return data;
}
} // namespace

TEST_F(KitFiltering, ShaderRunsOncePerShapePairUntilFilterDataIsSet)
{
    RigidStatic* floor = AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(5, 0.5f, 5));
    RigidDynamic* box = AddDynamicBox(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    Step(10);
    // Ten steps with the boxes in contact give a single call, because the shader's answer is kept
    // for the pair.
    EXPECT_EQ(ShaderCalls().load(), 1);
    Shape* shape = FirstShape(box);
    // Writing back the same value still counts as a change and asks the shader again, once.
    shape->SetSimulationFilterData(shape->GetSimulationFilterData());
    Step(10);
    EXPECT_EQ(ShaderCalls().load(), 2);
    // Setting the data on the other shape of the pair has the same effect, and one step is enough
    // to show it.
    FirstShape(floor)->SetSimulationFilterData(FilterData());
    Step(1);
    EXPECT_EQ(ShaderCalls().load(), 3);
}

TEST_F(KitFiltering, SuppressedPairNeverCollidesOrReports)
{
    AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(5, 0.5f, 5));
    RigidDynamic* box = AddDynamicBox(Vector3f(0, 0.6f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    FirstShape(box)->SetSimulationFilterData(Suppressing());
    Step(60);
    // The slab's underside is at y = -1. Below -2 the whole box, with half extent 0.5, has passed
    // through it.
    EXPECT_LT(box->GetGlobalPose().p.y, -2.0f);
    EXPECT_TRUE(events.contacts.empty());
}

// Filter data changed while two shapes touch must take effect on the existing contact, not just on
// new pairs.
TEST_F(KitFiltering, SuppressingATouchingPairEndsItsContact)
{
    AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(5, 0.5f, 5));
    RigidDynamic* box = AddDynamicBox(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    Step(30);
    EXPECT_NEAR(box->GetGlobalPose().p.y, 0.5f, 0.05f);
    FirstShape(box)->SetSimulationFilterData(Suppressing());
    // Drops the events from settling, so the lost count belongs to the suppression alone.
    events.Clear();
    Step(30);
    EXPECT_LT(box->GetGlobalPose().p.y, -0.5f);
    EXPECT_EQ(events.CountEvents(FirstShape(box), kEventTouchLost), 1);
}

// Both children belong to one body, so suppression has to work per shape pair and not per actor.
TEST_F(KitFiltering, CompoundsSuppressedChildPassesThroughTheFloorItsSiblingRestsOn)
{
    AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(5, 0.5f, 5));
    RigidDynamic* body = physics->CreateRigidDynamic(Pose(Vector3f(0, 1.0f, 0)));
    Shape* resting = body->CreateShape(Geometry::Box(Vector3f(0.5f, 0.5f, 0.5f)), &material, 1, kShapeSimulation | kShapeSceneQuery);
    Shape* passing = body->CreateShape(Geometry::Box(Vector3f(0.5f, 0.5f, 0.5f)), &material, 1, kShapeSimulation | kShapeSceneQuery);
    // Places this child directly under its sibling. At the start it spans y from -0.5 to 0.5 and
    // is already in the floor, whose top is at 0.
    passing->SetLocalPose(Pose(Vector3f(0, -1.0f, 0)));
    passing->SetSimulationFilterData(Suppressing());
    // Puts the centre of mass in the middle of the resting child. The body then balances on that
    // child instead of carrying its weight lower, between the two.
    const Vector3f centre(0, 0, 0);
    RigidBodyExt::SetMassAndUpdateInertia(*body, 1.0f, &centre);
    scene->AddActor(*body);
    Step(90);
    // The body rests at 0.5, where the resting child's bottom meets the floor and the other child
    // is wholly below the top.
    EXPECT_NEAR(body->GetGlobalPose().p.y, 0.5f, 0.05f);
    EXPECT_GE(events.CountEvents(resting, kEventTouchFound), 1);
    EXPECT_EQ(events.CountEvents(passing, kEventTouchFound | kEventTouchPersists), 0);
}

TEST_F(KitFiltering, KinematicPairFlagsSwitchThoseReports)
{
    for (uint32_t pairFlags : {0u, uint32_t(kSceneKinematicStaticPairs | kSceneKinematicPairs)})
    {
        // The pair flags are given when a scene is created, so each case needs a new scene. The
        // recorder is cleared after the release so that nothing from the old scene is counted.
        scene->Release();
        events.Clear();
        scene = CreateTestScene(kScenePersistentManifolds | pairFlags);
        RigidStatic* wall = AddStaticBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        // This box spans x from 0.4 to 1.4 and overlaps the wall, which ends at 1. The next spans
        // 1.2 to 2.2 and overlaps only this box.
        RigidDynamic* a = AddDynamicBox(Vector3f(0.9f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        RigidDynamic* b = AddDynamicBox(Vector3f(1.7f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        a->SetRigidBodyFlag(kRigidBodyKinematic, true);
        b->SetRigidBodyFlag(kRigidBodyKinematic, true);
        Step(2);
        const bool reported = pairFlags != 0;
        // The wall's count stands for the kinematic-static pair, and the count of b for the pair
        // of two kinematic bodies.
        EXPECT_EQ(events.CountEvents(FirstShape(wall), kEventTouchFound) == 1, reported) << pairFlags;
        EXPECT_EQ(events.CountEvents(FirstShape(b), kEventTouchFound) == 1, reported) << pairFlags;
    }
}

TEST_F(KitReports, FoundOncePersistsEachStepLostOnce)
{
    AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(5, 0.5f, 5));
    // Starts 0.02 above the resting height, so the touch begins by falling.
    RigidDynamic* box = AddDynamicBox(Vector3f(0, 0.52f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    Shape* shape = FirstShape(box);
    Step(20);
    EXPECT_EQ(events.CountEvents(shape, kEventTouchFound), 1);
    // How many steps the fall takes isn't fixed, so the count so far is the baseline. Five more
    // steps must add exactly five.
    const int persists = events.CountEvents(shape, kEventTouchPersists);
    Step(5);
    EXPECT_EQ(events.CountEvents(shape, kEventTouchPersists), persists + 5);
    // Moving the box away must end the contact once. Two steps show that the loss isn't repeated.
    box->SetGlobalPose(Pose(Vector3f(0, 10, 0)));
    Step(2);
    EXPECT_EQ(events.CountEvents(shape, kEventTouchLost), 1);
    EXPECT_EQ(events.CountEvents(shape, kEventTouchFound), 1);
}

// Checks the reported impulses against the weight they have to hold up during one step.
TEST_F(KitReports, RestingBoxImpulsesCarryItsWeightAndNormalsPointFromFloorToBox)
{
    RigidStatic* floor = AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(5, 0.5f, 5));
    RigidDynamic* box = AddDynamicBox(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f), 2.0f);
    // A threshold of zero keeps the resting box from falling asleep, so the measured step still
    // solves its contact.
    box->SetSleepThreshold(0.0f);
    Step(60);
    // After 60 steps the box is at rest. Only the single step that follows is measured.
    events.Clear();
    Step(1);
    ASSERT_EQ(events.contacts.size(), 1u);
    const ContactRecord& record = events.contacts[0];
    EXPECT_EQ(record.events, uint16_t(kEventTouchPersists));
    ASSERT_FALSE(record.points.empty());
    EXPECT_NE(record.flags & kContactPairHasImpulses, 0);
    // Either shape may come first in the pair. The normal points towards shape 0, so it is up when
    // the box is first and down when the floor is.
    const float up = record.shapes[0] == FirstShape(box) ? 1.0f : -1.0f;
    EXPECT_EQ(record.shapes[up > 0 ? 1 : 0], FirstShape(floor));
    float total = 0.0f;
    for (const ContactPairPoint& point : record.points)
    {
        EXPECT_NEAR(point.normal.y, up, 1e-4f);
        // Points may be reported slightly before the surfaces meet, so a small positive gap is
        // accepted.
        EXPECT_LE(point.separation, 0.04f);
        // Multiplying by `up` gives the upward push on the box in either shape order.
        total += point.impulse.y * up;
    }
    // Weight times step time: 2 × 9.81 / 60 is about 0.327, with a tolerance of a tenth of that.
    EXPECT_NEAR(total, 2.0f * 9.81f / 60.0f, 0.1f * 2.0f * 9.81f / 60.0f);
}

TEST_F(KitReports, TriggerEnterAndExit)
{
    // The gate fills y from -2.5 to -1.5. The box starts above it and must fall right through,
    // since a trigger doesn't hold it up.
    RigidStatic* gate = AddStaticBox(Vector3f(0, -2, 0), Vector3f(2, 0.5f, 2), kShapeTrigger | kShapeSceneQuery);
    RigidDynamic* box = AddDynamicBox(Vector3f(0, 0, 0), Vector3f(0.25f, 0.25f, 0.25f));
    Step(90);
    // Just an enter and an exit: the steps spent inside the gate add no events.
    ASSERT_EQ(events.triggers.size(), 2u);
    EXPECT_EQ(events.triggers[0].status, uint32_t(kEventTouchFound));
    EXPECT_EQ(events.triggers[0].triggerShape, FirstShape(gate));
    EXPECT_EQ(events.triggers[0].otherShape, FirstShape(box));
    EXPECT_EQ(events.triggers[0].otherActor, box);
    EXPECT_EQ(events.triggers[1].status, uint32_t(kEventTouchLost));
    // A trigger pair must not show up among the contacts as well.
    EXPECT_TRUE(events.contacts.empty());
}

TEST_F(KitReports, TriggersMeetTriggers)
{
    AddStaticBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1), kShapeTrigger);
    RigidDynamic* mover = physics->CreateRigidDynamic(Pose(Vector3f(3, 0, 0)));
    mover->CreateShape(Geometry::Sphere(0.5f), &material, 1, kShapeTrigger);
    mover->SetRigidBodyFlag(kRigidBodyKinematic, true);
    scene->AddActor(*mover);
    // The sphere's near side is at 2.5 and the gate ends at 1, so the first step has them apart
    // and no event is due.
    Step(1);
    // At x = 1.2 the sphere reaches in to 0.7, past the gate's face at 1.
    mover->SetKinematicTarget(Pose(Vector3f(1.2f, 0, 0)));
    // The second step checks that staying inside adds no further event.
    Step(2);
    ASSERT_EQ(events.triggers.size(), 1u);
    EXPECT_EQ(events.triggers[0].status, uint32_t(kEventTouchFound));
    mover->SetKinematicTarget(Pose(Vector3f(3, 0, 0)));
    Step(2);
    ASSERT_EQ(events.triggers.size(), 2u);
    EXPECT_EQ(events.triggers[1].status, uint32_t(kEventTouchLost));
}

TEST_F(KitReports, DetachedShapesPairReportsLostWithTheRemovedFlag)
{
    AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(5, 0.5f, 5));
    RigidDynamic* box = AddDynamicBox(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    Step(10);
    Shape* shape = FirstShape(box);
    events.Clear();
    // From here on `shape` is only compared by address and never read through.
    box->DetachShape(*shape);
    Step(1);
    ASSERT_EQ(events.contacts.size(), 1u);
    const ContactRecord& lost = events.contacts[0];
    EXPECT_EQ(lost.events, uint16_t(kEventTouchLost));
    // Finds which place in the pair the detached shape holds, because the removed flag must name
    // that same side and not the other.
    const int side = lost.shapes[0] == shape ? 0 : 1;
    EXPECT_EQ(lost.shapes[side], shape);
    EXPECT_EQ(lost.flags & (kContactPairRemovedShape0 | kContactPairRemovedShape1),
              side == 0 ? kContactPairRemovedShape0 : kContactPairRemovedShape1);
    // Both actors are still in the scene, so no removed-actor flag may be set.
    EXPECT_EQ(lost.headerFlags, 0);
}

TEST_F(KitReports, AShapeDetachedFromAStaticActorLeavesTheWorldWithItsObject)
{
    // A box rests on a static actor's floor; the actor keeps a second shape
    // far away. With the floor detached, nothing holds the box up at the
    // next step, and a ray finds no floor.
    RigidStatic* ground = physics->CreateRigidStatic(Pose(Vector3f(0, 0, 0)));
    Shape* floor = ground->CreateShape(Geometry::Box(Vector3f(5, 0.5f, 5)), &material, 1, kShapeSimulation | kShapeSceneQuery);
    Shape* far = ground->CreateShape(Geometry::Box(Vector3f(0.5f, 0.5f, 0.5f)), &material, 1, kShapeSimulation | kShapeSceneQuery);
    floor->SetLocalPose(Pose(Vector3f(0, -0.5f, 0)));
    far->SetLocalPose(Pose(Vector3f(20, 0, 0)));
    scene->AddActor(*ground);
    RigidDynamic* box = AddDynamicBox(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    // Lets the box settle first. Otherwise the later drop could be mistaken for its initial fall.
    Step(20);
    ASSERT_NEAR(box->GetGlobalPose().p.y, 0.5f, 0.05f) << "resting on the floor";
    ground->DetachShape(*floor);
    Step(20);
    // Twenty steps of free fall lower the box by about half a unit, well past 0.2. On a floor left
    // behind it would stay near 0.5.
    EXPECT_LT(box->GetGlobalPose().p.y, 0.2f) << "the box still rests on the detached floor";
    RaycastHit hitStorage[4];
    HitBuffer<RaycastHit> hits(hitStorage, 4);
    // The ray goes down at x = 3, z = 3, over the old floor but clear of the falling box.
    EXPECT_FALSE(scene->Raycast(Vector3f(3, 5, 3), Vector3f(0, -1, 0), 10, hits)) << "a ray onto the detached floor";
    HitBuffer<RaycastHit> kept(hitStorage, 4);
    ASSERT_TRUE(scene->Raycast(Vector3f(20, 5, 0), Vector3f(0, -1, 0), 10, kept));
    // Detaching one shape must leave the actor's other shape open to queries.
    EXPECT_EQ(kept.block.shape, far);
}

TEST_F(KitReports, ReleasedActorsPairsReportLostWithTheRemovedActorFlag)
{
    RigidStatic* floor = AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(5, 0.5f, 5));
    RigidDynamic* box = AddDynamicBox(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    Step(10);
    events.Clear();
    // Both actors go before the next step, so the loss has to be reported for a pair with neither
    // actor left. It must still arrive as one record.
    box->Release();
    floor->Release();
    Step(1);
    ASSERT_EQ(events.contacts.size(), 1u);
    const ContactRecord& lost = events.contacts[0];
    EXPECT_EQ(lost.events, uint16_t(kEventTouchLost));
    // The pair's order isn't fixed, so a flag on either side is accepted.
    EXPECT_NE(lost.headerFlags & (kPairHeaderRemovedActor0 | kPairHeaderRemovedActor1), 0);
    EXPECT_NE(lost.flags & (kContactPairRemovedShape0 | kContactPairRemovedShape1), 0);
    // The box has been released, so its pointer serves only as an address to compare.
    EXPECT_TRUE(lost.actors[0] == box || lost.actors[1] == box);
}

namespace
{
// The engine's completion task: a flag set when it runs, after the step.
class CompletionTask final : public LightCpuTask
{
public:
    // Runs on a thread of the dispatcher. It saves what it saw, and the test thread checks it
    // later.
    void Run() override
    {
        runThread = std::this_thread::get_id();
        heightSeen = body->GetGlobalPose().p.y;
        // Stored last, so a thread that sees `done` set also sees the two values written before
        // it.
        done.store(true);
    }
    const char* GetName() const override { return "Completion Task"; }
    // The dispatcher releases the task after running it; the test's task
    // lives on the stack, so it waits for that too.
    void Release() override
    {
        // The base class finishes first. Once `released` is set the waiting test may destroy this
        // object.
        LightCpuTask::Release();
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        // Notifying while the lock is held keeps the waiter from returning, and the condition
        // variable from being destroyed, before this call is done.
        signal.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a release that came before the wait, and wake-ups without a signal.
        signal.wait(lock, [this] { return released; });
    }

    std::atomic<bool> done{false};
    std::mutex mutex;
    std::condition_variable signal;
    // Guarded by `mutex`.
    bool released = false;
    std::thread::id runThread;
    // Must be set before the step starts, because Run reads through it.
    RigidDynamic* body = nullptr;
    float heightSeen = 0.0f;
};

// The shader is a plain function with no object to store into, so the thread it ran on is kept in
// a static. It is atomic because workers write it.
std::atomic<std::thread::id>& ShaderThread()
{
    static std::atomic<std::thread::id> thread;
    return thread;
}

// Notes the calling thread and leaves the decision to the usual test shader, so filtering is
// unchanged.
uint32_t RecordingShader(uint32_t a0, const FilterData& d0, uint32_t a1, const FilterData& d1, uint32_t& flags)
{
    ShaderThread().store(std::this_thread::get_id());
    return TestFilterShader(a0, d0, a1, d1, flags);
}
} // namespace

// The step must not run on the caller's thread, while the events must be delivered on it.
TEST_F(KitReports, StepRunsOnAWorkerCompletionAfterItReportsOnTheFetchingThread)
{
    // Local to this test, so the scene that uses it has to be released before the function ends.
    JobDispatcher jobs(2);
    scene->Release();
    SceneDesc desc(physics->GetTolerancesScale());
    desc.gravity = Vector3f(0, -9.81f, 0);
    desc.filterShader = RecordingShader;
    desc.cpuDispatcher = &jobs;
    desc.simulationEventCallback = &events;
    scene = physics->CreateScene(desc);
    AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(5, 0.5f, 5));
    AddDynamicBox(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    // Starts with its bottom at 1.5 and away from the other box, so it is still falling in all
    // three steps and each ends lower than the last.
    RigidDynamic* faller = AddDynamicBox(Vector3f(3, 2, 0), Vector3f(0.5f, 0.5f, 0.5f));
    for (int i = 0; i < 3; ++i)
    {
        // A new task for each step, living on the stack until the dispatcher has let go of it.
        CompletionTask completion;
        completion.body = faller;
        const float before = faller->GetGlobalPose().p.y;
        // Ties the task to the scene's task manager and gives the test a reference to it, which
        // holds the task back for now.
        completion.SetContinuation(*scene->GetTaskManager(), nullptr);
        ASSERT_TRUE(scene->Simulate(1.0f / 60.0f, &completion));
        // Gives up the test's own reference. From then on only the step holds the task back, and
        // without this call Wait would not return.
        completion.RemoveReference();
        // Waits before fetching, which shows that the completion doesn't depend on FetchResults.
        completion.Wait();
        EXPECT_TRUE(completion.done.load());
        ASSERT_TRUE(scene->FetchResults(true));
        EXPECT_NE(completion.runThread, std::this_thread::get_id());
        // The completion ran after the step had moved the body.
        EXPECT_LT(completion.heightSeen, before);
        // Exact equality: the pose was final when the completion ran, and fetching the results
        // doesn't change it.
        EXPECT_EQ(completion.heightSeen, faller->GetGlobalPose().p.y);
    }
    EXPECT_NE(ShaderThread().load(), std::this_thread::get_id());
    ASSERT_FALSE(events.contacts.empty());
    // The contact events are delivered inside FetchResults, so they carry the thread that called
    // it.
    EXPECT_EQ(events.thread, std::this_thread::get_id());
    // Released here because `jobs` is destroyed when the test returns, before the fixture is torn
    // down. The pointer is cleared so that no released scene is left in it.
    scene->Release();
    scene = nullptr;
}

TEST_F(KitReports, FetchWithoutAStepAnswersFalseAndASecondSimulateWaits)
{
    // Asking to block must not hang when there is no step to wait for.
    EXPECT_FALSE(scene->FetchResults(true));
    AddDynamicBox(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    ASSERT_TRUE(scene->Simulate(0.01f));
    errors.Clear();
    // A step stays open until its results are fetched, so a second one is refused with an error
    // and the first goes on.
    EXPECT_FALSE(scene->Simulate(0.01f));
    EXPECT_EQ(errors.codes.back(), uint32_t(kErrorInvalidOperation));
    // Waits for the step to finish without closing it, so the fetch after it still succeeds.
    EXPECT_TRUE(scene->CheckResults(true));
    EXPECT_TRUE(scene->FetchResults(true));
    // No step is open any more, so this refusal is about the zero step time, as the different
    // error code shows.
    EXPECT_FALSE(scene->Simulate(0.0f));
    EXPECT_EQ(errors.codes.back(), uint32_t(kErrorInvalidParameter));
}
} // namespace kittests
