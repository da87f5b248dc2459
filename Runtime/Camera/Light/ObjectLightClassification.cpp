/*
 * Sorts the lights that reach an object into a main light, per-pixel lights, vertex lights and a
 * spherical harmonics remainder, and picks its lighting mode and reflection probe values.
 * ClassifyObjectLights walks a scored light list, blends lights at the group borders so that they
 * do not pop, adds light probes, and appends the result as one block to a byte buffer. It returns
 * the block's offset, because the buffer can move when it grows. Per-pixel lights precede vertex
 * lights in the block's light and occlusion arrays, an order the shader set-up depends on.
 */
#include "Runtime/Camera/Light/ObjectLightClassification.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Culling/ObjectLightAssignment.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Light/ObjectLightsBlock.h"
#include "Runtime/Camera/Light/LightQueries.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/RenderLoops/LightingState.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBuiltins.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/Math/Vector3.h"

namespace
{
// Matches the four components per vector that SetupForwardBaseLights fills; further lights go to
// the harmonics.
constexpr int kMaxForwardVertexLights = 4;
constexpr int kMaxVertexLitLights = 8;
constexpr float kFadeImportanceGap = 1000.0f;

// Places the entry's score between those of its neighbours: scores 10, 6 and 2 give 4 / 8.001,
// about 0.5. As the score sinks to that of the next entry the fade reaches 0, so the two can swap
// places without a jump. The 0.001 avoids dividing by zero when all three scores are equal. The
// list must run from high to low scores.
float ObjectLightsFade(const PerObjectLightEntry* list, int entry)
{
    const float range = list[entry - 1].score - list[entry + 1].score;
    return std::clamp((list[entry].score - list[entry + 1].score) / (range + 0.001f), 0.0f, 1.0f);
}

// Guards ObjectLightsFade, which reads both neighbours: the first and last entries and an index of
// -1 are refused, as are neighbours whose scores lie 1000 or more apart.
bool ObjectLightsCanFade(const PerObjectLightEntry* list, int count, int entry)
{
    return entry > 0 && entry < count - 1 && list[entry - 1].score - list[entry + 1].score < kFadeImportanceGap;
}

// A light's value in a four-component occlusion vector: its channel's
// component; a light without a channel (or with one outside 0..3, which
// stored data may hold) sees all of the light.
float ObjectLightsChannelValue(const Vector4f& occlusion, const VisibleLight* light)
{
    // A missing main light is passed as null and counts as unoccluded.
    if (light == nullptr)
        return 1.0f;
    const int32_t channel = light->bakingOutput.occlusionMaskChannel;
    if (channel < 0 || channel > 3)
        return 1.0f;
    return occlusion[channel];
}
} // namespace

// Approximates the light as one directional light arriving at the centre of the object's bounds,
// with the attenuation folded into the colour. The weight lets a caller add just the share of a
// light that its per-pixel version gives up.
void AddLightToSphericalHarmonics(const Vector3f& center, const Vector3f& extents, const VisibleLight& light, SphericalHarmonicsL2& sh,
                                  float weight)
{
    const LightRenderData& data = *light.lightData;
    const LightShaderData& shader = data.shaderData;
    Vector3f direction;
    ColorRGBAf color = data.finalColor;
    if (light.lightType == kLightDirectional)
        direction = Vector3f(-shader.position.x, -shader.position.y, -shader.position.z);
    else
    {
        const Vector3f position(shader.position.x, shader.position.y, shader.position.z);
        const Vector3f toLight = position - center;
        const float lengthSqr = SqrMagnitude(toLight);
        // With the light at the centre there is no direction to normalise, so a zero vector is
        // used instead of dividing by zero.
        direction = lengthSqr > 1e-30f ? toLight / std::sqrt(lengthSqr) : Vector3f(0.0f, 0.0f, 0.0f);
        const float rangeSqr = shader.reach * shader.reach;
        const float radiusSqr = SqrMagnitude(extents);
        // The distance is never taken as less than the bounds' radius, so a light inside the
        // object does not light all of it at full strength. With reach 10, a squared radius of 4
        // and the light at the centre, the attenuation is 1 / (1 + 25 * 4 / 100) = 0.5.
        const float distanceSqr = std::max(lengthSqr, radiusSqr);
        float attenuation = 1.0f / (1.0f + 25.0f * distanceSqr / rangeSqr);
        // A light smaller than the object reaches just part of it, so it is dimmed further:
        // squared reach 4 against squared radius 16 leaves a quarter.
        if (rangeSqr < radiusSqr)
            attenuation *= rangeSqr / radiusSqr;
        color = ColorRGBAf(color.r * attenuation, color.g * attenuation, color.b * attenuation, color.a * attenuation);
    }
    sh.AddDirectionalLight(direction, ColorRGBAf(color.r * weight, color.g * weight, color.b * weight, color.a * weight));
}

