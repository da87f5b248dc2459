#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Director/Tests/ControllerPlayableTestSupport.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Transform/Transform.h"

// One full frame of 64 figures of the mannequin's 22 bones, each with an
// Animator playing a two-state controller whose default state blends two
// generic clips (a position and a rotation curve on every bone), through the
// director's two animation phases with the job system's workers, beside a
// plain loop that evaluates the same clips' curves with
// AnimationCurve::Evaluate, blends them as the state does and writes every
// bone's local position and rotation through the transform setters. The
// counters give both times per frame, the ratio Animators / loop and the
// worker count. After the timed frames both sides run one frame more, off the
// clips' loop point, and every bone of every figure must then hold the same
// local position and rotation on both sides (the clips' sampling and the
// curves' evaluation agree to a few float steps): the bones matched. The
// same frames once more with no job workers, every job run by the main
// thread as it waits: the Animators' own work on one thread, apart from what
// the workers' hand-overs cost on the machine of the run.
// Goal: a ratio of at most 1.1.

namespace animator_benchmarks
{
constexpr int kFigures = 64;
constexpr int kFrames = 30;
constexpr float kFrameTime = 1.0f / 30.0f;

// The mannequin's bone tree: each bone's parent, -1 for the root.
constexpr int kParents[] = {-1, 0, 1, 2, 3, 1, 5, 6, 1, 8, 9, 10, 11, 12, 9, 14, 15, 16, 9, 18, 19, 19};
constexpr int kBones = int(sizeof(kParents) / sizeof(kParents[0]));

std::string BonePath(int bone)
{
    const std::string name = "Bone" + std::to_string(bone);
    return kParents[bone] < 0 ? name : BonePath(kParents[bone]) + "/" + name;
}

struct BoneCurves
{
    AnimationCurveVector3 position;
    AnimationCurveQuaternion rotation;
};

// One second of both curves for every bone, keyed every tenth of a second.
std::vector<BoneCurves> MakeCurves(float phase)
{
    std::vector<BoneCurves> curves(kBones);
    for (int b = 0; b < kBones; ++b)
        for (int k = 0; k <= 10; ++k)
        {
            const float t = 0.1f * float(k);
            KeyframeVector3 position;
            position.time = t;
            position.value = Vector3f(0.1f * std::sin(t + phase + float(b)), 0.2f, 0.05f * float(b));
            curves[b].position.AddKey(position);
            const float angle = 0.5f * std::sin(2.0f * t + phase + float(b));
            KeyframeQuaternion rotation;
            rotation.time = t;
            rotation.value = Quaternionf(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f));
            curves[b].rotation.AddKey(rotation);
        }
    return curves;
}

AnimationClip* MakeClip(const std::vector<BoneCurves>& curves)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    for (int b = 0; b < kBones; ++b)
    {
        const core::string path = BonePath(b).c_str();
        clip->AddPositionCurve(curves[b].position, path);
        clip->AddRotationCurve(curves[b].rotation, path);
    }
    AnimationClipSettings settings;
    settings.m_LoopTime = true;
    clip->SetAnimationClipSettings(settings);
    clip->GenerateMuscleClip();
    return clip;
}

GameObject& MakeFigure(std::vector<Transform*>& bones)
{
    GameObject* root = CreateObjectFromCode<GameObject>();
    root->SetName("Mannequin");
    root->AddComponentInternal(CreateObjectFromCode<Transform>());
    std::vector<Transform*> made;
    for (int b = 0; b < kBones; ++b)
    {
        GameObject* bone = CreateObjectFromCode<GameObject>();
        bone->SetName(("Bone" + std::to_string(b)).c_str());
        Transform* transform = CreateObjectFromCode<Transform>();
        bone->AddComponentInternal(transform);
        transform->SetParent(kParents[b] < 0 ? &root->GetTransform() : made[size_t(kParents[b])], kLocalPositionStays);
        bone->Activate();
        made.push_back(transform);
        bones.push_back(transform);
    }
    return *root;
}

