#include <benchmark/benchmark.h>

#include "Benchmarks/ScriptingApi/ApiBenchmarkEnvironment.h"
#include "Runtime/Math/AnimationCurve.h"
#include "ScriptingApi/Core/Curves.h"

// AnimationCurve.Evaluate through its internal-call slot (the receiver's
// m_Ptr check and the call) beside AnimationCurve::Evaluate on the same
// native curve of eight keys, in one run; the times sweep the curve so that
// both cross segments as the app's easing does.

namespace
{
struct CurveFixture
{
    managed::Ref<VeltoEngine::AnimationCurve> curve;

    CurveFixture()
    {
        apibench::EnsureApiBenchmarkEnvironment();
        managed::Ref<VeltoEngine::AnimationCurve::KeyArray> keys = VeltoEngine::AnimationCurve::KeyArray::Create(8);
        for (int32_t i = 0; i < 8; ++i)
        {
            VeltoEngine::Keyframe key(static_cast<float>(i), static_cast<float>((i * 7) % 5));
            key.m_InTangent = key.m_OutTangent = 0.5f;
            (*keys)[i] = key;
        }
        curve = VeltoEngine::AnimationCurve::Create(keys.Get());
    }
    const AnimationCurve& Native() const { return *reinterpret_cast<const AnimationCurve*>(curve->m_Ptr); }
};

CurveFixture& CurveFixtureInstance()
{
    static CurveFixture fixture;
    return fixture;
}

constexpr float kTimeStep = 0.013f;

void BM_CurveShellEvaluate(benchmark::State& state)
{
    VeltoEngine::AnimationCurve& curve = *CurveFixtureInstance().curve;
    float time = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(time));
        time = time < 7.0f ? time + kTimeStep : 0.0f;
    }
}
BENCHMARK(BM_CurveShellEvaluate);

void BM_CurveNativeEvaluate(benchmark::State& state)
{
    const AnimationCurve& curve = CurveFixtureInstance().Native();
    float time = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(time));
        time = time < 7.0f ? time + kTimeStep : 0.0f;
    }
}
BENCHMARK(BM_CurveNativeEvaluate);
} // namespace
