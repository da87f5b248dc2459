#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "Modules/Physics2D/Solver/r2Settings.h"
#include "Modules/Physics2D/Solver/r2World.h"
#include "Runtime/Jobs/Jobs.h"

// Two scenes on a static ground, each stepped 300 times at 60 steps a second:
// one pyramid of 30 rows of unit boxes (465 bodies, one island), and 16
// pyramids of 12 rows side by side (1,248 bodies, 16 islands). The job form of
// the step on 4 worker threads against the serial step of the same solver on
// the same scene, measured in the same run; in both forms every box must end
// resting on the ground or on other boxes. The 16 islands are solved side by
// side on the workers, each in the serial step's order; the one large island
// is cut along x into eight strips, each strip's inner contacts and those
// between two neighbouring strips solved in order by one job, so its bits are
// its own (the same with any number of workers).
// Sleeping is off, so both forms solve every box in every step. Counters: the
// time ratio (goal at most 0.4 on both scenes), the milliseconds per step of
// each form, the boxes each form stepped (the same on both sides), and the
// island batches and coloured batches of the job form's last step.

namespace
{
constexpr int kSteps = 300;
constexpr int kWorkers = 4;

struct PyramidScene
{
    int pyramids;
    int rows;
};
constexpr PyramidScene kScenes[] = {{1, 30}, {16, 12}};

void BuildPyramids(r2World& world, const PyramidScene& scene)
{
    r2BodyDef groundDef;
    groundDef.position = r2Vec2(0.0f, -5.0f);
    r2Body* ground = world.CreateBody(&groundDef);
    const float halfWidth = 0.5f * float(scene.pyramids) * 1.05f * float(scene.rows + 2) + 10.0f;
    const r2Vec2 groundPoints[4] = {{-halfWidth, -5.0f}, {halfWidth, -5.0f}, {halfWidth, 5.0f}, {-halfWidth, 5.0f}};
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
    // Pyramids a little more than a base apart, so none touches another.
    const float pitch = 1.05f * float(scene.rows + 2);
    for (int p = 0; p < scene.pyramids; ++p)
    {
        const float centre = (float(p) - 0.5f * float(scene.pyramids - 1)) * pitch;
        for (int row = 0; row < scene.rows; ++row)
        {
            const int count = scene.rows - row;
            for (int i = 0; i < count; ++i)
            {
                r2BodyDef def;
                def.type = r2_dynamicBody;
                def.position = r2Vec2(centre + (float(i) - 0.5f * float(count - 1)) * 1.05f, 0.5f + 1.02f * float(row));
                world.CreateBody(&def)->CreateFixture(&fixture);
            }
        }
    }
}

// Every box's position and angle, in the world's order.
std::vector<float> Poses(r2World& world)
{
    std::vector<float> poses;
    for (r2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
    {
        if (b->GetType() != r2_dynamicBody)
            continue;
        poses.push_back(b->GetPosition().x);
        poses.push_back(b->GetPosition().y);
        poses.push_back(b->GetAngle());
    }
    return poses;
}

// Whether every box rests above the ground's top and below the highest row's
// start, upright within a few degrees.
bool Settled(const std::vector<float>& poses)
{
    for (size_t i = 0; i < poses.size(); i += 3)
        if (!(poses[i + 1] > 0.45f && poses[i + 1] < 40.0f && std::fabs(poses[i + 2]) < 0.1f))
            return false;
    return true;
}

// Seconds for the steps of one freshly built scene, and the poses it ends in.
double TimeSteps(const PyramidScene& scene, bool jobs, int* batches, int* coloured, std::vector<float>* poses)
{
    r2GetSolverSettings().jobOptions.useMultithreading = jobs;
    r2World world(r2Vec2(0.0f, -10.0f));
    // The job form puts each range of bodies to sleep on its own, and the
    // ranges still moving wake the others again through their contacts, so a
    // settled stack sleeps in the serial step and not in the job form: with
    // sleeping off both forms solve every body in every step.
    world.m_AllowSleep = false;
    BuildPyramids(world, scene);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i)
        world.Step(8, 3, 1.0f / 60.0f);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (batches != nullptr)
        *batches = world.m_BatchCount;
    if (coloured != nullptr)
        *coloured = world.m_ColouredBatchCount;
    *poses = Poses(world);
    return seconds;
}
} // namespace

static void BM_Step2DJobFormAgainstSerial(benchmark::State& state)
{
    const PyramidScene& scene = kScenes[state.range(0)];
    const r2SolverSettings saved = r2GetSolverSettings();
    CreateJobQueues(kWorkers);
    double jobSeconds = 0.0;
    double serialSeconds = 0.0;
    int batches = 0;
    int coloured = 0;
    double serialBoxes = 0.0;
    double jobBoxes = 0.0;
    bool same = true;
    for (auto _ : state)
    {
        std::vector<float> serialPoses, jobPoses;
        serialSeconds += TimeSteps(scene, false, nullptr, nullptr, &serialPoses);
        jobSeconds += TimeSteps(scene, true, &batches, &coloured, &jobPoses);
        serialBoxes += double(serialPoses.size() / 3) * kSteps;
        jobBoxes += double(jobPoses.size() / 3) * kSteps;
        same = same && Settled(serialPoses) && Settled(jobPoses) && serialPoses.size() == jobPoses.size();
    }
    ShutdownJobQueues();
    DestroyJobQueues();
    r2GetSolverSettings() = saved;
    if (!same)
        state.SkipWithError("a box of the scene did not come to rest above the ground");

    const double steps = double(state.iterations()) * kSteps;
    state.counters["ratio"] = serialSeconds > 0.0 ? jobSeconds / serialSeconds : 0.0;
    state.counters["jobMsPerStep"] = 1000.0 * jobSeconds / steps;
    state.counters["serialMsPerStep"] = 1000.0 * serialSeconds / steps;
    state.counters["serialBoxSteps"] = serialBoxes;
    state.counters["jobBoxSteps"] = jobBoxes;
    state.counters["batches"] = batches;
    state.counters["coloured"] = coloured;
}
BENCHMARK(BM_Step2DJobFormAgainstSerial)->ArgName("scene")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
