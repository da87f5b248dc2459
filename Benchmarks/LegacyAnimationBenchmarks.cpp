#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "App/Shared/BipedFigure.h"
#include "Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Transform/Transform.h"

// A legacy Animation component on the mannequin's bones cross-fading two
// states, each of a clip of 40 curves (a position and a rotation curve on
// each of 20 bones): one component update per iteration (the states' times
// and fades, then the blend and the writes), beside a plain loop that
// evaluates the same curves at the states' times with the curves' Evaluate,
// blends the two samples by the states' fade weights and writes the bones
// through the transform setters. The counters give both times per update and
// the ratio component / loop. Goal: a ratio of at most 1.5.

namespace legacy_animation_benchmarks
{
constexpr int kBones = 20;
constexpr float kLength = 2.0f;
// The cross-fade starts again before it ends, so both states always blend.
constexpr int kRestartEvery = 90;
constexpr float kFadeLength = 2.0f;

std::string BonePath(size_t bone)
{
    const BipedFigure::Bone& entry = BipedFigure::kBones[bone];
    if (entry.parent == BipedFigure::kNoParent)
        return entry.name;
    return BonePath(static_cast<size_t>(entry.parent)) + "/" + entry.name;
}

struct BoneCurves
{
    AnimationCurveVector3 position;
    AnimationCurveQuaternion rotation;
};

AnimationClip* MakeClip(const char* name, float phase, std::vector<BoneCurves>& curves)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(true);
    clip->SetWrapMode(kLegacyWrapLoop);
    curves.resize(kBones);
    for (int b = 0; b < kBones; ++b)
    {
        for (int k = 0; k <= 8; ++k)
        {
            const float t = kLength * float(k) / 8.0f;
            KeyframeVector3 p;
            p.time = t;
            p.value = Vector3f(0.01f * std::sin(t + phase + float(b)), 0.1f + 0.01f * std::cos(t + float(b)), 0.0f);
            curves[size_t(b)].position.AddKey(p);
            KeyframeQuaternion q;
            q.time = t;
            const float half = 0.2f * std::sin(t + phase + 0.3f * float(b));
            q.value = Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half));
            curves[size_t(b)].rotation.AddKey(q);
        }
        const core::string path(BonePath(size_t(b + 1)).c_str());
        clip->AddPositionCurve(curves[size_t(b)].position, path);
        clip->AddRotationCurve(curves[size_t(b)].rotation, path);
    }
    clip->ClipWasModified(false);
    return clip;
}

// The mannequin's bones below a root object, as the figure nests them.
void AddBones(Transform& parent, int parentIndex, std::vector<Transform*>& bones)
{
    for (size_t bone = 0; bone < BipedFigure::kBoneCount; ++bone)
    {
        if (BipedFigure::kBones[bone].parent != parentIndex)
            continue;
        GameObject* object = CreateGameObject(BipedFigure::kBones[bone].name, "Transform", nullptr);
        object->GetTransform().SetParent(&parent, kLocalPositionStays);
        bones[bone] = &object->GetTransform();
        AddBones(object->GetTransform(), int(bone), bones);
    }
}

