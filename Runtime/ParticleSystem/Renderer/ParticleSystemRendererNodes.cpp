// A particle renderer's render nodes and their draws. Each node carries a
// copy of the renderer's frame block (where its geometry went in the
// batch's shared buffers); the draws turn the copies of a batch into ranges
// of one device call: trail strips for the second material slot, quads from
// the shared quad index list or CPU-built mesh copies for the others. The
// mask-interaction variants draw with the sprite masks' stencil states.

#include <algorithm>
#include <new>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteRendererNodes.h"
#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Camera/RenderLoops/RenderNodeBatch.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Camera/RenderNodeFill/RenderNodeFill.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeCustomProperties.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/Renderer/ParticleDrawRanges.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRendererNodes.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Trail vertices: position, colour, UV0; lit ones add normal and tangent.
constexpr uint32_t kTrailVertexChannels = 25;
// As bit masks, 25 is 16 + 8 + 1 and 31 adds 4 and 2, the two channels that only lit trails carry.
constexpr uint32_t kLitTrailVertexChannels = 31;
const StaticVertexFormatHandle* const s_TrailVertexFormat = DeclareStaticVertexFormat(kTrailVertexChannels);
const StaticVertexFormatHandle* const s_LitTrailVertexFormat = DeclareStaticVertexFormat(kLitTrailVertexChannels);

// DrawTrails takes only draws with this sub-mesh index and DrawGeometry skips them, so no draw of
// a batch is handled by both.
constexpr int32_t kTrailSubset = 1;

// The cast holds only for nodes whose data came from SetParticleNodeDrawData. The result can be
// null, and both draw loops skip such a node.
const ParticleNodeData* NodeDataOf(const RenderNodeQueue& queue, uint32_t nodeIndex)
{
    return static_cast<const ParticleNodeData*>(queue.GetNode(nodeIndex).typeData);
}

GeometryBufferReference Reference(const GeometryBufferHandle& handle)
{
    GeometryBufferReference reference{};
    reference.buffer = handle.buffer;
    reference.flag = handle.valid;
    reference.kind = static_cast<int32_t>(handle.target);
    reference.mappedData = handle.mapped;
    return reference;
}

VertexDeclaration* DeclarationOf(GfxDevice& device, MeshVertexFormat* format, uint32_t channelMask)
{
    return format != nullptr ? format->GetVertexDeclaration(device, channelMask) : nullptr;
}

VertexDeclaration* TrailDeclaration(GfxDevice& device, bool lit, uint32_t channelMask)
{
    const StaticVertexFormatHandle* handle = lit ? s_LitTrailVertexFormat : s_TrailVertexFormat;
    return DeclarationOf(device, handle != nullptr ? handle->GetFormat() : nullptr, channelMask);
}

// The trail strips of the batch's second-slot draws, in one call.
void DrawTrails(GfxDevice& device, const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask,
                dynamic_array<DrawBuffersRange>& ranges)
{
    // The array is scratch space shared with DrawGeometry, which appends without clearing. It must
    // therefore be empty again on return: either nothing was added, or the clear at the end
    // empties it.
    ranges.clear();
    const ParticleNodeData* first = nullptr;
    for (uint32_t i = 0; i < batch.drawCount; ++i)
    {
        const RenderNodeBatchDraw& draw = batch.draws[i];
        const ParticleNodeData* data = NodeDataOf(queue, draw.nodeIndex);
        if (data == nullptr || static_cast<int32_t>(draw.subMeshIndex) != kTrailSubset || data->block.particleCount == 0 ||
            data->block.trailVertexCount == 0)
            continue;
        // The first copy with a trail supplies the buffer, fence and vertex layout for the whole
        // call, so the copies of a batch must agree on these.
        if (first == nullptr)
            first = data;
        const uint32_t stride = ParticleTrailStride(data->block.trailLightingData != 0);
        AddParticleTrailRange(ranges, data->block.trailVertexOffset, data->block.trailVertexCount, stride);
    }
    if (first == nullptr)
        return;
    const bool lit = first->block.trailLightingData != 0;
    const GeometryBufferReference noIndices{};
    // Trails have no index list, hence the empty reference and index stride 0; the strips are read
    // straight from the vertices. The fence names the geometry job that writes them.
    device.DrawBuffersFromGeometryJob(Reference(first->block.trailBuffer), ParticleTrailStride(lit), noIndices, 0,
                                      static_cast<int>(first->block.trailFence), ranges.data(), ranges.size(),
                                      MakeGeometryJobDrawInfo(TrailDeclaration(device, lit, channelMask), false));
    ranges.clear();
}

