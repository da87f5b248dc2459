/*
 * Measures filling a scene with 10,000 renderers and emptying it again in a fixed shuffled order.
 * One benchmark goes through RendererScene with stub renderers, the other does the same
 * bookkeeping by hand on four parallel vectors. Both find an element at removal through a stored
 * handle, which has to follow the element whenever a removal moves it. Each iteration removes all
 * that it added, so the next one starts with nothing left in place.
 */
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Camera/RendererScene/RendererScene.h"

// Adding 10,000 renderers to the renderer scene and removing them in random
// order, beside the same swap-and-pop over plain std::vectors.

namespace
{
constexpr int kSceneBenchmarkRenderers = 10000;

// A stub with no materials and a constant layer, so that little but the scene's own work is timed.
class BenchmarkSceneRenderer final : public BaseRenderer
{
public:
    BenchmarkSceneRenderer() : BaseRenderer(kRendererMesh) {}
    int32_t GetLayer() const override { return 3; }
    uint32_t FillRenderNode(RenderNodeQueue&, const RenderNodeFillContext&) override { return 0xFFFFFFFFu; }
    int32_t GetMaterialCount() const override { return 0; }
    InstanceID GetMaterialInstanceID(int32_t) const override { return kInstanceIDNone; }
    RendererSceneHandle GetRendererSceneHandle() const override { return handle; }
    // Writes the same field the benchmark reads at removal, so a handle changed through here is
    // the one used next.
    void SetRendererSceneHandle(RendererSceneHandle newHandle) override { handle = newHandle; }
    RendererSceneHandle handle = kInvalidRendererSceneHandle;
};

// The order in which the renderers leave, the same for both runs.
std::vector<int> RemovalOrder()
{
    std::vector<int> order(kSceneBenchmarkRenderers);
    for (int i = 0; i < kSceneBenchmarkRenderers; ++i)
        order[static_cast<size_t>(i)] = i;
    // The fixed seed gives both benchmarks the same permutation within a build.
    std::mt19937 random(20261218);
    std::shuffle(order.begin(), order.end(), random);
    return order;
}

void BM_RendererSceneAddRemoveRandomOrder(benchmark::State& state)
{
    // Sized once and never grown, because the scene is handed the addresses of these elements.
    // Declared before the scene, they are also destroyed after it.
    std::vector<BenchmarkSceneRenderer> renderers(kSceneBenchmarkRenderers);
    const std::vector<int> order = RemovalOrder();
    RendererScene scene;
    for (auto _ : state)
    {
        for (BenchmarkSceneRenderer& renderer : renderers)
            renderer.handle = scene.AddRenderer(&renderer);
        for (int index : order)
        {
            BenchmarkSceneRenderer& renderer = renderers[static_cast<size_t>(index)];
            scene.RemoveRenderer(renderer.handle);
            renderer.handle = kInvalidRendererSceneHandle;
        }
        benchmark::DoNotOptimize(scene.GetNodes());
    }
    state.SetItemsProcessed(state.iterations() * kSceneBenchmarkRenderers);
}
BENCHMARK(BM_RendererSceneAddRemoveRandomOrder);

// Baseline: the nodes, boxes and visibility bytes in std::vectors, the last
// node moved into the freed slot and its owner's index rewritten directly.
void BM_RendererSceneAddRemoveRandomOrder_StdVectorBaseline(benchmark::State& state)
{
    std::vector<int32_t> handles(kSceneBenchmarkRenderers, -1);
    const std::vector<int> order = RemovalOrder();
    struct Owner
    {
        // Points into handles, which keeps its size throughout, so the address stays valid.
        int32_t* handle;
    };
    std::vector<SceneNode> nodes;
    std::vector<Owner> owners;
    std::vector<AABB> bounds;
    std::vector<uint8_t> visibility;
    for (auto _ : state)
    {
        for (int32_t& handle : handles)
        {
            SceneNode& node = nodes.emplace_back();
            node.layer = 3;
            owners.push_back(Owner{&handle});
            bounds.emplace_back();
            visibility.push_back(0);
            handle = static_cast<int32_t>(nodes.size() - 1);
        }
        for (int index : order)
        {
            const size_t removed = static_cast<size_t>(handles[static_cast<size_t>(index)]);
            const size_t last = nodes.size() - 1;
            // The last element needs no move; it is simply popped.
            if (removed != last)
            {
                nodes[removed] = nodes[last];
                // The owner is copied before the write through it below. Removing slot 1 of five
                // moves slot 4 there, and the handle that held 4 becomes 1.
                owners[removed] = owners[last];
                bounds[removed] = bounds[last];
                visibility[removed] = visibility[last];
                *owners[removed].handle = static_cast<int32_t>(removed);
            }
            nodes.pop_back();
            owners.pop_back();
            bounds.pop_back();
            visibility.pop_back();
            handles[static_cast<size_t>(index)] = -1;
        }
        benchmark::DoNotOptimize(nodes.data());
    }
    // One item is an add together with its removal.
    state.SetItemsProcessed(state.iterations() * kSceneBenchmarkRenderers);
}
BENCHMARK(BM_RendererSceneAddRemoveRandomOrder_StdVectorBaseline);
} // namespace
