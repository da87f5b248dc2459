#include <benchmark/benchmark.h>

#include <png.h>
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Jobs/Jobs.h"

// PNG export of rendered frames: N frames of 750 x 1334 RGBA32 (a gradient
// background with flat-shaded shapes), N at least 16 and at least four per
// core, encoded through EncodeTexture as one job per frame on the job system
// over every core, against one thread calling libpng directly with the same
// settings (zlib level 1, default filters, the rows top first). Both must
// give the same bytes.
namespace
{
constexpr int kPngExportWidth = 750;
constexpr int kPngExportHeight = 1334;

int PngExportCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(CPU_COUNT(&set), 1);
    return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

// A frame as the renderer would leave it: a vertical gradient of the sky,
// then a few flat-shaded boxes and discs, moved a little per frame.
void PngExportPaintFrame(uint8_t* pixels, int frame)
{
    for (int y = 0; y < kPngExportHeight; ++y)
    {
        uint8_t* row = pixels + static_cast<size_t>(y) * kPngExportWidth * 4;
        const uint8_t r = static_cast<uint8_t>(40 + y * 120 / kPngExportHeight);
        const uint8_t g = static_cast<uint8_t>(70 + y * 100 / kPngExportHeight);
        const uint8_t b = static_cast<uint8_t>(200 - y * 60 / kPngExportHeight);
        for (int x = 0; x < kPngExportWidth; ++x)
        {
            row[x * 4 + 0] = r;
            row[x * 4 + 1] = g;
            row[x * 4 + 2] = b;
            row[x * 4 + 3] = 255;
        }
    }
    struct Shape
    {
        int x, y, w, h;
        bool disc;
        uint8_t r, g, b;
    };
    const Shape shapes[] = {
        {0, 0, kPngExportWidth, 300, false, 90, 90, 80},        // floor
        {120, 300, 180, 520, false, 200, 160, 120},             // torso
        {160, 820, 100, 100, true, 230, 190, 160},              // head
        {420, 250, 220, 260, false, 60, 120, 60},               // crate
        {480, 600, 160, 160, true, 200, 60, 50},                // ball
        {300, 380, 90, 300, false, 120, 100, 180},              // arm
    };
    for (const Shape& s : shapes)
    {
        const int x0 = std::clamp(s.x + frame * 3, 0, kPngExportWidth);
        const int x1 = std::clamp(s.x + frame * 3 + s.w, 0, kPngExportWidth);
        for (int y = std::max(s.y, 0); y < std::min(s.y + s.h, kPngExportHeight); ++y)
        {
            uint8_t* row = pixels + static_cast<size_t>(y) * kPngExportWidth * 4;
            for (int x = x0; x < x1; ++x)
            {
                if (s.disc)
                {
                    const int dx = 2 * (x - x0) - s.w;
                    const int dy = 2 * (y - s.y) - s.h;
                    if (dx * dx + dy * dy > s.w * s.h)
                        continue;
                }
                // Flat shading: one colour a face, darker on the right half.
                const int shade = x - x0 > s.w / 2 ? 3 : 4;
                row[x * 4 + 0] = static_cast<uint8_t>(s.r * shade / 4);
                row[x * 4 + 1] = static_cast<uint8_t>(s.g * shade / 4);
                row[x * 4 + 2] = static_cast<uint8_t>(s.b * shade / 4);
            }
        }
    }
}

struct PngExportScene
{
    NullGfxDevice device;
    std::vector<Texture2D*> frames;
    std::vector<dynamic_array<uint8_t>> outputs;

