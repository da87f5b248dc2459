/*
 * Draws one light's shadow map from its prepared header and hands the finished texture to the
 * caller, or null when no map can be made. RenderShadowMap takes a pooled texture, waits for the
 * culling job, writes the light's built-in vectors, then runs one pass per cascade, spot view or
 * cube face. Each pass splits its caster ranges over device jobs, and each job sorts its
 * sub-meshes by render state so that neighbours can share a batch. Sub-items and nodes are
 * addressed by index, so extra casters are appended before the first pass starts. Device and
 * stereo state changed for the map is put back at the end.
 */
#include "Runtime/Camera/Shadows/ShadowMapRender.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBuiltins.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"

using namespace RenderLoopBuiltins;

namespace
{
// Counters of the latest RenderShadowMap call, which resets them on entry; passes, jobs and draws
// then add to them.
ShadowMapRenderStats s_Stats;

// The kVector values index the built-in shader vector array, the kKeyword values the shader
// keyword set.
constexpr int32_t kVectorWorldSpaceLightPos0 = 34;
constexpr int32_t kVectorLightPositionRange = 42;
constexpr int32_t kVectorLightProjectionParams = 43;
constexpr int32_t kVectorLightShadowBias = 53;
constexpr int32_t kKeywordSinglePassStereo = 27;
constexpr int32_t kKeywordStereoInstancing = 29;
constexpr int32_t kKeywordStereoMultiview = 30;
// Each job takes at least this many caster ranges.
constexpr int32_t kMinimumRangesPerJob = 128;
// rendererFlags packs the renderer type in bits 0 to 5 and the shadow casting mode in bits 6 and
// 7. For example 0x85 is type 5 with mode 2, so that node is drawn two-sided and without normal
// bias.
constexpr uint32_t kRendererTypeMask = 0x3Fu;
constexpr uint32_t kCastShadowsShift = 6;
constexpr int32_t kCastShadowsTwoSided = 2;

// One sub-mesh waiting to be drawn. It holds indices rather than pointers: nodeIndex into the
// header's queue, subItem into its casterSubItems.
struct SortRecord
{
    uint64_t key;
    uint32_t nodeIndex;
    uint32_t subItem;
};

bool TwoSided(const RenderNode& node)
{
    return static_cast<int32_t>(node.rendererFlags >> kCastShadowsShift & 3u) == kCastShadowsTwoSided;
}

// Nodes of these renderer types get the light's bias with its normal part zeroed. A change between
// the two kinds also ends a batch, since one batch has one bias vector.
bool NoNormalBias(const RenderNode& node)
{
    const uint32_t type = node.rendererFlags & kRendererTypeMask;
    return type == 5 || type == 6 || type == 7;
}

// Events 0 and 1 enclose the whole map, 4 and 5 enclose each pass. The mask names the passes
// concerned, one bit each. Without a registered callback or a light, nothing happens.
void InvokeLightEvent(const ShadowMapJobHeader& header, int32_t event, int32_t mask, ShaderPassContext& passContext)
{
    if (GetShadowRenderServices().invokeLightEvent != nullptr && header.light != nullptr)
        GetShadowRenderServices().invokeLightEvent(*header.light, event, mask, passContext);
}

// White goes with depth 1, so a map kept in a colour format starts at the same far value as one
// kept in a depth format.
void ClearMap(ShaderPassContext& passContext)
{
    ClearRenderTarget(kClearTargetColor | kClearTargetDepth | kClearTargetStencil, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0, &passContext);
}

// One pass's scratches: its ranges split evenly over the jobs, the common
// ranges first, then the pass's extra ranges.
void RunPass(ShadowMapJobHeader& header, int32_t pass, const Matrix4x4f& viewProjection, ShaderPassContext& passContext, GfxDevice& device,
             bool dynamicBatching)
{
    const uint32_t common = static_cast<uint32_t>(header.casterRanges.size());
    const uint32_t extra = pass < 6 ? static_cast<uint32_t>(header.passExtraRanges[pass].size()) : 0u;
    const uint32_t items = common + extra;
    const int32_t deviceJobs = std::max(1, device.GetRenderJobCount(static_cast<int>(items)));
    // Rounds up, and never below one: 300 ranges need (300 + 127) / 128 = 3 jobs, and a pass
    // without ranges still gets one job with nothing to draw. The device's own count can lower the
    // result.
    const int32_t neededJobs = std::max(1, static_cast<int32_t>((items + kMinimumRangesPerJob - 1) / kMinimumRangesPerJob));
    const int32_t jobs = std::min(deviceJobs, neededJobs);
    const uint32_t perJob = items / static_cast<uint32_t>(jobs);

    dynamic_array<ShadowMapJobHeaderScratch*> scratches(kMemTempAlloc);
    ShaderKeywordSet keywords = passContext.keywords;
    keywords.Disable(kKeywordStereoInstancing);
    keywords.Disable(kKeywordStereoMultiview);
    uint32_t start = 0;
    for (int32_t j = 0; j < jobs; ++j)
    {
        // The last job takes the remainder of the division: 301 ranges over 3 jobs give 100, 100
        // and 101.
        const uint32_t end = j == jobs - 1 ? items : start + perJob;
        void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowMapJobHeaderScratch), alignof(ShadowMapJobHeaderScratch));
        // Without memory the split stops here. Scratches made so far still run, and the ranges
        // from this one on are left out of the pass.
        if (memory == nullptr)
            break;
        ShadowMapJobHeaderScratch* scratch = new (memory) ShadowMapJobHeaderScratch(kMemTempJobAlloc);
        scratch->header = &header;
        scratch->keywords = keywords;
        // Each job owns a copy of the properties and keywords, so light events and later passes
        // can change the pass context without affecting it.
        scratch->properties.CopyFrom(passContext.properties);
        // Cuts the job's [start, end) out of two lists laid end to end. With 250 common and 50
        // extra ranges, the job for [200, 300) gets common ranges 200 to 249 and extra ranges 0 to
        // 49; a job that lies wholly in one list gets a count of 0 for the other.
        const uint32_t commonStart = std::min(start, common);
        const uint32_t commonEnd = std::min(end, common);
        scratch->ranges = header.casterRanges.data() + commonStart;
        // Flags run parallel to the common ranges, so both pointers must move by the same offset.
        // Extra ranges carry no flags because their list already belongs to one pass.
        scratch->flags = header.casterFlags.data() + commonStart;
        scratch->rangeCount = commonEnd - commonStart;
        const uint32_t extraStart = std::max(start, common) - common;
        const uint32_t extraEnd = std::max(end, common) - common;
        // The guard also protects the array of six lists: for a pass index of 6 or more, extra was
        // set to 0 above.
        if (extra > 0)
            scratch->extraRanges = header.passExtraRanges[pass].data() + extraStart;
        scratch->extraRangeCount = extraEnd - extraStart;
        scratch->dynamicBatching = dynamicBatching;
        scratch->passIndex = pass;
        // Used for the depth part of the sort key. The draws themselves go through the view and
        // projection set on the device before the pass.
        scratch->viewProjection = viewProjection;
        scratches.push_back(scratch);
        start = end;
    }
    s_Stats.jobs += static_cast<int32_t>(scratches.size());
    if (!scratches.empty())
        device.ExecuteAsyncCommands(static_cast<int>(scratches.size()), &RenderShadowMapJob,
                                    reinterpret_cast<GfxDeviceAsyncCommand::ArgScratch**>(scratches.data()), &header, header.cullFence);
    // Gives up this function's hold on each scratch once the jobs are submitted; they must not be
    // touched here afterwards.
    for (ShadowMapJobHeaderScratch* scratch : scratches)
        scratch->Release();
}

