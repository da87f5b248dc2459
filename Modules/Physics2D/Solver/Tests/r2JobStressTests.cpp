#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "Modules/Physics2D/Solver/Tests/r2JobTestSupport.h"

namespace jt = r2jobtests;

namespace
{
constexpr int kWorlds = 4;
constexpr int kSteps = 240;

// A small pile with balls added and removed between steps, different for
// every world; answers the bits of every body after the last step.
std::vector<uint32_t> RunChurningWorld(int index)
{
    r2World world(r2Vec2(0.0f, -10.0f));
    jt::AddGround(world);
    jt::AddPyramid(world, 4 + index, 2.0f * float(index));
    jt::AddChain(world, 4, r2Vec2(-20.0f, 8.0f + float(index)));
    r2Body* bullet = jt::AddBody(world, r2_dynamicBody, r2Vec2(-15.0f, 1.0f + 0.5f * float(index)), true);
    jt::AddCircle(bullet, 0.2f);
    bullet->SetLinearVelocity(r2Vec2(200.0f, 0.0f));
    // Short stacks aside that fall asleep while the rest keeps moving, so that
    // batches put bodies to sleep while later islands are being built.
    for (int stack = 0; stack < 3; ++stack)
    {
        for (int level = 0; level < 3; ++level)
            jt::AddBox(jt::AddBody(world, r2_dynamicBody, r2Vec2(25.0f + 3.0f * float(stack), 0.5f + 1.02f * float(level))), 0.5f, 0.5f);
    }

    std::vector<r2Body*> balls;
    for (int step = 0; step < kSteps; ++step)
    {
        if (step % 6 == 0)
        {
            r2Body* ball = jt::AddBody(world, r2_dynamicBody, r2Vec2(-3.0f + 0.45f * float((step / 6 + index) % 13), 12.0f));
            jt::AddCircle(ball, 0.3f);
            balls.push_back(ball);
        }
        if (step % 9 == 0 && balls.size() > 8)
        {
            world.DestroyBody(balls.front());
            balls.erase(balls.begin());
        }
        world.Step(8, 3, jt::kDt);
    }
    return jt::Snapshot(world);
}
} // namespace

TEST(JobFormStress, FourWorldsSteppedAtOnceEachMatchTheirRunAlone)
{
    jt::SettingsGuard settings;
    r2GetSolverSettings().jobOptions.useMultithreading = true;
    r2GetSolverSettings().jobOptions.useConsistencySorting = true;
    // Small ranges and batches, so that every stage forms several jobs.
    r2GetSolverSettings().jobOptions.collideContactsPerJob = 8;
    r2GetSolverSettings().jobOptions.islandSolverBodiesPerJob = 4;
    r2GetSolverSettings().jobOptions.islandSolverContactsPerJob = 4;
    r2GetSolverSettings().jobOptions.syncDiscreteFixturesPerJob = 4;
    r2GetSolverSettings().jobOptions.islandSolverCostThreshold = 20;
    jt::JobSystemGuard jobs(3);

    std::vector<std::vector<uint32_t>> alone;
    for (int i = 0; i < kWorlds; ++i)
        alone.push_back(RunChurningWorld(i));

    std::vector<std::vector<uint32_t>> together(kWorlds);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWorlds; ++i)
        threads.emplace_back([i, &together]() { together[size_t(i)] = RunChurningWorld(i); });
    for (std::thread& thread : threads)
        thread.join();

    for (int i = 0; i < kWorlds; ++i)
        EXPECT_TRUE(together[size_t(i)] == alone[size_t(i)]) << "world " << i;
}

namespace
{
// A world without sleeping, built by `build` and stepped `steps` times on
// `workers` workers: its bits, with the most batches any step solved in
// colours checked against `coloured`.
template <typename Build>
std::vector<uint32_t> StepColouredWorld(int workers, int steps, int coloured, Build build)
{
    jt::JobSystemGuard jobs(workers);
    r2World world(r2Vec2(0.0f, -10.0f));
    world.m_AllowSleep = false;
    jt::AddGround(world);
    build(world);
    int mostColoured = 0;
    for (int step = 0; step < steps; ++step)
    {
        world.Step(8, 3, jt::kDt);
        mostColoured = std::max(mostColoured, world.m_ColouredBatchCount);
    }
    EXPECT_EQ(mostColoured, coloured) << workers << " workers";
    return jt::Snapshot(world);
}
} // namespace

// Two islands large enough to be solved in colours, their phases on every
// worker at once: the blocks of a colour touch disjoint bodies, so the bits
// are those of the same islands solved by one thread.
TEST(JobFormStress, ColouredIslandsOnAllWorkersMatchTheirRunOnOneThread)
{
    jt::SettingsGuard settings;
    r2GetSolverSettings().jobOptions.useMultithreading = true;
    r2GetSolverSettings().jobOptions.useConsistencySorting = true;
    auto build = [](r2World& world)
    {
        jt::AddPyramid(world, 26);
        jt::AddPyramid(world, 24, 35.0f);
        jt::AddChain(world, 6, r2Vec2(-30.0f, 12.0f));
    };
    const std::vector<uint32_t> alone = StepColouredWorld(0, 60, 2, build);
    EXPECT_TRUE(StepColouredWorld(4, 60, 2, build) == alone);
}

// One island cut into its strips along x, each strip's inner contacts one
// block and the contacts between two neighbouring strips another, the
// blocks waiting only for the blocks before them that share their bodies:
// with 8 workers every strip is one job's and has two neighbours it waits
// for and that wait for it; with 2 each job holds neighbouring strips,
// whose inner blocks and the contacts between them it solves in turn while
// the other job works beside it. The bits are those of one thread.
TEST(JobFormStress, StripsOfOneIslandWaitingOnlyForTheirNeighboursMatchTheirRunOnOneThread)
{
    jt::SettingsGuard settings;
    r2GetSolverSettings().jobOptions.useMultithreading = true;
    r2GetSolverSettings().jobOptions.useConsistencySorting = true;
    auto build = [](r2World& world) { jt::AddPyramid(world, 40); };
    const std::vector<uint32_t> alone = StepColouredWorld(0, 40, 1, build);
    for (const int workers : {8, 2})
        EXPECT_TRUE(StepColouredWorld(workers, 40, 1, build) == alone) << workers << " workers";
}
