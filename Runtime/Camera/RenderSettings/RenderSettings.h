#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Seam.h"

class Cubemap;
class Light;
class Material;
class Texture;
class Texture2D;

// What the render settings push into modules this build may not have; a null
// entry means the module is absent.
struct RenderSettingsServices
{
    // The reflection probes' default reflection: the cubemap (null for none)
    // and its intensity.
    void (*setDefaultReflection)(Texture* cubemap, float intensity) = nullptr;
    // The lights' choice of the main directional light among the lights in
    // the layer mask.
    Object* (*findMainDirectionalLight)(bool onlyShadowed, int32_t layerMask) = nullptr;
};
VELTO_SEAM(RenderSettingsServices, GetRenderSettingsServices, "")

enum FogMode : int32_t
{
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExponential = 2,
    kFogExponentialSquared = 3,
};

enum AmbientMode : int32_t
{
    kAmbientSkybox = 0,
    kAmbientTrilight = 1,
    // Stored by older data; computed as trilight.
    kAmbientTrilightOld = 2,
    kAmbientFlat = 3,
    kAmbientCustom = 4,
};

// A scene's fog, ambient light, skybox, default reflection, halo, flare and
// sun settings (manager slot 21). The active scene's settings push their
// state into the global pass context and the device's built-in vectors,
// which every camera starts from.
//
// Threads: main thread only.
class RenderSettings : public LevelGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 104;

    RenderSettings(MemLabelId label, ObjectCreationMode mode);

    // Registers the two field renamings, initialises the light manager and
    // hooks the active-scene-changed callbacks; CleanupClass undoes both.
    static void InitializeClass();
    // Makes sure the built-in textures exist.
    static void InitializeClassGraphics();
    // Also forgets the built-in textures.
    static void CleanupClass();

    void Reset() override;
    void CheckConsistency() override;
    // With load mode 0 (created at run time) the object in slot 21 applies
    // itself.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // Pushes the settings into the engine; nothing unless this is the object
    // in manager slot 21.
    void ApplySettings();
    void UpdateAmbientProbe();
    void ApplyFog();
    void ApplyHaloTexture();
    // 0: halos and flares of every listed light; 1: halos only; 2: flares
    // only.
    void RefreshLightHalosAndFlares(int which);
    void ApplyDefaultReflection();
    void UpdateIndirectSpecularColor();
    void SetupAmbientShaderGlobals();
    Vector4f GetLightModelAmbient() const;
    void SetUseFog(bool fog);
    // The texture "m_SpotCookie" resolves to, or null.
    Texture* GetDefaultSpotCookie() const;
    // The light "m_Sun" resolves to, else the main directional light of the
    // layer mask (null without a lights module).
    Object* GetSun(int32_t layerMask) const;

    bool GetUseFog() const { return m_Fog; }
    FogMode GetFogMode() const { return static_cast<FogMode>(m_FogMode); }
    float GetFogDensity() const { return m_FogDensity; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    AmbientMode GetAmbientMode() const { return static_cast<AmbientMode>(m_AmbientMode); }
    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    const ColorRGBAf& GetAmbientEquatorColor() const { return m_AmbientEquatorColor; }
    const ColorRGBAf& GetAmbientGroundColor() const { return m_AmbientGroundColor; }
    float GetAmbientIntensity() const { return m_AmbientIntensity; }
    const ColorRGBAf& GetSubtractiveShadowColor() const { return m_SubtractiveShadowColor; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    int32_t GetDefaultReflectionMode() const { return m_DefaultReflectionMode; }
    int32_t GetDefaultReflectionResolution() const { return m_DefaultReflectionResolution; }
    int32_t GetReflectionBounces() const { return m_ReflectionBounces; }
    float GetReflectionIntensity() const { return m_ReflectionIntensity; }
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_AmbientProbe; }
    // The probe the render loops and light probes read.
    const SphericalHarmonicsL2& GetAmbientProbeForRendering() const { return m_AmbientProbeForRendering; }
    const ColorRGBAf& GetIndirectSpecularColor() const { return m_IndirectSpecularColor; }
    bool GetUseRadianceAmbientProbe() const { return m_UseRadianceAmbientProbe; }
    InstanceID GetSpotCookieInstanceID() const { return m_SpotCookie.GetInstanceID(); }
    // Null when none is set or it no longer exists.
    Material* GetSkyboxMaterial() const;

    void SetFogMode(FogMode mode) { m_FogMode = mode; }
    void SetFogColor(const ColorRGBAf& color) { m_FogColor = color; }
    void SetFogDensity(float density) { m_FogDensity = density; }
    void SetLinearFogStart(float start) { m_LinearFogStart = start; }
    void SetLinearFogEnd(float end) { m_LinearFogEnd = end; }
    void SetAmbientMode(AmbientMode mode) { m_AmbientMode = mode; }
    void SetAmbientSkyColor(const ColorRGBAf& color) { m_AmbientSkyColor = color; }
    void SetAmbientEquatorColor(const ColorRGBAf& color) { m_AmbientEquatorColor = color; }
    void SetAmbientGroundColor(const ColorRGBAf& color) { m_AmbientGroundColor = color; }
    void SetAmbientIntensity(float intensity) { m_AmbientIntensity = intensity; }
    void SetSubtractiveShadowColor(const ColorRGBAf& color) { m_SubtractiveShadowColor = color; }
    void SetSkyboxMaterial(InstanceID material) { m_SkyboxMaterial.SetInstanceID(material); }
    void SetHaloStrength(float strength) { m_HaloStrength = strength; }
    void SetHaloTexture(InstanceID texture) { m_HaloTexture.SetInstanceID(texture); }
    void SetSpotCookie(InstanceID texture) { m_SpotCookie.SetInstanceID(texture); }
    void SetDefaultReflectionMode(int32_t mode) { m_DefaultReflectionMode = mode; }
    void SetDefaultReflectionResolution(int32_t resolution) { m_DefaultReflectionResolution = resolution; }
    void SetReflectionBounces(int32_t bounces) { m_ReflectionBounces = bounces; }
    void SetReflectionIntensity(float intensity) { m_ReflectionIntensity = intensity; }
    void SetCustomReflection(InstanceID cubemap) { m_CustomReflection.SetInstanceID(cubemap); }
    void SetGeneratedSkyboxReflection(InstanceID cubemap) { m_GeneratedSkyboxReflection.SetInstanceID(cubemap); }
    void SetAmbientProbe(const SphericalHarmonicsL2& probe) { m_AmbientProbe = probe; }
    void SetSun(InstanceID light) { m_Sun.SetInstanceID(light); }
    void SetUseRadianceAmbientProbe(bool use) { m_UseRadianceAmbientProbe = use; }

private:
    template <class TransferFunction> void TransferOldVersions(TransferFunction& transfer);
    bool IsActiveRenderSettings() const;
    bool HasSkyboxMaterial() const;
    // Stored data up to version 5 kept the intensities in linear space.
    void ConvertVersion5Intensities();
    // Stored data up to version 6 kept the ambient colours apart from the
    // intensity.
    void MultiplyAmbientColorsByIntensity();

    bool m_Fog = false;
    ColorRGBAf m_FogColor{0.5f, 0.5f, 0.5f, 1.0f};
    int32_t m_FogMode = kFogExponentialSquared;
    float m_FogDensity = 0.01f;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    ColorRGBAf m_AmbientSkyColor{0.212f, 0.227f, 0.259f, 1.0f};
    ColorRGBAf m_AmbientEquatorColor{0.114f, 0.125f, 0.133f, 1.0f};
    ColorRGBAf m_AmbientGroundColor{0.047f, 0.043f, 0.035f, 1.0f};
    float m_AmbientIntensity = 1.0f;
    int32_t m_AmbientMode = kAmbientSkybox;
    ColorRGBAf m_SubtractiveShadowColor{0.42f, 0.478f, 0.627f, 1.0f};
    PPtr<Material> m_SkyboxMaterial;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Texture2D> m_SpotCookie;
    int32_t m_DefaultReflectionMode = 0;
    int32_t m_DefaultReflectionResolution = 128;
    int32_t m_ReflectionBounces = 1;
    float m_ReflectionIntensity = 1.0f;
    PPtr<Cubemap> m_CustomReflection;
    SphericalHarmonicsL2 m_AmbientProbe{};
    PPtr<Cubemap> m_GeneratedSkyboxReflection;
    PPtr<Light> m_Sun;
    ColorRGBAf m_IndirectSpecularColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_UseRadianceAmbientProbe = false;

    SphericalHarmonicsL2 m_AmbientProbeForRendering{};
};

