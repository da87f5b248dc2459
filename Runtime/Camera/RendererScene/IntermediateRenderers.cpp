/*
 * Keeps the transient renderers as two parallel arrays, nodes and boxes, which grow and shrink
 * together so that one index serves both. Add refuses while the lock count is above zero, and
 * Resize deletes the renderers it drops.
 */
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Logging/LogAssert.h"

const char* const kIntermediateRendererAddRefusedMessage =
    "Unable to add Renderer to the Scene after Culling.\nPossible cause: A Camera callback, such as OnPreRender, called "
    "Graphics.DrawMesh.\nSolution: If this is the cause, move the callback to earlier in the frame, to in OnPreCull, for example.";

// True passes ownership to this list, which later deletes the renderer in Resize; after false the
// caller still owns it.
bool IntermediateRenderers::Add(BaseRenderer* renderer, int64_t sceneMask)
{
    if (m_LockCount > 0)
    {
        ErrorString(kIntermediateRendererAddRefusedMessage);
        return false;
    }
    SceneNode& node = m_Nodes.emplace_back();
    node.loadedScene = sceneMask;
    node.renderer = renderer;
    // A null renderer still takes a slot, with an empty box, so both arrays keep equal lengths.
    if (renderer == nullptr)
    {
        m_Bounds.push_back(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)));
        return true;
    }
    node.layer = renderer->GetLayer();
    node.flags = renderer->GetShadowCastingMode() << kSceneNodeCastShadowsShift;
    m_Bounds.push_back(renderer->GetTransformInfo().worldAABB);
    return true;
}

void IntermediateRenderers::Resize(size_t count)
{
    const size_t oldCount = m_Nodes.size();
    // Deletion comes before the shrink, while the pointers can still be read; null entries are
    // harmless to delete.
    for (size_t i = count; i < oldCount; ++i)
        delete m_Nodes[i].renderer;
    if (count <= oldCount)
    {
        m_Nodes.resize_uninitialized(count);
        m_Bounds.resize_uninitialized(count);
        return;
    }
    m_Nodes.resize_initialized(count, SceneNode());
    m_Bounds.resize_initialized(count, AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)));
}
