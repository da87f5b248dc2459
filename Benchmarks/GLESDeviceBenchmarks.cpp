/*
 * Times OpenGL ES device work against the same GL calls made by hand: target switches with clears,
 * a single-level texture upload and a full mip chain upload. The benchmarks share one scene, built
 * on first use, that holds the device, two render targets and the names of the framebuffers the
 * device bound for them. A benchmark skips itself when that scene has no device. The raw variants
 * call GL behind the device's back and therefore end with InvalidateState, without which a device
 * benchmark run after them would start from a stale record of the GL state.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Benchmarks/BenchmarkForwardFrame.h"
#include "Benchmarks/BenchmarkObjectModel.h"
#include "Benchmarks/GLESBenchmarkDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

// On Mesa's software driver. A frame that switches 100 times between two
// 64x64 render targets and clears each, through the OpenGL ES device
// (SetRenderTargets, Clear), against the same glBindFramebuffer and glClear
// sequence called raw on the device's own framebuffers. Each frame ends with
// glFinish, so the clears' work is inside the measured time of both.
namespace
{
constexpr int kSwitchesPerFrame = 100;

// Built by the first Get and then shared. The two targets, bindings and framebuffers match index
// by index, so bindings[1] and framebuffers[1] both lead to targets[1]. Without a device the
// constructor stops early: the arrays keep their null and zero defaults, no end-of-program handler
// is registered, and later benchmarks see the same null device, as construction is not tried
// again.
struct GLESDeviceTargetScene
{
    GfxDeviceGLES* device = nullptr;
    RenderSurfaceBase* targets[2] = {};
    RenderTargetSetup bindings[2];
    GLuint framebuffers[2] = {};

    static GLESDeviceTargetScene& Get();

    GLESDeviceTargetScene()
    {
        device = GetGLESBenchmarkDevice();
        if (device == nullptr)
            return;
        for (int i = 0; i < 2; ++i)
        {
            targets[i] = device->CreateRenderColorSurface(device->CreateTextureID(), 64, 64, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
            bindings[i] = MakeEmptyRenderTargetSetup();
            bindings[i].color[0] = targets[i];
            bindings[i].colorCount = 1;
            device->SetRenderTargets(bindings[i]);
            // The framebuffer name is read only after this binding is set and its pending load
            // actions are applied, so it belongs to targets[i]. The raw benchmark later rebinds by
            // that name alone.
            device->GetCurrentFramebufferCache()->ApplyPendingLoadActions(false);
            framebuffers[i] = device->GetCurrentFramebufferCache()->GetBoundFramebuffer().name;
        }
        // The scene lives as long as the program; its targets go while the
        // device still does.
        AtBenchmarkProgramEnd(
            [](void* scene)
            {
                // The handler captures nothing, so the scene comes in through the void pointer.
                // The pointer stays good because the scene is a function-local static that never
                // moves.
                GLESDeviceTargetScene& self = *static_cast<GLESDeviceTargetScene*>(scene);
                for (RenderSurfaceBase*& target : self.targets)
                {
                    if (target != nullptr)
                        self.device->DestroyRenderSurface(target);
                    target = nullptr;
                }
            },
            this);
    }
};

GLESDeviceTargetScene& GLESDeviceTargetScene::Get()
{
    static GLESDeviceTargetScene scene;
    return scene;
}

void BM_GLESDeviceTargetSwitchesAndClears(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    GLESDeviceTargetScene& scene = GLESDeviceTargetScene::Get();
    if (scene.device == nullptr)
    {
        // SkipWithError only marks the run as failed and does not leave the function. The return
        // is needed because the code below dereferences the device.
        state.SkipWithError("no GL context");
        return;
    }
    GfxDeviceGLES& device = *scene.device;
    const ColorRGBAf colors[2] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1)};
    for (auto _ : state)
    {
        for (int i = 0; i < kSwitchesPerFrame; ++i)
        {
            // i & 1 alternates 0, 1, 0, 1, and the last step of a frame (i = 99) uses target 1
            // while the next frame starts with target 0. So within the loop no call sets the
            // target that is already bound, and each one is a real switch.
            device.SetRenderTargets(scene.bindings[i & 1]);
            device.Clear(1, colors[i & 1], 1.0f, 0);
        }
        device.FinishCommands();
    }
    // An item is one switch with its clear: 1,000 iterations count as 100,000 items. The raw
    // variant counts the same way, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kSwitchesPerFrame);
}
BENCHMARK(BM_GLESDeviceTargetSwitchesAndClears)->Unit(benchmark::kMicrosecond);

void BM_GLESRawTargetSwitchesAndClears(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    GLESDeviceTargetScene& scene = GLESDeviceTargetScene::Get();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    GLApi& api = scene.device->GetApi();
    const float colors[2][4] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    for (auto _ : state)
    {
        for (int i = 0; i < kSwitchesPerFrame; ++i)
        {
            // These are the device's own framebuffers, so both variants render to the same
            // attachments and differ only in the calls that lead there.
            api.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene.framebuffers[i & 1]);
            api.glClearColor(colors[i & 1][0], colors[i & 1][1], colors[i & 1][2], colors[i & 1][3]);
            api.glClear(GL_COLOR_BUFFER_BIT);
        }
        api.glFinish();
    }
    // The device's cache no longer knows what is bound.
    scene.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kSwitchesPerFrame);
}
BENCHMARK(BM_GLESRawTargetSwitchesAndClears)->Unit(benchmark::kMicrosecond);

// A 512x512 RGBA8 upload of one mip level into the same texture each
// iteration: through the device (UploadTexture2D) against glBindTexture and
// glTexImage2D called raw on a texture of the benchmark's own. glFinish ends
// each iteration in both.
constexpr int kUploadSize = 512;

std::vector<uint8_t>& UploadPixels()
{
    // The cast comes first so that the whole product is computed in size_t: 512 * 512 * 4 =
    // 1,048,576 bytes. The vector is filled once and shared by both upload benchmarks, which keeps
    // the fill out of the timed loops.
    static std::vector<uint8_t> pixels(static_cast<size_t>(kUploadSize) * kUploadSize * 4, 0x5A);
    return pixels;
}

void BM_GLESDeviceUploadTexture2D(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    GLESDeviceTargetScene& scene = GLESDeviceTargetScene::Get();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    GfxDeviceGLES& device = *scene.device;
    const std::vector<uint8_t>& pixels = UploadPixels();
    // One id serves every iteration, so the loop measures repeated uploads into an existing
    // texture; only the first iteration meets a new one.
    const TextureID texture = device.CreateTextureID();
    for (auto _ : state)
    {
        device.UploadTexture2D(texture, kTexDim2D, pixels.data(), static_cast<uint32_t>(pixels.size()), kUploadSize, kUploadSize,
                               kFormatRGBA8_UNorm, 1, 0, 0);
        device.FinishCommands();
    }
    // The texture is deleted while its id is still held, and only then is the id given back.
    device.DeleteTexture(texture);
    device.FreeTextureID(texture);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_GLESDeviceUploadTexture2D)->Unit(benchmark::kMicrosecond);

void BM_GLESRawTexImage2D(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    GLESDeviceTargetScene& scene = GLESDeviceTargetScene::Get();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    GLApi& api = scene.device->GetApi();
    const std::vector<uint8_t>& pixels = UploadPixels();
    GLuint texture = 0;
    api.glGenTextures(1, &texture);
    // glGenTextures only reserves a name; the first bind makes it a 2D texture. Doing that here
    // keeps the creation out of the loop, which binds again so that each iteration pays for a
    // bind.
    api.glBindTexture(GL_TEXTURE_2D, texture);
    for (auto _ : state)
    {
        api.glBindTexture(GL_TEXTURE_2D, texture);
        api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kUploadSize, kUploadSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        api.glFinish();
    }
    api.glDeleteTextures(1, &texture);
    scene.device->InvalidateState();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_GLESRawTexImage2D)->Unit(benchmark::kMicrosecond);

// A 1024x1024 RGBA32 texture with its 11 mip levels uploaded each iteration:
// through Texture2D::UploadTexture (the device being the process's device)
// against glBindTexture and one glTexImage2D a level called raw on a texture
// of the benchmark's own, from the texture's own pixels. glFinish ends each
// iteration in both.
constexpr int kTexture2DUploadSize = 1024;

// Makes the source texture for both mip chain benchmarks, so they upload identical pixels. The
// caller owns the result and must release it with Object::DeleteInstance. Both callers set the
// process's device before calling this.
Texture2D* MakeTexture2DForUpload()
{
    EnsureObjectModelForBenchmarks();
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->InitTexture(kTexture2DUploadSize, kTexture2DUploadSize, kTexFormatRGBA32, kTexture2DMipmaps, 1, -1, nullptr, 0);
    SharedTextureData& data = *texture->GetSharedTextureData();
    // The cast keeps the low byte: i = 37 gives 259, stored as 3. As 7 is odd, the pattern runs
    // through all 256 byte values before it repeats.
    for (size_t i = 0; i < data.data.size(); ++i)
        data.data[i] = static_cast<uint8_t>(i * 7);
    return texture;
}

void BM_Texture2DUploadTexture(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    GLESDeviceTargetScene& scene = GLESDeviceTargetScene::Get();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    // Texture2D::UploadTexture takes no device argument, so the scene's device has to be made the
    // process's device first. It is set back to null at the end of the run.
    SetGfxDevice(scene.device);
    Texture2D* texture = MakeTexture2DForUpload();
    for (auto _ : state)
    {
        texture->UploadTexture(false);
        scene.device->FinishCommands();
    }
    // Reads the texture's data, so it must come before the instance is deleted. The deletion in
    // turn comes before the device is cleared, so the texture goes while the process still has a
    // device.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(texture->GetSharedTextureData()->imageSize));
    Object::DeleteInstance(texture);
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_Texture2DUploadTexture)->Unit(benchmark::kMillisecond);

void BM_Texture2DRawTexImage2DLevels(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    GLESDeviceTargetScene& scene = GLESDeviceTargetScene::Get();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    SetGfxDevice(scene.device);
    Texture2D* texture = MakeTexture2DForUpload();
    const SharedTextureData& data = *texture->GetSharedTextureData();
    GLApi& api = scene.device->GetApi();
    GLuint name = 0;
    api.glGenTextures(1, &name);
    for (auto _ : state)
    {
        api.glBindTexture(GL_TEXTURE_2D, name);
        for (int level = 0; level < data.mipCount; ++level)
        {
            // Each level halves the size: level 0 is 1024, level 3 is 128 and level 10 is 1. The
            // lower bound of 1 keeps the size valid for any deeper level, where the shift would
            // give 0.
            const int size = std::max(1, kTexture2DUploadSize >> level);
            api.glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             data.GetData() + data.GetMipOffset(level));
        }
        api.glFinish();
    }
    api.glDeleteTextures(1, &name);
    scene.device->InvalidateState();
    // data is a reference into the texture, so its size is read before DeleteInstance ends the
    // texture's life.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.imageSize));
    Object::DeleteInstance(texture);
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_Texture2DRawTexImage2DLevels)->Unit(benchmark::kMillisecond);
} // namespace
