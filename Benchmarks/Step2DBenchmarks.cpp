#include <benchmark/benchmark.h>

#include <chrono>

#include "Modules/Physics2D/Solver/r2Settings.h"
#include "Modules/Physics2D/Solver/r2World.h"
#include "Runtime/Jobs/Jobs.h"

// A pyramid of 30 rows of unit boxes (465 bodies) on a static ground, stepped
// 300 times at 60 steps a second: the job forms of the step on 4 worker
// threads against the serial step of the same solver on the same scene,
// measured in the same run. Counters: the time ratio (goal at most 0.6), the
// milliseconds per step of each form and the island batches of the job
// form's last step.

namespace
{
constexpr int kRows = 30;
constexpr int kSteps = 300;
constexpr int kWorkers = 4;

void BuildPyramid(r2World& world)
{
    r2BodyDef groundDef;
    groundDef.position = r2Vec2(0.0f, -5.0f);
    r2Body* ground = world.CreateBody(&groundDef);
    const r2Vec2 groundPoints[4] = {{-60.0f, -5.0f}, {60.0f, -5.0f}, {60.0f, 5.0f}, {-60.0f, 5.0f}};
    r2PolygonShape groundBox;
    groundBox.Set(groundPoints, 4);
    r2FixtureDef groundFixture;
    groundFixture.shape = &groundBox;
    ground->CreateFixture(&groundFixture);

    const r2Vec2 points[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    r2PolygonShape box;
    box.Set(points, 4);
    r2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 1.0f;
    fixture.friction = 0.6f;
    for (int row = 0; row < kRows; ++row)
    {
        const int count = kRows - row;
        for (int i = 0; i < count; ++i)
        {
            r2BodyDef def;
            def.type = r2_dynamicBody;
            def.position = r2Vec2((float(i) - 0.5f * float(count - 1)) * 1.05f, 0.5f + 1.02f * float(row));
            world.CreateBody(&def)->CreateFixture(&fixture);
        }
    }
}

// Seconds for the steps of one freshly built scene.
double TimeSteps(bool jobs, int* batches)
{
    r2GetSolverSettings().jobOptions.useMultithreading = jobs;
    r2World world(r2Vec2(0.0f, -10.0f));
    BuildPyramid(world);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i)
        world.Step(8, 3, 1.0f / 60.0f);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (batches != nullptr)
        *batches = world.m_BatchCount;
    return seconds;
}
} // namespace

static void BM_Step2DJobFormAgainstSerial(benchmark::State& state)
{
    const r2SolverSettings saved = r2GetSolverSettings();
    CreateJobQueues(kWorkers);
    double jobSeconds = 0.0;
    double serialSeconds = 0.0;
    int batches = 0;
    for (auto _ : state)
    {
        serialSeconds += TimeSteps(false, nullptr);
        jobSeconds += TimeSteps(true, &batches);
    }
    ShutdownJobQueues();
    DestroyJobQueues();
    r2GetSolverSettings() = saved;

    const double steps = double(state.iterations()) * kSteps;
    state.counters["ratio"] = serialSeconds > 0.0 ? jobSeconds / serialSeconds : 0.0;
    state.counters["jobMsPerStep"] = 1000.0 * jobSeconds / steps;
    state.counters["serialMsPerStep"] = 1000.0 * serialSeconds / steps;
    state.counters["batches"] = batches;
}
BENCHMARK(BM_Step2DJobFormAgainstSerial)->Unit(benchmark::kMillisecond)->Iterations(1);