void RunEventsAndPass(ShadowMapJobHeader& header, int32_t pass, int32_t mask, const Matrix4x4f& viewProjection, ShaderPassContext& passContext,
                      GfxDevice& device, bool dynamicBatching)
{
    ++s_Stats.passes;
    InvokeLightEvent(header, 4, mask, passContext);
    RunPass(header, pass, viewProjection, passContext, device, dynamicBatching);
    InvokeLightEvent(header, 5, mask, passContext);
}

// The same bias covers half as much of a clip range that is 2 deep as of one that is 1 deep, hence
// the factor of 2.
float ClipDepthScale(const ShadowDeviceCaps& caps)
{
    return caps.clipDepthMinusOneToOne ? 2.0f : 1.0f;
}

// Terrain (or any other) extra casters of each pass become nodes of the
// header's queue with their own ranges.
void AddExtraCasterNodes(ShadowMapJobHeader& header, int32_t passes)
{
    if (GetShadowRenderServices().addTerrainCasterNodes == nullptr)
        return;
    for (int32_t pass = 0; pass < passes && pass < 6; ++pass)
    {
        if (header.passExtraCasters[pass].empty())
            continue;
        // New nodes go to the end of the queue, so with 40 nodes before and 3 added their indices
        // are 40, 41 and 42. The ranges store these indices, so nodes must not be reordered later.
        const int32_t before = static_cast<int32_t>(header.nodeQueue.GetNodeCount());
        const int32_t added = GetShadowRenderServices().addTerrainCasterNodes(header, pass, header.nodeQueue);
        for (int32_t i = 0; i < added; ++i)
        {
            const uint32_t index = static_cast<uint32_t>(before + i);
            // This also grows the header's shared sub-item array, which the draw jobs read. It
            // therefore has to be finished before any pass submits its jobs.
            CollectShadowCasterSubItems(header.passExtraRanges[pass], header.casterSubItems, header.nodeQueue.GetNode(index), index);
        }
        header.nodeCount = static_cast<int32_t>(header.nodeQueue.GetNodeCount());
    }
}

