#include <benchmark/benchmark.h>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/BaseClasses/FixedUpdateCondition.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Misc/Startup/PlayerLoop.h"

// One frame of the default player loop with every slot empty beside its
// baseline in the same run: a bare loop calling 112 empty functions through
// pointers. The difference is what the tree walk itself costs a frame (the
// seven phases, the FixedUpdate condition and the slot reads).

namespace
{
__attribute__((noinline)) void EmptyPlayerLoopSystem()
{
    benchmark::ClobberMemory();
}

double FrozenPlayerLoopClock()
{
    return 0.0;
}

// A time manager in its slot whose clock stands still, so that no fixed step
// is ever due.
TimeManager* CreateFrozenTimeManager()
{
    EnsureObjectModelForBenchmarks();
    TimeManager* time = CreateObjectFromCode<TimeManager>();
    time->Reset();
    time->SetRealtimeClock(&FrozenPlayerLoopClock);
    time->ResetTime();
    while (FixedUpdateCondition() != 0)
    {
    }
    return time;
}
} // namespace

static void BM_PlayerLoop_EmptyFrame_BareFunctionPointers(benchmark::State& state)
{
    PlayerLoopUpdateFunction functions[kPlayerLoopSlotCount];
    for (PlayerLoopUpdateFunction& function : functions)
        function = &EmptyPlayerLoopSystem;
    benchmark::DoNotOptimize(functions);
    for (auto _ : state)
    {
        for (PlayerLoopUpdateFunction function : functions)
            function();
    }
}
BENCHMARK(BM_PlayerLoop_EmptyFrame_BareFunctionPointers);

static void BM_PlayerLoop_EmptyFrame_DefaultTree(benchmark::State& state)
{
    TimeManager* time = CreateFrozenTimeManager();
    PlayerLoop();
    for (auto _ : state)
        PlayerLoop();
    CleanupPlayerLoop();
    Object::DeleteInstance(time);
}
BENCHMARK(BM_PlayerLoop_EmptyFrame_DefaultTree);
