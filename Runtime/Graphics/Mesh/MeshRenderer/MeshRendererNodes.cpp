/*
 * Turns mesh renderers into render nodes and draws those nodes, alone or merged. Preparation walks
 * scene entries, brings mesh data up to date or defers the entry, and stores in each node a
 * MeshDrawData record with its draw and release callbacks. DrawMeshNodesBatched then tries
 * instancing, dynamic batches transformed on the CPU and static batches sharing one combined mesh,
 * and falls back to the node's own callback. The record links the two halves: it must be acquired
 * before a draw and is released through MeshNodeRelease.
 */
#include <algorithm>
#include <new>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Camera/RenderLoops/InstancedBatchDrawing.h"
#include "Runtime/Camera/RenderLoops/RenderNodeBatch.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Camera/RenderNodeFill/RenderNodeFill.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeCustomProperties.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshDynamicBatchJobs.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshNodeBatching.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
// Draw flags of a mesh node: it may join a batch of several nodes, and, when
// not statically batched, be drawn instanced.
constexpr uint32_t kMeshNodeMayBatch = 1u << 0;
// Static batching and instancing exclude each other here, so this bit is set only for nodes with
// no static batch sub-meshes.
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
        // The run ends at the first entry of another type, with context.position left on that
        // entry rather than past it.
        if (base == nullptr || base->GetRendererType() != kRendererMesh)
            return;
        if ((sceneNode.flags & kSceneNodeRemovalPending) != 0)
            continue;
        MeshRenderer& renderer = static_cast<MeshRenderer&>(*base);
        Mesh* mesh = renderer.GetCachedMesh();
        if (mesh == nullptr)
            continue;
        // A statically batched renderer draws from the combined mesh, so its additional streams
        // are dropped on this path.
        Mesh* additional = renderer.IsStaticBatched() ? nullptr : renderer.GetCachedAdditionalVertexStreams();
        if (onJob)
        {
            // A job neither uploads mesh data nor builds materials, so one pending change or
            // unready material is enough to put the entry aside. No node is filled for it and
            // outputIndex does not move.
            if (MeshNodeHasPendingChanges(mesh) || MeshNodeHasPendingChanges(additional) || !Renderer::AreMaterialsReady(renderer))
            {
                context.AddRange();
                continue;
            }
        }
        else
        {
            // The upload comes before the node is filled, so that the draw record is acquired from
            // up-to-date mesh data.
            if (MeshNodeHasPendingChanges(mesh))
                mesh->UploadMeshData();
            if (MeshNodeHasPendingChanges(additional))
                additional->UploadMeshData();
        }
        renderer.FillPreparedNode(context, sceneNode, *mesh, additional, onJob);
        // The index advances only after a fill, so skipped entries leave no holes among the nodes:
        // of three entries with the middle one lacking a mesh, the nodes land at n and n + 1.
        ++context.outputIndex;
    }
}

// The node's draw record and callbacks; without room for the record the node
// keeps no callbacks and draws nothing.
void SetMeshNodeDrawData(RenderNode& node, PagedBuffer& allocator, Mesh& mesh, Mesh* additional)
{
    node.geometryID = static_cast<int32_t>(mesh.GetMeshId());
    // Everything is cleared before the allocation, because the check below returns early on
    // failure and the node must not keep values from earlier use.
    node.typeData = nullptr;
    node.drawCallback = nullptr;
    node.secondDrawCallback = nullptr;
    node.multiDrawCallback = nullptr;
    node.cleanupCallback = nullptr;
    void* memory = allocator.Allocate(sizeof(MeshDrawData));
    CheckOrReturn(memory != nullptr, "Mesh draw data could not be allocated");
    // The record is constructed in the paged buffer's memory, so it is never deleted on its own;
    // releasing it gives up its references and not its storage.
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
    // Without preparation data there is nothing to compute a fade from, and 0 is passed.
    BaseRenderer::FillRenderNodeBase(*this, node, data != nullptr ? CalculateSceneNodeLODFade(*data, sceneNode) : 0.0f);
    // Sheets per material take precedence; the renderer-wide sheet is passed on only when there
    // are none.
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
    // The job form relies on the readiness test made before this call in PrepareMeshRendererRun.
    if (onJob)
        FillSharedMaterials(*this, allocator, node);
    else
        BaseRenderer::FillRenderNodeMaterials(*this, allocator, node);
    SetMeshNodeDrawData(node, allocator, mesh, additional);
    // This reads the sub-mesh count from the node, so it has to follow the base fill.
    node.drawFlags = kMeshNodeMayBatch | (node.staticBatchSubMeshCount == 0 ? kMeshNodeMayInstance : 0u);
}