// The receivers' matrix from the projection as the device draws with it:
// its texture coordinates and depth are exactly where the map was written,
// whatever clip conventions the device converts to.
Matrix4x4f DeviceWorldToShadow(GfxDevice& device, const Matrix4x4f& view)
{
    // Reads the device's current projection, so the caller must set the pass's projection first.
    // Matrices apply from right to left: world to view, to device clip space, then to texture
    // coordinates.
    Matrix4x4f texture = GetShadowTextureMatrix();
    // With clip control the OpenGL device's map holds its 0..w clip depth as
    // it stands, not 0.5 + 0.5 x it: depth passes through unscaled.
    const GfxDeviceRenderer renderer = device.GetRenderer();
    const bool openGL = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
    if (openGL && GetGraphicsCaps().gles.hasClipControl && !GetGraphicsCaps().usesOpenGLConventions)
    {
        // Replaces the depth row's scale and offset of one half: a clip depth of 0.3 stays 0.3
        // instead of becoming 0.65.
        texture.Get(2, 2) = 1.0f;
        texture.Get(2, 3) = 0.0f;
    }
    return texture * device.GetDeviceProjectionMatrix() * view;
}

// The projection a pass hands the device. The cull job's projections for a
// reversed-depth device have their depth row negated already (near at +w),
// while the device reverses the depth of what it is given itself (near at
// -w becomes 1): handed on as they stand, the two turns cancel and the map
// would hold the usual depth under reversed comparisons and clears.
Matrix4x4f PassProjection(const ShadowMapJobHeader& header, const Matrix4x4f& projection)
{
    if (!header.reversedDepth)
        return projection;
    // Negating the depth row turns near at +w into near at -w and leaves x, y and w as they were.
    Matrix4x4f plain = projection;
    for (int column = 0; column < 4; ++column)
        plain.Get(2, column) = -plain.Get(2, column);
    return plain;
}

// Shrinks the unit square of one cascade onto its tile of the shared map. In a 2 by 2 layout
// cascade 3 is at column 1, row 1, so scale and offset are both 0.5 and coordinates 0 to 1 land in
// 0.5 to 1. Column and row counts below 1 are taken as 1, which keeps the divisions valid.
Matrix4x4f TileMatrix(const ShadowMapJobHeader& header, int32_t cascade)
{
    Matrix4x4f tile = Matrix4x4f::identity;
    const float columns = static_cast<float>(std::max(header.tileColumns, 1));
    const float rows = static_cast<float>(std::max(header.tileRows, 1));
    tile.Get(0, 0) = 1.0f / columns;
    tile.Get(1, 1) = 1.0f / rows;
    tile.Get(0, 3) = static_cast<float>(cascade % std::max(header.tileColumns, 1)) / columns;
    tile.Get(1, 3) = static_cast<float>(cascade / std::max(header.tileColumns, 1)) / rows;
    return tile;
}
} // namespace

// Replaces the shared services until this object goes. Nested overrides must end in reverse order,
// as each puts back what it found.
ScopedShadowRenderServicesOverride::ScopedShadowRenderServicesOverride(const ShadowRenderServices& services) : m_Saved(GetShadowRenderServices())
{
    GetShadowRenderServices() = services;
}

ScopedShadowRenderServicesOverride::~ScopedShadowRenderServicesOverride()
{
    GetShadowRenderServices() = m_Saved;
}

// The reference is to the live counters, so copy them to keep values past the next map.
const ShadowMapRenderStats& GetLastShadowMapRenderStats()
{
    return s_Stats;
}

