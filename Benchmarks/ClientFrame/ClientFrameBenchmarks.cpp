#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "ScriptingApi/EngineAssemblies/EngineAssemblies.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/BundleMakerStartup.h"
#include "Tools/BundleMaker/Tests/GLESPlayerFlowSupport.h"
#include "Tools/BundleMaker/Tests/MannequinFrameSupport.h"

// One frame of the posed mannequin scene through the player's entry
// functions on OpenGL ES 3 over Mesa's software driver, with
// the device client and its render thread in front of the OpenGL ES device
// (threading mode 2), against the same frame on the direct device, in the
// same run. Each run is a process of its own (the engine starts once per
// process): the folder is made in one, then the direct and the client runs
// alternate. The main thread's time is the engine's frame (RunPlayerFrame:
// the scripts, culling and the camera's render, recorded by the client or
// drawn by the direct device); the whole frame adds the shell's wait for the
// device (FinishCommands: the render thread's replay and Mesa's drawing).
// Each run reports the median of its measured frames after the warm-up
// frames; "main_ratio" is the client's main-thread time over the direct
// device's, "frame_ratio" the same for the whole frame (goals: at most 0.8
// and 1.3), each from the fastest of the runs. Two scenes: the figure alone,
// skinned on the CPU; and the frame tests' whole scene, skinned by transform
// feedback, with the sprite and the line (dynamic geometry) and the canvas of
// UI text over it.
namespace
{
namespace fs = std::filesystem;

constexpr int kWarmUpFrames = 5;
constexpr int kMeasuredFrames = 40;

struct Timings
{
    double engine = 0.0;
    double frame = 0.0;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the function in a child process; false when it did not end with 0.
template <class Function> bool InChild(Function function)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0)
    {
        // The engine's log goes nowhere: only the measurements are shown.
        if (std::freopen("/dev/null", "w", stdout) == nullptr)
            _exit(3);
        _exit(function() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MakeFolder(const std::string& folder, bool wholeScene)
{
    return InChild(
        [&]
        {
            // The toolkit's classes the canvas's script components name.
            const std::span<const managed::AssemblyRegistration> assemblies = VeltoEngine::GetEngineAssemblies();
            SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
            InitializeBundleMaker();
            DataFolderDescription description = mannequin_frame::Describe(true, wholeScene);
            std::string error;
            if (wholeScene)
            {
                if (!mannequin_frame::AddSpriteAndLine(description, error))
                    return false;
                mannequin_frame::AddCanvasText(description);
            }
            return MakeDataFolder(description, "test", folder, ArchiveMode::kNone, false, error) == MakeFolderResult::kMade;
        });
}

// The medians of one run's measured frames, through a pipe from its process.
bool RunFrames(const std::string& folder, bool threaded, Timings& timings)
{
    int pipeEnds[2] = {-1, -1};
    if (pipe(pipeEnds) != 0)
        return false;
    const bool ran = InChild(
        [&]
        {
            close(pipeEnds[0]);
            gles_player_flow::Run run;
            run.folder = folder;
            run.width = mannequin_frame::kFrameWidth;
            run.height = mannequin_frame::kFrameHeight;
            run.threaded = threaded;
            run.frames = kWarmUpFrames + kMeasuredFrames;
            std::string error;
            if (!gles_player_flow::RunFrames(run, error))
            {
                std::fprintf(stderr, "the %s run failed: %s\n", threaded ? "client" : "direct", error.c_str());
                return false;
            }
            const Timings measured{
                Median(std::vector<double>(run.engineFrameSeconds.begin() + kWarmUpFrames, run.engineFrameSeconds.end())),
                Median(std::vector<double>(run.frameSeconds.begin() + kWarmUpFrames, run.frameSeconds.end()))};
            return write(pipeEnds[1], &measured, sizeof measured) == static_cast<ssize_t>(sizeof measured);
        });
    close(pipeEnds[1]);
    const bool read = ran && ::read(pipeEnds[0], &timings, sizeof timings) == static_cast<ssize_t>(sizeof timings);
    close(pipeEnds[0]);
    return read;
}

void BM_MannequinFrameClientAgainstDirect(benchmark::State& state)
{
    char pattern[] = "/tmp/velto-client-frame-benchmark-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path root = pattern;
    const std::string folder = (root / "Data").string();
    if (!MakeFolder(folder, state.range(0) != 0))
    {
        fs::remove_all(root);
        state.SkipWithError("the mannequin folder was not made");
        return;
    }
    Timings bestDirect{1e9, 1e9}, bestClient{1e9, 1e9};
    for (auto _ : state)
    {
        Timings direct, client;
        if (!RunFrames(folder, false, direct) || !RunFrames(folder, true, client))
        {
            state.SkipWithError("a run failed (no EGL display?)");
            break;
        }
        bestDirect.engine = std::min(bestDirect.engine, direct.engine);
        bestDirect.frame = std::min(bestDirect.frame, direct.frame);
        bestClient.engine = std::min(bestClient.engine, client.engine);
        bestClient.frame = std::min(bestClient.frame, client.frame);
    }
    fs::remove_all(root);
    if (bestDirect.engine <= 0.0 || bestDirect.frame <= 0.0 || bestDirect.engine >= 1e9)
        return;
    state.counters["direct_main_ms"] = bestDirect.engine * 1e3;
    state.counters["client_main_ms"] = bestClient.engine * 1e3;
    state.counters["direct_frame_ms"] = bestDirect.frame * 1e3;
    state.counters["client_frame_ms"] = bestClient.frame * 1e3;
    state.counters["main_ratio"] = bestClient.engine / bestDirect.engine;
    state.counters["frame_ratio"] = bestClient.frame / bestDirect.frame;
}
// 0: the figure alone; 1: the whole scene.
BENCHMARK(BM_MannequinFrameClientAgainstDirect)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace
