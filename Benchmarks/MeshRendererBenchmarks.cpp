#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Benchmarks/BenchmarkSceneObjects.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Transform/Transform.h"

// 10,000 visible mesh renderers, each on a root game object of its own with
// one shared, uploaded mesh: the immediate node preparation beside a plain
// loop copying the same RendererData records into an array, the whole
// preparation (jobs, combine step, main-thread pass) beside a plain loop of
// the renderers' own node fill on one thread, and the type-1
// transform update after every transform moved beside the world matrices and
// world boxes computed directly in a plain loop.

namespace
{
constexpr int kMeshRendererBenchCount = 10000;

struct MeshRendererBenchScene
{
    std::vector<MeshRenderer*> renderers;
    std::vector<Transform*> transforms;
    std::vector<int32_t> sceneIndices;
    Mesh* mesh = nullptr;
    // The renderers' game objects: in the renderer scene only while one of
    // these benchmarks runs.
    BenchmarkSceneObjects objects;
};

MeshRendererBenchScene& GetMeshRendererBenchScene()
{
    static MeshRendererBenchScene* s_Scene = nullptr;
    if (s_Scene != nullptr)
        return *s_Scene;
    EnsureObjectModelForBenchmarks();
    // The filter hands its mesh over through "OnDidAddComponent".
    if (!GetMessageHandler().IsSupportTableBuilt())
        GetMessageHandler().BuildSupportTable();
    s_Scene = new MeshRendererBenchScene();
    MeshRendererBenchScene& scene = *s_Scene;

    // The mesh is uploaded once on a null device, so that no preparation
    // finds it changed.
    scene.mesh = CreateObjectFromCode<Mesh>();
    const Vector3f corners[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    scene.mesh->SetVertices(corners, 4);
    scene.mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles, true, 0);
    GfxDevice* previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    NullGfxDevice* device = CreateNullGfxDevice();
    SetGfxDevice(device);
    InstallMeshGpuUpload();
    scene.mesh->UploadMeshData();
    SetGfxDevice(previous);
    DeleteGfxDevice(device);

    for (int i = 0; i < kMeshRendererBenchCount; ++i)
    {
        GameObject* gameObject = CreateObjectFromCode<GameObject>();
        gameObject->AddComponentInternal(CreateObjectFromCode<Transform>());
        gameObject->Activate();
        Transform& transform = gameObject->GetTransform();
        transform.SetLocalPosition(Vector3f(static_cast<float>(i % 100), static_cast<float>(i / 100), 0.0f));
        static_cast<MeshFilter*>(AddComponentInternal(*gameObject, TypeOf<MeshFilter>(), nullptr))->SetMesh(scene.mesh);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponentInternal(*gameObject, TypeOf<MeshRenderer>(), nullptr));
        scene.renderers.push_back(renderer);
        scene.transforms.push_back(&transform);
        scene.objects.Add(gameObject);
    }
    scene.sceneIndices.resize(scene.renderers.size());
    scene.objects.Park();
    return scene;
}

// The scene's renderers in the renderer scene while a benchmark runs, their
// places there read again (a place is given when the renderer enters the
// scene) and their transforms brought up to date.
class MeshRendererBenchShown
{
public:
    explicit MeshRendererBenchShown(MeshRendererBenchScene& scene) : m_Active(scene.objects)
    {
        for (size_t i = 0; i < scene.renderers.size(); ++i)
            scene.sceneIndices[i] = scene.renderers[i]->GetRendererSceneHandle();
        GetRendererTypeUpdates().UpdateType(nullptr, kRendererMesh);
    }

private:
    BenchmarkSceneObjects::Active m_Active;
};

void BM_MeshRenderer_PrepareNodesImmediate(benchmark::State& state)
{
    MeshRendererBenchScene& scene = GetMeshRendererBenchScene();
    const MeshRendererBenchShown shown(scene);
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodesData data;
    for (auto _ : state)
    {
        queue.GetNodes().resize_uninitialized(scene.sceneIndices.size());
        PrepareRenderNodesContext context(queue, &data);
        context.indices = scene.sceneIndices.data();
        context.end = static_cast<int32_t>(scene.sceneIndices.size());
        context.sceneNodes = GetRendererScene().GetNodes();
        PrepareMeshRendererNodes(context);
        benchmark::DoNotOptimize(context.outputIndex);
        state.PauseTiming();
        // Only filled nodes hold references for the queue to release.
        queue.GetNodes().resize_uninitialized(static_cast<size_t>(context.outputIndex));
        queue.Clear(true);
        if (context.outputIndex != kMeshRendererBenchCount)
        {
            state.SkipWithError("not every renderer gave a node");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kMeshRendererBenchCount);
}
BENCHMARK(BM_MeshRenderer_PrepareNodesImmediate)->Unit(benchmark::kMicrosecond);

// Baseline: the renderers' records copied into an array, one after another.
void BM_MeshRenderer_PrepareNodesImmediate_RendererDataCopyBaseline(benchmark::State& state)
{
    MeshRendererBenchScene& scene = GetMeshRendererBenchScene();
    const MeshRendererBenchShown shown(scene);
    std::vector<RendererData> records(scene.renderers.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < scene.renderers.size(); ++i)
            std::memcpy(static_cast<void*>(&records[i]), &scene.renderers[i]->GetRendererData(), sizeof(RendererData));
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kMeshRendererBenchCount);
}
BENCHMARK(BM_MeshRenderer_PrepareNodesImmediate_RendererDataCopyBaseline)->Unit(benchmark::kMicrosecond);

