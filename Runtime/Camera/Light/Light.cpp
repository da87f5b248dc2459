/*
 * Keeps a light's settings, the values derived from them and its entries with the light, halo and
 * flare managers in step. Settings sit in a reference-counted record that jobs may share, so
 * writers call Unshare before touching it. Most setters then store a value and end in
 * SetAndUpdate, which notifies listeners and runs UpdateDerivedData: spot terms and shader data
 * first, halo and flare last, as those two read the shader colour. Loading, transform changes and
 * registration enter that chain at different points. PrepareForDestruction drops the record, so
 * nothing that uses it may be called afterwards.
 */
#include "Runtime/Camera/Light/Light.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/Light/LightCulling.h"
#include "Runtime/Camera/Light/LightFalloffTable.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Serialize/FieldRenamingTable.h"
#include "Runtime/Transform/Transform.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Light, Light::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(Light)
VELTO_IMPLEMENT_OBJECT_JSON_READ(Light)

namespace
{
bool LightUsesLinearIntensity()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings != nullptr && settings->GetLightsUseLinearIntensity();
}

bool LightIsAreaType(int32_t type)
{
    return type == kLightRectangle || type == kLightDisc;
}

// Range, or for area lights the larger side: how far halos reach.
float LightHaloReach(const LightRenderData& data)
{
    return LightIsAreaType(data.type) ? std::max(data.areaSize.x, data.areaSize.y) : data.range;
}

ColorRGBAf LightColorForDisplay(const LightRenderData& data)
{
    // This is the colour UpdateShaderData stored, so the shader data must be current before a halo
    // or flare is refreshed. Alpha is never converted.
    ColorRGBAf color = data.shaderData.color;
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        color.r = LinearToGammaSpace(color.r);
        color.g = LinearToGammaSpace(color.g);
        color.b = LinearToGammaSpace(color.b);
    }
    return color;
}
} // namespace

// Bits are tested from the lowest up and the first match wins: mask 6 takes the branch for 2 and
// gives bake type 2. With none of the low four bits set the light ends up unbaked with type 4.
// Branches that set no mixedLightingMode keep the earlier value.
void LightBakingOutputField::ApplyOldBakeMask(int32_t mask)
{
    output.isBaked = 0;
    output.probeOcclusionLightIndex = -1;
    output.occlusionMaskChannel = -1;
    output.lightmapBakeType = 4;
    if ((mask & 1) != 0)
    {
        // Bit 17 counts only together with bit 0: mask 131073 gives type 1 with mixed mode 0, mask
        // 1 gives type 4.
        if ((mask & (1 << 17)) != 0)
        {
            output.lightmapBakeType = 1;
            output.mixedLightingMode = 0;
        }
        else
            output.lightmapBakeType = 4;
        output.isBaked = 1;
    }
    else if ((mask & 2) != 0)
    {
        output.lightmapBakeType = 2;
        output.isBaked = 1;
    }
    else if ((mask & 4) != 0)
    {
        output.lightmapBakeType = 1;
        output.mixedLightingMode = 1;
        output.isBaked = 1;
    }
    else if ((mask & 8) != 0)
    {
        output.lightmapBakeType = 1;
        output.mixedLightingMode = 2;
        output.isBaked = 1;
    }
}

// Light::Transfer runs this after reading the baking output, so it overrides the bake type and
// flag that ApplyOldBakeMask may have set.
void ApplyOldLightmappedFlag(LightBakingOutput& output, bool actuallyLightmapped)
{
    output.probeOcclusionLightIndex = -1;
    output.occlusionMaskChannel = -1;
    if (actuallyLightmapped)
    {
        output.lightmapBakeType = 2;
        output.isBaked = 1;
        return;
    }
    output.lightmapBakeType = 4;
    output.mixedLightingMode = 2;
    output.isBaked = 0;
}

void ConvertOldLightIntensity(LightRenderData& data)
{
    // Doubling comes first: the gamma curve is not linear, so the order changes the result.
    data.intensity *= 2.0f;
    if (GetActiveColorSpace() == kLinearColorSpace)
        data.intensity = LinearToGammaSpace(data.intensity);
}

Light::Light(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_Data = LightRenderData::Create(label);
}

Light::~Light()
{
    // A light destroyed without its preparation still gives its reference back.
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = nullptr;
}

