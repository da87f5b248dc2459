#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"

#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"

namespace
{
RendererPrepareCallbacks s_RendererPrepareCallbacks[kRendererPrepareTableSize];
const RendererPrepareCallbacks s_NoRendererPrepareCallbacks;
SceneNodeLODFade s_SceneNodeLODFade = nullptr;
} // namespace

PrepareRenderNodesContext::PrepareRenderNodesContext(RenderNodeQueue& queue, const PrepareRenderNodesData* data_)
    : nodes(queue.GetNodes().data()), pagedBuffer(queue.GetPageAllocator()), deferred(kMemTempJobAlloc), data(data_)
{
}

void PrepareRenderNodesContext::AddRange()
{
    deferred.push_back(PrepareRenderNodesDeferredEntry{list, position});
}

void RegisterRendererPrepareCallbacks(uint32_t rendererType, PrepareRenderNodesCallback mainThread, PrepareRenderNodesCallback job,
                                      CreateRenderNodesContextCallback createContext, DestroyRenderNodesContextCallback destroyContext)
{
    if (rendererType >= kRendererPrepareTableSize)
        return;
    s_RendererPrepareCallbacks[rendererType] = RendererPrepareCallbacks{mainThread, job, createContext, destroyContext};
}

const RendererPrepareCallbacks& GetRendererPrepareCallbacks(uint32_t rendererType)
{
    return rendererType < kRendererPrepareTableSize ? s_RendererPrepareCallbacks[rendererType] : s_NoRendererPrepareCallbacks;
}

void SetSceneNodeLODFade(SceneNodeLODFade lodFade)
{
    s_SceneNodeLODFade = lodFade;
}

float CalculateSceneNodeLODFade(const PrepareRenderNodesData& data, const SceneNode& node)
{
    if ((node.flags & kSceneNodeLODGroupMask) == 0 || node.lodMask == 0 || s_SceneNodeLODFade == nullptr)
        return 0.0f;
    return s_SceneNodeLODFade(data, node);
}
