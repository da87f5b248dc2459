/*
 * Sets the lightmap textures, shader keywords and occlusion selector for a renderer and its light,
 * and picks the subshader when a replacement shader is in use. Textures and vectors go to the
 * device's shared built-in values, whereas keywords go to the set the caller passes in. For a
 * light, SetupLightShadowMask runs the selector and keyword step first and the texture step
 * second, and the second can change a keyword the first one set. The subshader search works from
 * tags and touches no device state.
 */
#include "Runtime/Camera/RenderLoops/LightmapBindings.h"

#include "Runtime/Camera/RenderLoops/LightmapRenderData.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBuiltins.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"

using namespace RenderLoopBuiltins;

namespace
{

constexpr int32_t kBakeMixed = 1;
constexpr int32_t kBakeBaked = 2;
constexpr int32_t kBakeRealtime = 4;
constexpr int32_t kMixedSubtractive = 1;
constexpr int32_t kMixedShadowMask = 2;

void SetKeyword(ShaderKeywordSet& keywords, int32_t index, bool on)
{
    if (on)
        keywords.Enable(index);
    else
        keywords.Disable(index);
}

// An index past its array uses an entry of three zero ids.
LightmapTextureEntry GetLightmapEntry(const dynamic_array<LightmapTextureEntry>& entries, uint16_t index)
{
    // Also covers the no-lightmap values, which BindShadowMaskTexture passes on unchecked: with 4
    // entries, index 0xFFFF gives zero ids.
    if (index >= entries.size())
        return LightmapTextureEntry();
    return entries[index];
}

bool IsAreaLight(const LightBakeInfo& light)
{
    return light.type == 3 || light.type == 4;
}

// A mixed light baked with a shadow mask.
bool IsShadowMaskLight(const LightBakeInfo& light)
{
    const LightBakingOutput& output = light.bakingOutput;
    // An area light counts as fully baked in GetLightBakeMode, so it is ruled out here even when
    // its output says mixed.
    return output.lightmapBakeType == kBakeMixed && output.isBaked && !IsAreaLight(light) && output.mixedLightingMode == kMixedShadowMask;
}

const Prismal::SubShader* GetActiveSubShader(Shader* shader)
{
    const Prismal::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    // An empty subshader list must stop here, as there is no element to take the address of.
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return nullptr;
    return &parsed->GetSubShader(parsed->GetActiveSubShaderIndex());
}

int32_t GetActiveSubShaderIndex(Shader* shader)
{
    const Prismal::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    return parsed != nullptr ? parsed->GetActiveSubShaderIndex() : 0;
}
} // namespace

int32_t GetBuiltinWhiteTextureID()
{
    return GetLightmapWhiteTextureServices().whiteTexture != nullptr ? GetLightmapWhiteTextureServices().whiteTexture() : 0;
}

void SetupLightmapBindings(const LightmapRenderData& lightmaps, uint16_t staticIndex, uint16_t dynamicIndex, ShaderKeywordSet& keywords,
                           bool keywordsOnly)
{
    BuiltinShaderValues& builtins = GetGfxDevice().GetBuiltinShaderValues();
    if (!HasLightmap(staticIndex) && !HasLightmap(dynamicIndex))
        keywords.Disable(kKeywordDirLightmapCombined);
    else
        SetKeyword(keywords, kKeywordDirLightmapCombined, lightmaps.mode2 == 1 && lightmaps.mode1 != 2);

    if (!HasLightmap(staticIndex))
        keywords.Disable(kKeywordLightmapOn);
    else
    {
        keywords.Enable(kKeywordLightmapOn);
        // The keyword is set before this test, so a keywordsOnly call still updates it while the
        // bound textures stay as they were.
        if (!keywordsOnly)
        {
            const LightmapTextureEntry entry = GetLightmapEntry(lightmaps.staticLightmaps, staticIndex);
            WriteBuiltinTexture(builtins, kTextureLightmap, entry.colorTexture, kTexDim2D);
            WriteBuiltinTexture(builtins, kTextureLightmapInd, entry.directionalTexture, kTexDim2D);
        }
    }

    if (!HasLightmap(dynamicIndex))
        keywords.Disable(kKeywordDynamicLightmapOn);
    else
    {
        keywords.Enable(kKeywordDynamicLightmapOn);
        if (!keywordsOnly)
        {
            const LightmapTextureEntry entry = GetLightmapEntry(lightmaps.dynamicLightmaps, dynamicIndex);
            WriteBuiltinTexture(builtins, kTextureDynamicLightmap, entry.colorTexture, kTexDim2D);
            // With mode2 at 0 the directionality slot keeps its former texture.
            if (lightmaps.mode2 != 0)
                WriteBuiltinTexture(builtins, kTextureDynamicDirectionality, entry.directionalTexture, kTexDim2D);
        }
    }
    builtins.isDirty = true;
}

LightBakeMode GetLightBakeMode(const LightBakeInfo& light)
{
    const LightBakingOutput& output = light.bakingOutput;
    LightBakeMode mode;
    // The stored bake type counts just for a baked light that is not an area light. An unbaked
    // spot light marked mixed (1) reads as real-time (4), and an area light reads as baked (2)
    // either way.
    mode.bakeType = IsAreaLight(light) ? kBakeBaked : (output.isBaked ? output.lightmapBakeType : kBakeRealtime);
    mode.mixedLightingMode = output.mixedLightingMode;
    return mode;
}

