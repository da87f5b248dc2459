/*
 * Turns a scene's stored fog, ambient, halo and reflection settings into shader state: properties
 * and keywords in the global pass context, and built-in vectors on the graphics device.
 * ApplySettings is the full push and acts only for the object in the manager slot. InitializeClass
 * has to run first, since it interns the property names the push looks up and hooks the callback
 * that re-applies the settings when the active scene changes. The ambient vectors are not part of
 * that push: SetupAmbientShaderGlobals writes them, using the indirect specular colour the push
 * computed.
 */
#include "Runtime/Camera/RenderSettings/RenderSettings.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/Image/SphericalHarmonicsFromCubemap.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/ResourceManager/BuiltinResourceManager.h"
#include "Runtime/Serialize/FieldRenamingTable.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

VELTO_IMPLEMENT_OBJECT_CLASS(RenderSettings, RenderSettings::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(RenderSettings)
VELTO_IMPLEMENT_OBJECT_JSON_READ(RenderSettings)

namespace
{
// Built-in vector indices of the values the settings write (the device's
// built-in name table).
enum RenderSettingsBuiltinVector
{
    // These are direct subscripts into the device's vector array, so they have to match its
    // layout.
    kBuiltinLightModelAmbient = 33,
    kBuiltinShadowColor = 63,
    kBuiltinFogStart = 85,
    kBuiltinFogEnd = 86,
    kBuiltinFogDensity = 87,
    kBuiltinFogColor = 88,
    kBuiltinFogParams = 89,
    kBuiltinAmbientSky = 96,
    kBuiltinAmbientEquator = 97,
    kBuiltinAmbientGround = 98,
    kBuiltinIndirectSpecColor = 99,
};

// The fog keywords' built-in indices.
enum RenderSettingsFogKeyword
{
    kKeywordFogLinear = 17,
    kKeywordFogExp = 18,
    kKeywordFogExp2 = 19,
};

// The global properties the settings set, interned at start-up (with
// "_ODSWorldTexture", which the screen-space shadow pass sets).
enum RenderSettingsProperty
{
    kPropLightTextureB0,
    kPropLightTexture0,
    kPropShadowMapTexture,
    kPropHaloFalloff,
    kPropLightPos,
    kPropLightDir,
    kPropLightColor,
    kPropLightAsQuad,
    kPropLightmapHDR,
    kPropDynamicLightmapHDR,
    kPropODSWorldTexture,
    kRenderSettingsPropertyCount
};
// Same order as RenderSettingsProperty, whose values index both this list and the interned names.
// The array size rejects a surplus name, but a missing one would compile and leave a null pointer
// at the end.
const char* const kRenderSettingsPropertyNames[kRenderSettingsPropertyCount] = {
    "_LightTextureB0", "_LightTexture0",     "_ShadowMapTexture",         "_HaloFalloff",     "_LightPos", "_LightDir", "_LightColor",
    "_LightAsQuad",    "velto_Lightmap_HDR", "velto_DynamicLightmap_HDR", "_ODSWorldTexture",
};
FastPropertyName s_RenderSettingsProperties[kRenderSettingsPropertyCount];

FastPropertyName GetRenderSettingsProperty(RenderSettingsProperty which)
{
    return s_RenderSettingsProperties[which];
}

// Both handles are ignored: the settings come from the manager slot, which must therefore already
// hold the new scene's object.
void ApplyActiveRenderSettingsOnSceneChange(SceneHandle, SceneHandle)
{
    ApplyActiveRenderSettings();
}

// Gamma to linear when the active colour space is linear; alpha unchanged.
ColorRGBAf Linearised(const ColorRGBAf& color)
{
    if (GetActiveColorSpace() != kLinearColorSpace)
        return color;
    return ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}

// Converts in either colour space, unlike Linearised, because the ambient probe is summed from
// linear colours.
ColorRGBAf GammaToLinearColor(const ColorRGBAf& color)
{
    return ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}

Vector4f ToVector(const ColorRGBAf& color)
{
    return Vector4f(color.r, color.g, color.b, color.a);
}

void SetBuiltinVector(int index, const Vector4f& value)
{
    // Without a device the value is dropped, not kept for later, so it has to be applied again
    // once a device exists.
    if (!HasGfxDevice())
        return;
    BuiltinShaderValues& builtins = GetGfxDevice().GetBuiltinShaderValues();
    builtins.vectors[index] = value;
    builtins.isDirty = true;
}

void SetGlobalTexture(ShaderPropertySheet& sheet, FastPropertyName name, const Texture* texture)
{
    // A null texture still overwrites the property, with texture id 0, so that an earlier binding
    // does not linger.
    if (texture != nullptr)
        sheet.SetTextureID(name, static_cast<int32_t>(texture->GetTextureID().m_ID), texture->GetDimension(), 0);
    else
        sheet.SetTextureID(name, 0, kTexDim2D, 0);
}

// The object an id resolves to when it is of the type (and a texture when
// asked for one), else null.
Object* ResolveAs(InstanceID id, const Type* type)
{
    Object* object = PPtrBase::Resolve(id);
    return object != nullptr && object->IsDerivedFrom(type) ? object : nullptr;
}

Texture* ResolveTextureAs(InstanceID id, const Type* type)
{
    Object* object = ResolveAs(id, type);
    // The type is a run-time argument, so this second test is what makes the downcast valid.
    return object != nullptr && object->IsDerivedFrom(TypeOf<Texture>()) ? static_cast<Texture*>(object) : nullptr;
}

// The trilight cube: +Y sky, -Y ground, the sides equator, each face a 2x2
// image of 8-bit texels.
void AddTrilightCube(SphericalHarmonicsL2& probe, const ColorRGBAf& sky, const ColorRGBAf& equator, const ColorRGBAf& ground)
{
    for (int face = 0; face < 6; ++face)
    {
        const ColorRGBAf& color = face == 2 ? sky : face == 3 ? ground : equator;
        const ColorRGBA32 texel(color);
        uint8_t pixels[2 * 2 * 4];
        for (int i = 0; i < 4; ++i)
        {
            // ARGB32 puts alpha in the first byte: opaque red is stored as 255, 255, 0, 0.
            pixels[i * 4 + 0] = texel.a;
            pixels[i * 4 + 1] = texel.r;
            pixels[i * 4 + 2] = texel.g;
            pixels[i * 4 + 3] = texel.b;
        }
        // A row is two texels of four bytes, hence the 8.
        const ImageView image(2, 2, 8, kTexFormatARGB32, pixels);
        const CubemapFaceBasis& basis = GetCubemapFaceBasis(face);
        // Each face adds to what the probe already holds, so the caller has to zero it beforehand.
        AddCubemapFaceToSH(probe, image, face, basis.uAxis, basis.vAxis, basis.centre, false);
    }
}
} // namespace

RenderSettings::RenderSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

void RenderSettings::InitializeClass()
{
    // "m_AmbientLight" is itself an old name that only TransferOldVersions still reads, for the
    // earliest data; the second renaming leads to a field in current use.
    RegisterFieldRenaming("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterFieldRenaming("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    for (int i = 0; i < kRenderSettingsPropertyCount; ++i)
        s_RenderSettingsProperties[i].Init(kRenderSettingsPropertyNames[i]);
    LightManager::Initialize();
    ActiveSceneChangedCallbacks::Register(&ApplyActiveRenderSettingsOnSceneChange);
}

void RenderSettings::InitializeClassGraphics()
{
    CreateBuiltinTextures();
}

void RenderSettings::CleanupClass()
{
    // Unhooked first, so that no scene change can apply settings while the light manager and
    // textures are being released.
    ActiveSceneChangedCallbacks::Unregister(&ApplyActiveRenderSettingsOnSceneChange);
    LightManager::Cleanup();
    ResetBuiltinTextures();
}

// The values repeat the member initialisers in the header, so change both together. The spot
// cookie differs: it starts empty there and becomes the built-in one here. The skybox, sun,
// reflection cubemaps and both probes are not assigned.
void RenderSettings::Reset()
{
    Super::Reset();
    m_Fog = false;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_FogMode = kFogExponentialSquared;
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_SubtractiveShadowColor = ColorRGBAf(0.42f, 0.478f, 0.627f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    // An empty halo makes ApplyHaloTexture use the built-in one.
    m_HaloTexture = PPtr<Texture2D>();
    m_SpotCookie = PPtr<Texture2D>::FromInstanceID(GetBuiltinResourceManager().GetInstanceID(TypeOf<Texture2D>(), "Soft.psd"));
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_ReflectionIntensity = 1.0f;
    m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    m_UseRadianceAmbientProbe = false;
}

int32_t ClampDefaultReflectionResolution(int32_t resolution)
{
    // Powers of two from 16 to 2048: below 16 (including 0 and negative
    // values) gives 16, and anything from 2048 up gives 2048, so no
    // intermediate value can overflow.
    if (resolution <= 16)
        return 16;
    if (resolution >= 2048)
        return 2048;
    int32_t lower = 16;
    // Stops at the largest power of two not above the resolution, at most 1024 here.
    while (lower * 2 <= resolution)
        lower *= 2;
    const int32_t upper = lower * 2;
    // For 90 the neighbours are 64 and 128, and 26 < 38 picks 64. For 96 the distances are both
    // 32, so the strict comparison picks 128.
    return resolution - lower < upper - resolution ? lower : upper;
}

// The inline setters store raw values, so these limits hold only once this has run.
void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    // Keeps the linear range from being empty or reversed, as ApplyFog divides by it: start 50
    // with end 20 becomes 50 to 50.01.
    if (m_LinearFogEnd < m_LinearFogStart + 0.01f)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = ClampDefaultReflectionResolution(m_DefaultReflectionResolution);
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

void RenderSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (mode == kAwakeCreated && IsActiveRenderSettings())
        ApplySettings();
}

bool RenderSettings::IsActiveRenderSettings() const
{
    return GetManagerFromSlot(kRenderSettingsSlot) == this;
}

bool RenderSettings::HasSkyboxMaterial() const
{
    return m_SkyboxMaterial.Get() != nullptr;
}

Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial.Get();
}

void RenderSettings::ApplySettings()
{
    if (!IsActiveRenderSettings())
        return;
    // Without a pass context only these property defaults are skipped; the steps below still run.
    if (ShaderPassContext* context = GetGlobalShaderPassContext())
    {
        ShaderPropertySheet& sheet = context->properties;
        SetGlobalTexture(sheet, GetRenderSettingsProperty(kPropLightTextureB0), GetBuiltinAttenuationTexture());
        // Neutral light values: white textures leave a product unchanged and a zero light colour
        // adds nothing, so a pass does not pick up the values of an earlier light.
        Texture* white = GetBuiltinWhiteTexture();
        SetGlobalTexture(sheet, GetRenderSettingsProperty(kPropLightTexture0), white);
        SetGlobalTexture(sheet, GetRenderSettingsProperty(kPropShadowMapTexture), white);
        sheet.SetFloat(GetRenderSettingsProperty(kPropLightAsQuad), 0, 0.0f);
        sheet.SetVector(GetRenderSettingsProperty(kPropLightPos), Vector4f(0.0f, 0.0f, 0.0f, 1.0f), 0);
        sheet.SetVector(GetRenderSettingsProperty(kPropLightDir), Vector4f(0.0f, 0.0f, 1.0f, 0.0f), 0);
        const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
        sheet.SetVector(GetRenderSettingsProperty(kPropLightColor), zero, 0);
        sheet.SetVector(GetRenderSettingsProperty(kPropLightmapHDR), zero, 0);
        sheet.SetVector(GetRenderSettingsProperty(kPropDynamicLightmapHDR), zero, 0);
    }
    // The fallback goes into the field itself, so GetDefaultSpotCookie and later saves see the
    // built-in cookie too.
    if (ResolveTextureAs(m_SpotCookie.GetInstanceID(), TypeOf<Texture2D>()) == nullptr)
        m_SpotCookie.SetInstanceID(GetBuiltinResourceManager().GetInstanceID(TypeOf<Texture2D>(), "Soft.psd"));
    UpdateAmbientProbe();
    ApplyFog();
    ApplyHaloTexture();
    RefreshLightHalosAndFlares(0);
    ApplyDefaultReflection();
    UpdateIndirectSpecularColor();
}

void RenderSettings::UpdateAmbientProbe()
{
    // Only the rendering probe is written. The stored probe stays as the input, so repeated calls
    // do not compound the intensity.
    SphericalHarmonicsL2& probe = m_AmbientProbeForRendering;
    const bool hasSkybox = HasSkyboxMaterial();
    if (m_AmbientMode == kAmbientSkybox && hasSkybox)
    {
        probe.SetZero();
        // The intensity is kept as a gamma value and becomes a linear weight here: 1 keeps the
        // probe as it is, while 0.5 leaves roughly a fifth.
        probe.AddWeighted(m_AmbientProbe, GammaToLinearSpace(m_AmbientIntensity));
        return;
    }
    if (m_AmbientMode == kAmbientCustom)
    {
        probe = m_AmbientProbe;
        return;
    }
    const ColorRGBAf sky = GammaToLinearColor(m_AmbientSkyColor);
    const ColorRGBAf equator = GammaToLinearColor(m_AmbientEquatorColor);
    const ColorRGBAf ground = GammaToLinearColor(m_AmbientGroundColor);
    probe.SetZero();
    // Skybox mode gets here only without a skybox material, and then behaves like flat ambient in
    // the sky colour.
    if (m_AmbientMode == kAmbientFlat || m_AmbientMode == kAmbientSkybox)
    {
        probe.AddAmbient(sky);
        return;
    }
    // An unknown stored mode ends with a zero probe.
    if (m_AmbientMode != kAmbientTrilight && m_AmbientMode != kAmbientTrilightOld)
        return;
    // The equator colour fills all directions, and the two vertical lights add only the difference
    // from it. With equator 0.2, sky 0.5 and ground 0.1 they carry +0.3 and -0.1, so a light may
    // also subtract.
    if (m_UseRadianceAmbientProbe)
    {
        probe.AddAmbient(equator);
        probe.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f),
                                  ColorRGBAf(sky.r - equator.r, sky.g - equator.g, sky.b - equator.b, sky.a - equator.a));
        probe.AddDirectionalLight(Vector3f(0.0f, -1.0f, 0.0f),
                                  ColorRGBAf(ground.r - equator.r, ground.g - equator.g, ground.b - equator.b, ground.a - equator.a));
        return;
    }
    AddTrilightCube(probe, sky, equator, ground);
}

