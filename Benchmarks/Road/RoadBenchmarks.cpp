#include <benchmark/benchmark.h>

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// The app's road as a user feels it, through the built programs on Mesa
// (velto-player --headless --api gles3 on the default Data folder that the
// BundleMaker program makes, an upright 600 x 900 screen the app turns to
// landscape, 900 x 600, scripted touches), each
// against its baseline in the same run:
// - one frame of the frame editor while the left upper leg is dragged (the
//   touch, the part's controller, the IK re-solve, the figure's draw) against
//   the same scene's frame with nothing touched: the time per frame of the
//   frames between two run lengths (4 s and 8 s), so that the start-up and
//   the scene loads fall out;
// - the latency from a touch move to the pose on screen, in presented
//   frames (1: the frame presented right after the move's tick shows it),
//   reported as the "frames" counter of a run;
// - the editor's export of an animation of 30 frames as PNG files (the run
//   with the export tap less the same run without it) against libpng encoding
//   the same 30 images' pixels on one thread with the app's settings (zlib
//   level 1, default filters, the files' colour type), to the same bytes.
// The touch points are the road test's (RoadPlayerTests.cpp places them from
// the made descriptions): the menu's mode-5 button, the left upper leg, the
// editor's "next frame" and "export" buttons.
namespace
{
namespace fs = std::filesystem;

constexpr const char* kModeButton = "x=450 y=342";
constexpr int kLegX = 468;
constexpr int kLegY = 355;
constexpr const char* kNextFrameButton = "x=855 y=59";
constexpr const char* kExportButton = "x=855 y=131";

fs::path g_Root;

fs::path& Root()
{
    return g_Root;
}

// The made folder and the runs' homes go at the program's end.
struct RootRemoval
{
    ~RootRemoval()
    {
        if (!g_Root.empty())
            fs::remove_all(g_Root);
    }
} s_RootRemoval;

double RunProgram(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

// The Data folder, made once for the program.
bool MadeData()
{
    static int made = -1;
    if (made < 0)
    {
        Root() = fs::temp_directory_path() / ("velto-road-benchmarks-" + std::to_string(::getpid()));
        fs::remove_all(Root());
        fs::create_directories(Root());
        made = RunProgram("'" VELTO_BUNDLE_MAKER_PROGRAM "' --out '" + (Root() / "Data").string() + "' >/dev/null 2>&1") >= 0.0 ? 1 : 0;
    }
    return made == 1;
}

// The app as made opens on its splash, which loads the menu this long after
// the start: the feeds' times below count from the menu's first moment and
// each line is written this much later.
constexpr double kSplashSeconds = 3.0;

std::string Line(double at, const char* what)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.3f %s\n", at + kSplashSeconds, what);
    return text;
}

std::string Touch(double at, const char* phase, int x, int y)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.3f touch %s id=1 x=%d y=%d\n", at + kSplashSeconds, phase, x, y);
    return text;
}

std::string Tap(double at, const char* where)
{
    return Line(at, (std::string("touch began id=1 ") + where).c_str()) + Line(at + 0.1, (std::string("touch ended id=1 ") + where).c_str());
}

// Runs the player on a feed into a fresh home; the run's seconds, or -1.
double RunRoad(const std::string& feed, const std::string& name)
{
    const fs::path feedFile = Root() / (name + ".txt");
    const fs::path home = Root() / (name + "-home");
    fs::remove_all(home);
    std::ofstream(feedFile) << feed;
    return RunProgram("'" VELTO_PLAYER_PROGRAM "' --data '" + (Root() / "Data").string() +
                      "' --headless --api gles3 --screen 600x900@1 --events '" + feedFile.string() + "' --home '" + home.string() +
                      "' >/dev/null 2>&1");
}

// The menu left at 0.5 s; from 3 s the leg pressed and moved 3 points a tick,
// up and down over 60 points, until the run ends; or nothing touched.
std::string FrameFeed(bool dragged, double end)
{
    std::string feed = Tap(0.5, kModeButton);
    if (dragged)
    {
        feed += Touch(3.0, "began", kLegX, kLegY);
        int tick = 0;
        for (double at = 3.0 + 1.0 / 30.0; at < end - 0.05; at += 1.0 / 30.0, ++tick)
        {
            const int phase = tick % 40;
            feed += Touch(at, "moved", kLegX, kLegY - 3 * (phase < 20 ? phase : 40 - phase));
        }
    }
    return feed + Line(end, "quit");
}

void RoadFrame(benchmark::State& state, bool dragged)
{
    if (!MadeData())
    {
        state.SkipWithError("BundleMaker failed");
        return;
    }
    const double shortEnd = 4.0;
    const double longEnd = 8.0;
    for (auto _ : state)
    {
        const double shortRun = RunRoad(FrameFeed(dragged, shortEnd), "frames-short");
        const double longRun = RunRoad(FrameFeed(dragged, longEnd), "frames-long");
        if (shortRun < 0.0 || longRun < 0.0)
        {
            state.SkipWithError("velto-player failed");
            return;
        }
        state.SetIterationTime(std::max(longRun - shortRun, 0.0) / ((longEnd - shortEnd) * 30.0));
    }
}

