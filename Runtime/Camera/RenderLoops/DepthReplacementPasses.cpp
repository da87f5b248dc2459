/*
 * Draws a set of render nodes either into a depth target, through their shadow caster passes, or
 * with a replacement shader that supplies every pass. Both routes share one pipeline: node and
 * slot pairs are filtered into entries carrying a 64-bit sort key, a job sorts the entries, and
 * chunks of the sorted list are handed to the device behind the sort's fence. The scene variants
 * first gather the pairs from the whole queue and then call the object-list variants. A
 * heap-allocated pass object carries the entries and view matrix to the chunks, while each chunk
 * gets its own copy of keywords and properties. The pass must be completely filled in before
 * RunPass, which schedules work on it and gives it up at the end.
 */
#include "Runtime/Camera/RenderLoops/DepthReplacementPasses.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/RenderLoops/LightmapBindings.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
// Inclusive limit: an entry in queue 2500 is kept for depth and one in 2501 is dropped.
constexpr int32_t kLastDepthQueue = 2500;
// Mask 0xC0. Both bits must be set for a node to match, so a node with just 0x40 is still
// gathered.
constexpr uint32_t kShadowsOnlyBits = 3u << 6;
constexpr int32_t kVectorLightShadowBias = 53;
constexpr int32_t kKeywordShadowsDepth = 5;
constexpr int32_t kKeywordShadowsScreen = 6;
constexpr int32_t kKeywordShadowsCube = 7;
constexpr int32_t kKeywordShadowsSoft = 8;
constexpr int32_t kKeywordShadowsSplitSpheres = 9;
constexpr int32_t kKeywordInstancing = 25;
constexpr int32_t kKeywordProceduralInstancing = 26;
// Divisor for the upper bound on chunks, entries / 256 + 1: 255 entries allow one chunk, 1000
// allow four.
constexpr int32_t kMinimumEntriesPerChunk = 256;
// Chunk count of the latest render call. The render functions zero it before their early exits, so
// a call that draws nothing for lack of objects or a device reports 0.
int32_t s_LastChunkCount = 0;

uint32_t FloatBits(float value)
{
    // Copying the bytes avoids the undefined behaviour of reading a float through an integer
    // pointer; 1.0f gives 0x3F800000.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Maps a material slot to a submesh. In a static batch, slots past the end reuse the last submesh:
// with first 4 and count 2, slot 1 gives 5 and slot 3 also gives 5. A count of zero means no
// clamping, so slot 3 would give 7.
uint32_t SubMeshOf(const RenderNode& node, int32_t slot)
{
    if (node.staticBatchSubMeshCount != 0 && slot >= node.staticBatchSubMeshCount)
        return static_cast<uint32_t>(node.staticBatchFirstSubMesh + node.staticBatchSubMeshCount - 1);
    return static_cast<uint32_t>(node.staticBatchFirstSubMesh + slot);
}

// Applies just the third row of the matrix to the bounds centre, since the other view coordinates
// aren't needed. The result belongs to the node, so all its slots share one depth.
float ViewDepth(const Matrix4x4f& worldToCamera, const RenderNode& node)
{
    const Vector3f c = node.worldBounds.GetCenter();
    return worldToCamera.Get(2, 0) * c.x + worldToCamera.Get(2, 1) * c.y + worldToCamera.Get(2, 2) * c.z + worldToCamera.Get(2, 3);
}

// Instance IDs are reinterpreted as unsigned so that the shift and mask in the sort key are well
// defined for negative IDs; a null material maps to 0.
uint32_t MaterialID(const SharedMaterialData* material)
{
    return material != nullptr ? static_cast<uint32_t>(material->ownerInstanceID) : 0u;
}

// Both passes keep their entries and the camera's view in one shared
// argument; each chunk draws its share with its own batcher.
class DepthOrReplacementPass : public GfxDeviceAsyncCommand::Arg
{
public:
    DepthOrReplacementPass(MemLabelId label, const RenderNodeQueue& nodes) : GfxDeviceAsyncCommand::Arg(label), queue(&nodes) {}

    // Not owned. The queue must stay alive and unchanged until the chunks have run, because they
    // look nodes up by index.
    const RenderNodeQueue* queue;
    // A given pass fills one of the two arrays, and its sort job and chunk function must both
    // match that choice.
    dynamic_array<DepthPassEntry> depthEntries{kMemTempJobAlloc};
    dynamic_array<ReplacementPassEntry> replacementEntries{kMemTempJobAlloc};
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    bool merge = false;
    bool instancing = true;
    // The depth chunk distinguishes just the value 1, which turns the split spheres keyword on;
    // any other value turns it off.
    int32_t shadowProjection = 0;
};

// Per-chunk input: a snapshot of the caller's shader state plus the range [first, first + count)
// of the sorted entries. Ranges of different chunks don't overlap.
class DepthOrReplacementPassScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    explicit DepthOrReplacementPassScratch(MemLabelId label) : GfxDeviceAsyncCommand::ArgScratch(label), properties(label) {}
    void ThreadedCleanup() override {}

    ShaderKeywordSet keywords;
    ShaderPropertySheet properties;
    uint32_t first = 0;
    uint32_t count = 0;
};

