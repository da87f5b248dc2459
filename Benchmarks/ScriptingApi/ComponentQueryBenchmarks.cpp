#include <benchmark/benchmark.h>

#include "Benchmarks/ScriptingApi/ApiBenchmarkEnvironment.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Type.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/EngineClasses.h"

// Component queries from managed code beside the engine's own, in one run:
// GetComponent through the fast path (the result written into the caller's
// slot) beside GameObject::QueryComponentByType called directly; the generic
// GetComponent<T> (the slot, no cast) beside the non-generic GetComponent
// that answers a managed object to be converted; and GetComponents into a
// list reused across calls (no allocation once it is long enough) beside a
// new array on every call.

namespace
{
constexpr int kScriptComponents = 9;

class BenchQueryScript final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(BenchQueryScript, VeltoEngine::MonoBehaviour)
};

void BenchQueryScript::Describe(managed::ClassBuilder<BenchQueryScript>& d)
{
    d.Name("Bench", "BenchQueryScript", apibench::kBenchmarkAssembly);
}
MANAGED_CLASS_DEFINE(BenchQueryScript)
} // namespace

void apibench::RegisterBenchmarkAssembly(managed::Image& image)
{
    image.Register<BenchQueryScript>();
}

namespace
{
// A game object with its Transform and nine script components of one script
// class; the type asked for is that class, found second.
struct QueryFixture
{
    GameObject* native = nullptr;
    managed::Ref<VeltoEngine::GameObject> shell;
    managed::Ref<managed::Type> scriptType;
    managed::Ref<VeltoEngine::Component::ComponentList> list;

    QueryFixture()
    {
        apibench::EnsureApiBenchmarkEnvironment();
        native = CreateObjectFromCode<GameObject>();
        native->AddComponentInternal(CreateObjectFromCode<Transform>());
        for (int i = 0; i < kScriptComponents; ++i)
            AddScriptComponentForTests(*native, BenchQueryScript::StaticClass());
        native->Activate();
        shell = managed::New<VeltoEngine::GameObject>();
        BindScriptingWrapper(shell.Get(), native);
        scriptType = managed::Type::Of(BenchQueryScript::StaticClass());
        list = managed::New<VeltoEngine::Component::ComponentList>();
    }
};

QueryFixture& QueryFixtureInstance()
{
    static QueryFixture fixture;
    return fixture;
}

void BM_GetComponentFastPath(benchmark::State& state)
{
    QueryFixture& fixture = QueryFixtureInstance();
    managed::Ref<managed::Object> slots[2];
    const intptr_t slotEnd = reinterpret_cast<intptr_t>(&slots[1]);
    for (auto _ : state)
    {
        fixture.shell->GetComponentFastPath(fixture.scriptType.Get(), slotEnd);
        benchmark::DoNotOptimize(slots[0].Get());
    }
}
BENCHMARK(BM_GetComponentFastPath);

void BM_NativeQueryComponentByType(benchmark::State& state)
{
    GameObject* native = QueryFixtureInstance().native;
    const Type* type = TypeOf<MonoBehaviour>();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(native);
        benchmark::DoNotOptimize(native->QueryComponentByType(type));
    }
}
BENCHMARK(BM_NativeQueryComponentByType);

void BM_GenericGetComponentThroughTheSlot(benchmark::State& state)
{
    QueryFixture& fixture = QueryFixtureInstance();
    for (auto _ : state)
    {
        managed::Ref<BenchQueryScript> found = fixture.shell->GetComponent<BenchQueryScript>();
        benchmark::DoNotOptimize(found.Get());
    }
}
BENCHMARK(BM_GenericGetComponentThroughTheSlot);

void BM_GetComponentByTypeAnsweringAnObject(benchmark::State& state)
{
    QueryFixture& fixture = QueryFixtureInstance();
    for (auto _ : state)
    {
        // typeof(T) on every call, as managed code writes GetComponent(typeof(T)).
        managed::Ref<managed::Type> type = managed::Type::Of(BenchQueryScript::StaticClass());
        managed::Ref<BenchQueryScript> found = managed::As<BenchQueryScript>(fixture.shell->GetComponent(type.Get()).Get());
        benchmark::DoNotOptimize(found.Get());
    }
}
BENCHMARK(BM_GetComponentByTypeAnsweringAnObject);

void BM_GetComponentsIntoReusedList(benchmark::State& state)
{
    QueryFixture& fixture = QueryFixtureInstance();
    for (auto _ : state)
    {
        fixture.shell->GetComponentsInternal(fixture.scriptType.Get(), false, false, true, false, fixture.list.Get());
        benchmark::DoNotOptimize(fixture.list->GetCount());
    }
}
BENCHMARK(BM_GetComponentsIntoReusedList);

void BM_GetComponentsNewArray(benchmark::State& state)
{
    QueryFixture& fixture = QueryFixtureInstance();
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.shell->GetComponentsInternal(fixture.scriptType.Get(), false, false, true, false, nullptr));
}
BENCHMARK(BM_GetComponentsNewArray);
} // namespace