void Light::InitializeClass()
{
    // Data stored under the first name is read into the second, which Light::Transfer uses.
    RegisterFieldRenaming("Light", "m_IndirectIntensity", "m_BounceIntensity");
    RegisterFieldRenaming("Light", "m_ColorFilter", "m_Color");
    InstallLightRenderDataServices();
    InstallLightCullingServices();
    InitializeAnimatedProperties();
}

void Light::CleanupClass()
{
    GetLightRenderDataServices() = LightRenderDataServices();
    GetSceneCullingServices().collectLight = nullptr;
    GetSceneCullingServices().setupDirectionalLights = nullptr;
    GetSceneCullingServices().prepareLightCulling = nullptr;
    GetSceneCullingServices().scheduleLightCulling = nullptr;
    GetSceneCullingServices().finishLightCulling = nullptr;
    GetSceneCullingServices().releaseLightCulling = nullptr;
    GetRenderSettingsServices().findMainDirectionalLight = nullptr;
    CleanupAnimatedProperties();
}

// A count of one means nobody else holds the record, so it can be written in place. Otherwise the
// light moves to a copy and other holders keep the old values. Fetch m_Data again after this call,
// since it may point to a new record.
void Light::Unshare()
{
    if (m_Data->GetRefCount() == 1)
        return;
    LightRenderData* copy = LightRenderData::CreateCopy(*m_Data);
    m_Data->Release();
    m_Data = copy;
}

void Light::PrepareForDestruction()
{
    Super::PrepareForDestruction();
    if (m_Data == nullptr)
        return;
    // The command buffers go with the light, not with the last job's
    // reference.
    Unshare();
    m_Data->ClearCommandBuffers();
    m_Data->Release();
    // The null keeps the destructor from releasing the same reference twice.
    m_Data = nullptr;
}

void Light::Reset()
{
    Super::Reset();
    Unshare();
    m_Data->Reset();
    m_Flare = LightFlareReference();
    RefreshGILightData();
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    Unshare();
    m_Data->ownerInstanceID = GetInstanceID();
    m_Data->CheckConsistency();
}

void Light::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    Unshare();
    m_Data->ownerInstanceID = GetInstanceID();
    GameObject* gameObject = GetGameObjectPtr();
    // Other lights get their matrices from AddToManager when they are registered.
    if ((mode & kAwakeLoadedFromDisk) == 0 && GetEnabled() && gameObject != nullptr && gameObject->IsActive())
        StoreTransformMatrices();
    UpdateDerivedData();
    m_Data->UpdateCookieBinding();
    NotifyChanged();
}

void Light::StoreTransformMatrices()
{
    // Writes without unsharing, which is the caller's job. Without a transform the previous
    // matrices stay.
    if (Transform* transform = GetLightTransform())
        m_Data->UpdateTransform(*transform);
}

Transform* Light::GetLightTransform() const
{
    return GetTransformPtr();
}

void Light::AddToManager()
{
    Unshare();
    StoreTransformMatrices();
    // The light is listed before its flare is refreshed, because UpdateFlare asks the manager
    // whether this light's transform is up to date.
    if (LightManager* manager = GetLightManager())
    {
        if (!IsInList())
            manager->AddLight(*this);
    }
    UpdateHalo();
    UpdateFlare();
}

// Handles are cleared even when their manager is absent, so a later update requests new ones. "No
// handle" is 0 for halos but -1 for flares, whose handles are slot indices.
void Light::RemoveFromManager()
{
    if (IsInList())
    {
        if (LightManager* manager = GetLightManager())
            manager->RemoveLight(*this);
        else
            RemoveFromList();
    }
    if (m_HaloHandle != 0)
    {
        if (LightHaloManager* halos = GetLightModules().haloManager)
            halos->RemoveHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        if (LightFlareManager* flares = GetLightModules().flareManager)
        {
            flares->SetFlareTransform(m_FlareHandle, nullptr);
            flares->MarkFlareUnused(m_FlareHandle);
        }
        m_FlareHandle = -1;
    }
}

void Light::NotifyChanged()
{
    if (LightManager* manager = GetLightManager())
        manager->NotifyLightChanged(*this);
}

void Light::EnsureTransformUpToDate()
{
    LightManager* manager = GetLightManager();
    if (manager != nullptr && !manager->IsLightTransformUpToDate(*this))
        manager->ProcessTransformChanges();
}

