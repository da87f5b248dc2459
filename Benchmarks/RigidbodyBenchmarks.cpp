/*
 * Times one frame's worth of velocity and force calls on 1,000 bodies, once through Rigidbody
 * components and once on btRigidBody objects held by a plain Bullet world. Both worlds are filled
 * before the timed loop from one position function, and both loops take velocities from one
 * velocity function, so the inputs match. Neither loop calls a simulation step; only the handing
 * over of values is timed.
 */
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Benchmarks/PhysicsBenchmarkScene.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"

// Driving 1,000 bodies: each frame every body gets a velocity and a force
// through Rigidbody (its checks, the wait for physics jobs, the kit layer),
// against the same two calls on 1,000 btRigidBody objects of a dynamics world
// directly, measured in the same run.

constexpr int kDrivenBodies = 1000;

namespace
{
Vector3f DrivenBodyVelocity(int index, float time)
{
    // x differs from body to body while z is shared by the whole frame, and both follow time, so
    // the setters get new values each frame. Body 0 at time 0.01 gets about (0.01, 0.5, 1.0).
    return Vector3f(std::sin(time + float(index)), 0.5f, std::cos(time));
}

Vector3f DrivenBodyPosition(int index)
{
    // A grid 32 wide with a spacing of 2: index 33 lands at (2, 2, 0) and index 999 at (14, 62,
    // 0).
    return Vector3f(float(index % 32) * 2.0f, float(index / 32) * 2.0f, 0.0f);
}

struct RigidbodyBenchmarkWorld
{
    RigidbodyBenchmarkWorld()
    {
        for (int i = 0; i < kDrivenBodies; ++i)
        {
            GameObject& gameObject = physics.AddGameObject(DrivenBodyPosition(i));
            gameObject.AddComponentInternal(CreateObjectFromCode<SphereCollider>());
            Rigidbody* body = CreateObjectFromCode<Rigidbody>();
            gameObject.AddComponentInternal(body);
            bodies.push_back(body);
        }
    }

    PhysicsBenchmarkScene physics;
    std::vector<Rigidbody*> bodies;
};

struct BulletDrivenWorld
{
    BulletDrivenWorld() : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration), shape(0.5f)
    {
        btVector3 inertia(0, 0, 0);
        shape.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < kDrivenBodies; ++i)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &shape, inertia);
            const Vector3f position = DrivenBodyPosition(i);
            // Without a motion state Bullet takes the starting pose from this transform, so it
            // must be set before the body is constructed.
            info.m_startWorldTransform.setOrigin(btVector3(position.x, position.y, position.z));
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(bodies.back().get());
        }
    }
    // The world keeps plain pointers to bodies that the vector owns. The vector is declared last
    // and so destroyed first, which is why each body has to leave the world here.
    ~BulletDrivenWorld()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btSphereShape shape;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};
} // namespace

static void BM_DriveRigidbodies(benchmark::State& state)
{
    RigidbodyBenchmarkWorld scene;
    float time = 0.0f;
    for (auto _ : state)
    {
        time += 0.01f;
        for (int i = 0; i < kDrivenBodies; ++i)
        {
            Rigidbody& body = *scene.bodies[i];
            body.SetVelocity(DrivenBodyVelocity(i, time));
            body.AddForce(Vector3f(0.0f, 9.81f, 0.0f), 0);
        }
        benchmark::DoNotOptimize(scene.bodies.front()->GetVelocity());
    }
    state.SetItemsProcessed(state.iterations() * kDrivenBodies);
}
BENCHMARK(BM_DriveRigidbodies);

static void BM_DriveBulletRigidBodies(benchmark::State& state)
{
    BulletDrivenWorld bullet;
    float time = 0.0f;
    for (auto _ : state)
    {
        time += 0.01f;
        for (int i = 0; i < kDrivenBodies; ++i)
        {
            btRigidBody& body = *bullet.bodies[i];
            const Vector3f velocity = DrivenBodyVelocity(i, time);
            body.setLinearVelocity(btVector3(velocity.x, velocity.y, velocity.z));
            // setLinearVelocity does not wake a sleeping body; activate() does, and it restarts
            // the deactivation timer.
            body.activate();
            body.applyCentralForce(btVector3(0.0f, 9.81f, 0.0f));
            body.activate();
        }
        benchmark::DoNotOptimize(bullet.bodies.front()->getLinearVelocity());
    }
    state.SetItemsProcessed(state.iterations() * kDrivenBodies);
}
BENCHMARK(BM_DriveBulletRigidBodies);
