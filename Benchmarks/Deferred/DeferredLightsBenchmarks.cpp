#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Many lights through the built programs on Mesa (velto-player --headless
// --api gles3 at 640 x 480 on a Data folder the BundleMaker program makes
// from a description written here): a floor with a 4 x 4 grid of spheres
// under one directional light and 32 point lights, every tier on the
// deferred shading path (each light one quad or volume over the G-buffer;
// no per-pixel reflections, which "Standard" has no specular for and the
// forward path does not draw)
// against the same scene on the forward path (each point light one additive
// pass over every object it reaches), in the same run. The time per frame is
// that of the frames between two run lengths, so that start-up and the
// scene load fall out. Each iteration of the deferred benchmark runs the
// forward path and then the deferred one, so both frames of a pair are
// measured in the same seconds; "ratio" is the median of the pairs' deferred
// share of the forward frame in wall time, "cpu_ratio" the same in the
// players' processor time (every thread of the process, the rasteriser's
// included), which the machine's other load moves less.
namespace
{
namespace fs = std::filesystem;

constexpr int kLightCount = 32;
constexpr int kShortRun = 30;
constexpr int kLongRun = 150;

fs::path g_Root;

struct RootRemoval
{
    ~RootRemoval()
    {
        if (!g_Root.empty())
            fs::remove_all(g_Root);
    }
} s_RootRemoval;

// The processor seconds of every waited-for child so far.
double ChildProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Wall seconds of the command, or -1 when it fails; its processor seconds
// (the shell's and the program's) in *processor.
double RunProgram(const std::string& command, double* processor = nullptr)
{
    const double before = ChildProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (processor != nullptr)
        *processor = ChildProcessorSeconds() - before;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

std::string Description(int renderingPath)
{
    std::string objects = R"({"name": "Ground", "components": [{"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "Ground Plane"}}},)"
                          R"( {"class": "MeshRenderer", "fields": {"m_Materials": [{"asset": "Ground Material"}]}}]})";
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            objects += R"(, {"name": "Sphere )" + std::to_string(row * 4 + column) + R"(", "position": [)" + Number(-4.5 + 3.0 * column) +
                       ", 0.75, " + Number(-4.5 + 3.0 * row) +
                       R"(], "components": [{"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "Lit Sphere"}}},)"
                       R"( {"class": "MeshRenderer", "fields": {"m_Materials": [{"asset": "Sphere Material"}]}}]})";
    for (int i = 0; i < kLightCount; ++i)
    {
        const double x = -5.25 + 1.5 * (i % 8), z = -5.25 + 3.0 * (i / 8) + 0.75 * (i % 2);
        const double red = 0.4 + 0.6 * ((i * 37) % 7) / 6.0, green = 0.4 + 0.6 * ((i * 11) % 5) / 4.0,
                     blue = 0.4 + 0.6 * ((i * 5) % 3) / 2.0;
        objects += R"(, {"name": "Point )" + std::to_string(i) + R"(", "position": [)" + Number(x) + ", 1.2, " + Number(z) +
                   R"(], "components": [{"class": "Light", "fields": {"m_Type": 2, "m_Range": 2.5, "m_Intensity": 0.8, "m_Color": {"r": )" +
                   Number(red) + R"(, "g": )" + Number(green) + R"(, "b": )" + Number(blue) +
                   R"(, "a": 1}, "m_Shadows": {"m_Type": 0}}}]})";
    }
    const std::string path = std::to_string(renderingPath);
    return R"({"scenes": [{"path": "Assets/Scenes/Lights.velto", "objects": [{"name": "Velto", "children": [)"
           R"({"name": "Scene", "children": [)" +
           objects +
           R"(]}, {"name": "Main Camera", "tag": "MainCamera", "position": [0, 7, -11], "rotation": [0.2588, 0, 0, 0.9659],)"
           R"( "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2, "m_BackGroundColor": {"r": 0.1, "g": 0.1, "b": 0.15, "a": 0}}}]},)"
           R"( {"name": "Directional Light", "rotation": [0.2962, 0.4698, -0.171, 0.8138],)"
           R"( "components": [{"class": "Light", "fields": {"m_Type": 1, "m_Intensity": 0.3, "m_Shadows": {"m_Type": 0}}}]}]}]}],)"
           R"( "managers": {"GraphicsSettings": {"m_TierSettings_Tier1": {"renderingPath": )" +
           path + R"(}, "m_TierSettings_Tier2": {"renderingPath": )" + path + R"(}, "m_TierSettings_Tier3": {"renderingPath": )" + path +
           R"(}, "m_DeferredReflections": {"m_Mode": 0}}, "QualitySettings": {"m_CurrentQuality": 0, "m_QualitySettings": [{"name": "Lights", "pixelLightCount": 40, "shadows": 0, "lodBias": 1}]}},)"
           R"( "boot": {"preload-manager-thread-stack-size": "0"},)"
           R"( "assets": [{"kind": "Shader", "name": "Standard"}, {"kind": "Shader", "name": "Hidden/BlitCopy"},)"
           R"( {"kind": "Shader", "name": "Hidden/Internal-DeferredShading"}, {"kind": "Shader", "name": "Hidden/Internal-DeferredReflections"},)"
           R"( {"kind": "Shader", "name": "Hidden/Internal-PrePassLighting"}, {"kind": "Shader", "name": "Hidden/Internal-StencilWrite"},)"
           R"( {"kind": "BuiltinShader", "name": "Internal-ErrorShader.shader"}, {"kind": "BuiltinShader", "name": "Font.shader"},)"
           R"( {"kind": "Material", "name": "Ground Material", "shader": "Standard", "colors": {"_Color": [0.6, 0.6, 0.6, 1]}},)"
           R"( {"kind": "Material", "name": "Sphere Material", "shader": "Standard", "colors": {"_Color": [0.8, 0.75, 0.7, 1]}},)"
           R"( {"kind": "BuiltinMesh", "name": "Cube.fbx", "generator": "cube"},)"
           R"( {"kind": "BuiltinMesh", "name": "icosahedron.fbx", "generator": "lightSphere"},)"
           R"( {"kind": "BuiltinMesh", "name": "icosphere.fbx", "generator": "lightSphere", "subdivisions": 2},)"
           R"( {"kind": "BuiltinMesh", "name": "pyramid.fbx", "generator": "lightPyramid"},)"
           R"( {"kind": "Mesh", "name": "Ground Plane", "generator": "plane", "width": 14, "depth": 14},)"
           R"( {"kind": "Mesh", "name": "Lit Sphere", "generator": "sphere", "radius": 0.75},)"
           R"( {"kind": "BuiltinTexture2D", "name": "VeltoSplash-cube.png", "generator": "splashCube", "width": 64, "height": 64},)"
           R"( {"kind": "BuiltinSprite", "name": "VeltoSplash-cube.png", "texture": "VeltoSplash-cube.png"},)"
           R"( {"kind": "font", "name": "Arial.ttf", "family": "DejaVu Sans", "fontSize": 16}]})";
}