void SortDepthJob(void* data)
{
    SortDepthPassEntries(static_cast<DepthOrReplacementPass*>(data)->depthEntries);
}

void SortReplacementJob(void* data)
{
    SortReplacementPassEntries(static_cast<DepthOrReplacementPass*>(data)->replacementEntries);
}

// Draws one range of sorted depth entries. Consecutive entries are collected in the batcher while
// material, caster pass and flags stay the same and the batcher agrees; any difference flushes and
// applies the pass again. Runs after the sort fence, so the entry order is final.
void RenderDepthChunk(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* argPass)
{
    DepthOrReplacementPassScratch& scratch = *static_cast<DepthOrReplacementPassScratch*>(argScratch);
    const DepthOrReplacementPass& pass = *static_cast<const DepthOrReplacementPass*>(argPass);
    GfxDevice& device = scratch.device != nullptr ? *scratch.device : GetGfxDevice();
    ShaderPassContext keywordState(kMemTempJobAlloc);
    // Works on a local copy because the keywords change during the loop; other chunks and the
    // caller's context don't see those changes.
    keywordState.keywords = scratch.keywords;
    keywordState.properties.CopyFrom(scratch.properties);
    RenderLoopBatcher batcher(keywordState, *pass.queue, pass.merge, pass.instancing, false);
    LODFadeState lodFade;
    InitLODFadeState(lodFade, batcher);
    device.SetViewMatrix(pass.worldToCamera);
    WriteBuiltinVector(batcher.GetBuiltins(), kVectorLightShadowBias, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    // The shadow keywords of a directional light with hard shadows.
    keywordState.keywords.Disable(kKeywordShadowsSoft);
    // Set explicitly in both directions, since the copied keyword set may arrive with it already
    // on.
    if (pass.shadowProjection == 1)
        keywordState.keywords.Enable(kKeywordShadowsSplitSpheres);
    else
        keywordState.keywords.Disable(kKeywordShadowsSplitSpheres);
    keywordState.keywords.Disable(kKeywordShadowsScreen);
    keywordState.keywords.Disable(kKeywordShadowsCube);
    keywordState.keywords.Enable(kKeywordShadowsDepth);

    const SharedMaterialData* lastMaterial = nullptr;
    const Prismal::Pass* lastPass = nullptr;
    // Real flags use bits 0 to 16 at most, so this start value matches none and the first drawn
    // entry has to apply its pass.
    uint32_t lastFlags = 0xFFFFFFFFu;
    for (uint32_t i = scratch.first; i < scratch.first + scratch.count; ++i)
    {
        const DepthPassEntry& entry = pass.depthEntries[i];
        const RenderNode& node = pass.queue->GetNode(static_cast<uint32_t>(entry.nodeIndex));
        const SharedMaterialData* material = node.materials[entry.slot].sharedMaterialData;
        int32_t passIndex = 0;
        Prismal::Pass* caster = entry.shader->GetShadowCasterPass(entry.subShaderIndex, passIndex);
        // Skipping happens before the last-state variables are touched, so they keep describing
        // the pass that was really applied.
        if (caster == nullptr || material == nullptr)
            continue;
        // Packs the state that forces a new batch: subshader in bits 0 to 14, transform bit in 15,
        // active fade in 16. Subshader 2 with both set gives 0x18002.
        uint32_t flags = static_cast<uint32_t>(entry.subShaderIndex) & 0x7FFFu;
        if ((node.transformType & 4u) != 0)
            flags |= 1u << 15;
        if (node.lodFade > 0.0f)
            flags |= 1u << 16;
        SetLODFade(lodFade, node.lodFade);
        const uint32_t subMesh = SubMeshOf(node, entry.slot);
        // Pointers are compared rather than sort key fields, because the key holds just a few bits
        // of the material ID and different materials can share them.
        bool change = material != lastMaterial || caster != lastPass || flags != lastFlags;
        // Asked only when the state is unchanged; property, draw flag or batch key differences can
        // still end the batch.
        if (!change)
            change = RenderLoopBatcher::CanExtendBatch(batcher, RenderLoopBatcher::GetPropertySheetEntry(node, static_cast<uint32_t>(entry.slot)),
                                                       node.drawFlags, node.batchKey) != kBatchCanExtend;
        if (change)
        {
            // Collected draws belong to the previous state, so they must go out before the
            // keywords, the scale sign and the pass are changed below.
            batcher.Flush();
            lastMaterial = material;
            lastPass = caster;
            lastFlags = flags;
            SetLODFadeKeyword(keywordState.keywords, (flags & (1u << 16)) != 0);
            SetOddNegativeScale(device, (flags & (1u << 15)) != 0);
            batcher.ApplyPass(keywordState, *material, entry.shader, *caster, passIndex, node.drawFlags, false, false);
        }
        batcher.AddDraw(static_cast<uint32_t>(entry.nodeIndex), subMesh);
    }
    // The last batch has no following entry to trigger its flush.
    batcher.Flush();
    keywordState.keywords.Disable(kKeywordInstancing);
    keywordState.keywords.Disable(kKeywordProceduralInstancing);
}

// Draws one range of sorted replacement entries. Unlike the depth chunk, it submits all passes of
// the chosen subshader for an entry before moving to the next one, and leaves pass changes to the
// batcher through AddDrawWithPass.
void RenderReplacementChunk(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* argPass)
{
    DepthOrReplacementPassScratch& scratch = *static_cast<DepthOrReplacementPassScratch*>(argScratch);
    const DepthOrReplacementPass& pass = *static_cast<const DepthOrReplacementPass*>(argPass);
    GfxDevice& device = scratch.device != nullptr ? *scratch.device : GetGfxDevice();
    ShaderPassContext keywordState(kMemTempJobAlloc);
    keywordState.keywords = scratch.keywords;
    keywordState.properties.CopyFrom(scratch.properties);
    RenderLoopBatcher batcher(keywordState, *pass.queue, pass.merge, true, false);
    device.SetViewMatrix(pass.worldToCamera);
    for (uint32_t i = scratch.first; i < scratch.first + scratch.count; ++i)
    {
        const ReplacementPassEntry& entry = pass.replacementEntries[i];
        const RenderNode& node = pass.queue->GetNode(static_cast<uint32_t>(entry.nodeIndex));
        const SharedMaterialData* material = node.materials[entry.slot].sharedMaterialData;
        Prismal::IntShader* parsed = entry.shader->GetParsedShader();
        // The index was chosen when the entry was built; checking it against the parsed shader
        // keeps GetSubShader within range.
        if (material == nullptr || parsed == nullptr || entry.subShaderIndex >= parsed->GetSubShaderCount())
            continue;
        SetLODFadeDirect(device, keywordState.keywords, entry.lodFade);
        SetOddNegativeScale(device, (node.transformType & 4u) != 0);
        const Prismal::SubShader& subShader = parsed->GetSubShader(entry.subShaderIndex);
        for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
            batcher.AddDrawWithPass(keywordState, *material, entry.shader, const_cast<Prismal::SubShader&>(subShader).GetPass(p), p,
                                    static_cast<uint32_t>(entry.nodeIndex), SubMeshOf(node, entry.slot), false);
    }
    batcher.Flush();
    keywordState.keywords.Disable(kKeywordInstancing);
    keywordState.keywords.Disable(kKeywordProceduralInstancing);
}

// Sorts in a job, then runs the chunks after its fence.
void RunPass(DepthOrReplacementPass* pass, size_t entryCount, void (*sortJob)(void*), GfxAsyncCommandFunction chunk, ShaderPassContext& keywordState)
{
    JobFence sortFence;
    ScheduleJob(sortFence, sortJob, pass);
    GfxDevice& device = GetGfxDevice();
    const int32_t entries = static_cast<int32_t>(entryCount);
    // At least one chunk, which also keeps the division below from dividing by zero. With 1003
    // entries and a device answer of 8, the bound is 1003 / 256 + 1 = 4, so four chunks are made.
    // Zero entries still give one chunk with an empty range.
    const int32_t chunks = std::max(1, std::min(device.GetRenderJobCount(entries), entries / kMinimumEntriesPerChunk + 1));
    const uint32_t perChunk = static_cast<uint32_t>(entries / chunks);
    dynamic_array<DepthOrReplacementPassScratch*> scratches(kMemTempAlloc);
    uint32_t start = 0;
    for (int32_t c = 0; c < chunks; ++c)
    {
        void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(DepthOrReplacementPassScratch), alignof(DepthOrReplacementPassScratch));
        if (memory == nullptr)
            break;
        DepthOrReplacementPassScratch* scratch = new (memory) DepthOrReplacementPassScratch(kMemTempJobAlloc);
        scratch->keywords = keywordState.keywords;
        scratch->properties.CopyFrom(keywordState.properties);
        scratch->first = start;
        // The last chunk takes the division's remainder: 1003 entries in four chunks give 250,
        // 250, 250 and 253.
        scratch->count = c == chunks - 1 ? static_cast<uint32_t>(entries) - start : perChunk;
        start += scratch->count;
        scratches.push_back(scratch);
    }
    s_LastChunkCount = static_cast<int32_t>(scratches.size());
    // The cast treats the array as base pointers without adjusting them, so ArgScratch has to stay
    // at the start of the scratch class. Passing the fence keeps chunks from reading entries that
    // are still being sorted.
    if (!scratches.empty())
        device.ExecuteAsyncCommands(static_cast<int>(scratches.size()), chunk, reinterpret_cast<GfxDeviceAsyncCommand::ArgScratch**>(scratches.data()),
                                    pass, sortFence);
    // The sort job works inside pass, so it must have finished before pass is released, even if no
    // chunk was submitted.
    SyncFence(sortFence);
    for (DepthOrReplacementPassScratch* scratch : scratches)
        scratch->Release();
    // Ends the caller's hold on pass; callers must not use the pointer once RunPass returns.
    device.ReleaseThreadSharedObject(pass);
}