void SetLightOcclusionMaskAndKeywords(bool shadowMixing, const LightBakeInfo& light, ShaderKeywordSet& keywords)
{
    BuiltinShaderValues& builtins = GetGfxDevice().GetBuiltinShaderValues();
    const int32_t channel = light.bakingOutput.occlusionMaskChannel;
    // Channels outside 0 to 3 select the first component: channel 2 gives (0, 0, 1, 0), channel -1
    // gives (1, 0, 0, 0).
    Vector4f selector(1.0f, 0.0f, 0.0f, 0.0f);
    if (channel >= 0 && channel <= 3)
    {
        selector = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        selector[channel] = 1.0f;
    }
    WriteBuiltinVector(builtins, kVectorOcclusionMaskSelector, selector);

    if (IsShadowMaskLight(light))
    {
        keywords.Enable(kKeywordShadowsShadowMask);
        SetKeyword(keywords, kKeywordLightmapShadowMixing, shadowMixing);
        return;
    }
    keywords.Disable(kKeywordShadowsShadowMask);
    const LightBakeMode mode = GetLightBakeMode(light);
    // shadowMixing has no say for these lights. Baked and subtractive mixed lights turn the
    // keyword on; real-time lights and mixed lights in another mode turn it off.
    const bool mixing = mode.bakeType == kBakeBaked || (mode.bakeType == kBakeMixed && mode.mixedLightingMode == kMixedSubtractive) || IsAreaLight(light);
    SetKeyword(keywords, kKeywordLightmapShadowMixing, mixing);
}

void SetupLightShadowMask(bool shadowMixing, const LightBakeInfo& light, const LightmapRenderData& lightmaps, uint16_t staticIndex,
                          uint16_t dynamicIndex, ShaderKeywordSet& keywords)
{
    // This has to run first, because BindShadowMaskTexture sets SHADOWS_SHADOWMASK again from the
    // stricter test below: a shadow-mask light on a renderer with static index 0xFFFF has the
    // keyword turned on here and off there.
    SetLightOcclusionMaskAndKeywords(shadowMixing, light, keywords);
    const bool useShadowMask = IsShadowMaskLight(light) && staticIndex != kNoLightmapStatic;
    BindShadowMaskTexture(useShadowMask, lightmaps, staticIndex, dynamicIndex, keywords, true);
}

void BindShadowMaskTexture(bool useShadowMask, const LightmapRenderData& lightmaps, uint16_t staticIndex, uint16_t dynamicIndex,
                           ShaderKeywordSet& keywords, bool setKeyword)
{
    (void)dynamicIndex;
    BuiltinShaderValues& builtins = GetGfxDevice().GetBuiltinShaderValues();
    const LightmapTextureEntry entry = GetLightmapEntry(lightmaps.staticLightmaps, staticIndex);
    // A lightmap without a shadow mask has id 0 and gets the white texture too, though the keyword
    // below still follows useShadowMask.
    const int32_t texture = useShadowMask && entry.shadowMaskTexture != 0 ? entry.shadowMaskTexture : GetBuiltinWhiteTextureID();
    WriteBuiltinTexture(builtins, kTextureShadowMask, texture, kTexDim2D);
    if (setKeyword)
        SetKeyword(keywords, kKeywordShadowsShadowMask, useShadowMask);
}

void SetLightmapDecodeValues(const LightmapRenderData& lightmaps, ShaderPropertySheet& sheet)
{
    static const FastPropertyName kLightmapHDR("velto_Lightmap_HDR");
    static const FastPropertyName kDynamicLightmapHDR("velto_DynamicLightmap_HDR");
    sheet.SetVector(kLightmapHDR, lightmaps.lightmapDecodeValues, 0);
    sheet.SetVector(kDynamicLightmapHDR, lightmaps.dynamicLightmapDecodeValues, 0);
}

int32_t FindReplacementSubShaderForTag(Shader* shader, Shader* replacement, ShaderTagID tagName, ShaderTagID tagValue)
{
    if (replacement == nullptr)
        return GetActiveSubShaderIndex(shader);
    // Without a tag to match on, the replacement's first subshader is used.
    if (tagName <= 0)
        return 0;
    // Zero or less means the caller gave no value, so the active subshader of the object's own
    // shader supplies it. If that has none either, the object is not drawn.
    if (tagValue <= 0)
    {
        const Prismal::SubShader* active = GetActiveSubShader(shader);
        tagValue = active != nullptr ? active->GetTag(tagName) : 0;
        if (tagValue <= 0)
            return -1;
    }
    const Prismal::IntShader* parsed = replacement->GetParsedShader();
    if (parsed == nullptr)
        return -1;
    // The first match wins: looking for value 7 among subshaders tagged 3, 7 and 7 returns 1.
    for (int32_t i = 0; i < parsed->GetSubShaderCount(); ++i)
    {
        const std::map<ShaderTagID, ShaderTagID>& tags = parsed->GetSubShader(i).GetTags();
        const auto found = tags.find(tagName);
        if (found != tags.end() && found->second == tagValue)
            return i;
    }
    return -1;
}

int32_t FindReplacementSubShader(Shader* shader, Shader* replacement, ShaderTagID tagName, const dynamic_array<MaterialTagOverride>& materialTags)
{
    if (replacement == nullptr)
        return GetActiveSubShaderIndex(shader);
    ShaderTagID value = 0;
    // The first override of the tag ends the search. With none found, value stays 0 and the lookup
    // falls back to the tag in the object's own shader.
    for (const MaterialTagOverride& entry : materialTags)
        if (entry.tag == tagName)
        {
            value = entry.value;
            break;
        }
    return FindReplacementSubShaderForTag(shader, replacement, tagName, value);
}

void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(matrix, transformType);
}