// The sheet's sprite texture as "_MainTex" (2D), when the copy has one.
void ApplyParticleMainTexture(GfxDevice& device, const ParticleNodeData& data)
{
    // Zero stands for no texture, and the shader properties then stay as they are.
    if (data.mainTexture == 0)
        return;
    static const FastPropertyName mainTexture("_MainTex");
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemTempAlloc);
    if (sheet == nullptr)
        return;
    sheet->SetTextureID(mainTexture, static_cast<int32_t>(data.mainTexture), 2, 0);
    device.SetShaderProperties(sheet);
    // Gives up the reference that Create returned, once the device has been handed the values.
    sheet->Release();
}

// Procedurally instanced meshes: after the copy's records are in its
// instance buffer, one instanced draw of sub-mesh 0 of each mesh with
// instances, its records from the running instance count on. The buffer is
// the renderer's: a renderer destroyed since the node was made draws none.
void DrawInstancedMeshes(GfxDevice& device, const ParticleNodeData& data, uint32_t channelMask)
{
    const ParticleSystemGeometryBlock& block = data.block;
    const ParticleSystemRenderer* renderer = PPtr<ParticleSystemRenderer>::FromInstanceID(data.renderer).GetIfLoaded();
    const ComputeBuffer* buffer = renderer != nullptr ? renderer->GetInstanceBuffer() : nullptr;
    if (buffer == nullptr)
        return;
    int fence = static_cast<int>(block.instancedFence);
    // The records are written by a geometry job, so the draws must not be issued before that job
    // has finished.
    device.WaitGeometryJob(fence);
    static const FastPropertyName uvShiftData("velto_ParticleUVShiftData");
    static const FastPropertyName useMeshColors("velto_ParticleUseMeshColors");
    static const FastPropertyName instanceData("velto_ParticleInstanceData");
    static const FastPropertyName baseInstanceID("velto_BaseInstanceID");
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemTempAlloc);
    if (sheet == nullptr)
        return;
    const ParticleMeshBlock& meshes = block.meshBlock;
    // One sheet serves all meshes of the copy: these three values are set once, and only the base
    // instance changes inside the loop.
    sheet->SetVector(uvShiftData, Vector4f(meshes.uvShift[0], meshes.uvShift[1], meshes.uvShift[2], meshes.uvShift[3]), kShaderPropFlagNone);
    sheet->SetFloat(useMeshColors, kShaderPropFlagNone, meshes.meshColors != 0 ? 1.0f : 0.0f);
    // The buffer is taken from the live renderer because SetParticleNodeDrawData clears the
    // pointer in the node's copy.
    sheet->SetBuffer(instanceData, static_cast<int32_t>(buffer->GetBufferID().m_ID), kShaderPropFlagNone);
    uint32_t first = 0;
    // Keeps the index inside the mesh slots and the node's list of mesh IDs.
    const int count = std::clamp(meshes.meshCount, 0, 4);
    for (int m = 0; m < count; ++m)
    {
        const int32_t instances = meshes.meshes[m].instanceCount;
        if (instances <= 0)
            continue;
        // The running count moves on before the mesh is looked up, so a mesh that cannot be loaded
        // still uses up its records. With counts 5, 0 and 3 the bases are 0, none and 5, and the
        // last stays 5 even if the first mesh is gone. Advancing later would give the following
        // meshes the wrong records.
        const uint32_t base = first;
        first += static_cast<uint32_t>(instances);
        Mesh* mesh = PPtr<Mesh>::FromInstanceID(data.meshes[m]).Get();
        if (mesh == nullptr)
            continue;
        // Pending changes are uploaded only when the mesh is readable or keeps its vertices.
        if (mesh->GetDirtyFlags() != 0 && (mesh->IsReadable() || mesh->GetKeepVertices()))
            mesh->UploadMeshData();
        MeshDrawData draw;
        Mesh::AcquireDrawData(draw, *mesh, nullptr, nullptr, nullptr);
        MeshVertexStreams streams;
        DrawBuffersRange range{};
        if (Mesh::PrepareSubMeshDraw(streams, range, device, draw, channelMask, 0, 0))
        {
            // The added half keeps the number off the integer boundary: base 5 goes out as 5.5,
            // which truncates to 5 even after a small rounding error.
            sheet->SetFloat(baseInstanceID, kShaderPropFlagNone, static_cast<float>(base) + 0.5f);
            // Set again for each mesh, since the base instance differs from draw to draw.
            device.SetShaderProperties(sheet);
            range.instanceCount = static_cast<uint32_t>(instances);
            range.baseInstance = base;
            device.DrawBuffers(streams.indexBuffer, draw.sharedData->GetIndexSize(), streams.streams, static_cast<int>(streams.streamCount),
                               &range, 1, streams.vertexDecl);
        }
        // Pairs with AcquireDrawData and must run whether or not the sub-mesh could be prepared.
        draw.Release();
    }
    sheet->Release();
}

