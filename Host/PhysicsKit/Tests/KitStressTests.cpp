#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Host/PhysicsKit/Tests/KitTestSupport.h"

namespace kittests
{
using namespace physkit;

using KitStress = KitFixture;

// Steps run on job workers while other threads raycast the same scene: the
// queries wait for each step, and every step's reports arrive on the
// fetching thread.
TEST_F(KitStress, StepsOnWorkersWhileOtherThreadsRaycast)
{
    JobDispatcher jobs(3);
    scene->Release();
    scene = CreateTestScene(kScenePersistentManifolds, &jobs);
    AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(20, 0.5f, 20));
    for (int i = 0; i < 50; ++i)
        AddDynamicBox(Vector3f(float(i % 10) * 1.5f - 7.0f, 0.6f + float(i / 10) * 1.2f, 0), Vector3f(0.5f, 0.5f, 0.5f));

    std::atomic<bool> stop{false};
    std::atomic<int> queries{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t)
    {
        readers.emplace_back([&, t] {
            while (!stop.load())
            {
                HitBuffer<RaycastHit> hit;
                scene->Raycast(Vector3f(float(t) - 0.5f, 20, 0), Vector3f(0, -1, 0), 100, hit);
                queries.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    }
    const std::thread::id main = std::this_thread::get_id();
    for (int step = 0; step < 100; ++step)
    {
        ASSERT_TRUE(scene->Simulate(1.0f / 60.0f));
        ASSERT_TRUE(scene->FetchResults(true));
    }
    stop.store(true);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_GT(queries.load(), 0);
    EXPECT_FALSE(events.contacts.empty());
    EXPECT_EQ(events.thread, main);
    scene->Release();
    scene = nullptr;
}
// Meshes made and let go on two threads at once, as the loading thread builds
// a mesh's collision meshes while the main thread releases others: every
// mesh is listed and forgotten once, so that the kit's release frees each
// exactly once and nothing is left.
TEST_F(KitStress, MeshesMadeAndReleasedOnTwoThreadsAtOnceAreEachListedOnce)
{
    const std::vector<Vector3f> corners = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1),
                                           Vector3f(1, 1, 0), Vector3f(1, 0, 1), Vector3f(0, 1, 1), Vector3f(1, 1, 1)};
    const std::vector<uint32_t> triangles = {0, 1, 2, 1, 4, 2, 0, 3, 1, 3, 5, 1};
    constexpr int kRounds = 400;
    std::atomic<int> ready{0};
    std::atomic<int> made{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            ready.fetch_add(1);
            while (ready.load() < 2)
                std::this_thread::yield();
            // Each round keeps the meshes of the round before, so that the
            // lists hold meshes of both threads when one is forgotten.
            ConvexMesh* keptHull = nullptr;
            TriangleMesh* keptSurface = nullptr;
            for (int round = 0; round < kRounds; ++round)
            {
                ConvexMesh* hull = physics->CreateConvexMesh(corners.data(), uint32_t(corners.size()));
                TriangleMesh* surface =
                    physics->CreateTriangleMesh(corners.data(), uint32_t(corners.size()), triangles.data(), uint32_t(triangles.size() / 3));
                made.fetch_add((hull != nullptr ? 1 : 0) + (surface != nullptr ? 1 : 0));
                if (keptHull != nullptr)
                    keptHull->Release();
                if (keptSurface != nullptr)
                    keptSurface->Release();
                keptHull = hull;
                keptSurface = surface;
            }
            keptHull->Release();
            keptSurface->Release();
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(made.load(), 2 * 2 * kRounds);
    // The fixture's tear-down releases the kit, which frees what is still
    // listed, and checks that every allocation was given back.
}
} // namespace kittests
