/*
 * Times one fixed set of rays against one grid of boxes by three routes whose results can be
 * compared. World builds the engine side once, on the first call from either engine benchmark, and
 * keeps it until the program ends; the Bullet benchmark builds its own collision world locally and
 * never touches World. GridPosition and MakeRays are the shared inputs, so a change to either
 * moves all three benchmarks together. Set-up and ray conversion stay outside the timed loops, and
 * each loop sums its hits so that the casts have a result that is used.
 */
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Physics/PhysicsModule.h"
#include "ScriptingApi/Physics/PhysicsQueries.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

// 10,000 closest-hit raycasts against 1,000 box colliders on a grid, in one
// run: through the managed Physics.Raycast (the app's pick: defaults, the
// direction check, the internal call, the query), through
// PhysicsQuery::Raycast directly, and through btCollisionWorld::rayTest on
// the same boxes built in Bullet alone.

namespace
{
constexpr int kColliders = 1000;
constexpr int kRays = 10000;
constexpr float kMaxDistance = 50.0f;

// Turns an index into a cell of a 10 by 10 by 10 grid with a spacing of 3, reading the decimal
// digits as x, y and z. Index 427 gives x = 7 * 3 = 21, y = 2 * 3 = 6 and z = 4 * 3 = 12. The z
// digit is not wrapped, so more than 1,000 colliders would make the grid longer in z and leave the
// range the rays start in.
Vector3f GridPosition(int i)
{
    return Vector3f(float(i % 10) * 3.0f, float(i / 10 % 10) * 3.0f, float(i / 100) * 3.0f);
}

struct BenchRay
{
    Vector3f origin;
    Vector3f direction;
};

// Starts a new generator from a fixed seed on every call, so each benchmark gets the same rays in
// the same order. Origins run from -2 to 29 on each axis, a little beyond the box centres, which
// run from 0 to 27.
std::vector<BenchRay> MakeRays()
{
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> position(-2.0f, 29.0f), axis(-1.0f, 1.0f);
    std::vector<BenchRay> rays(kRays);
    for (BenchRay& ray : rays)
    {
        ray.origin = Vector3f(position(random), position(random), position(random));
        Vector3f d(axis(random), axis(random), axis(random));
        // The lower bound keeps a near-zero vector from being divided by zero; a vector shorter
        // than 0.001 comes out shorter than unit length.
        ray.direction = d / std::max(Magnitude(d), 1e-3f);
    }
    return rays;
}

// Class lookup handed to the scripting start below. It lists the core and physics assemblies; the
// shared internals assembly is loaded but not listed.
ScriptingClass FindPhysicsBenchClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kPhysicsModuleAssembly});
}

// The engine under the managed physics module with a manager and the grid
// of colliders, made once for the program.
struct PhysicsApiWorld
{
    PhysicsApiWorld()
    {
        // The order matters: the runtime comes before the assemblies, and the assemblies before
        // the scripting start, whose lookup searches them.
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kPhysicsModuleRegistration);
        RegisterObjectModelClasses();
        RegisterPhysicsClasses();
        InitializeTypeRegistry();
        InitializeObjectSerialization();
        GetMessageHandler().Initialize();
        StartScriptingForTests(&FindPhysicsBenchClass);
        RegisterEngineNativeCalls();
        PhysicMaterial::InitializeClass();
        PhysicsManager::InitializeClass();
        manager = CreateObjectFromCode<PhysicsManager>();
        Collider::InitializeClass();
        // Runs after the class initialisers above and before the first component is added to a
        // game object.
        GetMessageHandler().BuildSupportTable();
        for (int i = 0; i < kColliders; ++i)
        {
            GameObject* gameObject = CreateObjectFromCode<GameObject>();
            // The transform goes on first because the next line reads it back, and the position is
            // set before the collider is added and the object activated.
            gameObject->AddComponentInternal(CreateObjectFromCode<Transform>());
            gameObject->GetTransform().SetPosition(GridPosition(i));
            gameObject->AddComponentInternal(CreateObjectFromCode<BoxCollider>());
            gameObject->Activate();
            gameObjects.push_back(gameObject);
        }
        // One sync after the whole grid is placed is enough, since none of the timed loops moves
        // an object.
        manager->SyncTransforms();
    }
    // At the program's end: the colliders, the manager and the physics kit's
    // cooking go as a scene's do.
    ~PhysicsApiWorld()
    {
        // The game objects go while the manager still exists, and the class cleanup comes last,
        // after the manager is deleted.
        for (GameObject* gameObject : gameObjects)
            DestroyObjectImmediate(gameObject);
        Object::DeleteInstance(manager);
        PhysicsManager::CleanupClass();
    }
    // The destructor destroys what the raw pointers refer to, so a copy would destroy the same
    // objects twice.
    PhysicsApiWorld(const PhysicsApiWorld&) = delete;
    PhysicsApiWorld& operator=(const PhysicsApiWorld&) = delete;

    PhysicsManager* manager = nullptr;
    std::vector<GameObject*> gameObjects;
};

PhysicsApiWorld& World()
{
    static PhysicsApiWorld world;
    return world;
}

void BM_PhysicsRaycastManaged(benchmark::State& state)
{
    // Called for its set-up alone; the static raycast below takes no world argument.
    World();
    std::vector<VeltoEngine::Ray> rays;
    for (const BenchRay& ray : MakeRays())
        rays.emplace_back(VeltoEngine::Vector3(ray.origin.x, ray.origin.y, ray.origin.z),
                          VeltoEngine::Vector3(ray.direction.x, ray.direction.y, ray.direction.z));
    int hits = 0;
    for (auto _ : state)
    {
        for (const VeltoEngine::Ray& ray : rays)
        {
            VeltoEngine::RaycastHit hit;
            hits += VeltoEngine::Physics::RaycastRayHitDistance(ray, hit, kMaxDistance) ? 1 : 0;
        }
    }
    // Makes the sum observable, so the compiler cannot drop it as unused.
    benchmark::DoNotOptimize(hits);
    // Counts rays, not passes: 100 iterations report 1,000,000 items.
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_PhysicsRaycastManaged)->Unit(benchmark::kMillisecond);

void BM_PhysicsRaycastQuery(benchmark::State& state)
{
    PhysicsApiWorld& world = World();
    const PhysicsQuery& query = world.manager->GetPhysicsQuery();
    const PhysicsSceneHandle scene = world.manager->GetDefaultPhysicsScene();
    const std::vector<BenchRay> rays = MakeRays();
    int hits = 0;
    for (auto _ : state)
    {
        for (const BenchRay& ray : rays)
        {
            ::RaycastHit hit;
            // The leading :: picks the native types over the managed ones of the same name. The
            // layer mask and trigger mode are spelled out here, while the managed overload is
            // given just the ray and the distance.
            hits += query.Raycast(scene, ::Ray(ray.origin, ray.direction), hit, kDefaultRaycastLayers, kQueryTriggerUseGlobal, kMaxDistance)
                        ? 1
                        : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_PhysicsRaycastQuery)->Unit(benchmark::kMillisecond);

void BM_PhysicsRaycastBullet(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    // The world keeps pointers to the three objects above, so it is declared after them and
    // destroyed before them.
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (int i = 0; i < kColliders; ++i)
    {
        objects.push_back(std::make_unique<btCollisionObject>());
        objects.back()->setCollisionShape(&box);
        const Vector3f p = GridPosition(i);
        // Set before the object is added, because Bullet works out an object's bounds from its
        // transform when it is added.
        objects.back()->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
        world.addCollisionObject(objects.back().get());
    }
    world.updateAabbs();
    const std::vector<BenchRay> rays = MakeRays();
    int hits = 0;
    for (auto _ : state)
    {
        for (const BenchRay& ray : rays)
        {
            const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
            // Bullet takes an end point instead of a direction and a length: from (0, 0, -2) along
            // (0, 0, 1) the ray ends at (0, 0, 48).
            const btVector3 to = from + btVector3(ray.direction.x, ray.direction.y, ray.direction.z) * kMaxDistance;
            // A new callback for each ray, since it remembers the closest hit so far and a reused
            // one would reject farther hits of later rays.
            btCollisionWorld::ClosestRayResultCallback hit(from, to);
            world.rayTest(from, to, hit);
            hits += hit.hasHit() ? 1 : 0;
        }
    }
    // The objects are declared after the world and so are freed before it; they are taken out here
    // because the world's destructor visits the objects it still holds.
    for (auto& object : objects)
        world.removeCollisionObject(object.get());
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_PhysicsRaycastBullet)->Unit(benchmark::kMillisecond);
} // namespace
