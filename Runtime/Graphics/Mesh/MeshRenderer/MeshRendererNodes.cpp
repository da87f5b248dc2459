#include <algorithm>
#include <new>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Camera/RenderLoops/RenderNodeBatch.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Camera/RenderNodeFill/RenderNodeFill.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeCustomProperties.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshNodeBatching.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Draw flags of a mesh node: it may join a batch of several nodes, and, when
// not statically batched, be drawn instanced.
constexpr uint32_t kMeshNodeMayBatch = 1u << 0;
constexpr uint32_t kMeshNodeMayInstance = 1u << 1;

bool MeshNodeHasPendingChanges(const Mesh* mesh)
{
    return mesh != nullptr && mesh->GetDirtyFlags() != 0;
}

// Walks the context's entries of type 1 and fills a node for each mesh
// renderer that has a mesh.
void PrepareMeshRendererRun(PrepareRenderNodesContext& context, bool onJob)
{
    for (; context.position < context.end; ++context.position)
    {
        const SceneNode& sceneNode = context.GetSceneNode(context.position);
        BaseRenderer* base = sceneNode.renderer;
        if (base == nullptr || base->GetRendererType() != kRendererMesh)
            return;
        if ((sceneNode.flags & kSceneNodeRemovalPending) != 0)
            continue;
        MeshRenderer& renderer = static_cast<MeshRenderer&>(*base);
        Mesh* mesh = renderer.GetCachedMesh();
        if (mesh == nullptr)
            continue;
        Mesh* additional = renderer.IsStaticBatched() ? nullptr : renderer.GetCachedAdditionalVertexStreams();
        if (onJob)
        {
            if (MeshNodeHasPendingChanges(mesh) || MeshNodeHasPendingChanges(additional) || !Renderer::AreMaterialsReady(renderer))
            {
                context.AddRange();
                continue;
            }
        }
        else
        {
            if (MeshNodeHasPendingChanges(mesh))
                mesh->UploadMeshData();
            if (MeshNodeHasPendingChanges(additional))
                additional->UploadMeshData();
        }
        renderer.FillPreparedNode(context, sceneNode, *mesh, additional, onJob);
        ++context.outputIndex;
    }
}

// The node's draw record and callbacks; without room for the record the node
// keeps no callbacks and draws nothing.
void SetMeshNodeDrawData(RenderNode& node, PagedBuffer& allocator, Mesh& mesh, Mesh* additional)
{
    node.geometryID = static_cast<int32_t>(mesh.GetMeshId());
    node.typeData = nullptr;
    node.drawCallback = nullptr;
    node.secondDrawCallback = nullptr;
    node.multiDrawCallback = nullptr;
    node.cleanupCallback = nullptr;
    void* memory = allocator.Allocate(sizeof(MeshDrawData));
    CheckOrReturn(memory != nullptr, "Mesh draw data could not be allocated");
    MeshDrawData* record = new (memory) MeshDrawData();
    Mesh::AcquireDrawData(*record, mesh, additional, nullptr, nullptr);
    node.typeData = record;
    node.drawCallback = &MeshNodeDraw;
    node.multiDrawCallback = &DrawMeshNodesBatched;
    node.cleanupCallback = &MeshNodeRelease;
}
} // namespace

