#include <benchmark/benchmark.h>

#include "Host/ManagedRuntime/InternalCall.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Scripting/Math.bindings.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

// The managed math beside the native math it mirrors, in one run: 1,000,000
// Vector3 operations (add, scale, dot, normalise, a quarter each) on the
// managed value type and on Vector3f; Quaternion.Slerp through its resolved
// internal-call slot (copies in, the call, the result out) beside the native
// Slerp called directly.

namespace
{
constexpr int kVectorRounds = 250000;

void BM_ManagedVector3Operations(benchmark::State& state)
{
    using VeltoEngine::Vector3;
    const Vector3 step(0.3f, -1.2f, 2.5f);
    for (auto _ : state)
    {
        Vector3 value(1.0f, 2.0f, 3.0f);
        float dot = 0.0f;
        for (int i = 0; i < kVectorRounds; ++i)
        {
            value = Vector3::op_Addition(value, step);
            value = Vector3::op_Multiply(value, 0.5f);
            dot += Vector3::Dot(value, step);
            value = Vector3::Normalize(value);
        }
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(dot);
    }
    state.SetItemsProcessed(state.iterations() * kVectorRounds * 4);
}
BENCHMARK(BM_ManagedVector3Operations);

void BM_NativeVector3Operations(benchmark::State& state)
{
    const Vector3f step(0.3f, -1.2f, 2.5f);
    for (auto _ : state)
    {
        Vector3f value(1.0f, 2.0f, 3.0f);
        float dot = 0.0f;
        for (int i = 0; i < kVectorRounds; ++i)
        {
            value = value + step;
            value = value * 0.5f;
            dot += Dot(value, step);
            const float length = Magnitude(value);
            value = length > 1e-5f ? value / length : Vector3f(0.0f, 0.0f, 0.0f);
        }
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(dot);
    }
    state.SetItemsProcessed(state.iterations() * kVectorRounds * 4);
}
BENCHMARK(BM_NativeVector3Operations);

void BM_ManagedQuaternionSlerpThroughSlot(benchmark::State& state)
{
    managed::AddInternalCall("VeltoEngine.Quaternion::Slerp_Injected", &Quaternion_Slerp_Injected);
    using VeltoEngine::Quaternion;
    const Quaternion a(0.0f, 0.0f, 0.0f, 1.0f);
    const Quaternion b(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    float t = 0.25f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(t);
        benchmark::DoNotOptimize(Quaternion::Slerp(a, b, t));
    }
}
BENCHMARK(BM_ManagedQuaternionSlerpThroughSlot);

void BM_NativeQuaternionSlerp(benchmark::State& state)
{
    const Quaternionf a(0.0f, 0.0f, 0.0f, 1.0f);
    const Quaternionf b(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    float t = 0.25f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(t);
        benchmark::DoNotOptimize(Slerp(a, b, t));
    }
}
BENCHMARK(BM_NativeQuaternionSlerp);
} // namespace