    PngExportScene()
    {
        EnsureObjectModelForBenchmarks();
        const int count = std::max(16, 4 * PngExportCores());
        SetGfxDevice(&device);
        for (int i = 0; i < count; ++i)
        {
            Texture2D* texture = CreateObjectFromCode<Texture2D>();
            if (!texture->InitTexture(kPngExportWidth, kPngExportHeight, kTexFormatRGBA32, 0, 1, -1, nullptr, 0))
                break;
            PngExportPaintFrame(texture->GetSharedTextureData()->data.data(), i);
            frames.push_back(texture);
        }
        SetGfxDevice(nullptr);
        outputs.resize(frames.size());
    }
    // The frames go with the benchmark: a program-long scene's textures were
    // left to whatever the benchmarks run between its two uses did to the
    // engine's objects.
    ~PngExportScene()
    {
        SetGfxDevice(&device);
        for (Texture2D* texture : frames)
            Object::DeleteInstance(texture);
        SetGfxDevice(nullptr);
    }
    PngExportScene(const PngExportScene&) = delete;
    PngExportScene& operator=(const PngExportScene&) = delete;
};

struct PngExportSink
{
    std::vector<uint8_t>* bytes;
};

void PngExportDirectWrite(png_structp png, png_bytep data, png_size_t length)
{
    std::vector<uint8_t>* bytes = static_cast<PngExportSink*>(png_get_io_ptr(png))->bytes;
    bytes->insert(bytes->end(), data, data + length);
}

void PngExportDirectFlush(png_structp)
{
}

// libpng alone on a frame's stored rows; locals trivially destructible for
// the long jump.
bool PngExportDirect(const uint8_t* pixels, PngExportSink* sink)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, &PngExportDirectWrite, &PngExportDirectFlush);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, kPngExportWidth, kPngExportHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = kPngExportHeight - 1; y >= 0; --y)
        png_write_row(png, pixels + static_cast<size_t>(y) * kPngExportWidth * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

void PngExportJob(void* userData, unsigned index)
{
    PngExportScene* scene = static_cast<PngExportScene*>(userData);
    dynamic_array<uint8_t>& output = scene->outputs[index];
    output.clear();
    ImageConversion::EncodeTexture(*scene->frames[index], output, kTextureEncodePNG, 0);
}

// Both ways must write the same file before either is timed.
bool PngExportSameBytes(PngExportScene& scene)
{
    std::vector<uint8_t> direct;
    PngExportSink sink = {&direct};
    if (!PngExportDirect(scene.frames[0]->GetSharedTextureData()->data.data(), &sink))
        return false;
    dynamic_array<uint8_t> engine;
    if (!ImageConversion::EncodeTexture(*scene.frames[0], engine, kTextureEncodePNG, 0))
        return false;
    return engine.size() == direct.size() && std::memcmp(engine.data(), direct.data(), direct.size()) == 0;
}

void BM_PngExportFramesOnJobs(benchmark::State& state)
{
    PngExportScene scene;
    if (scene.frames.size() < 16 || !PngExportSameBytes(scene))
    {
        state.SkipWithError("the encoder and libpng differ, or no frames");
        return;
    }
    const int cores = PngExportCores();
    CreateJobQueues(std::max(cores - 1, 1));
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &PngExportJob, &scene, static_cast<int>(scene.frames.size()), nullptr);
        SyncFence(fence);
        benchmark::DoNotOptimize(scene.outputs[0].data());
    }
    ShutdownJobQueues();
    DestroyJobQueues();
    state.counters["cores"] = cores;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.frames.size()));
}
BENCHMARK(BM_PngExportFramesOnJobs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PngExportFramesLibpngOneThread(benchmark::State& state)
{
    PngExportScene scene;
    if (scene.frames.size() < 16)
    {
        state.SkipWithError("no frames");
        return;
    }
    std::vector<std::vector<uint8_t>> files(scene.frames.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < scene.frames.size(); ++i)
        {
            files[i].clear();
            PngExportSink sink = {&files[i]};
            PngExportDirect(scene.frames[i]->GetSharedTextureData()->data.data(), &sink);
        }
        benchmark::DoNotOptimize(files[0].data());
    }
    state.counters["cores"] = PngExportCores();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.frames.size()));
}
BENCHMARK(BM_PngExportFramesLibpngOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
