/*
 * Builds clips that share the same bone paths, evaluates them through playables and through direct
 * sampling, and checks that the two agree. The clips yield one set of bindings, whose value layout
 * shapes the default values, the mask and the evaluation state that the playables write into. Clip
 * playables feed a blend tree, which feeds a layer mixer, and evaluation memory is refreshed once
 * that graph is complete. Each benchmark iteration times all frames of one side, then all frames
 * of the other, and compares only the last frame. Teardown runs from the users of the shared data
 * back to the bindings and clips.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Data/ClipSampling.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"

// ProcessAnimation of a blend tree of five generic clips (20 position curves,
// 60 values each, with the weights a 2D tree gives its five leaves) under a
// one-layer layer mixer, beside a plain loop that samples the same five clips
// with SampleClip and sums their weighted values into float arrays. The
// counters give both times per frame and the ratio playables / loop, and the
// blended positions each run found equal to the loop's sums (all 20). Goal: a
// ratio of at most 2.

namespace playable_benchmarks
{
using namespace gestalo;

constexpr int kClips = 5;
constexpr int kBones = 20;
constexpr int kFrames = 600;
// The weights add up to 1, so a value equal in all clips, such as the y of a bone, comes through
// the blend unchanged.
constexpr float kWeights[kClips] = {0.3f, 0.25f, 0.2f, 0.15f, 0.1f};

AnimationClip* MakeClip(int index)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    for (int b = 0; b < kBones; ++b)
    {
        AnimationCurveVector3 curve;
        // Eleven keys from 0.0 to 1.0 make a clip of one second, the period by which the sampling
        // loop wraps its time.
        for (int k = 0; k <= 10; ++k)
        {
            KeyframeVector3 key;
            key.time = 0.1f * float(k);
            // Only x and z differ between clips. The z values 0, 0.1, 0.2, 0.3 and 0.4 blend to
            // 0.025 + 0.04 + 0.045 + 0.04 = 0.15.
            key.value = Vector3f(std::sin(key.time + float(b + index)), std::cos(key.time * 2.0f + float(b)), 0.1f * float(index));
            curve.AddKey(key);
        }
        core::string path = "Bone";
        path += std::to_string(b).c_str();
        clip->AddPositionCurve(curve, path);
    }
    AnimationClipSettings settings;
    // The leaves are given times up to 599/60, about 9.98 seconds, so the clips have to repeat to
    // match the loop's wrapped time.
    settings.m_LoopTime = true;
    clip->SetAnimationClipSettings(settings);
    clip->GenerateMuscleClip();
    return clip;
}

void BM_BlendTreeUnderLayerMixerBesideSampledSums(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    memory::HeapAllocator allocator(kMemAnimation);
    std::vector<AnimationClip*> clips;
    dynamic_array<Object*> list(kMemTempAlloc);
    for (int c = 0; c < kClips; ++c)
    {
        clips.push_back(MakeClip(c));
        list.push_back(clips.back());
    }
    ClipSetBindings* bindings = CreateClipSetBindingsForClips(list, allocator);
    // The layout belongs to the bindings' clip set, so the bindings must outlive everything
    // created from it here.
    const ValueArrayConstant* layout = bindings->clipSet->m_Values;
    ValueArray* defaults = CreateValueArray(layout, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(layout, allocator);
    ValueArrayMaskSetAll(*mask, true);
    AnimationEvalState* evalState = CreateAnimationEvalState(layout, false, false, allocator);
    AnimationEvalConstant constant;
    constant.valueLayout = layout;
    constant.defaultValues = defaults;
    constant.bindings = bindings;
    AnimationEvalInput input;
    input.valueMask = mask;
    AnimationEvalOutput output;
    output.state = evalState;

    auto layers = std::make_unique<AnimationLayerMixerPlayable>();
    auto tree = std::make_unique<AnimationBlendTreePlayable>();
    std::vector<std::unique_ptr<AnimationClipPlayable>> leaves;
    for (int c = 0; c < kClips; ++c)
    {
        leaves.push_back(std::make_unique<AnimationClipPlayable>());
        leaves.back()->SetClip(clips[c]);
        ConnectPlayables(leaves.back().get(), tree.get(), 0, -1);
        // The weight is set by input index, so the leaves have to be connected in clip order.
        tree->SetInputWeight(c, kWeights[c]);
    }
    ConnectPlayables(tree.get(), layers.get(), 0, -1);
    layers->SetInputWeight(0, 1.0f);
    RefreshEvaluationMemory(*layers, constant);

    // The loop: one memory and output per clip, a weighted sum per value.
    std::vector<ClipMemory*> memories;
    std::vector<ClipOutput*> outputs;
    for (AnimationClip* clip : clips)
    {
        const Clip& data = *clip->GetRuntimeMuscleClip()->m_Clip.Get();
        memories.push_back(CreateClipMemory(data, allocator));
        outputs.push_back(CreateClipOutput(data, allocator));
    }
    // One count serves all clips because each has the same 20 curves of three floats, 60 values.
    const uint32_t valueCount = outputs[0]->count;
    std::vector<float> sums(valueCount);

    double playableSeconds = 0.0, loopSeconds = 0.0;
    float checksum = 0.0f;
    double positionsCompared = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f)
        {
            for (auto& leaf : leaves)
                leaf->SetTime(double(f) / 60.0);
            layers->ProcessAnimation(constant, input, output);
        }
        const auto middle = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f)
        {
            // Frame 90 is at 1.5 seconds and samples at 0.5. The last frame, 599, samples at about
            // 0.983, clear of the jump where the clip wraps.
            const float time = std::fmod(float(f) / 60.0f, 1.0f);
            std::fill(sums.begin(), sums.end(), 0.0f);
            for (int c = 0; c < kClips; ++c)
            {
                SampleClip(*clips[c]->GetRuntimeMuscleClip()->m_Clip.Get(), *memories[c], time, outputs[c]->values);
                for (uint32_t v = 0; v < valueCount; ++v)
                    sums[v] += kWeights[c] * outputs[c]->values[v];
            }
        }
        const auto end = std::chrono::steady_clock::now();
        playableSeconds += std::chrono::duration<double>(middle - start).count();
        loopSeconds += std::chrono::duration<double>(end - middle).count();
        checksum += evalState->values->m_PositionValues[0].x + sums[0];
        benchmark::DoNotOptimize(checksum);
        // Both sides end on the same frame: every blended position must be
        // the loop's sum, so that neither side can do less.
        const int16_t* slots = bindings->clipSet->m_Entries[0].m_Bindings.positionIndex;
        for (uint32_t p = 0; p < evalState->values->m_PositionCount; ++p)
        {
            const float3& blended = evalState->values->m_PositionValues[p];
            // The slot is the index of the position's x, with y and z right after it. Entry 0 can
            // index sums of all five clips because their curves were added in the same order.
            const float* sum = sums.data() + slots[p];
            if (std::fabs(blended.x - sum[0]) > 1e-5f || std::fabs(blended.y - sum[1]) > 1e-5f || std::fabs(blended.z - sum[2]) > 1e-5f)
            {
                state.SkipWithError("the blend tree's positions differ from the loop's sums");
                break;
            }
            // Reached only by positions within the tolerance, so a mismatch pulls the average per
            // iteration below 20.
            ++positionsCompared;
        }
    }
    // Each side runs 600 frames per iteration, so three iterations divide each side's total time
    // by 1800.
    const double frames = double(state.iterations()) * kFrames;
    state.counters["playables_ns_per_frame"] = playableSeconds * 1e9 / frames;
    state.counters["loop_ns_per_frame"] = loopSeconds * 1e9 / frames;
    state.counters["ratio"] = loopSeconds > 0.0 ? playableSeconds / loopSeconds : 0.0;
    state.counters["positions_matched"] = positionsCompared / double(state.iterations());

    for (size_t c = 0; c < clips.size(); ++c)
    {
        DestroyClipMemory(memories[c], allocator);
        DestroyClipOutput(outputs[c], allocator);
    }
    // The playables go before the evaluation state, bindings and clips they were working with.
    leaves.clear();
    tree.reset();
    layers.reset();
    DestroyAnimationEvalState(evalState, allocator);
    DestroyValueArrayMask(mask, allocator);
    allocator.Deallocate(defaults);
    DestroyClipSetBindings(bindings, allocator);
    for (AnimationClip* clip : clips)
        Object::DeleteInstance(clip);
}
// The reported milliseconds cover both sides and the comparison together; only the counters
// separate the two.
BENCHMARK(BM_BlendTreeUnderLayerMixerBesideSampledSums)->Unit(benchmark::kMillisecond);
} // namespace playable_benchmarks