// Returns null when allocation fails, and callers then draw nothing. Ownership goes to the caller,
// who hands it on to RunPass.
DepthOrReplacementPass* NewPass(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera)
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(DepthOrReplacementPass), alignof(DepthOrReplacementPass));
    if (memory == nullptr)
        return nullptr;
    DepthOrReplacementPass* pass = new (memory) DepthOrReplacementPass(kMemTempJobAlloc, queue);
    pass->worldToCamera = worldToCamera;
    return pass;
}

// Appends one object per material slot of each node. Depth rendering asks to skip nodes with both
// shadows-only bits set; replacement rendering keeps them.
void SceneObjects(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera, bool skipShadowsOnly, dynamic_array<DepthPassObject>& out)
{
    for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        if (node.materialCount < 1 || (skipShadowsOnly && (node.rendererFlags & kShadowsOnlyBits) == kShadowsOnlyBits))
            continue;
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
            out.push_back(DepthPassObject{i, slot, ViewDepth(worldToCamera, node)});
    }
}

bool HasDevice()
{
    return HasGfxDevice();
}
} // namespace

// Builds the key so that the most important criterion sits in the highest bits: subshader 56-63,
// static batch 42-55, depth 32-41, material 24-31, first submesh 16-23, geometry 0-15. Fields are
// masked, so equal keys don't prove equal state.
uint64_t CalculateDepthPassSortKey(const RenderNode& node, uint32_t materialInstanceID, float distance, int32_t subShaderIndex)
{
    uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(node.geometryID) & 0xFFFFu);
    key |= static_cast<uint64_t>(node.staticBatchFirstSubMesh & 0xFFu) << 16;
    // The lowest ID bit is dropped before eight are kept, so IDs 6 and 7 both give 3.
    key |= static_cast<uint64_t>((materialInstanceID >> 1) & 0xFFu) << 24;
    // Keeps ten bits: sign, exponent and the top mantissa bit, making coarse depth buckets. 1.0
    // gives 0xFE, -1.0 gives 0x2FE and -2.0 gives 0x300, so negative depths sort after positive
    // ones and by growing magnitude.
    key |= static_cast<uint64_t>(FloatBits(distance) >> 22) << 32;
    // Nodes outside static batches get the largest value and sort behind batched ones, which are
    // grouped by geometry ahead of depth.
    const uint64_t staticBits = node.staticBatchSubMeshCount != 0 ? static_cast<uint64_t>(static_cast<uint32_t>(node.geometryID) & 0x3FFFu) : 0x3FFFu;
    key |= staticBits << 42;
    key |= static_cast<uint64_t>(static_cast<uint32_t>(subShaderIndex) & 0xFFu) << 56;
    return key;
}

