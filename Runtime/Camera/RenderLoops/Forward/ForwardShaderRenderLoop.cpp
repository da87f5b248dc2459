/*
 * Draws one list of objects, opaque or transparent, with the passes of their shaders.
 * DoForwardShaderRenderLoop drives it: it chooses a subshader per object, appends the object's
 * light block to a byte buffer, emits an entry per accepted pass, schedules the sort, renders
 * shadow maps, and splits the sorted entries into chunks for the device. The heap-allocated loop
 * is shared by the jobs and the chunks, and links its arrays by index and offset instead of
 * pointers. Its objects and passes must stay put from the scheduling of the sort until the fence
 * is synced. Shadow, light and camera services are optional function pointers, tested before use.
 */
#include "Runtime/Camera/RenderLoops/Forward/ForwardShaderRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopServices.h"
#include "Runtime/Camera/RenderLoops/LightingState.h"
#include "Runtime/Camera/RenderLoops/LightmapBindings.h"
#include "Runtime/Camera/RenderLoops/LightmapRenderData.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Camera/RenderLoops/SceneLighting/SceneLighting.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
constexpr int32_t kEventBeforeForwardOpaque = 10;
constexpr int32_t kEventAfterForwardOpaque = 11;
constexpr int32_t kEventBeforeForwardAlpha = 16;
constexpr int32_t kEventAfterForwardAlpha = 17;
// Tested against a node's rendererFlags; a node without this bit adds nothing to the shadow
// receiver bounds.
constexpr uint32_t kRendererReceiveShadows = 1u << 8;
// An estimate for the initial reserve, not a limit: 100 objects reserve 17600 bytes, and the
// buffer still grows when blocks with many lights need more.
constexpr size_t kLightBlockBytesPerObject = 176;

// Reset at the start of each loop call, so it describes the latest call alone, whether that was
// opaque or transparent.
ForwardLoopStats s_LastStats;

// Buckets a distance by the sign and the upper seven exponent bits of its float, so a bucket spans
// a factor of four. 2.0 is 0x40000000 and 7.9 still starts with 0x40, while 8.0 is 0x41000000 and
// gives 0x41. A negative distance has the sign bit set, gives 128 or more, and would sort behind
// all positive ones.
uint32_t DistanceTopByte(float distance)
{
    uint32_t bits;
    std::memcpy(&bits, &distance, sizeof(bits));
    return bits >> 24;
}

// Packs both indices into one key so that a single comparison groups objects sharing both
// lightmaps. The dynamic index takes the high half and weighs more: lightmap 3 with dynamic
// lightmap 1 gives 0x00010003. The lightmap index has to fit in 16 bits or it would spill into the
// other half.
uint32_t LightmapPair(const RenderNode& node)
{
    return static_cast<uint32_t>(node.lightmapIndex) | static_cast<uint32_t>(node.dynamicLightmapIndex) << 16;
}

