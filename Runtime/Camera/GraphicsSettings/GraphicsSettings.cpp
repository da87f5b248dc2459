/*
 * Implements the settings object that rendering code consults for shaders, tier options and
 * defaults. Work belonging to other modules goes through the function pointers of
 * GraphicsSettingsServices, which are tested for null before each call, so the settings also work
 * without those modules. Two free functions complete it: one scales a worker count by a tier's
 * percentage, the other validates a custom shader and keeps a material in step with it.
 */
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"

#include <cstdio>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderProgramData.h"

VELTO_IMPLEMENT_OBJECT_CLASS(GraphicsSettings, GraphicsSettings::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(GraphicsSettings)
VELTO_IMPLEMENT_OBJECT_JSON_READ(GraphicsSettings)

namespace
{
// The render pipeline's default-material kind of the 2D material.
constexpr int kRenderPipelineDefault2DMaterial = 7;
// The hide flags of the materials the custom render paths create.
constexpr HideFlags kCustomRenderPathMaterialHideFlags = 61;

void CallGraphicsManagerHook(void (*hook)())
{
    if (hook != nullptr)
        hook();
}
} // namespace

GraphicsSettings::GraphicsSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode, kGraphicsSettingsSlot)
{
}

void GraphicsSettings::InitializeClass()
{
    const GraphicsSettingsServices& services = GetGraphicsSettingsServices();
    CallGraphicsManagerHook(services.createRenderManager);
    CallGraphicsManagerHook(services.createHaloManager);
    CallGraphicsManagerHook(services.createFlareManager);
}

void GraphicsSettings::CleanupClass()
{
    const GraphicsSettingsServices& services = GetGraphicsSettingsServices();
    CallGraphicsManagerHook(services.destroyFlareManager);
    CallGraphicsManagerHook(services.destroyHaloManager);
    CallGraphicsManagerHook(services.destroyRenderManager);
}

// Resets only part of the object. Shader references, the always-included list, the sprite
// material, the custom pipeline and the platform defines keep their values, and the light switches
// are written directly, without recomputing any light's colour.
void GraphicsSettings::ResetDefaults()
{
    for (int type = 0; type < kBuiltinShaderTypeCount; ++type)
        GetBuiltinShaderSettings(type).mode = BuiltinShaderSettings::kModeBuiltin;
    m_PreloadedShaders.clear();
    for (TierGraphicsSettings& tier : m_TierSettings)
        tier = TierGraphicsSettings();
    m_TransparencySortMode = 0;
    m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    m_LightsUseLinearIntensity = false;
    m_LightsUseColorTemperature = false;
    m_LogWhenShaderIsCompiled = false;
}

// The index order differs from the member order (legacy deferred is index 2 but the fourth
// member), so the mapping has to be spelled out. The deferred type, index 0, is served by the
// default branch.
BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type)
{
    switch (type)
    {
        case kBuiltinShaderDeferredReflections:
            return m_DeferredReflections;
        case kBuiltinShaderLegacyDeferred:
            return m_LegacyDeferred;
        case kBuiltinShaderScreenSpaceShadows:
            return m_ScreenSpaceShadows;
        case kBuiltinShaderDepthNormals:
            return m_DepthNormals;
        case kBuiltinShaderMotionVectors:
            return m_MotionVectors;
        case kBuiltinShaderLightHalo:
            return m_LightHalo;
        case kBuiltinShaderLensFlare:
            return m_LensFlare;
        default:
            return m_Deferred;
    }
}

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type) const
{
    // The cast only shares the switch: the other overload picks a member and writes nothing.
    return const_cast<GraphicsSettings*>(this)->GetBuiltinShaderSettings(type);
}

const TierGraphicsSettings& GraphicsSettings::GetTierSettings() const
{
    const int tier = GetGraphicsCaps().activeTier;
    // Clamps the device's tier into the array: -1 reads record 0 and 3 reads record 2.
    return m_TierSettings[tier < 0 ? 0 : tier >= kTierCount ? kTierCount - 1 : tier];
}

InstanceID GraphicsSettings::GetDefaultSpriteMaterial(int flag) const
{
    if (flag != 0)
        return kInstanceIDNone;
    if (GetGraphicsSettingsServices().getRenderPipelineDefaultMaterial != nullptr)
    {
        const InstanceID pipelineMaterial = GetGraphicsSettingsServices().getRenderPipelineDefaultMaterial(kRenderPipelineDefault2DMaterial);
        if (pipelineMaterial != kInstanceIDNone)
            return pipelineMaterial;
    }
    return m_SpritesDefaultMaterial.GetInstanceID();
}

