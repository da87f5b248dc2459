/*
 * Times two ways of evaluating one curve, each run with 8, 64 and 512 keys. Both benchmarks build
 * their keys and sample times from the key count before the timed loop, so only evaluation is
 * measured. Each pass sums 100,000 results and reports them as items, which makes the two rates
 * directly comparable.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Math/AnimationCurve.h"

// Curve evaluation through the segment cache beside a straightforward
// evaluator that walks the keys for every time and builds the segment's cubic
// afresh, on the same curve and times in the same run. Times advance in small
// steps, as an animation samples a curve frame after frame.

static constexpr int kTimesPerPass = 100000;

static std::vector<Keyframe> Keys(int count)
{
    std::vector<Keyframe> keys;
    for (int i = 0; i < count; ++i)
    {
        const float t = static_cast<float>(i);
        Keyframe key(t, std::sin(t * 0.3f));
        // The slope is the derivative of sin(0.3t), and using it on both sides keeps the curve
        // smooth across keys.
        key.inSlope = std::cos(t * 0.3f) * 0.3f;
        key.outSlope = key.inSlope;
        keys.push_back(key);
    }
    return keys;
}

static std::vector<float> Times(int keyCount)
{
    std::vector<float> times(kTimesPerPass);
    const float span = static_cast<float>(keyCount - 1);
    // The last time stays just short of the last key: 8 keys give a span of 7 and a final time of
    // 6.99993.
    for (int i = 0; i < kTimesPerPass; ++i)
        times[i] = span * static_cast<float>(i) / kTimesPerPass;
    return times;
}

// Needs at least one key, sorted by time; times outside the keys take the end values.
static float EvaluateByLinearSearch(const std::vector<Keyframe>& keys, float time)
{
    if (time <= keys.front().time)
        return keys.front().value;
    if (time >= keys.back().time)
        return keys.back().value;
    size_t i = 0;
    // The early returns guarantee a later key, so the walk stops in range. Keys sharing a time are
    // stepped over, which keeps dt above zero.
    while (keys[i + 1].time <= time)
        ++i;
    const Keyframe& a = keys[i];
    const Keyframe& b = keys[i + 1];
    const float dt = b.time - a.time;
    const float u = time - a.time;
    const float d = b.value - a.value;
    // With dt 2, values 0 and 1 and flat slopes, c3 is -0.25 and c2 is 0.75, giving 0.5 at u = 1.
    const float c3 = (a.outSlope * dt + b.inSlope * dt - 2.0f * d) / (dt * dt * dt);
    const float c2 = (3.0f * d - 2.0f * a.outSlope * dt - b.inSlope * dt) / (dt * dt);
    return ((c3 * u + c2) * u + a.outSlope) * u + a.value;
}

static void BM_CurveEvaluate_LinearSearch(benchmark::State& state)
{
    const int keyCount = static_cast<int>(state.range(0));
    const std::vector<Keyframe> keys = Keys(keyCount);
    const std::vector<float> times = Times(keyCount);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float t : times)
            sum += EvaluateByLinearSearch(keys, t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTimesPerPass);
}
BENCHMARK(BM_CurveEvaluate_LinearSearch)->Arg(8)->Arg(64)->Arg(512);

static void BM_CurveEvaluate_Cached(benchmark::State& state)
{
    const int keyCount = static_cast<int>(state.range(0));
    const std::vector<Keyframe> keys = Keys(keyCount);
    AnimationCurve curve;
    curve.SetKeys(keys.data(), keys.size());
    const std::vector<float> times = Times(keyCount);
    // One cache serves all passes, so each new pass jumps from the curve's end back to time 0.
    AnimationCurve::Cache cache;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float t : times)
            sum += curve.Evaluate(t, &cache);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTimesPerPass);
}
BENCHMARK(BM_CurveEvaluate_Cached)->Arg(8)->Arg(64)->Arg(512);
