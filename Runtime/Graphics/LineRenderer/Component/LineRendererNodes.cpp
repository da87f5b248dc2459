/*
 * Makes render nodes for lines whose geometry jobs were scheduled since the last wait point.
 * FillRenderNode adds one line to a queue, while the two preparation functions share
 * PrepareLineRendererRun, which walks scene nodes and fills consecutive output nodes. Both paths
 * end in SetLineNodeDrawData, which copies the line's geometry record into the node, so
 * ScheduleGeometryJobs has to run for the camera before either of them.
 */
#include <new>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Camera/RenderNodeFill/RenderNodeFill.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Graphics/LineNodeDraw/LineNodeDraw.h"
#include "Runtime/Graphics/LineRenderer/Component/LineRenderer.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// A line node may join a batch; the word after the draw flags tells the
// batcher the node's layout (the lighting-data byte) among line nodes.
constexpr uint32_t kLineNodeDrawFlags = 1;
constexpr uint32_t kLineNodeBatchKind = 12;

// The node draws a copy of this camera's geometry record, taken from the
// node list's allocator; without room the node draws nothing.
void SetLineNodeDrawData(RenderNode& node, PagedBuffer& allocator, const LineGeometryRecord& geometry)
{
    // Cleared before the allocation, because the check below leaves the function when there is no
    // memory.
    ClearRenderNodeCustomDraw(node);
    void* memory = allocator.Allocate(sizeof(GeometryJobNodeData));
    CheckOrReturn(memory != nullptr, "Line draw data could not be allocated");
    GeometryJobNodeData* record = new (memory) GeometryJobNodeData();
    record->fenceId = geometry.fenceId;
    record->buffer = geometry.buffer;
    record->firstByte = geometry.firstByte;
    record->hasNormalsAndTangents = geometry.generateLightingData;
    record->vertexCount = geometry.vertexCount;
    node.typeData = record;
    node.drawCallback = &DrawGeometryJobNode;
    node.multiDrawCallback = &DrawGeometryJobNodesBatched;
    // The record lies in the allocator's pages, so the node has nothing of its own to free.
    node.cleanupCallback = nullptr;
    node.drawFlags = kLineNodeDrawFlags;
    // The kind leaves bit 0 free for the lighting byte: 12 | 1 = 13 with normals and tangents, 12
    // without, so lines of different vertex layouts get different keys.
    node.batchKey = geometry.generateLightingData | kLineNodeBatchKind;
}

void FillPreparedLineNode(PrepareRenderNodesContext& context, const SceneNode& sceneNode, const LineRenderer& renderer, bool onJob)
{
    RenderNode& node = context.nodes[context.outputIndex];
    PagedBuffer& allocator = context.pagedBuffer;
    const PrepareRenderNodesData* data = context.data;
    BaseRenderer::FillRenderNodeBase(renderer, node, data != nullptr ? CalculateSceneNodeLODFade(*data, sceneNode) : 0.0f);
    if (!renderer.GetPerMaterialPropertySheets().empty())
        Renderer::FillRenderNodePropertyBlocks(renderer, allocator, node);
    else
    {
        ShaderPropertySheet* sheet = renderer.GetCustomProperties();
        BaseRenderer::FillRenderNodeCustomProperties(&sheet, 1, allocator, node);
    }
    node.lodMask = sceneNode.lodMask;
    node.instanceID = renderer.GetInstanceID();
    if (data != nullptr && (data->options & kPrepareFillProbeData) != 0)
        BaseRenderer::FillRenderNodeProbeData(kInstanceIDNone, const_cast<LineRenderer&>(renderer).GetLightProbeSearchHint(), 0xFFFF,
                                              data->lightingData, node);
    // The job path relies on the caller having found the materials ready; the other path makes no
    // such test.
    if (onJob)
        Renderer::FillSharedMaterials(renderer, allocator, node);
    else
        BaseRenderer::FillRenderNodeMaterials(renderer, allocator, node);
    SetLineNodeDrawData(node, allocator, renderer.GetGeometryRecord());
}

void PrepareLineRendererRun(PrepareRenderNodesContext& context, bool onJob)
{
    // The context carries the progress: on return, position is the end of the range or the first
    // node that is not a line, which stays unconsumed.
    for (; context.position < context.end; ++context.position)
    {
        const SceneNode& sceneNode = context.GetSceneNode(context.position);
        BaseRenderer* base = sceneNode.renderer;
        if (base == nullptr || base->GetRendererType() != kRendererLine)
            return;
        if ((sceneNode.flags & kSceneNodeRemovalPending) != 0)
            continue;
        const LineRenderer& renderer = static_cast<const LineRenderer&>(*static_cast<Renderer*>(base));
        if (!renderer.HasGeometryOfThisFrame())
            continue;
        // Only a worker has to ask this. A line that isn't ready is handed to AddRange and takes
        // no output node here.
        if (onJob && !Renderer::AreMaterialsReady(renderer))
        {
            context.AddRange();
            continue;
        }
        FillPreparedLineNode(context, sceneNode, renderer, onJob);
        // Advances for filled nodes only, so skipped lines leave no gaps in the output.
        ++context.outputIndex;
    }
}
} // namespace

uint32_t LineRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context)
{
    // A record of an earlier frame (a command buffer drawing a line no
    // camera culled this frame) names a buffer returned at the wait point.
    if (!HasGeometryOfThisFrame())
        return 0xFFFFFFFF;
    // The check comes before this call because a node, once added, would stay in the queue without
    // geometry to draw. The draw data is set afterwards, on the node whose index the base class
    // returns.
    const uint32_t index = Super::FillRenderNode(queue, context);
    SetLineNodeDrawData(queue.GetNode(index), *context.allocator, m_Geometry);
    return index;
}

void LineRenderer::PrepareRenderNodes(PrepareRenderNodesContext& context)
{
    PrepareLineRendererRun(context, false);
}

void LineRenderer::PrepareRenderNodesJob(PrepareRenderNodesContext& context)
{
    PrepareLineRendererRun(context, true);
}
