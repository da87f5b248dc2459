#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/PhysicsBenchmarkScene.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Misc/Startup/RegisterModules.h"
#include "Runtime/Misc/Startup/Tests/ModuleComponentRulesTestSupport.h"

// Adding a box collider under the component rules to a game object that holds
// ten components (its Transform and nine box colliders), against creating the
// same component unchecked, in the same run; each added collider is destroyed
// again in both.

namespace
{
struct ComponentRulesBenchmarkScene
{
    ComponentRulesBenchmarkScene() : gameObject(physics.AddGameObject(Vector3f(0.0f, 0.0f, 0.0f)))
    {
        BuildModuleComponentRuleTablesForTests();
        for (int i = 0; i < 9; ++i)
            AddComponentUnchecked(gameObject, TypeOf<BoxCollider>());
    }

    PhysicsBenchmarkScene physics;
    GameObject& gameObject;
};

void BM_AddComponentUnderTheRules(benchmark::State& state)
{
    ComponentRulesBenchmarkScene scene;
    for (auto _ : state)
    {
        Component* added = AddComponent(scene.gameObject, TypeOf<BoxCollider>(), nullptr, nullptr);
        benchmark::DoNotOptimize(added);
        DestroyObjectImmediate(added);
    }
}
BENCHMARK(BM_AddComponentUnderTheRules);

void BM_AddComponentUncheckedBaseline(benchmark::State& state)
{
    ComponentRulesBenchmarkScene scene;
    for (auto _ : state)
    {
        Component* added = AddComponentUnchecked(scene.gameObject, TypeOf<BoxCollider>());
        benchmark::DoNotOptimize(added);
        DestroyObjectImmediate(added);
    }
}
BENCHMARK(BM_AddComponentUncheckedBaseline);
} // namespace