void BM_RoadFrameWhileAPartIsDragged(benchmark::State& state)
{
    RoadFrame(state, true);
}
BENCHMARK(BM_RoadFrameWhileAPartIsDragged)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_RoadFrameWithNothingTouched(benchmark::State& state)
{
    RoadFrame(state, false);
}
BENCHMARK(BM_RoadFrameWithNothingTouched)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The latency run: the leg pressed at 3 s and held still; at 3.5 s one move
// of 30 points up. "capture frame" writes the frame presented last: the one
// at 3.5 s shows the frame before the move's tick, the ones at each of the
// next six ticks the frames presented after it.
constexpr double kLatencyMove = 3.5;
constexpr int kLatencyCaptures = 6;

std::string LatencyFeed()
{
    std::string feed = Tap(0.5, kModeButton) + Touch(3.0, "began", kLegX, kLegY);
    feed += Line(kLatencyMove, "capture frame");
    feed += Touch(kLatencyMove, "moved", kLegX, kLegY - 30);
    for (int tick = 1; tick <= kLatencyCaptures; ++tick)
        feed += Line(kLatencyMove + tick / 30.0, "capture frame");
    return feed + Touch(kLatencyMove + 0.5, "ended", kLegX, kLegY - 30) + Line(kLatencyMove + 0.7, "quit");
}

struct Pixels
{
    png_image image{};
    std::vector<uint8_t> rgba;
};

bool ReadPixels(const fs::path& path, Pixels& pixels)
{
    pixels.image = png_image{};
    pixels.image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&pixels.image, path.c_str()))
        return false;
    pixels.image.format = PNG_FORMAT_RGBA;
    pixels.rgba.resize(PNG_IMAGE_SIZE(pixels.image));
    return png_image_finish_read(&pixels.image, nullptr, pixels.rgba.data(), 0, nullptr) != 0;
}

// The pixels within 60 points of the leg's press that differ by more than 8
// levels in a channel.
size_t LegPixelsDiffering(const Pixels& a, const Pixels& b)
{
    if (a.rgba.size() != b.rgba.size() || a.image.width == 0)
        return 0;
    size_t differing = 0;
    const int width = static_cast<int>(a.image.width);
    const int height = static_cast<int>(a.image.height);
    for (int y = std::max(0, kLegY - 60); y < std::min(height, kLegY + 60); ++y)
        for (int x = std::max(0, kLegX - 60); x < std::min(width, kLegX + 60); ++x)
        {
            const size_t at = (static_cast<size_t>(y) * a.image.width + static_cast<size_t>(x)) * 4;
            int most = 0;
            for (int c = 0; c < 3; ++c)
                most = std::max(most, std::abs(int(a.rgba[at + c]) - int(b.rgba[at + c])));
            differing += most > 8 ? 1 : 0;
        }
    return differing;
}

