#include <benchmark/benchmark.h>

#include "PlatformDependent/rUderaVazuda/GLContextServices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogHooks.h"

// A frame on Mesa's software driver that switches 100 times between two
// 64x64 render targets and clears each, through the OpenGL ES device
// (SetRenderTargets, Clear), against the same glBindFramebuffer and glClear
// sequence called raw on the device's own framebuffers. Each frame ends with
// glFinish, so the clears' work is inside the measured time of both.
namespace
{
constexpr int kSwitchesPerFrame = 100;

struct GLESDeviceTargetScene
{
    GfxDeviceGLES* device = nullptr;
    RenderSurfaceBase* targets[2] = {};
    RenderTargetSetup bindings[2];
    GLuint framebuffers[2] = {};

    static int ShellAPI3() { return 3; }
    static GLESDeviceTargetScene& Get();

    GLESDeviceTargetScene()
    {
        InstallGLPlatformServices();
        GetGfxDeviceSetupServices().selectedRenderingAPI = &ShellAPI3;
        SetConsoleHook([](void*, const char*, va_list) { return true; }, nullptr);
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
        SetConsoleHook(nullptr, nullptr);
        if (device == nullptr)
            return;
        for (int i = 0; i < 2; ++i)
        {
            targets[i] = device->CreateRenderColorSurface(device->CreateTextureID(), 64, 64, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
            bindings[i] = MakeEmptyRenderTargetSetup();
            bindings[i].color[0] = targets[i];
            bindings[i].colorCount = 1;
            device->SetRenderTargets(bindings[i]);
            device->GetCurrentFramebufferCache()->ApplyPendingLoadActions(false);
            framebuffers[i] = device->GetCurrentFramebufferCache()->GetBoundFramebuffer().name;
        }
    }
};

GLESDeviceTargetScene& GLESDeviceTargetScene::Get()
{
    static GLESDeviceTargetScene scene;
    return scene;
}

void BM_GLESDeviceTargetSwitchesAndClears(benchmark::State& state)
{
    GLESDeviceTargetScene& scene = GLESDeviceTargetScene::Get();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    GfxDeviceGLES& device = *scene.device;
    const ColorRGBAf colors[2] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1)};
    for (auto _ : state)
    {
        for (int i = 0; i < kSwitchesPerFrame; ++i)
        {
            device.SetRenderTargets(scene.bindings[i & 1]);
            device.Clear(1, colors[i & 1], 1.0f, 0);
        }
        device.FinishCommands();
    }
    state.SetItemsProcessed(state.iterations() * kSwitchesPerFrame);
}
BENCHMARK(BM_GLESDeviceTargetSwitchesAndClears)->Unit(benchmark::kMicrosecond);

void BM_GLESRawTargetSwitchesAndClears(benchmark::State& state)
{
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
} // namespace
