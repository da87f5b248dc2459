#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Benchmarks/ScriptingApi/ApiBenchmarkEnvironment.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Camera.h"

// Camera.WorldToScreenPoint from managed code (the point and the result
// through the internal call's slot, the receiver looked up) beside the
// camera's own conversion called directly, over the same 1,000 points in one
// run.

namespace
{
constexpr int kBenchCameraPoints = 1000;

bool BenchCameraScreenSize(int* width, int* height)
{
    *width = 1024;
    *height = 768;
    return true;
}

struct BenchCameraScene
{
    ::Camera* native = nullptr;
    managed::Ref<VeltoEngine::Camera> shell;
    std::vector<Vector3f> points;
};

BenchCameraScene& GetBenchCameraScene()
{
    static BenchCameraScene s_Scene = []
    {
        apibench::EnsureApiBenchmarkEnvironment();
        GetScreenManagerServices().mainDisplaySize = &BenchCameraScreenSize;
        if (GetScreenManager() == nullptr)
            ScreenManager::Create();
        if (GetRenderManagerPtr() == nullptr)
            CreateRenderManager();
        BenchCameraScene scene;
        GameObject* gameObject = CreateObjectFromCode<GameObject>();
        gameObject->AddComponentInternal(CreateObjectFromCode<Transform>());
        scene.native = CreateObjectFromCode<::Camera>();
        gameObject->AddComponentInternal(scene.native);
        gameObject->GetTransform().SetPosition(Vector3f(1.0f, 2.0f, -10.0f));
        scene.native->ResetAspect();
        scene.shell = managed::As<VeltoEngine::Camera>(GetOrCreateScriptingWrapper(scene.native).Get());
        for (int i = 0; i < kBenchCameraPoints; ++i)
            scene.points.push_back(Vector3f(static_cast<float>(i % 40) - 20.0f, static_cast<float>(i % 30) - 15.0f, 30.0f + static_cast<float>(i % 20)));
        return scene;
    }();
    return s_Scene;
}

void BM_CameraWorldToScreenPointThroughTheSlot(benchmark::State& state)
{
    BenchCameraScene& scene = GetBenchCameraScene();
    VeltoEngine::Camera& camera = *scene.shell;
    for (auto _ : state)
    {
        for (const Vector3f& point : scene.points)
        {
            VeltoEngine::Vector3 screen = camera.WorldToScreenPoint(VeltoEngine::Vector3(point.x, point.y, point.z));
            benchmark::DoNotOptimize(screen);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBenchCameraPoints);
}
BENCHMARK(BM_CameraWorldToScreenPointThroughTheSlot);

// Baseline: the native conversion of the same points.
void BM_CameraWorldToScreenPointNative(benchmark::State& state)
{
    BenchCameraScene& scene = GetBenchCameraScene();
    ::Camera& camera = *scene.native;
    for (auto _ : state)
    {
        for (const Vector3f& point : scene.points)
        {
            Vector3f screen = camera.WorldToScreenPoint(point, kStereoscopicEyeMono);
            benchmark::DoNotOptimize(screen);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBenchCameraPoints);
}
BENCHMARK(BM_CameraWorldToScreenPointNative);
} // namespace