void BM_RoadTouchMoveToPoseOnScreen(benchmark::State& state)
{
    if (!MadeData())
    {
        state.SkipWithError("BundleMaker failed");
        return;
    }
    const fs::path shots = Root() / "latency-shots";
    double frames = 0.0;
    for (auto _ : state)
    {
        fs::remove_all(shots);
        const fs::path feedFile = Root() / "latency.txt";
        const fs::path home = Root() / "latency-home";
        fs::remove_all(home);
        std::ofstream(feedFile) << LatencyFeed();
        const double seconds = RunProgram("'" VELTO_PLAYER_PROGRAM "' --data '" + (Root() / "Data").string() +
                                          "' --headless --api gles3 --screen 600x900@1 --events '" + feedFile.string() + "' --home '" +
                                          home.string() + "' --out '" + shots.string() + "' >/dev/null 2>&1");
        std::vector<fs::path> captures;
        if (fs::is_directory(shots))
            for (const auto& entry : fs::directory_iterator(shots))
                if (entry.path().extension() == ".png")
                    captures.push_back(entry.path());
        std::sort(captures.begin(), captures.end());
        Pixels before;
        if (seconds < 0.0 || captures.size() != static_cast<size_t>(kLatencyCaptures + 1) || !ReadPixels(captures[0], before))
        {
            state.SkipWithError("the latency run wrote no captures");
            return;
        }
        frames = 0.0;
        for (int i = 1; i <= kLatencyCaptures && frames == 0.0; ++i)
        {
            Pixels after;
            if (ReadPixels(captures[static_cast<size_t>(i)], after) && LegPixelsDiffering(before, after) > 100)
                frames = i;
        }
        if (frames == 0.0)
        {
            state.SkipWithError("the leg never moved on screen after the move");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_RoadTouchMoveToPoseOnScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// 30 frames: the first, then 29 taps on "next frame" (each stores the frame
// and adds one); the export at 9.5 s (0.15 s, then 0.092 s a frame); the run
// ends at 14 s either way.
constexpr int kExportFrames = 30;

std::string ExportFeed(bool exported)
{
    std::string feed = Tap(0.5, kModeButton);
    for (int i = 1; i < kExportFrames; ++i)
        feed += Tap(3.0 + 0.2 * i, kNextFrameButton);
    if (exported)
        feed += Tap(9.5, kExportButton);
    return feed + Line(14.0, "quit");
}

std::vector<fs::path> ExportedPngs(const std::string& name)
{
    std::vector<fs::path> pngs;
    const fs::path documents = Root() / (name + "-home") / "Documents";
    if (fs::is_directory(documents))
        for (const auto& entry : fs::recursive_directory_iterator(documents))
            if (entry.path().extension() == ".png")
                pngs.push_back(entry.path());
    std::sort(pngs.begin(), pngs.end());
    return pngs;
}

void BM_RoadExportOf30FramesThroughTheEditor(benchmark::State& state)
{
    if (!MadeData())
    {
        state.SkipWithError("BundleMaker failed");
        return;
    }
    for (auto _ : state)
    {
        const double without = RunRoad(ExportFeed(false), "export-without");
        const double with = RunRoad(ExportFeed(true), "export-with");
        if (without < 0.0 || with < 0.0 || ExportedPngs("export-with").size() != static_cast<size_t>(kExportFrames))
        {
            state.SkipWithError("the export did not write 30 PNG files");
            return;
        }
        state.SetIterationTime(std::max(with - without, 0.0));
    }
}
BENCHMARK(BM_RoadExportOf30FramesThroughTheEditor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// libpng called directly as the app's encoder calls it: zlib level 1,
// default filters, the file's colour type (RGB, or RGBA for pixels with
// alpha), the rows top first, to memory. Locals trivially destructible for
// the long jump.
struct PngBytes
{
    std::vector<uint8_t> bytes;
};

void AppendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    std::vector<uint8_t>& bytes = static_cast<PngBytes*>(png_get_io_ptr(png))->bytes;
    bytes.insert(bytes.end(), data, data + length);
}

void FlushPngBytes(png_structp)
{
}

bool EncodeLikeTheApp(const uint8_t* pixels, png_uint_32 width, png_uint_32 height, bool alpha, PngBytes* out)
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
    png_set_write_fn(png, out, &AppendPngBytes, &FlushPngBytes);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowBytes = static_cast<size_t>(width) * (alpha ? 4 : 3);
    for (png_uint_32 y = 0; y < height; ++y)
        png_write_row(png, pixels + static_cast<size_t>(y) * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<uint8_t> FileBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The baseline: the exported images' pixels (read back from the files the
// export above wrote; made by one export when it has not run) encoded with
// libpng on one thread, as the app encodes them; each image must come out
// as the bytes of its exported file before anything is timed.
void BM_RoadExportOf30FramesWithLibpngOneThread(benchmark::State& state)
{
    if (!MadeData())
    {
        state.SkipWithError("BundleMaker failed");
        return;
    }
    std::vector<fs::path> pngs = ExportedPngs("export-with");
    if (pngs.size() != static_cast<size_t>(kExportFrames) && RunRoad(ExportFeed(true), "export-with") >= 0.0)
        pngs = ExportedPngs("export-with");
    if (pngs.size() != static_cast<size_t>(kExportFrames))
    {
        state.SkipWithError("the export did not write 30 PNG files");
        return;
    }
    struct Frame
    {
        png_image image;
        bool alpha = false;
        std::vector<uint8_t> pixels;
    };
    std::vector<Frame> frames(pngs.size());
    for (size_t i = 0; i < pngs.size(); ++i)
    {
        Frame& frame = frames[i];
        frame.image = png_image{};
        frame.image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&frame.image, pngs[i].c_str()))
        {
            state.SkipWithError("an exported PNG file could not be read");
            return;
        }
        frame.alpha = (frame.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
        frame.image.format = frame.alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
        frame.pixels.resize(PNG_IMAGE_SIZE(frame.image));
        png_image_finish_read(&frame.image, nullptr, frame.pixels.data(), 0, nullptr);
        PngBytes encoded;
        if (!EncodeLikeTheApp(frame.pixels.data(), frame.image.width, frame.image.height, frame.alpha, &encoded) ||
            encoded.bytes != FileBytes(pngs[i]))
        {
            state.SkipWithError("libpng with the app's settings did not write an exported file's bytes");
            return;
        }
    }
    PngBytes out;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (const Frame& frame : frames)
        {
            out.bytes.clear();
            EncodeLikeTheApp(frame.pixels.data(), frame.image.width, frame.image.height, frame.alpha, &out);
            benchmark::DoNotOptimize(out.bytes.data());
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_RoadExportOf30FramesWithLibpngOneThread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
} // namespace
