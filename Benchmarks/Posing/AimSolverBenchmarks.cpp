#include <benchmark/benchmark.h>

#include <cmath>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Solvers/AimSolver.h"
#include "Benchmarks/Posing/PosingBenchmarkEnvironment.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// One AimSolver::Update of a three-bone spine aiming its last bone's forward
// axis (the default 4 iterations, the default clamp, the target alternating
// between two points ahead) beside the transform work no update can avoid,
// through the same managed Transform API: every bone's position and rotation
// read, every bone's rotation written; and, as the like-for-like baseline, the
// same update written straight on the transforms (the clamped target, then 4
// passes turning each bone by its share toward it, with the same calls),
// checked to give the solver's pose.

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

// The solver's update straight on the transforms, for its defaults: weight
// 1, no pole, no limits, no tolerance and no iteration handler.
void PlainAimUpdate(Posing::TransformArray& bones, VeltoEngine::Transform& aim, Vector3 target, const Posing::AimSolver& settings)
{
    const Vector3 aimPosition = aim.get_position();
    const Vector3 axis = aim.get_rotation() * settings.aimAxis;
    const Vector3 toTarget = target - aimPosition;
    const float ahead = 1.0f - Vector3::Angle(axis, toTarget) / 180.0f;
    const float targetFactor =
        ahead >= 1.0f ? 1.0f : VeltoEngine::Mathf::Clamp01(1.0f - (settings.angleClamp - ahead) / (1.0f - ahead));
    float clampFactor = VeltoEngine::Mathf::Clamp01(ahead / settings.angleClamp);
    for (int32_t pass = 0; pass < settings.clampSmoothing; ++pass)
        clampFactor = VeltoEngine::Mathf::Sin(clampFactor * 3.1415927f * 0.5f);
    const Vector3 toClamped = aimPosition + Vector3::Slerp(axis * 10.0f, toTarget, targetFactor * clampFactor) - aimPosition;
    const Vector3 clamped = aimPosition + Vector3::Slerp(axis * Vector3::Magnitude(toClamped), toClamped, 1.0f);
    const int32_t last = bones.GetLength() - 1;
    for (int iteration = 0; iteration < 4; ++iteration)
        for (int32_t i = 0; i <= last; ++i)
        {
            const float weight = i < last ? settings.boneStep * static_cast<float>(i + 1) : 1.0f;
            const Quaternion turn = Quaternion::FromToRotation(aim.get_rotation() * settings.aimAxis, clamped - aim.get_position());
            VeltoEngine::Transform& bone = *bones[i];
            bone.set_rotation(Quaternion::Lerp(Quaternion::get_identity(), turn, weight) * bone.get_rotation());
        }
}

// The solver and the straight update on twin spines over the same targets;
// the straight one is a fair baseline only while the two poses agree.
bool PlainAimMatchesTheSolver()
{
    AimSpineFixture solver;
    AimSpineFixture plain;
    const Vector3 targets[2] = {Vector3(1.5f, 1.8f, 3), Vector3(-1.2f, 0.6f, 2.5f)};
    for (int update = 0; update < 12; ++update)
    {
        solver.solver->targetPosition = targets[update % 2];
        solver.solver->Update();
        PlainAimUpdate(*plain.bones, *(*plain.bones)[2], targets[update % 2], *plain.solver);
        for (int32_t i = 0; i < 3; ++i)
        {
            const Quaternion a = (*solver.bones)[i]->get_rotation();
            const Quaternion b = (*plain.bones)[i]->get_rotation();
            const float difference = std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) + std::fabs(a.w - b.w);
            if (!(difference < 1e-5f))
                return false;
        }
    }
    return true;
}

void BM_AimPlainUpdate(benchmark::State& state)
{
    if (!AimSpine().solver->get_IsInitialized() || !PlainAimMatchesTheSolver())
    {
        state.SkipWithError("the straight update's pose differs from the solver's");
        return;
    }
    static AimSpineFixture spine;
    const Vector3 targets[2] = {Vector3(1.5f, 1.8f, 3), Vector3(-1.2f, 0.6f, 2.5f)};
    int flip = 0;
    for (auto _ : state)
    {
        PlainAimUpdate(*spine.bones, *(*spine.bones)[2], targets[flip], *spine.solver);
        flip ^= 1;
    }
}
BENCHMARK(BM_AimPlainUpdate);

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
