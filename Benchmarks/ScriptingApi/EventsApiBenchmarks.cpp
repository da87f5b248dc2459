#include <benchmark/benchmark.h>

#include <functional>
#include <mutex>
#include <vector>

#include "Benchmarks/ScriptingApi/ApiBenchmarkEnvironment.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Environment.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Events.h"
#include "ScriptingApi/Core/VeltoSynchronizationContext.h"

// A float event with four runtime listeners beside an Action<float> that
// combines the same four member functions; and posting 1,000 items to the
// main-thread context plus the pass that runs them beside a mutex-guarded
// vector of std::function drained the same way. Each pair in one run.

namespace
{
class EventBenchTarget final : public managed::Object
{
    MANAGED_CLASS(EventBenchTarget, managed::Object)

public:
    void Take(float value) { m_Sum += value; }
    void Count(managed::Object*) { ++m_Count; }

    float m_Sum = 0.0f;
    int32_t m_Count = 0;
};

void EventBenchTarget::Describe(managed::ClassBuilder<EventBenchTarget>& d)
{
    d.Name("Bench", "EventBenchTarget", "EventBenchmarks.dll");
    d.Field("m_Sum", &EventBenchTarget::m_Sum, managed::kFieldPrivate);
    d.Field("m_Count", &EventBenchTarget::m_Count, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(EventBenchTarget)

using FloatCallback = VeltoEngine::Events::EventCallback<float>;

struct EventFixture
{
    managed::Ref<EventBenchTarget> targets[4];
    managed::Ref<VeltoEngine::Events::VeltoEvent<float>> event;
    managed::Ref<managed::Action<float>> combined;

    EventFixture()
    {
        apibench::EnsureApiBenchmarkEnvironment();
        event = managed::New<VeltoEngine::Events::VeltoEvent<float>>();
        for (managed::Ref<EventBenchTarget>& target : targets)
        {
            target = managed::New<EventBenchTarget>();
            event->AddListener(FloatCallback::Create(target.Get(), &EventBenchTarget::Take).Get());
            managed::Ref<managed::Action<float>> one = managed::Action<float>::Create(target.Get(), &EventBenchTarget::Take);
            combined = managed::Action<float>::Combine(combined.Get(), one.Get());
        }
    }
};

EventFixture& EventFixtureInstance()
{
    static EventFixture fixture;
    return fixture;
}

void BM_EventInvokeFourListeners(benchmark::State& state)
{
    VeltoEngine::Events::VeltoEvent<float>& event = *EventFixtureInstance().event;
    for (auto _ : state)
        event.Invoke(0.5f);
}
BENCHMARK(BM_EventInvokeFourListeners);

void BM_ActionInvokeFourCombined(benchmark::State& state)
{
    managed::Action<float>& action = *EventFixtureInstance().combined;
    for (auto _ : state)
        action.Invoke(0.5f);
}
BENCHMARK(BM_ActionInvokeFourCombined);

constexpr int kPostedItems = 1000;

void BM_ContextPostAndPass(benchmark::State& state)
{
    apibench::EnsureApiBenchmarkEnvironment();
    managed::Ref<VeltoEngine::VeltoSynchronizationContext> context =
        managed::New<VeltoEngine::VeltoSynchronizationContext>(managed::Environment::GetCurrentManagedThreadId());
    managed::Ref<EventBenchTarget> target = managed::New<EventBenchTarget>();
    managed::Ref<managed::SendOrPostCallback> callback = managed::SendOrPostCallback::Create(target.Get(), &EventBenchTarget::Count);
    for (auto _ : state)
    {
        for (int i = 0; i < kPostedItems; ++i)
            context->Post(callback.Get(), nullptr);
        context->Exec();
    }
    benchmark::DoNotOptimize(target->m_Count);
}
BENCHMARK(BM_ContextPostAndPass);

void BM_MutexVectorPostAndPass(benchmark::State& state)
{
    std::mutex lock;
    std::vector<std::function<void()>> pending;
    std::vector<std::function<void()>> running;
    pending.reserve(20);
    running.reserve(20);
    int32_t count = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kPostedItems; ++i)
        {
            std::lock_guard<std::mutex> guard(lock);
            pending.emplace_back([&count] { ++count; });
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            running.insert(running.end(), pending.begin(), pending.end());
            pending.clear();
        }
        for (const std::function<void()>& work : running)
            work();
        running.clear();
    }
    benchmark::DoNotOptimize(count);
}
BENCHMARK(BM_MutexVectorPostAndPass);
} // namespace
