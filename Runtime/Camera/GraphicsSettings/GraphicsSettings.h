#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/Seam.h"

class Material;
class MonoBehaviour;
class Shader;

// The index by which rendering code asks for a built-in shader setting.
enum BuiltinShaderType : int32_t
{
    kBuiltinShaderDeferred = 0,
    kBuiltinShaderDeferredReflections = 1,
    kBuiltinShaderLegacyDeferred = 2,
    kBuiltinShaderScreenSpaceShadows = 3,
    kBuiltinShaderDepthNormals = 4,
    kBuiltinShaderMotionVectors = 5,
    kBuiltinShaderLightHalo = 6,
    kBuiltinShaderLensFlare = 7,
    kBuiltinShaderTypeCount = 8,
};

// The shader one of the engine's own rendering features uses. Of the modes
// only 0 (the feature is off) is told apart from the others.
struct BuiltinShaderSettings
{
    static constexpr int32_t kModeDisabled = 0;
    static constexpr int32_t kModeBuiltin = 1;

    PPtr<Shader> shader;
    int32_t mode = kModeBuiltin;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(mode, "m_Mode");
        transfer.Transfer(shader, "m_Shader");
    }
};

// A preloaded shader variant collection, stored as a pointer of that class.
// Held by id: the collection's class is not part of this module.
struct PreloadedShaderCollection
{
    PPtr<Object> collection;

    static const char* GetTypeString() { return "PPtr<ShaderVariantCollection>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { collection.Transfer(transfer); }
};

// The rendering settings of one graphics tier.
struct TierGraphicsSettings
{
    int32_t renderingPath = 0;
    int32_t hdrMode = 0;
    // Percent of the requested real-time GI workers to run.
    int32_t realtimeGICPUUsage = 0;
    bool useCascadedShadowMaps = false;
    bool prefer32BitShadowMaps = false;
    bool enableLPPV = false;
    bool useHDR = false;

    static const char* GetTypeString() { return "TierGraphicsSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderingPath, "renderingPath");
        transfer.Transfer(hdrMode, "hdrMode");
        transfer.Transfer(realtimeGICPUUsage, "realtimeGICPUUsage");
        transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
        transfer.Transfer(prefer32BitShadowMaps, "prefer32BitShadowMaps");
        transfer.Transfer(enableLPPV, "enableLPPV");
        transfer.Transfer(useHDR, "useHDR");
        transfer.Align();
    }
};

// The shader-define bits of one shader compiler platform, one 32-bit set per
// tier. Each set is stored as a one-word "fixed_bitset".
struct PlatformShaderDefines
{
    int32_t shaderPlatform = 0;
    uint32_t definesPerTier[3] = {0, 0, 0};

    static const char* GetTypeString() { return "PlatformShaderDefines"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(shaderPlatform, "shaderPlatform");
        static const char* const kTierNames[3] = {"defines_Tier1", "defines_Tier2", "defines_Tier3"};
        for (int tier = 0; tier < 3; ++tier)
            TransferDefineBits(transfer, definesPerTier[tier], kTierNames[tier]);
        transfer.Align();
    }

private:
    template <class TransferFunction> static void TransferDefineBits(TransferFunction& transfer, uint32_t& bits, const char* name)
    {
        dynamic_array<uint32_t> words(1, kMemTempAlloc);
        words[0] = bits;
        transfer.TransferWithTypeString(words, name, "fixed_bitset");
        // Stored sets of another width keep what their first word holds.
        if constexpr (TransferFunction::kIsReading)
            bits = words.empty() ? 0u : words[0];
    }
};

// What the graphics settings call in modules this build may not have; a null
// entry means the module is absent.
struct GraphicsSettingsServices
{
    // The render pipeline's default material of a kind (7: the 2D material);
    // 0 for none.
    InstanceID (*getRenderPipelineDefaultMaterial)(int kind) = nullptr;
    // Whether the object is a shader variant collection, and the warm-up that
    // draws every variant of one once.
    bool (*isShaderVariantCollection)(const Object& object) = nullptr;
    void (*warmUpShaderVariantCollection)(Object& collection) = nullptr;
    // The managers the class hooks create, and destroy in reverse order.
    void (*createRenderManager)() = nullptr;
    void (*destroyRenderManager)() = nullptr;
    void (*createHaloManager)() = nullptr;
    void (*destroyHaloManager)() = nullptr;
    void (*createFlareManager)() = nullptr;
    void (*destroyFlareManager)() = nullptr;
};
VELTO_SEAM(GraphicsSettingsServices, GetGraphicsSettingsServices, "")

// The project-wide graphics settings (manager slot 6): the shaders of the
// engine's own rendering features, the always-included shaders, the shader
// variant collections warmed up at start-up, three tiers of rendering
// settings of which the device's tier picks one, per-platform shader defines,
// the default sprite material, the cameras' transparency sorting and the two
// switches that change how every light's colour is computed.
//
// Threads: main thread only.
class GraphicsSettings : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 30;
    static constexpr int kTierCount = 3;