// Ordering by instance ID keeps the result independent of memory addresses. A null shader counts
// as 0, so shaders with negative IDs come before it.
int32_t ShaderID(const Shader* shader)
{
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

// Rules 5 and 6 of the opaque order; 0 when they find the entries equal.
// Full adds the batch word, distance and order-value steps.
int32_t CompareBatchingKeys(const ForwardPassOrder& order, const RenderPassData& a, const RenderPassData& b, bool full)
{
    // A negative result puts a first. Pass entries carry just an object index, so the object and
    // then its node are looked up for each comparison.
    const RenderObjectData& oa = order.objects[a.objectIndex];
    const RenderObjectData& ob = order.objects[b.objectIndex];
    const RenderNode& na = order.nodes[oa.nodeIndex];
    const RenderNode& nb = order.nodes[ob.nodeIndex];
    const bool sa = na.staticBatchSubMeshCount != 0;
    const bool sb = nb.staticBatchSubMeshCount != 0;
    // Static batch members go ahead of everything else. Past this test both entries are of the
    // same kind, which is why the branch below checks sa alone.
    if (sa != sb)
        return sa ? -1 : 1;
    if (sa)
    {
        // Keeps submeshes of the same geometry next to each other in ascending order, so that
        // neighbours can be merged. The lightmap, shader and distance steps further down do not
        // apply to static batches.
        if (oa.sortWord != ob.sortWord)
            return oa.sortWord < ob.sortWord ? -1 : 1;
        if (na.geometryID != nb.geometryID)
            return na.geometryID < nb.geometryID ? -1 : 1;
        if (na.staticBatchFirstSubMesh != nb.staticBatchFirstSubMesh)
            return na.staticBatchFirstSubMesh < nb.staticBatchFirstSubMesh ? -1 : 1;
        return 0;
    }
    const uint32_t la = LightmapPair(na);
    const uint32_t lb = LightmapPair(nb);
    if (la != lb)
        return la < lb ? -1 : 1;
    // The pointer test saves the ID lookups for the common case of equal shaders. Different
    // pointers with equal IDs are left to the next step.
    if (oa.shader != ob.shader)
    {
        const int32_t ia = ShaderID(oa.shader);
        const int32_t ib = ShaderID(ob.shader);
        if (ia != ib)
            return ia < ib ? -1 : 1;
    }
    if (oa.sortWord != ob.sortWord)
        return oa.sortWord < ob.sortWord ? -1 : 1;
    // The low byte of the flags is the pass index stored when the entry was made, so objects with
    // equal sort words draw pass 0 together, then pass 1.
    const uint32_t pa = a.flags & 0xFFu;
    const uint32_t pb = b.flags & 0xFFu;
    if (pa != pb)
        return pa < pb ? -1 : 1;
    // These three steps sort descending, unlike the ones above: the larger batch word, distance or
    // order value goes first.
    if (full)
    {
        if (oa.batchWord != ob.batchWord)
            return oa.batchWord > ob.batchWord ? -1 : 1;
        if (oa.distance > ob.distance)
            return -1;
        if (ob.distance > oa.distance)
            return 1;
        if (na.orderValue != nb.orderValue)
            return na.orderValue > nb.orderValue ? -1 : 1;
    }
    // Makes the order of different objects independent of whether the sort is stable. For entries
    // outside static batches, 0 is then left for one and the same pass of one object.
    if (a.objectIndex != b.objectIndex)
        return a.objectIndex < b.objectIndex ? -1 : 1;
    return 0;
}

// Allocated raw and freed by the job without constructor or destructor calls, so members have to
// stay plain data. The order's pointers are borrowed from the loop and the node queue, and neither
// array may be reallocated while the job runs.
struct SortJobData
{
    ForwardShaderRenderLoop* loop;
    ForwardPassOrder order;
    bool opaque;
};

// Sorts the loop's passes in place on a job thread. The number of entries does not change, so the
// scheduling thread may read the size before the fence is synced, but not the contents.
void SortPassesJob(void* userData)
{
    SortJobData* data = static_cast<SortJobData*>(userData);
    dynamic_array<RenderPassData>& passes = data->loop->passes;
    const ForwardPassOrder order = data->order;
    if (data->opaque)
        RenderLoopSort(passes.data(), passes.size(), [&order](const RenderPassData& a, const RenderPassData& b) { return ForwardOpaqueLess(order, a, b); });
    else
        RenderLoopSort(passes.data(), passes.size(),
                       [&order](const RenderPassData& a, const RenderPassData& b) { return ForwardTransparentLess(order, a, b); });
    // The job owns its data, so the scheduling code must not touch it after ScheduleJob.
    VELTO_FREE(kMemTempJobAlloc, data);
}

// The scratches pointer refers to a local array of DoForwardShaderRenderLoop, which syncs this
// job's fence before that array goes away.
struct ChunkPreparationData
{
    ForwardShaderRenderLoop* loop;
    ForwardShaderRenderLoopScratch** scratches;
    int32_t chunkCount;
};

// The extra nodes follow the prepared ones in the queue: with preparedCount 500, index 2 reads
// node 502. Their layer field is compared with object queues here. The index must be below
// extraCount, which the caller tests first.
int32_t ProjectorQueue(const RenderNodeQueue& queue, int32_t index)
{
    return queue.GetNode(static_cast<uint32_t>(queue.preparedCount + index)).layer;
}

// Walks the sorted entries once to find the state a serial loop would have on entering each chunk,
// so chunks can start independently. With extra nodes at queues 2000 and 2450, and entries 0 to
// 127 reaching queue 2000, a chunk that starts at 128 gets firstProjector 1 and queueReached 2000.
// It must run after the sort, and it relies on the extra nodes being in ascending queue order.
void ChunkPreparationJob(void* userData)
{
    ChunkPreparationData* data = static_cast<ChunkPreparationData*>(userData);
    const ForwardShaderRenderLoop& loop = *data->loop;
    const RenderNodeQueue& queue = *loop.context->nodeQueue;
    int32_t projector = 0;
    // Starts below queue 0 so that an object in queue 0 already counts as a rise.
    int32_t reached = -1;
    int32_t chunk = 0;
    for (uint32_t i = 0; i < loop.passes.size(); ++i)
    {
        // Recorded before entry i is handled, so extra nodes that become due at a chunk's first
        // entry belong to that chunk and not to the one before.
        while (chunk < data->chunkCount && data->scratches[chunk]->first == i)
        {
            data->scratches[chunk]->firstProjector = projector;
            data->scratches[chunk]->queueReached = reached;
            ++chunk;
        }
        const int32_t objectQueue = loop.objects[loop.passes[i].objectIndex].queue;
        // The sorting key ranks above the queue, so the queue may drop back later in the list.
        // Such entries leave the state alone, and no extra node is counted twice.
        if (objectQueue > reached)
        {
            while (projector < queue.extraCount && ProjectorQueue(queue, projector) <= objectQueue)
                ++projector;
            reached = objectQueue;
        }
    }
    VELTO_FREE(kMemTempJobAlloc, data);
}

// Decides whether a pass becomes a draw entry. A fallback subshader yields its Always passes plus
// Vertex passes for objects without a lightmap, or VertexLM passes for lightmapped ones; other
// subshaders yield Always, ForwardBase and ForwardAdd. The caller asks once to count and once to
// emit, so the answer must depend on the arguments alone.
bool PassAccepted(const Prismal::Pass& pass, const SharedMaterialData* material, bool softVegetation, bool lightmapped, bool fallback,
                  bool hasAddLights)
{
    if ((pass.GetPassFlags() & Prismal::kPassFlagSoftVegetation) != 0 && !softVegetation)
        return false;
    const int32_t mode = pass.GetLightModeIndex();
    if (fallback)
    {
        if (mode != kLightModeAlways && !(mode == kLightModeVertex && !lightmapped) && !(mode == kLightModeVertexLM && lightmapped))
            return false;
    }
    else
    {
        if (mode != kLightModeAlways && mode != kLightModeForwardBase && mode != kLightModeForwardAdd)
            return false;
        // An additive pass exists to add per-pixel lights, so without any it is dropped instead of
        // costing a draw.
        if (mode == kLightModeForwardAdd && !hasAddLights)
            return false;
    }
    // The range test protects the index into kPassTypeTagIDs; a pass whose mode lies outside the
    // table cannot be disabled by tag.
    if (material != nullptr && mode >= 0 && mode < kPassTypeCount)
    {
        const ShaderTagID tag = kPassTypeTagIDs[mode];
        for (const ShaderTagID disabled : material->disabledPassTags)
            if (disabled == tag)
                return false;
    }
    return true;
}

// The block of an object whose lights are not classified: no lights and the
// ambient harmonics.
uint32_t AppendUnlitLightsBlock(dynamic_array<uint8_t>& buffer, int32_t lightingMode, const Vector4f* ambientSH)
{
    // Rounds up to a multiple of 8 because the block holds pointers: a buffer of 181 bytes puts
    // the next block at 184.
    const size_t offset = (buffer.size() + 7) & ~static_cast<size_t>(7);
    // The zero fill supplies the light counts, which are not set below. The block pointer is taken
    // after the resize because growing can move the buffer; for the same reason callers get an
    // offset back.
    buffer.resize_initialized(offset + ObjectLightsBlock::GetSize(0, 0), 0);
    ObjectLightsBlock* block = reinterpret_cast<ObjectLightsBlock*>(buffer.data() + offset);
    std::copy(ambientSH, ambientSH + SphericalHarmonicsL2::kShaderVectorCount, block->sh);
    block->lightingMode = lightingMode;
    block->mainLight = nullptr;
    block->mainLightOcclusion = 1.0f;
    block->addLightFade = 1.0f;
    block->vertexLightFade = 1.0f;
    return static_cast<uint32_t>(offset);
}

// Grows the first box in place to enclose the second. Starting from a box of +infinity minimum and
// -infinity maximum, the first merge yields exactly the other box.
void MergeBounds(Vector3f& min, Vector3f& max, const Vector3f& otherMin, const Vector3f& otherMax)
{
    min = Vector3f(std::min(min.x, otherMin.x), std::min(min.y, otherMin.y), std::min(min.z, otherMin.z));
    max = Vector3f(std::max(max.x, otherMax.x), std::max(max.y, otherMax.y), std::max(max.z, otherMax.z));
}

// Keeps one entry per light, matched by address; a further receiver just widens the entry's box.
// The distance test below is made once, when the light is first seen.
void AddOtherShadowedLight(ForwardShaderRenderLoop& loop, const VisibleLight& light, const Vector3f& min, const Vector3f& max, float shadowDistance)
{
    for (ShadowedLight& entry : loop.otherShadows)
    {
        if (entry.light == &light)
        {
            MergeBounds(entry.receiverMin, entry.receiverMax, min, max);
            return;
        }
    }
    if (light.lightType == kLightPoint || light.lightType == kLightSpot)
    {
        // Camera-space depth is negative in front; the light is beyond the
        // shadow distance when its nearest reach is.
        const Matrix4x4f& m = loop.context->worldToCamera;
        // The third row of the view matrix gives the camera-space depth. For a depth of -60 and a
        // shadow distance of 40, a range of 10 leaves 50 and the light is skipped, while a range
        // of 25 leaves 35 and it is kept. A light behind the camera gives a negative value and is
        // kept.
        const float viewZ = m.Get(2, 0) * light.position.x + m.Get(2, 1) * light.position.y + m.Get(2, 2) * light.position.z + m.Get(2, 3);
        if (-viewZ - light.range > shadowDistance)
            return;
    }
    ShadowedLight entry;
    entry.light = &light;
    entry.receiverMin = min;
    entry.receiverMax = max;
    loop.otherShadows.push_back(entry);
}

// Looks for a cached shadow map first and starts caster culling just when there is none. With
// neither, the entry holds no map and no job, which later steps take as nothing to render.
void PrepareShadowEntry(ForwardShaderRenderLoop& loop, ShadowedLight& entry, CullResults& results)
{
    if (GetForwardShadowServices().findCachedShadowMap != nullptr)
        entry.cachedShadowMap = GetForwardShadowServices().findCachedShadowMap(loop.context->shadowCache, *entry.light);
    if (entry.cachedShadowMap == nullptr && GetForwardShadowServices().startCasterCulling != nullptr)
    {
        // Gives flat receivers some volume: a floor with both y bounds at 0 becomes a box from
        // -0.01 to 0.01.
        const Vector3f grow(0.01f, 0.01f, 0.01f);
        entry.casterCullingJob = GetForwardShadowServices().startCasterCulling(*entry.light, results, entry.receiverMin - grow, entry.receiverMax + grow);
    }
}
} // namespace

