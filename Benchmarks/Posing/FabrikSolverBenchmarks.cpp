#include <benchmark/benchmark.h>

#include "App/Posing/Limits/HingeRotationLimit.h"
#include "App/Posing/Solvers/FabrikSolver.h"
#include "Benchmarks/Posing/PosingBenchmarkEnvironment.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// One FabrikSolver::Update of a bent five-bone chain at the default 4
// iterations (the target alternating between two reachable points) in three
// forms: positions only (rotation limits not applied), work rotations carried
// with no limit on any bone (the defaults, as a spine runs), and hinges on
// the three middle bones. Beside them the transform work no update can avoid,
// through the same managed Transform API: every bone's position and rotation
// read, every bone's rotation written.

namespace
{
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

enum class FabrikBenchForm
{
    kPositionsOnly,
    kNoLimits,
    kHinges
};

// A hinge component on the bone's game object, as a figure carries it.
void AddFabrikBenchHinge(VeltoEngine::Transform& bone)
{
    const managed::Class* klass = managed::ClassOf<Posing::HingeRotationLimit>::Get();
    MonoBehaviour& behaviour = AddScriptComponentForTests(static_cast<Transform*>(bone.GetCachedPtr())->GetGameObject(), klass);
    managed::Ref<Posing::HingeRotationLimit> hinge = managed::Cast<Posing::HingeRotationLimit>(behaviour.GetInstance().Get());
    hinge->minAngle = -60.0f;
    hinge->maxAngle = 60.0f;
}

struct FabrikChainFixture
{
    managed::Ref<Posing::TransformArray> bones;
    managed::Ref<Posing::FabrikSolver> solver;

    explicit FabrikChainFixture(FabrikBenchForm form)
    {
        bones = posingbench::MakeBenchmarkChain(
            {Vector3f(0, 0, 0), Vector3f(1, 0.2f, 0), Vector3f(1.8f, 0.9f, 0.1f), Vector3f(2.5f, 1.6f, 0), Vector3f(3, 2.4f, -0.2f)});
        if (form == FabrikBenchForm::kHinges)
            for (int32_t i = 1; i <= 3; ++i)
                AddFabrikBenchHinge(*(*bones)[i]);
        solver = managed::New<Posing::FabrikSolver>();
        solver->applyRotationLimits = form != FabrikBenchForm::kPositionsOnly;
        solver->SetBones(bones.Get(), (*bones)[0].Get());
    }
};

FabrikChainFixture& FabrikChain(FabrikBenchForm form)
{
    static FabrikChainFixture positionsOnly(FabrikBenchForm::kPositionsOnly);
    static FabrikChainFixture noLimits(FabrikBenchForm::kNoLimits);
    static FabrikChainFixture hinges(FabrikBenchForm::kHinges);
    if (form == FabrikBenchForm::kPositionsOnly)
        return positionsOnly;
    return form == FabrikBenchForm::kNoLimits ? noLimits : hinges;
}

void RunFabrikUpdates(benchmark::State& state, FabrikBenchForm form)
{
    FabrikChainFixture& chain = FabrikChain(form);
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

void BM_FabrikUpdatePositionsOnly(benchmark::State& state)
{
    RunFabrikUpdates(state, FabrikBenchForm::kPositionsOnly);
}
BENCHMARK(BM_FabrikUpdatePositionsOnly);

void BM_FabrikUpdateNoLimits(benchmark::State& state)
{
    RunFabrikUpdates(state, FabrikBenchForm::kNoLimits);
}
BENCHMARK(BM_FabrikUpdateNoLimits);

void BM_FabrikUpdateHinges(benchmark::State& state)
{
    RunFabrikUpdates(state, FabrikBenchForm::kHinges);
}
BENCHMARK(BM_FabrikUpdateHinges);

// The baseline: the reads and writes of one update alone.
void BM_FabrikTransformWork(benchmark::State& state)
{
    FabrikChainFixture& chain = FabrikChain(FabrikBenchForm::kPositionsOnly);
    const Quaternion rotations[2] = {Quaternion::AngleAxis(10, Vector3(0, 1, 0)), Quaternion::AngleAxis(-15, Vector3(1, 0, 0))};
    int flip = 0;
    for (auto _ : state)
    {
        posingbench::ChainTransformWork(*chain.bones, rotations[flip]);
        flip ^= 1;
    }
}
BENCHMARK(BM_FabrikTransformWork);
} // namespace
