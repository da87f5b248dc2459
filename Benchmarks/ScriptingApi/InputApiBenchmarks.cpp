#include <benchmark/benchmark.h>

#include <cstdint>

#include "Benchmarks/ScriptingApi/ApiBenchmarkEnvironment.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Input/InputManager.h"
#include "ScriptingApi/Core/Input.h"

// Reading a touch from managed code (Input.GetTouch: the internal call, its
// index check and the record copied into a zeroed local) beside copying the
// record out of the input manager's store directly, in one run, over a frame
// of ten touches.

namespace
{
constexpr uint32_t kBenchTouchCount = 10;

InputManager& InstallBenchTouches()
{
    apibench::EnsureApiBenchmarkEnvironment();
    static InputManager* s_Input = nullptr;
    if (s_Input == nullptr)
    {
        s_Input = GetInputManager();
        if (s_Input == nullptr)
        {
            InputManager::InitializeClass();
            s_Input = CreateObjectFromCode<InputManager>();
        }
    }
    ::Touch touches[kBenchTouchCount];
    for (uint32_t i = 0; i < kBenchTouchCount; ++i)
    {
        touches[i].fingerId = static_cast<int32_t>(i);
        touches[i].positionX = 10.0f * static_cast<float>(i);
    }
    s_Input->SetTouches(touches, kBenchTouchCount);
    return *s_Input;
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
    const InputManager& input = InstallBenchTouches();
    uint32_t index = 0;
    for (auto _ : state)
    {
        ::Touch touch;
        benchmark::DoNotOptimize(input.GetTouch(index, touch));
        benchmark::DoNotOptimize(touch);
        index = index + 1 == kBenchTouchCount ? 0 : index + 1;
    }
}
BENCHMARK(BM_CopyNativeTouchRecord);
} // namespace
