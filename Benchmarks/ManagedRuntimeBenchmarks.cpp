#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/New.h"

// A described method called through its thunk (and through the invoke
// boundary) beside the same member function called directly; Ref copies
// beside raw pointer copies. Baselines run in the same program.

namespace
{
class Accumulator : public managed::Object
{
    MANAGED_CLASS(Accumulator, managed::Object)

public:
    __attribute__((noinline)) void Add(int32_t amount) { m_Total += amount; }

    int64_t m_Total = 0;
};

void Accumulator::Describe(managed::ClassBuilder<Accumulator>& d)
{
    d.Name("Benchmarks", "Accumulator", "Benchmarks.dll");
    d.Field("m_Total", &Accumulator::m_Total, managed::kFieldPublic);
    d.Method<&Accumulator::Add>("Add").Params({"amount"});
}
MANAGED_CLASS_DEFINE(Accumulator)
} // namespace

static void BM_Call_Direct(benchmark::State& state)
{
    managed::Ref<Accumulator> accumulator = managed::New<Accumulator>();
    int32_t amount = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(amount);
        accumulator->Add(amount);
    }
    benchmark::DoNotOptimize(accumulator->m_Total);
}
BENCHMARK(BM_Call_Direct);

static void BM_Call_Thunk(benchmark::State& state)
{
    managed::Ref<Accumulator> accumulator = managed::New<Accumulator>();
    managed::MethodThunk thunk = Accumulator::StaticClass()->FindMethod("Add")->GetThunk();
    int32_t amount = 1;
    void* args[] = {&amount};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(args);
        thunk(accumulator.Get(), args);
    }
    benchmark::DoNotOptimize(accumulator->m_Total);
}
BENCHMARK(BM_Call_Thunk);

static void BM_Call_Invoke(benchmark::State& state)
{
    managed::Ref<Accumulator> accumulator = managed::New<Accumulator>();
    const managed::Method* method = Accumulator::StaticClass()->FindMethod("Add");
    int32_t amount = 1;
    void* args[] = {&amount};
    managed::Ref<managed::Exception> exception;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(args);
        managed::Invoke(method, accumulator.Get(), args, &exception);
    }
    benchmark::DoNotOptimize(accumulator->m_Total);
}
BENCHMARK(BM_Call_Invoke);

static constexpr int kCopies = 1024;

static void BM_Copy_RawPointer(benchmark::State& state)
{
    managed::Ref<Accumulator> accumulator = managed::New<Accumulator>();
    std::vector<Accumulator*> slots(kCopies);
    for (auto _ : state)
    {
        for (Accumulator*& slot : slots)
            slot = accumulator.Get();
        benchmark::DoNotOptimize(slots.data());
        for (Accumulator*& slot : slots)
            slot = nullptr;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_Copy_RawPointer);

static void BM_Copy_Ref(benchmark::State& state)
{
    managed::Ref<Accumulator> accumulator = managed::New<Accumulator>();
    std::vector<managed::Ref<Accumulator>> slots(kCopies);
    for (auto _ : state)
    {
        for (managed::Ref<Accumulator>& slot : slots)
            slot = accumulator;
        benchmark::DoNotOptimize(slots.data());
        for (managed::Ref<Accumulator>& slot : slots)
            slot = nullptr;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_Copy_Ref);
