/*
 * Runs particle sweep queries from four threads against one 2D scene while the main thread casts
 * rays into it, and requires the answers found earlier on a single thread. The serial pass fills
 * one reference result per system, then each worker repeats its own batch and compares bytes.
 * Workers share the manager, the batches and the reference results, which are complete before the
 * first thread starts and are not changed afterwards. Each round has its own output arrays, so the
 * one thing the workers write in common is an atomic flag.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Modules/Physics2D/ParticleCollisions2D.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"

using namespace physics2dtests;

namespace
{
constexpr int kSystems = 4;
constexpr int kRounds = 20;
constexpr int kBlocksPerSystem = 16;

// One particle system's batch: particles falling over a row of boxes.
dynamic_array<ParticleSweepBlock> MakeBatch(int system)
{
    dynamic_array<ParticleSweepBlock> blocks;
    for (int b = 0; b < kBlocksPerSystem; ++b)
    {
        ParticleSweepBlock block{};
        for (int lane = 0; lane < 4; ++lane)
        {
            // Neighbouring lanes start 0.25 apart: system 0 runs from x = -8 (block 0, lane 0) to
            // -8 + 0.25 * 63 = 7.75 (block 15, lane 3). Each further system shifts by 0.05, so no
            // two batches are the same.
            const float x = -8.0f + 0.25f * static_cast<float>(b * 4 + lane) + 0.05f * static_cast<float>(system);
            block.index[lane] = b * 4 + lane;
            block.startX[lane] = x;
            block.startY[lane] = 2.0f;
            block.endX[lane] = x + 0.1f;
            block.endY[lane] = -1.0f;
            block.radius[lane] = 0.05f + 0.01f * static_cast<float>(lane);
        }
        blocks.push_back(block);
    }
    return blocks;
}

using ParticleQuery2DStressTest = Physics2DFixture;

TEST_F(ParticleQuery2DStressTest, SystemsQueryOneSceneAtOnceWhileTheMainThreadCastsRays)
{
    // Box centres go from x = -7 to 7 in steps of 2, leaving gaps between the unit boxes, so the
    // batches hold both hits and misses.
    for (int i = 0; i < 8; ++i)
        MakeBox("Box", Vector3f(-7.0f + 2.0f * static_cast<float>(i), -0.5f, 0.0f));
    ParticleCollisionSettings settings{};
    settings.layerMask = -1;
    settings.maxCollisionShapes = 16;
    settings.collidesWithDynamic = true;
    const float timeStep[4] = {0.02f, 0.0f, 0.0f, 0.0f};
    const int32_t scene = m_Manager->GetDefaultScene();

    std::vector<dynamic_array<ParticleSweepBlock>> batches;
    std::vector<dynamic_array<ParticleCollisionRecord, 4>> serial(kSystems);
    for (int s = 0; s < kSystems; ++s)
    {
        batches.push_back(MakeBatch(s));
        dynamic_array<ParticleForceRecord, 8> forces;
        m_Manager->QueryParticleCollisions(scene, timeStep, batches[s].data(), kBlocksPerSystem, kBlocksPerSystem * 4, settings, serial[s],
                                           forces);
        // An empty reference would let the comparison in the threads pass without testing a hit.
        ASSERT_FALSE(serial[s].empty());
    }
    RaycastHit2D serialHit{};
    ASSERT_EQ(Raycast2D(&DefaultScene(), Vector2f(-10.0f, -0.5f), Vector2f(1.0f, 0.0f), {}, nullptr, false, &serialHit, 1, 30.0f), 1);

    std::atomic<bool> same{true};
    std::vector<std::thread> systems;
    // s is captured by value because the loop variable changes while the threads run; the rest is
    // captured by reference and outlives them thanks to the joins below.
    for (int s = 0; s < kSystems; ++s)
        systems.emplace_back(
            [&, s]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    dynamic_array<ParticleCollisionRecord, 4> collisions;
                    dynamic_array<ParticleForceRecord, 8> forces;
                    m_Manager->QueryParticleCollisions(scene, timeStep, batches[s].data(), kBlocksPerSystem, kBlocksPerSystem * 4, settings,
                                                       collisions, forces);
                    // Sizes are compared first so memcmp stays inside both arrays. The byte
                    // comparison also demands the same order of records, not just the same set.
                    if (collisions.size() != serial[s].size() ||
                        std::memcmp(collisions.data(), serial[s].data(), collisions.size() * sizeof(ParticleCollisionRecord)) != 0)
                        same = false;
                }
            });
    for (int round = 0; round < kRounds * 4; ++round)
    {
        RaycastHit2D hit{};
        Raycast2D(&DefaultScene(), Vector2f(-10.0f, -0.5f), Vector2f(1.0f, 0.0f), {}, nullptr, false, &hit, 1, 30.0f);
        // EXPECT rather than ASSERT: returning here would destroy joinable threads, which ends the
        // process.
        EXPECT_EQ(std::memcmp(&hit, &serialHit, sizeof(hit)), 0);
    }
    for (std::thread& thread : systems)
        thread.join();
    EXPECT_TRUE(same.load());
}
} // namespace