void RenderSettings::ApplyFog()
{
    // Switching fog off leaves m_FogMode alone, so switching it on again brings back the same
    // mode.
    const int32_t mode = m_Fog ? m_FogMode : kFogDisabled;
    if (mode != kFogDisabled)
    {
        const float start = m_LinearFogStart;
        const float end = m_LinearFogEnd;
        const float density = m_FogDensity;
        float inverse = 0.0f;
        if (mode == kFogLinear)
        {
            const float distance = end - start;
            // A range near zero gives 0 instead of a huge or infinite factor.
            inverse = std::fabs(distance) > 0.0001f ? 1.0f / distance : 0.0f;
        }
        SetBuiltinVector(kBuiltinFogStart, Vector4f(start, start, start, start));
        SetBuiltinVector(kBuiltinFogEnd, Vector4f(end, end, end, end));
        SetBuiltinVector(kBuiltinFogDensity, Vector4f(density, density, density, density));
        // In linear mode, distance * z + w equals (end - distance) / (end - start). For 0 to 300,
        // z is -1/300 and w is 1, giving 1 at distance 0, 0.5 at 150 and 0 at 300.
        SetBuiltinVector(kBuiltinFogParams, Vector4f(density * 1.2011224f, density * 1.442695f, mode == kFogLinear ? -inverse : 0.0f,
                                                     mode == kFogLinear ? end * inverse : 0.0f));
    }
    else
    {
        // The vectors are written with fog off as well, otherwise the previous fog would stay on
        // the device.
        SetBuiltinVector(kBuiltinFogStart, Vector4f(10000.0f, 10000.0f, 10000.0f, 10000.0f));
        SetBuiltinVector(kBuiltinFogEnd, Vector4f(20000.0f, 20000.0f, 20000.0f, 20000.0f));
        SetBuiltinVector(kBuiltinFogDensity, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        SetBuiltinVector(kBuiltinFogParams, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    }
    SetBuiltinVector(kBuiltinFogColor, ToVector(Linearised(m_FogColor)));

    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return;
    ShaderKeywordSet& keywords = context->keywords;
    // All three are cleared first, so a mode change never leaves two fog keywords on, and disabled
    // fog leaves none.
    keywords.Disable(kKeywordFogLinear);
    keywords.Disable(kKeywordFogExp);
    keywords.Disable(kKeywordFogExp2);
    if (mode == kFogLinear)
        keywords.Enable(kKeywordFogLinear);
    else if (mode == kFogExponential)
        keywords.Enable(kKeywordFogExp);
    else if (mode == kFogExponentialSquared)
        keywords.Enable(kKeywordFogExp2);
}

void RenderSettings::ApplyHaloTexture()
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return;
    // An id that is empty, no longer resolves or names another type falls back to the built-in
    // halo.
    Texture* halo = ResolveTextureAs(m_HaloTexture.GetInstanceID(), TypeOf<Texture2D>());
    if (halo == nullptr)
        halo = GetBuiltinHaloTexture();
    SetGlobalTexture(context->properties, GetRenderSettingsProperty(kPropHaloFalloff), halo);
}

void RenderSettings::RefreshLightHalosAndFlares(int which)
{
    LightManager* manager = GetLightManager();
    if (manager == nullptr)
        return;
    for (LightListEntry& light : manager->GetAllLights())
    {
        if (which == 0 || which == 1)
            light.UpdateHalo();
        if (which == 0 || which == 2)
            light.UpdateFlare();
    }
}

void RenderSettings::ApplyDefaultReflection()
{
    // Tested again because this can be called without ApplySettings, and an inactive scene must
    // not replace the shared default reflection.
    if (!IsActiveRenderSettings())
        return;
    const RenderSettingsServices& services = GetRenderSettingsServices();
    if (services.setDefaultReflection == nullptr)
        return;
    // Any mode other than 0 selects the custom cubemap.
    const PPtr<Cubemap>& cubemap = m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection : m_CustomReflection;
    services.setDefaultReflection(ResolveTextureAs(cubemap.GetInstanceID(), TypeOf<Cubemap>()), m_ReflectionIntensity);
}

void RenderSettings::UpdateIndirectSpecularColor()
{
    if (!HasSkyboxMaterial())
    {
        m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    float rgb[3];
    for (int channel = 0; channel < 3; ++channel)
    {
        // Coefficient 0 is the constant term, the probe's direction-independent light. It is read
        // from the stored probe, so the ambient intensity has no effect here.
        rgb[channel] = m_AmbientProbe.GetCoefficient(channel, 0) * m_ReflectionIntensity;
        if (GetActiveColorSpace() == kGammaColorSpace)
            rgb[channel] = LinearToGammaSpace(rgb[channel]);
    }
    // Alpha carries the reflection intensity, without the colour space conversion.
    m_IndirectSpecularColor = ColorRGBAf(rgb[0], rgb[1], rgb[2], m_ReflectionIntensity);
}

Vector4f RenderSettings::GetLightModelAmbient() const
{
    const ColorRGBAf sky = Linearised(m_AmbientSkyColor);
    return Vector4f(sky.r * 0.5f, sky.g * 0.5f, sky.b * 0.5f, sky.a * 0.5f);
}

void RenderSettings::SetupAmbientShaderGlobals()
{
    SetBuiltinVector(kBuiltinLightModelAmbient, GetLightModelAmbient());
    SetBuiltinVector(kBuiltinAmbientSky, ToVector(Linearised(m_AmbientSkyColor)));
    SetBuiltinVector(kBuiltinAmbientEquator, ToVector(Linearised(m_AmbientEquatorColor)));
    SetBuiltinVector(kBuiltinAmbientGround, ToVector(Linearised(m_AmbientGroundColor)));
    // Not passed through Linearised: UpdateIndirectSpecularColor has already matched this colour
    // to the active colour space, and a second conversion would darken it.
    SetBuiltinVector(kBuiltinIndirectSpecColor, ToVector(m_IndirectSpecularColor));
    SetBuiltinVector(kBuiltinShadowColor, ToVector(Linearised(m_SubtractiveShadowColor)));
}

// Takes effect at once, unlike the inline setters, which only store. ApplyFog does not test for
// the active object, so call this on the active settings.
void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    ApplyFog();
}

Texture* RenderSettings::GetDefaultSpotCookie() const
{
    return ResolveTextureAs(m_SpotCookie.GetInstanceID(), TypeOf<Texture2D>());
}

Object* RenderSettings::GetSun(int32_t layerMask) const
{
    // An explicitly chosen sun is returned whatever the layer mask says.
    if (Object* sun = ResolveAs(m_Sun.GetInstanceID(), TypeOf<Light>()))
        return sun;
    const RenderSettingsServices& services = GetRenderSettingsServices();
    return services.findMainDirectionalLight != nullptr ? services.findMainDirectionalLight(false, layerMask) : nullptr;
}

void RenderSettings::ConvertVersion5Intensities()
{
    // GammaToLinearSpace in UpdateAmbientProbe reverses this, so a skybox probe keeps the weight
    // it was stored with.
    if (m_AmbientMode != kAmbientTrilight && GetActiveColorSpace() == kLinearColorSpace)
        m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
    m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
}

// TransferOldVersions calls this after ConvertVersion5Intensities, so the oldest data is scaled by
// the converted intensity. The intensity itself stays: the flat and trilight paths of
// UpdateAmbientProbe ignore it, so it is not applied twice. Alpha is scaled as well.
void RenderSettings::MultiplyAmbientColorsByIntensity()
{
    for (ColorRGBAf* color : {&m_AmbientSkyColor, &m_AmbientEquatorColor, &m_AmbientGroundColor})
        for (int channel = 0; channel < 4; ++channel)
            (*color)[channel] *= m_AmbientIntensity;
}

RenderSettings* GetRenderSettings()
{
    return GetManagerFromSlotAs<RenderSettings>(kRenderSettingsSlot);
}

void ApplyActiveRenderSettings()
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->ApplySettings();
}

void CalculateExp2FogAmount(float density, float distance, float& fogAmount, float& one)
{
    const float scaled = density * distance;
    // Density 0.01 at distance 100 gives scaled 1 and a fog amount of about 0.63; distance 0 gives
    // 0.
    fogAmount = 1.0f - std::exp(-(scaled * scaled));
    one = 1.0f;
}
