#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Runtime/Allocator/Memory.h"

// Temporary memory is used stack-wise: a few nested buffers, freed newest
// first. Each pair of benchmarks runs the same pattern against malloc/free,
// the baseline, in the same run.
static constexpr size_t kNestedSizes[] = {48, 256, 1024, 32, 4000, 128, 512, 64};
static constexpr int kNested = sizeof(kNestedSizes) / sizeof(kNestedSizes[0]);

static void BM_TempNested_MallocBaseline(benchmark::State& state)
{
    void* blocks[kNested];
    for (auto _ : state)
    {
        for (int i = 0; i < kNested; ++i)
            blocks[i] = malloc(kNestedSizes[i]);
        benchmark::DoNotOptimize(blocks);
        for (int i = kNested - 1; i >= 0; --i)
            free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kNested);
}
BENCHMARK(BM_TempNested_MallocBaseline)->ThreadRange(1, 4);

static void BM_TempNested_StackAllocator(benchmark::State& state)
{
    void* blocks[kNested];
    for (auto _ : state)
    {
        for (int i = 0; i < kNested; ++i)
            blocks[i] = AllocateMemory(kNestedSizes[i], 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        benchmark::DoNotOptimize(blocks);
        for (int i = kNested - 1; i >= 0; --i)
            FreeMemory(blocks[i], kMemTempAlloc);
    }
    state.SetItemsProcessed(state.iterations() * kNested);
}
BENCHMARK(BM_TempNested_StackAllocator)->ThreadRange(1, 4);

static void BM_TempNested_TempJobAlloc(benchmark::State& state)
{
    void* blocks[kNested];
    for (auto _ : state)
    {
        for (int i = 0; i < kNested; ++i)
            blocks[i] = AllocateMemory(kNestedSizes[i], 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        benchmark::DoNotOptimize(blocks);
        for (int i = kNested - 1; i >= 0; --i)
            FreeMemory(blocks[i], kMemTempJobAlloc);
    }
    state.SetItemsProcessed(state.iterations() * kNested);
}
BENCHMARK(BM_TempNested_TempJobAlloc)->ThreadRange(1, 4);

// 64-byte blocks, allocated and freed at once, from 1 and from 8 threads:
// glibc malloc, the baseline, beside AllocateMemory under a named label and
// under a label made at run time. Goal: each within 1.5x of malloc.
static void BM_Alloc64_Malloc(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* p = malloc(64);
        benchmark::DoNotOptimize(p);
        free(p);
    }
}
BENCHMARK(BM_Alloc64_Malloc)->Threads(1)->Threads(8);

static void Allocate64Under(benchmark::State& state, MemLabelId label)
{
    for (auto _ : state)
    {
        void* p = AllocateMemory(64, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
        benchmark::DoNotOptimize(p);
        FreeMemory(p, label);
    }
}

static void BM_Alloc64_NamedLabel(benchmark::State& state)
{
    Allocate64Under(state, kMemDefault);
}
BENCHMARK(BM_Alloc64_NamedLabel)->Threads(1)->Threads(8);

static void BM_Alloc64_RuntimeLabel(benchmark::State& state)
{
    static const MemLabelId label = CreateMemLabel("BenchmarkArea");
    Allocate64Under(state, label);
}
BENCHMARK(BM_Alloc64_RuntimeLabel)->Threads(1)->Threads(8);

// The same 64-byte requests with 256 blocks live at once, freed oldest first:
// more than either per-thread cache keeps (glibc's tcache 7 blocks a size, the
// engine's 16), so the heap behind each is measured as well as its cache.
static constexpr int kLiveBlocks = 256;

static void BM_Alloc64Batch_Malloc(benchmark::State& state)
{
    void* blocks[kLiveBlocks];
    for (auto _ : state)
    {
        for (void*& block : blocks)
            block = malloc(64);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            free(block);
    }
    state.SetItemsProcessed(state.iterations() * kLiveBlocks);
}
BENCHMARK(BM_Alloc64Batch_Malloc)->Threads(1)->Threads(8);

static void Allocate64BatchUnder(benchmark::State& state, MemLabelId label)
{
    void* blocks[kLiveBlocks];
    for (auto _ : state)
    {
        for (void*& block : blocks)
            block = AllocateMemory(64, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            FreeMemory(block, label);
    }
    state.SetItemsProcessed(state.iterations() * kLiveBlocks);
}

static void BM_Alloc64Batch_NamedLabel(benchmark::State& state)
{
    Allocate64BatchUnder(state, kMemDefault);
}
BENCHMARK(BM_Alloc64Batch_NamedLabel)->Threads(1)->Threads(8);

static void BM_Alloc64Batch_RuntimeLabel(benchmark::State& state)
{
    static const MemLabelId label = CreateMemLabel("BenchmarkBatchArea");
    Allocate64BatchUnder(state, label);
}
BENCHMARK(BM_Alloc64Batch_RuntimeLabel)->Threads(1)->Threads(8);

static void BM_DefaultMixed_MallocBaseline(benchmark::State& state)
{
    void* blocks[kNested];
    for (auto _ : state)
    {
        for (int i = 0; i < kNested; ++i)
            blocks[i] = malloc(kNestedSizes[i]);
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kNested; ++i)
            free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kNested);
}
BENCHMARK(BM_DefaultMixed_MallocBaseline);

static void BM_DefaultMixed_AllocateMemory(benchmark::State& state)
{
    void* blocks[kNested];
    for (auto _ : state)
    {
        for (int i = 0; i < kNested; ++i)
            blocks[i] = AllocateMemory(kNestedSizes[i], 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kNested; ++i)
            FreeMemory(blocks[i], kMemDefault);
    }
    state.SetItemsProcessed(state.iterations() * kNested);
}
BENCHMARK(BM_DefaultMixed_AllocateMemory);
