#include <benchmark/benchmark.h>

#include <cstdint>

#include "Benchmarks/ScriptingApi/ApiBenchmarkEnvironment.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/Misc/PlayerServices.h"
#include "ScriptingApi/Core/Input.h"

// Reading a touch from managed code (Input.GetTouch: the internal call, its
// index check and the record copied into a zeroed local) beside copying the
// platform layer's record directly, in one run, over a frame of ten touches.

namespace
{
constexpr uint32_t kBenchTouchCount = 10;

::Touch* BenchTouches()
{
    static ::Touch s_Touches[kBenchTouchCount];
    return s_Touches;
}

uint32_t BenchTouchCount()
{
    return kBenchTouchCount;
}

bool CopyBenchTouch(uint32_t index, ::Touch& touch)
{
    if (index >= kBenchTouchCount)
        return false;
    touch = BenchTouches()[index];
    return true;
}

void InstallBenchTouches()
{
    apibench::EnsureApiBenchmarkEnvironment();
    for (uint32_t i = 0; i < kBenchTouchCount; ++i)
    {
        BenchTouches()[i].fingerId = static_cast<int32_t>(i);
        BenchTouches()[i].positionX = 10.0f * static_cast<float>(i);
    }
    GetPlayerServices().touchCount = &BenchTouchCount;
    GetPlayerServices().copyTouch = &CopyBenchTouch;
}

void BM_InputGetTouch(benchmark::State& state)
{
    InstallBenchTouches();
    int32_t index = 0;
    for (auto _ : state)
    {
        VeltoEngine::Touch touch = VeltoEngine::Input::GetTouch(index);
        benchmark::DoNotOptimize(touch);
        index = index + 1 == static_cast<int32_t>(kBenchTouchCount) ? 0 : index + 1;
    }
}
BENCHMARK(BM_InputGetTouch);

void BM_CopyNativeTouchRecord(benchmark::State& state)
{
    InstallBenchTouches();
    uint32_t index = 0;
    for (auto _ : state)
    {
        ::Touch touch;
        benchmark::DoNotOptimize(CopyBenchTouch(index, touch));
        benchmark::DoNotOptimize(touch);
        index = index + 1 == kBenchTouchCount ? 0 : index + 1;
    }
}
BENCHMARK(BM_CopyNativeTouchRecord);
} // namespace
