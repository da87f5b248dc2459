/*
 * Builds, for each render node, the list of visible lights that reach it, highest score first,
 * using jobs over ranges of nodes. The scheduling step decides on the calling thread which nodes
 * need lights, sizes the offsets and hands one heap block to the jobs. Each range job appends to
 * its own list and writes offsets relative to that list, so ranges do not write to the same
 * elements. The combine step joins the lists, rebases the offsets and frees the block. Nodes,
 * lights and output are held by pointer, so they must stay alive and unmoved until the fence
 * completes.
 */
#include "Runtime/Camera/Culling/ObjectLightAssignment.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
// Lightmap indices up to this one name a lightmap; 0xFFFE and 0xFFFF do not.
constexpr uint32_t kObjectLightsLastLightmapIndex = 0xFFFD;
constexpr int32_t kObjectLightsLastOpaqueQueue = 2500;
// Rendering paths from this one on light opaque objects in a deferred pass.
constexpr int32_t kObjectLightsFirstDeferredPath = 2;
constexpr int32_t kObjectLightsDeferredLightingPath = 2;
constexpr uint32_t kObjectLightsLightProbeUsageShift = 15;
// A three-bit field at bits 15-17 of the renderer flags; ObjectNeedsLights only asks whether it is
// nonzero.
constexpr uint32_t kObjectLightsLightProbeUsageMask = 7u << kObjectLightsLightProbeUsageShift;
// The GL context levels of OpenGL ES devices (1-4; 0 on other devices).
constexpr int32_t kObjectLightsLastESContextLevel = 4;

bool ObjectLightsIsLightmapped(const RenderNode& node)
{
    return node.lightmapIndex <= kObjectLightsLastLightmapIndex;
}

// Whether the material's shader draws under the deferred path itself: an
// opaque queue and a subshader with the path's deferred passes.
bool ObjectLightsMaterialIsDeferred(const RenderNodeMaterial& material, int32_t renderingPath)
{
    const SharedMaterialData* data = material.sharedMaterialData;
    // A material without shader data counts as not deferred, so ObjectNeedsLights gives its node
    // lights.
    if (data == nullptr || data->shader == nullptr)
        return false;
    const Prismal::IntShader* parsed = data->shader->GetParsedShader();
    if (parsed == nullptr)
        return false;
    // A negative custom queue means the shader's own queue applies. A custom queue of 3000 on a
    // shader with queue 2000 therefore makes the material non-deferred, since 3000 is above 2500.
    const int32_t queue = material.customRenderQueue >= 0 ? material.customRenderQueue : parsed->GetRenderQueue();
    if (queue > kObjectLightsLastOpaqueQueue)
        return false;
    // Path 2 looks for the prepass base pass and higher paths look for the deferred pass. A
    // negative subshader index means that no subshader offers it.
    const int32_t passType = renderingPath == kObjectLightsDeferredLightingPath ? kPassTypePrepassBase : kPassTypeDeferred;
    return parsed->GetGroupSubShader(Prismal::GetLightModeGroup(passType)) >= 0;
}

float ObjectLightsAttenuationRange(const VisibleLight& light)
{
    // Rectangle and disc lights take their range from the light services when available. The
    // result only feeds the score in AddObjectLight, not the reach tests.
    if (light.lightType == kLightRectangle || light.lightType == kLightDisc)
    {
        const LightRenderDataServices& services = GetLightRenderDataServices();
        if (services.areaRange != nullptr && light.lightData != nullptr)
            return services.areaRange(light.lightData);
    }
    return light.range;
}

// The point light's sphere reaches the node's world box and its oriented box.
bool ObjectLightsPointLightTouches(const VisibleLight& light, uint32_t layerBit, bool lightmapped, const RenderNode& node)
{
    if (lightmapped && light.shadowBakeKind != kLightShadowsRealtime)
        return false;
    if ((light.cullingMask & layerBit) == 0)
        return false;
    // The sphere against the world box is the cheap rejection; the test against the transformed
    // local box then drops nodes whose world box is merely loose.
    if (!IntersectSphereAABB(light.position, light.range, node.worldBounds))
        return false;
    return IntersectSphereTransformedAABB(node.localBounds, node.worldMatrix, node.transformType, light.position, light.range);
}

// Adds the spot lights of [first, end) that do not miss the node, then
// answers whether any was added.
bool ObjectLightsAddSpotLights(const VisibleLight* lights, int32_t first, int32_t end, const RenderNode& node, uint32_t layerBit,
                               bool lightmapped, dynamic_array<PerObjectLightEntry>& list)
{
    // The list already holds entries of earlier nodes and light groups, so only growth shows that
    // this call added something.
    const size_t before = list.size();
    for (int32_t i = first; i < end; ++i)
    {
        if (!LightMissesObject(lights[i], layerBit, lightmapped, node.worldBounds, node.localBounds, node.worldMatrix))
            AddObjectLight(lights, node.worldBounds.m_Center, i, list);
    }
    return list.size() != before;
}

