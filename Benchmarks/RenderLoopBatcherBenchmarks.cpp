#include <benchmark/benchmark.h>

#include "Benchmarks/BenchmarkShaders.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"

// 1,000 compatible nodes added to one batch of the draw batcher on the null
// device and flushed (the multi-draw callback draws each node with its draw
// callback, as the mesh renderer's does), beside the same 1,000 draw
// callbacks called directly (the floor).

namespace
{
constexpr uint32_t kBatcherBenchDraws = 1000;

void BatcherBenchDraw(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t, int32_t)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    GetGfxDevice().SetWorldMatrixAndType(node.worldMatrix, static_cast<int>(node.transformType));
}

void BatcherBenchMultiDraw(const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
{
    for (uint32_t i = 0; i < batch.drawCount; ++i)
    {
        const RenderNodeBatchDraw& draw = batch.draws[i];
        queue.GetNode(draw.nodeIndex).drawCallback(queue, draw.nodeIndex, channelMask, static_cast<int32_t>(draw.subMeshIndex));
    }
}

struct BatcherBench
{
    NullGfxDevice* device = nullptr;
    Shader* shader = nullptr;
    SharedMaterialData* material = nullptr;
    RenderNodeQueue* queue = nullptr;

    // What was installed before comes back after the benchmark (a scene
    // that lives longer may still use it); the pass context goes only if
    // this made it.
    GfxDevice* previousDevice = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    bool madeContext = GetGlobalShaderPassContext() == nullptr;

    BatcherBench()
    {
        device = CreateNullDeviceForShaderBenchmarks();
        // One pass whose vertex program reads positions.
        SerializedSubProgram variant;
        variant.m_GpuProgramType = 9;
        variant.m_Channels.m_SourceMap = 1;
        shader = CreateOnePassBenchmarkShader("Bench/Batcher", variant);
        material = SharedMaterialData::Create(kMemShader);

        queue = new RenderNodeQueue(kMemRenderer);
        for (uint32_t i = 0; i < kBatcherBenchDraws; ++i)
        {
            RenderNode node = {};
            node.worldMatrix = Matrix4x4f::identity;
            node.worldMatrix.Get(0, 3) = static_cast<float>(i);
            node.drawCallback = &BatcherBenchDraw;
            node.multiDrawCallback = &BatcherBenchMultiDraw;
            node.drawFlags = kRenderNodeDrawMayBatch;
            queue->GetNodes().push_back(node);
        }
    }
    // The device goes with the benchmark, as the material benchmarks' does.
    ~BatcherBench()
    {
        delete queue;
        material->Release();
        Object::DeleteInstance(shader);
        if (madeContext)
            DestroyGlobalShaderPassContext();
        SetGfxDevice(previousDevice);
        DeleteGfxDevice(device);
    }
    BatcherBench(const BatcherBench&) = delete;
    BatcherBench& operator=(const BatcherBench&) = delete;
    Prismal::Pass& GetPass() { return shader->GetParsedShader()->GetSubShader(0).GetPass(0); }
};

void BM_RenderLoopBatcherAddDrawOneBatch(benchmark::State& state)
{
    BatcherBench bench;
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    RenderLoopBatcher batcher(context, *bench.queue, true, false, false);
    if (!batcher.ApplyPass(context, *bench.material, bench.shader, bench.GetPass(), 0, kRenderNodeDrawMayBatch, false, false))
    {
        state.SkipWithError("the pass did not apply");
        return;
    }
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kBatcherBenchDraws; ++i)
            batcher.AddDraw(i, 0);
        batcher.Flush();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatcherBenchDraws);
}
BENCHMARK(BM_RenderLoopBatcherAddDrawOneBatch);

void BM_RenderLoopBatcherFloorDirectDrawCallbacks(benchmark::State& state)
{
    BatcherBench bench;
    const RenderNodeQueue& queue = *bench.queue;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kBatcherBenchDraws; ++i)
        {
            const RenderNode& node = queue.GetNode(i);
            node.drawCallback(queue, i, 1, 0);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatcherBenchDraws);
}
BENCHMARK(BM_RenderLoopBatcherFloorDirectDrawCallbacks);
} // namespace
