#include <benchmark/benchmark.h>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Solvers/CcdSolver.h"
#include "Benchmarks/Posing/PosingBenchmarkEnvironment.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// One CcdSolver::Update of a bent five-bone chain (the default 4 passes, no
// limits, the target alternating between two reachable points) beside the
// transform work no update can avoid, through the same managed Transform
// API: every bone's position and rotation read, every bone's rotation
// written.

namespace
{
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

struct CcdChainFixture
{
    managed::Ref<Posing::TransformArray> bones;
    managed::Ref<Posing::CcdSolver> solver;

    CcdChainFixture()
    {
        bones = posingbench::MakeBenchmarkChain(
            {Vector3f(0, 0, 0), Vector3f(1, 0.2f, 0), Vector3f(1.8f, 0.9f, 0.1f), Vector3f(2.5f, 1.6f, 0), Vector3f(3, 2.4f, -0.2f)});
        solver = managed::New<Posing::CcdSolver>();
        solver->SetBones(bones.Get(), (*bones)[0].Get());
    }
};

CcdChainFixture& CcdChain()
{
    static CcdChainFixture fixture;
    return fixture;
}

void BM_CcdSolverUpdate(benchmark::State& state)
{
    CcdChainFixture& chain = CcdChain();
    if (!chain.solver->get_IsInitialized())
    {
        state.SkipWithError("the chain did not set up");
        return;
    }
    const Vector3 targets[2] = {Vector3(1.5f, 2.5f, 1), Vector3(2.5f, -0.5f, -1.5f)};
    int flip = 0;
    for (auto _ : state)
    {
        chain.solver->targetPosition = targets[flip];
        flip ^= 1;
        chain.solver->Update();
    }
}
BENCHMARK(BM_CcdSolverUpdate);

// The baseline: the reads and writes of one update alone.
void BM_CcdTransformWork(benchmark::State& state)
{
    CcdChainFixture& chain = CcdChain();
    const Quaternion rotations[2] = {Quaternion::AngleAxis(10, Vector3(0, 1, 0)), Quaternion::AngleAxis(-15, Vector3(1, 0, 0))};
    int flip = 0;
    for (auto _ : state)
    {
        posingbench::ChainTransformWork(*chain.bones, rotations[flip]);
        flip ^= 1;
    }
}
BENCHMARK(BM_CcdTransformWork);
} // namespace