// The object in manager slot 21 when it is a RenderSettings, else null.
RenderSettings* GetRenderSettings();
// ApplySettings on the object in slot 21 (nothing without one).
void ApplyActiveRenderSettings();

// (1 - e^(-(density * distance)^2), 1): the flare renderer dims a flare by one
// minus the first value.
void CalculateExp2FogAmount(float density, float distance, float& fogAmount, float& one);

// The nearest power of two of a resolution (a value exactly between two goes
// up), clamped to [16, 2048].
int32_t ClampDefaultReflectionResolution(int32_t resolution);

void RegisterClass_RenderSettings(const char* moduleName);

template <class TransferFunction> void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(9);
    transfer.Transfer(m_Fog, "m_Fog");
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode");
    transfer.Transfer(m_FogDensity, "m_FogDensity");
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart");
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd");
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SubtractiveShadowColor, "m_SubtractiveShadowColor");
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial");
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection");
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection");
    transfer.Transfer(m_Sun, "m_Sun");
    transfer.Transfer(m_IndirectSpecularColor, "m_IndirectSpecularColor");
    transfer.Transfer(m_UseRadianceAmbientProbe, "m_UseRadianceAmbientProbe");
    TransferOldVersions(transfer);
}

template <class TransferFunction> void RenderSettings::TransferOldVersions(TransferFunction& transfer)
{
    if (transfer.IsStoredVersionAtMost(1))
    {
        ColorRGBAf ambient = m_AmbientSkyColor;
        transfer.Transfer(ambient, "m_AmbientLight");
        m_AmbientSkyColor = ambient;
        m_AmbientEquatorColor = ambient;
        m_AmbientGroundColor = ambient;
        m_AmbientMode = kAmbientFlat;
    }
    if (transfer.IsStoredVersionAtMost(4) && m_AmbientMode == kAmbientFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    if (transfer.IsStoredVersionAtMost(5))
        ConvertVersion5Intensities();
    if (transfer.IsStoredVersionAtMost(6))
        MultiplyAmbientColorsByIntensity();
    if (transfer.IsStoredVersionAtMost(7))
        transfer.Transfer(m_SubtractiveShadowColor, "m_MixedShadowColor");
    if (transfer.IsStoredVersionAtMost(8))
        m_UseRadianceAmbientProbe = false;
}
