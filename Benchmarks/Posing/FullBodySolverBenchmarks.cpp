/*
 * Two solvers are timed on two figures that live in one function-local static, so both benchmarks
 * work on the same pair and poses carry over from run to run. The first use builds the engine, the
 * figures and their components, and each benchmark checks Ready before it touches a solver. A step
 * number maps to one point on a circle near the hand's rest position, so both solvers follow the
 * same goal sequence relative to their own figure. The full-body benchmark counts its steps and
 * replays that many through the baseline.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>

#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "Benchmarks/Posing/PosingBenchmarkEnvironment.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentAddRules.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// One full-body solve of the app's procedural figure through
// "Full Body Biped IK"'s UpdateSolver (the component disabled, as the app
// drives it), the left hand's effector moved along a small circle so every
// update does real work. The baseline is "Biped IK"'s UpdateSolver on a
// second copy of the figure with the same moving hand goal, measured right
// after in the same run: "x_biped_ik" is the full-body solve's time over it.

namespace
{
using VeltoEngine::Vector3;

// The goal depends only on the rest position and the step, so equal steps give equal offsets for
// either figure. Step 0 is rest + (0.15, -0.15, 0.2); step 16, a quarter turn, is rest + (0.1,
// -0.1, 0.2).
Vector3 FullBodyBenchGoal(Vector3 rest, int32_t step)
{
    // The remainder closes the circle after 64 steps and keeps the angle below one turn, so float
    // precision does not fall as the step grows.
    const float angle = static_cast<float>(step % 64) * (6.2831853f / 64.0f);
    return Vector3(rest.x + 0.1f + 0.05f * std::cos(angle), rest.y - 0.15f + 0.05f * std::sin(angle), rest.z + 0.2f);
}

// Hands back two things: the owner as the result and the built bones through set. Both figures
// come from here with the same options, so the solvers work on like skeletons.
managed::Ref<VeltoEngine::GameObject> FullBodyBenchOwner(const char* name, managed::Ref<Posing::BipedBoneSet>& set)
{
    managed::Ref<VeltoEngine::GameObject> owner = VeltoEngine::GameObject::Create(managed::String::Create(name).Get());
    managed::Ref<VeltoEngine::Transform> ownerTransform = managed::Cast<VeltoEngine::Transform>(owner->get_transform().Get());
    Posing::BipedFigureOptions options;
    options.eyes = false;
    set = Posing::BuildBipedFigure(ownerTransform.Get(), options);
    return owner;
}

struct FullBodyBenchFigures
{
    managed::Ref<Posing::FullBodyBipedIkComponent> fullBody;
    managed::Ref<Posing::BipedIkComponent> biped;
    Vector3 fullBodyHandRest{0.0f, 0.0f, 0.0f};
    Vector3 bipedHandRest{0.0f, 0.0f, 0.0f};

    FullBodyBenchFigures()
    {
        // The runtime has to be up before the first managed string or object is made below.
        posingbench::EnsurePosingBenchmarkEnvironment();
        InstallScriptComponentAddRules();
        SetIsWorldPlaying(true);

        managed::Ref<Posing::BipedBoneSet> fullBodySet;
        managed::Ref<VeltoEngine::GameObject> fullBodyOwner = FullBodyBenchOwner("FullBodyFigure", fullBodySet);
        fullBody = fullBodyOwner->AddComponent<Posing::FullBodyBipedIkComponent>();
        // A component that could not be added stays null; Ready then reports false and the
        // benchmarks stop with an error instead of dereferencing it.
        if (fullBody)
        {
            fullBody->SetReferences(fullBodySet.Get(), nullptr);
            fullBody->Disable();
            fullBody->solver->GetEffector(Posing::EffectorKind::LeftHand)->positionWeight = 1.0f;
            // Read once, before any solve moves the hand. Taking it later would let the goal drift
            // along with the solved pose.
            fullBodyHandRest = fullBodySet->leftHand->get_position();
        }

        managed::Ref<Posing::BipedBoneSet> bipedSet;
        managed::Ref<VeltoEngine::GameObject> bipedOwner = FullBodyBenchOwner("BipedFigure", bipedSet);
        biped = bipedOwner->AddComponent<Posing::BipedIkComponent>();
        if (biped)
        {
            biped->bones = bipedSet;
            biped->Disable();
            // No aim transform on this figure: it would only warn.
            biped->solvers->aim->targetWeight = 0.0f;
            bipedHandRest = bipedSet->leftHand->get_position();
        }
    }
    bool Ready() const
    {
        // The null checks come first in each half, since the solver is reached through the
        // component.
        return fullBody && fullBody->solver->get_IsInitialized() && biped && biped->solvers->leftHand->get_IsInitialized();
    }
    void SolveFullBody(int32_t step)
    {
        fullBody->solver->GetEffector(Posing::EffectorKind::LeftHand)->position = FullBodyBenchGoal(fullBodyHandRest, step);
        fullBody->UpdateSolver();
    }
    void SolveBiped(int32_t step)
    {
        const Vector3 goal = FullBodyBenchGoal(bipedHandRest, step);
        // Limb 2 gets the goal that was built from the left hand's rest position.
        biped->SetLimbTargetPosition(2, goal.x, goal.y, goal.z);
        biped->UpdateSolver();
    }
};

FullBodyBenchFigures& FullBodyBenchFiguresInstance()
{
    // Built on the first call and kept for the whole program, because the library may call a
    // benchmark function several times with different iteration counts.
    static FullBodyBenchFigures figures;
    return figures;
}

double FullBodyBenchSecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FullBodyBipedIkUpdateSolver(benchmark::State& state)
{
    FullBodyBenchFigures& figures = FullBodyBenchFiguresInstance();
    if (!figures.Ready())
    {
        state.SkipWithError("the figures did not set up");
        return;
    }
    // Counts the timed iterations as well as choosing the goal, so the replay below knows how many
    // solves to make.
    int32_t step = 0;
    const auto solveStart = std::chrono::steady_clock::now();
    for (auto _ : state)
        figures.SolveFullBody(step++);
    const double solveSeconds = FullBodyBenchSecondsSince(solveStart);

    // This loop runs after the state loop has ended, so it adds nothing to the benchmark's
    // reported time.
    const auto baselineStart = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < step; ++i)
        figures.SolveBiped(i);
    const double baselineSeconds = FullBodyBenchSecondsSince(baselineStart);
    // Equal step counts make the ratio of totals a ratio per solve: 2 s over 0.5 s gives 4. Zero
    // stands in when the baseline took no measurable time.
    state.counters["x_biped_ik"] = baselineSeconds > 0.0 ? solveSeconds / baselineSeconds : 0.0;
}
BENCHMARK(BM_FullBodyBipedIkUpdateSolver);

// The baseline alone, for the table.
void BM_FullBodyBaselineBipedIkUpdateSolver(benchmark::State& state)
{
    FullBodyBenchFigures& figures = FullBodyBenchFiguresInstance();
    if (!figures.Ready())
    {
        state.SkipWithError("the figures did not set up");
        return;
    }
    int32_t step = 0;
    for (auto _ : state)
        figures.SolveBiped(step++);
}
BENCHMARK(BM_FullBodyBaselineBipedIkUpdateSolver);
} // namespace
