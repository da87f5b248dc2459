#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Logging/LogAssert.h"

const char* const kIntermediateRendererAddRefusedMessage =
    "Unable to add Renderer to the Scene after Culling.\nPossible cause: A Camera callback, such as OnPreRender, called "
    "Graphics.DrawMesh.\nSolution: If this is the cause, move the callback to earlier in the frame, to in OnPreCull, for example.";

bool IntermediateRenderers::Add(BaseRenderer* renderer, const AABB& worldBounds, int64_t loadedScene)
{
    if (m_LockCount > 0)
    {
        ErrorString(kIntermediateRendererAddRefusedMessage);
        return false;
    }
    SceneNode& node = m_Nodes.emplace_back();
    node.loadedScene = loadedScene;
    node.renderer = renderer;
    if (renderer != nullptr)
    {
        node.layer = renderer->GetLayer();
        node.flags = renderer->GetShadowCastingMode() << kSceneNodeCastShadowsShift;
    }
    m_Bounds.push_back(worldBounds);
    return true;
}

void IntermediateRenderers::Clear(size_t fromIndex)
{
    if (fromIndex >= m_Nodes.size())
        return;
    for (size_t i = fromIndex; i < m_Nodes.size(); ++i)
        delete m_Nodes[i].renderer;
    m_Nodes.resize_uninitialized(fromIndex);
    m_Bounds.resize_uninitialized(fromIndex);
}
