#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/BenchmarkForwardFrame.h"
#include "PlatformDependent/rUderaVazuda/GLContextServices.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/ShaderPassContext.h"

// The program's own main. Its benchmarks share one process, and each sets up
// the engine's state it needs: a device of its own as the engine's, the job
// queues, the global pass context. A benchmark that leaves that state other
// than it found it (a device of its own still installed, job queues it made
// still running, a pass context others use destroyed) makes the results of
// the benchmarks after it depend on the order they run in, or crashes them.
// So after each benchmark's report the shared state is compared with what it
// was before the benchmark: each change is named on standard error and the
// program ends with status 1. The display follows --benchmark_format as the
// library's own main does (its CSV form, which the library is retiring,
// aside); a --benchmark_out file is the library's.
namespace
{
struct SharedEngineState
{
    GfxDevice* device = nullptr;
    GLApi* glApi = nullptr;
    GLCapsSection* glCaps = nullptr;
    JobQueue* jobs = nullptr;
    ShaderPassContext* passContext = nullptr;
    uintptr_t glContext = kNoGLContext;
    RenderBufferManager* renderBuffers = nullptr;
    Object* managers[kManagerCount] = {};

    static constexpr uintptr_t kNoGLContext = 0xDEADDEADDEADDEADull;

    static SharedEngineState Now()
    {
        SharedEngineState state;
        state.glContext = GetCurrentNativeGLContext();
        state.renderBuffers = GetRenderBufferManager();
        for (int slot = 0; slot < kManagerCount; ++slot)
            state.managers[slot] = GetManagerFromSlot(slot);
        state.device = HasGfxDevice() ? &GetGfxDevice() : nullptr;
        state.glApi = gActiveGLApi;
        state.glCaps = gActiveGLCaps;
        state.jobs = GetJobQueue();
        state.passContext = GetGlobalShaderPassContext();
        return state;
    }
};

// What a benchmark may change: the engine's device, the job queues and the
// render buffer pool go back to what they were; the active GL layer, the pass
// context, the current GL context and the managers in their slots may be made
// where there were none (the program-long GL device's, the shadowed frame's
// settings, kept for the benchmarks after), never replaced or taken away.
std::vector<std::string> ChangesBetween(const SharedEngineState& before, const SharedEngineState& after)
{
    std::vector<std::string> changes;
    if (after.device != before.device)
        changes.push_back(before.device == nullptr ? "left a device installed as the engine's" : "did not put the engine's device back");
    if (after.jobs != before.jobs)
        changes.push_back(before.jobs == nullptr ? "left job queues running" : "replaced or removed the job queues");
    if (after.renderBuffers != before.renderBuffers)
        changes.push_back(before.renderBuffers == nullptr ? "left a render buffer pool" : "replaced or removed the render buffer pool");
    if (before.glApi != nullptr && after.glApi != before.glApi)
        changes.push_back("did not put the active GL layer back");
    if (before.glCaps != nullptr && after.glCaps != before.glCaps)
        changes.push_back("did not put the active GL capabilities back");
    if (before.passContext != nullptr && after.passContext != before.passContext)
        changes.push_back("destroyed or replaced the global pass context");
    if (before.glContext != SharedEngineState::kNoGLContext && after.glContext != before.glContext)
        changes.push_back("did not put the current GL context back");
    for (int slot = 0; slot < kManagerCount; ++slot)
        if (before.managers[slot] != nullptr && after.managers[slot] != before.managers[slot])
            changes.push_back("replaced or removed the manager in slot " + std::to_string(slot));
    return changes;
}

class StateCheckingReporter final : public benchmark::BenchmarkReporter
{
public:
    explicit StateCheckingReporter(std::unique_ptr<benchmark::BenchmarkReporter> display)
        : m_Display(std::move(display)), m_Before(SharedEngineState::Now())
    {
    }

    bool ReportContext(const Context& context) override
    {
        m_Display->SetOutputStream(&GetOutputStream());
        m_Display->SetErrorStream(&GetErrorStream());
        return m_Display->ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        m_Display->ReportRuns(runs);
        const SharedEngineState after = SharedEngineState::Now();
        const std::string name = runs.empty() ? std::string("a benchmark") : runs.front().benchmark_name();
        for (const std::string& change : ChangesBetween(m_Before, after))
        {
            std::fprintf(stderr, "velto-benchmarks: %s %s\n", name.c_str(), change.c_str());
            m_Failed = true;
        }
        // The next benchmark is held to what this one left, so that one
        // fault is named once.
        m_Before = after;
    }

    void Finalize() override { m_Display->Finalize(); }

    bool Failed() const { return m_Failed; }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> m_Display;
    SharedEngineState m_Before;
    bool m_Failed = false;
};

std::unique_ptr<benchmark::BenchmarkReporter> DisplayReporterFor(int argc, char** argv)
{
    std::string format = "console";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0)
            format = argv[i] + 19;
    if (format == "json")
        return std::make_unique<benchmark::JSONReporter>();
    return std::make_unique<benchmark::ConsoleReporter>(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                                              : benchmark::ConsoleReporter::OO_None);
}
} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<benchmark::BenchmarkReporter> display = DisplayReporterFor(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    StateCheckingReporter reporter(std::move(display));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    RunBenchmarkProgramEnd();
    benchmark::Shutdown();
    return reporter.Failed() ? 1 : 0;
}
