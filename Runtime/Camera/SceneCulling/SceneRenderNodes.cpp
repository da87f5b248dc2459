/*
 * Turns one cull's outcome into render nodes in a queue and registers that step in the shared
 * renderer scene's services.
 */
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"

void PrepareSceneRenderNodes(CullResults& results, int32_t options, RenderNodeQueue& queue)
{
    // The producers' counts are summed first because the begin call takes the total; the producers
    // themselves go to the end call.
    int32_t extraNodes = 0;
    for (const RenderNodeProducer* producer : results.nodeProducers)
        extraNodes += producer->GetNodeCount();
    PrepareRenderNodesData* data = BeginPrepareRenderNodes(queue, results.visibilityLists, results.parameters.renderers, &results.lodData,
                                                           extraNodes, options, nullptr);
    EndPrepareRenderNodes(data, &results.nodeProducers);
}

void InstallSceneCullingServices()
{
    GetSharedRendererSceneServices().prepareSceneRenderNodes = &PrepareSceneRenderNodes;
}