// Appends a sub-item for each material that has a shadow caster pass, then one range over them.
// Materials without shader data, an active sub-shader or that pass are skipped. When none
// qualifies, it returns false and both arrays stay unchanged, so a range is never empty.
bool CollectShadowCasterSubItems(dynamic_array<ShadowCasterRange>& ranges, dynamic_array<ShadowCasterSubItem>& subItems, const RenderNode& node,
                                 uint32_t nodeIndex)
{
    const uint32_t first = static_cast<uint32_t>(subItems.size());
    for (int32_t i = 0; i < node.materialCount; ++i)
    {
        const SharedMaterialData* material = node.materials != nullptr ? node.materials[i].sharedMaterialData : nullptr;
        Shader* shader = material != nullptr ? material->shader : nullptr;
        if (shader == nullptr || shader->GetParsedShader() == nullptr)
            continue;
        const int32_t subShader = shader->GetActiveSubShaderIndex();
        if (subShader < 0)
            continue;
        int32_t passIndex = 0;
        if (shader->GetShadowCasterPass(subShader, passIndex) == nullptr)
            continue;
        int32_t slot = i;
        // Surplus materials draw the last sub-mesh of a static batch again: 4 materials on a batch
        // of 2 starting at sub-mesh 10 give 10, 11, 11, 11.
        if (node.staticBatchSubMeshCount != 0)
            slot = std::min(slot, static_cast<int32_t>(node.staticBatchSubMeshCount) - 1);
        ShadowCasterSubItem item;
        item.subMeshIndex = static_cast<uint32_t>(node.staticBatchFirstSubMesh + slot);
        item.subShaderIndex = static_cast<uint32_t>(subShader);
        item.shader = shader;
        item.material = material;
        subItems.push_back(item);
    }
    const uint32_t end = static_cast<uint32_t>(subItems.size());
    if (end == first)
        return false;
    ranges.push_back(ShadowCasterRange{nodeIndex, first, end});
    return true;
}

// Builds the key from the costliest state change down: bit 63 two-sided, bits 40 to 61 the
// shader's id, bit 39 the transform flag, bits 24 to 38 the geometry. Below these, static batches
// store their first sub-mesh, and other nodes the sub-mesh in bits 16 to 23 and the depth in bits
// 0 to 13. Depth thus orders just those draws that agree in everything above it.
uint64_t CalculateShadowCasterSortKey(const RenderNode& node, const ShadowCasterSubItem& item, const Matrix4x4f& viewProjection)
{
    uint64_t key = 0;
    if (node.staticBatchSubMeshCount != 0)
        key |= node.staticBatchFirstSubMesh;
    else
    {
        const Vector3f center = node.worldBounds.GetCenter();
        const Vector4f clip = viewProjection.MultiplyVector4(Vector4f(center.x, center.y, center.z, 1.0f));
        // A w of zero gives depth 0 rather than a division by zero.
        float depth = clip.w != 0.0f ? clip.z / clip.w : 0.0f;
        // A NaN or a negative depth sorts first.
        if (!(depth >= 0.0f))
            depth = 0.0f;
        depth = std::min(depth, 1.0f);
        // Depth 0 to 1 becomes 14 bits, so 0.5 is stored as 8191. The clamps above matter, since a
        // negative or NaN float has no defined conversion to an unsigned integer.
        key |= static_cast<uint64_t>(static_cast<uint32_t>(depth * 16383.0f) & 0x3FFFu);
        key |= static_cast<uint64_t>(item.subMeshIndex & 0xFFu) << 16;
    }
    key |= static_cast<uint64_t>(static_cast<uint32_t>(node.geometryID) & 0x7FFFu) << 24;
    key |= static_cast<uint64_t>((node.transformType >> 2) & 1u) << 39;
    const uint32_t shaderID = item.shader != nullptr ? static_cast<uint32_t>(item.shader->GetInstanceID()) : 0u;
    key |= static_cast<uint64_t>(shaderID & 0x3FFFFFu) << 40;
    if (TwoSided(node))
        key |= uint64_t(1) << 63;
    return key;
}

