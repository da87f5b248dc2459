/*
 * Builds one set of curves and times two ways of reading it. Curves fills three lists, the
 * benchmark adds them to a ClipBuilder, and ComputeClipLayout then runs before AssembleClip turns
 * the builder into the Clip to sample. Both halves run within each benchmark iteration, clip
 * first, and three steady_clock readings split them, so they share one iteration count. The row's
 * own time covers both halves together; the separate figures are in the counters.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <vector>

#include "Runtime/Animation/Clip/ClipBuilder.h"
#include "Runtime/Animation/Data/ClipSampling.h"

// A generic clip of 60 position and 60 rotation curves (streamed), 40 dense
// and 40 constant float curves, 10 s long, sampled forward at 600 frames
// through SampleClip, beside a plain loop that evaluates the same curves as
// AnimationCurves at the same times. The counters give each time and the
// ratio clip / curves. Goal: a ratio of at most 1.0.

namespace
{
using namespace gestalo;

constexpr int kTransformCurves = 60;
constexpr int kDenseCurves = 40;
constexpr int kConstantCurves = 40;
constexpr float kDuration = 10.0f;
constexpr int kFrames = 600;

struct Curves
{
    // Growing a deque at its end leaves the existing elements in place, so no curve is copied or
    // moved while the lists fill.
    std::deque<AnimationCurveVector3> positions;
    std::deque<AnimationCurveQuaternion> rotations;
    std::deque<AnimationCurve> floats;

    Curves()
    {
        for (int c = 0; c < kTransformCurves; ++c)
        {
            AnimationCurveVector3& position = positions.emplace_back();
            AnimationCurveQuaternion& rotation = rotations.emplace_back();
            // 21 keys from 0 to 10 s in steps of 0.5 s, so the last lands on kDuration; a change
            // of duration needs a new count or step here.
            for (int k = 0; k <= 20; ++k)
            {
                const float t = 0.5f * float(k);
                KeyframeVector3 p;
                p.time = t;
                p.value = Vector3f(std::sin(t + c), std::cos(t * 0.5f + c), 0.1f * c);
                p.inSlope = p.outSlope = Vector3f(0.3f, -0.2f, 0.0f);
                position.AddKey(p);
                KeyframeQuaternion q;
                q.time = t;
                // Half the turn about y. Its sine and cosine give a quaternion of unit length: c =
                // 10 at t = 2 gives 0.6 + 0.1 = 0.7, a turn of 1.4 radians.
                const float half = 0.3f * t + 0.01f * c;
                q.value = Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half));
                rotation.AddKey(q);
            }
        }
        for (int c = 0; c < kDenseCurves + kConstantCurves; ++c)
        {
            AnimationCurve& curve = floats.emplace_back();
            const bool dense = c < kDenseCurves;
            // A dense curve gets 601 keys, 1/60 s apart. A constant one gets two keys of equal
            // value, at 0 and 10 s; for c = 40 both hold 10.0.
            for (int k = 0; k <= (dense ? kFrames : 1); ++k)
            {
                Keyframe key;
                key.time = dense ? float(k) / 60.0f : kDuration * float(k);
                key.value = dense ? std::sin(0.05f * float(k) + float(c)) : 0.25f * float(c);
                curve.AddKey(key);
            }
        }
    }
};

void BM_SampleClipBesideCurveEvaluation(benchmark::State& state)
{
    Curves curves;
    ClipBuilder builder;
    builder.startTime = 0.0f;
    builder.stopTime = kDuration;
    builder.sampleRate = 60.0f;
    for (const AnimationCurveVector3& curve : curves.positions)
        AddPositionCurve(curve, "Body", builder, true);
    for (const AnimationCurveQuaternion& curve : curves.rotations)
        AddRotationCurve(curve, "Body", builder, true);
    GenericBinding binding;
    binding.typeID = 114;
    for (const AnimationCurve& curve : curves.floats)
        AddFloatCurve(curve, binding, builder, false);
    ComputeClipLayout(builder);
    memory::ChainedAllocator allocator(1 << 16, kMemAnimation);
    dynamic_array<GenericBinding> bindings(kMemTempAlloc);
    dynamic_array<PPtr<Object>> objects(kMemTempAlloc);
    ClipMuscleConstant* constant = AssembleClip(builder, bindings, objects, allocator);
    const Clip& clip = *constant->m_Clip;
    std::vector<float> output(clip.GetTotalValueCount());
    // The curve loop writes 60 * 3 + 60 * 4 + 80 = 500 floats through a bare pointer, so the
    // clip's value count, which sizes this buffer, must not be smaller.
    std::vector<float> plain(output.size());

    double clipSeconds = 0.0, plainSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // Made after the clock starts, so its cost counts once per 600 frames in the clip's time.
        ClipMemory* memory = CreateClipMemory(clip, allocator);
        for (int frame = 0; frame < kFrames; ++frame)
        {
            SampleClip(clip, *memory, float(frame) / 60.0f, output.data());
            benchmark::DoNotOptimize(output.data());
        }
        const auto middle = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            const float time = float(frame) / 60.0f;
            float* out = plain.data();
            for (const AnimationCurveVector3& curve : curves.positions)
            {
                const Vector3f v = curve.Evaluate(time);
                out[0] = v.x, out[1] = v.y, out[2] = v.z, out += 3;
            }
            for (const AnimationCurveQuaternion& curve : curves.rotations)
            {
                const Quaternionf q = curve.Evaluate(time);
                out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w, out += 4;
            }
            for (const AnimationCurve& curve : curves.floats)
                *out++ = curve.Evaluate(time);
            benchmark::DoNotOptimize(plain.data());
        }
        const auto end = std::chrono::steady_clock::now();
        clipSeconds += std::chrono::duration<double>(middle - start).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    // Averages for one pass of 600 frames, not for one frame.
    state.counters["clip_us"] = clipSeconds * 1e6 / iterations;
    state.counters["curves_us"] = plainSeconds * 1e6 / iterations;
    state.counters["ratio"] = plainSeconds > 0.0 ? clipSeconds / plainSeconds : 0.0;
}
} // namespace

BENCHMARK(BM_SampleClipBesideCurveEvaluation)->Unit(benchmark::kMicrosecond);