void Light::OnTransformChanged()
{
    Unshare();
    StoreTransformMatrices();
    UpdateSpotTerms();
}

void Light::UpdateFinalColor(bool linearIntensity)
{
    Unshare();
    m_Data->UpdateFinalColor(linearIntensity);
    // The shaders' colour is the final colour: it follows at once.
    UpdateShaderData();
}

void Light::UpdateSpotTerms()
{
    // The record is written through this reference, so callers must have unshared it, as
    // UpdateDerivedData and OnTransformChanged do.
    LightRenderData& data = *m_Data;
    data.UpdateFinalColor(LightUsesLinearIntensity());
    // A 90 degree cone gives a cotangent of 1 and an inverse cosine of about 1.414. The 1..179
    // limit from CheckConsistency keeps both divisors away from zero.
    const float half = Deg2Rad(data.spotAngle * 0.5f);
    data.cotanHalfSpotAngle = std::cos(half) / std::sin(half);
    data.invCosHalfSpotAngle = 1.0f / std::cos(half);
    // Below an intensity of 0.005 the attenuation never reaches the cut-off:
    // such a light reaches nothing (the root would be of a negative number).
    // Computed before the shader data, whose reach of an area light it is.
    const float reachSquared = std::max(data.intensity / 0.005f - 1.0f, 0.0f);
    // Solves intensity / (1 + d * d) = 0.005 for d, counted in halves of the longer side.
    // Intensity 1 on a 2 by 1 area gives d = sqrt(199), about 14.1, times a half side of 1.
    data.areaRange = std::sqrt(reachSquared) * std::max(data.areaSize.x, data.areaSize.y) * 0.5f;
    UpdateShaderData();
}

void Light::UpdateShaderData()
{
    if (!m_Data->UpdateShaderData())
        ErrorStringObject("Unsupported light type", GetInstanceID());
}

void Light::UpdateDerivedData()
{
    Unshare();
    // A reference that does not resolve to a texture counts as no cookie.
    m_Data->hasCookie = m_Data->cookie.Get() != nullptr;
    UpdateSpotTerms();
    UpdateHalo();
    UpdateFlare();
}

void Light::RefreshGILightData()
{
    RefreshGILightRecord(m_Data->giRecord);
}