// The first matching entry wins. It is copied, so later edits to the list have no effect on the
// current defines until this runs again.
void GraphicsSettings::SelectPlatformShaderDefines()
{
    // The platform is derived from the active device's renderer, so without a device there is
    // nothing to match and the current defines stay.
    if (!HasGfxDevice())
        return;
    const int32_t platform = GetShaderCompilerPlatform(static_cast<int32_t>(GetGfxDevice().GetRenderer()));
    for (const PlatformShaderDefines& defines : m_ShaderDefinesPerShaderCompiler)
    {
        if (defines.shaderPlatform == platform)
        {
            m_CurrentDefines = defines;
            return;
        }
    }
}

void GraphicsSettings::WarmUpPreloadedShaders()
{
    const GraphicsSettingsServices& services = GetGraphicsSettingsServices();
    // Both hooks are required, as a collection may only be warmed up after its class has been
    // checked.
    if (services.isShaderVariantCollection == nullptr || services.warmUpShaderVariantCollection == nullptr)
        return;
    for (const PreloadedShaderCollection& entry : m_PreloadedShaders)
    {
        Object* resolved = entry.collection.Get();
        // The reference is typed as a plain Object, so it could resolve to something else; such
        // entries are skipped, like those that do not resolve.
        if (resolved != nullptr && services.isShaderVariantCollection(*resolved))
            services.warmUpShaderVariantCollection(*resolved);
    }
}

// Static, so the intensity mode comes from the caller and not from the settings object. Does
// nothing while there is no light manager.
void GraphicsSettings::UpdateAllLights(bool linearIntensity)
{
    LightManager* lights = GetLightManager();
    if (lights == nullptr)
        return;
    for (LightListEntry& light : lights->GetAllLights())
        light.UpdateFinalColor(linearIntensity);
}

GraphicsSettings* GetGraphicsSettings()
{
    return GetManagerFromSlotAs<GraphicsSettings>(kGraphicsSettingsSlot);
}

int CalculateRealtimeGIWorkerCount(int requestedWorkers, int usagePercent)
{
    const int usage = usagePercent < 0 ? 0 : usagePercent > 100 ? 100 : usagePercent;
    // The product is taken in 64 bits so that a large request cannot overflow, and the division
    // rounds down: 8 workers at 30 percent give 240 / 100 = 2.
    const int workers = static_cast<int>(static_cast<int64_t>(requestedWorkers) * usage / 100);
    const int atMostRequested = workers < requestedWorkers ? workers : requestedWorkers;
    // Applied last, so the minimum wins over the request: 1 worker at 50 percent rounds to 0 and
    // becomes 1, and a request of 0 also gives 1.
    return atMostRequested < 1 ? 1 : atMostRequested;
}

Shader* CheckCustomRenderPathShader(const PPtr<Shader>& shaderReference, Material*& cachedMaterial, int requiredPassCount)
{
    Shader* shader = shaderReference.Get();
    if (shader == nullptr)
        return nullptr;
    // A shader without a runtime form has no sub-shader, so no passes.
    int32_t passCount = 0;
    if (const Prismal::IntShader* runtimeShader = shader->GetParsedShader())
    {
        ShaderAssetServices& services = GetShaderAssetServices();
        // The active index is asked for only when there is a sub-shader to index; otherwise the
        // count stays 0 and fails any requirement of at least one pass.
        if (services.GetSubShaderCount(*runtimeShader) > 0)
            passCount = services.GetSubShaderPassCount(*runtimeShader, services.GetActiveSubShaderIndex(*runtimeShader));
    }
    if (passCount < requiredPassCount)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "This custom render path shader needs to have at least %i passes.", requiredPassCount);
        ErrorStringObject(message, shader->GetInstanceID());
        return nullptr;
    }
    if (cachedMaterial != nullptr)
    {
        // The same material is kept across calls, and SetShader is called only when the shader has
        // really changed.
        if (cachedMaterial->GetShader() != shader)
            cachedMaterial->SetShader(shader);
    }
    else
        cachedMaterial = Material::CreateMaterial(shader, kCustomRenderPathMaterialHideFlags);
    return shader;
}
