/*
 * Supplies the renderer that the culling tests add to the scene. Its id is what a test finds in a
 * filled node, which shows which renderer produced it; its handle is whatever the test stored
 * after adding it, and is needed to remove it again.
 */
#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"

// A scene renderer of a unit box at the origin that keeps its own scene
// handle and fills a node with its id.
class SceneCullingTestRendererBase : public BaseRenderer
{
public:
    SceneCullingTestRendererBase(uint32_t type, int32_t id) : BaseRenderer(type), m_ID(id)
    {
        GetTransformInfo().worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        GetTransformInfo().localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    }
    uint32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context) override
    {
        RenderNode& node = queue.GetNode(context.nodeIndex);
        // Clears whatever the slot held, so fields not set below have their defaults.
        node = RenderNode{};
        node.instanceID = m_ID;
        node.renderer = this;
        return context.nodeIndex;
    }
    int32_t GetLayer() const override { return 0; }
    // With no materials, the lookup below has no valid index to answer for.
    int32_t GetMaterialCount() const override { return 0; }
    InstanceID GetMaterialInstanceID(int32_t) const override { return kInstanceIDNone; }
    RendererSceneHandle GetRendererSceneHandle() const override { return m_Handle; }
    void SetRendererSceneHandle(RendererSceneHandle handle) override { m_Handle = handle; }
    int32_t GetID() const { return m_ID; }

private:
    int32_t m_ID;
    RendererSceneHandle m_Handle = kInvalidRendererSceneHandle;
};