    GraphicsSettings(MemLabelId label, ObjectCreationMode mode);

    // Create the render, halo and flare managers; CleanupClass destroys them
    // in reverse order.
    static void InitializeClass();
    static void CleanupClass();

    void ResetExtra() override { ResetDefaults(); }
    void ResetDefaults();

    // The record of a built-in shader type; an index outside 0..7 gives the
    // deferred record.
    const BuiltinShaderSettings& GetBuiltinShaderSettings(int type) const;
    BuiltinShaderSettings& GetBuiltinShaderSettings(int type);
    // The tier record the device's graphics tier picks.
    const TierGraphicsSettings& GetTierSettings() const;
    TierGraphicsSettings& GetTierSettingsAt(int tier) { return m_TierSettings[tier]; }
    InstanceID GetCustomRenderPipeline() const { return m_CustomRenderPipeline.GetInstanceID(); }
    // 0 when the flag is set; otherwise the render pipeline's 2D material
    // when it has one, else the sprites' default material.
    InstanceID GetDefaultSpriteMaterial(int flag) const;

    // Copies the defines of the active device's shader platform into the
    // current defines; nothing changes when the list has none.
    void SelectPlatformShaderDefines();
    // Warms up every preloaded shader variant collection that resolves.
    void WarmUpPreloadedShaders();
    // Recomputes every listed light's final colour.
    static void UpdateAllLights(bool linearIntensity);

    const PlatformShaderDefines& GetCurrentPlatformShaderDefines() const { return m_CurrentDefines; }
    dynamic_array<PlatformShaderDefines>& GetShaderDefinesPerShaderCompiler() { return m_ShaderDefinesPerShaderCompiler; }
    dynamic_array<PPtr<Shader>>& GetAlwaysIncludedShaders() { return m_AlwaysIncludedShaders; }
    dynamic_array<PreloadedShaderCollection>& GetPreloadedShaders() { return m_PreloadedShaders; }
    int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    bool GetLightsUseLinearIntensity() const { return m_LightsUseLinearIntensity; }
    bool GetLightsUseColorTemperature() const { return m_LightsUseColorTemperature; }
    bool GetLogWhenShaderIsCompiled() const { return m_LogWhenShaderIsCompiled; }
    InstanceID GetSpritesDefaultMaterial() const { return m_SpritesDefaultMaterial.GetInstanceID(); }

    void SetSpritesDefaultMaterial(InstanceID material) { m_SpritesDefaultMaterial.SetInstanceID(material); }
    void SetCustomRenderPipeline(InstanceID pipeline) { m_CustomRenderPipeline.SetInstanceID(pipeline); }
    void SetTransparencySortMode(int32_t mode) { m_TransparencySortMode = mode; }
    void SetTransparencySortAxis(const Vector3f& axis) { m_TransparencySortAxis = axis; }
    void SetLightsUseLinearIntensity(bool linear) { m_LightsUseLinearIntensity = linear; }
    void SetLightsUseColorTemperature(bool temperature) { m_LightsUseColorTemperature = temperature; }
    void SetLogWhenShaderIsCompiled(bool log) { m_LogWhenShaderIsCompiled = log; }

private:
    template <class TransferFunction> void TransferLightSwitches(TransferFunction& transfer);