// The device job behind one scratch: picks the ranges of its pass, sorts their sub-meshes, and
// walks them in order, extending the open batch while state allows. It sets no target, viewport or
// projection, so these must be in place when the pass is submitted.
void RenderShadowMapJob(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* argHeader)
{
    ShadowMapJobHeaderScratch& scratch = *static_cast<ShadowMapJobHeaderScratch*>(argScratch);
    const ShadowMapJobHeader& header = *static_cast<const ShadowMapJobHeader*>(argHeader);
    GfxDevice& device = scratch.device != nullptr ? *scratch.device : GetGfxDevice();
    const RenderNodeQueue& queue = header.nodeQueue;

    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();

    // Sort records: the ranges whose flag has this pass's bit, then every
    // extra range.
    dynamic_array<SortRecord> records(kMemTempJobAlloc);
    // Pass 2 tests bit value 4, so a caster with flags 6 draws in passes 1 and 2 and in no other.
    const uint8_t passBit = static_cast<uint8_t>(1u << scratch.passIndex);
    auto addRange = [&](const ShadowCasterRange& range)
    {
        const RenderNode& node = queue.GetNode(range.nodeIndex);
        for (uint32_t s = range.first; s < range.end; ++s)
            records.push_back(SortRecord{CalculateShadowCasterSortKey(node, header.casterSubItems[s], scratch.viewProjection), range.nodeIndex, s});
    };
    for (uint32_t i = 0; i < scratch.rangeCount; ++i)
        if ((scratch.flags[i] & passBit) != 0)
            addRange(scratch.ranges[i]);
    for (uint32_t i = 0; i < scratch.extraRangeCount; ++i)
        addRange(scratch.extraRanges[i]);
    // Records with equal keys may come out in either order, so nothing below may depend on their
    // sequence.
    std::sort(records.begin(), records.end(), [](const SortRecord& a, const SortRecord& b) { return a.key < b.key; });
    s_Stats.casterDraws += static_cast<int32_t>(records.size());

    if (!records.empty())
    {
        device.SetDepthBias(1.0f, 1.0f);
        // Private to this job, because the loop below switches the LOD fade keyword per batch.
        ShaderPassContext keywordState(kMemTempJobAlloc);
        keywordState.keywords = scratch.keywords;
        keywordState.properties.CopyFrom(scratch.properties);
        keywordState.keywords.Disable(kKeywordLODFadeCrossfade);
        RenderLoopBatcher batcher(keywordState, queue, scratch.dynamicBatching, true, false);
        BuiltinShaderValues& builtins = batcher.GetBuiltins();
        // Both variants are taken before the loop, because the loop overwrites this same vector.
        // The normal bias is in z.
        const Vector4f bias = builtins.vectors[kVectorLightShadowBias];
        const Vector4f biasNoNormal(bias.x, bias.y, 0.0f, bias.w);

        uint64_t lastKey = 0;
        bool first = true;
        bool lastNoNormalBias = false;
        bool lastLODFade = false;
        int32_t cullMode = device.GetForcedCullMode();
        for (const SortRecord& record : records)
        {
            const RenderNode& node = queue.GetNode(record.nodeIndex);
            const ShadowCasterSubItem& item = header.casterSubItems[record.subItem];
            const bool noNormalBias = NoNormalBias(node);
            const bool lodFade = node.lodFade > 0.0f;
            int32_t reason = 0;
            // Covers bit 39 and up. Two records of one shader with geometry 7 and 8 differ below
            // it, so the batcher gets to decide whether they can be joined.
            const uint64_t stateMask = ~((uint64_t(1) << 39) - 1);
            if (first || (record.key & stateMask) != (lastKey & stateMask))
            {
                const uint64_t changed = record.key ^ lastKey;
                // Picks the highest changed part of the key. The closing 1 matters for a first
                // record whose state bits are all zero: the reason must not be 0, or its draw
                // would be added before a pass was applied.
                reason = (changed >> 63) != 0 ? 9 : ((changed >> 40) & 0x3FFFFFu) != 0 ? 10 : (changed >> 39 & 1u) != 0 ? 5 : 1;
            }
            else if (noNormalBias != lastNoNormalBias || lodFade != lastLODFade)
                reason = 1;
            else
            {
                BatchPropertySheetEntry sheet;
                // With a list of property sheets each sub-mesh has its own, found by its position
                // within the node; otherwise the node's first sheet serves them all.
                if ((node.propertySheetInfo & kRenderNodePropertySheetList) != 0)
                    sheet = RenderLoopBatcher::GetPropertySheetEntry(node, item.subMeshIndex - node.staticBatchFirstSubMesh);
                else
                    sheet = RenderLoopBatcher::GetPropertySheetEntry(node, 0);
                reason = RenderLoopBatcher::CanExtendBatch(batcher, sheet, node.drawFlags, node.batchKey);
            }
            if (reason == 0)
            {
                batcher.AddDraw(record.nodeIndex, item.subMeshIndex);
                continue;
            }
            // Draws the collected batch before the bias, keywords, cull mode or pass change, since
            // those draws were gathered under the old state.
            batcher.Flush();
            if (first || noNormalBias != lastNoNormalBias)
                WriteBuiltinVector(builtins, kVectorLightShadowBias, noNormalBias ? biasNoNormal : bias);
            if (lodFade)
                keywordState.keywords.Enable(kKeywordLODFadeCrossfade);
            else
                keywordState.keywords.Disable(kKeywordLODFadeCrossfade);
            // A w of -1 marks nodes with the transform flag. The same flag is bit 39 of the sort
            // key, so a batch never mixes both signs.
            WriteBuiltinVector(builtins, kVectorWorldTransformParams, Vector4f(0.0f, 0.0f, 0.0f, (node.transformType & 4u) != 0 ? -1.0f : 1.0f));
            // 0 turns culling off and -1 leaves it to the shader. As two-sided casters sort last,
            // the mode switches at most once after the first batch.
            const int32_t wantedCull = TwoSided(node) ? 0 : -1;
            if (wantedCull != cullMode)
            {
                device.SetForcedCullMode(wantedCull);
                cullMode = wantedCull;
            }
            int32_t passIndex = 0;
            Prismal::Pass* pass = item.shader->GetShadowCasterPass(static_cast<int32_t>(item.subShaderIndex), passIndex);
            if (pass != nullptr && item.material != nullptr)
            {
                batcher.ApplyPass(keywordState, *item.material, item.shader, *pass, passIndex, node.drawFlags, false, false);
                batcher.AddDraw(record.nodeIndex, item.subMeshIndex);
            }
            first = false;
            lastKey = record.key;
            lastNoNormalBias = noNormalBias;
            lastLODFade = lodFade;
        }
        // The loop flushes when a new batch starts, so the last batch is still pending here.
        batcher.Flush();
        keywordState.keywords.Disable(kKeywordInstancingOn);
        keywordState.keywords.Disable(kKeywordProceduralInstancingOn);
    }
    // Runs for a job without draws too, as wireframe was switched off before the records were
    // counted.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    device.SetDepthBias(0.0f, 0.0f);
    device.SetForcedCullMode(-1);
    device.SetWireframe(wireframe);
}

