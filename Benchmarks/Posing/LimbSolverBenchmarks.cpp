#include <benchmark/benchmark.h>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Solvers/LimbSolver.h"
#include "Benchmarks/Posing/PosingBenchmarkEnvironment.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// One LimbSolver::Update of a right arm (clavicle, upper arm, forearm, hand
// as parent and child under a figure root; the target alternating between
// two reachable points, the rotation goal on) with the bend rule taken from
// the animated pose (rule 0) or from the hands' axis table (rule 3), beside
// the transform work no limb solve can avoid, through the same managed
// Transform API: the three bones' positions and rotations read, two
// rotations written, and for the axis table the parent's rotation read too.

namespace
{
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

struct LimbBenchArm
{
    managed::Ref<VeltoEngine::Transform> parent;
    managed::Ref<VeltoEngine::Transform> bones[3];
    managed::Ref<Posing::LimbSolver> solver;

    explicit LimbBenchArm(Posing::LimbBendRule rule)
    {
        managed::Ref<Posing::TransformArray> chain = posingbench::MakeBenchmarkChain(
            {Vector3f(0, 0, 0), Vector3f(0.1f, 1.4f, 0), Vector3f(0.25f, 1.4f, 0), Vector3f(0.55f, 1.4f, -0.05f), Vector3f(0.85f, 1.4f, 0)});
        parent = (*chain)[1];
        for (int i = 0; i < 3; ++i)
            bones[i] = (*chain)[i + 2];
        solver = managed::New<Posing::LimbSolver>(3);
        solver->bendRule = rule;
        solver->SetBones(bones[0].Get(), bones[1].Get(), bones[2].Get(), (*chain)[0].Get());
        solver->set_RotationTarget(Quaternion::AngleAxis(30, Vector3(0, 0, 1)));
    }
};

LimbBenchArm& KeepAnimatedArm()
{
    static LimbBenchArm arm(Posing::LimbBendRule::KeepAnimated);
    return arm;
}

LimbBenchArm& AxisTableArm()
{
    static LimbBenchArm arm(Posing::LimbBendRule::AxisTable);
    return arm;
}

void RunLimbUpdates(benchmark::State& state, LimbBenchArm& arm)
{
    if (!arm.solver->get_IsInitialized())
    {
        state.SkipWithError("the arm did not set up");
        return;
    }
    const Vector3 targets[2] = {Vector3(0.5f, 1.7f, 0.25f), Vector3(0.55f, 1.15f, 0.2f)};
    int flip = 0;
    for (auto _ : state)
    {
        arm.solver->targetPosition = targets[flip];
        flip ^= 1;
        arm.solver->Update();
    }
}

void BM_LimbSolverUpdateKeepAnimated(benchmark::State& state)
{
    RunLimbUpdates(state, KeepAnimatedArm());
}
BENCHMARK(BM_LimbSolverUpdateKeepAnimated);

void BM_LimbSolverUpdateAxisTable(benchmark::State& state)
{
    RunLimbUpdates(state, AxisTableArm());
}
BENCHMARK(BM_LimbSolverUpdateAxisTable);

void RunLimbTransformWork(benchmark::State& state, LimbBenchArm& arm, bool readParent)
{
    const Quaternion rotations[2] = {Quaternion::AngleAxis(10, Vector3(0, 1, 0)), Quaternion::AngleAxis(-15, Vector3(1, 0, 0))};
    int flip = 0;
    for (auto _ : state)
    {
        if (readParent)
            benchmark::DoNotOptimize(arm.parent->get_rotation());
        for (const managed::Ref<VeltoEngine::Transform>& bone : arm.bones)
        {
            benchmark::DoNotOptimize(bone->get_position());
            benchmark::DoNotOptimize(bone->get_rotation());
        }
        arm.bones[0]->set_rotation(rotations[flip]);
        arm.bones[1]->set_rotation(rotations[flip ^ 1]);
        flip ^= 1;
    }
}

// The baselines: the reads and writes of one solve alone.
void BM_LimbTransformWork(benchmark::State& state)
{
    RunLimbTransformWork(state, KeepAnimatedArm(), false);
}
BENCHMARK(BM_LimbTransformWork);

void BM_LimbAxisTableTransformWork(benchmark::State& state)
{
    RunLimbTransformWork(state, AxisTableArm(), true);
}
BENCHMARK(BM_LimbAxisTableTransformWork);
} // namespace
