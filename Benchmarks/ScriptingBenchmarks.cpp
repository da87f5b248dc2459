#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/UTF16String.h"

// The scripting bridge's calls and conversions beside their baselines in the
// same run: ScriptingMethodCall::Invoke with no and with three arguments
// beside the C++ function called directly (and, with no arguments, called
// through a pointer with its result boxed, as the bridge returns it);
// managed-string conversion of 100 and 1,000 units beside the core UTF-16
// conversion.

namespace
{
const bool s_ScriptingRuntimeStarted = (managed::InitializeRuntime(), true);

class BridgeCalls : public managed::Object
{
    MANAGED_CLASS(BridgeCalls, managed::Object)

public:
    __attribute__((noinline)) static int32_t Nothing() { return 1; }
    __attribute__((noinline)) static int32_t Sum(int32_t a, int32_t b, int32_t c) { return a + b + c; }
};

void BridgeCalls::Describe(managed::ClassBuilder<BridgeCalls>& d)
{
    d.Name("Benchmarks", "BridgeCalls", "Benchmarks.dll");
    d.Method<&BridgeCalls::Nothing>("Nothing");
    d.Method<&BridgeCalls::Sum>("Sum").Params({"a", "b", "c"});
}
MANAGED_CLASS_DEFINE(BridgeCalls)

ScriptingMethod BridgeMethod(const char* name)
{
    return FindScriptingMethodByArgCount(BridgeCalls::StaticClass(), name, -1);
}
} // namespace

static void BM_ScriptingCall_NoArguments_Direct(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BridgeCalls::Nothing());
}
BENCHMARK(BM_ScriptingCall_NoArguments_Direct);

static void BM_ScriptingCall_NoArguments_Invoke(benchmark::State& state)
{
    (void)s_ScriptingRuntimeStarted;
    ScriptingMethod method = BridgeMethod("Nothing");
    for (auto _ : state)
    {
        ScriptingMethodCall call(method);
        benchmark::DoNotOptimize(call.Invoke());
    }
}
BENCHMARK(BM_ScriptingCall_NoArguments_Invoke);

// Baseline doing the no-argument call's own work: the direct call above is
// seen through and hoisted out of its loop (about a cycle an iteration),
// while the bridge calls the method through its entry and hands its int
// result back boxed as a managed object. Here: the C++ function called
// through a pointer the compiler cannot see through, its result boxed.
static void BM_ScriptingCall_NoArguments_DirectBoxedThroughPointer(benchmark::State& state)
{
    int32_t (*volatile entry)() = &BridgeCalls::Nothing;
    for (auto _ : state)
    {
        managed::Ref<managed::Object> result = managed::Box(entry());
        benchmark::DoNotOptimize(result.Get());
    }
}
BENCHMARK(BM_ScriptingCall_NoArguments_DirectBoxedThroughPointer);

static void BM_ScriptingCall_ThreeArguments_Direct(benchmark::State& state)
{
    int32_t a = 1, b = 2, c = 3;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(BridgeCalls::Sum(a, b, c));
    }
}
BENCHMARK(BM_ScriptingCall_ThreeArguments_Direct);

static void BM_ScriptingCall_ThreeArguments_Invoke(benchmark::State& state)
{
    ScriptingMethod method = BridgeMethod("Sum");
    for (auto _ : state)
    {
        ScriptingMethodCall call(method);
        call.AddInt(1);
        call.AddInt(2);
        call.AddInt(3);
        benchmark::DoNotOptimize(call.Invoke());
    }
}
BENCHMARK(BM_ScriptingCall_ThreeArguments_Invoke);

namespace
{
std::u16string BenchmarkUnits(int64_t count)
{
    std::u16string units;
    for (int64_t i = 0; i < count; ++i)
        units += static_cast<char16_t>(i % 7 == 0 ? u'\u00e9' : u'a' + i % 26);
    return units;
}
} // namespace

static void BM_StringConversion_CoreUTF16(benchmark::State& state)
{
    const std::u16string units = BenchmarkUnits(state.range(0));
    for (auto _ : state)
    {
        core::string out;
        ConvertUTF16toUTF8(reinterpret_cast<const uint16_t*>(units.data()), units.size(), out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_StringConversion_CoreUTF16)->Arg(100)->Arg(1000);

static void BM_StringConversion_ScriptingString(benchmark::State& state)
{
    const std::u16string units = BenchmarkUnits(state.range(0));
    managed::Ref<managed::String> string = managed::String::CreateFromUTF16(units.data(), static_cast<int32_t>(units.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(ScriptingStringToString(string.Get()));
}
BENCHMARK(BM_StringConversion_ScriptingString)->Arg(100)->Arg(1000);
