/*
 * Draws one chunk of a forward loop: the entries from scratch.first up to scratch.end of its pass
 * list. Each entry gets a PassStateKey; when the key or the lights differ from the last applied
 * ones, or the batch cannot be extended, the collected draws are flushed and the state is set
 * again, otherwise the object joins the running batch. Additive entries leave that route and issue
 * one draw per light. Projector nodes are slipped in between objects by queue value, through a
 * cursor that only moves forward. Scissor, winding and shadow keywords are reset when the entries
 * are done.
 */
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/RenderLoops/Forward/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/LightingState.h"
#include "Runtime/Camera/RenderLoops/LightmapBindings.h"
#include "Runtime/Camera/RenderLoops/LightmapRenderData.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBuiltins.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

using namespace RenderLoopBuiltins;

namespace
{
// Runs the projector nodes from the cursor whose queue is at most the limit
// (below it when exclusive).
void RunProjectors(const RenderNodeQueue& queue, int32_t& cursor, int32_t limit, bool exclusive, RenderLoopBatcher& batcher,
                   ShaderPassContext& keywordState, PassStateKey& key)
{
    // The cursor belongs to the caller and keeps its place between calls. Returning at the first
    // node past the limit relies on the extra nodes being in ascending layer order. With a limit
    // of 3000, a node at layer 3000 runs in the inclusive case and stays pending in the exclusive
    // one.
    while (cursor < queue.extraCount)
    {
        // Extra nodes are stored behind the prepared ones: with 40 prepared nodes, cursor 2 is
        // node 42.
        const uint32_t index = static_cast<uint32_t>(queue.preparedCount + cursor);
        const RenderNode& node = queue.GetNode(index);
        if (exclusive ? node.layer >= limit : node.layer > limit)
            return;
        // Draws still held by the batcher come before the projector in queue order, so they must
        // go out before its callback runs.
        batcher.Flush();
        keywordState.keywords.Disable(kKeywordInstancingOn);
        keywordState.keywords.Disable(kKeywordProceduralInstancingOn);
        // The callback may change device state, so the next object is compared with a default key
        // and not with state that might no longer be set.
        key = PassStateKey();
        if (node.drawCallback != nullptr)
            node.drawCallback(queue, index, 0xFFFFFFFFu, -1);
        ++cursor;
    }
}

LightBakeInfo BakeInfo(const VisibleLight& light)
{
    LightBakeInfo info;
    info.type = light.lightType;
    info.bakingOutput = light.bakingOutput;
    return info;
}

// The loop's shadowed entry of a light, or null.
const ShadowedLight* FindShadowedLight(const ForwardShaderRenderLoop& loop, const VisibleLight* light)
{
    // Lights are matched by address, so the argument must be the very VisibleLight the shadow
    // entries point to; a copy with equal values is not found. The result points into the loop's
    // own data.
    if (light == nullptr)
        return nullptr;
    if (loop.mainShadowedLight != nullptr && loop.mainShadowedLight->light == light)
        return loop.mainShadowedLight;
    for (const ShadowedLight& entry : loop.otherShadows)
        if (entry.light == light)
            return &entry;
    return nullptr;
}

// The receiver values of the light when the object receives its shadows;
// the shadow keywords cleared otherwise.
void SetupReceiverShadows(const ForwardShaderRenderLoop& loop, const VisibleLight* light, bool receives, BuiltinShaderValues& builtins,
                          ShaderPassContext& keywordState)
{
    // The null test has to stand before the castsVisibleShadows read, since a forward base entry
    // without a main light passes null here.
    const ShadowedLight* entry = receives && light != nullptr && light->castsVisibleShadows != 0 ? FindShadowedLight(loop, light) : nullptr;
    // A failed SetupShadowParams ends like a missing entry: the keywords are cleared, so the
    // previous light's shadow variant cannot carry over to this draw.
    if (entry == nullptr || !SetupShadowParams(*entry, builtins, keywordState, loop.shadowProjection, (loop.flags & kForwardLoopSoftShadows) != 0,
                                               loop.context->cameraData.farClip))
        ClearShadowKeywords(keywordState);
}

// Reads through lightData unchecked, so the light must have it set.
Vector4f ShaderColor(const VisibleLight& light)
{
    const ColorRGBAf& color = light.lightData->shaderData.color;
    return Vector4f(color.r, color.g, color.b, color.a);
}
} // namespace