// The Data folder of a rendering path, made once for the program.
bool MadeData(int renderingPath)
{
    static int made[4] = {-1, -1, -1, -1};
    if (g_Root.empty())
    {
        g_Root = fs::temp_directory_path() / ("velto-deferred-benchmarks-" + std::to_string(::getpid()));
        fs::remove_all(g_Root);
        fs::create_directories(g_Root);
    }
    if (made[renderingPath] < 0)
    {
        const fs::path description = g_Root / ("lights-" + std::to_string(renderingPath) + ".json");
        std::ofstream(description) << Description(renderingPath);
        made[renderingPath] =
            RunProgram("'" VELTO_BUNDLE_MAKER_PROGRAM "' --out '" + (g_Root / ("Data" + std::to_string(renderingPath))).string() +
                       "' --description '" + description.string() + "' --force >/dev/null 2>&1") >= 0.0
                ? 1
                : 0;
    }
    return made[renderingPath] == 1;
}

double RunFrames(int renderingPath, int frames, double* processor)
{
    const fs::path home = g_Root / ("home-" + std::to_string(renderingPath));
    fs::remove_all(home);
    return RunProgram("LIBGL_ALWAYS_SOFTWARE=1 '" VELTO_PLAYER_PROGRAM "' --data '" +
                          (g_Root / ("Data" + std::to_string(renderingPath))).string() +
                          "' --headless --api gles3 --screen 640x480@1 --frames " + std::to_string(frames) + " --home '" +
                          home.string() + "' >/dev/null 2>&1",
                      processor);
}

// Wall seconds per frame of the path, or -1; processor seconds per frame in
// *processor.
double FrameSeconds(int renderingPath, double* processor = nullptr)
{
    double shortProcessor = 0.0;
    double longProcessor = 0.0;
    const double shortRun = RunFrames(renderingPath, kShortRun, &shortProcessor);
    const double longRun = RunFrames(renderingPath, kLongRun, &longProcessor);
    if (shortRun < 0.0 || longRun < 0.0)
        return -1.0;
    if (processor != nullptr)
        *processor = std::max(longProcessor - shortProcessor, 0.0) / (kLongRun - kShortRun);
    return std::max(longRun - shortRun, 0.0) / (kLongRun - kShortRun);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

void BM_ThirtyTwoPointLightsForward(benchmark::State& state)
{
    if (!MadeData(1))
    {
        state.SkipWithError("BundleMaker failed");
        return;
    }
    for (auto _ : state)
    {
        const double seconds = FrameSeconds(1);
        if (seconds < 0.0)
        {
            state.SkipWithError("velto-player failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ThirtyTwoPointLightsForward)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ThirtyTwoPointLightsDeferredShading(benchmark::State& state)
{
    if (!MadeData(3))
    {
        state.SkipWithError("BundleMaker failed");
        return;
    }
    if (!MadeData(1))
    {
        state.SkipWithError("BundleMaker failed");
        return;
    }
    std::vector<double> wallRatios;
    std::vector<double> processorRatios;
    for (auto _ : state)
    {
        double forwardProcessor = 0.0;
        double deferredProcessor = 0.0;
        const double forward = FrameSeconds(1, &forwardProcessor);
        const double deferred = FrameSeconds(3, &deferredProcessor);
        if (forward < 0.0 || deferred < 0.0)
        {
            state.SkipWithError("velto-player failed");
            return;
        }
        if (forward > 0.0)
            wallRatios.push_back(deferred / forward);
        if (forwardProcessor > 0.0)
            processorRatios.push_back(deferredProcessor / forwardProcessor);
        state.SetIterationTime(deferred);
    }
    state.counters["ratio"] = Median(wallRatios);
    state.counters["cpu_ratio"] = Median(processorRatios);
    state.counters["pairs"] = static_cast<double>(wallRatios.size());
}
BENCHMARK(BM_ThirtyTwoPointLightsDeferredShading)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
} // namespace
