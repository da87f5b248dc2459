#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>

#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "Benchmarks/Posing/PosingBenchmarkEnvironment.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentAddRules.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// One BipedIkComponent::UpdateSolver of the app's procedural figure (rotation
// limits on), driven as the app drives it: the component disabled, the left
// hand's goal moved along a small circle so that every update does real work.
// The baseline is a plain forward pass over the same hierarchy through the
// same managed Transform API: every bone's local rotation written (its own
// value), every bone's world position and rotation read. The solve's counter
// "x_baseline" is its time over the baseline's, both measured in the same
// run; the goal is at most 20.

namespace
{
using VeltoEngine::Vector3;

struct BipedBenchFigure
{
    managed::Ref<Posing::BipedIkComponent> component;
    managed::Ref<Posing::TransformArray> bones;
    Vector3 handRest{0.0f, 0.0f, 0.0f};

    BipedBenchFigure()
    {
        posingbench::EnsurePosingBenchmarkEnvironment();
        InstallScriptComponentAddRules();
        SetIsWorldPlaying(true);
        managed::Ref<VeltoEngine::GameObject> owner = VeltoEngine::GameObject::Create(managed::String::Create("Figure").Get());
        managed::Ref<VeltoEngine::Transform> ownerTransform = managed::Cast<VeltoEngine::Transform>(owner->get_transform().Get());
        Posing::BipedFigureOptions options;
        options.limits = true;
        managed::Ref<Posing::BipedBoneSet> set = Posing::BuildBipedFigure(ownerTransform.Get(), options);
        component = owner->AddComponent<Posing::BipedIkComponent>();
        if (!component)
            return;
        component->bones = set;
        component->Disable();
        // The aim has no aim transform on this figure and would only warn.
        component->solvers->aim->targetWeight = 0.0f;
        handRest = set->leftHand->get_position();

        int32_t count = 0;
        CountBones(set->root.Get(), count);
        bones = managed::NewArray<managed::Ref<VeltoEngine::Transform>>(count);
        int32_t index = 0;
        FillBones(set->root.Get(), index);
    }
    static void CountBones(VeltoEngine::Transform* bone, int32_t& count)
    {
        ++count;
        for (int32_t i = 0; i < bone->get_childCount(); ++i)
            CountBones(bone->GetChild(i).Get(), count);
    }
    void FillBones(VeltoEngine::Transform* bone, int32_t& index)
    {
        (*bones)[index++] = bone;
        for (int32_t i = 0; i < bone->get_childCount(); ++i)
            FillBones(bone->GetChild(i).Get(), index);
    }
    bool Ready() const { return component && component->solvers->leftHand->get_IsInitialized(); }

    // The left hand's goal on a circle of 5 cm about a point in reach.
    void Solve(int32_t step)
    {
        const float angle = static_cast<float>(step % 64) * (6.2831853f / 64.0f);
        component->SetLimbTargetPosition(2, handRest.x + 0.2f + 0.05f * std::cos(angle), handRest.y - 0.15f + 0.05f * std::sin(angle),
                                         handRest.z + 0.2f);
        component->UpdateSolver();
    }
    void BaselinePass()
    {
        for (const managed::Ref<VeltoEngine::Transform>& bone : *bones)
        {
            bone->set_localRotation(bone->get_localRotation());
            benchmark::DoNotOptimize(bone->get_position());
            benchmark::DoNotOptimize(bone->get_rotation());
        }
    }
};

BipedBenchFigure& BipedBenchFigureInstance()
{
    static BipedBenchFigure figure;
    return figure;
}

double BipedBenchSecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BipedIkUpdateSolver(benchmark::State& state)
{
    BipedBenchFigure& figure = BipedBenchFigureInstance();
    if (!figure.Ready())
    {
        state.SkipWithError("the figure did not set up");
        return;
    }
    int32_t step = 0;
    const auto solveStart = std::chrono::steady_clock::now();
    for (auto _ : state)
        figure.Solve(step++);
    const double solveSeconds = BipedBenchSecondsSince(solveStart);

    // The baseline over as many passes, right after, in the same run.
    const auto baselineStart = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < step; ++i)
        figure.BaselinePass();
    const double baselineSeconds = BipedBenchSecondsSince(baselineStart);
    state.counters["x_baseline"] = baselineSeconds > 0.0 ? solveSeconds / baselineSeconds : 0.0;
    state.counters["bones"] = static_cast<double>(figure.bones->GetLength());
}
BENCHMARK(BM_BipedIkUpdateSolver);

// The baseline alone, for the table.
void BM_BipedIkBaselinePass(benchmark::State& state)
{
    BipedBenchFigure& figure = BipedBenchFigureInstance();
    if (!figure.Ready())
    {
        state.SkipWithError("the figure did not set up");
        return;
    }
    for (auto _ : state)
        figure.BaselinePass();
}
BENCHMARK(BM_BipedIkBaselinePass);
} // namespace
