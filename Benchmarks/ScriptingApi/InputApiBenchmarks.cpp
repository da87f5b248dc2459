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

// An input manager in its slot for one benchmark, holding a frame of ten
// touches (finger i at x = 10 i); it goes with the benchmark.
class BenchTouches
{
public:
    BenchTouches()
    {
        apibench::EnsureApiBenchmarkEnvironment();
        InputManager::InitializeClass();
        m_Input = CreateObjectFromCode<InputManager>();
        ::Touch touches[kBenchTouchCount];
        for (uint32_t i = 0; i < kBenchTouchCount; ++i)
        {
            touches[i].fingerId = static_cast<int32_t>(i);
            touches[i].positionX = 10.0f * static_cast<float>(i);
        }
        m_Input->SetTouches(touches, kBenchTouchCount);
    }
    ~BenchTouches()
    {
        Object::DeleteInstance(m_Input);
        InputManager::CleanupClass();
    }
    BenchTouches(const BenchTouches&) = delete;
    BenchTouches& operator=(const BenchTouches&) = delete;

    const InputManager& Input() const { return *m_Input; }

private:
    InputManager* m_Input = nullptr;
};

// The last touch a run read, against the one it asked for: a read that
// answered nothing fails instead of timing nothing.
void CheckLastTouch(benchmark::State& state, int32_t fingerId, float positionX, int32_t index)
{
    if (fingerId != index || positionX != 10.0f * static_cast<float>(index))
        state.SkipWithError("the touch read is not the one published");
}

void BM_InputGetTouch(benchmark::State& state)
{
    BenchTouches touches;
    int32_t index = 0;
    VeltoEngine::Touch touch{};
    for (auto _ : state)
    {
        touch = VeltoEngine::Input::GetTouch(index);
        benchmark::DoNotOptimize(touch);
        index = index + 1 == static_cast<int32_t>(kBenchTouchCount) ? 0 : index + 1;
    }
    const int32_t last = (index + static_cast<int32_t>(kBenchTouchCount) - 1) % static_cast<int32_t>(kBenchTouchCount);
    CheckLastTouch(state, touch.m_FingerId, touch.m_Position.x, last);
}
BENCHMARK(BM_InputGetTouch);

void BM_CopyNativeTouchRecord(benchmark::State& state)
{
    BenchTouches touches;
    const InputManager& input = touches.Input();
    uint32_t index = 0;
    ::Touch touch;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(input.GetTouch(index, touch));
        benchmark::DoNotOptimize(touch);
        index = index + 1 == kBenchTouchCount ? 0 : index + 1;
    }
    const uint32_t last = (index + kBenchTouchCount - 1) % kBenchTouchCount;
    CheckLastTouch(state, touch.fingerId, touch.positionX, static_cast<int32_t>(last));
}
BENCHMARK(BM_CopyNativeTouchRecord);
} // namespace
