#include <benchmark/benchmark.h>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Solvers/AimSolver.h"
#include "Benchmarks/Posing/PosingBenchmarkEnvironment.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// One AimSolver::Update of a three-bone spine aiming its last bone's forward
// axis (the default 4 iterations, the default clamp, the target alternating
// between two points ahead) beside the transform work no update can avoid,
// through the same managed Transform API: every bone's position and rotation
// read, every bone's rotation written.

namespace
{
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

struct AimSpineFixture
{
    managed::Ref<Posing::TransformArray> bones;
    managed::Ref<Posing::AimSolver> solver;

    AimSpineFixture()
    {
        bones = posingbench::MakeBenchmarkChain({Vector3f(0, 0, 0), Vector3f(0, 0.5f, 0.05f), Vector3f(0, 1, 0.1f)});
        solver = managed::New<Posing::AimSolver>();
        solver->aimTransform = (*bones)[2];
        solver->SetBones(bones.Get(), (*bones)[0].Get());
    }
};

AimSpineFixture& AimSpine()
{
    static AimSpineFixture fixture;
    return fixture;
}

void BM_AimSolverUpdate(benchmark::State& state)
{
    AimSpineFixture& spine = AimSpine();
    if (!spine.solver->get_IsInitialized())
    {
        state.SkipWithError("the spine did not set up");
        return;
    }
    const Vector3 targets[2] = {Vector3(1.5f, 1.8f, 3), Vector3(-1.2f, 0.6f, 2.5f)};
    int flip = 0;
    for (auto _ : state)
    {
        spine.solver->targetPosition = targets[flip];
        flip ^= 1;
        spine.solver->Update();
    }
}
BENCHMARK(BM_AimSolverUpdate);

// The baseline: the reads and writes of one update alone.
void BM_AimTransformWork(benchmark::State& state)
{
    AimSpineFixture& spine = AimSpine();
    const Quaternion rotations[2] = {Quaternion::AngleAxis(10, Vector3(0, 1, 0)), Quaternion::AngleAxis(-15, Vector3(1, 0, 0))};
    int flip = 0;
    for (auto _ : state)
    {
        posingbench::ChainTransformWork(*spine.bones, rotations[flip]);
        flip ^= 1;
    }
}
BENCHMARK(BM_AimTransformWork);
} // namespace
