#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Math/Matrix4x4.h"

// A device's world-view matrix (set the world matrix, then ask for world x view,
// through the virtual interface) beside the matrix product called directly, in
// the same run over the same matrices.

namespace
{
constexpr int kGfxBenchmarkMatrixCount = 256;

std::vector<Matrix4x4f> GfxBenchmarkWorldMatrices()
{
    std::vector<Matrix4x4f> matrices(kGfxBenchmarkMatrixCount);
    for (int i = 0; i < kGfxBenchmarkMatrixCount; ++i)
        matrices[i].SetTranslate(Vector3f(float(i), float(i % 7), float(i % 13)));
    return matrices;
}

Matrix4x4f GfxBenchmarkViewMatrix()
{
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.5f, -2.0f, -10.0f));
    return view;
}

void BM_DeviceWorldViewMatrix(benchmark::State& state)
{
    const std::vector<Matrix4x4f> worlds = GfxBenchmarkWorldMatrices();
    NullGfxDevice* nullDevice = CreateNullGfxDevice();
    GfxDevice* device = nullDevice;
    benchmark::DoNotOptimize(device);
    device->SetViewMatrix(GfxBenchmarkViewMatrix());
    size_t i = 0;
    for (auto _ : state)
    {
        device->SetWorldMatrix(worlds[i]);
        const Matrix4x4f& worldView = device->GetWorldViewMatrix();
        benchmark::DoNotOptimize(worldView.m_Data[12]);
        i = (i + 1) % worlds.size();
    }
    DeleteGfxDevice(nullDevice);
}
BENCHMARK(BM_DeviceWorldViewMatrix);

void BM_DirectWorldViewMatrix(benchmark::State& state)
{
    const std::vector<Matrix4x4f> worlds = GfxBenchmarkWorldMatrices();
    const Matrix4x4f view = GfxBenchmarkViewMatrix();
    Matrix4x4f worldView;
    size_t i = 0;
    for (auto _ : state)
    {
        MultiplyMatrices4x4(&view, &worlds[i], &worldView);
        benchmark::DoNotOptimize(worldView.m_Data[12]);
        i = (i + 1) % worlds.size();
    }
}
BENCHMARK(BM_DirectWorldViewMatrix);
} // namespace

// One frame's wait point with nothing pending (the null device as the
// main-thread device, point 0 its own), beside a bare call through a
// function pointer, in the same run.
namespace
{
void BM_SyncAtWaitPointNothingPending(benchmark::State& state)
{
    NullGfxDevice* device = CreateNullGfxDevice();
    device->SetFrameWaitPoint(0);
    SetGfxDevice(device);
    for (auto _ : state)
        GfxDevice::SyncAtWaitPoint(0);
    SetGfxDevice(nullptr);
    DeleteGfxDevice(device);
}
BENCHMARK(BM_SyncAtWaitPointNothingPending);

int s_GfxBenchmarkBareCalls = 0;
void GfxBenchmarkBareFunction()
{
    benchmark::DoNotOptimize(++s_GfxBenchmarkBareCalls);
}

void BM_BareFunctionCall(benchmark::State& state)
{
    void (*function)() = &GfxBenchmarkBareFunction;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(function);
        function();
    }
}
BENCHMARK(BM_BareFunctionCall);
} // namespace
