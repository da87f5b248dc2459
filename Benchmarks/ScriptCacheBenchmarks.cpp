#include <benchmark/benchmark.h>

#include <cstdarg>
#include <utility>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"

// Building a script class's method cache beside its baseline in the same
// run: the cache of a class with 40 methods over three ancestors, against
// 28 separate lookups by name of the built-in messages on the same class.

namespace
{
constexpr const char* kCacheBenchAssembly = "ScriptCacheBenchmarks.dll";

class CacheBenchBehaviour : public managed::Object
{
    MANAGED_CLASS(CacheBenchBehaviour, managed::Object)
};

// Ten methods per class; each class names some messages, some hidden by a
// derived class, and helpers of its own.
constexpr const char* kCacheBenchNames[4][10] = {
    {"Update", "Awake", "OnGUI", "OnDestroy", "Reset", "Helper0", "Helper1", "Helper2", "Helper3", "Helper4"},
    {"LateUpdate", "Update", "OnEnable", "OnDisable", "Move", "Turn", "Jump", "Land", "Helper5", "Helper6"},
    {"FixedUpdate", "Start", "OnValidate", "OnDrawGizmos", "Aim", "Fire", "Reload", "Helper7", "Helper8", "Helper9"},
    {"Update", "Start", "Awake", "OnRenderObject", "Think", "Plan", "Act", "Sense", "Remember", "Forget"},
};

template <class T, int... N>
void DescribeCacheBenchMethods(managed::ClassBuilder<T>& d, const char* const* names, std::integer_sequence<int, N...>)
{
    (d.template Method<&T::template Method<N>>(names[N]), ...);
}

#define VELTO_CACHE_BENCH_CLASS(ClassName, BaseName, level)                                                                               \
    class ClassName : public BaseName                                                                                                      \
    {                                                                                                                                      \
        MANAGED_CLASS(ClassName, BaseName)                                                                                                 \
    public:                                                                                                                                \
        template <int N> void Method() {}                                                                                                  \
    };                                                                                                                                     \
    void ClassName::Describe(managed::ClassBuilder<ClassName>& d)                                                                          \
    {                                                                                                                                      \
        d.Name("Benchmarks", #ClassName, kCacheBenchAssembly);                                                                             \
        DescribeCacheBenchMethods(d, kCacheBenchNames[level], std::make_integer_sequence<int, 10>());                                      \
    }                                                                                                                                      \
    MANAGED_CLASS_DEFINE(ClassName)

VELTO_CACHE_BENCH_CLASS(CacheBenchAncestor0, CacheBenchBehaviour, 0)
VELTO_CACHE_BENCH_CLASS(CacheBenchAncestor1, CacheBenchAncestor0, 1)
VELTO_CACHE_BENCH_CLASS(CacheBenchAncestor2, CacheBenchAncestor1, 2)
VELTO_CACHE_BENCH_CLASS(CacheBenchScript, CacheBenchAncestor2, 3)
#undef VELTO_CACHE_BENCH_CLASS

void CacheBenchBehaviour::Describe(managed::ClassBuilder<CacheBenchBehaviour>& d)
{
    d.Name("VeltoEngine", "MonoBehaviour", kCacheBenchAssembly);
}
MANAGED_CLASS_DEFINE(CacheBenchBehaviour)

bool DropConsoleLine(void*, const char*, va_list)
{
    return true;
}

// The runtime and the object model's messages, once for the program.
void EnsureScriptCacheBenchmark()
{
    static const bool ready = []
    {
        managed::InitializeRuntime();
        EnsureObjectModelForBenchmarks();
        return true;
    }();
    (void)ready;
}

// The core record's MonoBehaviour and Object are the benchmark's while it
// runs (the record's first fill logs the engine classes this program lacks,
// kept off the console); the record's own come back after it, for the
// benchmarks that run later against the engine's script classes.
class ScopedCacheBenchCore
{
public:
    ScopedCacheBenchCore()
    {
        EnsureScriptCacheBenchmark();
        SetConsoleHook(&DropConsoleLine, nullptr);
        CoreScriptingClasses& core = GetCoreScriptingClasses();
        SetConsoleHook(nullptr, nullptr);
        m_MonoBehaviour = core.monoBehaviour;
        m_Object = core.object;
        core.monoBehaviour = CacheBenchBehaviour::StaticClass();
        core.object = managed::Object::StaticClass();
    }
    ~ScopedCacheBenchCore()
    {
        CoreScriptingClasses& core = GetCoreScriptingClasses();
        core.monoBehaviour = m_MonoBehaviour;
        core.object = m_Object;
    }
    ScopedCacheBenchCore(const ScopedCacheBenchCore&) = delete;
    ScopedCacheBenchCore& operator=(const ScopedCacheBenchCore&) = delete;

private:
    ScriptingClass m_MonoBehaviour = nullptr;
    ScriptingClass m_Object = nullptr;
};
} // namespace

static void BM_ScriptCache_28Lookups(benchmark::State& state)
{
    ScopedCacheBenchCore core;
    ScriptingClass klass = CacheBenchScript::StaticClass();
    for (auto _ : state)
    {
        for (int index = 0; index < kBuiltinScriptMessageCount; ++index)
        {
            const char* name = GetScriptMessageName(index);
            benchmark::DoNotOptimize(name != nullptr ? FindScriptingMethodByArgCount(klass, name, -1) : nullptr);
        }
    }
}
BENCHMARK(BM_ScriptCache_28Lookups);

static void BM_ScriptCache_Build(benchmark::State& state)
{
    ScopedCacheBenchCore core;
    ScriptingClass klass = CacheBenchScript::StaticClass();
    for (auto _ : state)
    {
        MonoScriptCache* cache = BuildScriptCache(klass, nullptr, 0);
        benchmark::DoNotOptimize(cache->methods.data());
        ReleaseScriptCache(cache);
    }
}
BENCHMARK(BM_ScriptCache_Build);
