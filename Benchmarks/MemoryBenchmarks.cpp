#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Runtime/Allocator/Memory.h"

static void BM_Malloc_Baseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* p = malloc(64);
        benchmark::DoNotOptimize(p);
        free(p);
    }
}
BENCHMARK(BM_Malloc_Baseline);

static void BM_AllocateMemory_Default(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* p = AllocateMemory(64, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        benchmark::DoNotOptimize(p);
        FreeMemory(p, kMemDefault);
    }
}
BENCHMARK(BM_AllocateMemory_Default);