// Expects the list sorted by falling score, since the per-pixel slots are filled in list order and
// the fades compare neighbours. lights must hold at least one entry when settings.hasMainLight is
// set, even if the list is empty.
uint32_t ClassifyObjectLights(dynamic_array<uint8_t>& output, const PerObjectLightEntry* list, int count, const VisibleLight* lights,
                              const ObjectLightsInput& object, const ShaderPropertySheet* properties, uint32_t options,
                              const ObjectLightsLoopSettings& settings, float occlusionBias)
{
    const uint32_t flags = settings.flags;
    const bool vertexLit = (flags & kObjectLightsVertexLit) != 0;

    // 1. The list without lights that only fade, when asked.
    dynamic_array<PerObjectLightEntry> filtered(kMemTempAlloc);
    if (!vertexLit && (options & kObjectLightsSkipFading) != 0)
    {
        filtered.reserve(static_cast<size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i)
            if (lights[list[i].lightIndex].fading == 0)
                filtered.push_back(list[i]);
        // From here list points into filtered, which therefore has to live until the end of the
        // function. Later entry indices and fades refer to the filtered list.
        list = filtered.data();
        count = static_cast<int>(filtered.size());
    }
    const int32_t mode = static_cast<int32_t>((flags & kObjectLightsModeMask) >> kObjectLightsModeShift);
    SphericalHarmonicsL2 sh;
    // Lightmapped and ambient modes start from the loop's ambient. Probe modes start from zero and
    // get their base light in step 8, so ambient is not added on top of the probes.
    sh.SetZero();
    if (!vertexLit && (mode == kObjectLightingLightmapped || mode == kObjectLightingAmbient))
        sh = settings.ambient;

    const VisibleLight* mainLight = nullptr;
    dynamic_array<const VisibleLight*> pixelLights(kMemTempAlloc);
    dynamic_array<const VisibleLight*> vertexLights(kMemTempAlloc);
    float pixelFade = 1.0f;
    float vertexFade = 1.0f;
    const Vector3f center = object.worldBounds.GetCenter();
    const Vector3f extents = object.worldBounds.GetExtent();

    if (vertexLit)
    {
        // 2. The first lights of the list, as vertex lights.
        for (int i = 0; i < std::min(count, kMaxVertexLitLights); ++i)
            vertexLights.push_back(&lights[list[i].lightIndex]);
    }
    else
    {
        // 3. The loop's main light, when it lights this layer and has no cookie.
        const uint32_t layerBit = 1u << (static_cast<uint32_t>(object.layer) & 31u);
        // Set when lights[0] is taken as the main light before the walk, so that its own entry is
        // skipped and the object is not lit by it twice.
        bool skipFirstVisible = false;
        if (settings.hasMainLight && (lights[0].cullingMask & layerBit) != 0 && lights[0].hasCookie == 0)
        {
            mainLight = &lights[0];
            skipFirstVisible = true;
        }
        if ((flags & kObjectLightsNoClassification) == 0)
        {
            // 4 and 5. Each entry into its group.
            int fadeEntry = -1;
            for (int i = 0; i < count; ++i)
            {
                if (skipFirstVisible && list[i].lightIndex == 0)
                    continue;
                const VisibleLight& light = lights[list[i].lightIndex];
                const int32_t renderMode = GetEffectiveLightRenderMode(light.renderMode);
                // Without a main light from the loop, the first suitable directional light in the
                // list takes the role. It uses up no per-pixel slot. Render mode 2 keeps a light
                // out, as that mode asks for a secondary light.
                if (mainLight == nullptr && light.lightType == kLightDirectional && renderMode != 2 && light.hasCookie == 0)
                {
                    mainLight = &light;
                    continue;
                }
                bool pixel;
                // The flag is tested first and so overrides render mode 1. Mode 1 lights ignore
                // the limit but still count towards it: with a limit of 2 and two of them already
                // listed, a light in neither mode 1 nor 2 becomes secondary.
                if ((flags & kObjectLightsAllSecondary) != 0)
                    pixel = false;
                else if (renderMode == 1)
                    pixel = true;
                else if (renderMode == 2)
                    pixel = false;
                else
                    pixel = static_cast<int>(pixelLights.size()) < settings.pixelLightLimit;
                if (pixel)
                {
                    pixelLights.push_back(&light);
                    // Remembers the light that took the last slot under the limit, as it is the
                    // one that would drop out next. A mode 1 light does not depend on the limit
                    // and gets no fade.
                    if (static_cast<int>(pixelLights.size()) == settings.pixelLightLimit && renderMode != 1)
                        fadeEntry = i;
                    continue;
                }
                if ((flags & kObjectLightsDropSecondary) != 0)
                    continue;
                // Directional lights go to the harmonics because the forward vertex vectors hold
                // positions, with no w to mark a direction. Positional lights follow once the four
                // slots are taken.
                if (light.lightType == kLightDirectional || static_cast<int>(vertexLights.size()) >= kMaxForwardVertexLights)
                    AddLightToSphericalHarmonics(center, extents, light, sh, 1.0f);
                else
                    vertexLights.push_back(&light);
            }

            // 6. The fade between the last per-pixel light and the rest.
            const int pixelCountBefore = static_cast<int>(pixelLights.size());
            // Both counts are taken before the fade may insert a light that is already counted as
            // per-pixel; step 7 turns them into a list index.
            const int vertexCountBefore = static_cast<int>(vertexLights.size());
            bool droppedVertexLight = false;
            if (fadeEntry >= 0 && ObjectLightsCanFade(list, count, fadeEntry))
            {
                pixelFade = ObjectLightsFade(list, fadeEntry);
                // When secondary lights are dropped, the share given up by the per-pixel light
                // goes nowhere and the light simply fades out.
                if ((flags & kObjectLightsDropSecondary) == 0)
                {
                    const VisibleLight& faded = lights[list[fadeEntry].lightIndex];
                    // The two shares add up to one: a pixelFade of 0.7 leaves 0.3 for the
                    // harmonics.
                    if (faded.lightType == kLightDirectional)
                        AddLightToSphericalHarmonics(center, extents, faded, sh, 1.0f - pixelFade);
                    else
                    {
                        // The front position matters: SetupForwardBaseLights gives vertex light 0
                        // the weight 1 - addLightFade.
                        vertexLights.insert(vertexLights.begin(), pixelLights.back());
                        if (static_cast<int>(vertexLights.size()) > kMaxForwardVertexLights)
                        {
                            vertexLights.resize_uninitialized(kMaxForwardVertexLights);
                            droppedVertexLight = true;
                        }
                    }
                }
            }

            // 7. The fade of the last vertex light.
            if (!vertexLights.empty())
            {
                // With two per-pixel and three vertex lights heading the list, the last vertex
                // light is entry 4. If four vertex lights were present and the insertion pushed
                // the last one out, the index moves down by one to the light that is now last.
                const int w = pixelCountBefore + vertexCountBefore - 1 - (droppedVertexLight ? 1 : 0);
                if (ObjectLightsCanFade(list, count, w))
                    vertexFade = ObjectLightsFade(list, w);
            }
        }

        // 8. Light probes at the object.
        if (mode >= kObjectLightingProbesBaked && mode <= kObjectLightingProbes && settings.lightingData != nullptr)
        {
            bool useProbes = true;
            // For this usage the probes are blended only if the object's proxy volume record has
            // its flag set; other usages take them directly.
            if (object.lightProbeUsage == 2)
            {
                LightProbeProxyVolumeRecord record;
                GetProxyVolumeRecord(settings.proxyVolumes, object.proxyVolumeIndex, record);
                useProbes = record.flag != 0;
            }
            if (useProbes)
            {
                SphericalHarmonicsL2 probe;
                probe.SetZero();
                GetInterpolatedProbeSH(*settings.lightingData, object.probeInterpolation, mode, probe);
                // The probe is added, not assigned, because sh already holds the lights moved
                // there in the steps above.
                sh.AddWeighted(probe, 1.0f);
            }
        }
    }

    // The block.
    const int addCount = static_cast<int>(pixelLights.size());
    const int vertexCount = static_cast<int>(vertexLights.size());
    // Rounds the offset up to a multiple of 8, as the block stores pointers: a size of 13 gives
    // 16, a size of 16 stays.
    const size_t offset = (output.size() + 7) & ~static_cast<size_t>(7);
    output.resize_initialized(offset + ObjectLightsBlock::GetSize(addCount, vertexCount), 0);
    // The pointer is valid until output is next resized, which is why callers get the offset.
    ObjectLightsBlock* block = reinterpret_cast<ObjectLightsBlock*>(output.data() + offset);
    if (mode == kObjectLightingPropertyBlock)
    {
        // In this mode the block's harmonics come from the defaults and the property sheet; the sh
        // gathered above is not written.
        GetDefaultSHVectors(block->sh);
        static const char* const kNames[SphericalHarmonicsL2::kShaderVectorCount] = {
            "velto_SHAr", "velto_SHAg", "velto_SHAb", "velto_SHBr", "velto_SHBg", "velto_SHBb", "velto_SHC"};
        for (int i = 0; i < SphericalHarmonicsL2::kShaderVectorCount; ++i)
            FindBlockVector(properties, RenderLoopBuiltins::kVectorSHFirst + i, kNames[i], block->sh[i]);
    }
    else
        sh.GetShaderConstants(block->sh);
    block->lightingMode = mode;
    block->mainLight = mainLight;
    block->addLightCount = addCount;
    block->vertexLightCount = vertexCount;
    block->addLightFade = pixelFade;
    block->vertexLightFade = vertexFade;
    // Per-pixel lights come first and vertex lights follow, and the occlusions below use the same
    // index for the same light.
    const VisibleLight** pointers = const_cast<const VisibleLight**>(block->GetLights());
    for (int i = 0; i < addCount; ++i)
        pointers[i] = pixelLights[i];
    for (int i = 0; i < vertexCount; ++i)
        pointers[addCount + i] = vertexLights[i];

    // 9. Occlusion of the main light and of each listed light.
    float* occlusions = const_cast<float*>(block->GetOcclusions());
    Vector4f sheetOcclusion;
    const bool fromSheet = mode == kObjectLightingPropertyBlock &&
                           FindBlockVector(properties, RenderLoopBuiltins::kVectorProbesOcclusion, "velto_ProbesOcclusion", sheetOcclusion);
    // Sheet values take precedence over probe occlusion. If neither source applies, occlusionOf
    // returns 1 and the bias has no effect.
    const bool fromProbes = !fromSheet && mode >= kObjectLightingProbesBaked && (flags & kObjectLightsProbeOcclusion) != 0 &&
                            settings.lightingData != nullptr;
    auto occlusionOf = [&](const VisibleLight* light) -> float
    {
        if (fromSheet)
            return std::clamp(ObjectLightsChannelValue(sheetOcclusion, light) + occlusionBias, 0.0f, 1.0f);
        if (fromProbes)
        {
            const int32_t index = light != nullptr ? light->bakingOutput.probeOcclusionLightIndex : -1;
            // Index -1 stands for a missing light. The bias is added before clamping, so 0.9 with
            // a bias of 0.2 gives 1.
            return std::clamp(GetProbeOcclusion(*settings.lightingData, object.probeInterpolation, index) + occlusionBias, 0.0f, 1.0f);
        }
        return 1.0f;
    };
    block->mainLightOcclusion = occlusionOf(mainLight);
    for (int i = 0; i < addCount + vertexCount; ++i)
        occlusions[i] = occlusionOf(pointers[i]);
    return static_cast<uint32_t>(offset);
}

