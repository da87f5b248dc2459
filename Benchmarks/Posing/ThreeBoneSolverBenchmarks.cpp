#include <benchmark/benchmark.h>

#include "App/Posing/Solvers/ThreeBoneSolver.h"
#include "Benchmarks/Posing/PosingBenchmarkEnvironment.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Transform.h"

// One ThreeBoneSolver::Update of an arm (shoulder, elbow, hand as parent and
// child, the target alternating between two reachable points, the rotation
// goal on) beside the transform work no solve can avoid, through the same
// managed Transform API: the three bones' positions and rotations read, two
// rotations written.

namespace
{
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

struct ArmFixture
{
    managed::Ref<VeltoEngine::Transform> bones[3];
    managed::Ref<Posing::ThreeBoneSolver> solver;

    ArmFixture()
    {
        posingbench::EnsurePosingBenchmarkEnvironment();
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, -0.2f), Vector3f(2, 0, 0)};
        Transform* parent = nullptr;
        for (int i = 0; i < 3; ++i)
        {
            GameObject* gameObject = CreateObjectFromCode<GameObject>();
            Transform* transform = CreateObjectFromCode<Transform>();
            gameObject->AddComponentInternal(transform);
            if (parent != nullptr)
                transform->SetParent(parent, kLocalPositionStays);
            transform->SetPosition(positions[i]);
            gameObject->Activate();
            bones[i] = managed::As<VeltoEngine::Transform>(GetOrCreateScriptingWrapper(transform).Get());
            parent = transform;
        }
        solver = managed::New<Posing::ThreeBoneSolver>();
        solver->SetBones(bones[0].Get(), bones[1].Get(), bones[2].Get(), bones[0].Get());
        solver->set_RotationTarget(Quaternion::AngleAxis(30, Vector3(0, 0, 1)));
    }
};

ArmFixture& Arm()
{
    static ArmFixture fixture;
    return fixture;
}

void BM_ThreeBoneSolverUpdate(benchmark::State& state)
{
    ArmFixture& arm = Arm();
    if (!arm.solver->get_IsInitialized())
    {
        state.SkipWithError("the arm did not set up");
        return;
    }
    const Vector3 targets[2] = {Vector3(1.2f, 0.9f, 0.4f), Vector3(0.8f, -0.6f, 0.5f)};
    int flip = 0;
    for (auto _ : state)
    {
        arm.solver->targetPosition = targets[flip];
        flip ^= 1;
        arm.solver->Update();
    }
}
BENCHMARK(BM_ThreeBoneSolverUpdate);

// The baseline: the reads and writes of one solve alone.
void BM_ThreeBoneTransformWork(benchmark::State& state)
{
    ArmFixture& arm = Arm();
    const Quaternion rotations[2] = {Quaternion::AngleAxis(10, Vector3(0, 1, 0)), Quaternion::AngleAxis(-15, Vector3(1, 0, 0))};
    int flip = 0;
    for (auto _ : state)
    {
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
BENCHMARK(BM_ThreeBoneTransformWork);
} // namespace
