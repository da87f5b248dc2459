#include <chrono>
#include <thread>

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
} // namespace kittests
