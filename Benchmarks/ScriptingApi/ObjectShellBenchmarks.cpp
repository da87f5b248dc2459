#include <benchmark/benchmark.h>

#include "Benchmarks/ScriptingApi/ApiBenchmarkEnvironment.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Scripting/Object.bindings.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/EngineClasses.h"

// The managed object shell beside the native calls it stands for, in one
// run: GetInstanceID (read from native memory once the offset is known)
// beside Object::GetInstanceID; a resolved wrapper call (get_name) beside the
// binding function called directly; and the first call's resolution alone
// (a fresh slot resolving "VeltoEngine.Object::GetName" by its text).

namespace
{
struct ShellFixture
{
    GameObject* native = nullptr;
    managed::Ref<VeltoEngine::GameObject> shell;

    ShellFixture()
    {
        apibench::EnsureApiBenchmarkEnvironment();
        native = CreateObjectFromCode<GameObject>();
        native->SetName("Cube");
        shell = managed::New<VeltoEngine::GameObject>();
        BindScriptingWrapper(shell.Get(), native);
    }
};

ShellFixture& ShellFixtureInstance()
{
    static ShellFixture fixture;
    return fixture;
}

void BM_ShellGetInstanceID(benchmark::State& state)
{
    VeltoEngine::GameObject* shell = ShellFixtureInstance().shell.Get();
    for (auto _ : state)
        benchmark::DoNotOptimize(shell->GetInstanceID());
}
BENCHMARK(BM_ShellGetInstanceID);

void BM_NativeGetInstanceID(benchmark::State& state)
{
    GameObject* native = ShellFixtureInstance().native;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(native);
        benchmark::DoNotOptimize(native->GetInstanceID());
    }
}
BENCHMARK(BM_NativeGetInstanceID);

void BM_ShellGetName(benchmark::State& state)
{
    VeltoEngine::GameObject* shell = ShellFixtureInstance().shell.Get();
    for (auto _ : state)
        benchmark::DoNotOptimize(shell->get_name());
}
BENCHMARK(BM_ShellGetName);

void BM_BindingGetNameDirect(benchmark::State& state)
{
    ScriptingObjectPtr shell = ShellFixtureInstance().shell.Get();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(shell);
        benchmark::DoNotOptimize(Object_GetName(shell));
    }
}
BENCHMARK(BM_BindingGetNameDirect);

void BM_FirstCallResolution(benchmark::State& state)
{
    ShellFixtureInstance();
    for (auto _ : state)
    {
        managed::InternalCallSlot<managed::Ref<managed::String>(managed::Object*)> slot("VeltoEngine.Object::GetName(VeltoEngine.Object)");
        benchmark::DoNotOptimize(slot.TryResolve());
    }
}
BENCHMARK(BM_FirstCallResolution);
} // namespace