// The frames with `workerCount` job workers (kJobWorkerCountFromProcessors:
// as many as the processors the process may use, less one).
void RunAnimatorsBesideLoop(benchmark::State& state, int workerCount)
{
    EnsureObjectModelForBenchmarks();
    gestalo::InitializeMuscleCurveTable();
    if (GetDirectorManagerPtr() == nullptr)
        CreateDirectorManager();
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    const std::vector<BoneCurves> curvesA = MakeCurves(0.0f), curvesB = MakeCurves(1.5f);
    AnimationClip* a = MakeClip(curvesA);
    AnimationClip* b = MakeClip(curvesB);
    AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
    controllertest::FillController(*controller, {{1.0f}}, true);
    controller->GetAnimationClipList().push_back(PPtr<AnimationClip>(a));
    controller->GetAnimationClipList().push_back(PPtr<AnimationClip>(b));
    controller->AwakeAfterLoad(kAwakeLoadedFromDisk);

    // The Animators' figures and the loop's own figures.
    std::vector<GameObject*> roots;
    std::vector<Transform*> animatedBones, loopBones;
    for (int f = 0; f < kFigures; ++f)
    {
        GameObject& figure = MakeFigure(animatedBones);
        Animator* animator = CreateObjectFromCode<Animator>();
        animator->SetControllerReference(PPtr<RuntimeAnimatorController>(controller));
        figure.AddComponentInternal(animator);
        figure.Activate();
        roots.push_back(&figure);
        GameObject& plain = MakeFigure(loopBones);
        plain.Activate();
        roots.push_back(&plain);
    }

    CreateJobQueues(workerCount);
    const int workers = GetJobWorkerThreadCount();
    DirectorManager& manager = *GetDirectorManagerPtr();
    // The default state blends the clips by "Speed", 0.5 by default.
    constexpr float kBlend = 0.5f;
    double animatorSeconds = 0.0, loopSeconds = 0.0;
    float checksum = 0.0f;
    float clock = 0.0f;
    const auto animatorFrame = [&]
    {
        manager.SampleTime({1.0f, kFrameTime, kFrameTime, 0.02f});
        manager.RunPhase(kDirectorUpdateAnimationBegin);
        manager.RunPhase(kDirectorUpdateAnimationEnd);
    };
    const auto loopFrame = [&]
    {
        // The state's clock as the state machine keeps it: a float of
        // normalized time, one second of clip.
        clock += kFrameTime;
        const float time = clock - std::floor(clock);
        for (int f = 0; f < kFigures; ++f)
            for (int bone = 0; bone < kBones; ++bone)
            {
                const Vector3f pa = curvesA[size_t(bone)].position.Evaluate(time);
                const Vector3f pb = curvesB[size_t(bone)].position.Evaluate(time);
                const Quaternionf qa = curvesA[size_t(bone)].rotation.Evaluate(time);
                const Quaternionf qb = curvesB[size_t(bone)].rotation.Evaluate(time);
                Transform& transform = *loopBones[size_t(f * kBones + bone)];
                transform.SetLocalPosition(Lerp(pa, pb, kBlend));
                transform.SetLocalRotation(Lerp(qa, qb, kBlend));
            }
    };
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kFrames; ++frame)
            animatorFrame();
        const auto middle = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kFrames; ++frame)
            loopFrame();
        const auto end = std::chrono::steady_clock::now();
        animatorSeconds += std::chrono::duration<double>(middle - start).count();
        loopSeconds += std::chrono::duration<double>(end - middle).count();
        checksum += animatedBones[5]->GetLocalPosition().x + loopBones[5]->GetLocalPosition().x;
        benchmark::DoNotOptimize(checksum);
    }
    // A timed run ends on the clips' loop point, where a curve's value jumps
    // from its last key to its first: both sides step one frame past it.
    animatorFrame();
    loopFrame();
    constexpr float kTolerance = 1e-4f;
    int matched = 0;
    float positionDifference = 0.0f, rotationDifference = 0.0f;
    for (size_t i = 0; i < animatedBones.size(); ++i)
    {
        const Vector3f p = animatedBones[i]->GetLocalPosition() - loopBones[i]->GetLocalPosition();
        const Quaternionf qa = animatedBones[i]->GetLocalRotation(), qb = loopBones[i]->GetLocalRotation();
        const float position = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        const float rotation = 1.0f - std::fabs(qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w);
        positionDifference = std::max(positionDifference, position);
        rotationDifference = std::max(rotationDifference, rotation);
        if (position <= kTolerance && rotation <= kTolerance)
            ++matched;
    }
    if (matched != int(loopBones.size()))
        state.SkipWithError("The Animators and the loop did not write the same bones");
    ShutdownJobQueues();
    DestroyJobQueues();
    const double frames = double(state.iterations()) * kFrames;
    state.counters["animators_ns_per_frame"] = animatorSeconds * 1e9 / frames;
    state.counters["loop_ns_per_frame"] = loopSeconds * 1e9 / frames;
    state.counters["ratio"] = loopSeconds > 0.0 ? animatorSeconds / loopSeconds : 0.0;
    state.counters["workers"] = workers;
    state.counters["bones_matched"] = matched;
    state.counters["largest_position_difference"] = positionDifference;
    state.counters["largest_rotation_difference"] = rotationDifference;

    for (GameObject* root : roots)
        DestroyObjectChecked(root);
    manager.FlushCommands();
    Object::DeleteInstance(controller);
    Object::DeleteInstance(a);
    Object::DeleteInstance(b);
    SetIsWorldPlaying(wasPlaying);
}
void BM_AnimatorsThroughThePhasesBesideCurvesWrittenInALoop(benchmark::State& state)
{
    RunAnimatorsBesideLoop(state, kJobWorkerCountFromProcessors);
}
BENCHMARK(BM_AnimatorsThroughThePhasesBesideCurvesWrittenInALoop)->Unit(benchmark::kMillisecond);

void BM_AnimatorsThroughThePhasesWithNoWorkersBesideCurvesWrittenInALoop(benchmark::State& state)
{
    RunAnimatorsBesideLoop(state, 0);
}
BENCHMARK(BM_AnimatorsThroughThePhasesWithNoWorkersBesideCurvesWrittenInALoop)->Unit(benchmark::kMillisecond);
} // namespace animator_benchmarks
