/*
 * Two builders lay out a floor and a grid of boxes, one from engine components and one from raw
 * Bullet objects, and a benchmark for each advances its world in a fixed loop of steps. Both take
 * their box positions and step length from the same function and constants, so a change there
 * reaches both sides. Teardown is also kept out of the timing, which leaves the step loop and one
 * final position read.
 */
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "Benchmarks/PhysicsBenchmarkScene.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"

// 100 steps of 1,000 box bodies dropped on a floor through
// PhysicsManager::Simulate (transform sync, the step on engine jobs, the
// depth-ordered write-back into the transforms, the report delivery), against
// the same world stepped with a Bullet dynamics world directly, measured in
// the same run. Each iteration builds a fresh world outside the timing.

constexpr int kSteppedBoxes = 1000;
constexpr int kStepsPerIteration = 100;
constexpr float kStepSeconds = 0.02f;

namespace
{
// Rows of 32 along x and 10 along z make layers of 320, so 1,000 boxes fill three layers and put
// 40 in a fourth. Index 999 gives column 7, layer 3 and row 31 % 10 = 1, hence (-13.5, 5.5, -6).
Vector3f SteppedBoxPosition(int index)
{
    return Vector3f(float(index % 32) * 1.5f - 24.0f, 1.0f + float(index / 320) * 1.5f, float((index / 32) % 10) * 1.5f - 7.5f);
}

struct SimulatedBoxWorld
{
    SimulatedBoxWorld()
    {
        GameObject& floor = physics.AddGameObject(Vector3f::zero);
        BoxCollider* floorBox = CreateObjectFromCode<BoxCollider>();
        floor.AddComponentInternal(floorBox);
        floorBox->SetSize(Vector3f(100.0f, 1.0f, 100.0f));
        for (int i = 0; i < kSteppedBoxes; ++i)
        {
            GameObject& gameObject = physics.AddGameObject(SteppedBoxPosition(i));
            gameObject.AddComponentInternal(CreateObjectFromCode<BoxCollider>());
            gameObject.AddComponentInternal(CreateObjectFromCode<Rigidbody>());
        }
        physics.manager->SyncTransforms();
    }

    PhysicsBenchmarkScene physics;
};

// The world keeps pointers to the dispatcher, broadphase, solver and configuration, so these must
// stay declared before it: members are built in this order and destroyed in reverse.
struct BulletBoxWorld
{
    BulletBoxWorld()
        : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration), floorShape(btVector3(50.0f, 0.5f, 50.0f)),
          boxShape(btVector3(0.5f, 0.5f, 0.5f))
    {
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        // Zero mass makes a Bullet body static. With no motion state it starts at the identity
        // transform, so the floor's top is at y = 0.5, just where the lowest boxes begin.
        btRigidBody::btRigidBodyConstructionInfo floorInfo(0.0f, nullptr, &floorShape);
        floor = std::make_unique<btRigidBody>(floorInfo);
        world.addRigidBody(floor.get());
        btVector3 inertia(0, 0, 0);
        // For a unit cube of mass 1 this gives 1/6 about each axis. Left at zero, the inertia
        // would keep the boxes from rotating.
        boxShape.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < kSteppedBoxes; ++i)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &boxShape, inertia);
            const Vector3f position = SteppedBoxPosition(i);
            info.m_startWorldTransform.setOrigin(btVector3(position.x, position.y, position.z));
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(bodies.back().get());
        }
    }
    ~BulletBoxWorld()
    {
        // Bodies are destroyed before the world, so they must leave it first or its destructor
        // would reach freed bodies.
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        world.removeRigidBody(floor.get());
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btBoxShape floorShape;
    btBoxShape boxShape;
    std::unique_ptr<btRigidBody> floor;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};
} // namespace

static void BM_SimulateBoxesOnAFloor(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<SimulatedBoxWorld>();
        state.ResumeTiming();
        PhysicsManager& manager = *scene->physics.manager;
        for (int step = 0; step < kStepsPerIteration; ++step)
            manager.Simulate(manager.GetDefaultPhysicsScene(), kStepSeconds);
        benchmark::DoNotOptimize(scene->physics.gameObjects.back()->GetTransform().GetPosition());
        state.PauseTiming();
        // Left to the end of the scope, the destruction would fall after ResumeTiming and be
        // timed.
        scene.reset();
        state.ResumeTiming();
    }
    // An item is one step of the whole world, not one box: 5 iterations count 500 items.
    state.SetItemsProcessed(state.iterations() * kStepsPerIteration);
}
BENCHMARK(BM_SimulateBoxesOnAFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_StepBulletBoxesOnAFloor(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto bullet = std::make_unique<BulletBoxWorld>();
        state.ResumeTiming();
        // With zero substeps allowed, Bullet advances by exactly the time passed, so each call is
        // one step.
        for (int step = 0; step < kStepsPerIteration; ++step)
            bullet->world.stepSimulation(kStepSeconds, 0, kStepSeconds);
        benchmark::DoNotOptimize(bullet->bodies.back()->getWorldTransform().getOrigin());
        state.PauseTiming();
        bullet.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kStepsPerIteration);
}
BENCHMARK(BM_StepBulletBoxesOnAFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