uint32_t MeshRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return 0xFFFFFFFF;
    // The mesh is uploaded before the base fill and before the record is acquired from it.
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
    // A node whose record could not be allocated, or whose record holds no shared data, is passed
    // over without touching the device.
    if (record == nullptr || record->sharedData == nullptr || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(node.worldMatrix, static_cast<int>(node.transformType));
    MeshVertexStreams streams;
    DrawBuffersRange range{};
    // A negative index draws sub-mesh 0, while the property lookup below still receives the index
    // as given.
    const uint32_t subMesh = subMeshIndex > 0 ? static_cast<uint32_t>(subMeshIndex) : 0u;
    // The streams and range are valid only when this succeeds, so custom properties are applied
    // after it and a failed sub-mesh changes no properties.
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
    // The callback is null when the node got no draw record; such a node is silently skipped.
    if (node.drawCallback != nullptr)
        node.drawCallback(queue, draw.nodeIndex, channelMask, static_cast<int32_t>(draw.subMeshIndex));
}

const SubMesh* ClampedSubMesh(const SharedMeshData& mesh, uint32_t subMeshIndex)
{
    if (mesh.m_SubMeshes.empty())
        return nullptr;
    // An index past the end falls back to the last sub-mesh: index 5 in a mesh with 3 sub-meshes
    // gives sub-mesh 2.
    return &mesh.m_SubMeshes[std::min<size_t>(subMeshIndex, mesh.m_SubMeshes.size() - 1)];
}

bool SameStreams(const MeshVertexStreams& a, const MeshVertexStreams& b)
{
    if (a.indexBuffer != b.indexBuffer || a.streamCount != b.streamCount || a.vertexDecl != b.vertexDecl)
        return false;
    // The stream counts were found equal above, so one loop bound serves both; only the used
    // streams are compared.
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
    // The caller has already checked this node's record, shared data and sub-mesh list and
    // prepared its streams, so none of them is tested again here.
    const RenderNode& node = queue.GetNode(batch.draws[first].nodeIndex);
    const MeshDrawData& record = *static_cast<const MeshDrawData*>(node.typeData);
    const SharedMeshData& mesh = *record.sharedData;
    const SubMesh* previous = ClampedSubMesh(mesh, batch.draws[first].subMeshIndex);
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    ranges.push_back(firstRange);
    const uint32_t indexSize = mesh.GetIndexSize();
    // Each strip is charged 3 indices extra against the limit. The first item is never tested
    // against it, so a single large sub-mesh still draws.
    uint64_t indices = static_cast<uint64_t>(firstRange.indexCount) + (previous->topology == kPrimitiveTriangleStrip ? 3 : 0);
    uint32_t next = first + 1;
    for (; next < batch.drawCount; ++next)
    {
        const RenderNode& other = queue.GetNode(batch.draws[next].nodeIndex);
        const MeshDrawData* otherRecord = static_cast<const MeshDrawData*>(other.typeData);
        // The equal callback shows that the other node was filled by this code, so its typeData
        // may be read as MeshDrawData; the test stands before the first access through
        // otherRecord. Equal shared data means the same combined mesh.
        if (other.staticBatchSubMeshCount == 0 || other.multiDrawCallback != node.multiDrawCallback || otherRecord == nullptr ||
            otherRecord->sharedData != record.sharedData)
            break;
        const SubMesh* subMesh = ClampedSubMesh(mesh, batch.draws[next].subMeshIndex);
        if (subMesh == nullptr || subMesh->topology != previous->topology)
            break;
        MeshVertexStreams otherStreams;
        DrawBuffersRange range{};
        // The item's streams have to match the first one's, because a single set of buffers and
        // one vertex declaration serve the whole draw.
        if (!Mesh::PrepareSubMeshDraw(otherStreams, range, device, *otherRecord, channelMask, batch.draws[next].subMeshIndex, 0) ||
            !SameStreams(streams, otherStreams))
            break;
        // The prepared range is used only for its index count; the range that is drawn is built
        // from the sub-mesh in the append below.
        const uint64_t added = static_cast<uint64_t>(range.indexCount) + (subMesh->topology == kPrimitiveTriangleStrip ? 3 : 0);
        if (indices + added > kStaticBatchMaxIndices)
            break;
        indices += added;
        // The previous sub-mesh is the last one accepted, which lets neighbours in the index
        // buffer collapse into one range. The order of the draws therefore matters: sub-meshes 0,
        // 1, 2 stored back to back as triangles give one range, while 0, 2, 1 give three.
        AppendStaticBatchRange(ranges, *subMesh, previous, indexSize, false);
        previous = subMesh;
    }
    // One matrix, the first node's, serves all ranges, since the vertices of a static batch share
    // one space.
    device.SetWorldMatrixAndType(node.worldMatrix, 0);
    device.DrawBuffersWithIndexBuffer(streams.indexBuffer, streams.streams, static_cast<int>(streams.streamCount), ranges.data(),
                                      static_cast<int>(ranges.size()), streams.vertexDecl);
    // This is at least first + 1, so the caller's loop moves on. The item that ended the run has
    // not been drawn and starts the next one.
    return next;
}
// A node that may join a dynamic batch: its record, sub-mesh and facts.
struct DynamicCandidate
{
    const MeshDrawData* record;
    const SubMesh* subMesh;
    // All channels of the mesh's vertex data, not only those the shader asks for; comparisons
    // between candidates mask them first.
    uint32_t meshChannels;
    uint32_t indexCount; // as written: strips + 3
};

