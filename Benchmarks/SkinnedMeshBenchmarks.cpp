#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Benchmarks/BenchmarkSceneObjects.h"
#include "Benchmarks/BenchmarkSkinnedFigure.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRendererManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/SkinVertices.h"
#include "Runtime/Transform/Transform.h"

// One figure of the mannequin's size (22 bones, a box of 24 vertices on each,
// positions, normals and tangents, each vertex fully on its bone, four
// influences read) posed once: the per-frame skinning step
// (UpdateAllSkinnedMeshes: skin matrices from the prepared bones and the
// deformation into the mapped buffer of a host-memory device) beside the
// core's skinning loop called directly on the same vertices with matrices
// computed once from the same bone transforms.

namespace
{
constexpr int kSkinBenchBones = 22;
constexpr int kSkinBenchVerticesPerBone = 24;

// The null device with buffers in host memory, so that the skinning has
// somewhere to write.
class SkinBenchDevice final : public NullGfxDevice
{
public:
    class Buffer final : public GfxBuffer
    {
    public:
        explicit Buffer(const GfxBufferDesc& desc) : GfxBuffer(desc), bytes(static_cast<size_t>(desc.size)) {}
        std::vector<uint8_t> bytes;
    };
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override { return new Buffer(desc); }
    void DeleteBuffer(GfxBuffer* buffer) override { delete static_cast<Buffer*>(buffer); }
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t) override
    {
        Buffer& own = *static_cast<Buffer*>(buffer);
        if (data != nullptr)
            std::memcpy(own.bytes.data(), data, own.bytes.size());
    }
    void* BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t) override { return static_cast<Buffer*>(buffer)->bytes.data() + offset; }
    void EndBufferWrite(GfxBuffer*, uint64_t) override {}
};

struct SkinBenchFigure
{
    SkinBenchDevice device;
    SkinnedMeshRenderer* renderer = nullptr;
    Mesh* mesh = nullptr;
    std::vector<Transform*> bones;
    // The figure: active only while its skinning benchmark runs.
    BenchmarkSceneObjects objects;
};

SkinBenchFigure& GetSkinBenchFigure()
{
    static SkinBenchFigure* s_Figure = nullptr;
    if (s_Figure != nullptr)
        return *s_Figure;
    EnsureObjectModelForBenchmarks();
    if (!GetMessageHandler().IsSupportTableBuilt())
        GetMessageHandler().BuildSupportTable();
    s_Figure = new SkinBenchFigure();
    SkinBenchFigure& figure = *s_Figure;
    // The figure's mesh is made on its own device, which is the engine's
    // only while the figure is made and while its benchmark runs.
    GfxDevice* previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&figure.device);
    InstallMeshGpuUpload();

    GameObject* root = CreateObjectFromCode<GameObject>();
    root->AddComponentInternal(CreateObjectFromCode<Transform>());
    root->Activate();
    // A spine of six, two arms and two legs of four.
    const int parents[kSkinBenchBones] = {-1, 0, 1, 2, 3, 4, 3, 6, 7, 8, 3, 10, 11, 12, 0, 14, 15, 16, 0, 18, 19, 20};
    for (int i = 0; i < kSkinBenchBones; ++i)
    {
        GameObject* bone = CreateObjectFromCode<GameObject>();
        bone->AddComponentInternal(CreateObjectFromCode<Transform>());
        bone->Activate();
        Transform& parent = parents[i] < 0 ? root->GetTransform() : *figure.bones[static_cast<size_t>(parents[i])];
        bone->GetTransform().SetParent(&parent, kLocalPositionStays);
        bone->GetTransform().SetLocalPosition(Vector3f(0.05f * static_cast<float>(i % 3), 0.3f, 0.0f));
        figure.bones.push_back(&bone->GetTransform());
    }

    const uint32_t count = kSkinBenchBones * kSkinBenchVerticesPerBone;
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector4f> tangents;
    std::vector<BoneWeights4> weights;
    std::vector<Matrix4x4f> bindPoses;
    for (int b = 0; b < kSkinBenchBones; ++b)
    {
        const Matrix4x4f world = figure.bones[static_cast<size_t>(b)]->GetLocalToWorldMatrix();
        Matrix4x4f bind;
        Matrix4x4f::InvertFull(world, bind);
        bindPoses.push_back(bind);
        for (int k = 0; k < kSkinBenchVerticesPerBone; ++k)
        {
            const float t = static_cast<float>(k) / kSkinBenchVerticesPerBone;
            positions.push_back(world.MultiplyPoint3(Vector3f(0.1f * t, 0.2f * t, 0.05f)));
            normals.push_back(Normalize(Vector3f(1.0f - t, t, 0.5f)));
            tangents.push_back(Vector4f(0, 1, 0, 1));
            weights.push_back(BoneWeights4{{1, 0, 0, 0}, {b, 0, 0, 0}});
        }
    }
    figure.mesh = CreateObjectFromCode<Mesh>();
    figure.mesh->SetVertices(positions.data(), count);
    figure.mesh->SetNormals(normals.data(), count);
    figure.mesh->SetTangents(tangents.data(), count);
    figure.mesh->SetBoneWeights(weights.data(), count);
    figure.mesh->SetBindPoses(bindPoses.data(), kSkinBenchBones);
    std::vector<uint32_t> indices;
    for (uint32_t v = 0; v + 2 < count; v += 3)
        indices.insert(indices.end(), {v, v + 1, v + 2});
    figure.mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles, true, 0);

    figure.renderer = static_cast<SkinnedMeshRenderer*>(AddComponentInternal(*root, TypeOf<SkinnedMeshRenderer>(), nullptr));
    std::vector<PPtr<Transform>> bonePointers;
    for (Transform* bone : figure.bones)
        bonePointers.push_back(PPtr<Transform>(bone));
    figure.renderer->SetBones(bonePointers.data(), bonePointers.size());
    figure.renderer->SetMesh(figure.mesh);
    for (size_t i = 0; i < figure.bones.size(); ++i)
        figure.bones[i]->SetLocalRotation(EulerToQuaternion(Vector3f(0.1f * static_cast<float>(i % 5), 0.2f, -0.15f), 0));
    figure.objects.Add(root);
    figure.objects.Park();
    SetGfxDevice(previous);
    return figure;
}