// The reference is to shared state that the next loop call overwrites; copy the stats to keep
// them.
const ForwardLoopStats& GetLastForwardLoopStats()
{
    return s_LastStats;
}

// Tells whether two blocks give the same light setup. Lights are compared by address and position,
// so the same lights in another order count as different. The ambient harmonics and the lighting
// mode are not compared; equality here says nothing about them.
bool ForwardLightsBlockEqual(const ObjectLightsBlock& a, const ObjectLightsBlock& b)
{
    if (a.mainLight != b.mainLight || a.addLightCount != b.addLightCount || a.vertexLightCount != b.vertexLightCount)
        return false;
    // Per-pixel and vertex lights share one array, so one loop covers both. The counts were
    // matched above, which keeps the index inside both blocks.
    const int32_t lights = a.addLightCount + a.vertexLightCount;
    for (int32_t i = 0; i < lights; ++i)
        if (a.GetLights()[i] != b.GetLights()[i] || std::fabs(a.GetOcclusions()[i] - b.GetOcclusions()[i]) > 1e-6f)
            return false;
    // The vertex fade scales the base pass's vertex lights as the per-pixel
    // fade scales the last per-pixel light: blocks that differ in it set
    // different values.
    return std::fabs(a.addLightFade - b.addLightFade) <= 1e-6f && std::fabs(a.vertexLightFade - b.vertexLightFade) <= 1e-6f &&
           std::fabs(a.mainLightOcclusion - b.mainLightOcclusion) <= 1e-6f;
}

