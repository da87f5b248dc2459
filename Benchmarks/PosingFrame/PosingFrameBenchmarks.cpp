#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "App/Assemblies/AppAssemblies.h"
#include "App/Shared/ContentNames.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/BundleMakerStartup.h"

// The frame editor's frame as the posing screens draw it (the key light's
// shadow on the ground, the fill, the ambient and the level's samples a
// pixel) against the same editor without them (one unshadowed light, no
// ground, the default quality level: the frame before the posing screens'
// look), through the
// built player on Mesa's software driver (velto-player --headless --api gles3
// at 900 x 600, the editor's scene as the first scene of a Data folder made
// here with the data maker's library), in the same run. The time per frame
// is that of the frames between two run lengths, so that start-up and the
// scene load fall out; each iteration runs both folders one after the other,
// and the posing frame reports its fastest iteration's share of the plain
// frame's fastest as "ratio" (the machine's other load only ever slows a run
// down).
//
// When the environment names the player and Data folder of an earlier build
// (VELTO_FILING_TIME_PLAYER, VELTO_FILING_TIME_DATA and the feed that takes
// its menu to the frame editor, VELTO_FILING_TIME_EVENTS, without which that
// side starts at 900 x 600 as this build's do: what scripts/frame-budget.sh
// sets up), a second benchmark runs that build's
// frame editor beside this build's posing and plain frames, in alternating
// rounds (VELTO_FILING_TIME_ROUNDS, 5 by default), and reports each side's
// processor time a frame (every thread of the player, from the waited
// child's resource use) and wall time a frame, the medians over the rounds.
namespace
{
namespace fs = std::filesystem;
namespace Names = ContentNames;

constexpr int kShortRun = 30;
constexpr int kLongRun = 150;
constexpr const char* kScreenOption = "900x600@1";

fs::path g_Root;

struct RootRemoval
{
    ~RootRemoval()
    {
        if (!g_Root.empty())
            fs::remove_all(g_Root);
    }
} s_RootRemoval;

template <class Function> bool InChild(Function function)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0)
    {
        if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(3);
        _exit(function() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The editor before its look: the key light without shadows, no fill, no
// ground, the default render and quality settings.
void TakeTheLookAway(DataFolderDescription& description)
{
    SceneDescription& scene = description.scenes[0];
    std::erase_if(scene.roots, [](const GameObjectDescription& root)
                  { return root.name == kPosingFillLightName || root.name == kPosingGroundName; });
    for (GameObjectDescription& root : scene.roots)
        if (root.name == Names::kDirectionalLightObjectName)
            root.components[0].fields = R"({"m_Type": 1, "m_Shadows": {"m_Type": 0}})";
    std::erase_if(scene.managers, [](const ManagerOverride& manager) { return manager.className == "RenderSettings"; });
    std::erase_if(description.managers, [](const ManagerOverride& manager) { return manager.className == "QualitySettings"; });
}

bool MakeFolder(const fs::path& folder, bool look)
{
    return InChild(
        [&]
        {
            // The assemblies the player starts with, which the made script
            // manager names.
            const std::span<const managed::AssemblyRegistration> assemblies = VeltoApp::GetPlayerAssemblies();
            SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
            InitializeBundleMaker();
            DataFolderDescription description = MakeFrameEditorDataFolderDescription();
            if (!look)
                TakeTheLookAway(description);
            std::string error;
            return MakeDataFolder(description, "test", folder.string(), ArchiveMode::kNone, false, error) == MakeFolderResult::kMade;
        });
}

fs::path Folder(bool look)
{
    return g_Root / (look ? "Posing" : "Plain");
}

// Both folders, made once for the program.
bool MadeData()
{
    static int made = -1;
    if (made >= 0)
        return made == 1;
    g_Root = fs::temp_directory_path() / ("velto-posing-frame-benchmarks-" + std::to_string(::getpid()));
    fs::remove_all(g_Root);
    fs::create_directories(g_Root);
    made = MakeFolder(Folder(false), false) && MakeFolder(Folder(true), true) ? 1 : 0;
    return made == 1;
}

// What a run of the player cost: wall and processor seconds (user and
// system, every thread), or -1 for both when it failed.
struct RunCost
{
    double wall = -1.0;
    double processor = -1.0;
};

RunCost RunProgramCost(const std::string& command)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
    {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child <= 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6; };
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

double RunProgram(const std::string& command)
{
    return RunProgramCost(command).wall;
}

std::string PlayerCommand(const std::string& player, const fs::path& data, const std::string& arguments, int frames,
                          const fs::path& home)
{
    return "LIBGL_ALWAYS_SOFTWARE=1 MESA_SHADER_CACHE_DISABLE=true '" + player + "' --data '" + data.string() +
           "' --headless --api gles3 " + arguments + " --frames " + std::to_string(frames) + " --home '" + home.string() +
           "' >/dev/null 2>&1";
}

double RunFrames(bool look, int frames)
{
    const fs::path home = g_Root / (look ? "home-posing" : "home-plain");
    fs::remove_all(home);
    return RunProgram(PlayerCommand(VELTO_PLAYER_PROGRAM, Folder(look), std::string("--screen ") + kScreenOption, frames, home));
}

// Seconds per frame of a folder, or -1.
double FrameSeconds(bool look)
{
    const double shortRun = RunFrames(look, kShortRun);
    const double longRun = RunFrames(look, kLongRun);
    if (shortRun < 0.0 || longRun < 0.0)
        return -1.0;
    return std::max(longRun - shortRun, 0.0) / (kLongRun - kShortRun);
}

void BM_FrameEditorPosingLookAgainstPlain(benchmark::State& state)
{
    if (!MadeData())
    {
        state.SkipWithError("the Data folders were not made");
        return;
    }
    double plain = 1e9;
    double posing = 1e9;
    for (auto _ : state)
    {
        const double plainSeconds = FrameSeconds(false);
        const double posingSeconds = FrameSeconds(true);
        if (plainSeconds < 0.0 || posingSeconds < 0.0)
        {
            state.SkipWithError("velto-player failed");
            return;
        }
        plain = std::min(plain, plainSeconds);
        posing = std::min(posing, posingSeconds);
        state.SetIterationTime(posingSeconds);
    }
    state.counters["plain_ms"] = plain * 1e3;
    state.counters["posing_ms"] = posing * 1e3;
    if (plain > 0.0)
        state.counters["ratio"] = posing / plain;
}
BENCHMARK(BM_FrameEditorPosingLookAgainstPlain)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// One side of the comparison with the earlier build: a player, its Data
// folder and how it is started.
struct FrameSide
{
    const char* name;
    std::string player;
    fs::path data;
    std::string arguments;
};

// A frame's cost on a side: the frames between the two run lengths.
RunCost FrameCost(const FrameSide& side)
{
    const fs::path home = g_Root / (std::string("home-") + side.name);
    RunCost runs[2];
    const int lengths[2] = {kShortRun, kLongRun};
    for (int i = 0; i < 2; ++i)
    {
        fs::remove_all(home);
        runs[i] = RunProgramCost(PlayerCommand(side.player, side.data, side.arguments, lengths[i], home));
        if (runs[i].wall < 0.0)
            return {};
    }
    const double frames = kLongRun - kShortRun;
    return {std::max(runs[1].wall - runs[0].wall, 0.0) / frames, std::max(runs[1].processor - runs[0].processor, 0.0) / frames};
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

void BM_FrameEditorAgainstTheFilingTimeFrame(benchmark::State& state)
{
    if (!MadeData())
    {
        state.SkipWithError("the Data folders were not made");
        return;
    }
    const std::string events = Environment("VELTO_FILING_TIME_EVENTS");
    const FrameSide sides[] = {
        {"filing", Environment("VELTO_FILING_TIME_PLAYER"), Environment("VELTO_FILING_TIME_DATA"),
         events.empty() ? std::string("--screen ") + kScreenOption : "--events '" + events + "'"},
        {"posing", VELTO_PLAYER_PROGRAM, Folder(true), std::string("--screen ") + kScreenOption},
        {"plain", VELTO_PLAYER_PROGRAM, Folder(false), std::string("--screen ") + kScreenOption},
    };
    constexpr size_t kSides = std::size(sides);
    std::vector<double> wall[kSides];
    std::vector<double> processor[kSides];
    double load[3] = {};
    if (getloadavg(load, 3) >= 1)
        state.counters["load_before"] = load[0];
    int round = 0;
    for (auto _ : state)
    {
        // Each round starts with the next side, so that no side always runs
        // right after the same other one.
        for (size_t k = 0; k < kSides; ++k)
        {
            const size_t i = (k + static_cast<size_t>(round)) % kSides;
            const RunCost cost = FrameCost(sides[i]);
            if (cost.wall < 0.0)
            {
                state.SkipWithError((std::string("the ") + sides[i].name + " player failed").c_str());
                return;
            }
            wall[i].push_back(cost.wall);
            processor[i].push_back(cost.processor);
        }
        double now[3] = {};
        getloadavg(now, 3);
        std::fprintf(stderr, "round %d (load %.1f): processor %.1f / %.1f / %.1f ms, wall %.1f / %.1f / %.1f ms (filing / posing / plain)\n",
                     round + 1, now[0], processor[0].back() * 1e3, processor[1].back() * 1e3, processor[2].back() * 1e3,
                     wall[0].back() * 1e3, wall[1].back() * 1e3, wall[2].back() * 1e3);
        state.SetIterationTime(processor[1].back());
        ++round;
    }
    for (size_t i = 0; i < kSides; ++i)
    {
        state.counters[std::string(sides[i].name) + "_cpu_ms"] = Median(processor[i]) * 1e3;
        state.counters[std::string(sides[i].name) + "_wall_ms"] = Median(wall[i]) * 1e3;
    }
    for (size_t i : {size_t(0), size_t(2)})
    {
        const double cpu = Median(processor[i]);
        const double time = Median(wall[i]);
        if (cpu > 0.0)
            state.counters[std::string("cpu_vs_") + sides[i].name] = Median(processor[1]) / cpu;
        if (time > 0.0)
            state.counters[std::string("wall_vs_") + sides[i].name] = Median(wall[1]) / time;
    }
    if (getloadavg(load, 3) >= 1)
        state.counters["load_after"] = load[0];
}

// Only when the earlier build is named: without it there is nothing to
// compare against.
[[maybe_unused]] const bool s_FilingTimeRegistered = []
{
    if (Environment("VELTO_FILING_TIME_PLAYER").empty() || Environment("VELTO_FILING_TIME_DATA").empty())
        return false;
    const std::string asked = Environment("VELTO_FILING_TIME_ROUNDS");
    const int rounds = asked.empty() ? 5 : std::max(1, std::atoi(asked.c_str()));
    benchmark::RegisterBenchmark("BM_FrameEditorAgainstTheFilingTimeFrame", BM_FrameEditorAgainstTheFilingTimeFrame)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(rounds);
    return true;
}();
} // namespace
