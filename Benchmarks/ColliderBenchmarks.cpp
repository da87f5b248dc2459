/*
 * Times the same motion on two worlds of equal size. MovedColliderPosition gives both their poses,
 * so its sine and cosine cost falls equally on each side, and both loops advance time by 0.01 per
 * iteration. The worlds are built before the timed loops, which only move what is already there.
 */
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Benchmarks/PhysicsBenchmarkScene.h"
#include "Runtime/Dynamics/BoxCollider.h"

// Moving 1,000 static box colliders: each frame every transform moves and its
// collider's TransformChanged places the static actor at the box's centre,
// against setting the same poses on 1,000 Bullet collision objects in a
// collision world directly (with their broad-phase bounds updated, as a moved
// static actor needs), measured in the same run.

constexpr int kMovedColliders = 1000;

namespace
{
// Lays the indices out in rows of 32, 2 units apart, then sways x for all together and z with a
// phase per index. Index 999 has column 7 and row 31, so it moves around (14, 62, 0).
Vector3f MovedColliderPosition(int index, float time)
{
    return Vector3f(float(index % 32) * 2.0f + std::sin(time), float(index / 32) * 2.0f, std::cos(time + float(index)));
}

struct ColliderBenchmarkWorld
{
    ColliderBenchmarkWorld()
    {
        for (int i = 0; i < kMovedColliders; ++i)
        {
            GameObject& gameObject = physics.AddGameObject(MovedColliderPosition(i, 0.0f));
            BoxCollider* box = CreateObjectFromCode<BoxCollider>();
            gameObject.AddComponentInternal(box);
            box->SetCenter(Vector3f(0.0f, 0.5f, 0.0f));
            boxes.push_back(box);
        }
    }

    PhysicsBenchmarkScene physics;
    // Entry i must belong to physics.gameObjects[i], since the timed loop moves the object and
    // notifies the box by the same index.
    std::vector<BoxCollider*> boxes;
};

struct BulletBenchmarkWorld
{
    BulletBenchmarkWorld() : dispatcher(&configuration), world(&dispatcher, &broadphase, &configuration), shape(btVector3(0.5f, 0.5f, 0.5f))
    {
        for (int i = 0; i < kMovedColliders; ++i)
        {
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(&shape);
            const Vector3f position = MovedColliderPosition(i, 0.0f);
            // The added 0.5 matches the centre offset given to the box colliders, so both sides
            // place their boxes at the same points.
            object->getWorldTransform().setOrigin(btVector3(position.x, position.y + 0.5f, position.z));
            world.addCollisionObject(object.get());
            objects.push_back(std::move(object));
        }
    }
    // The world holds bare pointers to the objects, and the objects member is destroyed before
    // world, so they are taken out while both still exist.
    ~BulletBenchmarkWorld()
    {
        for (auto& object : objects)
            world.removeCollisionObject(object.get());
    }

    // The order of these members matters: the dispatcher takes the configuration's address, and
    // the world takes the addresses of all three above it.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btCollisionWorld world;
    btBoxShape shape;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
};
} // namespace

static void BM_MoveStaticBoxColliders(benchmark::State& state)
{
    ColliderBenchmarkWorld scene;
    float time = 0.0f;
    for (auto _ : state)
    {
        time += 0.01f;
        for (int i = 0; i < kMovedColliders; ++i)
        {
            scene.physics.gameObjects[i]->GetTransform().SetPosition(MovedColliderPosition(i, time));
            // Must follow SetPosition, so that the collider is placed from the new pose and not
            // from that of the previous frame.
            scene.boxes[i]->TransformChanged(true, false, false);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMovedColliders);
}
BENCHMARK(BM_MoveStaticBoxColliders);

static void BM_MoveBulletCollisionObjects(benchmark::State& state)
{
    BulletBenchmarkWorld bullet;
    float time = 0.0f;
    for (auto _ : state)
    {
        time += 0.01f;
        for (int i = 0; i < kMovedColliders; ++i)
        {
            const Vector3f position = MovedColliderPosition(i, time);
            btCollisionObject& object = *bullet.objects[i];
            object.getWorldTransform().setOrigin(btVector3(position.x, position.y + 0.5f, position.z));
            // setOrigin changes only the object's transform; the broad phase keeps bounds of its
            // own, which would stay at the old place without this call.
            bullet.world.updateSingleAabb(&object);
        }
        benchmark::DoNotOptimize(bullet.objects.front()->getWorldTransform());
    }
    state.SetItemsProcessed(state.iterations() * kMovedColliders);
}
BENCHMARK(BM_MoveBulletCollisionObjects);