// Whether the node's sub-mesh can be transformed on the CPU into a dynamic
// batch: 16-bit indices, no base vertex, vertices in stream 0 in the
// default formats (the batch transform reads them so).
bool GetDynamicCandidate(const RenderNode& node, uint32_t subMeshIndex, uint32_t channelMask, DynamicCandidate& out)
{
    const MeshDrawData* record = static_cast<const MeshDrawData*>(node.typeData);
    // Additional streams or a replaced stream 0 would put the drawn vertices somewhere other than
    // the mesh's own data, which is all the batch transform is given.
    if (node.staticBatchSubMeshCount != 0 || record == nullptr || record->sharedData == nullptr || record->additionalSharedData != nullptr ||
        record->stream0Replacement != nullptr)
        return false;
    const SharedMeshData& mesh = *record->sharedData;
    const SubMesh* subMesh = ClampedSubMesh(mesh, subMeshIndex);
    if (subMesh == nullptr || mesh.GetIndexSize() != 2 || subMesh->baseVertex != 0 || subMesh->indexCount == 0 || subMesh->vertexCount == 0)
        return false;
    const int32_t topology = subMesh->topology;
    if (topology != kPrimitiveTriangles && topology != kPrimitiveTriangleStrip && topology != kPrimitiveQuads)
        return false;
    const uint32_t indices = subMesh->indexCount + (topology == kPrimitiveTriangleStrip ? 1u : 0u);
    // The byte range is checked in 64 bits, so large values cannot wrap: 300 indices from byte 600
    // need a buffer of at least 1200 bytes.
    if (indices >= kDynamicBatchMaxIndices || static_cast<uint64_t>(subMesh->firstByte) + 2ull * subMesh->indexCount > mesh.m_IndexBuffer.size())
        return false;
    const VertexData& vertices = mesh.m_VertexData;
    // All channels the mesh has are checked, even those outside channelMask, because the source
    // data is later described by its channel mask alone, which implies the default formats in
    // stream 0.
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if (!vertices.HasChannel(channel))
            continue;
        const ChannelInfo& info = vertices.GetChannel(channel);
        if (info.stream != 0 || info.format != kDefaultVertexChannelFormats[channel].format ||
            GetChannelDimension(info) != kDefaultVertexChannelFormats[channel].dimension)
            return false;
    }
    // The vertex range must lie inside the mesh's data, since the CPU reads these vertices
    // directly.
    if (static_cast<uint64_t>(subMesh->firstVertex) + subMesh->vertexCount > vertices.GetVertexCount())
        return false;
    // The limits apply to the vertices of this sub-mesh and not to the whole mesh, so a small part
    // of a large mesh can still qualify.
    if (!IsMeshDynamicallyBatchable(GetMeshBatchFacts(mesh, channelMask), channelMask, subMesh->vertexCount, false))
        return false;
    out = {record, subMesh, vertices.GetChannelMask(), subMesh->indexCount + (topology == kPrimitiveTriangleStrip ? 3u : 0u)};
    return true;
}

