// Camera::WorldToScreenPoint over 10,000 points, point by point and as one
// array, beside the same projection done in a plain loop with the
// world-to-clip matrix, the camera-to-world matrix and the viewport fetched
// once. The screen is a device form's, which announces its resizes.

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int kCameraBenchmarkPoints = 10000;

// A device's screen form: 1024 x 768, announcing its resizes as the
// device's own form does, so a camera may keep the size between conversions.
class CameraBenchmarkScreen final : public ScreenManager
{
public:
    int GetWidth() override { return 1024; }
    int GetHeight() override { return 768; }
    bool AnnouncesResizes() const override { return true; }
};

ScreenManager* MakeCameraBenchmarkScreen()
{
    return new CameraBenchmarkScreen();
}

// A camera on a game object of its own, turned and moved off the origin,
// looking at a cloud of points in front of it; the screen is 1024 x 768.
class CameraBenchmarkScene
{
public:
    CameraBenchmarkScene()
    {
        EnsureObjectModelForBenchmarks();
        ScreenManager::Destroy();
        GetScreenManagerServices().makePlatformScreenManager = &MakeCameraBenchmarkScreen;
        ScreenManager::Create();
        m_GameObject = CreateObjectFromCode<GameObject>();
        m_GameObject->AddComponentInternal(CreateObjectFromCode<Transform>());
        m_Camera = CreateObjectFromCode<Camera>();
        m_GameObject->AddComponentInternal(m_Camera);
        Transform& transform = m_GameObject->GetTransform();
        transform.SetPosition(Vector3f(1.0f, 2.0f, -10.0f));
        transform.SetRotation(EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.0f), 4));
        m_Camera->ResetAspect();

        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-20.0f, 20.0f);
        m_Points.reserve(kCameraBenchmarkPoints);
        for (int i = 0; i < kCameraBenchmarkPoints; ++i)
            m_Points.push_back(Vector3f(spread(random), spread(random), 30.0f + spread(random)));
        m_Screen.resize(kCameraBenchmarkPoints);
    }
    ~CameraBenchmarkScene()
    {
        DestroyObjectImmediate(m_GameObject);
        ScreenManager::Destroy();
        GetScreenManagerServices().makePlatformScreenManager = nullptr;
    }

    Camera& GetCamera() { return *m_Camera; }
    const std::vector<Vector3f>& Points() const { return m_Points; }
    std::vector<Vector3f>& Screen() { return m_Screen; }

private:
    GameObject* m_GameObject = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<Vector3f> m_Points;
    std::vector<Vector3f> m_Screen;
};

void BM_CameraWorldToScreenPoint(benchmark::State& state)
{
    CameraBenchmarkScene scene;
    Camera& camera = scene.GetCamera();
    const std::vector<Vector3f>& points = scene.Points();
    std::vector<Vector3f>& screen = scene.Screen();
    for (auto _ : state)
    {
        for (int i = 0; i < kCameraBenchmarkPoints; ++i)
            screen[i] = camera.WorldToScreenPoint(points[i], kStereoscopicEyeMono);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCameraBenchmarkPoints);
}
BENCHMARK(BM_CameraWorldToScreenPoint);

// The array form: the pixel rectangle and the matrices fetched once per array.
void BM_CameraWorldToScreenPoints(benchmark::State& state)
{
    CameraBenchmarkScene scene;
    Camera& camera = scene.GetCamera();
    const std::vector<Vector3f>& points = scene.Points();
    std::vector<Vector3f>& screen = scene.Screen();
    for (auto _ : state)
    {
        camera.WorldToScreenPoints(points.data(), points.size(), kStereoscopicEyeMono, screen.data());
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCameraBenchmarkPoints);
}
BENCHMARK(BM_CameraWorldToScreenPoints);

// Baseline: the same projection of the same points with the matrices and the
// viewport fetched once.
void BM_CameraWorldToScreenPointBaselineMatricesOnce(benchmark::State& state)
{
    CameraBenchmarkScene scene;
    Camera& camera = scene.GetCamera();
    const std::vector<Vector3f>& points = scene.Points();
    std::vector<Vector3f>& screen = scene.Screen();
    for (auto _ : state)
    {
        const Matrix4x4f worldToClip = camera.GetWorldToClipMatrix();
        const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
        const RectInt pixels = camera.GetPixelRectRounded();
        const Rectf viewport(static_cast<float>(pixels.x), static_cast<float>(pixels.y), static_cast<float>(pixels.width),
                             static_cast<float>(pixels.height));
        for (int i = 0; i < kCameraBenchmarkPoints; ++i)
            ProjectPoint(points[i], cameraToWorld, worldToClip, viewport, screen[i]);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCameraBenchmarkPoints);
}
BENCHMARK(BM_CameraWorldToScreenPointBaselineMatricesOnce);
} // namespace