void MeshRenderer::FillPreparedNode(PrepareRenderNodesContext& context, const SceneNode& sceneNode, Mesh& mesh, Mesh* additional,
                                    bool onJob)
{
    RenderNode& node = context.nodes[context.outputIndex];
    PagedBuffer& allocator = context.pagedBuffer;
    const PrepareRenderNodesData* data = context.data;
    BaseRenderer::FillRenderNodeBase(*this, node, data != nullptr ? CalculateSceneNodeLODFade(*data, sceneNode) : 0.0f);
    if (!m_PerMaterialSheets.empty())
        FillRenderNodePropertyBlocks(*this, allocator, node);
    else
    {
        ShaderPropertySheet* sheet = m_CustomProperties;
        BaseRenderer::FillRenderNodeCustomProperties(&sheet, 1, allocator, node);
    }
    node.lodMask = sceneNode.lodMask;
    node.instanceID = GetInstanceID();
    if (data != nullptr && (data->options & kPrepareFillProbeData) != 0)
        BaseRenderer::FillRenderNodeProbeData(m_ProbeAnchor.GetInstanceID(), m_LightProbeSearchHint, 0xFFFF, data->lightingData, node);
    if (onJob)
        FillSharedMaterials(*this, allocator, node);
    else
        BaseRenderer::FillRenderNodeMaterials(*this, allocator, node);
    SetMeshNodeDrawData(node, allocator, mesh, additional);
    node.drawFlags = kMeshNodeMayBatch | (node.staticBatchSubMeshCount == 0 ? kMeshNodeMayInstance : 0u);
}

uint32_t MeshRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return 0xFFFFFFFF;
    if (MeshNodeHasPendingChanges(mesh))
        mesh->UploadMeshData();
    const uint32_t index = Super::FillRenderNode(queue, context);
    // The record holds the additional streams whether or not the renderer is
    // batched; the draw flags stay as the base fill left them.
    SetMeshNodeDrawData(queue.GetNode(index), *context.allocator, *mesh, m_CachedAdditionalVertexStreams);
    return index;
}

void PrepareMeshRendererNodes(PrepareRenderNodesContext& context)
{
    PrepareMeshRendererRun(context, false);
}

void PrepareMeshRendererNodesJob(PrepareRenderNodesContext& context)
{
    PrepareMeshRendererRun(context, true);
}

void MeshNodeDraw(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int32_t subMeshIndex)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const MeshDrawData* record = static_cast<const MeshDrawData*>(node.typeData);
    if (record == nullptr || record->sharedData == nullptr || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(node.worldMatrix, static_cast<int>(node.transformType));
    MeshVertexStreams streams;
    DrawBuffersRange range{};
    const uint32_t subMesh = subMeshIndex > 0 ? static_cast<uint32_t>(subMeshIndex) : 0u;
    if (!Mesh::PrepareSubMeshDraw(streams, range, device, *record, channelMask, subMesh, 0))
        return;
    ApplyCustomPropertiesForSubset(device, node, subMeshIndex);
    device.DrawBuffers(streams.indexBuffer, record->sharedData->GetIndexSize(), streams.streams, static_cast<int>(streams.streamCount), &range,
                       1, streams.vertexDecl);
}