// Gathers the batch's non-trail draws into ranges and issues them as one call. The template flag
// picks CPU-built meshes or quads at compile time. Instanced copies are the exception: they are
// drawn at once inside the loop and add no range.
template <bool Meshes>
void DrawGeometry(GfxDevice& device, const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask,
                  dynamic_array<DrawBuffersRange>& ranges)
{
    const ParticleNodeData* first = nullptr;
    for (uint32_t i = 0; i < batch.drawCount; ++i)
    {
        const RenderNodeBatchDraw& draw = batch.draws[i];
        const ParticleNodeData* data = NodeDataOf(queue, draw.nodeIndex);
        if (data == nullptr || static_cast<int32_t>(draw.subMeshIndex) == kTrailSubset || data->block.particleCount == 0)
            continue;
        const ParticleSystemGeometryBlock& block = data->block;
        if constexpr (Meshes)
        {
            if (block.meshBlock.instanced != 0)
            {
                // An instanced copy sets its own texture here because it never becomes the first
                // copy, whose texture is applied after the loop. A batch made only of instanced
                // copies therefore ends at the check for a missing first copy.
                ApplyParticleMainTexture(device, *data);
                DrawInstancedMeshes(device, *data, channelMask);
                continue;
            }
            if (block.meshBlock.totalIndexCount == 0)
                continue;
            DrawBuffersRange range{};
            range.topology = 0;
            range.firstIndexByte = static_cast<int32_t>(block.indexOffset);
            range.indexCount = static_cast<int32_t>(block.meshBlock.totalIndexCount);
            // The byte offset is rounded up to a whole vertex: offset 100 with stride 32 gives
            // (100 + 31) / 32 = 4, which is byte 128, while offset 96 gives exactly 3. A stride of
            // zero yields 0 instead of a division by zero.
            range.baseVertex =
                block.vertexStride != 0 ? static_cast<int32_t>((block.vertexOffset + block.vertexStride - 1) / block.vertexStride) : 0;
            range.vertexCount = static_cast<int32_t>(block.meshBlock.totalVertexCount);
            range.instanceCount = 1;
            ranges.push_back(range);
        }
        else
        {
            // Modes beyond kParticleRenderVertical draw no quads.
            if (data->renderMode > kParticleRenderVertical)
                continue;
            uint64_t vertexByteOffset = block.vertexOffset;
            AddParticleQuadRanges(ranges, static_cast<int32_t>(block.indexOffset), block.particleCount, vertexByteOffset,
                                  block.vertexStride);
        }
        if (first == nullptr)
            first = data;
    }
    // The range list is tested too, because a copy can become the first one without its helper
    // call having added a range.
    if (first == nullptr || ranges.empty())
        return;
    // Copies drawn together share their batching key, and with it the texture.
    ApplyParticleMainTexture(device, *first);
    const ParticleSystemGeometryBlock& block = first->block;
    // Four bytes per index apply only to meshes with index format 1; quads always use two.
    const uint64_t indexStride = Meshes && block.meshBlock.indexFormat == 1 ? 4 : 2;
    // Buffers, stride, fence and vertex format come from the first copy, and the ranges only hold
    // offsets into those buffers. Copies that differ in any of these must not end up in one batch.
    device.DrawBuffersFromGeometryJob(Reference(block.vertexBuffer), block.vertexStride, Reference(block.indexBuffer), indexStride,
                                      static_cast<int>(block.geometryFence), ranges.data(), ranges.size(),
                                      MakeGeometryJobDrawInfo(DeclarationOf(device, first->vertexFormat, channelMask), false));
}