    // Memory order; the stored order swaps motion vectors and depth-normals.
    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_ScreenSpaceShadows;
    BuiltinShaderSettings m_LegacyDeferred;
    BuiltinShaderSettings m_MotionVectors;
    BuiltinShaderSettings m_DepthNormals;
    BuiltinShaderSettings m_LightHalo;
    BuiltinShaderSettings m_LensFlare;
    dynamic_array<PPtr<Shader>> m_AlwaysIncludedShaders{kMemRenderer};
    dynamic_array<PreloadedShaderCollection> m_PreloadedShaders{kMemRenderer};
    PPtr<Material> m_SpritesDefaultMaterial;
    PPtr<MonoBehaviour> m_CustomRenderPipeline;
    TierGraphicsSettings m_TierSettings[kTierCount];
    dynamic_array<PlatformShaderDefines> m_ShaderDefinesPerShaderCompiler{kMemDynamicArray};
    PlatformShaderDefines m_CurrentDefines;
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis{0.0f, 0.0f, 1.0f};
    bool m_LightsUseLinearIntensity = false;
    bool m_LightsUseColorTemperature = false;
    bool m_LogWhenShaderIsCompiled = false;
};

// The manager in slot 6 when it is a GraphicsSettings, else null.
GraphicsSettings* GetGraphicsSettings();

// The real-time GI workers to run of a requested count under a tier's usage
// percent: requested x clamp(usage / 100, 0, 1), at least 1 and at most the
// requested count.
int CalculateRealtimeGIWorkerCount(int requestedWorkers, int usagePercent);

// The shader a custom render path uses, with its material in the cache: null
// (cache untouched) when the reference does not resolve, or when the shader
// has no sub-shader or its active one has fewer than the required passes
// (then with an error naming the shader). Otherwise the cached material gets
// the shader, or a new material for it is cached.
Shader* CheckCustomRenderPathShader(const PPtr<Shader>& shader, Material*& cachedMaterial, int requiredPassCount);

void RegisterClass_GraphicsSettings(const char* moduleName);

template <class TransferFunction> void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(12);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_ScreenSpaceShadows, "m_ScreenSpaceShadows");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_DepthNormals, "m_DepthNormals");
    transfer.Transfer(m_MotionVectors, "m_MotionVectors");
    transfer.Transfer(m_LightHalo, "m_LightHalo");
    transfer.Transfer(m_LensFlare, "m_LensFlare");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_CustomRenderPipeline, "m_CustomRenderPipeline");
    transfer.Transfer(m_TransparencySortMode, "m_TransparencySortMode");
    transfer.Transfer(m_TransparencySortAxis, "m_TransparencySortAxis");
    transfer.Transfer(m_TierSettings[0], "m_TierSettings_Tier1");
    transfer.Transfer(m_TierSettings[1], "m_TierSettings_Tier2");
    transfer.Transfer(m_TierSettings[2], "m_TierSettings_Tier3");
    transfer.Transfer(m_ShaderDefinesPerShaderCompiler, "m_ShaderDefinesPerShaderCompiler");
    TransferLightSwitches(transfer);
    transfer.Transfer(m_LogWhenShaderIsCompiled, "m_LogWhenShaderIsCompiled");
}

// A read that changes a light switch recomputes every light's colour once per
// changed switch; a field the stored data lacks keeps the current value.
// Data of version 10 and older predates both switches.
template <class TransferFunction> void GraphicsSettings::TransferLightSwitches(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsReading)
    {
        bool linear = m_LightsUseLinearIntensity;
        transfer.Transfer(linear, "m_LightsUseLinearIntensity");
        if (transfer.DidReadLastField() && linear != m_LightsUseLinearIntensity)
        {
            m_LightsUseLinearIntensity = linear;
            UpdateAllLights(linear);
        }
        bool temperature = m_LightsUseColorTemperature;
        transfer.Transfer(temperature, "m_LightsUseColorTemperature");
        if (transfer.DidReadLastField() && temperature != m_LightsUseColorTemperature)
        {
            m_LightsUseColorTemperature = temperature;
            UpdateAllLights(m_LightsUseLinearIntensity);
        }
        if (transfer.IsStoredVersionAtMost(10))
        {
            m_LightsUseLinearIntensity = false;
            m_LightsUseColorTemperature = false;
        }
    }
    else
    {
        transfer.Transfer(m_LightsUseLinearIntensity, "m_LightsUseLinearIntensity");
        transfer.Transfer(m_LightsUseColorTemperature, "m_LightsUseColorTemperature");
    }
}