bool IsOddNegativeScale(const RenderNode& node)
{
    // The transform type is a set of bits, so the mirrored bit is tested on its own.
    return (node.transformType & kOddNegativeScaleTransform) != 0;
}

// Draws the candidates as dynamic batches: by geometry jobs, or, for the
// meshes those could not take (no geometry memory on the device), through the
// device's own dynamic batching. Answers how many candidates were drawn from
// the front (0: the caller draws them alone).
uint32_t DrawDynamicBatch(GfxDevice& device, const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t first, uint32_t count,
                          const dynamic_array<DynamicCandidate>& candidates, uint32_t channelMask)
{
    // Without the CPU transform service neither route below can be used, and 0 sends the caller to
    // single draws.
    if (GetGfxDeviceServices().transformBatchVertexData == nullptr)
        return 0;
    // The batch transform writes the channels in channel order, each in its
    // default format, one after the other.
    const uint32_t channels = channelMask | (1u << kVertexChannelPosition);
    // The output layout always contains the position, even when the channel mask leaves it out.
    VertexChannelsInfo layoutOut{};
    uint32_t stride = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if ((channels & (1u << channel)) == 0)
            continue;
        const VertexFormatAndDimension& format = kDefaultVertexChannelFormats[channel];
        // The running stride is each channel's offset before its own size is added: a float3
        // position and a float3 normal get offsets 0 and 12 and leave a stride of 24.
        layoutOut.channels[channel] =
            ChannelInfo{0, static_cast<uint8_t>(stride), static_cast<uint8_t>(format.format), static_cast<uint8_t>(format.dimension)};
        stride += static_cast<uint32_t>(GetVertexFormatComponentSize(format.format) * format.dimension);
    }
    VertexDeclaration* declaration = device.GetVertexDeclaration(layoutOut);
    if (declaration == nullptr)
        return 0;
    // The caller collects only candidates of one topology, so the first speaks for all.
    const int32_t topology = candidates[0].subMesh->topology;

    dynamic_array<DynamicBatchMesh> meshes(kMemTempAlloc);
    meshes.reserve(count);
    for (uint32_t k = 0; k < count; ++k)
    {
        const DynamicCandidate& candidate = candidates[k];
        const RenderNode& node = queue.GetNode(batch.draws[first + k].nodeIndex);
        // The entry at k belongs to the draw at first + k; candidates, meshes and draws must keep
        // the same order for the returned count to mean the same items in each.
        meshes.push_back({candidate.record->sharedData, candidate.subMesh, node.worldMatrix, candidate.meshChannels,
                          IsOddNegativeScale(node) ? kDynamicBatchOddNegativeScale : 0u});
    }
    // The result is a count from the front: 3 of 5 means that items 0 to 2 are drawn and the
    // fallback starts at item 3.
    const uint32_t byJobs = ScheduleAndDrawDynamicBatch(device, meshes.data(), count, channels, stride, declaration, topology,
                                                         GetDynamicBatchBlockIndexBudget(GetJobWorkerThreadCount()));
    if (byJobs == count)
        return count;

    // The rest through the device's dynamic buffer; without room there they
    // are drawn alone. That batch turns the winding for all of its meshes or
    // none (its draw's transform type), so it takes the meshes from the
    // first of the rest that are mirrored as that one is; the caller draws
    // the others after.
    const bool mirrored = IsOddNegativeScale(queue.GetNode(batch.draws[first + byJobs].nodeIndex));
    uint32_t end = byJobs;
    uint32_t vertices = 0;
    uint32_t indices = 0;
    // With 2 of 6 drawn by jobs, items 2 and 3 mirrored and item 4 not, the run ends at 4. The
    // totals must be complete before batching begins, because they are passed to it as the space
    // needed.
    for (; end < count && IsOddNegativeScale(queue.GetNode(batch.draws[first + end].nodeIndex)) == mirrored; ++end)
    {
        vertices += candidates[end].subMesh->vertexCount;
        indices += candidates[end].indexCount;
    }
    device.BeginDynamicBatching(candidates[byJobs].meshChannels, channels, stride, declaration, vertices, indices, topology);
    // Batching did not start, so only the items drawn by jobs are reported, possibly none.
    if (!device.GetDynamicBatchState().active)
        return byJobs;
    for (uint32_t k = byJobs; k < end; ++k)
    {
        const DynamicCandidate& candidate = candidates[k];
        const SharedMeshData& mesh = *candidate.record->sharedData;
        const RenderNode& node = queue.GetNode(batch.draws[first + k].nodeIndex);
        VertexStreamsLayout layout{};
        // One stream is enough to describe the source, as candidates keep all their channels in
        // stream 0.
        layout.channelMasks[0] = candidate.meshChannels;
        // firstByte is an offset in bytes, so it is added before the cast to 16-bit indices;
        // GetDynamicCandidate has made sure that the mesh uses that size.
        const uint16_t* meshIndices = reinterpret_cast<const uint16_t*>(mesh.m_IndexBuffer.data() + candidate.subMesh->firstByte);
        device.DynamicBatchMesh(node.worldMatrix, mesh.m_VertexData.GetData(), candidate.subMesh->firstVertex, candidate.subMesh->vertexCount,
                                meshIndices, candidate.subMesh->indexCount, layout);
    }
    // All meshes of this batch share one mirroring state, so the type given here is right for each
    // of them.
    device.EndDynamicBatching(mirrored ? kOddNegativeScaleTransform : 0);
    return end;
}
} // namespace