void Light::UpdateHalo()
{
    LightHaloManager* halos = GetLightModules().haloManager;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = GetLightTransform();
    if (m_Data->drawHalo && gameObject != nullptr && gameObject->IsActive() && GetEnabled() && transform != nullptr)
    {
        if (halos == nullptr)
            return;
        const RenderSettings* settings = GetRenderSettings();
        const float strength = settings != nullptr ? settings->GetHaloStrength() : 0.0f;
        if (m_HaloHandle == 0)
        {
            // On 0 the handle stays empty and the next update tries again.
            m_HaloHandle = halos->AddHalo(1);
            if (m_HaloHandle == 0)
                return;
        }
        ColorRGBAf color = LightColorForDisplay(*m_Data);
        // Strength scales the size directly but the colour through the gamma curve: 0.5 with range
        // 10 gives size 5 and a colour factor of about 0.735.
        const float scale = LinearToGammaSpace(strength);
        color = ColorRGBAf(color.r * scale, color.g * scale, color.b * scale, color.a * scale);
        const float size = strength * LightHaloReach(*m_Data);
        halos->UpdateHalo(m_HaloHandle, *transform, ColorRGBA32::FromColorRGBAf(color), 1u << gameObject->GetLayer(), size);
        return;
    }
    if (m_HaloHandle != 0)
    {
        if (halos != nullptr)
            halos->RemoveHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

void Light::UpdateFlare()
{
    LightFlareManager* flares = GetLightModules().flareManager;
    GameObject* gameObject = GetGameObjectPtr();
    Object* flare = m_Flare.Get();
    Transform* transform = GetLightTransform();
    if (flare != nullptr && gameObject != nullptr && gameObject->IsActive() && GetEnabled() && transform != nullptr)
    {
        if (flares == nullptr)
            return;
        EnsureTransformUpToDate();
        if (m_FlareHandle == -1)
            m_FlareHandle = flares->AddFlare();
        const RenderSettings* settings = GetRenderSettings();
        const float brightness = settings != nullptr ? settings->GetFlareStrength() : 1.0f;
        const float fadeSpeed = settings != nullptr ? settings->GetFlareFadeSpeed() : 3.0f;
        // Layer 3 becomes the mask 8. The ignore mask 6 has bits 1 and 2 set, so it names layers 1
        // and 2.
        flares->UpdateFlare(m_FlareHandle, *flare, *transform, m_Data->type == kLightDirectional, LightColorForDisplay(*m_Data),
                            1u << gameObject->GetLayer(), 6u, brightness, fadeSpeed);
        return;
    }
    if (m_FlareHandle != -1)
    {
        if (flares != nullptr)
        {
            flares->SetFlareTransform(m_FlareHandle, nullptr);
            flares->MarkFlareUnused(m_FlareHandle);
        }
        m_FlareHandle = -1;
    }
}

void Light::SetAndUpdate()
{
    // During this call the derived values, such as the shader colour, still hold their earlier
    // state.
    NotifyChanged();
    UpdateDerivedData();
}

void Light::SetColor(const ColorRGBAf& color)
{
    Unshare();
    m_Data->color = color;
    SetAndUpdate();
}

void Light::SetIntensity(float intensity)
{
    Unshare();
    m_Data->intensity = std::max(intensity, 0.0f);
    SetAndUpdate();
}

void Light::SetRange(float range)
{
    Unshare();
    m_Data->range = range <= 0.0f ? 0.0f : range;
    SetAndUpdate();
}

void Light::SetSpotAngle(float angle)
{
    Unshare();
    m_Data->spotAngle = angle;
    // The limit must apply before the derived terms are computed: 200 is stored, cut to 179 here,
    // and only then halved.
    CheckConsistency();
    SetAndUpdate();
}

void Light::SetCookieSize(float size)
{
    Unshare();
    m_Data->cookieSize = size;
    CheckConsistency();
    SetAndUpdate();
}

void Light::SetType(int32_t type)
{
    Unshare();
    m_Data->type = std::clamp<int32_t>(type, kLightSpot, kLightDisc);
    SetAndUpdate();
}

void Light::SetCookie(Texture* cookie)
{
    Unshare();
    m_Data->cookie = PPtr<Texture>(cookie);
    CheckConsistency();
    // UpdateDerivedData refreshes only the cookie flag, so the binding has to be renewed here.
    m_Data->UpdateCookieBinding();
    SetAndUpdate();
}

void Light::SetDrawHalo(bool drawHalo)
{
    Unshare();
    m_Data->drawHalo = drawHalo;
    SetAndUpdate();
}

void Light::SetFlare(Object* flare)
{
    // The flare reference lives in the component, not in the shared record, so no Unshare is
    // needed to store it. Null makes UpdateFlare give up the slot.
    m_Flare.SetInstanceID(flare != nullptr ? flare->GetInstanceID() : kInstanceIDNone);
    SetAndUpdate();
}

void Light::SetCullingMask(uint32_t mask)
{
    Unshare();
    m_Data->cullingMask = mask;
    SetAndUpdate();
}

void Light::SetRenderMode(int32_t mode)
{
    Unshare();
    m_Data->renderMode = mode;
    SetAndUpdate();
}

void Light::SetShadowType(int32_t type)
{
    Unshare();
    m_Data->shadows.type = type;
    SetAndUpdate();
}

void Light::SetAreaSize(const Vector2f& size)
{
    Unshare();
    // The area range follows from the longer side, so a 0 by 0 area has a range of 0.
    m_Data->areaSize = Vector2f(std::max(size.x, 0.0f), std::max(size.y, 0.0f));
    SetAndUpdate();
}

void Light::SetColorTemperature(float kelvin)
{
    Unshare();
    m_Data->colorTemperature = kelvin;
    SetAndUpdate();
}

void Light::SetUseColorTemperature(bool use)
{
    Unshare();
    // The stored temperature is left alone, so switching this off and on does not lose it.
    m_Data->useColorTemperature = use;
    SetAndUpdate();
}

void Light::SetBakingOutput(const LightBakingOutput& output)
{
    Unshare();
    // Replaces the whole structure, so a caller changing one field must start from the current
    // values.
    m_Data->bakingOutput = output;
    SetAndUpdate();
}