// The visible renderers as the cull hands them over: all in the dynamic list.
void BindMeshRendererBenchLists(MeshRendererBenchScene& scene, IndexList* lists, RendererCullData* arrays)
{
    RendererScene& rendererScene = GetRendererScene();
    for (int list = 0; list < kPrepareRenderNodesListCount; ++list)
    {
        lists[list] = IndexList{};
        arrays[list] = RendererCullData{};
    }
    const int32_t count = static_cast<int32_t>(scene.sceneIndices.size());
    lists[kCullDynamicRenderers] = IndexList{scene.sceneIndices.data(), count, count};
    arrays[kCullDynamicRenderers] =
        RendererCullData{rendererScene.GetDynamicBounds(), rendererScene.GetDynamicNodes(), rendererScene.GetDynamicNodeCount()};
}

// The argument is the number of job workers beside the main thread.
void BM_MeshRenderer_PrepareNodesInJobs(benchmark::State& state)
{
    MeshRendererBenchScene& scene = GetMeshRendererBenchScene();
    const MeshRendererBenchShown shown(scene);
    IndexList lists[kPrepareRenderNodesListCount];
    RendererCullData arrays[kPrepareRenderNodesListCount];
    BindMeshRendererBenchLists(scene, lists, arrays);
    RenderNodeQueue queue(kMemRenderer);
    CreateJobQueues(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        PrepareRenderNodesData* data = BeginPrepareRenderNodes(queue, lists, arrays, nullptr, 0, kPrepareFillProbeData);
        EndPrepareRenderNodes(data, nullptr);
        benchmark::DoNotOptimize(queue.preparedCount);
        state.PauseTiming();
        const bool complete = queue.GetNodeCount() == static_cast<size_t>(kMeshRendererBenchCount);
        queue.Clear(true);
        state.ResumeTiming();
        if (!complete)
        {
            state.SkipWithError("not every renderer gave a node");
            break;
        }
    }
    ShutdownJobQueues();
    DestroyJobQueues();
    state.SetItemsProcessed(int64_t{state.iterations()} * kMeshRendererBenchCount);
}
BENCHMARK(BM_MeshRenderer_PrepareNodesInJobs)->Unit(benchmark::kMicrosecond)->UseRealTime()->Arg(1)->Arg(3)->Arg(7)->Arg(14);

// Baseline: each renderer's own node fill, one after another on one thread.
void BM_MeshRenderer_PrepareNodesInJobs_PlainFillLoopBaseline(benchmark::State& state)
{
    MeshRendererBenchScene& scene = GetMeshRendererBenchScene();
    const MeshRendererBenchShown shown(scene);
    RenderNodeQueue queue(kMemRenderer);
    for (auto _ : state)
    {
        queue.GetNodes().resize_uninitialized(scene.renderers.size());
        PagedBuffer buffer(queue.GetPageAllocator());
        size_t filled = 0;
        for (; filled < scene.renderers.size(); ++filled)
        {
            const RenderNodeFillContext context{0.0f, static_cast<uint32_t>(filled), &buffer};
            if (scene.renderers[filled]->FillRenderNode(queue, context) != filled)
                break;
        }
        benchmark::DoNotOptimize(queue.GetNodes().data());
        state.PauseTiming();
        // Only filled nodes hold references for the queue to release.
        queue.GetNodes().resize_uninitialized(filled);
        queue.Clear(true);
        state.ResumeTiming();
        if (filled != scene.renderers.size())
        {
            state.SkipWithError("not every renderer gave a node");
            break;
        }
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kMeshRendererBenchCount);
}
BENCHMARK(BM_MeshRenderer_PrepareNodesInJobs_PlainFillLoopBaseline)->Unit(benchmark::kMicrosecond)->UseRealTime();

void MoveMeshRendererBenchTransforms(MeshRendererBenchScene& scene, int step)
{
    const float offset = static_cast<float>(step & 7) * 0.125f;
    for (size_t i = 0; i < scene.transforms.size(); ++i)
        scene.transforms[i]->SetLocalPosition(Vector3f(static_cast<float>(i % 100) + offset, static_cast<float>(i / 100), 0.0f));
}