namespace
{
// The mesh and sub-mesh an instanced run draws, prepared at its set-up.
struct InstancedMeshRun
{
    // The device, queue and mask are set once for the batch; the streams, range and index size are
    // overwritten by each set-up and read by the draw that follows.
    GfxDevice* device;
    const RenderNodeQueue* queue;
    uint32_t channelMask;
    MeshVertexStreams streams;
    DrawBuffersRange range;
    uint32_t indexSize;
};

bool SetUpInstancedMeshRun(void* userData, uint32_t nodeIndex, uint32_t subMeshIndex)
{
    InstancedMeshRun& run = *static_cast<InstancedMeshRun*>(userData);
    const MeshDrawData* record = static_cast<const MeshDrawData*>(run.queue->GetNode(nodeIndex).typeData);
    // Returning false reports that this node has nothing to draw, before its shared data is read.
    if (record == nullptr || record->sharedData == nullptr)
        return false;
    run.indexSize = record->sharedData->GetIndexSize();
    run.range = DrawBuffersRange{};
    return Mesh::PrepareSubMeshDraw(run.streams, run.range, *run.device, *record, run.channelMask, subMeshIndex, 0);
}

void DrawInstancedMeshRun(void* userData, uint32_t instanceCount)
{
    InstancedMeshRun& run = *static_cast<InstancedMeshRun*>(userData);
    // The prepared range is copied, so the instance count of one draw does not stay in the run for
    // the next one with the same set-up.
    DrawBuffersRange range = run.range;
    range.instanceCount = instanceCount;
    run.device->DrawBuffers(run.streams.indexBuffer, run.indexSize, run.streams.streams, static_cast<int>(run.streams.streamCount), &range, 1,
                            run.streams.vertexDecl);
}
} // namespace

