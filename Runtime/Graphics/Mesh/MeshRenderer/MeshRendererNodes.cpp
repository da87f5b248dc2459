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
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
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

void DrawMeshNodesBatched(const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
{
    for (uint32_t i = 0; i < batch.drawCount; ++i)
    {
        const RenderNodeBatchDraw& draw = batch.draws[i];
        const RenderNode& node = queue.GetNode(draw.nodeIndex);
        if (node.drawCallback != nullptr)
            node.drawCallback(queue, draw.nodeIndex, channelMask, static_cast<int32_t>(draw.subMeshIndex));
    }
}

void MeshNodeRelease(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    if (MeshDrawData* record = static_cast<MeshDrawData*>(node.typeData))
        record->Release();
}
