/*
 * Takes a shared scene apart once its last reference is gone: it waits for the jobs that read it,
 * then empties the queues and hands back its light references and lightmap data.
 */
#include "Runtime/Camera/Culling/SharedRendererScene.h"

#include "Runtime/Allocator/Memory.h"

SharedRendererScene::SharedRendererScene(MemLabelId label) : memoryLabel(label), nodeQueue(label), loopNodeQueue(label) {}

SharedRendererScene::~SharedRendererScene()
{
    // The per-object list jobs read the nodes and the lights.
    SyncFence(objectLightsFence);
    SyncFence(objectProbesFence);
    nodeQueue.SyncDependentJobs();
    loopNodeQueue.SyncDependentJobs();
    nodeQueue.Clear(false);
    loopNodeQueue.Clear(false);
    for (VisibleLight& light : visibleLights)
    {
        ReleaseLightRenderData(light.lightData);
        light.lightData = nullptr;
    }
    if (lightmapSceneData != nullptr)
    {
        if (void (*release)(LightmapSceneData*) = GetSharedRendererSceneServices().releaseLightmapSceneData)
            release(lightmapSceneData);
        lightmapSceneData = nullptr;
    }
}

void SharedRendererScene::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last holder.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied first, as the member is gone after the destructor.
    const MemLabelId label = memoryLabel;
    this->~SharedRendererScene();
    VELTO_FREE(label, this);
}