void DrawMeshNodesBatched(const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
{
    if (batch.drawCount == 0)
        return;
    // An instanced run draws its mesh once per run of one mesh and sub-mesh.
    if (batch.instancing != nullptr && HasGfxDevice())
    {
        // The streams and range start empty and the index size is a starting value; the set-up
        // callback replaces all three before a draw uses them.
        InstancedMeshRun run{&GetGfxDevice(), &queue, channelMask, {}, {}, 2};
        InstancedNodeDrawCallbacks callbacks;
        callbacks.setup = &SetUpInstancedMeshRun;
        callbacks.draw = &DrawInstancedMeshRun;
        callbacks.userData = &run;
        // A false result means the instanced path did not take the batch, and control goes on to
        // the single draws below.
        if (DrawInstancedRenderNodeBatch(GetGfxDevice(), queue, batch, callbacks))
            return;
    }
    // Instanced runs without a layout and the nodes of no static batch are
    // drawn one by one through their own callbacks.
    if (batch.instancing != nullptr || !HasGfxDevice())
    {
        for (uint32_t i = 0; i < batch.drawCount; ++i)
            DrawMeshNodeAlone(queue, batch.draws[i], channelMask);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // The properties of the first draw are applied once and serve the merged draws, which set none
    // of their own; nodes drawn alone apply theirs in MeshNodeDraw.
    ApplyCustomPropertiesForSubset(device, queue.GetNode(batch.draws[0].nodeIndex), static_cast<int32_t>(batch.draws[0].subMeshIndex));
    const bool mayMerge = batch.flags != nullptr && batch.flags[kRenderNodeBatchMayMerge] != 0;
    dynamic_array<DynamicCandidate> candidates(kMemTempAlloc);
    uint32_t i = 0;
    // Each path through the loop advances i by at least one: by the batched count, by one for a
    // single or failed draw, or to the end of a static run.
    while (i < batch.drawCount)
    {
        const RenderNode& node = queue.GetNode(batch.draws[i].nodeIndex);
        const MeshDrawData* record = static_cast<const MeshDrawData*>(node.typeData);
        DynamicCandidate candidate;
        if (mayMerge && GetDynamicCandidate(node, batch.draws[i].subMeshIndex, channelMask, candidate))
        {
            // The run of candidates of one topology and channel set that fits
            // one batch; a run of one is drawn alone.
            candidates.clear();
            candidates.push_back(candidate);
            // The first candidate needs no check against the totals, since GetDynamicCandidate
            // already keeps it to 300 vertices and below the index limit.
            uint32_t vertexTotal = candidate.subMesh->vertexCount;
            uint32_t indexTotal = candidate.indexCount;
            uint32_t end = i + 1;
            for (; end < batch.drawCount; ++end)
            {
                DynamicCandidate next;
                // A candidate that would pass a limit ends the run and can start the next one.
                // With 300 vertices each, the vertex limit of 65535 admits 218 meshes (65400) and
                // stops at the next.
                if (!GetDynamicCandidate(queue.GetNode(batch.draws[end].nodeIndex), batch.draws[end].subMeshIndex, channelMask, next) ||
                    next.subMesh->topology != candidate.subMesh->topology ||
                    (next.meshChannels & channelMask) != (candidate.meshChannels & channelMask) ||
                    vertexTotal + next.subMesh->vertexCount > kDynamicBatchMaxVertices || indexTotal + next.indexCount > kDynamicBatchMaxIndices)
                    break;
                vertexTotal += next.subMesh->vertexCount;
                indexTotal += next.indexCount;
                candidates.push_back(next);
            }
            const uint32_t count = end - i;
            // Fewer items than count may have been drawn; the loop then resumes at the first
            // undrawn one and collects a new run from there. On 0 only the current item falls
            // through to the code below.
            const uint32_t batched = count >= 2 ? DrawDynamicBatch(device, queue, batch, i, count, candidates, channelMask) : 0;
            if (batched > 0)
            {
                i += batched;
                continue;
            }
        }
        // These tests also establish what DrawStaticBatchRun takes for granted: a record with
        // shared data and at least one sub-mesh.
        if (node.staticBatchSubMeshCount == 0 || record == nullptr || record->sharedData == nullptr ||
            ClampedSubMesh(*record->sharedData, batch.draws[i].subMeshIndex) == nullptr)
        {
            DrawMeshNodeAlone(queue, batch.draws[i], channelMask);
            ++i;
            continue;
        }
        MeshVertexStreams streams;
        DrawBuffersRange range{};
        // A sub-mesh that cannot be prepared is skipped and not retried alone, because the node's
        // own callback makes the same preparation call.
        if (!Mesh::PrepareSubMeshDraw(streams, range, device, *record, channelMask, batch.draws[i].subMeshIndex, 0))
        {
            ++i;
            continue;
        }
        // The run reuses the streams and range prepared here for its first item and returns the
        // next item to handle.
        i = DrawStaticBatchRun(device, queue, batch, i, channelMask, streams, range);
    }
}

void MeshNodeRelease(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    // A node that never got a record has null typeData and needs no release. The pointer itself
    // stays in the node, and the record's memory remains with the paged buffer.
    if (MeshDrawData* record = static_cast<MeshDrawData*>(node.typeData))
        record->Release();
}
