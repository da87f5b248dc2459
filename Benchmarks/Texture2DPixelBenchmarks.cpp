/*
 * Compares two texture operations with the plain calls beneath them: reading a frame back into a
 * texture, and copying the texture's pixels out. The four benchmarks share one scene, created on
 * first use, which builds a framebuffer from a renderbuffer, clears it inside a frame and reads it
 * into the texture once. A null texture in that scene stands for any setup failure, and each
 * benchmark then skips itself with an error. All four count the same number of bytes per
 * iteration, so their throughput can be compared directly.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Benchmarks/BenchmarkForwardFrame.h"
#include "Benchmarks/BenchmarkObjectModel.h"
#include "Benchmarks/GLESBenchmarkDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

// On Mesa's software driver, inside a frame: reading a 750 x 1334 system
// framebuffer into a Texture2D with ReadPixels against glReadPixels into a
// buffer of the same size, and the texture's GetPixels32 against a memcpy of
// its bytes.
namespace
{
constexpr int kReadBackBenchWidth = 750;
constexpr int kReadBackBenchHeight = 1334;

// Holds the GL objects and the texture the benchmarks share. Nothing here releases them, so they
// last until the process ends.
struct Texture2DReadBackScene
{
    GfxDeviceGLES* device = nullptr;
    Texture2D* texture = nullptr;
    GLuint colorRB = 0;
    GLuint systemFB = 0;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;

    static Texture2DReadBackScene& Get();

    Texture2DReadBackScene()
    {
        EnsureObjectModelForBenchmarks();
        InstallImageGraphicsFormatServices();
        device = GetGLESBenchmarkDevice();
        // Returning early leaves texture null, which is what the benchmarks test; device needs no
        // check of its own there.
        if (device == nullptr)
            return;
        GLApi& api = device->GetApi();
        api.glGenRenderbuffers(1, &colorRB);
        api.glBindRenderbuffer(GL_RENDERBUFFER, colorRB);
        api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kReadBackBenchWidth, kReadBackBenchHeight);
        api.glGenFramebuffers(1, &systemFB);
        // The framebuffer has to be bound before the renderbuffer can be attached, because
        // glFramebufferRenderbuffer acts on the one currently bound.
        api.BindFramebuffer(0, GLContextObject{systemFB, api.GetContextHandle()});
        api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRB);
        color = device->InitRenderSurfaceGLES(nullptr, true, 0, colorRB, kFormatRGBA8_UNorm, kReadBackBenchWidth, kReadBackBenchHeight, 1);
        depth = device->InitProxyRenderSurface(nullptr, false, kReadBackBenchWidth, kReadBackBenchHeight);
        // The surfaces wrap the renderbuffer made above and are set as the back buffer before the
        // frame begins, so the clear below fills the pixels that are read back.
        device->AttachDisplaySurfaces(color, depth, systemFB);
        device->SetBackBufferSurfaces(color, depth);
        device->BeginFrame();
        device->Clear(1, ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f), 1.0f, 0);
        GfxDevice* previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
        // The GLES device is current while the texture is created and filled; the previous one,
        // possibly null, is put back at the end of the constructor.
        SetGfxDevice(device);
        texture = CreateObjectFromCode<Texture2D>();
        if (!texture->InitTexture(kReadBackBenchWidth, kReadBackBenchHeight, kTexFormatRGBA32, 0, 1, -1, nullptr, 0))
            texture = nullptr;
        // The texture holds the frame's pixels from the start, so that the
        // reading benchmarks read them in whichever order they run.
        if (texture != nullptr)
            texture->ReadPixels(0, 0, 0, kReadBackBenchWidth, kReadBackBenchHeight, 0, 0, 0);
        // The benchmarks call GetSharedTextureData()->GetData() without a check, so a texture
        // without CPU-side data is treated as a failed setup.
        if (texture != nullptr && texture->GetSharedTextureData() == nullptr)
            texture = nullptr;
        SetGfxDevice(previous);
    }
};

Texture2DReadBackScene& Texture2DReadBackScene::Get()
{
    // Whichever benchmark runs first builds the scene, before its timed loop. A failed setup is
    // not tried again.
    static Texture2DReadBackScene scene;
    return scene;
}

void BM_Texture2DReadPixelsFrame(benchmark::State& state)
{
    // Declared ahead of the other locals, so it is destroyed after them and covers the whole
    // benchmark.
    const BenchmarkFrameDeviceScope frameDevice;
    Texture2DReadBackScene& scene = Texture2DReadBackScene::Get();
    // This also covers a missing device, since the constructor then never creates a texture.
    if (scene.texture == nullptr)
    {
        state.SkipWithError("no GL context, or the frame could not be read into the texture");
        return;
    }
    for (auto _ : state)
    {
        scene.texture->ReadPixels(0, 0, 0, kReadBackBenchWidth, kReadBackBenchHeight, 0, 0, 0);
        benchmark::DoNotOptimize(scene.texture->GetSharedTextureData()->GetData());
    }
    // 750 x 1334 pixels of 4 bytes are 4,002,000 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * kReadBackBenchWidth * kReadBackBenchHeight * 4);
}
BENCHMARK(BM_Texture2DReadPixelsFrame)->Unit(benchmark::kMicrosecond);

void BM_Texture2DRawGLReadPixelsFrame(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    Texture2DReadBackScene& scene = Texture2DReadBackScene::Get();
    if (scene.texture == nullptr)
    {
        state.SkipWithError("no GL context, or the frame could not be read into the texture");
        return;
    }
    GLApi& api = scene.device->GetApi();
    // glReadPixels takes its pixels from the framebuffer bound for reading. Binding once before
    // the loop keeps the cost of the bind out of the result.
    api.BindFramebuffer(1, GLContextObject{scene.systemFB, api.GetContextHandle()});
    // A row is 3000 bytes, a multiple of GL's default pack alignment of 4, so rows need no padding
    // and this size is exact.
    std::vector<uint8_t> pixels(static_cast<size_t>(kReadBackBenchWidth) * kReadBackBenchHeight * 4);
    for (auto _ : state)
    {
        api.glReadPixels(0, 0, kReadBackBenchWidth, kReadBackBenchHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * kReadBackBenchWidth * kReadBackBenchHeight * 4);
}
BENCHMARK(BM_Texture2DRawGLReadPixelsFrame)->Unit(benchmark::kMicrosecond);

void BM_Texture2DGetPixels32Frame(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    Texture2DReadBackScene& scene = Texture2DReadBackScene::Get();
    if (scene.texture == nullptr)
    {
        state.SkipWithError("no GL context, or the frame could not be read into the texture");
        return;
    }
    // One entry per pixel, 1,000,500 in all, allocated before the loop so that the allocation is
    // not timed.
    std::vector<ColorRGBA32> colors(static_cast<size_t>(kReadBackBenchWidth) * kReadBackBenchHeight);
    for (auto _ : state)
    {
        scene.texture->GetPixels32(0, colors.data(), static_cast<int>(colors.size()));
        benchmark::DoNotOptimize(colors.data());
    }
    state.SetBytesProcessed(state.iterations() * kReadBackBenchWidth * kReadBackBenchHeight * 4);
}
BENCHMARK(BM_Texture2DGetPixels32Frame)->Unit(benchmark::kMicrosecond);

void BM_Texture2DMemcpyFrame(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    Texture2DReadBackScene& scene = Texture2DReadBackScene::Get();
    if (scene.texture == nullptr)
    {
        state.SkipWithError("no GL context, or the frame could not be read into the texture");
        return;
    }
    const size_t size = static_cast<size_t>(kReadBackBenchWidth) * kReadBackBenchHeight * 4;
    std::vector<uint8_t> colors(size);
    // The pointer is taken once, as nothing in the loop changes the texture. The timing then
    // covers the bare copy, the lower bound GetPixels32 is held against.
    const uint8_t* source = scene.texture->GetSharedTextureData()->GetData();
    for (auto _ : state)
    {
        std::memcpy(colors.data(), source, size);
        benchmark::DoNotOptimize(colors.data());
    }
    // size already includes the 4 bytes per pixel, so this matches the count of the other three
    // benchmarks.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_Texture2DMemcpyFrame)->Unit(benchmark::kMicrosecond);
} // namespace
