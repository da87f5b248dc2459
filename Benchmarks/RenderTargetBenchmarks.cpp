#include <benchmark/benchmark.h>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"

// Switching the active target between two created render textures beside
// binding two prepared set-ups directly, and beside the device calls a switch
// cannot do without, made directly (the set-up built from the texture's
// surfaces, as their load and store actions change, the targets, the
// viewport and the projection's flip); a covering clear beside the device's
// clear alone, on the null device in the same run.

namespace
{
constexpr int kRenderTargetSwitches = 1000;

// The null device with every format renderable, as the process's device.
class RenderTargetBenchmarkDevice
{
public:
    RenderTargetBenchmarkDevice() : m_Caps(GetGraphicsCaps()), m_Device(CreateNullGfxDevice())
    {
        EnsureObjectModelForBenchmarks();
        for (uint32_t& bits : GetGraphicsCaps().formatCaps)
            bits = 0xFFFFFFFFu;
        GetGraphicsCaps().maxRenderTextureSize = 4096;
        SetGfxDevice(m_Device);
    }
    ~RenderTargetBenchmarkDevice()
    {
        SetGfxDevice(nullptr);
        DeleteGfxDevice(m_Device);
        GetGraphicsCaps() = m_Caps;
    }
    RenderTargetBenchmarkDevice(const RenderTargetBenchmarkDevice&) = delete;
    RenderTargetBenchmarkDevice& operator=(const RenderTargetBenchmarkDevice&) = delete;

    GfxDevice& Device() { return *m_Device; }

private:
    GraphicsCaps m_Caps;
    NullGfxDevice* m_Device;
};

RenderTexture* MakeBenchmarkRenderTexture()
{
    RenderTexture* texture = CreateObjectFromCode<RenderTexture>();
    texture->SetWidth(256);
    texture->SetHeight(256);
    texture->Create();
    return texture;
}

void BM_RenderTextureSetActiveSwitches(benchmark::State& state)
{
    RenderTargetBenchmarkDevice device;
    RenderTexture* a = MakeBenchmarkRenderTexture();
    RenderTexture* b = MakeBenchmarkRenderTexture();
    for (auto _ : state)
        for (int i = 0; i < kRenderTargetSwitches; ++i)
            benchmark::DoNotOptimize(RenderTexture::SetActive((i & 1) != 0 ? b : a));
    RenderTexture::ResetActiveToBackBuffer();
    Object::DeleteInstance(a);
    Object::DeleteInstance(b);
}
BENCHMARK(BM_RenderTextureSetActiveSwitches);

void BM_DirectSetRenderTargets(benchmark::State& state)
{
    RenderTargetBenchmarkDevice device;
    RenderTexture* a = MakeBenchmarkRenderTexture();
    RenderTexture* b = MakeBenchmarkRenderTexture();
    const RenderTargetSetup setups[2] = {RenderTexture::MakeSetupForTexture(a, 0, -1, 0, 0), RenderTexture::MakeSetupForTexture(b, 0, -1, 0, 0)};
    GfxDevice& gfx = device.Device();
    for (auto _ : state)
        for (int i = 0; i < kRenderTargetSwitches; ++i)
            gfx.SetRenderTargets(setups[i & 1]);
    Object::DeleteInstance(a);
    Object::DeleteInstance(b);
}
BENCHMARK(BM_DirectSetRenderTargets);

void BM_DirectSwitchCallsOfTheSameTargets(benchmark::State& state)
{
    RenderTargetBenchmarkDevice device;
    RenderTexture* textures[2] = {MakeBenchmarkRenderTexture(), MakeBenchmarkRenderTexture()};
    GfxDevice& gfx = device.Device();
    for (auto _ : state)
        for (int i = 0; i < kRenderTargetSwitches; ++i)
        {
            const RenderTargetSetup setup = RenderTexture::MakeSetupForTexture(textures[i & 1], 0, -1, 0, 0);
            gfx.SetRenderTargets(setup);
            gfx.SetViewport(RectInt(0, 0, 256, 256));
            gfx.SetInvertProjectionMatrix(false);
        }
    Object::DeleteInstance(textures[0]);
    Object::DeleteInstance(textures[1]);
}
BENCHMARK(BM_DirectSwitchCallsOfTheSameTargets);

// The null device with one 256 x 256 target bound and a viewport covering it.
class CoveredNullGfxDevice final : public NullGfxDevice
{
public:
    CoveredNullGfxDevice()
    {
        m_Target.isColor = true;
        m_Target.width = 256;
        m_Target.height = 256;
    }
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override { return index == 0 ? &m_Target : nullptr; }
    RectInt GetViewport() override { return RectInt(0, 0, 256, 256); }

private:
    RenderSurfaceBase m_Target{};
};

void BM_ClearRenderTargetCovering(benchmark::State& state)
{
    RenderTargetBenchmarkDevice device;
    CoveredNullGfxDevice covered;
    SetGfxDevice(&covered);
    const ColorRGBAf color(0.25f, 0.5f, 0.75f, 1.0f);
    for (auto _ : state)
        ClearRenderTarget(kClearTargetColor | kClearTargetDepth, color, 1.0f, 0, nullptr);
    SetGfxDevice(&device.Device());
}
BENCHMARK(BM_ClearRenderTargetCovering);

void BM_DeviceClearAlone(benchmark::State& state)
{
    RenderTargetBenchmarkDevice device;
    const ColorRGBAf color(0.25f, 0.5f, 0.75f, 1.0f);
    GfxDevice& gfx = device.Device();
    for (auto _ : state)
        gfx.Clear(kClearTargetColor | kClearTargetDepth, color, 1.0f, 0);
}
BENCHMARK(BM_DeviceClearAlone);
} // namespace