// Appends an entry for each object that can be drawn into depth; out isn't cleared. An object is
// dropped for an invalid slot, a missing material or parsed shader, a queue above the limit, no
// matching subshader, or no shadow caster pass in it.
void BuildDepthPassEntries(const RenderNodeQueue& queue, const DepthPassObject* objects, size_t count, const DepthReplacementDescription& replacement,
                           dynamic_array<DepthPassEntry>& out)
{
    for (size_t i = 0; i < count; ++i)
    {
        const DepthPassObject& object = objects[i];
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        if (object.slot < 0 || object.slot >= node.materialCount || node.materials == nullptr)
            continue;
        const RenderNodeMaterial& slot = node.materials[object.slot];
        const SharedMaterialData* material = slot.sharedMaterialData;
        Shader* shader = material != nullptr ? material->shader : nullptr;
        Prismal::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
        if (parsed == nullptr)
            continue;
        // A negative custom queue means the material has no override, so the shader's own queue
        // counts.
        const int32_t queueValue = slot.customRenderQueue >= 0 ? slot.customRenderQueue : parsed->GetRenderQueue();
        if (queueValue > kLastDepthQueue)
            continue;
        const int32_t subShader = FindReplacementSubShader(shader, replacement.shader, replacement.tag, material->tagOverrides);
        if (subShader < 0)
            continue;
        // Without a replacement shader the object's own shader is drawn, and the subshader index
        // refers to whichever of the two is chosen here.
        Shader* drawn = replacement.shader != nullptr ? replacement.shader : shader;
        int32_t passIndex = 0;
        if (drawn->GetShadowCasterPass(subShader, passIndex) == nullptr)
            continue;
        out.push_back(DepthPassEntry{CalculateDepthPassSortKey(node, MaterialID(material), object.distance, subShader),
                                     static_cast<int32_t>(object.nodeIndex), subShader, drawn, object.slot});
    }
}

