#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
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

double RunProgram(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

double RunFrames(bool look, int frames)
{
    const fs::path home = g_Root / (look ? "home-posing" : "home-plain");
    fs::remove_all(home);
    return RunProgram("LIBGL_ALWAYS_SOFTWARE=1 '" VELTO_PLAYER_PROGRAM "' --data '" + Folder(look).string() +
                      "' --headless --api gles3 --screen " + kScreenOption + " --frames " + std::to_string(frames) + " --home '" +
                      home.string() + "' >/dev/null 2>&1");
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
} // namespace