// The plain loop's matrix and box of one root transform (the check's copy
// of the baseline's loop body).
void ComputeMeshRendererBenchPlain(const Vector3f& position, const AABB& local, Matrix4x4f& matrix, AABB& box)
{
    matrix.SetTRS(position, Quaternionf::identity(), Vector3f::one);
    Vector3f extent;
    for (int row = 0; row < 3; ++row)
        extent[row] = std::fabs(matrix(row, 0)) * local.GetExtent().x + std::fabs(matrix(row, 1)) * local.GetExtent().y +
                      std::fabs(matrix(row, 2)) * local.GetExtent().z;
    box = AABB(matrix.MultiplyPoint3(local.GetCenter()), extent);
}

// Whether every renderer's world matrix, world box and scene box are those
// of the plain loop for its transform's position: both sides did the same
// work.
bool MeshRendererBenchMatchesPlain(const MeshRendererBenchScene& scene, const Matrix4x4f* matrices, const AABB* boxes)
{
    const AABB* sceneBounds = GetRendererScene().GetBounds();
    for (size_t i = 0; i < scene.renderers.size(); ++i)
    {
        const TransformInfo& info = scene.renderers[i]->GetRendererData().transformInfo;
        const int32_t handle = scene.sceneIndices[i];
        if (std::memcmp(&info.worldMatrix, &matrices[i], sizeof(Matrix4x4f)) != 0 ||
            std::memcmp(&info.worldAABB, &boxes[i], sizeof(AABB)) != 0 || handle == kInvalidRendererSceneHandle ||
            std::memcmp(&sceneBounds[handle], &boxes[i], sizeof(AABB)) != 0)
            return false;
    }
    return true;
}

bool MeshRendererBenchMatchesPlain(const MeshRendererBenchScene& scene)
{
    const AABB local = scene.mesh->GetLocalAABB();
    std::vector<Matrix4x4f> matrices(scene.transforms.size());
    std::vector<AABB> boxes(scene.transforms.size());
    for (size_t i = 0; i < scene.transforms.size(); ++i)
        ComputeMeshRendererBenchPlain(scene.transforms[i]->GetLocalPosition(), local, matrices[i], boxes[i]);
    return MeshRendererBenchMatchesPlain(scene, matrices.data(), boxes.data());
}

void BM_MeshRenderer_TransformUpdate(benchmark::State& state)
{
    MeshRendererBenchScene& scene = GetMeshRendererBenchScene();
    const MeshRendererBenchShown shown(scene);
    RendererTypeUpdates& updates = GetRendererTypeUpdates();
    int step = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        MoveMeshRendererBenchTransforms(scene, ++step);
        updates.SetContextValue(static_cast<uint32_t>(step));
        state.ResumeTiming();
        updates.UpdateType(nullptr, kRendererMesh);
        benchmark::DoNotOptimize(scene.renderers.back()->GetRendererData().transformInfo.worldAABB);
    }
    if (!MeshRendererBenchMatchesPlain(scene))
        state.SkipWithError("the renderers' matrices or boxes differ from the plain loop's");
    state.SetItemsProcessed(int64_t{state.iterations()} * kMeshRendererBenchCount);
}
BENCHMARK(BM_MeshRenderer_TransformUpdate)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Baseline: each transform's matrix from its position, rotation and scale
// and its box through the matrix, written into arrays in a plain loop; the
// arrays must equal what the renderer update writes for the same positions.
void BM_MeshRenderer_TransformUpdate_DirectLoopBaseline(benchmark::State& state)
{
    MeshRendererBenchScene& scene = GetMeshRendererBenchScene();
    const MeshRendererBenchShown shown(scene);
    MoveMeshRendererBenchTransforms(scene, 3);
    std::vector<Vector3f> positions(scene.transforms.size());
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = scene.transforms[i]->GetLocalPosition();
    const Quaternionf rotation = Quaternionf::identity();
    const Vector3f scale = Vector3f::one;
    const AABB local = scene.mesh->GetLocalAABB();
    std::vector<Matrix4x4f> matrices(positions.size());
    std::vector<AABB> boxes(positions.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < positions.size(); ++i)
        {
            Matrix4x4f& matrix = matrices[i];
            matrix.SetTRS(positions[i], rotation, scale);
            Vector3f extent;
            for (int row = 0; row < 3; ++row)
                extent[row] = std::fabs(matrix(row, 0)) * local.GetExtent().x + std::fabs(matrix(row, 1)) * local.GetExtent().y +
                              std::fabs(matrix(row, 2)) * local.GetExtent().z;
            boxes[i] = AABB(matrix.MultiplyPoint3(local.GetCenter()), extent);
        }
        benchmark::DoNotOptimize(boxes.data());
        benchmark::ClobberMemory();
    }
    GetRendererTypeUpdates().UpdateType(nullptr, kRendererMesh);
    if (!MeshRendererBenchMatchesPlain(scene, matrices.data(), boxes.data()))
        state.SkipWithError("the plain loop's matrices or boxes differ from the renderers'");
    state.SetItemsProcessed(int64_t{state.iterations()} * kMeshRendererBenchCount);
}
BENCHMARK(BM_MeshRenderer_TransformUpdate_DirectLoopBaseline)->Unit(benchmark::kMicrosecond);
} // namespace