namespace
{
// Saves the camera's billboard values for a light's views and puts them back
// when it goes.
class ShadowBillboardScope
{
public:
    explicit ShadowBillboardScope(ShaderPassContext& passContext) : m_Services(GetShadowBillboardServices())
    {
        // Works with all three callbacks or not at all: if one is absent or the save fails, Set
        // and the destructor do nothing, so values that were not saved are never overwritten.
        m_Saved = m_Services.save != nullptr && m_Services.set != nullptr && m_Services.restore != nullptr &&
                  m_Services.save(m_State, passContext);
    }
    ~ShadowBillboardScope()
    {
        if (m_Saved)
            m_Services.restore(m_State);
    }
    // A copy would restore the same saved state a second time.
    ShadowBillboardScope(const ShadowBillboardScope&) = delete;
    ShadowBillboardScope& operator=(const ShadowBillboardScope&) = delete;

    void Set(const Matrix4x4f& worldToView, const Vector3f& viewPosition)
    {
        if (m_Saved)
            m_Services.set(m_State, worldToView, viewPosition);
    }

private:
    // Held by value, so the restore uses the same callbacks as the save even if the registered
    // ones change in between.
    const ShadowBillboardServices m_Services;
    // Raw storage whose layout belongs to the callbacks. It is meaningful while m_Saved is true.
    alignas(16) unsigned char m_State[kShadowBillboardStateSize];
    bool m_Saved = false;
};
} // namespace