bool ObjectLightsAddPointLights(const VisibleLight* lights, int32_t first, int32_t end, const RenderNode& node, uint32_t layerBit,
                                bool lightmapped, dynamic_array<PerObjectLightEntry>& list)
{
    const size_t before = list.size();
    for (int32_t i = first; i < end; ++i)
    {
        if (ObjectLightsPointLightTouches(lights[i], layerBit, lightmapped, node))
            AddObjectLight(lights, node.worldBounds.m_Center, i, list);
    }
    return list.size() != before;
}

// Highest score first.
bool ObjectLightsHigherScore(const PerObjectLightEntry& a, const PerObjectLightEntry& b)
{
    // The comparison must be strict for std::sort. Lights with equal scores end up in no defined
    // order.
    return a.score > b.score;
}
} // namespace

bool ObjectNeedsLights(int32_t renderingPath, const RenderNode& node, const VisibleLight* lights, const VisibleLightsBlock& block)
{
    if (renderingPath < kObjectLightsFirstDeferredPath)
        return true;
    const bool lightmapped = ObjectLightsIsLightmapped(node);
    if (lightmapped && GetGraphicsCaps().gles.contextLevel <= kObjectLightsLastESContextLevel)
        return true;
    // Index 0 is read as the main light; the check on the directional count makes sure that a
    // directional light is there.
    if (block.hasMainLight && block.directionalCount > 0 && lights[0].shadowBakeKind == kLightShadowsMixedShadowmask && lightmapped)
        return true;
    if ((node.rendererFlags & kObjectLightsLightProbeUsageMask) != 0)
        return true;
    // One material that is not drawn by the deferred passes is enough to need the list. A node
    // without materials falls through to false.
    for (int32_t i = 0; i < node.materialCount; ++i)
    {
        if (!ObjectLightsMaterialIsDeferred(node.materials[i], renderingPath))
            return true;
    }
    return false;
}

void ScheduleObjectLightAssignment(int32_t renderingPath, const RenderNodeQueue& queue, const dynamic_array<VisibleLight>& lights,
                                   const VisibleLightsBlock& block, PerObjectLightData& output, JobFence& fence)
{
    // Clearing before any early return means that an unscheduled assignment leaves empty output
    // rather than the previous results.
    output.entries.clear();
    output.offsets.clear();
    const size_t nodeCount = queue.GetNodeCount();
    const size_t lightCount = lights.size();
    if (nodeCount == 0 || lightCount == 0)
        return;
    // The jobs index the array by the block's group ranges, so a block that counts more lights
    // than exist would read past the end.
    if (static_cast<size_t>(block.GetTotalCount()) > lightCount)
    {
        ErrorString("Per-object lights: the visible-light block counts more lights than the array holds");
        return;
    }

    // Constructed in place with the temp-job label; CombineObjectLightsJob destroys and frees it
    // with the same label, so nothing after the schedule call may touch it.
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ObjectLightAssignmentJobData), alignof(ObjectLightAssignmentJobData));
    ObjectLightAssignmentJobData* data = new (memory) ObjectLightAssignmentJobData();
    const RenderNode* nodes = queue.GetNodes().data();
    data->nodes = nodes;
    data->nodeCount = static_cast<uint32_t>(nodeCount);
    data->lights = lights.data();
    data->block = block;
    data->output = &output;

    // Work is measured in node-light pairs, in 64 bits so the product does not wrap. If a job took
    // 4000 pairs, 1000 nodes with 10 lights would give 3 jobs of at least 333 nodes. With more
    // jobs than nodes the division gives 0, which is raised to 1.
    const uint64_t pairs = static_cast<uint64_t>(nodeCount) * lightCount;
    const uint64_t jobs = (pairs + kObjectLightPairsPerJob - 1) / kObjectLightPairsPerJob;
    const int minimumPerJob = std::max(1, static_cast<int>(nodeCount / jobs));
    SplitIntoJobRanges(data->ranges, static_cast<int>(nodeCount), minimumPerJob);

    data->needsLights.resize_uninitialized(nodeCount);
    // Materials and shaders are inspected here, before scheduling, so the jobs only read a byte
    // per node.
    for (size_t i = 0; i < nodeCount; ++i)
        data->needsLights[i] = ObjectNeedsLights(renderingPath, nodes[i], lights.data(), block) ? 1 : 0;
    // The first range carries the total job count. The reserve is a starting capacity, not a limit
    // on lights per node.
    for (int range = 0; range < data->ranges[0].totalJobCount; ++range)
        data->rangeEntries[range].reserve(static_cast<size_t>(data->ranges[range].count) * kObjectLightEntriesPerNode);
    // One slot more than there are nodes, for the end of the last node's span. It must be sized
    // before scheduling because the jobs write through a raw pointer into it.
    output.offsets.resize_initialized(nodeCount + 1, 0u);

    ScheduleJobForEach(fence, AssignObjectLightsJob, data, data->ranges, CombineObjectLightsJob);
}

