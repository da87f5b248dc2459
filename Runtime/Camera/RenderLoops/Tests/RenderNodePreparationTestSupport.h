#pragma once

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"

// A hand-built scene of test renderers for node preparation: five visible
// lists over their own scene-node arrays. Every node a renderer fills carries
// the renderer's id (instanceID), how it was filled (drawFlags) and whether
// that happened on the main thread (batchKey).
namespace preparation_test
{
enum FillPath : uint32_t
{
    kFilledInJob = 1,
    kFilledOnMainThread = 2,
    kFilledByRendererFill = 3,
};

inline std::thread::id& MainThread()
{
    static std::thread::id id;
    return id;
}

inline void MarkNode(RenderNode& node, BaseRenderer* renderer, int32_t id, uint32_t path)
{
    node = RenderNode{};
    node.instanceID = id;
    node.drawFlags = path;
    node.batchKey = std::this_thread::get_id() == MainThread() ? 1u : 0u;
    node.renderer = renderer;
}

class TestRenderer : public BaseRenderer
{
public:
    TestRenderer(uint32_t type, int32_t id) : BaseRenderer(type), m_ID(id) {}
    uint32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context) override
    {
        MarkNode(queue.GetNode(context.nodeIndex), this, m_ID, kFilledByRendererFill);
        return context.nodeIndex;
    }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    InstanceID GetMaterialInstanceID(int32_t) const override { return kInstanceIDNone; }
    int32_t GetID() const { return m_ID; }

private:
    int32_t m_ID;
};

// A type callback following the contract: the run of its type from
// position, removal-pending entries skipped; in a job it leaves every entry
// at an odd position to the main thread when deferOdd is set.
template <bool onJob, bool deferOdd> void PrepareTestRun(PrepareRenderNodesContext& context)
{
    const uint32_t type = context.GetSceneNode(context.position).renderer->GetRendererType();
    for (; context.position < context.end; ++context.position)
    {
        const SceneNode& node = context.GetSceneNode(context.position);
        if (node.renderer->GetRendererType() != type)
            return;
        if ((node.flags & kSceneNodeRemovalPending) != 0)
            continue;
        if (onJob && deferOdd && (context.position & 1) != 0)
        {
            context.AddRange();
            continue;
        }
        // Something from the job's own pages, as real types take.
        if (context.pagedBuffer.Allocate(48) == nullptr)
            return;
        TestRenderer& renderer = static_cast<TestRenderer&>(*node.renderer);
        MarkNode(context.nodes[context.outputIndex], &renderer, renderer.GetID(), onJob ? kFilledInJob : kFilledOnMainThread);
        ++context.outputIndex;
    }
}

// Five visible lists, each over its own scene nodes.
struct TestScene
{
    struct Entry
    {
        uint32_t type;
        bool removalPending;
    };

    // Appends a renderer to list `list`, visible; its id counts up from 0
    // in the order of the global (concatenated) positions when the lists
    // are filled in order.
    void Add(int list, uint32_t type, bool removalPending = false)
    {
        const int32_t id = static_cast<int32_t>(renderers.size());
        renderers.push_back(std::make_unique<TestRenderer>(type, id));
        SceneNode node;
        node.renderer = renderers.back().get();
        node.flags = removalPending ? kSceneNodeRemovalPending : 0u;
        nodes[list].push_back(node);
        bounds[list].push_back(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
        indices[list].push_back(static_cast<int32_t>(nodes[list].size() - 1));
    }

    void Bind(IndexList* lists, RendererCullData* arrays)
    {
        for (int list = 0; list < kPrepareRenderNodesListCount; ++list)
        {
            lists[list] =
                IndexList{indices[list].data(), static_cast<int32_t>(indices[list].size()), static_cast<int32_t>(indices[list].size())};
            arrays[list] = RendererCullData{bounds[list].data(), nodes[list].data(), nodes[list].size()};
        }
    }

    std::vector<std::unique_ptr<TestRenderer>> renderers;
    std::vector<SceneNode> nodes[kPrepareRenderNodesListCount];
    std::vector<AABB> bounds[kPrepareRenderNodesListCount];
    std::vector<int32_t> indices[kPrepareRenderNodesListCount];
};

// Begin and End over the scene; the queue keeps the nodes.
inline bool PrepareTestScene(TestScene& scene, RenderNodeQueue& queue, int32_t extraNodes = 0, int32_t options = 0,
                             const RenderNodeProducerList* sources = nullptr)
{
    IndexList lists[kPrepareRenderNodesListCount];
    RendererCullData arrays[kPrepareRenderNodesListCount];
    scene.Bind(lists, arrays);
    return EndPrepareRenderNodes(BeginPrepareRenderNodes(queue, lists, arrays, nullptr, extraNodes, options), sources);
}
} // namespace preparation_test
