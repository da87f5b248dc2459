/*
 * Times script updates and coroutine steps, each through the engine's managers and by direct calls
 * on the same script class. A BenchBehaviours object builds the game object, components and script
 * instances before each timed loop and destroys the game object when the benchmark function ends.
 * The two update benchmarks read their result back from counters in the scripts, which are checked
 * against the iteration count. The two coroutine benchmarks use a single behaviour and an
 * enumerator that never finishes, so one start lasts for any number of iterations.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/Coroutine.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Managed/Tests/Support/ManagedSerializeTestClasses.h"

// The script component's per-frame costs beside their baselines in the same
// run: 1,000 behaviours' "Update" through the update manager and
// CallUpdateMessage against a loop of direct C++ virtual calls of the same
// scripts' Update; one coroutine step after "yield null" (a frame's dynamic
// delayed-call pass resuming it) against calling its enumerator's MoveNext
// and Current directly.

namespace
{
constexpr int kBehaviourCount = 1000;

// Gives the baseline loop a base class whose Update is reached by virtual dispatch, without naming
// the script class at the call.
class BenchUpdatable
{
public:
    virtual ~BenchUpdatable() = default;
    virtual void Update() = 0;
};

class BenchUpdateScript : public mstest::EngineMonoBehaviour, public BenchUpdatable
{
    MANAGED_CLASS(BenchUpdateScript, mstest::EngineMonoBehaviour)
public:
    void Update() override { ++m_Frames; }
    managed::Ref<managed::IEnumerator> Forever()
    {
        // The loop has no exit, so every resume stops at the next null yield and MoveNext never
        // runs out, however many iterations the benchmark library picks.
        for (;;)
            co_yield nullptr;
    }
    // Raised by one in each Update and by nothing else here; CountUpdates sums it to prove that
    // the calls arrived.
    int32_t m_Frames = 0;
};

void BenchUpdateScript::Describe(managed::ClassBuilder<BenchUpdateScript>& d)
{
    d.Name("Bench", "BenchUpdateScript", "ScriptComponentBenchmarks.dll");
    d.Field("m_Frames", &BenchUpdateScript::m_Frames, managed::kFieldPrivate);
    d.Method<&BenchUpdateScript::Update>("Update");
    d.Method<&BenchUpdateScript::Forever>("Forever");
}
MANAGED_CLASS_DEFINE(BenchUpdateScript)

void RegisterBenchScriptAssembly(managed::Image& image)
{
    image.Register<BenchUpdateScript>();
}

// One active game object holding the behaviours, each with its script
// instance, joined to the update manager.
struct BenchBehaviours
{
    GameObject* gameObject = nullptr;
    std::vector<MonoBehaviour*> behaviours;
    std::vector<managed::Ref<BenchUpdateScript>> scripts;

    explicit BenchBehaviours(int count)
    {
        mstest::EnsureManagedSerializeEnvironment(&EnsureObjectModelForBenchmarks);
        // A function-local static loads the assembly once per process, although a new
        // BenchBehaviours is built every time a benchmark function is entered.
        static const bool loaded = managed::LoadAssembly({"ScriptComponentBenchmarks.dll", &RegisterBenchScriptAssembly});
        (void)loaded;
        gameObject = CreateGameObject("Bench", "Transform", nullptr);
        // One cache serves all the behaviours, since they share one script class.
        MonoScriptCache* cache = GetOrCreateScriptCache(BenchUpdateScript::StaticClass(), nullptr, 0);
        for (int i = 0; i < count; ++i)
        {
            MonoBehaviour* behaviour = CreateObjectFromCode<MonoBehaviour>();
            behaviour->GetMonoBehaviourReference().SetScriptCache(cache);
            managed::Ref<BenchUpdateScript> script = managed::New<BenchUpdateScript>();
            // The script class and instance are put in place before the component is added to the
            // game object, so it never joins without its script.
            behaviour->GetMonoBehaviourReference().SetInstance(*behaviour, script.Get());
            gameObject->AddComponentInternal(behaviour);
            behaviours.push_back(behaviour);
            scripts.push_back(script);
        }
    }
    ~BenchBehaviours() { DestroyObjectImmediate(gameObject); }

    int64_t CountUpdates() const
    {
        int64_t updates = 0;
        for (const managed::Ref<BenchUpdateScript>& script : scripts)
            updates += script->m_Frames;
        return updates;
    }
};

// The Update calls a run made, against the calls it should have made: a path
// that skipped its scripts fails instead of timing nothing.
void ReportUpdates(benchmark::State& state, int64_t updates)
{
    state.counters["updates"] = static_cast<double>(updates);
    // Every iteration must add one Update per behaviour: 50 iterations need exactly 50,000. Both
    // lost and doubled calls mark the run as failed. This relies on the scripts being new for the
    // run, with their counters starting at 0.
    if (updates != state.iterations() * kBehaviourCount)
        state.SkipWithError("the behaviours' Update was not called once per behaviour and iteration");
    state.SetItemsProcessed(updates);
}
} // namespace

static void BM_ScriptComponent_Update1000_DirectVirtualCalls(benchmark::State& state)
{
    BenchBehaviours bench(kBehaviourCount);
    std::vector<BenchUpdatable*> targets;
    for (const managed::Ref<BenchUpdateScript>& script : bench.scripts)
        targets.push_back(script.Get());
    // Lets the array escape, so the compiler cannot assume which objects the pointers name and
    // turn the virtual calls into direct or inlined ones.
    benchmark::DoNotOptimize(targets.data());
    for (auto _ : state)
    {
        for (BenchUpdatable* target : targets)
            target->Update();
        benchmark::ClobberMemory();
    }
    ReportUpdates(state, bench.CountUpdates());
}
BENCHMARK(BM_ScriptComponent_Update1000_DirectVirtualCalls);

static void BM_ScriptComponent_Update1000_ThroughUpdateManager(benchmark::State& state)
{
    BenchBehaviours bench(kBehaviourCount);
    BaseBehaviourManager& manager = GetBehaviourManager();
    for (auto _ : state)
    {
        manager.Update();
        benchmark::ClobberMemory();
    }
    ReportUpdates(state, bench.CountUpdates());
}
BENCHMARK(BM_ScriptComponent_Update1000_ThroughUpdateManager);

static void BM_ScriptComponent_CoroutineStep_DirectMoveNext(benchmark::State& state)
{
    BenchBehaviours bench(1);
    managed::Ref<managed::IEnumerator> enumerator = bench.scripts[0]->Forever();
    for (auto _ : state)
    {
        // MoveNext comes first because GetCurrent reads the value of the yield that MoveNext has
        // just reached.
        benchmark::DoNotOptimize(enumerator->MoveNext());
        benchmark::DoNotOptimize(enumerator->GetCurrent());
    }
}
BENCHMARK(BM_ScriptComponent_CoroutineStep_DirectMoveNext);

static void BM_ScriptComponent_CoroutineStep_YieldNull(benchmark::State& state)
{
    BenchBehaviours bench(1);
    TimeManager* time = CreateObjectFromCode<TimeManager>();
    time->Reset();
    time->ResetTime();
    DelayedCallManager* calls = CreateObjectFromCode<DelayedCallManager>();
    managed::Ref<managed::IEnumerator> enumerator = bench.scripts[0]->Forever();
    Coroutine* record = nullptr;
    // Started once, outside the timed loop; the iterations below then measure resumes and not the
    // cost of starting.
    StartBehaviourCoroutine(*bench.behaviours[0], enumerator.GetObject(), nullptr, &record);
    for (auto _ : state)
    {
        // One iteration stands for one frame: time advances first, then the delayed calls run
        // against the new time.
        time->Update();
        calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    }
    // The coroutine never ends by itself, so it is stopped while both managers and the behaviour
    // still exist. The managers go next, and the game object last, when bench leaves scope.
    StopAllCoroutines(*bench.behaviours[0]);
    Object::DeleteInstance(calls);
    Object::DeleteInstance(time);
}
BENCHMARK(BM_ScriptComponent_CoroutineStep_YieldNull);
