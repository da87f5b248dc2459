#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "Host/PhysicsKit/PhysicsKit.h"

// The physics kit against Bullet used directly, measured in the same run:
// 10,000 closest-hit raycasts against 1,000 static boxes, and 100 steps of
// 1,000 dynamic boxes falling onto a floor. The kit runs its step on an
// inline dispatcher, so both sides run on one thread.

constexpr int kStaticBoxes = 1000;
constexpr int kRays = 10000;
constexpr int kDynamicBoxes = 1000;
constexpr int kSteps = 100;

namespace
{
class MallocAllocator final : public physkit::AllocatorCallback
{
public:
    void* Allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void Deallocate(void* ptr) override { std::free(ptr); }
};

class SilentErrors final : public physkit::ErrorCallback
{
public:
    void ReportError(uint32_t, const char*, const char*, int) override {}
};

class InlineCpu final : public physkit::CpuDispatcher
{
public:
    void SubmitTask(physkit::BaseTask& task) override
    {
        task.Run();
        task.Release();
    }
    uint32_t GetWorkerCount() const override { return 0; }
};

uint32_t SolveEveryPair(uint32_t, const physkit::FilterData&, uint32_t, const physkit::FilterData&, uint32_t& pairFlags)
{
    pairFlags = physkit::kPairSolveContact | physkit::kPairDetectDiscreteContact;
    return physkit::kFilterDefault;
}

// Static boxes on a 10 x 10 x 10 grid, and rays through the grid.
Vector3f StaticBoxPosition(int i)
{
    return Vector3f(float(i % 10) * 3.0f, float(i / 10 % 10) * 3.0f, float(i / 100) * 3.0f);
}

struct PhysicsKitBenchRay
{
    Vector3f origin;
    Vector3f direction;
};

std::vector<PhysicsKitBenchRay> MakeRays()
{
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> position(-2.0f, 29.0f), axis(-1.0f, 1.0f);
    std::vector<PhysicsKitBenchRay> rays(kRays);
    for (PhysicsKitBenchRay& ray : rays)
    {
        ray.origin = Vector3f(position(random), position(random), position(random));
        Vector3f d(axis(random), axis(random), axis(random));
        ray.direction = d / std::max(Magnitude(d), 1e-3f);
    }
    return rays;
}

Vector3f DynamicBoxPosition(int i)
{
    return Vector3f(float(i % 40) * 1.5f - 30.0f, 0.6f + float(i % 3) * 0.05f, float(i / 40) * 1.5f - 19.0f);
}

// The kit with one scene for the duration of one benchmark.
struct KitWorld
{
    KitWorld()
    {
        foundation = physkit::CreateFoundation(allocator, errors);
        physics = physkit::CreatePhysics(*foundation, physkit::ToleranceScale());
        physkit::SceneDesc desc(physics->GetTolerancesScale());
        desc.gravity = Vector3f(0, -9.81f, 0);
        desc.filterShader = SolveEveryPair;
        desc.cpuDispatcher = &cpu;
        scene = physics->CreateScene(desc);
        material = physics->CreateMaterial(0.5f, 0.5f, 0.0f);
    }
    ~KitWorld()
    {
        physics->Release();
        foundation->Release();
    }
    void AddBox(const Vector3f& position, const Vector3f& halfExtents, bool dynamic)
    {
        physkit::Actor* actor = dynamic ? static_cast<physkit::Actor*>(physics->CreateRigidDynamic(physkit::Pose(position)))
                                        : physics->CreateRigidStatic(physkit::Pose(position));
        actor->CreateShape(physkit::Geometry::Box(halfExtents), &material, 1, physkit::kShapeSimulation | physkit::kShapeSceneQuery);
        if (dynamic)
            physkit::RigidBodyExt::SetMassAndUpdateInertia(*actor->IsRigidDynamic(), 1.0f);
        scene->AddActor(*actor);
    }

    MallocAllocator allocator;
    SilentErrors errors;
    InlineCpu cpu;
    physkit::Foundation* foundation;
    physkit::Physics* physics;
    physkit::Scene* scene;
    physkit::Material* material;
};

// Bullet alone: the same broad phase, dispatcher and solver.
struct BulletWorld
{
    BulletWorld()
        : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration)
    {
        world.setGravity(btVector3(0, -9.81f, 0));
    }
    ~BulletWorld()
    {
        for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
            world.removeCollisionObject(world.getCollisionObjectArray()[i]);
    }
    void AddBox(const Vector3f& position, const Vector3f& halfExtents, bool dynamic)
    {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(halfExtents.x, halfExtents.y, halfExtents.z)));
        btVector3 inertia(0, 0, 0);
        const float mass = dynamic ? 1.0f : 0.0f;
        if (dynamic)
            shapes.back()->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shapes.back().get(), inertia);
        info.m_startWorldTransform.setOrigin(btVector3(position.x, position.y, position.z));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

void BM_KitRaycasts(benchmark::State& state)
{
    KitWorld kit;
    for (int i = 0; i < kStaticBoxes; ++i)
        kit.AddBox(StaticBoxPosition(i), Vector3f(0.5f, 0.5f, 0.5f), false);
    const std::vector<PhysicsKitBenchRay> rays = MakeRays();
    int hits = 0;
    for (auto _ : state)
    {
        for (const PhysicsKitBenchRay& ray : rays)
        {
            physkit::HitBuffer<physkit::RaycastHit> hit;
            hits += kit.scene->Raycast(ray.origin, ray.direction, 50.0f, hit) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_KitRaycasts)->Unit(benchmark::kMillisecond);

void BM_BulletRaycasts(benchmark::State& state)
{
    BulletWorld bullet;
    for (int i = 0; i < kStaticBoxes; ++i)
        bullet.AddBox(StaticBoxPosition(i), Vector3f(0.5f, 0.5f, 0.5f), false);
    bullet.world.updateAabbs();
    const std::vector<PhysicsKitBenchRay> rays = MakeRays();
    int hits = 0;
    for (auto _ : state)
    {
        for (const PhysicsKitBenchRay& ray : rays)
        {
            const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
            const btVector3 to = from + btVector3(ray.direction.x, ray.direction.y, ray.direction.z) * 50.0f;
            btCollisionWorld::ClosestRayResultCallback hit(from, to);
            bullet.world.rayTest(from, to, hit);
            hits += hit.hasHit() ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_BulletRaycasts)->Unit(benchmark::kMillisecond);

void BM_KitSteps(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            KitWorld kit;
            kit.AddBox(Vector3f(0, -0.5f, 0), Vector3f(100, 0.5f, 100), false);
            for (int i = 0; i < kDynamicBoxes; ++i)
                kit.AddBox(DynamicBoxPosition(i), Vector3f(0.5f, 0.5f, 0.5f), true);
            state.ResumeTiming();
            for (int step = 0; step < kSteps; ++step)
            {
                kit.scene->Simulate(1.0f / 60.0f);
                kit.scene->FetchResults(true);
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KitSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BulletSteps(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            BulletWorld bullet;
            bullet.AddBox(Vector3f(0, -0.5f, 0), Vector3f(100, 0.5f, 100), false);
            for (int i = 0; i < kDynamicBoxes; ++i)
                bullet.AddBox(DynamicBoxPosition(i), Vector3f(0.5f, 0.5f, 0.5f), true);
            state.ResumeTiming();
            for (int step = 0; step < kSteps; ++step)
                bullet.world.stepSimulation(1.0f / 60.0f, 0);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BulletSteps)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