// Slot breaks ties between equal keys because std::sort isn't stable; entries equal in both have
// no guaranteed order.
void SortDepthPassEntries(dynamic_array<DepthPassEntry>& entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const DepthPassEntry& a, const DepthPassEntry& b) { return a.sortKey != b.sortKey ? a.sortKey < b.sortKey : a.slot < b.slot; });
}

// Filters more loosely than the depth version: there is no render queue limit and no need for a
// shadow caster pass. A null replacement adds nothing.
void BuildReplacementPassEntries(const RenderNodeQueue& queue, const DepthPassObject* objects, size_t count, Shader* replacement, ShaderTagID tag,
                                 dynamic_array<ReplacementPassEntry>& out)
{
    if (replacement == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        const DepthPassObject& object = objects[i];
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        if (object.slot < 0 || object.slot >= node.materialCount || node.materials == nullptr)
            continue;
        const SharedMaterialData* material = node.materials[object.slot].sharedMaterialData;
        Shader* shader = material != nullptr ? material->shader : nullptr;
        if (shader == nullptr)
            continue;
        const int32_t subShader = FindReplacementSubShader(shader, replacement, tag, material->tagOverrides);
        if (subShader < 0)
            continue;
        ReplacementPassEntry entry;
        entry.sortKey = CalculateDepthPassSortKey(node, MaterialID(material), object.distance, subShader);
        entry.nodeIndex = static_cast<int32_t>(object.nodeIndex);
        entry.subShaderIndex = subShader;
        entry.shader = replacement;
        entry.slot = object.slot;
        // Node values are copied into the entry, so sorting needs no access to the queue.
        entry.lodFade = node.lodFade;
        entry.sortingKey = node.sortingKey;
        entry.sortingGroup = node.sortingGroup;
        entry.orderValue = static_cast<uint16_t>(node.orderValue);
        out.push_back(entry);
    }
}