void AssignObjectLightsJob(void* userData, unsigned rangeIndex)
{
    ObjectLightAssignmentJobData& data = *static_cast<ObjectLightAssignmentJobData*>(userData);
    const JobRange& range = data.ranges[rangeIndex];
    dynamic_array<PerObjectLightEntry>& list = data.rangeEntries[rangeIndex];
    uint32_t* offsets = data.output->offsets.data();
    const VisibleLight* lights = data.lights;
    const VisibleLightsBlock& block = data.block;

    for (int i = range.start; i < range.start + range.count; ++i)
    {
        const uint32_t begin = static_cast<uint32_t>(list.size());
        // A skipped node still records its offset, which gives it an empty span and keeps its
        // neighbours' spans correct.
        if (data.needsLights[i] == 0)
        {
            offsets[i] = begin;
            continue;
        }
        const RenderNode& node = data.nodes[i];
        const uint32_t layerBit = 1u << (node.layer & 31);
        const bool lightmapped = ObjectLightsIsLightmapped(node);

        // Directional lights have no position or reach to test, so only the layer mask and the
        // lightmap rule can exclude them.
        for (int32_t light = 0; light < block.directionalCount; ++light)
        {
            if ((lights[light].cullingMask & layerBit) == 0)
                continue;
            if (lightmapped && lights[light].shadowBakeKind != kLightShadowsRealtime)
                continue;
            AddObjectLight(lights, node.worldBounds.m_Center, light, list);
        }
        // The results for lights that are not fading are ignored; only the two fading groups below
        // decide the fading bit.
        ObjectLightsAddSpotLights(lights, block.GetFirstSpot(), block.GetFirstSpot() + block.spotCount, node, layerBit, lightmapped, list);
        ObjectLightsAddPointLights(lights, block.GetFirstPoint(), block.GetFirstPoint() + block.pointCount, node, layerBit, lightmapped,
                                   list);
        bool fading = ObjectLightsAddSpotLights(lights, block.GetFirstFadingSpot(), block.GetFirstFadingSpot() + block.fadingSpotCount,
                                                node, layerBit, lightmapped, list);
        // The non-short-circuit |= matters: with || the fading point lights would not be added
        // once a fading spot had been found.
        fading |= ObjectLightsAddPointLights(lights, block.GetFirstFadingPoint(), block.GetFirstFadingPoint() + block.fadingPointCount,
                                             node, layerBit, lightmapped, list);

        // Sorts only the entries added for this node; those before begin belong to earlier nodes
        // of the range.
        std::sort(list.begin() + begin, list.end(), ObjectLightsHigherScore);
        // Offset and flag share one word, so the entry count must stay below the fading bit.
        offsets[i] = begin | (fading ? kObjectLightsFadingBit : 0u);
    }
}

void CombineObjectLightsJob(void* userData)
{
    ObjectLightAssignmentJobData* data = static_cast<ObjectLightAssignmentJobData*>(userData);
    PerObjectLightData& output = *data->output;
    const int rangeCount = data->ranges[0].totalJobCount;

    // The total is needed first so the output is sized once, before the copies go through its raw
    // pointer.
    size_t total = 0;
    for (int range = 0; range < rangeCount; ++range)
        total += data->rangeEntries[range].size();
    output.entries.resize_uninitialized(total);

    uint32_t base = 0;
    for (int range = 0; range < rangeCount; ++range)
    {
        const dynamic_array<PerObjectLightEntry>& list = data->rangeEntries[range];
        // An empty list may have no storage, and memcpy must not be given a null pointer even for
        // zero bytes.
        if (!list.empty())
            std::memcpy(output.entries.data() + base, list.data(), sizeof(PerObjectLightEntry) * list.size());
        const JobRange& nodes = data->ranges[range];
        for (int i = nodes.start; i < nodes.start + nodes.count; ++i)
        {
            const uint32_t offset = output.offsets[i];
            // The flag is taken off before the addition and put back afterwards. If the first
            // range holds 5 entries, local offsets 0 and 2 in the second become 5 and 7, each with
            // its own flag intact.
            output.offsets[i] = ((offset & ~kObjectLightsFadingBit) + base) | (offset & kObjectLightsFadingBit);
        }
        base += static_cast<uint32_t>(list.size());
    }
    // With this closing value, node i's lights run from offsets[i] to offsets[i + 1], once the
    // fading bit is masked off. The closing value never carries that bit.
    output.offsets[data->nodeCount] = base;

    // The block came from placement new, so its destructor has to be called by hand to release the
    // arrays it owns before the memory goes.
    data->~ObjectLightAssignmentJobData();
    VELTO_FREE(kMemTempJobAlloc, data);
}

