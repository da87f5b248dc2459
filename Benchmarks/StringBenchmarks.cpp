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

// Comparing two texts of the argument's length that differ only in their last
// byte (the whole length is read). Goal: core::string within 1.2x of std::string.
template <class String> static void Compare(benchmark::State& state)
{
    const size_t length = static_cast<size_t>(state.range(0));
    std::string text(length, 'x');
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('a' + (i * 7) % 26);
    const String a(text.data(), text.size());
    text.back() = '#';
    const String b(text.data(), text.size());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a.compare(b));
        benchmark::DoNotOptimize(b.compare(a));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

BENCHMARK_TEMPLATE(Compare, std::string)->Name("StringCompare/std::string")->Arg(8)->Arg(1024);
BENCHMARK_TEMPLATE(Compare, core::string)->Name("StringCompare/core::string")->Arg(8)->Arg(1024);