// Sets the state common to the batch, then draws the trails and after them the quads or meshes.
// Each combination of the two template arguments is its own function, so a plain function pointer
// in the callback table is enough to select it.
template <bool Meshes, int Mask> void DrawParticleNodes(const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
{
    // An empty batch must stop here, because the first draw is read below without a further check.
    if (batch.drawCount == 0 || batch.draws == nullptr || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    SetSpriteMaskStencil(device, Mask);
    // No renderer's own transform is applied, which lets copies from several renderers share one
    // device call.
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    // Only the first draw's properties are applied, and they count for the whole batch. They come
    // before the sheet's texture, which DrawGeometry sets later.
    ApplyCustomPropertiesForSubset(device, queue.GetNode(batch.draws[0].nodeIndex), static_cast<int32_t>(batch.draws[0].subMeshIndex));
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    // Room for two ranges per draw, as a quad copy may need more than one.
    ranges.reserve(static_cast<size_t>(batch.drawCount) * 2);
    DrawTrails(device, queue, batch, channelMask, ranges);
    DrawGeometry<Meshes>(device, queue, batch, channelMask, ranges);
}

template <bool Meshes, int Mask>
void DrawParticleNode(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int32_t subset)
{
    // The batch points at this local, so it is valid only during the call. The subset survives the
    // cast to unsigned, because the draw loops cast it back before comparing.
    const RenderNodeBatchDraw draw{nodeIndex, static_cast<uint32_t>(subset)};
    RenderNodeBatch batch;
    batch.draws = &draw;
    batch.drawCount = 1;
    DrawParticleNodes<Meshes, Mask>(queue, batch, channelMask);
}

// Both pointers of an entry use the same template arguments, so a node draws the same way alone or
// in a batch.
struct ParticleDrawCallbacks
{
    RenderNodeDrawCallback single;
    RenderNodeMultiDrawCallback batch;
};
// By mask interaction: meshes, then quads.
constexpr ParticleDrawCallbacks kParticleDrawCallbacks[2][3] = {
    {{&DrawParticleNode<true, 0>, &DrawParticleNodes<true, 0>},
     {&DrawParticleNode<true, 1>, &DrawParticleNodes<true, 1>},
     {&DrawParticleNode<true, 2>, &DrawParticleNodes<true, 2>}},
    {{&DrawParticleNode<false, 0>, &DrawParticleNodes<false, 0>},
     {&DrawParticleNode<false, 1>, &DrawParticleNodes<false, 1>},
     {&DrawParticleNode<false, 2>, &DrawParticleNodes<false, 2>}},
};

// Writes the node at the current output index but leaves advancing it to the caller.
void FillPreparedParticleNode(PrepareRenderNodesContext& context, const SceneNode& sceneNode, const ParticleSystemRenderer& renderer,
                              bool onJob)
{
    RenderNode& node = context.nodes[context.outputIndex];
    PagedBuffer& allocator = context.pagedBuffer;
    const PrepareRenderNodesData* data = context.data;
    BaseRenderer::FillRenderNodeBase(renderer, node, data != nullptr ? CalculateSceneNodeLODFade(*data, sceneNode) : 0.0f);
    // Property sheets set per material take precedence; the renderer-wide sheet is used only when
    // there are none.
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
        BaseRenderer::FillRenderNodeProbeData(kInstanceIDNone, const_cast<ParticleSystemRenderer&>(renderer).GetLightProbeSearchHint(),
                                              0xFFFF, data->lightingData, node);
    // The job path uses the shared-material fill, and its caller has already checked that the
    // materials are ready.
    if (onJob)
        Renderer::FillSharedMaterials(renderer, allocator, node);
    else
        BaseRenderer::FillRenderNodeMaterials(renderer, allocator, node);
    // Comes after the shared fills, so the callbacks, batching flags, key and sorting offset set
    // here are the ones that stay.
    SetParticleNodeDrawData(node, allocator, renderer);
}

// Handles consecutive particle nodes and stops at the first node of another type. The position is
// kept in the context, so the caller can go on from exactly that node.
void PrepareParticleRendererRun(PrepareRenderNodesContext& context, bool onJob)
{
    for (; context.position < context.end; ++context.position)
    {
        const SceneNode& sceneNode = context.GetSceneNode(context.position);
        BaseRenderer* base = sceneNode.renderer;
        if (base == nullptr || base->GetRendererType() != kRendererParticleSystem)
            return;
        // Skipped nodes use no output slot. Of five nodes with one pending removal and one without
        // particles, three are filled and the output index grows by three.
        if ((sceneNode.flags & kSceneNodeRemovalPending) != 0)
            continue;
        // The type check above is what makes this downcast valid.
        const ParticleSystemRenderer& renderer = static_cast<const ParticleSystemRenderer&>(*static_cast<Renderer*>(base));
        if (renderer.GetGeometryBlock().particleCount == 0)
            continue;
        // On a job, a renderer whose materials are not ready is passed to AddRange instead of
        // being filled. The main thread makes no such check and fills it directly.
        if (onJob && !Renderer::AreMaterialsReady(renderer))
        {
            context.AddRange();
            continue;
        }
        FillPreparedParticleNode(context, sceneNode, renderer, onJob);
        ++context.outputIndex;
    }
}
} // namespace

// Multiplication binds before the exclusive or, so the order of the inputs matters: 1, 2, 3 gives
// 33 ^ 2 = 35, then 1155 ^ 3 = 1152, then 38016, while 1, 3, 2 ends at 36960. Overflow simply
// wraps, as the arithmetic is unsigned.
uint32_t ComputeParticleBatchingKey(uint32_t layoutHash, uint32_t trailWord, uint32_t mainTexture)
{
    uint32_t key = layoutHash * 33u ^ trailWord;
    key = key * 33u ^ mainTexture;
    return key * 33u;
}

// The lowest bit is set in every case except meshes with index format 1, and instancing adds 12 to
// the mesh values. For other render modes, instancing and index format are ignored.
uint32_t ComputeParticleBatchingFlags(uint16_t renderMode, bool instancing, int32_t indexFormat)
{
    if (renderMode != kParticleRenderMesh)
        return 1;
    if (instancing)
        return indexFormat == 1 ? 12u : 13u;
    return indexFormat == 1 ? 0u : 1u;
}

void GetParticleDrawCallbacks(uint16_t renderMode, int32_t maskInteraction, RenderNodeDrawCallback& single,
                              RenderNodeMultiDrawCallback& batch)
{
    // An unknown mask interaction falls back to 0, which keeps the table index in range: value 5
    // with a billboard picks the second row's first entry.
    const int mask = maskInteraction >= 0 && maskInteraction <= 2 ? maskInteraction : 0;
    const ParticleDrawCallbacks& entry = kParticleDrawCallbacks[renderMode == kParticleRenderMesh ? 0 : 1][mask];
    single = entry.single;
    batch = entry.batch;
}

void SetParticleNodeDrawData(RenderNode& node, PagedBuffer& allocator, const ParticleSystemRenderer& renderer)
{
    // Comes before the allocation, so a failure returns with the old custom draw cleared and not
    // with data from an earlier use.
    ClearRenderNodeCustomDraw(node);
    void* memory = allocator.Allocate(sizeof(ParticleNodeData));
    CheckOrReturn(memory != nullptr, "Particle draw data could not be allocated");
    ParticleNodeData* data = new (memory) ParticleNodeData();
    // A copy by value: the draws work with the offsets, counts and fences of this moment, even if
    // the renderer's block changes afterwards.
    data->block = renderer.GetGeometryBlock();
    // The renderer can free or replace its instance buffer while the node still exists, so the
    // copy must not keep the pointer. DrawInstancedMeshes finds the buffer again through the
    // instance ID stored next.
    data->block.instanceDataBuffer = nullptr;
    data->renderer = renderer.GetInstanceID();
    data->vertexFormat = renderer.GetVertexFormat();
    data->mainTexture = renderer.GetMainTexture().words[0];
    data->renderMode = renderer.GetRenderMode();
    // Empty mesh slots keep their default ID. IDs are stored instead of pointers, so a mesh is
    // looked up when it is drawn.
    for (int m = 0; m < ParticleSystemRenderer::kMaxMeshes; ++m)
        if (const Mesh* mesh = renderer.GetCachedMesh(m))
            data->meshes[m] = mesh->GetInstanceID();
    node.typeData = data;
    GetParticleDrawCallbacks(data->renderMode, renderer.GetMaskInteraction(), node.drawCallback, node.multiDrawCallback);
    // No cleanup runs for the node, so ParticleNodeData must not own anything that needs a
    // destructor.
    node.cleanupCallback = nullptr;
    node.drawFlags = ComputeParticleBatchingFlags(data->renderMode, renderer.GetEnableGPUInstancing(), data->block.meshBlock.indexFormat);
    node.batchKey = ComputeParticleBatchingKey(renderer.GetStreamLayoutHash(), renderer.GetTrailBatchingWord(), data->mainTexture);
    node.sortingOffset = renderer.GetSortingFudge();
}

uint32_t ParticleSystemRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context)
{
    // Without particles no node is added, and the caller gets 0xFFFFFFFF instead of an index.
    if (m_Geometry.particleCount == 0)
        return 0xFFFFFFFF;
    const uint32_t index = Super::FillRenderNode(queue, context);
    // Must follow the base fill, which creates the node and returns the index used here.
    SetParticleNodeDrawData(queue.GetNode(index), *context.allocator, *this);
    return index;
}

void PrepareParticleRenderNodesMainThread(PrepareRenderNodesContext& context)
{
    PrepareParticleRendererRun(context, false);
}

void PrepareParticleRenderNodesJob(PrepareRenderNodesContext& context)
{
    PrepareParticleRendererRun(context, true);
}