namespace
{
void DrawMeshNodeAlone(const RenderNodeQueue& queue, const RenderNodeBatchDraw& draw, uint32_t channelMask)
{
    const RenderNode& node = queue.GetNode(draw.nodeIndex);
    if (node.drawCallback != nullptr)
        node.drawCallback(queue, draw.nodeIndex, channelMask, static_cast<int32_t>(draw.subMeshIndex));
}

const SubMesh* ClampedSubMesh(const SharedMeshData& mesh, uint32_t subMeshIndex)
{
    if (mesh.m_SubMeshes.empty())
        return nullptr;
    return &mesh.m_SubMeshes[std::min<size_t>(subMeshIndex, mesh.m_SubMeshes.size() - 1)];
}

bool SameStreams(const MeshVertexStreams& a, const MeshVertexStreams& b)
{
    if (a.indexBuffer != b.indexBuffer || a.streamCount != b.streamCount || a.vertexDecl != b.vertexDecl)
        return false;
    for (uint32_t i = 0; i < a.streamCount; ++i)
        if (a.streams[i].buffer != b.streams[i].buffer || a.streams[i].stride != b.streams[i].stride)
            return false;
    return true;
}

// Draws the items from `first` that belong to the first one's static batch
// (one combined mesh, one topology, the same buffers) with one DrawBuffers;
// answers the item after the run.
uint32_t DrawStaticBatchRun(GfxDevice& device, const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t first, uint32_t channelMask,
                            const MeshVertexStreams& streams, const DrawBuffersRange& firstRange)
{
    const RenderNode& node = queue.GetNode(batch.draws[first].nodeIndex);
    const MeshDrawData& record = *static_cast<const MeshDrawData*>(node.typeData);
    const SharedMeshData& mesh = *record.sharedData;
    const SubMesh* previous = ClampedSubMesh(mesh, batch.draws[first].subMeshIndex);
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    ranges.push_back(firstRange);
    const uint32_t indexSize = mesh.GetIndexSize();
    uint64_t indices = static_cast<uint64_t>(firstRange.indexCount) + (previous->topology == kPrimitiveTriangleStrip ? 3 : 0);
    uint32_t next = first + 1;
    for (; next < batch.drawCount; ++next)
    {
        const RenderNode& other = queue.GetNode(batch.draws[next].nodeIndex);
        const MeshDrawData* otherRecord = static_cast<const MeshDrawData*>(other.typeData);
        if (other.staticBatchSubMeshCount == 0 || other.multiDrawCallback != node.multiDrawCallback || otherRecord == nullptr ||
            otherRecord->sharedData != record.sharedData)
            break;
        const SubMesh* subMesh = ClampedSubMesh(mesh, batch.draws[next].subMeshIndex);
        if (subMesh == nullptr || subMesh->topology != previous->topology)
            break;
        MeshVertexStreams otherStreams;
        DrawBuffersRange range{};
        if (!Mesh::PrepareSubMeshDraw(otherStreams, range, device, *otherRecord, channelMask, batch.draws[next].subMeshIndex, 0) ||
            !SameStreams(streams, otherStreams))
            break;
        const uint64_t added = static_cast<uint64_t>(range.indexCount) + (subMesh->topology == kPrimitiveTriangleStrip ? 3 : 0);
        if (indices + added > kStaticBatchMaxIndices)
            break;
        indices += added;
        AppendStaticBatchRange(ranges, *subMesh, previous, indexSize, false);
        previous = subMesh;
    }
    device.SetWorldMatrixAndType(node.worldMatrix, 0);
    device.DrawBuffersWithIndexBuffer(streams.indexBuffer, streams.streams, static_cast<int>(streams.streamCount), ranges.data(),
                                      static_cast<int>(ranges.size()), streams.vertexDecl);
    return next;
}
} // namespace

void DrawMeshNodesBatched(const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
{
    if (batch.drawCount == 0)
        return;
    // Instanced runs and the nodes of no static batch are drawn one by one
    // through their own callbacks.
    if (batch.instancing != nullptr || !HasGfxDevice())
    {
        for (uint32_t i = 0; i < batch.drawCount; ++i)
            DrawMeshNodeAlone(queue, batch.draws[i], channelMask);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    ApplyCustomPropertiesForSubset(device, queue.GetNode(batch.draws[0].nodeIndex), static_cast<int32_t>(batch.draws[0].subMeshIndex));
    uint32_t i = 0;
    while (i < batch.drawCount)
    {
        const RenderNode& node = queue.GetNode(batch.draws[i].nodeIndex);
        const MeshDrawData* record = static_cast<const MeshDrawData*>(node.typeData);
        if (node.staticBatchSubMeshCount == 0 || record == nullptr || record->sharedData == nullptr ||
            ClampedSubMesh(*record->sharedData, batch.draws[i].subMeshIndex) == nullptr)
        {
            DrawMeshNodeAlone(queue, batch.draws[i], channelMask);
            ++i;
            continue;
        }
        MeshVertexStreams streams;
        DrawBuffersRange range{};
        if (!Mesh::PrepareSubMeshDraw(streams, range, device, *record, channelMask, batch.draws[i].subMeshIndex, 0))
        {
            ++i;
            continue;
        }
        i = DrawStaticBatchRun(device, queue, batch, i, channelMask, streams, range);
    }
}

void MeshNodeRelease(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    if (MeshDrawData* record = static_cast<MeshDrawData*>(node.typeData))
        record->Release();
}