// On success the texture stays out of the pool and the caller must see to its return. Failures
// after the texture is taken give it back first. Null also covers a header marked invalid by
// culling, and then no light event has been called.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, ShaderPassContext& passContext, uint32_t renderTargetFlags)
{
    s_Stats = ShadowMapRenderStats();
    RenderBufferManager* pool = GetRenderBufferManager();
    if (pool == nullptr || !HasGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const ShadowDeviceCaps caps = GetShadowDeviceCaps();

    // 1-2. The texture.
    const int32_t id = caps.rendererID;
    // Other renderers are asked for depth value 1 whatever the header says.
    const bool precisionApplies = id == 2 || id == 13 || id == 18 || id == 22 || id == 23;
    const int32_t depth = precisionApplies ? header.depthPrecision : 1;
    RenderTexture* texture = pool->GetTempTexture(header.width, header.height, depth, header.format, 1, header.cube ? kTempBufferCube : 0u, 1, 0);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Shadowmap");
    // The light's own shadow type: the culling job, which copies it into the
    // header, may still be running until the fence below.
    const int32_t shadowType = header.light != nullptr ? header.light->shadows.type : 0;
    // Other formats stay unfiltered, because averaging plain depth values before the comparison
    // does not give a partly shadowed result.
    const bool bilinear = header.format == kShadowMapFormatShadowmap && (caps.bilinearShadowMaps || header.cascadesInTier || shadowType == 2);
    texture->GetSettings().m_FilterMode = bilinear ? 1 : 0;
    texture->ApplySettings();
    // A pooled texture may exist on the device already, so creation is tried when it does not.
    if (!texture->IsCreated() && !texture->Create())
    {
        pool->ReleaseTempBuffer(texture);
        return nullptr;
    }

    // 3-4.
    SyncFence(header.cullFence);
    // The union of the masks given to the passes: six faces 1 << f make 63, the cascades 64, 128,
    // 256 and 512 make 960, and a spot light has 1024.
    const int32_t lightMask = header.lightType == kLightPoint ? 63 : header.lightType == kLightSpot ? 1024 : 960;
    if (header.invalid)
    {
        pool->ReleaseTempBuffer(texture);
        return nullptr;
    }
    // Counts each caster once for the light, however many passes it is drawn in.
    device.GetFrameStats().shadowCasters += static_cast<int32_t>(header.casterRanges.size());

    // 5. The light's built-in vectors.
    BuiltinShaderValues& builtins = device.GetBuiltinShaderValues();
    const float clipScale = ClipDepthScale(caps);
    // A w of 0 marks a direction towards the light, a w of 1 a position.
    if (header.lightType == kLightDirectional)
        WriteBuiltinVector(builtins, kVectorWorldSpaceLightPos0, Vector4f(-header.lightForward.x, -header.lightForward.y, -header.lightForward.z, 0.0f));
    else
        WriteBuiltinVector(builtins, kVectorWorldSpaceLightPos0, Vector4f(header.lightPosition.x, header.lightPosition.y, header.lightPosition.z, 1.0f));
    if (header.lightType == kLightPoint)
    {
        const float f = header.range * 1.01f;
        // The near plane is at least 1 % of the range, with that share capped at 0.1: range 5
        // gives 0.05, range 50 gives 0.1, and a larger setting of the light wins.
        const float n = std::max(header.shadowNearPlane, std::min(header.range * 0.01f, 0.1f));
        const float invRange = header.range != 0.0f ? 1.0f / header.range : 0.0f;
        WriteBuiltinVector(builtins, kVectorLightPositionRange, Vector4f(header.lightPosition.x, header.lightPosition.y, header.lightPosition.z, invRange));
        // With x and y as A and B, depth at distance d is B / d - A, which is 0 at n and 1 at f.
        // For n = 0.1 and f = 10.1, A is -1.01 and B is -0.101: distance 0.1 gives 0 and 10.1
        // gives 1.
        WriteBuiltinVector(builtins, kVectorLightProjectionParams, Vector4f(f / (n - f), n * f / (n - f), header.depthBias, 0.97f));
        WriteBuiltinVector(builtins, kVectorLightShadowBias, Vector4f(header.depthBias * clipScale, 0.0f, 0.0f, 0.0f));
    }

    // 6-7.
    const int32_t passes = header.lightType == kLightPoint ? 6 : header.lightType == kLightSpot ? 1 : header.cascadeCounter;
    // Needs the culling results, hence after the fence, and must precede the passes because it
    // grows arrays their jobs read.
    if (header.lightType != kLightSpot)
        AddExtraCasterNodes(header, passes);
    const BuildSettings* build = GetBuildSettingsPtr();
    const bool dynamicBatching = build != nullptr && build->GetEnableDynamicBatching();

    // 9. Single-pass stereo is off for the map.
    const int32_t stereoMode = device.GetSinglePassStereo();
    int32_t stereoKeyword = -1;
    if (stereoMode != 0)
    {
        // Remembered so that the keyword switched off here can be switched on again with the
        // device's mode after the last pass.
        stereoKeyword = stereoMode == 1 ? kKeywordSinglePassStereo : stereoMode == 2 ? kKeywordStereoInstancing : kKeywordStereoMultiview;
        device.SetSinglePassStereo(0);
        passContext.keywords.Disable(stereoKeyword);
    }

    // 10.
    const bool flipped = device.GetProjectionFlipped();
    device.SetProjectionFlipped(header.lightType == kLightPoint);
    const uint32_t flags = renderTargetFlags | 12u;
    // Saved once the light's first clear and events have run.
    std::optional<ShadowBillboardScope> billboards;

    if (header.lightType == kLightDirectional)
    {
        // All cascades share this one target and one clear; a clear inside the loop could wipe
        // tiles already drawn.
        RenderTexture::SetActive(texture, 0, -1, 0, flags);
        ClearMap(passContext);
        InvokeLightEvent(header, 0, 960, passContext);
        billboards.emplace(passContext);
        for (int32_t k = 0; k < header.cascadeCounter; ++k)
        {
            const ShadowCascadeInfo& cascade = header.cascades[k];
            // A skipped cascade leaves its tile at the cleared value and its worldToShadow entry
            // untouched.
            if (!cascade.valid)
                continue;
            const int32_t column = k % header.tileColumns;
            const int32_t row = k / header.tileColumns;
            // Must come before the matrix and bias below, as both read the projection back in the
            // device's own form.
            device.SetProjectionMatrix(PassProjection(header, cascade.projection));
            device.SetViewMatrix(cascade.view);
            billboards->Set(cascade.view, Vector3f(0.0f, 0.0f, 0.0f));
            header.worldToShadow[k] = TileMatrix(header, k) * DeviceWorldToShadow(device, cascade.view);
            float normalBias = header.normalBias;
            // The normal bias is raised when every condition for soft filtering holds, so 0.4
            // becomes 1.46; if one fails it stays as set.
            const bool soft = header.shadowType == 2 && caps.softFilter && header.cascadesInTier && header.qualityShadowDistance > 0.0f &&
                              !caps.softShadowVeto && header.qualityShadows > 1;
            if (soft)
                normalBias *= 3.65f;
            // Turns the depth bias from a distance into device clip depth, with the sign of the
            // device's depth direction: bias 0.05 and m22 of -0.02 give 0.001. The normal bias
            // scales with the larger texel side, so coarser cascades are offset further.
            const float m22 = device.GetDeviceProjectionMatrix().Get(2, 2);
            WriteBuiltinVector(builtins, kVectorLightShadowBias,
                               Vector4f(-(header.depthBias * m22), 1.0f, normalBias * std::max(cascade.texelSize.x, cascade.texelSize.y), 0.0f));
            const RectInt tile(column * header.tileWidth, row * header.tileHeight, header.tileWidth, header.tileHeight);
            device.SetViewport(tile);
            const bool single = header.cascadeCount == 1;
            // Keeps a border of one texel at the cleared far value, so lookups clamped to the
            // map's edge find no caster. A 2048 tile is drawn from texel 1 to 2046.
            if (single)
                device.SetScissorRect(RectInt(tile.x + 1, tile.y + 1, tile.width - 2, tile.height - 2));
            RunEventsAndPass(header, k, 64 << k, cascade.viewProjection, passContext, device, dynamicBatching);
            if (single)
                device.DisableScissor();
        }
    }
    else if (header.lightType == kLightSpot)
    {
        RenderTexture::SetActive(texture, 0, -1, 0, flags);
        ClearMap(passContext);
        InvokeLightEvent(header, 0, 1024, passContext);
        device.SetProjectionMatrix(PassProjection(header, header.spotProjection));
        device.SetViewMatrix(header.spotView);
        billboards.emplace(passContext);
        billboards->Set(header.spotView, Vector3f(0.0f, 0.0f, 0.0f));
        header.worldToShadow[0] = DeviceWorldToShadow(device, header.spotView);
        float bias = header.depthBias * clipScale;
        // Under reversed depth, away from the light means a smaller value, so the bias changes
        // sign.
        if (header.reversedDepth)
            bias = -bias;
        WriteBuiltinVector(builtins, kVectorLightShadowBias, Vector4f(bias, 0.0f, 0.0f, 0.0f));
        RunEventsAndPass(header, 0, 1024, header.spotProjection * header.spotView, passContext, device, dynamicBatching);
    }
    else
    {
        for (int32_t f = 0; f < 6; ++f)
        {
            // Each face is a target of its own and needs its own clear, unlike the cascades'
            // shared map.
            RenderTexture::SetActive(texture, 0, f, 0, flags);
            ClearMap(passContext);
            // The light's opening event and the billboard save happen once, after the first face
            // is bound and cleared; the saved values then last over all six faces.
            if (f == 0)
            {
                InvokeLightEvent(header, 0, 63, passContext);
                billboards.emplace(passContext);
            }
            device.SetProjectionMatrix(header.faceProjections[f]);
            device.SetViewMatrix(header.faceViews[f]);
            billboards->Set(header.faceViews[f], header.lightPosition);
            RunEventsAndPass(header, f, 1 << f, header.faceProjections[f] * header.faceViews[f], passContext, device, dynamicBatching);
        }
    }

    // 14. The camera's billboard values first.
    billboards.reset();
    device.SetProjectionFlipped(flipped);
    if (stereoMode != 0)
    {
        device.SetSinglePassStereo(stereoMode);
        passContext.keywords.Enable(stereoKeyword);
    }
    // Called after the billboard, flip and stereo state is back, so the closing event sees the
    // camera's settings rather than those of the last pass.
    InvokeLightEvent(header, 1, lightMask, passContext);
    return texture;
}
