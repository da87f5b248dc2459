#include <benchmark/benchmark.h>

#include <cstdarg>

#include "Benchmarks/ScriptingApi/ApiBenchmarkEnvironment.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Logging/Scripting/Debug.bindings.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"

// The frame clock and the managed log beside the engine calls they stand for,
// in one run: Time.deltaTime through its internal-call slot beside the time
// manager's read; Debug.Log of a short text (the logger's filter, the
// one-placeholder format, the internal call and the record) beside
// EmitLogRecord with the record the internal call builds. The console takes
// both logs' output and drops it.

namespace
{
bool DropConsoleOutput(void*, const char*, va_list)
{
    return true;
}

struct LoggingTimeFixture
{
    TimeManager* time = nullptr;
    managed::Ref<managed::String> text;

    LoggingTimeFixture()
    {
        apibench::EnsureApiBenchmarkEnvironment();
        time = GetTimeManager();
        if (time == nullptr)
        {
            time = CreateObjectFromCode<TimeManager>();
            time->Reset();
        }
        time->SetCaptureFrameRate(60);
        time->Update();
        text = managed::String::Create("frame done");
        SetConsoleHook(&DropConsoleOutput, nullptr);
    }
};

LoggingTimeFixture& LoggingTimeFixtureInstance()
{
    static LoggingTimeFixture fixture;
    return fixture;
}

void BM_TimeShellDeltaTime(benchmark::State& state)
{
    LoggingTimeFixtureInstance();
    for (auto _ : state)
        benchmark::DoNotOptimize(VeltoEngine::Time::get_deltaTime());
}
BENCHMARK(BM_TimeShellDeltaTime);

void BM_TimeNativeDeltaTime(benchmark::State& state)
{
    LoggingTimeFixtureInstance();
    for (auto _ : state)
    {
        const TimeManager* time = GetTimeManager();
        benchmark::DoNotOptimize(time);
        benchmark::DoNotOptimize(time->GetDeltaTime());
    }
}
BENCHMARK(BM_TimeNativeDeltaTime);

void BM_DebugLogShell(benchmark::State& state)
{
    managed::String* text = LoggingTimeFixtureInstance().text.Get();
    for (auto _ : state)
        VeltoEngine::Debug::Log(text);
}
BENCHMARK(BM_DebugLogShell);

void BM_EmitLogRecordNative(benchmark::State& state)
{
    LoggingTimeFixtureInstance();
    LogRecord record;
    record.message = "frame done";
    record.file = kManagedLogFile;
    record.line = kManagedLogLine;
    record.mode = ManagedLogTypeToMode(kLogTypeLog);
    for (auto _ : state)
        EmitLogRecord(record);
}
BENCHMARK(BM_EmitLogRecordNative);
} // namespace