void AddObjectLight(const VisibleLight* lights, const Vector3f& point, int32_t index, dynamic_array<PerObjectLightEntry>& list)
{
    const VisibleLight& light = lights[index];
    const LightRenderDataServices& services = GetLightRenderDataServices();
    float score = light.importance;
    if (light.lightType == kLightDirectional)
    {
        // A shadowed directional light gets sixteen times its importance; distance plays no part
        // for directional lights.
        if (services.hasShadows != nullptr && light.lightData != nullptr && services.hasShadows(light.lightData))
            score *= 16.0f;
    }
    else
    {
        // 1 / (1 + 25 d^2 / r^2); a light of no range reaches only its own
        // position.
        const float range = ObjectLightsAttenuationRange(light);
        const float distanceSqr = SqrMagnitude(point - light.position);
        const float rangeSqr = range * range;
        // Stays 0 when range and distance are both zero, which avoids 0 / 0 and leaves the full
        // importance.
        float ratio = 0.0f;
        if (rangeSqr > 0.0f)
            ratio = distanceSqr / rangeSqr;
        else if (distanceSqr > 0.0f)
            ratio = std::numeric_limits<float>::infinity();
        // At a fifth of the range the ratio is 0.04 and the score halves; at the full range it
        // drops to 1/26. An infinite ratio gives a factor of 0.
        score *= 1.0f / (1.0f + 25.0f * ratio);
    }
    // Added after the falloff, so distance does not weaken the bias.
    if (services.renderModeBias != nullptr && light.lightData != nullptr)
        score += services.renderModeBias(light.lightData);
    // A score that is not a number would break the sort's ordering: it sorts
    // last.
    if (std::isnan(score))
        score = -std::numeric_limits<float>::infinity();
    list.push_back(PerObjectLightEntry{index, score});
}

bool LightMissesObject(const VisibleLight& light, uint32_t layerBit, bool lightmapped, const AABB& worldBox, const AABB& localBox,
                       const Matrix4x4f& nodeMatrix)
{
    if (lightmapped && light.shadowBakeKind != kLightShadowsRealtime)
        return true;
    if ((light.cullingMask & layerBit) == 0)
        return true;
    // The world boxes are compared before the costlier projection test below.
    if (!IntersectAABBAABB(worldBox, light.bounds))
        return true;

    const LightRenderDataServices& services = GetLightRenderDataServices();
    // Without a projection to test against, the light counts as reaching the object, on the box
    // overlap alone.
    if (services.spotProjection == nullptr || light.lightData == nullptr)
        return false;
    Matrix4x4f worldToLight;
    float cotangent = 0.0f;
    services.spotProjection(light.lightData, worldToLight, cotangent);

    // The node's box in the light's clip space: the light looks down its +z,
    // the projection down -z.
    const float nearPlane = std::max(light.range * 1e-5f, 1e-4f);
    // Keeps the depth range from collapsing: a range of 0 gives near 0.0001 and far 0.0002, while
    // a range of 100 gives near 0.001 and far 100.
    const float farPlane = std::max(light.range, nearPlane + 1e-4f);
    Matrix4x4f projection;
    projection.SetPerspectiveCotan(cotangent, nearPlane, farPlane);
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    // Read from right to left: node space to world, to light space, z mirrored, then projected.
    // Changing the order would change which space the planes come out in.
    const Matrix4x4f clip = projection * mirror * worldToLight * nodeMatrix;

    FrustumPlane frustum[kFrustumPlaneCount];
    // Since the matrix starts in node space, the extracted planes are in node space too, and the
    // local box can be tested as it is, without building a looser world box.
    ExtractProjectionPlanes(clip, frustum);
    Plane planes[kFrustumPlaneCount];
    for (int i = 0; i < kFrustumPlaneCount; ++i)
        planes[i] = Plane{frustum[i].normal, frustum[i].distance};
    return !IntersectAABBPlanes(localBox, planes, kFrustumPlaneCount);
}