// Mode 1 turns coarse distance sorting on, mode 0 leaves it to the GPU type, and other modes turn
// it off.
bool ForwardUsesCoarseDistance(int32_t opaqueSortMode, bool hiddenSurfaceRemoval)
{
    return opaqueSortMode == 1 || (opaqueSortMode == 0 && !hiddenSurfaceRemoval);
}

// Orders by sorting key, queue, first pass, coarse distance, then the batching keys. Objects at
// distances 3 and 6 share the bucket 0x40, so batching decides between them; one at 9 falls into
// 0x41 and comes later. This trades exact depth order for fewer state changes.
bool ForwardOpaqueLess(const ForwardPassOrder& order, const RenderPassData& a, const RenderPassData& b)
{
    const RenderObjectData& oa = order.objects[a.objectIndex];
    const RenderObjectData& ob = order.objects[b.objectIndex];
    if (oa.sortingKey != ob.sortingKey)
        return oa.sortingKey < ob.sortingKey;
    if (oa.queue != ob.queue)
        return oa.queue < ob.queue;
    // Within one key and queue, the first passes of all objects come before any later pass, even
    // for objects further down the distance order.
    const bool fa = (a.flags & kRenderPassFirst) != 0;
    const bool fb = (b.flags & kRenderPassFirst) != 0;
    if (fa != fb)
        return fa;
    if (order.coarseDistance)
    {
        const uint32_t da = DistanceTopByte(oa.distance);
        const uint32_t db = DistanceTopByte(ob.distance);
        if (da != db)
            return da < db;
    }
    return CompareBatchingKeys(order, a, b, true) < 0;
}

// Blending depends on draw order, so the exact distance ranks above the batching keys, which
// settle just the ties. The smaller stored distance draws first.
bool ForwardTransparentLess(const ForwardPassOrder& order, const RenderPassData& a, const RenderPassData& b)
{
    const RenderObjectData& oa = order.objects[a.objectIndex];
    const RenderObjectData& ob = order.objects[b.objectIndex];
    if (oa.sortingKey != ob.sortingKey)
        return oa.sortingKey < ob.sortingKey;
    if (oa.queue != ob.queue)
        return oa.queue < ob.queue;
    if (oa.distance < ob.distance)
        return true;
    if (ob.distance < oa.distance)
        return false;
    // Words above 0xFFFFEFFF mark objects outside any sorting group. Two such objects skip this
    // step even if their words differ; if one is in a group, its smaller word puts it first.
    const bool noGroupA = oa.sortingGroupWord > 0xFFFFEFFFu;
    const bool noGroupB = ob.sortingGroupWord > 0xFFFFEFFFu;
    if (!(noGroupA && noGroupB) && oa.sortingGroupWord != ob.sortingGroupWord)
        return oa.sortingGroupWord < ob.sortingGroupWord;
    const RenderNode& na = order.nodes[oa.nodeIndex];
    const RenderNode& nb = order.nodes[ob.nodeIndex];
    // Ascending here, whereas the batching keys of the opaque order compare the same value
    // descending.
    if (na.orderValue != nb.orderValue)
        return na.orderValue < nb.orderValue;
    // Submeshes of one node draw in material slot order. The lowest bit is a flag and must be
    // shifted out: a value of 7 is slot 3 with the flag set.
    if (oa.nodeIndex == ob.nodeIndex && oa.sortWord != ob.sortWord && (oa.slotAndFlag >> 1) != (ob.slotAndFlag >> 1))
        return (oa.slotAndFlag >> 1) < (ob.slotAndFlag >> 1);
    // Ranks below distance, unlike in the opaque order, so an object's passes are not split up by
    // objects at other distances.
    const bool fa = (a.flags & kRenderPassFirst) != 0;
    const bool fb = (b.flags & kRenderPassFirst) != 0;
    if (fa != fb)
        return fa;
    // The short form is enough, since distance and order value are known not to differ at this
    // point.
    return CompareBatchingKeys(order, a, b, false) < 0;
}

// The context is borrowed without a reference; the scratches take their own. The receiver box
// starts inverted so that the first merge sets it, and stays inverted if no receiver is found.
ForwardShaderRenderLoop::ForwardShaderRenderLoop(MemLabelId label, RenderLoopContext& context_) : GfxDeviceAsyncCommand::Arg(label), context(&context_)
{
    const float inf = std::numeric_limits<float>::infinity();
    mainReceiverMin = Vector3f(inf, inf, inf);
    mainReceiverMax = Vector3f(-inf, -inf, -inf);
}