// The figure's vertices through the core's loop with its current matrices.
std::vector<uint8_t> SkinBenchKernelOutput(SkinBenchFigure& figure, std::vector<Matrix4x4f>& matrices)
{
    const Matrix4x4f base = figure.renderer->GetTransform().GetWorldToLocalMatrixNoScale();
    matrices.clear();
    for (size_t i = 0; i < figure.bones.size(); ++i)
        matrices.push_back(base * figure.bones[i]->GetLocalToWorldMatrix() * figure.mesh->GetBindPoses()[i]);
    const VertexData& data = figure.mesh->GetVertexData();
    const uint8_t* source = data.GetData() + data.GetStream(0).offset;
    std::vector<uint8_t> output(size_t{data.GetVertexCount()} * data.GetStream(0).stride);
    GetSkinVerticesKernels().Get(4, kSkinPositionNormalTangent)(matrices.data(), source, source + output.size(), figure.mesh->GetBoneInfluences(4),
                                                                 output.data());
    return output;
}

// The engine's device while the figure's benchmark runs, put back after.
class SkinBenchDeviceScope
{
public:
    explicit SkinBenchDeviceScope(GfxDevice& device) : m_Previous(HasGfxDevice() ? &GetGfxDevice() : nullptr) { SetGfxDevice(&device); }
    ~SkinBenchDeviceScope() { SetGfxDevice(m_Previous); }
    SkinBenchDeviceScope(const SkinBenchDeviceScope&) = delete;
    SkinBenchDeviceScope& operator=(const SkinBenchDeviceScope&) = delete;

private:
    GfxDevice* m_Previous;
};

void BM_SkinnedMeshUpdateAllSkinnedMeshes(benchmark::State& state)
{
    SkinBenchFigure& figure = GetSkinBenchFigure();
    // The program's other benchmarks leave devices of their own, or none, as
    // the engine's: the figure's is the engine's while it runs.
    const SkinBenchDeviceScope device(figure.device);
    const BenchmarkSceneObjects::Active active(figure.objects);
    const BenchmarkSkinnedFigureShown shown(*figure.renderer);
    SkinnedMeshRendererManager& manager = *GetSkinnedMeshRendererManager();
    manager.UpdateAllSkinnedMeshes(1, nullptr);
    std::vector<Matrix4x4f> matrices;
    // The prepared bones compose their matrices in their own order: the
    // vertices agree to rounding.
    const GfxBuffer* skinned = figure.renderer->GetSkinnedVertexBuffer();
    const std::vector<uint8_t> expected = SkinBenchKernelOutput(figure, matrices);
    bool same = skinned != nullptr && static_cast<const SkinBenchDevice::Buffer*>(skinned)->bytes.size() == expected.size();
    for (size_t i = 0; same && i + 4 <= expected.size(); i += 4)
    {
        float a;
        float b;
        std::memcpy(&a, static_cast<const SkinBenchDevice::Buffer*>(skinned)->bytes.data() + i, 4);
        std::memcpy(&b, expected.data() + i, 4);
        same = std::fabs(a - b) <= 1e-4f;
    }
    if (!same)
    {
        state.SkipWithError("the skinning step's vertices differ from the core loop's");
        return;
    }
    for (auto _ : state)
    {
        manager.UpdateAllSkinnedMeshes(1, nullptr);
        benchmark::DoNotOptimize(figure.renderer->GetSkinnedVertexBuffer());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * figure.mesh->GetVertexCount());
}
BENCHMARK(BM_SkinnedMeshUpdateAllSkinnedMeshes);

// Baseline: the same vertices through the core's loop, matrices computed
// once from the same bones.
void BM_SkinnedMeshUpdateAllSkinnedMeshesBaselineKernel(benchmark::State& state)
{
    SkinBenchFigure& figure = GetSkinBenchFigure();
    const Matrix4x4f base = figure.renderer->GetTransform().GetWorldToLocalMatrixNoScale();
    std::vector<Matrix4x4f> matrices;
    for (size_t i = 0; i < figure.bones.size(); ++i)
        matrices.push_back(base * figure.bones[i]->GetLocalToWorldMatrix() * figure.mesh->GetBindPoses()[i]);
    const VertexData& data = figure.mesh->GetVertexData();
    const uint8_t* source = data.GetData() + data.GetStream(0).offset;
    const uint8_t* end = source + size_t{data.GetVertexCount()} * data.GetStream(0).stride;
    const void* influences = figure.mesh->GetBoneInfluences(4);
    std::vector<uint8_t> output(static_cast<size_t>(end - source));
    const SkinVerticesFunc kernel = GetSkinVerticesKernels().Get(4, kSkinPositionNormalTangent);
    for (auto _ : state)
    {
        kernel(matrices.data(), source, end, influences, output.data());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * data.GetVertexCount());
}
BENCHMARK(BM_SkinnedMeshUpdateAllSkinnedMeshesBaselineKernel);
} // namespace