// The order of the tests sets the priority: a dynamic lightmap wins over everything, then the
// property block usage, then static lightmaps and probes. Lightmap indices from 0xFFFE up count as
// no lightmap.
int32_t GetObjectLightingMode(uint32_t loopLightingFlags, const RenderNode& node, bool flag)
{
    const uint32_t usage = (node.rendererFlags >> 15) & 7u;
    bool probesAvailable = false;
    if (usage == 1 || usage == 2)
        probesAvailable = (loopLightingFlags & 2u) != 0;
    else if (usage == 3)
        probesAvailable = (loopLightingFlags & 1u) != 0;
    if (node.dynamicLightmapIndex < 0xFFFE)
        return kObjectLightingLightmapped;
    if (usage == 4)
        return kObjectLightingPropertyBlock;
    const bool lightmapped = node.lightmapIndex < 0xFFFE;
    // Probes combine with a static lightmap only when the flag is set and the node has more than
    // one material; otherwise the lightmap wins over available probes.
    if (probesAvailable && flag && node.materialCount > 1)
        return lightmapped ? kObjectLightingProbesLightmapped : kObjectLightingProbes;
    if (lightmapped)
        return kObjectLightingLightmapped;
    return probesAvailable ? kObjectLightingProbes : kObjectLightingAmbient;
}

// Fills out completely on the fallback path. The defaults are copied when neither renderer flag
// bit 13 nor 14 is set, or when no compute service is installed; otherwise the service is
// responsible for writing out.
void GetObjectReflectionProbeData(const float defaults[kObjectReflectionProbeValueCount], const VisibleReflectionProbe* probes, size_t probeCount,
                                  const PerObjectProbeData& candidates, const RenderNode& node, uint32_t nodeIndex,
                                  float out[kObjectReflectionProbeValueCount])
{
    const bool usesProbes = (node.rendererFlags & ((1u << 13) | (1u << 14))) != 0;
    const ObjectReflectionProbeServices& services = GetObjectReflectionProbeServices();
    if (usesProbes && services.computeRendererReflectionData != nullptr)
    {
        services.computeRendererReflectionData(defaults, probes, probeCount, candidates, node, nodeIndex, out);
        return;
    }
    std::memcpy(out, defaults, sizeof(float) * kObjectReflectionProbeValueCount);
}