ForwardShaderRenderLoop::~ForwardShaderRenderLoop() = default;

ForwardShaderRenderLoopScratch::ForwardShaderRenderLoopScratch(MemLabelId label, RenderLoopContext& context_)
    : GfxDeviceAsyncCommand::ArgScratch(label), context(&context_), properties(label)
{
    // Keeps the context alive for as long as a chunk may use it, independent of when the calling
    // function returns.
    context->AddRef();
}

ForwardShaderRenderLoopScratch::~ForwardShaderRenderLoopScratch()
{
    ThreadedCleanup();
}

// Clears the member before releasing, so an explicit call followed by the destructor drops the
// reference once.
void ForwardShaderRenderLoopScratch::ThreadedCleanup()
{
    RenderLoopContext* held = context;
    context = nullptr;
    if (held != nullptr)
        held->Release();
}

void DoForwardShaderRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects, CullResults& results, bool opaque,
                               bool deferredForward, bool clear, uint32_t renderFlags)
{
    s_LastStats = ForwardLoopStats();
    QualitySettings* quality = GetQualitySettings();
    // Without a valid current level, a default QualitySetting is used instead of indexing outside
    // the list.
    const bool hasLevel = quality != nullptr && quality->GetCurrentIndex() >= 0 && static_cast<size_t>(quality->GetCurrentIndex()) < quality->GetLevels().size();
    const QualitySetting level = hasLevel ? quality->GetCurrent() : QualitySetting();
    float shadowDistance = GetCurrentShadowDistance();
    int32_t pixelLights = level.pixelLightCount;
    const bool shadowsPossible = GetGraphicsCaps().hasShadows && level.shadows != 0 && shadowDistance > 0.0f;
    bool gatherReceivers = opaque && shadowsPossible;

    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ForwardShaderRenderLoop), alignof(ForwardShaderRenderLoop));
    if (memory == nullptr)
        return;
    ForwardShaderRenderLoop* loop = new (memory) ForwardShaderRenderLoop(kMemTempJobAlloc, context);
    // The loop works on its own copy, as jobs and chunks read it through the loop. Chosen
    // subshader indices are written back to the caller's list further down.
    loop->objects = objects;
    // Objects skipped below keep offset 0, which does no harm because no pass entry refers to
    // them.
    loop->lightBlockOffsets.resize_initialized(objects.size(), 0u);
    loop->lightBlocks.reserve(objects.size() * kLightBlockBytesPerObject);
    loop->shadowProjection = level.shadowProjection;
    // Half-open ranges that meet at kLastOpaqueQueue + 1, so a queue value belongs to the opaque
    // or the transparent call, not to both.
    loop->queueBegin = opaque ? 0 : kLastOpaqueQueue + 1;
    loop->queueEnd = opaque ? kLastOpaqueQueue + 1 : kTransparentQueueEnd;
    loop->flags = 0;
    const bool softVegetation = GetQualitySoftVegetation();

    // The scene's lighting data was filled from the lightmap and render
    // settings when the shared scene was made.
    loop->lighting = context.sceneData->lightingData;
    const RendererLightingData& lighting = loop->lighting;

    const bool vertexLit = results.parameters.renderingPath == kRenderingPathVertexLit;
    if (vertexLit)
    {
        // Vertex lighting takes no per-pixel lights and no shadows. The zero shadow distance also
        // switches off the soft shadow flag later on.
        gatherReceivers = false;
        pixelLights = 0;
        shadowDistance = 0.0f;
    }

    SharedRendererScene& scene = *context.sceneData;
    // The per-object light lists are read on this thread below, so the job filling them has to be
    // finished.
    SyncFence(scene.objectLightsFence);
    // The chunks read each node's reflection-probe candidates.
    SyncFence(scene.objectProbesFence);
    // This pointer goes into the sort job as well; the node array must not grow before that job is
    // done.
    const RenderNode* nodes = context.nodeQueue->GetNodes().data();
    const PerObjectLightData& lights = scene.objectLights;
    ObjectLightsLoopSettings baseSettings;
    if (vertexLit)
        baseSettings.flags |= kObjectLightsVertexLit;
    if ((lighting.flags & RendererLightingData::kHasLightingData) != 0)
        baseSettings.flags |= kObjectLightsProbeOcclusion;
    baseSettings.pixelLightLimit = pixelLights;
    baseSettings.hasMainLight = scene.lightsBlock.hasMainLight != 0;
    baseSettings.ambient = lighting.ambientProbe;
    baseSettings.lightingData = &lighting;
    // Indexed by node, not by object, since several objects can be submeshes of one node.
    loop->receivesShadows.resize_initialized(context.nodeQueue->GetNodeCount(), 0);
    dynamic_array<FastPropertyName> grabsTaken(kMemTempAlloc);

    for (size_t i = 0; i < loop->objects.size(); ++i)
    {
        RenderObjectData& object = loop->objects[i];
        const RenderNode& node = nodes[object.nodeIndex];
        Shader* shader = object.shader;
        Prismal::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
        if (parsed == nullptr)
            continue;
        const bool lightmapped = node.lightmapIndex < 0xFFFE;
        const int32_t probeMode = GetObjectLightingMode(lighting.flags, node, false);
        int32_t subShader = object.subShaderIndex;
        bool fallback = false;
        // An index of -1 means no subshader was chosen yet. Group 2 is tried first unless the path
        // is vertex lit; failing that, group 1 for lightmapped or group 0 for other objects, with
        // the fallback flag switching PassAccepted to the vertex modes.
        if (subShader == -1)
        {
            if (!vertexLit)
                subShader = parsed->GetGroupSubShader(2);
            if (subShader == -1)
            {
                subShader = parsed->GetGroupSubShader(lightmapped ? 1 : 0);
                fallback = true;
            }
        }
        // Also catches a fallback lookup that found nothing: the object then gets no entries.
        if (subShader < 0 || subShader >= parsed->GetSubShaderCount())
            continue;
        object.subShaderIndex = static_cast<int16_t>(subShader);
        objects[i].subShaderIndex = static_cast<int16_t>(subShader);
        const Prismal::SubShader& sub = parsed->GetSubShader(subShader);

        const PerObjectLightEntry* list = nullptr;
        int32_t listCount = 0;
        uint32_t options = 0;
        // A node's lights run from its own offset to the next one, so node 9 needs at least 11
        // offsets. A node past the end is classified with an empty list.
        if (object.nodeIndex + 1 < lights.offsets.size())
        {
            list = lights.entries.data() + lights.GetNodeBegin(object.nodeIndex);
            listCount = static_cast<int32_t>(lights.GetNodeEnd(object.nodeIndex) - lights.GetNodeBegin(object.nodeIndex));
            if (lights.NodeHasFadingLights(object.nodeIndex))
                options |= kObjectLightsSkipFading;
        }
        ObjectLightsLoopSettings settings = baseSettings;
        settings.flags |= static_cast<uint32_t>(probeMode) << kObjectLightsModeShift;
        // Lightmapped objects take their other lights from the lightmap.
        if (lightmapped)
            settings.flags |= kObjectLightsDropSecondary;
        ObjectLightsInput input;
        input.layer = node.layer;
        input.worldBounds = node.worldBounds;
        // Usage sits in bits 15 to 17: flags of 0x10000 give 2.
        input.lightProbeUsage = static_cast<int32_t>(node.rendererFlags >> 15 & 7u);
        input.probeInterpolation = GetNodeProbeInterpolation(node);
        input.proxyVolumeIndex = node.lightProbeProxyVolumeIndex;
        // The real-time shadow fade raises every light's occlusion.
        const float shadowFade = node.lightProbeProxyVolumeIndex != -1 ? 1.0f : 0.0f;
        const ShaderPropertySheet* sheet = RenderLoopBatcher::GetPropertySheetEntry(node, object.subMeshIndex).sheet;
        if (GetForwardLightServices().classifyObjectLights != nullptr)
            loop->lightBlockOffsets[i] = GetForwardLightServices().classifyObjectLights(loop->lightBlocks, list, listCount, scene.visibleLights.data(), input,
                                                                              sheet, options, settings, shadowFade);
        else
            loop->lightBlockOffsets[i] = AppendUnlitLightsBlock(loop->lightBlocks, probeMode, lighting.ambientSH);
        // Valid for this iteration only, because appending the next object's block can move the
        // buffer.
        const ObjectLightsBlock& block = loop->GetLightsBlock(static_cast<uint32_t>(i));

        if (gatherReceivers && (node.rendererFlags & kRendererReceiveShadows) != 0)
        {
            const Vector3f min = node.worldBounds.GetCenter() - node.worldBounds.GetExtent();
            const Vector3f max = node.worldBounds.GetCenter() + node.worldBounds.GetExtent();
            loop->receivesShadows[object.nodeIndex] = 1;
            if (block.mainLight != nullptr && block.mainLight->castsVisibleShadows != 0)
            {
                // The first shadow-casting main light found becomes the loop's main light. Objects
                // with a different main light put theirs on the other list, and their bounds do
                // not widen the main box.
                if (loop->mainShadow.light == nullptr || loop->mainShadow.light == block.mainLight)
                {
                    loop->mainShadow.light = block.mainLight;
                    MergeBounds(loop->mainReceiverMin, loop->mainReceiverMax, min, max);
                }
                else
                    AddOtherShadowedLight(*loop, *block.mainLight, min, max, shadowDistance);
            }
            if (sub.HasForwardAddShadows())
            {
                for (int32_t l = 0; l < block.addLightCount; ++l)
                {
                    const VisibleLight* light = block.GetLights()[l];
                    if (light->castsVisibleShadows != 0 && light != loop->mainShadow.light)
                        AddOtherShadowedLight(*loop, *light, min, max, shadowDistance);
                }
            }
        }

        const SharedMaterialData* material = node.materials[object.slotAndFlag >> 1].sharedMaterialData;
        const bool hasAddLights = block.addLightCount > 0;
        int32_t qualifying = 0;
        // Counted ahead of time because the multi-pass flag must already be on the first entry.
        // Two are enough to know, so the count stops there.
        for (int32_t p = 0; p < sub.GetPassCount() && qualifying < 2; ++p)
            if (PassAccepted(sub.GetPass(p), material, softVegetation, lightmapped, fallback, hasAddLights))
                ++qualifying;
        bool first = true;
        for (int32_t p = 0; p < sub.GetPassCount(); ++p)
        {
            Prismal::Pass& pass = const_cast<Prismal::SubShader&>(sub).GetPass(p);
            if (!PassAccepted(pass, material, softVegetation, lightmapped, fallback, hasAddLights))
                continue;
            RenderPassData entry;
            entry.pass = &pass;
            entry.objectIndex = static_cast<uint32_t>(i);
            // Bits 0 to 7 hold the pass index and bits 8 to 15 the light mode, so pass 1 with mode
            // 4 gives 0x0401. The mask keeps a mode of -1 from flooding the upper flag bits. The
            // pass index has to fit in 8 bits.
            entry.flags = static_cast<uint32_t>(p) | static_cast<uint32_t>(pass.GetLightModeIndex() & 0xFF) << 8;
            if (first)
                entry.flags |= kRenderPassFirst;
            if (qualifying >= 2)
                entry.flags |= kRenderPassMulti;
            // A grab copies what has been drawn so far, so the entries before it must be drawn
            // first; one single chunk guarantees that. The first entry found for each texture name
            // carries the flag, before sorting.
            if (pass.GetKind() == Prismal::kPassKindGrab)
            {
                const FastPropertyName name = pass.GetGrabTextureName();
                if (std::find(grabsTaken.begin(), grabsTaken.end(), name) == grabsTaken.end())
                {
                    grabsTaken.push_back(name);
                    loop->flags |= kForwardLoopSingleJob;
                    entry.flags |= kRenderPassGrabSingleJob;
                }
            }
            // Cleared after an accepted pass, so the first flag goes to the first pass that is
            // drawn, which need not be pass 0.
            first = false;
            loop->passes.push_back(entry);
        }
    }
    // Must come before the shadow preparation, which hands these bounds to caster culling.
    loop->mainShadow.receiverMin = loop->mainReceiverMin;
    loop->mainShadow.receiverMax = loop->mainReceiverMax;

    // Shadow preparation.
    if (loop->mainShadow.light != nullptr)
        PrepareShadowEntry(*loop, loop->mainShadow, results);
    // A light can be on this list and also be the main light, if one object used it as an
    // additional light before another made it the main one. The duplicate is left unprepared, and
    // the render step skips it.
    for (ShadowedLight& entry : loop->otherShadows)
        if (entry.light != loop->mainShadow.light)
            PrepareShadowEntry(*loop, entry, results);
    // With no map and no casters the main light is dropped entirely, so the flags and
    // mainShadowedLight below see none.
    if (loop->mainShadow.cachedShadowMap == nullptr && loop->mainShadow.casterCullingJob == nullptr)
        loop->mainShadow = ShadowedLight();

    // The sort, one job.
    Camera& camera = *context.camera;
    SortJobData* sortData = static_cast<SortJobData*>(VELTO_MALLOC(kMemTempJobAlloc, sizeof(SortJobData)));
    sortData->loop = loop;
    sortData->order.objects = loop->objects.data();
    sortData->order.nodes = nodes;
    // The camera keeps no opaque sort mode yet (0, the default) and the caps
    // know of no hidden-surface-removal GPU.
    sortData->order.coarseDistance = ForwardUsesCoarseDistance(0, false);
    sortData->opaque = opaque;
    JobFence sortFence;
    ScheduleJob(sortFence, &SortPassesJob, sortData);

    // Rendering.
    GfxDevice* device = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    const bool softShadows = level.shadows > 1 && shadowDistance > 0.0f;
    if (softShadows)
        loop->flags |= kForwardLoopSoftShadows;
    const bool hasShadowEntries = loop->mainShadow.light != nullptr || !loop->otherShadows.empty();
    if (hasShadowEntries)
        loop->flags |= kForwardLoopHasShadows;
    // Runs while the sort may still be working, but ahead of the chunks, which need the finished
    // maps.
    if (GetForwardShadowServices().renderLightShadowMap != nullptr)
    {
        if (loop->mainShadow.light != nullptr)
            GetForwardShadowServices().renderLightShadowMap(context, loop->mainShadow);
        for (ShadowedLight& entry : loop->otherShadows)
            if (entry.cachedShadowMap != nullptr || entry.casterCullingJob != nullptr)
                GetForwardShadowServices().renderLightShadowMap(context, entry);
    }
    RenderLoopCameraSteps& steps = GetRenderLoopCameraSteps();
    if (hasShadowEntries && steps.renderSetup != nullptr)
        steps.renderSetup(camera, renderFlags | 4u);

    ShaderPassContext& shared = GetSharedShaderPassContext();
    // Shared properties must be written before the scratches are made, since each scratch takes
    // its own copy.
    SetLightmapDecodeValues(GetLightmapRenderData(), shared.properties);
    if (device != nullptr)
        device->SetViewMatrix(context.worldToCamera);
    if (clear && steps.clear != nullptr)
        steps.clear(camera);
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetupAmbientShaderGlobals();
    RenderNodeQueue eventQueue(kMemTempJobAlloc);
    if (steps.invokeCommandBuffers != nullptr)
        steps.invokeCommandBuffers(camera, opaque ? kEventBeforeForwardOpaque : kEventBeforeForwardAlpha, eventQueue);
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build != nullptr && build->GetEnableDynamicBatching() && !deferredForward)
        loop->flags |= kForwardLoopDynamicBatching;
    if (camera.GetCameraType() != 4)
        loop->flags |= kForwardLoopNotCameraType4;
    loop->mainShadowedLight = loop->mainShadow.light != nullptr ? &loop->mainShadow : nullptr;
    if (RenderSettings* settings = GetRenderSettings())
        FillTextureBindingFromTexture(loop->spotCookie, settings->GetDefaultSpotCookie(), false);
    FillTextureBindingFromTexture(loop->attenuationTexture, GetBuiltinAttenuationTexture(), false);

    // The job split.
    const int32_t entryCount = static_cast<int32_t>(loop->passes.size());
    int32_t chunks = 1;
    int32_t minimum = 128;
    if (device != nullptr)
    {
        if ((loop->flags & kForwardLoopSingleJob) == 0)
            chunks = std::max(1, device->GetRenderJobCount(entryCount));
        minimum = device->GetRenderJobBatchSize();
    }
    // The added 1 keeps the number of chunks within the request and the size above zero. 1000
    // entries in 4 chunks give 251 each, the last taking 247. 300 entries give 76, raised to a
    // minimum of 128, so three chunks of 128, 128 and 44 result.
    const int32_t perChunk = std::max(minimum, entryCount / chunks + 1);
    dynamic_array<ForwardShaderRenderLoopScratch*> scratches(kMemTempAlloc);
    int32_t start = 0;
    // The body runs at least once, so an empty list still gets one chunk from 0 to 0 and
    // scratches.back() is valid.
    do
    {
        void* scratchMemory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ForwardShaderRenderLoopScratch), alignof(ForwardShaderRenderLoopScratch));
        ForwardShaderRenderLoopScratch* scratch = new (scratchMemory) ForwardShaderRenderLoopScratch(kMemTempJobAlloc, context);
        scratch->keywords = shared.keywords;
        scratch->properties.CopyFrom(shared.properties);
        scratch->first = static_cast<uint32_t>(start);
        scratch->end = static_cast<uint32_t>(std::min(start + perChunk, entryCount));
        scratch->queueBegin = loop->queueBegin;
        scratch->queueEnd = loop->queueEnd;
        scratch->shadowMask = level.shadowmaskMode == 0 ? 1 : 0;
        if (device != nullptr)
        {
            scratch->targetWidth = device->GetActiveRenderTargetWidth();
            scratch->targetHeight = device->GetActiveRenderTargetHeight();
        }
        scratches.push_back(scratch);
        start = static_cast<int32_t>(scratch->end);
    } while (start < entryCount);
    scratches.back()->last = 1;
    s_LastStats.chunkCount = static_cast<int32_t>(scratches.size());

    JobFence fence = sortFence;
    // A single chunk starts at the beginning of the list and needs no starting state. The job
    // depends on the sort because it reads the final order.
    if (scratches.size() > 1 && entryCount > 0 && context.nodeQueue->extraCount > 0)
    {
        ChunkPreparationData* prep = static_cast<ChunkPreparationData*>(VELTO_MALLOC(kMemTempJobAlloc, sizeof(ChunkPreparationData)));
        prep->loop = loop;
        prep->scratches = scratches.data();
        prep->chunkCount = static_cast<int32_t>(scratches.size());
        JobFence prepFence;
        ScheduleJobDepends(prepFence, &ChunkPreparationJob, prep, sortFence);
        fence = prepFence;
        s_LastStats.chunkPreparationJobs = 1;
    }
    // After this the order is final and both jobs have let go of the loop and the local scratches
    // array, so the observer may read the passes.
    SyncFence(fence);
    if (GetForwardLoopObserverServices().observe != nullptr)
        GetForwardLoopObserverServices().observe(*loop);
    if (device != nullptr)
        device->ExecuteAsyncCommands(static_cast<int>(scratches.size()), &ForwardShaderRenderLoop::RenderChunk,
                                     reinterpret_cast<GfxDeviceAsyncCommand::ArgScratch**>(scratches.data()), loop, fence);
    // Drops this function's reference; the scratches must not be used here afterwards.
    for (ForwardShaderRenderLoopScratch* scratch : scratches)
        scratch->Release();

    if (device != nullptr)
        device->SetViewMatrix(context.worldToCamera);
    if (steps.invokeCommandBuffers != nullptr)
        steps.invokeCommandBuffers(camera, opaque ? kEventAfterForwardOpaque : kEventAfterForwardAlpha, eventQueue);

    // Release: the screen-space textures this loop owns (single-pass stereo
    // cameras keep them out of the shadow cache), then the caster jobs.
    if (RenderBufferManager* pool = GetRenderBufferManager())
    {
        // Resets the fields after releasing, so the texture cannot go back to the pool twice. A
        // texture without the release mark is just forgotten here, not returned.
        auto releaseOwned = [pool](ShadowedLight& entry)
        {
            if (entry.release != 0 && entry.screenSpaceShadowTexture != nullptr)
                pool->ReleaseTempBuffer(static_cast<RenderTexture*>(entry.screenSpaceShadowTexture));
            entry.screenSpaceShadowTexture = nullptr;
            entry.release = 0;
        };
        releaseOwned(loop->mainShadow);
        for (ShadowedLight& entry : loop->otherShadows)
            releaseOwned(entry);
    }
    // Entries served from the cache started no job and are passed over.
    if (GetForwardShadowServices().releaseCasterCulling != nullptr)
    {
        if (loop->mainShadow.casterCullingJob != nullptr)
            GetForwardShadowServices().releaseCasterCulling(loop->mainShadow.casterCullingJob);
        for (ShadowedLight& entry : loop->otherShadows)
            if (entry.casterCullingJob != nullptr)
                GetForwardShadowServices().releaseCasterCulling(entry.casterCullingJob);
    }
    // The device's threads share the loop, so its release goes through the device when there is
    // one.
    if (device != nullptr)
        device->ReleaseThreadSharedObject(loop);
    else
        loop->Release();
}