// The loop is only read; what differs between chunks (range, starting keywords and properties,
// projector cursor, queue reached) comes from the scratch. All tracking of the last state set is
// local, so a chunk assumes nothing about the state an earlier one left.
void ForwardShaderRenderLoop::RenderChunk(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* argLoop)
{
    ForwardShaderRenderLoopScratch& scratch = *static_cast<ForwardShaderRenderLoopScratch*>(argScratch);
    const ForwardShaderRenderLoop& loop = *static_cast<const ForwardShaderRenderLoop*>(argLoop);
    GfxDevice& device = scratch.device != nullptr ? *scratch.device : GetGfxDevice();
    const RenderNodeQueue& queue = *loop.context->nodeQueue;
    const SharedRendererScene& scene = *loop.context->sceneData;
    const ForwardLightServices& lights = GetForwardLightServices();
    const LightmapRenderData& lightmaps = GetLightmapRenderData();

    // Saved before any drawing because lights with a screen rectangle change the scissor below.
    const bool scissorWasEnabled = device.IsScissorEnabled();
    const RectInt savedScissor = device.GetScissorRect();
    const Rectf& pixels = loop.context->cameraPixelRect;
    // Each value is rounded to the nearest integer by itself, halves away from zero: a width of
    // 959.5 becomes 960.
    const RectInt viewport(static_cast<int>(std::lround(pixels.x)), static_cast<int>(std::lround(pixels.y)),
                           static_cast<int>(std::lround(pixels.width)), static_cast<int>(std::lround(pixels.height)));
    const int targetSizes[2] = {scratch.targetWidth, scratch.targetHeight};
    ShaderPassContext keywordState(kMemTempJobAlloc);
    // The chunk switches keywords constantly, so it works on its own copy and leaves the scratch
    // as it was.
    keywordState.keywords = scratch.keywords;
    keywordState.properties.CopyFrom(scratch.properties);
    RenderLoopBatcher batcher(keywordState, queue, (loop.flags & kForwardLoopDynamicBatching) != 0, (loop.flags & kForwardLoopNotCameraType4) != 0,
                              false);
    LightmapSTState lightmapST;
    lightmapST.Init(batcher, batcher.GetBuiltins());
    LODFadeState lodFade;
    InitLODFadeState(lodFade, batcher);
    ProbeVolumeState probeVolume;
    InitProbeVolumeState(probeVolume, batcher);
    ReflectionProbeState reflectionProbes;
    InitReflectionProbeState(reflectionProbes, batcher, &loop.lighting);
    MainLightColorState mainLightColor;
    mainLightColor.Init(batcher, batcher.GetBuiltins());
    const bool hasLightingData = (loop.lighting.flags & RendererLightingData::kHasLightingData) != 0;
    LightProbeProxyVolumeRecord proxyVolume;
    // Both trackers start at -1, so an object without a volume (index -1) still gets its first
    // setup through the lighting mode comparison.
    int32_t lastVolumeIndex = -1;
    int32_t lastProbeMode = -1;
    PassStateKey key;
    // Null until something is applied, which forces the first entry to apply even if its key
    // equals the default one.
    const ObjectLightsBlock* lastBlock = nullptr;
    bool lastWasAdd = false;
    bool haveSH = false;
    bool shWasProbe = false;
    Vector4f lastSH[7];

    int32_t projector = scratch.firstProjector;
    int32_t reached = scratch.queueReached;
    // Projectors below the chunk's starting queue ran in earlier chunks.
    while (projector < queue.extraCount && queue.GetNode(static_cast<uint32_t>(queue.preparedCount + projector)).layer < reached)
        ++projector;

    for (uint32_t i = scratch.first; i < scratch.end; ++i)
    {
        const RenderPassData& entry = loop.passes[i];
        const RenderObjectData& object = loop.objects[entry.objectIndex];
        const ObjectLightsBlock& block = loop.GetLightsBlock(entry.objectIndex);
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        // The low byte of the flags is the pass index and the next byte the light mode: 0x0203
        // means pass 3 with light mode 2.
        const int32_t lightMode = static_cast<int32_t>(entry.flags >> 8 & 0xFFu);
        const int32_t passIndex = static_cast<int32_t>(entry.flags & 0xFFu);

        if (object.queue > reached)
        {
            // RunProjectors flushes only when a projector is due, so this flush ends the batch at
            // the queue step in any case. Going from queue 2000 to 3000 runs the pending
            // projectors up to layer 3000 before the first object of queue 3000.
            batcher.Flush();
            RunProjectors(queue, projector, object.queue, false, batcher, keywordState, key);
            reached = object.queue;
        }

        // Bit 0 is a flag and the slot sits above it: a value of 7 is slot 3.
        const SharedMaterialData* material = node.materials[object.slotAndFlag >> 1].sharedMaterialData;
        PassStateKey newKey;
        newKey.materialData = material;
        newKey.shader = object.shader;
        newKey.pass = entry.pass;
        // The mask keeps the subshader index out of the state bits added below.
        newKey.flags = static_cast<uint32_t>(object.subShaderIndex) & kPassStateSubShaderMask;
        // An odd number of negative scale axes mirrors the mesh and reverses its winding, so this
        // has to be part of the key.
        if ((node.transformType & 4u) != 0)
            newKey.flags |= kPassStateOddNegativeScale;
        if (node.lodFade > 0.0f)
            newKey.flags |= kPassStateLODFade;
        // An index past the end of receivesShadows counts as not receiving.
        if ((loop.flags & kForwardLoopHasShadows) != 0 && object.nodeIndex < loop.receivesShadows.size() && loop.receivesShadows[object.nodeIndex] != 0)
            newKey.flags |= kPassStateReceiveShadows;
        // Two 16-bit halves: lightmap 3 with dynamic lightmap 1 gives 0x00010003.
        newKey.lightmapPair = static_cast<uint32_t>(node.lightmapIndex) | static_cast<uint32_t>(node.dynamicLightmapIndex) << 16;

        int32_t reason = ComparePassStateKeys(newKey, key);
        // Equal keys are not enough, because the lights are not part of the key. The blocks go
        // through ForwardLightsBlockEqual and not an address test, so objects with separate but
        // equal blocks can still share a batch.
        if (reason == 0 && !(lastBlock != nullptr && ForwardLightsBlockEqual(block, *lastBlock)))
            reason = 7;
        // Additive draws leave the state of their last light behind, so the entry after one must
        // apply even when its key is unchanged.
        bool apply = lightMode == kLightModeForwardAdd || lastWasAdd || reason != 0;
        if (!apply && material != nullptr)
            apply = RenderLoopBatcher::CanExtendBatch(batcher, RenderLoopBatcher::GetPropertySheetEntry(node, object.subMeshIndex), node.drawFlags,
                                                      node.batchKey) != kBatchCanExtend;
        if (apply)
        {
            // The collected draws depend on the old state, so the flush comes before any keyword
            // or winding change.
            batcher.Flush();
            key = newKey;
            lastBlock = &block;
            SetLODFadeKeyword(keywordState.keywords, (newKey.flags & kPassStateLODFade) != 0);
            SetOddNegativeScale(device, (newKey.flags & kPassStateOddNegativeScale) != 0);
        }
        lastWasAdd = lightMode == kLightModeForwardAdd;

        lightmapST.Update(node);
        if (lightMode == kLightModeVertexLM)
            SetLightmapMatrix(batcher.GetBuiltins(), node);
        SetLODFade(lodFade, node.lodFade);

        const bool probe = lightMode == kLightModeForwardBase;
        Vector4f sh[7];
        // Only the base pass uses the object's own values; other light modes get the defaults.
        if (probe)
            std::copy(block.sh, block.sh + 7, sh);
        else
            GetDefaultSHVectors(sh);
        // Without per-instance values the seven vectors are set only when they or their source
        // changed. The comparison is bytewise, so 0.0 against -0.0 merely costs an extra set.
        if (batcher.CarriesSHPerInstance() || !haveSH || shWasProbe != probe || std::memcmp(sh, lastSH, sizeof(sh)) != 0)
        {
            if (batcher.CarriesSHPerInstance())
                SetSHThroughBatcher(batcher, keywordState.keywords, sh, probe);
            else
                SetSHDirect(batcher.GetBuiltins(), keywordState.keywords, sh, probe);
            std::copy(sh, sh + 7, lastSH);
            haveSH = true;
            shWasProbe = probe;
        }
        MainLightBlock mainLight;
        mainLight.hasMainLight = block.mainLight != nullptr;
        if (block.mainLight != nullptr)
            mainLight.color = ShaderColor(*block.mainLight);
        mainLight.fade = block.mainLightOcclusion;
        if (probe)
            mainLightColor.Update(mainLight);
        if (hasLightingData)
            GetProxyVolumeRecord(nullptr, node.lightProbeProxyVolumeIndex, proxyVolume);

        float reflectionValues[kObjectReflectionProbeValueCount];
        GetObjectReflectionProbeData(scene.reflectionProbes.defaultReflection, scene.visibleReflectionProbes.data(),
                                     scene.visibleReflectionProbes.size(), scene.objectProbes, node, object.nodeIndex, reflectionValues);
        const ReflectionProbePair pair = MakeReflectionProbePair(reflectionValues);
        if (std::memcmp(&pair, &reflectionProbes.current, sizeof(pair)) != 0)
        {
            reflectionProbes.current = pair;
            SetReflectionProbes(batcher, pair);
        }

        // Such an entry draws nothing, but it may already have become the current key and light
        // block, which the next entry is compared with.
        if (material == nullptr || entry.pass == nullptr)
            continue;
        if (lightMode == kLightModeForwardAdd)
        {
            for (int32_t l = 0; l < block.addLightCount; ++l)
            {
                const VisibleLight& light = *block.GetLights()[l];
                // Only the last light fades. With four lights, the first three use 1.0 and the
                // fourth addLightFade; a fade of 0.5 and an occlusion of 0.8 give 0.4.
                const float fade = l == block.addLightCount - 1 ? block.addLightFade : 1.0f;
                if (lights.setupForwardAddLight != nullptr)
                    lights.setupForwardAddLight(light, batcher.GetBuiltins(), keywordState.keywords, keywordState.properties, loop.spotCookie,
                                                loop.attenuationTexture, fade * block.GetOcclusions()[l]);
                SetupLightShadowMask(scratch.shadowMask != 0, BakeInfo(light), lightmaps, node.lightmapIndex, node.dynamicLightmapIndex,
                                     keywordState.keywords);
                // Lights without visible shadows ask for no volume. Neighbouring lights of one
                // object can therefore switch it on and off, which is why the trackers are updated
                // inside the light loop.
                const int32_t volumeIndex = light.castsVisibleShadows != 0 ? node.lightProbeProxyVolumeIndex : -1;
                if (hasLightingData && (volumeIndex != lastVolumeIndex || block.lightingMode != lastProbeMode))
                {
                    lastVolumeIndex = volumeIndex;
                    lastProbeMode = block.lightingMode;
                    SetProbeVolume(batcher, proxyVolume, block.lightingMode, volumeIndex != -1);
                }
                SetupReceiverShadows(loop, &light, (newKey.flags & kPassStateReceiveShadows) != 0, batcher.GetBuiltins(), keywordState);
                // A directional light reaches the whole view, so only other types are limited to a
                // screen rectangle.
                const bool scissored = light.lightType != kLightDirectional && lights.setLightScissorRect != nullptr;
                if (scissored)
                    lights.setLightScissorRect(light.screenRects, light.stereo != 0, viewport, true, targetSizes, device);
                const bool perInstanceProbe = hasLightingData && light.bakingOutput.probeOcclusionLightIndex != -1;
                batcher.AddDrawWithPass(keywordState, *material, object.shader, *entry.pass, passIndex, object.nodeIndex, object.subMeshIndex,
                                        perInstanceProbe);
                // Put back before the next light, or a directional light would be clipped to the
                // rectangle of the one before it.
                if (scissored)
                    RestoreScissor(scissorWasEnabled, savedScissor, device);
            }
            continue;
        }
        if (hasLightingData && (node.lightProbeProxyVolumeIndex != lastVolumeIndex || block.lightingMode != lastProbeMode))
        {
            lastVolumeIndex = node.lightProbeProxyVolumeIndex;
            lastProbeMode = block.lightingMode;
            SetProbeVolume(batcher, proxyVolume, block.lightingMode, lastVolumeIndex != -1);
        }
        // ApplyPass takes the keyword state, so lights, shadow mask, shadows and lightmaps must
        // all be set up before it.
        if (apply)
        {
            if (lightMode == kLightModeVertex || lightMode == kLightModeVertexLM)
            {
                // Clears the matrix of the last drawn object before the light records are built.
                device.SetWorldMatrix(Matrix4x4f::identity);
                BuildVertexLitLightRecords(block, batcher.GetBuiltins(), keywordState.keywords);
            }
            else if (lightMode == kLightModeForwardBase)
            {
                SetupForwardBaseLights(block, batcher.GetBuiltins(), keywordState.keywords, keywordState.properties, loop.spotCookie,
                                       loop.attenuationTexture);
                if (block.mainLight != nullptr)
                    SetupLightShadowMask(scratch.shadowMask != 0, BakeInfo(*block.mainLight), lightmaps, node.lightmapIndex, node.dynamicLightmapIndex,
                                         keywordState.keywords);
                else
                    keywordState.keywords.Disable(kKeywordShadowsShadowMask);
                // The main light may be null here; the call then just clears the shadow keywords.
                SetupReceiverShadows(loop, block.mainLight, (newKey.flags & kPassStateReceiveShadows) != 0, batcher.GetBuiltins(), keywordState);
            }
            SetupLightmapBindings(lightmaps, node.lightmapIndex, node.dynamicLightmapIndex, keywordState.keywords, false);
            const bool perInstanceProbe = lightMode == kLightModeForwardBase && hasLightingData && block.mainLight != nullptr &&
                                          block.mainLight->bakingOutput.probeOcclusionLightIndex != -1;
            batcher.ApplyPass(keywordState, *material, object.shader, *entry.pass, passIndex, node.drawFlags, (entry.flags & kRenderPassMulti) != 0,
                              perInstanceProbe);
            if (lightMode == kLightModeForwardBase && batcher.CarriesSHPerInstance())
                mainLightColor.ApplyInstanced(mainLight);
        }
        // Reached with fresh state after an apply, or with the state of the last apply when the
        // batch is extended.
        batcher.AddDraw(object.nodeIndex, object.subMeshIndex);
    }

    // The last batch still needs its keywords and winding, so it is sent before they are reset.
    batcher.Flush();
    keywordState.keywords.Disable(kKeywordInstancingOn);
    keywordState.keywords.Disable(kKeywordProceduralInstancingOn);
    device.SetInvertedWinding(false);
    ClearShadowKeywords(keywordState);
    RestoreScissor(scissorWasEnabled, savedScissor, device);

    // Only the last chunk runs the projectors left over. The limit is exclusive: with queueEnd
    // 2500, layer 2499 runs here and layer 2500 does not.
    if (scratch.last != 0)
        RunProjectors(queue, projector, scratch.queueEnd, true, batcher, keywordState, key);
}