void BM_LegacyCrossFadeBesideEvaluatedCurves(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    // The animation module's start-up makes it; the bindings need it.
    CreateAnimationBindingCache();
    TimeManager* time = CreateObjectFromCode<TimeManager>();
    time->Reset();
    time->ResetTime();
    time->SetCaptureFrameRate(60);

    GameObject* figure = CreateGameObject("Mannequin", "Transform", nullptr);
    std::vector<Transform*> bones(BipedFigure::kBoneCount, nullptr);
    for (size_t bone = 0; bone < BipedFigure::kBoneCount; ++bone)
        if (BipedFigure::kBones[bone].parent == BipedFigure::kNoParent)
        {
            GameObject* object = CreateGameObject(BipedFigure::kBones[bone].name, "Transform", nullptr);
            object->GetTransform().SetParent(&figure->GetTransform(), kLocalPositionStays);
            bones[bone] = &object->GetTransform();
            AddBones(object->GetTransform(), int(bone), bones);
        }
    std::vector<BoneCurves> walkCurves, runCurves;
    AnimationClip* walk = MakeClip("Walk", 0.0f, walkCurves);
    AnimationClip* run = MakeClip("Run", 1.0f, runCurves);
    Animation* animation = CreateObjectFromCode<Animation>();
    animation->AddClipToList(walk);
    animation->AddClipToList(run);
    figure->AddComponentInternal(animation);
    const core::string walkName("Walk"), runName("Run");
    AnimationState* walkState = animation->GetState(walkName);
    AnimationState* runState = animation->GetState(runName);

    double componentSeconds = 0.0, loopSeconds = 0.0;
    float checksum = 0.0f;
    int64_t frame = 0;
    for (auto _ : state)
    {
        if (frame++ % kRestartEvery == 0)
        {
            animation->Play(walkName, Animation::kStopSameLayer);
            animation->CrossFade(runName, kFadeLength, Animation::kStopSameLayer);
        }
        time->Update();
        const double now = time->GetCurTime();

        const auto start = std::chrono::steady_clock::now();
        animation->UpdateAnimation(now);
        const auto middle = std::chrono::steady_clock::now();

        // The loop: both samples of every curve at the states' times,
        // blended by their weights, written through the setters.
        const float walkTime = walkState->GetWrappedTime(), runTime = runState->GetWrappedTime();
        const float total = walkState->GetWeight() + runState->GetWeight();
        const float walkWeight = total > 0.0f ? walkState->GetWeight() / total : 0.0f;
        const float runWeight = 1.0f - walkWeight;
        for (int b = 0; b < kBones; ++b)
        {
            const BoneCurves& a = walkCurves[size_t(b)];
            const BoneCurves& c = runCurves[size_t(b)];
            const Vector3f position = a.position.Evaluate(walkTime) * walkWeight + c.position.Evaluate(runTime) * runWeight;
            const Quaternionf qa = a.rotation.Evaluate(walkTime);
            Quaternionf qb = c.rotation.Evaluate(runTime);
            if (qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w < 0.0f)
                qb = Quaternionf(-qb.x, -qb.y, -qb.z, -qb.w);
            Quaternionf blended(qa.x * walkWeight + qb.x * runWeight, qa.y * walkWeight + qb.y * runWeight,
                                qa.z * walkWeight + qb.z * runWeight, qa.w * walkWeight + qb.w * runWeight);
            const float length = std::sqrt(blended.x * blended.x + blended.y * blended.y + blended.z * blended.z + blended.w * blended.w);
            blended = Quaternionf(blended.x / length, blended.y / length, blended.z / length, blended.w / length);
            Transform& bone = *bones[size_t(b + 1)];
            bone.SetLocalPosition(position);
            bone.SetLocalRotation(blended);
        }
        const auto end = std::chrono::steady_clock::now();
        componentSeconds += std::chrono::duration<double>(middle - start).count();
        loopSeconds += std::chrono::duration<double>(end - middle).count();
        checksum += bones[kBones]->GetLocalPosition().y;
    }
    benchmark::DoNotOptimize(checksum);
    if (animation->GetBoundProperties().size() != size_t(2 * kBones))
        state.SkipWithError("the component bound fewer than its 40 curves");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["component_us"] = componentSeconds * 1e6 / iterations;
    state.counters["loop_us"] = loopSeconds * 1e6 / iterations;
    state.counters["ratio"] = loopSeconds > 0.0 ? componentSeconds / loopSeconds : 0.0;

    DestroyObjectImmediate(figure);
    DestroyObjectImmediate(walk);
    DestroyObjectImmediate(run);
    DestroyObjectImmediate(time);
}
} // namespace legacy_animation_benchmarks

BENCHMARK(legacy_animation_benchmarks::BM_LegacyCrossFadeBesideEvaluatedCurves)->Unit(benchmark::kMicrosecond);
