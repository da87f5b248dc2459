#include <benchmark/benchmark.h>

#include <string>

#include "Runtime/Utilities/CoreString.h"

// Short: three pieces that stay within the inline storage of both strings.
// Long: 100 pieces of 10 bytes, growing through the heap.

template <class String> static void AppendShort(benchmark::State& state)
{
    for (auto _ : state)
    {
        String s;
        s.append("abcd", 4);
        s.append("efgh", 4);
        s.append("ijkl", 4);
        benchmark::DoNotOptimize(s.data());
    }
}

template <class String> static void AppendLong(benchmark::State& state)
{
    for (auto _ : state)
    {
        String s;
        for (int i = 0; i < 100; ++i)
            s.append("0123456789", 10);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * 1000);
}

BENCHMARK_TEMPLATE(AppendShort, std::string)->Name("StringAppendShort/std::string");
BENCHMARK_TEMPLATE(AppendShort, core::string)->Name("StringAppendShort/core::string");
BENCHMARK_TEMPLATE(AppendLong, std::string)->Name("StringAppendLong/std::string");
BENCHMARK_TEMPLATE(AppendLong, core::string)->Name("StringAppendLong/core::string");