// The node's sortingKey outranks the computed key, so depth and material order only matter within
// one sortingKey. On a full tie the higher orderValue comes first.
void SortReplacementPassEntries(dynamic_array<ReplacementPassEntry>& entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const ReplacementPassEntry& a, const ReplacementPassEntry& b)
              {
                  if (a.sortingKey != b.sortingKey)
                      return a.sortingKey < b.sortingKey;
                  if (a.sortKey != b.sortKey)
                      return a.sortKey < b.sortKey;
                  return a.orderValue > b.orderValue;
              });
}

// Entries are built on the calling thread; sorting and drawing follow in RunPass. If every object
// is filtered out, one empty chunk is still submitted and the chunk count is 1, not 0.
void RenderDepthPass(const RenderNodeQueue& queue, const DepthPassObject* objects, size_t count, const DepthReplacementDescription& replacement,
                     bool mergeDraws, ShaderPassContext& keywordState, const Matrix4x4f& worldToCamera, int32_t shadowProjection)
{
    s_LastChunkCount = 0;
    if (count == 0 || !HasDevice())
        return;
    DepthOrReplacementPass* pass = NewPass(queue, worldToCamera);
    if (pass == nullptr)
        return;
    BuildDepthPassEntries(queue, objects, count, replacement, pass->depthEntries);
    pass->merge = mergeDraws;
    pass->shadowProjection = shadowProjection;
    // Read before RunPass, which may start sorting at once; sorting doesn't change the size.
    const size_t entries = pass->depthEntries.size();
    RunPass(pass, entries, &SortDepthJob, &RenderDepthChunk, keywordState);
}

// The gathered objects can live in a temporary array, because their data is copied into entries
// before RenderDepthPass returns.
void RenderSceneDepthPass(const RenderNodeQueue& queue, const DepthReplacementDescription& replacement, bool mergeDraws,
                          ShaderPassContext& keywordState, const Matrix4x4f& worldToCamera, int32_t shadowProjection)
{
    dynamic_array<DepthPassObject> objects(kMemTempAlloc);
    SceneObjects(queue, worldToCamera, true, objects);
    RenderDepthPass(queue, objects.data(), objects.size(), replacement, mergeDraws, keywordState, worldToCamera, shadowProjection);
}

void RenderReplacementPass(const RenderNodeQueue& queue, const DepthPassObject* objects, size_t count, Shader* replacement, const char* tagName,
                           bool mergeDraws, ShaderPassContext& keywordState, const Matrix4x4f& worldToCamera)
{
    s_LastChunkCount = 0;
    if (count == 0 || replacement == nullptr || !HasDevice())
        return;
    DepthOrReplacementPass* pass = NewPass(queue, worldToCamera);
    if (pass == nullptr)
        return;
    // A null tag name becomes tag ID 0 for the subshader lookup.
    BuildReplacementPassEntries(queue, objects, count, replacement, tagName != nullptr ? GetShaderTagID(tagName) : 0, pass->replacementEntries);
    pass->merge = mergeDraws;
    const size_t entries = pass->replacementEntries.size();
    RunPass(pass, entries, &SortReplacementJob, &RenderReplacementChunk, keywordState);
}

void RenderSceneReplacementPass(const RenderNodeQueue& queue, Shader* replacement, const char* tagName, bool mergeDraws,
                                ShaderPassContext& keywordState, const Matrix4x4f& worldToCamera)
{
    dynamic_array<DepthPassObject> objects(kMemTempAlloc);
    SceneObjects(queue, worldToCamera, false, objects);
    RenderReplacementPass(queue, objects.data(), objects.size(), replacement, tagName, mergeDraws, keywordState, worldToCamera);
}

int32_t GetLastDepthOrReplacementChunkCount()
{
    return s_LastChunkCount;
}
